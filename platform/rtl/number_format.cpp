/*
 * Converts numbers to text and text to numbers. On the way out, a double or currency amount
 * becomes a sign, a decimal digit string and an exponent, is rounded there in decimal, and is then
 * laid out by a standard format or by a pattern section. On the way in, text is first reduced to a
 * plain form or a magnitude and then range-checked; the throwing and defaulting variants build on
 * the Try ones. The code holds no state of its own and reads separators and currency forms from
 * FormatSettings() during the call.
 */
#include "platform/rtl/number_format.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// --- decimal digits of a value -------------------------------------------------------------

// A value as 0.D1D2D3... × 10^Exponent. Digits holds no trailing zeros; a zero value has no
// digits, exponent 0 and is never negative, so that no "-0" is ever printed.
struct DecimalDigits {
    bool Negative = false;
    // 123.45 has Exponent 3 with Digits "12345"; 0.05 has Exponent -1 with Digits "5".
    int Exponent = 0;
    std::string Digits;

    bool IsZero() const { return Digits.empty(); }
    // Answering '0' outside the stored digits lets writers run past stripped zeros and ahead of
    // the first digit: the tenths of 0.05 are DigitAt(-1), '0', and its hundredths DigitAt(0),
    // '5'.
    char DigitAt(int index) const { return index >= 0 && index < int(Digits.size()) ? Digits[index] : '0'; }
};

constexpr int kExtendedDigits = 18;
constexpr int kDoubleDigits = 15;
// Large enough that precision alone decides in floatToDecimal, even for the smallest doubles with
// exponents around -323.
constexpr int kNoDecimalLimit = 9999;
// A 64-bit magnitude has at most 19 digits, four of them decimals, so a currency's Exponent lies
// between -3 and 15 and generalText never picks the exponent form for it.
constexpr int kCurrencyDigits = 19;

// Digits.size() tells the writers how many decimals matter, so leftover zeros would show as extra
// places.
void stripTrailingZeros(DecimalDigits& d) {
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    if (d.Digits.empty()) {
        d.Exponent = 0;
        d.Negative = false;
    }
}

// Keeps `count` leading digits, rounding half away from zero on the first dropped digit.
void roundToDigits(DecimalDigits& d, int count) {
    // A negative count means the value is below a tenth of the last kept place and cannot round
    // up: 0.009 to one decimal has Exponent -2 and count -1, giving zero. A count of 0 still can.
    if (count < 0) {
        d.Digits.clear();
    } else if (count < int(d.Digits.size())) {
        bool up = d.Digits[count] >= '5';
        d.Digits.resize(count);
        if (up) {
            int i = count - 1;
            while (i >= 0 && d.Digits[i] == '9')
                d.Digits[i--] = '0';
            if (i >= 0) {
                ++d.Digits[i];
            } else {
                // The carry ran off the front. 9.99 to one decimal keeps "99", which turns into
                // "00" and then "100" with Exponent 2, so 10; 0.6 to no decimals keeps nothing and
                // becomes "1" with Exponent 1.
                d.Digits.insert(d.Digits.begin(), '1');
                ++d.Exponent;
            }
        }
    }
    stripTrailingZeros(d);
}

// The class library worked on 18 significant digits of the extended value, then rounded the
// digit string to `precision` significant digits or `decimals` places, whichever is fewer.
DecimalDigits floatToDecimal(double value, int precision, int decimals) {
    // Expects a finite value: the printed form of infinity or NaN has no digits at the offsets
    // read below.
    DecimalDigits d;
    if (value == 0) return d;
    char buffer[64];
    // Gives one digit, the point, 17 more digits and the exponent: 123.45 prints as
    // 1.23450000000000003e+02. Rounding to 15 digits later removes the final 3, which comes from
    // the binary form.
    std::snprintf(buffer, sizeof buffer, "%.*Le", kExtendedDigits - 1,
                  std::fabs(static_cast<long double>(value)));
    d.Negative = value < 0;
    d.Digits = buffer[0];
    d.Digits.append(buffer + 2, kExtendedDigits - 1);
    // Skips the first digit, the point, 17 digits and the 'e'. The last + 1 moves the point in
    // front of the first digit, so e+02 for 123.45 becomes Exponent 3.
    d.Exponent = std::atoi(buffer + 2 + kExtendedDigits - 1 + 1) + 1;
    // Exponent + decimals counts whole digits plus places: 1234.5678 with precision 15 and 2
    // decimals keeps min(15, 4 + 2) = 6 digits, 1234.57.
    roundToDigits(d, std::min(precision, d.Exponent + decimals));
    return d;
}

