/*
 * Checks the conversions between numbers and text in both directions, for doubles, Currency values
 * and integers. Most tests walk a table of cases and name the current row with SCOPED_TRACE, so a
 * failure tells which one broke. Separators and the currency layout come from the shared
 * FormatSettings(). A test that changes them declares a FormatSettingsChange first, because the
 * other tests count on the defaults being in place. Parsing is checked through a form that throws,
 * one that returns false and one that returns a given default.
 */
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Serves both directions: the StrToFloat test feeds Expected in as the text to parse and compares
// the result with Value.
struct FloatCase {
    double Value;
    const char* Expected;
};

TEST(FloatToStr, GeneralFormWithFifteenDigits) {
    const FloatCase cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {0.00001, "1E-5"},
        {-1.5e-7, "-1.5E-7"},
        {1.23e100, "1.23E100"},
        {999999999999999.9, "1E15"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), "NAN"},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(FloatToStr(c.Value), c.Expected);
    }
}

TEST(FloatToStrF, StandardFormats) {
    struct Case {
        double Value;
        TFloatFormat Format;
        int Precision, Digits;
        const char* Expected;
    };
    const Case cases[] = {
        {1234.5, ffGeneral, 15, 0, "1234.5"},
        {1234.5, ffGeneral, 2, 0, "1.2E3"},
        {0.75, ffGeneral, 2, 0, "0.75"},
        {1e20, ffGeneral, 15, 2, "1E20"},
        {1234.5, ffExponent, 4, 2, "1.235E+03"},
        {-0.00012345, ffExponent, 3, 0, "-1.23E-4"},
        {0, ffExponent, 4, 2, "0.000E+00"},
        {1234.5, ffFixed, 15, 2, "1234.50"},
        {0.125, ffFixed, 15, 2, "0.13"},
        {-0.125, ffFixed, 15, 2, "-0.13"},
        {0.5, ffFixed, 15, 0, "1"},
        {-0.001, ffFixed, 15, 2, "0.00"}, // no minus once rounded to zero
        {0.05, ffFixed, 15, 4, "0.0500"},
        // Digits beyond the fifteen significant ones come out as zeros.
        {123456789012.123456, ffFixed, 15, 6, "123456789012.123000"},
        {1e20, ffFixed, 15, 2, "1E20"},
        {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
        {-123.4, ffNumber, 15, 0, "-123"},
        {999.999, ffNumber, 15, 2, "1,000.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(FloatToStrF(c.Value, c.Format, c.Precision, c.Digits), c.Expected);
    }
}

// The first two checks rely on the default currency settings, so they must stay above the lines
// that change them.
TEST(FloatToStrF, CurrencyPlacesSymbolAsTheSettingsSay) {
    const AnsiString yuan = KX_ANSI("￥");
    EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2), yuan + "1,234.50");
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2), yuan + "-1,234.50"); // NegCurrFormat 2

    FormatSettingsChange scope;
    FormatSettings().CurrencyString = "$";
    FormatSettings().CurrencyFormat = 3;
    EXPECT_EQ(FloatToStrF(5, ffCurrency, 15, 1), "5.0 $");
    // Indexed by NegCurrFormat, 0 to 15, so the order of the entries matters. Entry 2 is the
    // layout the default settings gave above, with the minus between symbol and number.
    const char* negative[16] = {"($5)", "-$5",  "$-5",  "$5-",  "(5$)", "-5$",  "5-$",   "5$-",
                                "-5 $", "-$ 5", "5 $-", "$ 5-", "$ -5", "5- $", "($ 5)", "(5 $)"};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        FormatSettings().NegCurrFormat = static_cast<unsigned char>(i);
        EXPECT_EQ(FloatToStrF(-5, ffCurrency, 15, 0), negative[i]);
    }
}

