/*
 * Gives Variant its behaviour: a type code beside a std::variant of a few storage alternatives,
 * with conversions, arrays, arithmetic and comparison built on top. Integers, Booleans, sets and
 * Currency share one 64-bit alternative and the floating kinds share double, so the type code, not
 * the storage, says what a value means. The As... conversions funnel into ToWhole, ToFloat and
 * their siblings, which switch on the code and read the storage through Access. The numeric
 * operators give Null for a Null operand, otherwise reduce both sides to a Num or a WholeOperand
 * and pick the result's kind from those. Comparison first replaces Empty by the other side's zero
 * value, then chooses a way to compare.
 */
#include "platform/rtl/variant.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <iterator>

// The type code decides which vector is in use: Elements for kVariantArray, Bytes for kByteArray,
// the other staying empty. The first item has index LowBound, so three items with LowBound 1 are
// numbered 1 to 3.
struct Variant::ArrayData {
    int LowBound = 0;
    std::vector<Variant> Elements; // a variant array's elements
    std::vector<uint8_t> Bytes;    // a byte array's contents
};

// The storage as the conversions and operators below read it. The type code has been checked
// by the caller, so the alternative is the one the code stores.
struct Variant::Access {
    // Also serves Booleans (0 or 1), set masks and Currency's ten-thousandths. get_if gives null
    // when the alternative differs, so calling an accessor under the wrong type code dereferences
    // null.
    static int64_t Ordinal(const Variant& v) { return *std::get_if<int64_t>(&v.FValue); }
    static double Float(const Variant& v) { return *std::get_if<double>(&v.FValue); }
    static const AnsiString& Text(const Variant& v) { return *std::get_if<AnsiString>(&v.FValue); }
    static const std::u16string& Wide(const Variant& v) { return *std::get_if<std::u16string>(&v.FValue); }
    static TObject* Object(const Variant& v) { return *std::get_if<TObject*>(&v.FValue); }

    // Unlike the accessors above, this one checks the type code itself and raises for a value that
    // is not an array.
    static const ArrayData& Array(const Variant& v) {
        CheckArray(v);
        return std::get_if<ArrayHolder>(&v.FValue)->Get();
    }
    static ArrayData& Array(Variant& v) {
        CheckArray(v);
        return std::get_if<ArrayHolder>(&v.FValue)->Get();
    }

    // Lets the helpers below pair a type code with its storage. Nothing here checks that the two
    // belong together, so the caller must pass the alternative that the accessors expect for that
    // code.
    static Variant Make(TVarType type, Storage value) { return Variant(type, std::move(value)); }

    static bool SameStorage(const Variant& a, const Variant& b);

  private:
    static void CheckArray(const Variant& v);
};