DecimalDigits currencyToDecimal(Currency value, int decimals) {
    DecimalDigits d;
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude no
    // int64_t can hold.
    uint64_t magnitude = value.Value < 0 ? 0 - uint64_t(value.Value) : uint64_t(value.Value);
    if (magnitude == 0) return d;
    d.Negative = value.Value < 0;
    d.Digits = std::to_string(magnitude);
    // The raw value counts ten-thousandths: 1.5 is 15000, five digits, so Exponent is 1 and the
    // digits shrink to "15".
    d.Exponent = int(d.Digits.size()) - 4;
    roundToDigits(d, d.Exponent + decimals);
    return d;
}

// --- the standard float formats ------------------------------------------------------------

AnsiString exponentText(int exponent, bool alwaysSign, int minDigits) {
    AnsiString text = std::to_string(std::abs(exponent));
    if (int(text.size()) < minDigits) text.insert(0, size_t(minDigits) - text.size(), '0');
    if (exponent < 0) return "-" + text;
    return alwaysSign ? "+" + text : text;
}

AnsiString signText(const DecimalDigits& d) {
    return d.Negative ? "-" : "";
}

AnsiString generalText(const DecimalDigits& d, int precision, int exponentDigits) {
    if (d.IsZero()) return "0";
    const char sep = FormatSettings().DecimalSeparator;
    AnsiString out = signText(d);
    // With precision 15, 1E14 (Exponent 15) is still written out and 1E15 (Exponent 16) becomes
    // "1E15". At the small end 0.0001 has Exponent -3 and stays, while 0.00001 becomes "1E-5".
    if (d.Exponent > precision || d.Exponent < -3) {
        out += d.Digits[0];
        if (d.Digits.size() > 1) out += sep + d.Digits.substr(1);
        return out + "E" + exponentText(d.Exponent - 1, false, exponentDigits);
    }
    // Below 1, -Exponent zeros stand between the separator and the first digit: one for 0.05.
    if (d.Exponent <= 0) return out + "0" + sep + AnsiString(size_t(-d.Exponent), '0') + d.Digits;
    for (int i = 0; i < d.Exponent; ++i)
        out += d.DigitAt(i);
    if (int(d.Digits.size()) > d.Exponent) out += sep + d.Digits.substr(size_t(d.Exponent));
    return out;
}

AnsiString exponentFormText(const DecimalDigits& d, int precision, int exponentDigits) {
    AnsiString out = signText(d);
    out += d.DigitAt(0);
    if (precision > 1) {
        out += FormatSettings().DecimalSeparator;
        for (int i = 1; i < precision; ++i)
            out += d.DigitAt(i);
    }
    // Zero is held with Exponent 0, so without the test it would print with an exponent of -1.
    return out + "E" + exponentText(d.IsZero() ? 0 : d.Exponent - 1, true, exponentDigits);
}

