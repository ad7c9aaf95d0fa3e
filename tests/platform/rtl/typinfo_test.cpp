/*
 * Checks that published properties can be found, read, written and listed by name through run-time
 * type descriptions. A small family of sample classes is described by hand-built property tables,
 * which the class definitions tie to the classes. The tests then write through the by-name
 * functions and look at the plain fields, or the other way round, so both directions are checked
 * against real storage. Type descriptions are compared by address, so their functions have to
 * return the same object at each call.
 */
#include "platform/rtl/codepage.h"
#include "platform/rtl/component.h"
#include "platform/rtl/typinfo.h"

#include "support/expect_raises.h"
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The order fixes the ordinals 0, 1 and 2, and with them the set bits 1, 2 and 4. The name list in
// the description below must keep the same order.
enum TSampleUnit { suPixels, suInches, suMillimeters };

// The function-local static is built on the first call and then shared, so descriptions that
// depend on one another are ready in time and keep one address.
const TTypeInfo& SampleUnitType() {
    static const TTypeInfo type = EnumTypeInfo("TSampleUnit", {"suPixels", "suInches", "suMillimeters"});
    return type;
}

const TTypeInfo& SampleUnitsType() {
    // A set value is a bit mask over the element type's ordinals: suInches and suMillimeters give
    // 2 + 4 = 6.
    static const TTypeInfo type = SetTypeInfo("TSampleUnits", SampleUnitType());
    return type;
}

const TTypeInfo& WideCharType() {
    // The range is that of the char16_t field behind the property, and the kind marks it as a
    // character, so a one-character string can be assigned to it.
    static const TTypeInfo type = OrdinalTypeInfo("WideChar", otUWord, 0, 65535, tkWChar);
    return type;
}

const TTypeInfo& ShortStringType() {
    static const TTypeInfo type = StringTypeInfo("ShortString", tkString);
    return type;
}

const TTypeInfo& IntegerArrayType() {
    static const TTypeInfo type = DynArrayTypeInfo("TIntegerDynArray", TypeInfo::Integer());
    return type;
}

const TTypeInfo& ByteArrayType() {
    // The element type is static as well, so a reference to it stays valid after the function
    // returns.
    static const TTypeInfo byte = OrdinalTypeInfo("Byte", otUByte, 0, 255);
    static const TTypeInfo type = DynArrayTypeInfo("TByteDynArray", byte);
    return type;
}

using TSampleChangeEvent = std::function<void(TObject* Sender, bool& Accept)>;

// The parameter list is written by hand and must be kept in step with the std::function signature:
// pfVar on Accept stands for its bool reference.
const TTypeInfo& SampleChangeEventType() {
    static const TTypeInfo type = MethodTypeInfo(
        "TSampleChangeEvent", {{0, "Sender", "TObject"}, {SetMember(pfVar), "Accept", "Boolean"}});
    return type;
}

class TSampleFont : public TPersistent {
    KX_CLASS(TSampleFont)
  public:
    int Size = 10;
};

// Adds nothing of its own; it exists so that a property of type TSampleFont can be given an
// instance of a derived class.
class TSampleBoldFont : public TSampleFont {
    KX_CLASS(TSampleBoldFont)
};

// One published property of every kind, plain fields behind them.
class TSample : public TComponent {
    KX_CLASS(TSample)
  public:
    int Count = 0;
    uint32_t Big = 0;
    char Letter = 0;
    char16_t WideLetter = 0;
    TSampleUnit Unit = suPixels;
    bool Visible = false;
    // Holds the set as a mask, one bit for each TSampleUnit ordinal.
    uint32_t Units = 0;
    double Ratio = 0;
    Currency Price;
    AnsiString ShortName;
    AnsiString Caption;
    std::u16string Wide;
    Variant Value;
    int64_t Big64 = 0;
    std::vector<int> Widths;
    std::vector<uint8_t> Bytes;
    // Not owned: the sample never deletes the font, so tests can point it at a local object.
    TSampleFont* Font = nullptr;
    TNotifyEvent OnClick;
    TSampleChangeEvent OnChange;

