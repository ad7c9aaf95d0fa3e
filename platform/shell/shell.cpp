#include "platform/shell/shell.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/rtl_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Long enough for a spreadsheet program's first start with a fresh profile on a slow machine.
constexpr int kResaveTimeoutMs = 180000;

// The program's path, or empty when it is not there.
QString FindProgram(const AnsiString& name) {
    const QString program = cp936::ToUnicode(name);
    if (program.contains('/')) return QFileInfo(program).isExecutable() ? program : QString();
    return QStandardPaths::findExecutable(program);
}

AnsiString Ansi(const QString& text) {
    return cp936::FromUnicode(text);
}

// Runs the program to its end; false when it did not finish in time (it is then killed).
bool RunToEnd(QProcess& process, const QString& program, const QStringList& args, int timeoutMs) {
    process.start(program, args);
    if (process.waitForFinished(timeoutMs)) return true;
    process.kill();
    process.waitForFinished();
    return false;
}

bool IsAddressCharacter(unsigned char c) {
    // Letters, digits and the few marks of ordinary addresses; no blanks, quotes, separators,
    // "?", "&" or ":" that a mail URI would read as more than an address.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           AnsiString("._%+-@").find(char(c)) != AnsiString::npos;
}

} // namespace

TKXShellPrograms& KXShellPrograms() {
    static TKXShellPrograms programs;
    return programs;
}

bool KXShellOpenFile(const AnsiString& fileName) {
    const QString program = FindProgram(KXShellPrograms().Open);
    if (program.isEmpty()) return false;
    return QProcess::startDetached(program, {QFileInfo(cp936::ToUnicode(fileName)).absoluteFilePath()});
}

AnsiString KXPlainMailAddress(const AnsiString& address) {
    const size_t at = address.find('@');
    if (address.empty() || address[0] == '-' || at == 0 || at == AnsiString::npos ||
        at + 1 == address.size() || address.find('@', at + 1) != AnsiString::npos)
        return {};
    for (char c : address)
        if (!IsAddressCharacter((unsigned char)c)) return {};
    return address;
}

int KXSendMail(const TKXMailMessage& message) {
    const QString program = FindProgram(KXShellPrograms().Mail);
    if (program.isEmpty()) return KXMailProgramMissing;
    QStringList args{"--utf8"};
    if (!message.Subject.empty()) args << "--subject" << cp936::ToUnicode(message.Subject);
    if (!message.Body.empty()) args << "--body" << cp936::ToUnicode(message.Body);
    if (!message.Attachment.empty())
        args << "--attach" << QFileInfo(cp936::ToUnicode(message.Attachment)).absoluteFilePath();
    const AnsiString address = KXPlainMailAddress(message.RecipientAddress);
    if (!address.empty()) args << cp936::ToUnicode(address);
    // Some mail clients keep the handler running until their compose window closes. Such a
    // client has the message; it is left running, and its process object goes when it ends.
    auto* process = new QProcess;
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start(program, args);
    if (!process->waitForStarted()) {
        delete process;
        return KXMailProgramFailed;
    }
    if (!process->waitForFinished(KXShellPrograms().MailWaitMs)) return 0;
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : KXMailProgramFailed;
}

void KXResaveWorkbook(const AnsiString& fileName) {
    const QString file = QFileInfo(cp936::ToUnicode(fileName)).absoluteFilePath();
    const AnsiString name = Ansi(file);
    const QString program = FindProgram(KXShellPrograms().Spreadsheet);
    if (program.isEmpty())
        throw EOleError(KXRtlText(rtltext::SheetNoProgram, {KXShellPrograms().Spreadsheet,
                        name}));
    QTemporaryDir work;
    if (!work.isValid()) throw EOleError(KXRtlText(rtltext::SheetNoTemp, {name}));
    const QString outDir = work.filePath("out");
    // A profile of its own, so that a spreadsheet program the user has open is not disturbed
    // and does not take the job over.
    const QStringList args{"-env:UserInstallation=" +
                               QUrl::fromLocalFile(work.filePath("profile")).toString(),
                           "--headless",
                           "--norestore",
                           "--convert-to",
                           "xls:MS Excel 97",
                           "--outdir",
                           outDir,
                           file};
    QProcess process;
    const bool finished = RunToEnd(process, program, args, kResaveTimeoutMs);
    const QString converted = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + ".xls");
    QFile result(converted);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        result.size() <= 0 || !result.open(QIODevice::ReadOnly)) {
        AnsiString detail = Ansi(QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        if (!finished) detail = KXRtlText(rtltext::SheetUnfinished);
        throw EOleError(KXRtlText(rtltext::SheetFailed, {name}) +
                        (detail.empty() ? AnsiString() : "\n" + KXRtlText(rtltext::DetailLine) + KXCleanDetail(detail)));
    }
    // Written beside the file and put in its place whole, so the file is never half replaced.
    const QByteArray bytes = result.readAll();
    try {
        WriteStreamSafely(Ansi(file), [&bytes](TStream& target) { target.WriteBuffer(bytes.constData(), bytes.size()); });
    } catch (const std::exception& error) {
        throw EOleError(KXRtlText(rtltext::SheetReplace, {name}) + "\n" + KXRtlText(rtltext::DetailLine) +
                        KXCleanDetail(error.what()));
    }
}
