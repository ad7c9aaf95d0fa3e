/*
 * Describes property types at run time, and lists, reads and writes an object's properties through
 * the tables of its class. The builders at the top make TTypeInfo records; a TPropInfo pairs such
 * a record with the accessors of one property. A lookup by name walks from the class up through
 * its ancestors, then the typed getters and setters check the kind, and for ordinals the range,
 * before calling an accessor. GetPropValue and SetPropValue pick among these typed calls by kind
 * and convert to or from Variant. Boolean is recognised by the address of its record, so its
 * properties must point to the shared record, not to a copy.
 */
#include "platform/rtl/typinfo.h"

#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>
#include <cmath>
#include <map>

// --- type descriptions -----------------------------------------------------------------------

namespace {

TTypeInfo PlainTypeInfo(TTypeKind kind, AnsiString name) {
    TTypeInfo type;
    type.Kind = kind;
    type.Name = std::move(name);
    return type;
}

} // namespace

// The bounds given here are what CheckOrdinalRange later enforces on each write through SetOrdProp
// or SetInt64Prop; ordType only describes the storage and is not checked against them.
TTypeInfo OrdinalTypeInfo(AnsiString name, TOrdType ordType, int64_t minValue, int64_t maxValue,
                          TTypeKind kind) {
    TTypeInfo type = PlainTypeInfo(kind, std::move(name));
    type.OrdType = ordType;
    type.MinValue = minValue;
    type.MaxValue = maxValue;
    return type;
}

// Ordinals are positions in names, starting at 0. With 256 names the highest ordinal is 255 and
// still fits a byte; a 257th name moves the type to otUWord. An empty list gives the bounds 0 and
// -1, which no value satisfies.
TTypeInfo EnumTypeInfo(AnsiString name, std::vector<AnsiString> names) {
    const int64_t count = static_cast<int64_t>(names.size());
    TTypeInfo type =
        OrdinalTypeInfo(std::move(name), count <= 256 ? otUByte : otUWord, 0, count - 1, tkEnumeration);
    type.NameList = std::move(names);
    return type;
}

TTypeInfo SetTypeInfo(AnsiString name, const TTypeInfo& elementType) {
    // A set is a 32-bit mask, so its members must be the bits 0..31.
    if (elementType.MinValue < 0 || elementType.MaxValue > 31) throw ERangeError(KXRtlText(rtltext::RangeCheck));
    TTypeInfo type = OrdinalTypeInfo(std::move(name), otULong, 0, 0xFFFFFFFF, tkSet);
    // Only the address is kept, so the element type's record must outlive the set type. SetMask
    // and the name conversions follow this pointer on later calls.
    type.CompType = &elementType;
    return type;
}

TTypeInfo FloatTypeInfo(AnsiString name, TFloatType floatType) {
    TTypeInfo type = PlainTypeInfo(tkFloat, std::move(name));
    type.FloatType = floatType;
    return type;
}

TTypeInfo StringTypeInfo(AnsiString name, TTypeKind kind) {
    return PlainTypeInfo(kind, std::move(name));
}

// Keeps a pointer to elementType, which therefore has to live at least as long as the returned
// record.
TTypeInfo DynArrayTypeInfo(AnsiString name, const TTypeInfo& elementType) {
    TTypeInfo type = PlainTypeInfo(tkDynArray, std::move(name));
    type.ElType = &elementType;
    return type;
}

TTypeInfo MethodTypeInfo(AnsiString name, std::vector<TParamInfo> params, AnsiString resultType) {
    TTypeInfo type = PlainTypeInfo(tkMethod, std::move(name));
    // Must come before resultType is moved into the record below, because the test reads it: an
    // empty result name makes a procedure, any other a function.
    type.MethodKind = resultType.empty() ? mkProcedure : mkFunction;
    type.ParamList = std::move(params);
    type.ResultType = std::move(resultType);
    return type;
}

// Makes the record at the first request for a class and returns the same one afterwards, so two
// callers asking about one class get equal addresses.
const TTypeInfo& ClassTypeInfo(const TClassInfo& aClass) {
    static std::map<const TClassInfo*, TTypeInfo> types; // nodes stay put: addresses are identities
    // try_emplace leaves an existing entry alone, and inserted tells whether the new, still blank
    // record has to be filled in.
    auto [it, inserted] = types.try_emplace(&aClass);
    if (inserted) {
        it->second = PlainTypeInfo(tkClass, aClass.Name);
        it->second.ClassType = &aClass;
    }
    return it->second;
}