    // Has no matching setter, which makes the property built on it read-only.
    int Fixed() const { return 42; }
};

class TSampleChild : public TSample {
    KX_CLASS(TSampleChild)
  public:
    int Extra = 0;
};

const TPropTable& SampleFontProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TSampleFont>()
            .Property("Size", TypeInfo::Integer(), &TSampleFont::Size, &TSampleFont::Size)
            .Build();
    return table;
}

const TPropTable& SampleProperties() {
    using S = TSample;
    // Default and Stored apply to the property added just before them, so they must follow it
    // directly. The order of the entries matters too, since an unsorted property list returns it.
    static const TPropTable table =
        PropertyTableBuilder<S>()
            .Property("Count", TypeInfo::Integer(), &S::Count, &S::Count)
            .Default(0)
            .Property("Big", TypeInfo::Cardinal(), &S::Big, &S::Big)
            .Property("Letter", TypeInfo::Char(), &S::Letter, &S::Letter)
            .Property("WideLetter", WideCharType(), &S::WideLetter, &S::WideLetter)
            .Property("Unit", SampleUnitType(), &S::Unit, &S::Unit)
            .Property("Visible", TypeInfo::Boolean(), &S::Visible, &S::Visible)
            .Property("Units", SampleUnitsType(), &S::Units, &S::Units)
            .Property("Ratio", TypeInfo::Double(), &S::Ratio, &S::Ratio)
            .Property("Price", TypeInfo::Currency(), &S::Price, &S::Price)
            .Property("ShortName", ShortStringType(), &S::ShortName, &S::ShortName)
            .Property("Caption", TypeInfo::TCaption(), &S::Caption, &S::Caption)
            .Stored([](const S& s) { return !s.Caption.empty(); })
            .Property("Wide", TypeInfo::WideString(), &S::Wide, &S::Wide)
            .Property("Value", TypeInfo::Variant(), &S::Value, &S::Value)
            .Property("Big64", TypeInfo::Int64(), &S::Big64, &S::Big64)
            .Property("Widths", IntegerArrayType(), &S::Widths, &S::Widths)
            .Property("Bytes", ByteArrayType(), &S::Bytes, &S::Bytes)
            .Property("Fixed", TypeInfo::Integer(), &S::Fixed)
            .Object("Font", &S::Font, &S::Font)
            .Event("OnClick", TypeInfo::TNotifyEvent(), &S::OnClick, &S::OnClick)
            .Event("OnChange", SampleChangeEventType(), &S::OnChange, &S::OnChange)
            .Build();
    return table;
}

// Names are matched without regard to case, so "count" redeclares the inherited Count over the
// same field with the default 7 instead of adding a second property.
const TPropTable& SampleChildProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TSampleChild>()
            .Property("Extra", TypeInfo::Integer(), &TSampleChild::Extra, &TSampleChild::Extra)
            .Property("count", TypeInfo::Integer(), &TSampleChild::Count, &TSampleChild::Count)
            .Default(7)
            .Build();
    return table;
}

} // namespace

// A class names its ancestor and, if it publishes properties of its own, the function that returns
// its table. TSampleBoldFont has none and relies on what it inherits.
KX_DEFINE_CLASS(TSampleFont, TPersistent, SampleFontProperties)
KX_DEFINE_CLASS(TSampleBoldFont, TSampleFont)
KX_DEFINE_CLASS(TSample, TComponent, SampleProperties)
KX_DEFINE_CLASS(TSampleChild, TSample, SampleChildProperties)

