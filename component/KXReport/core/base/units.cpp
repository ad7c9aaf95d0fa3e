#include "core/base/units.h"

#include "core/base/application.h"

#include <array>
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

// Drawing converts the same few lengths between screen pixels and thousandths of a millimetre
// again and again (the objects of a page share a handful of positions, widths and heights).
// The two conversions remember answers in slots, each holding an argument and its answer packed
// into one word, so that threads meeting in a slot never see one's argument with another's
// answer. A zero word is the argument 0 with its answer 0.
class PixelSlots {
  public:
    bool Find(int32_t key, int32_t& answer) const {
        const uint64_t word = Slot(key).load(std::memory_order_relaxed);
        if (int32_t(uint32_t(word >> 32)) != key) return false;
        answer = int32_t(uint32_t(word));
        return true;
    }
    void Keep(int32_t key, int32_t answer) {
        Slot(key).store(uint64_t(uint32_t(key)) << 32 | uint32_t(answer), std::memory_order_relaxed);
    }

  private:
    static constexpr int Bits = 10;
    std::atomic<uint64_t>& Slot(int32_t key) const {
        return FSlots[(uint32_t(key) * 2654435761u) >> (32 - Bits)];
    }
    mutable std::array<std::atomic<uint64_t>, size_t(1) << Bits> FSlots{};
};

// Hundredths of a screen pixel of a length in thousandths of a millimetre.
PixelSlots& HundredthsOfPixels() {
    static PixelSlots slots;
    return slots;
}

// Thousandths of a millimetre of a whole number of screen pixels.
PixelSlots& LengthsOfPixels() {
    static PixelSlots slots;
    return slots;
}

double ScreenPixels(int32_t length) {
    int32_t hundredths = 0;
    if (HundredthsOfPixels().Find(length, hundredths)) return double(Extended(hundredths) / 100);
    const Extended rounded = NearestExtended(Extended(length) / 1000 * Factor * ScreenDpi * 100);
    if (std::fabs(rounded) <= Extended(std::numeric_limits<int32_t>::max()))
        HundredthsOfPixels().Keep(length, int32_t(rounded));
    return double(rounded / 100);
}

int32_t FromScreenPixels(double value) {
    const bool whole = value >= std::numeric_limits<int32_t>::min() &&
                       value <= std::numeric_limits<int32_t>::max() && double(int32_t(value)) == value;
    int32_t length = 0;
    if (whole && LengthsOfPixels().Find(int32_t(value), length)) return length;
    length = Nearest(Extended(value) / ScreenDpi / Factor * 1000);
    if (whole) LengthsOfPixels().Keep(int32_t(value), length);
    return length;
}

} // namespace

double KXToUnits(int32_t length, TKXUnitType unit) {
    const Extended v = length;
    switch (unit) {
    case kxutScreenPixels:
        return ScreenPixels(length);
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
        return FromScreenPixels(value);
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
