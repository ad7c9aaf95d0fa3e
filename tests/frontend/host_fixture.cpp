#include "host_fixture.h"

#include "platform/db/fields.h"
#include "platform/hostlib/host_schema.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/streams.h"

#include "frontend/print_dialog.h"

#include "component/KXReport/core/engine/build_harness.h"
#include "core/engine/startup.h"
#include "core/report/report.h"
#include "core/storage/end_pages.h"
#include "output/preview/report_windows.h"

#include "designer/band/designer_window.h"
#include "support/band_designer_driver.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kxtest {

namespace {

const char* const DesignPassword = "20240601";

// The text is built from pointer and size, so zero bytes inside a layout are kept and an empty
// blob gives an empty string.
std::string BlobText(TBlobField& field) {
    TMemoryStream bytes;
    field.SaveToStream(bytes);
    return std::string(reinterpret_cast<const char*>(bytes.Memory()), size_t(bytes.Size()));
}

// Treats a layout as plain bytes and never parses it, so a test can store any short text as one.
// The log is held by reference: it has to outlive the runner, and its entries stay readable after
// the runner is gone.
class RecordingRunner : public TKXLayoutRunner {
  public:
    RecordingRunner(TKXLayoutKind kind, RunnerLog& log)
        : FKind(kind == TKXLayoutKind::Band ? "band" : "grid"), FLog(log) {}
    void LoadFromBlobField(TBlobField& field) override { FLayout = BlobText(field); }
    void SaveToStream(TMemoryStream& bytes) override { bytes.Write(FLayout.data(), int64_t(FLayout.size())); }
    AnsiString ReadBackError(TMemoryStream&) override { return {}; }
    bool ShowReport() override {
        Record("preview");
        return false;
    }
    bool PrintReport() override {
        Record("print");
        // The callback runs before Printed is read, so it can still change the answer of this same
        // call.
        if (FLog.OnPrint) FLog.OnPrint();
        return FLog.Printed;
    }
    // The entry is recorded before the suffix is added: a band layout "abc" is logged as "design
    // band:abc", and SaveToStream then gives "abc+designed", which tells a saved design from the
    // bytes that were loaded.
    bool DesignReport(const TKXLayoutStore&) override {
        Record("design");
        FLayout += "+designed";
        return true;
    }
    void SetShowPrintDialog(bool value) override { FLog.ShowPrintDialog = value; }
    void SetLayout(std::string layout) { FLayout = std::move(layout); }
    TKXVariables* FieldAliases() override { return nullptr; }

  private:
    void Record(const char* what) { FLog.Calls.push_back(std::string(what) + " " + FKind + ":" + FLayout); }
    std::string FKind;
    RunnerLog& FLog;
    std::string FLayout;
};

// Both sets of variables live in the log, so a test can read them once the printer is destroyed;
// making another printer on the same log replaces them. The inner runner writes to that log too,
// which keeps grid and engine calls in one sequence.
class RecordingGridPrinter : public TKXGridPrinter {
  public:
    explicit RecordingGridPrinter(RunnerLog& log) : FLog(log), FEngine(TKXLayoutKind::Grid, log) {
        log.HostVariables = std::make_unique<TKXVariables>();
        log.EngineVariables = std::make_unique<TKXVariables>();
    }
    void SetDBGrid(TDBGrid*) override {}
    bool HasGrid() override { return !FLog.WithoutGrid; }
    TDataSet* GridDataSet() override { return FLog.GridData; }
    AnsiString GridFormCaption() override { return FLog.GridCaption; }
    void SetTitleRow(const AnsiString& text) override { FLog.Title = text; }
    void SetFooterRow(const AnsiString& text) override { FLog.Footer = text; }
    TKXVariables& PlusZnKXVar() override { return *FLog.HostVariables; }
    TKXLayoutRunner& EngineReport() override { return FEngine; }
    TKXVariables* EngineVariables() override { return FLog.EngineVariables.get(); }
    void ShowReport() override { FLog.Calls.push_back("preview from grid:" + std::string(FLog.Title)); }
    void DesignReport(const TKXLayoutStore&) override {
        FLog.Calls.push_back("design from grid:" + std::string(FLog.Title));
        // Gives the engine known bytes, so a SaveToStream after the design yields "built from
        // grid" and not the empty layout it began with.
        FEngine.SetLayout("built from grid");
    }

