// Every file the library and the host write goes through one door (platform/rtl/file_utils:
// TFileReplacement, TFileSetReplacement, WriteFileSafely and their streams), which keeps the old
// file whole until the new one is. This test reads the sources and fails on any other place that
// opens a file for writing, creates or moves one, so that the next writer cannot slip past.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace {

// The door itself, and the file stream it opens its temporary files with.
const QSet<QString> AllowList = {
    "platform/rtl/file_utils.cpp", // the door
    "platform/rtl/streams.cpp",    // TFileStream: the door's way to open its temporary files
    "platform/rtl/streams.h",      // the file-stream modes
};

// Removes comments; string literals stay whole (fopen's mode is one).
QString WithoutComments(const QString& source) {
    QString out;
    out.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] == '"') { // a literal stays as it is, with its escapes
            const qsizetype start = i++;
            while (i < source.size() && source[i] != '"' && source[i] != '\n')
                i += source[i] == '\\' ? 2 : 1;
            out += source.mid(start, i - start + 1);
            continue;
        }
        if (source.mid(i, 2) == "//") {
            while (i < source.size() && source[i] != '\n')
                ++i;
            out += '\n';
            continue;
        }
        if (source.mid(i, 2) == "/*") {
            const qsizetype end = source.indexOf("*/", i + 2);
            out += QString(source.mid(i, (end < 0 ? source.size() : end + 2) - i).count('\n'), '\n');
            i = end < 0 ? source.size() : end + 1;
            continue;
        }
        out += source[i];
    }
    return out;
}

// The writes a source line makes outside the door, by what they are.
QStringList WritesOf(const QString& line, const QSet<QString>& buffers) {
    struct Rule {
        const char* What;
        QRegularExpression Pattern;
    };
    static const std::vector<Rule> rules = {
        {"a file stream created or opened for writing", QRegularExpression(R"(\bfm(Create|OpenWrite|OpenReadWrite)\b)")},
        {"QSaveFile, QTemporaryFile, QPdfWriter or QTextDocumentWriter",
         QRegularExpression(R"(\b(QSaveFile|QTemporaryFile|QPdfWriter|QTextDocumentWriter|QLockFile)\b)")},
        {"a C++ file stream", QRegularExpression(R"(\b(std::)?(o|w?o?)fstream\b|\bbasic_ofstream\b)")},
        {"fopen for writing", QRegularExpression(R"re(\bf(re)?open(64)?\s*\([^;]*"[^"]*[wa+][^"]*")re")},
        {"open(2) for writing", QRegularExpression(R"(\b(open|openat|open64)\s*\([^;]*\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b)")},
        {"a file created by the system", QRegularExpression(R"(\b(creat|mkstemps?|mkostemps?|tmpfile)\s*\()")},
        {"a file moved or copied into place",
         QRegularExpression(R"(\b(rename|renameat2?)\s*\(|::(link|linkat|symlink|symlinkat|truncate)\s*\(|\bQFile::(copy|rename|link)\b|std::filesystem::(copy|copy_file|rename|create_symlink|create_hard_link)\b)")},
        {"a picture saved to a file name", QRegularExpression(R"(\.save\s*\(\s*[^)&\s])")},
        {"a picture writer on a file name", QRegularExpression(R"(\bQImageWriter\s*(\w+\s*)?[({]\s*[^&)}\s])")},
        {"a printer writing a file not given by the door", QRegularExpression(R"(\bsetOutputFileName\s*\((?![^;]*TemporaryName\(\)))")},
    };
    QStringList found;
    for (const Rule& rule : rules)
        if (rule.Pattern.match(line).hasMatch()) found << rule.What;
    // A QIODevice opened to write: only a QBuffer (memory) may be.
    static const QRegularExpression writeMode(R"(\b(QIODevice|QFile|QFileDevice)::(WriteOnly|Append|ReadWrite|Truncate|NewOnly)\b)");
    static const QRegularExpression opened(R"((\w+)\s*(\.|->)\s*open\s*\()");
    if (writeMode.match(line).hasMatch()) {
        const QRegularExpressionMatch device = opened.match(line);
        if (!device.hasMatch() || !buffers.contains(device.captured(1))) found << "a device opened for writing";
    }
    return found;
}

