/*
 * Converts a double to ten-thousandths by way of its shortest decimal text, so that rounding sees
 * the written digits and not the binary fraction. TryFromDouble gathers digits and exponent,
 * scales them in 128 bits and checks the range last; FromDouble turns its failure into an
 * exception.
 */
#include "platform/rtl/currency.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace currency_math {

// `divisor` must be positive, as twice the remainder is compared with it directly. 15 / 10 is a
// tie on an odd 1 and gives 2; 5 / 10 is a tie on 0 and stays 0.
__int128 DivideRoundingEven(__int128 value, __int128 divisor) {
    __int128 quotient = value / divisor;
    const __int128 remainder = value % divisor;
    const __int128 twice = (remainder < 0 ? -remainder : remainder) * 2;
    if (twice > divisor || (twice == divisor && quotient % 2 != 0)) quotient += value < 0 ? -1 : 1;
    return quotient;
}

__int128 PowerOfTen(int exponent) {
    __int128 result = 1;
    while (exponent-- > 0)
        result *= 10;
    return result;
}

bool FitsInt64(__int128 value) {
    return value >= INT64_MIN && value <= INT64_MAX;
}

} // namespace currency_math

bool Currency::TryFromDouble(double amount, int64_t& raw) {
    using namespace currency_math;
    if (!std::isfinite(amount)) return false;
    char text[40];
    const char* end = std::to_chars(text, text + sizeof text, amount, std::chars_format::scientific).ptr;
    __int128 digits = 0;
    int digitCount = 0;
    const char* p = text;
    for (; p < end && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + (*p - '0');
            ++digitCount;
        }
    }
    int exponent = 0;
    // from_chars accepts no plus sign, so it is stepped over.
    std::from_chars(p[1] == '+' ? p + 2 : p + 1, end, exponent);
    // 0.00015 is written 1.5e-04: digits 15, scale -4 - 1 + 4 = -1.
    const int scale = exponent - (digitCount - 1) + 4; // amount × 10^4 = digits × 10^scale
    __int128 scaled = 0;
    if (scale >= 0)
        // Far out of range either way: negated, a bound just past INT64_MAX would still fit.
        scaled = scale > 20 ? __int128(INT64_MAX) * 2 : digits * PowerOfTen(scale);
    else if (scale >= -30)
        scaled = DivideRoundingEven(digits, PowerOfTen(-scale));
    if (amount < 0) scaled = -scaled;
    if (!FitsInt64(scaled)) return false;
    raw = static_cast<int64_t>(scaled);
    return true;
}

Currency Currency::FromDouble(double amount) {
    int64_t raw = 0;
    if (!TryFromDouble(amount, raw)) throw EOverflow(KXRtlText(rtltext::FloatOverflow));
    return Currency{raw};
}
