/*
 * Checks the grid model's cells, merged ranges, line sizes, names and views through its public
 * calls. Row 0 and column 0 are headers, so data starts at column 1, row 1, which the expectations
 * call A1. Most tests change a grid, then compare the list from Ranges with expected entries such
 * as "B2:C4=M" and call ExpectRangesWhole to check that the ranges are still consistent. One test
 * runs a table of insert, delete, shift and resize operations from the same starting layout. The
 * last one applies a repeatable random mix of operations to a single grid and checks it after each
 * step.
 */
#include "grid_support.h"

#include "platform/rtl/typinfo.h"

#include <functional>
#include <random>

namespace {

using Table = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so a test sees no changes made by another
// and begins with the default 10 by 6 grid.
struct GridModel : GridTest {
    TKXGridEx grid;
};

// Numbers are zero-based and run like spreadsheet letters without a zero digit: 25 is "Z", 26 is
// "AA", 52 is "BA". The valid range ends at 255, "IV"; numbers on either side of it give an empty
// name rather than an exception.
TEST(GridColumnName, LettersOfColumnNumbers) {
    const std::pair<int, const char*> cases[] = {{0, "A"},   {25, "Z"},   {26, "AA"}, {51, "AZ"},
                                                 {52, "BA"}, {255, "IV"}, {256, ""},  {-1, ""}};
    for (const auto& [number, name] : cases)
        EXPECT_EQ(KXGridColumnName(number), name) << number;
}

TEST_F(GridModel, NewGridHasDefaultCells) {
    EXPECT_EQ(grid.ColCount(), 10);
    EXPECT_EQ(grid.RowCount(), 6);
    EXPECT_EQ(grid.GetColWidth(3), 64);
    EXPECT_EQ(grid.GetRowHeight(3), 24);
    const TKXCellInfo& cell = *grid.Cells(2, 3);
    EXPECT_EQ(cell.View()->TypeCode, 0);
    EXPECT_EQ(cell.GetHAlign(), kxhCenter);
    EXPECT_EQ(cell.GetVAlign(), kxvCenter);
    EXPECT_EQ(cell.GetFillColor(), clNone);
    // Header cells are told apart from data cells by their fill colour; the data cell above has
    // clNone.
    EXPECT_EQ(grid.Cells(0, 3)->GetFillColor(), TColor(0xFF00000F));
    EXPECT_TRUE(cell.View()->LeftFrame().Visible);
    // Both counts include the header line, so the last valid column is 9 and the last valid row is
    // 5. Asking for a cell beyond them yields null, whereas setting a size beyond them throws.
    EXPECT_EQ(grid.Cells(10, 0), nullptr);
    EXPECT_EQ(grid.Cells(0, 6), nullptr);
    ExpectRangesWhole(grid);
}

TEST_F(GridModel, SizesRaiseOnlyForIndexesBeyondTheGrid) {
    grid.SetColWidth(2, 100);
    EXPECT_EQ(grid.GetColWidth(2), 100);
    EXPECT_EQ(grid.GetColWidth(1), 64);
    // A negative width is ignored without an exception, so the earlier 100 stays.
    grid.SetColWidth(2, -5);
    EXPECT_EQ(grid.GetColWidth(2), 100);
    EXPECT_THROW(grid.SetColWidth(10, 20), EKXInvalidGridOperation);
    EXPECT_THROW(grid.SetRowHeight(6, 20), EKXInvalidGridOperation);
    // Changing the default also replaces widths that were set individually: column 2 goes from 100
    // to 50.
    grid.SetDefaultColWidth(50);
    EXPECT_EQ(grid.GetColWidth(2), 50);
}

TEST_F(GridModel, MergeCopiesTheOwnerIntoEveryCellAndSplitKeepsTheCopies) {
    PutText(grid, 2, 2, "甲");
    // This text lies inside the coming range but outside its top-left cell, so the merge
    // overwrites it with the owner's text.
    PutText(grid, 3, 3, "乙");
    grid.MergeCell(2, 2, 3, 4);
    EXPECT_EQ(Ranges(grid), (Table{"B2:C4=甲"}));
    for (int c = 2; c <= 3; ++c)
        for (int r = 2; r <= 4; ++r) {
            EXPECT_TRUE(grid.Cells(c, r)->MutilCell);
            // GetCellInfo resolves any cell of a range to its owner, the top-left cell, while
            // Cells returns the cell at that exact position.
            EXPECT_EQ(grid.GetCellInfo(c, r), grid.Cells(2, 2));
            // The copies are separate view objects; sharing one view between cells would make a
            // later change to one of them show in the others.
            if (c != 2 || r != 2) EXPECT_NE(grid.Cells(c, r)->View(), grid.Cells(2, 2)->View());
        }
    ExpectRangesWhole(grid);
    grid.SplitCell(2, 2, 3, 4);
    // Splitting does not clear the copies, so all six cells now list the owner's text as single
    // cells.
    EXPECT_EQ(Ranges(grid), (Table{"B2=甲", "B3=甲", "B4=甲", "C2=甲", "C3=甲", "C4=甲"}));
    EXPECT_FALSE(grid.Cells(3, 4)->MutilCell);
    ExpectRangesWhole(grid);
}

TEST_F(GridModel, MergeTakesCrossingRangesWhole) {
    grid.MergeCell(3, 2, 4, 3);
    grid.MergeCell(2, 3, 3, 4); // crosses the first range
    // C2:D3 and B3:C4 share C3, so the result is the rectangle enclosing both, B2:D4. A merged
    // range is listed even when its text is empty, whereas an empty single cell is left out.
    EXPECT_EQ(Ranges(grid), (Table{"B2:D4="}));
    ExpectRangesWhole(grid);
}

// Type code 1 is a picture view and 0 a plain memo. Unlike memo text, a picture is not left behind
// in the other cells when its range is split; only the owner keeps it.
TEST_F(GridModel, SplittingAPictureRangeGivesMemosOutsideTheOwner) {
    grid.Cells(2, 2)->ReCreateView(1, {});
    grid.MergeCell(2, 2, 2, 3);
    grid.SplitCell(2, 2, 2, 3);
    EXPECT_EQ(grid.Cells(2, 2)->View()->TypeCode, 1);
    EXPECT_EQ(grid.Cells(2, 3)->View()->TypeCode, 0);
}

// Structural operations on a grid with B2:C4="M", D2="x" and B5="y".
struct StructuralCase {
    const char* name;
    std::function<void(TKXGridEx&)> operation;
    // Expected Ranges output, in order of cell name rather than of position, so "B5=y" comes
    // before "D2:E4=M".
    Table after;
    // Counts include the header row and column.
    int colCount, rowCount;
};

// A line inserted at a range's first line moves the range, and one inserted further inside grows
// it. Deleting any line of the range shrinks it and keeps the text, even when the owner's own line
// goes: without row 2, B2:C4 becomes B2:C3, still "M". Row 0 is accepted for insertion but column
// 0 is not. Shrinking the grid is refused when it would cut a merged range, yet plain text in the
// removed columns is simply lost, as "x" in D2 is with four columns.
TEST_F(GridModel, StructuralOperationsKeepRangesWhole) {
    const StructuralCase cases[] = {
        {"insert row at the range's top row moves it down",
         [](TKXGridEx& g) { g.InsertRow(2, true); },
         {"B3:C5=M", "B6=y", "D3=x"},
         10,
         7},
        {"insert row at the range's second row grows it",
         [](TKXGridEx& g) { g.InsertRow(3, true); },
         {"B2:C5=M", "B6=y", "D2=x"},
         10,
         7},
        {"insert row below the range leaves it",
         [](TKXGridEx& g) { g.InsertRow(5, true); },
         {"B2:C4=M", "B6=y", "D2=x"},
         10,
         7},
        {"insert row 0 is accepted",
         [](TKXGridEx& g) { g.InsertRow(0, true); },
         {"B3:C5=M", "B6=y", "D3=x"},
         10,
         7},
        {"insert row beyond the grid does nothing",
         [](TKXGridEx& g) { g.InsertRow(6, true); },
         {"B2:C4=M", "B5=y", "D2=x"},
         10,
         6},
        {"insert column at the range's first column",
         [](TKXGridEx& g) { g.InsertColumn(2, true); },
         {"C2:D4=M", "C5=y", "E2=x"},
         11,
         6},
        {"insert column inside the range grows it",
         [](TKXGridEx& g) { g.InsertColumn(3, true); },
         {"B2:D4=M", "B5=y", "E2=x"},
         11,
         6},
        {"insert column 0 is refused",
         [](TKXGridEx& g) { g.InsertColumn(0, true); },
         {"B2:C4=M", "B5=y", "D2=x"},
         10,
         6},
        {"delete the range's top row",
         [](TKXGridEx& g) { g.DeleteRow(2, true); },
         {"B2:C3=M", "B4=y"},
         10,
         5},
        {"delete the range's middle row",
         [](TKXGridEx& g) { g.DeleteRow(3, true); },
         {"B2:C3=M", "B4=y", "D2=x"},
         10,
         5},
        {"delete the range's last row",
         [](TKXGridEx& g) { g.DeleteRow(4, true); },
         {"B2:C3=M", "B4=y", "D2=x"},
         10,
         5},
        {"delete the range's first column",
         [](TKXGridEx& g) { g.DeleteColumn(2, true); },
         {"B2:B4=M", "C2=x"},
         9,
         6},
        {"delete the range's last column",
         [](TKXGridEx& g) { g.DeleteColumn(3, true); },
         {"B2:B4=M", "B5=y", "C2=x"},
         9,
         6},
        {"delete the last data column",
         [](TKXGridEx& g) { g.DeleteColumn(9, true); },
         {"B2:C4=M", "B5=y", "D2=x"},
         9,
         6},
        {"shrinking over a merged cell is refused",
         [](TKXGridEx& g) { g.SetRowCount(4); },
         {"B2:C4=M", "B5=y", "D2=x"},
         10,
         6},
        {"shrinking clear of ranges", [](TKXGridEx& g) { g.SetColCount(4); }, {"B2:C4=M", "B5=y"}, 4, 6},
        {"insert cells right of the range",
         [](TKXGridEx& g) {
             // The rectangle is left, top, right, bottom, all inclusive. It is two columns wide,
             // so the range moves from B to D and "x" from D to F.
             g.InsertCellsRight({2, 2, 3, 4});
         },
         {"B5=y", "D2:E4=M", "F2=x"},
         10,
         6},
        {"insert cells down that would push text out is refused",
         [](TKXGridEx& g) {
             // The rectangle is three rows high, so "y" in row 5 would land in row 8, beyond the
             // last row 5. The whole operation is refused and nothing moves.
             g.InsertCellsDown({2, 2, 3, 4});
         },
         {"B2:C4=M", "B5=y", "D2=x"},
         10,
         6},
        {"insert cells down moves the column's cells",
         [](TKXGridEx& g) {
             // Only column D shifts, by the two rows of the rectangle, taking "x" from D2 to D4.
             g.InsertCellsDown({4, 1, 4, 2});
         },
         {"B2:C4=M", "B5=y", "D4=x"},
         10,
         6},
        {"delete cells left over the range",
         [](TKXGridEx& g) {
             // The range goes with its cells, and "x" moves two columns left from D2 to B2. Row 5
             // is outside the rectangle, so "y" stays.
             g.DeleteCellsLeft({2, 2, 3, 4});
         },
         {"B2=x", "B5=y"},
         10,
         6},
        {"delete cells up over the range",
         [](TKXGridEx& g) {
             // Three rows are removed from columns B and C, so "y" rises from B5 to B2, while "x"
             // in column D stays.
             g.DeleteCellsUp({2, 2, 3, 4});
         },
         {"B2=y", "D2=x"},
         10,
         6},
    };
    for (const StructuralCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets its own grid, so the layout above is the starting point whatever the
        // previous case did.
        TKXGridEx g;
        g.MergeCell(2, 2, 3, 4);
        PutText(g, 2, 2, "M");
        PutText(g, 4, 2, "x");
        PutText(g, 2, 5, "y");
        test.operation(g);
        EXPECT_EQ(Ranges(g), test.after);
        EXPECT_EQ(g.ColCount(), test.colCount);
        EXPECT_EQ(g.RowCount(), test.rowCount);
        ExpectRangesWhole(g);
    }
}

TEST_F(GridModel, InsertedRowInsideARangeShowsItsContents) {
    grid.MergeCell(2, 2, 3, 4);
    PutText(grid, 2, 2, "M");
    grid.InsertRow(3, true);
    EXPECT_EQ(cp936::ToUtf8(grid.Cells(3, 3)->GetText()), "M");
    // The new cell repeats the range's text but not a view name, since names have to stay unique.
    EXPECT_TRUE(grid.Cells(3, 3)->View()->Name().empty());
    grid.InsertRow(4, true); // a single-cell row elsewhere stays default
    // Row 4 passes through the range, now B2:C5, but column 4 lies to the right of it, so this new
    // cell has nothing to copy.
    EXPECT_EQ(grid.Cells(4, 4)->GetText(), "");
}

// With two rows, row 0 is the header and row 1 the only data row, so deleting it must leave the
// count alone. The same holds for columns.
TEST_F(GridModel, DeletesThatWouldLeaveNoDataRowAreRefused) {
    grid.SetRowCount(2);
    grid.DeleteRow(1, true);
    EXPECT_EQ(grid.RowCount(), 2);
    grid.SetColCount(2);
    grid.DeleteColumn(1, true);
    EXPECT_EQ(grid.ColCount(), 2);
}

TEST_F(GridModel, RowHooksFollowTheRows) {
    std::vector<std::string> calls;
    grid.OnInsertRowHook = [&](TKXGridEx&, int index) { calls.push_back("insert " + std::to_string(index)); };
    grid.OnDeleteRowHook = [&](TKXGridEx&, int index) { calls.push_back("delete " + std::to_string(index)); };
    grid.OnRowCountHook = [&](TKXGridEx&, int from, int to) {
        calls.push_back("count " + std::to_string(from) + ">" + std::to_string(to));
    };
    grid.InsertRow(2, true);
    grid.DeleteRow(3, true);
    // The row hook runs before the count hook, and the latter receives the old and the new count.
    EXPECT_EQ(calls, (Table{"insert 2", "count 6>7", "delete 3", "count 7>6"}));
}

TEST_F(GridModel, SizesMoveWithInsertedAndDeletedLines) {
    grid.SetColWidth(2, 100);
    grid.SetRowHeight(3, 40);
    grid.InsertColumn(2, true);
    grid.InsertRow(3, true);
    EXPECT_EQ(grid.GetColWidth(3), 100);
    EXPECT_EQ(grid.GetRowHeight(4), 40);
    grid.DeleteColumn(3, true);
    grid.DeleteRow(4, true);
    // The custom sizes went away with the deleted lines, so the lines now at these indexes have
    // the default sizes.
    EXPECT_EQ(grid.GetColWidth(2), 64);
    EXPECT_EQ(grid.GetRowHeight(3), 24);
}

TEST_F(GridModel, InsertingCellsThatWouldPushTextOutIsRefused) {
    PutText(grid, 9, 3, "edge");
    // Column 9 is the last one, so a shift by one would push "edge" out of the grid. The insertion
    // is dropped without an exception, as is the downward one below, where "bottom" is in the last
    // row.
    grid.InsertCellsRight({2, 3, 2, 3});
    EXPECT_EQ(Ranges(grid), (Table{"I3=edge"}));
    PutText(grid, 4, 5, "bottom");
    grid.InsertCellsDown({4, 2, 4, 2});
    EXPECT_EQ(Ranges(grid), (Table{"D5=bottom", "I3=edge"}));
}

// Deleting B2 to the left moves only row 2, so E2:F3 cannot move as a whole. It is split first:
// its row 2 part shifts from column 5 to column 4, and its row 3 part stays behind as single
// cells.
TEST_F(GridModel, ShiftingSplitsRangesThatCrossTheMovedRows) {
    grid.MergeCell(5, 2, 6, 3); // crosses the bottom edge of row 2
    PutText(grid, 5, 2, "R");
    PutText(grid, 2, 2, "a");
    grid.DeleteCellsLeft({2, 2, 2, 2});
    ExpectRangesWhole(grid);
    EXPECT_FALSE(grid.IsMergedCell(5, 3));
    EXPECT_EQ(cp936::ToUtf8(grid.Cells(4, 2)->GetText()), "R");
}

// Nothing lies to the right of column 9 to fill the gap, so the freed cells have to become empty
// rather than keep their old text.
TEST_F(GridModel, DeleteCellsLeftOverTheLastColumnsLeavesDefaultCells) {
    PutText(grid, 8, 2, "p");
    PutText(grid, 9, 2, "q");
    grid.DeleteCellsLeft({8, 2, 9, 2});
    EXPECT_EQ(Ranges(grid), Table{});
}

TEST_F(GridModel, NamesAreUniqueAndTheCounterOnlyGrows) {
    grid.CreateViewsName();
    EXPECT_EQ(grid.Cells(1, 1)->View()->Name(), "Memo1");
    // Nine data columns by five data rows make 45 named views; header cells use up no numbers
    // among them.
    EXPECT_EQ(grid.Cells(9, 5)->View()->Name(), "Memo45");
    grid.Cells(2, 2)->View()->SetName({});
    // Taking the next number by hand forces the naming to skip it, so the emptied cell becomes
    // Memo47. It does not get back the number it had before.
    grid.Cells(3, 2)->View()->SetName("Memo46");
    grid.CreateViewsName();
    EXPECT_EQ(grid.Cells(2, 2)->View()->Name(), "Memo47");
    // With AutoName off, CreateViewsName leaves empty names empty.
    grid.AutoName = false;
    grid.Cells(2, 2)->View()->SetName({});
    grid.CreateViewsName();
    EXPECT_EQ(grid.Cells(2, 2)->View()->Name(), "");
}

TEST_F(GridModel, ResetAndAssign) {
    grid.MergeCell(2, 2, 3, 3);
    PutText(grid, 2, 2, "z");
    grid.SetColWidth(3, 77);
    TKXGridEx copy;
    copy.Assign(grid);
    EXPECT_EQ(Ranges(copy), (Table{"B2:C3=z"}));
    EXPECT_EQ(copy.GetColWidth(3), 77);
    grid.ResetGrid();
    // Reset leaves one header line and one data line in each direction, not the 10 by 6 of a new
    // grid.
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.GetColWidth(0), 100);
    ExpectRangesWhole(grid);
}