// Whole part with optional thousand separators, then `decimals` places; no sign.
AnsiString fixedDigits(const DecimalDigits& d, int decimals, bool thousands) {
    const TFormatSettings& fs = FormatSettings();
    AnsiString out;
    int whole = std::max(d.Exponent, 1);
    for (int i = 0; i < whole; ++i) {
        // With Exponent 0 or less, DigitAt(0) is a decimal digit, so the units place must be a
        // literal '0'.
        out += d.Exponent > 0 ? d.DigitAt(i) : '0';
        // Power of ten of the digit just written: 1234567 gets separators after places 6 and 3,
        // and none after the units.
        int place = whole - 1 - i;
        if (thousands && place > 0 && place % 3 == 0) out += fs.ThousandSeparator;
    }
    if (decimals > 0) {
        out += fs.DecimalSeparator;
        for (int i = 0; i < decimals; ++i)
            out += d.DigitAt(d.Exponent + i);
    }
    return out;
}

// The currency formats as the settings number them: '$' stands for the currency string, '1'
// for the amount.
constexpr const char* kPositiveCurrencyForms[4] = {"$1", "1$", "$ 1", "1 $"};
constexpr const char* kNegativeCurrencyForms[16] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                                    "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                                    "$ -1", "1- $", "($ 1)", "(1 $)"};

// The amount comes without a sign because the negative forms carry their own minus or parentheses.
AnsiString currencyText(const AnsiString& amount, bool negative) {
    const TFormatSettings& fs = FormatSettings();
    // A setting beyond the table uses the last form, which keeps the index inside the array.
    std::string_view form = negative ? kNegativeCurrencyForms[std::min<int>(fs.NegCurrFormat, 15)]
                                     : kPositiveCurrencyForms[std::min<int>(fs.CurrencyFormat, 3)];
    AnsiString out;
    for (char c : form)
        out += c == '$' ? fs.CurrencyString : c == '1' ? amount : AnsiString(1, c);
    return out;
}

