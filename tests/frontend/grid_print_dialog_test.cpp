// PrintForGrid, loaded with dlopen by a test host, with a recording stand-in for the printing
// of data grids; the dialog is driven with keys through the modal test hook.
#include "host_fixture.h"

#include "frontend/grid_print_dialog.h"

#include "core/base/application.h"

#include "platform/db/memory_dataset.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "core/engine/startup.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kxtest;
using Rows = std::vector<std::string>;

namespace {

std::vector<std::string> ListedNames(QDialog& dialog) {
    auto* grid = dialog.findChild<QTableView*>("DBGrid1");
    std::vector<std::string> names;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        names.push_back(grid->model()->index(row, 1).data().toString().toStdString());
    return names;
}

class GridPrintDialogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { KXClassStartup(); }
    void SetUp() override {
        FPrevious = SetExceptionHandler([this](const std::exception& e) { FErrors.push_back(e.what()); });
        ClearModalAnswers();
        FHost.User.Name = KX_ANSI("张三");
    }
    void TearDown() override {
        SetExceptionHandler(FPrevious);
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        EXPECT_EQ(FindGlobalComponent("FrmKXPrintdlgForGrid"), nullptr);
    }
    bool PrintForGrid(const char* key, const AnsiString& condition, bool direct) {
        return FHost.PrintForGrid(nullptr, key, condition.c_str(), nullptr, nullptr, direct);
    }

    TestHost FHost;
    RunnerLog FLog;
    RecordingRunners FRunners{FLog};
    std::vector<std::string> FErrors;
    TExceptionHandler FPrevious;
};

TEST_F(GridPrintDialogTest, DirectPrintWithoutLayoutsPreviewsTheGridUnderItsFormsCaption) {
    FLog.GridCaption = KX_ANSI("借阅记录");
    EXPECT_FALSE(PrintForGrid("loans", "", true));
    EXPECT_EQ(FLog.Calls, Rows{std::string("preview from grid:") + KX_ANSI("借阅记录")});
    EXPECT_EQ(FLog.Footer, KX_ANSI("制单人：[当前操作员]   打印时间：[_KX_DateTime]"));
}

// Without a grid and without a stored layout there is nothing to print directly: the host's
// message says so, naming the key, and nothing is built.
TEST_F(GridPrintDialogTest, DirectPrintWithoutAGridSaysWhy) {
    FLog.WithoutGrid = true;
    QString shown;
    PushModalAnswer([&](QDialog& box) {
        if (auto* message = qobject_cast<QMessageBox*>(&box)) shown = message->text();
        return mrOk;
    });
    EXPECT_FALSE(PrintForGrid("loans", "", true));
    EXPECT_EQ(shown, QString::fromUtf8("模块“loans”没有传入要打印的网格，无法直接打印。"));
    EXPECT_TRUE(FLog.Calls.empty());
}

TEST_F(GridPrintDialogTest, TheDialogListsTheKeysLayoutsInOrder) {
    const char* key = "loans' OR ''='";
    FHost.AddGridLayout(key, 2, "second", "S");
    FHost.AddGridLayout("other", 1, "foreign", "F");
    FHost.AddGridLayout(key, 1, "first", "F1");
    std::vector<std::string> listed;
    PushModalAnswer(Drive([&](QDialog& dialog) {
        ExpectSizeWithEveryButton(dialog, QSize(541, 423));
        listed = ListedNames(dialog);
    }));
    EXPECT_FALSE(PrintForGrid(key, "", true));
    EXPECT_EQ(listed, (Rows{"first", "second"}));
    // Without the direct flag the dialog shows also when there is nothing to list.
    PushModalAnswer(Drive([&](QDialog& dialog) { listed = ListedNames(dialog); }));
    EXPECT_FALSE(PrintForGrid("nothing", "", false));
    EXPECT_TRUE(listed.empty());
    EXPECT_TRUE(FLog.Calls.empty());
}

