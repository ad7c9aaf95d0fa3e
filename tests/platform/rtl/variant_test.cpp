/*
 * Checks how Variant converts, calculates, compares, copies and raises, by running tables of cases
 * through its accessors, operators and free functions. ExpectIdentical demands the same type code
 * as well as the same value, so the tables fix the result types too. Failing cases go through
 * ExpectRaises with an exception class and a message text. Describe labels rows in the traces, so
 * a failure can be traced to its case. Tests that change the separators first declare a
 * FormatSettingsChange, because the other tests read and write numbers with a decimal point.
 */
#include "platform/rtl/variant.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/object.h"

#include "support/expect_raises.h"
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using BinaryOp = Variant (*)(const Variant&, const Variant&);

// Gives the type name followed by the value, so Variant(-3) reads "Integer -3".
AnsiString Describe(const Variant& v) {
    AnsiString text = VarTypeAsText(v.VarType());
    try {
        // VarToStr can raise for a value without a text form, such as an object. It raises before
        // anything is appended, so the type name alone is returned and a mere label can't end the
        // test.
        text += " " + VarToStr(v);
    } catch (const Exception&) {
    }
    return text;
}

// Identical is stricter than VarCompareValue: Variant(1) and Variant(1.0) compare as equal but
// fail here. EXPECT rather than ASSERT lets a table run on after a failing row.
void ExpectIdentical(const Variant& actual, const Variant& expected) {
    EXPECT_TRUE(actual.Identical(expected)) << Describe(actual) << " instead of " << Describe(expected);
}

// The raw value counts ten-thousandths, so 12345 stands for 1.2345. Building from the raw integer
// keeps double rounding out of the expected amounts.
Variant Currency4(int64_t raw) {
    return Variant(Currency::FromRaw(raw));
}

// Raised when the kinds themselves don't convert, as from Null to Integer. When the kinds fit but
// the particular value doesn't, the message names both types instead.
const AnsiString kInvalidCast = KX_ANSI("值的类型不能进行这种转换。");
// Raised when a kind takes no part in an operation at all, such as an object in an addition or an
// array in a comparison.
const AnsiString kInvalidOp = KX_ANSI("这两种类型的值不能进行这种运算。");

// --- kinds ---------------------------------------------------------------------------------------

TEST(VariantKinds, TypeCodesAreTheOriginalOnes) {
    // Declared before the table because one row keeps its address.
    TObject object;
    struct Case {
        Variant value;
        // Nearly all expected codes are written as numbers, so changing the value of a constant
        // such as varInteger fails here instead of changing both sides alike. Object and Set are
        // the exceptions and follow their constants.
        TVarType code;
        const char* name;
    } cases[] = {
        {Variant(), 0x0000, "Empty"},
        {Variant::Null(), 0x0001, "Null"},
        {Variant::FromSmallint(1), 0x0002, "Smallint"},
        {Variant(1), 0x0003, "Integer"},
        {Variant::FromSingle(1), 0x0004, "Single"},
        {Variant(1.0), 0x0005, "Double"},
        {Variant(Currency::FromRaw(1)), 0x0006, "Currency"},
        {Variant::FromDate(1), 0x0007, "Date"},
        {Variant::FromWideString(u"a"), 0x0008, "OleStr"},
        {Variant(true), 0x000B, "Boolean"},
        {Variant::FromShortInt(1), 0x0010, "ShortInt"},
        {Variant::FromByte(1), 0x0011, "Byte"},
        {Variant::FromWord(1), 0x0012, "Word"},
        {Variant::FromLongWord(1), 0x0013, "LongWord"},
        {Variant(int64_t(1)), 0x0014, "Int64"},
        {Variant("a"), 0x0100, "String"},
        {Variant::FromObject(&object), varObject, "Object"},
        {Variant::FromSet(1), varSet, "Set"},
        {Variant::FromArray({}), 0x200C, "Array Variant"},
        {Variant::FromBytes({}), 0x2011, "Array Byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.VarType(), c.code);
        EXPECT_EQ(VarTypeAsText(c.code), c.name);
    }
    // A code without a name comes out as a dollar sign and four hexadecimal digits.
    EXPECT_EQ(VarTypeAsText(0x0015), "$0015");
}

TEST(VariantKinds, Predicates) {
    struct Case {
        Variant value;
        // In these rows numeric means ordinal or float, with Date as the one exception: it is a
        // float but not numeric. Boolean counts as an ordinal and therefore as numeric, while a
        // set is none of the four although it holds a mask.
        bool ordinal, isFloat, numeric, string;
    } cases[] = {
        {Variant(true), true, false, true, false},
        {Variant::FromByte(1), true, false, true, false},
        {Variant(int64_t(1)), true, false, true, false},
        {Variant::FromSingle(1), false, true, true, false},
        {Variant(Currency::FromRaw(1)), false, true, true, false},
        {Variant::FromDate(1), false, true, false, false}, // a date is not numeric
        {Variant("1"), false, false, false, true},
        {Variant::FromWideString(u"1"), false, false, false, true},
        {Variant::FromSet(1), false, false, false, false},
        {Variant(), false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.value));
        EXPECT_EQ(c.value.IsOrdinal(), c.ordinal);
        EXPECT_EQ(c.value.IsFloat(), c.isFloat);
        EXPECT_EQ(c.value.IsNumeric(), c.numeric);
        EXPECT_EQ(c.value.IsString(), c.string);
    }
}

// --- conversions ---------------------------------------------------------------------------------

