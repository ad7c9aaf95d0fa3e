// Progress while a long report forms its pages, and stopping a build half way: the pages made
// so far stay (none when the stop came in the first of two passes), the layout is the designed
// one again, and the next build is complete.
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
// or by the page's end-of-page event, in one pass or in the final pass of two: the build ends on
// that page and keeps the pages made, no error is shown, the design is untouched, and the next
// build gives every page again.
// A stop in the first of two passes, which only measures, leaves no report: no page is kept and
// the build answers false, without an error box.
TEST_F(CancelTest, StopThenBuildAgain) {
    struct Case {
        const char* Name;
        bool FromEndPage;
        bool TwoPasses;
        bool InFirstPass; // of two
        int AtPage;
    };
    const int mid = Full / 2;
    for (const Case& c :
         {Case{"progress", false, false, false, 3}, Case{"end of page", true, false, false, 3},
          Case{"progress, final pass", false, true, false, 3},
          Case{"end of page, final pass", true, true, false, 3},
          Case{"progress, first pass, first page", false, true, true, 1},
          Case{"progress, first pass, mid-pass", false, true, true, mid},
          Case{"end of page, first pass, first page", true, true, true, 1},
          Case{"end of page, first pass, mid-pass", true, true, true, mid}}) {
        SCOPED_TRACE(c.Name);
        Report->DoublePass = c.TwoPasses;
        int passes = 0;
        Report->OnBeginDoc = [&](TKXReport*) { passes = 0; };
        const auto stopHere = [&] { return Report->InFirstPass() == c.InFirstPass; };
        Report->OnProgress = [&](int) {
            if (Report->EndPages().Count() == 0) ++passes;
            if (!c.FromEndPage && stopHere() && Report->EndPages().Count() == c.AtPage)
                Report->Terminated = true;
        };
        // The build reads the layout back at its end: the page is a new object each time.
        auto* page = dynamic_cast<TKXReportPage*>(Report->GetPage(0));
        ASSERT_NE(page, nullptr);
        page->OnEndPage = [&](int pageNo) {
            if (c.FromEndPage && stopHere() && pageNo == std::max(c.AtPage - 1, 1)) Report->Terminated = true;
        };
        if (c.InFirstPass) {
            EXPECT_FALSE(Report->PrepareReport());
            EXPECT_EQ(Report->EndPages().Count(), 0);
            EXPECT_EQ(Report->TotalPages(), 0);
            EXPECT_EQ(passes, 1);
        } else {
            EXPECT_TRUE(Report->PrepareReport());
            EXPECT_GE(Report->EndPages().Count(), c.AtPage);
            EXPECT_LE(Report->EndPages().Count(), c.AtPage + 1);
            EXPECT_EQ(passes, c.TwoPasses ? 2 : 1);
        }
        EXPECT_TRUE(Errors.empty());
        EXPECT_FALSE(Report->ErrorFlag);
        EXPECT_TRUE(Report->Terminated);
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