namespace TypeInfo {

// Each function builds its record on the first call and hands out that one object from then on.
// This gives the type a stable address, and lets code that runs during static initialization ask
// for a type without depending on the order of source files.
#define KX_STANDARD_TYPE(Function, ...)                                                                      \
    const TTypeInfo& Function() {                                                                            \
        static const TTypeInfo type = __VA_ARGS__;                                                           \
        return type;                                                                                         \
    }

// Types with the same storage still get separate records: Integer and TColor have the same bounds,
// and Double and TDateTime the same float type, but their names and addresses differ. The bounds
// are part of a type's contract; TTabOrder, for example, accepts -1 but not -2.
KX_STANDARD_TYPE(Integer, OrdinalTypeInfo("Integer", otSLong, INT32_MIN, INT32_MAX))
KX_STANDARD_TYPE(Cardinal, OrdinalTypeInfo("Cardinal", otULong, 0, UINT32_MAX))
KX_STANDARD_TYPE(Boolean, EnumTypeInfo("Boolean", {"False", "True"}))
KX_STANDARD_TYPE(Char, OrdinalTypeInfo("Char", otUByte, 0, 255, tkChar))
KX_STANDARD_TYPE(Double, FloatTypeInfo("Double", ftDouble))
KX_STANDARD_TYPE(Single, FloatTypeInfo("Single", ftSingle))
KX_STANDARD_TYPE(Extended, FloatTypeInfo("Extended", ftExtended))
KX_STANDARD_TYPE(Currency, FloatTypeInfo("Currency", ftCurr))
KX_STANDARD_TYPE(TDateTime, FloatTypeInfo("TDateTime", ftDouble))
KX_STANDARD_TYPE(TDate, FloatTypeInfo("TDate", ftDouble))
KX_STANDARD_TYPE(TTime, FloatTypeInfo("TTime", ftDouble))
KX_STANDARD_TYPE(String, StringTypeInfo("String"))
KX_STANDARD_TYPE(WideString, StringTypeInfo("WideString", tkWString))
KX_STANDARD_TYPE(Variant, PlainTypeInfo(tkVariant, "Variant"))
KX_STANDARD_TYPE(Int64, OrdinalTypeInfo("Int64", otSLong, INT64_MIN, INT64_MAX, tkInt64))
KX_STANDARD_TYPE(TColor, OrdinalTypeInfo("TColor", otSLong, INT32_MIN, INT32_MAX))
KX_STANDARD_TYPE(TCursor, OrdinalTypeInfo("TCursor", otSWord, -32768, 32767))
KX_STANDARD_TYPE(TFontCharset, OrdinalTypeInfo("TFontCharset", otUByte, 0, 255))
KX_STANDARD_TYPE(TFontName, StringTypeInfo("TFontName"))
KX_STANDARD_TYPE(TCaption, StringTypeInfo("TCaption"))
KX_STANDARD_TYPE(TComponentName, StringTypeInfo("TComponentName"))
KX_STANDARD_TYPE(TModalResult, OrdinalTypeInfo("TModalResult", otSLong, INT32_MIN, INT32_MAX))
KX_STANDARD_TYPE(TShortCut, OrdinalTypeInfo("TShortCut", otUWord, 0, 65535))
KX_STANDARD_TYPE(TTabOrder, OrdinalTypeInfo("TTabOrder", otSWord, -1, 32767))
KX_STANDARD_TYPE(TImeName, StringTypeInfo("TImeName"))
KX_STANDARD_TYPE(TNotifyEvent, MethodTypeInfo("TNotifyEvent", {{0, "Sender", "TObject"}}))

#undef KX_STANDARD_TYPE

} // namespace TypeInfo

// --- property tables -------------------------------------------------------------------------

