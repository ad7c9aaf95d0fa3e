// The grid designer's editing commands, one case each: the selection made with the mouse, the
// command run from its toolbar button, menu item or keys, the grid block afterwards compared
// byte for byte with the block the intended change gives, and the block after Undo.
#include "grid_designer_support.h"

#include "core/base/object_factory.h"
#include "output/controls/spin_edit.h"
#include "output/controls/toolbar_controls.h"

#include <QDialog>

#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <set>

namespace {

// One row of the table below. Run acts on the real designer window and Expected acts on a separate
// grid copied before the command, so the two reach the result by different routes and the test
// compares the saved bytes of both.
struct CommandCase {
    const char* Name;
    TKXGridRect Selection; // from its top-left to its bottom-right cell
    // Runs the command in the open window.
    std::function<void(GridDesignerTest&)> Run;
    // The change the command should make, applied to a copy of the grid.
    std::function<void(TKXGridEx&)> Expected;
    // When true, the test wants exactly one more step in the undo history and Ctrl+Z to restore
    // the former block. When false, it wants no new step and Ctrl+Z to change nothing.
    bool Undoable = true;
};

// The grid as its own SaveToStream writes it, so the comparison covers whatever the block stores
// and not just the properties a test thinks to check.
std::string BlockOf(TKXGridEx& grid) {
    TMemoryStream stream;
    grid.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// The block's cells, one line each, to show where two blocks differ.
std::string Describe(const std::string& block) {
    TMemoryStream stream;
    stream.WriteBuffer(block.data(), int64_t(block.size()));
    stream.SetPosition(0);
    // The bytes are loaded into a fresh grid, so the text shows what the block really holds and
    // needs no live grid.
    TKXGridEx grid;
    grid.LoadFromStream(stream);
    std::string text = std::to_string(grid.ColCount()) + "x" + std::to_string(grid.RowCount()) + "\n";
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 1; c < grid.ColCount(); ++c) {
            TKXCellInfo& cell = *grid.Cells(c, r);
            // A merged range is reachable through the positions it covers. Only its top-left
            // position gets a line, so 2,2 to 3,3 appears once as "2,2-3,3" and not four times.
            if (cell.StartCol != c || cell.StartRow != r) continue;
            const TKXView& view = *cell.View();
            text += std::to_string(c) + "," + std::to_string(r) + "-" + std::to_string(cell.EndCol) + "," +
                    std::to_string(cell.EndRow) + " " + view.ClassName() + " " + view.Name() + " '" +
                    cell.GetText() + "' " + std::to_string(grid.GetColWidth(c)) + "x" +
                    std::to_string(grid.GetRowHeight(r));
            // Four digits for the frame lines, in the index order of Frame(i), 1 for a visible
            // line.
            for (int i = 0; i < 4; ++i)
                text += view.Frame(i).Visible ? "1" : "0";
            text += "\n";
        }
    return text;
}

// The toolbar button of the action when a visible toolbar shows it, else the menu item.
void Run(GridDesignerTest& test, const char* name) {
    // A failed assertion here leaves only this function. The test body carries on and then also
    // reports that the block did not change as expected.
    QAction* action = test.Action(name);
    ASSERT_NE(action, nullptr) << name;
    for (TToolbar97* toolbar : {test.Form->ToolbarGrid, test.Form->ToolbarEdit, test.Form->ToolbarBorder})
        if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
            button && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            // Lets events queued by the click be handled before the caller reads the block.
            QApplication::processEvents();
            return;
        }
    // Triggering a disabled QAction does nothing, so this check names the disabled command instead
    // of leaving only an unexplained difference between blocks.
    ASSERT_TRUE(action->isEnabled()) << name;
    action->trigger();
}

// The lambda keeps the bare pointer, so the name must outlive the table; the string literals
// passed here do.
std::function<void(GridDesignerTest&)> Command(const char* name) {
    return [name](GridDesignerTest& test) { Run(test, name); };
}

