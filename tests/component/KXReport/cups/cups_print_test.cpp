// A report printed through the system's print spooler: a private CUPS server of the test's own
// (its configuration, spool and socket in a temporary folder) with one raw queue whose backend
// keeps every job's document as a file. The job that arrives must be the whole report.
//
// The server is found through CUPS_SERVER, which the CUPS library reads once per process; ctest
// runs every test in a process of its own, and this program holds only these tests.
#include "core/base/registries.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "core/report/report.h"
#include "platform/printing/pdf_reader.h"
#include "platform/printing/qt_print_system.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr const char* Cupsd = "/usr/sbin/cupsd";
constexpr const char* Queue = "kxtest";

// Gives false when the file can't be opened or its permissions can't be set. The permissions are
// set after the close, so they hold whatever the process's umask is.
bool WriteFile(const QString& path, const QByteArray& text, QFile::Permissions permissions) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text);
    file.close();
    return file.setPermissions(permissions);
}

// Runs a CUPS client program against the server; its output, or why it failed.
bool RunClient(const QString& program, const QStringList& arguments, QString& output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool done = process.waitForFinished(20000);
    output = QString::fromUtf8(process.readAll());
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Owns the server process and the folder it lives in. Start() must succeed before the process
// first uses the CUPS library, since it sets the variable that points the library at this server.
// After that a job goes from the queue to the backend script, which leaves it in OutFolder(),
// where Documents() waits for it.
class PrivateCups {
  public:
    // Empty when the server runs with the queue; else why it does not.
    QString Start() {
        const QString root = FFolder.path();
        // The backend runs as the spooler's user, who must reach it and write the documents.
        QFile::setPermissions(root, QFile::Permissions(0x7755));
        // The bin folder has to exist before the links below are made in it. Its backend folder is
        // a real one, so the server finds kxcopy there, while the other helper programs come from
        // the installed CUPS.
        for (const char* sub : {"spool", "tmp", "cache", "state", "log", "out", "bin", "bin/backend"})
            QDir(root).mkpath(sub);
        for (const char* sub : {"tmp", "cache", "state", "log", "out"})
            QFile::setPermissions(QDir(root).filePath(sub), QFile::Permissions(0x7777));
        for (const char* link : {"filter", "daemon", "cgi-bin", "monitor", "notifier", "driver"})
            QFile::link(QString("/usr/lib/cups/") + link, QDir(root).filePath(QString("bin/") + link));
        // Called without arguments, a backend lists its devices; for a job it gets the job number
        // as $1 and, when the document is in a file, that file as $6, otherwise the document on
        // its input. With DEVICE_URI kxcopy:/tmp/x/out, job 1 becomes /tmp/x/out/job-1. The copy
        // is written as job-1.part and renamed when complete, so a half-written document never
        // carries the final name.
        const QByteArray backend =
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && { echo 'direct kxcopy \"Unknown\" \"Job copy\"'; exit 0; }\n"
            "out=\"${DEVICE_URI#kxcopy:}/job-$1\"\n"
            "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
            "mv \"$out.part\" \"$out\"\n";
        // Qt's permission digits are owner, user, group and others. CUPS runs a backend that
        // others may read and execute as its unprivileged user, which is why the out folder is
        // open to everyone.
        const auto exec = QFile::Permissions(0x7555);
        if (!WriteFile(QDir(root).filePath("bin/backend/kxcopy"), backend, exec))
            return "cannot write the backend";
        const QString socket = QDir(root).filePath("cups.sock");
        // The server listens on the socket in its own folder and on no network port. Without
        // authentication on /admin, lpadmin can add the queue with no password prompt.
        const QByteArray conf = "Listen " + socket.toUtf8() +
                                "\nLogLevel warn\nBrowsing No\nDefaultAuthType None\n"
                                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n";
        QByteArray files;
        for (auto [key, sub] : {std::pair{"ServerRoot", ""},
                                {"RequestRoot", "spool"},
                                {"TempDir", "tmp"},
                                {"CacheDir", "cache"},
                                {"StateDir", "state"},
                                {"ErrorLog", "log/error_log"},
                                {"AccessLog", "log/access_log"},
                                {"PageLog", "log/page_log"},
                                {"ServerBin", "bin"},
                                {"Printcap", "printcap"}})
            files += QByteArray(key) + " " + QDir(root).filePath(sub).toUtf8() + "\n";
        files += "DataDir /usr/share/cups\nFileDevice Yes\n";
        const auto plain = QFile::Permissions(0x6644);
        if (!WriteFile(QDir(root).filePath("cupsd.conf"), conf, plain) ||
            !WriteFile(QDir(root).filePath("cups-files.conf"), files, plain))
            return "cannot write the configuration";
        FServer.setProcessChannelMode(QProcess::MergedChannels);
        // With -f the server stays in the foreground, so FServer remains the real server process
        // and the destructor can stop it.
        FServer.start(Cupsd, {"-f", "-c", QDir(root).filePath("cupsd.conf"), "-s",
                              QDir(root).filePath("cups-files.conf")});
        if (!FServer.waitForStarted(5000)) return "cupsd did not start: " + FServer.errorString();
        QString output;
        QElapsedTimer waited;
        waited.start();
        // A started process may not have its socket open yet, so lpstat is asked until it reports
        // a running scheduler. The loop gives up when the server has exited or a try fails after
        // 10 seconds.
        while (!RunClient("lpstat", {"-h", socket, "-r"}, output) || !output.contains("is running")) {
            if (FServer.state() != QProcess::Running || waited.elapsed() > 10000)
                return "cupsd is not answering: " + QString::fromUtf8(FServer.readAll()) + Log();
            QThread::msleep(100);
        }
        // Placed after -p, -E enables the queue and makes it accept jobs; before it, the option
        // would ask for encryption. A raw queue passes the document to the backend unfiltered.
        if (!RunClient("lpadmin",
                       {"-h", socket, "-p", Queue, "-E", "-v", "kxcopy:" + OutFolder(), "-m", "raw"}, output))
            return "lpadmin refused the queue: " + output + Log();
        // The clients above name the socket with -h because this is not set until the queue
        // exists.
        qputenv("CUPS_SERVER", socket.toUtf8());
        return {};
    }

    // The server is stopped here, before the members go, so it no longer uses the folder when
    // FFolder removes it. It gets 5 seconds to end by itself and is then killed.
    ~PrivateCups() {
        if (FServer.state() == QProcess::NotRunning) return;
        FServer.terminate();
        if (!FServer.waitForFinished(5000)) FServer.kill();
        FServer.waitForFinished(2000);
    }

    QString OutFolder() const { return QDir(FFolder.path()).filePath("out"); }
    QString Log() const {
        QFile log(QDir(FFolder.path()).filePath("log/error_log"));
        return log.open(QIODevice::ReadOnly) ? "\n" + QString::fromUtf8(log.readAll().right(2000))
                                             : QString();
    }

    // The documents the backend kept, once `count` have arrived (or after 30 seconds).
    QStringList Documents(int count) const {
        // On a timeout the list is returned as it stands, perhaps empty, so the caller must check
        // its size. Names sort as text: job-10 comes before job-2.
        QElapsedTimer waited;
        waited.start();
        QStringList found;
        do {
            found = QDir(OutFolder()).entryList({"job-*"}, QDir::Files, QDir::Name);
            found.removeIf([](const QString& name) { return name.endsWith(".part"); });
            if (found.size() >= count) break;
            QThread::msleep(100);
        } while (waited.elapsed() < 30000);
        return found;
    }

  private:
    QTemporaryDir FFolder{QDir::tempPath() + "/kxcups-XXXXXX"};
    QProcess FServer;
};

class CupsPrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A missing cupsd fails the test, while one that is installed but can't be brought up only
        // skips it.
        ASSERT_TRUE(QFile::exists(Cupsd)) << Cupsd << " is missing: ./kx installs the package cups";
        const QString failure = Cups.Start();
        if (!failure.isEmpty())
            GTEST_SKIP() << "SKIPPED LOUDLY: no private CUPS server could be started here, so nothing was "
                            "printed through the spooler. Why: "
                         << failure.toStdString();
        // The printer unit is stopped around the exchange of print systems and started again on
        // the new one, after the queue has been made.
        KXStopPrinterUnit();
        FPrevious = SetPrintSystem(std::make_unique<QtPrintSystem>());
        KXStartPrinterUnit();
        KXRegisterBandClasses();
        KXRegisterPageClasses();
        KXRegisterMemoView();
    }
    void TearDown() override {
        // Still null when SetUp failed or skipped before the exchange, so there is nothing to put
        // back.
        if (!FPrevious) return;
        KXStopPrinterUnit();
        SetPrintSystem(std::move(FPrevious));
    }

    PrivateCups Cups;

  private:
    std::unique_ptr<PrintSystem> FPrevious;
};

