#include "output/workbook/workbook_model.h"

#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

std::vector<std::array<int, 4>> Rects(const TvynXLSWorksheet& sheet) {
    std::vector<std::array<int, 4>> rects;
    for (int i = 0; i < sheet.RangeCount(); ++i) {
        const TvynXLSRange* r = sheet.Ranges(i);
        rects.push_back({r->Left, r->Top, r->Right, r->Bottom});
    }
    return rects;
}

} // namespace

TEST(WorkbookModel, RangeLookupReusesReplacesAndKeepsSorted) {
    TvynXLSWorkbook book;
    TvynXLSWorksheet* sheet = book.AddSheet();
    TvynXLSRange* same = sheet->Range(2, 3, 2, 3);
    EXPECT_EQ(sheet->Range(2, 3, 2, 3), same);
    EXPECT_EQ(sheet->RangeCount(), 1);

    sheet->Range(2, 2, 3, 3); // overlaps (2,3): the later call wins
    EXPECT_EQ(Rects(*sheet), (std::vector<std::array<int, 4>>{{2, 2, 3, 3}}));
    sheet->Range(0, 0, 5, 5);
    EXPECT_EQ(Rects(*sheet), (std::vector<std::array<int, 4>>{{0, 0, 5, 5}}));
    EXPECT_EQ(sheet->MaxRangeRows, 6);

    // A plus sign: no corner of either lies inside the other, so both stay.
    TvynXLSWorksheet* plus = book.AddSheet();
    plus->Range(5, 0, 5, 10);
    plus->Range(0, 5, 10, 5);
    EXPECT_EQ(plus->RangeCount(), 2);

    // Out-of-order creation keeps ascending Top; a removal recounts the tallest range.
    TvynXLSWorksheet* sorted = book.AddSheet();
    sorted->Range(0, 9, 0, 9);
    sorted->Range(0, 1, 0, 4);
    sorted->Range(1, 5, 1, 5);
    sorted->Range(0, 0, 0, 0);
    EXPECT_EQ(Rects(*sorted),
              (std::vector<std::array<int, 4>>{{0, 0, 0, 0}, {0, 1, 0, 4}, {1, 5, 1, 5}, {0, 9, 0, 9}}));
    sorted->Range(0, 2, 0, 2); // replaces the 4-row range
    EXPECT_EQ(sorted->MaxRangeRows, 1);
    EXPECT_EQ(sorted->RangeCount(), 4);
    EXPECT_EQ(std::make_tuple(sorted->FirstCol, sorted->FirstRow, sorted->LastCol, sorted->LastRow),
              std::make_tuple(0, 0, 1, 9));
}

// A sheet made on its own keeps its ranges itself: replacing and freeing them must not reach
// for a workbook.
TEST(WorkbookModel, SheetWithoutWorkbookKeepsItsRanges) {
    TvynXLSWorksheet sheet(nullptr);
    EXPECT_EQ(sheet.Index(), -1);
    EXPECT_EQ(sheet.Name(), "Sheet1");
    TvynXLSRange* cell = sheet.Range(1, 1, 1, 1);
    EXPECT_EQ(sheet.Range(1, 1, 1, 1), cell);
    sheet.Range(0, 0, 2, 2); // replaces the cell
    sheet.Range(0, 4, 0, 4);
    EXPECT_EQ(Rects(sheet), (std::vector<std::array<int, 4>>{{0, 0, 2, 2}, {0, 4, 0, 4}}));
}

// The ranges live in blocks that grow up to a largest size; a cleared workbook drops them whole
// (every range's value freed with it) and starts again from the smallest block.
TEST(WorkbookModel, ManyRangesSurviveClearAndReuse) {
    TvynXLSWorkbook book;
    const int rows = 70000; // past the doubling blocks into blocks of the largest size
    const AnsiString longText(40, 'x');
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TvynXLSWorksheet* sheet = book.AddSheet();
        for (int row = 0; row < rows; ++row)
            sheet->Range(0, row, 0, row)->SetValue(longText + std::to_string(row + round));
        sheet->Range(0, 5, 0, 5)->SetValue(7); // an existing range, found again
        sheet->Range(0, 6, 0, 7);              // replaces two ranges; their slots are used again
        sheet->Range(1, 0, 1, 0)->SetValue(1.5);
        ASSERT_EQ(sheet->RangeCount(), rows);
        EXPECT_EQ(VarToStr(sheet->Ranges(0)->Value()), longText + std::to_string(round));
        EXPECT_EQ(sheet->Range(0, 5, 0, 5)->CellType(), 0);
        EXPECT_EQ(VarToStr(sheet->Ranges(rows - 1)->Value()), longText + std::to_string(rows - 1 + round));
        book.Clear();
        EXPECT_EQ(book.SheetCount(), 0);
    }
}