// A command whose count dialog is answered with `count`.
std::function<void(GridDesignerTest&)> CountedCommand(const char* name, int count) {
    return [name, count](GridDesignerTest& test) {
        // The answer has to be queued before the command runs, because the dialog is modal and Run
        // does not get control back until it is closed.
        PushModalAnswer([count](QDialog& dialog) {
            auto* edit = dialog.findChild<TKXSpinEdit*>("ValueEdit");
            // With the old value selected, the typed digits replace it; otherwise a count of 2
            // could be added to the digits already shown.
            edit->selectAll();
            QTest::keyClicks(edit, QString::number(count));
            QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
            return mrOk;
        });
        Run(test, name);
    };
}

// Sets all four lines of the cell, so a false argument hides a line that was visible before.
void Frames(TKXGridEx& grid, int col, int row, bool left, bool top, bool right, bool bottom) {
    TKXView& view = *grid.Cells(col, row)->View();
    view.LeftFrame().Visible = left;
    view.TopFrame().Visible = top;
    view.RightFrame().Visible = right;
    view.BottomFrame().Visible = bottom;
}

// Positions count from 1 and the row and column counts are one more than the last position. The
// starting grid has counts 7 and 6, thus rows 1 to 6 and columns 1 to 5, with 2,2 to 3,3 already
// merged. Appending a row therefore gives 8 and appending a column gives 7.
const CommandCase Cases[] = {
    {"MergeCells", {2, 4, 3, 5}, Command("Merge"), [](TKXGridEx& g) { g.MergeCell(2, 4, 3, 5); }},
    {"SplitCells", {2, 2, 2, 2}, Command("Split"), [](TKXGridEx& g) { g.SplitCell(2, 2, 3, 3); }},
    {"AppendRow", {4, 4, 4, 4}, Command("AppendRow"), [](TKXGridEx& g) { g.SetRowCount(8); }},
    {"AppendColumn", {4, 4, 4, 4}, Command("AppendColumn"), [](TKXGridEx& g) { g.SetColCount(7); }},
    {"TableSizeFromSelection",
     {3, 4, 4, 5},
     Command("GridTableSize"),
     [](TKXGridEx& g) {
         // The selection ends at column 4, row 5, so the counts become 5 + 1 = 6 rows and 4 + 1 =
         // 5 columns.
         g.SetRowCount(6);
         g.SetColCount(5);
     }},
    {"DeleteTwoRows",
     {4, 4, 4, 5},
     Command("DeleteRow"),
     [](TKXGridEx& g) {
         // Both calls name row 4, because after the first deletion the old row 5 has moved up to
         // 4. The flag is true on the last deletion only.
         g.DeleteRow(4, false);
         g.DeleteRow(4, true);
     }},
    {"DeleteTwoColumns",
     {4, 2, 5, 3},
     Command("DeleteColumn"),
     [](TKXGridEx& g) {
         g.DeleteColumn(4, false);
         g.DeleteColumn(4, true);
     }},
    // Deleting every row keeps one data row.
    {"DeleteEveryRowKeepsOne",
     {4, 1, 4, 6},
     Command("DeleteRow"),
     [](TKXGridEx& g) {
         // Five deletions at row 1 out of six rows leave one.
         for (int i = 0; i < 5; ++i)
             g.DeleteRow(1, i == 4);
     }},
    {"InsertTwoRowsAbove",
     {4, 4, 4, 4},
     CountedCommand("InsertRow", 2),
     [](TKXGridEx& g) {
         // Two insertions at the same position push the old row 4 down to row 6.
         g.InsertRow(4, false);
         g.InsertRow(4, false);
     }},
    {"InsertRightOfLastColumnGrows",
     {5, 4, 5, 4},
     CountedCommand("SelInsertRight", 2),
     [](TKXGridEx& g) { g.SetColCount(8); }},
    {"InsertCellsDown",
     {4, 4, 4, 4},
     Command("InsertCellsDown"),
     [](TKXGridEx& g) {
         g.InsertCellsDown({4, 4, 4, 4});
     }},
    {"DeleteCellsLeft",
     {4, 4, 4, 4},
     Command("DeleteCellsLeft"),
     [](TKXGridEx& g) {
         g.DeleteCellsLeft({4, 4, 4, 4});
     }},
    {"MergeColumns",
     {4, 2, 5, 4},
     Command("MergeColumns"),
     [](TKXGridEx& g) {
         // One merge for each selected column, giving two tall cells side by side and not one
         // range over both.
         g.MergeCell(4, 2, 4, 4);
         g.MergeCell(5, 2, 5, 4);
     }},
    {"MergeRows",
     {4, 5, 5, 6},
     Command("MergeRows"),
     [](TKXGridEx& g) {
         g.MergeCell(4, 5, 5, 5);
         g.MergeCell(4, 6, 5, 6);
     }},
    {"OuterBox",
     {2, 2, 4, 4},
     Command("OuterBox"),
     [](TKXGridEx& g) {
         // The range 2,2 to 3,3 is a single cell at the top-left corner of the box, so its frame
         // supplies the left and top lines for two rows and two columns. The other five cells get
         // just the sides that lie on the box's edge.
         Frames(g, 2, 2, true, true, false, false);
         Frames(g, 4, 2, false, true, true, false);
         Frames(g, 4, 3, false, false, true, false);
         Frames(g, 2, 4, true, false, false, true);
         Frames(g, 3, 4, false, false, false, true);
         Frames(g, 4, 4, false, false, true, true);
     }},
    {"AllLinesOnAMergedRange",
     {2, 2, 2, 2},
     Command("AllLines"),
     [](TKXGridEx& g) { Frames(g, 2, 2, true, true, true, true); }},
    {"Narrowest",
     {2, 5, 4, 5},
     Command("Narrowest"),
     [](TKXGridEx& g) {
         // The selected columns are 40, 64 and 81 wide. Column 2 already has the smallest width,
         // so only 3 and 4 change.
         g.SetColWidth(3, 40);
         g.SetColWidth(4, 40);
     }},
    {"Highest",
     {2, 4, 2, 6},
     Command("Highest"),
     [](TKXGridEx& g) {
         // Row 4 is already the highest of the selected rows at 30, so only 5 and 6 change.
         g.SetRowHeight(5, 30);
         g.SetRowHeight(6, 30);
     }},
    {"AverageColumnWidth",
     {2, 5, 4, 5},
     Command("AverageColumnWidth"),
     [](TKXGridEx& g) {
         // The division is on integers: 185 / 3 gives 61, and the remainder is dropped.
         for (int c = 2; c <= 4; ++c)
             g.SetColWidth(c, (40 + 64 + 81) / 3);
     }},
    {"WiderByAltRight",
     {3, 5, 4, 5},
     [](GridDesignerTest& test) { test.Key(Qt::Key_Right, Qt::AltModifier); },
     [](TKXGridEx& g) {
         // One key press widens both selected columns by one pixel: 64 to 65 and 81 to 82.
         g.SetColWidth(3, 65);
         g.SetColWidth(4, 82);
     }},
    {"PictureCells",
     {4, 4, 5, 4},
     Command("PictureView"),
     [](TKXGridEx& g) {
         // The new pictures are given an empty name here; the test fills it in from the real grid
         // before comparing.
         g.Cells(4, 4)->ReCreateView(kxtcPicture, "");
         g.Cells(5, 4)->ReCreateView(kxtcPicture, "");
     }},
    {"ClearContents",
     {4, 4, 4, 6},
     Command("ClearContents"),
     [](TKXGridEx& g) {
         // D5 is in the selection as well, but SetUp puts no text there.
         g.Cells(4, 4)->View()->ClearContents();
         g.Cells(4, 6)->View()->ClearContents();
     }},
    {"Cut",
     {4, 4, 4, 4},
     Command("Cut"),
     [](TKXGridEx& g) {
         g.ClearCells({4, 4, 4, 4});
     }},
    {"TextTypedInTheCellToolbar",
     {4, 5, 4, 5},
     [](GridDesignerTest& test) {
         QTest::mouseClick(test.Form->CellTextEdit, Qt::LeftButton);
         QTest::keyClicks(test.Form->CellTextEdit, "a");
         test.Click(4, 5); // back to the grid, whose window takes Ctrl+Z
     },
     [](TKXGridEx& g) { g.Cells(4, 5)->SetText("a"); }},
    {"TextTypedIntoTheCell",
     {4, 5, 4, 5},
     [](GridDesignerTest& test) {
         // The first key goes to the grid and opens the editor. The second goes to the widget that
         // then has the focus, and Down ends the entry, leaving "hi" in the cell.
         test.Key(Qt::Key_H);
         QTest::keyClicks(QApplication::focusWidget(), "i");
         test.Key(Qt::Key_Down);
     },
     [](TKXGridEx& g) { g.Cells(4, 5)->SetText("hi"); }},
};

