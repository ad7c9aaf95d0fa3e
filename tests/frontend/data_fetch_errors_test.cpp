// A host's data set whose rows stop coming part way, printed and previewed through the
// exports: a value SQLite cannot compute at row 500, and a PostgreSQL connection that drops
// while the rows arrive. The build stops, the error box names the data set and the layout, the
// export answers false and no PDF file is written; a preview shows nothing of what was built.
#include "host_fixture.h"

#include "core/engine/startup.h"
#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "core/report/report.h"
#include "output/preview/preview_form.h"
#include "output/preview/report_windows.h"
#include "support/band_layouts.h"

#include "platform/db/db_grid.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kxtest;

namespace {

constexpr int Rows = 600;
constexpr int FailingRow = 500;

// A list of the master's item names, one a line.
std::string ItemList(bool twoPasses = false) {
    TKXReport report;
    report.DoublePass = twoPasses;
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
        FHost->AddLayout("twopass", 1, "list", KX_ANSI("标准式"), ItemList(true));
        Business("DROP TABLE IF EXISTS items");
        // Keyed by id, so that the rows come in order as they are read rather than after a sort
        // that would compute every value first.
        Business("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        Business(
            "INSERT INTO items (id, name) WITH RECURSIVE t(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM t "
            "WHERE id < " +
            IntToStr(Rows) + ") SELECT id, 'item ' || id FROM t");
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
    EXPECT_FALSE(
        FHost->AutoPrintByName(nullptr, "books", "list", &FItems, nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_FALSE(QFile::exists(pdf)) << "a PDF of the rows before the failure was written";
    EXPECT_TRUE(shown.contains(QString::fromUtf8("数据集“items”的数据没有读完"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("报表: list"))) << shown.toStdString();
    EXPECT_TRUE(FErrors.empty());

    // The same layout over every row prints them all (over a new connection: the server ended
    // the old one).
    FItems.Close();
    FHost->Business.Close();
    FItems.SQL().SetText("SELECT id, name FROM items ORDER BY id");
    EXPECT_TRUE(
        FHost->AutoPrintByName(nullptr, "books", "list", &FItems, nullptr, nullptr, nullptr, nullptr, false));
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

// What the preview window was left with once its build failed: the error box's text, and
// whether the window was still open after it.
struct FailedPreview {
    QString Shown;
    bool StayedOpen = false;
};

// Preview windows shown while it lives are kept until their report goes instead of freeing
// themselves when they close, so that a window answered through the test hook (which shows it
// and lets its build run before the answer looks at it) can be looked at after it closed.
class KeepPreviewWindows : public QObject {
  public:
    KeepPreviewWindows() { qApp->installEventFilter(this); }
    ~KeepPreviewWindows() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* form = dynamic_cast<TKXPreviewForm*>(watched))
                form->setAttribute(Qt::WA_DeleteOnClose, false);
        return false;
    }
};

// Answers the preview window and then the error box of its build: waits for the box, and when
// the window is still open after it, prints what it shows with its button, as a user could.
void QueueFailedPreview(FailedPreview& seen) {
    PushModalAnswer([&seen](QDialog& window) {
        TKXPreview& preview = *dynamic_cast<TKXPreviewForm&>(window).Preview();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.Shown.isEmpty(); }, 60000));
        QApplication::processEvents();
        seen.StayedOpen = window.isVisible();
        if (seen.StayedOpen && !preview.Building) {
            window.resize(1600, 800); // the whole toolbar, no overflow menu
            QApplication::processEvents();
            PushModalAnswer(AcceptWith()); // the print dialog
            QTest::mouseClick(preview.Button(ptPrint), Qt::LeftButton);
        }
        return mrCancel;
    });
    PushModalAnswer(ErrorBox(seen.Shown));
}

