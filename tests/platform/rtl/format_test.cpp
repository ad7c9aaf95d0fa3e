/*
 * Checks Format by giving it a format with a braced list of arguments and comparing the whole
 * result, from integers and text through hexadecimal, floats and money to argument indexes and
 * errors. Separators come from the shared FormatSettings(), which one test changes; the float
 * cases expect "." for decimals and "," for thousands.
 */
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(Format, IntegersStringsAndText) {
    EXPECT_EQ(Format("%s%.4d.%s", {"page", 12, "bmp"}), "page0012.bmp");
    // A precision on an integer is a least number of digits: 12345 is not cut to four, and the
    // sign of -12 below is not counted among them.
    EXPECT_EQ(Format("%s_I%.4d.%s", {"x", 12345, "jpg"}), "x_I12345.jpg");
    EXPECT_EQ(Format("%.4d", {-12}), "-0012");
    EXPECT_EQ(Format("%s %d/%d", {"Page", 3, 10}), "Page 3/10");
    EXPECT_EQ(Format("%5d|%-5d|", {42, 42}), "   42|42   |");
    // The lowest 64-bit value is written as a subtraction because 9223372036854775808 does not fit
    // a signed literal.
    EXPECT_EQ(Format("%d", {int64_t(-9223372036854775807LL - 1)}), "-9223372036854775808");
    // The int -1 is read as 32 bits unsigned, giving 2^32 - 1.
    EXPECT_EQ(Format("%u %u", {-1, 7}), "4294967295 7");
    EXPECT_EQ(Format("%.3s|%6s|%-6s|", {"abcdef", "abc", "abc"}), "abc|   abc|abc   |");
    EXPECT_EQ(Format("100%% %s", {AnsiString("done")}), "100% done");
    EXPECT_EQ(cp936::ToUtf8(Format(KX_ANSI("行: %3d  列: %3d"), {7, 12})), "行:   7  列:  12");
    EXPECT_EQ(Format("no directives", {}), "no directives");
    EXPECT_EQ(Format("%s|%s", {'x', static_cast<const char*>(nullptr)}), "x|");
    // A precision cuts the text, never inside a double-byte character.
    EXPECT_EQ(cp936::ToUtf8(Format("%.3s", {KX_ANSI("中文")})), "中");
}

TEST(Format, HexadecimalCaseFollowsTheTypeLetter) {
    EXPECT_EQ(Format("#%.2x%.2x%.2x", {255, 0, 128}), "#ff0080");
    EXPECT_EQ(Format("%X|%.4X|%x", {255, 10, -1}), "FF|000A|ffffffff");
    EXPECT_EQ(Format("%x", {int64_t(1) << 40}), "10000000000");
    int local = 0;
    // The address differs between runs, so only its length is checked: two digits for each byte of
    // a pointer, padded with zeros.
    EXPECT_EQ(Format("%p", {static_cast<const void*>(&local)}).size(), sizeof(void*) * 2);
    EXPECT_EQ(Format("%p", {static_cast<const void*>(nullptr)}), AnsiString(sizeof(void*) * 2, '0'));
}

TEST(Format, Floats) {
    struct Case {
        const char* Format;
        double Value;
        const char* Expected;
    };
    // Halves round away from zero, so 2.5 gives "3" where printf would give "2", and a value that
    // rounds to zero loses its minus. For %e and %g the precision counts significant digits:
    // "%.3e" keeps 1.23, and "%.3g" turns 1234.5 into "1.23E3" because its four integer digits
    // exceed three.
    const Case cases[] = {
        {"%12.2f", 1234.567, "     1234.57"},
        {"%f", 1.5, "1.50"},
        {"%.0f", 2.5, "3"},
        {"%.3f", -0.0004, "0.000"},
        {"%18.2f", -1234.5, "          -1234.50"},
        {"%e", 1234.5, "1.23450000000000E+003"},
        {"%.3e", -0.00012345, "-1.23E-004"},
        {"%g", 1234.5, "1234.5"},
        {"%g", 1e20, "1E20"},
        {"%.3g", 1234.5, "1.23E3"},
        {"%n", 1234567.891, "1,234,567.89"},
        {"%.0n", 1234567.891, "1,234,568"},
        {"%12.3f", 0.0005, "       0.001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(Format(c.Format, {c.Value}), c.Expected);
    }
    const AnsiString yuan = KX_ANSI("￥");
    EXPECT_EQ(Format("%m", {1234.5}), yuan + "1,234.50");
    EXPECT_EQ(Format("%.1m", {-5.0}), yuan + "-5.0");
    // The raw value counts ten-thousandths, so 25000 is 2.50.
    EXPECT_EQ(Format("%m", {Currency::FromRaw(25000)}), yuan + "2.50");
}

TEST(Format, DecimalSeparatorFromTheSettings) {
    FormatSettingsChange scope;
    FormatSettings().DecimalSeparator = ',';
    FormatSettings().ThousandSeparator = ' ';
    EXPECT_EQ(Format("%12.2f|%n", {1234.567, 1234.5}), "     1234,57|1 234,50");
}

TEST(Format, IndexesAndStars) {
    // An index also moves the place where plain directives go on: after "%0:s" the next "%s" takes
    // argument 1, "b".
    EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b"}), "b a b");
    // A star takes its number from the list just before the value: 5 is the width for 42, then 4
    // the width for "ab".
    EXPECT_EQ(Format("%*d|%-*s|", {5, 42, 4, "ab"}), "   42|ab  |");
    EXPECT_EQ(Format("%.*f", {1, 2.25}), "2.3");
    EXPECT_EQ(Format("%0:s-%0:s", {"x"}), "x-x");
}

TEST(Format, ErrorsNameTheFormat) {
    struct Case {
        const char* Format;
        std::initializer_list<TVarRec> Args;
        bool ArgumentMissing;
    };
    // Types are not converted: an integer is refused by %f and %s, and text is refused as a star's
    // width. The last two cases have valid directives but no argument at the place they ask for,
    // which gives the other message.
    const Case cases[] = {
        {"%d", {"x"}, false}, {"%f", {1}, false},    {"%s", {1}, false},       {"%x", {1.5}, false},
        {"%y", {1}, false},   {"abc%", {1}, false},  {"%*d", {"w", 1}, false}, {"%p", {1}, false},
        {"%d", {}, true},     {"%3:s", {"a"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        const AnsiString format = c.Format;
        const AnsiString message = c.ArgumentMissing
                                       ? KX_ANSI("格式“") + format + KX_ANSI("”缺少参数。")
                                       : KX_ANSI("格式“") + format + KX_ANSI("”无效或与参数不符。");
        EXPECT_THAT([&] { Format(c.Format, c.Args); }, ThrowsMessage<EConvertError>(StrEq(message)));
    }
}

} // namespace
