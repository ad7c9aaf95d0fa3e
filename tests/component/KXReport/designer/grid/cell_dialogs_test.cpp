// The grid cell dialogs driven through the grid designer window with the mouse and keys: cell
// properties on a selection across merged ranges, the table size, the number-with-unit dialog
// in every unit, and the header, footer and caption texts.
#include "grid_designer_support.h"

#include "core/base/object_factory.h"
#include "core/base/units.h"
#include "core/objects/memo_view.h"
#include "designer/grid/cell_dialogs.h"
#include "output/controls/spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

void ClickItem(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

void ShowTab(QTabWidget* tabs, int index) {
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}

void ChooseInCombo(QComboBox* combo, int index) {
    combo->setFocus();
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
}

void Type(QLineEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

TModalResult PressOk(QDialog& dialog) {
    QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    return mrOk;
}

// Format, alignment, wrapping, font and borders reach every owner cell of a selection that
// spans the merged range; the outer edges take the outside records and the edges between
// cells the inside ones. Undo and Redo give the grid block back byte for byte.
TEST_F(GridDesignerTest, CellPropertiesReachEveryCellOfTheSelection) {
    const std::string before = Block();
    Select(3, 3, 4, 3); // grows to B2:D3
    ASSERT_EQ(Grid().GetSelection(), (TKXGridRect{2, 2, 4, 3}));
    const QString shot = QDir::temp().filePath("grid_cell_dialog.png");
    PushModalAnswer([&](QDialog& dialog) {
        auto& form = static_cast<TKXCellPropForm&>(dialog);
        ClickItem(form.KindList, 1);
        ClickItem(form.FormatList, 1);
        EXPECT_TRUE(form.DecimalsEdit->isEnabled());
        EXPECT_FALSE(form.FormatEdit->isEnabled());
        Type(form.DecimalsEdit, "3");
        Type(form.DelimiterEdit, ".");
        ShowTab(form.Tabs, 1);
        ChooseInCombo(form.HAlignCombo, 1);
        ChooseInCombo(form.VAlignCombo, 2);
        QTest::mouseClick(form.WordWrapCheck, Qt::LeftButton, {},
                          QPoint(6, form.WordWrapCheck->height() / 2));
        ShowTab(form.Tabs, 2);
        ClickItem(form.StyleList, 2);
        ShowTab(form.Tabs, 3);
        ClickItem(form.LineStyleList, 1);
        form.LineWidthCombo->setFocus();
        form.LineWidthCombo->lineEdit()->selectAll();
        QTest::keyClicks(form.LineWidthCombo, "2");
        QTest::mouseClick(form.DoubleCheck, Qt::LeftButton, {}, QPoint(6, form.DoubleCheck->height() / 2));
        QTest::mouseClick(form.OutsideButton, Qt::LeftButton);
        form.grab().save(shot);
        return PressOk(dialog);
    });
    Action("CellProperties")->trigger();
    for (int col : {2, 4}) {
        SCOPED_TRACE(col);
        auto* memo = dynamic_cast<TKXCustomMemoView*>(Grid().Cells(col, 2)->View());
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->FormatRecord, (TKXDisplayFormat{1, 1, 3, '.'}));
        EXPECT_EQ(memo->HAlign(), kxhCenter);
        EXPECT_EQ(memo->VAlign(), kxvBottom);
        EXPECT_TRUE(memo->GetWordWrap());
        EXPECT_TRUE(memo->Font().Style().Contains(fsBold));
    }
    // B2:C3 lies on the left, top and bottom edges; its right edge is inside. D2 has no bottom
    // edge of the selection; D3 no top edge.
    struct Edge {
        int col, row, frame; // frame: 0 left, 1 top, 2 right, 3 bottom
        bool visible;
    } edges[] = {{2, 2, 0, true}, {2, 2, 1, true},  {2, 2, 2, false}, {2, 2, 3, true},
                 {4, 2, 2, true}, {4, 2, 3, false}, {4, 3, 1, false}, {4, 3, 3, true}};
    for (const Edge& e : edges) {
        SCOPED_TRACE(std::to_string(e.col) + "," + std::to_string(e.row) + " frame " +
                     std::to_string(e.frame));
        const TKXFrameLine& frame = Grid().Cells(e.col, e.row)->View()->Frame(e.frame);
        EXPECT_EQ(frame.Visible, e.visible);
        if (!e.visible) continue;
        EXPECT_EQ(frame.Style, psDash);
        EXPECT_EQ(frame.mmWidth, KXFromUnits(kxutScreenPixels, 2));
        EXPECT_TRUE(frame.DoubleFrame);
    }
    EXPECT_TRUE(Form->GetModified());
    const std::string changed = Block();
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Block() == before) << "grid block differs";
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Block() == changed) << "grid block differs";
}

