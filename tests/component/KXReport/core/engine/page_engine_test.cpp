// Layouts built into prepared pages and compared with golden dumps. Each case says which rule
// of the engine it shows; the expected pages were worked out by hand from the band heights:
// the page is 101600 high, bands are 10000 high unless said otherwise, so a page footer of
// 10000 leaves a bottom limit of 91600.
#include "build_harness.h"

#include "core/objects/calc_memo_view.h"
#include "core/objects/subreport_view.h"

namespace {

constexpr int32_t H = 10000; // the usual band height
constexpr int32_t W = 50000; // the usual memo width

std::vector<std::vector<Variant>> NumberedRows(int count) {
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({Variant("Item" + std::to_string(i)), Variant(double(i))});
    return rows;
}

// Rows (G, N) numbered 1 to `count`: group "A" up to `lastOfA`, "B" after it.
std::vector<std::vector<Variant>> GroupedRows(int count, int lastOfA) {
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({Variant(i <= lastOfA ? "A" : "B"), Variant(double(i))});
    return rows;
}

} // namespace

// A list over three pages: a page header on every page (also the first), a page footer with
// the page number, and 8 records per page: (91600 - 10000 header) / 10000 = 8.
TEST_F(BuildTest, PlainListRunsOverThreePages) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(20));
    auto* header = AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, H, "HeaderText", "Items");
    header->SetBandFlag(kxflPrintOnFirstPage, true);
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 20000, H, "Name", "[Items.Name]");
    data->SetDataSetName("Items");
    AddMemo("Qty", W, 20000, W, H, "[Items.Qty]");
    auto* footer = AddBandWithMemo<TKXBandPageFooter>("PageFooter1", 80000, H, "PageNo", "Page [_KX_Page]");
    footer->SetBandFlag(kxflPrintOnFirstPage, true);
    footer->SetBandFlag(kxflPrintOnLastPage, true);
    Build();
    ExpectGolden("plain_list");
}

namespace {

const std::vector<std::vector<Variant>> SalesRows = {
    {Variant("East"), Variant("Ames"), Variant(1.0)},  {Variant("East"), Variant("Ames"), Variant(2.0)},
    {Variant("East"), Variant("Bath"), Variant(4.0)},  {Variant("West"), Variant("Cork"), Variant(8.0)},
    {Variant("West"), Variant("Cork"), Variant(16.0)}, {Variant("West"), Variant("Dent"), Variant(32.0)},
};

} // namespace

// Master and detail: each customer prints its orders below it with the detail's header and
// footer; a customer without orders prints nothing (not PrintIfSubsetEmpty), its header with it.
TEST_F(BuildTest, MasterAndDetail) {
    AddTable("Customers", {"Name", "Id"},
             {{Variant("Ann"), Variant(1.0)}, {Variant("Bob"), Variant(2.0)}, {Variant("Cy"), Variant(3.0)}});
    TKXDataset* customers = Report->FindDataset("Customers");
    AddUserTable("Orders", {"Item"}, [customers] {
        Variant id;
        customers->GetFieldValue("Id", false, id);
        std::vector<std::vector<Variant>> rows;
        if (id.AsInteger() == 1) rows = {{Variant("Tea")}, {Variant("Jam")}};
        if (id.AsInteger() == 3) rows = {{Variant("Oil")}};
        return rows;
    });
    AddBandWithMemo<TKXBandMasterData>("Master", 0, H, "Customer", "Customer [Customers.Name]")
        ->SetDataSetName("Customers");
    AddBandWithMemo<TKXBandHeader>("OrdersHeader", 10000, H, "OrdersTitle", "Orders of [Customers.Name]",
                                   10000);
    auto* detail =
        AddBandWithMemo<TKXBandDetailData>("Detail", 20000, H, "Item", "[Orders.Item] [_KX_Line]", 10000);
    detail->SetDataSetName("Orders");
    AddBandWithMemo<TKXBandFooter>("OrdersFooter", 30000, H, "OrdersEnd", "end of [Customers.Name]", 10000);
    Build();
    ExpectGolden("master_detail");
}

// Two group levels, each with header and footer; the footers show the sum of their group and
// the summary the sum of the whole report. After a group change the dataset steps back, so the
// footers show the finished group's values. The first group's MIN is its smallest value too:
// slots start as a reset leaves them.
TEST_F(BuildTest, TwoGroupLevelsWithSums) {
    AddTable("Sales", {"Region", "City", "Amount"}, SalesRows);
    auto* region =
        AddBandWithMemo<TKXBandGroupHeader>("RegionHeader", 0, H, "RegionName", "Region [Sales.Region]");
    region->SetPrintCondition("[Sales.Region]");
    auto* city =
        AddBandWithMemo<TKXBandGroupHeader>("CityHeader", 10000, H, "CityName", "City [Sales.City]", 5000);
    city->SetPrintCondition("[Sales.City]");
    AddBandWithMemo<TKXBandMasterData>("Data", 20000, H, "Amount", "[Sales.Amount]", 10000)
        ->SetDataSetName("Sales");
    AddBand<TKXBandGroupFooter>("CityFooter", 30000, H);
    AddMemo("CitySum", 5000, 30000, W, H,
            "[Sales.City] total [SUM([Sales.Amount])] min [MIN([Sales.Amount])]");
    AddBandWithMemo<TKXBandGroupFooter>("RegionFooter", 40000, H, "RegionSum",
                                        "[Sales.Region] total [SUM([Sales.Amount])]");
    AddBandWithMemo<TKXBandReportSummary>("Summary", 60000, H, "GrandSum",
                                          "Grand total [SUM([Sales.Amount])] of [COUNT(Data)]");
    Build();
    ExpectGolden("groups_with_sums");
}

// A group header with ReprintOnNewPage prints again at the top of the next page when its group
// runs over the page break, below the page header.
TEST_F(BuildTest, GroupHeaderReprintedOnNewPage) {
    AddTable("T", {"G", "N"}, GroupedRows(9, 7));
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, H, "Head", "Page [_KX_Page]");
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 10000, H, "GroupName", "Group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetBandFlag(kxflReprintOnNewPage, true);
    AddBandWithMemo<TKXBandMasterData>("Data", 20000, H, "N", "[T.N]")->SetDataSetName("T");
    Build();
    ExpectGolden("group_reprint");
}

// A group that ended prints its header again on no later page: the second data band's 12 rows
// follow the grouped list (page 101600 high): u1 to u3 at 70000 to 90000 on page 1, u4 to u12
// from the top of page 2, and the data footer below them at 90000.
TEST_F(BuildTest, EndedGroupHeaderNotRepeatedAboveTheNextDataBand) {
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        SetUp();
        AddTable("T", {"G", "N"}, GroupedRows(3, 2));
        AddTable("U", {"G", "N"}, NumberedRows(12));
        auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "group [T.G]");
        group->SetPrintCondition("[T.G]");
        group->SetBandFlag(kxflReprintOnNewPage, true);
        AddBandWithMemo<TKXBandMasterData>("Data", 20000, H, "N", "[T.N]")->SetDataSetName("T");
        AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 40000, H, "GroupEnd", "end [T.G]");
        AddBandWithMemo<TKXBandMasterData>("Data2", 60000, H, "N2", "u[U.N]")->SetDataSetName("U");
        AddBandWithMemo<TKXBandFooter>("Footer2", 80000, H, "Foot2", "foot");
        BuildPasses(twoPasses);
        std::vector<std::string> expected;
        int32_t y = 0;
        for (const char* line : {"group A", "1", "2", "end A", "group B", "3", "end B", "u1", "u2", "u3"}) {
            expected.push_back("1 " + std::to_string(y) + " " + line);
            y += H;
        }
        for (int i = 4; i <= 12; ++i)
            expected.push_back("2 " + std::to_string((i - 4) * H) + " u" + std::to_string(i));
        expected.push_back("2 90000 foot");
        EXPECT_EQ(PlacedFirstLines(), expected);
    }
}

// A group header with KeepTogether keeps its whole group on one sheet: the group that would
// cross the bottom is cut from the first sheet and pasted on the next, below the page header.
// The group's outline entry goes with it: B's line names sheet 2 (page 1) at 10000 (38 pixels).
TEST_F(BuildTest, KeepTogetherMovesTheGroup) {
    AddTable("T", {"G", "N"}, GroupedRows(7, 3));
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, H, "Head", "Page [_KX_Page]");
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 10000, H, "GroupName", "Group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    group->SetOutlineText("[T.G]");
    AddBandWithMemo<TKXBandMasterData>("Data", 20000, H, "N", "[T.N]")->SetDataSetName("T");
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 30000, H, "GroupEnd", "end [T.G]");
    Build();
    ExpectGolden("keep_together");
}

// A memo that takes its width from its text is measured again when its kept group lands on the
// next sheet: the record written there (read back raw, without the reader's own fitting) has
// the text's width, not the 50000 it was laid out with.
TEST_F(BuildTest, KeptMemoIsMeasuredAgainWhenPasted) {
    AddTable("T", {"G", "N"}, GroupedRows(10, 3));
    auto* group = AddBand<TKXBandGroupHeader>("GroupHeader1", 0, H);
    group->SetPrintCondition("[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    AddMemo("GroupName", 0, 0, W, H, "Group [T.G]")->SetAutoWidth(true);
    AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "N", "[T.N]")->SetDataSetName("T");
    Build();
    ASSERT_EQ(Report->EndPages().Count(), 2);
    TKXEndPage& last = *Report->EndPages().Pages(1);
    ASSERT_FALSE(last.StreamCompressed());
    TKXPreparedPage holder(Report->ViewReport());
    last.Stream().SetPosition(0);
    const std::vector<TKXView*> placed = KXReadPlacedObjects(last.Stream(), holder);
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed[0]->Memo().Text(), "Group B\r\n");
    EXPECT_GT(placed[0]->mmWidth, 0);
    EXPECT_LT(placed[0]->mmWidth, W);
}

// The report title prints once at the top of the first page, the summary once after the last
// record; a child band follows its band wherever it prints, and a child of the child too.
TEST_F(BuildTest, TitleSummaryAndChildBands) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(2));
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, H, "TitleText", "Title");
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "Name", "[Items.Name]");
    data->SetDataSetName("Items");
    data->SetChildBand("Child1");
    auto* child = AddBandWithMemo<TKXBandChild>("Child1", 20000, 5000, "ChildText", "child of [Items.Name]");
    child->SetChildBand("Child2");
    AddBandWithMemo<TKXBandChild>("Child2", 25000, 5000, "GrandChild", "grandchild");
    auto* summary = AddBandWithMemo<TKXBandReportSummary>("Summary", 40000, H, "SummaryText", "Summary");
    summary->SetChildBand("Child3");
    AddBandWithMemo<TKXBandChild>("Child3", 50000, H, "SummaryChild", "after summary");
    Build();
    ExpectGolden("title_summary_child");
}

// A stretched band grows to its word-wrapped memo; a band with AllowSplit that does not fit
// above the bottom prints the memo lines that fit there and the rest at the top of the next
// page. (A summary would first move to a new page: it prints in the end phase.)
TEST_F(BuildTest, StretchedAndSplitBands) {
    AddTable("T", {"Text"}, {{Variant("one two three four five six seven eight nine ten eleven twelve")}});
    auto* stretched = AddBand<TKXBandMasterData>("Stretched", 0, H);
    stretched->SetDataSetName("T");
    stretched->SetStretched(true);
    auto* memo = AddMemo("Long", 0, 0, 20000, 5000, "[T.Text]");
    memo->SetWordWrap(true);
    memo->SetStretched(true);
    auto* split = AddBand<TKXBandMasterData>("Split", 20000, 150000);
    split->SetDataSetName("1"); // one record
    split->SetBandFlag(kxflAllowSplit, true);
    std::string lines;
    for (int i = 1; i <= 30; ++i)
        lines += (i > 1 ? "|line " : "line ") + std::to_string(i);
    auto* tall = AddMemo("Tall", 0, 20000, W, 150000, lines);
    tall->SetStretched(true);
    Build();
    ExpectGolden("stretch_and_split");
}