TEST(VariantConversion, BetweenKinds) {
    // A date is a day count with the time of day as its fraction, so adding 13:05 adds 785/1440 of
    // a day. The time has no seconds or milliseconds, which lets it pass through text and come
    // back identical.
    const TDateTime day = EncodeDate(2005, 9, 30);
    const TDateTime dayAndTime = day + EncodeTime(13, 5, 0, 0);
    struct Case {
        Variant value;
        // The type asked for is not always the type expected: Null asked for as Empty yields
        // Empty, while Null asked for as Null stays as it is.
        TVarType type;
        // Ties are decided on the exact value. The amount -25001 is -2.5001, which is past the tie
        // and gives -3, while 25000 is 2.5 and gives 2. Text takes the same path after parsing, so
        // "2.5" as an Integer is 2 as well. The date texts are built with DateTimeToStr, so these
        // rows don't depend on one date format.
        Variant expected;
    } cases[] = {
        // floats to whole numbers round to nearest, ties to even
        {Variant(2.5), varInteger, Variant(2)},
        {Variant(3.5), varInteger, Variant(4)},
        {Variant(-2.5), varInteger, Variant(-2)},
        {Variant(-2.6), varInt64, Variant(int64_t(-3))},
        {Variant::FromDate(38625.5), varInteger, Variant(38626)},
        {Variant::FromDate(38626.5), varInteger, Variant(38626)},
        {Currency4(25000), varInteger, Variant(2)},
        {Currency4(35000), varInteger, Variant(4)},
        {Currency4(-25001), varInteger, Variant(-3)},
        // Booleans are -1 and 0 as numbers, True and False as text
        {Variant(true), varInteger, Variant(-1)},
        {Variant(true), varDouble, Variant(-1.0)},
        {Variant(true), varCurrency, Currency4(-10000)},
        {Variant(false), varString, Variant("False")},
        {Variant(true), varString, Variant("True")},
        // numbers to Boolean: non-zero is true
        {Variant(2), varBoolean, Variant(true)},
        {Variant(0.0), varBoolean, Variant(false)},
        {Variant(0.1), varBoolean, Variant(true)},
        {Currency4(1), varBoolean, Variant(true)},
        // text to numbers and Boolean
        {Variant(" 12 "), varInteger, Variant(12)},
        {Variant("2.5"), varInteger, Variant(2)},
        {Variant("1.5"), varDouble, Variant(1.5)},
        {Variant("-0.25"), varCurrency, Currency4(-2500)},
        {Variant("TRUE"), varBoolean, Variant(true)},
        {Variant("false"), varBoolean, Variant(false)},
        {Variant("True"), varInteger, Variant(-1)},
        {Variant("0"), varBoolean, Variant(false)},
        {Variant("2.5"), varBoolean, Variant(true)},
        // numbers to text
        {Variant(42), varString, Variant("42")},
        {Variant(int64_t(-9000000000)), varString, Variant("-9000000000")},
        {Variant(1.5), varString, Variant("1.5")},
        {Variant::FromSingle(0.1f), varString, Variant("0.1")},
        {Currency4(12345), varString, Variant("1.2345")},
        {Variant::FromSet(5), varString, Variant("5")},
        // dates: text without the time at midnight, and back
        {Variant::FromDate(day), varString, Variant(DateTimeToStr(day))},
        {Variant(DateTimeToStr(dayAndTime)), varDate, Variant::FromDate(dayAndTime)},
        {Variant(3.25), varDate, Variant::FromDate(3.25)},
        {Variant::FromDate(3.25), varDouble, Variant(3.25)},
        // Empty is 0, "" and false; Null stays Null or becomes Empty
        {Variant(), varInteger, Variant(0)},
        {Variant(), varString, Variant("")},
        {Variant(), varBoolean, Variant(false)},
        {Variant(), varDate, Variant::FromDate(0)},
        {Variant::Null(), varNull, Variant::Null()},
        {Variant::Null(), varEmpty, Variant()},
        // whole-number kinds within their ranges
        {Variant(-32768), varSmallint, Variant::FromSmallint(-32768)},
        {Variant(255), varByte, Variant::FromByte(255)},
        {Variant(65535.0), varWord, Variant::FromWord(65535)},
        {Variant(int64_t(4294967295)), varLongWord, Variant::FromLongWord(4294967295u)},
        {Variant(-128), varShortInt, Variant::FromShortInt(-128)},
        {Variant::FromLongWord(4000000000u), varInt64, Variant(int64_t(4000000000))},
        {Variant(0.5), varSingle, Variant::FromSingle(0.5f)},
        // sets are their mask; wide text converts through code page 936
        {Variant::FromSet(6), varInteger, Variant(6)},
        {Variant(6), varSet, Variant::FromSet(6)},
        {Variant::FromWideString(u"中文"), varString, Variant(KX_ANSI("中文"))},
        {Variant(KX_ANSI("中文")), varOleStr, Variant::FromWideString(u"中文")},
        {Variant::FromWideString(u"7"), varInteger, Variant(7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.value) + " as " + VarTypeAsText(c.type));
        // Comparing by identity also proves the type of the result: a conversion to Byte that
        // returned an Integer 255 would fail.
        ExpectIdentical(VarAsType(c.value, c.type), c.expected);
    }
}

