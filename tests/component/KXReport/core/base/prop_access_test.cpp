/*
 * Checks access to published properties by name: reading, writing, asking whether a property
 * exists, and following dotted paths through nested objects. The sample class publishes its public
 * fields directly, so a test can set a field and read it by name, or write by name and look at the
 * result. For a dotted path, KXResolvePropPath moves the object variable to the innermost object
 * and leaves the last part in the name variable, ready for a read or write. Names that lead
 * nowhere give false, while a value that can't be converted raises an exception.
 */
#include "core/base/prop_access.h"

#include "core/base/unit_type.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/typinfo.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One published property of every kind the name-based access knows, and an object property
// of its own class for dotted paths.
class TPropSample : public TPersistent {
    KX_CLASS(TPropSample)
  public:
    int Count = 0;
    char Letter = 'A';
    TKXUnitType Unit = kxutScreenPixels;
    bool Flag = false;
    // A set kept as bits, one for each ordinal of TKXUnitType: the value 5 has bits 0 and 2 set,
    // for kxutScreenPixels and kxutMillimeters.
    uint32_t Units = 0;
    double Ratio = 0;
    AnsiString Caption;
    std::u16string WideCaption;
    Variant Value;
    int64_t Big = 0;
    std::vector<int> Numbers;
    TNotifyEvent OnClick;
    TFont Font;
    // Null until a test fills it, so a chain of samples ends in a null object, which the path
    // tests rely on.
    std::unique_ptr<TPropSample> Child;

    TFont* GetFont() { return &Font; }
    TPropSample* GetChild() const { return Child.get(); }
};

const TTypeInfo& UnitSetType() {
    // The element type supplies the names by which a set can be written as text.
    static const TTypeInfo info = SetTypeInfo("TKXUnitTypes", TypeInfo::TKXUnitType());
    return info;
}

const TTypeInfo& IntegerArrayType() {
    static const TTypeInfo info = DynArrayTypeInfo("TIntegerDynArray", TypeInfo::Integer());
    return info;
}

// Built once and then shared. Child has the same class as the object that publishes it, so a path
// can go down as many levels as there are children. Font and Child have a getter only.
const TPropTable& SampleProperties() {
    using T = TPropSample;
    static const TPropTable table =
        PropertyTableBuilder<T>()
            .Property("Count", TypeInfo::Integer(), &T::Count, &T::Count)
            .Property("Letter", TypeInfo::Char(), &T::Letter, &T::Letter)
            .Property("Unit", TypeInfo::TKXUnitType(), &T::Unit, &T::Unit)
            .Property("Flag", TypeInfo::Boolean(), &T::Flag, &T::Flag)
            .Property("Units", UnitSetType(), &T::Units, &T::Units)
            .Property("Ratio", TypeInfo::Double(), &T::Ratio, &T::Ratio)
            .Property("Caption", TypeInfo::String(), &T::Caption, &T::Caption)
            .Property("WideCaption", TypeInfo::WideString(), &T::WideCaption, &T::WideCaption)
            .Property("Value", TypeInfo::Variant(), &T::Value, &T::Value)
            .Property("Big", TypeInfo::Int64(), &T::Big, &T::Big)
            .Property("Numbers", IntegerArrayType(), &T::Numbers, &T::Numbers)
            .Event("OnClick", TypeInfo::TNotifyEvent(), &T::OnClick, &T::OnClick)
            .Object("Font", &T::GetFont)
            .Object("Child", &T::GetChild)
            .Build();
    return table;
}

KX_DEFINE_CLASS(TPropSample, TPersistent, SampleProperties)

struct ReadCase {
    const char* Name;
    Variant Expected;
};