// Band columns down then across (PrintColumnFirst off): column 1 fills to the bottom, then
// column 2 starts again at the column top; after the last column a new page starts.
TEST_F(BuildTest, TwoBandColumnsDownThenAcross) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(21));
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, H, "Head", "Page [_KX_Page]");
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "Name", "[Items.Name]");
    data->SetDataSetName("Items");
    data->Columns = 2;
    data->SetBandFlag(kxflPrintColumnFirst, false);
    data->mmColumnWidth = 60000;
    data->mmColumnGap = 5000;
    Build();
    ExpectGolden("band_columns_down_across");
}

// Three page columns: the page header prints once per sheet, the column header at the top of
// every column; columns are (203200 - 2 x 1600) / 3 = 66666 wide plus the 1600 gap.
TEST_F(BuildTest, ThreePageColumns) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(20));
    Page->SetColumnCount(3);
    Page->ColumnGap = 1600;
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, H, "Head", "Page [_KX_Page]");
    AddBandWithMemo<TKXBandColumnHeader>("ColumnHeader1", 10000, H, "ColumnHead", "Names", 0, 30000);
    AddBandWithMemo<TKXBandMasterData>("Data", 20000, 20000, "Name", "[Items.Name]", 0, 30000)
        ->SetDataSetName("Items");
    Build();
    ExpectGolden("page_columns");
}

// Blank rows fill the page after the last record down to the footer's reserve: the page holds
// (101600 - 10000 footer) / 10000 = 9 rows of 10000 in all, 3 with data and 6 blank.
TEST_F(BuildTest, BlankRowsFillThePage) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(3));
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "Name", "[Items.Name]");
    data->SetDataSetName("Items");
    data->SetBandFlag(kxflAutoAppendBlank, true);
    auto* shown = AddMemo("Line", W, 0, W, H, "#[_KX_Line]");
    shown->SetShowAtAppendBlank(true);
    AddBandWithMemo<TKXBandFooter>("Footer", 20000, H, "End", "end");
    Build();
    ExpectGolden("blank_rows");
}

// KXIIFBlank in a memo shown on blank rows gives the record's value on the data rows and its
// second argument as written (blank and quotes kept) on the blank ones.
TEST_F(BuildTest, IifBlankOnBlankRows) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(2));
    auto* data = AddBand<TKXBandMasterData>("Data", 0, H);
    data->SetDataSetName("Items");
    data->SetBandFlag(kxflAutoAppendBlank, true);
    AddMemo("Name", 0, 0, W, H, "[KXIIFBlank(Items.Name, '-')]")->SetShowAtAppendBlank(true);
    Build();
    const std::string dump = Dump();
    EXPECT_NE(dump.find(",0 50000x10000 Item1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(",10000 50000x10000 Item2\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(",20000 50000x10000  '-'\n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("Item3"), std::string::npos) << dump;
}

// Blank rows at a group change when the finished group's footer no longer fits: rows of 5000
// under a 10000 group header, a 20000 group footer. Group A's 16 records end at 90000; the
// 11600 left are below the footer's 20000, so blank rows fill the sheet (at 90000 and 95000),
// go on at the top of sheet 2 while 101600 - 20000 leaves a row (0 to 75000, 16 rows) and the
// footer prints at 80000. Group B starts sheet 3 (no room at 100000): its record at 10000,
// then the usual fill with the footer's reserve, rows from 15000 to 75000, footer at 80000.
TEST_F(BuildTest, BlankRowsAtGroupChangeMoveToANewSheet) {
    AddTable("T", {"G", "N"}, GroupedRows(17, 16));
    AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "Group [T.G]")
        ->SetPrintCondition("[T.G]");
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 10000, 5000, "N", "[T.N]");
    data->SetDataSetName("T");
    data->SetBandFlag(kxflAutoAppendBlank, true);
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 20000, 20000, "GroupEnd", "end [T.G]");
    Build();
    ExpectGolden("blank_rows_new_sheet");
}

// Blank rows keep nothing with them: a record kept with the data footer (KeepFooter) leaves blank
// rows to fill the room down to the group footer's reserve. Page header, group header, rows and
// group footer of 10000, data footer of 30000. Group A (2 records) from 10000; its blank rows fill
// 40000 to 80000 and its footer prints at 90000, though a row and the data footer would not fit
// below 70000. Group B starts page 2 below the header, which shows the page's number.
TEST_F(BuildTest, BlankRowsOfAGroupBelowRecordsKeptWithTheDataFooterBreakNoPage) {
    AddTable("T", {"G", "N"}, GroupedRows(3, 2));
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, H, "PageNo", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, true);
    AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", H, H, "GroupName", "group [T.G]")
        ->SetPrintCondition("[T.G]");
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 2 * H, H, "N", "[T.N]");
    data->SetDataSetName("T");
    data->SetBandFlag(kxflAutoAppendBlank, true);
    data->SetFlag3(kxfl3KeepFooter, true);
    AddMemo("Line", W, 2 * H, W, 5000, "line [_KX_Line]")->SetShowAtAppendBlank(true);
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 3 * H, H, "GroupEnd", "end [T.G]");
    AddBandWithMemo<TKXBandFooter>("DataFooter1", 4 * H, 3 * H, "DataEnd", "data end");
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_FALSE(Report->ErrorFlag);
        std::vector<std::string> expected{"1 0 page 1", "1 10000 group A"};
        const auto rows = [&](int page, int32_t top, int firstLine, int lines, int firstRecord, int records) {
            for (int i = 0; i < lines; ++i, top += H) {
                const std::string at = std::to_string(page) + " " + std::to_string(top) + " ";
                expected.push_back(at + (i < records ? std::to_string(firstRecord + i) : ""));
                expected.push_back(at + "line " + std::to_string(firstLine + i));
            }
        };
        rows(1, 20000, 1, 7, 1, 2);
        expected.insert(expected.end(), {"1 90000 end A", "2 0 page 2", "2 10000 group B"});
        rows(2, 20000, 1, 4, 3, 1);
        expected.insert(expected.end(), {"2 60000 end B", "2 70000 data end"});
        EXPECT_EQ(PlacedFirstLines(), expected);
    }
}

// A break on condition fills the sheet with blank rows first, with no reserve: records 1 and 2
// at 0 and 10000, blank rows from 20000 to 90000; records 3 and 4 on sheet 2, then blank rows
// after the last record down to the data footer's reserve (20000 to 80000), the footer at 90000.
TEST_F(BuildTest, BlankRowsBeforeABreakOnCondition) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(4));
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "Name", "[Items.Name]");
    data->SetDataSetName("Items");
    data->SetNewPageCondition("[Items.Qty] = 3");
    data->SetBandFlag(kxflAutoAppendBlank, true);
    AddBandWithMemo<TKXBandFooter>("Footer", 20000, H, "End", "end");
    Build();
    ExpectGolden("blank_rows_new_page_condition");
}

// NewPageCondition is tested on the record about to print: "[T.N] = 3" breaks before record 3.
// NewPageAfter on a group header starts each following group on a new sheet, after the
// finished group's footer; the last group starts no empty sheet.
TEST_F(BuildTest, NewPageOnConditionAndAfterGroup) {
    AddTable("T", {"G", "N"}, GroupedRows(6, 4));
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "Group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetBandFlag(kxflNewPageAfter, true);
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "N", "[T.N]");
    data->SetDataSetName("T");
    data->SetNewPageCondition("[T.N] = 3");
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 20000, H, "GroupEnd", "end [T.G]");
    Build();
    ExpectGolden("new_page_on_condition");
}

// An empty dataset prints its band's header and footer only with PrintIfEmpty.
TEST_F(BuildTest, EmptyDatasets) {
    AddTable("None1", {"Name"}, {});
    AddTable("None2", {"Name"}, {});
    AddBandWithMemo<TKXBandHeader>("Header1", 0, H, "Head1", "silent header");
    AddBandWithMemo<TKXBandMasterData>("Data1", 10000, H, "Name1", "[None1.Name]")->SetDataSetName("None1");
    AddBandWithMemo<TKXBandFooter>("Footer1", 20000, H, "End1", "silent footer");
    AddBandWithMemo<TKXBandHeader>("Header2", 30000, H, "Head2", "header when empty");
    auto* shown = AddBandWithMemo<TKXBandMasterData>("Data2", 40000, H, "Name2", "[None2.Name]");
    shown->SetDataSetName("None2");
    shown->SetBandFlag(kxflPrintIfEmpty, true);
    AddBandWithMemo<TKXBandFooter>("Footer2", 50000, H, "End2", "footer when empty");
    Build();
    ExpectGolden("empty_datasets");
}

// A dataset that raises while it is read ends the build with its message: the records read
// before stay, and nothing prints once the report stopped (not even the page footer).
TEST_F(BuildTest, DatasetRaisingWhileRead) {
    TKXDataset* data = AddUserTable("U", {"N"}, [] {
        return std::vector<std::vector<Variant>>{{Variant(1.0)}, {Variant(2.0)}, {Variant(3.0)}};
    });
    data->OnNext = [data](TObject*) {
        if (data->RecordCounter() == 2) throw Exception("connection lost");
    };
    AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "N", "[U.N]")->SetDataSetName("U");
    AddBandWithMemo<TKXBandPageFooter>("PageFooter1", 80000, H, "Foot", "footer");
    Build();
    ExpectGolden("dataset_raises");
}

// A band taller than a page prints in parts even without AllowSplit; a band that can never
// get any room (the page header fills the page) stops the build with an error instead of
// making empty pages without end.
TEST_F(BuildTest, BandsThatDoNotFitAPage) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(1));
    auto* data = AddBand<TKXBandMasterData>("Data", 0, 150000);
    data->SetDataSetName("Items");
    AddMemo("Top", 0, 0, W, H, "top [Items.Name]");
    AddMemo("Middle", 0, 95000, W, H, "across the bottom");
    AddMemo("Bottom", 0, 140000, W, H, "bottom");
    Build();
    ExpectGolden("band_taller_than_page");
}

// Page columns start below the first page's title (80000 high), 21600 above the foot. A record
// of 25000 that may not split fits in no page column of page 1 and goes on to page 2 whole; two
// records of 15000 fill both page columns of page 1 (the second at 101600 across). Below a group
// header of 10000 printed again in every column, a record of 15000 fits neither below the header
// in column 1 nor below the copy column 2 would print: it goes on to page 2 below the header
// printed again there, and column 2 of page 1 is not left with the header alone. A record of
// 15000 kept with its child of 10000 fits in no page column of page 1 either: both go to page 2.
TEST_F(BuildTest, RecordBelowATallTitleInPageColumns) {
    struct Case {
        const char* Name;
        int32_t Height;
        int Records;
        bool Group;
        std::vector<std::string> Placed;
        bool KeptChild = false;
    };
    const Case cases[] = {
        {"fits no column", 25000, 1, false, {"1 0,0 title", "2 0,0 Item1"}},
        {"fits both columns", 15000, 2, false, {"1 0,0 title", "1 0,80000 Item1", "1 101600,80000 Item2"}},
        {"below its group header",
         15000,
         1,
         true,
         {"1 0,0 title", "1 0,80000 group", "2 0,0 group", "2 0,10000 Item1"}},
        {"with its kept child", 15000, 1, false, {"1 0,0 title", "2 0,0 Item1", "2 0,15000 child"}, true},
    };
    for (const Case& c : cases)
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (twoPasses ? ", two passes" : ", one pass"));
            SetUp();
            Page->SetColumnCount(2);
            AddTable("Items", {"Name", "Qty"}, NumberedRows(c.Records));
            AddBandWithMemo<TKXBandReportTitle>("Title", 0, 80000, "TitleText", "title");
            if (c.Group) {
                auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 80000, H, "GroupName", "group");
                group->SetPrintCondition("1");
                group->SetBandFlag(kxflReprintOnNewPage, true);
            }
            auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 90000, c.Height, "Name", "[Items.Name]");
            data->SetDataSetName("Items");
            if (c.KeptChild) {
                data->SetChildBand("Child1");
                data->SetFlag3(kxfl3KeepChild, true);
                AddBandWithMemo<TKXBandChild>("Child1", 110000, H, "ChildText", "child");
            }
            BuildPasses(twoPasses);
            EXPECT_EQ(PlacedFirstLines(true), c.Placed);
        }
}

