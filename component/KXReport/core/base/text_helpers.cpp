/*
 * Text utilities without state of their own: they extract numbers from loosely written text, split
 * delimited text, strip quotes and format colours. The tolerant number functions follow the
 * separators in the format settings, while KXIsStrictNumber ignores them. Callers walk a text with
 * KXNextToken by passing the same position variable back in until it turns -1.
 */
#include "core/base/text_helpers.h"

#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_format.h"

#include <regex>

namespace {

// Compares directly instead of using the C library's isdigit, which is undefined for negative char
// values such as the bytes of double-byte characters.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the number begins: a digit, a "-", or a decimal separator directly before a digit (so
// ".5" keeps its point and stays one half).
bool startsNumber(std::string_view s, size_t i) {
    const char separator = FormatSettings().DecimalSeparator;
    return isDigit(s[i]) || s[i] == '-' || (s[i] == separator && i + 1 < s.size() && isDigit(s[i + 1]));
}

} // namespace

// With "," as thousand and "." as decimal separator, "$1,234.50 USD" is cut to "1,234.50" and
// becomes "1234.50". Text without a digit ends up empty.
AnsiString KXCleanNumberText(std::string_view text) {
    AnsiString s = Trim(text);
    // Digits, "-", "." and "," are single bytes that never occur as the second byte of a
    // double-byte character, so cutting byte by byte never splits one.
    size_t first = 0;
    while (first < s.size() && !startsNumber(s, first))
        ++first;
    size_t end = s.size();
    while (end > first && !isDigit(s[end - 1]))
        --end;
    s = s.substr(first, end - first);
    const char separator = FormatSettings().ThousandSeparator;
    std::erase(s, separator);
    return s;
}

// Only the ends are cleaned, so "12 kg 5" keeps its middle, fails to convert and gives 0.
double KXStrToFloat(std::string_view text) {
    double value = 0;
    return TryStrToFloat(KXCleanNumberText(text), value) ? value : 0.0;
}

bool KXIsFloatText(std::string_view) {
    return true;
}

bool KXIsStrictNumber(std::string_view text) {
    // Static, so the pattern is compiled only once. It accepts "5.", ".5" and "1e-3", but not
    // "1,5".
    static const std::regex number(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    return std::regex_match(text.begin(), text.end(), number);
}

AnsiString KXColorToRGBHex(TColor color) {
    const uint32_t rgb = uint32_t(ColorToRGB(color));
    // A TColor holds red in its lowest byte, so $0000FF gives "FF0000".
    return IntToHex(rgb & 0xFF, 2) + IntToHex((rgb >> 8) & 0xFF, 2) + IntToHex((rgb >> 16) & 0xFF, 2);
}

AnsiString KXGetWindowsVersion() {
    return "NT";
}

// Start with position 1. For "a,b" and "," the calls give "a" with position 3, then "b" with
// position -1; a further call returns an empty text.
AnsiString KXNextToken(std::string_view text, std::string_view delimiter, int& position) {
    if (position <= 0) return {};
    if (size_t(position) > text.size()) {
        position = -1;
        return {};
    }
    const size_t start = size_t(position) - 1;
    size_t found;
    size_t skip;
    if (delimiter.size() == 1) {
        found = text.find(delimiter[0], start);
        skip = 1;
    } else {
        const AnsiString word = " " + AnsiUpperCase(delimiter) + " ";
        found = AnsiUpperCase(text).find(word, start);
        skip = word.size();
    }
    if (found == std::string_view::npos) {
        position = -1;
        return AnsiString(text.substr(start));
    }
    // Back to a 1-based position: in "x AND y" the word is found at 1 and is 5 bytes long with its
    // blanks, giving 7, the place of "y".
    position = int(found + skip) + 1;
    return AnsiString(text.substr(start, found - start));
}

// A last piece without its closing character 1 is not a field, so asking for it gives an empty
// text, as does n below 1.
AnsiString KXExtractField(std::string_view text, int n) {
    size_t start = 0;
    for (int field = 1; n >= 1; ++field) {
        size_t end = text.find('\x01', start);
        if (end == std::string_view::npos) return {};
        if (field == n) return AnsiString(text.substr(start, end - start));
        start = end + 1;
    }
    return {};
}

AnsiString KXUnquote(std::string_view text) {
    if (text.size() > 2 && text.front() == '"' && text.back() == '"')
        return AnsiString(text.substr(1, text.size() - 2));
    return AnsiString(text);
}

AnsiString KXRemoveQuotes(std::string_view text) {
    AnsiString s(text);
    std::erase_if(s, [](char c) { return c == '"' || c == '\''; });
    return s;
}