namespace {

// tkInt64 is left out, so GetOrdProp and SetOrdProp refuse an Int64 property; GetInt64Prop and
// SetInt64Prop serve those.
constexpr TTypeKinds OrdinalKinds = SetMember(tkInteger) | SetMember(tkChar) | SetMember(tkWChar) |
                                    SetMember(tkEnumeration) | SetMember(tkSet);
constexpr TTypeKinds StringKinds = SetMember(tkString) | SetMember(tkLString) | SetMember(tkWString);
// The kinds whose values travel as a Variant. Classes and methods are missing because they have
// access forms of their own, see KindsOf.
constexpr TTypeKinds ValueKinds = OrdinalKinds | StringKinds | SetMember(tkFloat) | SetMember(tkVariant) |
                                  SetMember(tkInt64) | SetMember(tkDynArray);

// Being noreturn, it can end the default branch of GetPropValue, which has no value to return
// there.
[[noreturn]] void InvalidPropertyType(const TPropInfo& propInfo) {
    throw EPropertyConvertError(KXRtlText(rtltext::PropertyBadType, {AnsiString(propInfo.PropType->Name)}));
}

[[noreturn]] void RangeError() {
    throw ERangeError(KXRtlText(rtltext::RangeCheck));
}

// The kinds each way of access serves.
TTypeKinds KindsOf(const TPropInfo& propInfo) {
    // The answer depends only on which alternative Access holds. AddProperty compares it with the
    // declared type, and what is neither value nor object access counts as method access.
    if (std::holds_alternative<TPropInfo::ValueAccess>(propInfo.Access)) return ValueKinds;
    if (std::holds_alternative<TPropInfo::ObjectAccess>(propInfo.Access)) return SetMember(tkClass);
    return SetMember(tkMethod);
}

} // namespace

// A property is read-only when its Set accessor is empty, whichever form of access it has.
bool TPropInfo::Writable() const {
    return std::visit([](const auto& access) { return bool(access.Set); }, Access);
}

// Turns an array Variant into a list of element Variants. An empty Variant counts as an array
// without elements, while any other value that is not an array raises EVariantError.
std::vector<Variant> typinfo_detail::ArrayElements(const Variant& value) {
    if (value.IsEmpty()) return {};
    if (!value.IsArray()) throw EVariantError(KXRtlText(rtltext::VariantBadConversion));
    // The mask strips the flag bits from the type code and leaves the element type. Byte arrays
    // are read through Bytes and widened one by one to int Variants, so the bytes 1, 255 become
    // the integers 1 and 255.
    if ((value.VarType() & varTypeMask) != varByte) return value.Elements();
    std::vector<Variant> elements;
    for (uint8_t byte : value.Bytes())
        elements.emplace_back(int(byte));
    return elements;
}

void typinfo_detail::AddProperty(std::vector<TPropInfo>& props, TPropInfo prop) {
    // Rejecting a mismatch between type and access at registration is what lets AccessOf call
    // std::get after checking the kind alone.
    if (!InSet(KindsOf(prop), prop.PropType->Kind)) InvalidPropertyType(prop);
    props.push_back(std::move(prop));
}

// Merges the tables of the class and its ancestors into one list of pointers to their entries.
// Unsorted, the list runs from the root class down, each class in table order.
TPropList GetPropList(const TClassInfo& aClass, TTypeKinds kinds, bool sortList) {
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = &aClass; c; c = c->Parent)
        chain.push_back(c);
    TPropList list;
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        if (!(*c)->Properties) continue;
        for (const TPropInfo& prop : (*c)->Properties().Props) {
            auto same =
                std::find_if(list.begin(), list.end(), [&](auto* p) { return SameText(p->Name, prop.Name); });
            // A redeclared property replaces its ancestor's entry but keeps that entry's place. If
            // the base lists A, B and the descendant A, C, the result is the descendant's A, then
            // B, then C.
            if (same != list.end())
                *same = &prop;
            else
                list.push_back(&prop);
        }
    }
    // Filtering waits until the merge is done. Done earlier, a redeclaration of an unwanted kind
    // would be dropped and the ancestor's entry it hides would show up instead.
    std::erase_if(list, [kinds](auto* p) { return !InSet(kinds, p->PropType->Kind); });
    if (sortList)
        std::stable_sort(list.begin(), list.end(),
                         [](auto* a, auto* b) { return CompareText(a->Name, b->Name) < 0; });
    return list;
}

