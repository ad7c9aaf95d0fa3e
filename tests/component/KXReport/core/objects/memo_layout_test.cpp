/*
 * Lays memos out and checks the line breaks, sizes and positions that result. A Sheet owns the
 * fake report, its page and the memos: Add sets a memo up, Draw paints the memos at a chosen
 * scale, and a test then reads ExpandedLines or searches the image for dark pixels. Other tests
 * skip the drawing and call the build steps directly, where CalcHeight has to fill the lines
 * before PlaceOnEndPage can split them. The picture tests draw one and the same sheet on the
 * screen and into a PDF and compare the two.
 */
#include "core/base/units.h"
#include "core/objects/memo_view.h"
#include "core/objects/word_wrap.h"
#include "memo_doubles.h"
#include "platform/graphics/canvas.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Literals here are UTF-8 while memo text is held in code page 936, so text goes in through this
// function and comes back through Lines before it is compared.
AnsiString A(const char* utf8) {
    return cp936::FromUtf8(utf8);
}

std::vector<std::string> Lines(const TStrings& lines) {
    std::vector<std::string> result;
    for (int i = 0; i < lines.Count(); ++i)
        result.push_back(cp936::ToUtf8(lines.Strings(i)));
    return result;
}

// Memos on one report, drawn at a scale on any canvas.
struct Sheet {
    // The order of these members matters: the page is built with the report's address, and the
    // memos, declared last, are destroyed before the report and page they point to.
    FakeMemoReport report;
    FakePage page{&report};
    std::vector<std::unique_ptr<TKXMemoView>> memos;

    Sheet() { report.State = 2; }

    TKXMemoView& Add(int left, int top, int width, int height, const char* text) {
        auto memo = std::make_unique<TKXMemoView>();
        memo->SetParentReport(&report);
        memo->SetParentPage(&page);
        memo->SetspBounds(left, top, width, height);
        memo->Memo().SetText(A(text));
        memo->SetFrameVisible(true);
        memos.push_back(std::move(memo));
        // The reference stays good after later calls, because a growing vector moves the
        // unique_ptr and not the memo it owns.
        return *memos.back();
    }

    void Draw(TCanvas& canvas, double scale) {
        for (auto& memo : memos) {
            // The scale is device pixels per 96 dpi pixel: at 600 dpi it is 6.25, so a memo 180
            // wide covers 1125 pixels.
            memo->ScaleX = memo->ScaleY = scale;
            memo->OffsetX = memo->OffsetY = 0;
            memo->Draw(canvas);
        }
    }
};

QImage WhiteImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

bool Ink(const QImage& image, int x, int y) {
    // qGray runs from 0 for black to 255 for white. The limit drops the pale edges of smoothed
    // letters but still counts a mid-gray of 128 as ink.
    return qGray(image.pixel(x, y)) < 160;
}

// Rows of ink inside a rectangle, grouped into bands: the text lines as drawn.
std::vector<std::pair<int, int>> InkBands(const QImage& image, const TRect& r) {
    std::vector<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = r.Top; y < r.Bottom; ++y) {
        bool ink = false;
        for (int x = r.Left; x < r.Right && !ink; ++x)
            ink = Ink(image, x, y);
        // A band opens at the first inked row after a blank one, and the next line stretches it.
        // Ink in rows 4, 5, 6 and 9 gives {4, 6} and {9, 9}. Both ends are inclusive, whereas a
        // TRect's bottom is not, so callers add 1 when they turn a band into a rectangle.
        if (ink && !inBand) bands.push_back({y, y});
        if (ink) bands.back().second = y;
        inBand = ink;
    }
    return bands;
}

int InkRight(const QImage& image, const TRect& r) {
    // Goes column by column from the right, so the first hit is the outermost ink. Blank
    // rectangles give -1, which no column of an image can be.
    for (int x = r.Right - 1; x >= r.Left; --x)
        for (int y = r.Top; y < r.Bottom; ++y)
            if (Ink(image, x, y)) return x;
    return -1;
}

int InkLeft(const QImage& image, const TRect& r) {
    for (int x = r.Left; x < r.Right; ++x)
        for (int y = r.Top; y < r.Bottom; ++y)
            if (Ink(image, x, y)) return x;
    return -1;
}