AnsiString specialValueText(double value) {
    // NaN compares false with everything, so testing it later would report it as INF.
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

AnsiString decimalToText(const DecimalDigits& d, TFloatFormat format, int precision, int digits) {
    switch (format) {
    case ffExponent:
        // For the exponent and general forms `digits` is the minimum width of the exponent, not a
        // number of decimals.
        return exponentFormText(d, precision, std::clamp(digits, 0, 4));
    case ffFixed:
        return signText(d) + fixedDigits(d, digits, false);
    case ffNumber:
        return signText(d) + fixedDigits(d, digits, true);
    case ffCurrency:
        return currencyText(fixedDigits(d, digits, true), d.Negative);
    default:
        return generalText(d, precision, std::clamp(digits, 0, 4));
    }
}

AnsiString floatToText(double value, TFloatFormat format, int precision, int digits) {
    if (!std::isfinite(value)) return specialValueText(value);
    precision = std::clamp(precision, 1, kDoubleDigits);
    if (format == ffGeneral || format == ffExponent)
        return decimalToText(floatToDecimal(value, precision, kNoDecimalLimit), format, precision, digits);
    digits = std::clamp(digits, 0, kExtendedDigits);
    DecimalDigits d = floatToDecimal(value, precision, digits);
    // With precision 3, 123456 comes out as "1.23E5". Rounding can lead here too: 999.6 with
    // precision 3 and no decimals becomes 1000, Exponent 4.
    if (d.Exponent > precision) // more whole digits than the precision holds
        return generalText(floatToDecimal(value, precision, kNoDecimalLimit), precision, 0);
    return decimalToText(d, format, precision, digits);
}

// --- pattern formatting ------------------------------------------------------------------------

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// Offset just past the quoted text starting at `i` (the closing quote, or the end).
size_t skipQuoted(std::string_view s, size_t i) {
    // Just the same kind of quote closes the text, so a double-quoted part may hold single quotes.
    size_t close = s.find(s[i], i + 1);
    return close == std::string_view::npos ? s.size() : close + 1;
}

// The text between the quote at `start` and the closing quote before `end` (or the end).
std::string_view quotedText(std::string_view s, size_t start, size_t end) {
    // The first test stops a lone quote at the end of the pattern from counting as its own closing
    // quote.
    bool closed = end > start + 1 && s[end - 1] == s[start];
    return s.substr(start + 1, end - start - 1 - (closed ? 1 : 0));
}

bool isExponentMark(std::string_view s, size_t i) {
    return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

// At most three sections; a ';' inside quotes is text.
std::vector<std::string_view> splitSections(std::string_view format) {
    std::vector<std::string_view> sections;
    size_t start = 0, i = 0;
    while (i < format.size()) {
        if (isQuote(format[i])) {
            i = skipQuoted(format, i);
        } else if (format[i] == ';') {
            sections.push_back(format.substr(start, i - start));
            start = ++i;
            // Whatever follows the third ';' is ignored.
            if (sections.size() == 3) return sections;
        } else {
            i += size_t(CharLengthAt(format, i));
        }
    }
    // Even an empty format yields one (empty) section, so formatDecimal can rely on sections[0].
    sections.push_back(format.substr(start));
    return sections;
}

// What a section's placeholders ask for.
struct SectionLayout {
    int DigitCount = 0;                              // '0' and '#' placeholders
    int DecimalIndex = -1;                           // placeholders before the decimal point
    int FirstZero = std::numeric_limits<int>::max(); // first '0', from where whole digits are forced
    int LastZero = 0;                                // one past the last '0', up to where decimals are forced
    bool Thousands = false;
    bool Scientific = false;
};

// "#,##0.00#" gives DigitCount 7, DecimalIndex 4, FirstZero 3 and LastZero 6: the units and two
// decimals are forced, a third decimal is allowed.
SectionLayout scanSection(std::string_view s) {
    SectionLayout l;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (isQuote(c)) {
            i = skipQuoted(s, i);
            continue;
        }
        if (c == '0' || c == '#') {
            if (c == '0') {
                l.FirstZero = std::min(l.FirstZero, l.DigitCount);
                l.LastZero = l.DigitCount + 1;
            }
            ++l.DigitCount;
        } else if (c == '.' && l.DecimalIndex < 0) {
            l.DecimalIndex = l.DigitCount;
        } else if (c == ',') {
            // Position does not matter: a ',' anywhere outside quotes turns on grouping by three
            // for the whole section.
            l.Thousands = true;
        } else if (isExponentMark(s, i)) {
            l.Scientific = true;
            i += 2;
            // These zeros set the exponent's width and must not count as digit placeholders.
            // PatternWriter::exponent skips the same run, which keeps both scans in step.
            while (i < s.size() && s[i] == '0')
                ++i;
            continue;
        }
        i += size_t(CharLengthAt(s, i));
    }
    if (l.DecimalIndex < 0) l.DecimalIndex = l.DigitCount;
    return l;
}

// Writes a section with the digits placed by position: placeholder i stands for the power of ten
// DecimalIndex-1-i; whole digits beyond the placeholders go in front of the first one; the
// decimal separator is written only when a decimal digit follows it.
class PatternWriter {
  public:
    // FWhole is the number of digits before the decimal point. In scientific form it is the number
    // of whole placeholders, and the exponent makes up the difference: 1234 in "0.00E+00" has
    // FWhole 1 and gives 1.23E+03.
    PatternWriter(const SectionLayout& layout, const DecimalDigits& d)
        : FLayout(layout), FDigits(d), FWhole(layout.Scientific ? layout.DecimalIndex : d.Exponent) {
        int significantDecimals = int(d.Digits.size()) - FWhole;
        // Shows as many decimals as the digits need, but no fewer than the forced places and no
        // more than the placeholders: in "0.0##", 1.25 shows two and 1 shows one.
        FDecimalsShown = std::min(layout.DigitCount - layout.DecimalIndex,
                                  std::max(layout.LastZero - layout.DecimalIndex, significantDecimals));
    }

    AnsiString Write(std::string_view section, bool minus) {
        FOut = minus ? "-" : "";
        size_t i = 0;
        while (i < section.size()) {
            char c = section[i];
            if (isQuote(c)) {
                size_t end = skipQuoted(section, i);
                FOut.append(quotedText(section, i, end));
                i = end;
            } else if (c == '0' || c == '#') {
                placeholder();
                ++i;
            } else if (isExponentMark(section, i)) {
                i = exponent(section, i);
            } else if (c == '.' || c == ',') {
                // Dropped here, because placeholder() and wholeDigit() write the separators where
                // the digits call for them.
                ++i;
            } else {
                size_t len = size_t(CharLengthAt(section, i));
                FOut.append(section.substr(i, len));
                i += len;
            }
        }
        return FOut;
    }

  private:
    void placeholder() {
        int place = FLayout.DecimalIndex - 1 - FIndex;
        // The first placeholder also takes the whole digits that have none of their own: 12345 in
        // "0.00" writes 1234 here, then 5 in the units place.
        if (FIndex == 0)
            for (int p = FWhole - 1; p > place; --p)
                wholeDigit(p);
        if (place >= 0) {
            // A '#' above the value's first digit writes nothing unless a '0' came before it: 5 is
            // "005" in "0##" but "5" in "###".
            if (place < FWhole || FIndex >= FLayout.FirstZero) wholeDigit(place);
        } else if (-place <= FDecimalsShown) {
            // Written together with the tenths digit, so 3 in "0.##" is "3" with no separator left
            // hanging.
            if (place == -1) FOut += FormatSettings().DecimalSeparator;
            FOut += FDigits.DigitAt(FWhole - 1 - place);
        }
        ++FIndex;
    }

    void wholeDigit(int place) {
        FOut += place < FWhole ? FDigits.DigitAt(FWhole - 1 - place) : '0';
        // Tied to a written digit, so skipped '#' places leave no separator: 12 is "12" in "#,##0"
        // but "0,012" in "0,000".
        if (FLayout.Thousands && place > 0 && place % 3 == 0) FOut += FormatSettings().ThousandSeparator;
    }

    size_t exponent(std::string_view section, size_t i) {
        // The mantissa has DecimalIndex digits before the point, so the exponent drops by that
        // many: 1234 in "00.0E+0" is 12.3E+2.
        int value = FDigits.IsZero() ? 0 : FDigits.Exponent - FLayout.DecimalIndex;
        FOut += section[i];
        bool alwaysSign = section[i + 1] == '+';
        i += 2;
        int zeros = 0;
        while (i < section.size() && section[i] == '0') {
            ++zeros;
            ++i;
        }
        FOut += exponentText(value, alwaysSign, std::min(zeros, 4));
        return i;
    }

    // Layout and digits are held by reference and must outlive the writer.
    const SectionLayout& FLayout;
    const DecimalDigits& FDigits;
    int FWhole;
    int FDecimalsShown;
    // Placeholders met so far; it is not reset, so one writer serves one section.
    int FIndex = 0;
    AnsiString FOut;
};

DecimalDigits roundForLayout(const SectionLayout& l, const DecimalDigits& exact) {
    // A copy, because the caller still needs the unrounded sign to spot a negative value that
    // became zero.
    DecimalDigits d = exact;
    // Scientific sections keep one significant digit per placeholder, and a carry moves into the
    // exponent: 9.996 in "0.00E+00" becomes 1.00E+01.
    if (l.Scientific)
        roundToDigits(d, l.DigitCount);
    else
        roundToDigits(d, std::min(kExtendedDigits, d.Exponent + l.DigitCount - l.DecimalIndex));
    return d;
}

// An empty section counts as missing, so with "0.00;;" negative and zero values use the first one.
bool hasSection(const std::vector<std::string_view>& sections, size_t index) {
    return index < sections.size() && !sections[index].empty();
}

// Pattern formatting over an exact digit string (18 digits of a float, or a currency's digits);
// `general` gives the fallback text for an empty pattern or a value too large for one.
template <class General>
AnsiString formatDecimal(std::string_view format, const DecimalDigits& exact, General general) {
    std::vector<std::string_view> sections = splitSections(format);
    size_t index = exact.IsZero() ? 2 : exact.Negative ? 1 : 0;
    if (!hasSection(sections, index)) index = 0;
    if (sections[index].empty()) return general();
    SectionLayout layout = scanSection(sections[index]);
    DecimalDigits d = roundForLayout(layout, exact);
    // Tested after rounding; an Exponent above 18 means 1E18 or more.
    if (!layout.Scientific && d.Exponent > kExtendedDigits) return general();
    // The section follows the value before rounding, but a negative value that rounds to zero
    // is shown as zero rather than "-0".
    if (d.IsZero() && exact.Negative) {
        // -0.001 in "0.00;(0.00)" starts in the second section, rounds to zero and ends as "0.00".
        // The layout is scanned again because it must match the section being written.
        index = hasSection(sections, 2) ? 2 : 0;
        layout = scanSection(sections[index]);
    }
    // A minus is added just when a negative value uses the first section; a negative section shows
    // the sign itself, so -5 is "(5.00)" in "0.00;(0.00)".
    return PatternWriter(layout, d).Write(sections[index], d.Negative && index == 0);
}

// --- parsing -----------------------------------------------------------------------------

std::string_view trimBlanks(std::string_view s) {
    // Strips spaces only; a tab makes the number invalid later.
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

size_t skipDigits(std::string_view s, size_t i) {
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    return i;
}

// The number text with '.' as separator in the form [sign]digits[sep digits][E[sign]digits],
// or an empty string when the text has another form.
std::string plainNumberText(std::string_view text, char decimalSeparator) {
    std::string_view s = trimBlanks(text);
    std::string out;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
    size_t digitsStart = i;
    i = skipDigits(s, i);
    size_t wholeDigits = i - digitsStart;
    out.append(s.substr(digitsStart, i - digitsStart));
    size_t decimals = 0;
    if (i < s.size() && s[i] == decimalSeparator) {
        size_t start = ++i;
        i = skipDigits(s, i);
        decimals = i - start;
        out += '.';
        out.append(s.substr(start, decimals));
    }
    // One digit on either side of the separator is enough: "5." and ".5" pass, "-" and "." do not.
    if (wholeDigits + decimals == 0) return {};
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        out += s[i++];
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
        size_t start = i;
        i = skipDigits(s, i);
        if (i == start) return {};
        out.append(s.substr(start, i - start));
    }
    // Any leftover character, such as a thousand separator, rejects the whole text.
    return i == s.size() ? out : std::string();
}

// The power of ten of the first significant digit of a plain number text (0 for "5", -1 for
// ".5"); the exponent saturates, so any length of exponent digits is safe.
long long leadingPowerOfTen(std::string_view plain) {
    size_t i = plain.find_first_of("Ee");
    std::string_view mantissa = plain.substr(0, i);
    long long exponent = 0;
    if (i != std::string_view::npos) {
        const bool negative = plain[++i] == '-';
        if (plain[i] == '+' || plain[i] == '-') ++i;
        for (; i < plain.size(); ++i)
            exponent = std::min(exponent * 10 + (plain[i] - '0'), 1000000000LL);
        if (negative) exponent = -exponent;
    }
    const auto point = static_cast<long long>(std::min(mantissa.find('.'), mantissa.size()));
    // Needs a non-zero digit in the mantissa. For "0.0005E3" point is 1 and first is 5, so the
    // result is 3 + 1 - 5 = -1, the power of 0.5.
    const auto first = static_cast<long long>(mantissa.find_first_of("123456789"));
    // A digit before the point stands for 10^(point - first - 1), one after it for 10^(point - first).
    return exponent + point - first - (first < point ? 1 : 0);
}

// Beyond the double range in either direction the text is no valid value (as when it exceeded
// the class library's extended range); tiny magnitudes become zero.
bool parseDouble(std::string_view text, double& value) {
    std::string plain = plainNumberText(text, FormatSettings().DecimalSeparator);
    if (plain.empty()) return false;
    const char* last = plain.data() + plain.size();
    // from_chars reads a "-" but no "+".
    auto [end, ec] = std::from_chars(plain.data() + (plain[0] == '+' ? 1 : 0), last, value);
    // from_chars uses one code for overflow and underflow, so the leading power decides: "1E400"
    // gives 400 and fails, "1E-400" gives -400 and becomes 0.
    if (ec == std::errc::result_out_of_range) {
        const size_t sign = plain[0] == '+' || plain[0] == '-' ? 1 : 0;
        if (leadingPowerOfTen(std::string_view(plain).substr(sign)) >= 0) return false;
        value = 0;
        return true;
    }
    return ec == std::errc() && end == last;
}

[[noreturn]] void invalidFloat(std::string_view text) {
    throw EConvertError(KXRtlText(rtltext::NotFloat, {AnsiString(text)}));
}

[[noreturn]] void invalidInteger(std::string_view text) {
    throw EConvertError(KXRtlText(rtltext::NotInteger, {AnsiString(text)}));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Magnitude of the digits in `s`, false when empty, not digits or beyond 64 bits.
bool parseMagnitude(std::string_view s, int base, uint64_t& magnitude) {
    magnitude = 0;
    if (s.empty()) return false;
    for (char c : s) {
        int digit = hexDigit(c);
        if (digit < 0 || digit >= base) return false;
        // Tested before multiplying, as the product would wrap silently: 18446744073709551615
        // passes, and one more fails at its last digit.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - uint64_t(digit)) / uint64_t(base))
            return false;
        magnitude = magnitude * uint64_t(base) + uint64_t(digit);
    }
    return true;
}

struct ParsedInteger {
    bool Negative = false;
    bool Hex = false;
    uint64_t Magnitude = 0;
};

bool parseInteger(std::string_view text, ParsedInteger& p) {
    std::string_view s = trimBlanks(text);
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        p.Negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // The sign is read before the prefix, so "-$10" is -16. A prefix with nothing after it fails
    // in parseMagnitude.
    if (!s.empty() && s[0] == '$') {
        p.Hex = true;
        s.remove_prefix(1);
    } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        p.Hex = true;
        s.remove_prefix(2);
    }
    return parseMagnitude(s, p.Hex ? 16 : 10, p.Magnitude);
}

// Hexadecimal text may spell the two's complement of a negative value ("$FFFFFFFF" is -1 for
// a 32-bit integer); decimal text must fit the signed range.
bool integerInRange(const ParsedInteger& p, int bits, int64_t& value) {
    const uint64_t signedMax = (uint64_t(1) << (bits - 1)) - 1;
    // Shifting a 64-bit value by 64 is undefined, so the full width is a separate case.
    const uint64_t unsignedMax = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    uint64_t m = p.Magnitude;
    // The negative side reaches one further: with 32 bits "-2147483648" passes and "2147483648"
    // does not, while "$80000000" passes and wraps to -2147483648.
    if (m > unsignedMax || (m > signedMax + (p.Negative ? 1 : 0) && !p.Hex)) return false;
    // Two's complement wrap in the requested width.
    uint64_t bitsValue = p.Negative ? 0 - m : m;
    value = bits == 64 ? int64_t(bitsValue) : int64_t(int32_t(uint32_t(bitsValue)));
    return true;
}

bool tryInteger(std::string_view text, int bits, int64_t& value) {
    ParsedInteger p;
    return parseInteger(text, p) && integerInRange(p, bits, value);
}

} // namespace