// Three A4 pages, each with its number in a black box.
void ThreePages(TKXReport& report) {
    // Lengths are in thousandths of a millimetre. The memo, 60 x 30 mm, lies within its page's
    // title band, and its black fill is what the test looks for on the raster.
    for (int i = 1; i <= 3; ++i) {
        TKXReportPage* page = report.Pages().AddReportPage();
        page->SetName(("Page" + std::to_string(i)).c_str());
        page->ChangePaper(9, 0, 0, 0xFFFF, 0);
        auto* title = new TKXBandReportTitle;
        title->SetParentPage(page);
        title->SetName(("Title" + std::to_string(i)).c_str());
        title->mmTop = 15000;
        title->mmWidth = 180000;
        title->mmHeight = 40000;
        auto* memo = new TKXMemoView;
        memo->SetParentPage(page);
        memo->mmLeft = 15000;
        memo->mmTop = 15000;
        memo->mmWidth = 60000;
        memo->mmHeight = 30000;
        memo->SetFillColor(0);
        memo->Memo().Add("Page " + std::to_string(i));
    }
}

} // namespace

TEST_F(CupsPrintTest, ReportArrivesWholeThroughTheSpooler) {
    const int index = KXPrinterList().Printers.IndexOf(Queue);
    ASSERT_GE(index, 2) << "the spooler's queue is not in the printer list";
    TKXReport report;
    report.OnShowError = [](const AnsiString& text) { ADD_FAILURE() << text; };
    report.SelectPrinter(Queue);
    ASSERT_EQ(report.ReportPrinter().PrinterIndex, index);
    ThreePages(report);
    ASSERT_TRUE(report.PrepareReport());
    ASSERT_EQ(report.EndPages().Count(), 3);
    report.PrintPreparedReport({}, 1, false, 0);
    // The spooler delivers the job in its own time, so the test waits for the document. All three
    // pages must come as one job.
    const QStringList documents = Cups.Documents(1);
    ASSERT_EQ(documents.size(), 1) << "no job arrived" << Cups.Log().toStdString();
    const QString document = QDir(Cups.OutFolder()).filePath(documents[0]);
    // A4 in points of 1/72 inch: 210 / 25.4 * 72 is about 595 and 297 / 25.4 * 72 about 842.
    EXPECT_EQ(PdfPageSizes(document), (std::vector<std::pair<int, int>>(3, {595, 842})));
    // At 48 dpi a millimetre is about 1.89 pixels, so the box is about 113 x 57 pixels and its
    // left edge, at 30 mm, is near pixel 57. The 80 x 40 rectangle checked below starts at 70 and
    // ends before 150, clear of both side edges.
    const std::vector<QImage> pages = RasterisePdf(document, 48);
    ASSERT_EQ(pages.size(), 3u);
    pages[0].save(QDir::temp().filePath("kx_cups_page1.png")); // for a look
    for (const QImage& page : pages)
        EXPECT_GT(DarkShare(page, QRect(70, 35, 80, 40)), 0.95); // inside the box, 30 mm from the left
}
