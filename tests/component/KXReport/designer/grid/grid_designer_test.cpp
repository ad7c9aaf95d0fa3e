// The grid designer window: opening, selection of cells and bands, the enabling routine, the
// context menus and undo and redo, driven with the mouse and keys.
#include "grid_designer_support.h"

#include <QMessageBox>

#include "core/base/resource_manager.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/storage/end_pages.h"
#include "designer/controls/tab_control.h"
#include "designer/insp/insp_form.h"
#include "output/controls/spin_edit.h"
#include "output/controls/toolbar_controls.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <set>

namespace {

void ClickButton(QToolBar* toolbar, QAction* action) {
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
    ASSERT_NE(button, nullptr) << action->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

std::set<std::string> Enabled(const TKXGridReportDesignerForm& form, const std::set<std::string>& names) {
    std::set<std::string> result;
    for (const std::string& name : names)
        if (form.Action(name)->isEnabled()) result.insert(name);
    return result;
}

TEST_F(GridDesignerTest, TheReportOpensTheWindowModallyOnItsFirstGridPage) {
    Close();
    const QString shot = QDir::temp().filePath("grid_designer.png");
    int tabs = 0;
    bool gridShown = false;
    TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
        tabs = form.PageTabs->count();
        gridShown = form.Grid() && form.Grid()->isVisible();
        form.Grid()->Cells(2, 2)->SetText("Merged");
        form.grab().save(shot);
        form.Action("Exit")->trigger();
    };
    EXPECT_TRUE(Report->DesignReport());
    TKXGridReportDesignerForm::OnShownHook = nullptr;
    EXPECT_EQ(tabs, 2);
    EXPECT_TRUE(gridShown);
    EXPECT_TRUE(QFile::exists(shot));
}

// Designing from the preview: a cell's text retyped in the window (in the cell-edit box, or in
// the cell itself, whose editor is still open when the window closes) and Yes to the close
// question keep the edit in the report, which the caller finds modified.
TEST_F(GridDesignerTest, DesigningFromThePreviewKeepsTheEditOnYes) {
    Close();
    for (const bool inCell : {false, true}) {
        SCOPED_TRACE(inCell ? "typed in the cell" : "typed in the cell-edit box");
        auto& page = dynamic_cast<TKXGridReportPage&>(*Report->Pages().Pages(0));
        page.Grid().Cells(4, 5)->SetText("Before");
        Report->Modified = false;
        // Designing from a preview: the report has been built.
        ASSERT_TRUE(Report->PrepareReport());
        std::string question;
        TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
            TKXGridEx& grid = *form.Grid();
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.GetCellRect(4, 5).center());
            if (inCell) {
                for (const char c : std::string("After")) {
                    QWidget* focused = QApplication::focusWidget();
                    QTest::keyClick(focused ? focused : &grid, c);
                }
            } else {
                form.CellTextEdit->selectAll();
                QTest::keyClicks(form.CellTextEdit, "After");
                QTest::keyClick(form.CellTextEdit, Qt::Key_Return);
            }
            PushModalAnswer([&](QDialog& dialog) {
                if (auto* box = qobject_cast<QMessageBox*>(&dialog)) question = box->text().toStdString();
                return TModalResult(mrYes);
            });
            form.Action("Exit")->trigger();
        };
        EXPECT_TRUE(Report->DesignFromPreview());
        TKXGridReportDesignerForm::OnShownHook = nullptr;
        EXPECT_EQ(question, cp936::ToUtf8(KXLoadText(47306)) + "?");
        ASSERT_EQ(Report->Pages().Count(), 1);
        auto* designed = dynamic_cast<TKXGridReportPage*>(Report->Pages().Pages(0));
        ASSERT_NE(designed, nullptr);
        // The cell's editor adds what is typed to the text it starts with.
        EXPECT_EQ(designed->Grid().Cells(4, 5)->GetText(), inCell ? "BeforeAfter" : "After");
        EXPECT_TRUE(Report->Modified);
    }
}

