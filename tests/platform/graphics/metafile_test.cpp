/*
 * Tests TMetafile through its whole life: loading and saving enhanced (EMF) and Windows (WMF)
 * data, replaying the records onto an image, listing recorded text, and recording through
 * TMetafileCanvas. Where no fixture fits, EmfBuilder and WmfBuilder assemble a file record by
 * record, and the test then loads it, draws it and compares pixels with positions worked out from
 * the records. Later tests set bounds on what a picture may use and check that print and screen
 * agree in size. Loading and drawing are separate steps, and some pictures load well but fail when
 * drawn.
 */
#include "platform/graphics/metafile.h"

#include "picture_fixtures.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "printed_page.h"

#include <QDir>
#include <QFile>
#include <bit>
#include <gtest/gtest.h>

using namespace picture_fixtures;

namespace {

// Pixels of `color` (within a small tolerance, as text edges are blended) in a rectangle.
int CountNear(const QImage& image, const TRect& area, TColor color) {
    // Right and bottom edges are excluded, so areas that share an edge count no pixel twice. A
    // pixel counts when each of its three channels differs by less than 64.
    int count = 0;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) {
            TColor p = PixelAt(image, x, y);
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs((p >> shift & 0xFF) - (color >> shift & 0xFF)) < 64;
            count += near;
        }
    return count;
}

// The drawing the recording tests make, on any canvas.
void DrawSample(TCanvas& canvas) {
    canvas.Brush().SetColor(clRed);
    canvas.Rectangle(10, 10, 50, 40);
    canvas.Brush().SetStyle(bsClear);
    canvas.Font().SetName("Arial");
    canvas.Font().SetHeight(-16);
    canvas.Font().SetColor(clBlue);
    canvas.TextOut(60, 5, "Hi");
    canvas.TextOut(60, 28, KX_ANSI("中文"));
}

void Record(TMetafile& metafile) {
    // The size comes first because the canvas records for a picture of that size. The canvas is
    // destroyed when this function returns, which completes the recording, so callers can read the
    // metafile straight away.
    metafile.SetWidth(100);
    metafile.SetHeight(50);
    TMetafileCanvas canvas(&metafile, nullptr);
    DrawSample(canvas);
}

// Enhanced metafile records from their 32-bit fields, after a header for a picture of the
// given size on a reference device of `device` pixels and `millimetres`.
class EmfBuilder {
  public:
    // A record is its type, its length in bytes and its fields. The length includes the 8 bytes of
    // type and length, so LINETO with two fields takes 16. The count kept here ends up in the file
    // header.
    EmfBuilder& Add(uint32_t type, std::initializer_list<int32_t> fields) {
        le::Put32(FRecords, type);
        le::Put32(FRecords, uint32_t(8 + 4 * fields.size()));
        for (int32_t f : fields)
            le::Put32(FRecords, uint32_t(f));
        ++FCount;
        return *this;
    }
    // Appends the end record itself, so call it once, after the last Add. The size is in
    // hundredths of a millimetre: 2646 on the default device of 1920 pixels over 508 mm is 26.46 *
    // 1920 / 508, or 100 pixels. The header is 88 bytes long and counts as a record too, hence
    // FCount + 1.
    AnsiString Bytes(int mmWidth, int mmHeight, TSize device = {1920, 1440}, TSize millimetres = {508, 381}) {
        Add(14, {0, 16, 20}); // EOF
        AnsiString out;
        for (int32_t v : {1, 88, 0, 0, 0, 0, 0, 0, mmWidth, mmHeight, 0x464D4520, 0x10000,
                          int32_t(88 + FRecords.size()), FCount + 1})
            le::Put32(out, uint32_t(v));
        le::Put16(out, uint32_t(FHandles)); // the object table: the picture's own entry and 1 ... 15
        le::Put16(out, 0);
        for (int32_t v : {0, 0, 0, device.cx, device.cy, millimetres.cx, millimetres.cy})
            le::Put32(out, uint32_t(v));
        return out + FRecords;
    }

    // A record with its 32-bit fields followed by raw bytes (padded to whole fields).
    EmfBuilder& AddWithBytes(uint32_t type, std::initializer_list<int32_t> fields, AnsiString bytes) {
        // The outer % 4 keeps data that already fits from growing: 5 bytes get 3 more, 8 bytes get
        // none. Padding comes before the length is written, so the length covers it.
        bytes.append((4 - bytes.size() % 4) % 4, '\0');
        le::Put32(FRecords, type);
        le::Put32(FRecords, uint32_t(8 + 4 * fields.size() + bytes.size()));
        for (int32_t f : fields)
            le::Put32(FRecords, uint32_t(f));
        FRecords += bytes;
        ++FCount;
        return *this;
    }
    // Bytes reads this when it writes the header, so a test that needs more objects must raise it
    // before that call.
    int FHandles = 16;

