#pragma once
// The class library's Variant, shared by the expression parser, the function library, the
// property accessors and the script interpreter. Type codes are the stored type codes: dictionary
// files store them and workbook cells are typed by them.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/date_time.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class TObject;

using TVarType = uint16_t;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;
// Custom kinds of the script interpreter: an object reference and a set as a bit mask.
constexpr TVarType varObject = 0x010F;
constexpr TVarType varSet = 0x0110;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;

// A value type: numbers live inline, so copying one never allocates; texts are copied with
// the string; arrays are copied whole on copy, as the class library copied variant arrays on
// assignment. A moved-from Variant is Empty.
class Variant {
  public:
    Variant() = default; // Empty (Unassigned)
    Variant(bool value);
    Variant(int value);
    Variant(int64_t value);
    Variant(double value);
    Variant(Currency value);
    Variant(const char* value);
    Variant(std::string_view value);
    Variant(const AnsiString& value);
    Variant(AnsiString&& value);

    static Variant Null();
    static Variant FromSmallint(int16_t value);
    static Variant FromShortInt(int8_t value);
    static Variant FromByte(uint8_t value);
    static Variant FromWord(uint16_t value);
    static Variant FromLongWord(uint32_t value);
    static Variant FromSingle(float value);
    static Variant FromDate(TDateTime value);
    static Variant FromWideString(std::u16string value);
    static Variant FromObject(TObject* object); // borrowed; null gives an object Variant holding nil
    static Variant FromSet(uint32_t mask);
    static Variant FromArray(std::vector<Variant> elements, int lowBound = 0); // varArray | varVariant
    static Variant FromBytes(std::vector<uint8_t> bytes, int lowBound = 0);    // varArray | varByte

    TVarType VarType() const { return FType; }
    bool IsEmpty() const { return FType == varEmpty; }
    bool IsNull() const { return FType == varNull; }
    bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
    bool IsOrdinal() const; // Boolean or any integer kind
    bool IsFloat() const;   // Single, Double, Currency, Date
    bool IsNumeric() const; // ordinal or float (the class library's VarIsNumeric leaves Date out)
    bool IsString() const;  // String or OleStr
    bool IsObject() const;
    bool IsSet() const;
    bool IsArray() const;

    // Conversions with the class library's rules. Null and Empty: Empty becomes 0, "" or false,
    // Null raises EVariantError. Text is read as a number with the settings' decimal
    // separator (a non-number raises EVariantError); floats become integers rounding to
    // nearest, ties to even; Boolean true is -1 as a number.
    bool AsBoolean() const;
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    Currency AsCurrency() const;
    TDateTime AsDate() const;
    AnsiString AsString() const; // Null raises; see VarToStr for the forgiving form
    std::u16string AsWideString() const;
    TObject* AsObject() const;           // raises unless an object Variant
    uint32_t AsSet() const;              // a set's mask, an ordinal's value, or an array of member numbers
    AnsiString* MutableText();           // a String Variant's text, to append to in place; else null
    Variant AsType(TVarType type) const; // VarAsType

    // Arrays.
    int ArrayLowBound() const;
    int ArrayHighBound() const;
    const Variant& Element(int index) const; // index between the bounds, else raises
    Variant& Element(int index);
    const std::vector<Variant>& Elements() const;
    const std::vector<uint8_t>& Bytes() const; // a byte array's contents

    // Same type and value (object identity for objects); for containers and tests, not the
    // language's "=" (see VarCompareValue).
    bool Identical(const Variant& other) const;

    // Assignment reads the source completely before the old value goes, so a Variant may be
    // assigned one of its own array elements. Numbers, Booleans, sets and object references
    // take an inline way that never reaches the text or array code: they are the values the
    // interpreter copies and moves on every call and statement.
    Variant(const Variant& other) : FType(other.FType), FValue(PlainFirst(other.FValue)) {}
    Variant(Variant&& other) noexcept : FType(other.FType), FValue(PlainFirst(std::move(other.FValue))) {
        other.Clear();
    }
    Variant& operator=(const Variant& other) {
        if (!IsPlain() || !other.IsPlain()) return AssignCopy(other);
        SetPlain(other);
        return *this;
    }
    Variant& operator=(Variant&& other) noexcept {
        if (!IsPlain() || !other.IsPlain()) return AssignMove(std::move(other));
        if (this == &other) return *this;
        SetPlain(other);
        other.Clear();
        return *this;
    }
    ~Variant() = default;

    // The source file's conversion and operator helpers; complete only there.
    struct Access;

  private:
    struct ArrayData; // bounds and elements (or bytes), in the source file

