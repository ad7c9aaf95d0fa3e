/*
 * Spells numbers, amounts and dates by turning the value into decimal text and mapping its digits
 * to words from tables. The Chinese tables hold UTF-8 literals that are converted to the ANSI code
 * page on first use and kept in function-local statics. Their order matters, because units are
 * found by adding a place or group number to a base index. Capital amounts are built from the
 * lowest digit upwards by prepending, lower-case numerals from left to right over fixed-width
 * text. English words come from recursion over hundreds, thousands, millions and billions.
 */
#include "core/expr/amount_words.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "core/base/resource_manager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// The capital amount words: 0-9 the digits, then the units, the group words and the markers.
enum AmountWord {
    // Values are indexes into the table of AmountText, so both must keep the same order. Unit
    // words are also computed, as awTen + place - 1, awTenThousand + group - 1 and awJiao +
    // decimal index, so each run of units must stay consecutive.
    awTen = 10,
    awHundred,
    awThousand,
    awTenThousand,
    awHundredMillion,
    awTrillion,
    awYuan,
    awJiao,
    awFen,
    awLi,
    awPoint,
    awMinus,
    awWhole,
};

const std::vector<AnsiString>& Converted(std::initializer_list<const char*> utf8,
                                         std::vector<AnsiString>& table) {
    // An empty table means that it has not been converted yet; later calls return it as it is.
    // Each caller owns its table and must pass the same one every time.
    if (table.empty())
        for (const char* word : utf8)
            table.push_back(KX_ANSI(word));
    return table;
}

const AnsiString& AmountText(int word) {
    static std::vector<AnsiString> table;
    return Converted({"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖", "拾", "佰",
                      "仟", "万", "亿", "兆", "元", "角", "分", "厘", "点", "负", "整"},
                     table)[size_t(word)];
}

// Lower-case numerals 零 一 ... 九, the units of the nine integer places of a Chinese numeral
// (亿 down to 十, then 一 standing for the units place) and the sign.
const std::vector<AnsiString>& NumeralWords() {
    static std::vector<AnsiString> table;
    return Converted({"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "亿",
                      "千", "百", "十", "万", "千", "百", "十", "一", "点", "负"},
                     table);
}
// These index NumeralWords. FirstPlaceUnit + i is the unit of integer place i, counted from the
// left: i = 0 gives 亿, 4 gives 万, 7 gives 十 and 8 the placeholder 一.
constexpr size_t FirstPlaceUnit = 10;
constexpr size_t PointWord = 19;
constexpr size_t MinusWord = 20;

// The date digits ○ 一 ... 九 and 十, 年, 月, 日.
const AnsiString& DateWord(int index) {
    static std::vector<AnsiString> table;
    return Converted({"○", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "年", "月", "日"},
                     table)[size_t(index)];
}
constexpr int DateTen = 10;

constexpr std::array<const char*, 19> kOnes{"one",     "two",       "three",    "four",     "five",
                                            "six",     "seven",     "eight",    "nine",     "ten",
                                            "eleven",  "twelve",    "thirteen", "fourteen", "fifteen",
                                            "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<const char*, 9> kTens{"ten",   "twenty",  "thirty", "forty", "fifty",
                                           "sixty", "seventy", "eighty", "ninety"};
constexpr std::array<const char*, 12> kShortMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 12> kLongMonths{"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};

// The value of a digit character; anything else raises the conversion error of StrToInt.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return StrToInt(AnsiString(1, c));
}

