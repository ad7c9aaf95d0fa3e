// Builds in one and in two passes, and the headers around page breaks: the pages were worked
// out by hand from the band heights. The page is 101600 high without a footer, bands are 10000
// high, so ten bands fill a page (the tenth ends at 100000; the eleventh does not fit).
#include "build_harness.h"

#include "core/datasource/dictionary.h"
#include "core/objects/calc_memo_view.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"

#include <QFile>
#include <QTemporaryDir>

#include <tuple>

namespace {

constexpr int32_t H = 10000;
constexpr int32_t W = 50000;

class PassesTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        BindScriptsAndFailOnErrorBoxes();
    }

  public:
    // Table M (Name, Count) of the masters and table D of their details: master "mN" with count
    // c has the details "mN.1" to "mN.c".
    void AddMastersAndDetails(const std::vector<std::pair<std::string, int>>& masters) {
        std::vector<std::vector<Variant>> rows;
        for (const auto& [name, count] : masters)
            rows.push_back({Variant(name), Variant(double(count))});
        AddTable("M", {"Name", "Count"}, rows);
        TKXDataset* master = Report->FindDataset("M");
        AddUserTable("D", {"Name"}, [master] {
            Variant name, count;
            master->GetFieldValue("Name", false, name);
            master->GetFieldValue("Count", false, count);
            std::vector<std::vector<Variant>> details;
            for (int i = 1; i <= count.AsInteger(); ++i)
                details.push_back({Variant(name.AsString() + "." + std::to_string(i))});
            return details;
        });
    }
    // Every memo of the prepared pages as "page top text" (the page 1-based, the text's lines
    // joined by "|"); with `across`, "page left,top text".
    std::vector<std::string> Placed(bool across = false) {
        std::vector<std::string> placed;
        TKXEndPages& pages = Report->EndPages();
        for (int i = 0; i < pages.Count(); ++i) {
            pages.Pages(i)->StreamToObjects(false);
            for (const TKXView* view : pages.Pages(i)->DecodedPage()->ViewObjects()) {
                std::string text;
                for (int k = 0; k < view->Memo().Count(); ++k)
                    text += (k ? "|" : "") + cp936::ToUtf8(view->Memo().Strings(k));
                placed.push_back(std::to_string(i + 1) + " " +
                                 (across ? std::to_string(view->mmLeft) + "," : std::string()) +
                                 std::to_string(view->mmTop) + " " + text);
            }
            pages.Pages(i)->FreeObjects();
        }
        return placed;
    }
    // Table T of the rows 1 to 9 in a data band of 12000 at the top that may split, with the
    // row's key "N" (`keyHeight` high) at its top and "m[T.N]" 6000 below it, 5000 high; and a
    // cross-tab of the columns a and b of table C, 40000 wide from 100000.
    void AddSplitRowsBesideACrossTab(int32_t keyHeight) {
        std::vector<std::vector<Variant>> rows;
        for (int n = 1; n <= 9; ++n)
            rows.push_back({Variant(double(n))});
        AddTable("T", {"N"}, rows);
        AddTable("C", {"K"}, {{Variant("a")}, {Variant("b")}});
        auto* data = AddBand<TKXBandMasterData>("Data", 0, 12000);
        data->SetDataSetName("T");
        data->SetBandFlag(kxflAllowSplit, true);
        AddMemo("N", 0, 0, 40000, keyHeight, "[T.N]");
        AddMemo("M", 50000, 6000, 40000, 5000, "m[T.N]");
        auto* cross = static_cast<TKXBandCrossData*>(
            Adopt(std::make_unique<TKXBandCrossData>(), "CrossData1", 100000, 0, 40000, PageHeightMM));
        cross->SetDataSetName("C");
        cross->SetBandFlag(kxflPrintAtDesignPos, true);
    }
    // Rows (G, N): `groups` give each group's name and row count; N counts from 1.
    void AddGroupedTable(const std::vector<std::pair<std::string, int>>& groups) {
        std::vector<std::vector<Variant>> rows;
        for (const auto& [name, count] : groups)
            for (int i = 0; i < count; ++i)
                rows.push_back({Variant(name), Variant(double(rows.size() + 1))});
        AddTable("T", {"G", "N"}, rows);
    }
};

// "page top text" for a run of rows "N" at `top` and below, one band apart.
void AddRows(std::vector<std::string>& out, int page, int32_t top, int first, int last) {
    for (int n = first; n <= last; ++n, top += H)
        out.push_back(std::to_string(page) + " " + std::to_string(top) + " " + std::to_string(n));
}

} // namespace

// A list with a title, a page header with "page n of m" and groups that keep together. The
// first group header skips its first KeepTogether, in the final pass of two as in one pass: A
// (9 rows) starts on page 1 and runs over to page 2; B (9 rows) starts at 40000 on page 2, its
// sixth row does not fit, so B moves whole to page 3 below the page header and its ninth row
// goes on to page 4. The first pass counts the 4 pages that the final pass makes: it moves the
// kept group by as much although it places nothing.
TEST_F(PassesTest, TwoPassesPlaceBandsAsOnePass) {
    AddGroupedTable({{"A", 9}, {"B", 9}});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, H, "TitleText", "Title");
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 10000, H, "PageOf", "page [_KX_Page] of [_KX_TotalPages]")
        ->SetBandFlag(kxflPrintOnFirstPage, true);
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 20000, H, "GroupName", "group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    AddBandWithMemo<TKXBandMasterData>("Data", 30000, H, "N", "[T.N]")->SetDataSetName("T");
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 40000, H, "GroupEnd", "end [T.G]");
    auto expected = [](const std::string& total) {
        std::vector<std::string> pages{"1 0 Title", "1 10000 page 1 of " + total, "1 20000 group A"};
        AddRows(pages, 1, 30000, 1, 7);
        pages.insert(pages.end(), {"2 0 page 2 of " + total});
        AddRows(pages, 2, 10000, 8, 9);
        pages.insert(pages.end(), {"2 30000 end A", "3 0 page 3 of " + total, "3 10000 group B"});
        AddRows(pages, 3, 20000, 10, 17);
        pages.insert(pages.end(), {"4 0 page 4 of " + total, "4 10000 18", "4 20000 end B"});
        return pages;
    };
    BuildPasses(false);
    EXPECT_EQ(Placed(), expected("")); // a one-pass build has no page count
    Report->DoublePass = true;
    BuildPasses(true);
    EXPECT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
    EXPECT_EQ(FirstPassPages, 4);
    EXPECT_EQ(Placed(), expected("4"));
    // Built through the build driver, and again on the same report.
    for (int build = 1; build <= 2; ++build) {
        SCOPED_TRACE(build);
        ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        EXPECT_EQ(Placed(), expected("4"));
    }
}

