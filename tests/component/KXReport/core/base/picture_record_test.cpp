/*
 * Checks the stream records for pictures and single bitmaps against the bytes of fixture files. A
 * picture record is a kind byte, a 32-bit end position and the graphic's own data; a bitmap record
 * is the same without the kind byte. The end position counts from the start of the stream and not
 * from the start of the record, so a record's bytes depend on where it is written. A reader has to
 * finish exactly at that position, even when the graphic itself can't be loaded.
 */
#include "core/base/picture_record.h"

#include "core/base/stream_io.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

// A graphic of a class the record has no kind for; it saves a fixed bitmap file.
class TOddGraphic : public TGraphic {
    KX_CLASS(TOddGraphic)
  public:
    bool Empty() const override { return false; }
    int Width() const override { return 3; }
    int Height() const override { return 2; }
    void LoadFromStream(TStream&) override {}
    // Passes the file on unchanged, so that the data in the record can be compared with the same
    // fixture.
    void SaveToStream(TStream& stream) const override {
        TMemoryStream file;
        file.LoadFromFile(AnsiString(KX_TEST_FIXTURES) + "/graphics/bmp24.bmp");
        file.SaveToStream(stream);
    }
    void Draw(TCanvas&, const TRect&) const override {}
    void Assign(const TPersistent* source) override {
        // Objects of this class have no state, so there is nothing to copy between them; other
        // sources are left to the base class.
        if (!dynamic_cast<const TOddGraphic*>(source)) TGraphic::Assign(source);
    }
};
KX_DEFINE_CLASS(TOddGraphic, TGraphic, nullptr, CreateInstance<TOddGraphic>)