// The preview of a build that failed part way, from every way a host opens one: 预览F7 in the
// print-format dialog, AutoPrintByName with previewOnly, and the grid dialog's preview of its
// grid; a one-pass and a two-pass layout. After the error box the window is gone, so nothing of
// the pages built before the failure is printed, saved or exported as the report.
TEST_P(DataFetchErrorsTest, APreviewOfAFailedBuildClosesAfterTheErrorBox) {
    const QString pdf = FDir.filePath("list.pdf");
    KXPrinter().FileName = cp936::FromUnicode(pdf);
    TDataSource source;
    TDBGrid grid;
    grid.SetDataSource(&source);
    for (const char* field : {"id", "name"})
        grid.Columns().Add()->SetFieldName(field);
    const KeepPreviewWindows keep;
    const struct {
        const char* Entry;
        std::function<bool(const std::function<void()>& preview)> Open;
    } cases[] = {
        {"F7, one pass",
         [&](const std::function<void()>& preview) {
             PushModalAnswer(Drive([](QDialog& dialog) { Press(dialog, Qt::Key_F7); }));
             preview();
             return FHost->PrintForReturn(nullptr, "books", &FItems, nullptr, nullptr, nullptr, nullptr);
         }},
        {"F7, two passes",
         [&](const std::function<void()>& preview) {
             PushModalAnswer(Drive([](QDialog& dialog) { Press(dialog, Qt::Key_F7); }));
             preview();
             return FHost->PrintForReturn(nullptr, "twopass", &FItems, nullptr, nullptr, nullptr, nullptr);
         }},
        {"AutoPrintByName, one pass",
         [&](const std::function<void()>& preview) {
             preview();
             return FHost->AutoPrintByName(nullptr, "books", "list", &FItems, nullptr, nullptr, nullptr,
                                           nullptr, true);
         }},
        {"AutoPrintByName, two passes",
         [&](const std::function<void()>& preview) {
             preview();
             return FHost->AutoPrintByName(nullptr, "twopass", "list", &FItems, nullptr, nullptr, nullptr,
                                           nullptr, true);
         }},
        {"the grid dialog",
         [&](const std::function<void()>& preview) {
             source.SetDataSet(&FItems);
             FItems.Open(); // the grid shows its rows
             PushModalAnswer(Drive([](QDialog& dialog) {
                 QTest::mouseClick(dialog.findChild<QToolButton*>("BtnDefaultPrint"), Qt::LeftButton);
             }));
             preview();
             const bool printed = FHost->PrintForGrid(nullptr, "books", "", &grid, nullptr, false);
             source.SetDataSet(nullptr);
             // The host's grid, which reads every row to count them, hears of the failure too.
             FErrors.clear();
             return printed;
         }},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Entry);
        FailedPreview seen;
        EXPECT_FALSE(entry.Open([&] { QueueFailedPreview(seen); }));
        EXPECT_TRUE(seen.Shown.contains(QString::fromUtf8("数据集“items”的数据没有读完")))
            << seen.Shown.toStdString();
        EXPECT_FALSE(seen.StayedOpen);
        EXPECT_FALSE(QFile::exists(pdf)) << "the pages before the failure were printed";
        EXPECT_TRUE(FErrors.empty()) << FErrors.front();
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        QFile::remove(pdf);
        FItems.Close();
        FHost->Business.Close(); // a server ends the connection of the backend it terminated
    }
    grid.SetDataSource(nullptr);
}

// A value the data set cannot read at row 500 (SQLite: a text that is no date in a date column;
// PostgreSQL: an infinite timestamp), printed without the dialog and built two passes for a
// preview: the error box names the data set, the row and the field, nothing is printed, and
// AutoPrintByName answers false.
TEST_P(DataFetchErrorsTest, AValueThatCannotBeReadStopsThePrintNamingItsRowAndField) {
    Business("DROP TABLE IF EXISTS dues");
    Business("CREATE TABLE dues (id INTEGER PRIMARY KEY, name VARCHAR(20), due TIMESTAMP)");
    Business(AnsiString("INSERT INTO dues SELECT id, name, ") + (Postgres() ? "TIMESTAMP " : "") +
             "'2024-02-29 12:00:00' FROM items");
    Business(AnsiString("UPDATE dues SET due = '") + (Postgres() ? "infinity" : "not a date") +
             "' WHERE id = " + IntToStr(FailingRow));
    FItems.SQL().SetText("SELECT id, name, due FROM dues ORDER BY id");
    const QString pdf = FDir.filePath("list.pdf");
    KXPrinter().FileName = cp936::FromUnicode(pdf);
    const QString named = QString::fromUtf8("数据集“items”的数据没有读完：第 500 行字段“due”的值无法读出。");
    {
        FHost->User.PrintWithoutDialog = true;
        QString shown;
        PushModalAnswer(ErrorBox(shown));
        EXPECT_FALSE(FHost->AutoPrintByName(nullptr, "books", "list", &FItems, nullptr, nullptr, nullptr,
                                            nullptr, false));
        EXPECT_FALSE(QFile::exists(pdf)) << "a PDF of the rows before the value was written";
        EXPECT_TRUE(shown.contains(named)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8("报表: list"))) << shown.toStdString();
        FItems.Close();
    }
    {
        const KeepPreviewWindows keep;
        FailedPreview seen;
        QueueFailedPreview(seen);
        EXPECT_FALSE(FHost->AutoPrintByName(nullptr, "twopass", "list", &FItems, nullptr, nullptr, nullptr,
                                            nullptr, true));
        EXPECT_TRUE(seen.Shown.contains(named)) << seen.Shown.toStdString();
        EXPECT_FALSE(seen.StayedOpen);
        EXPECT_FALSE(QFile::exists(pdf));
        FItems.Close();
    }
    EXPECT_TRUE(FErrors.empty());
}