// The names declared as QBuffer in the file.
QSet<QString> BuffersOf(const QString& source) {
    QSet<QString> names;
    static const QRegularExpression declared(R"(\bQBuffer\s*\*?\s*(\w+))");
    for (auto match = declared.globalMatch(source); match.hasNext();)
        names << match.next().captured(1);
    return names;
}

// Each statement (up to its ";") is read as one line, so that a call over several lines is
// seen whole; a finding names the line the statement starts on.
QStringList WritesOutsideTheDoor(const QString& file, const QString& source) {
    const QString code = WithoutComments(source);
    const QSet<QString> buffers = BuffersOf(code);
    QStringList found;
    int line = 1;
    for (const QString& statement : code.split(';')) {
        const QString text = statement.simplified();
        static const QRegularExpression nonBlank("\\S");
        const qsizetype first = statement.indexOf(nonBlank);
        const int start = line + int(first < 0 ? 0 : statement.left(first).count('\n'));
        for (const QString& what : WritesOf(text, buffers))
            found << QString("%1:%2: %3: %4").arg(file).arg(start).arg(what, text.left(160));
        line += int(statement.count('\n'));
    }
    return found;
}

} // namespace

// The scanner itself: what it must find and what it must let pass.
TEST(OneDoor, TheScannerTellsWritesFromReads) {
    struct Case {
        const char* Line;
        bool Flagged;
    };
    const std::vector<Case> cases = {
        {R"(TFileStream file(name, fmCreate);)", true},
        {R"(TFileStream file(name, fmOpenRead | fmShareDenyWrite);)", false},
        {R"(QFile file(path); if (!file.open(QIODevice::WriteOnly)) return;)", true},
        {R"(QFile in(path); in.open(QIODevice::ReadOnly);)", false},
        {R"(QBuffer buffer(&bytes); buffer.open(QIODevice::WriteOnly);)", false},
        {R"(QSaveFile target(file);)", true},
        {R"(std::ofstream out("x.txt");)", true},
        {R"(FILE* f = fopen(name, "wb");)", true},
        {R"(FILE* f = fopen(name, "rb");)", false},
        {R"(int fd = ::open(path, O_WRONLY | O_CREAT, 0644);)", true},
        {R"(int fd = ::open(path, O_RDONLY);)", false},
        {R"(widget.grab().save(file);)", true},
        {R"(image.save(&buffer, "PNG");)", false},
        {R"(painter.save();)", false},
        {R"(::rename(from.c_str(), to.c_str());)", true},
        {R"(::link(from.c_str(), to.c_str());)", true},
        {R"(return link(first, LinkTextFirst, LinkImgSRCFirst);)", false},
        {R"(FPrinter->setOutputFileName(name);)", true},
        {R"(FPrinter->setOutputFileName(cp936::ToUnicode(FOutput->TemporaryName()));)", false},
        {R"(// TFileStream file(name, fmCreate);)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(!WritesOutsideTheDoor("case", c.Line).isEmpty(), c.Flagged);
    }
}

TEST(OneDoor, NoFileIsWrittenOutsideTheDoor) {
    const QString root = QString::fromUtf8(KX_SOURCE_ROOT);
    QStringList found;
    int files = 0;
    for (const char* folder : {"platform", "component", "frontend", "host"}) {
        QDirIterator it(root + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            ++files;
            if (AllowList.contains(relative)) continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
            found << WritesOutsideTheDoor(relative, QString::fromUtf8(file.readAll()));
        }
    }
    ASSERT_GT(files, 100) << "the sources were not found under " << root.toStdString();
    EXPECT_TRUE(found.isEmpty()) << "files written outside the door (platform/rtl/file_utils):\n"
                                 << found.join('\n').toStdString();
}