// --- integers ------------------------------------------------------------------------------

AnsiString IntToStr(int64_t value) {
    return std::to_string(value);
}

AnsiString IntToHex(int64_t value, int digits) {
    char buffer[32];
    // Shows the 64-bit two's complement, so -1 gives sixteen F digits even when `digits` is
    // smaller.
    std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(value));
    AnsiString text = buffer;
    if (int(text.size()) < digits) text.insert(0, size_t(digits) - text.size(), '0');
    return text;
}

int StrToInt(std::string_view text) {
    int value = 0;
    if (!TryStrToInt(text, value)) invalidInteger(text);
    return value;
}

int64_t StrToInt64(std::string_view text) {
    int64_t value = 0;
    if (!TryStrToInt64(text, value)) invalidInteger(text);
    return value;
}

int StrToIntDef(std::string_view text, int defaultValue) {
    int value = 0;
    // A number outside the 32-bit range yields the default just as malformed text does.
    return TryStrToInt(text, value) ? value : defaultValue;
}

bool TryStrToInt(std::string_view text, int& value) {
    int64_t wide = 0;
    if (!tryInteger(text, 32, wide)) return false;
    value = int(wide);
    return true;
}

bool TryStrToInt64(std::string_view text, int64_t& value) {
    return tryInteger(text, 64, value);
}

