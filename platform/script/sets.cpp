/*
 * Turns both forms of set value into ordered sets of ordinals, so that one piece of code serves
 * each operator. MembersOf unpacks an operand. Operate combines two unpacked operands and has
 * ValueOf pack the result as a mask or an array again, while the two comparisons work on the
 * ordinals alone. No state is kept between calls.
 */
#include "platform/rtl/rtl_texts.h"
#include "platform/script/sets.h"

#include "platform/rtl/exceptions.h"
#include "platform/script/adapter.h"
#include "platform/script/interpreter.h"

#include <algorithm>
#include <set>

namespace script {

namespace {

constexpr int kMaskMembers = 32;

struct Members {
    std::set<int64_t> Ordinals;
    bool Chars = false; // every member was written as a character
    bool Mask = false;  // came as a set Variant
};

Members MembersOf(const Variant& value) {
    Members members;
    if (value.IsEmpty()) return members; // a Variant nothing was stored in yet
    if (value.IsSet()) {
        members.Mask = true;
        for (int bit = 0; bit < kMaskMembers; ++bit)
            if ((value.AsSet() >> bit) & 1u) members.Ordinals.insert(bit);
        return members;
    }
    // An empty constructor starts as false, and a single member that is not a character turns the
    // flag off for the whole set.
    members.Chars = !value.Elements().empty();
    for (const Variant& element : value.Elements()) {
        members.Chars = members.Chars && IsCharValue(element);
        members.Ordinals.insert(OrdinalOf(element));
    }
    return members;
}

Variant ValueOf(const std::set<int64_t>& ordinals, bool chars, bool mask) {
    if (mask) {
        uint32_t bits = 0;
        for (int64_t member : ordinals) {
            // Checked before the shift, which is undefined from 32 up. A mask joined with [40]
            // raises this error; intersected with [40] it gives an empty mask, as only the result
            // is tested.
            if (member < 0 || member >= kMaskMembers) throw ERangeError(KXRtlText(rtltext::RangeCheck));
            bits |= 1u << member;
        }
        return Variant::FromSet(bits);
    }
    std::vector<Variant> elements;
    // The ordinals come out ascending and without duplicates, whatever the order in the script.
    for (int64_t member : ordinals)
        elements.push_back(chars ? Variant(AnsiString(1, char(member))) : WholeNumber(member));
    return Variant::FromArray(std::move(elements));
}

template <class Combine> Variant Operate(const Variant& a, const Variant& b, Combine&& combine) {
    const Members x = MembersOf(a);
    const Members y = MembersOf(b);
    std::set<int64_t> result;
    combine(x.Ordinals, y.Ordinals, result);
    // An empty [] says nothing about the kind of its members.
    const bool chars =
        (x.Chars || x.Ordinals.empty()) && (y.Chars || y.Ordinals.empty()) && (x.Chars || y.Chars);
    return ValueOf(result, chars, x.Mask || y.Mask);
}

} // namespace

// Records are variant arrays too, so the type alone cannot tell them from a constructor.
bool IsSetValue(const Variant& value) {
    return value.IsSet() || (value.VarType() == (varArray | varVariant) && !IsRecordValue(value));
}

Variant SetUnion(const Variant& a, const Variant& b) {
    return Operate(a, b, [](const auto& x, const auto& y, auto& out) {
        std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::inserter(out, out.end()));
    });
}

Variant SetDifference(const Variant& a, const Variant& b) {
    return Operate(a, b, [](const auto& x, const auto& y, auto& out) {
        std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::inserter(out, out.end()));
    });
}

Variant SetIntersection(const Variant& a, const Variant& b) {
    return Operate(a, b, [](const auto& x, const auto& y, auto& out) {
        std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::inserter(out, out.end()));
    });
}

bool SetEquals(const Variant& a, const Variant& b) {
    return MembersOf(a).Ordinals == MembersOf(b).Ordinals;
}

// Both ranges must be sorted for std::includes, which std::set ensures. An empty inner set is
// contained in every outer one.
bool SetContains(const Variant& outer, const Variant& inner) {
    const std::set<int64_t> x = MembersOf(outer).Ordinals;
    const std::set<int64_t> y = MembersOf(inner).Ordinals;
    return std::includes(x.begin(), x.end(), y.begin(), y.end());
}

} // namespace script