TEST(VariantConversion, FailuresRaiseTheClassLibraryTexts) {
    TObject object;
    struct Case {
        Variant value;
        TVarType type;
        // The text tells which step failed. "abc" can't be read as a number, so it is a failed
        // conversion; "99999999999" can be read but doesn't fit an Integer, so it is a range
        // error. Amounts are checked after scaling: 1e15 times 10000 is 1e19, above the Int64
        // limit of about 9.22e18. An Integer -1 is out of range for a Set, but a Double never
        // converts to one, so 1.5 gives the invalid cast text.
        AnsiString message;
    } cases[] = {
        {Variant("abc"), varDouble, KX_ANSI("无法把 (String) 类型的值转换为 (Double) 类型。")},
        {Variant(""), varInteger, KX_ANSI("无法把 (String) 类型的值转换为 (Integer) 类型。")},
        {Variant("1x"), varCurrency, KX_ANSI("无法把 (String) 类型的值转换为 (Currency) 类型。")},
        {Variant("yes"), varBoolean, KX_ANSI("无法把 (String) 类型的值转换为 (Boolean) 类型。")},
        {Variant("not a date"), varDate, KX_ANSI("无法把 (String) 类型的值转换为 (Date) 类型。")},
        {Variant::FromWideString(u"x"), varInteger,
         KX_ANSI("无法把 (OleStr) 类型的值转换为 (Integer) 类型。")},
        {Variant(3e9), varInteger, KX_ANSI("数值超出范围：(Double) 类型的值无法转换为 (Integer) 类型。")},
        {Variant(1e300), varInt64, KX_ANSI("数值超出范围：(Double) 类型的值无法转换为 (Int64) 类型。")},
        {Variant(std::nan("")), varInteger,
         KX_ANSI("数值超出范围：(Double) 类型的值无法转换为 (Integer) 类型。")},
        {Variant(int64_t(3000000000)), varInteger,
         KX_ANSI("数值超出范围：(Int64) 类型的值无法转换为 (Integer) 类型。")},
        {Variant("99999999999"), varInteger,
         KX_ANSI("数值超出范围：(String) 类型的值无法转换为 (Integer) 类型。")},
        {Variant(256), varByte, KX_ANSI("数值超出范围：(Integer) 类型的值无法转换为 (Byte) 类型。")},
        {Variant(-1), varLongWord,
         KX_ANSI("数值超出范围：(Integer) 类型的值无法转换为 (LongWord) 类型。")},
        {Variant(32768), varSmallint,
         KX_ANSI("数值超出范围：(Integer) 类型的值无法转换为 (Smallint) 类型。")},
        {Variant(1e39), varSingle, KX_ANSI("数值超出范围：(Double) 类型的值无法转换为 (Single) 类型。")},
        {Variant(1e15), varCurrency,
         KX_ANSI("数值超出范围：(Double) 类型的值无法转换为 (Currency) 类型。")},
        {Variant(-1e300), varCurrency,
         KX_ANSI("数值超出范围：(Double) 类型的值无法转换为 (Currency) 类型。")},
        {Variant(int64_t(1) << 60), varCurrency,
         KX_ANSI("数值超出范围：(Int64) 类型的值无法转换为 (Currency) 类型。")},
        {Variant(-1), varSet, KX_ANSI("数值超出范围：(Integer) 类型的值无法转换为 (Set) 类型。")},
        {Variant::Null(), varInteger, kInvalidCast},
        {Variant::Null(), varString, kInvalidCast},
        {Variant::Null(), varBoolean, kInvalidCast},
        {Variant::FromObject(&object), varInteger, kInvalidCast},
        {Variant::FromObject(&object), varString, kInvalidCast},
        {Variant(1), varObject, kInvalidCast},
        {Variant(1.5), varSet, kInvalidCast},
        {Variant::FromArray({Variant(1)}), varInteger, kInvalidCast},
        {Variant(1), varArray | varVariant, kInvalidCast},
        {Variant(1), 0x000E, KX_ANSI("值的类型无效。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.value) + " as " + VarTypeAsText(c.type));
        // The result is dropped because the call is expected to raise before it returns one.
        ExpectRaises<EVariantError>([&] { VarAsType(c.value, c.type); }, c.message);
    }
}

TEST(VariantConversion, AccessorsFollowTheSameRules) {
    EXPECT_EQ(Variant("  7 ").AsInteger(), 7);
    // A leading dollar sign marks hexadecimal: 1 * 16 + 15 is 31.
    EXPECT_EQ(Variant("$1F").AsInt64(), 31);
    EXPECT_DOUBLE_EQ(Variant(Currency::FromRaw(15)).AsDouble(), 0.0015);
    // True is -1 as an Integer, yet as a set it is the mask 1 and not a mask with all bits on.
    EXPECT_EQ(Variant(true).AsSet(), 1u);
    EXPECT_EQ(Variant(1.5).AsWideString(), u"1.5");
    EXPECT_EQ(Variant().AsString(), "");
    EXPECT_FALSE(Variant().AsBoolean());
    // Null has no default to fall back on, unlike Empty, which reads as "" and false just above.
    ExpectRaises<EVariantError>([] { Variant::Null().AsDouble(); }, kInvalidCast);
    ExpectRaises<EVariantError>([] { Variant(1).AsObject(); }, kInvalidCast);
}

TEST(VariantConversion, TextUsesTheSettingsDecimalSeparator) {
    // The format settings are shared state, so this guard has to stand before the first change to
    // them.
    FormatSettingsChange restore;
    FormatSettings().DecimalSeparator = ',';
    // The comma is also the thousand separator here, since only the decimal separator was changed.
    // The decimal meaning has to win: "1,5" is 1.5 and not 15.
    EXPECT_DOUBLE_EQ(Variant("1,5").AsDouble(), 1.5);
    EXPECT_EQ(Variant(" 2,5 ").AsInteger(), 2);
    EXPECT_EQ(Variant(1.25).AsString(), "1,25");
    // Operators read text by the same settings as the accessors: 1.5 + 1 gives the Double 2.5.
    ExpectIdentical(Variant("1,5") + Variant(1), Variant(2.5));
    // With the comma as decimal separator the point has no role left, so this text is refused and
    // not read as 1.5 or 15.
    ExpectRaises<EVariantError>([] { Variant("1.5").AsDouble(); },
                                KX_ANSI("无法把 (String) 类型的值转换为 (Double) 类型。"));
}

TEST(VariantConversion, TextWithThousandSeparatorsIsANumber) {
    // Text combined with a number is calculated as Double, so the sum is 1001.0 and not an
    // Integer, even though both operands are whole.
    ExpectIdentical(Variant("1,000") + Variant(1), Variant(1001.0));
    EXPECT_EQ(Variant(" -1,234,567 ").AsInteger(), -1234567);
    EXPECT_DOUBLE_EQ(Variant("12,345.5").AsDouble(), 12345.5);
    // Comparison parses the separator too. A reading that stopped at the comma would see 1 and
    // answer that the text is less than 999.
    EXPECT_EQ(VarCompareValue(Variant("1,000"), Variant(999)), vrGreaterThan);
    // Only between the digits of the whole part.
    for (const char* text : {",100", "100,", "1,000.5,0", "1.5,0", "1,,000", "1, 000", "1,e5"}) {
        SCOPED_TRACE(text);
        // These texts put the separator where no digit precedes or follows it, as in "100," and
        // "1,,000", or behind the decimal point, as in "1.5,0". Dropping separators blindly would
        // turn them into numbers; they have to be refused.
        ExpectRaises<EVariantError>([&] { Variant(text).AsDouble(); },
                                    KX_ANSI("无法把 (String) 类型的值转换为 (Double) 类型。"));
    }
    FormatSettingsChange restore;
    // Both separators are exchanged together, so that the point can group digits while the comma
    // starts the fraction: "1.000,5" is 1000.5.
    FormatSettings().DecimalSeparator = ',';
    FormatSettings().ThousandSeparator = '.';
    EXPECT_DOUBLE_EQ(Variant("1.000,5").AsDouble(), 1000.5);
}

TEST(VariantConversion, NumberTextOutOfRangeIsNoNumber) {
    for (const char* text : {"1e99999", "-1e5000"}) {
        SCOPED_TRACE(text);
        // A double can't hold these magnitudes and would become an infinity. The text is refused
        // as unreadable, with the conversion message and not the range message that too large
        // numbers get.
        ExpectRaises<EVariantError>([&] { Variant(text).AsDouble(); },
                                    KX_ANSI("无法把 (String) 类型的值转换为 (Double) 类型。"));
        // The operator converts its text operand before adding, so the same error comes out and no
        // infinity reaches the sum.
        ExpectRaises<EVariantError>([&] { Variant(text) + Variant(1); },
                                    KX_ANSI("无法把 (String) 类型的值转换为 (Double) 类型。"));
    }
    // Underflow is treated differently from overflow: a magnitude too small for a double quietly
    // becomes zero.
    EXPECT_EQ(Variant("1e-99999").AsDouble(), 0);
}

TEST(VariantConversion, CurrencyScalesExactlyWithTiesToEven) {
    struct Case {
        double value;
        // The expected raw value is the decimal amount times 10000, with ties going to the even
        // neighbour. 0.00015 scales to 1.5 and gives 2, 0.00025 scales to 2.5 and also gives 2,
        // while 0.00005001 scales to 0.5001 and gives 1.
        int64_t raw;
    } cases[] = {
        {0.00005, 0},
        {0.00015, 2},
        {0.00025, 2},
        {-0.00005, 0},
        {-0.00015, -2},
        {0.1, 1000},
        {1.23455, 12346},
        {1.23445, 12344},
        {0.000049999, 0},
        {0.00005001, 1},
        {123456.78, 1234567800},
        {922337203685477.0, 9223372036854770000},
        {1e-300, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Multiplying in plain double isn't enough for the largest row. Doubles near 2^63 lie 1024
        // apart, so 922337203685477 * 10000 would come out as 9223372036854769664 and not as the
        // expected 9223372036854770000.
        EXPECT_EQ(Variant(c.value).AsCurrency().Value, c.raw);
    }
    EXPECT_EQ(Variant("0.00005").AsCurrency().Value, 0);
    // 0.00035 scales to 3.5, and the even neighbour is 4.
    EXPECT_EQ(Variant("0.00035").AsCurrency().Value, 4);
    // a product of amounts rounds at the fourth decimal in the same way
    ExpectIdentical(Currency4(1) * Currency4(5000), Currency4(0));
    // Both factors carry the scale of 10000, so the raw product is divided by it once: 3 * 5000 /
    // 10000 is 1.5, which rounds to 2. The case before gives 0.5, which rounds to 0.
    ExpectIdentical(Currency4(3) * Currency4(5000), Currency4(2));
}

// --- arithmetic ----------------------------------------------------------------------------------

struct OpCase {
    // Only used in the trace, because a function pointer can't be printed as an operator.
    const char* name;
    // A plain function pointer lets overloaded operators and named functions such as VarIntDiv
    // share one table.
    BinaryOp op;
    Variant a, b, expected;
};

// Runs each case and compares by identity, so the expected operand also states the type the
// operation must produce.
void RunOpCases(const std::vector<OpCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(AnsiString(c.name) + " of " + Describe(c.a) + " and " + Describe(c.b));
        ExpectIdentical(c.op(c.a, c.b), c.expected);
    }
}

// An overloaded operator name has no single type, so it can't go straight into every context that
// needs one. Initialising a BinaryOp picks the overload that takes two Variants.
const BinaryOp Add = operator+;
const BinaryOp Sub = operator-;
const BinaryOp Mul = operator*;
const BinaryOp Div = operator/;

TEST(VariantArithmetic, ResultTypesWiden) {
    // The largest Int64, 2^63 - 1, so adding 1 has to leave the whole-number kinds.
    const int64_t big = std::numeric_limits<int64_t>::max();
    // Whole-number results widen instead of wrapping: Integer goes to Int64, and Int64 goes to
    // Double, so big + 1 is 9223372036854775808.0. Two Bytes give an Integer, as 200 + 100 doesn't
    // fit a Byte. Currency stays Currency with whole numbers, but becomes Double next to a Double
    // or on overflow. Division gives a Double even for two Integers or an amount. True counts as
    // -1, so True + 1 is 0.
    RunOpCases({
        {"+", Add, Variant(1), Variant(2), Variant(3)},
        {"+", Add, Variant(INT32_MAX), Variant(1), Variant(int64_t(2147483648))},
        {"-", Sub, Variant(INT32_MIN), Variant(1), Variant(int64_t(-2147483649))},
        {"*", Mul, Variant(65536), Variant(65536), Variant(int64_t(4294967296))},
        {"+", Add, Variant::FromByte(200), Variant::FromByte(100), Variant(300)},
        {"+", Add, Variant(int64_t(1)), Variant(2), Variant(int64_t(3))},
        {"+", Add, Variant(big), Variant(1), Variant(9223372036854775808.0)},
        {"*", Mul, Variant(big), Variant(2), Variant(double(big) * 2)},
        {"+", Add, Variant(1), Variant(0.5), Variant(1.5)},
        {"+", Add, Variant::FromSingle(0.5f), Variant(1), Variant(1.5)},
        {"+", Add, Currency4(15000), Variant(1), Currency4(25000)},
        {"*", Mul, Currency4(15000), Variant(3), Currency4(45000)},
        {"-", Sub, Currency4(1), Currency4(3), Currency4(-2)},
        {"+", Add, Currency4(5000), Variant(0.25), Variant(0.75)},
        {"*", Mul, Currency4(big), Variant(2), Variant(double(big) / 10000 * 2)},
        {"+", Add, Variant(true), Variant(1), Variant(0)},
        {"+", Add, Variant(), Variant(5), Variant(5)},
        {"*", Mul, Variant(), Variant(), Variant(0)},
        {"/", Div, Variant(7), Variant(2), Variant(3.5)},
        {"/", Div, Currency4(10000), Variant(4), Variant(0.25)},
    });
}

TEST(VariantArithmetic, DatesAndTexts) {
    // A date shifted by a number stays a date, but the difference of two dates is a plain Double:
    // 100 - 98.5 is 1.5. Two texts are joined by "+", so "1" + "2" is "12", while "-" turns both
    // into numbers and gives 3.0. One text beside a number is added as Double. Empty leaves the
    // text on the other side unchanged, and mixing wide text with a String gives a String.
    RunOpCases({
        {"+", Add, Variant::FromDate(100), Variant(1), Variant::FromDate(101)},
        {"+", Add, Variant(0.5), Variant::FromDate(100), Variant::FromDate(100.5)},
        {"-", Sub, Variant::FromDate(100), Variant(1), Variant::FromDate(99)},
        {"-", Sub, Variant::FromDate(100), Variant::FromDate(98.5), Variant(1.5)},
        {"*", Mul, Variant::FromDate(100), Variant(2), Variant(200.0)},
        {"+", Add, Variant("a"), Variant("b"), Variant("ab")},
        {"+", Add, Variant("1"), Variant("2"), Variant("12")},
        {"+", Add, Variant("1"), Variant(2), Variant(3.0)},
        {"+", Add, Variant(2), Variant(" 1.5 "), Variant(3.5)},
        {"-", Sub, Variant("5"), Variant("2"), Variant(3.0)},
        {"+", Add, Variant(), Variant("x"), Variant("x")},
        {"+", Add, Variant("x"), Variant(), Variant("x")},
        {"+", Add, Variant::FromWideString(u"a"), Variant::FromWideString(u"b"),
         Variant::FromWideString(u"ab")},
        {"+", Add, Variant::FromWideString(u"中"), Variant("x"), Variant(KX_ANSI("中") + "x")},
    });
}

TEST(VariantArithmetic, NullGivesNull) {
    for (BinaryOp op : {Add, Sub, Mul, Div, BinaryOp(VarIntDiv), BinaryOp(VarMod), BinaryOp(VarAnd),
                        BinaryOp(VarOr), BinaryOp(VarXor), BinaryOp(VarShl), BinaryOp(VarShr)}) {
        // Some of these operands would raise by themselves: "a" is no number, and 0 is no divisor.
        // The test for Null therefore has to come before operands are converted and before a
        // divisor is checked, on either side.
        for (const Variant& other : {Variant(1), Variant("a"), Variant::Null(), Variant(), Variant(0)}) {
            SCOPED_TRACE(Describe(other));
            EXPECT_TRUE(op(Variant::Null(), other).IsNull());
            EXPECT_TRUE(op(other, Variant::Null()).IsNull());
        }
    }
    // The unary operators pass Null on as well, instead of raising the invalid cast that a
    // conversion of Null would.
    EXPECT_TRUE(VarNeg(Variant::Null()).IsNull());
    EXPECT_TRUE(VarNot(Variant::Null()).IsNull());
}

TEST(VariantArithmetic, IncompatibleOperandsRaise) {
    TObject object;
    // The lambdas below capture this value and the array by reference, so both must stay alive
    // until the loop has run.
    const Variant obj = Variant::FromObject(&object);
    const Variant array = Variant::FromArray({Variant(1)});
    struct Case {
        // Some rows capture locals and some don't, so their lambdas have different types;
        // std::function lets them share one table.
        std::function<Variant()> run;
        // A text that isn't a number is reported with the type the operator asked for: Double for
        // "+" and "*", Int64 for a whole-number division. Objects, arrays and sets are refused by
        // kind, whatever the other operand is.
        AnsiString message;
    } cases[] = {
        {[] { return Variant("abc") + Variant(1); },
         KX_ANSI("无法把 (String) 类型的值转换为 (Double) 类型。")},
        {[] { return Variant(1) * Variant(""); },
         KX_ANSI("无法把 (String) 类型的值转换为 (Double) 类型。")},
        {[] { return VarIntDiv(Variant("x"), Variant(1)); },
         KX_ANSI("无法把 (String) 类型的值转换为 (Int64) 类型。")},
        {[&] { return obj + Variant(1); }, kInvalidOp},
        {[&] { return obj + obj; }, kInvalidOp},
        {[&] { return VarNeg(obj); }, kInvalidOp},
        {[&] { return VarNot(obj); }, kInvalidOp},
        {[&] { return VarAnd(obj, Variant(true)); }, kInvalidOp},
        {[&] { return array * Variant(2); }, kInvalidOp},
        {[] { return Variant::FromSet(1) + Variant::FromSet(2); }, kInvalidOp},
        {[] { return VarMod(Variant::FromSet(1), Variant(2)); }, kInvalidOp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ExpectRaises<EVariantError>([&] { c.run(); }, c.message);
    }
}

TEST(VariantArithmetic, DivisionByZeroAndOverflow) {
    // A non-zero number over zero raises EZeroDivide and does not return an infinity. Empty counts
    // as 0 in the next case, so it is refused as a divisor in the same way.
    ExpectRaises<EZeroDivide>([] { Variant(1) / Variant(0); }, KX_ANSI("浮点数除以零。"));
    ExpectRaises<EZeroDivide>([] { Variant(-0.5) / Variant(); }, KX_ANSI("浮点数除以零。"));
    // Zero by zero has no value at all.
    ExpectRaises<EInvalidOp>([] { Variant(0) / Variant(0); }, KX_ANSI("无效的浮点运算。"));
    // Empty becomes zero before the check, so this is zero by zero and not a missing operand. The
    // text and the zero amount in the next case are converted first too.
    ExpectRaises<EInvalidOp>([] { Variant() / Variant(0.0); }, KX_ANSI("无效的浮点运算。"));
    ExpectRaises<EInvalidOp>([] { Variant("0") / Variant(Currency::FromRaw(0)); },
                             KX_ANSI("无效的浮点运算。"));
    // Whole-number division has an exception class of its own, distinct from the one that "/"
    // raises.
    ExpectRaises<EDivByZero>([] { VarIntDiv(Variant(1), Variant(0)); }, KX_ANSI("除数为零。"));
    ExpectRaises<EDivByZero>([] { VarMod(Variant(1), Variant(0.4)); }, KX_ANSI("除数为零。")); // 0.4 rounds to 0
    // 1e309 lies above the largest double, about 1.8e308. The result is checked and raises, so an
    // infinity never gets out as a value.
    ExpectRaises<EOverflow>([] { Variant(1e308) * Variant(10); }, KX_ANSI("数值超出范围（浮点数溢出）。"));
    ExpectRaises<EOverflow>([] { Variant(1e308) / Variant(1e-10); }, KX_ANSI("数值超出范围（浮点数溢出）。"));
}

// Division cuts off towards zero, so -7 div 2 is -3, and the remainder takes the sign of the
// dividend: -7 - (-2 * 3) is -1. Operands are rounded before dividing and not after: 7.5 becomes 8
// and gives 4, where 3.75 cut off would give 3.
TEST(VariantArithmetic, WholeNumberOperators) {
    // This value divided by -1 is 2^63, one more than Int64 can hold, so the quotient becomes a
    // Double. The remainder is simply 0, but it needs care: in C++ the plain % on these operands
    // is undefined.
    const int64_t smallest = std::numeric_limits<int64_t>::min();
    // Two Booleans give a Boolean, but a Boolean beside an Integer works on bits with True as -1,
    // so True and 3 is 3. Shifts keep the operand's type and don't widen: 1 shl 31 is the smallest
    // Integer. A count of 32 leaves a 32-bit value as it was. Shifting right fills with zeros, so
    // -1 shr 28 keeps four one bits, which is 15.
    RunOpCases({
        {"div", VarIntDiv, Variant(7), Variant(2), Variant(3)},
        {"div", VarIntDiv, Variant(-7), Variant(2), Variant(-3)},
        {"div", VarIntDiv, Variant(7.5), Variant(2), Variant(4)}, // 7.5 rounds to 8
        {"div", VarIntDiv, Variant("9"), Variant(2), Variant(4)},
        {"div", VarIntDiv, Variant(int64_t(9)), Variant(2), Variant(int64_t(4))},
        {"div", VarIntDiv, Variant(INT32_MIN), Variant(-1), Variant(int64_t(2147483648))},
        {"div", VarIntDiv, Variant(smallest), Variant(-1), Variant(9223372036854775808.0)},
        {"mod", VarMod, Variant(-7), Variant(3), Variant(-1)},
        {"mod", VarMod, Variant(smallest), Variant(-1), Variant(int64_t(0))},
        {"and", VarAnd, Variant(true), Variant(false), Variant(false)},
        {"or", VarOr, Variant(true), Variant(false), Variant(true)},
        {"xor", VarXor, Variant(true), Variant(true), Variant(false)},
        {"and", VarAnd, Variant(), Variant(true), Variant(false)},
        {"and", VarAnd, Variant(6), Variant(3), Variant(2)},
        {"or", VarOr, Variant(6), Variant(3), Variant(7)},
        {"xor", VarXor, Variant(6), Variant(3), Variant(5)},
        {"and", VarAnd, Variant(true), Variant(3), Variant(3)},
        {"or", VarOr, Variant(int64_t(1) << 40), Variant(1), Variant((int64_t(1) << 40) + 1)},
        {"shl", VarShl, Variant(1), Variant(4), Variant(16)},
        {"shl", VarShl, Variant(1), Variant(31), Variant(INT32_MIN)},
        {"shl", VarShl, Variant(1), Variant(32), Variant(1)},
        {"shr", VarShr, Variant(-1), Variant(28), Variant(15)},
        {"shl", VarShl, Variant(int64_t(1)), Variant(40), Variant(int64_t(1) << 40)},
        {"shr", VarShr, Variant(int64_t(-1)), Variant(60), Variant(int64_t(15))},
    });
}

TEST(VariantArithmetic, UnaryOperators) {
    struct Case {
        Variant (*op)(const Variant&);
        // Negation widens where the result doesn't fit: the smallest Integer becomes an Int64 and
        // the smallest Int64 a Double. VarNot is logical for a Boolean and bitwise for the rest:
        // 2.4 rounds to 2, and its inverted bits are -3. The text "True" is converted to -1 first,
        // so inverting it gives the Integer 0 and not False.
        Variant a, expected;
    } cases[] = {
        {VarNeg, Variant(5), Variant(-5)},
        {VarNeg, Variant(INT32_MIN), Variant(int64_t(2147483648))},
        {VarNeg, Variant(std::numeric_limits<int64_t>::min()), Variant(9223372036854775808.0)},
        {VarNeg, Currency4(15), Currency4(-15)},
        {VarNeg, Variant::FromDate(2), Variant::FromDate(-2)},
        {VarNeg, Variant(" 5 "), Variant(-5.0)},
        {VarNeg, Variant(true), Variant(1)},
        {VarNeg, Variant(), Variant(0)},
        {VarNot, Variant(true), Variant(false)},
        {VarNot, Variant(0), Variant(-1)},
        {VarNot, Variant(int64_t(0)), Variant(int64_t(-1))},
        {VarNot, Variant(2.4), Variant(-3)},
        {VarNot, Variant("True"), Variant(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.a));
        ExpectIdentical(c.op(c.a), c.expected);
    }
}

// --- comparison ----------------------------------------------------------------------------------

TEST(VariantComparison, AcrossKinds) {
    // Two separate objects of the same class, so that a comparison by anything but their address
    // would show up.
    TObject first, second;
    const TDateTime day = EncodeDate(2005, 9, 30);
    struct Case {
        // 9007199254740993 is 2^53 + 1, which a double can't hold. Converting it to Double first
        // would make it equal to 9007199254740992.0, so that pair needs an exact comparison. Two
        // Booleans order True above False, although True equals -1 against a number. Text bytes
        // count as unsigned, or the Chinese character, whose lead byte is above 0x7F, would sort
        // below "z".
        Variant a, b;
        // vrNotEqual is the answer where no order exists: for NaN, for Null against something
        // else, for different objects and for different sets.
        TVariantRelationship expected;
    } cases[] = {
        {Variant(1), Variant(2), vrLessThan},
        {Variant(2), Variant(1.5), vrGreaterThan},
        {Variant(1), Variant(1.0), vrEqual},
        {Variant(int64_t(9007199254740993)), Variant(9007199254740992.0), vrGreaterThan},
        {Currency4(1000), Variant(0.1), vrEqual},
        {Currency4(10000), Variant(1), vrEqual},
        {Currency4(10001), Variant(int64_t(1)), vrGreaterThan},
        {Variant::FromDate(2), Variant(1), vrGreaterThan},
        {Variant(true), Variant(-1), vrEqual},
        {Variant(true), Variant(false), vrGreaterThan},
        {Variant(false), Variant(true), vrLessThan},
        {Variant(true), Variant(true), vrEqual},
        {Variant(std::nan("")), Variant(1), vrNotEqual},
        // texts byte-wise and case-sensitively
        {Variant("a"), Variant("b"), vrLessThan},
        {Variant("B"), Variant("a"), vrLessThan},
        {Variant("abc"), Variant("abc"), vrEqual},
        {Variant("10"), Variant("9"), vrLessThan},
        {Variant(KX_ANSI("中")), Variant("z"), vrGreaterThan},
        {Variant::FromWideString(u"a"), Variant("a"), vrEqual},
        // a text against a number compares as numbers, against a date as a date
        {Variant("10"), Variant(9), vrGreaterThan},
        {Variant(1.5), Variant(" 1.5"), vrEqual},
        {Variant("True"), Variant(true), vrEqual},
        {Variant(DateTimeToStr(day)), Variant::FromDate(day), vrEqual},
        // Null equals only Null; Empty is the other side's empty value
        {Variant::Null(), Variant::Null(), vrEqual},
        {Variant::Null(), Variant(0), vrNotEqual},
        {Variant(""), Variant::Null(), vrNotEqual},
        {Variant(), Variant::Null(), vrNotEqual},
        {Variant(), Variant(), vrEqual},
        {Variant(), Variant(0), vrEqual},
        {Variant(), Variant(""), vrEqual},
        {Variant(), Variant("abc"), vrLessThan},
        {Variant(), Variant(false), vrEqual},
        {Variant(1), Variant(), vrGreaterThan},
        // objects by identity, sets by mask
        {Variant::FromObject(&first), Variant::FromObject(&first), vrEqual},
        {Variant::FromObject(&first), Variant::FromObject(&second), vrNotEqual},
        {Variant::FromObject(&first), Variant(1), vrNotEqual},
        {Variant::FromObject(nullptr), Variant(), vrEqual},
        {Variant::FromSet(5), Variant::FromSet(5), vrEqual},
        {Variant::FromSet(5), Variant::FromSet(4), vrNotEqual},
        {Variant::FromSet(5), Variant(5), vrEqual},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.a) + " against " + Describe(c.b));
        EXPECT_EQ(VarCompareValue(c.a, c.b), c.expected);
        // VarSameValue has to agree with the full comparison in each row. It therefore holds for
        // Null with Null, but not for NaN against a number.
        EXPECT_EQ(VarSameValue(c.a, c.b), c.expected == vrEqual);
    }
}

TEST(VariantComparison, OperatorsOrderNullBelowEverything) {
    TObject object;
    struct Case {
        Variant a, b;
        bool equal, less, greater; // "=", "<", ">"; "<>", ">=" and "<=" follow from them
    } cases[] = {
        {Variant::Null(), Variant(0), false, true, false},
        {Variant::Null(), Variant(-5), false, true, false},
        {Variant(""), Variant::Null(), false, false, true},
        {Variant::Null(), Variant(), false, true, false},
        {Variant(false), Variant::Null(), false, false, true},
        {Variant::Null(), Variant::FromObject(&object), false, true, false},
        {Variant::Null(), Variant::Null(), true, false, false},
        // without a Null the operators answer as the comparison does
        {Variant(1), Variant(2), false, true, false},
        {Variant("b"), Variant("a"), false, false, true},
        {Variant(true), Variant(false), false, false, true},
        {Variant(), Variant(0), true, false, false},
        {Variant(std::nan("")), Variant(1), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.a) + " against " + Describe(c.b));
        // Null is where the operators part from VarCompareValue: for Null and 0 that function
        // answers vrNotEqual, while here "<" is true. This gives Null a place in an ordering.
        EXPECT_EQ(VarCompare(c.a, c.b, vcEqual), c.equal);
        EXPECT_EQ(VarCompare(c.a, c.b, vcNotEqual), !c.equal);
        EXPECT_EQ(VarCompare(c.a, c.b, vcLess), c.less);
        EXPECT_EQ(VarCompare(c.a, c.b, vcGreater), c.greater);
        // "<=" can't be computed as the opposite of ">". For NaN against 1 both ">" and "<=" have
        // to be false, and "<>" is the one operator that holds.
        EXPECT_EQ(VarCompare(c.a, c.b, vcLessOrEqual), c.less || c.equal);
        EXPECT_EQ(VarCompare(c.a, c.b, vcGreaterOrEqual), c.greater || c.equal);
    }
}