TEST(WorkbookModel, NamesAndDefaults) {
    TvynXLSWorkbook book;
    EXPECT_EQ(book.UserName(), "vynReport");
    book.SetUserName("  " + AnsiString(70, 'u'));
    EXPECT_EQ(book.UserName(), AnsiString(64, 'u'));

    TvynXLSWorksheet* a = book.AddSheet();
    TvynXLSWorksheet* b = book.AddSheet();
    EXPECT_EQ(a->Name(), "Sheet1");
    a->SetName("Sheet2");
    b->SetName("sheet3");
    EXPECT_EQ(book.AddSheet()->Name(), "Sheet4"); // compared without regard to case
    a->SetName(AnsiString(40, 'n'));
    EXPECT_EQ(a->Name(), AnsiString(31, 'n'));
    a->SetName("  x y  ");
    EXPECT_EQ(a->Name(), "x y");
    // 30 bytes then a Chinese character: the cut never keeps half of it.
    a->SetName(AnsiString(30, 'n') + "\xD6\xD0");
    EXPECT_EQ(a->Name(), AnsiString(30, 'n'));
    EXPECT_EQ(book.IndexOfSheet("sheet3"), 1);
    EXPECT_EQ(book.IndexOfSheet("Sheet3"), -1);
    EXPECT_EQ(b->Index(), 1);

    const TvynXLSRange& r = *a->Range(0, 0, 0, 0);
    EXPECT_EQ(r.VAlign, 2);
    EXPECT_EQ(r.HAlign, 0);
    EXPECT_EQ(r.Font().Name(), "Arial");
    EXPECT_EQ(r.Font().Size(), 10);
    EXPECT_EQ(r.Font().Color(), clBlack);
    EXPECT_EQ(r.FillPattern, 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.Borders().Items(i).LineStyle, 0);
    EXPECT_EQ(a->PageSetup().PaperSize, 9);
    EXPECT_EQ(a->PageSetup().TopMargin, 2.5);
}