// The classic two-pass idioms of report scripts, each in one and in two passes, and the text
// each shows in every export:
// - a total summed by the script in the first pass is shown in the title of the final pass;
// - a summary memo's OnBeforePrint sets, in the first pass, the title memo's text and hides a
//   warning memo for the final pass;
// - a row memo's OnBeforePrint appends to its own text: every printing shows the suffix once
//   (a text set by a memo's own event prints as set, brackets and all).
TEST_F(PassesTest, TwoPassIdioms) {
    struct Case {
        const char* Name;
        std::vector<AnsiString> Script;
        std::vector<std::string> OnePass, TwoPasses; // what the title shows
        std::string Unit;                            // what each row's price memo shows
    };
    const auto script = [](const AnsiString& record, const std::vector<AnsiString>& summary,
                           const AnsiString& unit) {
        std::vector<AnsiString> lines{"procedure DataRecord(var Count: Integer);", "begin", record, "end;",
                                      "procedure SummaryShown(Sender: TObject);", "begin"};
        lines.insert(lines.end(), summary.begin(), summary.end());
        lines.insert(lines.end(), {"end;", "procedure OwnText(Sender: TObject);", "begin", unit, "end;", "begin",
                                   "  Total := 0;", "end."});
        return lines;
    };
    const Case cases[] = {
        {"total summed in the first pass",
         script("  if not FINALPASS then Total := Total + GetValue('T.N');", {}, ""),
         {"1 0 total ", "1 0 warning"},
         {"1 0 total 600", "1 0 warning"},
         "yuan"},
        {"another object's text and visibility set for the final pass",
         script("  Total := Total + GetValue('T.N');",
                {"  if not FINALPASS then begin", "    TitleText.Memo.Text := 'carry ' + IntToStr(Total);",
                 "    Warning.Visible := False;", "  end;"},
                ""),
         {"1 0 total ", "1 0 warning"},
         {"1 0 carry 600"},
         "yuan"},
        {"an event appending to its own text", script("", {}, "  Price.Memo.Text := Price.Memo.Text + ' each';"),
         {"1 0 total ", "1 0 warning"},
         {"1 0 total ", "1 0 warning"},
         "yuan| each"},
    };
    for (const Case& c : cases)
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (twoPasses ? ", two passes" : ", one pass"));
            SetUp();
            AddTable("T", {"N"}, {{Variant(100.0)}, {Variant(200.0)}, {Variant(300.0)}});
            Report->Dictionary().Variables().SetValue("Total", Variant(0));
            AddBandWithMemo<TKXBandReportTitle>("Title", 0, H, "TitleText", "total [Total]");
            AddMemo("Warning", W, 0, W, H, "warning");
            AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "N", "n [T.N]")->SetDataSetName("T");
            AddMemo("Price", W, 10000, W, H, "yuan");
            AddBandWithMemo<TKXBandReportSummary>("Summary", 30000, H, "SummaryText", "end");
            Report->FindObject("Data")->GetScriptEvents().SetValue("OnBeforePrintRecord", Variant("DataRecord"));
            Report->FindObject("SummaryText")->GetScriptEvents().SetValue("OnBeforePrint", Variant("SummaryShown"));
            Report->FindObject("Price")->GetScriptEvents().SetValue("OnBeforePrint", Variant("OwnText"));
            SetScript(c.Script);
            Report->DoublePass = twoPasses;
            ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
            std::vector<std::string> expected = twoPasses ? c.TwoPasses : c.OnePass;
            for (int row = 1; row <= 3; ++row) {
                const std::string top = std::to_string(row * H);
                expected.push_back("1 " + top + " n " + std::to_string(row * 100));
                expected.push_back("1 " + top + " " + c.Unit);
            }
            expected.push_back("1 40000 end");
            EXPECT_EQ(Placed(), expected);
            // The design is as it was, and the exports hold what the pages show.
            EXPECT_EQ(Report->FindObject("TitleText")->Memo().Text(), "total [Total]\r\n");
            EXPECT_TRUE(Report->FindObject("Warning")->Visible);
            QTemporaryDir folder;
            ExpectTextsInExports(*Report, folder.path().toStdString());
        }
}

// A report title with NewPageAfter ends page 1; page 2 starts with one page header (it prints
// on new pages whether or not it has PrintOnFirstPage) and one column header, and the rows
// follow right below them: 8 rows to a page below the two headers.
TEST_F(PassesTest, TitleWithNewPageAfterLeavesOneHeaderPerPage) {
    AddTable("T", {"N"}, {{Variant(1.0)}, {Variant(2.0)}, {Variant(3.0)}, {Variant(4.0)}, {Variant(5.0)},
                          {Variant(6.0)}, {Variant(7.0)}, {Variant(8.0)}, {Variant(9.0)}});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, H, "TitleText", "Title")->SetBandFlag(kxflNewPageAfter, true);
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 10000, H, "Head", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, true);
    AddBandWithMemo<TKXBandColumnHeader>("ColumnHeader1", 20000, H, "Columns", "columns");
    AddBandWithMemo<TKXBandMasterData>("Data", 30000, H, "N", "[T.N]")->SetDataSetName("T");
    std::vector<std::string> expected{"1 0 Title", "2 0 page 2", "2 10000 columns"};
    AddRows(expected, 2, 20000, 1, 8);
    expected.insert(expected.end(), {"3 0 page 3", "3 10000 columns", "3 20000 9"});
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(), expected);
    }
}

// A group moved whole by KeepTogether is not printed again on top of itself. Outer group X
// and inner groups a (5 rows) and b (5 rows), both headers ReprintOnNewPage, the inner one
// KeepTogether: b starts at 70000, its third row does not fit, so b (its header and two rows)
// moves to page 2. There the outer header X, whose group goes on, prints again at the top, and
// b follows below it, its header once.
TEST_F(PassesTest, GroupMovedWholeKeepsOneHeader) {
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= 10; ++i)
        rows.push_back({Variant("X"), Variant(i <= 5 ? "a" : "b"), Variant(double(i))});
    AddTable("T", {"O", "I", "N"}, rows);
    auto* outer = AddBandWithMemo<TKXBandGroupHeader>("Outer", 0, H, "OuterName", "outer [T.O]");
    outer->SetPrintCondition("[T.O]");
    outer->SetBandFlag(kxflReprintOnNewPage, true);
    auto* inner = AddBandWithMemo<TKXBandGroupHeader>("Inner", 10000, H, "InnerName", "inner [T.I]");
    inner->SetPrintCondition("[T.I]");
    inner->SetBandFlag(kxflReprintOnNewPage, true);
    inner->SetFlag3(kxfl3KeepTogether, true);
    AddBandWithMemo<TKXBandMasterData>("Data", 20000, H, "N", "[T.N]")->SetDataSetName("T");
    std::vector<std::string> expected{"1 0 outer X", "1 10000 inner a"};
    AddRows(expected, 1, 20000, 1, 5);
    expected.insert(expected.end(), {"2 0 outer X", "2 10000 inner b"});
    AddRows(expected, 2, 20000, 6, 10);
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(), expected);
    }
}

