/*
 * Drives the grid against a live three-row dataset and checks both sides: the columns and dataset
 * state on one, the Qt model, header and editors on the other. The fixture joins dataset, data
 * source and grid, so a change in the dataset reaches the grid with no further call. Columns are
 * made from the fields until a test adds its own, which then replace them. Tests that use the
 * mouse or an editor show the grid first, since they work with positions on the laid-out widget.
 */
#include "platform/db/db_grid.h"

#include "platform/db/fields.h"
#include "platform/db/memory_dataset.h"
#include "platform/rtl/codepage.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct DBGridTest : ::testing::Test {
    // Members are destroyed in reverse order, so the grid goes first, then the source, then the
    // dataset; nothing is left pointing at a destroyed member.
    TMemoryDataSet data;
    TDataSource source;
    TDBGrid grid;

    DBGridTest() {
        data.FieldDefs().Add("id", ftInteger);
        data.FieldDefs().Add("name", ftString, 12);
        data.FieldDefs().Add("amount", ftFloat);
        data.Open();
        data.AppendRecord({1, KX_ANSI("张三"), 12.5});
        data.AppendRecord({2, "Smith", 7.25});
        data.AppendRecord({3, "Lee", 3.0});
        data.First();
        source.SetDataSet(&data);
        grid.SetDataSource(&source);
        grid.resize(400, 200);
    }
    // Here col counts visible columns only, so it can differ from the index in Columns() once a
    // column is hidden.
    QString Text(int row, int col) const { return grid.model()->index(row, col).data().toString(); }
    QString Title(int col) const { return grid.model()->headerData(col, Qt::Horizontal).toString(); }
};

TEST_F(DBGridTest, DefaultColumnsFollowTheFieldsWithoutBeingShown) {
    ASSERT_EQ(grid.Columns().Count(), 3);
    EXPECT_EQ(grid.Columns().State(), csDefault);
    EXPECT_EQ(grid.Columns().Items(1)->FieldName(), "name");
    EXPECT_EQ(grid.Columns().Items(1)->Field(), data.FieldByName("name"));
    EXPECT_EQ(grid.Columns().Items(2)->Alignment(), taRightJustify);
    EXPECT_EQ(grid.Columns().Items(1)->Title().Caption(), "name");
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(Text(0, 1), QString::fromUtf8("张三"));
    EXPECT_EQ(Text(1, 2), "7.25");
    // Default columns exist only as long as the fields do, so closing the dataset empties the
    // grid.
    data.Close();
    EXPECT_EQ(grid.Columns().Count(), 0);
    EXPECT_EQ(grid.model()->rowCount(), 0);
}

TEST_F(DBGridTest, OwnColumnsStayAndShowOnlyWhatIsVisible) {
    // The first added column replaces the three default ones, which is why the count below is 3
    // and not 6.
    TColumn* name = grid.Columns().Add();
    name->SetFieldName("name");
    name->Title().SetCaption(KX_ANSI("姓名"));
    name->PickList().Add("Smith");
    TColumn* id = grid.Columns().Add();
    id->SetFieldName("id");
    id->SetVisible(false);
    TColumn* missing = grid.Columns().Add();
    missing->SetFieldName("nothing");
    data.Close();
    data.Open();
    ASSERT_EQ(grid.Columns().Count(), 3);
    EXPECT_EQ(grid.Columns().State(), csCustomized);
    // The hidden id column is left out, while the column without a matching field still takes a
    // place and shows empty cells. That puts "name" at model column 0 and the unmatched one at 1,
    // though id keeps index 1 in Columns().
    EXPECT_EQ(grid.model()->columnCount(), 2);
    EXPECT_EQ(Title(0), QString::fromUtf8("姓名"));
    EXPECT_EQ(Text(2, 0), "Lee");
    EXPECT_EQ(missing->Field(), nullptr);
    EXPECT_EQ(Text(0, 1), "");
    EXPECT_EQ(id->Index(), 1);
}

TEST_F(DBGridTest, DraggingATitleBorderKeepsTheColumnsNewWidth) {
    grid.show();
    const int before = grid.Columns().Items(1)->Width();
    QWidget* header = grid.horizontalHeader()->viewport();
    // The last pixel of section 1 lies on its right border, where a press starts a resize and not
    // a move.
    const int border = grid.horizontalHeader()->sectionViewportPosition(1) + grid.columnWidth(1) - 1;
    const int y = grid.horizontalHeader()->height() / 2;
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(border, y));
    QTest::mouseMove(header, QPoint(border + 30, y));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(border + 30, y));
    EXPECT_EQ(grid.Columns().Items(1)->Width(), before + 30);
    EXPECT_EQ(grid.Columns().Items(0)->Width(), grid.columnWidth(0)); // the others keep theirs
    // Laying out again sets the header from the columns, so the width survives only if the drag
    // was stored in the column itself.
    grid.LayoutChanged();
    EXPECT_EQ(grid.columnWidth(1), before + 30);
}