  private:
    AnsiString FRecords;
    int FCount = 0;
};

// A placeable Windows metafile of 16-bit records over a box of `width` x `height` units at 96
// per inch, with an object table of `objects` slots.
class WmfBuilder {
  public:
    // Lengths here count 16-bit words, and 3 of them are the length itself (two words) and the
    // function number. Parameters go in file order, which is last argument first: RECTANGLE takes
    // bottom, right, top, left.
    WmfBuilder& Add(uint16_t function, std::initializer_list<int> words) {
        le::Put32(FRecords, uint32_t(3 + words.size()));
        le::Put16(FRecords, function);
        for (int w : words)
            le::Put16(FRecords, uint32_t(w) & 0xFFFF);
        FLongest = std::max(FLongest, uint32_t(3 + words.size()));
        return *this;
    }
    // Writes the 22 byte placeable header, then the 18 byte standard one, then the records. Like
    // its enhanced counterpart it appends the end record, so call it once.
    AnsiString Bytes(int width, int height, int objects) {
        Add(0, {}); // EOF
        AnsiString out;
        le::Put32(out, 0x9AC6CDD7);
        for (int v : {0, 0, 0, width, height, 96})
            le::Put16(out, uint32_t(v));
        le::Put32(out, 0);
        // The checksum is the exclusive or of the ten words before it, so it can be computed only
        // when all 20 bytes are in place. It lands at offset 20, which the tests with damaged
        // headers rely on.
        uint16_t sum = 0;
        for (size_t i = 0; i < 10; ++i)
            sum ^= le::U16(out, 2 * i);
        le::Put16(out, sum);
        for (int v : {1, 9, 0x300})
            le::Put16(out, uint32_t(v));
        // File length in words, without the placeable header: 9 for the standard header plus the
        // records.
        le::Put32(out, uint32_t(9 + FRecords.size() / 2));
        le::Put16(out, uint32_t(objects));
        le::Put32(out, FLongest);
        le::Put16(out, 0);
        return out + FRecords;
    }

  private:
    AnsiString FRecords;
    // The end record has no parameters and takes 3 words, so no file has a longest record below
    // that.
    uint32_t FLongest = 3;
};

// A packed 8-bit run-length encoded bitmap of `width` x `height` pixels, red with a blue 8 x 8
// square at its top-left corner: the rows below are skipped with moves, as compact as the format
// allows however large the bitmap.
AnsiString RleBitmapWithBlueCorner(int width, int height) {
    // The 40 byte header and two colours put the pixel data at offset 48, a number the pattern
    // brush test uses to split the bitmap.
    AnsiString out;
    for (int v : {40, width, height})
        le::Put32(out, uint32_t(v));
    le::Put16(out, 1);
    le::Put16(out, 8);
    for (int v : {1, 0, 0, 0, 2, 0})
        le::Put32(out, uint32_t(v));
    le::Put32(out, 0xFF0000); // index 0: red (colour entries are blue, green, red)
    le::Put32(out, 0x0000FF); // index 1: blue
    // Rows are stored bottom up, so moving up by height - 8 leaves the last eight rows at the top.
    // One move covers at most 255 rows: for a height of 8192 the 8184 rows take 32 full moves and
    // one of 24. The strings carry explicit lengths because they contain zero bytes.
    for (int rows = height - 8; rows > 0; rows -= std::min(rows, 255))
        out += AnsiString("\0\x02\0", 3) + char(std::min(rows, 255));
    // A run of eight pixels of index 1, then the end-of-line mark.
    for (int row = 0; row < 8; ++row)
        out += AnsiString("\x08\x01\0\0", 4);
    return out + AnsiString("\0\x01", 2);
}

} // namespace

TEST(MetafileFile, KeepsTheBytesOfBothFormats) {
    struct Case {
        const char* File;
        bool Enhanced;
        int Inch;
        int MMWidth;
    } cases[] = {{"shapes.emf", true, 0, 2645}, {"shapes.wmf", false, 96, 2646}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        AnsiString bytes = FixtureBytes(c.File);
        TMetafile metafile;
        LoadBytes(metafile, bytes);
        EXPECT_EQ(metafile.Enhanced(), c.Enhanced);
        EXPECT_EQ(metafile.Inch(), c.Inch);
        EXPECT_EQ(metafile.MMWidth(), c.MMWidth);
        EXPECT_EQ(metafile.Width(), 100);
        EXPECT_EQ(metafile.Height(), 50);
        EXPECT_EQ(SavedBytes(metafile), bytes);
        TMetafile copy;
        // A copy must carry the original file bytes along, not just the picture.
        copy.Assign(&metafile);
        EXPECT_EQ(SavedBytes(copy), bytes);
    }
}

