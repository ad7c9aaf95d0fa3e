/*
 * Encodes text in one fixed Code 128 set and never switches sets on the way. The text becomes a
 * list of symbol values, from the start symbol to the check symbol; the stop is added after that,
 * and each value is then looked up in the width table. A character outside the set raises an
 * exception and no partial symbol is returned.
 */
#include "addins/barcode/code128.h"

#include "platform/rtl/exceptions.h"
#include "core/base/resource_manager.h"
#include "platform/rtl/number_format.h"

#include <array>

namespace {

// Element widths of the 106 symbols and the stop, from the symbology's table.
constexpr std::array<const char*, 107> Patterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// The start symbols of sets A, B and C are 103, 104 and 105, so the enum's position is added to
// StartA.
constexpr int Fnc1 = 102, StartA = 103, Stop = 106;

// Control characters follow the printable ones: 'A' (65) gives 33, a tab (9) gives 73.
int SetAValue(unsigned char c) {
    if (c < 32) return c + 64;
    if (c < 96) return c - 32;
    throw Exception(Format(KXLoadText(48318), {"A", int(c)}));
}

int SetBValue(unsigned char c) {
    if (c >= 32 && c < 128) return c - 32;
    throw Exception(Format(KXLoadText(48318), {"B", int(c)}));
}

// "123" is padded to "0123" and gives 1 and 23. The padding makes the count even, so digits[i + 1]
// exists.
void AppendDigitPairs(std::vector<int>& values, const AnsiString& text) {
    AnsiString digits = text.size() % 2 ? "0" + text : text;
    for (char c : digits)
        if (c < '0' || c > '9') throw Exception(KXLoadText(48319));
    for (size_t i = 0; i < digits.size(); i += 2)
        values.push_back((digits[i] - '0') * 10 + digits[i + 1] - '0');
}

} // namespace

std::vector<int> KXCode128Values(const AnsiString& text, TCode128Set set, bool gs1) {
    std::vector<int> values{StartA + int(set)};
    if (gs1) values.push_back(Fnc1);
    if (set == TCode128Set::C)
        AppendDigitPairs(values, text);
    else
        for (unsigned char c : text)
            values.push_back(set == TCode128Set::A ? SetAValue(c) : SetBValue(c));
    // The start symbol counts once and each later symbol by its position, FNC1 included. "12" in
    // set C gives 105 + 1 x 12 = 117, and 117 % 103 = 14.
    int sum = values[0];
    for (size_t i = 1; i < values.size(); ++i)
        sum += int(i) * values[i];
    values.push_back(sum % 103);
    return values;
}

std::vector<int> KXCode128Modules(const AnsiString& text, TCode128Set set, bool gs1) {
    std::vector<int> modules;
    std::vector<int> values = KXCode128Values(text, set, gs1);
    // Added after the check symbol is worked out, as the stop is not part of the sum.
    values.push_back(Stop);
    for (int value : values)
        for (const char* p = Patterns[size_t(value)]; *p; ++p)
            modules.push_back(*p - '0');
    return modules;
}
