#pragma once
// Run-time type information of published properties. Each class describes its published
// properties once, in a table built in its source file (PropertyTableBuilder below) and hung on
// its class descriptor; the stream readers by name, the object inspector and the script binding
// all read and write properties through this one description.
//
// Types are named: each TTypeInfo is one object compared by address, so TColor is not Integer
// and TCaption is not String even though they hold the same values.
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/rtl_texts.h"
#include "platform/rtl/variant.h"

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// Pascal sets of up to 32 members are bit masks: member n is bit n.
template <class E> constexpr uint32_t SetMember(E member) {
    return uint32_t(1) << static_cast<unsigned>(member);
}
template <class E> constexpr bool InSet(uint32_t set, E member) {
    return (set & SetMember(member)) != 0;
}

enum TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray
};
using TTypeKinds = uint32_t; // a set of TTypeKind
constexpr TTypeKinds tkAny = SetMember(tkDynArray + 1) - 1;
constexpr TTypeKinds tkMethods = SetMember(tkMethod);
constexpr TTypeKinds tkProperties = tkAny & ~tkMethods & ~SetMember(tkUnknown);

enum TOrdType { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };
enum TMethodKind { mkProcedure, mkFunction };
enum TParamFlag { pfVar, pfConst, pfArray, pfAddress, pfReference, pfOut };
using TParamFlags = uint32_t; // a set of TParamFlag

// One parameter of an event type.
struct TParamInfo {
    TParamFlags Flags = 0;
    AnsiString ParamName;
    AnsiString TypeName;
};

// A named type. Which fields mean something depends on the kind.
struct TTypeInfo {
    TTypeKind Kind = tkUnknown;
    AnsiString Name;
    // Ordinal kinds (integer, char, wide char, enumeration) and Int64: the range. An unsigned
    // 32-bit type (otULong) has MaxValue 4294967295.
    TOrdType OrdType = otSLong;
    int64_t MinValue = 0;
    int64_t MaxValue = 0;
    std::vector<AnsiString> NameList;      // enumerations: the names of 0..MaxValue
    const TTypeInfo* CompType = nullptr;   // sets: the element type, an ordinal within 0..31
    TFloatType FloatType = ftDouble;       // floats
    const TClassInfo* ClassType = nullptr; // classes
    const TTypeInfo* ElType = nullptr;     // dynamic arrays: the element type
    TMethodKind MethodKind = mkProcedure;  // methods (event types)
    std::vector<TParamInfo> ParamList;
    AnsiString ResultType; // functions only
};

// Building type descriptions. Each result is meant to be kept in one static object (a
// function-local static), whose address is then the type's identity.
TTypeInfo OrdinalTypeInfo(AnsiString name, TOrdType ordType, int64_t minValue, int64_t maxValue,
                          TTypeKind kind = tkInteger);
TTypeInfo EnumTypeInfo(AnsiString name, std::vector<AnsiString> names);
TTypeInfo SetTypeInfo(AnsiString name, const TTypeInfo& elementType);
TTypeInfo FloatTypeInfo(AnsiString name, TFloatType floatType);
TTypeInfo StringTypeInfo(AnsiString name, TTypeKind kind = tkLString); // tkString, tkLString, tkWString
TTypeInfo DynArrayTypeInfo(AnsiString name, const TTypeInfo& elementType);
TTypeInfo MethodTypeInfo(AnsiString name, std::vector<TParamInfo> params, AnsiString resultType = {});
// The one type description of a class, made on first request.
const TTypeInfo& ClassTypeInfo(const TClassInfo& aClass);

