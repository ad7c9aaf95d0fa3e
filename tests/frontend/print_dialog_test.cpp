// The exports PrintForReturn and AutoPrintByName, loaded with dlopen by a test host, over
// databases made here; the dialogs are driven with keys through the modal test hook.
#include "host_fixture.h"

#include "frontend/auto_print_list.h"
#include "frontend/print_dialog.h"

#include "core/base/application.h"
#include "core/base/resource_manager.h"
#include "core/base/variables.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/export/report_designer.h"
#include "core/objects/memo_view.h"
#include "core/pages/page.h"
#include "core/printer/printer.h"
#include "core/report/report.h"
#include "designer/controls/tab_control.h"
#include "designer/grid/grid_designer.h"
#include "designer/workarea/work_space.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/controls/toolbar_controls.h"
#include "output/preview/preview_form.h"
#include "output/preview/report_windows.h"
#include "output/print/print_dialog.h"
#include "platform/printing/qt_print_system.h"
#include "support/band_designer_driver.h"
#include "support/idle_windows.h"

#include "core/engine/startup.h"
#include "platform/db/memory_dataset.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/password_hash.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kxtest;
using Rows = std::vector<std::string>;

namespace {

// The two kinds a layout row can carry in its rpttype column. The runner log shows which runner a
// row reached: a row with this kind gives "print band:B", one with the other gives "print grid:A".
// A row with an empty kind goes to the grid runner too, as the "cards" row of
// AutoPrintByNameFindsTheLayoutByItsExactName shows.
const AnsiString Band = KX_ANSI("标准式");
const AnsiString Grid = KX_ANSI("网格式");

// Saves the report as it stands into the bytes a layout row holds. A report with no pages gives an
// empty layout, but LayoutWithMemo passes a filled one through here as well. The rvalue parameter
// lets a test hand over a temporary such as TKXGridReport().
std::string EmptyLayout(TKXReport&& report) {
    TMemoryStream stream;
    report.SaveToStream(stream);
    // The length is passed on its own because the stream is binary: a zero byte inside it must not
    // end the string.
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// Answers a message box or password box, keeping its text.
TModalAnswer Reply(TModalResult result, std::string* text = nullptr, const char* typed = nullptr) {
    // The pointers are copied, not what they point to, so the string behind text must still exist
    // when the box opens, which is later than the push. With text left null nothing is kept.
    return [=](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog); box && text) *text = box->text().toStdString();
        // Typing is meant for a box that has a line edit named "Value", so typed stays null for
        // plain message boxes. The characters are taken as code page 936 bytes.
        if (typed) dialog.findChild<QLineEdit*>("Value")->setText(cp936::ToUnicode(typed));
        return result;
    };
}

