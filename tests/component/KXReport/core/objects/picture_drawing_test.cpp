/*
 * Checks how report pictures reach a device: reading a bitmap's resolution, loading library
 * bitmaps by name, and drawing graphics with white kept or left out. The drawing tests share one
 * path: a blue page image is wrapped in a TCanvas, a small red and white picture or a one-bit
 * chequerboard is drawn on it, the canvas handle is released, and only then are single pixels
 * compared. Blue stands for untouched page, which tells see-through white from painted white. The
 * resolution tests save a real bitmap, patch its header bytes and pass them on through a graphic
 * that writes them unchanged.
 */
#include "core/objects/picture_drawing.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

namespace {

// A 4 x 2 bitmap: white on the left half, red on the right half.
std::unique_ptr<TBitmap> halfWhiteHalfRed() {
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(image);
    return bitmap;
}

QImage blueImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    return image;
}

// Saves whatever bytes it is given, to feed the resolution reader.
class TRawGraphic : public TGraphic {
  public:
    explicit TRawGraphic(AnsiString bytes) : FBytes(std::move(bytes)) {}
    bool Empty() const override { return false; }
    int Width() const override { return 1; }
    int Height() const override { return 1; }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream& stream) const override {
        stream.WriteBuffer(FBytes.data(), int64_t(FBytes.size()));
    }
    void Draw(TCanvas&, const TRect&) const override {}

  private:
    AnsiString FBytes;
};