TEST(FormatFloat, Patterns) {
    struct Case {
        const char* Format;
        double Value;
        const char* Expected;
    };
    // A '0' prints a digit even when it is not significant, a '#' does not, but a '#' between the
    // point and a later '0' still prints: "#.##0" gives 1.500. Integer digits beyond the
    // placeholders are kept, as ".00" gives 12.50. In the scientific form the integer placeholders
    // set how many digits stand before the point: "##0.0E+0" writes 12345 as 123.45E+2, rounded to
    // 123.5E+2.
    const Case cases[] = {
        // The display presets.
        {"##0.##", 1234.5678, "1234.57"},
        {"##0.##", 0, "0"},
        {"##0.##", 12, "12"},
        {"##0.", 1234.5, "1235"},
        {"#,##0.", 1234.5, "1,235"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0.00", 0.5, "0.50"},
        {"#,##0.00", 999.995, "1,000.00"},
        {"#.00", 2.125, "2.13"},
        {"#.00", 0.5, ".50"},
        {"#.########", 0.1 * 10, "1"},
        {"#.########", 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1, "1"},
        {"#.########", 0.3, ".3"},
        // Rounding half away from zero on the decimal digits.
        {"0", 0.5, "1"},
        {"0", -0.5, "-1"},
        {"0", 2.5, "3"},
        {"0.0", 0.05, "0.1"},
        {"0.00", 1.005, "1.00"}, // the double is 1.00499999999999989...
        // Negative values that round to zero print no minus.
        {"0.00", -0.001, "0.00"},
        {"0", -0.4, "0"},
        {"0.00;(0.00)", -0.001, "0.00"},
        {"0.00;(0.00);zero", -0.001, "zero"},
        // A positive value that rounds to zero keeps the positive section: the section is chosen
        // from the value before rounding.
        {"#,##0.00;-#,##0.00;zero", 0.000123, "0.00"},
        {"0;neg;zero", 0.4, "0"},
        // Placeholders and separators.
        {"#", 0, ""},
        {"0.", 1.5, "2"},
        {"000", 7, "007"},
        {"0,000", 5, "0,005"},
        {"#,##0", 12345678, "12,345,678"},
        {".00", 12.5, "12.50"},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1.556, "1.56"},
        {"0.0#", 1.555, "1.55"}, // the double is 1.55499999999999993...
        {"0.#0", 1.5, "1.50"},
        {"#.##0", 1.5, "1.500"},
        // Sections.
        {"0.00;(0.00)", -1.5, "(1.50)"},
        {"0.00;;zero", -1.5, "-1.50"},
        {"0.00;neg;zero", 0, "zero"},
        {"pos;neg", 0, "pos"},
        // Literal text, quoted or not, and the minus at the front.
        {"\"$\"#,##0.00", -5, "-$5.00"},
        {"'#'0", 3, "#3"},
        {"0 kg", 12, "12 kg"},
        {"0.0 ';' 0", 1.25, "1.2 ; 5"},
        // Scientific.
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.00e-0", 0.00012345, "1.23e-4"},
        {"0.###E+0", 1500, "1.5E+3"},
        {"##0.0E+0", 12345, "123.5E+2"},
        {"0.00E+00", 0, "0.00E+00"},
        // Empty pattern and values too large for a plain pattern fall back to the general form.
        {"", 1.5, "1.5"},
        {"0", 1e25, "1E25"},
    };
    for (const Case& c : cases) {
        // Several rows expect the same text, so the trace names the pattern too. The std::string
        // is needed because two C strings cannot be joined with +.
        SCOPED_TRACE(std::string(c.Format) + " -> " + c.Expected);
        EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Expected);
    }
}

TEST(FormatFloat, DoubleByteTextIsCopiedWhole) {
    // "﹊" (A9 45) has a trail byte that is the letter 'E'; followed by "+0" it must not start an
    // exponent, so the last '0' stays a digit placeholder.
    const AnsiString trailE = "\xA9\x45";
    // Both zeros are integer placeholders, so the digits of 12 land on either side of the literal
    // text: 1 before the character and 2 after the plus sign.
    EXPECT_EQ(FormatFloat("0" + trailE + "+0", 12), "1" + trailE + "+2");
    EXPECT_EQ(FormatFloat(KX_ANSI("#,##0.00元"), 1234.5), KX_ANSI("1,234.50元"));
}

