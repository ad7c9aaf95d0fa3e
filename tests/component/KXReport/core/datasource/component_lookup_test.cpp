/*
 * Checks how components are found by path, how classes are matched by name, how property values
 * are read, and which component names are offered for choice. The sample class publishes one
 * property of each kind, and the test form puts itself in the global form list, which dotted paths
 * and name lists search. Names are collected from the current form, then from other forms and data
 * modules, with filters for class, visibility and attached data.
 */
#include "core/datasource/component_lookup.h"

#include "core/datasource/dataset.h"
#include "platform/db/memory_dataset.h"
#include "platform/rtl/codepage.h"

#include "platform/rtl/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/typinfo.h"

#include <gtest/gtest.h>

namespace {

// A component with a property of each kind the lookup reads.
class TLookupSample : public TComponent {
    KX_CLASS(TLookupSample)
  public:
    using TComponent::TComponent;
    int Count = 7;
    double Ratio = 2.5;
    AnsiString Caption = "hello";
    bool Flag = true;
};

const TPropTable& lookupSampleProperties() {
    static const TPropTable table = PropertyTableBuilder<TLookupSample>()
                                        .Property("Count", TypeInfo::Integer(), &TLookupSample::Count)
                                        .Property("Ratio", TypeInfo::Double(), &TLookupSample::Ratio)
                                        .Property("Caption", TypeInfo::TCaption(), &TLookupSample::Caption)
                                        .Property("Flag", TypeInfo::Boolean(), &TLookupSample::Flag)
                                        .Build();
    return table;
}

// A form registered in the process's list for the length of a test.
class TestForm : public TComponent {
  public:
    // The name is set before the form enters the global list, so a search never meets it unnamed.
    explicit TestForm(const char* name) {
        SetName(name);
        AddGlobalForm(this);
    }
    // Leaving the list in the destructor also covers a test that returns early on a failed ASSERT;
    // otherwise the list would keep a pointer to a dead form.
    ~TestForm() override { RemoveGlobalForm(this); }
};

} // namespace

KX_DEFINE_CLASS(TLookupSample, TComponent, lookupSampleProperties)

