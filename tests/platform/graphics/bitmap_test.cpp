/*
 * Tests bitmaps from stored bytes to the printed page: loading, saving, pixel formats,
 * transparency, drawing and printing. Bytes go in through LoadBytes, pixels are read back from the
 * bitmap's image or from a canvas it was drawn on, and SavedBytes gives the file again. A bitmap
 * that was not changed must save the very bytes it was loaded from, while a changed one is encoded
 * anew. Bad data must either fail and leave the old picture, or load into a bitmap that can still
 * be used.
 */
#include "platform/graphics/bitmap.h"

#include "picture_fixtures.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/exceptions.h"
#include "printed_page.h"

#include <gtest/gtest.h>

using namespace picture_fixtures;

namespace {

constexpr TColor Flag = 0x02000000; // carried by every transparent colour answer

// Builds an image from rows of colours, top row first. The first row sets the width, so the rows
// must be of equal length.
QImage Pixels(std::initializer_list<std::initializer_list<TColor>> rows) {
    QImage image(int(rows.begin()->size()), int(rows.size()), QImage::Format_RGB32);
    int y = 0;
    for (auto row : rows) {
        int x = 0;
        // TColor keeps red in its lowest byte and blue in its third: clBlue, 0xFF0000, becomes
        // qRgb(0, 0, 255).
        for (TColor c : row)
            image.setPixel(x++, y, qRgb(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF));
        ++y;
    }
    return image;
}

TColor ImageColor(const TBitmap& bitmap, int x, int y) {
    return PixelAt(bitmap.Image(), x, y);
}

} // namespace