    // Owns one array and copies it whole when copied.
    class ArrayHolder {
      public:
        explicit ArrayHolder(std::unique_ptr<ArrayData> data);
        ArrayHolder(const ArrayHolder& other);
        ArrayHolder(ArrayHolder&& other) noexcept;
        ArrayHolder& operator=(const ArrayHolder& other);
        ArrayHolder& operator=(ArrayHolder&& other) noexcept;
        ~ArrayHolder();
        const ArrayData& Get() const { return *FData; }
        ArrayData& Get() { return *FData; }

      private:
        std::unique_ptr<ArrayData> FData;
    };

    // Ordinals, Booleans (0/1), sets and Currency (its raw ten-thousandths) as int64_t;
    // Single, Double and Date as double; the type code tells them apart.
    using Storage =
        std::variant<std::monostate, int64_t, double, AnsiString, std::u16string, TObject*, ArrayHolder>;

    Variant(TVarType type, Storage value) : FType(type), FValue(std::move(value)) {}

    // Holds nothing that owns memory: empty, a number, a set or an object reference.
    bool IsPlain() const {
        const size_t index = FValue.index();
        return index <= 2 || index == 5;
    }
    void Clear() noexcept {
        FType = varEmpty;
        if (FValue.index() != 0) FValue.emplace<std::monostate>();
    }
    // A copy of `value` (or, given an rvalue, its contents), built without the general
    // alternative dispatch when it is plain.
    template <class S> static Storage PlainFirst(S&& value) {
        switch (value.index()) {
        case 0:
            return Storage();
        case 1:
            return Storage(std::in_place_index<1>, *std::get_if<1>(&value));
        case 2:
            return Storage(std::in_place_index<2>, *std::get_if<2>(&value));
        case 5:
            return Storage(std::in_place_index<5>, *std::get_if<5>(&value));
        default:
            return Storage(std::forward<S>(value));
        }
    }
    // Both this and `other` are plain; the same alternative is overwritten in place.
    void SetPlain(const Variant& other) noexcept {
        const TVarType type = other.FType; // `other` may be this Variant
        switch (other.FValue.index()) {
        case 0:
            if (FValue.index() != 0) FValue.emplace<std::monostate>();
            break;
        case 1:
            SetAlternative<1>(*std::get_if<1>(&other.FValue));
            break;
        case 2:
            SetAlternative<2>(*std::get_if<2>(&other.FValue));
            break;
        default:
            SetAlternative<5>(*std::get_if<5>(&other.FValue));
            break;
        }
        FType = type;
    }
    template <size_t I, class T> void SetAlternative(T value) noexcept {
        if (T* held = std::get_if<I>(&FValue))
            *held = value;
        else
            FValue.template emplace<I>(value);
    }
    Variant& AssignCopy(const Variant& other);
    Variant& AssignMove(Variant&& other) noexcept;

    TVarType FType = varEmpty;
    Storage FValue;
};

// Null and Empty give an empty text.
AnsiString VarToStr(const Variant& value);
bool VarIsNull(const Variant& value);
bool VarIsEmpty(const Variant& value);
Variant VarAsType(const Variant& value, TVarType type);
AnsiString VarTypeAsText(TVarType type); // "String", "Double", ...

// Operators of the class library's Variant: numbers widen (Integer, Int64, Double); a text
// holding a number takes part as that number, two texts "+" concatenate; an operand Null
// gives Null; incompatible operands raise EVariantError.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
// Always floating; by zero raises EZeroDivide, zero by zero EInvalidOp.
Variant operator/(const Variant& a, const Variant& b);
Variant VarIntDiv(const Variant& a, const Variant& b); // div; by zero raises EDivByZero
Variant VarMod(const Variant& a, const Variant& b);    // mod; by zero raises EDivByZero
Variant VarNeg(const Variant& a);
Variant VarNot(const Variant& a);                   // Boolean not, or bitwise not of an integer
Variant VarAnd(const Variant& a, const Variant& b); // logical for Booleans, bitwise for integers
Variant VarOr(const Variant& a, const Variant& b);
Variant VarXor(const Variant& a, const Variant& b);
Variant VarShl(const Variant& a, const Variant& b);
Variant VarShr(const Variant& a, const Variant& b);

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
// Numbers numerically, texts byte-wise and case-sensitively, a text against a number as
// numbers, two Booleans with True above False; Null equals Null and differs (vrNotEqual) from
// everything else; objects by identity.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
bool VarSameValue(const Variant& a, const Variant& b); // VarCompareValue == vrEqual

// The comparison operators of the languages (expressions and scripts). "=" and "<>" are
// VarSameValue and its negation; the orderings follow VarCompareValue but take Null as less
// than any other value and level with Null. An unordered pair (a NaN) is only "<>".
enum TVarComparison { vcEqual, vcNotEqual, vcLess, vcLessOrEqual, vcGreater, vcGreaterOrEqual };
bool VarCompare(const Variant& a, const Variant& b, TVarComparison op);
