/*
 * Covers TJPEGImage from both sides: loaded from a file, where the original bytes are kept, and
 * assigned from a bitmap, where saving compresses with the quality set at that moment. Pixels are
 * compared exactly where the picture is plain black and white and with a tolerance where
 * compression may shift colours. The remaining tests feed it broken data and a full scanned page,
 * drawn small and then printed.
 */
#include "platform/graphics/jpeg.h"

#include "picture_fixtures.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "printed_page.h"
#include "platform/rtl/codepage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

using namespace picture_fixtures;

namespace {

// Four vertical bands: red, lime, blue, white, each 8 pixels wide and 16 high.
void PaintBands(TBitmap& bitmap) {
    QImage image(32, 16, QImage::Format_RGB32);
    const QRgb colors[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 16; ++y)
            image.setPixel(x, y, colors[x / 8]);
    bitmap.SetImage(image);
}

// Compares red, green and blue one by one, so a large error in a single channel is enough to fail.
// A difference equal to the tolerance still passes.
bool Near(TColor a, TColor b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs((a >> shift & 0xFF) - (b >> shift & 0xFF)) > tolerance) return false;
    return true;
}

} // namespace

TEST(JpegImage, KeepsTheBytesAndDrawsStretched) {
    AnsiString bytes = FixtureBytes("gray16x8.jpg");
    TJPEGImage jpeg;
    LoadBytes(jpeg, bytes);
    EXPECT_EQ(jpeg.Width(), 16);
    EXPECT_EQ(jpeg.Height(), 8);
    jpeg.SetCompressionQuality(10); // the bytes of a loaded image are not compressed again
    EXPECT_EQ(SavedBytes(jpeg), bytes);

    // The 16 x 8 picture fills 32 x 16 pixels from (4, 2), so its ninth column begins at 4 + 2 * 8
    // = 20, where black turns to white.
    QImage image = Drawn(jpeg, 40, 20, Rect(4, 2, 36, 18)); // twice the size
    EXPECT_EQ(PixelAt(image, 4, 2), clBlack);
    EXPECT_EQ(PixelAt(image, 19, 17), clBlack);
    EXPECT_EQ(PixelAt(image, 20, 2), clWhite);
    EXPECT_EQ(PixelAt(image, 35, 17), clWhite);
    EXPECT_EQ(PixelAt(image, 3, 10), clWhite); // outside the rectangle
}

TEST(JpegImage, FromABitmapCompressesWithTheQualitySetWhenSaved) {
    TBitmap bands;
    PaintBands(bands);
    TJPEGImage jpeg;
    jpeg.Assign(&bands);
    EXPECT_EQ(jpeg.Width(), 32);
    EXPECT_EQ(jpeg.CompressionQuality(), 90);
    jpeg.SetCompressionQuality(100);
    AnsiString best = SavedBytes(jpeg);
    // A quality set after one save takes effect at the next, without assigning the bitmap again.
    jpeg.SetCompressionQuality(5);
    AnsiString worst = SavedBytes(jpeg);
    EXPECT_GT(best.size(), worst.size());

    for (const AnsiString& bytes : {best, worst}) {
        TJPEGImage back;
        LoadBytes(back, bytes);
        TBitmap bitmap;
        bitmap.Assign(&back);
        EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
        ASSERT_EQ(bitmap.Width(), 32);
        // Columns 3 and 28 lie in the middle of the 8 pixel wide red and white bands, away from
        // the borders where compression blends neighbours.
        EXPECT_TRUE(Near(PixelAt(bitmap.Image(), 3, 8), clRed, bytes == best ? 8 : 80));
        EXPECT_TRUE(Near(PixelAt(bitmap.Image(), 28, 8), clWhite, bytes == best ? 8 : 80));
    }
}

TEST(JpegImage, BadDataRaisesTheJpegError) {
    AnsiString good = FixtureBytes("gray16x8.jpg");
    struct Case {
        const char* Name;
        AnsiString Bytes;
        AnsiString Message;
    } cases[] = {
        {"a bitmap", FixtureBytes("bmp24.bmp"), KX_ANSI("JPEG 图片数据有误（错误 53）。")},
        {"start marker only", "\xFF\xD8", KX_ANSI("JPEG 图片数据有误（错误 43）。")},
        {"cut inside the headers", good.substr(0, 40), KX_ANSI("JPEG 图片数据有误（错误 43）。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TJPEGImage jpeg;
        LoadBytes(jpeg, good);
        try {
            LoadBytes(jpeg, c.Bytes);
            ADD_FAILURE() << "no error";
        } catch (const EJPEG& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        // The failed load must not disturb the picture loaded before it.
        EXPECT_EQ(SavedBytes(jpeg), good);
    }
    // No data at all is not an error: it gives an empty picture.
    TJPEGImage empty;
    LoadBytes(empty, "");
    EXPECT_TRUE(empty.Empty());
}

TEST(JpegImage, AScannedA4PageAt600DpiDraws) {
    // 4960 x 7016 colour pixels: white with a red block at the top left.
    QImage page(4960, 7016, QImage::Format_RGB32);
    page.fill(Qt::white);
    // The temporary painter ends with this statement, so the painting is finished before the page
    // is written.
    QPainter(&page).fillRect(QRect(0, 0, 2480, 1754), Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(page));
    // Frees about 139 MB (4960 x 7016 x 4 bytes) before the JPEG is decoded.
    page = QImage();
    TJPEGImage jpeg;
    LoadBytes(jpeg, AnsiString(bytes.constData(), size_t(bytes.size())));
    EXPECT_EQ(jpeg.Width(), 4960);
    EXPECT_EQ(jpeg.Height(), 7016);
    // One fortieth of the page: the red block shrinks to 62 x 43 pixels, which holds (20, 20) but
    // not (100, 150).
    const QImage drawn = Drawn(jpeg, 124, 176, Rect(0, 0, 124, 175));
    EXPECT_TRUE(Near(PixelAt(drawn, 20, 20), clRed, 16));
    EXPECT_TRUE(Near(PixelAt(drawn, 100, 150), clWhite, 16));
    // Printed one inch wide, it reaches the printer with the pixels the inch has.
    std::vector<QSize> images;
    const QImage printed = printed_page::Printed(
        96, 136, [&](TCanvas& canvas) { canvas.StretchDraw(Rect(0, 0, 600, 849), &jpeg); }, &images);
    ASSERT_FALSE(printed.isNull());
    ASSERT_EQ(images.size(), 1u);
    // The picture handed to the printer is scaled down first, from 4960 pixels to at most the 600
    // dots it covers.
    EXPECT_LE(images[0].width(), 600);
    EXPECT_TRUE(printed_page::Dark(printed, 100, 100));
    EXPECT_FALSE(printed_page::Dark(printed, 500, 700));
}
