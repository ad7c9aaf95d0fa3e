/*
 * Resolves published properties through run-time type information, looked up by name and limited
 * to the type kinds an operation accepts. A property of a kind outside that set is treated like a
 * missing one, and the caller gets false. A null object takes the same way out.
 */
#include "core/base/prop_access.h"

#include "platform/rtl/typinfo.h"

namespace {

constexpr TTypeKinds OrdinalKinds = SetMember(tkInteger) | SetMember(tkChar) | SetMember(tkWChar) |
                                    SetMember(tkEnumeration) | SetMember(tkSet);
constexpr TTypeKinds ReadableKinds = OrdinalKinds | SetMember(tkFloat) | SetMember(tkString) |
                                     SetMember(tkLString) | SetMember(tkWString) | SetMember(tkVariant) |
                                     SetMember(tkInt64) | SetMember(tkDynArray) | SetMember(tkClass) |
                                     SetMember(tkMethod);
constexpr TTypeKinds WritableKinds = ReadableKinds & ~SetMember(tkClass) & ~SetMember(tkMethod);

// A non-null result also proves the object non-null, so callers dereference it only after checking
// the property.
const TPropInfo* PropertyOf(const TObject* object, std::string_view name, TTypeKinds kinds) {
    return object ? GetPropInfo(*object, name, kinds) : nullptr;
}

} // namespace

bool KXHasProperty(const TObject* object, std::string_view name) {
    return PropertyOf(object, name, tkAny) != nullptr;
}

// An unsigned ordinal beyond the signed 32-bit range wraps: 4294967295 comes out as -1. `value`
// stays untouched when the result is false.
bool KXGetPropValue(TObject* object, std::string_view name, Variant& value) {
    const TPropInfo* prop = PropertyOf(object, name, ReadableKinds);
    if (!prop) return false;
    // Ordinals travel as plain 32-bit integers, Booleans and unsigned types included, so that
    // scripts and expressions see the same numbers the stored layouts hold.
    if (InSet(OrdinalKinds, prop->PropType->Kind))
        value = Variant(static_cast<int32_t>(GetOrdProp(*object, *prop)));
    else
        value = GetPropValue(*object, *prop, false);
    return true;
}

bool KXSetPropValue(TObject* object, std::string_view name, const Variant& value) {
    const TPropInfo* prop = PropertyOf(object, name, WritableKinds);
    if (!prop) return false;
    SetPropValue(*object, *prop, value);
    return true;
}

// For "Font.Name" the first pass looks up "Font", moves `object` to the object it holds and erases
// five characters, leaving "Name". The last part is not looked up, so true does not say that it
// exists.
bool KXResolvePropPath(TObject*& object, AnsiString& name) {
    for (size_t dot = name.find('.'); dot != AnsiString::npos; dot = name.find('.')) {
        const TPropInfo* prop = PropertyOf(object, std::string_view(name).substr(0, dot), SetMember(tkClass));
        TObject* next = prop ? GetObjectProp(*object, *prop) : nullptr;
        if (!next) return false;
        object = next;
        name.erase(0, dot + 1);
    }
    return object != nullptr;
}