TEST(VariantComparison, IncomparableOperandsRaise) {
    // The text is converted to the type of the other side, and a failure there is an error. It is
    // not answered with vrNotEqual, so a caller must be ready for a raise.
    ExpectRaises<EVariantError>([] { VarCompareValue(Variant("abc"), Variant(1)); },
                                KX_ANSI("无法把 (String) 类型的值转换为 (Double) 类型。"));
    ExpectRaises<EVariantError>([] { VarCompareValue(Variant("x"), Variant::FromDate(1)); },
                                KX_ANSI("无法把 (String) 类型的值转换为 (Date) 类型。"));
    // Even two empty arrays are refused; Identical is the way to compare arrays.
    ExpectRaises<EVariantError>([] { VarCompareValue(Variant::FromArray({}), Variant::FromArray({})); },
                                kInvalidOp);
}

// --- arrays --------------------------------------------------------------------------------------

TEST(VariantArray, BoundsAndElements) {
    // The second argument is the lower bound, so the two elements sit at indexes 1 and 2, and the
    // upper bound is 1 + 2 - 1.
    Variant array = Variant::FromArray({Variant(1), Variant("a")}, 1);
    EXPECT_TRUE(array.IsArray());
    EXPECT_EQ(array.ArrayLowBound(), 1);
    EXPECT_EQ(array.ArrayHighBound(), 2);
    ExpectIdentical(array.Element(2), Variant("a"));
    // Element returns a reference, so assigning to it changes the array in place, and the element
    // may change its type.
    array.Element(1) = Variant(5.5);
    // Elements() counts from 0 whatever the lower bound is, so its entry 0 is the element at index
    // 1.
    ExpectIdentical(array.Elements()[0], Variant(5.5));
    // One index below and one above the bounds. 0 would be valid in an array with the default
    // lower bound.
    for (int index : {0, 3}) {
        SCOPED_TRACE(index);
        ExpectRaises<EVariantError>([&] { array.Element(index); },
                                    KX_ANSI("数组下标越界。"));
    }
    const Variant empty = Variant::FromArray({}, 3);
    // An empty array has its upper bound one below the lower one, 3 + 0 - 1, so a loop from low to
    // high runs zero times.
    EXPECT_EQ(empty.ArrayHighBound(), 2);
    ExpectRaises<EVariantError>([] { Variant(1).ArrayLowBound(); }, KX_ANSI("值不是数组。"));
    ExpectRaises<EVariantError>([] { Variant("x").Elements(); }, KX_ANSI("值不是数组。"));
    ExpectRaises<EVariantError>([&] { array.AsString(); }, kInvalidCast);
}

