// Text on a canvas: cell placement, extents with character extra, explicit advances, clipping,
// rotation, right-to-left reading, and the device independence of text measured at 96 pixels
// per inch and printed at 600.
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/measure.h"
#include "platform/rtl/codepage.h"

#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numeric>

namespace {

QImage WhiteImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The bounding box of the dark (ink) pixels; empty when there are none.
bool IsInk(QRgb pixel) {
    return qRed(pixel) < 128 && qGreen(pixel) < 128 && qBlue(pixel) < 128;
}

TRect InkBounds(const QImage& image, const TRect& area) {
    TRect ink{area.Right, area.Bottom, area.Left, area.Top};
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (IsInk(image.pixel(x, y))) {
                ink = Rect(std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1),
                           std::max(ink.Bottom, y + 1));
            }
    return ink.IsEmpty() ? TRect{} : ink;
}

TRect InkBounds(const QImage& image) {
    return InkBounds(image, Rect(0, 0, image.width(), image.height()));
}

void UseFont(TCanvas& canvas, const char* name, int height) {
    canvas.Font().SetName(KX_ANSI(name));
    canvas.Font().SetHeight(height);
    canvas.Font().SetColor(clBlack);
}

} // namespace

TEST(TextPlacement, CellTopLeftIsTheReferencePoint) {
    QImage image = WhiteImage(120, 60);
    TCanvas canvas(&image);
    UseFont(canvas, "Arial", -20);
    canvas.Brush().SetColor(clRed); // opaque background in red fills exactly the cell
    canvas.TextOut(10, 15, "Hg");
    const TSize cell = canvas.TextExtent("Hg");
    const TTextMetric tm = canvas.GetTextMetrics();
    EXPECT_EQ(cell.cy, tm.tmAscent + tm.tmDescent);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 120; ++x) {
            const bool inCell = x >= 10 && x < 10 + cell.cx && y >= 15 && y < 15 + cell.cy;
            if (!inCell) {
                ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(QColorToColor(image.pixelColor(10, 15)), clRed);
    EXPECT_EQ(QColorToColor(image.pixelColor(9 + cell.cx, 14 + cell.cy)), clRed);
    // The H stands on the baseline, ascent pixels below the cell's top; g reaches below it.
    const TRect ink = InkBounds(image);
    EXPECT_NEAR(ink.Left, 10 + 1, 2);
    const TRect h = InkBounds(image, Rect(10, 15, 20, 15 + cell.cy));
    EXPECT_EQ(h.Bottom, 15 + tm.tmAscent);
    EXPECT_GT(ink.Bottom, 15 + tm.tmAscent);
    EXPECT_EQ(canvas.PenPos(), Point(10 + cell.cx, 15));
}

TEST(TextPlacement, TransparentBackgroundLeavesTheCellAlone) {
    QImage image = WhiteImage(60, 30);
    image.fill(Qt::green);
    TCanvas canvas(&image);
    UseFont(canvas, "Arial", -16);
    canvas.Brush().SetStyle(bsClear);
    canvas.TextOut(2, 2, "Ti");
    EXPECT_EQ(QColorToColor(image.pixelColor(2, 2)), clLime);
    EXPECT_FALSE(InkBounds(image).IsEmpty());
}

TEST(TextExtentTest, CharacterExtraCountsOncePerCharacter) {
    QImage image = WhiteImage(4, 4);
    TCanvas canvas(&image);
    UseFont(canvas, "宋体", -12);
    const AnsiString text = KX_ANSI("中文AB"); // 6 bytes, 4 characters
    const int plain = canvas.TextWidth(text);
    EXPECT_EQ(canvas.SetTextCharacterExtra(3), 0);
    EXPECT_EQ(canvas.TextWidth(text), plain + 4 * 3);
    const std::vector<int> advances = canvas.CharacterAdvances(text);
    ASSERT_EQ(advances.size(), 4u);
    EXPECT_EQ(std::accumulate(advances.begin(), advances.end(), 0), canvas.TextWidth(text));
    EXPECT_EQ(advances[0], 12 + 3); // a CJK character is one em wide
    EXPECT_EQ(canvas.TextWidth(""), 0);
    EXPECT_EQ(canvas.TextHeight(""), canvas.TextHeight("A"));
}

TEST(TextExtentTest, WidthsScaleLinearlyWithTheCharacterHeight) {
    QImage image = WhiteImage(4, 4);
    TCanvas canvas(&image);
    const AnsiString text = KX_ANSI("报表 Report 第12页，共34页");
    for (const char* face : {"宋体", "Arial", "Times New Roman"}) {
        SCOPED_TRACE(face);
        UseFont(canvas, face, -12);
        const int screen = canvas.TextWidth(text);
        canvas.Font().SetHeight(-75); // the same font on a 600-dpi printer
        EXPECT_NEAR(canvas.TextWidth(text), screen * 6.25, 6.25);
    }
}

TEST(TextOutput, ExplicitAdvancesPlaceEveryCharacter) {
    QImage image = WhiteImage(80, 30);
    TCanvas canvas(&image);
    UseFont(canvas, "Arial", -16);
    canvas.Brush().SetStyle(bsClear);
    canvas.SetTextCharacterExtra(7); // replaced by the advances
    const int advances[] = {20, 20, 20};
    canvas.ExtTextOut(5, 5, 0, nullptr, "III", advances);
    const TRect first = InkBounds(image, Rect(0, 0, 25, 30));
    for (int i = 1; i < 3; ++i) {
        const TRect glyph = InkBounds(image, Rect(5 + 20 * i - 5, 0, 5 + 20 * i + 15, 30));
        EXPECT_EQ(glyph.Left, first.Left + 20 * i);
        EXPECT_EQ(glyph.Width(), first.Width());
    }
}

TEST(TextOutput, ClippedOutputStaysInItsRectangle) {
    QImage image = WhiteImage(100, 40);
    TCanvas canvas(&image);
    UseFont(canvas, "Arial", -24);
    canvas.Brush().SetColor(clYellow);
    const TRect box = Rect(10, 10, 40, 25);
    canvas.TextRect(box, 12, 5, "WWWWW");
    const TRect ink = InkBounds(image);
    EXPECT_GE(ink.Left, box.Left);
    EXPECT_GE(ink.Top, box.Top);
    EXPECT_LE(ink.Right, box.Right);
    EXPECT_LE(ink.Bottom, box.Bottom);
    // Opaque text output fills the whole rectangle with the background.
    EXPECT_EQ(QColorToColor(image.pixelColor(10, 10)), clYellow);
    EXPECT_EQ(QColorToColor(image.pixelColor(11, 24)), clYellow);
    EXPECT_EQ(QColorToColor(image.pixelColor(9, 10)), clWhite);
    EXPECT_EQ(QColorToColor(image.pixelColor(40, 24)), clWhite);
}

// A clipped run draws exactly as an unclipped one when it fits its rectangle, and ink that
// overhangs the cell (italic strokes past the advance) is still cut at the rectangle's edge.
TEST(TextOutput, ClippingCutsOnlyWhatLeavesTheRectangle) {
    auto draw = [](bool italic, unsigned options, const TRect& box) {
        QImage image = WhiteImage(120, 60);
        TCanvas canvas(&image);
        UseFont(canvas, "DejaVu Serif", -30);
        canvas.Font().SetStyle(italic ? TFontStyles{fsItalic} : TFontStyles{});
        canvas.SetBkMode(TRANSPARENT);
        canvas.ExtTextOut(20, 10, options, &box, "fjf");
        return image;
    };
    const TRect roomy = Rect(2, 2, 118, 58);
    EXPECT_EQ(draw(true, ETO_CLIPPED, roomy), draw(true, 0, roomy));
    const QImage unclipped = draw(true, 0, roomy);
    const TRect ink = InkBounds(unclipped);
    ASSERT_FALSE(ink.IsEmpty());
    QImage probe = WhiteImage(1, 1);
    TCanvas measure(&probe);
    UseFont(measure, "DejaVu Serif", -30);
    measure.Font().SetStyle({fsItalic});
    const TSize cell = measure.TextExtent("fjf");
    // The cell with a pixel to spare, which the italic ink overhangs; and a rectangle a few
    // pixels inside the ink on every side.
    for (const TRect& box : {Rect(19, 9, 21 + cell.cx, 11 + cell.cy),
                             Rect(ink.Left + 3, ink.Top + 3, ink.Right - 3, ink.Bottom - 3)}) {
        const TRect cut = InkBounds(draw(true, ETO_CLIPPED, box));
        EXPECT_GE(cut.Left, box.Left);
        EXPECT_GE(cut.Top, box.Top);
        EXPECT_LE(cut.Right, box.Right);
        EXPECT_LE(cut.Bottom, box.Bottom);
    }
}

TEST(TextOutput, RotatedTextTurnsAroundTheCellsTopLeft) {
    struct Case {
        int Escapement;
        // Where the rotated cell lies relative to the reference point, for width w, height h.
        TRect (*Cell)(int x, int y, int w, int h);
    };
    const Case cases[] = {
        {900, [](int x, int y, int w, int h) { return Rect(x, y - w, x + h, y); }},
        {-900, [](int x, int y, int w, int h) { return Rect(x - h, y, x, y + w); }},
        {1800, [](int x, int y, int w, int h) { return Rect(x - w, y - h, x, y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Escapement);
        QImage image = WhiteImage(120, 120);
        TCanvas canvas(&image);
        UseFont(canvas, "Arial", -20);
        TLogFont lf = canvas.Font().GetLogFont();
        lf.lfEscapement = lf.lfOrientation = c.Escapement;
        canvas.Font().SetLogFont(lf);
        canvas.Brush().SetColor(clRed);
        canvas.TextOut(60, 60, "EEE");
        const TSize extent = canvas.TextExtent("EEE");
        const TRect cell = c.Cell(60, 60, extent.cx, extent.cy);
        const TRect red = [&] {
            TRect r{120, 120, 0, 0};
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 120; ++x)
                    if (QColorToColor(image.pixelColor(x, y)) != clWhite)
                        r = Rect(std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1),
                                 std::max(r.Bottom, y + 1));
            return r;
        }();
        EXPECT_NEAR(red.Left, cell.Left, 1);
        EXPECT_NEAR(red.Top, cell.Top, 1);
        EXPECT_NEAR(red.Right, cell.Right, 1);
        EXPECT_NEAR(red.Bottom, cell.Bottom, 1);
    }
}

TEST(TextOutput, FontWidthCondensesTheCharacters) {
    QImage image = WhiteImage(4, 4);
    TCanvas canvas(&image);
    UseFont(canvas, "Arial", -20);
    const int natural = canvas.TextWidth("MMMMMMMMMM");
    const int average = canvas.GetTextMetrics().tmAveCharWidth;
    TLogFont lf = canvas.Font().GetLogFont();
    lf.lfWidth = average / 2;
    canvas.Font().SetLogFont(lf);
    EXPECT_NEAR(canvas.TextWidth("MMMMMMMMMM"), natural * (average / 2) / static_cast<double>(average), 3);
    EXPECT_EQ(canvas.GetTextMetrics().tmAveCharWidth, average / 2);
}

// Underline and strike-out lines lie in the cell: the underline below the baseline, the
// strike-out above it, each as long as the run, also when the characters are condensed.
TEST(TextOutput, UnderlineAndStrikeOutLieInTheCell) {
    for (const bool condensed : {false, true}) {
        SCOPED_TRACE(condensed ? "condensed" : "natural");
        QImage image = WhiteImage(200, 100);
        TCanvas canvas(&image);
        UseFont(canvas, "Arial", -20);
        canvas.Brush().SetStyle(bsClear);
        if (condensed) {
            TLogFont lf = canvas.Font().GetLogFont();
            lf.lfWidth = canvas.GetTextMetrics().tmAveCharWidth / 2;
            canvas.Font().SetLogFont(lf);
        }
        const TTextMetric tm = canvas.GetTextMetrics();
        const int baseline = 10 + tm.tmAscent;
        canvas.Font().SetStyle({fsUnderline});
        const TSize cell = canvas.TextExtent("      ");
        canvas.TextOut(20, 10, "      "); // blanks: only the line leaves ink
        const TRect under = InkBounds(image);
        ASSERT_FALSE(under.IsEmpty());
        EXPECT_GE(under.Top, baseline);
        EXPECT_LE(under.Bottom, 10 + cell.cy);
        EXPECT_NEAR(under.Left, 20, 1);
        EXPECT_NEAR(under.Right, 20 + cell.cx, 1);

        image.fill(Qt::white);
        canvas.Font().SetStyle({fsStrikeOut});
        canvas.TextOut(20, 10, "      ");
        const TRect struck = InkBounds(image);
        ASSERT_FALSE(struck.IsEmpty());
        EXPECT_GT(struck.Top, 10);
        EXPECT_LE(struck.Bottom, baseline);
        EXPECT_NEAR(struck.Right - struck.Left, cell.cx, 1);
    }
}

TEST(TextOutput, RightToLeftReadingMovesTrailingMarksToTheLeft) {
    auto draw = [](const char* text, unsigned options) {
        QImage image = WhiteImage(100, 30);
        TCanvas canvas(&image);
        UseFont(canvas, "Arial", -16);
        canvas.Brush().SetStyle(bsClear);
        canvas.ExtTextOut(5, 5, options, nullptr, text);
        return image;
    };
    EXPECT_EQ(draw("abc!", ETO_RTLREADING), draw("!abc", 0));
    EXPECT_EQ(draw("(ab)", ETO_RTLREADING), draw("(ab)", 0));
    EXPECT_NE(draw("abc!", ETO_RTLREADING), draw("abc!", 0));
}

TEST(TextDevices, MeasuredAt96PrintedAt600LandsAtTheScaledPosition) {
    // Measure on the screen, then print the text on a 600-dpi PDF with the font and position
    // scaled by 600 / 96, and look where the printed text ends.
    QImage screenImage = WhiteImage(4, 4);
    TCanvas screen(&screenImage);
    UseFont(screen, "宋体", -12);
    const AnsiString text = KX_ANSI("合计 Total：12,345.67元");
    const int width96 = screen.TextWidth(text);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath("text.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(600);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QSizeF(3, 1), QPageSize::Inch));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        printer.setFullPage(true);
        TCanvas canvas;
        canvas.SetDevice(&printer, 600, 600);
        UseFont(canvas, "宋体", -75);
        canvas.Brush().SetStyle(bsClear);
        canvas.TextOut(10 * 600 / 96, 20 * 600 / 96, text);
        EXPECT_NEAR(canvas.TextWidth(text), width96 * 6.25, 6.25);
        canvas.ReleaseHandle();
    }
    QProcess render;
    render.start("pdftoppm", {"-r", "600", "-gray", "-png", "-singlefile", pdf, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    QImage page(dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    const TRect ink = InkBounds(page);
    const double expectedLeft = 10 * 6.25;
    const double expectedRight = (10 + width96) * 6.25;
    EXPECT_NEAR(ink.Left, expectedLeft, 8);
    EXPECT_NEAR(ink.Right, expectedRight, 12); // the last glyph's ink ends inside its advance
    EXPECT_LE(ink.Right, expectedRight + 1);
}

TEST(TextDevices, TheMeasuringCanvasIsTheScreen) {
    TCanvas& measure = ScreenMeasureCanvas();
    EXPECT_EQ(&measure, &ScreenMeasureCanvas());
    EXPECT_EQ(measure.PixelsPerInchY(), 96);
    UseFont(measure, "宋体", -12);
    QImage image = WhiteImage(4, 4);
    TCanvas screen(&image);
    UseFont(screen, "宋体", -12);
    const AnsiString text = KX_ANSI("测量 Measure");
    EXPECT_EQ(measure.TextExtent(text), screen.TextExtent(text));
    FreeScreenMeasureCanvas();
    EXPECT_EQ(ScreenMeasureCanvas().GetTextCharacterExtra(), 0);
}

// A run placed by its font keeps the font's fractional advances: twelve zeros of a small font
// stand evenly spaced (rounded positions would put them 5 and 6 pixels apart by turns, and
// "B00001" would read "B0 0001"), and at ten times the size they stand where the small run,
// scaled, put them.
TEST(TextOutput, RunsKeepTheirShapeAtEverySize) {
    const AnsiString zeros(12, '0');
    auto centres = [&](int height) {
        QImage image = WhiteImage(14 * height, 2 * height);
        TCanvas canvas(&image);
        UseFont(canvas, "Arial", -height);
        canvas.Brush().SetStyle(bsClear);
        canvas.TextOut(2, 2, zeros);
        const double advance = canvas.TextExtent(zeros).cx / 12.0;
        std::vector<double> result; // darkness-weighted centre of each zero, in pixels
        for (int i = 0; i < 12; ++i) {
            double sum = 0, weight = 0;
            for (int x = int(2 + i * advance); x < int(2 + (i + 1) * advance) && x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y) {
                    const double ink = 255 - qGray(image.pixel(x, y));
                    sum += ink * (x + 0.5);
                    weight += ink;
                }
            result.push_back(weight > 0 ? sum / weight : 0);
        }
        return result;
    };
    const std::vector<double> small = centres(9), large = centres(90);
    std::vector<double> gaps;
    for (size_t i = 1; i < small.size(); ++i)
        gaps.push_back(small[i] - small[i - 1]);
    const auto [shortest, longest] = std::minmax_element(gaps.begin(), gaps.end());
    EXPECT_LT(*longest - *shortest, 0.5) << "gaps from " << *shortest << " to " << *longest;
    for (size_t i = 0; i < small.size(); ++i)
        EXPECT_NEAR((small[i] - 2) * 10, large[i] - 2, 4.0) << "zero " << i;
}