bool EndsWith(const AnsiString& text, const AnsiString& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool StartsWith(const AnsiString& text, const AnsiString& head) {
    return text.compare(0, head.size(), head) == 0;
}

// The capital words of one group of four digits of the reversed integer text; `previousZero`
// runs on over the groups so that one 零 stands for a run of zeros.
AnsiString GroupWords(const AnsiString& reversed, size_t group, bool& previousZero, bool& unitsZero) {
    AnsiString text;
    for (size_t place = 0; place < 4; ++place) {
        const size_t index = group * 4 + place;
        if (index >= reversed.size()) break;
        const int digit = DigitValue(reversed[index]);
        // A zero writes no unit. In the lowest place of a group it writes no 零 either, so a group
        // of four zeros yields an empty text. 1005 is read as 5, 0, 0, 1: 伍, then one 零, nothing
        // for the second zero, then 壹仟, which makes 壹仟零伍.
        if (digit == 0) {
            if (index == 0) unitsZero = true;
            if (!previousZero && place != 0) text.insert(0, AmountText(0));
            previousZero = true;
        } else {
            // The unit goes in before the digit because both are prepended, which leaves the digit
            // in front.
            if (place > 0) text.insert(0, AmountText(awTen + int(place) - 1));
            text.insert(0, AmountText(digit));
            previousZero = false;
        }
    }
    return text;
}

AnsiString IntegerAmountWords(const AnsiString& digits, bool& unitsZero) {
    const AnsiString reversed = KXReverseString(digits);
    // Needs at least one digit, since the unsigned size - 1 would wrap for an empty text. Five
    // digits make two groups.
    const size_t groups = (reversed.size() - 1) / 4 + 1;
    AnsiString result;
    bool previousZero = true;
    for (size_t group = 0; group < groups; ++group) {
        const AnsiString text = GroupWords(reversed, group, previousZero, unitsZero);
        // Group 1 takes 万, group 2 亿 and group 3 兆. An all-zero group loses its unit but leaves
        // one 零 before lower digits that do not start with one: 100001234 gives 壹亿零壹仟贰佰叁拾肆元.
        if (!text.empty())
            result.insert(0, text + (group == 0 ? AnsiString() : AmountText(awTenThousand + int(group) - 1)));
        else if (!result.empty() && !StartsWith(result, AmountText(0)))
            result.insert(0, AmountText(0));
    }
    // A zero integer part stays empty and gets no 元, so 0.05 becomes 零伍分.
    if (!result.empty()) result += AmountText(awYuan);
    return result;
}

// One 零 stands for any run of zeros: a zero units digit and a zero tenths digit of 10.05
// give 壹拾元零伍分, not 壹拾元零零伍分.
void AppendZero(AnsiString& result) {
    if (!EndsWith(result, AmountText(0))) result += AmountText(0);
}

void AppendDecimalWords(const AnsiString& decimals, bool unitsZero, AnsiString& result) {
    if (unitsZero) AppendZero(result);
    for (size_t i = 0; i < decimals.size(); ++i) {
        const int digit = DigitValue(decimals[i]);
        if (digit == 0) {
            AppendZero(result);
            continue;
        }
        result += AmountText(digit);
        // The first three decimals take 角, 分 and 厘; a fourth is written as a bare digit.
        if (i < 3) result += AmountText(awJiao + int(i));
    }
}

void RemoveLastCharacter(AnsiString& text) {
    if (text.empty()) return;
    // A double-byte character must go as a whole, or half of it would stay behind. The byte before
    // the last one tells which case applies.
    const bool doubleByte = text.size() >= 2 && IsLeadByte(text[text.size() - 2]);
    text.resize(text.size() - (doubleByte ? 2 : 1));
}

// The nine integer places of a Chinese numeral, from "%12.2f" text (blank padded).
AnsiString IntegerNumeralWords(const AnsiString& fixed, int& zeros) {
    const auto& words = NumeralWords();
    AnsiString result;
    for (size_t i = 0; i < 9; ++i) {
        const char c = fixed[i];
        if (c == ' ') continue;
        const int digit = DigitValue(c);
        if (digit != 0) {
            // The units digit also gets a unit, the placeholder 一, so that the caller can drop one
            // final character in every case: 105 gives 一百零五一 here, and 10 gives 一十零.
            result += words[size_t(digit)] + words[FirstPlaceUnit + i];
            zeros = 0;
            continue;
        }
        const AnsiString zero = zeros == 0 ? words[0] : AnsiString();
        // The ten-thousands place names 万 unless its whole group is zero: 100000000 is 一亿,
        // not 一亿万.
        if (i == 4 && zeros < 3) {
            // A 零 already written must move behind 万. For 1000000 the text is 一百零 at this place
            // and becomes 一百万零, whose last 零 the caller removes.
            const bool afterZero = EndsWith(result, words[0]);
            if (afterZero) result.resize(result.size() - words[0].size());
            result += words[FirstPlaceUnit + 4] + (afterZero ? words[0] : AnsiString());
        }
        result += zero;
        ++zeros;
    }
    return result;
}

} // namespace