// A title 95000 high leaves no room for the column header (10000): it starts page 2, and the
// group header (ReprintOnNewPage) of the list that has not begun prints once, below it.
TEST_F(BuildTest, ColumnHeaderBelowATallTitlePrintsNoGroupHeaderAgain) {
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        SetUp();
        AddTable("T", {"G", "N"}, GroupedRows(2, 2));
        AddBandWithMemo<TKXBandReportTitle>("Title", 0, 95000, "TitleText", "title");
        AddBandWithMemo<TKXBandColumnHeader>("ColumnHeader1", 95000, H, "Columns", "columns");
        auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 105000, H, "GroupName", "group [T.G]");
        group->SetPrintCondition("[T.G]");
        group->SetBandFlag(kxflReprintOnNewPage, true);
        AddBandWithMemo<TKXBandMasterData>("Data", 115000, H, "N", "[T.N]")->SetDataSetName("T");
        BuildPasses(twoPasses);
        EXPECT_EQ(PlacedFirstLines(),
                  (std::vector<std::string>{"1 0 title", "2 0 columns", "2 10000 group A", "2 20000 1", "2 30000 2"}));
    }
}

TEST_F(BuildTest, NoEndlessEmptyPages) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(1));
    AddBand<TKXBandPageHeader>("PageHeader1", 0, PageHeightMM);
    AddMemo("Head", 0, 0, W, H, "full page header");
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", PageHeightMM, H, "Name", "[Items.Name]");
    data->SetDataSetName("Items");
    data->SetBandFlag(kxflAllowSplit, true);
    Build();
    EXPECT_TRUE(Report->ErrorFlag);
    EXPECT_LE(Report->EndPages().Count(), KXMaxEmptyPages + 1);
    ExpectGolden("no_endless_pages");
}

// The footers after the last record read the last record of their group, also from a data
// source whose record counter runs past its last record at the end.
TEST_F(BuildTest, GroupFooterAfterLastRecordSeesItsLastRecord) {
    AddUserTable("U", {"G", "N"}, [] {
        return std::vector<std::vector<Variant>>{
            {Variant("A"), Variant(1.0)}, {Variant("A"), Variant(2.0)}, {Variant("B"), Variant(3.0)}};
    });
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "Group [U.G]");
    group->SetPrintCondition("[U.G]");
    AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "N", "[U.N]")->SetDataSetName("U");
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 20000, H, "GroupEnd", "end [U.G] at [U.N]");
    Build();
    ExpectGolden("group_footer_last_record");
}

// A one-pass build never shows the total of an earlier build: the total starts at 0.
TEST_F(BuildTest, OnePassBuildHasNoStaleTotal) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(1));
    AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "PageOf", "[_KX_Page] of [_KX_TotalPages]")
        ->SetDataSetName("Items");
    Report->TotalPagesCount = 9; // what an earlier two-pass build left
    Build();
    ExpectGolden("total_pages_reset");
}

namespace {

// A cross-tab band of the class at `left`, `width` wide and as high as the page.
template <class Band>
Band* AddCrossBand(BuildTest& test, const AnsiString& name, int32_t left, int32_t width) {
    return static_cast<Band*>(test.Adopt(std::make_unique<Band>(), name, left, 0, width, PageHeightMM));
}

// Bands over the sources A, B and C, each level the detail of the one above, one memo each.
void AddThreeLevelBands(BuildTest& test) {
    test.AddBandWithMemo<TKXBandMasterData>("MasterA", 0, H, "NameA", "[A.Name]")->SetDataSetName("A");
    auto* detail = test.AddBandWithMemo<TKXBandDetailData>("DetailB", 10000, H, "NameB", "[B.Name]", 10000);
    detail->SetDataSetName("B");
    detail->SetMasterBandName("MasterA");
    auto* sub = test.AddBandWithMemo<TKXBandDetailData>("DetailC", 20000, H, "NameC", "[C.Name]", 20000);
    sub->SetDataSetName("C");
    sub->SetMasterBandName("DetailB");
}

} // namespace

// A master, a detail and a sub-detail: three levels, each record of a level running the level
// below it; the level count is 3 although there is one master band.
TEST_F(BuildTest, MasterDetailAndSubDetail) {
    AddTable("A", {"Name"}, {{Variant("a1")}, {Variant("a2")}});
    TKXDataset* a = Report->FindDataset("A");
    TKXDataset* b = AddUserTable("B", {"Name"}, [a] {
        Variant name;
        a->GetFieldValue("Name", false, name);
        return std::vector<std::vector<Variant>>{{Variant(name.AsString() + ".b1")},
                                                 {Variant(name.AsString() + ".b2")}};
    });
    AddUserTable("C", {"Name"}, [b] {
        Variant name;
        b->GetFieldValue("Name", false, name);
        return std::vector<std::vector<Variant>>{{Variant(name.AsString() + ".c1")}};
    });
    AddThreeLevelBands(*this);
    Build();
    ExpectGolden("three_levels");
}

// A cross-tab over six columns of 40000 beside a row-title strip of 40000: the sheet's 203200
// hold the strip and four columns (up to 200000); columns 5 and 6 continue on a second sheet at
// the same height, after the row titles again (the cross header has ReprintOnNewPage). The
// title row and each record do the same; the page header prints on the second sheet too.
TEST_F(BuildTest, CrossTabOverflowsOntoASecondSheet) {
    AddTable("Rows", {"Name"}, {{Variant("r1")}, {Variant("r2")}});
    AddTable("Cols", {"Name"},
             {{Variant("c1")},
              {Variant("c2")},
              {Variant("c3")},
              {Variant("c4")},
              {Variant("c5")},
              {Variant("c6")}});
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, H, "Head", "sheet [_KX_Page]", 150000, 50000);
    auto* crossHeader = AddCrossBand<TKXBandCrossHeader>(*this, "CrossHeader1", 0, 40000);
    crossHeader->SetBandFlag(kxflReprintOnNewPage, true);
    AddCrossBand<TKXBandCrossData>(*this, "CrossData1", 40000, 40000)->SetDataSetName("Cols");
    AddBandWithMemo<TKXBandHeader>("Titles", 10000, H, "Corner", "rows", 0, 40000);
    AddMemo("ColName", 40000, 10000, 40000, H, "[Cols.Name]");
    AddBandWithMemo<TKXBandMasterData>("Data", 20000, H, "RowName", "[Rows.Name]", 0, 40000)
        ->SetDataSetName("Rows");
    AddMemo("Cell", 40000, 20000, 40000, H, "[Rows.Name][Cols.Name]");
    Build();
    ExpectGolden("cross_tab_overflow");
}

namespace {

// A second report page with one data band of `rows` records of 10000, its memo at the page's
// left edge; the sub-report object lies on the host band at (60000, top), 50000 x `height`.
// Returns the second page's data band.
class SubReportBuildTest : public BuildTest {
  protected:
    // A further sub-report names its own page, data source and band (`suffix` after "Page",
    // "Lines", "SubData" and "SubText") and lies at `left`.
    TKXBandMasterData* AddSubReport(TKXBand& host, TKXSubReportType type, int rows,
                                    const AnsiString& name = "SubReport1", int32_t height = H,
                                    const AnsiString& suffix = "", int32_t left = 60000) {
        auto* sub = static_cast<TKXSubReportView*>(
            Adopt(std::make_unique<TKXSubReportView>(), name, left, host.mmTop, W, height));
        sub->SubPage = Report->Pages().Count();
        sub->SubReportType = type;
        TKXReportPage* hostPage = Page;
        Page = Report->Pages().AddReportPage();
        Page->SetName(suffix.empty() ? AnsiString("Page2") : "Page" + suffix);
        std::vector<std::vector<Variant>> lines;
        for (int i = 1; i <= rows; ++i)
            lines.push_back({Variant("line" + std::to_string(i))});
        AddTable("Lines" + suffix, {"Text"}, lines);
        auto* data = AddBandWithMemo<TKXBandMasterData>("SubData" + suffix, 0, H, "SubText" + suffix,
                                                        "[Lines" + suffix + ".Text]");
        data->SetDataSetName("Lines" + suffix);
        Page = hostPage;
        return data;
    }
};

} // namespace

// A child sub-report continues the build on the report's pages: its records start beside the
// host band's top (x 60000) and, after 10 records, run onto the next sheet; the host goes on
// below the sub-report's last output there.
TEST_F(SubReportBuildTest, ChildSubReportRunsOverTheSheet) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(1));
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "Host", "host [Items.Name]");
    data->SetDataSetName("Items");
    AddSubReport(*data, kxstChild, 12);
    AddBandWithMemo<TKXBandReportSummary>("Summary", 20000, H, "After", "after");
    // The design page's background, as the build driver enters it before the page forms.
    OnEngine = [this](TKXPageEngine&) { Report->EndPages().AddBackPicture(0, 0, 768, 384, nullptr); };
    Build();
    ExpectGolden("child_subreport");
    // The child adds an empty background entry before it forms: the sheet it starts shows none.
    TKXEndPages& pages = Report->EndPages();
    ASSERT_EQ(pages.BkPictureCount(), 2);
    EXPECT_EQ(pages.BkPictures(1)->Width, 0);
    EXPECT_EQ(pages.Pages(0)->BackgroundIndex, 0);
    EXPECT_EQ(pages.Pages(1)->BackgroundIndex, 1);
}

// A child sub-report 5000 high at the top of a 20000 band runs onto the next sheet; the host
// goes on as far below the sub-report's last output as the band reached below the sub-report:
// its last row ends at 20000 on sheet 2, so the summary prints at 20000 + 15000.
TEST_F(SubReportBuildTest, ChildSubReportKeepsTheBandBelowIt) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(1));
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, 20000, "Host", "host [Items.Name]");
    data->SetDataSetName("Items");
    AddSubReport(*data, kxstChild, 12, "SubReport1", 5000);
    AddBandWithMemo<TKXBandReportSummary>("Summary", 30000, H, "After", "after");
    Build();
    ExpectGolden("child_subreport_band_below");
}

// A child sub-report on the title fills page 1 down to where the column header no longer fits
// (page 101600 high): the column header starts page 2 below that page's page header, and the
// record follows. Rows of 10000 from 0: 10 rows end at 100000 with no page header on page 1;
// 9 rows end at 90000 and the page header printed on page 1 takes 90000 to 100000. Below 10
// rows the page header printed on page 1 has no room: page 1 is the title's, and the page header
// starts page 2 once.
TEST_F(SubReportBuildTest, ColumnHeaderBelowTitleSubReportStartsPageBelowPageHeader) {
    struct Case {
        const char* Name;
        bool HeaderOnFirstPage;
        int Rows;
        std::vector<std::string> FirstPage; // after the title and the rows
    };
    const Case cases[] = {
        {"no page header on page 1", false, 10, {}},
        {"page header on page 1", true, 9, {"1 90000 head"}},
        {"page header on page 1 without room", true, 10, {}},
    };
    for (const Case& c : cases)
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (twoPasses ? ", two passes" : ", one pass"));
            SetUp();
            AddTable("Items", {"Name"}, {{Variant("item")}});
            auto* title = AddBandWithMemo<TKXBandReportTitle>("Title", 0, H, "TitleText", "title");
            AddSubReport(*title, kxstChild, c.Rows);
            AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 20000, H, "Head", "head")
                ->SetBandFlag(kxflPrintOnFirstPage, c.HeaderOnFirstPage);
            AddBandWithMemo<TKXBandColumnHeader>("ColumnHeader1", 40000, H, "Columns", "columns");
            AddBandWithMemo<TKXBandMasterData>("Data", 60000, H, "Row", "[Items.Name]")->SetDataSetName("Items");
            BuildPasses(twoPasses);
            std::vector<std::string> expected{"1 0 title"};
            for (int i = 1; i <= c.Rows; ++i)
                expected.push_back("1 " + std::to_string((i - 1) * H) + " line" + std::to_string(i));
            expected.insert(expected.end(), c.FirstPage.begin(), c.FirstPage.end());
            expected.insert(expected.end(), {"2 0 head", "2 10000 columns", "2 20000 item"});
            EXPECT_EQ(PlacedFirstLines(), expected);
        }
}