// The standard types that published properties use.
namespace TypeInfo {
const TTypeInfo& Integer();
const TTypeInfo& Cardinal();
const TTypeInfo& Boolean();
const TTypeInfo& Char();
const TTypeInfo& Double();
const TTypeInfo& Single();
const TTypeInfo& Extended();
const TTypeInfo& Currency();
const TTypeInfo& TDateTime();
const TTypeInfo& TDate();
const TTypeInfo& TTime();
const TTypeInfo& String();
const TTypeInfo& WideString();
const TTypeInfo& Variant();
const TTypeInfo& Int64();
const TTypeInfo& TColor();
const TTypeInfo& TCursor();
const TTypeInfo& TFontCharset();
const TTypeInfo& TFontName();
const TTypeInfo& TCaption();
const TTypeInfo& TComponentName();
const TTypeInfo& TModalResult();
const TTypeInfo& TShortCut();
const TTypeInfo& TTabOrder();
const TTypeInfo& TImeName();
const TTypeInfo& TNotifyEvent();
} // namespace TypeInfo

// --- published properties --------------------------------------------------------------------

constexpr int32_t NoDefault = INT32_MIN;

struct TPropInfo {
    // Value kinds carry their value as a Variant: ordinal kinds (integer, char, enumeration,
    // set) their ordinal, floats a number, strings text, dynamic arrays a Variant array.
    struct ValueAccess {
        std::function<Variant(TObject&)> Get;
        std::function<void(TObject&, const Variant&)> Set; // empty: read-only
    };
    struct ObjectAccess {
        std::function<TObject*(TObject&)> Get;
        std::function<void(TObject&, TObject*)> Set;
    };
    // An event's value is its callable (the std::function of its type) held in a std::any;
    // an empty std::any is no handler.
    struct MethodAccess {
        std::function<std::any(TObject&)> Get;
        std::function<void(TObject&, const std::any&)> Set;
    };

    AnsiString Name;
    const TTypeInfo* PropType = nullptr;
    std::variant<ValueAccess, ObjectAccess, MethodAccess> Access;
    int32_t Default = NoDefault;              // ordinal kinds: the value a writer may leave out
    std::function<bool(TObject&)> StoredProc; // empty: always stored

    bool Writable() const;
};

struct TPropTable {
    std::vector<TPropInfo> Props;
};

using TPropList = std::vector<const TPropInfo*>;

// Published properties of a class and its ancestors whose kinds are in `kinds`; a property a
// descendant declares again replaces its ancestor's. Sorted by name ignoring case, or
// ancestors' properties first in declaration order.
TPropList GetPropList(const TClassInfo& aClass, TTypeKinds kinds = tkAny, bool sortList = true);
TPropList GetPropList(const TObject& instance, TTypeKinds kinds = tkAny, bool sortList = true);
// By name ignoring case; null when there is no such property or its kind is not in `kinds`.
const TPropInfo* GetPropInfo(const TClassInfo& aClass, std::string_view propName, TTypeKinds kinds = tkAny);
const TPropInfo* GetPropInfo(const TObject& instance, std::string_view propName, TTypeKinds kinds = tkAny);
// Raises EPropertyError "Property <name> does not exist".
const TPropInfo& FindPropInfo(const TObject& instance, std::string_view propName);
bool IsPublishedProp(const TClassInfo& aClass, std::string_view propName);
bool IsPublishedProp(const TObject& instance, std::string_view propName);
bool IsStoredProp(TObject& instance, const TPropInfo& propInfo);

// Typed access. Each accessor takes the kinds named beside it and raises EPropertyConvertError
// (rtltext::PropertyBadType) for others; writing a read-only property raises EPropertyError
// (rtltext::PropertyReadOnly). The overloads by name raise EPropertyError when the
// property does not exist.