// The captions of a box's buttons, sorted.
std::vector<std::string> ButtonTexts(QDialog& dialog) {
    // Sorting makes the result independent of the order in which Qt lists the children. The order
    // is by UTF-8 bytes, so "取消" (first byte E5) comes before "确认" (first byte E7), and the
    // expected lists are written that way.
    std::vector<std::string> texts;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        texts.push_back(button->text().toStdString());
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Keeps the captions of the buttons, then answers as `then`.
TModalAnswer Buttons(std::vector<std::string>& texts, TModalAnswer then) {
    // The list is held by reference and must outlive the answer, while the answer to pass on is
    // copied. The captions are read first, while the box is still open and unanswered.
    return [&texts, then](QDialog& dialog) {
        texts = ButtonTexts(dialog);
        return then(dialog);
    };
}

// Types into the password box and accepts it with OK. Whether the password is right is decided by
// the dialog afterwards, so a wrong one is followed by a message box that needs its own answer in
// the queue.
TModalAnswer Password(const char* typed) {
    return Reply(mrOk, nullptr, typed);
}

// Looks a tool button up by object name. The result is null when the dialog has no such button,
// and the tests use it unchecked.
QToolButton* Button(QDialog& dialog, const char* name) {
    return dialog.findChild<QToolButton*>(name);
}

// Runs each test once per database kind named by the parameter. A test queues the answers for the
// modal windows in the order they will open, then calls an export, which uses the answers up: the
// print dialog takes the first, and boxes opened from within it take the next ones.
// RecordingRunners, where a test creates it, replaces real printing, previewing and designing with
// entries in FLog.
class PrintDialogTest : public ::testing::TestWithParam<const char*> {
  protected:
    // Done once for the suite, before the first host exists, because the tests share the class
    // registrations and the installed report windows.
    static void SetUpTestSuite() {
        KXClassStartup();
        KXInstallReportWindows();
    }
    // The server is shared by the PostgreSQL tests, so it is released after the last test and not
    // in TearDown.
    static void TearDownTestSuite() { FServer.reset(); }

    // A skip returns before FHost is made, and TearDown takes the null host as the sign that there
    // is nothing to undo. For "sqlite" the server pointer stays null.
    void SetUp() override {
        TemporaryServer* server = nullptr;
        if (std::string(GetParam()) == "postgres") {
            if (!QSqlDatabase::isDriverAvailable("QPSQL"))
                GTEST_SKIP() << "The Qt PostgreSQL driver is not installed.";
            // Started by the first PostgreSQL test that gets here and reused afterwards, so the
            // SQLite runs do not wait for a server.
            if (!FServer) FServer = std::make_unique<TemporaryServer>();
            // Missing() holds the reason why no server is available, and an empty text means that
            // it can be used. The object is kept in either case, so later tests skip with the same
            // reason without starting again.
            if (!FServer->Missing().isEmpty())
                GTEST_SKIP() << "NO POSTGRESQL SERVER FOR THIS TEST: " << FServer->Missing().toStdString();
            server = FServer.get();
        }
        FHost = std::make_unique<TestHost>(server);
        // Errors the dialog hands to the application's handler are collected here instead of being
        // shown. Errors thrown out of an export do not come this way; they reach the test as
        // exceptions.
        FPrevious = SetExceptionHandler([this](const std::exception& e) { FErrors.push_back(e.what()); });
        // Answers left over from an earlier test would otherwise be given to this test's first
        // window.
        ClearModalAnswers();
    }
    void TearDown() override {
        // GoogleTest calls TearDown after a skip in SetUp as well; then no handler was installed
        // and there is no host to check.
        if (!FHost) return;
        SetExceptionHandler(FPrevious);
        // An answer still waiting means that a window the test counted on never opened. The queue
        // is emptied afterwards, so that one failure does not spread to the next test.
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        // The global dialog pointer must be null again after each test, whether the export
        // returned or threw. This is checked while the host still exists.
        EXPECT_EQ(FrmKXPrintdlg, nullptr);
        FHost.reset();
    }

    // Calls the export with the key and, if given, the master data set; the other arguments are
    // null. The export's own result comes back unchanged.
    bool PrintForReturn(const char* key, TDataSet* master = nullptr) {
        return FHost->PrintForReturn(nullptr, key, master, nullptr, nullptr, nullptr, nullptr);
    }
    // Passes no data sets at all. With previewOnly set the layout is previewed and the result is
    // false, as the "cards" call in AutoPrintByNameFindsTheLayoutByItsExactName shows.
    bool AutoPrintByName(const char* key, const char* name, bool previewOnly) {
        return FHost->AutoPrintByName(nullptr, key, name, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      previewOnly);
    }

    // Static, so that it survives the fixture object, which GoogleTest makes anew for each test.
    static inline std::unique_ptr<TemporaryServer> FServer;
    std::unique_ptr<TestHost> FHost;
    RunnerLog FLog;
    // The messages as raw bytes in code page 936; convert them with cp936::ToUnicode before
    // comparing with readable text. TearDown does not look at this list, so a test that cares
    // about errors must check it itself.
    std::vector<std::string> FErrors;
    TExceptionHandler FPrevious;
};

// The layouts are added in reverse: number 2 first, number 1 second. "print grid:A" therefore
// proves that the first layout is chosen by its number and not by the order of insertion. No
// answer is queued, since no window is expected.
TEST_P(PrintDialogTest, KeyOnTheAutoPrintListPrintsTheFirstLayoutWithoutTheDialog) {
    RecordingRunners runners(FLog);
    FHost->AddLayout("books", 2, "second", Band, "B");
    FHost->AddLayout("books", 1, "first", Grid, "A");
    FHost->Exec("INSERT INTO tautoprintlist (groupcode) VALUES ('books')");
    FHost->Exec("INSERT INTO tautoprintlist (groupcode) VALUES ('members')");
    EXPECT_TRUE(PrintForReturn("books"));
    EXPECT_EQ(FLog.Calls, Rows{"print grid:A"});
    // Listed without layouts: nothing printed, nothing shown.
    EXPECT_FALSE(PrintForReturn("members"));
    EXPECT_EQ(FLog.Calls.size(), 1u);
}

// F7 previews and F8 prints. A preview alone gives false, two prints in one run give true, and F8
// on a key without layouts gives false and leaves no entry in the log.
TEST_P(PrintDialogTest, ResultIsTrueOnlyWhenPrintRanOnARow) {
    RecordingRunners runners(FLog);
    FHost->AddLayout("books", 1, "list", Band, "L");
    PushModalAnswer(Drive([](QDialog& dialog) { Press(dialog, Qt::Key_F7); }));
    EXPECT_FALSE(PrintForReturn("books"));
    PushModalAnswer(Drive([](QDialog& dialog) {
        Press(dialog, Qt::Key_F8);
        Press(dialog, Qt::Key_F8);
    }));
    EXPECT_TRUE(PrintForReturn("books"));
    // Print on an empty list does nothing.
    PushModalAnswer(Drive([](QDialog& dialog) { Press(dialog, Qt::Key_F8); }));
    EXPECT_FALSE(PrintForReturn("nothing"));
    EXPECT_EQ(FLog.Calls, (Rows{"preview band:L", "print band:L", "print band:L"}));
}

// A key pressed in the list runs its command once, also when the window the command opened
// was closed with a key (the print dialog's Enter, say) before the key went on to the dialog.
TEST_P(PrintDialogTest, AKeyInTheListRunsItsCommandOnce) {
    RecordingRunners runners(FLog);
    FHost->AddLayout("books", 1, "list", Band, "L");
    // Stands in for a print dialog that the user closes with Enter while the F8 that opened it is
    // still being handled. If the list then passed F8 on to the dialog a second time, the log
    // would hold two prints.
    FLog.OnPrint = [] {
        QDialog printDialog;
        QTest::keyClick(&printDialog, Qt::Key_Return);
    };
    PushModalAnswer(Drive([](QDialog& dialog) {
        // The key is sent to the grid, not to the dialog as in the other tests, because the
        // passage from the list to the dialog is what matters here.
        auto* grid = dialog.findChild<QTableView*>("DBGrid1");
        grid->setFocus();
        Press(*grid, Qt::Key_F8);
    }));
    EXPECT_TRUE(PrintForReturn("books"));
    EXPECT_EQ(FLog.Calls, Rows{"print band:L"});
}

// The name must match in case: "List" does not find "list", and the message quotes the name as it
// was asked for. The name with quotes and OR is treated as plain text, so it matches no row
// instead of matching them all.
TEST_P(PrintDialogTest, AutoPrintByNameFindsTheLayoutByItsExactName) {
    RecordingRunners runners(FLog);
    FHost->AddLayout("books", 1, "list", Band, "L");
    FHost->AddLayout("books", 2, "cards", "", "C");
    std::string message;
    PushModalAnswer(Reply(mrOk, &message));
    EXPECT_FALSE(AutoPrintByName("books", "List", false));
    EXPECT_EQ(message, "List 报表模板不存在!");
    PushModalAnswer(Reply(mrOk, &message));
    EXPECT_FALSE(AutoPrintByName("books", "x' OR '1'='1", false));
    EXPECT_EQ(message, "x' OR '1'='1 报表模板不存在!");
    // The user's setting affects printing only: the preview that follows still records
    // ShowPrintDialog as true, and the print after it records false.
    FHost->User.PrintWithoutDialog = true;
    EXPECT_FALSE(AutoPrintByName("books", "cards", true));
    EXPECT_TRUE(FLog.ShowPrintDialog);
    EXPECT_TRUE(AutoPrintByName("books", "list", false));
    EXPECT_FALSE(FLog.ShowPrintDialog);
    EXPECT_EQ(FLog.Calls, (Rows{"preview grid:C", "print band:L"}));
}

TEST_P(PrintDialogTest, LockedUntilTheDesignPasswordIsGiven) {
    RecordingRunners runners(FLog);
    FHost->AddLayout("books", 1, "list", Band, "L");
    std::string wrong;
    // F2 and F5 are pressed while the dialog is locked and must have no effect: at the end the
    // table still holds its one row and the log has no design call.
    PushModalAnswer(Drive([&](QDialog& dialog) {
        Press(dialog, Qt::Key_F2);
        Press(dialog, Qt::Key_F5);
        EXPECT_FALSE(Button(dialog, "SpeedButton2")->isEnabled());
        Press(dialog, Qt::Key_F9); // cancelled
        Press(dialog, Qt::Key_F9); // wrong
        EXPECT_TRUE(Button(dialog, "SpeedButton7")->isEnabled());
        Press(dialog, Qt::Key_F9); // right
        for (const char* name :
             {"SpeedButton2", "SpeedButton3", "SpeedButton4", "btnAutoprint", "BtnAutoPrintList"})
            EXPECT_TRUE(Button(dialog, name)->isEnabled()) << name;
        EXPECT_FALSE(Button(dialog, "SpeedButton7")->isEnabled());
        Press(dialog, Qt::Key_F9); // does nothing now
    }));
    // The answers in the order of the F9 presses: the first box is cancelled, the second gets the
    // password without its last digit, the message about it is closed with OK, and the third gets
    // the right password. The fourth F9 opens no box, so there is no answer for it.
    PushModalAnswer(CancelDialog());
    PushModalAnswer(Password("2024060"));
    std::vector<std::string> wrongButtons;
    PushModalAnswer(Buttons(wrongButtons, Reply(mrOk, &wrong)));
    PushModalAnswer(Password("20240601"));
    EXPECT_FALSE(PrintForReturn("books"));
    EXPECT_EQ(wrong, "请输入正确的密码!!");
    EXPECT_EQ(wrongButtons, Rows{"确认"});
    EXPECT_TRUE(FLog.Calls.empty());
    EXPECT_EQ(FHost->Rows("SELECT xh, report_name FROM report_module_kx"), Rows{"1|list"});
}

// The setting keeps a digest, never the password; a value written there by hand as typed still
// unlocks once and is replaced by its digest.
TEST_P(PrintDialogTest, TheDesignPasswordIsKeptAsADigest) {
    // The host has already set a design password, so the setting is read before the test changes
    // it. It must be recognised as a digest and must not contain the password itself.
    TRegIniFile settings("Software\\YXO SoftWare\\Kalvex Itronia");
    const AnsiString stored = settings.ReadString("PrintFormat", "DesignPassword", "");
    EXPECT_TRUE(KXIsPasswordHash(cp936::ToUnicode(stored)));
    EXPECT_EQ(stored.find("20240601"), AnsiString::npos);
    // Puts an undigested value in the setting. A wrong attempt, here one digit short, returns
    // false and leaves the value as it was; the right one returns true and replaces it. The last
    // check then has to succeed against the digest.
    settings.WriteString("PrintFormat", "DesignPassword", "13572468");
    EXPECT_FALSE(KXCheckDesignPassword("1357246"));
    EXPECT_EQ(settings.ReadString("PrintFormat", "DesignPassword", ""), "13572468");
    EXPECT_TRUE(KXCheckDesignPassword("13572468"));
    EXPECT_TRUE(KXIsPasswordHash(cp936::ToUnicode(settings.ReadString("PrintFormat", "DesignPassword", ""))));
    EXPECT_TRUE(KXCheckDesignPassword("13572468"));
}

// A new row takes the next number in its group, the key as its group_code and the band kind by
// default: with layout 1 present, F2 gives number 2. F6 drops the third row before it is stored.
// The names and the key contain SQL text, which must arrive in the table as ordinary characters.
TEST_P(PrintDialogTest, NewRowsAreNumberedAndSavedWithTheKey) {
    RecordingRunners runners(FLog);
    FHost->AddLayout("books", 1, "list", Band, "L");
    PushModalAnswer(Drive([&](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F2);
        EXPECT_TRUE(Button(dialog, "btnSave")->isEnabled());
        // Grid positions count from 0: row 1 is the new second row, and column 1 is the name.
        TypeIntoGrid(dialog, 1, 1, "O'Neil's list; DROP TABLE report_module_kx");
        Press(dialog, Qt::Key_F10);
        EXPECT_FALSE(Button(dialog, "btnSave")->isEnabled());
        Press(dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 2, 1, "dropped");
        Press(dialog, Qt::Key_F6);
    }));
    PushModalAnswer(Password("20240601"));
    // The second dialog saves its new row without a name, so the expected row has nothing between
    // its number and its kind. Its answers are queued before the first export is called, because
    // the two calls use up one queue in turn.
    const char* key = "books'; DROP TABLE tautoprintlist; --";
    FHost->AddLayout(key, 1, "list", Band, "K");
    PushModalAnswer(Drive([](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F2);
        Press(dialog, Qt::Key_F10);
    }));
    PushModalAnswer(Password("20240601"));
    EXPECT_FALSE(PrintForReturn("books"));
    EXPECT_FALSE(PrintForReturn(key));
    EXPECT_EQ(
        FHost->Rows(
            "SELECT group_code, xh, report_name, rpttype FROM report_module_kx ORDER BY group_code, xh"),
        (Rows{"books|1|list|标准式", "books|2|O'Neil's list; DROP TABLE report_module_kx|标准式",
              std::string(key) + "|1|list|标准式", std::string(key) + "|2||标准式"}));
    // Shows that the table named in the key still exists: the query would fail if it had been
    // dropped, and it is empty because the test never filled it.
    EXPECT_TRUE(FHost->Rows("SELECT * FROM tautoprintlist").empty());
}