// The same from a report of two pages: the merged cell B2:C3 of the first page retyped in the
// cell-edit box, then a cell of the second page (its tab clicked) typed into and left with its
// editor open when Exit is clicked. The report's own pages hold both edits afterwards.
TEST_F(GridDesignerTest, DesigningFromThePreviewKeepsEditsOnAMergedCellAndASecondPage) {
    Close();
    dynamic_cast<TKXGridReportPage&>(*Report->Pages().Pages(0)).Grid().Cells(2, 2)->SetText("Before");
    TKXGridEx& second = Report->AddGridPage()->Grid();
    second.SetColCount(6);
    second.SetRowCount(7);
    second.Cells(4, 5)->SetText("Before");
    Report->Modified = false;
    ASSERT_TRUE(Report->PrepareReport());
    TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
        TKXGridEx& grid = *form.Grid();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.GetCellRect(3, 3).center());
        form.CellTextEdit->selectAll();
        QTest::keyClicks(form.CellTextEdit, "After");
        QTest::keyClick(form.CellTextEdit, Qt::Key_Return);
        QTest::mouseClick(form.PageTabs, Qt::LeftButton, {}, form.PageTabs->tabRect(2).center());
        QApplication::processEvents();
        TKXGridEx& other = *form.Grid();
        QTest::mouseClick(other.viewport(), Qt::LeftButton, {}, other.GetCellRect(4, 5).center());
        QTest::keyClick(&other, Qt::Key_Delete);
        for (const char c : std::string("After")) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : &other, c);
        }
        PushModalAnswer([](QDialog&) { return TModalResult(mrYes); });
        form.Action("Exit")->trigger();
    };
    EXPECT_TRUE(Report->DesignFromPreview());
    TKXGridReportDesignerForm::OnShownHook = nullptr;
    ASSERT_EQ(Report->Pages().Count(), 2);
    auto* first = dynamic_cast<TKXGridReportPage*>(Report->Pages().Pages(0));
    auto* last = dynamic_cast<TKXGridReportPage*>(Report->Pages().Pages(1));
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->Grid().Cells(2, 2)->GetText(), "After");
    EXPECT_EQ(first->Grid().Cells(3, 3)->GetText(), "After");
    // The cell's editor adds what is typed to the text it starts with, unless Delete emptied it.
    const std::string typed = last->Grid().Cells(4, 5)->GetText();
    EXPECT_TRUE(typed == "After" || typed == "BeforeAfter") << typed;
    EXPECT_TRUE(Report->Modified);
    // What a program saves from the report object is the edited layout.
    TMemoryStream saved;
    Report->SaveToStream(saved);
    saved.SetPosition(0);
    TKXGridReport reread;
    reread.LoadFromStream(saved);
    auto* rereadFirst = dynamic_cast<TKXGridReportPage*>(reread.Pages().Pages(0));
    ASSERT_NE(rereadFirst, nullptr);
    EXPECT_EQ(rereadFirst->Grid().Cells(2, 2)->GetText(), "After");
}

// Clicking selects the owner cells of the range, each merged range once, and the inspector's
// object list (PageObjects) holds every merged range once.
TEST_F(GridDesignerTest, CellsAreSelectedOncePerMergedRange) {
    std::vector<TKXView*>& objects = *Form->PageObjects();
    EXPECT_EQ(objects.size(), size_t(5 * 6 - 3));
    Select(3, 3, 4, 4); // grows over B2:C3
    EXPECT_EQ(Grid().GetSelection(), (TKXGridRect{2, 2, 4, 4}));
    EXPECT_EQ(Form->SelNum, 6); // the range B2:C3, D2, D3, B4, C4, D4
    int selected = 0;
    for (TKXView* view : *Form->PageObjects())
        selected += view->Selected;
    EXPECT_EQ(selected, Form->SelNum);
    EXPECT_TRUE(Grid().Cells(2, 2)->View()->Selected);
    Click(5, 6);
    EXPECT_EQ(Form->SelNum, 1);
    EXPECT_EQ(Form->PositionBox->text(),
              cp936::ToUnicode(KXLoadText(45578)) + "6 " + cp936::ToUnicode(KXLoadText(45579)) + "5");
}