  private:
    RunnerLog& FLog;
    RecordingRunner FEngine;
};

// Binding to port 0 makes the system pick an unused loopback port, and getsockname reads back
// which one. The result is 0 if either step fails.
int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // Closed before the number is handed out, since the server has to bind that port itself.
    close(s);
    return port;
}

} // namespace

// The factories keep a reference to the log, so it must live until the destructor has taken them
// out again.
RecordingRunners::RecordingRunners(RunnerLog& log) {
    KXSetLayoutRunnerFactory([&log](TKXLayoutKind kind, TComponent*) -> std::unique_ptr<TKXLayoutRunner> {
        return std::make_unique<RecordingRunner>(kind, log);
    });
    KXSetGridPrinterFactory([&log](TComponent*) -> std::unique_ptr<TKXGridPrinter> {
        return std::make_unique<RecordingGridPrinter>(log);
    });
}

// Puts in empty factories and does not bring back earlier ones, so with two nested instances the
// end of the inner one also stops the outer one's recording.
RecordingRunners::~RecordingRunners() {
    KXSetLayoutRunnerFactory({});
    KXSetGridPrinterFactory({});
}

// As root the server programs run as the "postgres" user, since they refuse to run as root.
TemporaryServer::TemporaryServer() {
    // The loop doesn't stop at a match, so the last directory in name order that has initdb wins:
    // with 14 and 16 installed, 16 is used.
    for (const QString& version : QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFile::exists("/usr/lib/postgresql/" + version + "/bin/initdb"))
            FBin = "/usr/lib/postgresql/" + version + "/bin/";
    if (FBin.isEmpty()) {
        FMissing = "PostgreSQL's server programs are not installed (Debian package postgresql)";
        return;
    }
    if (geteuid() == 0) {
        passwd* user = getpwnam("postgres");
        // The server's user creates the data directory inside FDir, which a temporary directory of
        // root's would not let it do; hence the change of owner before initdb runs.
        if (!user || chown(QFile::encodeName(FDir.path()).constData(), user->pw_uid, user->pw_gid) != 0) {
            FMissing = "running as root without a \"postgres\" user for the server";
            return;
        }
        FUser = "postgres";
    }
    FPort = FreePort();
    // A failed initdb skips pg_ctl, so FOutput still holds the output of the step that failed when
    // FMissing is made from it. With "trust" the connection string needs no password, -k keeps the
    // socket file in the temporary directory, and -w holds the constructor back until the server
    // accepts connections.
    if (!Run("initdb", {"-D", FDir.filePath("data"), "-A", "trust", "-U", "kx", "-E", "UTF8", "--locale=C",
                        "--no-sync"}) ||
        !Run("pg_ctl",
             {"-D", FDir.filePath("data"), "-l", FDir.filePath("log"), "-w", "-o",
              "-c listen_addresses=127.0.0.1 -k " + FDir.path() + " -p " + QString::number(FPort) + " -F",
              "start"}))
        FMissing = "the temporary server did not start: " + FOutput;
    else
        FStarted = true;
}

// The body runs before the members are destroyed, so the server has stopped before its directory
// is removed. An immediate stop is enough because the data is thrown away.
TemporaryServer::~TemporaryServer() {
    if (FStarted) Run("pg_ctl", {"-D", FDir.filePath("data"), "-m", "immediate", "-w", "stop"});
}

AnsiString TemporaryServer::ConnectionString(const char* database) const {
    return "Provider=PostgreSQL;Data Source=127.0.0.1;Port=" + AnsiString(std::to_string(FPort)) +
           ";Initial Catalog=" + database + ";User ID=kx";
}