namespace {

using Access = Variant::Access;

// The codes of the two array forms built here. Each is the array flag combined with an element
// type, so IsArray tests the flag while Elements and Bytes compare with the whole code.
constexpr TVarType kVariantArray = varArray | varVariant;
constexpr TVarType kByteArray = varArray | varByte;

const char* const kInvalidCast = rtltext::VariantBadConversion;
const char* const kInvalidOp = rtltext::VariantBadOperation;
const char* const kNotArray = rtltext::VariantNotArray;
const char* const kArrayBounds = rtltext::VariantArrayBounds;
const char* const kBadType = rtltext::VariantBadType;
const char* const kZeroDivide = rtltext::FloatZeroDivide;
const char* const kInvalidFloatOp = rtltext::FloatInvalidOp;
const char* const kDivByZero = rtltext::DivByZero;
const char* const kFloatOverflow = rtltext::FloatOverflow;

[[noreturn]] void RaiseInvalidCast() {
    throw EVariantError(KXRtlText(kInvalidCast));
}
[[noreturn]] void RaiseInvalidOp() {
    throw EVariantError(KXRtlText(kInvalidOp));
}

[[noreturn]] void RaiseCouldNotConvert(TVarType from, TVarType to) {
    throw EVariantError(KXRtlText(rtltext::VariantConvert, {"(" + VarTypeAsText(from) + ")", "(" +
                        VarTypeAsText(to) + ")"}));
}

[[noreturn]] void RaiseOverflow(TVarType from, TVarType to) {
    throw EVariantError(KXRtlText(rtltext::VariantOverflow, {"(" + VarTypeAsText(from) +
                        ")", "(" + VarTypeAsText(to) + ")"}));
}

// Booleans, sets and Currency are left out although they share the int64_t storage: each converts
// by its own rule, so the callers' switches handle them before they ask this.
bool IsIntegerType(TVarType type) {
    switch (type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return true;
    default:
        return false;
    }
}

// Decides between an Integer and an Int64 result, and guards the narrowing in AsInteger.
bool FitsInteger(int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

// --- reading text as a number ------------------------------------------------------------------

// A number read from text: whole numbers stay exact, the rest are floating.
struct TextNumber {
    bool IsWhole = false;
    int64_t Whole = 0;
    double Float = 0;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text without the settings' thousand separators, when each of them stands between two
// digits of the whole part ("1,234.5"); otherwise empty.
AnsiString WithoutThousandSeparators(std::string_view text) {
    const TFormatSettings& settings = FormatSettings();
    // find gives npos when there is no decimal separator, and min turns that into the text's
    // length. In "1,234.5" end is 5, so the comma at 1 passes and the result is "1234.5"; a
    // separator in the decimals fails the i + 1 >= end test.
    const size_t end = std::min(text.find(settings.DecimalSeparator), text.size());
    AnsiString plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != settings.ThousandSeparator) {
            plain += text[i];
            continue;
        }
        // Only the neighbours are checked, not groups of three, so "1,2" becomes "12" while "1,,2"
        // and ",5" give an empty result.
        if (i == 0 || i + 1 >= end || !IsDigit(text[i - 1]) || !IsDigit(text[i + 1])) return {};
    }
    return plain;
}

// Text takes part in numeric work as the class library read it: a whole number, a float with
// the settings' decimal separator, the same with thousand separators (the locale's number
// reader it fell back on took them), or one of the Boolean words (-1 and 0).
bool TryTextToNumber(std::string_view text, TextNumber& number) {
    // The whole-number reading comes first so that a long integer text keeps its exact digits
    // instead of passing through a double.
    if (TryStrToInt64(text, number.Whole)) {
        number.IsWhole = true;
        return true;
    }
    if (TryStrToFloat(text, number.Float)) return true;
    // Once a thousand separator is present this answer is final and the Boolean words are not
    // tried. A text accepted here, such as "1,234", counts as a float, with IsWhole left false.
    if (text.find(FormatSettings().ThousandSeparator) != std::string_view::npos)
        return TryStrToFloat(WithoutThousandSeparators(text), number.Float);
    // The words match ignoring case and surrounding blanks. True becomes -1, the same number that
    // ToWhole gives for a Boolean, so the text and the Boolean convert alike.
    const AnsiString word = Trim(text);
    if (!SameText(word, "True") && !SameText(word, "False")) return false;
    number.IsWhole = true;
    number.Whole = SameText(word, "True") ? -1 : 0;
    return true;
}

// Needs a string Variant: anything other than varString is read as wide text and converted to code
// page 936.
AnsiString AnsiTextOf(const Variant& v) {
    return v.VarType() == varString ? Access::Text(v) : cp936::FromUtf16(Access::Wide(v));
}

// The target type plays no part in the reading; it only names the wanted type in the error.
TextNumber TextToNumber(const Variant& v, TVarType target) {
    TextNumber number;
    if (!TryTextToNumber(AnsiTextOf(v), number)) RaiseCouldNotConvert(v.VarType(), target);
    return number;
}

// --- scaling and rounding ----------------------------------------------------------------------

// Rounds to nearest, ties to even, as the FPU's default mode did.
int64_t RoundFloat(double value, TVarType from, TVarType to) {
    // nearbyint follows the current rounding mode, by default nearest with ties to even, so 2.5
    // gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    // The limits are -2^63 and 2^63, both exact as doubles; INT64_MAX is not, hence the strict
    // upper comparison. Written as a negated test so that a NaN, for which both comparisons are
    // false, raises too instead of reaching the cast.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) RaiseOverflow(from, to);
    return static_cast<int64_t>(rounded);
}

// Currency counts ten-thousandths, so 2.5 is held as 25000 and comes out as 2, and 35000 as 4.
int64_t CurrencyToWhole(int64_t raw) {
    return static_cast<int64_t>(currency_math::DivideRoundingEven(raw, 10000));
}

// --- conversions ---------------------------------------------------------------------------------

// The whole number of a conversion to `target` (named in its errors).
int64_t ToWhole(const Variant& v, TVarType target) {
    const TVarType type = v.VarType();
    switch (type) {
    case varEmpty:
        return 0;
    case varBoolean:
        // True is stored as 1 but converts to -1. AsSet and the comparison of two Booleans read
        // the stored ordinal instead.
        return Access::Ordinal(v) ? -1 : 0;
    case varSet:
        return Access::Ordinal(v);
    case varSingle:
    case varDouble:
    case varDate:
        return RoundFloat(Access::Float(v), type, target);
    case varCurrency:
        return CurrencyToWhole(Access::Ordinal(v));
    case varString:
    case varOleStr: {
        const TextNumber number = TextToNumber(v, target);
        // A text with decimals rounds like a float, so "2.5" gives 2.
        return number.IsWhole ? number.Whole : RoundFloat(number.Float, type, target);
    }
    default:
        if (!IsIntegerType(type)) RaiseInvalidCast();
        return Access::Ordinal(v);
    }
}

// Follows the same cases as ToWhole, but keeps fractions. An Int64 beyond 2^53 may lose its last
// digits here, which is why whole-number work avoids this route.
double ToFloat(const Variant& v, TVarType target) {
    const TVarType type = v.VarType();
    switch (type) {
    case varEmpty:
        return 0;
    case varBoolean:
        return Access::Ordinal(v) ? -1 : 0;
    case varSet:
        return double(Access::Ordinal(v));
    case varSingle:
    case varDouble:
    case varDate:
        return Access::Float(v);
    case varCurrency:
        return Currency::FromRaw(Access::Ordinal(v)).ToDouble();
    case varString:
    case varOleStr: {
        const TextNumber number = TextToNumber(v, target);
        return number.IsWhole ? double(number.Whole) : number.Float;
    }
    default:
        if (!IsIntegerType(type)) RaiseInvalidCast();
        return double(Access::Ordinal(v));
    }
}

int64_t WholeToCurrency(int64_t whole, TVarType from) {
    // The product is formed in 128 bits, where it cannot overflow, and only then tested. The
    // largest whole amount that fits is 922337203685477.
    const __int128 raw = __int128(whole) * 10000;
    if (!currency_math::FitsInt64(raw)) RaiseOverflow(from, varCurrency);
    return static_cast<int64_t>(raw);
}

int64_t FloatToCurrency(double value, TVarType from) {
    int64_t raw = 0;
    if (!Currency::TryFromDouble(value, raw)) RaiseOverflow(from, varCurrency);
    return raw;
}

// Floats and texts go straight to ten-thousandths because a detour through ToWhole would drop the
// decimals: 1.25 has to become 12500, not 10000. Empty, Booleans, sets and integers have no
// decimals and take the default branch, where ToWhole also raises for Null, objects and arrays.
int64_t ToCurrencyRaw(const Variant& v) {
    const TVarType type = v.VarType();
    switch (type) {
    case varCurrency:
        return Access::Ordinal(v);
    case varSingle:
    case varDouble:
    case varDate:
        return FloatToCurrency(Access::Float(v), type);
    case varString:
    case varOleStr: {
        const TextNumber number = TextToNumber(v, varCurrency);
        return number.IsWhole ? WholeToCurrency(number.Whole, type) : FloatToCurrency(number.Float, type);
    }
    default:
        return WholeToCurrency(ToWhole(v, varCurrency), type);
    }
}

TDateTime ToDate(const Variant& v) {
    // Anything but a text is taken as a number of days. A text goes to the date reader instead, so
    // it is not tried as a plain number.
    if (!v.IsString()) return ToFloat(v, varDate);
    TDateTime date = 0;
    if (!TryStrToDateTime(AnsiTextOf(v), date)) RaiseCouldNotConvert(v.VarType(), varDate);
    return date;
}

bool ToBoolean(const Variant& v) {
    switch (v.VarType()) {
    case varCurrency:
        return Access::Ordinal(v) != 0;
    case varSingle:
    case varDouble:
    case varDate:
        return Access::Float(v) != 0;
    case varString:
    case varOleStr: {
        const TextNumber number = TextToNumber(v, varBoolean);
        return number.IsWhole ? number.Whole != 0 : number.Float != 0;
    }
    default:
        return ToWhole(v, varBoolean) != 0;
    }
}

// A member list (an array of ordinals) as a set's bit mask: member n is bit n.
uint32_t MembersToMask(const std::vector<Variant>& members) {
    // Members are combined with OR, so order and duplicates make no difference: 0, 3, 3 gives 1 |
    // 8 = 9. No members give the empty set.
    uint32_t mask = 0;
    for (const Variant& member : members) {
        // Without this test AsInt64 would also accept floats and texts and round them into member
        // numbers.
        if (!member.IsOrdinal()) RaiseInvalidCast();
        const int64_t n = member.AsInt64();
        // The bound also keeps the shift below within the mask's 32 bits.
        if (n < 0 || n > 31) RaiseOverflow(member.VarType(), varSet);
        mask |= uint32_t(1) << n;
    }
    return mask;
}

// A whole-number kind of AsType, range-checked.
Variant ToWholeKind(const Variant& v, TVarType target) {
    struct Range {
        TVarType Type;
        int64_t Low, High;
    };
    static const Range kRanges[] = {{varSmallint, INT16_MIN, INT16_MAX},
                                    {varInteger, INT32_MIN, INT32_MAX},
                                    {varShortInt, INT8_MIN, INT8_MAX},
                                    {varByte, 0, UINT8_MAX},
                                    {varWord, 0, UINT16_MAX},
                                    {varLongWord, 0, UINT32_MAX}};
    // The search result is dereferenced unchecked, so target must be one of the six types in the
    // table. AsType passes just those and handles Int64 itself, which needs no range check.
    const Range& range = *std::find_if(std::begin(kRanges), std::end(kRanges),
                                       [target](const Range& r) { return r.Type == target; });
    const int64_t whole = ToWhole(v, target);
    // The range applies to the rounded value: 254.5 rounds to 254 and fits a Byte, while 255.5
    // rounds to 256 and raises.
    if (whole < range.Low || whole > range.High) RaiseOverflow(v.VarType(), target);
    return Access::Make(target, whole);
}

Variant ToSingle(const Variant& v) {
    const double value = ToFloat(v, varSingle);
    // A finite value too large for float, such as 1e39, raises before the cast. Infinities and NaN
    // are let through, as float can represent them.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) RaiseOverflow(v.VarType(), varSingle);
    return Variant::FromSingle(static_cast<float>(value));
}

// Keeps the highest index within int, which ArrayHighBound relies on. The sum is formed in 64
// bits: with a low bound of INT_MAX one element is accepted and two raise.
void CheckArraySize(size_t size, int lowBound) {
    if (int64_t(lowBound) + int64_t(size) - 1 > INT_MAX) throw EVariantError(KXRtlText(kArrayBounds));
}

} // namespace