// Each kind's last format is the custom one: it enables the pattern and disables the digits.
TEST_F(GridDesignerTest, TheCustomFormatEnablesThePattern) {
    Click(5, 5);
    PushModalAnswer([](QDialog& dialog) {
        auto& form = static_cast<TKXCellPropForm&>(dialog);
        struct Case {
            int kind, format;
            bool digits, pattern;
        } cases[] = {{0, 0, false, true}, {1, 0, true, false}, {1, 4, false, true}, {2, 3, false, false},
                     {2, 7, false, true}, {3, 4, false, true}, {4, 1, false, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.format));
            ClickItem(form.KindList, c.kind);
            ClickItem(form.FormatList, c.format);
            EXPECT_EQ(form.DecimalsEdit->isEnabled(), c.digits);
            EXPECT_EQ(form.DelimiterEdit->isEnabled(), c.digits);
            EXPECT_EQ(form.FormatEdit->isEnabled(), c.pattern);
            if (!c.digits) EXPECT_TRUE(form.DecimalsEdit->text().isEmpty());
        }
        return mrCancel;
    });
    Action("CellProperties")->trigger();
    EXPECT_FALSE(Form->GetModified());
    EXPECT_EQ(Form->Undo.Undo.Count(), 0);
}

// Picture cells show the defaults; OK still gives them alignment, font and borders.
TEST_F(GridDesignerTest, PictureCellsTakeAlignmentFontAndBorders) {
    for (int col : {2, 3})
        Grid().Cells(col, 5)->ReCreateView(kxtcPicture, "");
    Select(2, 5, 3, 5);
    PushModalAnswer([](QDialog& dialog) {
        auto& form = static_cast<TKXCellPropForm&>(dialog);
        EXPECT_EQ(form.KindList->currentRow(), 0);
        EXPECT_EQ(form.HAlignCombo->currentIndex(), 0);
        EXPECT_FALSE(form.WordWrapCheck->isChecked());
        ShowTab(form.Tabs, 1);
        ChooseInCombo(form.HAlignCombo, 2);
        ShowTab(form.Tabs, 3);
        QTest::mouseClick(form.AllButton, Qt::LeftButton);
        return PressOk(dialog);
    });
    Action("CellProperties")->trigger();
    for (int col : {2, 3}) {
        TKXCellInfo& cell = *Grid().Cells(col, 5);
        EXPECT_EQ(cell.GetHAlign(), kxhRight);
        for (int frame = 0; frame < 4; ++frame)
            EXPECT_TRUE(cell.View()->Frame(frame).Visible);
    }
}

// The table size dialog sets the columns, then the rows; one Undo gives the old grid back.
TEST_F(GridDesignerTest, TheTableSizeDialogResizesTheGrid) {
    const std::string before = Block();
    PushModalAnswer([](QDialog& dialog) {
        auto& form = static_cast<TKXGetGridColumnsForm&>(dialog);
        EXPECT_EQ(form.RowsEdit->AsInteger(), 7);
        EXPECT_EQ(form.ColumnsEdit->AsInteger(), 6);
        EXPECT_TRUE(form.RowsEdit->hasFocus());
        Type(form.RowsEdit, "4");
        Type(form.ColumnsEdit, "9");
        return PressOk(dialog);
    });
    Action("TableSize")->trigger();
    EXPECT_EQ(Grid().RowCount(), 4);
    EXPECT_EQ(Grid().ColCount(), 9);
    Action("Undo")->trigger();
    EXPECT_TRUE(Block() == before) << "grid block differs";
}