// True if the program ended within 60 seconds with exit code 0. FOutput is replaced on each run,
// whether it succeeds or not.
bool TemporaryServer::Run(const QString& program, QStringList arguments) {
    QProcess process;
    if (FUser.isEmpty()) {
        process.start(FBin + program, arguments);
    } else {
        arguments.prepend(FBin + program);
        // The "--" ends runuser's own options, so that arguments such as -D reach the server
        // program.
        process.start("runuser", QStringList{"-u", FUser, "--"} + arguments);
    }
    bool done = process.waitForFinished(60000) && process.exitCode() == 0;
    FOutput = QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput());
    return done;
}

// With a server both connections share one database; without one each gets its own new SQLite
// file. The globals point into this object, so a second host alive at the same time would take
// them over, and destroying either would clear them for both.
TestHost::TestHost(TemporaryServer* server) {
    SetSettingsFolder(FDir.filePath("settings"));
    KXSetDesignPassword(DesignPassword);
    if (server) {
        System.SetConnectionString(server->ConnectionString("postgres"));
        Business.SetConnectionString(server->ConnectionString("postgres"));
        // Tables outlive a host on a shared server, so those of the previous one are dropped
        // first; IF EXISTS covers the first host.
        for (const char* table : {"report_module_kx", "tautoprintlist", "report_print_kx", "books"})
            Exec(AnsiString("DROP TABLE IF EXISTS ") + table);
    } else {
        for (const char* name : {"system.db", "business.db"}) {
            // SQLite takes an empty file as an empty database, so both connections find a file
            // that exists.
            QFile file(FDir.filePath(name));
            file.open(QIODevice::WriteOnly);
        }
        System.SetConnectionString("Provider=SQLite;Data Source=" +
                                   cp936::FromUnicode(FDir.filePath("system.db")));
        Business.SetConnectionString("Provider=SQLite;Data Source=" +
                                     cp936::FromUnicode(FDir.filePath("business.db")));
    }
    ZNCreateSystemTables(System);
    GConnect_SYS = &System;
    GConnect_data = &Business;
    curruser = &User;
    // RTLD_NOW resolves the library's functions at load, so an unresolved one fails here with the
    // text of dlerror and not in the middle of a test.
    FLibrary = dlopen(KX_DLL_PATH, RTLD_NOW);
    if (!FLibrary) throw Exception(dlerror());
    PrintForReturn = reinterpret_cast<TPrintForReturn>(dlsym(FLibrary, "PrintForReturn"));
    AutoPrintByName = reinterpret_cast<TAutoPrintByName>(dlsym(FLibrary, "AutoPrintByName"));
    PrintForGrid = reinterpret_cast<TPrintForGrid>(dlsym(FLibrary, "PrintForGrid"));
}

// The globals are cleared in the body, before the connections they point to are destroyed. The
// entry points must not be called after dlclose.
TestHost::~TestHost() {
    GConnect_SYS = GConnect_data = nullptr;
    curruser = nullptr;
    if (FLibrary) dlclose(FLibrary);
    SetSettingsFolder({});
}

// Values are matched to parameters by position, not by name: too few make at() throw, and extra
// ones are ignored.
void TestHost::Exec(const AnsiString& sql, std::vector<Variant> values) {
    TADOQuery query;
    query.SetConnection(&System);
    query.SQL().SetText(sql);
    for (int i = 0; i < query.Parameters().Count(); ++i) {
        query.Parameters().Items(i).Value = values.at(size_t(i));
        // The parameter name decides the type: a statement that stores layout bytes has to call
        // its parameter :data to have them bound as binary.
        if (query.Parameters().Items(i).Name == "data") query.Parameters().Items(i).DataType = ftBlob;
    }
    query.ExecSQL();
}

// Each row becomes one UTF-8 string with its fields joined by "|", for example "books|1|list"; a
// query without rows gives an empty vector.
std::vector<std::string> TestHost::Rows(const AnsiString& sql, std::vector<Variant> values) {
    TADOQuery query;
    query.SetConnection(&System);
    query.SQL().SetText(sql);
    for (int i = 0; i < query.Parameters().Count(); ++i)
        query.Parameters().Items(i).Value = values.at(size_t(i));
    query.Open();
    std::vector<std::string> rows;
    for (; !query.Eof(); query.Next()) {
        std::string row;
        for (int i = 0; i < query.FieldCount(); ++i)
            row += (i ? "|" : "") + cp936::ToUnicode(query.Fields(i)->AsString()).toStdString();
        rows.push_back(row);
    }
    return rows;
}

