// The band designer window opened on a stored layout and driven with real mouse and key events:
// its tabs and pages, selection, the modal run's result, and undo and redo of moves,
// insertions and deletions, compared through the saved layout.
#include "band_designer_support.h"
#include "core/engine/startup.h"
#include "core/expr/text_tables.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/report/report.h"
#include "core/storage/end_pages.h"
#include "designer/band/designer_component.h"
#include "designer/band/designer_window.h"
#include "designer/contract/dialog_design_form.h"
#include "designer/controls/tab_control.h"
#include "designer/insp/insp_form.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/insert_fields.h"
#include "designer/workarea/palette.h"
#include "designer/workarea/work_space.h"
#include "output/controls/toolbar_controls.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "support/band_designer_driver.h"

#include "support/report_bytes.h"
#include <algorithm>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

namespace {

// Makes a 120 by 24 memo holding one line of text and ties it to the page. The caller gets a plain
// pointer for further setup, as SetUp does for the frame of Memo1, and does not delete it. The
// fixed size decides where the tests click: a memo at 20, 20 spans 20 to 140 across and 20 to 44
// down.
TKXMemoView* AddMemo(TKXCustomPage& page, const char* name, int x, int y, const char* text) {
    auto* memo = new TKXMemoView;
    memo->SetParentPage(&page);
    memo->SetName(name);
    memo->SetspBounds(x, y, 120, 24);
    memo->Memo().Add(text);
    return memo;
}

// Each object's own record by name: what a deletion undone must bring back, whatever the order.
std::map<std::string, QByteArray> Records(TKXCustomPage& page) {
    // Keyed by name, so two objects sharing a name would collapse into one entry. The tests that
    // compare these maps rely on the distinct names given in SetUp.
    std::map<std::string, QByteArray> records;
    for (TKXView* view : page.ViewObjects()) {
        // A fresh stream for each object keeps its bytes apart from its neighbours', so a change
        // in page order does not show in the comparison.
        TMemoryStream stream;
        view->SaveToStream(stream);
        records[view->Name()] = QByteArray::fromStdString(StreamBytes(stream));
    }
    return records;
}

// Takes the tab's position, not the page's index. With the script tab in front, page n stands at
// tab n + 1, so tab 2 is page index 1; while a prepared page is edited there is no script tab and
// the two numbers agree.
void ClickTab(TKXDesignerForm& form, int tab) {
    MouseClickAt(form.PageTabs, form.PageTabs->tabRect(tab).center());
}

// Sends the key to the window itself rather than to the work area. Ctrl is held unless the caller
// says otherwise, so a bare Key_Z is undo, and the deletion test in fact sends Ctrl+Delete.
void Key(TKXDesignerForm& form, int key, Qt::KeyboardModifiers keys = Qt::ControlModifier) {
    QTest::keyClick(&form, Qt::Key(key), keys);
}

QString StatusText(TKXDesignerForm& form) {
    return form.StatusBar1->findChild<QLabel*>("StatusPanel2")->text();
}

// Gives each test a report read from a file with three pages: Page1 with Memo1, MasterData1, Memo2
// and Memo3, Page2 with Memo4, and the dialog page Form1. Object counts, tab numbers and click
// positions in the tests depend on this layout, so a change here must be carried through them.
class BandDesignerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXClassStartup();
        // The designer class is a process-wide variable. It is saved before the registration below
        // replaces it, so that TearDown can put the earlier value back.
        FPrevious = KXDesignerClass;
        KXRegisterBandDesigner();
        Report.DesignerClass = KXDesignerClass;
        // The layout is stored in a file and read back, as the designer meets it.
        TKXReport stored;
        stored.NewReport();
        TKXReportPage* first = stored.Pages().AddReportPage();
        first->SetName("Page1");
        TKXMemoView* title = AddMemo(*first, "Memo1", 20, 20, "Title");
        // The selection test reads this frame back from the toolbar: the left frame button must be
        // down and the top one up.
        title->LeftFrame().Visible = true;
        auto* band = new TKXBandMasterData;
        band->SetParentPage(first);
        band->SetName("MasterData1");
        // The band covers 120 to 180 down, and Memo2 and Memo3 stand inside it from 130 to 154.
        // That leaves a strip below the memos, and a gap between them from 140 to 200 across,
        // where a click reaches the band itself.
        band->SetspBounds(0, 120, 600, 60);
        AddMemo(*first, "Memo2", 20, 130, "[Books.\"title\"]");
        AddMemo(*first, "Memo3", 200, 130, "[Books.\"isbn\"]");
        TKXReportPage* second = stored.Pages().AddReportPage();
        second->SetName("Page2");
        AddMemo(*second, "Memo4", 40, 40, "Second page");
        // A dialog page adds a tab whose work area is a form, not a band page, which the tab test
        // needs to see the ruler and zoom box switched off.
        stored.Pages().AddDialogPage()->SetName("Form1");
        // The file's name matters beyond storage: the window title and the save question both show
        // it, and tests compare those texts.
        const QString file = FFolder.filePath("books.kxf");
        stored.SaveToFile(cp936::FromUnicode(file));
        Report.LoadFromFile(cp936::FromUnicode(file));
    }
    void TearDown() override {
        // Answers left over from a test that stopped early would otherwise be given to the dialogs
        // of the next one.
        ClearModalAnswers();
        KXDesignerClass = FPrevious;
    }

    // The window as the report's entry points open it, without a modal run.
    std::unique_ptr<TKXDesignerForm> Open(bool editPrepared = false) {
        auto form = ShowBandDesigner(Report, editPrepared);
        FOpen.push_back(form.get());
        return form;
    }
    void Close(std::unique_ptr<TKXDesignerForm>& form) { CloseBandDesigner(Report, form); }
    TKXView* Object(const char* name) { return Report.FindObject(name); }
    // Looks the object up by name at each call, so it reads whichever object bears the name now,
    // also after an undo or redo. The value is in work-area pixels, the same unit as the drags it
    // is compared with.
    int Left(const char* name) { return Object(name)->GetZoomedCoord(kxciLeft); }

    // Declared before Report, so it is destroyed after it, and the folder with the stored layout
    // outlasts the report loaded from there.
    QTemporaryDir FFolder;
    TKXReport Report;
    const TClassInfo* FPrevious = nullptr;
    std::vector<TKXDesignerForm*> FOpen;
};