// A group header with ReprintOnNewPage prints once, where its group's rows start, when the
// column header breaks below what the title filled (page 101600 high, no page header): the
// sheet's start does not print the group's header before its group has begun. The title fills
// page 1 with the 10 rows of its child sub-report (0 to 100000), or is 100000 high itself; with
// 12 rows the sub-report runs onto page 2, whose start prints the column header at 0, and rows
// 11 and 12 follow at 10000 and 20000. The group's rows start below the title's output.
TEST_F(SubReportBuildTest, GroupHeaderPrintsOnceBelowTitleThatFilledThePage) {
    struct Case {
        const char* Name;
        int Rows; // of the title's child sub-report; 0: none
        int32_t TitleHeight;
        std::vector<std::string> Before; // the title's output on pages 1 and 2
    };
    std::vector<std::string> tenRows{"1 0 title"}, twelveRows{"1 0 title"};
    for (int i = 1; i <= 10; ++i) {
        tenRows.push_back("1 " + std::to_string((i - 1) * H) + " line" + std::to_string(i));
        twelveRows.push_back(tenRows.back());
    }
    twelveRows.insert(twelveRows.end(), {"2 0 columns", "2 10000 line11", "2 20000 line12"});
    tenRows.push_back("2 0 columns");
    const Case cases[] = {
        {"sub-report filling page 1", 10, H, tenRows},
        {"title filling page 1", 0, 100000, {"1 0 title", "2 0 columns"}},
        {"sub-report running onto page 2", 12, H, twelveRows},
    };
    for (const Case& c : cases)
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (twoPasses ? ", two passes" : ", one pass"));
            SetUp();
            AddTable("T", {"G", "N"}, GroupedRows(3, 2));
            auto* title =
                AddBandWithMemo<TKXBandReportTitle>("Title", 0, c.TitleHeight, "TitleText", "title");
            if (c.Rows > 0) AddSubReport(*title, kxstChild, c.Rows);
            AddBandWithMemo<TKXBandColumnHeader>("ColumnHeader1", 110000, H, "Columns", "columns");
            auto* group =
                AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 130000, H, "GroupName", "group [T.G]");
            group->SetPrintCondition("[T.G]");
            group->SetBandFlag(kxflReprintOnNewPage, true);
            AddBandWithMemo<TKXBandMasterData>("Data", 150000, H, "N", "[T.N]")->SetDataSetName("T");
            BuildPasses(twoPasses);
            std::vector<std::string> expected = c.Before;
            int32_t y = std::stoi(expected.back().substr(2)) + H;
            for (const char* line : {"group A", "1", "2", "group B", "3"}) {
                expected.push_back("2 " + std::to_string(y) + " " + line);
                y += H;
            }
            EXPECT_EQ(PlacedFirstLines(), expected);
        }
}

// A child sub-report's rows leave the column footer its room at every sheet's foot: on a page
// 101600 high with a column footer of 10000, 9 rows of 10000 fit (0 to 90000) and the footer
// prints below them at 90000; rows 10 to 12 go on on page 2, the record follows at 30000 and
// the last column footer at 40000.
TEST_F(SubReportBuildTest, ChildSubReportRowsLeaveRoomForTheColumnFooter) {
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        SetUp();
        AddTable("Items", {"Name"}, {{Variant("item")}});
        auto* title = AddBandWithMemo<TKXBandReportTitle>("Title", 0, H, "TitleText", "title");
        AddSubReport(*title, kxstChild, 12);
        AddBandWithMemo<TKXBandMasterData>("Data", 20000, H, "Row", "[Items.Name]")->SetDataSetName("Items");
        AddBandWithMemo<TKXBandColumnFooter>("ColumnFooter1", 40000, H, "Foot", "foot");
        BuildPasses(twoPasses);
        std::vector<std::string> expected{"1 0 title"};
        for (int i = 1; i <= 12; ++i)
            expected.push_back(std::to_string(i <= 9 ? 1 : 2) + " " + std::to_string((i <= 9 ? i - 1 : i - 10) * H) +
                               " line" + std::to_string(i));
        expected.insert(expected.begin() + 10, "1 90000 foot");
        expected.insert(expected.end(), {"2 30000 item", "2 40000 foot"});
        EXPECT_EQ(PlacedFirstLines(), expected);
    }
}

// What of the host band lies below a child sub-report that ran onto page 2 ends at that page's
// foot above the column footer. The title is 20000 high, the sub-report 5000 at its top: rows
// 1 to 9 fill page 1 with the footer at 90000; rows 10 to 17 end at 80000 on page 2, where the
// band's 15000 below the sub-report would reach 95000; it stops at 101600 - 10000 = 91600, the
// footer prints there, and the record goes on on page 3.
TEST_F(SubReportBuildTest, BandBelowChildSubReportEndsAboveTheColumnFooter) {
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        SetUp();
        AddTable("Items", {"Name"}, {{Variant("item")}});
        auto* title = AddBandWithMemo<TKXBandReportTitle>("Title", 0, 20000, "TitleText", "title");
        AddSubReport(*title, kxstChild, 17, "SubReport1", 5000);
        AddBandWithMemo<TKXBandMasterData>("Data", 30000, H, "Row", "[Items.Name]")->SetDataSetName("Items");
        AddBandWithMemo<TKXBandColumnFooter>("ColumnFooter1", 50000, H, "Foot", "foot");
        BuildPasses(twoPasses);
        std::vector<std::string> expected{"1 0 title"};
        for (int i = 1; i <= 17; ++i)
            expected.push_back(std::to_string(i <= 9 ? 1 : 2) + " " + std::to_string((i <= 9 ? i - 1 : i - 10) * H) +
                               " line" + std::to_string(i));
        expected.insert(expected.begin() + 10, "1 90000 foot");
        expected.insert(expected.end(), {"2 91600 foot", "3 0 item", "3 10000 foot"});
        EXPECT_EQ(PlacedFirstLines(), expected);
    }
}

// In page columns (two of 101600) a child sub-report's rows go on in the next page column, and
// from the last one on the next page. The title is 10000 high with the sub-report at 50000 across
// its top; column 1 holds rows 1 to 10 (0 to 90000); column 2 starts below the title, which spans
// the page. With 14 rows, rows 11 to 14 print in column 2 (at 101600 + 50000) from 10000 and the
// record follows there at 50000; with 24 rows, column 2 holds rows 11 to 19, rows 20 to 24 print
// on page 2 and the record at its left.
TEST_F(SubReportBuildTest, ChildSubReportRowsGoOnInThePageColumns) {
    for (const int rows : {14, 24})
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::to_string(rows) + (twoPasses ? " rows, two passes" : " rows, one pass"));
            SetUp();
            Page->SetColumnCount(2);
            AddTable("Items", {"Name"}, {{Variant("item")}});
            auto* title = AddBandWithMemo<TKXBandReportTitle>("Title", 0, H, "TitleText", "title");
            AddSubReport(*title, kxstChild, rows, "SubReport1", H, "", 50000);
            AddBandWithMemo<TKXBandMasterData>("Data", 20000, H, "Row", "[Items.Name]")->SetDataSetName("Items");
            BuildPasses(twoPasses);
            std::vector<std::string> expected{"1 0,0 title"};
            for (int i = 1; i <= rows; ++i) {
                const int page = i <= 19 ? 1 : 2, column = i <= 10 || i > 19 ? 0 : 1;
                const int32_t top = i <= 10 ? (i - 1) * H : i <= 19 ? (i - 10) * H : (i - 20) * H;
                expected.push_back(std::to_string(page) + " " + std::to_string(column * 101600 + 50000) +
                                   "," + std::to_string(top) + " line" + std::to_string(i));
            }
            expected.push_back(rows == 14 ? "1 101600,50000 item" : "2 0,50000 item");
            EXPECT_EQ(PlacedFirstLines(true), expected);
        }
}

// Two child sub-reports side by side on the title, in page columns: the first (at 50000, 14 rows)
// goes on in page column 2 below the title; the second (at 0, 3 rows) still starts at the title's
// top in column 1, and the record follows below the first one's last row in column 2.
TEST_F(SubReportBuildTest, SecondChildSubReportStartsInTheBandsPageColumn) {
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        SetUp();
        Page->SetColumnCount(2);
        AddTable("Items", {"Name"}, {{Variant("item")}});
        auto* title = AddBandWithMemo<TKXBandReportTitle>("Title", 0, H, "TitleText", "title");
        AddSubReport(*title, kxstChild, 14, "SubReport1", H, "", 50000);
        AddSubReport(*title, kxstChild, 3, "SubReport2", H, "B", 0);
        AddBandWithMemo<TKXBandMasterData>("Data", 20000, H, "Row", "[Items.Name]")->SetDataSetName("Items");
        BuildPasses(twoPasses);
        std::vector<std::string> expected{"1 0,0 title"};
        for (int i = 1; i <= 14; ++i)
            expected.push_back("1 " + std::to_string(i <= 10 ? 50000 : 151600) + "," +
                               std::to_string(i <= 10 ? (i - 1) * H : (i - 10) * H) + " line" +
                               std::to_string(i));
        expected.insert(expected.end(),
                        {"1 0,0 line1", "1 0,10000 line2", "1 0,20000 line3", "1 101600,50000 item"});
        EXPECT_EQ(PlacedFirstLines(true), expected);
    }
}

// A title's child sub-report that runs past page column 1 (two page columns of 101600): page
// column 2 starts below the title (20000 high, spanning the page with texts at 0 and at 110000),
// with the column header there and the rows below it; the page header (PrintOnFirstPage, its
// text 150000 wide) prints at a sheet's top only, as it does where the title runs onto the next
// sheet in one column. The sub-report lies at (50000, 0), 10000 high; rows and records are 10000.
// - 14 rows: rows 1-10 fill column 1 from 0; column 2 has its header at 20000 and rows 11-14 from
//   30000 to 60000; the title reaches 10000 below the sub-report, so record 1 follows at 80000 and
//   record 2 at 90000; record 3 starts page 2 below its page and column headers.
// - 20 rows: column 2 holds rows 11-17 (30000 to 90000); page 2 starts with its headers and rows
//   18-20 from 20000; records 1-4 follow from 60000, and records 5 and 6 go on in column 2 below
//   its header.
TEST_F(SubReportBuildTest, TitleSubReportInPageColumnsGoesOnBelowTheTitle) {
    struct Case {
        int Rows;
        std::vector<std::string> Expected;
    };
    const auto rows = [](int first, int last, int page, int32_t left, int32_t top) {
        std::vector<std::string> lines;
        for (int i = first; i <= last; ++i, top += H)
            lines.push_back(std::to_string(page) + " " + std::to_string(left) + "," + std::to_string(top) +
                            " line" + std::to_string(i));
        return lines;
    };
    const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<std::string> title{"1 0,0 title", "1 110000,0 right"};
    const Case cases[] = {
        {14, join({title,
                   rows(1, 10, 1, 50000, 0),
                   {"1 101600,20000 columns"},
                   rows(11, 14, 1, 151600, 30000),
                   {"1 101600,80000 Item1", "1 101600,90000 Item2", "2 0,0 head", "2 0,10000 columns",
                    "2 0,20000 Item3", "2 0,30000 Item4", "2 0,40000 Item5", "2 0,50000 Item6"}})},
        {20, join({title,
                   rows(1, 10, 1, 50000, 0),
                   {"1 101600,20000 columns"},
                   rows(11, 17, 1, 151600, 30000),
                   {"2 0,0 head", "2 0,10000 columns"},
                   rows(18, 20, 2, 50000, 20000),
                   {"2 0,60000 Item1", "2 0,70000 Item2", "2 0,80000 Item3", "2 0,90000 Item4",
                    "2 101600,10000 columns", "2 101600,20000 Item5", "2 101600,30000 Item6"}})},
    };
    for (const Case& c : cases)
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::to_string(c.Rows) + (twoPasses ? " rows, two passes" : " rows, one pass"));
            SetUp();
            Page->SetColumnCount(2);
            AddTable("T", {"Name", "Qty"}, NumberedRows(6));
            auto* title =
                AddBandWithMemo<TKXBandReportTitle>("Title", 0, 20000, "TitleText", "title", 0, 45000);
            AddMemo("TitleRight", 110000, 0, 90000, 20000, "right");
            AddSubReport(*title, kxstChild, c.Rows, "SubReport1", H, "", 50000);
            AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 30000, H, "Head", "head", 0, 150000)
                ->SetBandFlag(kxflPrintOnFirstPage, true);
            AddBandWithMemo<TKXBandColumnHeader>("ColumnHeader1", 50000, H, "Columns", "columns");
            AddBandWithMemo<TKXBandMasterData>("Data", 70000, H, "N", "[T.Name]")->SetDataSetName("T");
            BuildPasses(twoPasses);
            EXPECT_EQ(PlacedFirstLines(true), c.Expected);
        }
}