// The same for a master record kept together with its details: m2 and its data header and
// first two details move to page 2; the detail header (ReprintOnNewPage) moved with them and
// does not print again below them. m1 (4 details) stays on page 1: the first record of a page
// opens no keep region.
TEST_F(PassesTest, MasterRecordMovedWholeKeepsOneDataHeader) {
    AddMastersAndDetails({{"m1", 4}, {"m2", 6}});
    auto* data = AddBandWithMemo<TKXBandMasterData>("Master", 0, H, "MasterName", "[M.Name]");
    data->SetDataSetName("M");
    data->SetFlag3(kxfl3KeepTogether, true);
    AddBandWithMemo<TKXBandHeader>("DetailHeader", 10000, H, "DetailTitle", "details of [M.Name]")
        ->SetBandFlag(kxflReprintOnNewPage, true);
    AddBandWithMemo<TKXBandDetailData>("Detail", 20000, H, "DetailName", "[D.Name]")->SetDataSetName("D");
    const std::vector<std::string> expected{
        "1 0 m1",         "1 10000 details of m1", "1 20000 m1.1", "1 30000 m1.2", "1 40000 m1.3",
        "1 50000 m1.4",   "2 0 m2",                "2 10000 details of m2",        "2 20000 m2.1",
        "2 30000 m2.2",   "2 40000 m2.3",          "2 50000 m2.4", "2 60000 m2.5", "2 70000 m2.6"};
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(), expected);
    }
}

// A master record kept together with its details, below a page header and a column header. m1
// (12 details) is taller than a page: on page 1 only the two headers are above it, and moved on
// it would be no better placed, so it starts at 20000 and breaks where it must, going on below
// the headers of page 2. m2 (3 details) starts below the rest of m1 at 70000, its third detail
// does not fit, so it moves whole to page 3.
TEST_F(PassesTest, KeptMasterTallerThanAPageStaysBelowTheHeaders) {
    AddMastersAndDetails({{"m1", 12}, {"m2", 3}});
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, H, "PageNo", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, true);
    AddBandWithMemo<TKXBandColumnHeader>("ColumnHeader1", 10000, H, "Columns", "columns");
    auto* data = AddBandWithMemo<TKXBandMasterData>("Master", 20000, H, "MasterName", "[M.Name]");
    data->SetDataSetName("M");
    data->SetFlag3(kxfl3KeepTogether, true);
    AddBandWithMemo<TKXBandDetailData>("Detail", 30000, H, "DetailName", "[D.Name]")->SetDataSetName("D");
    std::vector<std::string> expected{"1 0 page 1", "1 10000 columns", "1 20000 m1"};
    for (int n = 1; n <= 7; ++n)
        expected.push_back("1 " + std::to_string(20000 + n * H) + " m1." + std::to_string(n));
    expected.insert(expected.end(), {"2 0 page 2", "2 10000 columns"});
    for (int n = 8; n <= 12; ++n)
        expected.push_back("2 " + std::to_string(20000 + (n - 8) * H) + " m1." + std::to_string(n));
    expected.insert(expected.end(), {"3 0 page 3", "3 10000 columns", "3 20000 m2", "3 30000 m2.1",
                                     "3 40000 m2.2", "3 50000 m2.3"});
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(), expected);
    }
}

// The same below a title of 85000 whose page header (printed on the first page too) takes page
// 1 down to 95000: the column header no longer fits and starts page 2 below that page's header.
// Page 2 then holds only what every page repeats, as page 1 does above: m1 starts there at 20000
// and is not moved on to page 3.
TEST_F(PassesTest, KeptMasterBelowAColumnHeaderThatBrokeToPage2StaysThere) {
    AddMastersAndDetails({{"m1", 12}, {"m2", 3}});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 85000, "TitleText", "title");
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 85000, H, "PageNo", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, true);
    AddBandWithMemo<TKXBandColumnHeader>("ColumnHeader1", 95000, H, "Columns", "columns");
    auto* data = AddBandWithMemo<TKXBandMasterData>("Master", 105000, H, "MasterName", "[M.Name]");
    data->SetDataSetName("M");
    data->SetFlag3(kxfl3KeepTogether, true);
    AddBandWithMemo<TKXBandDetailData>("Detail", 115000, H, "DetailName", "[D.Name]")->SetDataSetName("D");
    std::vector<std::string> expected{"1 0 title", "1 85000 page 1", "2 0 page 2", "2 10000 columns", "2 20000 m1"};
    for (int n = 1; n <= 7; ++n)
        expected.push_back("2 " + std::to_string(20000 + n * H) + " m1." + std::to_string(n));
    expected.insert(expected.end(), {"3 0 page 3", "3 10000 columns"});
    for (int n = 8; n <= 12; ++n)
        expected.push_back("3 " + std::to_string(20000 + (n - 8) * H) + " m1." + std::to_string(n));
    expected.insert(expected.end(), {"4 0 page 4", "4 10000 columns", "4 20000 m2", "4 30000 m2.1",
                                     "4 40000 m2.2", "4 50000 m2.3"});
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(), expected);
    }
}

// A kept master moved below a taller page header leaves the column footer its room: m1 (one
// detail) fills page 1 to 20000; m2 (kept, 10 details) starts there and breaks at m2.7, whose
// foot would lie below 91600 (the sheet's 101600 less the column footer's 10000). Moved below the
// 30000 page header of page 2, its rows reach 100000: m2.6 no longer fits above the column
// footer and goes on to page 3 with the rest.
TEST_F(PassesTest, KeptMasterMovedBelowAPageHeaderLeavesTheColumnFooterItsRoom) {
    AddMastersAndDetails({{"m1", 1}, {"m2", 10}});
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, 3 * H, "PageNo", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, false);
    auto* data = AddBandWithMemo<TKXBandMasterData>("Master", 30000, H, "MasterName", "[M.Name]");
    data->SetDataSetName("M");
    data->SetFlag3(kxfl3KeepTogether, true);
    AddBandWithMemo<TKXBandDetailData>("Detail", 40000, H, "DetailName", "[D.Name]")->SetDataSetName("D");
    AddBandWithMemo<TKXBandColumnFooter>("ColumnFooter1", 50000, H, "ColumnEnd", "column end");
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(), (std::vector<std::string>{
                                "1 0 m1", "1 10000 m1.1", "1 90000 column end", "2 0 page 2", "2 30000 m2",
                                "2 40000 m2.1", "2 50000 m2.2", "2 60000 m2.3", "2 70000 m2.4", "2 80000 m2.5",
                                "2 90000 column end", "3 0 page 3", "3 30000 m2.6", "3 40000 m2.7", "3 50000 m2.8",
                                "3 60000 m2.9", "3 70000 m2.10", "3 80000 column end"}));
    }
}