TEST(MetafileFile, NewSizeIsWrittenIntoTheHeader) {
    TMetafile emf;
    LoadBytes(emf, FixtureBytes("shapes.emf"));
    // Only the width changes, so the height read back shows that the other header fields were left
    // alone.
    emf.SetMMWidth(5000);
    TMetafile back;
    LoadBytes(back, SavedBytes(emf));
    EXPECT_EQ(back.MMWidth(), 5000);
    EXPECT_EQ(back.MMHeight(), emf.MMHeight());

    TMetafile wmf;
    LoadBytes(wmf, FixtureBytes("shapes.wmf"));
    // The Windows format must stay as it is: a new size alone does not turn the file into an
    // enhanced one.
    wmf.SetWidth(200);
    LoadBytes(back, SavedBytes(wmf));
    EXPECT_FALSE(back.Enhanced());
    EXPECT_EQ(back.Width(), 200);
    EXPECT_EQ(back.Height(), 50);
}

TEST(MetafilePlayer, EnhancedRectangleAndTextLandWhereTheRecordsSay) {
    TMetafile metafile;
    LoadBytes(metafile, FixtureBytes("shapes.emf"));
    QImage image = Drawn(metafile, 220, 120, Rect(10, 10, 210, 110)); // twice the size
    // the rectangle (10, 10, 50, 40) of the picture becomes (30, 30, 110, 90)
    EXPECT_EQ(PixelAt(image, 31, 31), clRed);
    EXPECT_EQ(PixelAt(image, 107, 87), clRed);
    EXPECT_EQ(PixelAt(image, 28, 28), clWhite);
    EXPECT_EQ(PixelAt(image, 112, 92), clWhite);
    // "Hi" at (60, 5) and the Chinese text at (60, 28), 32 pixels high, in blue
    EXPECT_GT(CountNear(image, Rect(130, 20, 175, 56), clBlue), 40);
    EXPECT_GT(CountNear(image, Rect(130, 66, 200, 102), clBlue), 80);
    // The blue must also be absent where no text belongs: above the first line, and between the
    // rectangle and the text, which starts at 10 + 2 * 60 = 130.
    EXPECT_EQ(CountNear(image, Rect(0, 0, 220, 20), clBlue), 0);
    EXPECT_EQ(CountNear(image, Rect(112, 0, 128, 120), clBlue), 0);
}

TEST(MetafilePlayer, MappingClippingAndSavedStates) {
    // The high bit marks a stock object, which is selected without being created and takes no
    // place in the object table.
    constexpr int32_t NullPen = int32_t(0x80000008), PatCopy = 0xF00021;
    // The window of 1000 x 500 units maps onto 100 x 50 pixels, so each coordinate is divided by
    // 10. The blue rectangle spans x 10 to 50 but is clipped at 30. Restoring the state drops that
    // clip, which is why the red block at x 60 to 90 appears at all. BITBLT carries no bitmap, so
    // it fills its area with the selected brush.
    AnsiString bytes =
        EmfBuilder()
            .Add(17, {8})                  // SETMAPMODE anisotropic
            .Add(9, {1000, 500})           // SETWINDOWEXTEX
            .Add(11, {100, 50})            // SETVIEWPORTEXTEX
            .Add(39, {1, 0, clBlue, 0})    // CREATEBRUSHINDIRECT 1
            .Add(37, {1})                  // SELECTOBJECT
            .Add(37, {NullPen})            // SELECTOBJECT
            .Add(33, {})                   // SAVEDC
            .Add(30, {0, 0, 300, 500})     // INTERSECTCLIPRECT
            .Add(43, {100, 100, 500, 400}) // RECTANGLE
            .Add(34, {-1})                 // RESTOREDC
            .Add(39, {2, 0, clRed, 0})     // CREATEBRUSHINDIRECT 2
            .Add(37, {2})                  // SELECTOBJECT
            .Add(76, {0, 0, 0, 0, 600, 100, 300, 300, PatCopy, 0, 0, 0,
                      0, 0, 0, 0, 0,   0,   0,   0,   0,       0, 0}) // BITBLT without a bitmap
            .Add(38, {3, 0, 0, 0, clBlack})                           // CREATEPEN 3
            .Add(37, {3})                                             // SELECTOBJECT
            .Add(27, {0, 450})                                        // MOVETOEX
            .Add(54, {1000, 450})                                     // LINETO
            .Bytes(2646, 1323);
    TMetafile metafile;
    LoadBytes(metafile, bytes);
    ASSERT_EQ(metafile.Width(), 100);
    QImage image = Drawn(metafile, 100, 50, Rect(0, 0, 100, 50));
    // The line at y 450 lands on row 45 and must be a single pixel thick, so rows 44 and 46 stay
    // white.
    struct Case {
        int X, Y;
        TColor Color;
    } cases[] = {{12, 12, clBlue}, {29, 38, clBlue}, {31, 20, clWhite}, // clipped at x 30
                 {61, 11, clRed},  {88, 38, clRed},  {50, 45, clBlack}, {50, 44, clWhite}, {50, 46, clWhite}};
    for (const Case& c : cases)
        EXPECT_EQ(PixelAt(image, c.X, c.Y), c.Color) << c.X << "," << c.Y;
}

