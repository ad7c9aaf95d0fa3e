#pragma once
// The class library's Currency: a 64-bit integer counting ten-thousandths.
#include <compare>
#include <cstdint>

struct Currency {
    int64_t Value = 0; // amount × 10000

    static constexpr Currency FromRaw(int64_t raw) { return Currency{raw}; }
    // Scales the decimal the number was written as (its shortest round-trip text), so that
    // 0.00005 is an exact tie, and rounds to the nearest ten-thousandth, ties to even. False
    // (and `raw` untouched) outside the Currency range or for infinities and NaN.
    static bool TryFromDouble(double amount, int64_t& raw);
    // The same; raises EOverflow "Floating point overflow" where TryFromDouble fails.
    static Currency FromDouble(double amount);
    double ToDouble() const { return double(Value) / 10000.0; }

    friend constexpr bool operator==(Currency a, Currency b) { return a.Value == b.Value; }
    friend constexpr auto operator<=>(Currency a, Currency b) { return a.Value <=> b.Value; }
};

namespace currency_math {
// The quotient rounded to nearest, ties to even.
__int128 DivideRoundingEven(__int128 value, __int128 divisor);
__int128 PowerOfTen(int exponent);
bool FitsInt64(__int128 value);
} // namespace currency_math