// In the pattern, ',' and '.' keep their fixed meaning whatever the settings say; only the output
// takes the configured characters. The same "#,##0.00" therefore gives 1.234,50 here.
TEST(FormatFloat, SeparatorsComeFromTheSettings) {
    FormatSettingsChange scope;
    FormatSettings().DecimalSeparator = ',';
    FormatSettings().ThousandSeparator = '.';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
    EXPECT_EQ(FloatToStr(2.5), "2,5");
}

// The raw value counts ten-thousandths in a 64-bit integer, so 10050 is exactly 1.0050 and rounds
// up to 1.01, while the double 1.005 in the patterns above lies just below the tie and gives 1.00.
TEST(FormatCurr, ExactDigitsOfTheCurrency) {
    EXPECT_EQ(FormatCurr("0.00", Currency::FromRaw(10050)), "1.01"); // exactly 1.005
    EXPECT_EQ(FormatCurr("#,##0.####", Currency::FromRaw(-12345678)), "-1,234.5678");
    // The lowest raw value stands for -922337203685477.5808 and rounds away from zero to ...478.
    // It has no positive counterpart in int64_t, so its sign cannot simply be flipped before the
    // digits are taken.
    EXPECT_EQ(FormatCurr("0", Currency::FromRaw(std::numeric_limits<int64_t>::min())), "-922337203685478");
    EXPECT_EQ(CurrToStr(Currency::FromRaw(15000)), "1.5");
    // Nineteen digits come out intact, more than the fifteen a double is printed with, so the text
    // has to be built from the integer.
    EXPECT_EQ(CurrToStr(Currency::FromRaw(std::numeric_limits<int64_t>::max())), "922337203685477.5807");
    EXPECT_EQ(CurrToStrF(Currency::FromRaw(-12345678), ffCurrency, 2), KX_ANSI("￥-1,234.57"));
    EXPECT_EQ(CurrToStrF(Currency::FromRaw(15000), ffFixed, 4), "1.5000");
    EXPECT_EQ(CurrToStrF(Currency::FromRaw(std::numeric_limits<int64_t>::max()), ffNumber, 2),
              "922,337,203,685,477.58");
}

// Blanks around the number are ignored, and digits may be missing on one side of the point. A
// value too small for a double becomes zero instead of failing, even with an exponent as far out
// as -99999.
TEST(StrToFloat, AcceptsTheClassLibraryForms) {
    const FloatCase cases[] = {
        {12.5, "12.5"},  {12.5, "  12.5  "}, {-3, "-3"},      {3, "+3"},
        {0.5, ".5"},     {5, "5."},          {1500, "1.5E3"}, {1.5e-3, "1.5e-3"},
        {2e10, "2E+10"}, {0, "1e-400"},      {0, "1e-99999"}, {0, "-0.0001e-5000"},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_DOUBLE_EQ(StrToFloat(c.Expected), c.Value);
    }
}