AnsiString KXMoneyToChinese(Currency value) {
    AnsiString text = FloatToStr(value.ToDouble());
    const bool negative = StartsWith(text, "-");
    if (negative) text.erase(0, 1);
    const size_t point = text.find('.');
    bool unitsZero = false;
    // Without a point, substr takes the whole text, as the count is then npos.
    AnsiString result = IntegerAmountWords(text.substr(0, point), unitsZero);
    if (point != AnsiString::npos) AppendDecimalWords(text.substr(point + 1), unitsZero, result);
    if (result.empty()) result = AmountText(0);
    if (negative) result.insert(0, AmountText(awMinus));
    // Dividing the scaled value by 100 leaves 分 as the last digit. 10.5 is stored as 105000, which
    // gives 1050 and a 分 digit of 0, so the result is 壹拾元零伍角整.
    if (currency_math::DivideRoundingEven(value.Value, 100) % 10 == 0) result += AmountText(awWhole);
    return result;
}

AnsiString KXNumberToChinese(std::string_view text) {
    const auto& words = NumeralWords();
    double value = StrToFloat(text);
    AnsiString result;
    if (value < 0) {
        result = words[MinusWord];
        value = -value;
    }
    if (value == 0) value = 0; // -0 would print its sign
    // The unit table covers nine integer places, so larger values cannot be spelled.
    if (value >= 1e9) throw EConvertError(Format(KXLoadText(48304), {AnsiString(text)}));
    // The width of 12 fixes the positions used below: integer places at 0 to 8, the point at 9 and
    // the decimals at 10 and 11.
    const AnsiString fixed = Format("%12.2f", {value});
    int zeros = 0;
    result += IntegerNumeralWords(fixed, zeros);
    RemoveLastCharacter(result); // the units placeholder 一 or a trailing 零
    const int tenths = DigitValue(fixed[10]);
    const int hundredths = DigitValue(fixed[11]);
    // A zero tenths digit is written only before a nonzero hundredths digit: 1.05 ends in 点零五,
    // 1.50 in 点五, and 1.00 has no point at all.
    if (tenths == 0 && hundredths != 0)
        result += words[PointWord] + words[0] + words[size_t(hundredths)];
    else if (tenths != 0)
        result +=
            words[PointWord] + words[size_t(tenths)] + (hundredths != 0 ? words[size_t(hundredths)] : "");
    // A leading 一十 is shortened to 十, so 12 reads 十二. After the sign it stays: -12 reads 负一十二.
    const AnsiString oneTen = words[1] + words[FirstPlaceUnit + 7];
    if (StartsWith(result, oneTen)) result.erase(0, words[1].size());
    return result;
}

AnsiString KXDigitsToChineseCapital(std::string_view text) {
    AnsiString result;
    for (char c : Trim(text))
        result += AmountText(DigitValue(c));
    return result;
}

// The point of a whole number's text stands after its last digit, so that SINGNUMTOBIG(100, 3)
// gives 壹 as SINGNUMTOBIG(100.5, 3) does; the last digit of the text is a place like any other.
AnsiString KXDigitToChineseCapital(double value, int position) {
    if (position == 0) return {};
    const AnsiString text = FloatToStr(value);
    const size_t point = text.find('.');
    const int pointPosition = point == AnsiString::npos ? int(text.size()) + 1 : int(point) + 1;
    // For 100.5 the point is at 4, so position 3 gives index 1, the digit 1, and position -1 gives
    // index 5, the digit 5.
    const int index = pointPosition - position;
    if (index <= 0 || index > int(text.size())) return {};
    const char c = text[size_t(index - 1)];
    // A place may fall on the minus sign, as position 2 of -5 does; it gives an empty text.
    return c >= '0' && c <= '9' ? AmountText(c - '0') : AnsiString();
}