TEST(MemoLayout, SameLinesOnScreenAndAt600Dpi) {
    Sheet sheet;
    TKXMemoView& memo =
        sheet.Add(10, 10, 180, 200, "报表引擎 KXReport 的文本对象，宋体与 Arial 混排，Word wrap works.");
    memo.SetWordWrap(true);
    memo.SetWordBreak(true);
    memo.Font().SetName(A("宋体"));
    QImage screen = WhiteImage(400, 300);
    TCanvas screenCanvas(&screen);
    sheet.Draw(screenCanvas, 1.0);
    const std::vector<std::string> onScreen = Lines(memo.ExpandedLines());
    // The 400 by 300 screen image times 6.25 is 2500 by 1875, so the enlarged sheet fits.
    QImage printer = WhiteImage(2500, 1900);
    TCanvas printerCanvas;
    printerCanvas.SetDevice(&printer, 600, 600);
    sheet.Draw(printerCanvas, 600.0 / 96);
    EXPECT_EQ(Lines(memo.ExpandedLines()), onScreen);
    // Without this the comparison could pass on text that never wrapped at all.
    EXPECT_GT(onScreen.size(), 2u);
}

TEST(MemoLayout, JustifiedLinesReachTheRightEdge) {
    Sheet sheet;
    TKXMemoView& memo =
        sheet.Add(0, 0, 200, 100, "aa bbb cc ddddd ee fff gg hhhh ii jjj kk llll mm nnn oo ppppp qq");
    memo.SetFrameVisible(false);
    memo.SetWordWrap(true);
    memo.SetAutoAddBlank(true);
    memo.SetHAlign(kxhEuqal);
    memo.SetDBFieldOnly(false);
    // As on a prepared page: the lines wrapped and trimmed by the build, then drawn.
    memo.CalcHeight();
    // CalcHeight leaves the wrapped lines with an end mark after them. Copied back as the memo's
    // text, they keep their breaks when drawn instead of being wrapped afresh.
    memo.Memo().Assign(&memo.ExpandedLines());
    QImage image = WhiteImage(220, 120);
    TCanvas canvas(&image);
    sheet.Draw(canvas, 1.0);
    const TStrings& lines = memo.ExpandedLines();
    ASSERT_GE(lines.Count(), 3);
    const int gap = memo.GetspGap(0), right = 200 - gap;
    const std::vector<std::pair<int, int>> bands = InkBands(image, {0, 0, 200, 100});
    // Bands are matched to lines by index, which works only while a blank row separates
    // neighbouring lines. With the frame visible, its sides would join them all into one band.
    ASSERT_EQ(int(bands.size()), lines.Count());
    for (size_t i = 0; i < bands.size(); ++i) {
        const int inkRight = InkRight(image, {0, bands[i].first, 200, bands[i].second + 1});
        if (i + 1 < bands.size())
            EXPECT_NEAR(inkRight, right, 2) << i;
        else
            EXPECT_LT(inkRight, right - 20); // the last line stays left-aligned
    }
}

// The font size of the record a memo writes when it is placed (the memo keeps its own font).
int PlacedFontSize(TKXMemoView& memo) {
    memo.SetWordWrap(true);
    memo.SetDBFieldOnly(false);
    memo.ScaleFontType = kxstByHeight;
    memo.PreparedForm = true;
    TMemoryStream stream;
    memo.PlaceOnEndPage(stream);
    EXPECT_EQ(memo.Font().Size(), 10);
    // One byte stands ahead of the record, and LoadFromStream has to start behind it.
    stream.SetPosition(1);
    TKXMemoView placed;
    // Must be set before loading: design and prepared records hold different fields, and the memo
    // does not learn from the stream which kind it is reading.
    placed.PreparedForm = true;
    placed.LoadFromStream(stream);
    return placed.Font().Size();
}

