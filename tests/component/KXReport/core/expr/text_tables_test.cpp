/*
 * Checks the process-wide text tables and the function libraries that take their category names
 * from them. Loading fills the tables from the string resources, sets the default charset and
 * recreates the registered libraries, so that descriptions built with blank categories pick up the
 * loaded ones. Freeing the tables empties them again. The last test needs none of this state and
 * checks a standalone standard library object.
 */
#include "core/expr/text_tables.h"

#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/expr/standard_functions.h"
#include "platform/rtl/codepage.h"

#include <gtest/gtest.h>

namespace {

// A second library, to see that recreating keeps the registration order.
class TOtherLibrary : public TKXFunctionLibrary {
    KX_CLASS(TOtherLibrary)
  public:
    TOtherLibrary() { List().Add("OTHER"); }

  protected:
    void DoFunction(TKXParser*, int, Variant& result, int, std::span<const Variant>) override {
        result = Variant(1);
    }
};
KX_DEFINE_CLASS(TOtherLibrary, TKXFunctionLibrary, nullptr, &CreateInstance<TOtherLibrary>)

class TextTables : public testing::Test {
  protected:
    // The tables and the library registry outlive a test, so both are put back here. Unregistering
    // also runs after a test that registered neither class.
    void TearDown() override {
        KXUnregisterFunctionLibrary(TKXStdFunctionLibrary::StaticClassInfo());
        KXUnregisterFunctionLibrary(TOtherLibrary::StaticClassInfo());
        KXFreeTextTables();
    }
};

TEST_F(TextTables, LoadedFromTheStringTable) {
    EXPECT_EQ(KXTextTables().Categories[kxfcStatistics], "");
    KXLoadTextTables();
    const TKXTextTables& tables = KXTextTables();
    EXPECT_EQ(KXDefaultCharset(), 134);
    // The tables hold cp936 bytes, so they are converted before being compared with the UTF-8
    // literals.
    EXPECT_EQ(cp936::ToUtf8(tables.Categories[kxfcStatistics]), "统计");
    EXPECT_EQ(cp936::ToUtf8(tables.Categories[kxfcDateTime]), "日期/时间");
    EXPECT_EQ(cp936::ToUtf8(tables.Categories[kxfcInterpreter]), "解释器");
    EXPECT_EQ(cp936::ToUtf8(tables.BandTypeNames[0]), "标题");
    EXPECT_EQ(cp936::ToUtf8(tables.BandTypeNames[17]), "无");
    EXPECT_EQ(tables.BooleanFormats[1], "No;Yes");
    EXPECT_EQ(tables.DateFormats[0], "yy.mm.dd");
    EXPECT_EQ(tables.TimeFormats[3], "h:nn");

    KXFreeTextTables();
    EXPECT_EQ(KXTextTables().BandTypeNames[0], "");
    EXPECT_EQ(KXDefaultCharset(), 0);
}

TEST_F(TextTables, LibrariesAreRecreatedInTheirOrderWithTheLoadedCategories) {
    KXRegisterFunctionLibrary(TKXStdFunctionLibrary::StaticClassInfo());
    KXRegisterFunctionLibrary(TOtherLibrary::StaticClassInfo());
    KXRegisterFunctionLibrary(TKXStdFunctionLibrary::StaticClassInfo()); // once only
    // Positions are taken from the end because the registry may hold other libraries already. Had
    // the repeated registration been appended, count - 2 would be TOtherLibrary and the class
    // check below would fail.
    const int count = KXFunctionLibraryCount();
    ASSERT_GE(count, 2);
    const TKXCustomFunctionLibrary* before = KXGetFunctionLibrary(count - 2);
    ASSERT_TRUE(before->ClassNameIs("TKXStdFunctionLibrary"));
    EXPECT_EQ(before->FunctionDesc(0).Category, "");

    KXLoadTextTables();
    ASSERT_EQ(KXFunctionLibraryCount(), count);
    // Fetched again because loading replaces the library objects; the earlier pointer must not be
    // used past that point.
    const TKXCustomFunctionLibrary* after = KXGetFunctionLibrary(count - 2);
    EXPECT_TRUE(after->ClassNameIs("TKXStdFunctionLibrary"));
    EXPECT_TRUE(KXGetFunctionLibrary(count - 1)->ClassNameIs("TOtherLibrary"));
    EXPECT_EQ(cp936::ToUtf8(after->FunctionDesc(0).Category), "统计");
}

TEST(StandardLibrary, NamesAndDescriptions) {
    const TKXStdFunctionLibrary library;
    ASSERT_EQ(library.List().Count(), 49);
    EXPECT_EQ(library.List().Strings(0), "STRTOFLOAT");
    EXPECT_EQ(library.List().Strings(24), "MINNUM");
    EXPECT_EQ(library.List().Strings(41), "IF");
    EXPECT_EQ(library.List().Strings(48), "KXIIFBlank");
    // The lookup ignores case.
    EXPECT_EQ(library.List().IndexOf("kxiifblank"), 48);

    // Names and descriptions are separate lists with their own indexes: KXIIFBlank is 48 in the
    // first and 77 in the second.
    ASSERT_EQ(library.FunctionDescCount(), 78);
    const TKXFunctionDesc& avg = library.FunctionDesc(0);
    EXPECT_EQ(avg.Name, "Avg");
    EXPECT_EQ(avg.ArgumentKinds, "NCNS");
    EXPECT_EQ(avg.Description, KXLoadText(47422));
    const TKXFunctionDesc& last = library.FunctionDesc(77);
    EXPECT_EQ(last.Name, "KXIIFBlank");
    EXPECT_EQ(last.ArgumentKinds, "SS");
    EXPECT_EQ(last.Description, KXLoadText(47797));
}

} // namespace