// A record 90000 high (its text at 0 and at 80000) whose child sub-report (at 50000, rows of
// 20000) goes on past its sheet or page column: rows 1-4 print from 0 to 80000, row 5 does not fit
// above the column footer (10000, page 101600 high). The column footer that ends the record's
// column prints below the record, at 90000, not at the row where the sub-report went on; row 5
// prints at the top of page 2 or of page column 2, and the record's last column footer at 91600,
// where the record's 80000 below the sub-report's 10000 end, cut at the foot.
TEST_F(SubReportBuildTest, ColumnFooterBelowARecordTallerThanItsSubReportsRows) {
    for (const int pageColumns : {1, 2})
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::to_string(pageColumns) +
                         (twoPasses ? " page columns, two passes" : " page columns, one pass"));
            SetUp();
            Page->SetColumnCount(pageColumns);
            AddTable("T", {"Name", "Qty"}, NumberedRows(1));
            auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, 90000, "N", "[T.Name]", 0, 40000);
            data->SetDataSetName("T");
            AddMemo("Low", 0, 80000, 40000, H, "low");
            AddSubReport(*data, kxstChild, 5, "SubReport1", H, "", 50000)->mmHeight = 20000;
            AddBandWithMemo<TKXBandColumnFooter>("ColumnFooter1", 100000, H, "Foot", "foot", 0, 40000);
            BuildPasses(twoPasses);
            // Row 5 and the last column footer on page 2, or in page column 2 of page 1.
            const std::string next = pageColumns == 1 ? "2 " : "1 ";
            const int32_t left = pageColumns == 1 ? 0 : 101600;
            const std::vector<std::string> expected{"1 0,0 Item1",
                                                    "1 0,80000 low",
                                                    "1 50000,0 line1",
                                                    "1 50000,20000 line2",
                                                    "1 50000,40000 line3",
                                                    "1 50000,60000 line4",
                                                    "1 0,90000 foot",
                                                    next + std::to_string(left + 50000) + ",0 line5",
                                                    next + std::to_string(left) + ",91600 foot"};
            EXPECT_EQ(PlacedFirstLines(true), expected);
        }
}

// Groups kept together (KeepTogether) of one record each, whose child sub-report (at 50000) has 4
// rows 12000 apart (their memos 10000 high); the page is 101600 high.
// - Group A takes 0 to 58000; group B's header prints at 58000 and its record at 68000 with rows 1
//   and 2 (68000, 80000); row 3 has no room: the group moves to page 2 as printed, its rows 12000
//   apart still, and rows 3 and 4 go on below it.
// - Inside an outer group X printed again on every page (ReprintOnNewPage), all 10000 lower: row 2
//   of B (at 90000) has no room; on page 2 X prints at the top and B's region below it, with row 1;
//   rows 2 to 4 go on below the region.
// The first of two passes, which places nothing, moves the rows' room with the group too and
// counts the same 2 pages.
TEST_F(SubReportBuildTest, KeptGroupMovesWithItsRecordsSubReportRows) {
    const auto rows = [](int page, int32_t top) {
        std::vector<std::string> lines;
        for (int i = 1; i <= 4; ++i, top += 12000)
            lines.push_back(std::to_string(page) + " 50000," + std::to_string(top) + " line" +
                            std::to_string(i));
        return lines;
    };
    const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    for (const bool outer : {false, true})
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::string(outer ? "outer group, " : "") + (twoPasses ? "two passes" : "one pass"));
            SetUp();
            AddTable("T", {"O", "G", "N"},
                     {{Variant("X"), Variant("A"), Variant("Item1")},
                      {Variant("X"), Variant("B"), Variant("Item2")}});
            const int32_t top = outer ? H : 0;
            if (outer) {
                auto* outerGroup =
                    AddBandWithMemo<TKXBandGroupHeader>("GroupHeader0", 0, H, "OuterName", "[T.O]", 0, 40000);
                outerGroup->SetPrintCondition("[T.O]");
                outerGroup->SetBandFlag(kxflReprintOnNewPage, true);
            }
            auto* group =
                AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", top, H, "GroupName", "[T.G]", 0, 40000);
            group->SetPrintCondition("[T.G]");
            group->SetFlag3(kxfl3KeepTogether, true);
            auto* data = AddBandWithMemo<TKXBandMasterData>("Data", top + H, H, "N", "[T.N]", 0, 40000);
            data->SetDataSetName("T");
            AddSubReport(*data, kxstChild, 4, "SubReport1", H, "", 50000)->mmHeight = 12000;
            BuildPasses(twoPasses);
            const std::vector<std::string> expected =
                outer ? join({{"1 0,0 X", "1 0,10000 A", "1 0,20000 Item1"},
                              rows(1, 20000),
                              {"2 0,0 X", "2 0,10000 B", "2 0,20000 Item2"},
                              rows(2, 20000)})
                      : join({{"1 0,0 A", "1 0,10000 Item1"},
                              rows(1, 10000),
                              {"2 0,0 B", "2 0,10000 Item2"},
                              rows(2, 10000)});
            EXPECT_EQ(PlacedFirstLines(true), expected);
            if (twoPasses) EXPECT_EQ(FirstPassPages, 2);
        }
}

// The same in band columns down (two of 100000), with 5 rows of 10000 a record (at 50000) and a
// group footer: group A's record prints at 10000 with its rows down to 60000, and A's footer at
// 60000; kept group B's header prints at 70000, its record at 80000, where its band columns start:
// rows 1 and 2 fill band column 1, rows 3 to 5 go on in band column 2 (at 150000 from 80000), and
// B's footer has no room below them. The group moves to page 2 as it would print there: its band
// column 2 below its band column 1 (rows 3 to 5 at 30000 to 50000, at the left), the footer below.
TEST_F(SubReportBuildTest, KeptGroupMovesWithItsRecordsSubReportRowsInBandColumns) {
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        SetUp();
        AddTable("T", {"G", "N"}, {{Variant("A"), Variant("Item1")}, {Variant("B"), Variant("Item2")}});
        auto* group =
            AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "[T.G]", 0, 40000);
        group->SetPrintCondition("[T.G]");
        group->SetFlag3(kxfl3KeepTogether, true);
        auto* data = AddBandWithMemo<TKXBandMasterData>("Data", H, H, "N", "[T.N]", 0, 40000);
        data->SetDataSetName("T");
        data->Columns = 2;
        data->mmColumnWidth = 100000;
        data->SetBandFlag(kxflPrintColumnFirst, false);
        AddSubReport(*data, kxstChild, 5, "SubReport1", H, "", 50000);
        AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 2 * H, H, "GroupEnd", "end [T.G]", 0, 40000);
        BuildPasses(twoPasses);
        std::vector<std::string> expected;
        for (const std::string page : {"1 ", "2 "}) {
            expected.insert(expected.end(), {page + "0,0 " + (page == "1 " ? "A" : "B"),
                                             page + "0,10000 Item" + page.substr(0, 1)});
            for (int i = 1; i <= 5; ++i)
                expected.push_back(page + "50000," + std::to_string(i * H) + " line" + std::to_string(i));
            expected.push_back(page + "0,60000 end " + (page == "1 " ? "A" : "B"));
        }
        EXPECT_EQ(PlacedFirstLines(true), expected);
        if (twoPasses) EXPECT_EQ(FirstPassPages, 2);
    }
}

// Band columns across (two of 100000): the record in band column 1 has a child sub-report (at
// 50000) of 25 rows, which runs over two sheets: rows 1-10 on page 1, 11-20 on page 2 and 21-25 on
// page 3, all at 50000. The first sheet it went on to left the band columns to start a new row
// after the record; the rows stay in the record's band column on every later sheet too.
TEST_F(SubReportBuildTest, AcrossSubReportRowsKeepTheirBandColumnOnEverySheet) {
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        SetUp();
        AddTable("T", {"Name", "Qty"}, NumberedRows(1));
        auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "N", "[T.Name]", 0, 40000);
        data->SetDataSetName("T");
        data->Columns = 2;
        data->mmColumnWidth = 100000;
        data->SetBandFlag(kxflPrintColumnFirst, true);
        AddSubReport(*data, kxstChild, 25, "SubReport1", H, "", 50000);
        BuildPasses(twoPasses);
        std::vector<std::string> expected{"1 0,0 Item1"};
        for (int i = 1; i <= 25; ++i)
            expected.push_back(std::to_string((i - 1) / 10 + 1) + " 50000," + std::to_string((i - 1) % 10 * H) +
                               " line" + std::to_string(i));
        EXPECT_EQ(PlacedFirstLines(true), expected);
    }
}

// A kept group that moves to the next sheet with its record's sub-report rows lands only a little
// higher there (below a page header of 35000 that page 1 does not print): the title (20000) and
// group A (its record has no rows) lie above group B, kept together from 40000; B's record at
// 50000 has rows 1-5 (at 50000, rows of 10000, the page 101600 high) and row 6 has no room. The
// group moves to page 2 at 35000 with rows 1-5, where row 6 finds no room either: it goes on to
// page 3 whole, below the page header, rather than print cut at page 2's foot.
TEST_F(SubReportBuildTest, SubReportRowBelowAMovedGroupGoesOnRatherThanSplit) {
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        SetUp();
        AddTable("T", {"G", "N"}, {{Variant("A"), Variant("Item1")}, {Variant("B"), Variant("Item2")}});
        AddBandWithMemo<TKXBandReportTitle>("Title", 0, 20000, "TitleText", "title", 0, 40000);
        AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 20000, 35000, "Head", "head", 0, 40000)
            ->SetBandFlag(kxflPrintOnFirstPage, false);
        auto* group =
            AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 60000, H, "GroupName", "[T.G]", 0, 40000);
        group->SetPrintCondition("[T.G]");
        group->SetFlag3(kxfl3KeepTogether, true);
        auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 70000, H, "N", "[T.N]", 0, 40000);
        data->SetDataSetName("T");
        AddSubReport(*data, kxstChild, 7, "SubReport1", H, "", 50000)->SetPrintCondition("[T.G] = 'B'");
        BuildPasses(twoPasses);
        std::vector<std::string> expected{"1 0,0 title", "1 0,20000 A", "1 0,30000 Item1",
                                          "2 0,0 head",  "2 0,35000 B", "2 0,45000 Item2"};
        for (int i = 1; i <= 5; ++i)
            expected.push_back("2 50000," + std::to_string(35000 + i * H) + " line" + std::to_string(i));
        expected.insert(expected.end(), {"3 0,0 head", "3 50000,35000 line6", "3 50000,45000 line7"});
        EXPECT_EQ(PlacedFirstLines(true), expected);
        if (twoPasses) EXPECT_EQ(FirstPassPages, 3);
    }
}