TPropList GetPropList(const TObject& instance, TTypeKinds kinds, bool sortList) {
    return GetPropList(instance.ClassInfo(), kinds, sortList);
}

// Searches from the class itself upward, so the nearest declaration wins, which agrees with the
// replacement rule in GetPropList. Names are compared without regard to case.
const TPropInfo* GetPropInfo(const TClassInfo& aClass, std::string_view propName, TTypeKinds kinds) {
    for (const TClassInfo* c = &aClass; c; c = c->Parent) {
        if (!c->Properties) continue;
        // The first entry with the name settles the search. If its kind is not wanted the result
        // is null, even when an ancestor declares the same name with a wanted kind.
        for (const TPropInfo& prop : c->Properties().Props)
            if (SameText(prop.Name, propName)) return InSet(kinds, prop.PropType->Kind) ? &prop : nullptr;
    }
    return nullptr;
}

const TPropInfo* GetPropInfo(const TObject& instance, std::string_view propName, TTypeKinds kinds) {
    return GetPropInfo(instance.ClassInfo(), propName, kinds);
}

// The raising form of the lookup: callers get a reference and need no null test, and an unknown
// name ends in EPropertyError. All the by-name accessors below go through it.
const TPropInfo& FindPropInfo(const TObject& instance, std::string_view propName) {
    if (const TPropInfo* prop = GetPropInfo(instance, propName)) return *prop;
    throw EPropertyError(KXRtlText(rtltext::PropertyMissing, {AnsiString(propName)}));
}

bool IsPublishedProp(const TClassInfo& aClass, std::string_view propName) {
    return GetPropInfo(aClass, propName) != nullptr;
}

bool IsPublishedProp(const TObject& instance, std::string_view propName) {
    return GetPropInfo(instance, propName) != nullptr;
}

bool IsStoredProp(TObject& instance, const TPropInfo& propInfo) {
    // A property without a StoredProc counts as stored; otherwise the procedure decides for this
    // instance.
    return !propInfo.StoredProc || propInfo.StoredProc(instance);
}

// --- typed access ----------------------------------------------------------------------------