// --- storage -----------------------------------------------------------------------------------

Variant::ArrayHolder::ArrayHolder(std::unique_ptr<ArrayData> data) : FData(std::move(data)) {}
// Copies the contents, nested arrays included, so two Variants do not share elements and changing
// one leaves the other alone. The source must still hold its data; a moved-from holder has a null
// pointer.
Variant::ArrayHolder::ArrayHolder(const ArrayHolder& other)
    : FData(std::make_unique<ArrayData>(*other.FData)) {}
Variant::ArrayHolder::ArrayHolder(ArrayHolder&& other) noexcept = default;
// The new copy is complete before the old data is released, so assigning a holder to itself, or
// from one nested in its own array, still reads live data.
Variant::ArrayHolder& Variant::ArrayHolder::operator=(const ArrayHolder& other) {
    FData = std::make_unique<ArrayData>(*other.FData);
    return *this;
}
Variant::ArrayHolder& Variant::ArrayHolder::operator=(ArrayHolder&& other) noexcept = default;
// The special members are defined here, after ArrayData, because destroying a unique_ptr needs the
// complete type.
Variant::ArrayHolder::~ArrayHolder() = default;

void Variant::Access::CheckArray(const Variant& v) {
    if (!v.IsArray()) throw EVariantError(KXRtlText(kNotArray));
}

// Both sides must have the same type code: the alternative held by `a` is looked up in `b` without
// a check. Identical compares the codes first for that reason.
bool Variant::Access::SameStorage(const Variant& a, const Variant& b) {
    return std::visit(
        [&b](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            const T& other = *std::get_if<T>(&b.FValue);
            if constexpr (std::is_same_v<T, ArrayHolder>) {
                // Arrays match by low bound, length and content, with elements compared just as
                // strictly. The form of std::equal with both ends copes with different lengths.
                const ArrayData& x = value.Get();
                const ArrayData& y = other.Get();
                return x.LowBound == y.LowBound && x.Bytes == y.Bytes &&
                       std::equal(x.Elements.begin(), x.Elements.end(), y.Elements.begin(), y.Elements.end(),
                                  [](const Variant& e, const Variant& f) { return e.Identical(f); });
            } else {
                // Plain equality of the stored values: objects match by address, and a NaN does
                // not match even itself.
                return value == other;
            }
        },
        a.FValue);
}

Variant& Variant::AssignCopy(const Variant& other) {
    // Copying first protects a source that lives inside this Variant's own array, and leaves this
    // Variant unchanged if the copy throws.
    Variant copy(other);
    return AssignMove(std::move(copy));
}

Variant& Variant::AssignMove(Variant&& other) noexcept {
    if (this == &other) return *this;
    // Only an array can hold `other`: for any other value, one move of the alternative.
    if (FValue.index() != 6) {
        const TVarType type = other.FType;
        if (AnsiString* text = std::get_if<3>(&other.FValue)) { // the commonest: a text
            // When this Variant already holds a text, the string object is kept and merely
            // assigned to; otherwise the alternative has to be switched.
            if (AnsiString* held = std::get_if<3>(&FValue))
                *held = std::move(*text);
            else
                FValue.emplace<3>(std::move(*text));
        } else {
            FValue = std::move(other.FValue);
        }
        FType = type;
        // The source must not keep its old type code over a moved-from value; for an array that
        // would leave a null pointer behind the code.
        other.Clear();
        return *this;
    }
    // `other` may live inside this Variant's array: take it out before the array goes.
    Storage value = std::move(other.FValue);
    const TVarType type = other.FType;
    // The order matters: the assignment below destroys the old array and possibly `other` with it,
    // so everything needed from `other`, the clearing included, has to happen before that line.
    other.Clear();
    FValue = std::move(value);
    FType = type;
    return *this;
}

// --- construction --------------------------------------------------------------------------------

Variant::Variant(bool value) : FType(varBoolean), FValue(int64_t(value ? 1 : 0)) {}
// Each integer kind is widened to int64_t, and the type code alone remembers its declared width.
Variant::Variant(int value) : FType(varInteger), FValue(int64_t(value)) {}
Variant::Variant(int64_t value) : FType(varInt64), FValue(value) {}
Variant::Variant(double value) : FType(varDouble), FValue(value) {}
Variant::Variant(Currency value) : FType(varCurrency), FValue(value.Value) {}
// A null pointer gives an empty text, not Null or Empty.
Variant::Variant(const char* value)
    : FType(varString), FValue(std::in_place_index<3>, value ? std::string_view(value) : std::string_view()) {}