AnsiString KXDigitsToChinese(int64_t value) {
    AnsiString result;
    for (char c : IntToStr(value))
        if (c >= '0' && c <= '9') result += DateWord(c - '0');
    return result;
}

namespace {

AnsiString MonthWords(int month) {
    if (month < 10) return KXDigitsToChinese(month);
    // 10 gives 十 alone, 12 gives 十二.
    return DateWord(DateTen) + (month > 10 ? DateWord(month - 10) : AnsiString());
}

AnsiString DayWords(int day) {
    if (day < 10) return KXDigitsToChinese(day);
    const int tens = day / 10;
    const int ones = day % 10;
    // The tens digit is left out for 10 to 19 and the ones digit when zero: 15 gives 十五, 20 gives
    // 二十.
    return (tens != 1 ? DateWord(tens) : AnsiString()) + DateWord(DateTen) +
           (ones != 0 ? DateWord(ones) : AnsiString());
}

} // namespace

AnsiString KXChinaDate(TDateTime date) {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    DecodeDate(date, year, month, day);
    return KXDigitsToChinese(year) + DateWord(11) + MonthWords(month) + DateWord(12) + DayWords(day) +
           DateWord(13);
}

AnsiString KXIntegerToWords(uint32_t value) {
    // KXNumberToWords relies on this empty text to recognise an amount below one.
    if (value == 0) return {};
    if (value < 20) return kOnes[value - 1];
    // From 20 on, 42 takes kTens[3] and kOnes[1] and gives forty-two; both tables start at one,
    // hence the - 1.
    if (value < 100)
        return AnsiString(kTens[value / 10 - 1]) +
               (value % 10 != 0 ? "-" + AnsiString(kOnes[value % 10 - 1]) : "");
    if (value < 1000) return AnsiString(kOnes[value / 100 - 1]) + " hundred " + KXIntegerToWords(value % 100);
    if (value < 1000000)
        return KXIntegerToWords(value / 1000) + " thousand and " + KXIntegerToWords(value % 1000);
    if (value < 1000000000)
        return KXIntegerToWords(value / 1000000) + " million and " + KXIntegerToWords(value % 1000000);
    return KXIntegerToWords(value / 1000000000) + " billion and " + KXIntegerToWords(value % 1000000000);
}

AnsiString KXNumberToWords(double value) {
    // Written as a negated range so that NaN fails it too. The upper bound keeps the whole part
    // within uint32_t.
    if (!(value >= 0 && value <= 4294967295.99)) return {};
    const double whole = std::trunc(value);
    AnsiString words = KXIntegerToWords(uint32_t(whole));
    if (value == whole) return words;
    // Rounding absorbs binary fractions: 0.29 * 100 comes out just below 29 and would be cut to
    // 28.
    const auto cents = uint32_t(std::nearbyint((value - whole) * 100));
    if (words.empty()) return IntToStr(cents) + "/100";
    return words + " and Cents " + KXIntegerToWords(cents);
}

AnsiString KXEnglishShortMonthName(int month) {
    return month >= 1 && month <= 12 ? kShortMonths[size_t(month - 1)] : "";
}

AnsiString KXEnglishLongMonthName(int month) {
    return month >= 1 && month <= 12 ? kLongMonths[size_t(month - 1)] : "";
}

double KXRoundTo(double value, int decimals) {
    if (decimals == 0) return std::nearbyint(value);
    // Two decimals give the pattern "#.00"; a negative count is treated as none and leaves "#.".
    const AnsiString text = FormatFloat("#." + AnsiString(size_t(std::max(decimals, 0)), '0'), value);
    // "#." prints nothing at all for a value that rounds to zero.
    return text.empty() || text == "-" ? 0.0 : StrToFloat(text);
}

AnsiString KXNameCase(std::string_view text) {
    if (text.empty()) return {};
    return AnsiUpperCase(text.substr(0, 1)) + AnsiString(text.substr(1));
}

AnsiString KXReverseString(std::string_view text) {
    // Reverses bytes, which is enough for the digit text of IntegerAmountWords.
    return AnsiString(text.rbegin(), text.rend());
}