AnsiString bitmapFileWithPelsPerMeter(int32_t x, int32_t y) {
    TBitmap bitmap;
    bitmap.SetImage(QImage(2, 2, QImage::Format_RGB32));
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    AnsiString bytes(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    // The file header takes 14 bytes, and the info header holds pixels per metre at offsets 24
    // (across) and 28 (down), both little-endian. For 3780, or 0x0EC4, the loop stores C4 0E 00
    // 00; for -5 it stores FB FF FF FF.
    for (int i = 0; i < 4; ++i) {
        bytes[14 + 24 + i] = char((x >> (8 * i)) & 0xFF);
        bytes[14 + 28 + i] = char((y >> (8 * i)) & 0xFF);
    }
    return bytes;
}

TEST(PictureResolution, ReadsPixelsPerMetreFromBitmapFiles) {
    // The expected values fit pixels per metre divided by 39 and rounded: 3780 gives 96.9 and so
    // 97, 7800 gives 200. A result of zero becomes 96, as for 0, -5 and 19 (0.49), while 20 (0.51)
    // still counts as 1. The last case shows that each axis falls back by itself.
    struct Case {
        int32_t x, y;
        int dpiX, dpiY;
    } cases[] = {{3780, 3780, 97, 97}, {7800, 3780, 200, 97}, {0, -5, 96, 96}, {19, 20, 96, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        int h = 0, v = 0;
        KXGetBitmapDPI(TRawGraphic(bitmapFileWithPelsPerMeter(c.x, c.y)), h, v);
        EXPECT_EQ(h, c.dpiX);
        EXPECT_EQ(v, c.dpiY);
    }
}

TEST(PictureResolution, OtherPicturesAndShortHeaders) {
    TJPEGImage jpeg;
    TBitmap source;
    source.SetImage(blueImage(3, 3));
    jpeg.Assign(&source);
    // Both start at zero, so a 96 can only have been written by the call.
    int h = 0, v = 0;
    KXGetBitmapDPI(jpeg, h, v);
    EXPECT_EQ(h, 96);
    EXPECT_EQ(v, 96);
    // Thirty bytes end before the resolution fields at offset 38, so the reader must raise rather
    // than fall back to 96.
    AnsiString shortHeader = bitmapFileWithPelsPerMeter(3780, 3780).substr(0, 30);
    EXPECT_THROW(KXGetBitmapDPI(TRawGraphic(shortHeader), h, v), EReadError);
    EXPECT_EQ(h, 96);
}

TEST(LibraryBitmaps, LoadByName) {
    std::unique_ptr<TBitmap> empty = KXLoadBitmap("KX_EMPTY");
    EXPECT_EQ(empty->Width(), 16);
    // Resource names are found whatever their case.
    EXPECT_EQ(KXLoadBitmap("kx_empty")->Height(), 16);
    EXPECT_THROW(KXLoadBitmap("KX_NO_SUCH_BITMAP"), EResNotFound);
}

TEST(PrinterPictures, TransparentBitmapLeavesWhiteOut) {
    QImage page = blueImage(8, 4);
    TCanvas canvas(&page);
    std::unique_ptr<TBitmap> bitmap = halfWhiteHalfRed();
    KXDrawGraphic(canvas, Rect(0, 0, 8, 4), *bitmap, true, false, true);
    canvas.ReleaseHandle();
    // SRCAND by itself would explain the white half (white AND blue is blue) but not the red one,
    // since red AND blue is black. The red pixel below therefore shows that more than a plain AND
    // takes place.
    EXPECT_EQ(canvas.CopyMode(), SRCAND);
    EXPECT_EQ(page.pixel(1, 1), qRgb(0, 0, 255)); // white part: the page shows through
    EXPECT_EQ(page.pixel(6, 2), qRgb(255, 0, 0));
}

TEST(PrinterPictures, OpaqueBitmapIsStretchedPixelByPixel) {
    QImage page = blueImage(8, 4);
    TCanvas canvas(&page);
    std::unique_ptr<TBitmap> bitmap = halfWhiteHalfRed();
    KXDrawGraphic(canvas, Rect(0, 0, 8, 4), *bitmap, false, false, true);
    canvas.ReleaseHandle();
    EXPECT_EQ(canvas.CopyMode(), SRCCOPY);
    // The picture is doubled in size, so columns 3 and 4 come from source columns 1 and 2, on
    // either side of the colour edge. Exact white and exact red there rule out smoothing.
    EXPECT_EQ(page.pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(4, 0), qRgb(255, 0, 0));
}

TEST(PrinterPictures, OtherGraphicsGoThroughABitmap) {
    TBitmap source;
    source.SetImage(halfWhiteHalfRed()->Image());
    TJPEGImage jpeg;
    jpeg.Assign(&source);
    QImage page = blueImage(8, 4);
    TCanvas canvas(&page);
    KXDrawGraphic(canvas, Rect(0, 0, 8, 4), jpeg, true, false, true);
    canvas.ReleaseHandle();
    EXPECT_EQ(qBlue(page.pixel(0, 0)), 255); // near-white part stays see-through or pale
    EXPECT_GT(qRed(page.pixel(7, 3)), 200);  // red stays red (JPEG colours are approximate)
    EXPECT_LT(qBlue(page.pixel(7, 3)), 80);
}

TEST(PrinterPictures, ScreenDrawingUsesTheCanvasCopyMode) {
    QImage page = blueImage(8, 4);
    TCanvas canvas(&page);
    canvas.SetCopyMode(SRCCOPY);
    // With the last argument false, the transparent flag no longer masks white: the copy mode set
    // by the caller decides, and SRCCOPY paints white over the blue page.
    KXDrawGraphic(canvas, Rect(0, 0, 8, 4), *halfWhiteHalfRed(), true, false, false);
    canvas.ReleaseHandle();
    EXPECT_EQ(page.pixel(0, 0), qRgb(255, 255, 255));
}

// A one-bit bitmap of `cells` by `cells` squares, black where row and column differ in parity.
std::unique_ptr<TBitmap> monoChequerboard(int side, int cells) {
    QImage image(side, side, QImage::Format_Mono);
    // Pixel values in a one-bit image are indexes into this table, so the parity computed below, 0
    // or 1, selects white or black.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const int cell = side / cells;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, (x / cell + y / cell) % 2);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(image);
    return bitmap;
}

// A large one-bit bitmap drawn into a small rectangle is reduced before it is converted to
// colour; every device pixel still shows its square of the board.
TEST(PrinterPictures, LargeOneBitBitmapsShrinkToTheDevice) {
    std::unique_ptr<TBitmap> board = monoChequerboard(2048, 8);
    ASSERT_EQ(board->Image().format(), QImage::Format_Mono);
    for (const bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "masked" : "stretched");
        QImage page = blueImage(80, 80);
        TCanvas canvas(&page);
        // The board shrinks from 2048 to 64 pixels, 32 source pixels to each device pixel, and
        // each of its 8 squares covers 8 device pixels. The 8-pixel margin must stay blue.
        const TRect rect = Rect(8, 8, 72, 72);
        if (masked)
            KXDrawMaskedBitmap(canvas, rect, *board);
        else
            KXStretchDIB(canvas, rect, *board, SRCCOPY);
        canvas.ReleaseHandle();
        for (int y = 8; y < 72; ++y)
            for (int x = 8; x < 72; ++x) {
                // At (16, 8) this gives column 1, row 0 and so black; at (16, 16) the sum is 2 and
                // so white, which masked drawing leaves as blue page.
                const bool black = ((x - 8) / 8 + (y - 8) / 8) % 2 != 0;
                const QRgb white = masked ? qRgb(0, 0, 255) : qRgb(255, 255, 255);
                ASSERT_EQ(page.pixel(x, y), black ? qRgb(0, 0, 0) : white) << x << "," << y;
            }
        EXPECT_EQ(page.pixel(4, 4), qRgb(0, 0, 255));
    }
}

// A bitmap smaller than its rectangle is still enlarged pixel by pixel.
TEST(PrinterPictures, SmallBitmapsStillEnlarge) {
    std::unique_ptr<TBitmap> board = monoChequerboard(4, 2);
    QImage page = blueImage(8, 8);
    TCanvas canvas(&page);
    // Each board square is 2 source pixels wide and becomes 4 on the page, so (5, 1) lies in
    // column 1, row 0, which is black, and (7, 7) in column 1, row 1, which is see-through.
    KXDrawMaskedBitmap(canvas, Rect(0, 0, 8, 8), *board);
    canvas.ReleaseHandle();
    EXPECT_EQ(page.pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(page.pixel(5, 1), qRgb(0, 0, 0));
    EXPECT_EQ(page.pixel(2, 6), qRgb(0, 0, 0));
    EXPECT_EQ(page.pixel(7, 7), qRgb(0, 0, 255));
}

TEST(DeviceCompatibleCanvas, WhiteMemoryFollowingTheTarget) {
    QImage page = blueImage(10, 10);
    TCanvas target(&page);
    target.SetDevice(&page, 300, 300);
    TKXDeviceCompatibleCanvas memory(target, 4, 4);
    EXPECT_EQ(memory.Pixels().pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_EQ(memory.Font().PixelsPerInch(), 300);
    memory.Brush().SetColor(clRed);
    memory.FillRect(Rect(0, 0, 2, 2));
    // The target has the size of the memory canvas, 4 x 4, so nothing is scaled: (5, 5) shows the
    // red (0, 0) and (8, 8) the white (3, 3). Right and bottom are exclusive, so (9, 9) keeps the
    // page's blue.
    memory.CopyToDevice(Rect(5, 5, 9, 9), SRCCOPY);
    target.ReleaseHandle();
    EXPECT_EQ(page.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(8, 8), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(9, 9), qRgb(0, 0, 255));
}

} // namespace