namespace {

TEST(ComponentLookup, PlainAndDottedPaths) {
    TestForm form("MainForm");
    auto* onForm = new TLookupSample(&form);
    onForm->SetName("Sample");
    TComponent owner;
    auto* owned = new TLookupSample(&owner);
    owned->SetName("Local");

    EXPECT_EQ(KXFindComponent(&owner, ""), nullptr);
    // A name without a dot is searched in the owner only, so without an owner nothing is found.
    EXPECT_EQ(KXFindComponent(nullptr, "Local"), nullptr);
    EXPECT_EQ(KXFindComponent(&owner, "local"), owned);
    EXPECT_EQ(KXFindComponent(&owner, "MainForm.Sample"), onForm);
    // A dotted path starts at the global forms and needs no owner; both of its parts match without
    // regard to case.
    EXPECT_EQ(KXFindComponent(nullptr, "mainform.sample"), onForm);
    EXPECT_EQ(KXFindComponent(&owner, "NoForm.Sample"), nullptr);
    EXPECT_EQ(KXFindComponent(&owner, "MainForm.Missing"), nullptr);
}

TEST(ComponentLookup, ClassByNameMatchesAncestorsAndForeignClassesOfTheSameName) {
    TLookupSample sample;
    EXPECT_TRUE(KXIsClassByName(&sample, TComponent::StaticClassInfo()));
    EXPECT_TRUE(KXIsClassByName(&sample, TLookupSample::StaticClassInfo()));
    // This class info is a separate object that merely shares the name, so comparing addresses
    // would miss it.
    static const TClassInfo foreignComponent{"TComponent", &TPersistent::StaticClassInfo()};
    EXPECT_TRUE(KXIsClassByName(&sample, foreignComponent));
    static const TClassInfo otherCase{"tcomponent", &TPersistent::StaticClassInfo()};
    // Class names are compared with their case, unlike component and property names.
    EXPECT_FALSE(KXIsClassByName(&sample, otherCase));
    TComponent plain;
    // The match goes from a class up to its ancestors, never down to a descendant.
    EXPECT_FALSE(KXIsClassByName(&plain, TLookupSample::StaticClassInfo()));
}

TEST(ComponentLookup, PropertyValuesByKind) {
    TComponent owner;
    auto* sample = new TLookupSample(&owner);
    sample->SetName("S");
    EXPECT_TRUE(KXGetComponentPropValue(&owner, "S", "Count").Identical(Variant(7)));
    EXPECT_DOUBLE_EQ(KXGetComponentPropValue(&owner, "S", "ratio").AsDouble(), 2.5);
    EXPECT_EQ(KXGetComponentPropValue(&owner, "S", "Caption").AsString(), "hello");
    EXPECT_EQ(KXGetComponentPropValue(&owner, "S", "Flag").AsInteger(), 1); // an enumeration's ordinal
    // A missing property and a missing component both read as 0 instead of raising an error.
    EXPECT_EQ(KXGetComponentPropValue(&owner, "S", "Missing").AsInteger(), 0);
    EXPECT_EQ(KXGetComponentPropValue(&owner, "Nobody", "Count").AsInteger(), 0);
}

TEST(ComponentLookup, ComponentNamesAcrossFormsAndDataModules) {
    TestForm current("CurrentForm");
    TestForm other("OtherForm");
    // The form of this name is left out of the result, although it is in the global list like the
    // others.
    TestForm designer("KXDesignerForm");
    TDataModule module;
    module.SetName("Data");
    auto add = [](TComponent* owner, const char* name) {
        auto* c = new TLookupSample(owner);
        c->SetName(name);
        return c;
    };
    add(&current, "A");
    TLookupSample* excluded = add(&current, "Skip");
    add(&other, "B");
    add(&designer, "Hidden");
    add(&module, "C");
    (new TComponent(&other))->SetName("NotASample");

    TStringList list;
    // The old entry has to disappear, which shows that the list is emptied before it is filled.
    list.Add("stale");
    // Components of the current form appear by their bare names, those of other owners with the
    // owner's name in front. The excluded component and the one of another class are left out.
    KXGetComponentNames(&current, TLookupSample::StaticClassInfo(), list, excluded);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Strings(0), "A");
    EXPECT_EQ(list.Strings(1), "OtherForm.B");
    EXPECT_EQ(list.Strings(2), "Data.C");
}

TEST(ComponentLookup, DataSourcesByVisibilityDatasetAndAlias) {
    TestForm form("Reports");
    // The generic parameter keeps the concrete type, so setters of the derived class can be
    // chained to the call.
    auto add = [&](auto* source, const char* name) {
        source->SetName(name);
        return source;
    };
    add(new TKXUserDataset(&form), "Shown");
    add(new TKXUserDataset(&form), "Hidden")->SetVisible(false);
    add(new TKXUserDataset(&form), "Aliased")->SetAliasName(KX_ANSI("读者"));
    add(new TKXDBDataSet(&form), "NoData");
    TMemoryDataSet table;
    add(new TKXDBDataSet(&form), "WithData")->SetDataSet(&table);

    TStringList list;
    // Asking for the base class finds both kinds of dataset. With no current form the names carry
    // the form's prefix, except that an alias replaces the whole path. The hidden dataset and the
    // one without a data set are dropped, leaving 3 of 5.
    KXGetComponentNames(nullptr, TKXDataset::StaticClassInfo(), list, nullptr);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Strings(0), "Reports.Shown");
    EXPECT_EQ(list.Strings(1), KX_ANSI("读者"));
    EXPECT_EQ(list.Strings(2), "Reports.WithData");
}

} // namespace