// The inspector shows every selected cell object; a locked one among several makes it read-only.
TEST_F(GridDesignerTest, TheInspectorFollowsTheSelection) {
    ASSERT_NE(Form->Inspector, nullptr);
    TELPropertyInspector& grid = *Form->Inspector->Grid();
    Click(4, 5);
    ASSERT_EQ(grid.ObjectCount(), 1);
    EXPECT_EQ(grid.Objects(0), Grid().Cells(4, 5)->View());
    Select(4, 5, 5, 5);
    EXPECT_EQ(grid.ObjectCount(), 2);
    EXPECT_FALSE(grid.ReadOnly());
    Grid().Cells(4, 6)->View()->Restrictions = 1 << kxrtDontModify;
    Select(4, 5, 5, 6);
    EXPECT_EQ(grid.ObjectCount(), 4);
    EXPECT_TRUE(grid.ReadOnly());
    // F11 hides and shows it.
    Key(Qt::Key_F11);
    EXPECT_FALSE(Form->Inspector->isVisible());
    Key(Qt::Key_F11);
    EXPECT_TRUE(Form->Inspector->isVisible());
}

// The enabling routine as a table: tab, restrictions and undo history decide each command.
TEST_F(GridDesignerTest, EnablingFollowsTabRestrictionsAndHistory) {
    const std::set<std::string> names = {"Find",         "AddPage",    "DeletePage", "Preview", "Save",
                                         "SaveAs",       "Dict",       "CopyPage",   "Merge",   "Bold",
                                         "Undo",         "Redo",       "Delete",     "Cut",     "PageOptions",
                                         "HeaderFooter", "InsertField"};
    struct Case {
        const char* name;
        bool scriptTab;
        TKXDesignerRestrictions restrictions;
        std::set<std::string> enabled;
    } cases[] = {
        {"grid page",
         false,
         0,
         {"AddPage", "DeletePage", "Preview", "SaveAs", "Dict", "CopyPage", "Merge", "Bold", "Cut",
          "PageOptions", "InsertField"}},
        {"script tab", true, 0, {"Find", "AddPage", "Preview", "SaveAs", "Dict", "InsertField"}},
        {"restricted",
         false,
         TKXDesignerRestrictions((1 << kxdrDontCreatePage) | (1 << kxdrDontDeletePage) |
                                 (1 << kxdrDontPreviewReport) | (1 << kxdrDontSaveReport) |
                                 (1 << kxdrDontEditVariables) | (1 << kxdrDontChangeReportOptions)),
         {"CopyPage", "Merge", "Bold", "Cut", "InsertField"}},
    };
    TKXGridReportDesigner component;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        component.DesignerRestrictions = c.restrictions;
        Form->PageTabs->setCurrentIndex(c.scriptTab ? 0 : 1);
        Form->UpdateControls();
        EXPECT_EQ(Enabled(*Form, names), c.enabled);
    }
    // A change enables Save and Undo; Undo enables Redo.
    Form->PageTabs->setCurrentIndex(1);
    component.DesignerRestrictions = 0;
    ClickButton(Form->ToolbarGrid, Action("AppendRow"));
    EXPECT_EQ(Enabled(*Form, {"Save", "Undo", "Redo"}), (std::set<std::string>{"Save", "Undo"}));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Enabled(*Form, {"Undo", "Redo"}), (std::set<std::string>{"Redo"}));
    // Header/footer follows the page's switch.
    Form->GridPage()->SetUseHeaderFooter(true);
    Click(2, 5);
    EXPECT_TRUE(Action("HeaderFooter")->isEnabled());
}

// Merging, then Undo and Redo, give back the grid block byte for byte; a new change empties Redo.
TEST_F(GridDesignerTest, MergeUndoAndRedoRestoreTheGridBlock) {
    const std::string before = Block();
    Select(2, 4, 3, 5);
    ClickButton(Form->ToolbarGrid, Action("Merge"));
    const std::string merged = Block();
    ASSERT_TRUE(Grid().Cells(3, 5)->IsMerged());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Block() == before) << "grid block differs";
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Block() == merged) << "grid block differs";
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form->Undo.Redo.Count(), 1);
    ClickButton(Form->ToolbarGrid, Action("AppendColumn"));
    EXPECT_EQ(Form->Undo.Redo.Count(), 0);
    EXPECT_FALSE(Action("Redo")->isEnabled());
}

