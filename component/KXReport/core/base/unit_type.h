#pragma once
// The length units in which published lengths are shown and entered, with the type
// description that lets them be published (the preview's ruler, the designers' options).
#include "platform/rtl/typinfo.h"

// A fixed underlying type: a unit number read from a stream or a script may lie outside the
// four names, and holding it must stay well defined.
enum TKXUnitType : int { kxutScreenPixels, kxutInches, kxutMillimeters, kxutMMThousandths };

namespace TypeInfo {
inline const TTypeInfo& TKXUnitType() {
    static const TTypeInfo info = EnumTypeInfo(
        "TKXUnitType", {"kxutScreenPixels", "kxutInches", "kxutMillimeters", "kxutMMThousandths"});
    return info;
}
} // namespace TypeInfo