TEST_F(GridModel, AssignFromASmallerGridDropsRangesInTheRemovedLines) {
    // This range lies wholly in lines that the 4 by 3 source does not have. It must not block the
    // shrinking, as a cut range does for SetRowCount, nor survive as a range pointing outside the
    // grid.
    grid.MergeCell(7, 4, 8, 5);
    TKXGridEx source;
    source.SetColCount(4);
    source.SetRowCount(3);
    source.MergeCell(1, 1, 2, 2);
    PutText(source, 1, 1, "s");
    grid.Assign(source);
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(Ranges(grid), (Table{"A1:B2=s"}));
    ExpectRangesWhole(grid);
}

} // namespace

namespace {

TEST_F(GridModel, CellPropertiesAnswerThroughTheViewOrTheCell) {
    TKXCellInfo& memo = *grid.Cells(2, 2);
    SetPropValue(memo, "Text", Variant(AnsiString("a\r\nb")));
    // Enumerations are set by the name of their value, and the results are read back from the view
    // to show that the property reached it.
    SetPropValue(memo, "HAlign", Variant(AnsiString("kxhRight")));
    SetPropValue(memo, "AutoWordBreak", Variant(true));
    // The line break in the text separates two memo lines.
    EXPECT_EQ(memo.View()->Memo().Count(), 2);
    EXPECT_EQ(VarToStr(GetPropValue(memo, "Text")), "a\r\nb");
    EXPECT_EQ(dynamic_cast<TKXCustomMemoView&>(*memo.View()).HAlign(), kxhRight);
    EXPECT_TRUE(dynamic_cast<TKXCustomMemoView&>(*memo.View()).GetWordWrap());
    TKXCellInfo& picture = *grid.Cells(3, 2);
    picture.ReCreateView(1, {});
    SetPropValue(picture, "Text", Variant(AnsiString("ignored")));
    SetPropValue(picture, "VAlign", Variant(AnsiString("kxvBottom")));
    // A picture has no memo text, so the cell answers with the view's caption; its vertical
    // alignment can still be set and read through the cell.
    EXPECT_EQ(picture.GetText(), picture.View()->GetCaption());
    EXPECT_EQ(picture.GetVAlign(), kxvBottom);
    EXPECT_EQ(VarToStr(GetPropValue(picture, "MutilCell")), "False");
}

TEST_F(GridModel, ReplacingAViewKeepsFramesFillAndMemoSettings) {
    TKXCellInfo& cell = *grid.Cells(2, 2);
    cell.SetText("keep");
    cell.SetFillColor(0x123456);
    cell.View()->Restrictions = 3;
    cell.View()->TopFrame().Visible = false;
    cell.ReCreateView(4, {}); // memo to calculated memo: text settings go along
    EXPECT_EQ(cell.View()->TypeCode, 4);
    EXPECT_EQ(cell.GetText(), "keep");
    EXPECT_EQ(cell.GetFillColor(), 0x123456);
    EXPECT_EQ(cell.View()->Restrictions, 3);
    EXPECT_FALSE(cell.View()->TopFrame().Visible);
    // Fill colour passes through the shape, but text does not: the memo created afterwards starts
    // empty instead of recovering "keep".
    cell.ReCreateView(6, {}); // to a shape: no text
    EXPECT_EQ(cell.GetFillColor(), 0x123456);
    cell.ReCreateView(0, {});
    EXPECT_EQ(cell.GetText(), "");
    // The second argument is a class name, and one that cannot be found raises an exception.
    EXPECT_THROW(cell.ReCreateView(100, "TKXNoSuchView"), EClassNotFound);
}

} // namespace

