#include "test_designer.h"

#include "core/engine/startup.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "designer/controls/tab_control.h"
#include "designer/script/script_search.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/insert_fields.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QCheckBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class ScriptPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXClassStartup();
        // The page gives the designer a second tab, so that there is somewhere to go when a test
        // leaves the script on tab 0.
        Report.Pages().AddReportPage();
        Designer.Report = &Report;
        Designer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Designer));
        ClickTab(0);
        Designer.LoadScript();
    }
    void TearDown() override { ClearModalAnswers(); }

    void ClickTab(int tab) {
        // A real click at the middle of the tab goes through the same handling as a user's,
        // including the refusal to change tabs, which setting the index directly might not.
        QTest::mouseClick(Designer.PageTabs, Qt::LeftButton, {}, Designer.PageTabs->tabRect(tab).center());
    }
    void SetScript(const char* text) { Designer.ScriptEditor->setText(QString::fromUtf8(text)); }
    QString Script() const { return Designer.ScriptEditor->text(); }

    TKXReport Report;
    TTestDesigner Designer;
};

// A script that does not compile keeps the user on the script tab with the interpreter's
// message, the caret at the error; once mended the tab changes.
TEST_F(ScriptPageTest, LeavingTheScriptTabCompilesFirst) {
    SetScript("unit Report;\r\ninterface\r\nimplementation\r\nprocedure Main;\r\nbegin\r\n  X := "
              ";\r\nend;\r\nend.");
    QString message;
    // This runs while the box is open, inside the click on the tab below, so the pictures show the
    // designer and the box as the user would see them.
    PushModalAnswer([&](QDialog& box) {
        message = static_cast<QMessageBox&>(box).text();
        Designer.grab().save("editors_script_error.png");
        box.grab().save("editors_script_error_box.png");
        return mrOk;
    });
    ClickTab(1);
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_EQ(Designer.PageTabs->currentIndex(), 0);
    EXPECT_TRUE(message.startsWith("Script Error:\r\n")) << message.toStdString();
    const qsizetype at = message.indexOf("\r\nat Postion:");
    ASSERT_GE(at, 0) << message.toStdString();
    // The marker is 13 characters long, CR and LF included, so the number starts at at + 13. toInt
    // gives 0 if other text follows the number, so the position has to end the message.
    const int position = message.mid(at + 13).toInt();
    EXPECT_EQ(Designer.ScriptEditor->CaretOffset(), position);
    int line = 0, index = 0;
    Designer.ScriptEditor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 5);

    SetScript("unit Report;\r\ninterface\r\nimplementation\r\nprocedure Main;\r\nbegin\r\nend;\r\nend.");
    ClickTab(1);
    EXPECT_EQ(Designer.PageTabs->currentIndex(), 1);
    EXPECT_TRUE(Report.Program().IsCompiled());
    Designer.StoreScript();
    // The report holds the edited text after StoreScript. Its lines count from 0, so index 3 is
    // the fourth line.
    EXPECT_EQ(Report.Script().Strings(3), "procedure Main;");
}

TEST_F(ScriptPageTest, NewReportGetsTheDefaultScriptAndHandlersGoInFrontOfMain) {
    EXPECT_EQ(
        Script(),
        "unit Report;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\nprocedure Main;\r\nbegin\r\n\r\nend;"
        "\r\n\r\nend.");
    // Loading the default script is not an edit: it leaves nothing to undo and does not mark the
    // report as modified.
    EXPECT_FALSE(Designer.ScriptEditor->CanUndo());
    EXPECT_FALSE(Designer.Modified);
    const TKXParamRec sender[] = {{false, false, false, "Sender", "TObject"}};
    // Two places change: the declaration goes in just before "implementation" and an empty body
    // just before Main.
    Designer.AddScriptProcedure("Memo1OnBeforePrint", sender, 1);
    EXPECT_TRUE(Script().contains(
        "interface\r\n\r\nprocedure Memo1OnBeforePrint(Sender: TObject);\r\nimplementation"));
    EXPECT_TRUE(Script().contains("procedure Memo1OnBeforePrint(Sender: TObject);\r\nbegin\r\n\r\nend;\r\n"
                                  "procedure Main;"));
    int line = 0, index = 0;
    Designer.ScriptEditor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 10);
    TStringList names;
    Designer.GetScriptProcedures(names, sender, 1);
    EXPECT_EQ(names.Text(), "Memo1OnBeforePrint\r\n");
}