namespace {

AnsiString Bytes(const TMemoryStream& stream) {
    return AnsiString(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

AnsiString Fixture(const char* name) {
    TMemoryStream file;
    file.LoadFromFile(AnsiString(KX_TEST_FIXTURES) + "/graphics/" + name);
    return Bytes(file);
}

// The picture has to take a copy, since the local graphic is destroyed when this function returns.
template <class Graphic> void LoadGraphic(TPicture& picture, const char* fixture) {
    Graphic graphic;
    TMemoryStream file;
    file.LoadFromFile(AnsiString(KX_TEST_FIXTURES) + "/graphics/" + fixture);
    graphic.LoadFromStream(file);
    picture.SetGraphic(&graphic);
}

// Writes a picture, reads it into another one and writes that again, expecting the same bytes. A
// graphic without a kind of its own is stored as a bitmap.
TEST(PictureRecord, EveryKindReadsBackByteForByte) {
    struct Case {
        const char* name;
        void (*load)(TPicture&);
        uint8_t kind;
        const char* fixture; // the graphic's data as the record must carry it
    };
    const Case cases[] = {
        {"none", [](TPicture&) {}, kxpkNone, nullptr},
        {"bitmap", [](TPicture& p) { LoadGraphic<TBitmap>(p, "bmp24.bmp"); }, kxpkBitmap, "bmp24.bmp"},
        {"metafile", [](TPicture& p) { LoadGraphic<TMetafile>(p, "shapes.emf"); }, kxpkMetafile,
         "shapes.emf"},
        {"icon", [](TPicture& p) { LoadGraphic<TIcon>(p, "two_images.ico"); }, kxpkIcon, "two_images.ico"},
        {"jpeg", [](TPicture& p) { LoadGraphic<TJPEGImage>(p, "gray16x8.jpg"); }, kxpkJPEG, "gray16x8.jpg"},
        {"other class", [](TPicture& p) { p.SetGraphic(std::make_unique<TOddGraphic>().get()); }, kxpkBitmap,
         "bmp24.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture picture;
        c.load(picture);
        TMemoryStream stream;
        KXWriteByte(stream, 0xAA); // the record does not start at 0
        KXWritePicture(stream, picture);
        const AnsiString data = c.fixture ? Fixture(c.fixture) : AnsiString();
        const AnsiString written = Bytes(stream);
        // The 6 bytes are the leading 0xAA, the kind byte and the four bytes of the end position.
        ASSERT_EQ(written.size(), 6 + data.size());
        EXPECT_EQ(uint8_t(written[1]), c.kind);
        // The end position includes the byte before the record: with no graphic it is 6, although
        // the record itself is 5 bytes long.
        EXPECT_EQ(le::U32(written, 2), written.size());
        EXPECT_EQ(written.substr(6), data);
        EXPECT_EQ(stream.Position(), stream.Size());

        KXWriteByte(stream, 0x55); // the record is followed by something else
        stream.SetPosition(1);
        TPicture loaded;
        LoadGraphic<TBitmap>(loaded, "bmp4.bmp"); // replaced, or cleared by kind 0
        KXReadPicture(stream, loaded);
        // The reader stops before the 0x55, which the next line then reads as the following item.
        EXPECT_EQ(stream.Position(), int64_t(written.size()));
        EXPECT_EQ(KXReadByte(stream), 0x55);
        TMemoryStream again;
        // The record must start at offset 1 again; at offset 0 its end position would be one lower
        // and the bytes would differ.
        KXWriteByte(again, 0xAA);
        KXWritePicture(again, loaded);
        EXPECT_EQ(Bytes(again), written);
    }
}

TEST(PictureRecord, UnreadableGraphicStillEndsAtTheRecordEnd) {
    TMemoryStream stream;
    KXWriteByte(stream, kxpkIcon);
    // Kind byte, end position and four bytes of data take up offsets 0 to 8, so the record ends at
    // 9, where the 0x55 stands.
    KXWriteLongWord(stream, 9);
    KXWriteLongWord(stream, 0x12345678); // not an icon
    KXWriteByte(stream, 0x55);
    stream.SetPosition(0);
    TPicture picture;
    EXPECT_THROW(KXReadPicture(stream, picture), Exception);
    // The graphic object of the announced kind is already in the picture when loading its data
    // fails.
    EXPECT_TRUE(picture.Graphic()->InheritsFrom(TIcon::StaticClassInfo()));
    // The stream moves to the end of the record in spite of the exception, so a caller that
    // catches it can go on with what follows.
    EXPECT_EQ(stream.Position(), 9);
}

TEST(PictureRecord, DamagedEndPositionsRaiseReadErrors) {
    struct Case {
        const char* name;
        uint32_t end;
    };
    // Kind and end position fill the first 5 bytes, so an end at 2 falls inside them, and the
    // stream is 9 bytes long, so an end at 500 lies beyond it.
    const Case cases[] = {{"points back into the record", 2}, {"lies past the stream", 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream;
        KXWriteByte(stream, kxpkBitmap);
        KXWriteLongWord(stream, c.end);
        KXWriteLongWord(stream, 0);
        stream.SetPosition(0);
        TPicture picture;
        EXPECT_THROW(KXReadPicture(stream, picture), EReadError);
    }
}

TEST(BitmapRecord, ReadsBackAndLeavesEmptyRecordsAlone) {
    TBitmap bitmap;
    TMemoryStream file;
    file.LoadFromFile(AnsiString(KX_TEST_FIXTURES) + "/graphics/bmp24.bmp");
    bitmap.LoadFromStream(file);

    TMemoryStream stream;
    KXWriteBitmap(stream, bitmap);
    const AnsiString written = Bytes(stream);
    // This record starts at offset 0, so its end position equals the stream size, and the bitmap
    // file follows after 4 bytes.
    EXPECT_EQ(le::U32(written, 0), written.size());
    EXPECT_EQ(written.substr(4), Bytes(file));

    stream.SetPosition(0);
    TBitmap loaded;
    KXReadBitmap(stream, loaded);
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(loaded.Width(), 3);
    EXPECT_EQ(loaded.Height(), 2);

    TMemoryStream empty;
    // An end position of 4 lies directly behind the field itself, which means that the record has
    // no data.
    KXWriteLongWord(empty, 4);
    empty.SetPosition(0);
    // Unlike a picture record of kind 0, which clears the picture, an empty bitmap record keeps
    // the bitmap that was loaded before.
    KXReadBitmap(empty, loaded);
    EXPECT_EQ(empty.Position(), 4);
    EXPECT_EQ(loaded.Width(), 3); // not touched
}

} // namespace
