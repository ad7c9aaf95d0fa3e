// Shapes, brushes, pen modes, clipping and pixel copies on an image canvas, checked pixel by
// pixel where the device layer's rule is exact.
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/graphic.h"
#include "platform/rtl/exceptions.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <string>

namespace {

// QImage's constructor leaves the pixels uninitialised, so the fill is what gives each test a
// known background. RGB32 has no transparency, so what is drawn replaces or combines with opaque
// pixels.
QImage WhiteImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The image as rows of '#' (black), '.' (white) and '?' (anything else), for readable failures.
std::string Picture(const QImage& image) {
    std::string rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // pixel() returns 0xFF in the alpha byte of an opaque pixel, so black arrives as
            // 0xFF000000. The mask drops that byte, otherwise neither comparison below would
            // match.
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
            rows += pixel == 0 ? '#' : pixel == 0xFFFFFF ? '.' : '?';
        }
        rows += '\n';
    }
    return rows;
}

// Ends each row with a line break, the last one included, because Picture does the same and the
// two strings are compared whole.
std::string Rows(std::initializer_list<const char*> rows) {
    std::string result;
    for (const char* row : rows)
        result += std::string(row) + "\n";
    return result;
}

// Converts to TColor, which keeps red in the lowest byte, so that pixels can be compared directly
// with the cl constants and RGB() values.
TColor PixelAt(const QImage& image, int x, int y) {
    return QColorToColor(image.pixelColor(x, y));
}

} // namespace

TEST(CanvasDevice, DrawingWithoutADeviceRaises) {
    TCanvas canvas;
    EXPECT_FALSE(canvas.HandleAllocated());
    // Both drawing and measuring need a device: LineTo and TextWidth raise the same exception
    // instead of quietly doing nothing.
    EXPECT_THROW(canvas.LineTo(3, 3), EInvalidOperation);
    EXPECT_THROW(canvas.TextWidth("a"), EInvalidOperation);
}

TEST(CanvasDevice, AnImageIsTheScreenAt96PixelsPerInch) {
    QImage image = WhiteImage(40, 30);
    // 11811 dots per metre is 300 per inch (11811 x 0.0254), so an answer of 96 cannot have been
    // read from the image.
    image.setDotsPerMeterX(11811); // what the image says about itself does not matter
    TCanvas canvas(&image);
    EXPECT_EQ(canvas.PixelsPerInchX(), 96);
    EXPECT_EQ(canvas.GetDeviceCaps(LOGPIXELSY), 96);
    EXPECT_EQ(canvas.GetDeviceCaps(HORZRES), 40);
    EXPECT_EQ(canvas.ClipRect(), Rect(0, 0, 40, 30));
}