// A kept group that would land no higher on the next sheet gains nothing by moving: the title
// (5000) and group A (its record has no rows) lie above group B, kept together from 25000; page 2
// starts below a page header of 30000 that page 1 does not print. B's record at 35000 has rows 1-6
// (at 50000, from 35000) and row 7 has no room: B stays on page 1, and rows 7 and 8 go on at the
// top of page 2, below its header. Moved, B would leave page 1 with only the title and group A.
TEST_F(SubReportBuildTest, KeptGroupThatWouldLandNoHigherStaysWithItsRows) {
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        SetUp();
        AddTable("T", {"G", "N"}, {{Variant("A"), Variant("Item1")}, {Variant("B"), Variant("Item2")}});
        AddBandWithMemo<TKXBandReportTitle>("Title", 0, 5000, "TitleText", "title", 0, 40000);
        AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 10000, 30000, "Head", "head", 0, 40000)
            ->SetBandFlag(kxflPrintOnFirstPage, false);
        auto* group =
            AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 60000, H, "GroupName", "[T.G]", 0, 40000);
        group->SetPrintCondition("[T.G]");
        group->SetFlag3(kxfl3KeepTogether, true);
        auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 70000, H, "N", "[T.N]", 0, 40000);
        data->SetDataSetName("T");
        AddSubReport(*data, kxstChild, 8, "SubReport1", H, "", 50000)->SetPrintCondition("[T.G] = 'B'");
        BuildPasses(twoPasses);
        std::vector<std::string> expected{"1 0,0 title", "1 0,5000 A", "1 0,15000 Item1", "1 0,25000 B",
                                          "1 0,35000 Item2"};
        for (int i = 1; i <= 6; ++i)
            expected.push_back("1 50000," + std::to_string(25000 + i * H) + " line" + std::to_string(i));
        expected.insert(expected.end(), {"2 0,0 head", "2 50000,30000 line7", "2 50000,40000 line8"});
        EXPECT_EQ(PlacedFirstLines(true), expected);
        if (twoPasses) EXPECT_EQ(FirstPassPages, 2);
    }
}

// A kept group that a later record moves on holds a record whose sub-report's rows no new page
// holds below the headers printed again there: page 1 has no page header, later pages one of 30000
// and group B's header (10000, ReprintOnNewPage) below it, which leaves 61600. Group A (its record
// has no rows) takes 0 to 20000; kept group B from 20000 holds record 2 with 7 rows (30000 to
// 100000), and record 3 has no room below them. Moved, B would be cut at record 2 wherever it
// went: it stays, and record 3 starts page 2 below the header and B's header printed again.
TEST_F(SubReportBuildTest, KeptGroupWithARecordNoPageHoldsStays) {
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        SetUp();
        AddTable("T", {"G", "N"},
                 {{Variant("A"), Variant("Item1")}, {Variant("B"), Variant("Item2")}, {Variant("B"), Variant("Item3")}});
        AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, 30000, "Head", "head", 0, 40000)
            ->SetBandFlag(kxflPrintOnFirstPage, false);
        auto* group =
            AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 40000, H, "GroupName", "[T.G]", 0, 40000);
        group->SetPrintCondition("[T.G]");
        group->SetFlag3(kxfl3KeepTogether, true);
        group->SetBandFlag(kxflReprintOnNewPage, true);
        auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 50000, H, "N", "[T.N]", 0, 40000);
        data->SetDataSetName("T");
        AddSubReport(*data, kxstChild, 7, "SubReport1", H, "", 50000)->SetPrintCondition("[T.N] = 'Item2'");
        BuildPasses(twoPasses);
        std::vector<std::string> expected{"1 0,0 A", "1 0,10000 Item1", "1 0,20000 B", "1 0,30000 Item2"};
        for (int i = 1; i <= 7; ++i)
            expected.push_back("1 50000," + std::to_string(20000 + i * H) + " line" + std::to_string(i));
        expected.insert(expected.end(), {"2 0,0 head", "2 0,30000 B", "2 0,40000 Item3"});
        EXPECT_EQ(PlacedFirstLines(true), expected);
        if (twoPasses) EXPECT_EQ(FirstPassPages, 2);
    }
}

// Band columns down (two of 100000): group A (one record) and kept group B (records 2 to 5), each
// record with a child sub-report (at 50000) of 3 rows of 10000, the page 101600 high. B's band
// columns start at 50000: record 2 and its rows, record 3 with rows 1 and 2 fill band column 1;
// record 3's row 3 goes on at band column 2's top, record 4 and its rows follow there, and record
// 5 (at 90000) has room for its row 1 only. Its row 2 has nowhere to go on that sheet: B moves to
// page 2 as it would print there, its band column 2 below its band column 1 (record 3's row 3 at
// 60000, record 4 at 70000 with its rows), record 5 has no room below them and starts band column 2
// with its row 1, and rows 2 and 3 go on below it in that band column.
TEST_F(SubReportBuildTest, KeptGroupInBandColumnsMovedBySubReportRowsGoesOnInItsLastBandColumn) {
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        SetUp();
        AddTable("T", {"G", "N"},
                 {{Variant("A"), Variant("Item1")},
                  {Variant("B"), Variant("Item2")},
                  {Variant("B"), Variant("Item3")},
                  {Variant("B"), Variant("Item4")},
                  {Variant("B"), Variant("Item5")}});
        auto* group =
            AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "[T.G]", 0, 40000);
        group->SetPrintCondition("[T.G]");
        group->SetFlag3(kxfl3KeepTogether, true);
        auto* data = AddBandWithMemo<TKXBandMasterData>("Data", H, H, "N", "[T.N]", 0, 40000);
        data->SetDataSetName("T");
        data->Columns = 2;
        data->mmColumnWidth = 100000;
        data->mmColumnGap = 0;
        data->SetBandFlag(kxflPrintColumnFirst, false);
        AddSubReport(*data, kxstChild, 3, "SubReport1", H, "", 50000);
        BuildPasses(twoPasses);
        const auto rows = [](int page, int32_t left, int32_t top, int first, int last) {
            std::vector<std::string> lines;
            for (int i = first; i <= last; ++i, top += H)
                lines.push_back(std::to_string(page) + " " + std::to_string(left) + "," + std::to_string(top) +
                                " line" + std::to_string(i));
            return lines;
        };
        std::vector<std::string> expected{"1 0,0 A", "1 0,10000 Item1"};
        for (const auto& part : {rows(1, 50000, 10000, 1, 3),
                                 std::vector<std::string>{"2 0,0 B", "2 0,10000 Item2"},
                                 rows(2, 50000, 10000, 1, 3),
                                 std::vector<std::string>{"2 0,40000 Item3"},
                                 rows(2, 50000, 40000, 1, 3),
                                 std::vector<std::string>{"2 0,70000 Item4"},
                                 rows(2, 50000, 70000, 1, 3),
                                 std::vector<std::string>{"2 100000,10000 Item5"},
                                 rows(2, 150000, 10000, 1, 3)})
            expected.insert(expected.end(), part.begin(), part.end());
        EXPECT_EQ(PlacedFirstLines(true), expected);
        if (twoPasses) EXPECT_EQ(FirstPassPages, 2);
    }
}

// A record that may split (AllowSplit, 30000 high, its name at 0 and "low" at 20000) with a child
// sub-report (at 50000): records 1-3 fill page 1 to 90000, record 4 splits there, its name on page 1
// and "low" at 8400 on page 2, where its last part takes the band's height (to 30000). Its rows
// start beside its top as every record's do, row 1 at 90000 and the next ones at page 2's top:
// - 3 rows a record: rows 2 and 3 end beside the last part, and the summary follows at 30000;
// - 12 rows, for record 4 only: rows 2-11 fill page 2, row 12 goes on on page 3 and the summary
//   follows it at 10000;
// - 3 rows in two page columns (101600 wide): the same in page column 2 of page 1.
TEST_F(SubReportBuildTest, SplitRecordPrintsItsSubReportRows) {
    for (const auto& [rows, pageColumns] : {std::pair{3, 1}, std::pair{12, 1}, std::pair{3, 2}})
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::to_string(rows) + " rows, " + std::to_string(pageColumns) +
                         (twoPasses ? " page columns, two passes" : " page columns, one pass"));
            SetUp();
            Page->SetColumnCount(pageColumns);
            // Where record 4's second part goes: page 2, or page column 2 of page 1.
            const std::string next = pageColumns == 1 ? "2 " : "1 ";
            const int32_t left = pageColumns == 1 ? 0 : 101600;
            AddTable("T", {"Name", "Qty"}, NumberedRows(4));
            auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, 30000, "N", "[T.Name]", 0, 40000);
            data->SetDataSetName("T");
            data->SetBandFlag(kxflAllowSplit, true);
            AddMemo("Low", 0, 20000, 40000, H, "low");
            auto* lines = AddSubReport(*data, kxstChild, rows, "SubReport1", H, "", 50000);
            if (rows > 3) lines->SetPrintCondition("[T.Name] = 'Item4'");
            AddBandWithMemo<TKXBandReportSummary>("Summary", 40000, H, "After", "after", 0, 40000);
            BuildPasses(twoPasses);
            std::vector<std::string> expected;
            for (int i = 1; i <= 3; ++i) {
                const int32_t top = (i - 1) * 30000;
                expected.insert(expected.end(), {"1 0," + std::to_string(top) + " Item" + std::to_string(i),
                                                 "1 0," + std::to_string(top + 20000) + " low"});
                for (int row = 1; row <= 3 && rows == 3; ++row)
                    expected.push_back("1 50000," + std::to_string(top + (row - 1) * H) + " line" +
                                       std::to_string(row));
            }
            expected.insert(expected.end(), {"1 0,90000 Item4", "1 50000,90000 line1",
                                             next + std::to_string(left) + ",8400 low"});
            // On one sheet the band's parts were written before the rows.
            if (pageColumns == 2) std::swap(expected[expected.size() - 2], expected.back());
            for (int row = 2; row <= std::min(rows, 11); ++row)
                expected.push_back(next + std::to_string(left + 50000) + "," + std::to_string((row - 2) * H) +
                                   " line" + std::to_string(row));
            if (rows == 3)
                expected.push_back(next + std::to_string(left) + ",30000 after");
            else
                expected.insert(expected.end(), {"3 50000,0 line12", "3 0,10000 after"});
            EXPECT_EQ(PlacedFirstLines(true), expected);
            if (twoPasses) EXPECT_EQ(FirstPassPages, rows == 3 ? 3 - pageColumns : 3);
        }
}

// The last record kept with the data footer (KeepFooter on the data band), each record with a
// child sub-report (at 50000) of rows of 10000:
// - 3 rows a record, a footer of 20000: record 3 and its rows take 60000 to 90000, where the
//   footer has no room; record 3 goes on to page 2 with its rows, the footer below them;
// - 4 rows, a footer of 10000: record 3 at 80000 has room for rows 1 and 2 only; it goes on to
//   page 2 with them, rows 3 and 4 and the footer below.
TEST_F(SubReportBuildTest, LastRecordKeptWithTheFooterTakesItsSubReportRows) {
    for (const auto& [rows, footer] : {std::pair{3, 20000}, std::pair{4, 10000}})
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::to_string(rows) + (twoPasses ? " rows, two passes" : " rows, one pass"));
            SetUp();
            AddTable("T", {"Name", "Qty"}, NumberedRows(3));
            auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "N", "[T.Name]", 0, 40000);
            data->SetDataSetName("T");
            data->SetFlag3(kxfl3KeepFooter, true);
            AddSubReport(*data, kxstChild, rows, "SubReport1", H, "", 50000);
            AddBandWithMemo<TKXBandFooter>("Footer1", 20000, footer, "End", "end", 0, 40000);
            BuildPasses(twoPasses);
            std::vector<std::string> expected;
            for (int i = 1; i <= 3; ++i) {
                const std::string page = i < 3 ? "1 " : "2 ";
                const int32_t top = i < 3 ? (i - 1) * rows * H : 0;
                expected.push_back(page + "0," + std::to_string(top) + " Item" + std::to_string(i));
                for (int row = 1; row <= rows; ++row)
                    expected.push_back(page + "50000," + std::to_string(top + (row - 1) * H) + " line" +
                                       std::to_string(row));
            }
            expected.push_back("2 0," + std::to_string(rows * H) + " end");
            EXPECT_EQ(PlacedFirstLines(true), expected);
            if (twoPasses) EXPECT_EQ(FirstPassPages, 2);
        }
}