Variant::Variant(std::string_view value) : FType(varString), FValue(std::in_place_index<3>, value) {}
Variant::Variant(const AnsiString& value) : FType(varString), FValue(std::in_place_index<3>, value) {}
Variant::Variant(AnsiString&& value) : FType(varString), FValue(std::in_place_index<3>, std::move(value)) {}

// Null stores nothing; only its type code marks it. Most conversions raise for it, and arithmetic
// passes it on.
Variant Variant::Null() {
    return Variant(varNull, std::monostate{});
}
Variant Variant::FromSmallint(int16_t value) {
    return Variant(varSmallint, int64_t(value));
}
Variant Variant::FromShortInt(int8_t value) {
    return Variant(varShortInt, int64_t(value));
}
Variant Variant::FromByte(uint8_t value) {
    return Variant(varByte, int64_t(value));
}
Variant Variant::FromWord(uint16_t value) {
    return Variant(varWord, int64_t(value));
}
// Widening from an unsigned type keeps values above 2147483647 positive, up to 4294967295.
Variant Variant::FromLongWord(uint32_t value) {
    return Variant(varLongWord, int64_t(value));
}
// Widening to double is exact, so a Single of 0.1 holds 0.100000001490116..., not the Double 0.1.
// AsString allows for this when it formats.
Variant Variant::FromSingle(float value) {
    return Variant(varSingle, double(value));
}
Variant Variant::FromDate(TDateTime value) {
    return Variant(varDate, value);
}
Variant Variant::FromWideString(std::u16string value) {
    return Variant(varOleStr, std::move(value));
}
// Stores only the address; the object is neither copied nor deleted along with the Variant.
Variant Variant::FromObject(TObject* object) {
    return Variant(varObject, object);
}
Variant Variant::FromSet(uint32_t mask) {
    return Variant(varSet, int64_t(mask));
}

Variant Variant::FromArray(std::vector<Variant> elements, int lowBound) {
    // The bounds are checked before the elements are taken over, so a refused call builds no
    // array.
    CheckArraySize(elements.size(), lowBound);
    auto data = std::make_unique<ArrayData>();
    data->LowBound = lowBound;
    data->Elements = std::move(elements);
    return Variant(kVariantArray, ArrayHolder(std::move(data)));
}

// Bytes get a compact form of their own instead of one Variant each. Such an array is read through
// Bytes; Element and Elements refuse it.
Variant Variant::FromBytes(std::vector<uint8_t> bytes, int lowBound) {
    CheckArraySize(bytes.size(), lowBound);
    auto data = std::make_unique<ArrayData>();
    data->LowBound = lowBound;
    data->Bytes = std::move(bytes);
    return Variant(kByteArray, ArrayHolder(std::move(data)));
}

// --- kinds ---------------------------------------------------------------------------------------

bool Variant::IsOrdinal() const {
    return FType == varBoolean || IsIntegerType(FType);
}

// Currency counts as a float kind although it is stored as an integer.
bool Variant::IsFloat() const {
    return FType == varSingle || FType == varDouble || FType == varCurrency || FType == varDate;
}

// Dates are left out here, although the arithmetic operators do accept them.
bool Variant::IsNumeric() const {
    return IsOrdinal() || (IsFloat() && FType != varDate);
}
bool Variant::IsString() const {
    return FType == varString || FType == varOleStr;
}
bool Variant::IsObject() const {
    return FType == varObject;
}
bool Variant::IsSet() const {
    return FType == varSet;
}
bool Variant::IsArray() const {
    return (FType & varArray) != 0;
}

// --- conversions ---------------------------------------------------------------------------------

bool Variant::AsBoolean() const {
    return ToBoolean(*this);
}

int32_t Variant::AsInteger() const {
    const int64_t whole = ToWhole(*this, varInteger);
    // ToWhole answers in 64 bits, so a LongWord of 3000000000 gets this far and must raise rather
    // than wrap to a negative number.
    if (!FitsInteger(whole)) RaiseOverflow(FType, varInteger);
    return static_cast<int32_t>(whole);
}

int64_t Variant::AsInt64() const {
    return ToWhole(*this, varInt64);
}
double Variant::AsDouble() const {
    return ToFloat(*this, varDouble);
}
Currency Variant::AsCurrency() const {
    return Currency::FromRaw(ToCurrencyRaw(*this));
}
TDateTime Variant::AsDate() const {
    return ToDate(*this);
}

// Gives direct access to the stored text for changes in place, and null for any other kind, wide
// strings included. The pointer is good only while this Variant keeps that text.
AnsiString* Variant::MutableText() {
    return FType == varString ? std::get_if<AnsiString>(&FValue) : nullptr;
}

AnsiString Variant::AsString() const {
    switch (FType) {
    case varEmpty:
        return {};
    case varBoolean:
        // TryTextToNumber reads these same words back as -1 and 0.
        return Access::Ordinal(*this) ? "True" : "False";
    case varSingle:
        // Seven significant digits hide the error of widening a Single: the stored
        // 0.100000001490116 shows as 0.1.
        return FloatToStrF(Access::Float(*this), ffGeneral, 7, 0);
    case varDouble:
        return FloatToStr(Access::Float(*this));
    case varCurrency:
        return CurrToStr(Currency::FromRaw(Access::Ordinal(*this)));
    case varDate:
        return DateTimeToStr(Access::Float(*this));
    case varString:
    case varOleStr:
        return AnsiTextOf(*this);
    case varSet:
        // A set appears as its mask in decimal, so members 0 and 2 give "5".
        return IntToStr(Access::Ordinal(*this));
    default:
        // Null arrives here and raises; VarToStr is the form that turns it into an empty text.
        if (!IsIntegerType(FType)) RaiseInvalidCast();
        return IntToStr(Access::Ordinal(*this));
    }
}

std::u16string Variant::AsWideString() const {
    // Wide text is returned as it is. Other kinds pass through AsString, and so through code page
    // 936.
    return FType == varOleStr ? Access::Wide(*this) : cp936::ToUtf16(AsString());
}

TObject* Variant::AsObject() const {
    // Empty is refused as well. A null result therefore means an object Variant that holds a null
    // pointer.
    if (FType != varObject) RaiseInvalidCast();
    return Access::Object(*this);
}