namespace {

TEST(PropertyAccess, OrdinalKindsTakeNumbersTruncatedTowardZero) {
    TSample s;
    struct Case {
        const char* prop;
        Variant value;
        int64_t expected;
    };
    // Fractions are cut, not rounded: -3.9 gives -3 and 2.7 gives 2. Enumeration names match in
    // any case. A set takes a mask or names, with or without brackets, and an empty string is the
    // empty set. 4000000000 is above the signed 32-bit range but fits the unsigned field.
    const Case cases[] = {
        {"Count", Variant(3.9), 3},
        {"count", Variant(-3.9), -3},
        {"Count", Variant("12"), 12},
        {"Big", Variant(int64_t(4000000000)), 4000000000},
        {"Letter", Variant("A"), 65},
        {"Letter", Variant(66), 66},
        {"WideLetter", Variant::FromWideString(u"\u4E2D"), 0x4E2D},
        {"Unit", Variant("suInches"), suInches},
        {"Unit", Variant("SUMILLIMETERS"), suMillimeters},
        {"Unit", Variant(true), 1},
        {"Unit", Variant(2.7), 2},
        {"Visible", Variant(true), 1},
        {"Units", Variant(5), 5},
        {"Units", Variant("[suInches, suMillimeters]"), 6},
        {"Units", Variant("suPixels"), 1},
        {"Units", Variant(""), 0},
    };
    for (const Case& c : cases) {
        // The parentheses make the first addition involve a string object; adding c.prop to the
        // literal directly would be adding two pointers.
        SCOPED_TRACE(c.prop + (" <- " + VarToStr(c.value)));
        SetPropValue(s, c.prop, c.value);
        EXPECT_EQ(GetOrdProp(s, c.prop), c.expected);
    }
}

TEST(PropertyAccess, OrdinalKindsReadAsNumbersOrNames) {
    TSample s;
    s.Big = 4000000000;
    s.Letter = 'A';
    s.Unit = suMillimeters;
    s.Visible = true;
    s.Units = 5;

    EXPECT_EQ(GetPropValue(s, "Big").AsInt64(), 4000000000);
    EXPECT_EQ(GetPropValue(s, "Letter").AsInteger(), 65);
    // By default enumerations, booleans and sets read as names; passing false gives the underlying
    // value. The set 5 is 1 + 4, hence suPixels and suMillimeters.
    EXPECT_EQ(GetPropValue(s, "Unit").AsString(), "suMillimeters");
    EXPECT_EQ(GetPropValue(s, "Unit", false).AsInteger(), 2);
    EXPECT_EQ(GetPropValue(s, "Visible").AsString(), "True");
    EXPECT_EQ(GetPropValue(s, "Visible", false).VarType(), varBoolean);
    EXPECT_EQ(GetPropValue(s, "Units").AsString(), "suPixels,suMillimeters");
    EXPECT_EQ(GetPropValue(s, "Units", false).AsInteger(), 5);
    EXPECT_EQ(SetToString(*GetPropInfo(s, "Units"), 5, true), "[suPixels,suMillimeters]");
}

TEST(PropertyAccess, OtherValueKindsRoundTrip) {
    TSample s;
    SetPropValue(s, "Ratio", Variant(2.5));
    SetPropValue(s, "Price", Variant(Currency::FromRaw(12345)));
    SetPropValue(s, "ShortName", Variant("abc"));
    SetPropValue(s, "Caption", Variant(42));
    SetPropValue(s, "Value", Variant::Null());
    // 2^60 + 1 needs more bits than a double's 53, so a detour through floating point would lose
    // the final 1.
    SetPropValue(s, "Big64", Variant((int64_t(1) << 60) | 1));
    SetPropValue(s, "Widths", Variant::FromArray({Variant(1), Variant(2), Variant(3)}));
    SetPropValue(s, "Bytes", Variant::FromBytes({7, 8}));
    // The text goes in as code page 936 bytes and is stored as UTF-16, so both this call and the
    // later GetStrProp have to convert it.
    SetStrProp(s, "Wide", KX_ANSI("中文"));

    EXPECT_EQ(GetFloatProp(s, "Ratio"), 2.5);
    EXPECT_EQ(s.Price, Currency::FromRaw(12345));
    EXPECT_EQ(GetStrProp(s, "ShortName"), "abc");
    EXPECT_EQ(GetStrProp(s, "Caption"), "42");
    EXPECT_TRUE(GetVariantProp(s, "Value").IsNull());
    EXPECT_EQ(GetInt64Prop(s, "Big64"), (int64_t(1) << 60) | 1);
    EXPECT_EQ(s.Widths, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(GetPropValue(s, "Widths").Element(2).AsInteger(), 3);
    EXPECT_EQ(s.Bytes, (std::vector<uint8_t>{7, 8}));
    EXPECT_EQ(GetPropValue(s, "Bytes").Bytes(), s.Bytes);
    EXPECT_EQ(s.Wide, u"中文");
    EXPECT_EQ(GetPropValue(s, "Wide").VarType(), varOleStr);
    EXPECT_EQ(GetStrProp(s, "Wide"), KX_ANSI("中文"));
}

TEST(PropertyAccess, ClassPropertiesTakeInstancesOfTheirClass) {
    TSample s;
    TSampleBoldFont bold;
    SetObjectProp(s, "Font", &bold);
    EXPECT_EQ(s.Font, &bold);
    EXPECT_EQ(GetPropValue(s, "Font").AsObject(), &bold);
    // The property must refer to the one shared description of the class, not to an equal copy,
    // hence the comparison of addresses.
    EXPECT_EQ(GetPropInfo(s, "Font")->PropType, &ClassTypeInfo(TSampleFont::StaticClassInfo()));

    TSample other;
    // A TSample is a component but no TSampleFont, so it is refused and the earlier font stays.
    // Null, below, is accepted and clears the property.
    ExpectRaises<EPropertyError>([&] { SetObjectProp(s, "Font", &other); }, KX_ANSI("属性值无效。"));
    EXPECT_EQ(s.Font, &bold);
    SetPropValue(s, "Font", Variant::FromObject(nullptr));
    EXPECT_EQ(s.Font, nullptr);
}

TEST(PropertyAccess, EventsHoldHandlersOfTheirType) {
    TSample s;
    EXPECT_FALSE(GetMethodProp(s, "OnClick").has_value());
    // An event has no value a Variant could carry, so reading it gives the name of its type,
    // whether or not a handler is set.
    EXPECT_EQ(GetPropValue(s, "OnClick").AsString(), "TNotifyEvent");

    TObject* sender = nullptr;
    // std::any remembers the exact type put into it, so the lambda has to be wrapped in
    // TNotifyEvent first; a bare lambda would be stored as its own closure type.
    SetMethodProp(s, "OnClick", std::any(TNotifyEvent([&](TObject* o) { sender = o; })));
    s.OnClick(&s);
    EXPECT_EQ(sender, &s);
    EXPECT_TRUE(std::any_cast<TNotifyEvent>(GetMethodProp(s, "OnClick")) != nullptr);

    // The handler's type decides, not its content: even an empty TNotifyEvent is refused for an
    // event of another type.
    ExpectRaises<EPropertyError>([&] { SetMethodProp(s, "OnChange", std::any(TNotifyEvent())); },
                                 KX_ANSI("属性值无效。"));
    // An any that holds nothing removes the handler.
    SetMethodProp(s, "OnClick", std::any());
    EXPECT_FALSE(s.OnClick);
}

TEST(PropertyAccess, FailuresCarryTheClassLibraryTexts) {
    TSample s;
    // Gives the set a known value, so that the check at the end can tell whether one of the failed
    // writes got through.
    s.Units = 1;
    ExpectRaises<EPropertyError>([&] { GetPropValue(s, "Nope"); }, KX_ANSI("属性 Nope 不存在。"));
    ExpectRaises<EPropertyConvertError>([&] { SetPropValue(s, "Unit", Variant("suFeet")); },
                                        KX_ANSI("属性元素无效：suFeet"));
    // The first name is valid and the second is not; the whole write fails, and suInches alone
    // must not be stored.
    ExpectRaises<EPropertyConvertError>([&] { SetPropValue(s, "Units", Variant("[suInches,suFeet]")); },
                                        KX_ANSI("属性元素无效：suFeet"));
    ExpectRaises<EPropertyConvertError>([&] { GetOrdProp(s, "Caption"); }, KX_ANSI("属性类型无效：TCaption"));
    ExpectRaises<EPropertyConvertError>([&] { SetPropValue(s, "OnClick", Variant("x")); },
                                        KX_ANSI("属性类型无效：TNotifyEvent"));
    ExpectRaises<EPropertyError>([&] { SetOrdProp(s, "Fixed", 1); }, KX_ANSI("属性是只读的。"));
    EXPECT_EQ(GetOrdProp(s, "Fixed"), 42);

    struct Range {
        const char* prop;
        Variant value;
    };
    // Mostly values just past a limit: units end at 2, a set of three members at mask 7, a
    // character at 255, and Count at 2^31 - 1. "AB" is refused because a character property takes
    // a single character.
    const Range outOfRange[] = {
        {"Unit", Variant(3)},
        {"Unit", Variant(-1)},
        {"Units", Variant(8)},
        {"Letter", Variant("AB")},
        {"Letter", Variant(256)},
        {"Big", Variant(-1)},
        {"Count", Variant(int64_t(1) << 31)},
        {"Big64", Variant(1e30)},
    };
    for (const Range& r : outOfRange) {
        SCOPED_TRACE(r.prop + (" <- " + VarToStr(r.value)));
        ExpectRaises<ERangeError>([&] { SetPropValue(s, r.prop, r.value); }, KX_ANSI("数值超出范围。"));
    }
    EXPECT_EQ(s.Units, 1u); // a failed write leaves the value
}

TEST(PropertyAccess, ReadOnlyAndStoredFlags) {
    TSample s;
    EXPECT_FALSE(GetPropInfo(s, "Fixed")->Writable());
    EXPECT_TRUE(GetPropInfo(s, "Count")->Writable());
    // The answer comes from the predicate in the table, which looks at the instance: an empty
    // caption is not stored, and the same property is once it has text.
    EXPECT_FALSE(IsStoredProp(s, *GetPropInfo(s, "Caption")));
    s.Caption = "x";
    EXPECT_TRUE(IsStoredProp(s, *GetPropInfo(s, "Caption")));
    EXPECT_FALSE(IsStoredProp(s, *GetPropInfo(s, "Name")));
    EXPECT_EQ(GetPropInfo(s, "Tag")->Default, 0);
    // A property declared without a default carries the NoDefault marker, which keeps it apart
    // from one whose default is 0, such as Tag.
    EXPECT_EQ(GetPropInfo(s, "Ratio")->Default, NoDefault);
}

TEST(PropertyLists, InheritedSortedAndFilteredByKind) {
    TSampleChild child;
    EXPECT_TRUE(IsPublishedProp(child, "TAG"));
    EXPECT_TRUE(IsPublishedProp(child, "Extra"));
    EXPECT_FALSE(IsPublishedProp(TSample::StaticClassInfo(), "Extra"));
    // The property exists but its kind is outside the filter. The lookup then returns null,
    // whereas reading an unknown name by GetPropValue raises.
    EXPECT_EQ(GetPropInfo(child, "OnClick", tkProperties), nullptr);

    auto names = [](const TPropList& list) {
        std::vector<AnsiString> result;
        for (auto* p : list)
            result.push_back(p->Name);
        return result;
    };
    EXPECT_EQ(names(GetPropList(child, tkMethods)), (std::vector<AnsiString>{"OnChange", "OnClick"}));
    // Sorting ignores case, so count stands between Big and Extra; a plain byte comparison would
    // put it after the capitals.
    EXPECT_EQ(names(GetPropList(child, SetMember(tkInteger))),
              (std::vector<AnsiString>{"Big", "count", "Extra", "Fixed", "Tag"}));
    // Unsorted: ancestors first; the redeclared property keeps its ancestor's place.
    const auto unsorted = names(GetPropList(child, SetMember(tkInteger), false));
    EXPECT_EQ(unsorted, (std::vector<AnsiString>{"Tag", "count", "Big", "Fixed", "Extra"}));

    const auto all = GetPropList(child);
    // The child's table has two entries, but count replaces an inherited one, so only Extra makes
    // the list longer.
    EXPECT_EQ(all.size(), GetPropList(TSample::StaticClassInfo()).size() + 1);
    // The comparison must be strict, as is_sorted requires.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](auto* a, auto* b) { return CompareText(a->Name, b->Name) < 0; }));
    EXPECT_EQ(GetPropInfo(child, "COUNT")->Default, 7);
}

TEST(PropertyLists, AccessorsRejectInstancesOfOtherClasses) {
    TSample s;
    TComponent plain;
    // The property description leads to a member of TSample, which a plain component doesn't have,
    // so the instance's class must be checked before the member is touched.
    ExpectRaises<EInvalidCast>([&] { GetOrdProp(plain, *GetPropInfo(s, "Count")); },
                               KX_ANSI("对象类型转换无效。"));
}

TEST(TypeIdentity, NamedTypesAreDistinctObjects) {
    TSample s;
    EXPECT_EQ(GetPropInfo(s, "Caption")->PropType, &TypeInfo::TCaption());
    // TCaption and String share a kind but are separate objects, so code can tell them apart by
    // address even though their values are handled alike.
    EXPECT_NE(&TypeInfo::TCaption(), &TypeInfo::String());
    EXPECT_EQ(TypeInfo::TCaption().Kind, TypeInfo::String().Kind);
    EXPECT_NE(&TypeInfo::TColor(), &TypeInfo::Integer());
    EXPECT_EQ(&ClassTypeInfo(TComponent::StaticClassInfo()), &ClassTypeInfo(TComponent::StaticClassInfo()));
    EXPECT_EQ(ClassTypeInfo(TComponent::StaticClassInfo()).Name, "TComponent");

    EXPECT_EQ(TypeInfo::Cardinal().OrdType, otULong);
    EXPECT_EQ(TypeInfo::Cardinal().MaxValue, 4294967295);
    EXPECT_EQ(TypeInfo::TTabOrder().MinValue, -1);
    EXPECT_EQ(TypeInfo::Currency().FloatType, ftCurr);
    EXPECT_EQ(TypeInfo::TDate().Kind, tkFloat);
    EXPECT_EQ(SampleUnitsType().CompType, &SampleUnitType());

    const TTypeInfo& change = SampleChangeEventType();
    // An assertion rather than an expectation, because the next lines index the second parameter
    // and must not run on a shorter list.
    ASSERT_EQ(change.ParamList.size(), 2u);
    EXPECT_TRUE(InSet(change.ParamList[1].Flags, pfVar));
    EXPECT_EQ(change.ParamList[1].ParamName, "Accept");
    EXPECT_EQ(change.ParamList[1].TypeName, "Boolean");
    EXPECT_EQ(TypeInfo::TNotifyEvent().ParamList[0].TypeName, "TObject");
}

TEST(TypeIdentity, EnumerationAndSetNames) {
    EXPECT_EQ(GetEnumName(SampleUnitType(), 1), "suInches");
    // An ordinal past the last name gives an empty string and raises nothing; the search by name
    // below reports an unknown one as -1.
    EXPECT_EQ(GetEnumName(SampleUnitType(), 3), "");
    // Boolean names 5 as True although its ordinal is not 1, and a type without names falls back
    // to the number itself.
    EXPECT_EQ(GetEnumName(TypeInfo::Boolean(), 5), "True");
    EXPECT_EQ(GetEnumName(TypeInfo::Integer(), -7), "-7");
    EXPECT_EQ(GetEnumValue(SampleUnitType(), "SUINCHES"), 1);
    EXPECT_EQ(GetEnumValue(SampleUnitType(), "suFeet"), -1);
    EXPECT_EQ(GetEnumValue(TypeInfo::Boolean(), "true"), 1);

    EXPECT_EQ(SetToString(SampleUnitsType(), 0, true), "[]");
    EXPECT_EQ(SetToString(SampleUnitsType(), 6), "suInches,suMillimeters");
    // Blanks around a name are skipped and the order doesn't matter: 4 + 1 = 5.
    EXPECT_EQ(StringToSet(SampleUnitsType(), "[ suMillimeters ,suPixels]"), 5u);
    EXPECT_EQ(StringToSet(SampleUnitsType(), "[]"), 0u);
}

} // namespace