// Renaming stored layouts in the list: F10 while a name is typed saves it, and Esc while
// another is typed asks whether to save it; Yes does, and the dialog closes.
TEST_P(PrintDialogTest, ARenameBeingTypedIsSavedByF10OrAfterTheQuestion) {
    RecordingRunners runners(FLog);
    FHost->AddLayout("books", 1, "list", Band, "L");
    FHost->AddLayout("books", 2, "cards", Band, "C");
    QString question;
    bool closed = false;
    // This handler ends the dialog by its own steps, so it reports the result the dialog already
    // has instead of choosing one. Visibility is read right after Escape, while the dialog object
    // still exists.
    PushModalAnswer([&](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        // The last argument is the key pressed while the cell's editor is still open, so the
        // command has to take over the typed text before it acts.
        TypeIntoGrid(dialog, 0, 1, "stock", Qt::Key_F10);
        TypeIntoGrid(dialog, 1, 1, "loans", Qt::Key_Escape);
        closed = !dialog.isVisible();
        return dialog.result();
    });
    PushModalAnswer(Password("20240601"));
    PushModalAnswer([&](QDialog& box) {
        if (auto* message = qobject_cast<QMessageBox*>(&box)) question = message->text();
        return mrYes;
    });
    EXPECT_FALSE(PrintForReturn("books"));
    EXPECT_EQ(question, QString::fromUtf8("保存变动?"));
    EXPECT_TRUE(closed);
    // Only the names changed: the layout bytes "L" and "C" stay with their rows.
    EXPECT_EQ(FHost->Rows("SELECT xh, report_name, report_data FROM report_module_kx ORDER BY xh"),
              (Rows{"1|stock|L", "2|loans|C"}));
}