class GridCommandTest : public GridDesignerTest, public ::testing::WithParamInterface<CommandCase> {
  protected:
    // No frame lines, texts in D4 and D6, columns B to D 40, 64 and 81 pixels wide, row 4 30 pixels high.
    void SetUp() override {
        GridDesignerTest::SetUp();
        for (int r = 1; r < Grid().RowCount(); ++r)
            for (int c = 1; c < Grid().ColCount(); ++c)
                for (int i = 0; i < 4; ++i)
                    Grid().Cells(c, r)->View()->Frame(i).Visible = false;
        Grid().Cells(4, 4)->SetText("x");
        Grid().Cells(4, 6)->SetText("y");
        // Three different widths make the narrowest, the average and the one-pixel cases give
        // results that can be told apart.
        Grid().SetColWidth(2, 40);
        Grid().SetColWidth(4, 81);
        Grid().SetRowHeight(4, 30);
    }
};

TEST_P(GridCommandTest, ChangesTheBlockAndUndoGivesItBack) {
    const CommandCase& c = GetParam();
    Select(c.Selection.Left, c.Selection.Top, c.Selection.Right, c.Selection.Bottom);
    const std::string before = Block();
    TKXGridEx expected;
    expected.SetParentReport(Grid().ParentReport());
    expected.SetDefaultColWidth(Grid().DefaultColWidth());
    expected.SetDefaultRowHeight(Grid().DefaultRowHeight());
    // Every cell of the grid, the cells hidden in merged ranges too.
    expected.Assign(Grid());
    // Turned off after the copy and before the change, so objects the change creates stay
    // nameless. The loop below recognises them by that empty name.
    expected.AutoName = false;
    c.Expected(expected);
    const int steps = Form->Undo.Undo.Count();
    c.Run(*this);
    const std::string after = Block();
    // Objects the command makes take the grid's next free names.
    std::set<AnsiString> names;
    for (int r = 1; r < expected.RowCount(); ++r)
        for (int col = 1; col < expected.ColCount(); ++col) {
            // Takes the name the real grid gave at the same position, since the copy cannot
            // predict it. Names must be present and differ among the new objects; without this
            // step the bytes could not match.
            TKXView* view = expected.Cells(col, r)->View();
            if (!view->Name().empty()) continue;
            const AnsiString name = Grid().Cells(col, r)->View()->Name();
            EXPECT_FALSE(name.empty()) << "no name at " << col << "," << r;
            EXPECT_TRUE(names.insert(name).second) << name;
            view->SetName(name);
        }
    // The readable form is compared first to show which cell differs. The byte comparison after it
    // catches whatever Describe leaves out.
    EXPECT_EQ(Describe(after), Describe(BlockOf(expected)));
    const std::string wanted = BlockOf(expected);
    EXPECT_TRUE(after == wanted)
        << "the block after the command differs from byte "
        << std::mismatch(after.begin(), after.end(), wanted.begin(), wanted.end()).first - after.begin();
    EXPECT_TRUE(Grid().CheckRanges());
    // A command counts as one step however much it changes: deleting two rows adds one, not two.
    EXPECT_EQ(Form->Undo.Undo.Count(), steps + (c.Undoable ? 1 : 0));
    Key(Qt::Key_Escape);
    Key(Qt::Key_Z, Qt::ControlModifier);
    if (c.Undoable) {
        EXPECT_EQ(Describe(Block()), Describe(before));
        EXPECT_TRUE(Block() == before) << "the block after Undo differs";
    } else
        EXPECT_TRUE(Block() == after) << "Undo changed a block it has no step for";
}

// GoogleTest finds this through the parameter's type and uses it in messages; otherwise it would
// print the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.Name;
}

// The case name becomes the end of the test's name, so names in the table must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, GridCommandTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.Name; });

} // namespace