// Walks through the tabs in the order Page2, Form1, script, Page1, checking at each stop which
// editor is visible. CurPage counts pages without the script tab, so it stays one behind the tab
// index.
TEST_F(BandDesignerTest, OpensOnTheStoredLayoutAndSwitchesPagesByTab) {
    auto form = Open();
    QStringList tabs;
    for (int i = 0; i < form->PageTabs->count(); ++i)
        tabs << form->PageTabs->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"脚本", "Page1", "Page2", "Form1"}));
    EXPECT_EQ(form->PageTabs->currentIndex(), 1);
    EXPECT_EQ(form->windowTitle(), "设计器 - books.kxf");
    EXPECT_FALSE(form->GetModified());

    ClickTab(*form, 2);
    EXPECT_EQ(form->CurPage, 1);
    EXPECT_EQ(form->Page, Report.Pages().Pages(1));
    EXPECT_EQ(form->Area()->Objects().size(), 1u);
    EXPECT_TRUE(form->pnlHorizontalRuler->isVisible());

    ClickTab(*form, 3);
    EXPECT_EQ(form->CurPage, 2);
    ASSERT_NE(form->DialogForm(), nullptr);
    EXPECT_TRUE(form->DialogForm()->isVisible());
    EXPECT_FALSE(form->pnlHorizontalRuler->isVisible());
    EXPECT_FALSE(form->ZoomCombo->isEnabled());

    ClickTab(*form, 0);
    EXPECT_TRUE(form->ScriptEditor->isVisible());
    // Going from the dialog page to the script merely hides the dialog form. It is gone once a
    // report page is chosen, as the null check after the next tab click shows.
    EXPECT_FALSE(form->DialogForm()->isVisible());
    EXPECT_TRUE(form->ScriptEditor->text().startsWith("unit Report;"));

    ClickTab(*form, 1);
    EXPECT_EQ(form->CurPage, 0);
    EXPECT_EQ(form->DialogForm(), nullptr);
    EXPECT_TRUE(form->ZoomCombo->isEnabled());
    // Looking through the tabs must not count as a change, or closing would ask to save an
    // untouched report.
    EXPECT_FALSE(form->GetModified());
    Close(form);
}