// Thousand separators, currency signs, hexadecimal and INF or NAN are refused, so the text
// FloatToStr gives for an infinity cannot be read back. Overflow is a failure too, including an
// exponent that does not itself fit in a 64-bit integer.
TEST(StrToFloat, RejectsOtherTexts) {
    for (const char* text : {"",
                             " ",
                             "abc",
                             "1,234.5",
                             "12,5",
                             "1.2.3",
                             "1e",
                             "e5",
                             "-",
                             ".",
                             "1 2",
                             "$10",
                             "0x10",
                             "INF",
                             "NAN",
                             "1e400",
                             "1.5x",
                             "1e99999",
                             "-1e5000",
                             "1e5000",
                             "1e99999999999999999999",
                             "123456789e99999",
                             "0.0001e5000"}) {
        SCOPED_TRACE(text);
        // A failed conversion must leave the caller's variable alone; 42 is there to show any
        // write to it.
        double value = 42;
        EXPECT_FALSE(TryStrToFloat(text, value));
        EXPECT_EQ(value, 42);
    }
    EXPECT_THAT([] { StrToFloat("abc"); },
                ThrowsMessage<EConvertError>(StrEq(KX_ANSI("“abc”不是有效的数字。"))));
    EXPECT_THAT([] { StrToFloat("1e99999"); },
                ThrowsMessage<EConvertError>(StrEq(KX_ANSI("“1e99999”不是有效的数字。"))));
    EXPECT_EQ(StrToFloatDef("x", 7), 7);
    // Overflow yields the default just as malformed text does, not an infinity.
    EXPECT_EQ(StrToFloatDef("-1e5000", 7), 7);
}

TEST(StrToFloat, ReadsTheSettingsDecimalSeparator) {
    FormatSettingsChange scope;
    FormatSettings().DecimalSeparator = ',';
    EXPECT_EQ(StrToFloat("12,5"), 12.5);
    double value = 0;
    // The configured separator replaces the point; it is not accepted beside it.
    EXPECT_FALSE(TryStrToFloat("12.5", value));
}

// 1.23456 is 12345.6 ten-thousandths and rounds to 12346. A number whose scaled value exceeds the
// 64-bit range, such as 1e20, is refused.
TEST(StrToCurr, RoundsToTenThousandths) {
    EXPECT_EQ(StrToCurr("1.23456").Value, 12346);
    EXPECT_EQ(StrToCurr(" -0.5 ").Value, -5000);
    Currency c;
    EXPECT_FALSE(TryStrToCurr("1e20", c));
    EXPECT_THROW(StrToCurr("x"), EConvertError);
}

// Decimal text must lie within the signed 32-bit range, but hexadecimal text is read as a 32-bit
// pattern: $FFFFFFFF is accepted and gives -1, while $100000000 needs a 33rd bit and fails. A sign
// goes before the prefix, and a prefix without digits is no number.
TEST(StrToInt, DecimalAndHexadecimal) {
    struct Case {
        const char* Text;
        int64_t Expected;
    };
    const Case cases[] = {
        {"12", 12},
        {" -12 ", -12},
        {"+7", 7},
        {"$FF", 255},
        {"0x1f", 31},
        {"0XFF", 255},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
        {"$FFFFFFFF", -1},
        {"007", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(StrToInt(c.Text), c.Expected);
    }
    for (const char* text : {"", "abc", "1.5", "2147483648", "$100000000", "0x", "$", "1 2", "--1", "1e3"}) {
        SCOPED_TRACE(text);
        int value = 42;
        EXPECT_FALSE(TryStrToInt(text, value));
        EXPECT_EQ(value, 42);
    }
    EXPECT_THAT([] { StrToInt("x1"); },
                ThrowsMessage<EConvertError>(StrEq(KX_ANSI("“x1”不是有效的整数。"))));
    EXPECT_EQ(StrToIntDef("?", -1), -1);
}

// The same rules at 64 bits: sixteen F digits give -1, and a seventeenth hexadecimal digit is too
// many.
TEST(StrToInt64, FullRange) {
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64("2147483648"), 2147483648LL);
    int64_t value = 0;
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", value));
    EXPECT_FALSE(TryStrToInt64("$10000000000000000", value));
}

// The second argument of IntToHex is a least width, never a limit: 0xABCDEF keeps its six digits
// when asked for 2. Negative values print as their 64-bit two's complement, hence sixteen F digits
// for -1.
TEST(IntToStr, DecimalAndHexadecimalText) {
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
    EXPECT_EQ(IntToHex(-1, 4), "FFFFFFFFFFFFFFFF");
}

} // namespace
