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

// Writes that are legitimately made elsewhere: the file, the kind of write, a piece of the
// statement that makes it (no other statement of the file is allowed), and the reason.
struct AllowedWrite {
    const char* File;
    const char* What;
    const char* Statement;
    const char* Reason;
};
const std::vector<AllowedWrite> AllowedWrites = {
    {"platform/db/ado.cpp", "an SQLite database opened", "db.setDatabaseName(",
     "the databases the host's and the layouts' connections name, opened in place (mode=rw or mode=ro, "
     "which never create a file); the host makes its own empty database files through the door"},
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
        const QStringView two = QStringView(source).mid(i, 2);
        if (two == u"//") {
            while (i < source.size() && source[i] != '\n')
                ++i;
            out += '\n';
            continue;
        }
        if (two == u"/*") {
            const qsizetype end = source.indexOf("*/", i + 2);
            out += QString(source.mid(i, (end < 0 ? source.size() : end + 2) - i).count('\n'), '\n');
            i = end < 0 ? source.size() : end + 1;
            continue;
        }
        out += source[i];
    }
    return out;
}

// The names a file declares, by the classes they are of, that decide what a line does with them:
// a QBuffer is memory, a QFile or a QDir names files, a QImageWriter may be given a file name.
struct Declared {
    QSet<QString> Buffers;
    QRegularExpression FileCalls;   // a call that removes, moves or changes a declared file
    QRegularExpression WriterCalls; // a file name given to a declared image writer
};

// One pattern for calls of `calls` on any of the names; one that matches nothing without names.
QRegularExpression CallsOn(const QSet<QString>& names, const char* calls) {
    if (names.isEmpty()) return QRegularExpression("(?!)");
    QStringList escaped;
    for (const QString& name : names)
        escaped << QRegularExpression::escape(name);
    return QRegularExpression("\\b(" + escaped.join('|') + ")\\s*(\\.|->)\\s*(" + calls + ")\\s*\\(");
}

Declared DeclaredIn(const QString& source) {
    QSet<QString> buffers, files, writers;
    static const QRegularExpression declared(
        R"(\b(QBuffer|QFile|QSaveFile|QTemporaryFile|QFileDevice|QDir|QImageWriter)\b\s*[*&]?\s*(\w+))");
    for (auto match = declared.globalMatch(source); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const QString type = m.captured(1);
        (type == "QBuffer" ? buffers : type == "QImageWriter" ? writers : files) << m.captured(2);
    }
    return {buffers, CallsOn(files, "remove|rename|copy|link|moveToTrash|resize|setPermissions|rmdir|removeRecursively"),
            CallsOn(writers, "setFileName")};
}

// An open mode written as a number: whether it holds a bit that writes (WriteOnly, Append,
// Truncate, NewOnly).
bool NumberWrites(const QString& number) {
    bool ok = false;
    const qulonglong value = number.toULongLong(&ok, 0);
    return !ok || (value & 0x4e) != 0;
}

