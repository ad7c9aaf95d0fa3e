/*
 * Pins the exact wording of money amounts, numerals, single digits, dates and English number
 * words, together with month names, decimal rounding and small text helpers. Chinese results
 * arrive in code page 936 and pass through Utf8 before they are compared with the literals.
 * Depending on the function, input that cannot be spelled gives an empty text or throws
 * EConvertError, and the tables keep the two apart.
 */
#include "core/expr/amount_words.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string Utf8(const AnsiString& text) {
    return cp936::ToUtf8(text);
}

struct MoneyCase {
    double Amount;
    const char* Words;
};

TEST(AmountWords, ChineseCapitalAmounts) {
    // 整 closes an amount that has nothing after its first decimal. An integer part that is zero or
    // ends in zero puts 零 before the decimals: 10.5 gives 壹拾元零伍角整, while 1234.56 goes straight
    // from 元 to 伍角. The fourth decimal is spelled without a unit, as in 1.2345.
    const std::vector<MoneyCase> cases = {
        {10, "壹拾元整"},
        {10.5, "壹拾元零伍角整"},
        {1001, "壹仟零壹元整"},
        {100000, "壹拾万元整"},
        {1.05, "壹元零伍分"},
        {0, "零整"},
        {-3.2, "负叁元贰角整"},
        {1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
        {0.5, "零伍角整"},
        {10.10, "壹拾元零壹角整"},
        {100000001.01, "壹亿零壹元零壹分"},
        {10010, "壹万零壹拾元整"},
        {-1234.56, "负壹仟贰佰叁拾肆元伍角陆分"},
        {1.2345, "壹元贰角叁分肆厘伍"},
        {900000000000000, "玖佰兆元整"},
        // One 零 stands for a run of zeros across the point.
        {0.05, "零伍分"},
        {10.05, "壹拾元零伍分"},
        {-0.05, "负零伍分"},
    };
    for (const MoneyCase& c : cases) {
        SCOPED_TRACE(c.Amount);
        EXPECT_EQ(Utf8(KXMoneyToChinese(Currency::FromDouble(c.Amount))), c.Words);
    }
}

struct NumeralCase {
    const char* Text;
    const char* Words;
};

TEST(AmountWords, ChineseNumerals) {
    // The 一 before a leading 十 is dropped, except after a minus sign: "15" is 十五 but "-12" is
    // 负一十二. A zero integer part is not spelled, so "0.5" is 点五 and "0" is empty.
    const std::vector<NumeralCase> cases = {
        {"10", "十"},
        {"15", "十五"},
        {"105", "一百零五"},
        {"10500", "一万零五百"},
        {"100000", "十万"},
        {"1.5", "一点五"},
        {"1.05", "一点零五"},
        {"-12", "负一十二"},
        {"0", ""},
        {"0.5", "点五"},
        {"1000000", "一百万"},
        {"120000000", "一亿二千万"},
        {"123456789.12", "一亿二千三百四十五万六千七百八十九点一二"},
        // The ten-thousands place gives no 万 when its whole group is zero.
        {"100000000", "一亿"},
        {"100000005", "一亿零五"},
        {"  7 ", "七"},
        {"-0", ""},
    };
    for (const NumeralCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Utf8(KXNumberToChinese(c.Text)), c.Words);
    }
}

TEST(AmountWords, ChineseNumeralsRejectWhatTheyCannotSpell) {
    EXPECT_THROW(KXNumberToChinese("abc"), EConvertError);
    EXPECT_THROW(KXNumberToChinese(""), EConvertError);
    // Nine integer digits are the limit: 123456789.12 is spelled above, and ten digits throw with
    // either sign.
    EXPECT_THROW(KXNumberToChinese("1000000000"), EConvertError);
    EXPECT_THROW(KXNumberToChinese("-1000000000"), EConvertError);
}

TEST(AmountWords, SingleCapitalDigits) {
    struct Case {
        double Value;
        int Position;
        const char* Words;
    };
    // Position counts away from the decimal point: 1 is the ones digit, 3 the hundreds, -1 the
    // first decimal. Position 0 and places the number does not reach give an empty text. The minus
    // sign takes no place, so -12.5 has 壹 at 2 and nothing at 3.
    const std::vector<Case> cases = {
        {123.45, 1, "叁"}, {123.45, 3, "壹"}, {123.45, -1, "肆"}, {123.45, -2, "伍"}, {123.45, 4, ""},
        {123.45, -3, ""},  {123.45, 0, ""},   {100, 1, "零"},     {100, 3, "壹"},     {100, 4, ""},
        {100, -1, ""},     {-12.5, 3, ""},    {-12.5, 2, "壹"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Value << " at " << c.Position);
        EXPECT_EQ(Utf8(KXDigitToChineseCapital(c.Value, c.Position)), c.Words);
    }
}