// Integer, char, wide char, enumeration, set. Writing checks the type's range (a set: its
// element type's members) and raises ERangeError (rtltext::RangeCheck).
int64_t GetOrdProp(TObject& instance, const TPropInfo& propInfo);
int64_t GetOrdProp(TObject& instance, std::string_view propName);
void SetOrdProp(TObject& instance, const TPropInfo& propInfo, int64_t value);
void SetOrdProp(TObject& instance, std::string_view propName, int64_t value);
// Float.
double GetFloatProp(TObject& instance, const TPropInfo& propInfo);
double GetFloatProp(TObject& instance, std::string_view propName);
void SetFloatProp(TObject& instance, const TPropInfo& propInfo, double value);
void SetFloatProp(TObject& instance, std::string_view propName, double value);
// Short, long and wide strings (wide ones converted from and to code page 936).
AnsiString GetStrProp(TObject& instance, const TPropInfo& propInfo);
AnsiString GetStrProp(TObject& instance, std::string_view propName);
void SetStrProp(TObject& instance, const TPropInfo& propInfo, const AnsiString& value);
void SetStrProp(TObject& instance, std::string_view propName, const AnsiString& value);
// Int64.
int64_t GetInt64Prop(TObject& instance, const TPropInfo& propInfo);
int64_t GetInt64Prop(TObject& instance, std::string_view propName);
void SetInt64Prop(TObject& instance, const TPropInfo& propInfo, int64_t value);
void SetInt64Prop(TObject& instance, std::string_view propName, int64_t value);
// Variant.
Variant GetVariantProp(TObject& instance, const TPropInfo& propInfo);
Variant GetVariantProp(TObject& instance, std::string_view propName);
void SetVariantProp(TObject& instance, const TPropInfo& propInfo, const Variant& value);
void SetVariantProp(TObject& instance, std::string_view propName, const Variant& value);
// Class. A value that is not an instance of the property's class raises EPropertyError
// (rtltext::PropertyBadValue).
TObject* GetObjectProp(TObject& instance, const TPropInfo& propInfo);
TObject* GetObjectProp(TObject& instance, std::string_view propName);
void SetObjectProp(TObject& instance, const TPropInfo& propInfo, TObject* value);
void SetObjectProp(TObject& instance, std::string_view propName, TObject* value);
// Method. A handler of another type than the event's raises EPropertyError
// (rtltext::PropertyBadValue).
std::any GetMethodProp(TObject& instance, const TPropInfo& propInfo);
std::any GetMethodProp(TObject& instance, std::string_view propName);
void SetMethodProp(TObject& instance, const TPropInfo& propInfo, const std::any& value);
void SetMethodProp(TObject& instance, std::string_view propName, const std::any& value);

// Any kind as a Variant. Reading: ordinals as integers (Boolean as a Boolean), or with
// `preferStrings` enumerations by name and sets as "a,b"; a class as an object Variant; a method
// as the name of its event type. Writing: ordinals and Int64 take the number truncated toward
// zero and check the range; an enumeration also takes a value's name or a Boolean (true is 1);
// a set takes an integer bit mask or the text of its members; a class an object Variant.
// Unknown names raise EPropertyConvertError (rtltext::PropertyBadElement).
Variant GetPropValue(TObject& instance, const TPropInfo& propInfo, bool preferStrings = true);
Variant GetPropValue(TObject& instance, std::string_view propName, bool preferStrings = true);
void SetPropValue(TObject& instance, const TPropInfo& propInfo, const Variant& value);
void SetPropValue(TObject& instance, std::string_view propName, const Variant& value);

// Enumeration names. Boolean values other than 0 read as True. An integer type gives the
// number's text. GetEnumName of a value outside the names is empty; GetEnumValue of an unknown
// name is -1 (names compare ignoring case).
AnsiString GetEnumName(const TTypeInfo& typeInfo, int64_t value);
int GetEnumValue(const TTypeInfo& typeInfo, std::string_view name);
// Set text: member names joined by ",", in brackets when asked. StringToSet reads names
// separated by "," or blanks, with or without the brackets.
AnsiString SetToString(const TTypeInfo& setType, uint32_t value, bool brackets = false);
AnsiString SetToString(const TPropInfo& propInfo, uint32_t value, bool brackets = false);
uint32_t StringToSet(const TTypeInfo& setType, std::string_view value);
uint32_t StringToSet(const TPropInfo& propInfo, std::string_view value);