// A page header with no room below the title in page column 1 prints at the next sheet's top,
// across the page, not at the top of page column 2 over the title's rows: a kept master below it
// starts that sheet's column and stays there, going on in page column 2. Two page columns; the
// title (95000) fills page 1. Page 2: the page header at 0; m0 (no details) prints nothing; m1 (12
// details) follows at 10000 with m1.1-m1.8 down to 100000, m1.9-m1.12 go on at the top of page
// column 2 from 10000; m2 (2 details) follows at 50000.
TEST_F(PassesTest, KeptMasterBelowAPageHeaderThatTheTitleMovedToPage2Stays) {
    constexpr int32_t PageColumn2 = 101600;
    AddMastersAndDetails({{"m0", 0}, {"m1", 12}, {"m2", 2}});
    Page->SetColumnCount(2);
    Page->ColumnGap = 0;
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 95000, "TitleText", "title");
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 95000, H, "PageNo", "page [_KX_Page]");
    auto* data = AddBandWithMemo<TKXBandMasterData>("Master", 105000, H, "MasterName", "[M.Name]");
    data->SetDataSetName("M");
    data->SetFlag3(kxfl3KeepTogether, true);
    AddBandWithMemo<TKXBandDetailData>("Detail", 115000, H, "DetailName", "[D.Name]")->SetDataSetName("D");
    std::vector<std::string> expected{"1 0,0 title", "2 0,0 page 2", "2 0,10000 m1"};
    for (int n = 1; n <= 8; ++n)
        expected.push_back("2 0," + std::to_string(10000 + n * H) + " m1." + std::to_string(n));
    for (int n = 9; n <= 12; ++n)
        expected.push_back("2 " + std::to_string(PageColumn2) + "," + std::to_string((n - 8) * H) + " m1." +
                           std::to_string(n));
    for (const auto& [top, text] : {std::pair{50000, "m2"}, {60000, "m2.1"}, {70000, "m2.2"}})
        expected.push_back("2 " + std::to_string(PageColumn2) + "," + std::to_string(top) + " " + text);
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(true), expected);
    }
}

// A master printed before its details (PrintIfSubsetEmpty) is kept with them all the same. m1
// (12 details) starts page 1, where moving it gains nothing: its details fill the page below it
// and go on at page 2's top. m2 (3 details) follows there and fits. m3 fits at 90000 but its
// detail header does not: m3 moves to page 3 with its header and details, not leaving itself alone
// at page 2's foot.
TEST_F(PassesTest, KeptMasterPrintedBeforeItsDetailsMovesWithThem) {
    AddMastersAndDetails({{"m1", 12}, {"m2", 3}, {"m3", 2}});
    auto* data = AddBandWithMemo<TKXBandMasterData>("Master", 0, H, "MasterName", "[M.Name]");
    data->SetDataSetName("M");
    data->SetFlag3(kxfl3KeepTogether, true);
    data->SetBandFlag(kxflPrintIfSubsetEmpty, true);
    AddBandWithMemo<TKXBandHeader>("DetailHeader", 10000, H, "DetailTitle", "details of [M.Name]");
    AddBandWithMemo<TKXBandDetailData>("Detail", 20000, H, "DetailName", "[D.Name]")->SetDataSetName("D");
    std::vector<std::string> expected{"1 0 m1", "1 10000 details of m1"};
    for (int n = 1; n <= 12; ++n)
        expected.push_back((n <= 8 ? "1 " : "2 ") + std::to_string(n <= 8 ? 10000 + n * H : (n - 9) * H) + " m1." +
                           std::to_string(n));
    expected.insert(expected.end(), {"2 40000 m2", "2 50000 details of m2", "2 60000 m2.1", "2 70000 m2.2",
                                     "2 80000 m2.3", "3 0 m3", "3 10000 details of m3", "3 20000 m3.1",
                                     "3 30000 m3.2"});
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(), expected);
    }
}

// A grouped list under a memo on an overlay band: 月份 headers and rows of 10000, the overlay's
// memo from (0, 10000), 100000 x 30000 over them. The overlay takes no room: on every page,
// the first too, a month's header starts at 0 and its row lies at 10000 over the overlay
// memo's first cell; every header is in every export, the workbook's cells too, and so is a
// memo's second line cut off at the memo's foot.
TEST_F(PassesTest, ExportsHoldEveryTextOverAnOverlay) {
    std::vector<std::vector<Variant>> rows;
    for (int month = 1; month <= 12; ++month)
        rows.push_back({Variant("2024-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-15"),
                        Variant(double(month))});
    AddTable("Loans", {"date", "n"}, rows);
    AddBandWithMemo<TKXBandOverlay>("Overlay1", 0, H, "Stamp", "stamp", 0, 100000)->mmTop = 0;
    Report->FindObject("Stamp")->mmTop = 10000;
    Report->FindObject("Stamp")->mmHeight = 30000;
    Report->FindObject("Overlay1")->mmHeight = 50000;
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("Month", 60000, H, "MonthName",
                                                      KX_ANSI("月份 [COPY([Loans.date],1,7)]"));
    group->SetPrintCondition("[COPY([Loans.date],1,7)]");
    AddBand<TKXBandMasterData>("Data", 70000, H)->SetDataSetName("Loans");
    // Two lines in a memo some one and a half lines high.
    AddMemo("Note", 0, 70000, W, 6000, "loan [Loans.n]|second line [Loans.n]");
    Build();
    ASSERT_GE(Report->EndPages().Count(), 2);
    const std::vector<AnsiString> shown = ShownTexts(*Report);
    for (int month = 1; month <= 12; ++month) {
        const AnsiString header = KX_ANSI("月份 2024-") + (month < 10 ? "0" : "") + IntToStr(month);
        EXPECT_NE(std::find(shown.begin(), shown.end(), header), shown.end()) << cp936::ToUtf8(header);
        EXPECT_NE(std::find(shown.begin(), shown.end(), "second line " + IntToStr(month)), shown.end());
    }
    QTemporaryDir folder;
    ExpectTextsInExports(*Report, folder.path().toStdString());
}

// Page columns of 101600 (two, no gap), bands of 10000: a column holds ten bands. Group A (3
// rows) fills column 1 down to 50000, where B's header (KeepTogether) opens a kept region; B's
// fifth row (8) does not fit, so B moves whole to the top of column 2, x 101600, and its last
// row and footer follow there. C's header opens a kept region at 70000 in column 2; its third
// row (11) does not fit, so C moves whole to page 2, x 0, and D (2 rows) follows below it.
TEST_F(PassesTest, KeptGroupMovesToTheColumnWhereTheBuildGoesOn) {
    AddGroupedTable({{"A", 3}, {"B", 5}, {"C", 4}, {"D", 2}});
    Page->SetColumnCount(2);
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "N", "[T.N]")->SetDataSetName("T");
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 20000, H, "GroupEnd", "end [T.G]");
    // "page left,top text" for the rows `first` to `last` from `top` down.
    const auto rows = [](std::vector<std::string>& out, int page, int32_t left, int32_t top, int first,
                         int last) {
        for (int n = first; n <= last; ++n, top += H)
            out.push_back(std::to_string(page) + " " + std::to_string(left) + "," + std::to_string(top) +
                          " " + std::to_string(n));
    };
    constexpr int32_t Column2 = 101600;
    std::vector<std::string> expected{"1 0,0 group A"};
    rows(expected, 1, 0, 10000, 1, 3);
    expected.insert(expected.end(), {"1 0,40000 end A", "1 101600,0 group B"});
    rows(expected, 1, Column2, 10000, 4, 8);
    expected.insert(expected.end(), {"1 101600,60000 end B", "2 0,0 group C"});
    rows(expected, 2, 0, 10000, 9, 12);
    expected.insert(expected.end(), {"2 0,50000 end C", "2 0,60000 group D"});
    rows(expected, 2, 0, 70000, 13, 14);
    expected.push_back("2 0,90000 end D");
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(true), expected);
    }
}

