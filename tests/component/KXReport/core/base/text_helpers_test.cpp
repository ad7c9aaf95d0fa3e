/*
 * Checks the text helpers for numbers, colours, delimited fields and quotes. Number reading comes
 * in two kinds: a tolerant one, which first strips everything around the number and falls back to
 * 0, and a strict one, which accepts the text only as it stands. The field functions count
 * positions and fields from 1.
 */
#include "core/base/text_helpers.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/format_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberText, CleaningAndTolerantReading) {
    struct Case {
        AnsiString text;
        AnsiString cleaned;
        double value;
    } cases[] = {
        {KX_ANSI("  -1,234.50 元  "), "-1234.50", -1234.5},
        {KX_ANSI("共1,234.50元"), "1234.50", 1234.5},
        {"abc", "", 0},
        {"", "", 0},
        {"12.", "12", 12},
        {"--5", "--5", 0},
        // a decimal point directly before a digit is part of the number
        {".5", ".5", 0.5},
        {KX_ANSI("约.5元"), ".5", 0.5},
        {"-.5", "-.5", -0.5},
        {"x..25", ".25", 0.25},
        {"a.b", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KXCleanNumberText(c.text), c.cleaned);
        EXPECT_DOUBLE_EQ(KXStrToFloat(c.text), c.value);
        // Accepts even an empty text and "abc", so true does not mean that a number was found.
        // KXIsStrictNumber is the one that tells.
        EXPECT_TRUE(KXIsFloatText(c.text));
    }
}

TEST(NumberText, CleaningUsesTheCurrentThousandSeparator) {
    FormatSettingsChange restore;
    // The separators are looked up at the time of the call: the point is now dropped and the comma
    // kept as the decimal sign.
    FormatSettings().ThousandSeparator = '.';
    FormatSettings().DecimalSeparator = ',';
    EXPECT_EQ(KXCleanNumberText("1.234,5"), "1234,5");
    EXPECT_DOUBLE_EQ(KXStrToFloat("1.234,5"), 1234.5);
}

TEST(NumberText, StrictNumbers) {
    for (const char* yes : {"1", "-1.5", "+2e10", "3.", ".5", "1E-3"})
        EXPECT_TRUE(KXIsStrictNumber(yes)) << yes;
    // Blanks and thousand separators are refused, and digits are needed in the number and after an
    // e. So "3." passes, but "." and "1e" do not.
    for (const char* no : {"", " 1", "1 ", "1,000", "1,5", "e5", "1e", "abc", "."})
        EXPECT_FALSE(KXIsStrictNumber(no)) << no;
}

TEST(NumberText, ColourHexIsRedGreenBlue) {
    EXPECT_EQ(KXColorToRGBHex(clRed), "FF0000");
    EXPECT_EQ(KXColorToRGBHex(clBlue), "0000FF");
    // A colour holds red in its lowest byte, so 0x123456 has red 56, green 34 and blue 12.
    EXPECT_EQ(KXColorToRGBHex(0x123456), "563412");
    EXPECT_EQ(KXColorToRGBHex(clWhite), "FFFFFF");
}

TEST(DelimitedText, NextTokenWalksTheFields) {
    int position = 1;
    EXPECT_EQ(KXNextToken("a AND b", "and", position), "a");
    // The blanks around a word delimiter are skipped along with it, which leads from a at 1 to b
    // at 7.
    EXPECT_EQ(position, 7);
    EXPECT_EQ(KXNextToken("a AND b", "and", position), "b");
    // -1 marks that the last field was taken and ends a loop over the fields.
    EXPECT_EQ(position, -1);

    position = 1;
    EXPECT_EQ(KXNextToken("x;y", ";", position), "x");
    EXPECT_EQ(position, 3);
    EXPECT_EQ(KXNextToken("x;y", ";", position), "y");
    EXPECT_EQ(position, -1);

    // Position 0 is before the text and stays as it is, whereas 4 is past its three characters and
    // becomes -1. A loop must therefore not start at 0.
    position = 0;
    EXPECT_EQ(KXNextToken("x;y", ";", position), "");
    EXPECT_EQ(position, 0);
    position = 4;
    EXPECT_EQ(KXNextToken("x;y", ";", position), "");
    EXPECT_EQ(position, -1);
    position = 1;
    EXPECT_EQ(KXNextToken("bandit", "and", position), "bandit"); // a word, not a substring
}

TEST(DelimitedText, ExtractField) {
    const AnsiString text = "ab\x01"
                            "cd\x01"
                            "ef";
    // The separator is the character with code 1, and a field counts only when one follows it.
    EXPECT_EQ(KXExtractField(text, 1), "ab");
    EXPECT_EQ(KXExtractField(text, 2), "cd");
    EXPECT_EQ(KXExtractField(text, 3), ""); // not followed by the separator
    EXPECT_EQ(KXExtractField(text, 0), "");
}

TEST(Quotes, UnquoteAndRemove) {
    // Unquoting needs more than the two quotes and a double quote at both ends.
    EXPECT_EQ(KXUnquote("\"abc\""), "abc");
    EXPECT_EQ(KXUnquote("\"a\""), "a");
    EXPECT_EQ(KXUnquote("\"\""), "\"\"");
    EXPECT_EQ(KXUnquote("\"a"), "\"a");
    EXPECT_EQ(KXUnquote("'a'"), "'a'");
    // Removing takes out both kinds of quote wherever they stand.
    EXPECT_EQ(KXRemoveQuotes("'a'\"b\"c'"), "abc");
}

} // namespace