namespace {

// Callers must pass only kinds that belong to the Access they ask for. Given that, the kind check
// also guarantees the alternative, and std::get does not throw for a property registered through
// AddProperty.
template <class Access> const Access& AccessOf(const TPropInfo& propInfo, TTypeKinds kinds) {
    if (!InSet(kinds, propInfo.PropType->Kind)) InvalidPropertyType(propInfo);
    return std::get<Access>(propInfo.Access);
}

// The kind is checked before writability, so a read-only property of the wrong kind raises
// EPropertyConvertError, not the read-only EPropertyError.
template <class Access> const Access& WriterOf(const TPropInfo& propInfo, TTypeKinds kinds) {
    const Access& access = AccessOf<Access>(propInfo, kinds);
    if (!access.Set) throw EPropertyError(KXRtlText(rtltext::PropertyReadOnly));
    return access;
}

Variant ReadValue(TObject& instance, const TPropInfo& propInfo, TTypeKinds kinds) {
    return AccessOf<TPropInfo::ValueAccess>(propInfo, kinds).Get(instance);
}

void WriteValue(TObject& instance, const TPropInfo& propInfo, TTypeKinds kinds, const Variant& value) {
    WriterOf<TPropInfo::ValueAccess>(propInfo, kinds).Set(instance, value);
}

// The bits of the members a set type can hold.
uint32_t SetMask(const TTypeInfo& setType) {
    // For elements 0..2 the loop sets bits 0, 1 and 2 and gives 7. SetTypeInfo admits only bounds
    // within 0..31, which keeps the shift inside the 32-bit mask.
    uint32_t mask = 0;
    for (int64_t member = setType.CompType->MinValue; member <= setType.CompType->MaxValue; ++member)
        mask |= uint32_t(1) << member;
    return mask;
}

void CheckOrdinalRange(const TTypeInfo& type, int64_t value) {
    if (value < type.MinValue || value > type.MaxValue) RangeError();
    // The bounds test above has already limited a set to 0..0xFFFFFFFF, so this cast loses
    // nothing. With elements 0..2 the mask is 7: the value 5 passes, while 8 has a bit outside it
    // and raises.
    if (type.Kind == tkSet && (static_cast<uint32_t>(value) & ~SetMask(type)) != 0) RangeError();
}

// A number truncated toward zero; integers pass whole, so that large Int64 values stay exact.
int64_t Truncated(const Variant& value) {
    if (value.IsOrdinal()) return value.AsInt64();
    const double number = std::trunc(value.AsDouble());
    // The upper bound is exclusive because 2^63 is one more than the largest int64_t. The test is
    // written as a negation so that NaN, for which both comparisons are false, raises too instead
    // of reaching the cast. A value such as -2.7 arrives here as -2.
    if (!(number >= -0x1p63 && number < 0x1p63)) RangeError();
    return static_cast<int64_t>(number);
}

// A char property takes a one-character text as that character's code.
int64_t CharValue(const TTypeInfo& type, const Variant& value) {
    if (!value.IsString()) return Truncated(value);
    if (type.Kind == tkWChar) {
        const std::u16string text = value.AsWideString();
        // The length counts UTF-16 units, so a character that needs a surrogate pair has size 2
        // and is refused, as is an empty text.
        if (text.size() != 1) RangeError();
        return text[0];
    }
    const AnsiString text = value.AsString();
    if (text.size() != 1) RangeError();
    // Without the cast a byte above 127 would turn negative where char is signed: 0xE9 would give
    // -23 instead of 233 and fail the 0..255 range.
    return static_cast<unsigned char>(text[0]);
}

// Accepts a member name, a Boolean or a number. An unknown name raises here, while a number
// outside the enumeration is left for SetOrdProp to reject.
int64_t EnumValue(const TTypeInfo& type, const Variant& value) {
    if (value.IsString()) {
        const AnsiString name = value.AsString();
        const int ordinal = GetEnumValue(type, name);
        if (ordinal < 0) throw EPropertyConvertError(KXRtlText(rtltext::PropertyBadElement, {name}));
        return ordinal;
    }
    // True becomes exactly 1, the ordinal of the second name, without relying on how a Boolean
    // Variant converts to an integer.
    if (value.VarType() == varBoolean) return value.AsBoolean() ? 1 : 0;
    return Truncated(value);
}

uint32_t SetValue(const TTypeInfo& type, const Variant& value) {
    // Sets and whole numbers are taken as the bit mask itself. The cast keeps the low 32 bits, so
    // -1 becomes 0xFFFFFFFF, and SetOrdProp then tests the bits against the element type.
    // Everything else, a Boolean included, is read as a list of member names.
    if (value.IsSet() || (value.IsOrdinal() && value.VarType() != varBoolean))
        return static_cast<uint32_t>(value.AsInt64());
    return StringToSet(type, VarToStr(value));
}

// The names of an enumeration; a type whose minimum is negative is a Boolean of another size.
const std::vector<AnsiString>& EnumNames(const TTypeInfo& type) {
    // Such a type has no use for its own NameList; GetEnumName folds its values to 0 or 1 to match
    // the two Boolean names.
    return type.MinValue < 0 ? TypeInfo::Boolean().NameList : type.NameList;
}

} // namespace

int64_t GetOrdProp(TObject& instance, const TPropInfo& propInfo) {
    return ReadValue(instance, propInfo, OrdinalKinds).AsInt64();
}

// Raises for a wrong kind, a read-only property or a value out of range, in that order, all before
// the object is touched.
void SetOrdProp(TObject& instance, const TPropInfo& propInfo, int64_t value) {
    const auto& access = WriterOf<TPropInfo::ValueAccess>(propInfo, OrdinalKinds);
    CheckOrdinalRange(*propInfo.PropType, value);
    access.Set(instance, Variant(value));
}

double GetFloatProp(TObject& instance, const TPropInfo& propInfo) {
    return ReadValue(instance, propInfo, SetMember(tkFloat)).AsDouble();
}

void SetFloatProp(TObject& instance, const TPropInfo& propInfo, double value) {
    WriteValue(instance, propInfo, SetMember(tkFloat), Variant(value));
}

AnsiString GetStrProp(TObject& instance, const TPropInfo& propInfo) {
    return ReadValue(instance, propInfo, StringKinds).AsString();
}