// --- floats --------------------------------------------------------------------------------

AnsiString FloatToStr(double value) {
    // Fifteen digits hide the binary remainder, so 0.1 prints as "0.1".
    return floatToText(value, ffGeneral, kDoubleDigits, 0);
}

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    return floatToText(value, format, precision, digits);
}

AnsiString FormatFloat(std::string_view format, double value) {
    if (!std::isfinite(value)) return specialValueText(value);
    // Rounding starts from 18 digits of the stored double: 2.675 is held as 2.67499999999999982,
    // so "0.00" gives 2.67.
    return formatDecimal(format, floatToDecimal(value, kExtendedDigits, kNoDecimalLimit),
                         [value] { return FloatToStr(value); });
}

AnsiString FormatCurr(std::string_view format, Currency value) {
    // Four decimals are all a currency has, so nothing is lost before the pattern applies: 2.675
    // is exactly 26750 and "0.00" gives 2.68, unlike FormatFloat.
    return formatDecimal(format, currencyToDecimal(value, 4), [value] { return CurrToStr(value); });
}

AnsiString CurrToStr(Currency value) {
    return CurrToStrF(value, ffGeneral, 0);
}

AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits) {
    if (format == ffGeneral || format == ffExponent)
        return decimalToText(currencyToDecimal(value, 4), format, kCurrencyDigits, digits);
    digits = std::clamp(digits, 0, 4);
    return decimalToText(currencyToDecimal(value, digits), format, kCurrencyDigits, digits);
}

