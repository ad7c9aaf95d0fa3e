#include "platform/rtl/ansi_string.h"
#include "platform/rtl/codepage.h"

#include <gtest/gtest.h>

namespace {

// "中" is D6 D0; "﹊" (A9 4F) has a trail byte that is the letter 'O'; "擺" (94 5B) has a
// trail byte that is '['.
const AnsiString kZhong = "\xD6\xD0";
const AnsiString kTrailO = "\xA9\x4F";
const AnsiString kTrailBracket = "\x94\x5B";

TEST(DoubleByte, ByteTypeWalksFromTheStart) {
    const AnsiString s = "a" + kTrailO + kZhong; // a A9 4F D6 D0
    EXPECT_EQ(ByteType(s, 1), mbSingleByte);
    EXPECT_EQ(ByteType(s, 2), mbLeadByte);
    EXPECT_EQ(ByteType(s, 3), mbTrailByte);
    EXPECT_EQ(ByteType(s, 4), mbLeadByte);
    EXPECT_EQ(ByteType(s, 5), mbTrailByte);
    EXPECT_EQ(ByteType("\xD6", 1), mbSingleByte); // a lone lead byte at the end
}

TEST(DoubleByte, TruncateNeverSplitsACharacter) {
    EXPECT_EQ(TruncateBytes("ab" + kZhong, 3), "ab");
    EXPECT_EQ(TruncateBytes("ab" + kZhong, 4), "ab" + kZhong);
    EXPECT_EQ(TruncateBytes(kZhong + "x", 1), "");
}

TEST(DoubleByte, CaseMappingLeavesDoubleByteCharactersAlone) {
    EXPECT_EQ(AnsiUpperCase("ab" + kTrailO + "o"), "AB" + kTrailO + "O");
    EXPECT_EQ(AnsiLowerCase("AB\xA9\x4F"), "ab\xA9\x4F");
    EXPECT_EQ(UpperCase("\xA9\x6F"), "\xA9\x4F"); // the plain byte-wise form does change it
    EXPECT_TRUE(AnsiSameText("abc" + kZhong, "ABC" + kZhong));
    EXPECT_FALSE(AnsiSameText(kTrailO, "\xA9\x6F"));
    EXPECT_TRUE(AnsiSameText("Part", "pART"));
    EXPECT_FALSE(AnsiSameText("part", "NAME"));
    EXPECT_FALSE(AnsiSameText("Oa", kTrailO)); // an ASCII letter against a lead byte
    EXPECT_FALSE(AnsiSameText(kTrailO + "a", "o" + kTrailO));
    EXPECT_LT(AnsiCompareText("apple", "BANANA"), 0);
    EXPECT_GT(AnsiCompareText(kZhong, "z"), 0); // bytes compare unsigned
}

// The comparison walks both strings in step instead of folding copies; it must order every pair
// as the folded copies do, where one string has a trail byte and the other a letter.
TEST(DoubleByte, CaseBlindCompareOrdersAsTheFoldedStrings) {
    const AnsiString texts[] = {"",
                                "a",
                                "A",
                                "ab",
                                "aB" + kZhong,
                                kTrailO,
                                "\xA9\x6F",
                                "\xA9o",
                                "\xA9O",
                                kZhong + "b",
                                kZhong + "B",
                                "\xD6",
                                "\xD6"
                                "a",
                                "z" + kTrailO,
                                "Z\xA9\x6F"};
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const AnsiString& a : texts)
        for (const AnsiString& b : texts)
            EXPECT_EQ(sign(AnsiCompareText(a, b)), sign(AnsiUpperCase(a).compare(AnsiUpperCase(b))))
                << "'" << a << "' against '" << b << "'";
}

TEST(DoubleByte, AnsiPosMatchesOnlyOnCharacterBoundaries) {
    EXPECT_EQ(Pos("O", kTrailO + "O"), 2);
    EXPECT_EQ(AnsiPos("O", kTrailO + "O"), 3);
    EXPECT_EQ(AnsiPos("[", kTrailBracket), 0);
}

TEST(ByteOperations, CopyPosDeleteInsert) {
    struct Case {
        int index, count;
        const char* expected;
    } cases[] = {{2, 3, "bcd"}, {0, 2, "ab"}, {-5, 1, "a"}, {5, 10, "ef"},
                 {7, 1, ""},    {3, 0, ""},   {3, -1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + "," + std::to_string(c.count));
        EXPECT_EQ(Copy("abcdef", c.index, c.count), c.expected);
    }
    EXPECT_EQ(Pos("cd", "abcdcd"), 3);
    EXPECT_EQ(PosEx("cd", "abcdcd", 4), 5);
    EXPECT_EQ(Pos("", "abc"), 0);
    AnsiString s = "abcdef";
    Delete(s, 2, 2);
    EXPECT_EQ(s, "adef");
    Insert("XY", s, 2);
    EXPECT_EQ(s, "aXYdef");
    Insert("!", s, 100);
    EXPECT_EQ(s, "aXYdef!");
}

TEST(ByteOperations, TrimRemovesControlBytesOnly) {
    EXPECT_EQ(Trim("\t\r\n  x y \x01"), "x y");
    EXPECT_EQ(TrimLeft("  x "), "x ");
    EXPECT_EQ(TrimRight("  x "), "  x");
    EXPECT_EQ(Trim(kZhong + " "), kZhong);
}

TEST(ByteOperations, StringReplaceFlags) {
    EXPECT_EQ(StringReplace("a.b.c", ".", "::", 0), "a::b.c");
    EXPECT_EQ(StringReplace("a.b.c", ".", "::", rfReplaceAll), "a::b::c");
    EXPECT_EQ(StringReplace("Ab ab AB", "ab", "x", rfReplaceAll | rfIgnoreCase), "x x x");
    EXPECT_EQ(StringReplace("m~2|", "|", "\xA9\x4F", rfReplaceAll), "m~2\xA9\x4F");
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
}

TEST(ByteOperations, Quoting) {
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(AnsiDequotedStr("'it''s' tail", '\''), "it's");
    EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
    EXPECT_EQ(AnsiQuotedStr("\"" + kZhong, '"'), "\"\"\"" + kZhong + "\"");
}

TEST(CodePage, RoundTripsAndSubstitutes) {
    EXPECT_EQ(cp936::ToUnicode("\xCB\xCE\xCC\xE5"), QString::fromUtf8("宋体"));
    EXPECT_EQ(KX_ANSI("宋体"), "\xCB\xCE\xCC\xE5");
    EXPECT_EQ(KX_ANSI("€"), "\x80");
    const AnsiString mixed = "Arial " + kZhong + kTrailO + "\x80";
    EXPECT_EQ(cp936::FromUnicode(cp936::ToUnicode(mixed)), mixed);
    // Outside the code page: a Korean syllable, and a character beyond the basic plane.
    EXPECT_EQ(cp936::FromUnicode(QString::fromUtf8("a한b😀c")), "a?b?c");
    // Bytes that are not code page 936: 0xFF, and a lead byte cut off at the end.
    EXPECT_EQ(cp936::ToUnicode("x\xFFy\xD6"), QString("x?y?"));
    EXPECT_EQ(cp936::ToUtf8(kZhong), "中");
    EXPECT_EQ(cp936::FromUtf16(u"中文"), KX_ANSI("中文"));
}

} // namespace
