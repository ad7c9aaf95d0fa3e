/*
 * Checks the process-wide lists that record add-in objects, export filters, function libraries and
 * data sources. Entries go in through free functions and are read back by count and index, so the
 * tests see both what was stored and in which order. The sample classes are the things registered;
 * the export filters and data sources join from their own construction and leave on destruction,
 * which ties those lists to object lifetime. Since the lists are shared by the whole process, the
 * fixture frees them around each test.
 */
#include "core/base/registries.h"

#include "core/base/function_library.h"
#include "core/datasource/dataset.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from registries that were never used and leaves them so.
class Registries : public ::testing::Test {
  protected:
    // Freeing also here, not just afterwards, gives counts of -1 at the start even when code
    // outside this fixture registered something earlier in the process.
    void SetUp() override { KXFreeRegistries(); }
    void TearDown() override { KXFreeRegistries(); }
};

// The four sample classes have no behaviour of their own. Entries refer to a class by the address
// of its class info, so all a test needs from them is distinct identities to compare.
class TSampleChartView : public TObject {
    KX_CLASS(TSampleChartView)
};
KX_DEFINE_CLASS(TSampleChartView, TObject)
class TSampleChartEditor : public TObject {
    KX_CLASS(TSampleChartEditor)
};
KX_DEFINE_CLASS(TSampleChartEditor, TObject)
class TSampleButtonControl : public TObject {
    KX_CLASS(TSampleButtonControl)
};
KX_DEFINE_CLASS(TSampleButtonControl, TObject)
class TSampleTableComponent : public TObject {
    KX_CLASS(TSampleTableComponent)
};
KX_DEFINE_CLASS(TSampleTableComponent, TObject)

TEST_F(Registries, AddInCountIsMinusOneBeforeFirstRegistration) {
    // A count of -1 means that the list does not exist yet, which callers can tell apart from an
    // empty one. Function libraries make no such difference and report 0.
    EXPECT_EQ(KXAddInObjectCount(), -1);
    EXPECT_EQ(KXExportFilterCount(), -1);
    EXPECT_EQ(KXFunctionLibraryCount(), 0);
    EXPECT_FALSE(KXFindAddInGroup("ADO"));
    EXPECT_THROW(KXGetAddInObjectInfo(0), EListError);
    EXPECT_THROW(KXGetExportFilterInfo(0), EListError);
    // An index out of range gives null here, where the add-in and filter lookups raise EListError,
    // so a caller has to test the pointer.
    EXPECT_EQ(KXGetFunctionLibrary(0), nullptr);
}

