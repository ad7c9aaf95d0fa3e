// Progress while a long report forms its pages, and stopping a build half way: the pages made
// so far stay, the layout is the designed one again, and the next build is complete.
#include "build_harness.h"

#include "core/report/report_operations.h"

#include <algorithm>

namespace {

constexpr int32_t H = 10000;
constexpr int32_t W = 50000;
constexpr int Rows = 600; // dozens of pages from one record of the report

class CancelTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        Report->OnShowError = [this](const AnsiString& text) { Errors.push_back(text); };
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= Rows; ++i)
            rows.push_back({Variant("Item" + std::to_string(i))});
        AddTable("Items", {"Name"}, rows);
        AddBand<TKXBandMasterData>("Data", 0, H)->SetDataSetName("Items");
        AddMemo("Name", 0, 0, W, H, "[Items.Name]");
        auto* footer = AddBand<TKXBandPageFooter>("PageFooter1", 80000, H);
        footer->SetBandFlag(kxflPrintOnFirstPage, true);
        footer->SetBandFlag(kxflPrintOnLastPage, true);
        AddMemo("PageNo", 0, 80000, W, H, "page [_KX_Page]");
        // The layout read back after a build is the one every later build starts from.
        ASSERT_TRUE(Report->PrepareReport());
        ASSERT_TRUE(Report->PrepareReport());
        Full = Report->EndPages().Count();
        ASSERT_GT(Full, 10);
    }
    std::vector<AnsiString> Errors;
    int Full = 0;
};

// Every finished page is reported while the one record of the report is still being formed.
TEST_F(CancelTest, EveryPageIsReportedAsItIsMade) {
    std::vector<int> prepared;
    Report->OnProgress = [&](int) { prepared.push_back(Report->EndPages().Count()); };
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), Full);
    // Page 1 is reported when the second one starts, and so on to the last.
    for (int n = 1; n <= Full; ++n)
        EXPECT_NE(std::find(prepared.begin(), prepared.end(), n), prepared.end()) << "page " << n;
    EXPECT_TRUE(std::is_sorted(prepared.begin(), prepared.end()));
}

// A stop asked for at page 3, by the progress handler (as the progress window's Cancel does)
// or by the page's end-of-page event, in one or two passes: the build ends on that page, no
// error is shown, the design is untouched, and the next build gives every page again.
TEST_F(CancelTest, StopAtPageThreeThenBuildAgain) {
    struct Case {
        const char* Name;
        bool FromEndPage;
        bool TwoPasses;
    };
    for (const Case& c :
         {Case{"progress", false, false}, Case{"end of page", true, false},
          Case{"progress, two passes", false, true}, Case{"end of page, two passes", true, true}}) {
        SCOPED_TRACE(c.Name);
        Report->DoublePass = c.TwoPasses;
        int passes = 0;
        Report->OnBeginDoc = [&](TKXReport*) { passes = 0; };
        Report->OnProgress = [&](int) {
            if (Report->EndPages().Count() == 0) ++passes;
            if (!c.FromEndPage && Report->EndPages().Count() == 3) Report->Terminated = true;
        };
        // The build reads the layout back at its end: the page is a new object each time.
        auto* page = dynamic_cast<TKXReportPage*>(Report->GetPage(0));
        ASSERT_NE(page, nullptr);
        page->OnEndPage = [&](int pageNo) {
            if (c.FromEndPage && pageNo == 2) Report->Terminated = true;
        };
        EXPECT_TRUE(Report->PrepareReport());
        EXPECT_TRUE(Errors.empty());
        EXPECT_GE(Report->EndPages().Count(), 3);
        EXPECT_LE(Report->EndPages().Count(), 4);
        EXPECT_TRUE(Report->Terminated);
        EXPECT_EQ(passes, 1);
        auto* name = dynamic_cast<TKXMemoView*>(Report->FindObject("Name"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->Memo().Text(), "[Items.Name]\r\n");

        Report->OnProgress = nullptr; // the page's handler went with the layout read back
        ASSERT_TRUE(Report->PrepareReport());
        EXPECT_FALSE(Report->Terminated);
        EXPECT_EQ(Report->EndPages().Count(), Full);
    }
}

} // namespace