// A key pressed while a cell is being typed in acts on what was typed: F10 saves it, F6 drops
// it, F5 designs the kind typed.
TEST_P(PrintDialogTest, KeysTakeTheCellBeingTyped) {
    RecordingRunners runners(FLog);
    // Three new rows are started and two are stored. The first is saved as number 1, the second is
    // dropped by F6 without using up a number, and the third therefore becomes number 2.
    PushModalAnswer(Drive([&](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 0, 1, "kept", Qt::Key_F10);
        EXPECT_FALSE(Button(dialog, "btnSave")->isEnabled());
        Press(dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 1, 1, "dropped", Qt::Key_F6);
        EXPECT_FALSE(Button(dialog, "btnSave")->isEnabled());
        // The kind's pick list: the entry after "标准式", then F5 in the open list.
        Press(dialog, Qt::Key_F2);
        auto* grid = dialog.findChild<QTableView*>("DBGrid1");
        // A double click opens the editor of column 2, the kind, in the row just added. The combo
        // box exists only while that cell is being edited, so it is looked up after the click.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                           grid->visualRect(grid->model()->index(1, 2)).center());
        auto* kind = grid->viewport()->findChild<QComboBox*>();
        // A failed assertion leaves only this handler, not the test; it keeps the key presses
        // below from using a null pointer.
        ASSERT_NE(kind, nullptr);
        Press(*kind, Qt::Key_Down);
        Press(*kind, Qt::Key_F5);
    }));
    PushModalAnswer(Password("20240601"));
    EXPECT_FALSE(PrintForReturn("books"));
    EXPECT_EQ(FHost->Rows("SELECT xh, report_name, rpttype FROM report_module_kx ORDER BY xh"),
              (Rows{"1|kept|标准式", "2||网格式"}));
    // The log entry ends after the colon because the new row had no layout yet. That it says
    // "grid" proves that the picked kind was taken over before the designer was chosen.
    EXPECT_EQ(FLog.Calls, Rows{"design grid:"});
}

// F3 is pressed twice: the first question is answered with Cancel and the second with OK, so
// exactly one row goes. The password box opens before both, which is why its answer is queued
// first. The row of the other group must stay.
TEST_P(PrintDialogTest, DeleteAsksFirstAndCancelKeepsTheRow) {
    RecordingRunners runners(FLog);
    FHost->AddLayout("books", 1, "list", Band, "L");
    FHost->AddLayout("books", 2, "cards", Band, "C");
    FHost->AddLayout("members", 1, "cards", Band, "M");
    std::string question;
    std::vector<std::string> passwordButtons, questionButtons;
    PushModalAnswer(Drive([](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F3);
        Press(dialog, Qt::Key_F3);
    }));
    PushModalAnswer(Buttons(passwordButtons, Password("20240601")));
    PushModalAnswer(Buttons(questionButtons, Reply(mrCancel, &question)));
    PushModalAnswer(Reply(mrOk));
    EXPECT_FALSE(PrintForReturn("books"));
    EXPECT_EQ(question, "确定要删除list该报表模板吗？");
    // OK and Cancel in the engine's words.
    EXPECT_EQ(passwordButtons, (Rows{"取消", "确认"}));
    EXPECT_EQ(questionButtons, (Rows{"取消", "确认"}));
    EXPECT_EQ(FHost->Rows("SELECT group_code, report_name FROM report_module_kx ORDER BY id"),
              (Rows{"books|cards", "members|cards"}));
}

// The key is added twice but stored once, so the list shows two rows together with "books". The
// key contains quotes and OR, and removing "books" must still leave it as the one row in the
// table.
TEST_P(PrintDialogTest, AutoPrintListKeepsOneRowPerKeyAndRemovesTheSelected) {
    RecordingRunners runners(FLog);
    const char* key = "loans' OR '1'='1";
    FHost->Exec("INSERT INTO tautoprintlist (groupcode) VALUES ('books')");
    std::string question;
    PushModalAnswer(Drive([](QDialog& dialog) {
        ExpectSizeWithEveryButton(dialog, QSize(615, 429));
        Press(dialog, Qt::Key_F9);
        Button(dialog, "btnAutoprint")->click();
        Button(dialog, "btnAutoprint")->click();
        Button(dialog, "BtnAutoPrintList")->click();
    }));
    PushModalAnswer(Password("20240601"));
    PushModalAnswer([](QDialog& list) {
        EXPECT_EQ(list.size(), QSize(417, 318));
        auto* grid = list.findChild<QTableView*>("DBGrid1");
        EXPECT_EQ(grid->model()->rowCount(), 2);
        // Row 0 is "books", as the text of the question confirms.
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // Enter in the list removes nothing and asks nothing.
        const int answers = PendingModalAnswers();
        Press(*grid, Qt::Key_Return);
        if (PendingModalAnswers() != answers) {
            ADD_FAILURE() << "Enter asked to remove the key";
            return mrCancel;
        }
        list.findChild<QPushButton*>("BtnRemove")->click();
        EXPECT_EQ(grid->model()->rowCount(), 1);
        list.findChild<QPushButton*>("BtnClose")->click();
        return mrCancel;
    });
    PushModalAnswer(Reply(mrOk, &question));
    EXPECT_FALSE(PrintForReturn(key));
    EXPECT_EQ(question, "确定要去除books该报表模板自动打印吗？");
    EXPECT_EQ(FHost->Rows("SELECT groupcode FROM tautoprintlist"), Rows{key});
}

// A new row is a band layout by default, so F5 builds a band report for it and stores it in the
// row. The save button is disabled afterwards, so the row, name included, is no longer pending.
// The test then loads the stored bytes as a report and reads its aliases.
TEST_P(PrintDialogTest, DesigningANewRowStoresTheBandLayoutWithAliases) {
    // The built-in runners: no designer is installed, the layout is written back as it is.
    TMemoryDataSet books;
    books.FieldDefs().Add("title", ftString, 40);
    books.Open();
    books.Fields(0)->SetDisplayLabel(KX_ANSI("书名"));
    PushModalAnswer(Drive([](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 0, 1, "new");
        Press(dialog, Qt::Key_F5);
        EXPECT_FALSE(Button(dialog, "btnSave")->isEnabled());
    }));
    PushModalAnswer(Password("20240601"));
    EXPECT_FALSE(PrintForReturn("books", &books));
    const std::string stored = FHost->LayoutData("books", "new");
    TMemoryStream bytes;
    bytes.Write(stored.data(), int64_t(stored.size()));
    // Writing leaves the position at the end, and loading reads from the current position, so it
    // has to go back to the start first.
    bytes.SetPosition(0);
    TKXReport report;
    report.LoadFromStream(bytes);
    TKXVariables& aliases = report.Dictionary().FieldAliases();
    // The data set has an alias under its own name, and its field has one under the data set's
    // name, a dot and the field name in quotes. The field's alias comes from its display label,
    // "书名". These two are the whole dictionary.
    EXPECT_EQ(aliases.GetValue("KxdsMaster").AsString(), KX_ANSI("主表"));
    EXPECT_EQ(aliases.GetValue("KxdsMaster.\"title\"").AsString(), KX_ANSI("书名"));
    EXPECT_EQ(aliases.Count(), 2);
    EXPECT_EQ(FHost->Rows("SELECT group_code, xh, rpttype FROM report_module_kx"), Rows{"books|1|标准式"});
}