// Stricter than the numeric conversions: floats, Currency and texts raise instead of being rounded
// to a mask.
uint32_t Variant::AsSet() const {
    switch (FType) {
    case varSet:
        return static_cast<uint32_t>(Access::Ordinal(*this));
    case kVariantArray:
        // A byte array does not match this case and ends in the default branch, which raises.
        return MembersToMask(Elements());
    case varEmpty:
        return 0;
    case varBoolean:
        return static_cast<uint32_t>(Access::Ordinal(*this)); // Ord(True) = 1
    default: {
        if (!IsIntegerType(FType)) RaiseInvalidCast();
        const int64_t value = Access::Ordinal(*this);
        if (value < 0 || value > UINT32_MAX) RaiseOverflow(FType, varSet);
        return static_cast<uint32_t>(value);
    }
    }
}

Variant Variant::AsType(TVarType type) const {
    // The value comes back unchanged, arrays included, so the array cases further down are reached
    // only by values of another type.
    if (type == FType || type == varVariant) return *this;
    // Null turns into nothing but Empty; the two types that may keep it, varNull and varVariant,
    // have already returned above.
    if (FType == varNull && type != varEmpty) RaiseInvalidCast();
    switch (type) {
    case varEmpty:
        return Variant();
    case varNull:
        return Null();
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
        return ToWholeKind(*this, type);
    case varInt64:
        return Variant(AsInt64());
    case varSingle:
        return ToSingle(*this);
    case varDouble:
        return Variant(AsDouble());
    case varCurrency:
        return Variant(AsCurrency());
    case varDate:
        return FromDate(AsDate());
    case varBoolean:
        return Variant(AsBoolean());
    case varString:
        return Variant(AsString());
    case varOleStr:
        return FromWideString(AsWideString());
    case varObject:
        return FromObject(AsObject());
    case varSet:
        return FromSet(AsSet());
    case kVariantArray:
    case kByteArray:
        // No conversion builds an array out of another kind. An unsupported type code gets a
        // different error, from the default branch.
        RaiseInvalidCast();
    default:
        throw EVariantError(KXRtlText(kBadType));
    }
}

// --- arrays --------------------------------------------------------------------------------------

int Variant::ArrayLowBound() const {
    return Access::Array(*this).LowBound;
}

int Variant::ArrayHighBound() const {
    const ArrayData& array = Access::Array(*this);
    const size_t count = FType == kByteArray ? array.Bytes.size() : array.Elements.size();
    // An empty array gives LowBound - 1, for instance -1 with a low bound of 0, so a loop from low
    // to high bound runs zero times.
    return array.LowBound + static_cast<int>(count) - 1;
}

const Variant& Variant::Element(int index) const {
    // The lookup itself changes nothing, so both overloads can share it; the result goes out as
    // const again.
    return const_cast<Variant*>(this)->Element(index);
}

Variant& Variant::Element(int index) {
    std::vector<Variant>& elements = Access::Array(*this).Elements;
    // Values that are not arrays have already raised in Access::Array with their own message, so
    // this test turns away byte arrays.
    if (FType != kVariantArray) RaiseInvalidCast();
    // Computed in 64 bits because the difference of two ints can overflow, as INT_MAX - (-1)
    // would. With a low bound of 1, index 3 gives offset 2.
    const int64_t offset = int64_t(index) - ArrayLowBound();
    if (offset < 0 || offset >= int64_t(elements.size())) throw EVariantError(KXRtlText(kArrayBounds));
    return elements[size_t(offset)];
}

const std::vector<Variant>& Variant::Elements() const {
    const ArrayData& array = Access::Array(*this);
    if (FType != kVariantArray) RaiseInvalidCast();
    return array.Elements;
}

const std::vector<uint8_t>& Variant::Bytes() const {
    const ArrayData& array = Access::Array(*this);
    if (FType != kByteArray) RaiseInvalidCast();
    return array.Bytes;
}

// Stricter than VarSameValue: an Integer 1 and an Int64 1 are the same value but not identical.
// The type test has to come first, since SameStorage depends on it.
bool Variant::Identical(const Variant& other) const {
    return FType == other.FType && Access::SameStorage(*this, other);
}

// --- free functions ------------------------------------------------------------------------------

AnsiString VarToStr(const Variant& value) {
    return value.IsNull() ? AnsiString() : value.AsString();
}
bool VarIsNull(const Variant& value) {
    return value.IsNull();
}
bool VarIsEmpty(const Variant& value) {
    return value.IsEmpty();
}
Variant VarAsType(const Variant& value, TVarType type) {
    return value.AsType(type);
}

AnsiString VarTypeAsText(TVarType type) {
    // Indexed by the type code without its flags, so the order is fixed. Code 15 has no name, and
    // like codes matching no other branch it is shown in hexadecimal, as "$000F".
    static const char* const kNames[] = {
        "Empty",   "Null",   "Smallint", "Integer", "Single",  "Double",   "Currency",
        "Date",    "OleStr", "Dispatch", "Error",   "Boolean", "Variant",  "Unknown",
        "Decimal", nullptr,  "ShortInt", "Byte",    "Word",    "LongWord", "Int64"};
    const TVarType base = type & varTypeMask;
    AnsiString name;
    if (base < std::size(kNames) && kNames[base])
        name = kNames[base];
    else if (base == varString)
        name = "String";
    else if (base == varObject)
        name = "Object";
    else if (base == varSet)
        name = "Set";
    else
        name = "$" + IntToHex(base, 4);
    return (type & varArray) ? "Array " + name : name;
}

// --- arithmetic ----------------------------------------------------------------------------------