TEST_F(GridPrintDialogTest, PrintingAStoredLayoutHandsTheHostVariablesOver) {
    FHost.AddGridLayout("loans", 1, "list", "L");
    const AnsiString condition = "reader = 'O''Neil' AND days > 30";
    PushModalAnswer(Drive([](QDialog& dialog) { Press(dialog, Qt::Key_F8); }));
    EXPECT_TRUE(PrintForGrid("loans", condition, false));
    EXPECT_EQ(FLog.Calls, Rows{"print grid:L"});
    // Quoted text is read as it stands between the outer quotes.
    EXPECT_EQ(FLog.EngineVariables->GetValue(KXConditionVariable()).AsString(),
              "'reader = 'O''Neil' AND days > 30'");
    EXPECT_EQ(FLog.EngineVariables->GetValue(KXOperatorVariable()).AsString(), "'" + KX_ANSI("张三") + "'");
    EXPECT_EQ(FLog.HostVariables->NameAt(0), " " + KX_ANSI("业务变量"));
}

TEST_F(GridPrintDialogTest, DesigningANewRowBuildsFromTheGridUnderTheRowsName) {
    PushModalAnswer(Drive([](QDialog& dialog) {
        Press(dialog, Qt::Key_F2); // locked: nothing
        Press(dialog, Qt::Key_F9);
        EXPECT_FALSE(dialog.findChild<QToolButton*>("SpeedButton7")->isEnabled());
        Press(dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 0, 1, "overdue");
        Press(dialog, Qt::Key_F5);
        dialog.findChild<QToolButton*>("BtnDefaultPrint")->click();
    }));
    EXPECT_FALSE(PrintForGrid("loans", "", false));
    EXPECT_EQ(FLog.Calls, (Rows{"design from grid:overdue", "preview from grid:overdue"}));
    EXPECT_EQ(FHost.Rows("SELECT group_code, xh, report_name, report_data FROM report_print_kx"),
              Rows{"loans|1|overdue|built from grid"});
}

// F5 pressed while the new row's name is still being typed titles the layout with that name.
TEST_F(GridPrintDialogTest, DesigningTakesTheNameBeingTyped) {
    PushModalAnswer(Drive([](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 0, 1, "overdue", Qt::Key_F5);
    }));
    EXPECT_FALSE(PrintForGrid("loans", "", false));
    EXPECT_EQ(FLog.Calls, Rows{"design from grid:overdue"});
    EXPECT_EQ(FHost.Rows("SELECT report_name, report_data FROM report_print_kx"),
              Rows{"overdue|built from grid"});
}

// A password typed into the unlocked list's 序号 cell by mistake: the cell refuses it as it is
// typed, naming the column, and keeps its number; 设计F5 then designs the row as usual.
TEST_F(GridPrintDialogTest, TextTypedIntoTheNumberColumnIsRefusedNamingTheColumn) {
    FHost.AddGridLayout("loans", 1, "list", "L");
    PushModalAnswer(Drive([](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        TypeIntoGrid(dialog, 0, 0, "secret9");
        auto* grid = dialog.findChild<QTableView*>("DBGrid1");
        EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "1");
        TypeIntoGrid(dialog, 0, 0, "99999999999");
        EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "1");
        TypeIntoGrid(dialog, 0, 0, "3");
        EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "3");
        Press(dialog, Qt::Key_F5);
    }));
    EXPECT_FALSE(PrintForGrid("loans", "", false));
    ASSERT_EQ(FErrors.size(), 2u);
    EXPECT_EQ(cp936::ToUnicode(FErrors[0]),
              QString::fromUtf8("“secret9”不是有效的整数。\n“序号”一栏只能填写整数，这个值没有填入。"));
    EXPECT_TRUE(cp936::ToUnicode(FErrors[1]).contains(QString::fromUtf8("“序号”"))) << FErrors[1];
    EXPECT_EQ(FLog.Calls, Rows{"design grid:L"});
    EXPECT_EQ(FHost.Rows("SELECT xh, report_name FROM report_print_kx"), Rows{"3|list"});
}