// Letters typed into the toolbar's cell box are steps of the window's history: Ctrl+Z and
// Ctrl+Shift+Z pressed in the box, without going back to the grid, take them out and put them
// back one at a time, and the box shows the cell's text each time.
TEST_F(GridDesignerTest, UndoAndRedoPressedInTheCellBoxAreTheWindows) {
    Click(4, 5);
    QTest::mouseClick(Form->CellTextEdit, Qt::LeftButton);
    QTest::keyClicks(Form->CellTextEdit, "ab");
    ASSERT_EQ(QApplication::focusWidget(), Form->CellTextEdit);
    ASSERT_EQ(Grid().Cells(4, 5)->GetText(), "ab");
    const struct {
        Qt::KeyboardModifiers Keys;
        const char* Text;
        int UndoSteps, RedoSteps;
    } presses[] = {{Qt::ControlModifier, "a", 1, 1},
                   {Qt::ControlModifier, "", 0, 2},
                   {Qt::ControlModifier | Qt::ShiftModifier, "a", 1, 1},
                   {Qt::ControlModifier | Qt::ShiftModifier, "ab", 2, 0}};
    for (const auto& press : presses) {
        Key(Qt::Key_Z, press.Keys);
        EXPECT_EQ(QApplication::focusWidget(), Form->CellTextEdit);
        EXPECT_EQ(Grid().Cells(4, 5)->GetText(), press.Text);
        EXPECT_EQ(Form->CellTextEdit->text().toStdString(), press.Text);
        EXPECT_EQ(Form->Undo.Undo.Count(), press.UndoSteps);
        EXPECT_EQ(Form->Undo.Redo.Count(), press.RedoSteps);
    }
}

// Inserting rows through the Cell menu's dialog is one step; deleting them again is another.
TEST_F(GridDesignerTest, InsertedRowsComeOutWithOneUndo) {
    const std::string before = Block();
    Click(2, 4);
    PushModalAnswer([](QDialog& dialog) {
        auto* edit = dialog.findChild<TKXSpinEdit*>("ValueEdit");
        edit->selectAll();
        QTest::keyClicks(edit, "3");
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        return mrOk;
    });
    Action("InsertRow")->trigger();
    EXPECT_EQ(Grid().RowCount(), 10);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Block() == before) << "grid block differs";
    // Cancel changes nothing and records nothing.
    PushModalAnswer(CancelDialog());
    Action("InsertColumn")->trigger();
    EXPECT_EQ(Form->Undo.Undo.Count(), 0);
}

// The 101st step drops the oldest; Undo then runs 100 times.
TEST_F(GridDesignerTest, TheHistoryHoldsAHundredSteps) {
    for (int i = 0; i < 101; ++i)
        Action("AppendRow")->trigger();
    EXPECT_EQ(Grid().RowCount(), 7 + 101);
    EXPECT_EQ(Form->Undo.Undo.Count(), 100);
    for (int i = 0; i < 101; ++i)
        Action("Undo")->trigger();
    EXPECT_EQ(Grid().RowCount(), 8);
    EXPECT_EQ(Form->Undo.Redo.Count(), 100);
}

// Formatting a cell records its object; Undo gives the block back. With undo switched off
// nothing is recorded.
TEST_F(GridDesignerTest, FormattingIsUndoneUnlessUndoIsSwitchedOff) {
    const std::string before = Block();
    Select(2, 2, 4, 4);
    ClickButton(Form->ToolbarEdit, Action("Bold"));
    ClickButton(Form->ToolbarBorder, Action("AllLines"));
    auto* memo = dynamic_cast<TKXCustomMemoView*>(Grid().Cells(4, 4)->View());
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->Font().Style().Contains(fsBold));
    EXPECT_TRUE(memo->TopFrame().Visible);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Block() == before) << "grid block differs";

    TKXGridReportDesigner component;
    component.UseUndoRedo = false;
    ClickButton(Form->ToolbarEdit, Action("Bold"));
    EXPECT_EQ(Form->Undo.Undo.Count(), 0);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(memo->Font().Style().Contains(fsBold));
    EXPECT_FALSE(Action("Undo")->isEnabled());
}