// The writes a source line makes outside the door, by what they are.
QStringList WritesOf(const QString& line, const Declared& names) {
    struct Rule {
        const char* What;
        QRegularExpression Pattern;
    };
    static const std::vector<Rule> rules = {
        {"a file stream created or opened for writing", QRegularExpression(R"(\bfm(Create|OpenWrite|OpenReadWrite)\b)")},
        {"a Qt class that writes files",
         QRegularExpression(R"(\b(QSaveFile|QTemporaryFile|QPdfWriter|QTextDocumentWriter|QLockFile|QSvgGenerator|QSettings)\b)")},
        {"a C++ file stream",
         QRegularExpression(R"(\b(w?ofstream|w?fstream|basic_o?fstream|w?filebuf|basic_filebuf)\b|\bios(_base)?::(out|app|trunc|noreplace)\b)")},
        // fopen and its kin, unless the mode is a literal that only reads.
        {"fopen for writing",
         QRegularExpression(R"re(\b(fopen|fopen64|freopen|freopen64|fdopen)\s*\((?![^;]*,\s*"[^"wa+]*"\s*[,)]))re")},
        {"open(2) for writing", QRegularExpression(R"(\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND|TMPFILE)\b)")},
        {"a file created by the system",
         QRegularExpression(R"(\b(creat|mkstemps?|mkostemps?|tmpfile|mkfifo|mknod)\s*\()")},
        {"a file moved, copied or linked into place",
         QRegularExpression(R"((?<![\w.>])(rename|renameat2?)\s*\(|::\s*(link|linkat|symlink|symlinkat|truncate)\s*\(|)"
                            R"(\b(linkat|symlinkat|symlink)\s*\(|\bQ(File|Dir)::(copy|rename|link)\b|)"
                            R"(std::filesystem::(copy|copy_file|rename|create_symlink|create_hard_link|create_directory_symlink|resize_file)\b)")},
        // remove(path) of C is told from std::remove(first, last, value) by its one argument.
        {"a file removed",
         QRegularExpression(R"(\b(unlink|unlinkat)\s*\(|(?<![\w.>])remove\s*\(\s*[^,()]*(\([^()]*\))?[^,()]*\)|)"
                            R"(\bQ(File|Dir)::(remove|rmdir|moveToTrash)\b|\b(moveToTrash|removeRecursively)\s*\(|)"
                            R"(std::filesystem::(remove|remove_all)\b)")},
        // A QDir made for the call, and QFile's remove() of its own file (containers and strings
        // remove something named).
        {"a file removed or moved through a Qt object",
         QRegularExpression(R"(\bQDir\s*\([^;]*\)\s*\.\s*(remove|rename|rmdir)\s*\(|(\.|->)\s*remove\s*\(\s*\))")},
        {"a picture saved to a file name", QRegularExpression(R"((\.|->)\s*save\s*\(\s*[^)&\s])")},
        {"a picture writer on a file name", QRegularExpression(R"(\bQImageWriter\s*(\w+\s*)?[({]\s*[^&)}\s])")},
        {"a printer or process writing a file not given by the door",
         QRegularExpression(R"(\bsetOutputFileName\s*\((?![^;]*TemporaryName\(\))|\bsetStandard(Output|Error)File\s*\()")},
        {"an SQLite database opened",
         QRegularExpression(R"(\bsqlite3_(open|open16|open_v2|backup_init)\s*\(|\bsetDatabaseName\s*\(|)"
                            R"re("[^"]*\b(?i:ATTACH|VACUUM\s+INTO)\s)re")},
    };
    QStringList found;
    for (const Rule& rule : rules)
        if (rule.Pattern.match(line).hasMatch()) found << rule.What;

    // Calls on the names the file declares as files or folders, and image writers given a name.
    if (names.FileCalls.match(line).hasMatch()) found << "a file removed, moved or changed";
    if (names.WriterCalls.match(line).hasMatch()) found << "a picture writer on a file name";

    // A device opened to write, however its mode is spelled: only a QBuffer (memory) may be.
    static const QRegularExpression writeMode(
        R"(\b(Q\w*|OpenModeFlag)\s*::\s*(WriteOnly|Append|ReadWrite|Truncate|NewOnly)\b|)"
        R"((?<![\w:.>])(WriteOnly|ReadWrite|NewOnly)\b)");
    // A mode made from a number is read by its bits; one made from anything but the flags' names
    // (a variable, a sum) cannot be told and counts as writing.
    static const QRegularExpression madeMode(R"(\bOpenMode(Flag)?\s*>?\s*[({]\s*([^)}]*)[)}])");
    static const QRegularExpression number(R"(^(0[xX][0-9a-fA-F]+|\d+)$)");
    static const QRegularExpression namedFlags(R"(^(\s*(\w+::)*(OpenModeFlag::)?(NotOpen|ReadOnly|Text|Unbuffered|ExistingOnly)\s*\|?)+$)");
    bool writes = writeMode.match(line).hasMatch();
    for (auto match = madeMode.globalMatch(line); !writes && match.hasNext();) {
        const QString made = match.next().captured(2).trimmed();
        if (made.isEmpty()) continue; // NotOpen
        writes = number.match(made).hasMatch() ? NumberWrites(made) : !namedFlags.match(made).hasMatch();
    }
    if (writes) {
        static const QRegularExpression opened(R"((\w+)\s*(\.|->)\s*open\s*\()");
        bool buffersOnly = false;
        for (auto match = opened.globalMatch(line); match.hasNext();) {
            buffersOnly = names.Buffers.contains(match.next().captured(1));
            if (!buffersOnly) break;
        }
        if (!buffersOnly) found << "a device opened for writing";
    }
    return found;
}

// Each statement (up to its ";") is read as one line, so that a call over several lines is
// seen whole; a finding names the line the statement starts on.
QStringList WritesOutsideTheDoor(const QString& file, const QString& source) {
    const QString code = WithoutComments(source);
    const Declared names = DeclaredIn(code);
    QStringList found;
    int line = 1;
    for (const QString& statement : code.split(';')) {
        const QString text = statement.simplified();
        static const QRegularExpression nonBlank("\\S");
        const qsizetype first = statement.indexOf(nonBlank);
        const int start = line + int(first < 0 ? 0 : statement.left(first).count('\n'));
        for (const QString& what : WritesOf(text, names))
            found << QString("%1:%2: %3: %4").arg(file).arg(start).arg(what, text.left(160));
        line += int(statement.count('\n'));
    }
    return found;
}

// What a source file of the tree (its path under the root) writes that no allowance covers.
QStringList UnallowedWrites(const QString& relative, const QString& source) {
    if (AllowList.contains(relative)) return {};
    QStringList found = WritesOutsideTheDoor(relative, source);
    for (const AllowedWrite& allowed : AllowedWrites)
        if (relative == allowed.File)
            found.removeIf([&](const QString& finding) {
                return finding.section(": ", 1, 1) == QLatin1String(allowed.What) &&
                       finding.section(": ", 2).contains(QLatin1String(allowed.Statement));
            });
    return found;
}

QString ReadSource(const QString& relative) {
    QFile file(QString::fromUtf8(KX_SOURCE_ROOT) + "/" + relative);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Every way of writing a file the scanner knows, each planted as a source line would have it.
const std::vector<const char*> PlantedWrites = {
    // open modes, in every spelling
    R"(TFileStream file(name, fmCreate);)",
    R"(TFileStream file(name, fmOpenReadWrite | fmShareExclusive);)",
    R"(QFile file(path); if (!file.open(QIODevice::WriteOnly)) return;)",
    R"(QFile file(path); if (!file.open(QIODeviceBase::WriteOnly | QIODeviceBase::Truncate)) return false;)",
    R"(file.open(QFile::Append);)",
    R"(file.open(QFileDevice::ReadWrite);)",
    R"(file.open(QIODevice::OpenModeFlag::NewOnly);)",
    R"(file.open(QIODeviceBase::OpenModeFlag::ReadOnly | QIODeviceBase::OpenModeFlag::Truncate);)",
    R"(file.open(QIODevice::OpenMode(0x0002));)",
    R"(file.open(static_cast<QIODeviceBase::OpenModeFlag>(4));)",
    R"(file.open(QIODevice::OpenMode(mode));)",
    R"(using enum QIODeviceBase::OpenModeFlag; file.open(WriteOnly | Truncate);)",
    R"(QFile out; out.open(stdout, QIODevice::WriteOnly);)",
    "QFile file(path);\nif (!file.open(QIODeviceBase::WriteOnly\n               | QIODeviceBase::Truncate))\n    return;",
    // Qt's writers
    R"(QSaveFile target(file);)",
    R"(QTemporaryFile scratch;)",
    R"(QLockFile lock(path + ".lock");)",
    R"(QPdfWriter writer(name);)",
    R"(QTextDocumentWriter writer(name, "odf");)",
    R"(QSettings settings(path, QSettings::IniFormat);)",
    // C++ and C
    R"(std::ofstream out("x.txt");)",
    R"(std::fstream io(name, std::ios::in | std::ios::out);)",
    R"(std::wofstream out(name);)",
    R"(std::filebuf buffer; buffer.open(name, std::ios_base::app);)",
    R"(FILE* f = fopen(name, "wb");)",
    R"(FILE* f = std::fopen(name.c_str(), "a");)",
    R"(FILE* f = fopen(name, "r+");)",
    R"(FILE* f = fopen(name, mode);)",
    R"(freopen(name, "w", stdout);)",
    R"(FILE* f = fdopen(fd, "w");)",
    R"(int fd = ::open(path, O_WRONLY | O_CREAT, 0644);)",
    R"(int fd = open(path, O_RDWR);)",
    R"(const int flags = O_CREAT | O_EXCL; int fd = ::openat(folder, name, flags, 0600);)",
    R"(int fd = ::creat(path, 0644);)",
    R"(int fd = mkstemp(templateName);)",
    // moved, linked, removed
    R"(::rename(from.c_str(), to.c_str());)",
    R"(std::rename(from, to);)",
    R"(renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);)",
    R"(QFile::rename(from, to);)",
    R"(QFile file(from); file.rename(to);)",
    R"(QDir(folder).rename(from, to);)",
    R"(QFile::copy(from, to);)",
    R"(std::filesystem::rename(from, to);)",
    R"(std::filesystem::copy_file(from, to, error);)",
    R"(::link(from.c_str(), to.c_str());)",
    R"(::unlink(path);)",
    R"(unlink(name.c_str());)",
    R"(std::remove(name.c_str());)",
    R"(remove(path);)",
    R"(QFile::remove(file);)",
    R"(QFile file(path); file.remove();)",
    R"(QDir(folder).remove(name);)",
    R"(QDir folder(path); folder.removeRecursively();)",
    R"(std::filesystem::remove_all(folder);)",
    // pictures, printers, processes
    R"(widget.grab().save(file);)",
    R"(image.save(name, "PNG");)",
    R"(pixmap->save(QStringLiteral("a.png"));)",
    R"(QPicture picture; picture.save(name);)",
    R"(QImageWriter writer(name);)",
    R"(QImageWriter writer; writer.setFileName(name);)",
    R"(FPrinter->setOutputFileName(name);)",
    R"(process.setStandardOutputFile(name);)",
    // SQLite on a file of its own
    R"(sqlite3_open(path, &db);)",
    R"(sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);)",
    R"(db.setDatabaseName(path);)",
    R"(query.exec("ATTACH DATABASE 'other.db' AS other");)",
    R"(query.exec("vacuum into '/tmp/copy.db'");)",
};

} // namespace

// The scanner itself: each planted write is found, and reads, memory and look-alikes pass.
TEST(OneDoor, TheScannerTellsWritesFromReads) {
    for (const char* line : PlantedWrites) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(WritesOutsideTheDoor("case", line).isEmpty());
    }
    const std::vector<const char*> passing = {
        R"(TFileStream file(name, fmOpenRead | fmShareDenyWrite);)",
        R"(QFile in(path); in.open(QIODevice::ReadOnly);)",
        R"(QFile in(path); in.open(QIODeviceBase::ReadOnly | QIODeviceBase::Text);)",
        R"(in.open(QIODevice::OpenMode(QIODevice::ReadOnly));)",
        R"(in.open(QIODevice::OpenMode(1));)",
        R"(QBuffer buffer(&bytes); buffer.open(QIODevice::WriteOnly);)",
        R"(QBuffer buffer(&bytes); buffer.open(QIODeviceBase::ReadWrite | QIODeviceBase::Truncate);)",
        R"(std::ifstream in(name);)",
        R"(FILE* f = fopen(name, "rb");)",
        R"(FILE* f = fopen(name, "re");)",
        R"(int fd = ::open(path, O_RDONLY | O_CLOEXEC);)",
        R"(image.save(&buffer, "PNG");)",
        R"(painter.save();)",
        R"(FPainter->save();)",
        R"(return link(first, LinkTextFirst, LinkImgSRCFirst);)",
        R"(FPrinter->setOutputFileName(cp936::ToUnicode(FOutput->TemporaryName()));)",
        R"(items.remove(index);)",
        R"(text.remove(0, 3);)",
        R"(list.erase(std::remove(list.begin(), list.end(), item), list.end());)",
        R"(void TDataSet::Append() {)",
        R"(FPages.Append(std::move(page));)",
        R"(std::filesystem::create_directories(folder, error);)",
        R"(QString text = "the file could not be renamed";)",
        R"(args << "--attach" << QFileInfo(attachment).absoluteFilePath();)",
        R"(query->SetDatabaseName(Connection());)",
        R"(// TFileStream file(name, fmCreate);)",
        R"(/* ::unlink(path); */)",
    };
    for (const char* line : passing) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(WritesOutsideTheDoor("case", line).isEmpty());
    }
}

