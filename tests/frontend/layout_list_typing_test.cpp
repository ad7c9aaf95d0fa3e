// Typing into the layout list of both print-format dialogs, with the mouse and the keyboard as a
// user does: text goes into the cell the user opened (the name of a new row, a cell clicked),
// and text typed where no cell is open changes no row.
#include "host_fixture.h"

#include "frontend/print_dialog.h"

#include "core/base/application.h"
#include "core/engine/startup.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kxtest;
using Rows = std::vector<std::string>;

namespace {

// One of the two dialogs: how its layouts are stored, how it opens, and its unlock.
struct ListDialog {
    const char* Name;
    const char* Table;
    bool AsksPassword;
};

const ListDialog Dialogs[] = {{"band print-format dialog", "report_module_kx", true},
                              {"grid print-format dialog", "report_print_kx", false}};

class LayoutListTypingTest : public ::testing::TestWithParam<ListDialog> {
  protected:
    static void SetUpTestSuite() { KXClassStartup(); }
    void SetUp() override {
        FPrevious = SetExceptionHandler([this](const std::exception& e) { FErrors.push_back(e.what()); });
        ClearModalAnswers();
        for (const auto& [xh, name] : {std::pair{1, "list"}, std::pair{2, "cards"}})
            if (Grid())
                FHost.AddGridLayout("books", xh, name, "L");
            else
                FHost.AddLayout("books", xh, name, KX_ANSI("标准式"), "L");
    }
    void TearDown() override {
        SetExceptionHandler(FPrevious);
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
    }
    bool Grid() const { return !GetParam().AsksPassword; }

    // Opens the dialog and runs `steps` in it; Esc closes it afterwards.
    void Open(std::function<void(QDialog&)> steps) {
        PushModalAnswer(Drive(std::move(steps)));
        if (Grid())
            FHost.PrintForGrid(nullptr, "books", "", nullptr, nullptr, false);
        else
            FHost.PrintForReturn(nullptr, "books", nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    // 编辑F9, answering the password box of the band dialog.
    void Unlock(QDialog& dialog) {
        if (GetParam().AsksPassword)
            PushModalAnswer([](QDialog& box) {
                QTest::keyClicks(box.findChild<QLineEdit*>("Value"), "20240601");
                return mrOk;
            });
        Press(dialog, Qt::Key_F9);
        EXPECT_FALSE(dialog.findChild<QToolButton*>("SpeedButton7")->isEnabled());
    }
    std::vector<std::string> Stored() {
        return FHost.Rows(AnsiString("SELECT xh, report_name FROM ") + GetParam().Table + " ORDER BY xh");
    }

    TestHost FHost;
    RunnerLog FLog;
    RecordingRunners FRunners{FLog};
    std::vector<std::string> FErrors;
    TExceptionHandler FPrevious;
};

QTableView& List(QDialog& dialog) {
    return *dialog.findChild<QTableView*>("DBGrid1");
}

void ClickCell(QDialog& dialog, int row, int column) {
    QTableView& list = List(dialog);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(row, column)).center());
}

// Types where the keyboard is: the dialog's focus widget.
void Type(QDialog& dialog, const char* text) {
    QWidget* focused = dialog.focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClicks(focused, QString::fromUtf8(text));
}

// 新增F2 leaves the cursor in the new row's name; after 保存F10 a click on another row's name
// and typing renames that row, also when it is clicked right after the save.
TEST_P(LayoutListTypingTest, TypingGoesIntoTheCellClicked) {
    Open([&](QDialog& dialog) {
        Unlock(dialog);
        Press(dialog, Qt::Key_F2);
        Type(dialog, "loans");
        Press(dialog, Qt::Key_F10);
        ClickCell(dialog, 0, 1);
        Type(dialog, "stock");
        Press(dialog, Qt::Key_F10);
        ClickCell(dialog, 1, 1);
        Type(dialog, "42");
        Press(dialog, Qt::Key_F10);
    });
    EXPECT_EQ(Stored(), (Rows{"1|stock", "2|42", "3|loans"}));
    EXPECT_TRUE(FErrors.empty()) << FErrors.front();
}

// Text typed while no cell is open goes nowhere: a design password typed into a dialog opened a
// second time and already unlocked (F9 does nothing then), or a cell opened and left without
// typing (the number and the names clicked in turn); nothing is there to save, and the dialog
// closes without asking.
TEST_P(LayoutListTypingTest, TextTypedWhereNoCellIsOpenChangesNoRow) {
    Open([&](QDialog& dialog) { Unlock(dialog); });
    Open([&](QDialog& dialog) {
        Unlock(dialog);
        EXPECT_EQ(dialog.focusWidget(), &List(dialog));
        Type(dialog, "20240601");
        Press(dialog, Qt::Key_F10);
        Press(dialog, Qt::Key_F9);
        Type(dialog, "20240601");
        Press(dialog, Qt::Key_F10);
        ClickCell(dialog, 0, 0);
        ClickCell(dialog, 1, 1);
        ClickCell(dialog, 0, 1);
        Press(dialog, Qt::Key_F7); // takes what the open cell holds: its name as it was
        EXPECT_FALSE(dialog.findChild<QToolButton*>("btnSave")->isEnabled());
        Press(dialog, Qt::Key_F10);
    });
    EXPECT_EQ(Stored(), (Rows{"1|list", "2|cards"}));
    EXPECT_EQ(FLog.Calls.size(), 1u);
    EXPECT_TRUE(FErrors.empty()) << FErrors.front();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, LayoutListTypingTest, ::testing::ValuesIn(Dialogs),
                         [](const auto& info) { return info.index == 0 ? "Band" : "Grid"; });

} // namespace