// A cell without a memo shows a font and alignment of its own, which a memo put in its place
// hides (and a later step may change behind it); undoing the change of kind gives them back.
TEST_F(GridDesignerTest, UndoOfACellKindGivesBackAPictureCellsOwnFont) {
    // As read from a stored layout: the cell's font and alignment, then a picture in it.
    TFont font;
    font.SetName("Courier New");
    font.SetSize(14);
    Grid().Cells(2, 2)->SetFont(font);
    Grid().Cells(2, 2)->SetVAlign(kxvCenter);
    Select(2, 2, 3, 3);
    PushModalAnswer(CancelDialog());
    Action("PictureView")->trigger();
    ClearModalAnswers();
    ASSERT_EQ(Grid().Cells(2, 2)->View()->ClassName(), "TKXPictureView");
    const std::string before = Block();
    Action("CalcMemoView")->trigger();
    ASSERT_EQ(Grid().Cells(2, 2)->View()->ClassName(), "TKXCalcMemoView");
    ClickButton(Form->ToolbarGrid, Action("MergeRows"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    const TKXCellInfo& cell = *Grid().Cells(2, 2);
    EXPECT_EQ(cell.View()->ClassName(), "TKXPictureView");
    EXPECT_EQ(cell.GetVAlign(), kxvCenter);
    EXPECT_EQ(cell.GetFont().Name(), "Courier New");
    EXPECT_EQ(cell.GetFont().Size(), 14);
    EXPECT_TRUE(Block() == before) << "grid block differs";
}

// Alt+Right widens the selected columns one pixel; dragging a column border records sizes.
TEST_F(GridDesignerTest, SizesAreRecordedBeforeTheyChange) {
    Select(2, 5, 3, 5);
    const int width = Grid().GetColWidth(3);
    Key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Grid().GetColWidth(3), width + 1);
    const QRect cell = Grid().GetCellRect(4, 5);
    QTest::mousePress(Grid().viewport(), Qt::LeftButton, {}, QPoint(cell.right(), 3));
    QTest::mouseMove(Grid().viewport(), QPoint(cell.right() + 40, 3));
    QTest::mouseRelease(Grid().viewport(), Qt::LeftButton, {}, QPoint(cell.right() + 40, 3));
    ASSERT_EQ(Form->Undo.Undo.Count(), 2);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Grid().GetColWidth(3), width);
    EXPECT_EQ(Grid().GetColWidth(4), width);
}

// A band inserted on rows and deleted again comes back by Undo with its identity and ties.
TEST_F(GridDesignerTest, ADeletedBandComesBackWithItsRows) {
    Select(2, 4, 2, 5);
    PushModalAnswer(CancelDialog()); // the new band's data source dialog
    Action("Band6")->trigger();      // master data
    TKXView* band = Form->GridPage()->GetRowBandView(4);
    ASSERT_NE(band, nullptr);
    const AnsiString name = band->Name();
    const uint16_t id = band->ReservedWord;
    EXPECT_EQ(Grid().Cells(0, 5)->GetText(), KXLoadText(47077 + 6));
    Click(2, 4);
    QTest::mouseClick(Form->ToolbarBorder->findChild<QToolButton*>("DeleteBandButton"), Qt::LeftButton, {},
                      QPoint(6, 8));
    EXPECT_EQ(Form->GridPage()->GetRowBandView(4), nullptr);
    EXPECT_EQ(Form->GridPage()->Count(), 0);
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Form->GridPage()->Count(), 1);
    band = Form->GridPage()->Objects(0);
    EXPECT_EQ(band->Name(), name);
    EXPECT_EQ(band->ReservedWord, id);
    EXPECT_EQ(Form->GridPage()->GetRowBandView(5), band);
    EXPECT_EQ(Grid().Cells(0, 4)->GetText(), KXLoadText(47077 + 6));
}