namespace {

// An arithmetic operand after the class library's promotions: Empty, Booleans and the small
// integer kinds are Integers, Single is Double, a text is the Double it holds.
enum class NumKind { Integer, Int64, Currency, Double, Date };

// Kind decides which number counts; the other is set to 0. A Currency's Whole is already scaled,
// so it must not be mixed with a plain whole number before one of them is rescaled.
struct Num {
    NumKind Kind;
    int64_t Whole; // Integer and Int64 values, Currency's ten-thousandths
    double Float;  // Double and Date values
};

enum class ArithOp { Add, Subtract, Multiply };

// Objects, arrays and sets take part in no arithmetic.
void CheckOperand(const Variant& v) {
    if (v.IsObject() || v.IsArray() || v.IsSet()) RaiseInvalidOp();
}

// Null must be handled by the caller, as it would raise an invalid cast here.
Num ToNum(const Variant& v) {
    switch (v.VarType()) {
    case varInt64:
        return {NumKind::Int64, Access::Ordinal(v), 0};
    case varCurrency:
        return {NumKind::Currency, Access::Ordinal(v), 0};
    case varSingle:
    case varDouble:
        return {NumKind::Double, 0, Access::Float(v)};
    case varDate:
        return {NumKind::Date, 0, Access::Float(v)};
    case varString:
    case varOleStr:
        // Even a text holding a whole number becomes a Double, so "5" times 2 is the Double 10.
        return {NumKind::Double, 0, ToFloat(v, varDouble)};
    default:
        // Has to run before ToWhole, which would accept a set and calculate with its mask.
        CheckOperand(v);
        // The kind is Integer even for a LongWord above the Integer range, so IntegerArithmetic
        // tests the size of the result and not just the kinds.
        return {NumKind::Integer, ToWhole(v, varInteger), 0};
    }
}

bool IsWholeKind(NumKind kind) {
    return kind == NumKind::Integer || kind == NumKind::Int64;
}
bool IsFloatKind(NumKind kind) {
    return kind == NumKind::Double || kind == NumKind::Date;
}

double NumToFloat(const Num& n) {
    if (n.Kind == NumKind::Currency) return Currency::FromRaw(n.Whole).ToDouble();
    return IsWholeKind(n.Kind) ? double(n.Whole) : n.Float;
}

// A floating result; finite operands that give an infinite result overflowed.
Variant FloatResult(double result, double x, double y, TVarType type = varDouble) {
    // 1e308 * 10 raises here. When an operand is already infinite or NaN, the result is passed on
    // as it is.
    if (!std::isfinite(result) && std::isfinite(x) && std::isfinite(y)) throw EOverflow(KXRtlText(kFloatOverflow));
    return Access::Make(type, result);
}

Variant FloatArithmetic(const Num& x, const Num& y, ArithOp op, TVarType type = varDouble) {
    const double a = NumToFloat(x);
    const double b = NumToFloat(y);
    const double result = op == ArithOp::Add ? a + b : op == ArithOp::Subtract ? a - b : a * b;
    return FloatResult(result, a, b, type);
}

// A date plus or minus a number is a date; the difference of two dates is a number of days.
Variant DateArithmetic(const Num& x, const Num& y, ArithOp op) {
    // 45000 as a date plus 1.5 is the date 45001.5, and two dates subtracted give a Double. A
    // product involving a date is a Double as well.
    const bool bothDates = x.Kind == NumKind::Date && y.Kind == NumKind::Date;
    const bool isDate = op == ArithOp::Add || (op == ArithOp::Subtract && !bothDates);
    return FloatArithmetic(x, y, op, isDate ? varDate : varDouble);
}

// Integers stay Integers while the result fits, then widen to Int64 and, past that, to Double
// rather than wrap.
Variant IntegerArithmetic(const Num& x, const Num& y, ArithOp op) {
    int64_t result = 0;
    const bool overflow = op == ArithOp::Add        ? __builtin_add_overflow(x.Whole, y.Whole, &result)
                          : op == ArithOp::Subtract ? __builtin_sub_overflow(x.Whole, y.Whole, &result)
                                                    : __builtin_mul_overflow(x.Whole, y.Whole, &result);
    // The wrapped `result` is useless at this point, so the calculation is repeated in floating
    // point from the operands.
    if (overflow) return FloatArithmetic(x, y, op);
    // An Int64 operand keeps the result Int64 however small it is. Two Integers widen only when
    // they must: 2147483647 + 1 gives the Int64 2147483648.
    if (x.Kind == NumKind::Integer && y.Kind == NumKind::Integer && FitsInteger(result))
        return Variant(static_cast<int>(result));
    return Variant(result);
}

// Exact in ten-thousandths; a product of two amounts rounds half to even at the fourth
// decimal; a result beyond the Currency range becomes a Double.
Variant CurrencyArithmetic(const Num& x, const Num& y, ArithOp op) {
    // Brings either operand to ten-thousandths, in 128 bits so that neither the scaling nor the
    // sum can overflow.
    const auto raw = [](const Num& n) {
        return n.Kind == NumKind::Currency ? __int128(n.Whole) : __int128(n.Whole) * 10000;
    };
    __int128 result = 0;
    // Multiplying two scaled amounts scales twice, hence the division: 1.5 * 2.25 is 15000 * 22500
    // = 337500000, and divided by 10000 that is 33750, or 3.375. An amount times a whole number is
    // scaled once: 15000 * 3 = 45000, or 4.5.
    if (op == ArithOp::Add)
        result = raw(x) + raw(y);
    else if (op == ArithOp::Subtract)
        result = raw(x) - raw(y);
    else if (x.Kind == NumKind::Currency && y.Kind == NumKind::Currency)
        result = currency_math::DivideRoundingEven(__int128(x.Whole) * y.Whole, 10000);
    else
        result = __int128(x.Whole) * y.Whole; // an amount times a whole number
    if (!currency_math::FitsInt64(result)) return FloatArithmetic(x, y, op);
    return Variant(Currency::FromRaw(static_cast<int64_t>(result)));
}

Variant Arithmetic(const Variant& a, const Variant& b, ArithOp op) {
    // Tested before the operands are looked at, so Null beside an object gives Null rather than an
    // error.
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    const Num x = ToNum(a);
    const Num y = ToNum(b);
    // The order of these tests is the ranking of the kinds: Date over Double over Currency over
    // whole numbers. CurrencyArithmetic relies on it, since no floating operand may reach that
    // function.
    if (x.Kind == NumKind::Date || y.Kind == NumKind::Date) return DateArithmetic(x, y, op);
    if (x.Kind == NumKind::Double || y.Kind == NumKind::Double) return FloatArithmetic(x, y, op);
    if (x.Kind == NumKind::Currency || y.Kind == NumKind::Currency) return CurrencyArithmetic(x, y, op);
    return IntegerArithmetic(x, y, op);
}

// Both operands must be texts. Wide text survives only when both sides are wide; a mixed pair is
// joined in code page 936.
Variant Concatenate(const Variant& a, const Variant& b) {
    if (a.VarType() == varOleStr && b.VarType() == varOleStr)
        return Variant::FromWideString(Access::Wide(a) + Access::Wide(b));
    AnsiString text = AnsiTextOf(a);
    text += b.VarType() == varString ? Access::Text(b) : AnsiTextOf(b);
    return Variant(std::move(text));
}

// --- whole-number operators ----------------------------------------------------------------------

// An operand of div, mod, the bitwise operators and shifts: floats are rounded; `Wide` when
// it is an Int64 or beyond the Integer range, which makes the result an Int64.
struct WholeOperand {
    int64_t Value;
    bool Wide;
};

// A LongWord of 3000000000 is Wide because of its size, and the text "7.5" becomes 8. Sets are
// refused first, since ToWhole would take their mask.
WholeOperand ToWholeOperand(const Variant& v) {
    CheckOperand(v);
    const int64_t value = ToWhole(v, varInt64);
    return {value, v.VarType() == varInt64 || !FitsInteger(value)};
}

Variant WholeResult(int64_t value, bool wide) {
    if (wide || !FitsInteger(value)) return Variant(value);
    return Variant(static_cast<int>(value));
}

Variant NegateWhole(int64_t value, bool wide) {
    // The smallest Int64 has no positive counterpart, so its negation is given as the Double
    // 9223372036854775808.
    if (value == INT64_MIN) return Variant(-double(value));
    return WholeResult(-value, wide);
}

// Division truncates toward zero and the remainder takes the dividend's sign: -7 and 2 give -3 and
// -1. Floats are rounded first, so 7.5 divided by 2 is 8 / 2 = 4.
Variant IntegerDivision(const Variant& a, const Variant& b, bool remainder) {
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    const WholeOperand x = ToWholeOperand(a);
    const WholeOperand y = ToWholeOperand(b);
    // Tests the rounded divisor, so 0.4 counts as zero and raises.
    if (y.Value == 0) throw EDivByZero(KXRtlText(kDivByZero));
    const bool wide = x.Wide || y.Wide;
    // Both the division and the remainder of the smallest Int64 by -1 are undefined in C++, so
    // neither is carried out.
    if (y.Value == -1) // the smallest Int64 divided by -1 does not fit
        return remainder ? WholeResult(0, wide) : NegateWhole(x.Value, wide);
    return WholeResult(remainder ? x.Value % y.Value : x.Value / y.Value, wide);
}

enum class LogicOp { And, Or, Xor };

bool IsLogicalOperand(const Variant& v) {
    return v.VarType() == varBoolean || v.IsEmpty();
}

template <typename T> T ApplyLogic(T x, T y, LogicOp op) {
    return op == LogicOp::And ? (x & y) : op == LogicOp::Or ? (x | y) : (x ^ y);
}

// Two Booleans combine logically, anything else bit by bit as whole numbers.
Variant Logical(const Variant& a, const Variant& b, LogicOp op) {
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    // Empty counts as False beside a Boolean. Two Empty values give no sign that a logical result
    // is wanted, so they combine as whole numbers to the Integer 0.
    if (IsLogicalOperand(a) && IsLogicalOperand(b) && !(a.IsEmpty() && b.IsEmpty()))
        return Variant(ApplyLogic(a.AsBoolean(), b.AsBoolean(), op));
    const WholeOperand x = ToWholeOperand(a);
    const WholeOperand y = ToWholeOperand(b);
    // A Boolean beside a number takes part as -1 or 0. True has every bit set, so True and 6 is 6.
    return WholeResult(ApplyLogic(x.Value, y.Value, op), x.Wide || y.Wide);
}

// Integers shift as 32-bit values and Int64 as 64-bit ones, the count taken modulo the width
// as the processor did; shr is a logical shift.
Variant Shift(const Variant& a, const Variant& b, bool left) {
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    const WholeOperand x = ToWholeOperand(a);
    // Only the value of the count is used; the result's width depends on the left operand alone.
    const int64_t count = ToWholeOperand(b).Value;
    if (x.Wide) {
        // Shifting an unsigned copy fills with zeros from the left, where a signed shift would
        // repeat the sign bit.
        const uint64_t bits = static_cast<uint64_t>(x.Value);
        return Variant(static_cast<int64_t>(left ? bits << (count & 63) : bits >> (count & 63)));
    }
    const uint32_t bits = static_cast<uint32_t>(x.Value);
    // The mask keeps the shift defined for any count: 33 shifts by 1 and -1 by 31. As an Integer,
    // -1 shifted right by 28 gives 15, and 1 shifted left by 31 gives -2147483648.
    return Variant(static_cast<int32_t>(left ? bits << (count & 31) : bits >> (count & 31)));
}

} // namespace