// A prepared page being edited has no script tab and shows the prepared-page toolbar.
TEST_F(BandDesignerTest, EditingAPreparedPageShowsNoScriptTab) {
    auto form = Open(true);
    // With no script tab in front, tab 0 is already the first page, and the three tabs are Page1,
    // Page2 and Form1.
    EXPECT_EQ(form->PageTabs->tabText(0), "Page1");
    EXPECT_EQ(form->PageTabs->count(), 3);
    EXPECT_TRUE(form->ToolbarModifyPrepared->isVisible());
    ClickTab(*form, 1);
    EXPECT_EQ(form->CurPage, 1);
    EXPECT_FALSE(form->ScriptEditor->isVisible());
    Close(form);
}

// Values outside the range are ignored, not clamped to the nearest limit. The cases share one
// component and depend on their order: 9 is stored, then 10 and -1 both leave that 9 in place, and
// a clamped -1 would have given 0.
TEST(BandDesignerComponentTest, TheRecentFileCountTakesOnlyZeroToNine) {
    TKXDesigner component;
    // Constructing the component is enough to make it the current one, which is how tests below
    // set options and handlers without passing it to the window.
    EXPECT_EQ(KXDesignerComponent, &component);
    for (const auto& [value, kept] : std::vector<std::pair<int, int>>{{9, 9}, {10, 9}, {-1, 9}, {0, 0}}) {
        component.SetOpenFileCount(value);
        EXPECT_EQ(component.OpenFileCount(), kept) << value;
    }
}

// One selected object shows in the inspector, the status bar and the toolbars; two clear the
// font and frames; none shows the page in the inspector.
TEST_F(BandDesignerTest, SelectingWithTheMouseShowsTheObjectInInspectorStatusAndToolbars) {
    auto form = Open();
    TKXWorkSpace* area = form->Area();
    ASSERT_TRUE(form->InspForm);
    TELPropertyInspector* inspected = form->InspForm->Grid();
    // Nothing is selected yet, so the one inspected object is the page.
    ASSERT_EQ(inspected->ObjectCount(), 1);
    EXPECT_EQ(inspected->Objects(0), Report.Pages().Pages(0));
    MouseClickAt(area, ViewCenter(Object("Memo1")));
    EXPECT_EQ(form->SelNum, 1);
    ASSERT_EQ(inspected->ObjectCount(), 1);
    EXPECT_EQ(inspected->Objects(0), Object("Memo1"));
    EXPECT_EQ(StatusText(*form), "Memo1: Title");
    EXPECT_TRUE(form->Button("btnFrameLeft")->isChecked());
    EXPECT_FALSE(form->Button("btnFrameTop")->isChecked());

    // The band starts at 120, so this clicks at 160, 170: below the memos, which end at 154, and
    // within the band, which ends at 180.
    MouseClickAt(area, {160, Object("MasterData1")->GetZoomedCoord(kxciTop) + 50});
    EXPECT_EQ(StatusText(*form),
              "MasterData1: " + cp936::ToUnicode(KXTextTables().BandTypeNames[kxbtMasterData]));

    MouseClickAt(area, ViewCenter(Object("Memo2")));
    MouseClickAt(area, ViewCenter(Object("Memo1")), Qt::ShiftModifier);
    EXPECT_EQ(form->SelNum, 2);
    ASSERT_EQ(inspected->ObjectCount(), 2);
    // Memo2 was clicked first and so comes first here, although Memo1 stands before it on the
    // page.
    EXPECT_EQ(inspected->Objects(0), Object("Memo2"));
    EXPECT_EQ(StatusText(*form), "");
    EXPECT_FALSE(form->Button("btnFrameLeft")->isChecked());
    EXPECT_EQ(form->FrameWidthCombo->currentText(), "1");
    EXPECT_EQ(form->FontSizeCombo->currentText(), "");
    Close(form);
}