TEST_F(Registries, AddInEntriesKeepRegistrationOrderAndGroupButtonsOnce) {
    KXRegisterAddInObject(TSampleChartView::StaticClassInfo(), "KX_CHART", "Chart",
                          &TSampleChartEditor::StaticClassInfo());
    KXRegisterDialogControl(TSampleButtonControl::StaticClassInfo(), "KX_BUTTON", "Button");
    // The first pass adds the group's own button and two members, the second just the two members
    // again, because the group is already known. With the two single entries before it that makes
    // 2 + 3 + 2 = 7.
    for (int i = 0; i < 2; ++i)
        KXRegisterAddInObjectGroup(
            "ADO", "KX_ADO", kxAddInDialogControl,
            {&TSampleTableComponent::StaticClassInfo(), &TSampleButtonControl::StaticClassInfo()},
            {"KX_TABLE", "KX_QUERY"}, {"Table", "Query"});

    // One row for each entry, in the order of registration.
    struct Expected {
        // True for single entries and for the button of the group itself, false for the members
        // shown under that button.
        bool OwnButton;
        const char* Group;
        // Null for the group's own button, which stands for several classes and so for none in
        // particular.
        const TClassInfo* Class;
        const TClassInfo* Editor;
        const char* Bitmap;
        const char* Hint;
        uint8_t Kind;
    } expected[] = {
        {true, "", &TSampleChartView::StaticClassInfo(), &TSampleChartEditor::StaticClassInfo(), "KX_CHART",
         "Chart", kxAddInReportObject},
        {true, "", &TSampleButtonControl::StaticClassInfo(), nullptr, "KX_BUTTON", "Button",
         kxAddInDialogControl},
        {true, "ADO", nullptr, nullptr, "KX_ADO", "", kxAddInDialogControl},
        {false, "ADO", &TSampleTableComponent::StaticClassInfo(), nullptr, "KX_TABLE", "Table",
         kxAddInDialogControl},
        {false, "ADO", &TSampleButtonControl::StaticClassInfo(), nullptr, "KX_QUERY", "Query",
         kxAddInDialogControl},
        {false, "ADO", &TSampleTableComponent::StaticClassInfo(), nullptr, "KX_TABLE", "Table",
         kxAddInDialogControl},
        {false, "ADO", &TSampleButtonControl::StaticClassInfo(), nullptr, "KX_QUERY", "Query",
         kxAddInDialogControl},
    };
    // A wrong count has to end the test here, as the loop would otherwise ask for entries that are
    // not there.
    ASSERT_EQ(KXAddInObjectCount(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const TKXAddInObjectInfo& info = KXGetAddInObjectInfo(i);
        const Expected& e = expected[i];
        EXPECT_EQ(info.OwnButton, e.OwnButton);
        EXPECT_EQ(info.GroupName, e.Group);
        EXPECT_EQ(info.ClassRef, e.Class);
        EXPECT_EQ(info.EditorFormClass, e.Editor);
        EXPECT_EQ(info.ButtonBitmap, e.Bitmap);
        EXPECT_EQ(info.ButtonHint, e.Hint);
        EXPECT_EQ(info.Kind, e.Kind);
    }
    // Group names are compared without regard to case but are not trimmed, so a trailing blank
    // makes another name.
    EXPECT_TRUE(KXFindAddInGroup("ado"));
    EXPECT_FALSE(KXFindAddInGroup("ADO "));
    EXPECT_THROW(KXGetAddInObjectInfo(7), EListError);
}

TEST_F(Registries, GroupWithMismatchedListsAddsNothing) {
    // Classes, bitmaps and hints are parallel lists, one item of each per member. Here they hold
    // 1, 0 and 1 items. The call is wrapped so that it can run both without a registry and with
    // one.
    const auto registerMismatched = [] {
        KXRegisterAddInObjectGroup("MIDAS", "KX_MIDAS", kxAddInDialogControl,
                                   {&TSampleTableComponent::StaticClassInfo()}, {}, {"Table"});
    };
    // Nothing was registered, so the registry still does not exist.
    EXPECT_THROW(registerMismatched(), EListError);
    EXPECT_EQ(KXAddInObjectCount(), -1);
    KXRegisterDialogControl(TSampleButtonControl::StaticClassInfo(), "KX_BUTTON", "Button");
    EXPECT_THROW(registerMismatched(), EListError);
    // The one entry is the dialog control. A group button added before the lengths were compared
    // would make this 2.
    EXPECT_EQ(KXAddInObjectCount(), 1);
    EXPECT_FALSE(KXFindAddInGroup("MIDAS"));
}

// Export filters register themselves when created and leave when destroyed.
class TSampleHTMLExport : public TKXCustomExportFilter {
    KX_CLASS(TSampleHTMLExport)
  public:
    // The list keeps this very address, so the destructor must take the entry out again or it
    // would point to a destroyed filter.
    TSampleHTMLExport() { KXRegisterExportFilter(this, "HTML file", "*.htm"); }
    ~TSampleHTMLExport() override { KXUnregisterExportFilter(this); }
};
KX_DEFINE_CLASS(TSampleHTMLExport, TKXCustomExportFilter)

class TSampleTextExport : public TKXCustomExportFilter {
    KX_CLASS(TSampleTextExport)
  public:
    TSampleTextExport() { KXRegisterExportFilter(this, "Text file", "*.txt"); }
    ~TSampleTextExport() override { KXUnregisterExportFilter(this); }
};
KX_DEFINE_CLASS(TSampleTextExport, TKXCustomExportFilter)

TEST_F(Registries, ExportFiltersAreKeptOncePerClassName) {
    // The second filter of the same class neither adds an entry nor replaces the first, so the
    // text filter gets index 1.
    auto first = std::make_unique<TSampleHTMLExport>();
    auto second = std::make_unique<TSampleHTMLExport>();
    TSampleTextExport text;
    ASSERT_EQ(KXExportFilterCount(), 2);
    EXPECT_EQ(KXGetExportFilterInfo(0).Filter, first.get());
    EXPECT_EQ(KXGetExportFilterInfo(0).FilterDesc, "HTML file");
    EXPECT_EQ(KXGetExportFilterInfo(0).FilterExt, "*.htm");
    EXPECT_EQ(KXGetExportFilterInfo(1).Filter, &text);

    second.reset(); // the entry of its class goes, though it holds the first instance
    ASSERT_EQ(KXExportFilterCount(), 1);
    EXPECT_EQ(KXGetExportFilterInfo(0).Filter, &text);
    // Its entry is already gone. Unregistering must then leave the entry of the other class alone,
    // so the count stays at 1.
    first.reset();
    EXPECT_EQ(KXExportFilterCount(), 1);
}

TEST_F(Registries, UnregisteringBeforeAnyRegistrationDoesNothing) {
    KXUnregisterFunctionLibrary(TSampleChartView::StaticClassInfo());
    EXPECT_EQ(KXFunctionLibraryCount(), 0);
    KXFreeRegistries();
    TSampleHTMLExport filter; // registers
    KXFreeRegistries();       // the library unloads before the filter goes
    // The list is gone, not just emptied. The filter is still alive here and unregisters at the
    // end of the scope, when there is no list to search.
    EXPECT_EQ(KXExportFilterCount(), -1);
}

// Constructions less destructions. TSampleLibraryB counts too, because it is built and destroyed
// through its base class.
int LibrariesAlive = 0;

class TSampleLibraryA : public TKXCustomFunctionLibrary {
    KX_CLASS(TSampleLibraryA)
  public:
    TSampleLibraryA() { ++LibrariesAlive; }
    ~TSampleLibraryA() override { --LibrariesAlive; }

  protected:
    void DoFunction(TKXParser*, int, Variant& result, int, std::span<const Variant>) override {
        result = "A";
    }
};
// The last argument lets the registry make an instance when all it is given is the class info.
KX_DEFINE_CLASS(TSampleLibraryA, TKXCustomFunctionLibrary, nullptr, &CreateInstance<TSampleLibraryA>)

class TSampleLibraryB : public TSampleLibraryA {
    KX_CLASS(TSampleLibraryB)
};
// With its own creator, an instance made from this class info reports TSampleLibraryB as its class
// name.
KX_DEFINE_CLASS(TSampleLibraryB, TSampleLibraryA, nullptr, &CreateInstance<TSampleLibraryB>)

TEST_F(Registries, FunctionLibrariesAreCreatedOncePerClassInRegistrationOrder) {
    KXRegisterFunctionLibrary(TSampleLibraryB::StaticClassInfo());
    // Although B derives from A, an existing B does not stand in for A: duplicates are found by
    // the exact class. The third call is such a duplicate and adds nothing.
    KXRegisterFunctionLibrary(TSampleLibraryA::StaticClassInfo());
    KXRegisterFunctionLibrary(TSampleLibraryB::StaticClassInfo());
    ASSERT_EQ(KXFunctionLibraryCount(), 2);
    EXPECT_EQ(LibrariesAlive, 2);
    EXPECT_EQ(KXGetFunctionLibrary(0)->ClassName(), "TSampleLibraryB");
    EXPECT_EQ(KXGetFunctionLibrary(1)->ClassName(), "TSampleLibraryA");
    EXPECT_EQ(KXGetFunctionLibrary(2), nullptr);
    EXPECT_EQ(KXGetFunctionLibrary(-1), nullptr);

    // Unregistering destroys the instance and closes the gap, so the library at index 1 moves to
    // index 0. Indexes must not be kept across this call.
    KXUnregisterFunctionLibrary(TSampleLibraryB::StaticClassInfo());
    EXPECT_EQ(LibrariesAlive, 1);
    ASSERT_EQ(KXFunctionLibraryCount(), 1);
    EXPECT_EQ(KXGetFunctionLibrary(0)->ClassName(), "TSampleLibraryA");

    // A class that makes no function library registers nothing.
    KXRegisterFunctionLibrary(TSampleChartView::StaticClassInfo());
    // Being the common base of all libraries is not enough either, and the count stays at 1.
    KXRegisterFunctionLibrary(TKXCustomFunctionLibrary::StaticClassInfo());
    EXPECT_EQ(KXFunctionLibraryCount(), 1);

    // The registry owns the instances it made, so freeing it destroys the one that is left.
    KXFreeRegistries();
    EXPECT_EQ(LibrariesAlive, 0);
}

// Every data source joins the list when it is made and leaves when it goes; the list only
// refers to them, so freeing the registries leaves the data sources alive.
TEST_F(Registries, DatasetListHoldsTheLiveDataSourcesInCreationOrder) {
    auto first = std::make_unique<TKXUserDataset>();
    auto second = std::make_unique<TKXUserDataset>();
    TKXUserDataset third;
    EXPECT_EQ(KXDatasetList(), (std::vector<TKXDataset*>{first.get(), second.get(), &third}));
    // Removing an entry from the middle keeps the order of the others.
    second.reset();
    EXPECT_EQ(KXDatasetList(), (std::vector<TKXDataset*>{first.get(), &third}));

    KXFreeRegistries();
    EXPECT_TRUE(KXDatasetList().empty());
    first->SetAliasName("still alive");
    EXPECT_EQ(first->AliasName(), "still alive");
    first.reset(); // leaving a list it is no longer in is harmless
    EXPECT_TRUE(KXDatasetList().empty());
}

} // namespace