void TestHost::AddLayout(const AnsiString& key, int xh, const AnsiString& name, const AnsiString& kind,
                         const std::string& data) {
    Exec("INSERT INTO report_module_kx (group_code, xh, report_name, rpttype, report_data) "
         "VALUES (:key, :xh, :name, :kind, :data)",
         {Variant(key), Variant(xh), Variant(name), Variant(kind), Variant(AnsiString(data))});
}

void TestHost::AddGridLayout(const AnsiString& key, int xh, const AnsiString& name, const std::string& data) {
    Exec("INSERT INTO report_print_kx (group_code, xh, report_name, report_data) VALUES (:key, :xh, :name, "
         ":data)",
         {Variant(key), Variant(xh), Variant(name), Variant(AnsiString(data))});
}

std::string TestHost::LayoutData(const AnsiString& key, const AnsiString& name) {
    TADOQuery query;
    query.SetConnection(&System);
    query.SQL().SetText(
        "SELECT report_data FROM report_module_kx WHERE group_code = :k AND report_name = :n");
    query.Parameters().ParamByName("k").Value = Variant(key);
    query.Parameters().ParamByName("n").Value = Variant(name);
    query.Open();
    // A marker of its own keeps a missing row apart from a row whose layout is empty, which gives
    // "".
    if (query.IsEmpty()) return "<no row>";
    return BlobText(*dynamic_cast<TBlobField*>(query.Fields(0)));
}

// FPrevious is filled in the initializer list, before the registration in the body can change
// KXDesignerClass; the destructor needs that older value.
InstalledBandDesigner::InstalledBandDesigner() : FPrevious(KXDesignerClass) {
    KXRegisterBandDesigner();
}

InstalledBandDesigner::~InstalledBandDesigner() {
    KXDesignerClass = FPrevious;
}

void BandDesignerHostFixture::SetUpTestSuite() {
    KXClassStartup();
    KXInstallReportWindows();
}

void BandDesignerHostFixture::SetUp() {
    FHost = std::make_unique<TestHost>();
    FDesigner = std::make_unique<InstalledBandDesigner>();
    // The handler captures this fixture, so TearDown has to put the previous one back before the
    // fixture is destroyed.
    FPrevious = SetExceptionHandler([this](const std::exception& e) { FErrors.push_back(e.what()); });
    ClearModalAnswers();
}

void BandDesignerHostFixture::TearDown() {
    SetExceptionHandler(FPrevious);
    // Checked before the queue is cleared: an answer left over means that a window the test
    // expected did not show.
    EXPECT_EQ(PendingModalAnswers(), 0);
    ClearModalAnswers();
    FDesigner.reset();
    FHost.reset();
}

void BandDesignerHostFixture::SaveAndExit(TKXDesignerForm& form) {
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    // Checked between the two steps, so that it is Ctrl+S and not the exit button that is seen to
    // have saved the form.
    EXPECT_FALSE(form.GetModified());
    QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
}

// The preview opens while F7 is still being handled in the first answer, so the second answer runs
// inside it and the print-format dialog, which owns the report, is still alive. Escape closes that
// dialog afterwards. The result is empty if no report is found or the build does not finish in
// time.
std::string PreviewedPagesDump(TestHost& host, const char* key, TDataSet* master) {
    std::string pages;
    PushModalAnswer(Drive([](QDialog& dialog) { Press(dialog, Qt::Key_F7); }));
    PushModalAnswer([&](QDialog&) {
        TComponent* printFormat = FindGlobalComponent("FrmKXPrintdlg");
        auto* report = printFormat ? dynamic_cast<TKXReport*>(printFormat->FindComponent("KXReport1")) : nullptr;
        if (report && WaitForBuild(*report)) pages = DumpPreparedPages(*report);
        return mrCancel;
    });
    EXPECT_FALSE(host.PrintForReturn(nullptr, key, master, nullptr, nullptr, nullptr, nullptr));
    return pages;
}