TEST(BitmapFile, LoadsEachStoredFormAndWritesTheSameBytes) {
    struct Probe {
        int X, Y;
        TColor Color;
    };
    struct Case {
        const char* File;
        int Width, Height;
        TPixelFormat Format;
        std::vector<Probe> Probes;
    } cases[] = {
        {"bmp1_palette.bmp", 10, 3, pf1bit, {{0, 0, clRed}, {1, 0, clBlue}, {0, 1, clBlue}, {9, 2, clBlue}}},
        {"bmp4.bmp", 5, 2, pf4bit, {{0, 0, clBlack}, {1, 0, clMaroon}, {4, 0, clNavy}, {0, 1, clNavy}}},
        {"bmp8_rle.bmp",
         6,
         4,
         pf8bit,
         {{0, 0, clWhite}, {2, 1, clBlue}, {3, 1, clRed}, {2, 2, clLime}, {3, 2, clBlue}, {5, 3, clRed}}},
        {"bmp16_565.bmp", 3, 2, pf16bit, {{0, 0, clRed}, {1, 0, clLime}, {2, 0, clBlue}, {2, 1, clYellow}}},
        {"bmp24.bmp", 3, 2, pf24bit, {{0, 0, clRed}, {2, 0, clBlue}, {0, 1, clWhite}, {1, 1, clBlack}}},
        {"bmp24_topdown.bmp", 3, 2, pf24bit, {{0, 0, clRed}, {2, 0, clBlue}, {0, 1, clWhite}}},
        {"bmp32.bmp", 3, 2, pf32bit, {{1, 0, clLime}, {2, 1, clYellow}}},
        {"bmp_core.bmp", 3, 2, pf24bit, {{0, 0, clRed}, {2, 1, clYellow}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        AnsiString bytes = FixtureBytes(c.File);
        ASSERT_FALSE(bytes.empty());
        TBitmap bitmap;
        LoadBytes(bitmap, bytes);
        EXPECT_EQ(bitmap.Width(), c.Width);
        EXPECT_EQ(bitmap.Height(), c.Height);
        EXPECT_EQ(bitmap.PixelFormat(), c.Format);
        for (const Probe& p : c.Probes)
            EXPECT_EQ(ImageColor(bitmap, p.X, p.Y), p.Color) << p.X << "," << p.Y;
        // An exact match means that the stored form survives, with its palette, run-length code
        // and row order, and not just the pixels. Assign has to carry that form along too.
        EXPECT_EQ(SavedBytes(bitmap), bytes);
        TBitmap copy;
        copy.Assign(&bitmap);
        EXPECT_EQ(SavedBytes(copy), bytes);
    }
}

TEST(BitmapFile, EachPixelFormatIsWrittenAndReadBack) {
    // Eight different colours, all among the sixteen standard ones, so four bits a pixel keep them
    // exactly and one bit cannot. In the 15 and 16 bit formats the 128 in gray and navy has no
    // exact match.
    const QImage source = Pixels({{clRed, clLime, clBlue, clWhite}, {clBlack, clYellow, clGray, clNavy}});
    struct Case {
        TPixelFormat Format;
        int BitCount;
        bool Exact; // every colour of the source survives
    } cases[] = {{pf1bit, 1, false},   {pf4bit, 4, true},   {pf8bit, 8, true},   {pf15bit, 16, false},
                 {pf16bit, 16, false}, {pf24bit, 24, true}, {pf32bit, 32, true}, {pfDevice, 32, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        TBitmap bitmap;
        bitmap.SetImage(source);
        bitmap.SetPixelFormat(c.Format);
        AnsiString bytes = SavedBytes(bitmap);
        // Byte 28 is the bit count: 14 bytes of file header, then 14 into the information header.
        // Both pf15bit and pf16bit are stored as 16 bits, yet each must come back as itself;
        // pfDevice is stored as 32 bits and comes back as pf32bit.
        EXPECT_EQ(le::U16(bytes, 28), c.BitCount);
        TBitmap back;
        LoadBytes(back, bytes);
        EXPECT_EQ(back.PixelFormat(), c.Format == pfDevice ? pf32bit : c.Format);
        ASSERT_EQ(back.Width(), 4);
        ASSERT_EQ(back.Height(), 2);
        // White and black have to survive even in one bit, so they are checked for every format.
        EXPECT_EQ(ImageColor(back, 3, 0), clWhite);
        EXPECT_EQ(ImageColor(back, 0, 1), clBlack);
        for (int y = 0; y < 2 && c.Exact; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(ImageColor(back, x, y), PixelAt(source, x, y)) << x << "," << y;
            }
        }
    }
}

TEST(BitmapFile, ModifiedBitmapIsEncodedAgainKeepingFormatAndResolution) {
    AnsiString original = FixtureBytes("bmp1_palette.bmp");
    TBitmap bitmap;
    LoadBytes(bitmap, original);
    // 96 dots per inch, as 96 / 0.0254 is about 3780 pixels per metre.
    EXPECT_EQ(bitmap.XPelsPerMeter(), 3780);
    // Drawing puts the loaded bytes out of date, so the next save has to encode the pixels. Blue
    // is already one of the file's two colours, so the picture still fits in one bit a pixel.
    bitmap.Canvas()->SetPixels(0, 0, clBlue);
    AnsiString saved = SavedBytes(bitmap);
    EXPECT_NE(saved, original);
    EXPECT_EQ(le::I32(saved, 38), 3780); // the information header's pixels per metre
    EXPECT_EQ(le::I32(saved, 42), 3780);
    TBitmap back;
    LoadBytes(back, saved);
    EXPECT_EQ(back.PixelFormat(), pf1bit);
    EXPECT_EQ(ImageColor(back, 0, 0), clBlue);
    EXPECT_EQ(ImageColor(back, 1, 0), clBlue);
    EXPECT_EQ(ImageColor(back, 2, 0), clRed);
}

TEST(BitmapFile, EmptyStreamGivesEmptyBitmapThatWritesNothing) {
    TBitmap bitmap;
    LoadBytes(bitmap, FixtureBytes("bmp24.bmp"));
    // The bitmap holds a picture by now, so the empty stream has to clear it. No bytes at all is
    // not an error, while the single byte in the next test is.
    LoadBytes(bitmap, "");
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(SavedBytes(bitmap), "");
}

TEST(BitmapFile, BadDataRaisesAndLeavesTheBitmapAsItWas) {
    AnsiString good = FixtureBytes("bmp24.bmp");
    // Overwrites four bytes of a copy of the good file, lowest byte first. Offset 14 is the header
    // size, 18 the width and 30 the compression. At 26 the four bytes span two fields: 0x00030001
    // writes 1 for the planes and 3 for the bit count.
    auto patched = [&](size_t at, uint32_t value) {
        AnsiString bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(value >> (8 * i) & 0xFF);
        return bytes;
    };
    struct Case {
        const char* Name;
        AnsiString Bytes;
        bool ReadError; // EReadError (short data) rather than EInvalidGraphic
    } cases[] = {
        {"GIF data", "GIF89a" + AnsiString(20, '\0'), false},
        {"one byte", "B", true},
        {"unknown header size", patched(14, 99), false},
        {"zero width", patched(18, 0), false},
        {"huge width", patched(18, 70000), false},
        {"bit count 3", patched(26, 0x00030001), false},
        {"embedded JPEG", patched(30, 4), false},
        {"bits cut short", good.substr(0, good.size() - 4), true},
        {"header cut short", good.substr(0, 30), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap bitmap;
        ExpectLoadFails(bitmap, good, c.Bytes, c.ReadError);
        // The width of the good file: the failed load must neither clear nor replace its picture.
        EXPECT_EQ(bitmap.Width(), 3);
    }
}

TEST(BitmapFile, RunLengthDataPointingOutsideTheBitmapIsCut) {
    AnsiString bytes = FixtureBytes("bmp8_rle.bmp");
    // Offset 10 holds where the pixel data starts, so the headers and the palette are kept and
    // only the run-length data is replaced.
    size_t bits = le::U32(bytes, 10);
    // a run longer than the row, end of row, a delta, then a literal run the data cuts short
    AnsiString rle("\xFF\x01\x00\x00\x00\x02\x01\x00\x00\x05\x01", 11);
    TBitmap bitmap;
    LoadBytes(bitmap, bytes.substr(0, bits) + rle);
    // Rows are stored from the bottom up, so the first one decoded is y = 3, where the run of 255
    // is cut to 6 pixels. The delta then steps one pixel right in y = 2, and the only byte left of
    // the five-pixel literal colours x = 1.
    EXPECT_EQ(ImageColor(bitmap, 5, 3), clRed);
    EXPECT_EQ(ImageColor(bitmap, 0, 2), clWhite); // pixels the data skipped keep colour 0
    EXPECT_EQ(ImageColor(bitmap, 1, 2), clRed);
    EXPECT_EQ(ImageColor(bitmap, 0, 0), clWhite);
}

TEST(BitmapTransparency, ColourComesFromBottomLeftPixelUnlessFixed) {
    TBitmap bitmap;
    bitmap.SetImage(Pixels({{clRed, clLime}, {clOlive, clBlue}}));
    EXPECT_EQ(bitmap.TransparentMode(), tmAuto);
    EXPECT_EQ(bitmap.TransparentColor(), clOlive | Flag);

    bitmap.SetTransparentColor(clRed);
    EXPECT_EQ(bitmap.TransparentMode(), tmFixed);
    EXPECT_EQ(bitmap.TransparentColor(), clRed | Flag);
    // clDefault hands the choice back to the bitmap. Fixing the mode afterwards keeps the olive
    // taken from the corner, not the red set earlier.
    bitmap.SetTransparentColor(clDefault);
    EXPECT_EQ(bitmap.TransparentMode(), tmAuto);
    bitmap.SetTransparentMode(tmFixed); // keeps the colour it had
    EXPECT_EQ(bitmap.TransparentColor(), clOlive | Flag);

    TBitmap mono;
    LoadBytes(mono, FixtureBytes("bmp1_palette.bmp"));
    EXPECT_EQ(mono.TransparentColor(), clWhite | Flag); // a monochrome bitmap answers white

    // how a bitmap is drawn is no change of the bytes it keeps
    mono.SetTransparentColor(clRed);
    mono.SetTransparent(true);
    EXPECT_EQ(SavedBytes(mono), FixtureBytes("bmp1_palette.bmp"));
}

TEST(BitmapDrawing, StretchesEachPixelIntoItsBlock) {
    TBitmap bitmap;
    bitmap.SetImage(Pixels({{clRed, clLime}, {clBlue, clYellow}}));
    // Each of the four pixels becomes a block of 10 x 10. The right and bottom edges lie outside
    // the rectangle, so 29 is still painted and 30 is background; pure colours at 19 and 20 show
    // that nothing is blended at the seam.
    QImage image = Drawn(bitmap, 40, 40, Rect(10, 10, 30, 30));
    struct Case {
        int X, Y;
        TColor Color;
    } cases[] = {{10, 10, clRed},    {19, 19, clRed},   {20, 10, clLime}, {29, 19, clLime}, {10, 20, clBlue},
                 {29, 29, clYellow}, {30, 30, clWhite}, {9, 9, clWhite},  {30, 15, clWhite}};
    for (const Case& c : cases)
        EXPECT_EQ(PixelAt(image, c.X, c.Y), c.Color) << c.X << "," << c.Y;
}

TEST(BitmapDrawing, TransparentColourAndSourceAndLeaveTheBackground) {
    TBitmap bitmap;
    bitmap.SetImage(Pixels({{clRed, clOlive}}));
    bitmap.SetTransparentColor(clOlive);
    bitmap.SetTransparent(true);
    // Two pixels stretched over four columns put olive at x = 2 and 3, where the white background
    // must show.
    QImage image = Drawn(bitmap, 4, 2, Rect(0, 0, 4, 2));
    EXPECT_EQ(PixelAt(image, 0, 0), clRed);
    EXPECT_EQ(PixelAt(image, 3, 1), clWhite);

    // source-and: white sees through, black stays black
    TBitmap mask;
    mask.SetImage(Pixels({{clWhite, clBlack}}));
    QImage red(2, 1, QImage::Format_RGB32);
    red.fill(Qt::red);
    TCanvas canvas(&red);
    canvas.SetCopyMode(cmSrcAnd);
    canvas.StretchDraw(Rect(0, 0, 2, 1), &mask);
    canvas.ReleaseHandle();
    EXPECT_EQ(PixelAt(red, 0, 0), clRed);
    EXPECT_EQ(PixelAt(red, 1, 0), clBlack);
}

TEST(BitmapCanvas, DrawingModifiesAndResizingKeepsThePicture) {
    TBitmap bitmap;
    int changes = 0;
    bitmap.OnChange = [&](TObject*) { ++changes; };
    // One dimension alone gives no pixels; the bitmap stays empty until the height is set too.
    bitmap.SetWidth(3);
    EXPECT_TRUE(bitmap.Empty());
    bitmap.SetHeight(2);
    ASSERT_FALSE(bitmap.Empty());
    EXPECT_EQ(ImageColor(bitmap, 2, 1), clWhite); // a new bitmap is white
    bitmap.Canvas()->Brush().SetColor(clRed);
    bitmap.Canvas()->FillRect(Rect(0, 0, 3, 2));
    EXPECT_EQ(ImageColor(bitmap, 1, 1), clRed);
    bitmap.SetWidth(5); // the canvas is bound again to the new pixels
    EXPECT_EQ(ImageColor(bitmap, 2, 0), clRed);
    EXPECT_EQ(ImageColor(bitmap, 4, 0), clWhite);
    bitmap.Canvas()->SetPixels(4, 1, clBlue);
    EXPECT_EQ(ImageColor(bitmap, 4, 1), clBlue);
    // A lower bound only: the test does not fix how many notifications a resize or a drawing call
    // sends.
    EXPECT_GT(changes, 3);
    EXPECT_TRUE(bitmap.Modified());
}

TEST(BitmapCanvas, MaskTurnsTheColourWhiteAndTheRestBlack) {
    TBitmap bitmap;
    bitmap.SetImage(Pixels({{clRed, clWhite, clBlue}}));
    bitmap.Mask(clWhite);
    EXPECT_TRUE(bitmap.Monochrome());
    EXPECT_EQ(ImageColor(bitmap, 0, 0), clBlack);
    EXPECT_EQ(ImageColor(bitmap, 1, 0), clWhite);
    EXPECT_EQ(ImageColor(bitmap, 2, 0), clBlack);
}

// Loading may fail; a bitmap that loads draws and saves without reading outside the data.
TEST(BitmapFile, DamagedFilesNeverReadOutsideTheData) {
    for (const char* file :
         {"bmp1_palette.bmp", "bmp4.bmp", "bmp8_rle.bmp", "bmp16_565.bmp", "bmp32.bmp", "bmp_core.bmp"}) {
        SCOPED_TRACE(file);
        // No result is checked, so a read outside the data shows as a crash or through a memory
        // checker. Drawing, converting and saving each walk the pixel data in their own way.
        ForEachDamagedThatLoads<TBitmap>(FixtureBytes(file), [](TBitmap& bitmap) {
            Drawn(bitmap, 8, 8, Rect(0, 0, 8, 8));
            bitmap.SetPixelFormat(pf8bit);
            SavedBytes(bitmap);
        });
    }
}

// A large bitmap printed into a small place reaches the printer with no more pixels than the
// place has: a one-bit 8192 x 8192 bitmap, black on its left half, and a run-length encoded one
// of the same size that is red on its top half, each printed one inch square at 600 dpi.
TEST(BitmapPrinting, LargeBitmapsReachThePrinterAtThePrintedSize) {
    AnsiString mono = "BM";
    // One bit a pixel makes 1024 bytes a row, already a multiple of four and so without padding;
    // 8192 such rows are 8388608 bytes.
    const uint32_t monoBits = 8192 / 8 * 8192;
    // File size, reserved field and pixel offset, then the start of the information header: its
    // size, width and height. The offset 62 is 14 bytes of file header, 40 of information header
    // and two palette entries of 4.
    for (uint32_t v : {14 + 48 + monoBits, 0u, 14u + 48u, 40u, 8192u, 8192u})
        le::Put32(mono, v);
    le::Put16(mono, 1);
    le::Put16(mono, 1);
    // No compression, the data size, no resolution, two colours used, and last the palette itself:
    // 0 is black, 1 is white.
    for (uint32_t v : {0u, monoBits, 0u, 0u, 2u, 0u, 0u, 0xFFFFFFu})
        le::Put32(mono, v);
    // 512 zero bytes are 4096 black pixels, the left half of a row; the 0xFF bytes make the right
    // half white.
    for (int row = 0; row < 8192; ++row)
        mono += AnsiString(512, '\0') + AnsiString(512, '\xFF');

    AnsiString rle = "BM";
    AnsiString runs;
    // A pair of 128 and a colour paints 128 pixels, so 64 pairs fill a row, and two zero bytes end
    // it. Rows run from the bottom up, so those from 4096 on are the top half and get colour 1.
    for (int row = 0; row < 8192; ++row) {
        for (int x = 0; x < 8192; x += 128)
            runs += AnsiString(1, char(128)) + char(row >= 4096 ? 1 : 0);
        runs += AnsiString(2, '\0');
    }
    // The pair 0, 1 marks the end of the bitmap.
    runs += AnsiString("\0\x01", 2);
    for (uint32_t v : {uint32_t(14 + 48 + runs.size()), 0u, 14u + 48u, 40u, 8192u, 8192u})
        le::Put32(rle, v);
    le::Put16(rle, 1);
    le::Put16(rle, 8);
    // Compression 1 is run-length code with 8 bits a pixel. Palette entries keep blue in the
    // lowest byte, unlike TColor, so 0xFF0000 is red here.
    for (uint32_t v : {1u, uint32_t(runs.size()), 0u, 0u, 2u, 0u, 0xFFFFFFu, 0xFF0000u})
        le::Put32(rle, v);
    rle += runs;

    struct Case {
        const char* Name;
        AnsiString Bytes;
        // One point in the middle of each half, well away from the border between them.
        QPoint Dark, Light; // on the page, in dots
    } cases[] = {
        {"one bit", mono, {150, 300}, {450, 300}},
        {"run-length encoded", rle, {300, 150}, {300, 450}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap bitmap;
        LoadBytes(bitmap, c.Bytes);
        ASSERT_EQ(bitmap.Width(), 8192);
        // Loaded, the one-bit picture keeps a bit a pixel, the other a byte.
        EXPECT_LE(bitmap.Image().sizeInBytes(), int64_t(8192) * 8192 / (c.Bytes == mono ? 8 : 1) + 8192 * 4);
        std::vector<QSize> images;
        const QImage page = printed_page::Printed(
            96, 96, [&](TCanvas& canvas) { canvas.StretchDraw(Rect(0, 0, 600, 600), &bitmap); }, &images);
        ASSERT_FALSE(page.isNull());
        // Must be a single image: a picture cut into strips could pass the size checks below with
        // all its pixels.
        ASSERT_EQ(images.size(), 1u);
        // One inch at 600 dpi is 600 dots, while the bitmap has more than thirteen times as many
        // pixels each way.
        EXPECT_LE(images[0].width(), 600);
        EXPECT_LE(images[0].height(), 600);
        EXPECT_TRUE(printed_page::Dark(page, c.Dark.x(), c.Dark.y()));
        EXPECT_FALSE(printed_page::Dark(page, c.Light.x(), c.Light.y()));
    }
}
