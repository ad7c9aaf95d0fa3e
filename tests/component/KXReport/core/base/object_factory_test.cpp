/*
 * Checks how report objects are made from type codes, band types and add-in class names, and how
 * pages are made from class names. The creators installed here give each view the code it was made
 * for, so a test can tell which creator ran. The creator table and the add-in registries are
 * shared by the whole program, so the fixture fills the table before a test and clears both
 * afterwards. Page creation uses two creators set separately and turns to the report's own hook
 * for other class names.
 */
#include "core/base/object_factory.h"

#include "core/base/persistent.h"
#include "core/printer/printer.h"
#include "core/base/registries.h"
#include "core/base/report_hooks.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

// Stand-ins for the object, add-in and page classes, which remember how they were made.
class TFactoryView : public TKXCustomView {
    KX_CLASS(TFactoryView)
  public:
    // Starts at -1, which is no type code, so a view that no creator has marked can't pass for
    // code 0.
    int Code = -1;
};
KX_DEFINE_CLASS(TFactoryView, TKXCustomView)

class TFactoryAddIn : public TKXCustomView {
    KX_CLASS(TFactoryAddIn)
};
// The add-in is made through its class information, so it needs a CreateInstance function, which
// the two other classes do without.
KX_DEFINE_CLASS(TFactoryAddIn, TKXCustomView, nullptr, CreateInstance<TFactoryAddIn>)

class TFactoryPage : public TKXPersistent {
    KX_CLASS(TFactoryPage)
  public:
    AnsiString Kind;
};
KX_DEFINE_CLASS(TFactoryPage, TKXPersistent)

namespace {

// The codes that have a creator, with gaps at 3, 5 and 8 to 49. InstallCreators repeats this list
// and takes its length from here, so both must be changed together.
const uint8_t TableCodes[] = {0,  1,  2,  4,  6,  7,  50, 51, 52, 53, 54, 55,
                              56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66};

// A creator takes no arguments, so the code is built in as a template argument and each code gets
// a function of its own.
template <int Code> TKXCustomView* CreateView() {
    auto* view = new TFactoryView;
    view->Code = Code;
    return view;
}

// Expands into one registration per index: index 6, for example, picks code 50 and installs
// CreateView<50> for it.
template <size_t... I> void InstallCreators(std::index_sequence<I...>) {
    // Being constexpr lets codes[I] serve as a template argument below.
    constexpr uint8_t codes[] = {0,  1,  2,  4,  6,  7,  50, 51, 52, 53, 54, 55,
                                 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66};
    (KXSetObjectCreator(codes[I], &CreateView<codes[I]>), ...);
}

class ObjectFactory : public testing::Test {
  protected:
    void SetUp() override { InstallCreators(std::make_index_sequence<std::size(TableCodes)>()); }
    void TearDown() override {
        for (uint8_t code : TableCodes)
            KXSetObjectCreator(code, nullptr);
        // Drops the add-ins a test has registered; AddInByClassNameIgnoringCase starts by
        // expecting none.
        KXFreeRegistries();
    }
};

// A null view gives -1, so a missing creator shows up as a wrong number and not as a crash.
int CodeOf(const std::unique_ptr<TKXCustomView>& view) {
    auto* made = dynamic_cast<TFactoryView*>(view.get());
    return made ? made->Code : -1;
}

TEST_F(ObjectFactory, EveryTypeCodeOfTheTable) {
    for (uint8_t code : TableCodes) {
        SCOPED_TRACE(int(code));
        EXPECT_EQ(CodeOf(KXCreateObject(code, "")), code);
    }
    // Codes in the gaps or past the end give null without an exception, and the class name passed
    // along makes no difference.
    for (int code : {3, 5, 8, 49, 67, 99, 101, 255}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(KXCreateObject(uint8_t(code), "TFactoryAddIn"), nullptr);
    }
    KXSetObjectCreator(kxtcMemo, nullptr);
    EXPECT_EQ(KXCreateObject(kxtcMemo, ""), nullptr);
    // Asking for an unknown code gives null, but installing a creator for one is an error.
    EXPECT_THROW(KXSetObjectCreator(3, &CreateView<3>), EListError);
}

TEST_F(ObjectFactory, EveryBandType) {
    // Indexed by band type, with the type code of the view as the value. The two orders differ:
    // band type 4 gives code 56, and code 62 comes last, for band type 16.
    const int expected[] = {50, 51, 52, 53, 56, 57, 60, 61, 66, 54, 55, 58, 59, 63, 64, 65, 62};
    for (int type = 0; type < 17; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(CodeOf(KXCreateBand(type)), expected[type]);
        // Adding 128 leaves the result the same, so band type 130 gives code 52 just as 2 does.
        EXPECT_EQ(CodeOf(KXCreateBand(type + 128)), expected[type]);
    }
    EXPECT_EQ(KXCreateBand(17), nullptr);
    EXPECT_EQ(KXCreateBand(-1), nullptr);
}

TEST_F(ObjectFactory, AddInByClassNameIgnoringCase) {
    EXPECT_THROW(KXCreateObject(kxtcAddIn, "TFactoryAddIn"), EClassNotFound); // nothing registered
    KXRegisterAddInObjectGroup("Group", "bmp", kxAddInReportObject, {}, {}, {});
    KXRegisterAddInObject(TFactoryAddIn::StaticClassInfo(), "bmp", "hint", nullptr);
    const auto view = KXCreateObject(kxtcAddIn, "tfactoryaddin");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ClassName(), "TFactoryAddIn");
    // Caught by hand because the text counts too: it is the missing class name followed by a
    // carriage return.
    try {
        KXCreateObject(kxtcAddIn, "TKXChartView");
        FAIL() << "no exception";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "TKXChartView\r");
    }
}