// A host that answers its windows through the hook keeps none of them alive: the preview of a
// build that fails part way frees itself once its error box is answered, and its answer, which
// waits for that, is never handed the freed window nor is the window touched after it, from
// 预览F7 and from AutoPrintByName, in one pass and in two. An answer that takes a pointer is told
// when the window went before it could run; one that takes a reference then does not run.
TEST_P(DataFetchErrorsTest, AnAnswerIsNeverHandedAPreviewThatFreedItself) {
    const struct {
        const char* Entry;
        const char* Key;
        bool FromDialog;
    } cases[] = {{"F7, one pass", "books", true},
                 {"F7, two passes", "twopass", true},
                 {"AutoPrintByName, one pass", "books", false},
                 {"AutoPrintByName, two passes", "twopass", false}};
    for (const auto& entry : cases)
        for (const bool byPointer : {true, false}) {
            SCOPED_TRACE(std::string(entry.Entry) +
                         (byPointer ? ", answer takes a pointer" : ", answer takes a reference"));
            QString shown;
            bool told = false, ran = false, freed = false;
            // Waits for the error box and for the window to go, as a host's answer that waits for
            // the build does.
            const auto await = [&](QDialog& window) {
                ran = true;
                const QPointer<QDialog> live(&window);
                EXPECT_NE(dynamic_cast<TKXPreviewForm*>(&window), nullptr);
                freed = QTest::qWaitFor([&] { return !shown.isEmpty() && live.isNull(); }, 60000);
                return mrCancel;
            };
            if (entry.FromDialog) PushModalAnswer(Drive([](QDialog& dialog) { Press(dialog, Qt::Key_F7); }));
            if (byPointer)
                PushModalAnswer([&](QDialog* window) {
                    told = window == nullptr;
                    return window ? await(*window) : mrCancel;
                });
            else
                PushModalAnswer([&](QDialog& window) { return await(window); });
            PushModalAnswer(ErrorBox(shown));
            const bool printed =
                entry.FromDialog
                    ? FHost->PrintForReturn(nullptr, entry.Key, &FItems, nullptr, nullptr, nullptr, nullptr)
                    : FHost->AutoPrintByName(nullptr, entry.Key, "list", &FItems, nullptr, nullptr, nullptr,
                                             nullptr, true);
            EXPECT_FALSE(printed);
            EXPECT_TRUE(shown.contains(QString::fromUtf8("数据集“items”的数据没有读完")))
                << shown.toStdString();
            // The window went, before its answer could run (a pointer is told, a reference is not
            // run) or while it waited.
            EXPECT_TRUE(freed || (byPointer ? told : !ran));
            EXPECT_TRUE(FErrors.empty()) << FErrors.front();
            EXPECT_EQ(PendingModalAnswers(), 0);
            ClearModalAnswers();
            FItems.Close();
            FHost->Business.Close(); // a server ends the connection of the backend it terminated
        }
}

INSTANTIATE_TEST_SUITE_P(Databases, DataFetchErrorsTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