// Typing a value into the inspector's row: a change is recorded for undo; an object whose
// restrictions forbid changes keeps its value.
TEST_F(BandDesignerTest, TheInspectorChangesOnlyUnrestrictedObjects) {
    struct Case {
        const char* Object;
        bool Restricted;
        int Left;
    };
    // Both cases type 260. The restricted Memo1 must stay at its stored 20, while Memo3 goes from
    // 200 to 260.
    for (const Case& c : {Case{"Memo1", true, 20}, Case{"Memo3", false, 260}}) {
        SCOPED_TRACE(c.Object);
        // Restrictions is a set of bits, with the kxrt value as the bit's position. The assignment
        // replaces the whole set, so the second case runs with no restriction at all.
        Object(c.Object)->Restrictions = c.Restricted ? uint8_t(1 << kxrtDontModify) : uint8_t(0);
        auto form = Open();
        const int before = Left(c.Object);
        MouseClickAt(form->Area(), ViewCenter(Object(c.Object)));
        TELPropertyInspector& grid = *form->InspForm->Grid();
        TELPropsPageItem* row = grid.FindRow("Left");
        ASSERT_NE(row, nullptr);
        const QRect name = grid.NameRect(row->RowIndex);
        // Clicking the name cell makes this row the current one, so that the inplace editor
        // fetched next belongs to it.
        QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(name.right() - 8, name.center().y()));
        QLineEdit* edit = grid.InplaceLineEdit();
        QTest::mouseClick(edit, Qt::LeftButton);
        // The old value is cleared first, since the typed digits would otherwise be added to it.
        // Return then commits the text.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, "260");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(Left(c.Object), c.Left);
        EXPECT_EQ(form->GetModified(), !c.Restricted);
        if (!c.Restricted) {
            // The inspector's change is one undo step, so a single click takes Memo3 from 260 back
            // to 200.
            form->Button("btnUndo")->click();
            EXPECT_EQ(Left(c.Object), before);
        }
        Close(form);
    }
}