// With no row, the grid report is designed; the row it starts is marked as a grid layout, so
// that the stored layout opens again as the kind it is.
TEST_P(PrintDialogTest, DesigningWithoutARowStoresAGridLayoutMarkedAsSuch) {
    // F2 is not pressed: F5 in the empty list starts the row by itself, and that row gets number
    // 1.
    PushModalAnswer(Drive([](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F5);
    }));
    PushModalAnswer(Password("20240601"));
    EXPECT_FALSE(PrintForReturn("books"));
    EXPECT_EQ(FHost->Rows("SELECT group_code, xh, rpttype FROM report_module_kx"), Rows{"books|1|网格式"});
    const Rows stored = FHost->Rows("SELECT report_data FROM report_module_kx");
    ASSERT_EQ(stored.size(), 1u);
    // The marker has to begin within the first four bytes. If it is absent, find returns npos,
    // which is far larger than 4, so the check fails in that case as well.
    EXPECT_LT(stored[0].find(KXGridReportMagicText), 4u) << "not a grid report stream";
}

// A band layout with one page and one memo, at left 20 and top 20, 120 wide and 24 high.
// MemoCenter and the expected positions rely on these numbers. Without an argument the report has
// an empty title.
std::string LayoutWithMemo(const AnsiString& title = {}) {
    TKXReport report;
    report.ReportInfo.Title = title;
    TKXReportPage* page = report.Pages().AddReportPage();
    page->SetName("Page1");
    auto* memo = new TKXMemoView;
    memo->SetParentPage(page);
    memo->SetName("Memo1");
    memo->SetspBounds(20, 20, 120, 24);
    memo->Memo().Add("Title");
    return EmptyLayout(std::move(report));
}

// 60 and 12 are half of the memo's width and height. They are added after zooming and are not
// scaled themselves, so the point is the exact centre only at full size.
QPoint MemoCenter(TKXDesignerForm& form) {
    TKXView* memo = form.Report->FindObject("Memo1");
    return {memo->GetZoomedCoord(kxciLeft) + 60, memo->GetZoomedCoord(kxciTop) + 12};
}

// Drags the memo by its centre, passing through the halfway point so that the designer sees
// movement with the button down. With dx = 40 the pointer goes from x = 80 over 100 to 120, and
// the memo's left edge from 20 to 60.
void MoveMemo(TKXDesignerForm& form, int dx) {
    const QPoint from = MemoCenter(form);
    QTest::mouseMove(form.Area(), from);
    QTest::mousePress(form.Area(), Qt::LeftButton, {}, from);
    QTest::mouseMove(form.Area(), from + QPoint(dx / 2, 0));
    QTest::mouseMove(form.Area(), from + QPoint(dx, 0));
    QTest::mouseRelease(form.Area(), Qt::LeftButton, {}, from + QPoint(dx, 0));
}

// Reads the position from the database and not from the open designer, so it shows what was really
// stored. -1 stands for a layout without the memo and matches no position the tests expect.
int StoredMemoLeft(TestHost& host) {
    const std::string stored = host.LayoutData("books", "list");
    TMemoryStream bytes;
    bytes.Write(stored.data(), int64_t(stored.size()));
    bytes.SetPosition(0);
    TKXReport report;
    report.LoadFromStream(bytes);
    TKXView* memo = report.FindObject("Memo1");
    return memo ? memo->GetZoomedCoord(kxciLeft) : -1;
}

// "设计F5" opens the band designer on the stored layout; a save in it writes the layout into
// the row at once.
TEST_P(PrintDialogTest, ASaveInTheBandDesignerWritesTheLayoutBack) {
    InstalledBandDesigner designer;
    FHost->AddLayout("books", 1, "list", Band, LayoutWithMemo());
    QStringList tabs;
    EXPECT_FALSE(DesignInBandDesigner(*FHost, "books", [&](TKXDesignerForm& form) {
        for (int i = 0; i < form.PageTabs->count(); ++i)
            tabs << form.PageTabs->tabText(i);
        MoveMemo(form, 40);
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        // The save must clear the modified mark; the exit below then asks no question, and none
        // has an answer queued.
        EXPECT_FALSE(form.GetModified());
        form.Button("btnExit")->click();
    }));
    EXPECT_EQ(tabs, (QStringList{"脚本", "Page1"}));
    // 20, where LayoutWithMemo put the memo, plus the drag of 40.
    EXPECT_EQ(StoredMemoLeft(*FHost), 60);
}

// Closing the designer without saving, at once or after cancelling the question, leaves the
// stored layout byte for byte.
TEST_P(PrintDialogTest, ClosingTheBandDesignerWithoutSavingKeepsTheStoredLayout) {
    InstalledBandDesigner designer;
    const std::string layout = LayoutWithMemo();
    FHost->AddLayout("books", 1, "list", Band, layout);
    EXPECT_FALSE(DesignInBandDesigner(*FHost, "books", [](TKXDesignerForm& form) {
        MoveMemo(form, 40);
        // Each answer is queued just before the click that needs it. Cancel keeps the window open
        // with its change, and No closes it and drops the change.
        PushModalAnswer(Reply(mrCancel));
        form.Button("btnExit")->click();
        EXPECT_TRUE(form.isVisible());
        PushModalAnswer(Reply(mrNo));
        form.Button("btnExit")->click();
    }));
    // Compares the bytes themselves: even a rewrite with the same content but different bytes
    // would fail.
    EXPECT_EQ(FHost->LayoutData("books", "list"), layout);
}