TEST(VariantArray, CopiesAreIndependent) {
    Variant original = Variant::FromArray({Variant(1), Variant::FromArray({Variant(2)})});
    Variant copy = original;
    // Writes two levels down. A copy that duplicated the outer array but shared the inner one
    // would change along with it.
    original.Element(1).Element(0) = Variant("changed");
    ExpectIdentical(copy.Element(1).Element(0), Variant(2));
    EXPECT_FALSE(copy.Identical(original));
    original.Element(1).Element(0) = Variant(2);
    // Arrays are identical by content, at each level, and not by sharing storage.
    EXPECT_TRUE(copy.Identical(original));
}

TEST(VariantArray, AssigningAnElementToItsArray) {
    Variant array =
        Variant::FromArray({Variant("first element, long enough to live on the heap"), Variant(2)});
    // The source lives inside the array that this assignment releases. The new value has to be
    // secured before the old elements are destroyed, or it would be read from freed memory.
    array = array.Element(0);
    ExpectIdentical(array, Variant("first element, long enough to live on the heap"));
    Variant numbers = Variant::FromArray({Variant(7)});
    // The move has the same hazard, here with a number that owns no memory of its own: it still
    // sits in the storage being released.
    numbers = std::move(numbers.Element(0));
    ExpectIdentical(numbers, Variant(7));
}