// Planted into real sources, each in a function of its own at the file's end, every write is
// found by the scan of the tree at its own lines: in a file that may write nothing, and in one
// allowed a write of its own (which allows no other). The door itself is not read.
TEST(OneDoor, PlantedWritesAreFoundInTheSources) {
    for (const char* relative : {"host/main_window.cpp", "platform/db/ado.cpp"}) {
        const QString source = ReadSource(relative);
        ASSERT_FALSE(source.isEmpty()) << relative;
        // A finding names the line its statement starts on, which may be the end of the
        // function before: each write is looked for from the line after the write before it.
        QString planted = source + "\n;\n";
        int line = int(source.count('\n')) + 2; // the ";"
        std::vector<std::pair<int, int>> lines; // the lines each planted write may be found on
        for (const char* write : PlantedWrites) {
            const QString text = QString::fromUtf8(write);
            planted += "void Planted() {\n" + text + "\n}\n";
            const int last = line + 2 + int(text.count('\n'));
            lines.emplace_back(line, last);
            line = last + 1; // the "}"
        }
        QSet<int> found;
        for (const QString& finding : UnallowedWrites(relative, planted))
            found << finding.section(':', 1, 1).toInt();
        for (size_t i = 0; i < PlantedWrites.size(); ++i) {
            const bool allowed = QString(relative) == "platform/db/ado.cpp" &&
                                 QString(PlantedWrites[i]).startsWith("db.setDatabaseName(");
            bool seen = false;
            for (int at = lines[i].first; at <= lines[i].second; ++at)
                seen = seen || found.contains(at);
            EXPECT_EQ(seen, !allowed) << relative << ": " << PlantedWrites[i];
        }
    }
    EXPECT_TRUE(UnallowedWrites("platform/rtl/file_utils.cpp", PlantedWrites.front()).isEmpty());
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
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
            found << UnallowedWrites(relative, QString::fromUtf8(file.readAll()));
        }
    }
    ASSERT_GT(files, 100) << "the sources were not found under " << root.toStdString();
    EXPECT_TRUE(found.isEmpty()) << "files written outside the door (platform/rtl/file_utils):\n"
                                 << found.join('\n').toStdString();
}
