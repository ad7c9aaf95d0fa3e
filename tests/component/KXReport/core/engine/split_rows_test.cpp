// Rows that may split (AllowSplit) with a stretched memo of many lines, some taller than a page:
// the pages were worked out by hand. The page is 101600 high without a footer; the row band
// is 10000 high and stretches with its memo, whose n lines take 15 screen pixels each (3969:
// 25 lines fit a whole page), and 4 more on a part that goes on (5 lines 79 pixels, 20902; 10
// lines 40746; 15 lines 60590; 20 lines 80433; one line 19, 5027).
#include "build_harness.h"

#include "platform/rtl/codepage.h"

namespace {

constexpr int32_t H = 10000;
constexpr int32_t W = 50000;

class SplitRowsTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        BindScriptsAndFailOnErrorBoxes();
    }

    std::vector<std::string> Placed(bool across = false) const { return PlacedFirstLines(across); }

    // Table T (N, Text, G): row n's text is `lines[n - 1]` lines "rn L1", "rn L2"... or "n"
    // for 0; its group the n-th letter of `groups`, or "A".
    void AddRowsOfLines(const std::vector<int>& lines, const std::string& groups = "") {
        std::vector<std::vector<Variant>> rows;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string row = std::to_string(i + 1);
            std::string text = lines[i] == 0 ? row : "";
            for (int k = 1; k <= lines[i]; ++k)
                text += (k > 1 ? "\r\n" : "") + ("r" + row + " L" + std::to_string(k));
            const std::string group = i < groups.size() ? groups.substr(i, 1) : "A";
            rows.push_back({Variant(double(i + 1)), Variant(text), Variant(group)});
        }
        AddTable("T", {"N", "Text", "G"}, rows);
    }

    // The stretched row band "Data" over T that may split, its memo as high as the band.
    TKXBandMasterData* AddSplitRows(int32_t top = 0) {
        auto* data = AddBand<TKXBandMasterData>("Data", top, H);
        data->SetDataSetName("T");
        data->SetStretched(true);
        data->SetBandFlag(kxflAllowSplit, true);
        AddMemo("Text", 0, top, W, H, "[T.Text]")->SetStretched(true);
        return data;
    }

    // A fresh report for the next case of a table.
    void Restart() {
        TearDown();
        Sources.clear();
        Tables.clear();
        SetUp();
    }

    void ExpectInBothPasses(const std::vector<std::string>& expected, bool across = false) {
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
            BuildPasses(twoPasses);
            EXPECT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
            if (twoPasses) EXPECT_EQ(FirstPassPages, Report->EndPages().Count());
            EXPECT_EQ(Placed(across), expected);
        }
    }
};

} // namespace

// Rows of 30 lines, each taller than a page, follow each other over pages that hold nothing
// but their parts. Row 1: 25 lines on page 1, 5 on page 2 (to 20902); row 2 at 20902: 20
// lines in the 80698 left, 10 on page 3 (to 40746); row 3 at 40746: 15 lines, 15 on page 4
// (to 60590), and the summary below it. No page counts as an empty one.
TEST_F(SplitRowsTest, RowsTallerThanAPageGoOnOverPagesOfTheirPartsOnly) {
    AddRowsOfLines({30, 30, 30});
    AddSplitRows();
    AddBandWithMemo<TKXBandReportSummary>("Summary", 2 * H, H, "End", "end");
    ExpectInBothPasses({"1 0 r1 L1", "2 0 r1 L26", "2 20902 r2 L1", "3 0 r2 L21", "3 40746 r3 L1",
                        "4 0 r3 L16", "4 60590 end"});
}

// A row's child band that does not fit below the row goes to the next page, also when the row
// is the first thing on its page: the row printed there, the page has begun. A row of 45 lines
// prints 25 on page 1 and 20 on page 2, down to 80433; one of 20 lines prints whole at the top
// of page 1, down to 79904 (302 screen pixels). Its child (30000 high, its memo at the top) does
// not fit below it and starts the next page, row 2 (one line) and its child follow. The same
// with KeepChild: the row and its child never fit one page together.
TEST_F(SplitRowsTest, ChildThatDoesNotFitBelowItsRowGoesToTheNextPage) {
    struct Case {
        int Lines;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {45, {"1 0 r1 L1", "2 0 r1 L26", "3 0 ch1", "3 30000 2", "3 40000 ch2"}},
        {20, {"1 0 r1 L1", "2 0 ch1", "2 30000 2", "2 40000 ch2"}},
    };
    for (const Case& c : cases)
        for (const bool keepChild : {false, true}) {
            SCOPED_TRACE(std::to_string(c.Lines) + " lines" + (keepChild ? ", KeepChild" : ""));
            Restart();
            AddRowsOfLines({c.Lines, 0});
            auto* data = AddSplitRows();
            data->SetChildBand("Child1");
            data->SetFlag3(kxfl3KeepChild, keepChild);
            AddBandWithMemo<TKXBandChild>("Child1", H, 3 * H, "ChildText", "ch[T.N]", 5000, 30000);
            ExpectInBothPasses(c.Expected);
        }
}