// --- declaring a class's published properties ------------------------------------------------
//
//   const TPropTable& SampleProperties()
//   {
//       static const TPropTable table = PropertyTableBuilder<TSample>()
//           .Property("Count", TypeInfo::Integer(), &TSample::Count, &TSample::SetCount).Default(0)
//           .Object("Font", &TSample::Font, &TSample::SetFont)
//           .Event("OnClick", TypeInfo::TNotifyEvent(), &TSample::OnClick, &TSample::OnClick)
//           .Build();
//       return table;
//   }
//   KX_DEFINE_CLASS(TSample, TComponent, SampleProperties)
//
// Getters are member functions, data members or callables taking T&; setters the same taking
// T& and the value, or nullptr for a read-only property.

namespace typinfo_detail {

template <class> inline constexpr bool IsVector = false;
template <class E> inline constexpr bool IsVector<std::vector<E>> = true;

template <class T> T& InstanceAs(TObject& instance) {
    if (auto* typed = dynamic_cast<T*>(&instance)) return *typed;
    throw EInvalidCast(KXRtlText(rtltext::InvalidCast));
}

template <class V> Variant ToVariant(const V& value) {
    if constexpr (std::is_same_v<V, Variant>)
        return value;
    else if constexpr (std::is_same_v<V, bool>)
        return Variant(int64_t(value ? 1 : 0));
    else if constexpr (std::is_same_v<V, char>)
        return Variant(int64_t(static_cast<unsigned char>(value)));
    else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
        return Variant(static_cast<int64_t>(value));
    else if constexpr (std::is_floating_point_v<V>)
        return Variant(static_cast<double>(value));
    else if constexpr (std::is_same_v<V, Currency> || std::is_same_v<V, AnsiString>)
        return Variant(value);
    else if constexpr (std::is_same_v<V, std::u16string>)
        return Variant::FromWideString(value);
    else if constexpr (std::is_same_v<V, std::vector<uint8_t>>)
        return Variant::FromBytes(value);
    else {
        static_assert(IsVector<V>, "unsupported published property type");
        std::vector<Variant> elements;
        for (const auto& element : value)
            elements.push_back(ToVariant(element));
        return Variant::FromArray(std::move(elements));
    }
}

// A Variant array's elements; Empty gives no elements.
std::vector<Variant> ArrayElements(const Variant& value);

template <class V> V FromVariant(const Variant& value) {
    if constexpr (std::is_same_v<V, Variant>)
        return value;
    else if constexpr (std::is_same_v<V, bool>)
        return value.AsInt64() != 0;
    else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
        return static_cast<V>(value.AsInt64());
    else if constexpr (std::is_floating_point_v<V>)
        return static_cast<V>(value.AsDouble());
    else if constexpr (std::is_same_v<V, Currency>)
        return value.AsCurrency();
    else if constexpr (std::is_same_v<V, AnsiString>)
        return value.AsString();
    else if constexpr (std::is_same_v<V, std::u16string>)
        return value.AsWideString();
    else {
        static_assert(IsVector<V>, "unsupported published property type");
        V result;
        for (const auto& element : ArrayElements(value))
            result.push_back(FromVariant<typename V::value_type>(element));
        return result;
    }
}

template <class T, class Setter, class V> void Assign(const Setter& setter, T& instance, V&& value) {
    if constexpr (std::is_member_object_pointer_v<Setter>)
        instance.*setter = std::forward<V>(value);
    else
        std::invoke(setter, instance, std::forward<V>(value));
}

template <class T, class Getter> using ValueOf = std::remove_cvref_t<std::invoke_result_t<const Getter&, T&>>;

// Checks that the accessors fit the type's kind and appends the property.
void AddProperty(std::vector<TPropInfo>& props, TPropInfo prop);

} // namespace typinfo_detail