// "设计F5" pressed again while the designer is open opens no second designer, neither then nor
// after the first one closed.
TEST_P(PrintDialogTest, DesignPressedAgainWhileTheDesignerIsOpenDoesNothing) {
    InstalledBandDesigner designer;
    FHost->AddLayout("books", 1, "list", Band, LayoutWithMemo());
    // Set when the print dialog opens and used by the designer's handler, which runs only after F5
    // in that same dialog, so it is not null by then.
    QDialog* printFormat = nullptr;
    std::vector<QWidget*> opened;
    // Notes every designer window that shows; one after the first is closed, so that the test
    // ends however the dialog behaves.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The cast gives null both when no designer is open and when the open one is of another
        // class; such ticks are ignored. A window is noted once, however many ticks see it.
        auto* form = dynamic_cast<TKXDesignerForm*>(KXCurrentDesigner);
        if (!form || !form->isVisible()) return;
        if (std::find(opened.begin(), opened.end(), form) == opened.end()) opened.push_back(form);
        if (form == opened.front()) return;
        // Clearing the modified mark first keeps the closing window from asking whether to save, a
        // question that has no answer in the queue.
        form->SetModified(false);
        form->close();
    });
    watch.start();
    const auto driver = WhenBandDesignerShows([&](TKXDesignerForm& form) {
        Press(*printFormat, Qt::Key_F5);
        // The wait lets the event loop run for about ten ticks of the watch, time for a second
        // designer to show. The one after the designer has closed does the same for an F5 that was
        // only postponed.
        QTest::qWait(50);
        EXPECT_EQ(KXCurrentDesigner, &form);
    });
    PushModalAnswer(Drive([&](QDialog& dialog) {
        printFormat = &dialog;
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F5);
        QTest::qWait(50);
    }));
    PushModalAnswer(Password("20240601"));
    EXPECT_FALSE(PrintForReturn("books"));
    EXPECT_EQ(opened.size(), 1u);
}

// A designer window that notes the report it was opened on and closes at once.
class NotingDesigner : public TKXIdleDesigner {
    KX_CLASS(NotingDesigner)
  public:
    // Static, because the product creates the window from its class info and the window is closed
    // by the time the test looks.
    static inline std::string OpenedOn;

  protected:
    void showEvent(QShowEvent*) override {
        // The report is noted by its component name. The close is queued for the event loop, so
        // that the window finishes showing before it closes.
        OpenedOn = static_cast<TKXReport*>(Report)->Name();
        QTimer::singleShot(0, this, &QWidget::close);
    }
};

// The grid designer, when installed, opens on a grid layout's report.
TEST_P(PrintDialogTest, DesigningAGridLayoutOpensTheGridDesigner) {
    FHost->AddLayout("books", 1, "list", Grid, EmptyLayout(TKXGridReport()));
    // The installed class is a global shared by the tests, so the previous one is kept and put
    // back after the run.
    const TClassInfo* installed = std::exchange(KXGridDesignerClass, &NotingDesigner::StaticClassInfo());
    PushModalAnswer(Drive([](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F5);
    }));
    PushModalAnswer(Password("20240601"));
    EXPECT_FALSE(PrintForReturn("books"));
    KXGridDesignerClass = installed;
    // The name is that of the print dialog's own grid report component, which shows that the
    // stored layout was loaded into that one and not into the band report, KXReport1.
    EXPECT_EQ(NotingDesigner::OpenedOn, "KXGridReport1");
}

// "设计F5" on a stored grid layout opens the grid designer; a change kept when it closes reaches
// the stored layout, and answering No to the question keeps the layout as it was.
TEST_P(PrintDialogTest, TheGridDesignerEditsAStoredGridLayout) {
    // Registering the grid designer changes the global class, so the previous value is taken first
    // and restored at the end, together with the hook.
    const TClassInfo* installed = KXGridDesignerClass;
    KXRegisterGridDesigner();
    TKXGridReport layout;
    layout.AddGridPage()->Grid().SetColCount(4);
    FHost->AddLayout("books", 1, "list", Grid, EmptyLayout(std::move(layout)));
    // Goes once through the dialog: unlock, F5, the given steps in the designer, Exit. It returns
    // the layout stored afterwards. A null question means that no box is expected on closing, so
    // no answer is queued for it.
    const auto design = [&](std::function<void(TKXGridReportDesignerForm&)> steps, TModalAnswer question) {
        bool opened = false;
        // The hook refers to locals of this call, so it is valid only while the call runs. Each
        // call sets a new one, and the test clears the last.
        TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
            opened = true;
            steps(form);
            QTest::mouseClick(form.ToolbarStandard->widgetForAction(form.Action("Exit")), Qt::LeftButton);
        };
        PushModalAnswer(Drive([](QDialog& dialog) {
            Press(dialog, Qt::Key_F9);
            Press(dialog, Qt::Key_F5);
        }));
        PushModalAnswer(Password("20240601"));
        if (question) PushModalAnswer(question);
        EXPECT_FALSE(PrintForReturn("books"));
        EXPECT_TRUE(opened);
        return FHost->LayoutData("books", "list");
    };
    const auto change = [](TKXGridReportDesignerForm& form) {
        // Selects a cell with the mouse and types into the separate text edit. The text is not
        // confirmed with a key, so leaving through Exit has to count it as a change.
        TKXGridEx& grid = *form.Grid();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.GetCellRect(2, 2).center());
        QTest::keyClicks(form.CellTextEdit, "Changed");
    };
    // Closed without a change: no question, and the layout as the designer keeps it.
    const std::string untouched = design([](TKXGridReportDesignerForm&) {}, nullptr);
    std::string question;
    // Compared with == inside EXPECT_TRUE, so a failure prints this message and not two binary
    // layouts. The comparison is with the layout after the first pass through the designer, not
    // with the bytes the test inserted.
    EXPECT_TRUE(design(change, Reply(mrNo, &question)) == untouched) << "the stored layout changed";
    EXPECT_EQ(question, cp936::ToUtf8(KXLoadText(47306) + " " + KXLoadText(47336) + KX_ANSI(" 未命名?")));
    // Answering Yes stores the change, so the typed word can be found in the layout bytes.
    EXPECT_NE(design(change, Reply(mrYes)).find("Changed"), std::string::npos);
    TKXGridReportDesignerForm::OnShownHook = nullptr;
    KXGridDesignerClass = installed;
}

// The recording designer appends "+designed" to the layout it is given, so "L" becomes
// "L+designed" in the table. F10 is never pressed: the write back belongs to the design command.
TEST_P(PrintDialogTest, DesigningAnExistingRowWritesTheLayoutBack) {
    RecordingRunners runners(FLog);
    FHost->AddLayout("books", 1, "list", Grid, "L");
    PushModalAnswer(Drive([](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F5);
    }));
    PushModalAnswer(Password("20240601"));
    EXPECT_FALSE(PrintForReturn("books"));
    EXPECT_EQ(FLog.Calls, Rows{"design grid:L"});
    EXPECT_EQ(FHost->LayoutData("books", "list"), "L+designed");
}