// LinesPerPage 3 with NewPageAfter on the record: each of the 5 records starts its own page, with
// its child sub-report's 2 rows beside it (at 60000, from 0). Records 4 and 5 start pages that
// hold none of the band's lines yet, also in two page columns: their rows print as the first
// three records' do.
TEST_F(SubReportBuildTest, RecordSubReportRowsOnPagesTheRecordsNewPageAfterStarts) {
    std::vector<std::string> expected;
    for (int i = 1; i <= 5; ++i) {
        const std::string page = std::to_string(i);
        expected.insert(expected.end(),
                        {page + " 0,0 Item" + page, page + " 60000,0 line1", page + " 60000,10000 line2"});
    }
    for (const int pageColumns : {1, 2})
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::to_string(pageColumns) +
                         (twoPasses ? " page columns, two passes" : " page columns, one pass"));
            SetUp();
            Page->SetColumnCount(pageColumns);
            AddTable("T", {"Name", "Qty"}, NumberedRows(5));
            auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "N", "[T.Name]", 0, 50000);
            data->SetDataSetName("T");
            data->LinesPerPage = 3;
            data->SetBandFlag(kxflNewPageAfter, true);
            AddSubReport(*data, kxstChild, 2);
            BuildPasses(twoPasses);
            EXPECT_EQ(PlacedFirstLines(true), expected);
        }
}

// A stretcheable sub-report becomes part of its band: the band grows to the sub-report's three
// rows (30000) and the next record prints below them with its own copy.
TEST_F(SubReportBuildTest, StretcheableSubReportGrowsTheBand) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(2));
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "Host", "host [Items.Name]");
    data->SetDataSetName("Items");
    data->SetStretched(true);
    AddSubReport(*data, kxstStretcheable, 3);
    AddBandWithMemo<TKXBandReportSummary>("Summary", 20000, H, "After", "after");
    Build();
    ExpectGolden("stretcheable_subreport");
}

// A fixed sub-report at (60000, 0), 31000 high, is built first into pages of its own size:
// 117 screen pixels hold three rows of 10000. Its 7 rows make three pages, merged onto the
// host's pages at the object's place; the host's 12 rows end on its second page, so a third
// page is added for the sub-report's last page. The sub-report's outline entries become lines
// as its pages are merged, with the page they land on and their tops (0, 38 and 76 pixels).
TEST_F(SubReportBuildTest, FixedSubReportPagesAreMerged) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(12));
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "Host", "[Items.Name]");
    data->SetDataSetName("Items");
    AddSubReport(*data, kxstFixed, 7, "Fixed1", 31000)->SetOutlineText("[Lines.Text]");
    Build();
    ExpectGolden("fixed_subreport");
    // The sub-report's page enters its background entry before it is built.
    EXPECT_EQ(Report->EndPages().BkPictureCount(), 1);
}

// A calc memo of the host page counts the records of a band on a sub-report page, of every
// kind of sub-report. The host band prints two records; a child or stretcheable sub-report
// prints its rows once per host record, a fixed one once for the whole page. In one pass and
// in two the summary shows: child 2 x 2 = 4, stretcheable 2 x 3 = 6, fixed 7; two child
// sub-reports side by side, 2 x 2 = 4 and 2 x 3 = 6.
TEST_F(SubReportBuildTest, HostCalcMemosCountSubReportRecords) {
    struct Case {
        const char* Name;
        TKXSubReportType Type;
        int Rows, SecondRows; // SecondRows > 0: a second child sub-report beside the first
        std::vector<std::string> Totals;
    };
    const Case cases[] = {
        {"child", kxstChild, 2, 0, {"4"}},
        {"stretcheable", kxstStretcheable, 3, 0, {"6"}},
        {"fixed", kxstFixed, 7, 0, {"7"}},
        {"side by side", kxstChild, 2, 3, {"4", "6"}},
    };
    for (const Case& c : cases)
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (twoPasses ? ", two passes" : ", one pass"));
            SetUp();
            AddTable("Items", {"Name", "Qty"}, NumberedRows(2));
            auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "Host", "host [Items.Name]");
            data->SetDataSetName("Items");
            data->SetStretched(c.Type == kxstStretcheable);
            AddSubReport(*data, c.Type, c.Rows, "SubReport1", c.Type == kxstFixed ? 31000 : H, "A");
            if (c.SecondRows > 0) AddSubReport(*data, c.Type, c.SecondRows, "SubReport2", H, "B", 120000);
            AddBand<TKXBandReportSummary>("Summary", 40000, H);
            for (size_t i = 0; i < c.Totals.size(); ++i) {
                auto* calc = static_cast<TKXCalcMemoView*>(Adopt(std::make_unique<TKXCalcMemoView>(),
                                                                 AnsiString("Count") + char('0' + int(i)), int32_t(i) * W,
                                                                 40000, W, H));
                calc->CalcOptions().CalcType = kxdcCount;
                calc->CalcOptions().AggrBandName = i == 0 ? "SubDataA" : "SubDataB";
                calc->CalcOptions().ResetAfterPrint = false;
            }
            if (twoPasses) {
                BindScripts();
                Report->DoublePass = true;
                ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
            } else {
                Build();
            }
            std::vector<std::string> totals;
            TKXEndPages& pages = Report->EndPages();
            for (int i = 0; i < pages.Count(); ++i) {
                pages.Pages(i)->StreamToObjects(false);
                for (const TKXView* view : pages.Pages(i)->DecodedPage()->ViewObjects())
                    if (dynamic_cast<const TKXCalcMemoView*>(view)) totals.push_back(Trim(view->Memo().Text()));
                pages.Pages(i)->FreeObjects();
            }
            EXPECT_EQ(totals, c.Totals);
        }
}

// Outline entries: the page's own at level 0, then each group header's at the data level (1
// below the page's entry) plus its group index; the top is in screen pixels (10000 is 38).
TEST_F(BuildTest, OutlineEntries) {
    AddTable("Sales", {"Region", "City", "Amount"}, SalesRows);
    Page->SetOutlineText("'Sales'");
    auto* region = AddBand<TKXBandGroupHeader>("RegionHeader", 0, H);
    region->SetPrintCondition("[Sales.Region]");
    region->SetOutlineText("[Sales.Region]");
    auto* city = AddBand<TKXBandGroupHeader>("CityHeader", 10000, H);
    city->SetPrintCondition("[Sales.City]");
    city->SetOutlineText("[Sales.City]");
    AddBandWithMemo<TKXBandMasterData>("Data", 20000, 5000, "Amount", "[Sales.Amount]")
        ->SetDataSetName("Sales");
    Build();
    ExpectGolden("outline");
}

// AutoHCenter and AutoVCenter move a page's objects as a block into the middle of the space
// between the margins, on every page: here 189 pixels of width in 768 and rows of 38 pixels.
TEST_F(BuildTest, PagesAreCentred) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(12));
    Page->AutoHCenter = true;
    Page->AutoVCenter = true;
    AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "Name", "[Items.Name]")->SetDataSetName("Items");
    Build();
    ExpectGolden("centred");
}

// LinesPerPage 3 breaks after every third record, before the page is full.
TEST_F(BuildTest, LinesPerPageBreaksEarly) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(7));
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "Name", "[Items.Name]");
    data->SetDataSetName("Items");
    data->LinesPerPage = 3;
    Build();
    ExpectGolden("lines_per_page");
}

// A master record whose detail prints nothing still prints with PrintIfSubsetEmpty (without
// it the record goes, as Bob does in MasterAndDetail).
TEST_F(BuildTest, PrintIfSubsetEmpty) {
    AddTable("M", {"Name"}, {{Variant("full")}, {Variant("empty")}});
    TKXDataset* master = Report->FindDataset("M");
    AddUserTable("D", {"Name"}, [master] {
        Variant name;
        master->GetFieldValue("Name", false, name);
        std::vector<std::vector<Variant>> rows;
        if (name.AsString() == "full") rows.push_back({Variant("detail")});
        return rows;
    });
    auto* data = AddBandWithMemo<TKXBandMasterData>("Master", 0, H, "Name", "[M.Name]");
    data->SetDataSetName("M");
    data->SetBandFlag(kxflPrintIfSubsetEmpty, true);
    auto* detail = AddBandWithMemo<TKXBandDetailData>("Detail", 10000, H, "DetailName", "[D.Name]", 10000);
    detail->SetDataSetName("D");
    Build();
    ExpectGolden("print_if_subset_empty");
}

// Calc memos accumulate over the records of their band: a group footer's sum starts again
// after each printing, a summary's without ResetAfterPrint runs over the report.
TEST_F(BuildTest, CalcMemosAccumulate) {
    AddTable("Sales", {"Region", "City", "Amount"}, SalesRows);
    auto* region =
        AddBandWithMemo<TKXBandGroupHeader>("RegionHeader", 0, H, "RegionName", "Region [Sales.Region]");
    region->SetPrintCondition("[Sales.Region]");
    AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "Amount", "[Sales.Amount]", 10000)
        ->SetDataSetName("Sales");
    AddBand<TKXBandGroupFooter>("RegionFooter", 20000, H);
    auto addCalc = [&](const AnsiString& name, int32_t top, bool reset) {
        auto* calc =
            static_cast<TKXCalcMemoView*>(Adopt(std::make_unique<TKXCalcMemoView>(), name, 0, top, W, H));
        calc->Memo().Add("[Sales.Amount]");
        calc->CalcOptions().AggrBandName = "Data";
        calc->CalcOptions().ResetAfterPrint = reset;
    };
    addCalc("GroupSum", 20000, true);
    AddBand<TKXBandReportSummary>("Summary", 40000, H);
    addCalc("TotalSum", 40000, false);
    Build();
    ExpectGolden("calc_memos");
}

// A new column on a condition, as the script's NEWCOLUMN does from a band's OnBeforePrint: on a
// page of two columns, record 3 starts the second column (x 101600 + 0 gap) at the column top,
// below the page header; record 6 asks again in the last column and gets a new page.
TEST_F(BuildTest, NewColumnOnCondition) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(7));
    Page->SetColumnCount(2);
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, H, "Head", "Page [_KX_Page]");
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "Name", "[Items.Name]");
    data->SetDataSetName("Items");
    OnEngine = [this, data](TKXPageEngine& engine) {
        data->OnBeforePrint = [this, data, &engine](TObject*) {
            const int n = Report->Calc("[Items.Qty]").AsInteger();
            if (n == 3 || n == 6) engine.NewColumn(data);
        };
    };
    Build();
    ExpectGolden("new_column_on_condition");
}

// A report with OnManualBuild forms the page itself: the engine prints neither bands nor the
// closing page footer, and the handler prints bands by name (as the script's SHOWBAND does).
// OnBeforePrintBand can refuse a band the engine prints (the overlay at the page's start), not
// one printed by name; an overlay keeps its own top wherever it is printed.
TEST_F(BuildTest, ManualBuildAndBandPermission) {
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, H, "TitleText", "title");
    AddBandWithMemo<TKXBandOverlay>("Overlay1", 60000, H, "Stamp", "stamp", 100000);
    AddBandWithMemo<TKXBandChild>("Line", 20000, H, "LineText", "line");
    AddBandWithMemo<TKXBandPageFooter>("PageFooter1", 80000, H, "Foot", "footer");
    TKXPageEngine* current = nullptr;
    OnEngine = [&current](TKXPageEngine& engine) { current = &engine; };
    Report->OnBeforePrintBand = [](TKXBand* band, bool& print) { print = band->Name() != "Overlay1"; };
    Report->OnManualBuild = [&current](TKXReportPage*) {
        current->ShowBandByName("line");
        current->ShowBandByName("TITLE");
        current->ShowBandByName("overlay1");
    };
    Build();
    ExpectGolden("manual_build");
}