void SetStrProp(TObject& instance, const TPropInfo& propInfo, const AnsiString& value) {
    WriteValue(instance, propInfo, StringKinds, Variant(value));
}

int64_t GetInt64Prop(TObject& instance, const TPropInfo& propInfo) {
    return ReadValue(instance, propInfo, SetMember(tkInt64)).AsInt64();
}

void SetInt64Prop(TObject& instance, const TPropInfo& propInfo, int64_t value) {
    const auto& access = WriterOf<TPropInfo::ValueAccess>(propInfo, SetMember(tkInt64));
    // For the standard Int64 type the bounds span the whole of int64_t and nothing can fail; the
    // check matters for a type declared with narrower ones.
    CheckOrdinalRange(*propInfo.PropType, value);
    access.Set(instance, Variant(value));
}

Variant GetVariantProp(TObject& instance, const TPropInfo& propInfo) {
    return ReadValue(instance, propInfo, SetMember(tkVariant));
}

void SetVariantProp(TObject& instance, const TPropInfo& propInfo, const Variant& value) {
    WriteValue(instance, propInfo, SetMember(tkVariant), value);
}

TObject* GetObjectProp(TObject& instance, const TPropInfo& propInfo) {
    return AccessOf<TPropInfo::ObjectAccess>(propInfo, SetMember(tkClass)).Get(instance);
}

void SetObjectProp(TObject& instance, const TPropInfo& propInfo, TObject* value) {
    const auto& access = WriterOf<TPropInfo::ObjectAccess>(propInfo, SetMember(tkClass));
    // Null skips the class test and is passed on to the accessor. Any other object must be of the
    // property's declared class or a descendant.
    if (value && !value->InheritsFrom(*propInfo.PropType->ClassType))
        throw EPropertyError(KXRtlText(rtltext::PropertyBadValue));
    access.Set(instance, value);
}

std::any GetMethodProp(TObject& instance, const TPropInfo& propInfo) {
    return AccessOf<TPropInfo::MethodAccess>(propInfo, SetMember(tkMethod)).Get(instance);
}

void SetMethodProp(TObject& instance, const TPropInfo& propInfo, const std::any& value) {
    // The std::any is handed on as it came; only the property's kind is checked here, not the type
    // of the handler inside.
    WriterOf<TPropInfo::MethodAccess>(propInfo, SetMember(tkMethod)).Set(instance, value);
}

// Reads a property of any supported kind as a Variant. preferStrings affects enumerations and sets
// only, which then come back as names instead of numbers.
Variant GetPropValue(TObject& instance, const TPropInfo& propInfo, bool preferStrings) {
    const TTypeInfo& type = *propInfo.PropType;
    switch (type.Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar: {
        const int64_t value = GetOrdProp(instance, propInfo);
        // The unsigned case needs its own branch: 4294967295 put through the int cast would come
        // out as -1.
        return type.OrdType == otULong ? Variant::FromLongWord(static_cast<uint32_t>(value))
                                       : Variant(static_cast<int>(value));
    }
    case tkEnumeration: {
        const int64_t value = GetOrdProp(instance, propInfo);
        if (preferStrings) return Variant(GetEnumName(type, value));
        // Only the shared Boolean record yields a Boolean Variant; other enumerations, including
        // Booleans of another size, yield their ordinal.
        if (&type == &TypeInfo::Boolean()) return Variant(value != 0);
        return Variant(static_cast<int>(value));
    }
    case tkSet: {
        const auto mask = static_cast<uint32_t>(GetOrdProp(instance, propInfo));
        // A mask with bit 31 set turns into a negative int32_t. The cast to uint32_t in SetValue
        // restores the same bits when the number is written back.
        return preferStrings ? Variant(SetToString(type, mask)) : Variant(static_cast<int32_t>(mask));
    }
    case tkFloat:
        return Variant(GetFloatProp(instance, propInfo));
    case tkString:
    case tkLString:
        return Variant(GetStrProp(instance, propInfo));
    case tkWString:
        // Reads the wide text directly, since GetStrProp would pass it through an AnsiString.
        return Variant::FromWideString(ReadValue(instance, propInfo, StringKinds).AsWideString());
    case tkVariant:
        return GetVariantProp(instance, propInfo);
    case tkInt64:
        return Variant(GetInt64Prop(instance, propInfo));
    case tkDynArray:
        return ReadValue(instance, propInfo, SetMember(tkDynArray));
    case tkClass:
        return Variant::FromObject(GetObjectProp(instance, propInfo));
    case tkMethod:
        // A method property gives the name of its type, not its handler, which GetMethodProp
        // returns.
        return Variant(type.Name);
    default:
        InvalidPropertyType(propInfo);
    }
}

