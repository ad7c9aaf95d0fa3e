#pragma once
// Set values in scripts. A set comes as a set Variant (a bit mask, as published set properties
// give it) or as a constructor such as [fsBold, 5..7] or ['a'..'z']. The operators work on
// members, so sets of Byte and of characters reach beyond the mask's 32 members; a result
// stays a mask when either side was one, as a property's set must.
#include "platform/rtl/variant.h"

namespace script {

// A set Variant or a constructor (a plain variant array, not a record).
bool IsSetValue(const Variant& value);

Variant SetUnion(const Variant& a, const Variant& b);        // a + b
Variant SetDifference(const Variant& a, const Variant& b);   // a - b
Variant SetIntersection(const Variant& a, const Variant& b); // a * b
bool SetEquals(const Variant& a, const Variant& b);
bool SetContains(const Variant& outer, const Variant& inner); // inner <= outer

} // namespace script