TEST(PropertyByName, ReadsEveryKindInItsValueForm) {
    TPropSample sample;
    sample.Count = -7;
    sample.Unit = kxutMillimeters;
    sample.Flag = true;
    sample.Units = 5;
    sample.Ratio = 1.5;
    sample.Caption = "abc";
    sample.WideCaption = u"w";
    sample.Value = Variant::Null();
    // Needs more than 32 bits, so a value cut to an integer on the way would show.
    sample.Big = int64_t(1) << 40;
    // A character reads as its code, 65 for 'A', an enumeration as its ordinal, and a set as its
    // bits. An event gives the name of its type even though no handler is assigned here, and an
    // object property gives the object itself. The lower-case "count" shows that case does not
    // matter.
    const ReadCase cases[] = {
        {"count", Variant(-7)},
        {"Letter", Variant(65)},
        {"Unit", Variant(2)},
        {"Flag", Variant(1)}, // an enumeration's ordinal, Booleans too
        {"Units", Variant(5)},
        {"Ratio", Variant(1.5)},
        {"Caption", Variant("abc")},
        {"WideCaption", Variant::FromWideString(u"w")},
        {"Value", Variant::Null()},
        {"Big", Variant(int64_t(1) << 40)},
        {"OnClick", Variant("TNotifyEvent")},
        {"Font", Variant::FromObject(&sample.Font)},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Variant value;
        ASSERT_TRUE(KXGetPropValue(&sample, c.Name, value));
        // The failure text names the type as well as the value, because the same text could come
        // from variants of different types.
        EXPECT_TRUE(value.Identical(c.Expected)) << VarTypeAsText(value.VarType()) << " " << VarToStr(value);
    }
}

TEST(PropertyByName, ReadsDynamicArrayAsVariantArray) {
    TPropSample sample;
    sample.Numbers = {3, 4};
    Variant value;
    ASSERT_TRUE(KXGetPropValue(&sample, "Numbers", value));
    ASSERT_TRUE(value.IsArray());
    // Both bounds are inclusive, so an array of two elements has bounds that differ by 1. The
    // element is addressed from the low bound, without assuming that it is 0.
    EXPECT_EQ(value.ArrayHighBound() - value.ArrayLowBound(), 1);
    EXPECT_EQ(value.Element(value.ArrayLowBound() + 1).AsInteger(), 4);
}

TEST(PropertyByName, UnknownNamesAndMissingObjectsAreNotHandled) {
    TPropSample sample;
    // Holds a known value beforehand, to show that a failed read leaves the variable alone.
    Variant value = Variant(42);
    EXPECT_FALSE(KXGetPropValue(&sample, "Nope", value));
    EXPECT_FALSE(KXGetPropValue(nullptr, "Count", value));
    EXPECT_FALSE(KXSetPropValue(&sample, "Nope", Variant(1)));
    EXPECT_TRUE(value.Identical(Variant(42)));
    // Events count as properties too, and the name is matched regardless of case.
    EXPECT_TRUE(KXHasProperty(&sample, "ONCLICK"));
    EXPECT_FALSE(KXHasProperty(&sample, "Nope"));
    EXPECT_FALSE(KXHasProperty(nullptr, "Count"));
}

struct WriteCase {
    const char* Name;
    Variant Value;
    const char* ReadBack; // the property's value afterwards, read as text
};