TEST(VariantArray, ByteArrays) {
    const Variant bytes = Variant::FromBytes({1, 2, 255});
    EXPECT_EQ(bytes.VarType(), varArray | varByte);
    EXPECT_EQ(bytes.ArrayLowBound(), 0);
    EXPECT_EQ(bytes.ArrayHighBound(), 2);
    EXPECT_EQ(bytes.Bytes(), (std::vector<uint8_t>{1, 2, 255}));
    EXPECT_TRUE(bytes.Identical(Variant::FromBytes({1, 2, 255})));
    // The bounds belong to the identity, so equal bytes with another lower bound are a different
    // value.
    EXPECT_FALSE(bytes.Identical(Variant::FromBytes({1, 2, 255}, 1)));
    // The two kinds of array are read differently: Variant arrays through Element, byte arrays
    // through Bytes. Using the wrong one raises the invalid cast text, not the one for a value
    // that is no array.
    ExpectRaises<EVariantError>([&] { bytes.Element(0); }, kInvalidCast);
    ExpectRaises<EVariantError>([] { Variant::FromArray({}).Bytes(); }, kInvalidCast);
}

TEST(VariantArray, MemberListsAsSets) {
    // Each member sets the bit of its number: bits 0, 2 and 31 give 1 + 4 + 0x80000000.
    EXPECT_EQ(Variant::FromArray({Variant(0), Variant(2), Variant::FromByte(31)}).AsSet(), 0x80000005u);
    // The list holds member 1, so the mask is 2. A bare number is taken as the mask itself, which
    // is why the array and its element convert differently.
    ExpectIdentical(VarAsType(Variant::FromArray({Variant(1)}), varSet), Variant::FromSet(2));
    // A set has 32 bits, so 31 is the highest member.
    ExpectRaises<EVariantError>([] { Variant::FromArray({Variant(32)}).AsSet(); },
                                KX_ANSI("数值超出范围：(Integer) 类型的值无法转换为 (Set) 类型。"));
    // Members must already be numbers. The text "1" is refused here, although it would convert to
    // an Integer elsewhere.
    ExpectRaises<EVariantError>([] { Variant::FromArray({Variant("1")}).AsSet(); }, kInvalidCast);
}