TEST(MemoLayout, FontShrinking) {
    Sheet sheet;
    const char* text = "one two three four five six seven eight nine ten eleven";
    TKXMemoView& byHeight = sheet.Add(0, 0, 100, 40, text);
    const int shrunk = PlacedFontSize(byHeight);
    EXPECT_LT(shrunk, 10);
    EXPECT_GE(shrunk, 4);
    // Shrinking stops for one of two reasons: the text fits between the upper and lower gaps, or
    // the size has reached the floor of 4 points.
    EXPECT_TRUE(shrunk == 4 || byHeight.TextHeight <= 40 - 2 * byHeight.GetspGap(1));
    EXPECT_EQ(PlacedFontSize(sheet.Add(0, 0, 40, 12, text)), 4); // never below 4 points

    TKXMemoView& byWidth = sheet.Add(0, 0, 60, 40, "a wide line of text\r\nshort");
    byWidth.ScaleFontType = kxstByWidth;
    // LayoutText works on the expanded lines, so they are filled by hand here in place of a build.
    // Unlike PlaceOnEndPage above, it leaves the smaller size in the memo's own font.
    byWidth.ExpandedLines().Assign(&byWidth.Memo());
    byWidth.LayoutText(false);
    const int size = byWidth.Font().Size();
    EXPECT_LT(size, 10);
    TCanvas& canvas = ScreenMeasureCanvas();
    canvas.Font().Assign(&byWidth.Font());
    canvas.Font().SetSize(size);
    EXPECT_LE(canvas.TextWidth("a wide line of text"), 60 - 2 * byWidth.GetspGap(0) - 1);
    // One point more must no longer fit, which proves that the size found is the largest possible
    // and not just small enough.
    canvas.Font().SetSize(size + 1);
    EXPECT_GT(canvas.TextWidth("a wide line of text"), 60 - 2 * byWidth.GetspGap(0) - 1);
}

TEST(MemoLayout, AutoWidthFitsTheText) {
    Sheet sheet;
    TKXMemoView& memo = sheet.Add(0, 0, 300, 30, "ABC");
    memo.SetAutoWidth(true);
    QImage image = WhiteImage(320, 40);
    TCanvas canvas(&image);
    sheet.Draw(canvas, 1.0);
    TCanvas& measure = ScreenMeasureCanvas();
    // The measuring canvas is shared, so it needs this memo's font before TextWidth can give the
    // width the memo itself used.
    memo.SetCanvasFont(measure);
    const int frames = memo.FrameExtraWidth(1, 1);
    EXPECT_EQ(memo.GetspCoord(kxciWidth), 2 * memo.GetspGap(0) + measure.TextWidth("ABC") + frames);
}

TEST(MemoLayout, StoredLinesWithEndMarkDrawnAsTheyStand) {
    Sheet sheet;
    // The closing \x01 says the text is already broken into lines. Word wrap is on and the box is
    // only 30 pixels wide, yet the first line must stay whole, and the mark itself must not appear
    // among the lines.
    TKXMemoView& memo = sheet.Add(0, 0, 30, 100, "a long line that is not wrapped again\r\nsecond\r\n\x01");
    memo.SetWordWrap(true);
    QImage image = WhiteImage(60, 120);
    TCanvas canvas(&image);
    sheet.Draw(canvas, 1.0);
    EXPECT_EQ(Lines(memo.ExpandedLines()),
              (std::vector<std::string>{"a long line that is not wrapped again", "second"}));
}

TEST(MemoLayout, DesignerShowsOneLongExpressionUnwrapped) {
    Sheet sheet;
    sheet.report.State = 0;
    TKXMemoView& expression = sheet.Add(0, 0, 40, 60, "[Orders.\"Customer Name\"]");
    // The counterpart to the expression: the same words with the same blank in an equal box do
    // wrap, so the single line above comes from the brackets and not from the width.
    TKXMemoView& words = sheet.Add(0, 0, 40, 60, "Customer Name");
    for (TKXMemoView* memo : {&expression, &words})
        memo->SetWordWrap(true);
    QImage image = WhiteImage(60, 80);
    TCanvas canvas(&image);
    sheet.Draw(canvas, 1.0);
    EXPECT_EQ(expression.ExpandedLines().Count(), 1);
    EXPECT_GT(words.ExpandedLines().Count(), 1);
}