template <class T> class PropertyTableBuilder {
  public:
    // A property of a value kind (not class, not method).
    template <class Getter, class Setter = std::nullptr_t>
    PropertyTableBuilder& Property(const char* name, const TTypeInfo& type, Getter getter,
                                   Setter setter = nullptr) {
        using V = typinfo_detail::ValueOf<T, Getter>;
        TPropInfo::ValueAccess access;
        access.Get = [getter](TObject& o) {
            return typinfo_detail::ToVariant<V>(std::invoke(getter, typinfo_detail::InstanceAs<T>(o)));
        };
        if constexpr (!std::is_null_pointer_v<Setter>)
            access.Set = [setter](TObject& o, const Variant& value) {
                typinfo_detail::Assign(setter, typinfo_detail::InstanceAs<T>(o),
                                       typinfo_detail::FromVariant<V>(value));
            };
        return Add(name, type, std::move(access));
    }

    // A class-typed property; its class is the getter's pointer type.
    template <class Getter, class Setter = std::nullptr_t>
    PropertyTableBuilder& Object(const char* name, Getter getter, Setter setter = nullptr) {
        using P = std::remove_pointer_t<typinfo_detail::ValueOf<T, Getter>>;
        TPropInfo::ObjectAccess access;
        access.Get = [getter](TObject& o) -> TObject* {
            return std::invoke(getter, typinfo_detail::InstanceAs<T>(o));
        };
        if constexpr (!std::is_null_pointer_v<Setter>)
            access.Set = [setter](TObject& o, TObject* value) {
                P* typed = value ? &typinfo_detail::InstanceAs<P>(*value) : nullptr;
                typinfo_detail::Assign(setter, typinfo_detail::InstanceAs<T>(o), typed);
            };
        return Add(name, ClassTypeInfo(P::StaticClassInfo()), std::move(access));
    }

    // An event: the getter returns the handler (a std::function), the setter takes one.
    template <class Getter, class Setter = std::nullptr_t>
    PropertyTableBuilder& Event(const char* name, const TTypeInfo& type, Getter getter,
                                Setter setter = nullptr) {
        using F = typinfo_detail::ValueOf<T, Getter>;
        TPropInfo::MethodAccess access;
        access.Get = [getter](TObject& o) -> std::any {
            const F& handler = std::invoke(getter, typinfo_detail::InstanceAs<T>(o));
            return handler ? std::any(handler) : std::any();
        };
        if constexpr (!std::is_null_pointer_v<Setter>)
            access.Set = [setter](TObject& o, const std::any& value) {
                F handler;
                if (value.has_value()) {
                    const F* typed = std::any_cast<F>(&value);
                    if (!typed) throw EPropertyError(KXRtlText(rtltext::PropertyBadValue));
                    handler = *typed;
                }
                typinfo_detail::Assign(setter, typinfo_detail::InstanceAs<T>(o), std::move(handler));
            };
        return Add(name, type, std::move(access));
    }

    // The last property's default value and whether it is stored (a flag or a predicate on T&).
    PropertyTableBuilder& Default(int32_t value) {
        FProps.back().Default = value;
        return *this;
    }
    template <class Flag> PropertyTableBuilder& Stored(Flag stored) {
        if constexpr (std::is_same_v<Flag, bool>)
            FProps.back().StoredProc = [stored](TObject&) { return stored; };
        else
            FProps.back().StoredProc = [stored](TObject& o) {
                return bool(std::invoke(stored, typinfo_detail::InstanceAs<T>(o)));
            };
        return *this;
    }

    TPropTable Build() const { return TPropTable{FProps}; }

  private:
    std::vector<TPropInfo> FProps;

    template <class Access>
    PropertyTableBuilder& Add(const char* name, const TTypeInfo& type, Access access) {
        TPropInfo prop;
        prop.Name = name;
        prop.PropType = &type;
        prop.Access = std::move(access);
        typinfo_detail::AddProperty(FProps, std::move(prop));
        return *this;
    }
};