Variant operator+(const Variant& a, const Variant& b) {
    // Two texts are joined even when both look like numbers: "1" + "2" is "12", whereas "1" + 2
    // goes to Arithmetic and gives the Double 3.
    if (a.IsString() && (b.IsString() || b.IsEmpty())) return b.IsEmpty() ? a : Concatenate(a, b);
    if (a.IsEmpty() && b.IsString()) return b;
    return Arithmetic(a, b, ArithOp::Add);
}

Variant operator-(const Variant& a, const Variant& b) {
    return Arithmetic(a, b, ArithOp::Subtract);
}
Variant operator*(const Variant& a, const Variant& b) {
    return Arithmetic(a, b, ArithOp::Multiply);
}

// The result is a Double for every pair of kinds, Currency and dates included: 6 / 4 is 1.5.
Variant operator/(const Variant& a, const Variant& b) {
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    const double x = NumToFloat(ToNum(a));
    const double y = NumToFloat(ToNum(b));
    // Must come before the general zero test, which would otherwise report 0/0 and NaN/0 as a
    // division by zero.
    if (y == 0 && (x == 0 || std::isnan(x))) throw EInvalidOp(KXRtlText(kInvalidFloatOp)); // 0/0 has no value
    if (y == 0) throw EZeroDivide(KXRtlText(kZeroDivide));
    return FloatResult(x / y, x, y);
}

Variant VarIntDiv(const Variant& a, const Variant& b) {
    return IntegerDivision(a, b, false);
}
Variant VarMod(const Variant& a, const Variant& b) {
    return IntegerDivision(a, b, true);
}

// Works on the value's own kind, so a Currency or a date keeps its type. A text becomes a Double
// and True, taken as -1, becomes 1.
Variant VarNeg(const Variant& a) {
    if (a.IsNull()) return Variant::Null();
    const Num x = ToNum(a);
    switch (x.Kind) {
    case NumKind::Integer:
    case NumKind::Int64:
        return NegateWhole(x.Whole, x.Kind == NumKind::Int64);
    case NumKind::Currency:
        // The lowest raw amount cannot be negated in 64 bits, so that one case is returned as a
        // Double.
        return x.Whole == INT64_MIN ? Variant(-NumToFloat(x)) : Variant(Currency::FromRaw(-x.Whole));
    case NumKind::Date:
        return Variant::FromDate(-x.Float);
    default:
        return Variant(-x.Float);
    }
}

Variant VarNot(const Variant& a) {
    if (a.IsNull()) return Variant::Null();
    // Only an actual Boolean is negated logically. Other values have their bits inverted, so 5
    // gives -6 and Empty gives -1.
    if (a.VarType() == varBoolean) return Variant(!a.AsBoolean());
    const WholeOperand x = ToWholeOperand(a);
    return WholeResult(~x.Value, x.Wide);
}

Variant VarAnd(const Variant& a, const Variant& b) {
    return Logical(a, b, LogicOp::And);
}
Variant VarOr(const Variant& a, const Variant& b) {
    return Logical(a, b, LogicOp::Or);
}
Variant VarXor(const Variant& a, const Variant& b) {
    return Logical(a, b, LogicOp::Xor);
}
Variant VarShl(const Variant& a, const Variant& b) {
    return Shift(a, b, true);
}
Variant VarShr(const Variant& a, const Variant& b) {
    return Shift(a, b, false);
}

