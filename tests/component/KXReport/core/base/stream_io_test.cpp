/*
 * Pins the byte layout that the stream functions read and write: little-endian numbers, strings
 * behind a 16-bit length, line lists behind a 32-bit byte count, and a font record made of these.
 * Written bytes are compared with literal ones and then read back. The values carry no tags, so
 * they must be read in exactly the order in which they were written. The other tests feed cut or
 * damaged streams, where missing bytes have to raise EReadError.
 */
#include "core/base/stream_io.h"
#include "core/base/text_too_long.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Takes the whole buffer whatever the current position is. The length is passed along because the
// data may contain zero bytes.
AnsiString bytesOf(TMemoryStream& stream) {
    return AnsiString(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

TMemoryStream streamOf(const AnsiString& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the position at the end, where the first read would find nothing.
    stream.SetPosition(0);
    return stream;
}

TEST(StreamPrimitives, ScalarGoldenBytes) {
    TMemoryStream stream;
    KXWriteByte(stream, 0xAB);
    KXWriteBoolean(stream, true);
    KXWriteBoolean(stream, false);
    KXWriteWord(stream, 0x1234);
    KXWriteInteger(stream, -2);
    KXWriteLongWord(stream, 0x89ABCDEF);
    KXWriteSingle(stream, 1.5f);
    // The length 1 + 1 + 1 + 2 + 4 + 4 + 4 = 17 is given because the text would otherwise end at
    // its first zero byte. The last four bytes are 1.5 as the single 0x3FC00000.
    const AnsiString expected("\xAB\x01\x00\x34\x12\xFE\xFF\xFF\xFF\xEF\xCD\xAB\x89\x00\x00\xC0\x3F", 17);
    EXPECT_EQ(bytesOf(stream), expected);

    stream.SetPosition(0);
    EXPECT_EQ(KXReadByte(stream), 0xAB);
    EXPECT_TRUE(KXReadBoolean(stream));
    EXPECT_FALSE(KXReadBoolean(stream));
    EXPECT_EQ(KXReadWord(stream), 0x1234);
    EXPECT_EQ(KXReadInteger(stream), -2);
    EXPECT_EQ(KXReadLongWord(stream), 0x89ABCDEFu);
    EXPECT_EQ(KXReadSingle(stream), 1.5f);
}

TEST(StreamPrimitives, AnyNonZeroByteReadsAsTrue) {
    // Writing produces just 0 and 1, so a byte such as 7 comes back as 1 once it has been read and
    // written again.
    TMemoryStream stream = streamOf("\x07");
    EXPECT_TRUE(KXReadBoolean(stream));
}

TEST(StreamPrimitives, StringGoldenBytes) {
    // The length counts bytes, not characters: the two Chinese characters take four bytes.
    // Literals are split after an escape because a and b are hex digits and would be taken into
    // it.
    struct Case {
        AnsiString value;
        AnsiString bytes;
    } cases[] = {
        {"", AnsiString("\x00\x00", 2)},
        {"ab", AnsiString("\x02\x00"
                          "ab",
                          4)},
        {KX_ANSI("宋体"), AnsiString("\x04\x00\xCB\xCE\xCC\xE5", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TMemoryStream stream;
        KXWriteString(stream, c.value);
        EXPECT_EQ(bytesOf(stream), c.bytes);
        stream.SetPosition(0);
        EXPECT_EQ(KXReadString(stream), c.value);
    }
}

// A string the 16-bit length cannot hold is refused before a byte is written.
TEST(StreamPrimitives, OverlongStringIsRefusedWhole) {
    TMemoryStream stream;
    // 65535 is the largest length the two-byte prefix can hold.
    KXWriteString(stream, AnsiString(65535, 'a'));
    EXPECT_EQ(stream.Size(), 2 + 65535);
    try {
        KXWriteString(stream, AnsiString(65536, 'a'));
        // Reached only when the write returns normally. The exception is caught by hand because
        // its Length is checked as well.
        ADD_FAILURE() << "written";
    } catch (const EKXStringTooLong& error) {
        EXPECT_EQ(error.Length, 65536u);
    }
    EXPECT_EQ(stream.Size(), 2 + 65535);
}

TEST(StreamPrimitives, StringListGoldenBytes) {
    TStringList list;
    list.Add("a");
    list.Add("b");
    TMemoryStream stream;
    KXWriteLines(stream, list);
    // The prefix is the size of the text, not the number of lines: each line is followed by CR LF,
    // the last one too, which gives 3 + 3 = 6.
    EXPECT_EQ(bytesOf(stream), AnsiString("\x06\x00\x00\x00"
                                          "a\r\nb\r\n",
                                          10));

    TStringList empty;
    TMemoryStream emptyStream;
    KXWriteLines(emptyStream, empty);
    EXPECT_EQ(bytesOf(emptyStream), AnsiString("\x00\x00\x00\x00", 4));
}

TEST(StreamPrimitives, StringListReadSplitsAtEveryLineBreak) {
    // CR LF is one break, and CR or LF alone is one as well. An empty line in the middle is kept,
    // while a break at the very end starts no further line.
    struct Case {
        AnsiString text;
        std::vector<AnsiString> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"x\n", {"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AnsiString bytes(4, '\0');
        // Setting the lowest of the four length bytes is enough for texts this short.
        bytes[0] = char(c.text.size());
        TMemoryStream stream = streamOf(bytes + c.text);
        TStringList list;
        // Reading replaces what the list held, so this line must not show up in the count.
        list.Add("stale");
        KXReadLines(stream, list);
        ASSERT_EQ(list.Count(), int(c.lines.size()));
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.Strings(i), c.lines[size_t(i)]);
    }
}

// Every value cut anywhere raises instead of loading what is there, filled up with zeros.
TEST(StreamPrimitives, AStreamEndingInsideAValueRaisesTheReadError) {
    TStringList lines;
    lines.Add("a");
    TFont font;
    TMemoryStream full;
    KXWriteByte(full, 1);
    KXWriteWord(full, 2);
    KXWriteInteger(full, 3);
    KXWriteLongWord(full, 4);
    KXWriteSingle(full, 5);
    KXWriteString(full, "ab");
    KXWriteLines(full, lines);
    KXWriteFont(full, font);
    // Must read in the same order as the writes above, or a cut would be tested against the wrong
    // value.
    const auto readAll = [](TStream& stream) {
        KXReadByte(stream);
        KXReadWord(stream);
        KXReadInteger(stream);
        KXReadLongWord(stream);
        KXReadSingle(stream);
        KXReadString(stream);
        TStringList list;
        KXReadLines(stream, list);
        TFont read;
        KXReadFont(stream, read);
    };
    // The longest piece still lacks one byte, so each of them has to fail somewhere.
    for (int64_t cut = 0; cut < full.Size(); ++cut) {
        SCOPED_TRACE(cut);
        TMemoryStream stream = streamOf(bytesOf(full).substr(0, size_t(cut)));
        EXPECT_THROW(readAll(stream), EReadError);
    }
    full.SetPosition(0);
    EXPECT_NO_THROW(readAll(full));
    // Ending exactly at the size shows that the readers take as many bytes as the writers put out.
    EXPECT_EQ(full.Position(), full.Size());
}

// A damaged length must neither allocate what it claims nor read what follows as text.
TEST(StreamPrimitives, ALengthBeyondTheStreamRaisesBeforeReading) {
    // The length claims 0x7FFFFFFF bytes, but two follow.
    const AnsiString maxList("\xFF\xFF\xFF\x7F"
                             "ab",
                             6);
    TMemoryStream listStream = streamOf(maxList);
    TStringList list;
    list.Add("stale");
    EXPECT_THROW(KXReadLines(listStream, list), EReadError);
    // The old lines are gone even though reading failed, so a caller cannot count on keeping them.
    EXPECT_EQ(list.Count(), 0);

    TMemoryStream stringStream = streamOf(AnsiString("\x03\x00"
                                                     "ab",
                                                     4));
    EXPECT_THROW(KXReadString(stringStream), EReadError);

    TMemoryStream negative = streamOf(AnsiString("\xFE\xFF\xFF\xFF", 4)); // reads as no lines
    KXReadLines(negative, list);
    EXPECT_EQ(list.Count(), 0);

    // The check compares with the bytes that are left, and asking for exactly those is allowed.
    TMemoryStream three = streamOf("abc");
    EXPECT_NO_THROW(KXRequireBytes(three, 3));
    EXPECT_THROW(KXRequireBytes(three, 4), EReadError);
}

TEST(StreamPrimitives, FontRecordGoldenBytes) {
    TFont font;
    font.SetName("Arial");
    font.SetHeight(-12);
    font.SetStyle({fsBold, fsItalic});
    font.SetColor(0x0000FF);
    font.SetCharset(134);
    TMemoryStream stream;
    KXWriteFont(stream, font);
    // Name, height, style word, colour and charset word take 7 + 4 + 2 + 4 + 2 = 19 bytes. Style 3
    // is italic 1 plus bold 2, and charset 134 is 0x86.
    EXPECT_EQ(bytesOf(stream), AnsiString("\x05\x00"
                                          "Arial"
                                          "\xF4\xFF\xFF\xFF"
                                          "\x03\x00"
                                          "\xFF\x00\x00\x00"
                                          "\x86\x00",
                                          19));

    stream.SetPosition(0);
    TFont read;
    KXReadFont(stream, read);
    EXPECT_EQ(read.Name(), "Arial");
    EXPECT_EQ(read.Height(), -12);
    EXPECT_EQ(read.Style(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(read.Color(), 0x0000FF);
    EXPECT_EQ(read.Charset(), 134);
}

TEST(StreamPrimitives, FontHeightOfZeroOrMoreIsAPointSize) {
    // Name "x", height 10, style word 4 (underline alone), colour 0, charset 0x0186 (low byte).
    TMemoryStream stream = streamOf(AnsiString("\x01\x00x"
                                               "\x0A\x00\x00\x00"
                                               "\x04\x00"
                                               "\x00\x00\x00\x00"
                                               "\x86\x01",
                                               15));
    TFont font;
    KXReadFont(stream, font);
    EXPECT_EQ(font.Size(), 10);
    // At 96 dots per inch 10 points are 10 * 96 / 72 = 13.3 pixels, stored as a negative height.
    EXPECT_EQ(font.Height(), -13);
    EXPECT_EQ(font.Style(), TFontStyles{fsUnderline});
    EXPECT_EQ(font.Charset(), 0x86);
}

// A damaged point size too large for any height keeps the largest height there is.
TEST(StreamPrimitives, FontPointSizeBeyondEveryHeightIsClamped) {
    TMemoryStream stream = streamOf(AnsiString("\x01\x00x"
                                               "\x00\x00\x00\x60" // 0x60000000 points
                                               "\x00\x00\x00\x00\x00\x00\x00\x00",
                                               15));
    TFont font;
    KXReadFont(stream, font);
    // 0x60000000 * 96 / 72 is 2147483648, one more than an int can hold. The limit is -INT_MAX
    // because that value can still be negated without overflow.
    EXPECT_EQ(font.Height(), -INT_MAX);
    EXPECT_GT(font.Size(), 0);
}

TEST(StreamPrimitives, StyleWordBitOrder) {
    // Italic and bold are each tried alone, since the combined value 3 would be the same with
    // their bits swapped.
    struct Case {
        uint16_t bits;
        TFontStyles styles;
    } cases[] = {
        {0, {}},
        {1, {fsItalic}},
        {2, {fsBold}},
        {3, {fsBold, fsItalic}},
        {4, {fsUnderline}},
        {8, {fsStrikeOut}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(KXIntToFontStyles(c.bits), c.styles);
        EXPECT_EQ(KXFontStylesToInt(c.styles), c.bits);
    }
    EXPECT_EQ(KXIntToFontStyles(0xFFF0), TFontStyles{}); // other bits are ignored
}

} // namespace