// Undo of a band's insertion gives the page's other bands back under their own names, also
// when a band deleted before left a gap in the numbers, and their rows stay tied to them.
TEST_F(GridDesignerTest, UndoOfABandInsertionKeepsTheOtherBandsNames) {
    const auto insertBand = [&](int row) {
        Click(2, row);
        PushModalAnswer(CancelDialog());
        Action("Band6")->trigger();
        ClearModalAnswers();
    };
    insertBand(1);
    insertBand(5);
    TKXView* second = Form->GridPage()->GetRowBandView(5);
    ASSERT_TRUE(second && Form->GridPage()->GetRowBandView(1));
    const AnsiString name = second->Name();
    Click(2, 1);
    QTest::mouseClick(Form->ToolbarBorder->findChild<QToolButton*>("DeleteBandButton"), Qt::LeftButton, {},
                      QPoint(6, 8));
    ASSERT_EQ(Form->GridPage()->Count(), 1);
    insertBand(3);
    ASSERT_EQ(Form->GridPage()->Count(), 2);
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Form->GridPage()->Count(), 1);
    EXPECT_EQ(Form->GridPage()->Objects(0)->Name(), name);
    EXPECT_EQ(Form->GridPage()->GetRowBandView(5), Form->GridPage()->Objects(0));
    EXPECT_EQ(Grid().Cells(0, 5)->GetText(), KXLoadText(47077 + 6));
}

// A right click on a column header opens no menu; on a row header the menu holds only the
// band items and the inspector item.
TEST_F(GridDesignerTest, TheContextMenuDependsOnWhereItOpens) {
    std::vector<QString> shown;
    bool opened = false;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        opened = true;
        shown.clear();
        for (QAction* item : menu->actions())
            if (item->isVisible() && !item->isSeparator()) shown.push_back(item->text());
        menu->close();
    });
    closer.start();
    const auto rightClick = [&](int col, int row) {
        const QPoint at = Grid().GetCellRect(col, row).center();
        QTest::mouseClick(Grid().viewport(), Qt::RightButton, {}, at);
        QTest::qWait(60);
        if (opened) return;
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Grid().viewport()->mapToGlobal(at));
        QApplication::sendEvent(Grid().viewport(), &event);
        QTest::qWait(60);
    };
    rightClick(3, 0);
    EXPECT_FALSE(opened);
    rightClick(0, 4);
    EXPECT_TRUE(opened);
    EXPECT_EQ(shown, (std::vector<QString>{
                         cp936::ToUnicode(KXLoadText(45875)), cp936::ToUnicode(KXLoadText(45860)),
                         cp936::ToUnicode(KXLoadText(45876)), cp936::ToUnicode(KXLoadText(45211))}));
    // On a cell the menu ends with a separator, not an item "-", above the inspector's item; a
    // separator's text would be drawn as a section title.
    opened = false;
    rightClick(3, 4);
    ASSERT_TRUE(opened);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.back(), cp936::ToUnicode(KXLoadText(45211)));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), QString("-")), 0);
    for (QAction* item : Form->SelectionMenu->actions())
        if (item->isSeparator()) EXPECT_TRUE(item->text().isEmpty());
    EXPECT_TRUE(Form->SelectionMenu->actions().back()->text() == cp936::ToUnicode(KXLoadText(45211)) &&
                Form->SelectionMenu->actions()[Form->SelectionMenu->actions().size() - 2]->isSeparator());
}

// The row header's menu shows only its band items; the commands it leaves out stay on the
// toolbars and in the main menu, and their keys still work, once it has closed.
TEST_F(GridDesignerTest, ARowHeaderMenuLeavesTheCellCommandsOn) {
    Grid().Cells(4, 5)->SetText("Cut me");
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) menu->close();
    });
    closer.start();
    QTest::mouseClick(Grid().viewport(), Qt::RightButton, {}, Grid().GetCellRect(0, 5).center());
    QTest::qWait(60);
    closer.stop();
    Click(4, 5);
    Form->UpdateControls();
    for (const auto& [toolbar, name] : {std::pair{Form->ToolbarStandard, "Cut"}, std::pair{Form->ToolbarStandard, "Copy"},
                                        std::pair{Form->ToolbarGrid, "Merge"}, std::pair{Form->ToolbarGrid, "Split"}}) {
        SCOPED_TRACE(name);
        QWidget* button = toolbar->widgetForAction(Action(name));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible() && button->isEnabled());
    }
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Grid().Cells(4, 5)->GetText(), "");
}