// F10 while a layout's new name is still being typed saves the row with that name: typing put
// the row into its edit, so that 保存F10 is there to take it.
TEST_F(GridPrintDialogTest, F10WhileANameIsTypedSavesIt) {
    FHost.AddGridLayout("loans", 1, "list", "L");
    bool saveOffBefore = false, saveOffAfter = false;
    PushModalAnswer(Drive([&](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        auto* save = dialog.findChild<QToolButton*>("btnSave");
        saveOffBefore = !save->isEnabled();
        TypeIntoGrid(dialog, 0, 1, "overdue", Qt::Key_F10);
        saveOffAfter = !save->isEnabled();
    }));
    EXPECT_FALSE(PrintForGrid("loans", "", false));
    EXPECT_TRUE(saveOffBefore);
    EXPECT_TRUE(saveOffAfter);
    EXPECT_EQ(FHost.Rows("SELECT xh, report_name, report_data FROM report_print_kx"), Rows{"1|overdue|L"});
    EXPECT_TRUE(FErrors.empty());
}

// Leaving the dialog (Esc, or its close box) while a name is being typed asks whether to save
// it, as closing a designer does: Yes saves the name and closes, No closes and keeps the row as
// it was, Cancel stays with the name kept in the row, for 保存F10 to save.
TEST_F(GridPrintDialogTest, LeavingWithANameBeingTypedAsksWhetherToSaveIt) {
    const struct {
        const char* Case;
        Qt::Key Key; // Esc, or none for the close box
        TModalResult Answer;
        std::string Stored;
    } cases[] = {
        {"Esc, Yes", Qt::Key_Escape, mrYes, "overdue"},
        {"Esc, No", Qt::Key_Escape, mrNo, "list"},
        {"Esc, Cancel", Qt::Key_Escape, mrCancel, "overdue"},
        {"close box, Cancel", Qt::Key_unknown, mrCancel, "overdue"},
        {"close box, No", Qt::Key_unknown, mrNo, "list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        FHost.Exec("DELETE FROM report_print_kx");
        FHost.AddGridLayout("loans", 1, "list", "L");
        QString question, caption;
        bool stayed = false;
        PushModalAnswer([&](QDialog& dialog) {
            Press(dialog, Qt::Key_F9);
            if (c.Key == Qt::Key_Escape) {
                TypeIntoGrid(dialog, 0, 1, "overdue", Qt::Key_Escape);
            } else {
                TypeIntoGrid(dialog, 0, 1, "overdue", Qt::Key_End);
                dialog.close();
            }
            stayed = dialog.isVisible();
            if (stayed) {
                // The question took the focus from the cell, which wrote its text to the row.
                auto* grid = dialog.findChild<QTableView*>("DBGrid1");
                EXPECT_EQ(grid->model()->index(0, 1).data().toString(), "overdue");
                EXPECT_TRUE(dialog.findChild<QToolButton*>("btnSave")->isEnabled());
                Press(dialog, Qt::Key_F10);
                Press(dialog, Qt::Key_Escape); // saved: no question
            }
            return dialog.result();
        });
        PushModalAnswer([&](QDialog& box) {
            if (auto* message = qobject_cast<QMessageBox*>(&box)) {
                question = message->text();
                caption = message->windowTitle();
            }
            return c.Answer;
        });
        EXPECT_FALSE(PrintForGrid("loans", "", false));
        EXPECT_EQ(question, QString::fromUtf8("保存变动?"));
        EXPECT_EQ(caption, QString::fromUtf8("确认"));
        EXPECT_EQ(stayed, c.Answer == mrCancel);
        EXPECT_EQ(FHost.Rows("SELECT report_name, report_data FROM report_print_kx"), Rows{c.Stored + "|L"});
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
    }
    EXPECT_TRUE(FErrors.empty());
}

} // namespace