TEST(MetafilePlayer, WorldTransformRegionsAndAlignedText) {
    // A transform stores floating point numbers, while the builder takes integers, so the bits of
    // 2.0 are passed unchanged.
    constexpr int32_t NullPen = int32_t(0x80000008), Two = std::bit_cast<int32_t>(2.0f);
    // Packs a point into one field, x in the low half and y in the high half. The mask keeps a
    // negative x from spilling into y.
    auto points16 = [](int x, int y) { return int32_t(uint32_t(y) << 16 | uint32_t(x & 0xFFFF)); };
    // Scaling by 2 turns the 20 unit ellipse into a circle 40 pixels wide, and the identity record
    // then returns to plain pixels. The region lets through x 50 to 70, so (45, 1) and (80, 4)
    // stay white although the triangle covers them. In the text record, 76 is where the characters
    // begin: 8 bytes of type and length plus 17 fields of 4.
    AnsiString bytes = EmfBuilder()
                           .Add(39, {1, 0, clLime, 0})      // CREATEBRUSHINDIRECT 1
                           .Add(37, {1})                    // SELECTOBJECT
                           .Add(37, {NullPen})              // SELECTOBJECT
                           .Add(35, {Two, 0, 0, Two, 0, 0}) // SETWORLDTRANSFORM scale 2
                           .Add(42, {0, 0, 20, 20})         // ELLIPSE
                           .Add(36, {0, 0, 0, 0, 0, 0, 1})  // MODIFYWORLDTRANSFORM identity
                           .Add(75, {48, 5, 32, 1, 1, 16, 50, 0, 70, 50, 50, 0, 70, 50}) // clip region
                           .Add(86, {0, 0, 0, 0, 3, points16(40, 0), points16(99, 0), points16(99, 49)})
                           .Add(75, {0, 5}) // no clip region
                           .Add(22, {2})    // SETTEXTALIGN right
                           .Add(84, {0, 0, 0, 0, 1, 0, 0, 99, 30, 2, 76, 0, 0, 0, 0, 0, 0,
                                     'W' | 'W' << 16}) // EXTTEXTOUTW "WW"
                           .Bytes(2646, 1323);
    TMetafile metafile;
    LoadBytes(metafile, bytes);
    QImage image = Drawn(metafile, 100, 50, Rect(0, 0, 100, 50));
    struct Case {
        int X, Y;
        TColor Color;
    } cases[] = {{20, 20, clLime}, {2, 2, clWhite},  {38, 20, clLime},  // the circle of radius 20
                 {60, 4, clLime},  {45, 1, clWhite}, {80, 4, clWhite}}; // the triangle inside the region
    for (const Case& c : cases)
        EXPECT_EQ(PixelAt(image, c.X, c.Y), c.Color) << c.X << "," << c.Y;
    EXPECT_GT(CountNear(image, Rect(70, 30, 99, 50), clBlack), 10); // text ending at x 99
    // Right alignment puts the end of the text at the reference point, so column 99 itself must
    // hold no ink.
    EXPECT_EQ(CountNear(image, Rect(99, 30, 100, 50), clBlack), 0);
}

// Pixels come from the device in the header, not from a fixed 96 per inch. The page is 210 mm wide
// and so is the device of 2480 pixels, which gives 2480, where 96 per inch would give about 794.
// Setting half that width gives half the millimetres, 105 mm or 10500.
TEST(MetafileFile, WidthCountsPixelsOfTheRecordingDevice) {
    // an A4 page recorded on a 300-per-inch printer
    AnsiString bytes = EmfBuilder().Bytes(21000, 29700, {2480, 3508}, {210, 297});
    TMetafile metafile;
    LoadBytes(metafile, bytes);
    EXPECT_EQ(metafile.Width(), 2480);
    EXPECT_EQ(metafile.Height(), 3508);
    metafile.SetWidth(1240);
    EXPECT_EQ(metafile.MMWidth(), 10500);
}

TEST(MetafilePlayer, WindowsMetafileDrawsIntoItsBox) {
    TMetafile metafile;
    LoadBytes(metafile, FixtureBytes("shapes.wmf"));
    QImage image = Drawn(metafile, 100, 50, Rect(0, 0, 100, 50));
    EXPECT_EQ(PixelAt(image, 11, 11), clLime);
    EXPECT_EQ(PixelAt(image, 48, 38), clLime);
    EXPECT_EQ(PixelAt(image, 8, 8), clWhite);
    EXPECT_GT(CountNear(image, Rect(60, 20, 95, 40), clBlack), 10); // "KX" at (60, 20)
    EXPECT_EQ(CountNear(image, Rect(55, 0, 100, 18), clBlack), 0);
}