// A kept group that moves to a page with less room than the page it started on goes on over
// further pages as a run not kept together would. The page header (40000 high) prints from
// page 2 on; a page holds bands down to 100000 and a row of 10000 below 90000 does not fit.
// Page 1: group A at 0, row 1, its end at 20000; group B (kept: not the first group) from
// 30000 with rows 2-7 down to 90000, where row 8 breaks, so B leaves page 1. Page 2: the
// header, then group B at 40000 and rows 2-6 at 50000-90000; row 7 (it would end at 110000)
// goes on to page 3 below its header at 40000, and rows 8-11 and B's end follow it.
TEST_F(PassesTest, KeptGroupLargerThanTheNextPageGoesOnOverPages) {
    AddGroupedTable({{"A", 1}, {"B", 10}});
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, 4 * H, "Head", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, false);
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 50000, H, "GroupName", "group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    AddBandWithMemo<TKXBandMasterData>("Data", 70000, H, "N", "[T.N]")->SetDataSetName("T");
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 90000, H, "GroupEnd", "end [T.G]");
    std::vector<std::string> expected{"1 0 group A", "1 10000 1", "1 20000 end A", "2 0 page 2", "2 40000 group B"};
    AddRows(expected, 2, 50000, 2, 6);
    expected.push_back("3 0 page 3");
    AddRows(expected, 3, 40000, 7, 11);
    expected.push_back("3 90000 end B");
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(), expected);
    }
}

// A kept region moves band by band, each with its whole height, and what follows it on the new
// sheet is placed as below any other band. Rows are 20000 high with a memo 10000 high at their
// top; the page header (40000) prints from page 2. Group B starts at 40000 on page 1, its third
// row does not fit, so B moves to page 2 below the header: its rows at 50000 and 70000 end at
// 90000, and the row that broke the page (20000 high) does not fit there either: it moves whole
// to page 3 rather than be split or laid over the row above.
TEST_F(PassesTest, KeptRegionMovesWithItsBandsWholeHeights) {
    AddGroupedTable({{"A", 1}, {"B", 4}});
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, 4 * H, "Head", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, false);
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 50000, H, "GroupName", "group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    AddBand<TKXBandMasterData>("Data", 70000, 2 * H)->SetDataSetName("T");
    AddMemo("N", 0, 70000, 50000, H, "[T.N]");
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 100000, H, "GroupEnd", "end [T.G]");
    const std::vector<std::string> expected{"1 0 group A", "1 10000 1",   "1 30000 end A", "2 0 page 2",
                                            "2 40000 group B", "2 50000 2", "2 70000 3",   "3 0 page 3",
                                            "3 40000 4",   "3 60000 5",   "3 80000 end B"};
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(), expected);
    }
}

// A band that may split but belongs to a region kept together moves on with the region rather
// than leave its first part to move with it. Rows are 20000 high with AllowSplit and a memo
// 10000 high at their top. Group B starts at 40000; its third row (at 90000) does not fit on
// page 1, so B moves to page 2 with that row whole below its first two.
TEST_F(PassesTest, BandThatMaySplitMovesOnWithItsKeptRegion) {
    AddGroupedTable({{"A", 1}, {"B", 4}});
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    auto* data = AddBand<TKXBandMasterData>("Data", 10000, 2 * H);
    data->SetDataSetName("T");
    data->SetBandFlag(kxflAllowSplit, true);
    AddMemo("N", 0, 10000, 50000, H, "[T.N]");
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 30000, H, "GroupEnd", "end [T.G]");
    const std::vector<std::string> expected{"1 0 group A", "1 10000 1",  "1 30000 end A", "2 0 group B",
                                            "2 10000 2",   "2 30000 3",  "2 50000 4",     "2 70000 5",
                                            "2 90000 end B"};
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(), expected);
    }
}

// A kept group header printed again at the top of a sheet keeps nothing together: its group
// began on the sheet before. Outer group X and inner groups a (2 rows), b (4), c (6), both
// headers ReprintOnNewPage, the inner one KeepTogether. Page 1: X, a with rows 1-2 and its end
// at 40000, b from 50000 with rows 3-6 down to 90000; b's end does not fit, so page 2 starts with
// X and b again, b's end at 20000, then c from 30000 with rows 7-12; c's end goes to page 3
// below X and c again. Nothing printed after b's header on page 2 moves to page 3.
TEST_F(PassesTest, KeptHeaderPrintedAgainKeepsNothingTogether) {
    std::vector<std::vector<Variant>> rows;
    for (const auto& [group, count] : std::vector<std::pair<std::string, int>>{{"a", 2}, {"b", 4}, {"c", 6}})
        for (int i = 0; i < count; ++i)
            rows.push_back({Variant("X"), Variant(group), Variant(double(rows.size() + 1))});
    AddTable("T", {"G1", "G2", "N"}, rows);
    auto* outer = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "Outer", "outer [T.G1]");
    outer->SetPrintCondition("[T.G1]");
    outer->SetBandFlag(kxflReprintOnNewPage, true);
    auto* inner = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader2", 10000, H, "Inner", "inner [T.G2]");
    inner->SetPrintCondition("[T.G2]");
    inner->SetBandFlag(kxflReprintOnNewPage, true);
    inner->SetFlag3(kxfl3KeepTogether, true);
    AddBandWithMemo<TKXBandMasterData>("Data", 20000, H, "N", "[T.N]")->SetDataSetName("T");
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter2", 30000, H, "InnerEnd", "end [T.G2]")
        ->SetGroupHeaderBandName("GroupHeader2");
    std::vector<std::string> expected{"1 0 outer X", "1 10000 inner a"};
    AddRows(expected, 1, 20000, 1, 2);
    expected.insert(expected.end(), {"1 40000 end a", "1 50000 inner b"});
    AddRows(expected, 1, 60000, 3, 6);
    expected.insert(expected.end(), {"2 0 outer X", "2 10000 inner b", "2 20000 end b", "2 30000 inner c"});
    AddRows(expected, 2, 40000, 7, 12);
    expected.insert(expected.end(), {"3 0 outer X", "3 10000 inner c", "3 20000 end c"});
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(), expected);
    }
}