TEST(AmountWords, DigitsAsCapitalsAndDateDigits) {
    EXPECT_EQ(Utf8(KXDigitsToChineseCapital(" 2005 ")), "贰零零伍");
    // An empty text is accepted here, whereas KXNumberToChinese throws on one.
    EXPECT_EQ(Utf8(KXDigitsToChineseCapital("")), "");
    EXPECT_THROW(KXDigitsToChineseCapital("12a"), EConvertError);
    EXPECT_THROW(KXDigitsToChineseCapital("1.5"), EConvertError);
    EXPECT_EQ(Utf8(KXDigitsToChinese(2005)), "二○○五");
}

TEST(AmountWords, ChineseDates) {
    // The year is spelled digit by digit with ○ for zero, the month and day as numbers. TDateTime
    // 0 is 30 December 1899.
    const std::vector<std::pair<TDateTime, const char*>> cases = {
        {EncodeDate(2005, 9, 30), "二○○五年九月三十日"},
        {EncodeDate(2005, 12, 11), "二○○五年十二月十一日"},
        {EncodeDate(2010, 10, 10), "二○一○年十月十日"},
        {EncodeDate(1999, 11, 1), "一九九九年十一月一日"},
        {EncodeDate(2024, 2, 29), "二○二四年二月二十九日"},
        {EncodeDate(2000, 1, 20), "二○○○年一月二十日"},
        {0, "一八九九年十二月三十日"},
    };
    for (const auto& [date, words] : cases) {
        SCOPED_TRACE(words);
        EXPECT_EQ(Utf8(KXChinaDate(date)), words);
    }
}

TEST(AmountWords, EnglishWords) {
    // A group name brings its "and " along even when nothing follows, hence the trailing blank
    // after 1000. Cents below one dollar become a fraction, 50/100. Zero, negatives and values
    // past 4294967295 give an empty text.
    const std::vector<std::pair<double, const char*>> cases = {
        {21, "twenty-one"},
        {1234.56, "one thousand and two hundred thirty-four and Cents fifty-six"},
        {100, "one hundred "},
        {1000, "one thousand and "},
        {0.5, "50/100"},
        {0, ""},
        {-1, ""},
        {19, "nineteen"},
        {90, "ninety"},
        {2000000, "two million and "},
        {4294967295,
         "four billion and two hundred ninety-four million and nine hundred sixty-seven thousand and "
         "two hundred ninety-five"},
        {4294967296, ""},
        {7.1, "seven and Cents ten"},
    };
    for (const auto& [value, words] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(KXNumberToWords(value), words);
    }
}

TEST(AmountWords, MonthNamesRoundingAndCase) {
    EXPECT_EQ(KXEnglishShortMonthName(1), "Jan");
    EXPECT_EQ(KXEnglishLongMonthName(12), "December");
    EXPECT_EQ(KXEnglishShortMonthName(0), "");
    EXPECT_EQ(KXEnglishLongMonthName(13), "");

    // With decimals a half moves away from zero, 2.125 to 2.13; with none it goes to the even
    // neighbour, 2.5 to 2 and 3.5 to 4.
    EXPECT_DOUBLE_EQ(KXRoundTo(2.125, 2), 2.13);
    EXPECT_DOUBLE_EQ(KXRoundTo(-2.125, 2), -2.13);
    EXPECT_DOUBLE_EQ(KXRoundTo(2.5, 0), 2);
    EXPECT_DOUBLE_EQ(KXRoundTo(3.5, 0), 4);
    EXPECT_DOUBLE_EQ(KXRoundTo(0.001, 2), 0);
    EXPECT_DOUBLE_EQ(KXRoundTo(0.4, -1), 0);

    EXPECT_EQ(KXNameCase("abc DEF"), "Abc DEF");
    EXPECT_EQ(KXNameCase(""), "");
    // The first character takes two bytes, so it must stay whole, and the "a" behind it is not the
    // first character and keeps its case.
    const AnsiString chinese = KX_ANSI("中a");
    EXPECT_EQ(KXNameCase(chinese), chinese);
    EXPECT_EQ(KXReverseString("abc"), "cba");
}

TEST(AmountWords, RoundingFollowsTheDecimalSeparator) {
    FormatSettingsChange keep;
    FormatSettings().DecimalSeparator = ',';
    EXPECT_DOUBLE_EQ(KXRoundTo(2.125, 2), 2.13);
}

} // namespace
