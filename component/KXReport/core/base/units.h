#pragma once
// Length conversions between the stored unit (thousandths of a millimetre), screen pixels at
// 96 per inch, inches, millimetres and printer dots. Millimetres become inches through the
// single-precision factor 0.03937 rather than 1/25.4, and every rounding is to nearest, ties
// to even, so that stored layouts convert to exactly the pixels they always did.
#include "core/base/unit_type.h"

#include <climits>
#include <cstdint>

class TKXCustomView;

// The millimetre-to-inch factor as the layouts were made with it: 0.03937 in single precision.
constexpr float KXInchesPerMillimetre = 0.03937f;

// A sum or product of stored lengths, worked out in 64 bits, held to the stored integer: a
// damaged layout's values are drawn or clipped, never wrapped.
constexpr int32_t KXClampLength(int64_t value) {
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : int32_t(value);
}

// A stored length in the unit: pixels to two decimals, inches to four, millimetres exactly.
double KXToUnits(int32_t length, TKXUnitType unit);
// A value in the unit as a stored length; 0 for a unit outside the enumeration.
int32_t KXFromUnits(TKXUnitType unit, double value);
// A value in the unit as whole screen pixels, passing through whole thousandths of a
// millimetre and two-decimal pixels on the way.
int32_t KXUnitsToPixels(TKXUnitType unit, double value);
double KXPixelsToUnits(int32_t pixels, TKXUnitType unit);

// Whole dots of a device with `dpi` dots per inch.
int32_t KXToDots(int32_t length, int dpi);
// Dots of a device with `dpi` dots per inch as whole thousandths of a millimetre, handed back
// in single precision.
float KXFromDots(int32_t dots, int dpi);

// Published lengths of an object are shown in the designers' unit while the object's report is
// designing or idle (state 0), and in screen pixels otherwise or without a report. The view unit
// installs the query that answers a view's report state (-1 without a report).
using TKXReportStateQuery = int (*)(const TKXCustomView* view);
void KXSetReportStateQuery(TKXReportStateQuery query);
TKXUnitType KXPublishedUnits(const TKXCustomView* view);