// Compares the whole saved layout, so an undo that restored the position but disturbed anything
// else stored would fail. A drag counts as one step although the mouse moves twice during it: one
// Ctrl+Z empties the undo history.
TEST_F(BandDesignerTest, AMoveIsUndoneAndRedoneByKeys) {
    auto form = Open();
    const QByteArray before = LayoutBytes(Report);
    const int left = Left("Memo1");
    // Both points are worked out before the drag begins, so the target does not shift along with
    // the memo.
    MouseDrag(form->Area(), ViewCenter(Object("Memo1")), ViewCenter(Object("Memo1")) + QPoint(40, 16));
    EXPECT_EQ(Left("Memo1"), left + 40);
    EXPECT_TRUE(form->GetModified());
    EXPECT_TRUE(form->Button("btnUndo")->isEnabled());
    const QByteArray moved = LayoutBytes(Report);

    Key(*form, Qt::Key_Z);
    EXPECT_EQ(LayoutBytes(Report), before);
    EXPECT_FALSE(form->Button("btnUndo")->isEnabled());
    EXPECT_TRUE(form->Button("btnRedo")->isEnabled());

    Key(*form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(LayoutBytes(Report), moved);
    EXPECT_FALSE(form->Button("btnRedo")->isEnabled());
    Close(form);
}

// The object drawn with the palette's memo tool is last on the page, so the whole layout
// comes back byte for byte: its name, identity and properties included.
TEST_F(BandDesignerTest, AnInsertionUndoneAndRedoneKeepsTheObject) {
    auto form = Open();
    const QByteArray before = LayoutBytes(Report);
    QToolButton* memoTool = form->findChild<QToolButton*>("MemoButton");
    ASSERT_NE(memoTool, nullptr);
    QTest::mouseClick(memoTool, Qt::LeftButton);
    // An empty place on Page1: to the right of Memo1, which ends at 140, and above the band, which
    // starts at 120. The press therefore starts on no existing object.
    MouseDrag(form->Area(), {300, 40}, {420, 64});
    ASSERT_EQ(Report.Pages().Pages(0)->Count(), 5);
    const QByteArray inserted = LayoutBytes(Report);

    form->Button("btnUndo")->click();
    EXPECT_EQ(Report.Pages().Pages(0)->Count(), 4);
    EXPECT_EQ(LayoutBytes(Report), before);
    form->Button("btnRedo")->click();
    EXPECT_EQ(LayoutBytes(Report), inserted);
    Close(form);
}

// Compares records by name instead of the saved layout, because the objects brought back need not
// return to their former places in the page's order.
TEST_F(BandDesignerTest, ADeletionOfThreeIsUndoneAndRedone) {
    auto form = Open();
    TKXCustomPage& page = *Report.Pages().Pages(0);
    const auto before = Records(page);
    MouseClickAt(form->Area(), ViewCenter(Object("Memo1")));
    MouseClickAt(form->Area(), ViewCenter(Object("Memo2")), Qt::ShiftModifier);
    MouseClickAt(form->Area(), ViewCenter(Object("Memo3")), Qt::ShiftModifier);
    Key(*form, Qt::Key_Delete);
    // What remains is the band. The memos lying on it were deleted alone, without taking it along.
    EXPECT_EQ(page.Count(), 1);
    const auto deleted = Records(page);

    Key(*form, Qt::Key_Z);
    EXPECT_EQ(Records(page), before);
    Key(*form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Records(page), deleted);
    Close(form);
}

// 101 moves, right and back by turns so that the object stays in view: 100 can be undone, the
// first stays.
TEST_F(BandDesignerTest, TheHistoryHoldsAHundredSteps) {
    auto form = Open();
    const int left = Left("Memo1");
    // Even turns move 4 to the right and odd turns 4 back. Over 0 to 100 that is 51 moves right
    // and 50 back, which leaves the memo 4 to the right of its start.
    for (int i = 0; i < 101; ++i)
        MouseDrag(form->Area(), ViewCenter(Object("Memo1")),
                  ViewCenter(Object("Memo1")) + QPoint(i % 2 ? -4 : 4, 0));
    ASSERT_EQ(Left("Memo1"), left + 4);
    EXPECT_EQ(form->UndoBuffer.Count(), 100);
    // One key press more than there are steps: the last finds the history empty and must do
    // nothing. The 100 steps undone cancel out in pairs, so the position ends where it was, at
    // left + 4, and it is the button and the redo count that show the undos took place.
    for (int i = 0; i < 101; ++i)
        Key(*form, Qt::Key_Z);
    EXPECT_EQ(Left("Memo1"), left + 4);
    EXPECT_FALSE(form->Button("btnUndo")->isEnabled());
    EXPECT_EQ(form->RedoBuffer.Count(), 100);
    Close(form);
}

// The second drag touches another object than the undone one, which shows that redo is emptied by
// any new recorded change on the page and not just by one to the same object.
TEST_F(BandDesignerTest, ANewChangeAfterUndoEmptiesRedo) {
    auto form = Open();
    MouseDrag(form->Area(), ViewCenter(Object("Memo1")), ViewCenter(Object("Memo1")) + QPoint(20, 0));
    Key(*form, Qt::Key_Z);
    EXPECT_TRUE(form->Button("btnRedo")->isEnabled());
    MouseDrag(form->Area(), ViewCenter(Object("Memo3")), ViewCenter(Object("Memo3")) + QPoint(0, 8));
    EXPECT_EQ(form->RedoBuffer.Count(), 0);
    EXPECT_FALSE(form->Button("btnRedo")->isEnabled());
    Close(form);
}

// Switching off undo affects the history alone: the move still takes effect and still marks the
// report as modified. The component is declared before the window and set before it opens, so the
// option holds for the window's whole life.
TEST_F(BandDesignerTest, WithUndoSwitchedOffNothingIsRecorded) {
    TKXDesigner component;
    component.UseUndoRedo = false;
    auto form = Open();
    const int left = Left("Memo1");
    MouseDrag(form->Area(), ViewCenter(Object("Memo1")), ViewCenter(Object("Memo1")) + QPoint(20, 0));
    EXPECT_TRUE(form->GetModified());
    EXPECT_EQ(form->UndoBuffer.Count(), 0);
    EXPECT_FALSE(form->Button("btnUndo")->isEnabled());
    Key(*form, Qt::Key_Z);
    EXPECT_EQ(Left("Memo1"), left + 20);
    Close(form);
}

// A step waits for the page it was recorded on.
TEST_F(BandDesignerTest, UndoActsOnlyOnTheStepsPage) {
    auto form = Open();
    const int left = Left("Memo1");
    MouseDrag(form->Area(), ViewCenter(Object("Memo1")), ViewCenter(Object("Memo1")) + QPoint(20, 0));
    // Tab 2 is Page2. Ctrl+Z pressed there must neither move Memo1 nor use up the step, so the
    // count stays at 1 and the same key works once Page1 is shown again.
    ClickTab(*form, 2);
    Key(*form, Qt::Key_Z);
    EXPECT_EQ(Left("Memo1"), left + 20);
    EXPECT_EQ(form->UndoBuffer.Count(), 1);
    ClickTab(*form, 1);
    Key(*form, Qt::Key_Z);
    EXPECT_EQ(Left("Memo1"), left);
    Close(form);
}

// The report's design command runs the window modally; it answers true when the window closed
// with OK: Exit without a change, or after a save.
TEST_F(BandDesignerTest, TheModalRunEndsWithItsResult) {
    struct Case {
        const char* Name;
        bool Change;
        TModalResult Answer; // to the save question
        bool Expected;
        int Saves;
    };
    // The last column counts calls of the save handler. Answering No also closes the window, but
    // the run then gives false, the same as if the design had been given up.
    const Case cases[] = {
        {"unchanged", false, mrNone, true, 0},
        {"changed, not saved", true, mrNo, false, 0},
        {"changed and saved", true, mrYes, true, 1},
    };
    TKXDesigner component;
    int saves = 0;
    // Takes the place of the save to a file. Setting saved tells the designer that the save
    // succeeded, which lets the third case close with OK.
    component.OnSaveReport = [&](TKXReport*, AnsiString&, bool, bool& saved) {
        ++saves;
        saved = true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        saves = 0;
        QString question;
        // An answer is queued just for the cases that should raise the question. One queued for
        // the unchanged report would stay pending and fail the check at the end of the loop.
        if (c.Answer != mrNone)
            PushModalAnswer([&, answer = c.Answer](QDialog& box) {
                question = box.findChild<QLabel*>("qt_msgbox_label")->text();
                return answer;
            });
        // Must be set up before DesignReport, which does not return until the window closes: the
        // clicks have to come from inside the modal run. The result is kept in a variable so that
        // it lives through that call.
        const auto driver = WhenBandDesignerShows([&](TKXDesignerForm& form) {
            if (c.Change) {
                TKXView* memo = Report.FindObject("Memo4");
                // Memo4 lies on Page2, so that page has to be shown before the work area can take
                // the drag.
                ClickTab(form, 2);
                MouseDrag(form.Area(), ViewCenter(memo), ViewCenter(memo) + QPoint(8, 0));
            }
            form.Button("btnExit")->click();
        });
        EXPECT_EQ(Report.DesignReport(), c.Expected);
        EXPECT_EQ(saves, c.Saves);
        if (c.Answer != mrNone) EXPECT_EQ(question, "保存变动 到 books.kxf?");
        EXPECT_EQ(PendingModalAnswers(), 0);
    }
}

// Cancel to the save question keeps the window open.
TEST_F(BandDesignerTest, CancellingTheSaveQuestionKeepsTheWindowOpen) {
    bool stillOpen = false;
    // Answers are used in the order they are queued: Cancel meets the first Exit, and No the
    // second.
    PushModalAnswer([](QDialog&) { return mrCancel; });
    PushModalAnswer([](QDialog&) { return mrNo; });
    const auto driver = WhenBandDesignerShows([&](TKXDesignerForm& form) {
        MouseDrag(form.Area(), ViewCenter(Report.FindObject("Memo1")),
                  ViewCenter(Report.FindObject("Memo1")) + QPoint(8, 0));
        form.Button("btnExit")->click();
        stillOpen = form.isVisible();
        // The second Exit, answered No, ends the modal run. Without it DesignReport would not
        // return.
        form.Button("btnExit")->click();
    });
    EXPECT_FALSE(Report.DesignReport());
    EXPECT_TRUE(stillOpen);
}

// The toolbars stand in the rows and order they are docked in; the prepared-page toolbar shows
// only while a prepared page is edited.
TEST_F(BandDesignerTest, TheToolbarsStandInTheirRows) {
    auto form = Open();
    // Rows by their top, and each row's toolbars from left to right.
    const std::vector<std::vector<TToolbar97*>> rows = {
        {form->ToolbarStandard},
        {form->ToolbarEdit, form->ToolBarAddinTools},
        {form->ToolbarBorder, form->ToolbarAlign, form->ToolbarSize}};
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < rows[r].size(); ++i) {
            TToolbar97* bar = rows[r][i];
            SCOPED_TRACE(bar->objectName().toStdString());
            EXPECT_TRUE(bar->isVisible());
            EXPECT_EQ(bar->y(), rows[r][0]->y());
            if (r > 0) EXPECT_GT(bar->y(), rows[r - 1][0]->y());
            if (i > 0) EXPECT_GT(bar->x(), rows[r][i - 1]->x());
        }
    EXPECT_FALSE(form->ToolbarModifyPrepared->isVisible());
    // A separator closes each group of buttons: Save ends the file group.
    const QList<QAction*> standard = form->ToolbarStandard->actions();
    // Toolbar buttons are reached through their actions, since a separator exists as an action in
    // the same list. The button's action is found by its widget, and the next action is then
    // checked.
    const auto save = std::find_if(standard.begin(), standard.end(), [&](QAction* a) {
        return form->ToolbarStandard->widgetForAction(a) == form->Button("btnFileSave");
    });
    ASSERT_NE(save, standard.end());
    ASSERT_NE(save + 1, standard.end());
    EXPECT_TRUE((*(save + 1))->isSeparator());
    EXPECT_EQ(form->Button("btnUndo")->toolTip(), "取消最后一次操作");
    EXPECT_EQ(form->MenuItem("padRedo")->shortcut(), QKeySequence("Ctrl+Shift+Z"));
    // With KX_SHOTS naming a folder, pictures of the page and script views are saved there for
    // viewing by eye. When it is unset or empty this part is skipped, and no check depends on it.
    const QString shots = qEnvironmentVariable("KX_SHOTS");
    if (!shots.isEmpty()) {
        MouseClickAt(form->Area(), ViewCenter(Object("Memo1")));
        form->grab().save(shots + "/band-designer-page.png");
        ClickTab(*form, 0);
        form->grab().save(shots + "/band-designer-script.png");
    }
    Close(form);
}

} // namespace