TEST(WorkbookModel, ValuesAndCellTypes) {
    TvynXLSWorkbook book;
    TvynXLSRange* r = book.AddSheet()->Range(0, 0, 0, 0);
    r->SetValue("a\r\nb");
    EXPECT_EQ(r->Value().AsString(), "a\nb");
    struct Case {
        Variant Value;
        int Type;
    };
    // Each value comes back of the same kind and value, whether the range keeps it inline (short
    // texts up to 14 bytes, integers, doubles) or on the heap; replacing one frees the other.
    const std::vector<Case> cases = {
        {Variant(3), 0},
        {Variant(2.5), 0},
        {Variant::FromSmallint(2), 0},
        {Variant::FromByte(1), 0},
        {Variant::FromSingle(1), 0},
        {Variant(Currency()), 0},
        {Variant::FromDate(1), 1},
        {Variant(true), 1},
        {Variant(), 1},
        {Variant::Null(), 1},
        {Variant("x"), 1},
        {Variant(""), 1},
        {Variant(AnsiString(14, 'a')), 1},
        {Variant(AnsiString(15, 'b')), 1},
        {Variant(cp936::FromUtf8("城市名称很长的一个城市")), 1},
        {Variant(int64_t(5)), 1},
        {Variant(-2147483647 - 1), 0},
        {Variant(-0.0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VarTypeAsText(c.Value.VarType()) + " " + VarToStr(c.Value));
        r->SetValue(c.Value);
        EXPECT_EQ(r->CellType(), c.Type);
        EXPECT_TRUE(r->Value().Identical(c.Value));
        EXPECT_EQ(r->ValueText(), VarToStr(c.Value));
    }
    r->SetValue(Variant::FromWideString(u"宽"));
    EXPECT_EQ(r->Value().VarType(), varString);
    EXPECT_EQ(r->ValueText(), cp936::FromUtf8("宽"));
    r->SetFormula("1+2");
    EXPECT_EQ(r->CellType(), 2);
}

TEST(WorkbookModel, RowsColumnsAndScreenUnits) {
    TvynXLSWorkbook book;
    TvynXLSWorksheet* sheet = book.AddSheet();
    TvynXLSRow* row = sheet->Row(7);
    EXPECT_EQ(row->Height, 285);
    EXPECT_EQ(row->HeightPixels(), 19);
    row->SetHeightInches(0.25);
    EXPECT_EQ(row->Height, 360);
    EXPECT_EQ(sheet->Row(7), row);
    EXPECT_EQ(std::make_pair(sheet->FirstRow, sheet->LastRow), std::make_pair(7, 7));
    EXPECT_EQ(sheet->FirstCol, -1);

    TvynXLSCol* col = sheet->Col(3);
    EXPECT_EQ(col->Width, 2304);
    EXPECT_EQ(col->WidthPixels(), 63);
    col->SetWidthInches(1);
    EXPECT_EQ(col->Width, 3511); // 96 px of 7 px characters
    EXPECT_EQ(sheet->DefaultColWidthPixels(), 63);
    EXPECT_EQ(sheet->DefaultRowHeightPixels(), 19);

    sheet->AddPageBreak(10);
    sheet->AddPageBreak(4);
    sheet->AddPageBreak(10);
    EXPECT_EQ(sheet->PageBreakCount(), 2);
    EXPECT_EQ(sheet->PageBreaks(1), 4);
}

TEST(WorkbookModel, ImagesOwnACopyOrBorrow) {
    TvynXLSWorkbook book;
    TvynXLSWorksheet* sheet = book.AddSheet();
    TPicture picture;
    TvynImage* borrowed = sheet->AddImage(1, 2, 3, 4, &picture, false);
    TvynImage* owned = sheet->AddImage(0, 0, 1, 1, &picture, true);
    EXPECT_EQ(borrowed->Picture(), &picture);
    EXPECT_NE(owned->Picture(), &picture);
    EXPECT_TRUE(owned->OwnsPicture());
    EXPECT_EQ(std::make_tuple(borrowed->Left, borrowed->Top, borrowed->Right, borrowed->Bottom),
              std::make_tuple(1, 2, 3, 4));
    EXPECT_EQ(borrowed->BorderColor, 0xFFFFFF);
    EXPECT_EQ(sheet->Images().Count(), 2);
}

TEST(WorkbookModel, WideCopyCountsCharacters) {
    char16_t buffer[8];
    EXPECT_EQ(KXVynToWide("a\xD6\xD0", buffer), 2);
    EXPECT_EQ(buffer[0], u'a');
    EXPECT_EQ(buffer[1], u'\u4E2D');
}

// Ranges given equal fonts or border sets share one pooled object; a mutable access gives the
// range its own copy, so changing one range never changes another.
TEST(WorkbookModel, RangesShareStylesAndCopyOnChange) {
    TvynXLSWorkbook book;
    TvynXLSWorksheet* sheet = book.AddSheet();
    TvynXLSRange* a = sheet->Range(0, 0, 0, 0);
    TvynXLSRange* b = sheet->Range(1, 0, 1, 0);
    TvynXLSRange* c = sheet->Range(2, 0, 2, 0);

    TFont bold;
    bold.SetName("Arial");
    bold.SetSize(12);
    bold.SetStyle({fsBold});
    a->SetFont(bold);
    bold.SetColor(clRed); // the range keeps what it was given
    b->SetFont(std::as_const(*a).Font());
    EXPECT_EQ(&std::as_const(*a).Font(), &std::as_const(*b).Font());
    EXPECT_EQ(std::as_const(*a).Font().Color(), clWindowText);
    c->SetFont(bold);
    EXPECT_NE(&std::as_const(*a).Font(), &std::as_const(*c).Font());
    EXPECT_EQ(std::as_const(*c).Font().Color(), clRed);

    b->Font().SetSize(20);
    EXPECT_EQ(std::as_const(*a).Font().Size(), 12);
    EXPECT_EQ(std::as_const(*b).Font().Size(), 20);
    EXPECT_TRUE(std::as_const(*b).Font().Style().Contains(fsBold));

    TvynXLSBorders frame;
    frame.Items(vynbLeft) = {clBlue, 1};
    a->SetBorders(frame);
    b->SetBorders(frame);
    EXPECT_EQ(&std::as_const(*a).Borders(), &std::as_const(*b).Borders());
    b->Borders().Items(vynbTop).LineStyle = 3;
    EXPECT_EQ(std::as_const(*a).Borders(), frame);
    EXPECT_EQ(std::as_const(*b).Borders().Items(vynbLeft).Color, clBlue);
    EXPECT_EQ(std::as_const(*b).Borders().Items(vynbTop).LineStyle, 3);
    b->SetBorders(frame); // back to the pooled set
    EXPECT_EQ(&std::as_const(*a).Borders(), &std::as_const(*b).Borders());

    // Without a sheet the range keeps its own objects.
    TvynXLSRange loose(nullptr);
    loose.SetFont(bold);
    loose.SetBorders(frame);
    EXPECT_EQ(std::as_const(loose).Font().Color(), clRed);
    EXPECT_EQ(std::as_const(loose).Borders(), frame);
    EXPECT_EQ(std::as_const(*c).Borders(), TvynXLSBorders());
}