// Over three levels a record prints only when something prints below it: b2 has no
// sub-detail and goes; a2's only detail b3 has none either, so a2 goes too.
TEST_F(BuildTest, RecordsWithoutOutputBelowAreDropped) {
    AddTable("A", {"Name"}, {{Variant("a1")}, {Variant("a2")}});
    TKXDataset* a = Report->FindDataset("A");
    TKXDataset* b = AddUserTable("B", {"Name"}, [a] {
        Variant name;
        a->GetFieldValue("Name", false, name);
        if (name.AsString() == "a1")
            return std::vector<std::vector<Variant>>{{Variant("b1")}, {Variant("b2")}};
        return std::vector<std::vector<Variant>>{{Variant("b3")}};
    });
    AddUserTable("C", {"Name"}, [b] {
        Variant name;
        b->GetFieldValue("Name", false, name);
        std::vector<std::vector<Variant>> rows;
        if (name.AsString() == "b1") rows.push_back({Variant("c1")});
        return rows;
    });
    AddThreeLevelBands(*this);
    Build();
    ExpectGolden("records_without_output_below");
}

// Totals per cross-tab column: each column of the data footer row sums its own column over the
// records (rows r1 and r2 give 2 x N), also on the second sheet, after the repeated label.
TEST_F(BuildTest, CrossTabColumnTotals) {
    AddTable("Rows", {"Name"}, {{Variant("r1")}, {Variant("r2")}});
    std::vector<std::vector<Variant>> columns;
    for (int i = 1; i <= 6; ++i)
        columns.push_back({Variant("c" + std::to_string(i)), Variant(double(i))});
    AddTable("Cols", {"Name", "N"}, columns);
    AddCrossBand<TKXBandCrossHeader>(*this, "CrossHeader1", 0, 40000)
        ->SetBandFlag(kxflReprintOnNewPage, true);
    AddCrossBand<TKXBandCrossData>(*this, "CrossData1", 40000, 40000)->SetDataSetName("Cols");
    AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "RowName", "[Rows.Name]", 0, 40000)
        ->SetDataSetName("Rows");
    AddMemo("Cell", 40000, 0, 40000, H, "[Cols.N]");
    AddBandWithMemo<TKXBandFooter>("Totals", 20000, H, "Label", "total", 0, 40000);
    AddMemo("ColumnSum", 40000, 20000, 40000, H, "sum [SUM([Cols.N])]");
    Build();
    ExpectGolden("cross_tab_totals");
}

// KeepFooter on a data footer keeps it with the last record: the ninth record would fit at
// 80000 but its footer not, so both go to the next page. A summary with AlignToBottom is
// placed at the bottom of its page.
TEST_F(BuildTest, FooterKeptWithLastRecordAndSummaryAtTheBottom) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(9));
    AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "Name", "[Items.Name]")->SetDataSetName("Items");
    AddBandWithMemo<TKXBandFooter>("Footer1", 10000, 15000, "End", "end")->SetFlag3(kxfl3KeepFooter, true);
    AddBandWithMemo<TKXBandReportSummary>("Summary", 40000, H, "SummaryText", "at the bottom")
        ->SetBandFlag(kxflAlignToBottom, true);
    Build();
    ExpectGolden("keep_footer_align_bottom");
}

// The same with KeepFooter on the data band, where the designer sets it: records 1-8 from 0 down
// to 70000, record 9 and its footer at the top of page 2. With a child band of 10000 below each
// record, kept with it too (KeepChild): records 1-4 and their children from 0 down to 70000;
// record 5 at 80000 would fit with its child, not with the footer too, and starts page 2.
TEST_F(BuildTest, KeepFooterOnTheDataBandKeepsTheFooterWithTheLastRecord) {
    for (const bool child : {false, true}) {
        SCOPED_TRACE(child ? "with a kept child" : "without a child");
        if (child) {
            StartAfresh();
        }
        const int count = child ? 5 : 9;
        AddTable("Items", {"Name", "Qty"}, NumberedRows(count));
        auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "Name", "[Items.Name]");
        data->SetDataSetName("Items");
        data->SetFlag3(kxfl3KeepFooter, true);
        if (child) {
            data->SetChildBand("Child1");
            data->SetFlag3(kxfl3KeepChild, true);
            AddBandWithMemo<TKXBandChild>("Child1", 10000, H, "ChildText", "ch [Items.Qty]");
        }
        AddBandWithMemo<TKXBandFooter>("Footer1", 20000, 15000, "End", "end");
        std::vector<std::string> expected;
        const int32_t step = child ? 2 * H : H;
        for (int n = 1; n <= count; ++n) {
            const std::string at = std::to_string(n < count ? 1 : 2) + " " + std::to_string(n < count ? (n - 1) * step : 0);
            expected.push_back(at + " Item" + std::to_string(n));
            if (child)
                expected.push_back(std::to_string(n < count ? 1 : 2) + " " +
                                   std::to_string((n < count ? (n - 1) * step : 0) + H) + " ch " + std::to_string(n));
        }
        expected.push_back("2 " + std::to_string(step) + " end");
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
            BuildPasses(twoPasses);
            EXPECT_EQ(PlacedFirstLines(), expected);
        }
    }
}

// A stretched band with cross-tab cells is as tall as its tallest cell over all columns: the
// wrapped text of column c2 makes the whole row grow, and every stretched cell takes the
// row's height.
TEST_F(BuildTest, StretchedCrossTabRow) {
    AddTable("Rows", {"Name"}, {{Variant("r1")}});
    AddTable("Cols", {"Text"},
             {{Variant("short")}, {Variant("a much longer text that wraps over several lines of the cell")}});
    AddCrossBand<TKXBandCrossData>(*this, "CrossData1", 0, 30000)->SetDataSetName("Cols");
    auto* data = AddBand<TKXBandMasterData>("Data", 0, H);
    data->SetDataSetName("Rows");
    data->SetStretched(true);
    auto* cell = AddMemo("Cell", 0, 0, 30000, H, "[Cols.Text]");
    cell->SetWordWrap(true);
    cell->SetStretched(true);
    AddBandWithMemo<TKXBandReportSummary>("Summary", 20000, H, "After", "below the row", 40000);
    Build();
    ExpectGolden("cross_tab_stretched_row");
}

// A second report page with PrintToPrevPage continues on the first page's last sheet below its
// last band (3 rows end at 30000); a band that does not fit there moves to a new sheet (10 rows
// of 10000 leave 1600, too little for the title); a sheet filled exactly to its bottom limit
// (10 rows of 10160) is not continued at all.
TEST_F(BuildTest, PageContinuesOnThePreviousSheet) {
    struct Case {
        int Rows;
        int32_t Height;
        std::string Golden;
    };
    for (const Case& c : {Case{3, H, "continue_on_previous_sheet"}, Case{10, H, "continue_moves_on"},
                          Case{10, 10160, "continue_after_full_sheet"}}) {
        SCOPED_TRACE(c.Golden);
        SetUp();
        AddTable("Items", {"Name", "Qty"}, NumberedRows(c.Rows));
        AddBandWithMemo<TKXBandMasterData>("Data", 0, c.Height, "Name", "[Items.Name]")
            ->SetDataSetName("Items");
        TKXReportPage* first = Page;
        Page = Report->Pages().AddReportPage();
        Page->SetName("Page2");
        Page->PageInfo = first->PageInfo;
        Page->MarginLeft = Page->MarginTop = Page->MarginRight = Page->MarginBottom = 0;
        Page->PrintToPrevPage = true;
        AddBandWithMemo<TKXBandReportTitle>("Title2", 0, H, "Second", "second page");
        Report->BeginBuild();
        Report->State = 2;
        for (TKXReportPage* page : {first, Page}) {
            Report->ContinueOnPrevPage = page->PrintToPrevPage;
            TKXPageEngine engine(*Report, *page);
            engine.PrepareObjects();
            engine.FormPage();
            engine.UnprepareObjects();
        }
        Report->State = 0;
        ExpectGolden(c.Golden);
    }
}

namespace {

// The first pass of a two-pass build, as the build driver will run it.
class FirstPassReport : public TKXReport {
  public:
    bool TwoPassBuild() const override { return true; }
    bool FinalPass() const override { return false; }
};

} // namespace

// The first pass of a two-pass build forms the same pages but places no object on them; the
// objects' events still fire, once per printing.
TEST_F(BuildTest, FirstPassPlacesNothing) {
    Report = std::make_unique<FirstPassReport>();
    EveryBuild = false; // the report is always in its first pass
    Page = Report->Pages().AddReportPage();
    Page->PageInfo.ScreenWidth = 768;
    Page->PageInfo.ScreenHeight = 384;
    Page->MarginLeft = Page->MarginTop = Page->MarginRight = Page->MarginBottom = 0;
    AddTable("Items", {"Name", "Qty"}, NumberedRows(12));
    AddBand<TKXBandMasterData>("Data", 0, H)->SetDataSetName("Items");
    int fired = 0;
    AddMemo("Name", 0, 0, W, H, "[Items.Name]")->OnBeforePrint = [&fired](TObject*) { ++fired; };
    Build();
    EXPECT_EQ(fired, 12);
    ExpectGolden("first_pass");
}

// A band's RangeEnd by count reads the first 3 of 5 records; the group footer after the last
// of them shows that record, although the database cursor has moved past it.
TEST_F(BuildTest, BandRangeByCountAndItsLastFooter) {
    AddTable("T", {"G", "N"}, GroupedRows(5, 5));
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "Group [T.G]");
    group->SetPrintCondition("[T.G]");
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "N", "[T.N]");
    data->SetDataSetName("T");
    data->RangeEnd = kxreCount;
    data->SetRangeEndCount(3);
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 20000, H, "GroupEnd", "end at [T.N]");
    Build();
    EXPECT_EQ(Report->FindDataset("T")->RangeEnd(), kxreLast); // restored after the build
    ExpectGolden("range_by_count");
}

// Linking: an object across two bands belongs to none and prints with the free objects, at its
// place on the page; a data footer above its data band is not linked by position; a detail
// naming itself as master takes the first master band; an object on a band that is not
// stretched loses its Stretched. (The master record itself does not print: its detail, bound
// to no data, prints nothing.)
TEST_F(BuildTest, LinkingEdgeCases) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(1));
    auto* footer = AddBand<TKXBandFooter>("FooterAbove", 0, H);
    auto* master = AddBand<TKXBandMasterData>("Master", 20000, H);
    master->SetDataSetName("Items");
    auto* detail = AddBand<TKXBandDetailData>("Detail", 30000, H);
    detail->SetMasterBandName("Detail");
    auto* across = AddMemo("Across", 0, 25000, W, H, "free");
    auto* onMaster = AddMemo("OnMaster", 0, 20000, W, H, "[Items.Name]");
    onMaster->SetStretched(true);
    TKXPageEngine engine(*Report, *Page);
    Report->State = 2;
    engine.PrepareObjects();
    EXPECT_EQ(footer->OwnerBand, nullptr);
    EXPECT_EQ(detail->MasterBand, master);
    EXPECT_EQ(detail->Level, 2);
    EXPECT_EQ(engine.LevelCount, 2);
    ASSERT_EQ(engine.BandList(KXFreeObjectsList).size(), 1u);
    EXPECT_EQ(across->ParentBand, engine.BandList(KXFreeObjectsList).front());
    EXPECT_EQ(onMaster->ParentBand, master);
    EXPECT_EQ(onMaster->mmTop, 0);
    EXPECT_FALSE(onMaster->GetStretched());
    engine.FormPage();
    engine.UnprepareObjects();
    Report->State = 0;
    ExpectGolden("linking_edge_cases");
}

// Three band columns row by row (PrintColumnFirst): each record takes the next column of the
// row, the fourth starts a new row; the data header marked ReprintOnNewColumn prints again at
// the top of columns 2 and 3, at the Y where it first printed.
TEST_F(BuildTest, ThreeBandColumnsAcrossWithHeaderPerColumn) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(5));
    auto* header = AddBandWithMemo<TKXBandHeader>("Titles", 0, H, "Title", "Name", 0, 40000);
    header->SetBandFlag(kxflReprintOnNewColumn, true);
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "Name", "[Items.Name]", 0, 40000);
    data->SetDataSetName("Items");
    data->Columns = 3;
    data->mmColumnWidth = 60000;
    data->mmColumnGap = 5000;
    Build();
    ExpectGolden("band_columns_across");
}
