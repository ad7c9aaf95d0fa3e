// A host's data set whose rows stop coming part way, printed through the exports: a value
// SQLite cannot compute at row 500, and a PostgreSQL connection that drops while the rows
// arrive. The build stops, the error box names the data set and the layout, the export answers
// false and no PDF file is written.
#include "host_fixture.h"

#include "core/engine/startup.h"
#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "core/report/report.h"
#include "output/preview/report_windows.h"
#include "support/band_layouts.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kxtest;

namespace {

constexpr int Rows = 600;
constexpr int FailingRow = 500;

// A list of the master's item names, one a line.
std::string ItemList() {
    TKXReport report;
    TKXReportPage& page = *report.Pages().AddReportPage();
    page.SetName("Page1");
    AddBand<TKXBandMasterData>(page, "MasterData1", 20000)->SetDataSetName("KxdsMaster");
    AddMemo(page, 0, 20000, "[KxdsMaster.\"name\"]")->SetName("Memo1");
    TMemoryStream stream;
    report.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// Answers the error box, keeping its text.
TModalAnswer ErrorBox(QString& text) {
    return [&text](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) text = box->text();
        return mrOk;
    };
}

class DataFetchErrorsTest : public ::testing::TestWithParam<const char*> {
  protected:
    static void SetUpTestSuite() {
        KXClassStartup();
        KXInstallReportWindows();
    }
    void SetUp() override {
        if (Postgres()) {
            FServer = std::make_unique<TemporaryServer>();
            if (!FServer->Missing().isEmpty())
                GTEST_SKIP() << "NO POSTGRESQL SERVER FOR THIS TEST: " << FServer->Missing().toStdString();
        }
        FHost = std::make_unique<TestHost>(FServer.get());
        FHost->AddLayout("books", 1, "list", KX_ANSI("标准式"), ItemList());
        Business("DROP TABLE IF EXISTS items");
        // Keyed by id, so that the rows come in order as they are read rather than after a sort
        // that would compute every value first.
        Business("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        Business("INSERT INTO items (id, name) WITH RECURSIVE t(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM t "
                 "WHERE id < " + IntToStr(Rows) + ") SELECT id, 'item ' || id FROM t");
        FItems.SetName("items");
        FItems.SetConnection(&FHost->Business);
        // SQLite cannot take the absolute value of the smallest integer; a PostgreSQL server
        // ends the connection of a backend that is terminated.
        FItems.SQL().SetText(
            "SELECT id, name, CASE WHEN id = " + IntToStr(FailingRow) + " THEN " +
            (Postgres() ? "pg_terminate_backend(pg_backend_pid())::int" : "abs(-9223372036854775807 - 1)") +
            " ELSE id END AS checked FROM items ORDER BY id");
        KXPrinter().SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
        FPrevious = SetExceptionHandler([this](const std::exception& e) { FErrors.push_back(e.what()); });
        ClearModalAnswers();
    }
    void TearDown() override {
        if (!FHost) return;
        SetExceptionHandler(FPrevious);
        KXPrinter().FileName.clear();
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        FItems.Close();
        FItems.SetConnection(nullptr);
        FHost.reset();
    }
    bool Postgres() const { return std::string(GetParam()) == "postgres"; }
    void Business(const AnsiString& sql) {
        TADOQuery query;
        query.SetConnection(&FHost->Business);
        query.SQL().SetText(sql);
        query.ExecSQL();
    }

    std::unique_ptr<TemporaryServer> FServer;
    std::unique_ptr<TestHost> FHost;
    TZNAdoQuery FItems;
    QTemporaryDir FDir;
    std::vector<std::string> FErrors;
    TExceptionHandler FPrevious;
};

// AutoPrintByName without the print dialog, to the PDF printer's file.
TEST_P(DataFetchErrorsTest, AutoPrintByNameAnswersFalseNamesDataSetAndLayoutAndWritesNoFile) {
    const QString pdf = FDir.filePath("list.pdf");
    KXPrinter().FileName = cp936::FromUnicode(pdf);
    FHost->User.PrintWithoutDialog = true;
    QString shown;
    PushModalAnswer(ErrorBox(shown));
    EXPECT_FALSE(FHost->AutoPrintByName(nullptr, "books", "list", &FItems, nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_FALSE(QFile::exists(pdf)) << "a PDF of the rows before the failure was written";
    EXPECT_TRUE(shown.contains(QString::fromUtf8("数据集“items”的数据没有读完"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("报表: list"))) << shown.toStdString();
    EXPECT_TRUE(FErrors.empty());

    // The same layout over every row prints them all (over a new connection: the server ended
    // the old one).
    FItems.Close();
    FHost->Business.Close();
    FItems.SQL().SetText("SELECT id, name FROM items ORDER BY id");
    EXPECT_TRUE(FHost->AutoPrintByName(nullptr, "books", "list", &FItems, nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_TRUE(QFile::exists(pdf));
}

// 打印F8 in the print-format dialog, through the print dialog to the PDF file: the error box,
// no file, the dialog stays open for another try, and PrintForReturn answers false.
TEST_P(DataFetchErrorsTest, PrintingFromThePrintFormatDialogStopsAndWritesNoFile) {
    const QString pdf = FDir.filePath("list.pdf");
    KXPrinter().FileName = cp936::FromUnicode(pdf);
    QString shown;
    bool stayed = false;
    PushModalAnswer(Drive([&](QDialog& dialog) {
        PushModalAnswer(AcceptWith()); // the print dialog
        PushModalAnswer(ErrorBox(shown));
        Press(dialog, Qt::Key_F8);
        stayed = dialog.isVisible();
    }));
    EXPECT_FALSE(FHost->PrintForReturn(nullptr, "books", &FItems, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(shown.contains(QString::fromUtf8("数据集“items”的数据没有读完"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("报表: list"))) << shown.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Databases, DataFetchErrorsTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