TEST(MemoLayout, DisplayedLineRange) {
    // Lines count from 0 and both ends are included, so {1, 1} draws just "two". A begin of -1
    // switches the range off even though an end is given, a begin past the text draws nothing, and
    // an end past the text stops at the last line.
    struct Case {
        int Begin, End;
        std::vector<std::string> Drawn;
    } cases[] = {{1, 1, {"two"}}, {-1, 1, {"one", "two", "three"}}, {5, 9, {}}, {1, 9, {"two", "three"}}};
    for (const Case& c : cases) {
        Sheet sheet;
        TKXMemoView& memo = sheet.Add(0, 0, 200, 100, "one\r\ntwo\r\nthree");
        memo.DisplayBeginLine = c.Begin;
        memo.DisplayEndLine = c.End;
        // Hands its lines to the report's ExportTextLine, where the fake one records them.
        memo.ExportTextLines();
        std::vector<std::string> drawn;
        for (const auto& line : sheet.report.Exported)
            drawn.push_back(line.second);
        EXPECT_EQ(drawn, c.Drawn) << c.Begin << " " << c.End;
    }
}

TEST(MemoLayout, PlacingCountsOnlyWholeLines) {
    Sheet sheet;
    TKXMemoView& memo = sheet.Add(0, 0, 200, 100, "1\r\n2\r\n3\r\n4\r\n5");
    memo.SetDBFieldOnly(false);
    // Fills ExpandedLines, which the split below takes its lines from.
    memo.CalcHeight();
    // A line takes 15 pixels, 13 of text and 2 of spacing. After two of them 7 pixels are left,
    // too few for a third, so "3" has to move on to the rest and not be printed cut off.
    memo.SetspCoord(kxciHeight, memo.GetspGap(1) + 15 * 2 + 7); // two and a half lines
    memo.SplitMode = 2;
    memo.PreparedForm = true;
    TMemoryStream stream;
    memo.PlaceOnEndPage(stream);
    EXPECT_EQ(memo.PrintedLineCount, 2);
    EXPECT_EQ(Lines(memo.ExpandedLines()), (std::vector<std::string>{"3", "4", "5", "\x01"}));
}

TEST(MemoLayout, SuperscriptSitsAtTheTop) {
    Sheet sheet;
    TKXMemoView& memo = sheet.Add(0, 0, 200, 60, "<sup>X</sup>X<sub>X</sub>");
    // A frame would put ink at the left edge, and InkLeft would find that instead of the first
    // letter.
    memo.SetFrameVisible(false);
    memo.SetAllowHtmlTag(true);
    memo.Font().SetSize(24);
    QImage image = WhiteImage(220, 80);
    TCanvas canvas(&image);
    sheet.Draw(canvas, 1.0);
    const int first = InkLeft(image, {0, 0, 200, 60});
    ASSERT_GE(first, 0);
    // Columns of the three letters: the superscript's ink starts highest, the others share a bottom.
    std::vector<std::pair<int, int>> tops;
    int x = first;
    for (int letter = 0; letter < 3 && x < 200; ++letter) {
        // A column one pixel wide without bands is blank. Skipping blank columns and then inked
        // ones isolates one letter, provided neighbouring letters do not touch.
        while (x < 200 && InkBands(image, {x, 0, x + 1, 60}).empty())
            ++x;
        const int start = x;
        while (x < 200 && !InkBands(image, {x, 0, x + 1, 60}).empty())
            ++x;
        const auto bands = InkBands(image, {start, 0, x, 60});
        ASSERT_FALSE(bands.empty());
        // Keeps the top of the first band and the bottom of the last, so a letter broken by a
        // blank row still counts as one. Smaller values are higher up.
        tops.push_back({bands.front().first, bands.back().second});
    }
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_LT(tops[0].first, tops[1].first);
    EXPECT_NEAR(tops[1].second, tops[2].second, 1);
}

// --- one sheet of memos on the screen and through the PDF printer --------------------------------