// The number-with-unit dialog shows the value in every unit and converts it back to pixels.
TEST_F(GridDesignerTest, TheUnitDialogConvertsBetweenUnits) {
    TKXEditCellWidthForm form;
    form.ValueEdit->SetValueType(kxvtFloat);
    form.ValueEdit->SetMinValue(0);
    form.SetUnit(kxutScreenPixels);
    form.ValueEdit->SetValue(96);
    form.show();
    struct Case {
        int unit;
        const char* shown;
    } cases[] = {{2, "25.40"}, {1, "1.00"}, {3, "25400"}, {0, "96"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        QTest::mouseClick(form.UnitButtons[size_t(c.unit)], Qt::LeftButton, {}, QPoint(6, 8));
        EXPECT_EQ(form.SelectedUnit(), c.unit);
        EXPECT_EQ(form.ValueEdit->text().toStdString(), c.shown);
        EXPECT_EQ(form.ValueInPixels(), 96);
    }
}

// Column width in each unit: the typed value becomes whole pixels and the unit is kept.
TEST_F(GridDesignerTest, ColumnWidthIsTypedInTheChosenUnit) {
    struct Case {
        TKXUnitType unit;
        const char* typed;
        int pixels;
    } cases[] = {{kxutScreenPixels, "80", 80},
                 {kxutInches, "1", 96},
                 {kxutMillimeters, "20", 76},
                 {kxutMMThousandths, "10000", 38}};
    Select(3, 5, 4, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        KXGridDesignerUnits = kxutScreenPixels;
        PushModalAnswer([&](QDialog& dialog) {
            auto& form = static_cast<TKXEditCellWidthForm&>(dialog);
            QTest::mouseClick(form.UnitButtons[size_t(c.unit)], Qt::LeftButton, {}, QPoint(6, 8));
            Type(form.ValueEdit, c.typed);
            return PressOk(dialog);
        });
        Action("ColumnWidth")->trigger();
        EXPECT_EQ(Grid().GetColWidth(3), c.pixels);
        EXPECT_EQ(Grid().GetColWidth(4), c.pixels);
        EXPECT_EQ(KXGridDesignerUnits, c.unit);
    }
    KXGridDesignerUnits = kxutScreenPixels;
}

// The header, footer and caption texts come from the page's messages and go back on OK.
TEST_F(GridDesignerTest, HeaderFooterTextsGoBackToThePage) {
    TKXGridReportPage& page = *Form->GridPage();
    page.SetUseHeaderFooter(true);
    page.PageHeaderMsg().LeftMemo()->SetText("left");
    PushModalAnswer([](QDialog& dialog) {
        auto& form = static_cast<TKXFormEditorHF&>(dialog);
        EXPECT_EQ(form.Memos[0]->toPlainText(), "left");
        form.Memos[2]->setFocus();
        QTest::keyClicks(form.Memos[2], "page");
        QTest::mouseClick(form.Tabs->tabBar(), Qt::LeftButton, {}, form.Tabs->tabBar()->tabRect(1).center());
        form.Memos[6]->setFocus();
        QTest::keyClicks(form.Memos[6], "Title");
        return PressOk(dialog);
    });
    Click(2, 5);
    Action("HeaderFooter")->trigger();
    EXPECT_EQ(page.PageHeaderMsg().RightMemo()->Text(), "page\r\n");
    EXPECT_EQ(page.PageCaptionMsg().TitleMemo()->Text(), "Title\r\n");
    EXPECT_TRUE(Form->GetModified());
}

} // namespace