// The preview offers no designer, and the spreadsheet export for band layouts only; the print
// dialog starts without collating; a band layout's master records are the host's master dataset.
TEST_P(PrintDialogTest, ThePreviewAndThePrintDialogShowTheDialogsSettings) {
    FHost->AddLayout("books", 1, "list", Band, EmptyLayout(TKXReport()));
    FHost->AddLayout("books", 2, "cards", Grid, EmptyLayout(TKXGridReport()));
    std::vector<std::string> shown;
    // Notes the caption and the visible tools of a preview as one line, such as "预览 - cards:
    // print", then closes it. The cast to a reference throws if a window of another class takes
    // this answer, so a wrong order of windows does not pass unnoticed.
    auto preview = [&](QDialog& window) {
        TKXPreview& tools = *dynamic_cast<TKXPreviewForm&>(window).Preview();
        shown.push_back(window.windowTitle().toStdString() + ": " +
                        std::string(tools.ToolVisible(ptDesign) ? "design " : "") +
                        (tools.ToolVisible(ptSpreadsheet) ? "spreadsheet " : "") +
                        (tools.ToolVisible(ptPrint) ? "print" : ""));
        return mrCancel;
    };
    // Starts as true and the pointer below as null, the opposite of what is expected, so the
    // checks fail if the handlers never run.
    bool collated = true;
    TKXDataset* masterRecords = nullptr;
    PushModalAnswer(Drive([&](QDialog& dialog) {
        Press(dialog, Qt::Key_F7);
        Press(dialog, Qt::Key_F8);
        auto* grid = dialog.findChild<QTableView*>("DBGrid1");
        // Selects the second layout by clicking its name cell; the previews before and after the
        // click therefore belong to different rows.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, 1)).center());
        Press(dialog, Qt::Key_F7);
        TComponent* form = FindGlobalComponent("FrmKXPrintdlg");
        masterRecords = dynamic_cast<TKXReport*>(form->FindComponent("KXReport1"))->Dataset;
        EXPECT_EQ(masterRecords, form->FindComponent("KxdsMaster"));
    }));
    // The answers follow the keys: F7 opens a preview, F8 the print dialog, and F7 on the second
    // row another preview.
    PushModalAnswer(preview);
    PushModalAnswer([&](QDialog& window) {
        collated = dynamic_cast<TKXPrintDialogForm&>(window).chkCollate->isChecked();
        return mrCancel;
    });
    PushModalAnswer(preview);
    // The print dialog was left with Cancel: nothing was printed.
    EXPECT_FALSE(PrintForReturn("books"));
    EXPECT_FALSE(collated);
    EXPECT_NE(masterRecords, nullptr);
    // A grid layout's preview is titled by the layout's name, a band layout's by its own title
    // and, as this one has none, by its name.
    EXPECT_EQ(shown, (Rows{"预览 - list: spreadsheet print", "预览 - cards: print"}));
}

// A band layout without a title of its own, as one designed new here is, previews and prints
// under its row's name: the preview's caption, the name the PDF printer proposes and the PDF's
// title. A layout with a title keeps it.
TEST_P(PrintDialogTest, ALayoutWithoutATitleGoesByItsName) {
    FHost->AddLayout("books", 1, KX_ANSI("借阅清单"), Band, LayoutWithMemo());
    FHost->AddLayout("books", 2, "list", Band, LayoutWithMemo(KX_ANSI("图书清单")));
    TKXPrinter& printer = KXPrinter();
    // The selected printer is global, so its index is kept and set back after the run. The PDF
    // printer is chosen by name, because its place in the list depends on the machine.
    const int previous = printer.PrinterIndex;
    printer.SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
    QTemporaryDir dir;
    Rows captions;
    QStringList proposed, titles;
    auto preview = [&](QDialog& window) {
        captions.push_back(window.windowTitle().toStdString());
        return mrCancel;
    };
    auto print = [&](int row) {
        // The row is copied because it is a parameter of the outer lambda, which has returned by
        // the time the inner one runs; the other names refer to locals of the test, which still
        // exist.
        return [&, row](QDialog& dialog) {
            auto* grid = dialog.findChild<QTableView*>("DBGrid1");
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(row, 1)).center());
            PushModalAnswer(preview);
            Press(dialog, Qt::Key_F7);
            const QString pdf = dir.filePath(QString("%1.pdf").arg(row));
            // F8 opens two windows, the print dialog and then the file dialog, so two answers are
            // queued in that order.
            PushModalAnswer(AcceptWith()); // the print dialog
            KXPrinter().FileName.clear();  // a job asks for its file
            // An empty entry is added first so that the file dialog's answer has a place to put
            // the proposed name. The list must not grow again before that answer is given, or the
            // reference could become invalid.
            proposed << QString();
            PushModalAnswer(SaveFileAs(proposed.back(), pdf));
            Press(dialog, Qt::Key_F8);
            titles << PdfTitle(pdf);
        };
    };
    // Both rows are handled in one run of the dialog, so the second also shows that the first
    // row's name does not stick to the report that follows it.
    PushModalAnswer(Drive([&](QDialog& dialog) {
        print(0)(dialog);
        print(1)(dialog);
    }));
    EXPECT_TRUE(PrintForReturn("books"));
    printer.SetPrinterIndex(previous);
    EXPECT_EQ(captions, (Rows{"预览 - 借阅清单", "预览 - 图书清单"}));
    EXPECT_EQ(proposed, (QStringList{QString::fromUtf8("借阅清单.pdf"), QString::fromUtf8("图书清单.pdf")}));
    EXPECT_EQ(titles, (QStringList{QString::fromUtf8("借阅清单"), QString::fromUtf8("图书清单")}));
}

// A save into a system database that may not be written says so in the product's words; the
// dialog goes on with the row still being edited, and Cancel drops it.
TEST_P(PrintDialogTest, SavingIntoAReadOnlyDatabaseSaysSo) {
    if (std::string(GetParam()) != "sqlite") GTEST_SKIP() << "a read-only SQLite file";
    RecordingRunners runners(FLog);
    FHost->AddLayout("books", 1, "list", Band, "L");
    // The original string is kept because the connection has to be put back before the table is
    // read at the end and the host is taken down.
    const AnsiString writable = FHost->System.ConnectionString();
    FHost->System.SetConnectionString(writable + ";Mode=Read");
    PushModalAnswer(Drive([&](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 1, 1, "cards");
        // The save fails here, and the error goes to the handler installed in SetUp, so the dialog
        // carries on. The row stays in edit until F6.
        Press(dialog, Qt::Key_F10);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(Button(dialog, "btnSave")->isEnabled()) << "the row is still being edited";
        Press(dialog, Qt::Key_F6);
        EXPECT_FALSE(Button(dialog, "btnSave")->isEnabled());
    }));
    PushModalAnswer(Password("20240601"));
    EXPECT_FALSE(PrintForReturn("books"));
    FHost->System.SetConnectionString(writable);
    // Asserted and not just expected, because the next check reads the first entry.
    ASSERT_EQ(FErrors.size(), 1u);
    EXPECT_EQ(
        cp936::ToUnicode(FErrors[0]),
        QString::fromUtf8("数据库不能写入（它是只读的），报表格式没有保存。请让管理员开放数据库的写入权限后再"
                          "保存，或者按“取消”放弃修改。"));
    FErrors.clear();
    EXPECT_EQ(FHost->Rows("SELECT xh, report_name FROM report_module_kx"), Rows{"1|list"});
}

