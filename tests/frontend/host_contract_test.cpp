// What a Qt host gets for each failure, as frontend/exports.h states it: the failures found
// before a layout is built or a window shows reach the host as exceptions of the classes the
// header names, with their text in code page 936; every later failure is shown by the library
// (its error box, or the host's message routine) and the call answers false.
#include "host_fixture.h"

#include "frontend/print_dialog.h"

#include "core/base/resource_manager.h"
#include "core/engine/startup.h"
#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "core/report/report.h"
#include "output/preview/report_windows.h"
#include "support/band_layouts.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace kxtest;

namespace {

std::string Bytes(TKXReport& report) {
    TMemoryStream stream;
    report.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// A band layout with one line of text; needs none of the host's data sets.
std::string TitleLayout() {
    TKXReport report;
    TKXReportPage& page = *report.Pages().AddReportPage();
    AddBand<TKXBandReportTitle>(page, "ReportTitle1", 0);
    AddMemo(page, 0, 0, "title");
    return Bytes(report);
}

// A band layout whose master band runs over KxdsMaster, which the calls below leave unbound.
std::string MasterLayout() {
    TKXReport report;
    TKXReportPage& page = *report.Pages().AddReportPage();
    AddBand<TKXBandMasterData>(page, "MasterData1", 0)->SetDataSetName("KxdsMaster");
    AddMemo(page, 0, 0, "[KxdsMaster.\"title\"]");
    return Bytes(report);
}

// A band layout with a header, totals and nine objects (a hand-made fixture), as a row keeps it.
std::string FixtureLayout() {
    TMemoryStream fixture;
    TFileStream file(KX_TEST_FIXTURES "/layouts/header_totals.kxf", fmOpenRead);
    fixture.CopyFrom(file, 0);
    TKXReport report;
    fixture.SetPosition(0);
    report.LoadFromStream(fixture);
    return Bytes(report);
}

// Rows whose bytes cannot be read whole: the layout cut short in its middle, the layout with 16
// zero bytes spliced in there, and as many bytes of a random generator.
struct UnreadableRow {
    const char* Name;
    std::string Bytes;
};

std::vector<UnreadableRow> UnreadableRows() {
    const std::string whole = FixtureLayout();
    std::string spliced = whole;
    spliced.insert(whole.size() / 2, 16, '\0');
    std::string random(whole.size(), '\0');
    std::mt19937 generator(113);
    for (char& c : random)
        c = char(generator());
    return {{"cut short", whole.substr(0, whole.size() / 2)}, {"spliced", spliced}, {"random bytes", random}};
}

const AnsiString Band = KX_ANSI("标准式");
const AnsiString Grid = KX_ANSI("网格式");

class HostContractTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        KXClassStartup();
        KXInstallReportWindows();
    }
    void SetUp() override { Fresh(); }
    void TearDown() override {
        KXPrinter().FileName.clear();
        ClearModalAnswers();
        EXPECT_EQ(FrmKXPrintdlg, nullptr) << "the dialog outlived the call";
        FHost.reset();
    }
    // A new host on new databases, printing without the print dialog to a file that is not there.
    void Fresh() {
        FHost.reset();
        FHost = std::make_unique<TestHost>();
        FHost->User.PrintWithoutDialog = true;
        KXPrinter().SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
        KXPrinter().FileName = cp936::FromUnicode(FDir.filePath("out.pdf"));
        QFile::remove(FDir.filePath("out.pdf"));
        ClearModalAnswers();
    }

