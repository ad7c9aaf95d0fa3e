#include "core/base/units.h"

#include "core/base/application.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace {

// The arithmetic runs in extended precision with the single-precision factor.
using Extended = long double;
constexpr Extended Factor = KXInchesPerMillimetre;
constexpr Extended ScreenDpi = 96;

// Nearest whole number, ties to even (the default rounding mode); clamped so that absurd
// values stay inside the stored integer instead of overflowing. rint rounds as nearbyint does
// but without saving and restoring the floating-point state, which made it the costliest
// step of drawing an object.
int32_t Nearest(Extended x) {
    const Extended lowest = std::numeric_limits<int32_t>::min();
    const Extended highest = std::numeric_limits<int32_t>::max();
    if (!(x >= lowest)) return std::numeric_limits<int32_t>::min();
    if (x > highest) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::rint(x));
}

Extended NearestExtended(Extended x) {
    return std::rint(x);
}

// Set by every new view, also on the thread of a background build.
std::atomic<TKXReportStateQuery>& StateQuery() {
    static std::atomic<TKXReportStateQuery> query{nullptr};
    return query;
}

} // namespace

double KXToUnits(int32_t length, TKXUnitType unit) {
    const Extended v = length;
    switch (unit) {
    case kxutScreenPixels:
        return double(NearestExtended(v / 1000 * Factor * ScreenDpi * 100) / 100);
    case kxutInches:
        return double(NearestExtended(v / 1000 * Factor * 10000) / 10000);
    case kxutMillimeters:
        return double(v / 1000);
    case kxutMMThousandths:
        return double(v);
    }
    return 0;
}

int32_t KXFromUnits(TKXUnitType unit, double value) {
    const Extended x = value;
    switch (unit) {
    case kxutScreenPixels:
        return Nearest(x / ScreenDpi / Factor * 1000);
    case kxutInches:
        return Nearest(x / Factor * 1000);
    case kxutMillimeters:
        return Nearest(x * 1000);
    case kxutMMThousandths:
        return Nearest(x);
    }
    return 0;
}

int32_t KXUnitsToPixels(TKXUnitType unit, double value) {
    return Nearest(KXToUnits(KXFromUnits(unit, value), kxutScreenPixels));
}

double KXPixelsToUnits(int32_t pixels, TKXUnitType unit) {
    return KXToUnits(KXFromUnits(kxutScreenPixels, pixels), unit);
}

int32_t KXToDots(int32_t length, int dpi) {
    return Nearest(Extended(length) / 1000 * Factor * dpi);
}

float KXFromDots(int32_t dots, int dpi) {
    return float(Nearest(Extended(dots) / dpi / Factor * 1000));
}

void KXSetReportStateQuery(TKXReportStateQuery query) {
    StateQuery().store(query, std::memory_order_relaxed);
}

TKXUnitType KXPublishedUnits(const TKXCustomView* view) {
    const TKXReportStateQuery query = StateQuery().load(std::memory_order_relaxed);
    return view && query && query(view) == 0 ? KXDesignerUnits : kxutScreenPixels;
}