TEST(MetafileText, EnhancedTextRecordsAreListedWithTheirBounds) {
    TMetafile metafile;
    LoadBytes(metafile, FixtureBytes("shapes.emf"));
    std::vector<TRecordedText> runs = metafile.TextRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].RecordIndex, 9);
    EXPECT_EQ(runs[0].Text, "Hi");
    EXPECT_EQ(runs[0].Bounds, Rect(60, 5, 79, 22));
    EXPECT_EQ(runs[0].Origin, Point(60, 5));
    EXPECT_EQ(runs[1].RecordIndex, 10);
    EXPECT_EQ(runs[1].Text, KX_ANSI("中文"));
    EXPECT_EQ(runs[1].Bounds, Rect(60, 28, 91, 45));

    TMetafile wmf;
    LoadBytes(wmf, FixtureBytes("shapes.wmf"));
    // This file does draw text, "KX", but text of the Windows format is not listed.
    EXPECT_TRUE(wmf.TextRuns().empty());
}

TEST(MetafileRecording, ReplaysLikeDirectDrawingAndListsItsText) {
    TMetafile metafile;
    Record(metafile);
    ASSERT_FALSE(metafile.Empty());
    EXPECT_EQ(metafile.Width(), 100);
    EXPECT_EQ(metafile.Height(), 50);
    std::vector<TRecordedText> runs = metafile.TextRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Text, "Hi");
    EXPECT_EQ(runs[0].Origin, Point(60, 5));
    EXPECT_EQ(runs[1].Text, KX_ANSI("中文"));

    QImage direct(100, 50, QImage::Format_RGB32);
    direct.fill(Qt::white);
    TCanvas canvas(&direct);
    DrawSample(canvas);
    // The canvas is still in scope here, so its hold on the image is released before the image is
    // compared.
    canvas.ReleaseHandle();
    EXPECT_EQ(Drawn(metafile, 100, 50, Rect(0, 0, 100, 50)), direct);
}

TEST(MetafileRecording, IsSavedAsAPictureInEitherFormat) {
    TMetafile metafile;
    Record(metafile);
    // The recording as drawn from memory is the reference for both saved files. They are compared
    // at five points, not pixel for pixel.
    QImage expected = Drawn(metafile, 100, 50, Rect(0, 0, 100, 50));
    QString folder = QDir::tempPath() + "/kx_metafile_test";
    QDir().mkpath(folder);
    for (const char* name : {"/saved.emf", "/saved.wmf"}) {
        SCOPED_TRACE(name);
        AnsiString file = cp936::FromUnicode(folder) + name;
        metafile.SaveToFile(file);
        TMetafile back;
        back.LoadFromFile(file);
        // The file extension picks the format, although the metafile itself is set to enhanced.
        EXPECT_EQ(back.Enhanced(), AnsiString(name) == "/saved.emf");
        EXPECT_EQ(back.Width(), 100);
        EXPECT_EQ(back.Height(), 50);
        QImage image = Drawn(back, 100, 50, Rect(0, 0, 100, 50));
        for (auto [x, y] : {std::pair{12, 12}, {48, 38}, {5, 5}, {62, 12}, {90, 45}})
            EXPECT_EQ(PixelAt(image, x, y), PixelAt(expected, x, y)) << x << "," << y;
    }
    QDir(folder).removeRecursively();
    EXPECT_TRUE(metafile.Enhanced()); // saving as .wmf left the setting alone
}

TEST(MetafileFile, OtherFormatIsWrittenAsAPicture) {
    TMetafile wmf;
    LoadBytes(wmf, FixtureBytes("shapes.wmf"));
    // Changing the format gives up the original bytes: saving now writes an enhanced file, which
    // must still show the lime rectangle.
    wmf.SetEnhanced(true);
    TMetafile back;
    LoadBytes(back, SavedBytes(wmf));
    EXPECT_TRUE(back.Enhanced());
    EXPECT_EQ(back.Width(), 100);
    EXPECT_EQ(PixelAt(Drawn(back, 100, 50, Rect(0, 0, 100, 50)), 20, 20), clLime);
}