// A band inserted from the menu is selected; text typed next into the current cell, in the
// cell toolbar or in the cell itself, is still undone. The cell may be the first of a block
// selected with a shift-click below it: the arrow that ends the typing moves the selection off
// the cell before the text goes in.
TEST_F(GridDesignerTest, TextTypedAfterABandWasInsertedIsUndone) {
    for (const auto& [inCell, block] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
        SCOPED_TRACE(std::string(inCell ? "in the cell" : "in the toolbar") + (block ? " of a block" : ""));
        Click(2, 5);
        if (block) Click(2, 6, Qt::ShiftModifier);
        PushModalAnswer(CancelDialog());
        Action("Band6")->trigger();
        ClearModalAnswers();
        ASSERT_TRUE(Form->GridPage()->GetRowBandView(5) && Form->GridPage()->GetRowBandView(5)->Selected);
        const std::string before = Block();
        if (inCell) {
            Key(Qt::Key_H);
            QTest::keyClicks(QApplication::focusWidget(), "i");
            Key(Qt::Key_Down);
        } else {
            QTest::mouseClick(Form->CellTextEdit, Qt::LeftButton);
            QTest::keyClicks(Form->CellTextEdit, "x");
            Click(2, 5);
        }
        ASSERT_FALSE(Block() == before) << "nothing was typed: '" << Grid().Cells(2, 5)->GetText() << "' edit '"
                                        << Form->CellTextEdit->text().toStdString() << "' "
                                        << Form->CellTextEdit->isEnabled() << Form->CellTextEdit->isVisible();
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(Block() == before) << "the typed text stays after Undo";
    }
}

// Text typed in a cell and ended with Return (or with an arrow that has no cell to go to) shows
// in the toolbar's cell box at once, so that a letter added there goes after it.
TEST_F(GridDesignerTest, TheCellBoxShowsWhatWasTypedInTheCell) {
    const int last = Grid().RowCount() - 1;
    for (const auto& [row, end] : {std::pair{2, Qt::Key_Return}, std::pair{last, Qt::Key_Down}}) {
        SCOPED_TRACE(row);
        Click(2, row);
        Key(Qt::Key_A);
        QTest::keyClicks(QApplication::focusWidget(), "12");
        Key(end);
        if (Grid().Editor() && Grid().Editor()->isVisible()) Key(Qt::Key_Return);
        EXPECT_EQ(Grid().Cells(2, row)->GetText(), "a12");
        EXPECT_EQ(Form->CellTextEdit->text(), "a12");
        QTest::mouseClick(Form->CellTextEdit, Qt::LeftButton);
        QTest::keyClick(Form->CellTextEdit, Qt::Key_End);
        QTest::keyClicks(Form->CellTextEdit, "b");
        EXPECT_EQ(Grid().Cells(2, row)->GetText(), "a12b");
    }
}

// A preview builds and draws the report; afterwards the designer draws the cells as before it
// (memos as typed, not wrapped as built; a picture cell with its placeholder).
TEST_F(GridDesignerTest, TheGridDrawsTheSameAfterAPreview) {
    const PreviewWindowScope previewWindow;
    Report->ThreadPrepareReport = false;
    Grid().Cells(2, 4)->SetText("A memo text long enough to wrap in its cell when built");
    Select(4, 4, 4, 4);
    PushModalAnswer(CancelDialog());
    Action("PictureView")->trigger();
    ClearModalAnswers();
    Click(1, 1);
    QApplication::processEvents();
    // The cells as drawn (the header row's height is not the cells' concern).
    const auto cells = [this] {
        std::vector<QImage> images;
        for (int row = 1; row < Grid().RowCount(); ++row)
            for (int col = 1; col < Grid().ColCount(); ++col)
                images.push_back(Grid().viewport()->grab(Grid().GetCellRect(col, row)).toImage());
        return images;
    };
    const std::vector<QImage> before = cells();
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* preview = QApplication::activeModalWidget();
        if (preview && preview != Form.get() && Report->EndPages().Count() > 0) preview->close();
    });
    closer.start();
    Action("Preview")->trigger();
    closer.stop();
    ASSERT_NE(Form->Grid(), nullptr);
    Click(1, 1);
    QApplication::processEvents();
    const std::vector<QImage> after = cells();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) {
            before[i].save(QDir::current().filePath("grid_cell_before_preview.png"));
            after[i].save(QDir::current().filePath("grid_cell_after_preview.png"));
            ADD_FAILURE() << "cell " << i << " draws otherwise after the preview (see grid_cell_*_preview.png)";
            break;
        }
}

} // namespace