// An overlay prints on every page and takes no room: the page it lies over holds nothing yet,
// and a row kept with its child prints there as on a page without one (the row of 20 lines at
// the top of page 1, its child on page 2).
TEST_F(SplitRowsTest, AnOverlayLeavesTheFirstPageFreshForAKeptRow) {
    AddRowsOfLines({20, 0});
    auto* data = AddSplitRows();
    data->SetChildBand("Child1");
    data->SetFlag3(kxfl3KeepChild, true);
    AddBandWithMemo<TKXBandChild>("Child1", H, 3 * H, "ChildText", "ch[T.N]", 5000, 30000);
    AddBandWithMemo<TKXBandOverlay>("Overlay", 5 * H, H, "Over", "over", 60000, 20000);
    ExpectInBothPasses({"1 50000 over", "1 0 r1 L1", "2 50000 over", "2 0 ch1", "2 30000 2", "2 40000 ch2"});
}

// A kept group that starts below the part of a split row moves to the next sheet with only its
// own bands, in the first pass of two as in the final one (which places the parts already).
// Two page columns: group A at 0, row 1 (24 lines) at 10000 prints 23 lines in the 91600 left
// and 1 at the top of column 2 (to 5027); group B (kept) starts there, and its row 2 (30 lines)
// does not fit: B moves to sheet 2, its header at 0, and row 2 splits below it: 23 lines, and 7
// at the top of column 2. Moved with B, the first part of row 1 would push row 2 down to the
// foot of column 1 in the first pass, which would then count 3 sheets.
TEST_F(SplitRowsTest, KeptGroupBelowAPartMovesWithoutIt) {
    AddRowsOfLines({24, 30}, "AB");
    Page->SetColumnCount(2);
    Page->ColumnGap = 0;
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    AddSplitRows(H);
    ExpectInBothPasses(
        {"1 0 group A", "1 10000 r1 L1", "1 0 r1 L24", "2 0 group B", "2 10000 r2 L1", "2 0 r2 L24"});
}

// A kept group already taller than a new page holds below its header stays where it is when a
// row that may split does not fit below it: moved, its own stretched row would no longer fit on
// the new page either and go on whole once more, leaving that page with the group's header alone.
// The page header (40000 high) prints from page 2 on. Page 1: group A at 0, row 1, its end at
// 20000; group B (kept) at 30000 and row 2 (14 lines, 56092) at 40000, down to 96092. Row 3 (10
// lines) prints 1 line in the 5508 left (5027) and 9 on page 2 below the header (to 76777), and
// B's end follows.
TEST_F(SplitRowsTest, KeptGroupTallerThanANewPageStaysAndTheRowSplitsBelowIt) {
    AddRowsOfLines({0, 14, 10}, "ABB");
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, 4 * H, "Head", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, false);
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 4 * H, H, "GroupName", "group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    AddSplitRows(5 * H);
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 6 * H, H, "GroupEnd", "end [T.G]");
    ExpectInBothPasses({"1 0 group A", "1 10000 1", "1 20000 end A", "1 30000 group B", "1 40000 r2 L1",
                        "1 96092 r3 L1", "2 0 page 2", "2 40000 r3 L2", "2 76777 end B"});
}