// The pixel left out is the one at the end point, so direction matters: 1 to 5 inks columns 1 to
// 4, while 5 to 1 inks columns 2 to 5. A line to its own starting point inks nothing.
TEST(CanvasLines, LineToLeavesOutItsLastPixel) {
    struct Case {
        TPoint From, To;
        std::string Expected;
    };
    const Case cases[] = {
        {{1, 1}, {5, 1}, Rows({"......", ".####.", "......"})},
        {{5, 1}, {1, 1}, Rows({"......", "..####", "......"})},
        {{2, 0}, {2, 3}, Rows({"..#...", "..#...", "..#...", "......"})},
        {{2, 3}, {2, 0}, Rows({"......", "..#...", "..#...", "..#..."})},
        {{0, 0}, {3, 3}, Rows({"#...", ".#..", "..#.", "...."})},
        {{3, 3}, {3, 3}, Rows({"....", "....", "....", "...."})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        // The expected picture also sets the image size. In the first case the line break is at
        // index 6, so the width is 6, and 21 characters / 7 per row gives a height of 3. Rows of
        // unequal length would break this.
        const int width = static_cast<int>(c.Expected.find('\n'));
        const int height = static_cast<int>(c.Expected.size()) / (width + 1);
        QImage image = WhiteImage(width, height);
        TCanvas canvas(&image);
        canvas.MoveTo(c.From.X, c.From.Y);
        canvas.LineTo(c.To.X, c.To.Y);
        // The pen moves to the end point although that pixel stays blank, so a following LineTo
        // would start by inking it and joined lines have no gap.
        EXPECT_EQ(canvas.PenPos(), c.To);
        EXPECT_EQ(Picture(image), c.Expected);
    }
}

TEST(CanvasLines, PolylineLeavesOutOnlyTheVeryLastPixel) {
    QImage image = WhiteImage(5, 4);
    TCanvas canvas(&image);
    const TPoint points[] = {{0, 0}, {3, 0}, {3, 3}};
    // The corner (3, 0) is left out by the first segment but inked as the start of the second.
    // Only (3, 3) has no segment after it and stays white.
    canvas.Polyline(points);
    EXPECT_EQ(Picture(image), Rows({"####.", "...#.", "...#.", "....."}));
}

TEST(CanvasLines, DottedOnePixelPenAndOpaqueGaps) {
    QImage image = WhiteImage(14, 2);
    TCanvas canvas(&image);
    canvas.Pen().SetStyle(psDot);
    // In transparent mode the gaps keep the white of the image. The second line is drawn in opaque
    // mode, where the gaps take the background colour, shown as '?' in the picture.
    canvas.SetBkMode(TRANSPARENT);
    canvas.MoveTo(0, 0);
    canvas.LineTo(14, 0);
    canvas.SetBkMode(OPAQUE);
    canvas.SetBkColor(clRed);
    canvas.MoveTo(0, 1);
    canvas.LineTo(14, 1);
    // Dots and gaps are three pixels each, and the pattern starts afresh at each line's first
    // pixel: 14 pixels hold 3 + 3 + 3 + 3 and the first 2 of the next dot.
    EXPECT_EQ(Picture(image), Rows({"###...###...##", "###???###???##"}));
    EXPECT_EQ(PixelAt(image, 4, 1), clRed);
}

TEST(CanvasLines, WidePenIsCentredOnTheLine) {
    QImage image = WhiteImage(9, 7);
    TCanvas canvas(&image);
    canvas.Pen().SetWidth(3);
    canvas.Pen().SetGeometric(true);
    // A flat cap adds nothing beyond the ends, so the ink runs from column 2 to 6. The width of 3
    // covers row 3 and one row on each side of it.
    canvas.Pen().SetEndCap(pecFlat);
    canvas.MoveTo(2, 3);
    canvas.LineTo(7, 3);
    EXPECT_EQ(Picture(image), Rows({".........", ".........", "..#####..", "..#####..", "..#####..",
                                    ".........", "........."}));
}

TEST(CanvasShapes, OnePixelPenDrawsTheRectanglesBorderRightAndBottomExclusive) {
    QImage image = WhiteImage(8, 6);
    TCanvas canvas(&image);
    canvas.Brush().SetColor(clRed);
    // The border lies on columns 1 to 5 and rows 1 to 4. The red inside, columns 2 to 4 of rows 2
    // and 3, shows as '?'.
    canvas.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(Picture(image), Rows({"........", ".#####..", ".#???#..", ".#???#..", ".#####..", "........"}));
    EXPECT_EQ(PixelAt(image, 2, 2), clRed);
}

TEST(CanvasShapes, WithoutAPenTheRectangleIsOnePixelSmaller) {
    QImage image = WhiteImage(6, 5);
    TCanvas canvas(&image);
    canvas.Pen().SetStyle(psClear);
    canvas.Brush().SetColor(clBlack);
    // With a pen the shape would reach column 4 and row 3. Without one the fill stops at column 3
    // and row 2, so callers who want the full area must pass a right and bottom one larger.
    canvas.Rectangle(1, 1, 5, 4);
    EXPECT_EQ(Picture(image), Rows({"......", ".###..", ".###..", "......", "......"}));
}

TEST(CanvasShapes, InsideFramePenKeepsItsWidthInsideTheRectangle) {
    QImage image = WhiteImage(10, 10);
    TCanvas canvas(&image);
    canvas.Pen().SetWidth(3);
    canvas.Pen().SetStyle(psInsideFrame);
    canvas.Brush().SetStyle(bsClear);
    // The outer edge stays at columns and rows 1 to 8. Three pixels of pen on each side leave a 2
    // x 2 hole at 4 and 5, which the clear brush does not fill.
    canvas.Rectangle(1, 1, 9, 9);
    EXPECT_EQ(Picture(image), Rows({"..........", ".########.", ".########.", ".########.", ".###..###.",
                                    ".###..###.", ".########.", ".########.", ".########.", ".........."}));
}

TEST(CanvasShapes, FillAndFrameRectUseTheBrushOnly) {
    QImage image = WhiteImage(6, 5);
    TCanvas canvas(&image);
    // The pen is red so that any use of it would show up as '?' in the pictures below.
    canvas.Pen().SetColor(clRed);
    canvas.Brush().SetColor(clBlack);
    canvas.FrameRect(Rect(0, 0, 5, 4));
    EXPECT_EQ(Picture(image), Rows({"#####.", "#...#.", "#...#.", "#####.", "......"}));
    // Unlike Rectangle without a pen, FillRect covers the whole half-open rectangle: columns 1 and
    // 2 of rows 1 and 2. The frame drawn before is still in the image.
    canvas.FillRect(Rect(1, 1, 3, 3));
    EXPECT_EQ(Picture(image), Rows({"#####.", "###.#.", "###.#.", "#####.", "......"}));
}

TEST(CanvasShapes, EllipseAndPolygonStayInsideTheirBounds) {
    QImage image = WhiteImage(20, 20);
    TCanvas canvas(&image);
    canvas.Brush().SetColor(clRed);
    canvas.Ellipse(2, 3, 12, 9);
    const TPoint triangle[] = {{14, 10}, {19, 19}, {10, 19}};
    canvas.Polygon(triangle);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inked = PixelAt(image, x, y) != clWhite;
            const bool inEllipse = x >= 2 && x < 12 && y >= 3 && y < 9;
            // Only a lower limit is needed, since the triangle's right and bottom corners lie on
            // the last column and row of the image.
            const bool inTriangle = x >= 10 && y >= 10;
            if (inked) {
                EXPECT_TRUE(inEllipse || inTriangle) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(PixelAt(image, 7, 6), clRed);
    EXPECT_EQ(PixelAt(image, 2, 6), clBlack);
    EXPECT_EQ(PixelAt(image, 14, 10), clBlack);
    EXPECT_EQ(PixelAt(image, 14, 16), clRed);
}

TEST(CanvasBrush, HatchesRepeatEveryEightPixelsFromTheDeviceOrigin) {
    struct Case {
        TBrushStyle Style;
        // Tells whether the hatch inks a pixel, given device coordinates and not coordinates
        // within the filled rectangle.
        bool (*Inked)(int x, int y);
    };
    const Case cases[] = {
        {bsHorizontal, [](int, int y) { return y % 8 == 3; }},
        {bsVertical, [](int x, int) { return x % 8 == 4; }},
        {bsFDiagonal, [](int x, int y) { return x % 8 == y % 8; }},
        {bsBDiagonal, [](int x, int y) { return (x + y) % 8 == 7; }},
        {bsCross, [](int x, int y) { return y % 8 == 3 || x % 8 == 4; }},
        {bsDiagCross, [](int x, int y) { return x % 8 == y % 8 || (x + y) % 8 == 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Style);
        QImage image = WhiteImage(20, 20);
        // Qt::green is pure green, the same value as clLime, so untouched pixels differ from both
        // the hatch's blue and the background's yellow.
        image.fill(Qt::green);
        TCanvas canvas(&image);
        canvas.Brush().SetStyle(c.Style);
        canvas.Brush().SetColor(clBlue); // a colour makes the brush solid again
        canvas.Brush().SetStyle(c.Style);
        EXPECT_EQ(canvas.GetBkMode(), TRANSPARENT);
        // Starting at 3 and not at a multiple of 8 tells the two possible origins apart: the
        // horizontal hatch must ink row 3, the rectangle's own first row, whereas a pattern
        // counted from the rectangle would first ink row 6.
        canvas.FillRect(Rect(3, 3, 20, 11));
        // Choosing a hatch has set the mode to transparent, so opaque must be asked for after the
        // style. The upper part keeps its green gaps and the lower part gets yellow ones.
        canvas.SetBkMode(OPAQUE);
        canvas.SetBkColor(clYellow);
        canvas.FillRect(Rect(3, 11, 20, 20));
        for (int y = 3; y < 20; ++y)
            for (int x = 3; x < 20; ++x) {
                const TColor gap = y < 11 ? clLime : clYellow;
                // ASSERT leaves the test at the first wrong pixel, which avoids up to 289 failures
                // for one shifted pattern but also skips the remaining styles.
                ASSERT_EQ(PixelAt(image, x, y), c.Inked(x, y) ? clBlue : gap) << x << "," << y;
            }
        EXPECT_EQ(PixelAt(image, 2, 2), clLime);
    }
}

TEST(CanvasBrush, SolidBrushMakesTheBackgroundOpaqueInItsColour) {
    QImage image = WhiteImage(4, 4);
    TCanvas canvas(&image);
    EXPECT_EQ(canvas.GetBkMode(), OPAQUE);
    canvas.Brush().SetColor(clRed);
    EXPECT_EQ(canvas.GetBkColor(), clRed);
    canvas.Brush().SetStyle(bsClear);
    EXPECT_EQ(canvas.GetBkMode(), TRANSPARENT);
    // SetBkMode returns the mode it replaces, here the transparent one that the clear brush has
    // just set.
    EXPECT_EQ(canvas.SetBkMode(OPAQUE), TRANSPARENT);
}

TEST(CanvasPenMode, RasterOperationsCombineWithTheScreen) {
    QImage image = WhiteImage(6, 1);
    image.setPixelColor(0, 0, QColor(0x12, 0x34, 0x56));
    TCanvas canvas(&image);
    canvas.Pen().SetColor(RGB(0xF0, 0x0F, 0xFF));
    canvas.Pen().SetMode(pmXor);
    canvas.MoveTo(0, 0);
    // Inks pixels 0 and 1 only, so the later modes can work on pixels that are still white. For
    // pixel 0 the XOR gives 0xE2, 0x3B, 0xA9.
    canvas.LineTo(2, 0);
    EXPECT_EQ(PixelAt(image, 0, 0), RGB(0x12 ^ 0xF0, 0x34 ^ 0x0F, 0x56 ^ 0xFF));
    canvas.MoveTo(0, 0);
    canvas.LineTo(2, 0); // a second XOR restores the screen
    EXPECT_EQ(PixelAt(image, 0, 0), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(PixelAt(image, 1, 0), clWhite);

    // This mode inverts the screen and ignores the pen colour, so white becomes black.
    canvas.Pen().SetMode(pmNot);
    canvas.MoveTo(2, 0);
    canvas.LineTo(4, 0);
    EXPECT_EQ(PixelAt(image, 2, 0), clBlack);
    canvas.Pen().SetMode(pmMask);
    canvas.Pen().SetColor(RGB(0x80, 0xFF, 0x0F));
    canvas.MoveTo(4, 0);
    canvas.LineTo(6, 0);
    // White AND the pen colour is the pen colour itself, which also gives the last check a value
    // that a black line would visibly destroy.
    EXPECT_EQ(PixelAt(image, 4, 0), RGB(0x80, 0xFF, 0x0F));
    canvas.Pen().SetMode(pmNop);
    canvas.Pen().SetColor(clBlack);
    canvas.MoveTo(0, 0);
    canvas.LineTo(6, 0);
    EXPECT_EQ(PixelAt(image, 5, 0), RGB(0x80, 0xFF, 0x0F));
}

TEST(CanvasPenMode, MaskedPatternFillLetsThePictureShowThrough) {
    // A rectangle filled with a checkerboard in the masking mode (pen colour AND screen).
    QImage image = WhiteImage(4, 2);
    image.setPixelColor(0, 0, QColor(0, 0, 255));
    TCanvas canvas(&image);
    canvas.Pen().SetMode(pmMask);
    canvas.Pen().SetStyle(psClear);
    canvas.Brush().SetColor(clSilver);
    // The pen mode governs the fill as well as the outline. The brush here is solid silver, so
    // blue AND 0xC0C0C0 keeps only 0xC0 of blue. The right and bottom are one larger than the
    // image because a clear pen shortens the shape by one pixel.
    canvas.Rectangle(0, 0, 5, 3);
    EXPECT_EQ(PixelAt(image, 0, 0), RGB(0, 0, 0xC0));
    EXPECT_EQ(PixelAt(image, 3, 1), clSilver);
}

TEST(CanvasClip, RegionsSelectIntersectAndExclude) {
    QImage image = WhiteImage(10, 4);
    TCanvas canvas(&image);
    TRegion region;
    // False means that no clip region is selected, not that the region is empty.
    EXPECT_FALSE(canvas.GetClipRgn(region));
    TRegion left(0, 0, 3, 4);
    // The region is columns 0 to 2 and 6 to 9. Next, the exclusion punches out column 1 of rows 1
    // and 2, and the intersection cuts off column 9.
    region.Combine(left, TRegion(6, 0, 10, 4), RGN_OR);
    EXPECT_EQ(canvas.SelectClipRgn(&region), COMPLEXREGION);
    canvas.ExcludeClipRect(1, 1, 2, 3);
    canvas.IntersectClipRect(0, 0, 9, 4);
    canvas.Brush().SetColor(clBlack);
    canvas.FillRect(Rect(0, 0, 10, 4));
    EXPECT_EQ(Picture(image), Rows({"###...###.", "#.#...###.", "#.#...###.", "###...###."}));
    // One visible pixel is enough: column 2 is inside the clip and column 3 is not. The next
    // rectangle is exactly the gap between the two parts.
    EXPECT_TRUE(canvas.RectVisible(Rect(2, 0, 4, 1)));
    EXPECT_FALSE(canvas.RectVisible(Rect(3, 0, 6, 4)));
    // ClipRect is the bounding box of the clip, so it also spans the gap and the hole where
    // nothing can be drawn.
    EXPECT_EQ(canvas.ClipRect(), Rect(0, 0, 9, 4));

    TRegion saved;
    ASSERT_TRUE(canvas.GetClipRgn(saved));
    // A null region removes the clip altogether, so the gap becomes visible until the saved region
    // is selected again.
    canvas.SelectClipRgn(nullptr);
    EXPECT_TRUE(canvas.RectVisible(Rect(3, 0, 6, 4)));
    canvas.SelectClipRgn(&saved);
    EXPECT_FALSE(canvas.RectVisible(Rect(3, 0, 6, 4)));
}

TEST(CanvasPixels, ReadAndWrite) {
    QImage image = WhiteImage(3, 3);
    TCanvas canvas(&image);
    canvas.SetPixels(1, 2, clRed);
    EXPECT_EQ(canvas.Pixels(1, 2), clRed);
    EXPECT_EQ(canvas.Pixels(0, 0), clWhite);
    // A point outside the image reads as -1, which no pixel's colour can equal.
    EXPECT_EQ(canvas.Pixels(5, 5), -1);
}

TEST(CanvasCopy, CopyRectCombinesByCopyMode) {
    QImage sourceImage = WhiteImage(2, 1);
    sourceImage.setPixelColor(0, 0, Qt::black);
    TCanvas source(&sourceImage);

    struct Case {
        TCopyMode Mode;
        TColor Dest;
        TColor FromBlack, FromWhite;
    };
    // Black and white sources make each mode easy to work out by channel: red XOR white is aqua,
    // red AND white is red, red OR white is white. Whiteness ignores the source.
    const Case cases[] = {
        {cmSrcCopy, clRed, clBlack, clWhite},    {cmSrcAnd, clRed, clBlack, clRed},
        {cmSrcInvert, clRed, clRed, clAqua},     {cmSrcPaint, clRed, clRed, clWhite},
        {cmNotSrcCopy, clRed, clWhite, clBlack}, {cmWhiteness, clRed, clWhite, clWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mode);
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(ColorToQColor(c.Dest));
        TCanvas canvas(&image);
        canvas.SetCopyMode(c.Mode);
        // Each source pixel becomes 2 x 2, so black fills columns 0 and 1 and white fills columns
        // 2 and 3. The checks below read one pixel of each half.
        canvas.CopyRect(Rect(0, 0, 4, 2), source, Rect(0, 0, 2, 1)); // stretched twice
        EXPECT_EQ(PixelAt(image, 1, 1), c.FromBlack);
        EXPECT_EQ(PixelAt(image, 2, 0), c.FromWhite);
    }
}

namespace {

// A picture of 2 x 2 pixels (black, red / blue, white) that draws itself by copying pixels.
class TTestGraphic : public TGraphic {
    KX_CLASS(TTestGraphic)
  public:
    TTestGraphic() : FImage(2, 2, QImage::Format_RGB32) {
        FImage.setPixelColor(0, 0, Qt::black);
        FImage.setPixelColor(1, 0, Qt::red);
        FImage.setPixelColor(0, 1, Qt::blue);
        FImage.setPixelColor(1, 1, Qt::white);
    }
    // The source must be another TTestGraphic: the cast to a reference throws std::bad_cast for an
    // object of any other class.
    void Assign(const TPersistent* source) override {
        FImage = dynamic_cast<const TTestGraphic&>(*source).FImage;
    }
    bool Empty() const override { return false; }
    int Width() const override { return 2; }
    int Height() const override { return 2; }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) const override {}
    void Draw(TCanvas& canvas, const TRect& rect) const override {
        // Hands on the canvas's own copy mode, so the picture is combined with the screen in
        // whatever way the canvas is set to.
        canvas.StretchBlt(rect, FImage, Rect(0, 0, 2, 2), canvas.CopyMode());
    }
    QImage FImage;
};

KX_DEFINE_CLASS(TTestGraphic, TGraphic, nullptr, &CreateInstance<TTestGraphic>)

} // namespace

TEST(CanvasPictures, StretchDrawScalesIntoTheRectangle) {
    QImage image = WhiteImage(20, 12);
    TCanvas canvas(&image);
    TTestGraphic graphic;
    canvas.StretchDraw(Rect(2, 2, 12, 8), &graphic); // 5 x 3 pixels per picture pixel
    struct Case {
        int X, Y;
        TColor Color;
    };
    // The points sit on both sides of each boundary: column 6 is the last black one and 7 the
    // first red one, while column 12, row 8 and column 1 lie just outside the rectangle.
    const Case cases[] = {{2, 2, clBlack}, {6, 4, clBlack}, {7, 2, clRed},   {11, 4, clRed},
                          {2, 5, clBlue},  {6, 7, clBlue},  {7, 5, clWhite}, {12, 2, clWhite},
                          {2, 8, clWhite}, {1, 2, clWhite}};
    for (const Case& c : cases)
        EXPECT_EQ(PixelAt(image, c.X, c.Y), c.Color) << c.X << "," << c.Y;

    // Draw takes the size from the picture, 2 x 2, so column 16 is its last and column 17 stays
    // untouched.
    canvas.Draw(15, 0, &graphic);
    EXPECT_EQ(PixelAt(image, 16, 0), clRed);
    EXPECT_EQ(PixelAt(image, 17, 0), clWhite);
}

TEST(CanvasPictures, PatternBrushRepeatsTheBitmapsTopLeftEightPixels) {
    TTestGraphic pattern;
    QImage image = WhiteImage(12, 4);
    TCanvas canvas(&image);
    canvas.Brush().SetBitmap(&pattern);
    canvas.FillRect(Rect(0, 0, 12, 4));
    EXPECT_EQ(PixelAt(image, 0, 0), clBlack);
    EXPECT_EQ(PixelAt(image, 1, 0), clRed);
    // The pattern repeats every 8 pixels and not every 2, the bitmap's width: column 8 is column 0
    // of the second tile, and row 1 there is blue.
    EXPECT_EQ(PixelAt(image, 8, 1), clBlue);
    EXPECT_EQ(PixelAt(image, 3, 3), clWhite); // beyond the bitmap: white
}

TEST(CanvasDevice, ImageChangedUnderThePainterGetsANewOne) {
    QImage image = WhiteImage(4, 4);
    TCanvas canvas(&image);
    canvas.Brush().SetColor(clBlack);
    canvas.FillRect(Rect(0, 0, 1, 1));
    image = WhiteImage(8, 8);
    // This area lies wholly outside the old 4 x 4 image, so it can only turn black if the canvas
    // has noticed the replacement and paints on the new pixels.
    canvas.FillRect(Rect(6, 6, 8, 8));
    EXPECT_EQ(PixelAt(image, 7, 7), clBlack);
    EXPECT_EQ(canvas.GetDeviceCaps(HORZRES), 8);
}

namespace {

// A picture that paints with the canvas's painter and uses a canvas operation in between.
class TPainterGraphic : public TGraphic {
    KX_CLASS(TPainterGraphic)
  public:
    bool Empty() const override { return false; }
    int Width() const override { return 4; }
    int Height() const override { return 4; }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) const override {}
    void Draw(TCanvas& canvas, const TRect& rect) const override {
        QPainter* painter = canvas.Painter();
        painter->translate(rect.Left, rect.Top);
        canvas.Brush().SetColor(clBlue);
        // The canvas operation must ignore the translation set on the lent painter: it inks device
        // pixel (0, 0), not the picture's corner.
        canvas.FillRect(Rect(0, 0, 1, 1));
        // The translation must still hold after the canvas operation: with the picture drawn at
        // (4, 4), this pixel lands on (5, 5).
        painter->fillRect(QRect(1, 1, 1, 1), Qt::red);
    }
};

KX_DEFINE_CLASS(TPainterGraphic, TGraphic)

} // namespace

TEST(CanvasPictures, OperationsWhileThePainterIsLentLeaveItsStateAlone) {
    QImage image = WhiteImage(8, 8);
    TCanvas canvas(&image);
    // The clip ends after column and row 5, so the red pixel at (5, 5) is the last one inside it.
    // The second drawing's red would fall on (7, 7), within the image but outside the clip, so the
    // lent painter must obey the canvas's clip too.
    TRegion clip(0, 0, 6, 6);
    canvas.SelectClipRgn(&clip);
    TPainterGraphic graphic;
    canvas.Draw(4, 4, &graphic);
    EXPECT_EQ(PixelAt(image, 0, 0), clBlue);
    EXPECT_EQ(PixelAt(image, 5, 5), clRed);
    canvas.Draw(6, 6, &graphic); // clipped away
    EXPECT_EQ(PixelAt(image, 7, 7), clWhite);
}
