/*
 * Checks the picture object of a report from its stored record to its drawing. Fixture files are
 * loaded as records, some of them damaged on purpose, and the placement of a picture inside its
 * area is compared with worked rectangles. Blob tests go from raw bytes through kind detection and
 * OLE unwrapping to a view bound to a dataset field, where bad data must end in an empty picture,
 * whereas a bad record raises. The last tests cover pictures named by a file and pictures kept in
 * a temporary file between drawings.
 */
#include "core/objects/picture_view.h"
#include "platform/rtl/codepage.h"

#include "component/KXReport/core/pages/page_doubles.h"
#include "core/base/stream_io.h"
#include "core/datasource/dataset.h"
#include "core/objects/picture_blob.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "support/expect_raises.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// Registers the picture classes before each test that uses this fixture. The PictureBlob tests do
// without it, as they work on byte strings and create the one graphic they need directly.
class PictureTest : public ::testing::Test {
  protected:
    void SetUp() override { KXRegisterPictureClasses(); }
};

std::string GraphicBytes(const char* name) {
    TMemoryStream file;
    file.LoadFromFile(FixturePath("graphics", name));
    return StreamBytes(file);
}

// Low byte first, whatever the byte order of the machine: Le16(0x0501) is 01 05, and Le32 below
// puts the low half first, so 100000 (0x000186A0) becomes A0 86 01 00.
std::string Le16(uint32_t v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF)};
}