TEST_F(DBGridTest, DraggingATitleToAnotherPlaceMovesTheColumn) {
    grid.Columns().Add()->SetFieldName("id");
    grid.Columns().Add()->SetFieldName("name");
    grid.Columns().Add()->SetFieldName("amount");
    // With "name" hidden, the header has just two sections: 0 is "id" and 1 is "amount".
    grid.Columns().Items(1)->SetVisible(false);
    grid.show();
    QWidget* header = grid.horizontalHeader()->viewport();
    const int y = grid.horizontalHeader()->height() / 2;
    const QPoint from(grid.horizontalHeader()->sectionViewportPosition(0) + 10, y);
    const QPoint to(grid.horizontalHeader()->sectionViewportPosition(1) + grid.columnWidth(1) - 5, y);
    QTest::mousePress(header, Qt::LeftButton, {}, from);
    // A short first move gets the drag under way before the jump to the right part of the last
    // title.
    QTest::mouseMove(header, from + QPoint(10, 0));
    QTest::mouseMove(header, to);
    QTest::mouseRelease(header, Qt::LeftButton, {}, to);
    std::vector<std::string> order;
    for (int i = 0; i < grid.Columns().Count(); ++i)
        order.push_back(grid.Columns().Items(i)->FieldName());
    // The two visible columns change places around the hidden "name", which keeps index 1.
    EXPECT_EQ(order, (std::vector<std::string>{"amount", "name", "id"}));
    EXPECT_EQ(Title(0), "amount");
    EXPECT_EQ(Title(1), "id");
    // The header's own section order must stay unshifted, because the new order is held in
    // Columns(); keeping both would apply the move twice.
    EXPECT_EQ(grid.horizontalHeader()->visualIndex(0), 0);
}

TEST_F(DBGridTest, CursorAndCurrentRowFollowEachOther) {
    grid.show();
    QApplication::processEvents();
    data.Last();
    EXPECT_EQ(grid.currentIndex().row(), 2);
    const QRect cell = grid.visualRect(grid.model()->index(1, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    // Model rows count from 0 and RecNo from 1, so a click on model row 1 makes record 2 current.
    EXPECT_EQ(data.RecNo(), 2);
    EXPECT_EQ(data.FieldByName("name")->AsString(), "Smith");
}

TEST_F(DBGridTest, EditingPostsAndReadOnlyRefuses) {
    grid.show();
    const QModelIndex index = grid.model()->index(2, 1);
    EXPECT_TRUE(grid.model()->flags(index) & Qt::ItemIsEditable);
    // The dataset stands on row 1 here. Writing through the model moves it to the edited row,
    // changes the field and posts, so it ends in browse state on record 3.
    EXPECT_TRUE(grid.model()->setData(index, "Li"));
    EXPECT_EQ(data.State(), dsBrowse);
    EXPECT_EQ(data.RecNo(), 3);
    EXPECT_EQ(data.FieldByName("name")->AsString(), "Li");
    grid.SetReadOnly(true);
    EXPECT_FALSE(grid.model()->flags(index) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.model()->setData(index, "Wu"));
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(DBGridTest, PickListColumnsEditWithAList) {
    TColumn* column = grid.Columns().Add();
    column->SetFieldName("name");
    column->PickList().Add(KX_ANSI("标准式"));
    column->PickList().Add(KX_ANSI("网格式"));
    grid.show();
    QApplication::processEvents();
    const QModelIndex index = grid.model()->index(0, 0);
    grid.setCurrentIndex(index);
    grid.edit(index);
    // The open editor is a child of the viewport, and the pick list decides that it is a combo box
    // with the entries in their order.
    auto* box = grid.viewport()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(1), QString::fromUtf8("网格式"));
}

TEST_F(DBGridTest, OptionsAndSourcesThatGoAway) {
    grid.SetOptions(grid.Options() & ~dgTitles);
    // The grid is not shown in this test, so visibility is asked relative to the grid; plain
    // isVisible would be false with or without the option.
    EXPECT_FALSE(grid.horizontalHeader()->isVisibleTo(&grid));
    {
        TDataSource other;
        other.SetDataSet(&data);
        grid.SetDataSource(&other);
        EXPECT_EQ(grid.model()->rowCount(), 3);
    }
    // When its source is destroyed the grid is left without one; it does not return to the
    // fixture's source, which still exists.
    EXPECT_EQ(grid.DataSource(), nullptr);
    EXPECT_EQ(grid.model()->rowCount(), 0);
}

} // namespace