// A row whose memo has a line taller than a page can never go on: its first part prints none
// of the memo's lines, nor would any later part on a page of its own. The build stops with the
// error that names the band, on the second page, rather than print empty parts without end.
TEST_F(SplitRowsTest, LineTallerThanAPageStopsTheBuild) {
    AddRowsOfLines({3});
    AddSplitRows();
    auto* text = dynamic_cast<TKXMemoView*>(Report->FindObject("Text"));
    ASSERT_NE(text, nullptr);
    text->Font().SetHeight(-500); // screen pixels; the page is 384 high
    int pages = 0;
    Report->OnProgress = [&](int page) {
        pages = page;
        if (page > 10) Report->Terminated = true; // what a build without end would reach
    };
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_TRUE(Report->ErrorFlag);
        EXPECT_NE(Report->ErrorText.find("Data"), AnsiString::npos) << cp936::ToUtf8(Report->ErrorText);
        EXPECT_LE(pages, 2);
        EXPECT_LE(Report->EndPages().Count(), 2);
    }
}

// Down band columns, a record that splits at the foot of band column 1 where its run of columns
// began, and prints none of its lines there, goes on on the next page: band column 2 starts as
// high and has no more room. After a title of 100000, record 1 (20000 high, its memo 10000 at
// the top) gets 1600 in column 1, too little for a line: its empty first part, then page 2 with
// the rest of record 1 (one line) at 0, records 2 and 3 below it.
TEST_F(SplitRowsTest, DownARecordWithNoRoomInColumnOneSkipsColumnTwoAtTheSameHeight) {
    AddRowsOfLines({0, 0, 0});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 100000, "TitleText", "title");
    auto* data = AddBand<TKXBandMasterData>("Data", 100000, 2 * H);
    data->SetDataSetName("T");
    data->Columns = 2;
    data->mmColumnWidth = 95000;
    data->mmColumnGap = 5000;
    data->SetBandFlag(kxflPrintColumnFirst, false);
    data->SetBandFlag(kxflAllowSplit, true);
    AddMemo("N", 0, 100000, 40000, H, "[T.N]");
    ExpectInBothPasses({"1 0,0 title", "1 0,100000 ", "2 0,0 1", "2 0,20000 2", "2 0,40000 3"}, true);
}

// Page columns start below the first page's title (82000 high), and the group header (10000,
// printed again in every column) and the column footer (6000) leave record 1 3600 at the foot
// of page column 1, too little for a line: its empty first part prints there. Page column 2
// would start it as low, below the group header printed again: the rest goes on on page 2,
// below the group header there (its 4 lines as a part that goes on, to 26933), and page
// column 2 of page 1 is not left with the header alone.
TEST_F(SplitRowsTest, InPageColumnsARecordWithNoRoomBelowTheTitleSkipsColumnTwoAtTheSameHeight) {
    Page->SetColumnCount(2);
    AddRowsOfLines({4, 0});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 82000, "TitleText", "title");
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 82000, H, "GroupName", "group");
    group->SetPrintCondition("[T.G]");
    group->SetBandFlag(kxflReprintOnNewPage, true);
    AddSplitRows(92000);
    AddBandWithMemo<TKXBandColumnFooter>("ColumnFooter1", 102000, 6000, "Foot", "column end");
    ExpectInBothPasses({"1 0,0 title", "1 0,82000 group", "1 0,92000 ", "1 0,95600 column end", "2 0,0 group",
                        "2 0,10000 r1 L1", "2 0,26933 2", "2 0,36933 column end"},
                       true);
}

// Page column 2 starts higher than the part at the foot of column 1 did (only the outer group
// header prints again there) and still has no room for a line: after a title of 88600, group
// headers of 10000 and 2000 leave record 1 1000 in column 1, and the outer header printed again
// leaves it 3000 in column 2. A page column below the title is not a sheet of its own: the build
// does not stop there, and the rest goes on on page 2, below the outer header.
TEST_F(SplitRowsTest, InPageColumnsARecordWithNoRoomInEitherColumnGoesOnOnTheNextSheet) {
    Page->SetColumnCount(2);
    AddRowsOfLines({4});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 88600, "TitleText", "title");
    auto* outer = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 88600, H, "GroupName", "group");
    outer->SetPrintCondition("[T.G]");
    outer->SetBandFlag(kxflReprintOnNewPage, true);
    AddBandWithMemo<TKXBandGroupHeader>("GroupHeader2", 98600, 2000, "InnerName", "inner", 60000)
        ->SetPrintCondition("[T.N]");
    AddSplitRows(100600);
    ExpectInBothPasses({"1 0,0 title", "1 0,88600 group", "1 60000,98600 inner", "1 0,100600 ",
                        "1 101600,88600 group", "1 101600,98600 ", "2 0,0 group", "2 0,10000 r1 L1"},
                       true);
}