// A kept group header printed again at the top of a page column repeats its group and keeps
// nothing of its own. Two columns of ten bands; the header keeps together and prints again on
// every new column. A (9 rows) fills column 1 and its end breaks to column 2, below A's header
// printed again; B (3 rows) follows there; C's header and rows 13-14 fill column 2, row 15 does
// not fit, and only C (its header and two rows) moves to page 2, where it goes on below itself.
TEST_F(PassesTest, HeaderPrintedAgainInAColumnKeepsNothingOfItsOwn) {
    AddGroupedTable({{"A", 9}, {"B", 3}, {"C", 5}});
    Page->SetColumnCount(2);
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    group->SetBandFlag(kxflReprintOnNewPage, true);
    AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "N", "[T.N]")->SetDataSetName("T");
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 20000, H, "GroupEnd", "end [T.G]");
    const auto rows = [](std::vector<std::string>& out, int page, int32_t left, int32_t top, int first,
                         int last) {
        for (int n = first; n <= last; ++n, top += H)
            out.push_back(std::to_string(page) + " " + std::to_string(left) + "," + std::to_string(top) +
                          " " + std::to_string(n));
    };
    constexpr int32_t Column2 = 101600;
    std::vector<std::string> expected{"1 0,0 group A"};
    rows(expected, 1, 0, 10000, 1, 9);
    expected.insert(expected.end(), {"1 101600,0 group A", "1 101600,10000 end A", "1 101600,20000 group B"});
    rows(expected, 1, Column2, 30000, 10, 12);
    expected.insert(expected.end(), {"1 101600,60000 end B", "2 0,0 group C"});
    rows(expected, 2, 0, 10000, 13, 17);
    expected.push_back("2 0,60000 end C");
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(true), expected);
    }
}

// A kept group that moves to the next page may leave no room there for the band that broke:
// that band moves on once more, whole, as it would below a run not kept together. The page
// header (40000 high) prints from page 2 on. Page 1: X's header, its inner header and row 1,
// X's end; Y (kept) from 40000 with y1's header and rows 2-5 down to 100000, where y2's header
// breaks. Y moves to page 2 below the header and fills it to 100000; y2's header goes on to
// page 3, whole, with rows 6-7 and Y's end below it. In two passes each inner header's calc
// memo shows its own group's total (x1 1, y1 2+3+4+5, y2 6+7); in one pass what was summed
// since the header before it printed.
TEST_F(PassesTest, BandAfterAKeptGroupThatFillsTheNextPageMovesOnWhole) {
    std::vector<std::vector<Variant>> table;
    for (int n = 1; n <= 7; ++n)
        table.push_back({Variant(n == 1 ? "X" : "Y"),
                         Variant(n == 1   ? "x1"
                                 : n <= 5 ? "y1"
                                          : "y2"),
                         Variant(double(n))});
    AddTable("T", {"G", "S", "N"}, table);
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, 4 * H, "Head", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, false);
    auto* outer = AddBandWithMemo<TKXBandGroupHeader>("Outer", 40000, H, "OuterName", "outer [T.G]");
    outer->SetPrintCondition("[T.G]");
    outer->SetFlag3(kxfl3KeepTogether, true);
    AddBandWithMemo<TKXBandGroupHeader>("Inner", 50000, H, "InnerName", "inner [T.S]")
        ->SetPrintCondition("[T.S]");
    auto* total = static_cast<TKXCalcMemoView*>(
        Adopt(std::make_unique<TKXCalcMemoView>(), "InnerTotal", 60000, 50000, W, H));
    total->Memo().Add("[T.N]");
    total->CalcOptions().AggrBandName = "Data";
    AddBandWithMemo<TKXBandMasterData>("Data", 60000, H, "N", "[T.N]")->SetDataSetName("T");
    AddBandWithMemo<TKXBandGroupFooter>("OuterFooter", 70000, H, "OuterEnd", "end [T.G]")
        ->SetGroupHeaderBandName("Outer");
    const auto expected = [](const std::vector<std::string>& totals) {
        std::vector<std::string> pages{"1 0 outer X",     "1 10000 inner x1", "1 10000 " + totals[0],
                                       "1 20000 1",       "1 30000 end X",    "2 0 page 2",
                                       "2 40000 outer Y", "2 50000 inner y1", "2 50000 " + totals[1]};
        AddRows(pages, 2, 60000, 2, 5);
        pages.insert(pages.end(), {"3 0 page 3", "3 40000 inner y2", "3 40000 " + totals[2]});
        AddRows(pages, 3, 50000, 6, 7);
        pages.push_back("3 70000 end Y");
        return pages;
    };
    BuildPasses(false);
    EXPECT_EQ(Placed(), expected({"", "1", "14"}));
    BuildPasses(true);
    EXPECT_EQ(Placed(), expected({"1", "14", "13"}));
}

// An overlay band (20000 high, its memo at its own top 0) lies over the page and takes no room
// on any page: the page header prints at 0 on page 1 as on page 2, and nine rows of 10000 fill
// each page below it (the ninth ends at 100000).
TEST_F(PassesTest, AnOverlayTakesNoRoomOnThePage) {
    std::vector<std::vector<Variant>> rows;
    for (int n = 1; n <= 12; ++n)
        rows.push_back({Variant(double(n))});
    AddTable("T", {"N"}, rows);
    AddBandWithMemo<TKXBandOverlay>("Overlay1", 0, 2 * H, "Stamp", "stamp", 0, 100000);
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 20000, H, "Head", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, true);
    AddBandWithMemo<TKXBandMasterData>("Data", 30000, H, "N", "[T.N]")->SetDataSetName("T");
    std::vector<std::string> expected{"1 0 stamp", "1 0 page 1"};
    AddRows(expected, 1, 10000, 1, 9);
    expected.insert(expected.end(), {"2 0 stamp", "2 0 page 2"});
    AddRows(expected, 2, 10000, 10, 12);
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_EQ(Placed(), expected);
    }
}

