#pragma once
// The class library's Currency: a 64-bit integer counting ten-thousandths.
#include <compare>
#include <cstdint>

struct Currency {
    int64_t Value = 0;  // amount × 10000

    static constexpr Currency FromRaw(int64_t raw) { return Currency{raw}; }
    // Rounds to the nearest ten-thousandth, ties to even; raises EOverflow outside the range.
    static Currency FromDouble(double amount);
    double ToDouble() const { return double(Value) / 10000.0; }

    friend constexpr bool operator==(Currency a, Currency b) { return a.Value == b.Value; }
    friend constexpr auto operator<=>(Currency a, Currency b) { return a.Value <=> b.Value; }
};