void BuildSheet(Sheet& sheet) {
    const char* han = "中文报表：宋体文字自动折行，标点符号不在行首。";
    const char* latin = "Latin text in Arial wraps between words, as a report would.";
    const struct {
        int Column, Row;
        const char* Text;
        TKXHAlign HAlign;
        TKXVAlign VAlign;
    } places[] = {{0, 0, han, kxhLeft, kxvTop},
                  {1, 0, latin, kxhRight, kxvCenter},
                  {2, 0, han, kxhCenter, kxvBottom},
                  {0, 1, latin, kxhEuqal, kxvTop},
                  {1, 1, "旋转90 Rotated", kxhLeft, kxvTop},
                  {2, 1, "旋转270 Rotated", kxhLeft, kxvTop},
                  {0, 2, latin, kxhLeft, kxvTop},
                  {1, 2, "Wide spacing 宽", kxhLeft, kxvCenter},
                  {2, 2, "Shadow 阴影", kxhCenter, kxvCenter}};
    for (const auto& place : places) {
        // The boxes start 250 pixels apart across and 130 down, which leaves 30 pixels free
        // between neighbours. The last one ends at 740 by 380, inside the 794 by 420 screen image.
        TKXMemoView& memo = sheet.Add(20 + place.Column * 250, 20 + place.Row * 130, 220, 100, place.Text);
        memo.SetWordWrap(true);
        memo.SetWordBreak(true);
        memo.SetAutoAddBlank(true);
        memo.SetHAlign(place.HAlign);
        memo.SetVAlign(place.VAlign);
        // Compares pointers, not characters: it holds only for table rows that name the variable
        // han itself.
        if (place.Text == han) memo.Font().SetName(A("宋体"));
    }
    // The indices follow the order of the table above, and the comparison test skips 4 and 5 by
    // number as well. Inserting or moving a row means changing both places.
    sheet.memos[4]->RotationType = kxrt90;
    sheet.memos[5]->RotationType = kxrt270;
    sheet.memos[6]->ScaleFontType = kxstByWidth; // shrunk until every line fits
    sheet.memos[6]->SetWordWrap(false);
    sheet.memos[6]->Memo().SetText("Shrunk to fit the width of the box");
    sheet.memos[7]->CharacterSpacing = 6;
    sheet.memos[8]->ShadowStyle().Visible = true;
    sheet.memos[8]->ShadowStyle().Color = clGray;
}