// --- objects, identity, texts --------------------------------------------------------------------

TEST(VariantObject, HoldsABorrowedReference) {
    // The object lives on the stack, so a Variant that deleted what it refers to would break this
    // test. The caller has to keep the object alive for as long as the reference is used.
    TObject object;
    const Variant value = Variant::FromObject(&object);
    EXPECT_TRUE(value.IsObject());
    EXPECT_EQ(value.AsObject(), &object);
    // A null reference is still a value of the Object kind and can be read back without an error.
    EXPECT_EQ(Variant::FromObject(nullptr).AsObject(), nullptr);
    EXPECT_TRUE(value.Identical(Variant::FromObject(&object)));
    EXPECT_FALSE(value.Identical(Variant::FromObject(nullptr)));
}

TEST(VariantIdentity, TypeAndValue) {
    EXPECT_TRUE(Variant(1).Identical(Variant(1)));
    // Equal numbers in different types are not identical, and neither are a date and the Double it
    // is stored as. VarCompareValue is the function to use when only the value matters.
    EXPECT_FALSE(Variant(1).Identical(Variant(int64_t(1))));
    EXPECT_FALSE(Variant(1).Identical(Variant(1.0)));
    EXPECT_FALSE(Variant::FromDate(1).Identical(Variant(1.0)));
    EXPECT_FALSE(Variant().Identical(Variant::Null()));
    EXPECT_TRUE(Variant("a").Identical(Variant(AnsiString("a"))));
}