// COUNT with SuppressRepeated counts the runs of equal values: the first value of the data, of
// each pass and after each reset counts, whatever it is (0 too). A group footer's count resets
// after it prints; the summary's does not. Each group's rows are (group, N); the footer shows
// the group's runs and the summary all runs.
TEST_F(PassesTest, SuppressedRepeatsCountEachRunOnce) {
    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::vector<double>>> Groups;
        std::vector<std::string> GroupCounts;
        std::string Total;
    };
    const Case cases[] = {
        {"runs 1 1 | 2 2 2 | 1", {{"X", {1, 1, 2, 2, 2, 1}}}, {"3"}, "3"},
        {"runs starting at 0", {{"X", {0, 2, 1}}}, {"3"}, "3"},
        {"a group starting with the value the last one ended with",
         {{"X", {1, 2}}, {"Y", {2, 3, 2}}},
         {"2", "3"},
         "4"},
    };
    for (const Case& c : cases)
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (twoPasses ? ", two passes" : ", one pass"));
            SetUp();
            std::vector<std::vector<Variant>> rows;
            for (const auto& [name, values] : c.Groups)
                for (const double value : values)
                    rows.push_back({Variant(name), Variant(value)});
            AddTable("T", {"G", "N"}, rows);
            AddBand<TKXBandGroupHeader>("GroupHeader1", 0, H)->SetPrintCondition("[T.G]");
            AddBand<TKXBandMasterData>("Data", 10000, H)->SetDataSetName("T");
            AddBand<TKXBandGroupFooter>("GroupFooter1", 20000, H);
            AddBand<TKXBandReportSummary>("Summary", 30000, H);
            for (const auto& [name, top, reset] :
                 {std::tuple{"GroupCount", 20000, true}, std::tuple{"TotalCount", 30000, false}}) {
                auto* calc = static_cast<TKXCalcMemoView*>(
                    Adopt(std::make_unique<TKXCalcMemoView>(), name, 0, top, W, H));
                calc->Memo().Add("[T.N]");
                calc->CalcOptions().CalcType = kxdcCount;
                calc->CalcOptions().AggrBandName = "Data";
                calc->CalcOptions().ResetAfterPrint = reset;
                calc->RepeatedOptions().SuppressRepeated = true;
            }
            BuildPasses(twoPasses);
            // Each group's header, its rows and its footer, then the summary: memos only on
            // the footers and the summary.
            std::vector<std::string> expected;
            int32_t top = 0;
            for (size_t group = 0; group < c.Groups.size(); ++group) {
                top += H * int32_t(c.Groups[group].second.size() + 1);
                expected.push_back("1 " + std::to_string(top) + " " + c.GroupCounts[group]);
                top += H;
            }
            expected.push_back("1 " + std::to_string(top) + " " + c.Total);
            EXPECT_EQ(Placed(), expected);
        }
}

// A word-wrapped note 9000 high over a text of 4000 characters, rows 9000 apart: each note
// shows two lines and the top of a third, cut at its foot. In the text export (rows of 14
// pixels, 9000 is 34) every note's lines stay in the character rows of its own box: a line
// with no row of its box left is cut, never written into the next record's row, so that no
// line is wider than the box's 29 columns (50000 is 189 pixels) and every record's key starts
// its line. Every text shows in every export.
TEST_F(PassesTest, TextExportKeepsEveryNoteInsideItsBox) {
    std::vector<std::vector<Variant>> rows;
    for (int n = 1; n <= 11; ++n)
        rows.push_back({Variant(double(n))});
    AddTable("T", {"N"}, rows);
    std::string note = "+[T.N]+[T.N]";
    while (note.size() < 4000)
        note += " ABCDEFGHI";
    AddBand<TKXBandMasterData>("Data", 0, 9000)->SetDataSetName("T");
    AddMemo("Note", 0, 0, W, 9000, note)->SetWordWrap(true);
    Build();
    ASSERT_EQ(Report->EndPages().Count(), 1);
    QTemporaryDir folder;
    ExpectTextsInExports(*Report, folder.path().toStdString());
    QFile file(folder.filePath("pages.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n");
    int keys = 0;
    for (const QString& line : lines) {
        EXPECT_LE(line.size(), 29) << line.toStdString();
        if (line.contains('+')) {
            ++keys;
            EXPECT_TRUE(line.startsWith('+')) << line.toStdString();
        }
    }
    EXPECT_EQ(keys, 11);
}

// Two memos on the same rectangle (the later, drawn over the earlier, prints "AAA 甲 n", the
// earlier a longer text): the page shows both texts, and so does every export, each text in a
// cell of the workbook of its own.
TEST_F(PassesTest, ExportsHoldTheTextsOfMemosOnOneRectangle) {
    std::vector<std::vector<Variant>> rows;
    for (int n = 1; n <= 30; ++n)
        rows.push_back({Variant(double(n))});
    AddTable("T", {"N"}, rows);
    AddBand<TKXBandMasterData>("Data", 0, H)->SetDataSetName("T");
    AddMemo("Under", 0, 0, W, H, "a longer text of record [T.N]");
    AddMemo("Over", 0, 0, W, H, KX_ANSI("AAA 甲 [T.N]"));
    Build();
    const std::vector<AnsiString> shown = ShownTexts(*Report);
    ASSERT_EQ(shown.size(), 60u);
    QTemporaryDir folder;
    ExpectTextsInExports(*Report, folder.path().toStdString());
}

// A free object (a memo on no band, here above the page's top) prints once, on the first sheet,
// and its own OnBeforePrint adds to its text for that printing only: the title shows the suffix
// once however many sheets the build makes, in one pass and in two, and again on the same report.
// Rows of 10000 over 25 records fill three sheets (10, 10 and 5 rows).
TEST_F(PassesTest, FreeObjectsOwnEventChangesItsTextOnce) {
    std::vector<std::vector<Variant>> rows;
    for (int n = 1; n <= 25; ++n)
        rows.push_back({Variant(double(n))});
    AddTable("T", {"N"}, rows);
    AddMemo("Memo1", 0, -5000, W, 4000, "title");
    AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "N", "[T.N]")->SetDataSetName("T");
    Report->FindObject("Memo1")->GetScriptEvents().SetValue("OnBeforePrint", Variant("TitleShown"));
    SetScript({"procedure TitleShown(Sender: TObject);", "begin",
               cp936::FromUtf8("  Memo1.Memo[0] := Memo1.Memo[0] + '(脚本)';"), "end;", "begin", "end."});
    std::vector<std::string> expected{"1 -5000 title(脚本)"};
    AddRows(expected, 1, 0, 1, 10);
    AddRows(expected, 2, 0, 11, 20);
    AddRows(expected, 3, 0, 21, 25);
    for (const bool twoPasses : {false, true})
        for (int build = 1; build <= 2; ++build) {
            SCOPED_TRACE(std::string(twoPasses ? "two passes, build " : "one pass, build ") + std::to_string(build));
            Report->DoublePass = twoPasses;
            ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
            EXPECT_EQ(Placed(), expected);
            EXPECT_EQ(Report->FindObject("Memo1")->Memo().Text(), "title\r\n");
        }
}

// A stretched memo's own OnBeforePrint (the script compiled with the report) changes the text
// that its print measures and shows, for that print only: each row shows the suffix once, in one
// pass and in two. The rows are 4000 high and their memo of one line stretches them to 4498
// (3969 + 529), so 22 rows fill a sheet (the 23rd would end at 103454): 25 records take sheets
// of 22 and 3.
TEST_F(PassesTest, StretchedMemosOwnEventChangesEachPrint) {
    std::vector<std::vector<Variant>> rows;
    for (int n = 1; n <= 25; ++n)
        rows.push_back({Variant(double(n))});
    AddTable("T", {"N"}, rows);
    auto* data = AddBand<TKXBandMasterData>("Data", 0, 4000);
    data->SetDataSetName("T");
    data->SetStretched(true);
    AddMemo("N", 0, 0, 20000, 3000, "[T.N]");
    AddMemo("Memo1", 30000, 0, W, 3000, "record")->SetStretched(true);
    Report->FindObject("Memo1")->GetScriptEvents().SetValue("OnBeforePrint", Variant("RowShown"));
    SetScript({"procedure RowShown(Sender: TObject);", "begin",
               cp936::FromUtf8("  Memo1.Memo[0] := Memo1.Memo[0] + '(脚本)';"), "end;", "begin", "end."});
    std::vector<std::string> expected;
    for (int n = 1; n <= 25; ++n) {
        const std::string at =
            std::to_string((n - 1) / 22 + 1) + " " + std::to_string((n - 1) % 22 * 4498) + " ";
        expected.push_back(at + std::to_string(n) + "|\x01");
        expected.push_back(at + "record(脚本)|\x01");
    }
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        Report->DoublePass = twoPasses;
        ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        EXPECT_EQ(Placed(), expected);
        EXPECT_EQ(Report->FindObject("Memo1")->Memo().Text(), "record\r\n");
    }
}