std::filesystem::path OutputDir() {
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "memo_sheet";
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(MemoPictures, ScreenAndPdfAgree) {
    Sheet screenSheet;
    BuildSheet(screenSheet);
    // As wide as an A4 page at 96 dpi: 210 mm come to about 794 pixels.
    QImage screen = WhiteImage(794, 420);
    TCanvas screenCanvas(&screen);
    screenSheet.Draw(screenCanvas, 1.0);
    const std::filesystem::path dir = OutputDir();
    ASSERT_TRUE(screen.save(QString::fromStdString((dir / "screen.png").string())));

    Sheet pdfSheet;
    BuildSheet(pdfSheet);
    pdfSheet.report.State = 1;
    QtPrintSystem system;
    TDeviceMode a4;
    auto dc = system.CreateDC(PdfPrinterName(), &a4, false);
    ASSERT_TRUE(dc);
    const std::string pdf = (dir / "sheet.pdf").string();
    ASSERT_TRUE(dc->StartDoc("memo sheet", pdf));
    ASSERT_TRUE(dc->StartPage());
    const TPrinterMetrics metrics = dc->Metrics();
    TCanvas printer;
    printer.SetPainter(dc->Painter(), metrics.LogPixelsX, metrics.LogPixelsY);
    pdfSheet.Draw(printer, metrics.LogPixelsX / 96.0);
    // The canvas has been drawing with the device's painter, so it lets go of it before the page
    // is ended.
    printer.ReleaseHandle();
    ASSERT_TRUE(dc->EndPage());
    ASSERT_TRUE(dc->EndDoc());
    // Includes the two turned memos, whose pixels are not compared below.
    for (size_t i = 0; i < screenSheet.memos.size(); ++i)
        EXPECT_EQ(Lines(pdfSheet.memos[i]->ExpandedLines()), Lines(screenSheet.memos[i]->ExpandedLines()))
            << i;

    ASSERT_EQ(std::system("command -v pdftoppm >/dev/null 2>&1"), 0)
        << "pdftoppm is missing: install Debian's poppler-utils (./kx does)";
    const std::string raster = (dir / "pdf").string();
    // At 96 dpi a pixel of the rendered page matches a screen pixel. The -singlefile option keeps
    // a page number out of the name, so the result is exactly the given path plus ".png".
    ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + raster + "'").c_str()), 0);
    QImage fromPdf(QString::fromStdString(raster + ".png"));
    ASSERT_FALSE(fromPdf.isNull());
    // The printable area starts at the page's offset: find it from the first memo's frame corner.
    const int dx = metrics.PhysicalOffsetX * 96 / metrics.LogPixelsX;
    // Turns device units into 96 dpi pixels and cuts the fraction: an offset of 100 units at 600
    // dpi becomes 16. The cut can cost up to a pixel, which the tolerances below have to absorb.
    const int dy = metrics.PhysicalOffsetY * 96 / metrics.LogPixelsY;
    for (size_t i = 0; i < screenSheet.memos.size(); ++i) {
        if (i == 4 || i == 5) continue; // turned text: compared by its lines above
        const TKXMemoView& memo = *screenSheet.memos[i];
        // Pulled in from the memo's edges so that the frame lines do not count as ink.
        const TRect inside{memo.GetspCoord(kxciLeft) + 2, memo.GetspCoord(kxciTop) + 2,
                           memo.GetspCoord(kxciRight) - 1, memo.GetspCoord(kxciBottom) - 1};
        const TRect shifted{inside.Left + dx, inside.Top + dy, inside.Right + dx, inside.Bottom + dy};
        const auto onScreen = InkBands(screen, inside);
        const auto inPdf = InkBands(fromPdf, shifted);
        // Has to stop the test when it fails, since the loop below uses one index for both lists.
        ASSERT_EQ(onScreen.size(), inPdf.size()) << "memo " << i;
        for (size_t b = 0; b < onScreen.size(); ++b)
            EXPECT_NEAR(onScreen[b].first, inPdf[b].first - dy, 1) << "memo " << i << " line " << b;
        EXPECT_NEAR(InkLeft(screen, inside), InkLeft(fromPdf, shifted) - dx, 1) << "memo " << i;
        // Printed text keeps the width it was laid out with: a line that fills its box on the
        // screen is not cut at the box's edge on paper.
        EXPECT_NEAR(InkRight(screen, inside), InkRight(fromPdf, shifted) - dx, 2) << "memo " << i;
    }
}

// Stacked and sideways text and inline tags, drawn for a look; nothing may be lost or crash.
TEST(MemoPictures, OtherRotationsAndTags) {
    Sheet sheet;
    TKXMemoView& stacked = sheet.Add(20, 20, 120, 150, "竖排文字\r\n第二列");
    stacked.RotationType = kxrt180;
    TKXMemoView& sideways = sheet.Add(160, 20, 200, 150, "横躺 text");
    sideways.RotationType = kxrt360;
    TKXMemoView& tags =
        sheet.Add(380, 20, 200, 150,
                  "Plain <b>bold</b> <i>italic</i> <font color=\"red\" size=\"14\">red 14</font> "
                  "x<sup>2</sup> H<sub>2</sub>O <u>under</u> <strike>gone</strike> <b>never closed");
    tags.SetAllowHtmlTag(true);
    QImage image = WhiteImage(600, 190);
    TCanvas canvas(&image);
    sheet.Draw(canvas, 1.0);
    image.save(QString::fromStdString((OutputDir() / "rotations_and_tags.png").string()));
    for (auto& memo : sheet.memos) {
        // With the frame left out, ink found here can only come from the text.
        const TRect r{memo->GetspCoord(kxciLeft) + 2, memo->GetspCoord(kxciTop) + 2,
                      memo->GetspCoord(kxciRight) - 1, memo->GetspCoord(kxciBottom) - 1};
        EXPECT_FALSE(InkBands(image, r).empty());
    }
    EXPECT_GE(tags.ExpandedLines().Count(), 2);
}

} // namespace