  public: // the cases below call them through the fixture
    bool Print(const char* key) {
        return FHost->PrintForReturn(nullptr, key, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    bool PrintByName(const char* key, const char* name, bool previewOnly = false) {
        return FHost->AutoPrintByName(nullptr, key, name, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      previewOnly);
    }

    std::unique_ptr<TestHost> FHost;
    QTemporaryDir FDir;
};

// What a call gave the host: its answer, or the class and text (UTF-8 here; what() and
// Message() hold it in code page 936) of the exception that reached it.
struct Caught {
    std::string Class;
    QString Text;
    bool Answer = false;
    bool Raised = false;
};

Caught Call(const std::function<bool()>& call) {
    Caught caught;
    try {
        caught.Answer = call();
    } catch (const Exception& e) {
        caught.Raised = true;
        caught.Class = e.ClassName();
        caught.Text = cp936::ToUnicode(e.what());
        EXPECT_EQ(std::string(e.what()), std::string(e.Message()));
    }
    return caught;
}

// Each failure found before a layout is built or a window shows, on the paths that print or
// preview without the print-format dialog (the auto-print list, AutoPrintByName) and on every
// path before the dialog opens.
TEST_F(HostContractTest, FailuresBeforeTheBuildReachAQtHostAsExceptions) {
    TKXReport band;
    const std::string bandBytes = Bytes(band);
    struct Case {
        const char* Name;
        std::function<void(TestHost&)> Arrange;
        std::function<bool(HostContractTest&)> Run;
        const char* Class;
        const char* Text;
    };
    const Case cases[] = {
        {"no system connection", [](TestHost&) { GConnect_SYS = nullptr; },
         [](HostContractTest& t) { return t.Print("books"); }, "EDatabaseError", "没有给出系统数据库的连接"},
        {"a system database file that is missing",
         [](TestHost& host) {
             host.System.Close();
             host.System.SetConnectionString("Provider=SQLite;Data Source=/nonexistent/kx/system.db");
         },
         [](HostContractTest& t) { return t.PrintByName("books", "list"); }, "EDatabaseError",
         "/nonexistent/kx/system.db"},
        {"a system database without the layout tables",
         [](TestHost& host) { host.Exec("DROP TABLE report_module_kx"); },
         [](HostContractTest& t) { return t.Print("books"); }, "EDatabaseError", "report_module_kx"},
        {"a row holding the other kind of layout",
         [&](TestHost& host) { host.AddLayout("books", 1, "list", Grid, bandBytes); },
         [](HostContractTest& t) { return t.PrintByName("books", "list"); }, "Exception",
         "报表“list”保存的是标准式报表，不是网格式报表，没有打印。"},
        {"an empty row", [](TestHost& host) { host.AddLayout("books", 1, "list", Band, ""); },
         [](HostContractTest& t) { return t.PrintByName("books", "list"); }, "Exception",
         "报表“list”这一行是空的"},
        {"bytes that hold no layout, printed",
         [](TestHost& host) {
             host.AddLayout("books", 1, "list", Band, "\x07random bytes, no layout\x01\x02");
         },
         [](HostContractTest& t) { return t.PrintByName("books", "list"); }, "EReadError",
         "报表“list”保存的内容不是报表"},
        {"bytes that hold no layout, previewed with no one to ask whether to go on",
         [](TestHost& host) {
             host.AddLayout("books", 1, "list", Band, "\x07random bytes, no layout\x01\x02");
         },
         [](HostContractTest& t) { return t.PrintByName("books", "list", true); }, "EReadError",
         "报表“list”载入时已损坏"},
        {"a layout cut short",
         [&](TestHost& host) {
             host.AddLayout("books", 1, "list", Band, bandBytes.substr(0, bandBytes.size() - 3));
             host.Exec("INSERT INTO tautoprintlist (groupcode) VALUES ('books')");
         },
         [](HostContractTest& t) { return t.Print("books"); }, "EReadError",
         "报表“list”已损坏，无法读出：\n读取数据时出错"},
        {"a window no one can answer",
         [](TestHost& host) { host.AddLayout("books", 1, "list", Band, TitleLayout()); },
         [](HostContractTest& t) { return t.Print("books"); }, "Exception",
         "这里没有人能回答“打印格式选择”窗口"},
        {"a file that is there, with no one to ask whether to replace it",
         [&](TestHost& host) {
             host.AddLayout("books", 1, "list", Band, TitleLayout());
             QFile file(FDir.filePath("out.pdf"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("kept");
         },
         [](HostContractTest& t) { return t.PrintByName("books", "list"); }, "EFCreateError", "已存在"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        c.Arrange(*FHost);
        const Caught caught = Call([&] { return c.Run(*this); });
        EXPECT_TRUE(caught.Raised) << "answered " << caught.Answer;
        EXPECT_EQ(caught.Class, c.Class);
        EXPECT_TRUE(caught.Text.contains(QString::fromUtf8(c.Text))) << caught.Text.toStdString();
        EXPECT_EQ(FrmKXPrintdlg, nullptr) << "the dialog outlived the call";
    }
}

// A row whose bytes cannot be read whole, printed or previewed without the print-format dialog
// where no one can answer: EReadError, its text naming the layout, and nothing told before it
// (no message of the reader's own on standard error, where an error box would go).
TEST_F(HostContractTest, ARowThatCannotBeReadWholeRaisesReadErrorNamingTheLayout) {
    const std::string told = cp936::ToUnicode(KXLoadText(47206)).toStdString() + ": "; // "错误: "
    const struct {
        const char* Name;
        bool AutoPrintList;
        bool PreviewOnly;
    } paths[] = {{"AutoPrintByName, print", false, false},
                 {"AutoPrintByName, preview", false, true},
                 {"the auto-print list", true, false}};
    for (const UnreadableRow& row : UnreadableRows()) {
        for (const auto& path : paths) {
            SCOPED_TRACE(std::string(row.Name) + ", " + path.Name);
            Fresh();
            FHost->AddLayout("books", 1, "list", Band, row.Bytes);
            if (path.AutoPrintList) FHost->Exec("INSERT INTO tautoprintlist (groupcode) VALUES ('books')");
            testing::internal::CaptureStderr();
            const Caught caught = Call([&] {
                return path.AutoPrintList ? Print("books") : PrintByName("books", "list", path.PreviewOnly);
            });
            const std::string written = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(caught.Raised) << "answered " << caught.Answer;
            EXPECT_EQ(caught.Class, "EReadError");
            EXPECT_TRUE(caught.Text.startsWith(QString::fromUtf8("报表“list”"))) << caught.Text.toStdString();
            EXPECT_EQ(written.find(told), std::string::npos) << "told before the exception: " << written;
            EXPECT_FALSE(QFile::exists(FDir.filePath("out.pdf")));
        }
    }
}

// The same rows with a person at the screen: each is told once, naming the layout. Either the
// library asks whether to go on with what it could read (no: false), or the host gets the
// exception, with no box before it.
TEST_F(HostContractTest, ARowThatCannotBeReadWholeIsToldOnceOnADisplay) {
    for (const UnreadableRow& row : UnreadableRows()) {
        for (const bool previewOnly : {false, true}) {
            SCOPED_TRACE(std::string(row.Name) + (previewOnly ? ", preview" : ", print"));
            Fresh();
            FHost->AddLayout("books", 1, "list", Band, row.Bytes);
            std::vector<QString> shown;
            for (int i = 0; i < 2; ++i)
                PushModalAnswer([&shown](QDialog& dialog) {
                    auto* box = qobject_cast<QMessageBox*>(&dialog);
                    shown.push_back(box ? box->text() : dialog.windowTitle());
                    return mrNo;
                });
            const Caught caught = Call([&] { return PrintByName("books", "list", previewOnly); });
            if (caught.Raised) {
                EXPECT_EQ(caught.Class, "EReadError");
                EXPECT_TRUE(caught.Text.startsWith(QString::fromUtf8("报表“list”")))
                    << caught.Text.toStdString();
                EXPECT_TRUE(shown.empty()) << "shown before the exception: " << shown.front().toStdString();
            } else {
                EXPECT_FALSE(caught.Answer);
                ASSERT_EQ(shown.size(), 1u) << "told more than once";
                EXPECT_TRUE(shown.front().startsWith(QString::fromUtf8("报表“list”载入时已损坏")))
                    << shown.front().toStdString();
            }
            EXPECT_FALSE(QFile::exists(FDir.filePath("out.pdf")));
        }
    }
}

// A call from another thread than the application's is refused before anything is made.
TEST_F(HostContractTest, ACallFromAnotherThreadIsRefusedWithAnException) {
    FHost->AddLayout("books", 1, "list", Band, TitleLayout());
    Caught caught;
    std::thread([&] { caught = Call([&] { return PrintByName("books", "list"); }); }).join();
    EXPECT_TRUE(caught.Raised);
    EXPECT_EQ(caught.Class, "Exception");
    EXPECT_TRUE(caught.Text.contains(QString::fromUtf8("从另一个线程调用 AutoPrintByName 被拒绝了")))
        << caught.Text.toStdString();
    EXPECT_FALSE(QFile::exists(FDir.filePath("out.pdf")));
}

// Every failure from the build on, and a layout that is not there, is shown by the library and
// answers false: nothing reaches the host.
TEST_F(HostContractTest, FailuresFromTheBuildOnAreShownAndAnswerFalse) {
    struct Case {
        const char* Name;
        std::function<void(TestHost&)> Arrange;
        std::function<bool(HostContractTest&)> Run;
        const char* Shown; // in the error box or the host's message
    };
    const Case cases[] = {
        {"a build that fails",
         [](TestHost& host) { host.AddLayout("books", 1, "list", Band, MasterLayout()); },
         [](HostContractTest& t) { return t.PrintByName("books", "list"); }, "KxdsMaster"},
        {"no layout of that name", [](TestHost&) {},
         [](HostContractTest& t) { return t.PrintByName("books", "missing"); }, "missing 报表模板不存在!"},
        {"a grid to print directly that the host did not pass", [](TestHost&) {},
         [](HostContractTest& t) {
             return t.FHost->PrintForGrid(nullptr, "books", "", nullptr, nullptr, true);
         },
         "没有传入要打印的网格"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        c.Arrange(*FHost);
        QString shown;
        PushModalAnswer([&shown](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) shown = box->text();
            return mrOk;
        });
        const Caught caught = Call([&] { return c.Run(*this); });
        EXPECT_FALSE(caught.Raised) << caught.Class << ": " << caught.Text.toStdString();
        EXPECT_FALSE(caught.Answer);
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.Shown))) << shown.toStdString();
        EXPECT_FALSE(QFile::exists(FDir.filePath("out.pdf")));
        EXPECT_EQ(PendingModalAnswers(), 0) << "nothing was shown";
    }
    // A key on the auto-print list without a layout: nothing shown, false.
    FHost->Exec("INSERT INTO tautoprintlist (groupcode) VALUES ('members')");
    const Caught caught = Call([&] { return Print("members"); });
    EXPECT_FALSE(caught.Raised);
    EXPECT_FALSE(caught.Answer);
}

} // namespace