// Converts the Variant to the property's kind and leaves the remaining checks to the typed
// setters. There is no case for tkMethod, so a method property raises EPropertyConvertError here
// and has to be set through SetMethodProp.
void SetPropValue(TObject& instance, const TPropInfo& propInfo, const Variant& value) {
    const TTypeInfo& type = *propInfo.PropType;
    switch (type.Kind) {
    case tkInteger:
        return SetOrdProp(instance, propInfo, Truncated(value));
    case tkChar:
    case tkWChar:
        return SetOrdProp(instance, propInfo, CharValue(type, value));
    case tkEnumeration:
        return SetOrdProp(instance, propInfo, EnumValue(type, value));
    case tkSet:
        return SetOrdProp(instance, propInfo, SetValue(type, value));
    case tkFloat:
        return SetFloatProp(instance, propInfo, value.AsDouble());
    case tkString:
    case tkLString:
        return SetStrProp(instance, propInfo, VarToStr(value));
    case tkWString: {
        // Empty and Null are written as an empty text and never reach the conversion.
        const std::u16string text = value.IsEmptyOrNull() ? std::u16string() : value.AsWideString();
        return WriteValue(instance, propInfo, StringKinds, Variant::FromWideString(text));
    }
    case tkVariant:
        return SetVariantProp(instance, propInfo, value);
    case tkInt64:
        return SetInt64Prop(instance, propInfo, Truncated(value));
    case tkDynArray:
        return WriteValue(instance, propInfo, SetMember(tkDynArray), value);
    case tkClass:
        // Clearing an object property takes a Variant that holds an object reference; an empty
        // Variant or a number is refused.
        if (!value.IsObject()) throw EPropertyError(KXRtlText(rtltext::PropertyBadValue));
        return SetObjectProp(instance, propInfo, value.AsObject());
    default:
        InvalidPropertyType(propInfo);
    }
}

// --- access by name --------------------------------------------------------------------------

int64_t GetOrdProp(TObject& instance, std::string_view propName) {
    // The overloads by name find the property on the instance's class and forward to the typed
    // form above. Each call repeats the search through the ancestors, so code that uses one
    // property many times can keep the TPropInfo from FindPropInfo.
    return GetOrdProp(instance, FindPropInfo(instance, propName));
}
void SetOrdProp(TObject& instance, std::string_view propName, int64_t value) {
    SetOrdProp(instance, FindPropInfo(instance, propName), value);
}
double GetFloatProp(TObject& instance, std::string_view propName) {
    return GetFloatProp(instance, FindPropInfo(instance, propName));
}
void SetFloatProp(TObject& instance, std::string_view propName, double value) {
    SetFloatProp(instance, FindPropInfo(instance, propName), value);
}
AnsiString GetStrProp(TObject& instance, std::string_view propName) {
    return GetStrProp(instance, FindPropInfo(instance, propName));
}
void SetStrProp(TObject& instance, std::string_view propName, const AnsiString& value) {
    SetStrProp(instance, FindPropInfo(instance, propName), value);
}
int64_t GetInt64Prop(TObject& instance, std::string_view propName) {
    return GetInt64Prop(instance, FindPropInfo(instance, propName));
}
void SetInt64Prop(TObject& instance, std::string_view propName, int64_t value) {
    SetInt64Prop(instance, FindPropInfo(instance, propName), value);
}
Variant GetVariantProp(TObject& instance, std::string_view propName) {
    return GetVariantProp(instance, FindPropInfo(instance, propName));
}
void SetVariantProp(TObject& instance, std::string_view propName, const Variant& value) {
    SetVariantProp(instance, FindPropInfo(instance, propName), value);
}
TObject* GetObjectProp(TObject& instance, std::string_view propName) {
    return GetObjectProp(instance, FindPropInfo(instance, propName));
}
void SetObjectProp(TObject& instance, std::string_view propName, TObject* value) {
    SetObjectProp(instance, FindPropInfo(instance, propName), value);
}
std::any GetMethodProp(TObject& instance, std::string_view propName) {
    return GetMethodProp(instance, FindPropInfo(instance, propName));
}
void SetMethodProp(TObject& instance, std::string_view propName, const std::any& value) {
    SetMethodProp(instance, FindPropInfo(instance, propName), value);
}
Variant GetPropValue(TObject& instance, std::string_view propName, bool preferStrings) {
    return GetPropValue(instance, FindPropInfo(instance, propName), preferStrings);
}
void SetPropValue(TObject& instance, std::string_view propName, const Variant& value) {
    SetPropValue(instance, FindPropInfo(instance, propName), value);
}