TEST_F(ObjectFactory, LoadingRecordsUnregisteredAddIns) {
    KXRegisterAddInObject(TFactoryAddIn::StaticClassInfo(), "bmp", "hint", nullptr);
    bool missing = false;
    // Starts with a name already in the list, to show that a new one is appended and does not
    // replace it.
    AnsiString names = "TKXOLEView\r";
    EXPECT_NE(KXCreateObjectForLoad(kxtcAddIn, "TFactoryAddIn", missing, names), nullptr);
    EXPECT_NE(KXCreateObjectForLoad(kxtcShape, "", missing, names), nullptr);
    EXPECT_FALSE(missing);
    EXPECT_THROW(KXCreateObjectForLoad(kxtcAddIn, "TKXChartView", missing, names), EClassNotFound);
    // Flag and list are updated before the exception leaves the call, so a caller that catches it
    // still learns which class was missing.
    EXPECT_TRUE(missing);
    EXPECT_EQ(names, "TKXOLEView\rTKXChartView\r");
}

class FactoryReport : public TKXReportHooks {
  public:
    std::unique_ptr<TKXPersistent> CreatePageByClassName(const AnsiString& className) override {
        // Noted before the name is checked, so that a refused name shows up as asked for as well.
        Asked = className;
        if (className != "TKXGridReportPage") return nullptr;
        auto page = std::make_unique<TFactoryPage>();
        page->Kind = "grid";
        return page;
    }
    int ReportKind() const override { return 2; }
    AnsiString ReportKindName() const override { return "GridReport"; }
    AnsiString MagicText() const override { return KXGridReportMagicText; }
    TKXCustomPrinter& ReportPrinter() override { return Printer; }

    AnsiString Asked;
    TKXPrinter Printer;
};

// Returns a bare pointer; KXCreatePage hands the page on in a unique_ptr, which then owns it.
TKXPersistent* NewDialogPage(TKXReportHooks&) {
    auto* page = new TFactoryPage;
    page->Kind = "dialog";
    return page;
}

TKXPersistent* NewReportPage(TKXReportHooks&) {
    auto* page = new TFactoryPage;
    page->Kind = "report";
    return page;
}

AnsiString KindOf(const std::unique_ptr<TKXPersistent>& page) {
    auto* made = dynamic_cast<TFactoryPage*>(page.get());
    return made ? made->Kind : AnsiString("none");
}

TEST(PageFactory, CorePagesAndTheReportsOwn) {
    FactoryReport report;
    EXPECT_EQ(KindOf(KXCreatePage(report, "TKXReportPage")), "none"); // no page unit yet
    KXSetPageCreators(&NewDialogPage, &NewReportPage);
    EXPECT_EQ(KindOf(KXCreatePage(report, "tkxdialogpage")), "dialog");
    EXPECT_EQ(KindOf(KXCreatePage(report, "TKXREPORTPAGE")), "report");
    // The core page names never reach the report's hook, not even in the first call, when no
    // creator was set.
    EXPECT_TRUE(report.Asked.empty());
    EXPECT_EQ(KindOf(KXCreatePage(report, "TKXGridReportPage")), "grid");
    EXPECT_EQ(KindOf(KXCreatePage(report, "TUnknownPage")), "none");
    EXPECT_EQ(report.Asked, "TUnknownPage");
    // The page creators are global and this test has no fixture to reset them.
    KXSetPageCreators(nullptr, nullptr);
}

} // namespace