namespace {

// The left edge of the first object of prepared page `index`, decoded.
int32_t PreparedLeft(TKXReport& report, int index) {
    TKXEndPage& page = *report.EndPages().Pages(index);
    // Builds the objects from the page's stored stream, so the value shows what was written back,
    // not what was merely moved on screen. The number is copied out before FreeObjects releases
    // them.
    page.StreamToObjects(false);
    const int32_t left = page.DecodedPage()->ViewObjects().front()->mmLeft;
    page.FreeObjects();
    return left;
}

// The prepared-page toolbar moves between the built pages: a changed page is written back on
// Yes and dropped on No, a typed page number is limited to the pages there are, and text that
// is no number puts the shown page's number back.
TEST(BandDesignerPreparedPages, TheToolbarMovesBetweenBuiltPages) {
    KXClassStartup();
    const TClassInfo* previous = KXDesignerClass;
    KXRegisterBandDesigner();
    TKXReport report;
    report.DesignerClass = KXDesignerClass;
    // Each template page has a single memo, so each built page has one object whose text tells
    // which page it is.
    for (const char* text : {"P1", "P2", "P3"})
        AddMemo(*report.Pages().AddReportPage(), "", 40, 40, text);
    ASSERT_TRUE(report.PrepareReport());
    ASSERT_EQ(report.EndPages().Count(), 3);
    const int32_t left0 = PreparedLeft(report, 0), left2 = PreparedLeft(report, 2);
    // Cleared after the build so that the check at the end proves the edit itself set it.
    report.Modified = false;

    QStringList questions;
    // The first question, on leaving page 1, gets Yes; the second, on leaving page 3, gets No.
    for (TModalResult answer : {mrYes, mrNo})
        PushModalAnswer([&, answer](QDialog& box) {
            questions << box.findChild<QLabel*>("qt_msgbox_label")->text();
            return answer;
        });
    std::vector<std::pair<int, QString>> shown;
    const auto driver = WhenBandDesignerShows([&](TKXDesignerForm& form) {
        auto* number = form.findChild<QLineEdit*>("edtPageNumber");
        // Records where the window stands: the index counts from 0 and the number box from 1. The
        // memo's text must agree as well, so index 2 goes with 3 in the box and P3 on the page.
        // The text is trimmed before it is compared.
        const auto note = [&] {
            shown.emplace_back(form.PreparedPageIndex, number->text());
            EXPECT_EQ(QString::fromStdString(form.Page->ViewObjects().front()->Memo().Text()).trimmed(),
                      QString("P%1").arg(form.PreparedPageIndex + 1));
        };
        const auto nudge = [&] {
            TKXView* memo = form.Page->ViewObjects().front();
            MouseDrag(form.Area(), ViewCenter(memo), ViewCenter(memo) + QPoint(8, 0));
            EXPECT_TRUE(form.GetModified());
        };
        note();
        nudge();
        form.Button("btnLastPage")->click(); // Yes: page 1 keeps its move
        note();
        EXPECT_FALSE(form.GetModified());
        nudge();
        number->clear();
        QTest::keyClicks(number, "1");
        QTest::keyClick(number, Qt::Key_Return); // No: page 3 drops its move
        note();
        // Prior on the first page must leave the index at 0. The following Next then gives index
        // 1, which is what the next note records; had Prior wrapped round, it would be another
        // page.
        form.Button("btnPriorPage")->click(); // already the first: stays
        form.Button("btnNextPage")->click();
        note();
        number->clear();
        // There are three pages, so 99 is limited to 3 and index 2 is shown.
        QTest::keyClicks(number, "99");
        QTest::keyClick(number, Qt::Key_Return);
        note();
        // Set directly instead of typed, so the text reaches the box whatever keys it accepts.
        // Return must then restore 3 and stay on the page.
        number->setText("x");
        QTest::keyClick(number, Qt::Key_Return);
        note();
        form.Button("btnExit")->click();
    });
    // Runs the window modally from index 0 and returns after the Exit click, so the checks below
    // see the finished edit.
    report.EditPreparedPage(0);
    KXDesignerClass = previous;

    const std::vector<std::pair<int, QString>> expected = {{0, "1"}, {2, "3"}, {0, "1"},
                                                           {1, "2"}, {2, "3"}, {2, "3"}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(questions, QStringList({"保存变动?", "保存变动?"}));
    // Page 1 was saved with its move to the right and so lies further right than before. Page 3
    // was left with No and must match its old position exactly.
    EXPECT_GT(PreparedLeft(report, 0), left0);
    EXPECT_EQ(PreparedLeft(report, 2), left2);
    EXPECT_TRUE(report.Modified);
    EXPECT_FALSE(report.Built);
    EXPECT_EQ(PendingModalAnswers(), 0);
}

// While a prepared page is edited, the Toolbars menu's insert-fields item does nothing: the window
// stays hidden, its button up and the item unchecked.
TEST(BandDesignerPreparedPages, TheInsertFieldsItemIsBarred) {
    KXClassStartup();
    const TClassInfo* previous = KXDesignerClass;
    KXRegisterBandDesigner();
    TKXReport report;
    report.DesignerClass = KXDesignerClass;
    AddMemo(*report.Pages().AddReportPage(), "", 40, 40, "P1");
    ASSERT_TRUE(report.PrepareReport());
    const auto driver = WhenBandDesignerShows([&](TKXDesignerForm& form) {
        ASSERT_TRUE(form.EditPreparedMode);
        QAction* item = form.MenuItem("Pan9");
        // Clicked twice, since a hidden toggle could leave the first click without visible effect
        // and show the window on the second.
        for (int click = 0; click < 2; ++click) {
            SCOPED_TRACE(click);
            // The menu is opened afresh for each click, and the item is checked for its unticked
            // state before it is clicked again.
            QMenu* menu = OpenBandDesignerMenu(form, {"barTools", "padSetToolbar"});
            ASSERT_NE(menu, nullptr);
            EXPECT_FALSE(item->isChecked());
            ClickMenuItem(*menu, item);
            EXPECT_FALSE(form.InsFieldsForm->isVisible());
            EXPECT_FALSE(form.Button("btnInsertFields")->isChecked());
        }
        form.Button("btnExit")->click();
    });
    report.EditPreparedPage(0);
    KXDesignerClass = previous;
}

} // namespace