std::string Le32(uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// An OLE object header of a static picture of that class around `data`.
std::string OleWrapped(const std::string& className, const std::string& data, uint32_t statedSize) {
    // These fields add up to 20 bytes, the header size stated in the second one; the embedded
    // object starts right behind them.
    std::string out = "\x15\x1C" + Le16(20) + Le32(3) + Le16(0) + Le16(0) + Le16(0) + Le16(0) + Le32(0);
    // The class name's length counts its closing zero, which is why 1 is added here and the zero
    // is appended.
    out += Le32(0x0501) + Le32(2) + Le32(uint32_t(className.size() + 1)) + className + '\0';
    // The size is stated apart from the data, so a test can put extra bytes behind the picture or
    // claim far more than there is.
    out += Le32(0) + Le32(0) + Le32(statedSize) + data;
    return out;
}

// --- the record --------------------------------------------------------------------------------------

TEST_F(PictureTest, EachPictureKindLoadsAndWritesBackTheSameBytes) {
    struct Case {
        const char* File;
        const TClassInfo& Class;
        TKXBlobType BlobType;
        TKXPictureFormat Format;
    };
    const Case cases[] = {
        {"picture_bmp.bin", TBitmap::StaticClassInfo(), kxbtAuto, kxpfBorland},
        {"picture_jpeg.bin", TJPEGImage::StaticClassInfo(), kxbtJPEG, kxpfAuto},
        {"picture_icon.bin", TIcon::StaticClassInfo(), kxbtIcon, kxpfMicrosoft},
        {"picture_emf.bin", TMetafile::StaticClassInfo(), kxbtMetafile, kxpfBorland},
        {"picture_wmf.bin", TMetafile::StaticClassInfo(), kxbtMetafile, kxpfBorland},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const std::unique_ptr<TKXCustomView> object = LoadObjectFile(FixturePath("views", c.File));
        // The cast is to a reference, so an object of another class throws here instead of giving
        // a null pointer.
        auto& picture = dynamic_cast<TKXPictureView&>(*object);
        ASSERT_TRUE(picture.Picture().Graphic());
        EXPECT_TRUE(picture.Picture().Graphic()->InheritsFrom(c.Class));
        EXPECT_EQ(picture.BlobType, c.BlobType);
        EXPECT_EQ(picture.PictureFormat, c.Format);
        EXPECT_EQ(picture.Name(), "Picture1");
        EXPECT_EQ(picture.Memo().Text(), "Photo\r\n");
    }
}

TEST_F(PictureTest, DefaultsAndTheOlderSection) {
    TKXPictureView view;
    EXPECT_EQ(view.TypeCode, 1);
    EXPECT_EQ(view.BaseName, "Picture");
    EXPECT_TRUE(view.GetFlag(kxflPictureStretched));
    EXPECT_TRUE(view.GetFlag(kxflPictureRatio));
    EXPECT_FALSE(view.GetFlag(kxflTransparent));
    EXPECT_EQ(view.PictureSource, kxpsPicture);
    EXPECT_EQ(view.PictureFormat, kxpfBorland);
    EXPECT_EQ(view.BlobType, kxbtAuto);

    TMemoryStream file;
    file.LoadFromFile(FixturePath("views", "picture_v0.bin"));
    // Fixture files begin with one byte that LoadFromStream does not expect; other tests skip it
    // by setting the position to 1.
    KXReadByte(file);
    // Both are moved off their defaults first, so the checks below prove that loading the older
    // section sets them back and doesn't just leave them alone.
    view.BlobType = kxbtIcon;
    view.PictureFormat = kxpfMicrosoft;
    view.LoadFromStream(file);
    EXPECT_EQ(file.Position(), file.Size());
    EXPECT_EQ(view.BlobType, kxbtAuto);
    EXPECT_EQ(view.PictureFormat, kxpfBorland);
    EXPECT_EQ(view.Picture().Width(), 3);
}

TEST_F(PictureTest, PictureRecordRunningPastTheEndIsRefused) {
    TMemoryStream file;
    file.LoadFromFile(FixturePath("views", "picture_bmp.bin"));
    std::string bytes = StreamBytes(file);
    // The last bytes: the picture record's data, then blob type and format. Its end position
    // sits right after the section's version, source and kind bytes.
    const size_t dataLength = GraphicBytes("bmp24.bmp").size();
    // Counted from the end: two bytes of blob type and format, the picture data, then the
    // four-byte end position.
    const size_t endField = bytes.size() - 2 - dataLength - 4;
    // The field is little-endian, so its third byte counts in units of 65536, and 0x40 of them
    // make 4194304.
    bytes[endField + 2] = '\x40'; // four megabytes further on
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(1);
    TKXPictureView view;
    EXPECT_THROW(view.LoadFromStream(stream), EReadError);
    // Cut anywhere in the section, the record raises as well.
    for (size_t length = endField - 4; length < bytes.size(); ++length) {
        // The cuts start four bytes ahead of the end position and go on through that field and the
        // picture data to the last length, which lacks just the final byte. No partial section may
        // load quietly.
        TMemoryStream cut;
        cut.WriteBuffer(StreamBytes(file).data(), int64_t(length));
        cut.SetPosition(1);
        TKXPictureView other;
        EXPECT_THROW(other.LoadFromStream(cut), EReadError) << length;
    }
}

TEST_F(PictureTest, HugeBitmapInARecordIsAClearError) {
    TMemoryStream file;
    file.LoadFromFile(FixturePath("views", "picture_bmp.bin"));
    std::string bytes = StreamBytes(file);
    // The bitmap file header is 14 bytes; width and height follow 4 bytes into the info header.
    const size_t bitmap = bytes.size() - 2 - GraphicBytes("bmp24.bmp").size();
    // Width and height sit at offset 14 + 4 = 18, four bytes each, so one replacement of 8 bytes
    // sets both while the pixel data stays as small as before.
    bytes.replace(bitmap + 18, 8, Le32(100000) + Le32(100000));
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(1);
    TKXPictureView view;
    ExpectRaises<EInvalidGraphic>([&] { view.LoadFromStream(stream); }, KX_ANSI("位图数据无效。"));
    // The stream stands behind the picture record, at the blob type.
    EXPECT_EQ(stream.Position(), stream.Size() - 2);
}

// --- placement ---------------------------------------------------------------------------------------

TEST_F(PictureTest, PictureRectByPlacementMode) {
    struct Case {
        bool Stretched, Ratio, Center;
        int Width, Height;
        TRect Expected;
    };
    const TRect area{10, 20, 210, 220}; // 200 x 200
    // With stretching and ratio the smaller scale wins: 100 x 50 in 200 x 200 may grow by 2 or 4,
    // so it becomes 200 x 100, and centring adds (200 - 100) / 2 = 50 at the top. Without ratio
    // the area is filled, as it is for a width of 0, which has no ratio. An unstretched 300 x 300
    // picture is centred with an offset of -50 and sticks out on all sides.
    const Case cases[] = {
        {true, true, false, 100, 50, {10, 20, 210, 120}},
        {true, true, true, 100, 50, {10, 70, 210, 170}},
        {true, true, true, 50, 100, {60, 20, 160, 220}},
        {false, false, true, 100, 50, {60, 95, 160, 145}},
        {false, false, false, 100, 50, {10, 20, 110, 70}},
        {true, false, true, 100, 50, {10, 20, 210, 220}},
        {true, true, false, 0, 50, {10, 20, 210, 220}},
        {false, false, true, 300, 300, {-40, -30, 260, 270}},
    };
    for (const Case& c : cases) {
        TKXPictureView view;
        view.SetPictureFlag(kxflPictureStretched, c.Stretched);
        view.SetPictureFlag(kxflPictureRatio, c.Ratio);
        view.SetPictureFlag(kxflPictureCenter, c.Center);
        const TRect rect = view.PictureRect(area, c.Width, c.Height);
        EXPECT_EQ(rect, c.Expected) << c.Stretched << c.Ratio << c.Center << " " << c.Width << "x"
                                    << c.Height;
    }
    TKXPictureView zoomed;
    zoomed.SetPictureFlag(kxflPictureStretched, false);
    // Without stretching the picture still follows the zoom: 100 x 50 becomes 200 x 100, placed at
    // the area's top left corner.
    zoomed.ScaleX = zoomed.ScaleY = 2;
    EXPECT_EQ(zoomed.PictureRect(area, 100, 50), (TRect{10, 20, 210, 120}));
}

// --- blob data ---------------------------------------------------------------------------------------

TEST(PictureBlob, KindByFirstBytes) {
    struct Case {
        std::string Data;
        int Kind;
    };
    const std::string jpegEnd = "\xFF\xD9";
    // A case built from a bare literal ends at its first zero byte, so the icon and EMF cases,
    // whose zeros count, pass a length. After a leading 1, a second field of 0x78 is enough for a
    // metafile, while 0x6C also needs " EMF" at offset 40, reached here by 6 bytes and 34 zeros.
    const Case cases[] = {
        {"BM\x36\x00", kxbkBitmap},
        {"BA..", kxbkBitmap},
        {"CI..", kxbkBitmap},
        {"CP..", kxbkBitmap},
        {"IC..", kxbkBitmap},
        {"PT..", kxbkBitmap},
        {"GIF89a", kxbkBitmap},
        {"\xFF\xD8\xFF\xE0\x00\x10" + jpegEnd, kxbkJPEG},
        {"\xFF\xD8\xFF\xE0\x00\x10\x00\x00", kxbkBitmap}, // no end marker
        {"\xFF\xD8" + jpegEnd, kxbkBitmap},               // too short to be an image
        {std::string("\x00\x00\x01\x00\x01\x00", 6), kxbkIcon},
        {"\xD7\xCD\xC6\x9A\x00\x00", kxbkMetafile},
        {std::string("\x01\x00\x00\x00\x78\x00\x00\x00", 8), kxbkMetafile},
        {std::string("\x01\x00\x00\x00\x6C\x00\x00\x00", 8), kxbkBitmap},
        {std::string("\x01\x00\x00\x00\x6C\x00", 6) + std::string(34, '\0') + " EMF", kxbkMetafile},
        {"\x15\x1C\x2F\x00", kxbkBitmap},
        {"", kxbkBitmap},
        {"x", kxbkBitmap},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KXBlobKind(c.Data), c.Kind) << c.Data;
}

TEST(PictureBlob, OleObjectsAreUnwrapped) {
    const std::string bmp = GraphicBytes("bmp24.bmp");
    // Without its 14-byte file header a bitmap file is the bare DIB that an OLE object carries;
    // unwrapping has to put such a header back.
    const std::string dib = bmp.substr(14);
    const std::string unwrapped =
        KXUnwrapOleObject(OleWrapped("DIB", dib + "trailing", uint32_t(dib.size())));
    // The word "trailing" lies beyond the stated size and must be gone, leaving the DIB and the
    // new header.
    ASSERT_EQ(unwrapped.size(), dib.size() + 14);
    EXPECT_EQ(unwrapped.substr(0, 2), "BM");
    EXPECT_EQ(unwrapped.substr(2, 4), Le32(uint32_t(dib.size() + 14)));
    // These 8 bytes include the offset of the pixels, which stays zero, so whoever loads the
    // result can't depend on it. The "ole dib" blob case further down shows that such a bitmap
    // still loads.
    EXPECT_EQ(unwrapped.substr(6, 8), std::string(8, '\0'));
    EXPECT_EQ(unwrapped.substr(14), dib);
    EXPECT_EQ(KXBlobKind(unwrapped), kxbkBitmap);

    // An old-style metafile gets a placeable header from its mapping mode and extent.
    const std::string wmf = GraphicBytes("shapes.wmf").substr(22);
    // Four 16-bit fields come before the metafile: mapping mode 8, which is MM_ANISOTROPIC, the
    // width and height in hundredths of a millimetre, and a handle.
    const std::string pict = Le16(8) + Le16(2646) + Le16(1323) + Le16(0) + wmf;
    const std::string metafile = KXUnwrapOleObject(OleWrapped("METAFILEPICT", pict, uint32_t(pict.size())));
    EXPECT_EQ(KXBlobKind(metafile), kxbkMetafile);
    EXPECT_EQ(metafile.substr(22), wmf);
    TMetafile loaded;
    TMemoryStream stream;
    stream.WriteBuffer(metafile.data(), int64_t(metafile.size()));
    stream.SetPosition(0);
    loaded.LoadFromStream(stream);
    // 26.46 mm / 25.4 * 96 gives 100 pixels, so the extent in front of the metafile has reached
    // the new header.
    EXPECT_EQ(loaded.Width(), 100);

    // Another class keeps its data, cut to the stated size.
    EXPECT_EQ(KXUnwrapOleObject(OleWrapped("Paint.Picture", "abcdef", 4)), "abcd");
    // Headers pointing outside the data leave it as it is.
    for (const std::string& bad :
         {std::string("\x15\x1C\xFF\xFF") + std::string(20, 'x'), OleWrapped("DIB", "", 0).substr(0, 30),
          std::string("\x15\x1C\x14\x00", 4)})
        EXPECT_EQ(KXUnwrapOleObject(bad), bad);
}

// A picture object bound to a blob field of a dataset that hands out `bytes`.
struct BlobFixture {
    // The hooks capture this and the view points at the dataset, so a fixture must stay where it
    // was built. The dataset is declared before the view and so outlives it on destruction.
    TKXUserDataset Dataset;
    TKXPictureView View;
    std::string Bytes;
    bool Null = false;
    explicit BlobFixture(std::string bytes) : Bytes(std::move(bytes)) {
        // The hook reads Null and Bytes at the time of the call, so a test can change them between
        // two loads. It ignores the field name.
        Dataset.OnGetFieldValue = [this](TKXDataset*, const AnsiString&, Variant& value) {
            value =
                Null ? Variant::Null() : Variant::FromBytes(std::vector<uint8_t>(Bytes.begin(), Bytes.end()));
        };
        Dataset.NullTestHook = [this](const AnsiString&, bool& result) { result = Null; };
        View.DataFieldDataset = &Dataset;
        View.DataFieldName = "Photo";
        View.BlobField = true;
    }
};

TEST_F(PictureTest, BlobFieldsLoadByKindAndFormat) {
    const std::string bmp = GraphicBytes("bmp24.bmp");
    struct Case {
        const char* Name;
        std::string Bytes;
        TKXPictureFormat Format;
        TKXBlobType Type;
        const TClassInfo* Class; // null: an empty picture
    };
    // An OLE object is unwrapped under the Microsoft format but not under the Borland one, where
    // its bytes fail to load. A stated blob type that doesn't fit the data ends in an attempt as a
    // bitmap: this works for a bitmap said to be an icon, and leaves an icon said to be JPEG
    // empty.
    const Case cases[] = {
        {"bitmap", bmp, kxpfBorland, kxbtAuto, &TBitmap::StaticClassInfo()},
        {"jpeg", GraphicBytes("gray16x8.jpg"), kxpfBorland, kxbtAuto, &TJPEGImage::StaticClassInfo()},
        {"icon", GraphicBytes("two_images.ico"), kxpfAuto, kxbtAuto, &TIcon::StaticClassInfo()},
        {"emf", GraphicBytes("shapes.emf"), kxpfMicrosoft, kxbtAuto, &TMetafile::StaticClassInfo()},
        {"wmf", GraphicBytes("shapes.wmf"), kxpfBorland, kxbtMetafile, &TMetafile::StaticClassInfo()},
        {"ole dib", OleWrapped("DIB", bmp.substr(14), uint32_t(bmp.size() - 14)), kxpfMicrosoft, kxbtAuto,
         &TBitmap::StaticClassInfo()},
        {"ole dib unread by Borland format", OleWrapped("DIB", bmp.substr(14), uint32_t(bmp.size() - 14)),
         kxpfBorland, kxbtAuto, nullptr},
        {"icon said to be JPEG falls back to bitmap", GraphicBytes("two_images.ico"), kxpfBorland, kxbtJPEG,
         nullptr},
        {"bitmap said to be an icon", bmp, kxpfBorland, kxbtIcon, &TBitmap::StaticClassInfo()},
        {"gif", "GIF89a\x01\x00\x01\x00", kxpfBorland, kxbtAuto, nullptr},
        {"gif kind", "GIF89a\x01\x00\x01\x00", kxpfBorland, kxbtGIF, nullptr},
        {"truncated jpeg", "\xFF\xD8\xFF\xE0\x00\x10JFIF", kxpfBorland, kxbtAuto, nullptr},
        {"empty", "", kxpfAuto, kxbtAuto, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BlobFixture blob(c.Bytes);
        blob.View.PictureFormat = c.Format;
        blob.View.BlobType = c.Type;
        blob.View.LoadFieldContents();
        const TGraphic* graphic = blob.View.Picture().Graphic();
        if (!c.Class) {
            // A failed load may leave no graphic at all or one without content; both count as an
            // empty picture.
            EXPECT_TRUE(!graphic || graphic->Empty());
            continue;
        }
        ASSERT_TRUE(graphic);
        EXPECT_TRUE(graphic->InheritsFrom(*c.Class)) << graphic->ClassName();
        EXPECT_FALSE(graphic->Empty());
    }
}

TEST_F(PictureTest, NullFieldsAndBlankRowsEmptyThePicture) {
    BlobFixture blob(GraphicBytes("bmp24.bmp"));
    blob.View.LoadFieldContents();
    ASSERT_TRUE(blob.View.Picture().Graphic());
    blob.Null = true;
    blob.View.LoadFieldContents();
    EXPECT_FALSE(blob.View.Picture().Graphic());

    // The field has a value again, so only the report's Appending state can keep the picture empty
    // this time.
    blob.Null = false;
    FakeReport report;
    report.Appending = true;
    blob.View.SetParentReport(&report);
    blob.View.LoadFieldContents();
    EXPECT_FALSE(blob.View.Picture().Graphic());
}

TEST_F(PictureTest, DamagedBlobsGiveAnEmptyPictureWithoutAHugeAllocation) {
    // The fixed seed gives the same blobs on each run, so a failure can be repeated.
    std::mt19937 random(19);
    std::vector<std::string> blobs;
    for (int i = 0; i < 20; ++i) {
        std::string bytes(size_t(random() % 400), '\0');
        for (char& ch : bytes)
            ch = char(random());
        blobs.push_back(bytes);
    }
    // A bitmap header claiming 100000 x 100000 pixels of 24 bits over 6 bytes of pixels.
    std::string huge = GraphicBytes("bmp24.bmp");
    huge.replace(18, 8, Le32(100000) + Le32(100000));
    blobs.push_back(huge);
    // Iterates over a copy, because push_back on the vector being walked could move its elements
    // and invalidate the loop's iterators.
    for (const std::string& wrapped : std::vector<std::string>(blobs))
        blobs.push_back(OleWrapped("DIB", wrapped.size() > 14 ? wrapped.substr(14) : wrapped, 0xFFFFFFFF));
    for (const std::string& bytes : blobs) {
        for (TKXPictureFormat format : {kxpfBorland, kxpfAuto}) {
            BlobFixture blob(bytes);
            blob.View.PictureFormat = format;
            EXPECT_NO_THROW(blob.View.LoadFieldContents());
            const TGraphic* graphic = blob.View.Picture().Graphic();
            if (graphic) {
                // A blob may happen to load, but then only as a picture of at most 1048576 pixels.
                // The product needs 64 bits: 100000 x 100000 would overflow an int.
                EXPECT_LE(int64_t(graphic->Width()) * graphic->Height(), 1 << 20);
            }
        }
    }
}

// --- file names and temporary files ------------------------------------------------------------------

TEST_F(PictureTest, FileNameSourceLoadsTheNamedFileWhenItExists) {
    FakeReport report;
    report.State = 2;
    TKXPictureView view;
    view.SetParentReport(&report);
    view.PictureSource = kxpsFileName;
    view.Memo().SetText(FixturePath("graphics", "bmp24.bmp"));
    TMemoryStream page;
    view.PlaceOnEndPage(page);
    EXPECT_EQ(view.Picture().Width(), 3);
    EXPECT_EQ(page.Size() > 0, true);
    view.Memo().SetText("/nowhere/none.bmp");
    // A missing file raises nothing, but it must clear the picture left by the call before.
    view.PlaceOnEndPage(page);
    EXPECT_FALSE(view.Picture().Graphic());
}

TEST_F(PictureTest, TempFileKeepsThePictureOnDiskBetweenDrawings) {
    TMemoryStream file;
    {
        TKXPictureView source;
        source.Picture().LoadFromFile(FixturePath("graphics", "bmp24.bmp"));
        source.SetPictureFlag(kxflUseTempFile, true);
        source.SaveToStream(file);
        // SaveToStream writes no leading byte of the kind the fixture files have, so reading
        // starts at 0 and not at 1.
        file.SetPosition(0);
    }
    // Declared outside the block so that the name outlives the view and the file can be looked for
    // once the view is gone.
    AnsiString tempName;
    {
        TKXPictureView view;
        view.LoadFromStream(file);
        // Loading has moved the picture to disk: the view holds a file name but no graphic.
        EXPECT_FALSE(view.Picture().Graphic());
        tempName = view.TempFileName();
        ASSERT_FALSE(tempName.empty());
        EXPECT_TRUE(FileExists(tempName));
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        TCanvas canvas(&image);
        view.SetspBounds(0, 0, 30, 30);
        FakeReport report;
        report.State = 2;
        view.SetParentReport(&report);
        view.Draw(canvas);
        EXPECT_EQ(image.pixel(2, 2), qRgb(255, 0, 0)); // the bitmap's red corner, stretched
        // Draw took the picture from the file and let go of it again, so between drawings it
        // exists on disk only.
        EXPECT_FALSE(view.Picture().Graphic());
    }
    // The view's destructor deletes its file.
    EXPECT_FALSE(FileExists(tempName));

    // A picture that never went to a temporary file survives its drawing.
    TKXPictureView inMemory;
    inMemory.Picture().LoadFromFile(FixturePath("graphics", "bmp24.bmp"));
    // The flag is set after the picture was loaded and without a trip through a stream, so no file
    // holds a copy. Dropping the graphic after Draw would lose it for good.
    inMemory.SetPictureFlag(kxflUseTempFile, true);
    inMemory.SetspBounds(0, 0, 30, 30);
    QImage image(40, 40, QImage::Format_RGB32);
    TCanvas canvas(&image);
    inMemory.Draw(canvas);
    EXPECT_TRUE(inMemory.Picture().Graphic());
}

} // namespace
