#pragma once
// A workbook with something of every kind the writers handle, shared by the writer tests.
#include "output/workbook/workbook_model.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/date_time.h"

inline AnsiString Ansi(const char* utf8) {
    return cp936::FromUtf8(utf8);
}

// A 40 x 30 picture: a red ellipse on yellow.
inline std::unique_ptr<TPicture> ShowcasePicture() {
    auto picture = std::make_unique<TPicture>();
    TBitmap* bitmap = picture->Bitmap();
    bitmap->SetWidth(40);
    bitmap->SetHeight(30);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush().SetColor(clYellow);
    canvas->FillRect(TRect{0, 0, 40, 30});
    canvas->Brush().SetColor(clRed);
    canvas->Ellipse(5, 5, 35, 25);
    return picture;
}

// Sheet "数据": texts (Chinese and multi-line), numbers in several formats, a date text and a
// date-formatted number, merged ranges, the thirteen border styles, fills, column widths, row
// heights, a page break and a picture. Sheet "Formulas": a formula of each token kind.
inline void BuildShowcase(TvynXLSWorkbook& book, TPicture& picture) {
    TvynXLSWorksheet* data = book.AddSheet();
    data->SetName(Ansi("数据"));
    TvynXLSRange* title = data->Range(0, 0, 3, 0);
    title->SetValue(Ansi("中文报表标题"));
    title->HAlign = 2;
    title->Font().SetName(Ansi("宋体"));
    title->Font().SetSize(16);
    title->Font().SetStyle({fsBold});
    title->Font().SetCharset(134);
    data->Range(0, 1, 0, 1)->SetValue(1234.5);
    data->Range(0, 1, 0, 1)->SetFormat("#,##0.00");
    data->Range(1, 1, 1, 1)->SetValue(0.25);
    data->Range(1, 1, 1, 1)->SetFormat("0.0%");
    data->Range(2, 1, 2, 1)->SetValue(45000);
    data->Range(2, 1, 2, 1)->SetFormat("yyyy-mm-dd");
    data->Range(3, 1, 3, 1)->SetValue(Variant::FromDate(EncodeDate(2024, 3, 5)));
    TvynXLSRange* italic = data->Range(0, 2, 1, 3); // A3:B4 merged
    italic->SetValue("line one\r\nline two");
    italic->WrapText = 1;
    italic->VAlign = 1;
    italic->Font().SetStyle({fsItalic, fsUnderline});
    italic->Font().SetColor(clBlue);
    TvynXLSRange* fill = data->Range(2, 2, 3, 2);
    fill->SetValue(-7);
    fill->FillPattern = 17;
    fill->ForeColor = 0x3366CC; // not in the default palette
    fill->BackColor = clWhite;
    for (int style = 1; style <= 13; ++style) {
        TvynXLSRange* r = data->Range(0, 4 + style, 0, 4 + style);
        r->SetValue("style " + std::to_string(style));
        for (int side : {vynbBottom, vynbLeft, vynbRight, vynbTop}) {
            r->Borders().Items(side).LineStyle = uint8_t(style);
            r->Borders().Items(side).Color = style % 2 ? clBlack : clRed;
        }
    }
    data->Range(1, 5, 1, 5)->Borders().Items(vynbDiagonalDown).LineStyle = 1;
    data->Col(0)->SetWidthInches(1.5);
    data->Col(3)->Width = 4000;
    data->Row(0)->SetHeightInches(0.4);
    data->AddPageBreak(10);
    data->AddImage(5, 1, 7, 4, &picture, false);

    TvynXLSWorksheet* formulas = book.AddSheet();
    formulas->SetName("Formulas");
    const char* texts[] = {"1+2*3",
                           "Sum(A1:A2;5)",
                           "If(A1>5;\"big\";\"small\")",
                           "2.5*(-A1)",
                           "Round(A1/3;)",
                           "$A$1&\"%\"",
                           "50%",
                           "2^3-1",
                           "Sum(Formulas!A1:A2)+Formulas!A2",
                           "A1<>A2",
                           "Text(A1;\"0.00\")",
                           "Max(1;2)>=Min(3;4)",
                           "(A1<=A2)+(A1=A2)*2+(A1<A2)*4+(+8)"};
    formulas->Range(0, 0, 0, 0)->SetValue(9);
    formulas->Range(0, 1, 0, 1)->SetValue(3);
    for (int i = 0; i < int(std::size(texts)); ++i)
        formulas->Range(1, i, 1, i)->SetFormula(texts[i]);
}