// A band stream in a row marked as a grid layout is not printed: the error that reaches the host
// says which kind the row holds, no print dialog shows, and the row keeps its bytes.
TEST_P(PrintDialogTest, ALayoutOfTheOtherKindIsNotPrinted) {
    // The bytes come from a band report although the row says grid. With the key on the auto print
    // list the export prints without the dialog, so the error is thrown to the caller and not
    // given to the handler.
    FHost->AddLayout("books", 1, "list", Grid, EmptyLayout(TKXReport()));
    FHost->Exec("INSERT INTO tautoprintlist (groupcode) VALUES ('books')");
    std::string message;
    // Caught by hand because the text of the message is checked as well. Without an exception, the
    // failure added after the call marks the test as failed.
    try {
        PrintForReturn("books");
        ADD_FAILURE() << "printed";
    } catch (const Exception& error) {
        message = error.Message();
    }
    EXPECT_EQ(cp936::ToUnicode(message), QString::fromUtf8("报表“list”保存的是标准式报表，不是网格式报表，没有打印。"));
    EXPECT_EQ(FrmKXPrintdlg, nullptr);
    EXPECT_EQ(FHost->LayoutData("books", "list"), EmptyLayout(TKXReport()));
}

// F7 and F8 both fail to load the layout, which gives the two errors. Each is given to the
// handler, the dialog remains visible, and the failed print does not count, so the result is
// false.
TEST_P(PrintDialogTest, ErrorsInsideTheDialogAreShownAndTheDialogStaysOpen) {
    // A band stream cut short.
    TKXReport report;
    TMemoryStream stream;
    report.SaveToStream(stream);
    // The last three bytes are left off, so loading runs out of data near the end of the report.
    // The bytes must still be the same after the run.
    const std::string broken(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()) - 3);
    FHost->AddLayout("books", 1, "list", Band, broken);
    PushModalAnswer(Drive([](QDialog& dialog) {
        Press(dialog, Qt::Key_F7);
        Press(dialog, Qt::Key_F8);
        EXPECT_TRUE(dialog.isVisible());
    }));
    EXPECT_FALSE(PrintForReturn("books"));
    EXPECT_EQ(FErrors.size(), 2u);
    EXPECT_EQ(FHost->LayoutData("books", "list"), broken);
}

// Covers the two ways without the dialog: by name, with a layout that cannot be loaded, and
// through the auto print list, with a runner that throws. In both the dialog object must be gone
// once the exception arrives, and the handler must not have been called as well.
TEST_P(PrintDialogTest, ErrorsWithoutTheDialogReachTheHostAfterCleanUp) {
    // A band stream cut short.
    TKXReport report;
    TMemoryStream stream;
    report.SaveToStream(stream);
    const std::string broken(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()) - 3);
    FHost->AddLayout("books", 1, "list", Band, broken);
    EXPECT_THROW(AutoPrintByName("books", "list", true), Exception);
    EXPECT_EQ(FrmKXPrintdlg, nullptr);
    EXPECT_EQ(FHost->LayoutData("books", "list"), broken);

    // Created only now, because the first half needs the built-in runners, which really load the
    // broken layout.
    RecordingRunners runners(FLog);
    FLog.OnPrint = [] { throw EDatabaseError("printer gone"); };
    FHost->Exec("INSERT INTO tautoprintlist (groupcode) VALUES ('books')");
    EXPECT_THROW(PrintForReturn("books"), EDatabaseError);
    EXPECT_EQ(FrmKXPrintdlg, nullptr);
    EXPECT_TRUE(FErrors.empty());
}

// The dialog exists as a global component only while an export runs, so its parts are examined
// from the print runner, in the middle of the call. After the call both the component and the mail
// source must be gone.
TEST_P(PrintDialogTest, StoredLayoutsFindTheDialogAndItsDataSetsByName) {
    RecordingRunners runners(FLog);
    FHost->AddLayout("books", 1, "list", Band, "L");
    TMemoryDataSet books;
    books.FieldDefs().Add("title", ftString, 40);
    books.Open();
    FLog.OnPrint = [&] {
        TComponent* dialog = FindGlobalComponent("FrmKXPrintdlg");
        // Inside the handler a failed assertion only ends the handler; the test itself goes on
        // after the export returns.
        ASSERT_NE(dialog, nullptr);
        auto* master = dynamic_cast<TKXDBDataSet*>(dialog->FindComponent("KxdsMaster"));
        ASSERT_NE(master, nullptr);
        // The dialog's data set has to refer to the host's own object, hence the comparison of
        // addresses. The print info data set was passed as null and has to stay empty.
        EXPECT_EQ(master->DataSet(), &books);
        EXPECT_EQ(dynamic_cast<TKXDBDataSet*>(dialog->FindComponent("KXdsprintinfo"))->DataSet(), nullptr);
        EXPECT_EQ(FrmKXPrintdlg->Qrytemp().Connection(), &FHost->Business);
        // The export filters live with the dialog, so that the preview offers their formats.
        for (const char* name : {"KXTextExport1", "KXXLSExport1", "KXHTMExport1", "KXDataDictionary1"})
            EXPECT_NE(dialog->FindComponent(name), nullptr) << name;
        // The spreadsheet export's mail step reads the running dialog.
        TKXXLSMailSource* mail = KXXLSMailSource();
        // The cast turns the dialog pointer into a pointer to its mail source part, so that two
        // pointers of the same type are compared.
        ASSERT_EQ(mail, static_cast<TKXXLSMailSource*>(FrmKXPrintdlg));
        EXPECT_EQ(mail->LayoutName(), "list");
        EXPECT_EQ(mail->MasterDataSet(), &books);
    };
    // Calls the host directly, since the fixture's AutoPrintByName passes no data set.
    EXPECT_TRUE(
        FHost->AutoPrintByName(nullptr, "books", "list", &books, nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(FindGlobalComponent("FrmKXPrintdlg"), nullptr);
    EXPECT_EQ(KXXLSMailSource(), nullptr);
}

} // namespace

// Defines the class info that DesigningAGridLayoutOpensTheGridDesigner installs. The creation
// function in it is how the window can be made by code that knows only the class info and not the
// C++ type.
KX_DEFINE_CLASS(NotingDesigner, TKXReportDesigner, nullptr, &CreateInstance<NotingDesigner>)

namespace {

// The last argument names each run after its parameter, so that a test appears with the ending
// "/sqlite" or "/postgres" and can be filtered by database.
INSTANTIATE_TEST_SUITE_P(Databases, PrintDialogTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