// --- enumeration and set names ---------------------------------------------------------------

AnsiString GetEnumName(const TTypeInfo& typeInfo, int64_t value) {
    if (typeInfo.Kind == tkInteger) return IntToStr(value);
    // Any nonzero value reads as True: for a Boolean of another size, -1 becomes 1 and picks the
    // second name.
    if (&typeInfo == &TypeInfo::Boolean() || typeInfo.MinValue < 0) value = value != 0 ? 1 : 0;
    const auto& names = EnumNames(typeInfo);
    // A value without a name gives an empty text and raises nothing, so callers that need a valid
    // member must check for it.
    return value >= 0 && value < static_cast<int64_t>(names.size()) ? names[value] : AnsiString();
}

// The reverse of GetEnumName, ignoring case. For an integer type the text is parsed as a number;
// for the others an unknown name gives -1, which callers turn into an error.
int GetEnumValue(const TTypeInfo& typeInfo, std::string_view name) {
    if (typeInfo.Kind == tkInteger) return StrToInt(name);
    const auto& names = EnumNames(typeInfo);
    for (size_t i = 0; i < names.size(); ++i)
        if (SameText(names[i], name)) return static_cast<int>(i);
    return -1;
}

// Lists the members in ascending bit order, separated by commas without spaces. With the names A,
// B, C the value 5 has bits 0 and 2 and gives A,C, or [A,C] with brackets; 0 gives an empty text
// or [].
AnsiString SetToString(const TTypeInfo& setType, uint32_t value, bool brackets) {
    AnsiString text;
    for (int member = 0; member < 32; ++member) {
        if (!InSet(value, member)) continue;
        if (!text.empty()) text += ',';
        text += GetEnumName(*setType.CompType, member);
    }
    return brackets ? "[" + text + "]" : text;
}

AnsiString SetToString(const TPropInfo& propInfo, uint32_t value, bool brackets) {
    return SetToString(*propInfo.PropType, value, brackets);
}

// Parses the form SetToString writes, with or without brackets, and also accepts spaces between
// names. Repeated names set the same bit again and change nothing.
uint32_t StringToSet(const TTypeInfo& setType, std::string_view value) {
    auto isSeparator = [](char c) { return c == ',' || c == ' ' || c == ']'; };
    size_t pos = value.find_first_not_of("[ ");
    uint32_t result = 0;
    // For an empty text pos is npos and the loop is skipped; for [] it stops at the closing
    // bracket. Both give the empty set. In [A, C] pos starts at 1, takes A, skips the comma and
    // space to 4 and takes C.
    while (pos < value.size() && !isSeparator(value[pos])) {
        size_t end = pos;
        while (end < value.size() && !isSeparator(value[end]))
            ++end;
        const std::string_view name = value.substr(pos, end - pos);
        const int member = GetEnumValue(*setType.CompType, name);
        // The upper limit matters for sets over an integer type, where GetEnumValue returns
        // whatever number the text holds; SetMember needs a bit from 0 to 31.
        if (member < 0 || member > 31)
            throw EPropertyConvertError(KXRtlText(rtltext::PropertyBadElement, {AnsiString(name)}));
        result |= SetMember(member);
        pos = end;
        while (pos < value.size() && isSeparator(value[pos]))
            ++pos;
    }
    return result;
}

uint32_t StringToSet(const TPropInfo& propInfo, std::string_view value) {
    return StringToSet(*propInfo.PropType, value);
}