// A cross-tab of two columns (a, b) of 40000 beside a list of 12 rows under a page header: page
// 1 holds the header and rows 1 to 9 (the tenth would end at 110000); the break takes row 10 to
// page 2 below the header again, and it prints its cells there at its own top, as every other row.
TEST_F(PassesTest, RowMovedToANewPagePrintsItsCrossTabCells) {
    std::vector<std::vector<Variant>> rows;
    for (int n = 1; n <= 12; ++n)
        rows.push_back({Variant(double(n))});
    AddTable("T", {"N"}, rows);
    AddTable("C", {"K"}, {{Variant("a")}, {Variant("b")}});
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, H, "Head", "head")
        ->SetBandFlag(kxflPrintOnFirstPage, true);
    AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "N", "[T.N]")->SetDataSetName("T");
    auto* cross = static_cast<TKXBandCrossData*>(
        Adopt(std::make_unique<TKXBandCrossData>(), "CrossData1", 100000, 0, 40000, PageHeightMM));
    cross->SetDataSetName("C");
    cross->SetBandFlag(kxflPrintAtDesignPos, true);
    AddMemo("Cell", 100000, 10000, 30000, H, "[T.N][C.K]");
    std::vector<std::string> expected;
    for (int n = 1; n <= 12; ++n) {
        const int page = n <= 9 ? 1 : 2;
        const std::string top = std::to_string((n <= 9 ? n : n - 9) * H) + " ";
        if (n == 1 || n == 10) expected.push_back(std::to_string(page) + " 0,0 head");
        for (const std::string& cell : {"0," + top + std::to_string(n), "100000," + top + std::to_string(n) + "a",
                                        "140000," + top + std::to_string(n) + "b"})
            expected.push_back(std::to_string(page) + " " + cell);
    }
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        Report->DoublePass = twoPasses;
        BuildPasses(twoPasses);
        EXPECT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
        EXPECT_EQ(Placed(true), expected);
    }
}

// Rows of 12000 that may split, with a cross-tab of two columns (a, b) of 40000: a memo at the
// row's top and one 6000 below it, beside which the cells print. Rows 1 to 8 fill page 1 to
// 96000; row 9 splits there with 5600 of room: its first memo prints on page 1, the memo below
// the line goes on at the top of page 2 (at 6000 - 5600 = 400), and the cells with it.
TEST_F(PassesTest, RowThatSplitsPrintsItsCrossTabCellsWithThePartThatHoldsThem) {
    AddSplitRowsBesideACrossTab(5000);
    AddMemo("Cell", 100000, 6000, 30000, 5000, "[T.N][C.K]");
    std::vector<std::string> expected;
    for (int n = 1; n <= 9; ++n) {
        const std::string top = std::to_string((n - 1) * 12000), row = std::to_string(n);
        const std::string below = n <= 8 ? "1 %," + std::to_string((n - 1) * 12000 + 6000) + " " : "2 %,400 ";
        const auto at = [&](const char* left) { return below.substr(0, 2) + left + below.substr(3); };
        expected.push_back("1 0," + top + " " + row);
        expected.insert(expected.end(), {at("50000") + "m" + row, at("100000") + row + "a", at("140000") + row + "b"});
    }
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        Report->DoublePass = twoPasses;
        BuildPasses(twoPasses);
        EXPECT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
        EXPECT_EQ(Placed(true), expected);
    }
}

// Rows of 12000 that may split, with a cross-tab of two columns (a, b) of 40000: the row's key
// (6000 high) and a cell (12000 high, two lines: "[T.N][C.K]" and "z") at its top, a memo and a
// second cell 6000 below it. A line is 15 pixels (3969) below a gap of one (265). Rows 1 to 8
// print whole; row 9 splits at the foot of page 1 with the room the title leaves:
// - 5600 holds a first line (4233): the key and the cells' first lines print there beside each
//   other, cut to 5600; the cells' second lines go on at the top of page 2 (4498 high for one
//   line and its gaps), the memo and the lower cells below the line (at 400).
// - 3000 holds none: the key and the cells print empty there, and whole at the top of page 2.
TEST_F(PassesTest, RowThatSplitsPrintsItsCrossTabCellsBesideItsKey) {
    AddSplitRowsBesideACrossTab(6000);
    auto* title = AddBand<TKXBandReportTitle>("Title", 20000, 1000);
    AddMemo("Cell", 100000, 0, 20000, 12000, "[T.N][C.K]|z");
    AddMemo("Low", 120000, 6000, 20000, 5000, "l[T.N][C.K]");
    struct Case {
        int32_t Title;
        std::vector<std::string> Row9;
    };
    const Case cases[] = {
        {0,
         {"1 0,96000 9", "1 100000,96000 9a", "1 140000,96000 9b", "2 50000,400 m9", "2 100000,0 z",
          "2 120000,400 l9a", "2 140000,0 z", "2 160000,400 l9b"}},
        {2600,
         {"1 0,98600 ", "1 100000,98600 ", "1 140000,98600 ", "2 0,0 9", "2 50000,3000 m9", "2 100000,0 9a|z",
          "2 120000,3000 l9a", "2 140000,0 9b|z", "2 160000,3000 l9b"}},
    };
    for (const Case& c : cases) {
        title->mmHeight = c.Title;
        title->Visible = c.Title > 0;
        std::vector<std::string> expected;
        for (int n = 1; n <= 8; ++n) {
            const std::string top = std::to_string(c.Title + (n - 1) * 12000), row = std::to_string(n);
            const std::string below = std::to_string(c.Title + (n - 1) * 12000 + 6000);
            expected.insert(expected.end(), {"1 0," + top + " " + row, "1 50000," + below + " m" + row,
                                             "1 100000," + top + " " + row + "a|z",
                                             "1 120000," + below + " l" + row + "a",
                                             "1 140000," + top + " " + row + "b|z",
                                             "1 160000," + below + " l" + row + "b"});
        }
        expected.insert(expected.end(), c.Row9.begin(), c.Row9.end());
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::string(twoPasses ? "two passes, title " : "one pass, title ") +
                         std::to_string(c.Title));
            Report->DoublePass = twoPasses;
            BuildPasses(twoPasses);
            EXPECT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
            EXPECT_EQ(Placed(true), expected);
        }
    }
}