TEST(MetafileFile, BadDataRaisesAndLeavesTheMetafileAsItWas) {
    AnsiString emf = FixtureBytes("shapes.emf"), wmf = FixtureBytes("shapes.wmf");
    // Takes the bytes by value and returns the changed copy, so calls can be nested and the
    // fixtures stay intact.
    auto with = [](AnsiString bytes, size_t at, char value) {
        bytes[at] = value;
        return bytes;
    };
    // Each case breaks one thing. The enhanced signature starts at offset 40, and the header
    // length is at offset 4, where 120 exceeds the 100 bytes left. The last case sets the units
    // per inch from 96 to 0 and takes 96 out of the checksum with another exclusive or, so the
    // checksum still matches and the units alone cause the refusal.
    struct Case {
        const char* Name;
        AnsiString Bytes;
    } cases[] = {
        {"a bitmap", FixtureBytes("bmp24.bmp")},
        {"no signature", with(emf, 41, 'X')},
        {"header longer than the data", with(emf.substr(0, 100), 4, 120)},
        {"placeable checksum", with(wmf, 20, 0)},
        {"placeable without units per inch", with(with(wmf, 14, 0), 20, char(wmf[20] ^ 96))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMetafile metafile;
        ExpectLoadFails(metafile, emf, c.Bytes, false);
    }
}

// Every byte of each fixture set to 0xFF in turn, and every length cut off: loading may fail,
// drawing and listing never read outside the data.
TEST(MetafilePlayer, DamagedRecordsNeverReadOutsideTheData) {
    for (const char* file : {"shapes.emf", "shapes.wmf"}) {
        SCOPED_TRACE(file);
        ForEachDamagedThatLoads<TMetafile>(FixtureBytes(file), [](TMetafile& metafile) {
            Drawn(metafile, 50, 25, Rect(0, 0, 50, 25));
            metafile.TextRuns();
        });
    }
}

// A text record cut before its text (fuzzing found one) draws nothing and ends nothing.
TEST(MetafilePlayer, TextRecordCutBeforeItsTextDrawsNothing) {
    constexpr uint16_t TextOut = 0x0521;
    TMetafile wmf;
    // The first record lacks even the character count. The second promises 5 characters and then
    // ends, without the characters or the position.
    LoadBytes(wmf, WmfBuilder().Add(TextOut, {}).Add(TextOut, {5}).Bytes(100, 50, 1));
    // There is no result to compare: the test passes when drawing and listing both return.
    Drawn(wmf, 50, 25, Rect(0, 0, 50, 25));
    wmf.TextRuns();
}

// A bitmap record whose source rectangle lies beyond any 32-bit sum (the fuzzer's input kept in
// its corpus: source y of -2147483648) draws nothing wrong and overflows nothing.
TEST(MetafilePlayer, ABitmapSourceFarOutsideTheBitmapOverflowsNothing) {
    QFile file(QStringLiteral(KX_TEST_FIXTURES "/../fuzz/corpus/picture_record/stretchdibits_source_overflow.emf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    TMetafile emf;
    // The size is passed along because the data contains zero bytes, which would end a plain C
    // string.
    LoadBytes(emf, std::string(bytes.constData(), size_t(bytes.size())));
    Drawn(emf, 50, 25, Rect(0, 0, 50, 25));
}

// --- what one picture may take -------------------------------------------------------------------

TEST(MetafileBudget, PatternBrushesDecodeTheirTileAndHandlesStayInTheTable) {
    constexpr int32_t NullPen = int32_t(0x80000008);
    const AnsiString dib = RleBitmapWithBlueCorner(8192, 8192);
    EmfBuilder emf;
    // Object numbers 1 to 63 are valid with this table, enough for the forty brushes but not for
    // number 100 below.
    emf.FHandles = 64;
    emf.Add(37, {NullPen});
    // Decoded whole at 4 bytes a pixel, one brush would take 256 MiB and all forty 10 GiB, so the
    // test can pass only if far less is decoded. Offsets count from the start of the record: 8 + 6
    // * 4 = 32 for the header with its colours, and 32 + 48 = 80 for the pixel data. The insert
    // puts the first 48 bytes back in front, which gives the whole bitmap again.
    for (int32_t i = 1; i <= 40; ++i) // forty brushes of 8192 x 8192 pixels, a few bytes each
        emf.AddWithBytes(94, {i, 0, 32, 48, 80, int32_t(dib.size() - 48)},
                         dib.substr(48).insert(0, dib, 0, 48));
    emf.Add(39, {100, 0, clLime, 0}) // CREATEBRUSHINDIRECT beyond the table: not made
        .Add(37, {40})
        .Add(43, {10, 10, 90, 40})
        .Add(37, {100}) // no such object: the brush stays
        .Add(43, {110, 10, 190, 40});
    TMetafile metafile;
    LoadBytes(metafile, emf.Bytes(5292, 1323));
    const QImage image = Drawn(metafile, 200, 50, Rect(0, 0, 200, 50));
    // The first two points lie in the left rectangle, the third in the right one. Lime at the
    // third would mean that object 100 had been made.
    for (auto [x, y] : {std::pair{12, 12}, {60, 30}, {150, 20}})
        EXPECT_EQ(PixelAt(image, x, y), clBlue) << x << "," << y << ": the tile is the blue corner";
}

TEST(MetafileBudget, PicturesNeedingTooMuchFailWithAClearError) {
    // A bitmap header of 16384 x 8193 pixels: more than one picture may decode.
    AnsiString huge;
    // These 48 bytes are a header and two colours with no pixels behind them, and the record gives
    // the pixel data a length of 0. The picture therefore has to be refused by the size it claims.
    for (int v : {40, 16384, 8193})
        le::Put32(huge, uint32_t(v));
    le::Put16(huge, 1);
    le::Put16(huge, 1);
    for (int v : {0, 0, 0, 0, 2, 0, 0, 0xFFFFFF})
        le::Put32(huge, uint32_t(v));
    EmfBuilder deepSaves, fineSaves;
    // One level more than allowed. The neighbouring case with 1000 saves must still draw, which
    // pins the limit from both sides.
    for (int i = 0; i < 1001; ++i)
        deepSaves.Add(33, {});
    for (int i = 0; i < 1000; ++i)
        fineSaves.Add(33, {});
    fineSaves.Add(43, {10, 10, 20, 20});
    struct Case {
        const char* Name;
        AnsiString Bytes;
        bool Fails;
    } cases[] = {
        {"saved states nested too deep", deepSaves.Bytes(2646, 1323), true},
        {"saved states as deep as allowed", fineSaves.Bytes(2646, 1323), false},
        {"a bitmap too large",
         EmfBuilder()
             .AddWithBytes(81, {0, 0, 0, 0, 0, 0, 0, 0, 16384, 8193, 80, 48, 128, 0, 0, 0xCC0020, 100, 50},
                           huge)
             .Bytes(2646, 1323),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMetafile metafile;
        // Loading succeeds even for the pictures that fail, since the limits apply when the
        // records are played.
        LoadBytes(metafile, c.Bytes);
        if (!c.Fails) {
            EXPECT_NO_THROW(Drawn(metafile, 100, 50, Rect(0, 0, 100, 50)));
            continue;
        }
        try {
            Drawn(metafile, 100, 50, Rect(0, 0, 100, 50));
            ADD_FAILURE() << "drawn";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(std::string(e.what()), KX_ANSI("图元文件太大，无法绘制。"));
        }
    }
}

TEST(MetafileBudget, WindowsObjectsTakeTheLowestFreeSlotOfTheHeadersTable) {
    // A colour is split into its low and high word: clLime, 0x00FF00, becomes 0xFF00 and 0. With
    // two slots, blue finds no room and is dropped. Yellow then takes slot 0, freed just before,
    // while red keeps slot 1. Selecting 0 and 1 therefore paints the left rectangle yellow and the
    // right one red.
    AnsiString bytes = WmfBuilder()
                           .Add(0x02FC, {0, clLime & 0xFFFF, clLime >> 16, 0})     // slot 0
                           .Add(0x02FC, {0, clRed & 0xFFFF, clRed >> 16, 0})       // slot 1
                           .Add(0x02FC, {0, clBlue & 0xFFFF, clBlue >> 16, 0})     // no slot left
                           .Add(0x01F0, {0})                                       // frees slot 0
                           .Add(0x02FC, {0, clYellow & 0xFFFF, clYellow >> 16, 0}) // slot 0
                           .Add(0x012D, {0})
                           .Add(0x041B, {40, 40, 10, 10}) // RECTANGLE (10, 10, 40, 40)
                           .Add(0x012D, {1})
                           .Add(0x041B, {40, 90, 10, 60})
                           .Bytes(100, 50, 2);
    TMetafile metafile;
    LoadBytes(metafile, bytes);
    const QImage image = Drawn(metafile, 100, 50, Rect(0, 0, 100, 50));
    EXPECT_EQ(PixelAt(image, 25, 25), clYellow);
    EXPECT_EQ(PixelAt(image, 75, 25), clRed);
}

TEST(MetafileBudget, SavingAWindowsMetafileAsEnhancedStaysSmall) {
    // 60-odd bytes describing a box of 32000 x 32000 inches: the picture written for it is
    // drawn at a bounded size.
    TMetafile metafile;
    // The builder writes 96 units per inch, so that word at offset 14 is overwritten below and the
    // checksum has to be computed again, or the load would fail.
    AnsiString bytes = WmfBuilder().Add(0x041B, {100, 100, 0, 0}).Bytes(32000, 32000, 0);
    bytes[14] = 1; // one unit per inch
    bytes[15] = 0;
    bytes[20] = bytes[21] = 0;
    uint16_t sum = 0;
    for (size_t i = 0; i < 10; ++i)
        sum ^= le::U16(bytes, 2 * i);
    bytes[20] = char(sum & 0xFF);
    bytes[21] = char(sum >> 8);
    LoadBytes(metafile, bytes);
    metafile.SetEnhanced(true);
    const AnsiString saved = SavedBytes(metafile);
    // At 96 pixels per inch the box would be 3072000 pixels on each side, while the saved file
    // must stay under 16 MiB.
    EXPECT_LT(saved.size(), 16u << 20);
    TMetafile back;
    LoadBytes(back, saved);
    // The bounded drawing must not change the size the picture claims.
    EXPECT_EQ(back.MMWidth(), metafile.MMWidth());
}

// --- the same size on every device ---------------------------------------------------------------

namespace {

// Rows of `image` between `top` and `bottom` holding ink between `left` and `right`.
int InkHeight(const QImage& image, int left, int top, int right, int bottom) {
    // Measures from the first row with ink to the last, blank rows between them included: ink in
    // rows 5 and 9 alone gives 5. Without any ink the result is 0.
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (printed_page::Dark(image, x, y)) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

TEST(MetafileDevices, DefaultFontDashesAndHatchesPrintAsTheScreenShowsThem) {
    constexpr int32_t NullPen = int32_t(0x80000008), BlackPen = int32_t(0x80000007);
    // Printer dots per screen pixel. The picture is 200 x 100 pixels and is printed 1250 x 625
    // dots large, a factor of 6.25.
    constexpr double scale = printed_page::Dpi / 96.0;
    AnsiString text;
    for (char16_t c : u"HHHH")
        le::Put16(text, c);
    // No font is selected before the text, so it is drawn in the default font, whose height has to
    // scale with the page like the rest.
    AnsiString bytes = EmfBuilder()
                           .AddWithBytes(84, {0, 0, 0, 0, 1, 0, 0, 10, 5, 4, 76, 0, 0, 0, 0, 0, 0}, text)
                           .Add(38, {1, 1, 0, 0, 0}) // CREATEPEN 1: dashed, cosmetic, black
                           .Add(37, {1})
                           .Add(27, {10, 40})
                           .Add(54, {190, 40})
                           .Add(39, {2, 2, 0, 0}) // CREATEBRUSHINDIRECT 2: horizontal hatch, black
                           .Add(37, {2})
                           .Add(37, {NullPen})
                           .Add(43, {10, 50, 190, 100})
                           .Add(37, {BlackPen})
                           .Bytes(5292, 2646);
    TMetafile metafile;
    LoadBytes(metafile, bytes);
    ASSERT_EQ(metafile.Width(), 200);
    const QImage screen = Drawn(metafile, 200, 100, Rect(0, 0, 200, 100));
    const QImage page = printed_page::Printed(
        200, 100, [&](TCanvas& canvas) { canvas.StretchDraw(Rect(0, 0, 1250, 625), &metafile); });
    ASSERT_FALSE(page.isNull());
    if (qEnvironmentVariableIsSet("KX_KEEP_PICTURES")) {
        screen.save("/tmp/kx_metafile_screen.png");
        page.save("/tmp/kx_metafile_page.png");
    }
    const int textHeight = InkHeight(screen, 0, 0, 200, 35);
    EXPECT_GT(textHeight, 6);
    // The tolerance is one and a half screen pixels, since the height on screen is itself rounded
    // to whole pixels.
    EXPECT_NEAR(InkHeight(page, 0, 0, 1250, 220), textHeight * scale, scale * 1.5);
    const std::vector<int> dashes = printed_page::Runs(screen, 40, 0, 200);
    // Row 250 of the page is screen row 40 times 6.25, so both lists of run lengths follow the
    // same dashed line.
    const std::vector<int> printedDashes = printed_page::Runs(page, 250, 0, 1250);
    ASSERT_GE(dashes.size(), 4u);
    ASSERT_GE(printedDashes.size(), 4u);
    EXPECT_EQ(dashes[0], 18);
    EXPECT_EQ(dashes[1], 6);
    // Expects 18 * 6.25 = 112.5 dots for a dash and 6 * 6.25 = 37.5 for a gap, each within 4 dots.
    // Dashes that kept their pixel count on paper would be far too short.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(printedDashes[i], dashes[i] * scale, 4) << "dash run " << i;
    // Now measured down a column through the hatched rectangle: column 100 from row 50 on screen,
    // column 625 from row 312 on the page.
    const std::vector<int> hatch = printed_page::Runs(screen, 100, 50, 100, false);
    const std::vector<int> printedHatch = printed_page::Runs(page, 625, 312, 625, false);
    ASSERT_GE(hatch.size(), 4u);
    ASSERT_GE(printedHatch.size(), 4u);
    EXPECT_EQ(hatch[1], 7);
    // The run of 7 rows on screen becomes 43.75 dots in print.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(printedHatch[i], hatch[i] * scale, 4) << "hatch run " << i;
}