TEST(VariantText, VarToStrForgivesNullAndEmpty) {
    // Null becomes an empty text here, while AsString or a conversion to varString raises for it.
    EXPECT_EQ(VarToStr(Variant::Null()), "");
    EXPECT_EQ(VarToStr(Variant()), "");
    EXPECT_EQ(VarToStr(Variant(-3)), "-3");
    EXPECT_TRUE(VarIsNull(Variant::Null()));
    EXPECT_TRUE(VarIsEmpty(Variant()));
    EXPECT_FALSE(VarIsEmpty(Variant::Null()));
}

TEST(VariantValue, MovedFromIsEmpty) {
    Variant source("text");
    Variant target = std::move(source);
    // Reading the source after the move is intended: Variant promises that it is Empty then, not
    // merely in some valid state.
    EXPECT_TRUE(source.IsEmpty());
    Variant other(1);
    // Move assignment must replace the Integer held before and empty its source, just as the move
    // constructor does.
    other = std::move(target);
    EXPECT_TRUE(target.IsEmpty());
    ExpectIdentical(other, Variant("text"));
}

// Numbers and references take a shorter way than texts and arrays; every pairing of the two
// must copy and move alike.
TEST(VariantValue, CopyAndMoveBetweenEveryKind) {
    TObject object;
    // Holds kinds without memory of their own next to texts and an array, which own some. The long
    // text is meant to need a heap block.
    const std::vector<Variant> kinds = {Variant(),
                                        Variant::Null(),
                                        Variant(true),
                                        Variant(-7),
                                        Variant(int64_t(1) << 40),
                                        Variant(2.5),
                                        Variant::FromDate(3.25),
                                        Variant::FromSet(5),
                                        Variant::FromObject(&object),
                                        Variant("a text long enough to live on the heap"),
                                        Variant::FromWideString(u"wide"),
                                        Variant::FromArray({Variant(1), Variant("x")})};
    for (const Variant& from : kinds) {
        for (const Variant& to : kinds) {
            // The target starts with another value, so each assignment also has to release what
            // was there, be it a number or an array.
            Variant copied = to;
            copied = from;
            ExpectIdentical(copied, from);
            Variant moved = to;
            // Moves from a copy, because the elements of the list are const and are needed again
            // for the next pairing.
            Variant source = from;
            moved = std::move(source);
            ExpectIdentical(moved, from);
            EXPECT_TRUE(source.Identical(Variant()));
        }
        Variant self = from;
        Variant& alias = self; // a self-assignment the compiler does not see as one
        self = alias;
        ExpectIdentical(self, from);
        // Moving a value onto itself must keep it. A plain sequence of taking the source and then
        // emptying it would leave it Empty.
        self = std::move(alias);
        ExpectIdentical(self, from);
        Variant source = from;
        // Construction has no old value to release and so may run other code than assignment; it
        // is checked separately for each kind.
        const Variant constructed(std::move(source));
        ExpectIdentical(constructed, from);
        EXPECT_TRUE(source.Identical(Variant()));
    }
}

} // namespace
