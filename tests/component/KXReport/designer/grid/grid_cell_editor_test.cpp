// Typing into a merged cell reached with the arrow keys, in the grid designer window: the
// range's own object decides whether the in-place editor opens, wherever in the range the
// current cell lies.
#include "grid_designer_support.h"

namespace {

struct GridCellEditorTest : GridDesignerTest {
    // The merged B2:C3 becomes a picture cell through the Cell type menu.
    void MakeTheRangeAPicture() {
        Click(2, 2);
        PushModalAnswer(CancelDialog());
        Action("PictureView")->trigger();
        ClearModalAnswers();
        ASSERT_EQ(Grid().Cells(2, 2)->View()->ClassName(), "TKXPictureView");
    }
};

// Arrow keys that stop inside B2:C3 on a position other than its first cell B2.
struct Way {
    const char* Name;
    int FromCol, FromRow;
    Qt::Key Arrow;
    int Col, Row;
};
constexpr Way Ways[] = {{"Down from C1", 3, 1, Qt::Key_Down, 3, 2}, {"Right from A3", 1, 3, Qt::Key_Right, 2, 3}};

TEST_F(GridCellEditorTest, KeysIntoAMergedPictureCellOpenNoEditorAndChangeNothing) {
    MakeTheRangeAPicture();
    for (const Way& way : Ways) {
        SCOPED_TRACE(way.Name);
        Click(way.FromCol, way.FromRow);
        Key(way.Arrow);
        ASSERT_EQ(std::make_pair(Grid().GetCol(), Grid().GetRow()), std::make_pair(way.Col, way.Row));
        const std::string before = Block();
        const int steps = Form->Undo.Undo.Count();
        Key(Qt::Key_X);
        Key(Qt::Key_Y);
        EXPECT_TRUE(!Grid().Editor() || !Grid().Editor()->isVisible()) << "an editor opened on the picture";
        Key(Qt::Key_Return);
        EXPECT_TRUE(Block() == before) << "the typed keys changed the grid";
        EXPECT_EQ(Form->Undo.Undo.Count(), steps);
        // Nor do the range's other positions take the text, which one of them would show once
        // the column or row of B2 is deleted.
        for (int col = 2; col <= 3; ++col)
            for (int row = 2; row <= 3; ++row)
                EXPECT_EQ(Grid().Cells(col, row)->GetText().find("xy"), AnsiString::npos) << col << "," << row;
    }
}

// The same ways into a merged memo open its editor, and what is typed goes into the range.
TEST_F(GridCellEditorTest, KeysIntoAMergedMemoCellTypeIntoTheRange) {
    for (const Way& way : Ways) {
        SCOPED_TRACE(way.Name);
        Click(way.FromCol, way.FromRow);
        Key(way.Arrow);
        ASSERT_EQ(std::make_pair(Grid().GetCol(), Grid().GetRow()), std::make_pair(way.Col, way.Row));
        const AnsiString before = Grid().Cells(2, 2)->GetText();
        Key(Qt::Key_X);
        Key(Qt::Key_Y);
        ASSERT_TRUE(Grid().Editor() && Grid().Editor()->isVisible());
        Key(Qt::Key_Return);
        EXPECT_EQ(Grid().Cells(2, 2)->GetText(), before + "xy");
    }
}

} // namespace