double StrToFloat(std::string_view text) {
    double value = 0;
    if (!TryStrToFloat(text, value)) invalidFloat(text);
    return value;
}

bool TryStrToFloat(std::string_view text, double& value) {
    // Parsing into a local leaves the caller's value untouched on failure.
    double parsed = 0;
    if (!parseDouble(text, parsed)) return false;
    value = parsed;
    return true;
}

double StrToFloatDef(std::string_view text, double defaultValue) {
    double value = 0;
    return TryStrToFloat(text, value) ? value : defaultValue;
}

Currency StrToCurr(std::string_view text) {
    Currency value;
    if (!TryStrToCurr(text, value)) invalidFloat(text);
    return value;
}

bool TryStrToCurr(std::string_view text, Currency& value) {
    std::string plain = plainNumberText(text, FormatSettings().DecimalSeparator);
    if (plain.empty()) return false;
    const char* first = plain.data() + (plain[0] == '+' ? 1 : 0);
    long double amount = 0;
    auto [end, ec] = std::from_chars(first, plain.data() + plain.size(), amount);
    if (ec != std::errc() || end != plain.data() + plain.size()) return false;
    long double scaled = amount * 10000.0L;
    // Must come before the cast, because converting an out-of-range floating value to int64_t is
    // undefined.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18L) return false;
    // Digits past the fourth decimal are rounded: 1.23456 scales to 12345.6 and is stored as
    // 12346. In the default rounding mode an exact half goes to the even raw value, not away from
    // zero as in roundToDigits.
    value = Currency::FromRaw(static_cast<int64_t>(std::nearbyintl(scaled)));
    return true;
}