namespace {

// Every owner's text survives an operation that does not remove its cells, however the
// operations mix; the ranges stay whole after each step.
TEST_F(GridModel, RandomMixesOfOperationsKeepRangesWhole) {
    // The fixed seed makes each run repeat the same steps, so a step number in a failure message
    // can be reproduced.
    std::mt19937 random(7);
    auto pick = [&](int low, int high) {
        // Both bounds are inclusive. The lower limit of 1 on the divisor avoids a remainder by
        // zero when high is below low; the result is then low. Plain remainder is used because,
        // unlike the standard distributions, it gives the same numbers with every library.
        return low + int(random() % unsigned(std::max(high - low + 1, 1)));
    };
    TKXGridEx g;
    g.SetColCount(9);
    g.SetRowCount(9);
    for (int step = 0; step < 400; ++step) {
        const int c = pick(1, g.ColCount() - 1), r = pick(1, g.RowCount() - 1);
        // The corner is clamped to the last data line, then the rectangle is grown over the ranges
        // it touches. Braced values are evaluated left to right, which keeps the order of the
        // random draws fixed.
        const TKXGridRect rect = g.GrowOverRanges(
            {c, r, std::min(c + pick(0, 2), g.ColCount() - 1), std::min(r + pick(0, 2), g.RowCount() - 1)});
        const int operation = pick(0, 11);
        SCOPED_TRACE("step " + std::to_string(step) + " operation " + std::to_string(operation));
        switch (operation) {
        case 0:
            g.MergeCell(rect.Left, rect.Top, rect.Right, rect.Bottom);
            break;
        case 1:
            g.SplitCell(rect.Left, rect.Top, rect.Right, rect.Bottom);
            break;
        case 2:
            g.InsertRow(r, true);
            break;
        case 3:
            g.InsertColumn(c, true);
            break;
        case 4:
            g.DeleteRow(r, true);
            break;
        case 5:
            g.DeleteColumn(c, true);
            break;
        case 6:
            g.InsertCellsRight(rect);
            break;
        case 7:
            g.InsertCellsDown(rect);
            break;
        case 8:
            g.DeleteCellsLeft(rect);
            break;
        case 9:
            g.DeleteCellsUp(rect);
            break;
        case 10:
            PutText(g, c, r, "t");
            break;
        // Only operation 11 arrives here. It can shrink the grid as well as enlarge it, which
        // offsets the growth from insertions; either call may leave its count unchanged if a range
        // is in the way.
        default:
            g.SetColCount(pick(3, 12));
            g.SetRowCount(pick(3, 12));
        }
        std::string fault;
        // A failed ASSERT ends the test, so later steps do not run on a grid that is already
        // inconsistent.
        ASSERT_TRUE(g.CheckRanges(&fault)) << fault;
        for (int col = 1; col < g.ColCount(); ++col)
            for (int row = 1; row < g.RowCount(); ++row) {
                const TKXCellInfo& cell = *g.Cells(col, row);
                // Each cell must show the same text as the cell it resolves to. For a range this
                // verifies that its copies still match the owner after being moved, grown or cut.
                ASSERT_EQ(cell.GetText(), g.GetCellInfo(col, row)->GetText()) << CellName(col, row);
            }
    }
}

} // namespace