bool DesignInBandDesigner(TestHost& host, const char* key, const std::function<void(TKXDesignerForm&)>& steps,
                          const std::function<void(QDialog&)>& choose, TDataSet* master) {
    const auto driver = WhenBandDesignerShows([&](TKXDesignerForm& form) {
        // A fixed size and a normal window state keep mouse positions in the steps independent of
        // the screen, and the window has to be active before keys are sent to it.
        form.setWindowState(Qt::WindowNoState);
        form.setGeometry(0, 0, 1280, 1024);
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        QApplication::processEvents();
        steps(form);
    });
    // Queued in the order the windows appear: the print-format dialog, then the password question.
    // The choose callback runs between F9 and F5, so it can pick a layout before the designer is
    // opened.
    PushModalAnswer(Drive([&](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        if (choose) choose(dialog);
        Press(dialog, Qt::Key_F5);
    }));
    PushModalAnswer([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("Value")->setText(DesignPassword);
        return mrOk;
    });
    return host.PrintForReturn(nullptr, key, master, nullptr, nullptr, nullptr, nullptr);
}

// Waiting runs the event loop, so queued work of the build can go on. Building() is also false
// before a build has begun, hence the second condition on the pages; after 30 seconds the answer
// is false.
bool WaitForBuild(TKXReport& report) {
    return QTest::qWaitFor([&] { return !report.Building() && report.EndPages().Count() > 0; }, 30000);
}

void Press(QWidget& widget, Qt::Key key) {
    QTest::keyClick(&widget, key);
}

// Escape follows the steps so that the dialog closes and the blocked call can return; the result
// is read after it, when closing has set it.
TModalAnswer Drive(std::function<void(QDialog&)> steps) {
    return [steps = std::move(steps)](QDialog& dialog) {
        steps(dialog);
        Press(dialog, Qt::Key_Escape);
        return dialog.result();
    };
}

// The cell has to be scrolled into view, since the clicks go to its position in the viewport. The
// given key ends the edit.
void TypeIntoGrid(QDialog& dialog, int row, int column, const QString& text, Qt::Key key) {
    auto* grid = dialog.findChild<QTableView*>("DBGrid1");
    QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The cell's editor, not one an earlier cell left closed and not yet freed.
    QLineEdit* editor = nullptr;
    for (QLineEdit* line : grid->viewport()->findChildren<QLineEdit*>())
        if (line->isVisible()) editor = line;
    // A failed ASSERT leaves this helper but not the test that called it, which goes on.
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, key);
    QApplication::processEvents(); // the view commits the typed value from a queued call
}

// The proposed name is read before the path overwrites it. The string is captured by reference and
// has to live until the dialog has been answered. This works on Qt's own file dialog, whose name
// field is the child "fileNameEdit"; another dialog makes the cast throw.
TModalAnswer SaveFileAs(QString& proposed, const QString& path) {
    return [&proposed, path](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        const QStringList selected = files.selectedFiles();
        proposed = selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName();
        files.findChild<QLineEdit*>("fileNameEdit")->setText(path);
        return mrOk;
    };
}

QString PdfTitle(const QString& file) {
    QProcess process;
    process.start("pdfinfo", {file});
    process.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Title:")) return line.mid(6).trimmed();
    return {};
}

void ExpectSizeWithEveryButton(QDialog& dialog, QSize size) {
    EXPECT_EQ(dialog.size(), size);
    for (QToolButton* button : dialog.findChildren<QToolButton*>()) {
        const QRect shown = button->geometry();
        // Both right edges are inclusive: in a parent 100 wide the limit is 99, so a button at 60
        // may be 40 wide (60 + 40 - 1 = 99) but not 41.
        EXPECT_LE(shown.right(), button->parentWidget()->rect().right())
            << button->objectName().toStdString();
        EXPECT_GE(shown.width(), button->fontMetrics().horizontalAdvance(button->text()))
            << button->objectName().toStdString();
    }
}

} // namespace kxtest