// The system variable "页#" chosen in the insert-fields window goes into the script as a
// GetValue call, in place of the selection.
TEST_F(ScriptPageTest, FieldDroppedFromTheInsertFieldsWindow) {
    TKXInsFieldsForm window(&Designer);
    window.setFloating(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_GT(window.DataSetList->count(), 0);
    // The system variables are the last entry of the list, after whatever data sets come before
    // them.
    const int system = window.DataSetList->count() - 1;
    EXPECT_EQ(window.DataSetList->item(system)->text(), QString::fromUtf8("系统变量"));
    QTest::mouseClick(window.DataSetList->viewport(), Qt::LeftButton, {},
                      window.DataSetList->visualItemRect(window.DataSetList->item(system)).center());
    ASSERT_EQ(window.FieldList->count(), 10);
    QTest::mouseClick(window.FieldList->viewport(), Qt::LeftButton, {},
                      window.FieldList->visualItemRect(window.FieldList->item(0)).center());
    // The test owns the drag data. The drag and drop events below hold a plain pointer to it, so
    // it has to live until the last of them has been sent.
    std::unique_ptr<QMimeData> data(window.FieldList->DragData());
    EXPECT_EQ(window.FieldText, "_KX_Page");
    window.hide();
    window.show(); // reopened on the entry chosen last
    EXPECT_EQ(window.DataSetList->currentRow(), system);

    Designer.ScriptEditor->setSelection(8, 0, 8, 0);
    Designer.ScriptEditor->insert("xx");
    Designer.ScriptEditor->setSelection(8, 0, 8, 2);
    QWidget* viewport = Designer.ScriptEditor->viewport();
    const QPoint at = viewport->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    // A drop is preceded by an enter event, as in a real drag, and is sent only if the editor
    // accepted that one.
    QApplication::sendEvent(viewport, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(Designer.ScriptEditor->text(8).toStdString(), "GetValue('_KX_Page')\r\n");
    EXPECT_FALSE(Designer.ScriptEditor->hasSelectedText());

    // Restrictions is a set of bits, with kxdtDontEditScript giving the position of the bit. With
    // it set, the editor must turn the same data away.
    Designer.Restrictions = 1 << kxdtDontEditScript;
    Designer.LoadScript();
    QDragEnterEvent refused(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(ScriptPageTest, FindIgnoresCaseAndReplaceAllChangesEveryMatch) {
    Designer.ScriptEditor->setCursorPosition(0, 0);
    Designer.FindInScript(false);
    ASSERT_TRUE(Designer.FindDialog->isVisible());
    Designer.FindDialog->FindEdit->clear();
    QTest::keyClicks(Designer.FindDialog->FindEdit, "main");
    QTest::mouseClick(Designer.FindDialog->FindButton, Qt::LeftButton);
    EXPECT_FALSE(Designer.FindDialog->isVisible());
    // The selection shows the text as the script spells it, "Main", though "main" was typed.
    EXPECT_EQ(Designer.ScriptEditor->selectedText(), "Main");

    // The first search left "Main" selected, so the caret goes back to the start before the next
    // one.
    Designer.ScriptEditor->setCursorPosition(0, 0);
    Designer.FindInScript(true);
    QTest::keyClicks(Designer.ReplaceDialog->FindEdit, "END");
    QTest::keyClicks(Designer.ReplaceDialog->ReplaceEdit, "Finish");
    QTest::mouseClick(Designer.ReplaceDialog->ReplaceAllButton, Qt::LeftButton);
    // Both "end;" and "end." match "END". Just the word is replaced, so the semicolon and the full
    // stop stay.
    EXPECT_TRUE(Script().endsWith("begin\r\n\r\nFinish;\r\n\r\nFinish."));
}

// Ctrl+J replaces the template name before the caret by its text, the caret at its marker.
TEST_F(ScriptPageTest, CodeTemplatesExpandAtTheCaret) {
    struct Case {
        const char* Name;
        const char* Line;
        int Caret;
    };
    const Case cases[] = {{"ifs", "if  then", 3}, {"ifb", "if  then", 3}, {"tryf", "try", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Designer.LoadScript();
        Designer.ScriptEditor->setFocus();
        Designer.ScriptEditor->setCursorPosition(8, 0);
        QTest::keyClicks(Designer.ScriptEditor, c.Name);
        QTest::keyClick(Designer.ScriptEditor, Qt::Key_J, Qt::ControlModifier);
        EXPECT_EQ(Designer.ScriptEditor->text(8).trimmed().toStdString(), c.Line);
        int line = 0, index = 0;
        Designer.ScriptEditor->getCursorPosition(&line, &index);
        EXPECT_EQ(line * 100 + index, c.Name == std::string("tryf") ? 902 : 800 + c.Caret);
    }
    // An entry holds name, description and text, parted by asterisks; the bar in the text marks
    // where the caret goes.
    EXPECT_EQ(KXPascalTemplates()[5], "ifs * if (no begin/end) *if | then");
}

// The completion list drops down the templates whose names start with the word being typed,
// after a pause or at once on Ctrl+J; keys narrow it, choose a row and expand its template.
TEST_F(ScriptPageTest, CodeCompletionListsTheFittingTemplatesAndExpandsTheChosenOne) {
    TKXSynEditor* editor = Designer.ScriptEditor;
    QTreeWidget* list = editor->CompletionList();
    const auto names = [list] {
        QStringList result;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            result << list->topLevelItem(i)->text(0);
        return result;
    };
    // Takes the frame off at top and bottom and divides by a row height of 13 pixels to get the
    // number of rows that fit.
    const auto rowsHigh = [list] { return (list->height() - 2 * list->frameWidth()) / 13; };
    editor->setFocus();
    editor->setCursorPosition(8, 0);
    QTest::keyClicks(editor, "if");
    EXPECT_FALSE(list->isVisible()) << "not before the pause";
    // Polls in steps of 50 ms for up to 5 seconds. qWait keeps the event loop running, without
    // which the delayed list could not appear.
    for (int waited = 0; !list->isVisible() && waited < 5000; waited += 50)
        QTest::qWait(50);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(names(), (QStringList{"ifeb", "ife", "ifb", "ifs"}));
    EXPECT_EQ(list->topLevelItem(1)->text(1), "if then (no begin/end) else (no begin/end)");
    EXPECT_EQ(rowsHigh(), 4);
    EXPECT_GE(list->y(), editor->viewport()->mapToGlobal(QPoint(0, 0)).y());
    Designer.grab().save("editors_code_completion_script.png");
    list->grab().save("editors_code_completion.png");
    // The keys go to the editor, not to the list: "e" makes the word "ife", which leaves two rows,
    // Down moves to the second and Return expands it.
    QTest::keyClick(editor, Qt::Key_E);
    EXPECT_EQ(names(), (QStringList{"ifeb", "ife"}));
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(editor->text(8).toStdString(), "if  then\r\n");
    EXPECT_EQ(editor->text(9).toStdString(), "\r\n");
    EXPECT_EQ(editor->text(10).toStdString(), "else\r\n");
    int line = 0, index = 0;
    editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line * 100 + index, 803);

    // Ctrl+J on no word lists every template, 8 rows at a time; Page Down and Tab choose.
    Designer.LoadScript();
    editor->setCursorPosition(8, 0);
    // The caret stands on an empty line, so there is no word to filter by.
    QTest::keyClick(editor, Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->topLevelItemCount(), 22);
    EXPECT_EQ(rowsHigh(), 8);
    QTest::keyClick(editor, Qt::Key_PageDown);
    EXPECT_EQ(list->currentItem()->text(0), "forb");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(editor->text(8).toStdString(), "for  :=  to  do\r\n");

    // Esc and a key that ends the word close it and leave the text as typed.
    Designer.LoadScript();
    editor->setCursorPosition(8, 0);
    QTest::keyClicks(editor, "w");
    QTest::keyClick(editor, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(names(), (QStringList{"whiles", "whileb", "withs", "withb"}));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    QTest::keyClick(editor, Qt::Key_J, Qt::ControlModifier);
    // The word becomes "wx", which fits no template, so the list closes by itself; Backspace then
    // brings "w" back for the next step.
    QTest::keyClicks(editor, "x");
    EXPECT_FALSE(list->isVisible()) << "no template starts with wx";
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_J, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Space);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(editor->text(8).toStdString(), "w \r\n");

    // A read-only script offers nothing.
    Designer.LoadScript();
    editor->setReadOnly(true);
    editor->setCursorPosition(8, 0);
    QTest::keyClick(editor, Qt::Key_J, Qt::ControlModifier);
    EXPECT_FALSE(list->isVisible());
    editor->setReadOnly(false);
}

TEST_F(ScriptPageTest, SearchDialogsSpeakChinese) {
    Designer.FindInScript(true);
    TKXScriptSearchDialog* dialog = Designer.ReplaceDialog;
    QStringList texts{dialog->windowTitle(), dialog->MatchCaseBox->text(), dialog->FindButton->text(),
                      dialog->ReplaceButton->text(), dialog->ReplaceAllButton->text(),
                      dialog->findChild<QPushButton*>("Close")->text()};
    EXPECT_EQ(texts.join(' '), QString::fromUtf8("替换 区分大小写 查找下一个 替换 替换所有的 关闭"));
    dialog->grab().save("editors_replace_dialog.png");
    dialog->hide();
    Designer.FindInScript(false);
    EXPECT_EQ(Designer.FindDialog->windowTitle(), QString::fromUtf8("查找"));
    Designer.FindDialog->hide();
}

TEST_F(ScriptPageTest, InsertFieldsSplitStaysWithinItsBounds) {
    TKXInsFieldsForm window(&Designer);
    window.setFloating(true);
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SetSplitPos(60);
    const int split = window.GetSplitPos();
    EXPECT_EQ(split, 60);
    // Positions too near either edge are ignored, not moved to the nearest allowed one, so the
    // split stays at 60 throughout.
    for (int refused : {5, 10, window.Splitter->width() - 50})
        window.SetSplitPos(refused);
    EXPECT_EQ(window.GetSplitPos(), split);
}

} // namespace