// --- comparison ----------------------------------------------------------------------------------

namespace {

// An unordered pair (a NaN) is neither less, greater nor equal.
template <typename T> TVariantRelationship Order(const T& x, const T& y) {
    if (x < y) return vrLessThan;
    if (y < x) return vrGreaterThan;
    return x == y ? vrEqual : vrNotEqual;
}

TVariantRelationship CompareNumbers(const Num& x, const Num& y) {
    // Whole numbers are compared as 64-bit integers, with no rounding. An Integer and an Int64 of
    // equal value are therefore equal.
    if (IsWholeKind(x.Kind) && IsWholeKind(y.Kind)) return Order(x.Whole, y.Whole);
    if (!IsFloatKind(x.Kind) && !IsFloatKind(y.Kind)) { // Currency against Currency or a whole number
        const auto raw = [](const Num& n) {
            return n.Kind == NumKind::Currency ? __int128(n.Whole) : __int128(n.Whole) * 10000;
        };
        // Both sides are in ten-thousandths here: an amount of 2.5 against the number 2 is 25000
        // against 20000.
        return Order(raw(x), raw(y));
    }
    if (x.Kind == NumKind::Currency || y.Kind == NumKind::Currency)
        return Order(NumToFloat(x), NumToFloat(y));
    // Whole numbers and doubles both convert exactly to long double.
    const auto wide = [](const Num& n) {
        return IsWholeKind(n.Kind) ? (long double)n.Whole : (long double)n.Float;
    };
    // As doubles, 9007199254740993 and 9007199254740992.0 would look equal; in the wider type they
    // still differ.
    return Order(wide(x), wide(y));
}

TVariantRelationship CompareTexts(const Variant& a, const Variant& b) {
    if (a.VarType() == varOleStr && b.VarType() == varOleStr) return Order(Access::Wide(a), Access::Wide(b));
    if (a.VarType() == varString && b.VarType() == varString)
        return Order(CompareStr(Access::Text(a), Access::Text(b)), 0);
    // CompareStr reports the order by its sign, and comparing that with 0 turns it into a
    // relationship.
    return Order(CompareStr(AnsiTextOf(a), AnsiTextOf(b)), 0);
}

// What Empty stands for beside `v`: its kind's empty value.
Variant EmptyValueOf(const Variant& v) {
    switch (v.VarType()) {
    case varString:
        return Variant("");
    case varOleStr:
        return Variant::FromWideString({});
    case varBoolean:
        return Variant(false);
    case varObject:
        return Variant::FromObject(nullptr);
    case varSet:
        return Variant::FromSet(0);
    // Numbers and dates are compared with an Integer 0, which CompareNumbers can set against any
    // numeric kind.
    default:
        if (v.IsArray()) RaiseInvalidOp();
        return Variant(0);
    }
}

// Expects neither Null nor Empty, which VarCompareValue has dealt with. The tests run from special
// to general: ToNum at the end would refuse objects and sets and would read any text as a number.
TVariantRelationship CompareValues(const Variant& a, const Variant& b) {
    if (a.IsArray() || b.IsArray()) RaiseInvalidOp();
    // Objects are equal or not equal by address and have no order; an object beside any other kind
    // is not equal.
    if (a.IsObject() || b.IsObject())
        return a.IsObject() && b.IsObject() && a.AsObject() == b.AsObject() ? vrEqual : vrNotEqual;
    // AsSet reads an integer as a mask, so the set of members 0 and 1 equals the Integer 3. A
    // float or a text beside a set raises.
    if (a.IsSet() || b.IsSet()) return a.AsSet() == b.AsSet() ? vrEqual : vrNotEqual;
    if (a.IsString() && b.IsString()) return CompareTexts(a, b);
    // A text beside a date is read as a date, beside anything else as a number.
    if (a.IsString() && b.VarType() == varDate) return Order(ToDate(a), b.AsDate());
    if (b.IsString() && a.VarType() == varDate) return Order(a.AsDate(), ToDate(b));
    // Two Booleans by their ordinal, False before True (as numbers True would be -1).
    if (a.VarType() == varBoolean && b.VarType() == varBoolean)
        return Order(Access::Ordinal(a), Access::Ordinal(b));
    // A text beside a number is compared by value, so "10" is greater than 9, and an unreadable
    // text raises. A Boolean beside a number counts as -1 or 0, so True equals -1 and not 1.
    return CompareNumbers(ToNum(a), ToNum(b));
}

// The ordering operators take Null as less than any other value, the class library's default
// rule for them.
TVariantRelationship CompareForOrder(const Variant& a, const Variant& b) {
    // Two Nulls are equal here, so "less or equal" and "greater or equal" both hold for them.
    if (a.IsNull() || b.IsNull())
        return a.IsNull() == b.IsNull() ? vrEqual : a.IsNull() ? vrLessThan : vrGreaterThan;
    return VarCompareValue(a, b);
}

} // namespace

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
    // Null equals only Null, and not Empty either. For a single Null the answer has no direction;
    // CompareForOrder supplies one for the ordering operators.
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? vrEqual : vrNotEqual;
    if (a.IsEmpty() && b.IsEmpty()) return vrEqual;
    // Empty therefore equals 0, an empty text, False and the empty set. The operands keep their
    // places, so that less and greater are not swapped.
    if (a.IsEmpty()) return CompareValues(EmptyValueOf(b), b);
    if (b.IsEmpty()) return CompareValues(a, EmptyValueOf(a));
    return CompareValues(a, b);
}

bool VarSameValue(const Variant& a, const Variant& b) {
    return VarCompareValue(a, b) == vrEqual;
}

bool VarCompare(const Variant& a, const Variant& b, TVarComparison op) {
    // Equality avoids CompareForOrder, whose rule for Null is meant for ordering only.
    if (op == vcEqual) return VarSameValue(a, b);
    if (op == vcNotEqual) return !VarSameValue(a, b);
    // A vrNotEqual answer, as for a NaN or two different objects, makes all four ordering tests
    // false, so "not less" does not imply "greater or equal".
    const TVariantRelationship relation = CompareForOrder(a, b);
    switch (op) {
    case vcLess:
        return relation == vrLessThan;
    case vcLessOrEqual:
        return relation == vrLessThan || relation == vrEqual;
    case vcGreater:
        return relation == vrGreaterThan;
    default: // vcGreaterOrEqual
        return relation == vrGreaterThan || relation == vrEqual;
    }
}