TEST(PropertyByName, WritesWithTheConversionOfEachKind) {
    // Enumerations take a name in any case, a Boolean or a number, whose fraction is dropped, so
    // 3.7 gives 3. Sets take their bits as a number, or names with or without brackets: kxutInches
    // is bit 1 and kxutMMThousandths bit 3, so together they give 2 + 8 = 10. Integers are cut
    // towards zero, so -3.9 becomes -3 and not -4. The last case, 1e10, is too large for 32 bits.
    const WriteCase cases[] = {
        {"Unit", Variant("kxutInches"), "1"},
        {"Unit", Variant("KXUTMILLIMETERS"), "2"},
        {"Unit", Variant(true), "1"},
        {"Unit", Variant(3.7), "3"},
        {"Units", Variant(5), "5"},
        {"Units", Variant("kxutInches,kxutMMThousandths"), "10"},
        {"Units", Variant("[kxutScreenPixels]"), "1"},
        {"Count", Variant(3.9), "3"},
        {"Count", Variant(-3.9), "-3"},
        {"Count", Variant("12"), "12"},
        {"Flag", Variant(true), "1"},
        {"Ratio", Variant(2), "2"},
        {"Caption", Variant(12), "12"},
        {"WideCaption", Variant("x"), "x"},
        {"Value", Variant("v"), "v"},
        {"Big", Variant(1e10), "10000000000"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " <- " + VarToStr(c.Value));
        // A new sample for each case, so that a value left by an earlier case can't be taken for
        // the one just written.
        TPropSample sample;
        ASSERT_TRUE(KXSetPropValue(&sample, c.Name, c.Value));
        Variant value;
        ASSERT_TRUE(KXGetPropValue(&sample, c.Name, value));
        EXPECT_EQ(VarToStr(value), c.ReadBack);
    }
}

// Writing an object or event property is reported as not handled, with no exception, even when the
// value is the very object that the property already holds.
TEST(PropertyByName, ObjectAndEventPropertiesTakeNoValue) {
    TPropSample sample;
    EXPECT_FALSE(KXSetPropValue(&sample, "Font", Variant::FromObject(&sample.Font)));
    EXPECT_FALSE(KXSetPropValue(&sample, "OnClick", Variant("Clicked")));
}

TEST(PropertyByName, ConversionErrorsReachTheCaller) {
    TPropSample sample;
    EXPECT_THROW(KXSetPropValue(&sample, "Unit", Variant("kxutFeet")), EPropertyConvertError);
    EXPECT_THROW(KXSetPropValue(&sample, "Count", Variant("abc")), EVariantError);
    // One unknown name makes the whole set fail, although the first name is valid.
    EXPECT_THROW(KXSetPropValue(&sample, "Units", Variant("kxutInches,kxutFeet")), EPropertyConvertError);
    // The failed conversion above has left the property at its starting value.
    EXPECT_EQ(sample.Unit, kxutScreenPixels);
}

TEST(PropertyPath, WalksPublishedObjectProperties) {
    TPropSample root;
    root.Child = std::make_unique<TPropSample>();
    root.Child->Child = std::make_unique<TPropSample>();

    TObject* object = &root;
    // The first two parts are followed, ignoring case, and the last is left over as the property
    // name.
    AnsiString name = "child.Child.Count";
    ASSERT_TRUE(KXResolvePropPath(object, name));
    EXPECT_EQ(object, root.Child->Child.get());
    EXPECT_EQ(name, "Count");

    object = &root;
    name = "Font.Size";
    ASSERT_TRUE(KXResolvePropPath(object, name));
    EXPECT_EQ(object, &root.Font);
    EXPECT_EQ(name, "Size");

    // Both variables have to be set again, since the call before has changed them. Without a dot
    // in the name, the call succeeds and changes neither.
    object = &root;
    name = "Caption";
    ASSERT_TRUE(KXResolvePropPath(object, name));
    EXPECT_EQ(object, &root);
    EXPECT_EQ(name, "Caption");
}

// The paths fail for four different reasons: the second Child is null, Caption is a string and not
// an object, Missing does not exist, and "Font..Size" has an empty part in the middle.
TEST(PropertyPath, FailsOnNilObjectsAndNonObjectParts) {
    struct Case {
        const char* Path;
    } cases[] = {{"Child.Child.Count"}, {"Caption.Length"}, {"Missing.Count"}, {"Font..Size"}};
    TPropSample root;
    root.Child = std::make_unique<TPropSample>(); // its own Child stays nil
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        TObject* object = &root;
        AnsiString name = c.Path;
        EXPECT_FALSE(KXResolvePropPath(object, name));
        // Even when the walk meets a null child, as in the first path, the caller's object pointer
        // must not end up null.
        EXPECT_NE(object, nullptr);
    }
}

} // namespace
