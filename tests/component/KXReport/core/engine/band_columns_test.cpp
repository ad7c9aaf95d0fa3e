// Data bands printed in two band columns, across (row by row) and down (column by column): the
// pages were worked out by hand from the band heights. The page is 101600 high, band column 2
// starts at x 100000 (columns 95000 wide, 5000 apart), bands are 10000 high unless said.
#include "build_harness.h"

#include "core/objects/subreport_view.h"
#include "platform/rtl/codepage.h"

namespace {

constexpr int32_t H = 10000;
constexpr int32_t Column2 = 100000;

class BandColumnsTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        BindScriptsAndFailOnErrorBoxes();
    }

    // Every memo of the prepared pages, in the order the pages hold them, as "page left,top
    // text" (the page 1-based, the text's lines joined by "|").
    std::vector<std::string> Placed() {
        std::vector<std::string> placed;
        TKXEndPages& pages = Report->EndPages();
        for (int i = 0; i < pages.Count(); ++i) {
            pages.Pages(i)->StreamToObjects(false);
            for (const TKXView* view : pages.Pages(i)->DecodedPage()->ViewObjects()) {
                std::string text;
                for (int k = 0; k < view->Memo().Count(); ++k)
                    if (view->Memo().Strings(k) != "\x01") // the end mark of a memo placed whole
                        text += (text.empty() ? "" : "|") + cp936::ToUtf8(view->Memo().Strings(k));
                placed.push_back(std::to_string(i + 1) + " " + std::to_string(view->mmLeft) + "," +
                                 std::to_string(view->mmTop) + " " + text);
            }
            pages.Pages(i)->FreeObjects();
        }
        return placed;
    }

    // The data band "Data" over table T, in two band columns.
    TKXBandMasterData* AddColumnsBand(int32_t top, int32_t height, bool across) {
        auto* data = AddBandWithMemo<TKXBandMasterData>("Data", top, height, "N", "[T.N]");
        data->SetDataSetName("T");
        data->Columns = 2;
        data->mmColumnWidth = 95000;
        data->mmColumnGap = 5000;
        data->SetBandFlag(kxflPrintColumnFirst, across);
        return data;
    }

    // A page header of 25000 from page 2 on, a group on [T.G] kept together (KeepTogether) at
    // 25000, its records down two band columns at 35000, stretched with the words [T.W] at 50000,
    // and the group's footer at 45000, `footerHeight` high.
    TKXBandMasterData* AddKeptGroupOfStretchedRowsBelowAPageHeader(int32_t footerHeight) {
        AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, 25000, "Head", "head")
            ->SetBandFlag(kxflPrintOnFirstPage, false);
        auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 25000, H, "GroupName", "group [T.G]");
        group->SetPrintCondition("[T.G]");
        group->SetFlag3(kxfl3KeepTogether, true);
        auto* data = AddColumnsBand(35000, H, false);
        data->SetStretched(true);
        AddMemo("Words", 50000, 35000, 40000, H, "[T.W]")->SetStretched(true);
        AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 45000, footerHeight, "GroupEnd", "end [T.G]");
        return data;
    }

    // Down, a kept group below a title of `title`, its stretched records (words at 50000) in band
    // columns and the group's footer; table T holds G, N, W and P. The group header, printed again
    // at the top of each band column with `perColumn`.
    TKXBandMasterData* AddKeptGroupOfStretchedRowsBelowATitle(int32_t title, bool perColumn = false) {
        AddBandWithMemo<TKXBandReportTitle>("Title", 0, title, "TitleText", "title");
        auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", title, H, "GroupName", "group [T.G]");
        group->SetPrintCondition("[T.G]");
        group->SetFlag3(kxfl3KeepTogether, true);
        group->SetBandFlag(kxflReprintOnNewColumn, perColumn);
        auto* data = AddColumnsBand(title + H, H, false);
        data->SetStretched(true);
        AddMemo("Words", 50000, title + H, 40000, H, "[T.W]")->SetStretched(true);
        AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", title + 3 * H, H, "GroupEnd", "end [T.G]");
        return data;
    }

    // Rows (G, N, W) of table T: record 1 in group A, records 2 to `last` in group B, the words of
    // record 2 on 5 lines, of the others on one.
    void AddGroupBWithATallFirstRecord(int last) {
        std::vector<std::vector<Variant>> rows{{Variant("A"), Variant(1.0), Variant("a")}};
        for (int n = 2; n <= last; ++n)
            rows.push_back({Variant("B"), Variant(double(n)), Variant(n == 2 ? "a\r\nb\r\nc\r\nd\r\ne" : "a")});
        AddTable("T", {"G", "N", "W"}, rows);
    }

    // Rows (G, N): `groups` give each group's name and row count; N counts from 1.
    void AddGroupedTable(const std::vector<std::pair<std::string, int>>& groups) {
        std::vector<std::vector<Variant>> rows;
        for (const auto& [name, count] : groups)
            for (int i = 0; i < count; ++i)
                rows.push_back({Variant(name), Variant(double(rows.size() + 1))});
        AddTable("T", {"G", "N"}, rows);
    }

    // Builds in one and in two passes and expects the same pages from both.
    void ExpectPages(const std::vector<std::string>& expected) {
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
            BuildPasses(twoPasses);
            EXPECT_EQ(Placed(), expected);
        }
    }
};

std::string At(int page, int32_t left, int32_t top, const std::string& text) {
    return std::to_string(page) + " " + std::to_string(left) + "," + std::to_string(top) + " " + text;
}

// Lines "L1" to "L<count>" as a field holds them (a line each), and as the placed memo shows
// them (joined by "|").
std::pair<std::string, std::string> NumberedLines(int count) {
    std::string field, shown;
    for (int i = 1; i <= count; ++i) {
        field += (i > 1 ? "\r\n" : "") + std::string("L") + std::to_string(i);
        shown += (i > 1 ? "|" : "") + std::string("L") + std::to_string(i);
    }
    return {field, shown};
}

} // namespace

// Across, a row of stretched records is as tall as its tallest record: the next row and the
// footer start below it, not below the record printed last. A stretched memo of n lines is
// n x 3969 + 529 high (15 screen pixels a line and 2 more): 5 lines 20373, 3 lines 12435; one
// line stays within the band's 10000. Row 1: record 1 (5 lines) and record 2 at 0, the row ends
// at 20373; row 2: records 3 (3 lines) and 4 at 20373, ending at 32808 with record 3; the footer
// follows at 32808.
TEST_F(BandColumnsTest, AcrossRowsStartBelowTheirTallestRecord) {
    AddTable("T", {"N", "W"},
             {{Variant(1.0), Variant("a\r\nb\r\nc\r\nd\r\ne")},
              {Variant(2.0), Variant("a")},
              {Variant(3.0), Variant("a\r\nb\r\nc")},
              {Variant(4.0), Variant("a")}});
    auto* data = AddColumnsBand(0, H, true);
    data->SetStretched(true);
    AddMemo("Words", 50000, 0, 40000, H, "[T.W]")->SetStretched(true);
    AddBandWithMemo<TKXBandFooter>("Footer", 20000, H, "End", "end");
    ExpectPages({At(1, 0, 0, "1"), At(1, 50000, 0, "a|b|c|d|e"), At(1, Column2, 0, "2"),
                 At(1, Column2 + 50000, 0, "a"), At(1, 0, 20373, "3"), At(1, 50000, 20373, "a|b|c"),
                 At(1, Column2, 20373, "4"), At(1, Column2 + 50000, 20373, "a"), At(1, 0, 32808, "end")});
}

// Across, a record of column 2 that does not fit starts a new row on the next sheet: after a
// title of 85000, record 1 fits at 85000 but record 2 (5 lines, 20373) would end at 105373.
// Page 2: record 2 at 0 in column 1, record 3 beside it, record 4 in the next row at 20373.
TEST_F(BandColumnsTest, AcrossARecordThatBreaksStartsARowOnTheNextSheet) {
    AddTable("T", {"N", "W"},
             {{Variant(1.0), Variant("a")},
              {Variant(2.0), Variant("a\r\nb\r\nc\r\nd\r\ne")},
              {Variant(3.0), Variant("a")},
              {Variant(4.0), Variant("a")}});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 85000, "TitleText", "title");
    auto* data = AddColumnsBand(85000, H, true);
    data->SetStretched(true);
    AddMemo("Words", 50000, 85000, 40000, H, "[T.W]")->SetStretched(true);
    ExpectPages({At(1, 0, 0, "title"), At(1, 0, 85000, "1"), At(1, 50000, 85000, "a"), At(2, 0, 0, "2"),
                 At(2, 50000, 0, "a|b|c|d|e"), At(2, Column2, 0, "3"), At(2, Column2 + 50000, 0, "a"),
                 At(2, 0, 20373, "4"), At(2, 50000, 20373, "a")});
}

// Down, a record that does not fit below the column's top goes to the next sheet, not into
// column 2, where it would not fit either: after a title of 60000, a record of 45000 would end at
// 105000. Page 2: records 1 and 2 fill column 1 to 90000, record 3 goes to the top of column 2,
// and the summary prints below the taller column 1, at 90000.
TEST_F(BandColumnsTest, DownARecordTallerThanTheColumnsRoomGoesToTheNextSheet) {
    AddTable("T", {"N"}, {{Variant(1.0)}, {Variant(2.0)}, {Variant(3.0)}});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 60000, "TitleText", "title");
    AddColumnsBand(60000, 45000, false);
    AddBandWithMemo<TKXBandReportSummary>("Summary", 110000, H, "Sum", "sum");
    ExpectPages({At(1, 0, 0, "title"), At(2, 0, 0, "1"), At(2, 0, 45000, "2"), At(2, Column2, 0, "3"),
                 At(2, 0, 90000, "sum")});
}

namespace {

// A group header with KeepTogether over the data band of table T, and a group footer.
void AddKeptGroups(BuildTest& test) {
    auto* group = test.AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    test.AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 30000, H, "GroupEnd", "end [T.G]");
}

// "page left,top n" for the records `first` to `last` down from `top`, one band apart.
void AddDown(std::vector<std::string>& out, int page, int32_t left, int32_t top, int first, int last) {
    for (int n = first; n <= last; ++n, top += H)
        out.push_back(At(page, left, top, std::to_string(n)));
}

} // namespace

// Across, a kept group moved to the next sheet goes on below itself there. Page 1: group A (3
// records) in rows at 10000 and 20000, its end at 30000; group B (6 records) from 40000, its end
// at 80000; group C's header at 90000 opens a kept region and its first record does not fit, so
// the header moves to page 2 at 0; records 10 and 11 form the row at 10000, 12 the next one.
TEST_F(BandColumnsTest, AcrossAKeptGroupGoesOnBelowItselfOnTheNextSheet) {
    AddGroupedTable({{"A", 3}, {"B", 6}, {"C", 3}});
    AddKeptGroups(*this);
    AddColumnsBand(20000, H, true);
    ExpectPages({At(1, 0, 0, "group A"), At(1, 0, 10000, "1"), At(1, Column2, 10000, "2"),
                 At(1, 0, 20000, "3"), At(1, 0, 30000, "end A"), At(1, 0, 40000, "group B"),
                 At(1, 0, 50000, "4"), At(1, Column2, 50000, "5"), At(1, 0, 60000, "6"),
                 At(1, Column2, 60000, "7"), At(1, 0, 70000, "8"), At(1, Column2, 70000, "9"),
                 At(1, 0, 80000, "end B"), At(2, 0, 0, "group C"), At(2, 0, 10000, "10"),
                 At(2, Column2, 10000, "11"), At(2, 0, 20000, "12"), At(2, 0, 30000, "end C")});
}

namespace {

// Across, with a kept group that moves to a sheet with less room: group A (record 1) and the
// kept group B (records 2 to `last`) on table T, records of 10000 whose words stretch (record
// `tall` to the lines of `words`), each with a child of 10000; a page header of 50000 from page
// 2 on. Page 1: group A at 0, record 1 and its child at 10000, end A at 30000; group B at 40000,
// the row of records 2 and 3 at 50000, that of records 4 and 5 at 70000. Moved to page 2 below
// the header, B starts at 50000, 10000 lower than on page 1: the row of records 4 and 5 starts
// at 80000 and no longer fits there.
void AddKeptGroupAcross(BuildTest& test, int last, int tall, const char* words) {
    std::vector<std::vector<Variant>> rows;
    for (int n = 1; n <= last; ++n)
        rows.push_back({Variant(n == 1 ? "A" : "B"), Variant(double(n)), Variant(n == tall ? words : "a")});
    test.AddTable("T", {"G", "N", "W"}, rows);
    test.AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, 50000, "Head", "head")
        ->SetBandFlag(kxflPrintOnFirstPage, false);
    auto* group =
        test.AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 50000, H, "GroupName", "group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    auto* data = test.AddBandWithMemo<TKXBandMasterData>("Data", 60000, H, "N", "[T.N]");
    data->SetDataSetName("T");
    data->Columns = 2;
    data->mmColumnWidth = 95000;
    data->mmColumnGap = 5000;
    data->SetBandFlag(kxflPrintColumnFirst, true);
    data->SetStretched(true);
    data->SetChildBand("Child1");
    test.AddMemo("Words", 50000, 60000, 40000, H, "[T.W]")->SetStretched(true);
    test.AddBandWithMemo<TKXBandChild>("Child1", 70000, H, "ChildText", "ch[T.N]", 5000, 30000);
    test.AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 80000, H, "GroupEnd", "end [T.G]");
}

// The pages of AddKeptGroupAcross up to record 4 on page 2 (at 80000, in band column 1).
std::vector<std::string> KeptGroupAcrossTo4() {
    return {At(1, 0, 0, "group A"), At(1, 0, 10000, "1"), At(1, 50000, 10000, "a"), At(1, 5000, 20000, "ch1"),
            At(1, 0, 30000, "end A"), At(2, 0, 0, "head"), At(2, 0, 50000, "group B"), At(2, 0, 60000, "2"),
            At(2, 50000, 60000, "a"), At(2, 5000, 70000, "ch2"), At(2, Column2, 60000, "3"),
            At(2, Column2 + 50000, 60000, "a"), At(2, Column2 + 5000, 70000, "ch3"), At(2, 0, 80000, "4")};
}

} // namespace

// What of the moved row fits at page 2's foot stays there, a band print at a time; the rest goes
// on at page 3's top, each band column's part from the top. Record 4 has 3 lines (12435): on page
// 1 its child ends at 92435, where record 6 does not fit, and B moves. On page 2 record 4 fits at
// 80000, its child does not. Page 3: child 4 at 50000 in band column 1, record 5 beside it and
// its child at 60000; records 6 and 7 in the row below at 70000, end B at 90000.
TEST_F(BandColumnsTest, AcrossAKeptGroupPastTheNextSheetsFootGoesOnPrintByPrint) {
    AddKeptGroupAcross(*this, 7, 4, "a\r\nb\r\nc");
    std::vector<std::string> expected = KeptGroupAcrossTo4();
    expected.insert(expected.end(),
                    {At(2, 50000, 80000, "a|b|c"), At(3, 0, 0, "head"), At(3, 5000, 50000, "ch4"),
                     At(3, Column2, 50000, "5"), At(3, Column2 + 50000, 50000, "a"),
                     At(3, Column2 + 5000, 60000, "ch5"), At(3, 0, 70000, "6"), At(3, 50000, 70000, "a"),
                     At(3, 5000, 80000, "ch6"), At(3, Column2, 70000, "7"), At(3, Column2 + 50000, 70000, "a"),
                     At(3, Column2 + 5000, 80000, "ch7"), At(3, 0, 90000, "end B")});
    ExpectPages(expected);
}

// A record of band column 2 that goes on from a moved row starts the next sheet's band column 1,
// as a record that breaks there does, and its child follows below it. Record 5 has 6 lines (92
// screen pixels: 24342): on page 1 it ends at 94342 and its child does not fit, so B moves. On
// page 2 record 4 and its child fit at 80000, record 5 does not. Page 3: record 5 at 50000 in
// band column 1, its child at 74342 below it, end B at 84342.
TEST_F(BandColumnsTest, AcrossARecordThatGoesOnFromAMovedRowStartsBandColumnOne) {
    AddKeptGroupAcross(*this, 5, 5, "a\r\nb\r\nc\r\nd\r\ne\r\nf");
    std::vector<std::string> expected = KeptGroupAcrossTo4();
    expected.insert(expected.end(), {At(2, 50000, 80000, "a"), At(2, 5000, 90000, "ch4"), At(3, 0, 0, "head"),
                                     At(3, 0, 50000, "5"), At(3, 50000, 50000, "a|b|c|d|e|f"),
                                     At(3, 5000, 74342, "ch5"), At(3, 0, 84342, "end B")});
    ExpectPages(expected);
}

// Down, a kept group moved to the next sheet lands as its records would print there: its band
// columns, in the order they printed, fill the band columns of the new sheet down from its
// header, and its further records follow them in order. Page 1: group A (3 records) down to
// 40000, its end at 40000; group B's header at 50000 opens a kept region, records 4-7 fill
// column 1 from 60000, 8-11 column 2; record 12 fits in neither, so B moves to page 2: its header
// at 0, records 4-12 fill column 1 from 10000 to 100000 and 13-19 column 2 from 10000; B's end
// would print below column 1 at 100000, past the bottom, so it goes to page 3.
TEST_F(BandColumnsTest, DownAKeptGroupMovedToTheNextSheetFillsItsBandColumnsThereInOrder) {
    AddGroupedTable({{"A", 3}, {"B", 16}});
    AddKeptGroups(*this);
    AddColumnsBand(20000, H, false);
    std::vector<std::string> expected{At(1, 0, 0, "group A")};
    AddDown(expected, 1, 0, 10000, 1, 3);
    expected.insert(expected.end(), {At(1, 0, 40000, "end A"), At(2, 0, 0, "group B")});
    AddDown(expected, 2, 0, 10000, 4, 12);
    AddDown(expected, 2, Column2, 10000, 13, 19);
    expected.push_back(At(3, 0, 0, "end B"));
    ExpectPages(expected);
}

// Down, a record's child band prints below it in its band column, and the row reaches down to
// the child's foot. After a title of 50000, records of 10000 with children of 5000: records 1-3
// fill column 1 (children at 60000, 75000, 90000, the last ending at 95000); record 4 would end
// at 105000 and goes to column 2. The summary goes below the child of record 3, at 95000, not
// below record 3 itself.
TEST_F(BandColumnsTest, DownARowReachesDownToTheChildOfItsRecords) {
    AddTable("T", {"N"}, {{Variant(1.0)}, {Variant(2.0)}, {Variant(3.0)}, {Variant(4.0)}});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 50000, "TitleText", "title");
    AddColumnsBand(50000, H, false)->SetChildBand("Child1");
    AddBandWithMemo<TKXBandChild>("Child1", 60000, 5000, "ChildText", "ch[T.N]", 5000, 30000);
    AddBandWithMemo<TKXBandReportSummary>("Summary", 65000, 5000, "Sum", "sum");
    ExpectPages({At(1, 0, 0, "title"), At(1, 0, 50000, "1"), At(1, 5000, 60000, "ch1"), At(1, 0, 65000, "2"),
                 At(1, 5000, 75000, "ch2"), At(1, 0, 80000, "3"), At(1, 5000, 90000, "ch3"),
                 At(1, Column2, 50000, "4"), At(1, Column2 + 5000, 60000, "ch4"), At(1, 0, 95000, "sum")});
}

// Two band columns in each of two page columns (101600 wide, no gap): band column 2 lies 50000
// right of its page column's left, in page column 2 at 151600. Records of 10000, ten to a column
// (a page footer of 1600 leaves 100000). Across, records 1-20 fill page column 1 in rows, 21-24
// go on in rows from the top of page column 2, and the summary follows below them there. Down,
// records 1-10 and 11-20 fill the band columns of page column 1, 21-30 and 31-40 those of page
// column 2; 41 starts sheet 2 at its left. The page footer prints at the sheet's left.
static void AddInPageColumns(BuildTest& test, bool across) {
    const int count = across ? 24 : 42;
    std::vector<std::vector<Variant>> rows;
    for (int n = 1; n <= count; ++n)
        rows.push_back({Variant(double(n))});
    test.AddTable("T", {"N"}, rows);
    test.Page->SetColumnCount(2);
    test.Page->ColumnGap = 0;
    auto* data = test.AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "N", "[T.N]", 0, 20000);
    data->SetDataSetName("T");
    data->Columns = 2;
    data->mmColumnWidth = 48000;
    data->mmColumnGap = 2000;
    data->SetBandFlag(kxflPrintColumnFirst, across);
    test.AddBandWithMemo<TKXBandReportSummary>("Summary", 10000, H, "Sum", "sum", 0, 20000);
    test.AddBandWithMemo<TKXBandPageFooter>("Footer", 20000, 1600, "Foot", "foot", 0, 20000);
}

TEST_F(BandColumnsTest, AcrossBandColumnsGoOnInTheNextPageColumn) {
    constexpr int32_t PageColumn2 = 101600, Band2 = 50000;
    AddInPageColumns(*this, true);
    std::vector<std::string> expected;
    for (int n = 1; n <= 24; ++n) {
        const int column = n <= 20 ? 0 : 1, index = n <= 20 ? n - 1 : n - 21;
        expected.push_back(At(1, column * PageColumn2 + index % 2 * Band2, index / 2 * H, std::to_string(n)));
    }
    expected.insert(expected.end(), {At(1, PageColumn2, 2 * H, "sum"), At(1, 0, 100000, "foot")});
    ExpectPages(expected);
}

TEST_F(BandColumnsTest, DownBandColumnsGoOnInTheNextPageColumn) {
    constexpr int32_t PageColumn2 = 101600, Band2 = 50000;
    AddInPageColumns(*this, false);
    std::vector<std::string> expected;
    AddDown(expected, 1, 0, 0, 1, 10);
    AddDown(expected, 1, Band2, 0, 11, 20);
    AddDown(expected, 1, PageColumn2, 0, 21, 30);
    AddDown(expected, 1, PageColumn2 + Band2, 0, 31, 40);
    expected.push_back(At(1, 0, 100000, "foot"));
    AddDown(expected, 2, 0, 0, 41, 42);
    expected.insert(expected.end(), {At(2, 0, 2 * H, "sum"), At(2, 0, 100000, "foot")});
    ExpectPages(expected);
}

// Down with AllowSplit, a record that does not fit in the last band column splits there: its
// first part prints in column 2 down to the bottom, the rest goes on at the top of the next
// sheet in column 1. After a title of 50000, records of 20000 (memos 20000 high): 1 and 2 fill
// column 1 to 90000; 3 and 4 go to column 2 from 50000; record 5 at 90000 splits there, its
// line within the 11600 left in column 2; its second part on sheet 2 holds nothing to print and
// takes no room, so record 6 follows at 0 in column 1.
TEST_F(BandColumnsTest, DownASplitRecordStartsInTheColumnItReached) {
    AddTable("T", {"N"},
             {{Variant(1.0)}, {Variant(2.0)}, {Variant(3.0)}, {Variant(4.0)}, {Variant(5.0)}, {Variant(6.0)}});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 50000, "TitleText", "title");
    AddColumnsBand(50000, 20000, false)->SetBandFlag(kxflAllowSplit, true);
    ExpectPages({At(1, 0, 0, "title"), At(1, 0, 50000, "1"), At(1, 0, 70000, "2"), At(1, Column2, 50000, "3"),
                 At(1, Column2, 70000, "4"), At(1, Column2, 90000, "5"), At(2, 0, 0, "6")});
}

// Down, a kept group header after a band of columns opens its region where it prints, below the
// taller column, so the region moves to the next sheet's top. Records of 20000 under group
// headers of 10000: group A's header at 0, records 1-4 down column 1 to 90000, record 5 at the
// top of column 2; B's header prints below column 1 at 90000 and its record 6 does not fit
// below it, so B moves to sheet 2: its header at 0, records 6 and 7 from 10000.
TEST_F(BandColumnsTest, DownAKeptGroupAfterTheColumnsMovesFromBelowTheTallerColumn) {
    AddGroupedTable({{"A", 5}, {"B", 2}});
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "group [T.G]");
    group->SetPrintCondition("[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    AddColumnsBand(10000, 20000, false);
    ExpectPages({At(1, 0, 0, "group A"), At(1, 0, 10000, "1"), At(1, 0, 30000, "2"), At(1, 0, 50000, "3"),
                 At(1, 0, 70000, "4"), At(1, Column2, 10000, "5"), At(2, 0, 0, "group B"), At(2, 0, 10000, "6"),
                 At(2, 0, 30000, "7")});
}

// Down, a record's child band that does not fit at the foot of band column 1 goes to the top of
// band column 2, and the records after it follow it there; only from the last column does the
// run go on on the next sheet. After a title of 50000, records of 10000 with children of 8000:
// records 1-3 with their children fill column 1 from 50000 (record 3 at 86000, ending at 96000);
// child 3 would end at 104000, so it starts column 2 at 50000, record 4 follows at 58000, record
// 5 at 76000 and its child at 86000; record 6 would end at 104000 in the last column and starts
// sheet 2, its child below it and the summary below the child.
TEST_F(BandColumnsTest, DownAChildThatDoesNotFitGoesToTheNextColumn) {
    AddTable("T", {"N"}, {{Variant(1.0)}, {Variant(2.0)}, {Variant(3.0)}, {Variant(4.0)}, {Variant(5.0)},
                          {Variant(6.0)}});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 50000, "TitleText", "title");
    AddColumnsBand(50000, H, false)->SetChildBand("Child1");
    AddBandWithMemo<TKXBandChild>("Child1", 60000, 8000, "ChildText", "ch[T.N]", 5000, 30000);
    AddBandWithMemo<TKXBandReportSummary>("Summary", 68000, 5000, "Sum", "sum");
    ExpectPages({At(1, 0, 0, "title"), At(1, 0, 50000, "1"), At(1, 5000, 60000, "ch1"), At(1, 0, 68000, "2"),
                 At(1, 5000, 78000, "ch2"), At(1, 0, 86000, "3"), At(1, Column2 + 5000, 50000, "ch3"),
                 At(1, Column2, 58000, "4"), At(1, Column2 + 5000, 68000, "ch4"), At(1, Column2, 76000, "5"),
                 At(1, Column2 + 5000, 86000, "ch5"), At(2, 0, 0, "6"), At(2, 5000, 10000, "ch6"),
                 At(2, 0, 18000, "sum")});
}

// Down with AllowSplit, a record split at the foot of band column 1 goes on at the top of band
// column 2, and the records after it follow its rest there. The record band stretches with a
// memo of one line per text line (n lines: n x 3969 + 529). After a title of 50000, record 1
// (one line) at 50000; record 2 (16 lines, 64033) fits neither below it nor at the top of
// column 2, so it splits at 60000: the 10 lines that fit in the 41600 left (10 x 3969 + 529 =
// 40219) there, the other 6 at 50000 in column 2, where the rest is 94 screen pixels high (6
// lines of 15 and 4 more: 24871), and records 3 and 4 below it at 74871 and 84871.
TEST_F(BandColumnsTest, DownARecordSplitInColumnOneGoesOnInColumnTwo) {
    const std::string lines = NumberedLines(16).first;
    AddTable("T", {"N", "W"},
             {{Variant(1.0), Variant("a")}, {Variant(2.0), Variant(lines)}, {Variant(3.0), Variant("a")},
              {Variant(4.0), Variant("a")}});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 50000, "TitleText", "title");
    auto* data = AddColumnsBand(50000, H, false);
    data->SetStretched(true);
    data->SetBandFlag(kxflAllowSplit, true);
    AddMemo("Words", 50000, 50000, 40000, H, "[T.W]")->SetStretched(true);
    ExpectPages({At(1, 0, 0, "title"), At(1, 0, 50000, "1"), At(1, 50000, 50000, "a"), At(1, 0, 60000, "2"),
                 At(1, 50000, 60000, "L1|L2|L3|L4|L5|L6|L7|L8|L9|L10"),
                 At(1, Column2 + 50000, 50000, "L11|L12|L13|L14|L15|L16"), At(1, Column2, 74871, "3"),
                 At(1, Column2 + 50000, 74871, "a"), At(1, Column2, 84871, "4"), At(1, Column2 + 50000, 84871, "a")});
}

// Down with KeepChild, a record and its child that do not fit together at the foot of band
// column 1 go on at the top of band column 2, also when the record alone would not fit where it
// stood either; only from the last column do they go to the next sheet. After a title of 57600,
// records of 10000 with children of 8000: records 1 and 2 with their children fill column 1 to
// 93600; record 3 and its child go to column 2 at 57600, record 4 follows at 75600; record 5 and
// its child would end at 111600 in the last column and start sheet 2, record 6 below them.
TEST_F(BandColumnsTest, DownAKeptChildGoesWithItsRecordToTheNextColumn) {
    AddTable(
        "T", {"N"},
        {{Variant(1.0)}, {Variant(2.0)}, {Variant(3.0)}, {Variant(4.0)}, {Variant(5.0)}, {Variant(6.0)}});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 57600, "TitleText", "title");
    auto* data = AddColumnsBand(57600, H, false);
    data->SetChildBand("Child1");
    data->SetFlag3(kxfl3KeepChild, true);
    AddBandWithMemo<TKXBandChild>("Child1", 67600, 8000, "ChildText", "ch[T.N]", 5000, 30000);
    ExpectPages({At(1, 0, 0, "title"), At(1, 0, 57600, "1"), At(1, 5000, 67600, "ch1"), At(1, 0, 75600, "2"),
                 At(1, 5000, 85600, "ch2"), At(1, Column2, 57600, "3"), At(1, Column2 + 5000, 67600, "ch3"),
                 At(1, Column2, 75600, "4"), At(1, Column2 + 5000, 85600, "ch4"), At(2, 0, 0, "5"),
                 At(2, 5000, 10000, "ch5"), At(2, 0, 18000, "6"), At(2, 5000, 28000, "ch6")});
}

// Down with KeepChild and AllowSplit, a record that with its child is taller than a page is kept
// with it nowhere: it splits where it stands rather than move to the next sheet and leave band
// column 2 empty. After a title of 50000, record 1 (one line) and its child of 8000 end at 68000;
// record 2 (30 lines) splits there: 8 lines (32281) in column 1, 13 more at the top of column 2
// at 50000 (195 screen pixels of lines in its 51600), the last 9 on sheet 2 at 0 (139 pixels:
// 36777), its child below them and record 3 with its child after that.
TEST_F(BandColumnsTest, DownAKeptRecordTallerThanAPageSplitsWhereItStands) {
    std::string lines, first, second, rest;
    for (int i = 1; i <= 30; ++i) {
        const std::string line = "L" + std::to_string(i);
        lines += (i > 1 ? "\r\n" : "") + line;
        std::string& part = i <= 8 ? first : i <= 21 ? second : rest;
        part += (part.empty() ? "" : "|") + line;
    }
    AddTable("T", {"N", "W"},
             {{Variant(1.0), Variant("a")}, {Variant(2.0), Variant(lines)}, {Variant(3.0), Variant("a")}});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 50000, "TitleText", "title");
    auto* data = AddColumnsBand(50000, H, false);
    data->SetStretched(true);
    data->SetBandFlag(kxflAllowSplit, true);
    data->SetChildBand("Child1");
    data->SetFlag3(kxfl3KeepChild, true);
    AddMemo("Words", 50000, 50000, 40000, H, "[T.W]")->SetStretched(true);
    AddBandWithMemo<TKXBandChild>("Child1", 60000, 8000, "ChildText", "ch[T.N]", 5000, 30000);
    ExpectPages({At(1, 0, 0, "title"), At(1, 0, 50000, "1"), At(1, 50000, 50000, "a"),
                 At(1, 5000, 60000, "ch1"), At(1, 0, 68000, "2"), At(1, 50000, 68000, first),
                 At(1, Column2 + 50000, 50000, second), At(2, 50000, 0, rest), At(2, 5000, 36777, "ch2"),
                 At(2, 0, 44777, "3"), At(2, 50000, 44777, "a"), At(2, 5000, 54777, "ch3")});
}

namespace {

// Lines "L<first>" to "L<last>" joined by `separator`.
std::string Lines(int first, int last, const std::string& separator) {
    std::string lines;
    for (int i = first; i <= last; ++i)
        lines += (i > first ? separator : "") + "L" + std::to_string(i);
    return lines;
}

} // namespace

// Down with KeepChild and AllowSplit, a record that with its child fits no band column of a new
// page, below the header that page prints again (ReprintOnNewPage, 10000), splits where it
// stands: moved to the next sheet it would leave band column 2 empty and still part from its
// child there. A stretched memo of n lines is 15 n + 2 screen pixels high, a rest of n lines
// 15 n + 4. The header (a group header or a data header) at 0; record 1 (one line) and its child
// of 8000 end at 28000; record 2 (23 lines, 347 pixels: 91810) with its child (99810) fits a
// whole page but not the 91600 below the header, nor alone at the top of column 2 (10000): it
// splits at 28000, 18 lines (272 pixels: 71967) in column 1, the other 5 at 10000 in column 2
// (79 pixels: 20902), its child below them at 30902 and record 3 with its child after that.
TEST_F(BandColumnsTest, DownAKeptRecordThatFitsNoColumnBelowTheReprintedHeaderSplitsWhereItStands) {
    for (const bool group : {true, false}) {
        SCOPED_TRACE(group ? "group header" : "data header");
        if (!group) {
            StartAfresh();
        }
        AddTable("T", {"G", "N", "W"},
                 {{Variant("A"), Variant(1.0), Variant("a")},
                  {Variant("A"), Variant(2.0), Variant(Lines(1, 23, "\r\n"))},
                  {Variant("A"), Variant(3.0), Variant("a")}});
        TKXBand* header = nullptr;
        if (group) {
            auto* groupHeader = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "Head", "head");
            groupHeader->SetPrintCondition("[T.G]");
            header = groupHeader;
        } else {
            header = AddBandWithMemo<TKXBandHeader>("Header1", 0, H, "Head", "head");
        }
        header->SetBandFlag(kxflReprintOnNewPage, true);
        auto* data = AddColumnsBand(H, H, false);
        data->SetStretched(true);
        data->SetBandFlag(kxflAllowSplit, true);
        data->SetChildBand("Child1");
        data->SetFlag3(kxfl3KeepChild, true);
        AddMemo("Words", 50000, H, 40000, H, "[T.W]")->SetStretched(true);
        AddBandWithMemo<TKXBandChild>("Child1", 2 * H, 8000, "ChildText", "ch[T.N]", 5000, 30000);
        ExpectPages({At(1, 0, 0, "head"), At(1, 0, 10000, "1"), At(1, 50000, 10000, "a"),
                     At(1, 5000, 20000, "ch1"), At(1, 0, 28000, "2"), At(1, 50000, 28000, Lines(1, 18, "|")),
                     At(1, Column2 + 50000, 10000, Lines(19, 23, "|")), At(1, Column2 + 5000, 30902, "ch2"),
                     At(1, Column2, 38902, "3"), At(1, Column2 + 50000, 38902, "a"),
                     At(1, Column2 + 5000, 48902, "ch3")});
    }
}

// Down, a record's child that goes to the next sheet from the last band column leads band column
// 1 there; band column 2 still starts at the sheet's top, beside it. With KeepChild (a memo of n
// lines is 15 n + 2 screen pixels high): record 1 (one line) and its child end at 18000; record 2
// (25 lines, 377 pixels: 99748) with its child is taller than a page, so it goes alone to the top
// of column 2, where its child no longer fits below it: the child starts sheet 2. Record 3 (22
// lines, 332 pixels: 87842) with its child (95842) does not fit below that child in column 1 (at
// 8000) but does at the top of column 2, at 0.
TEST_F(BandColumnsTest, DownAChildMovedToTheNextSheetLeavesBandColumn2FromItsTop) {
    AddTable("T", {"N", "W"},
             {{Variant(1.0), Variant("a")},
              {Variant(2.0), Variant(Lines(1, 25, "\r\n"))},
              {Variant(3.0), Variant(Lines(1, 22, "\r\n"))}});
    auto* data = AddColumnsBand(0, H, false);
    data->SetStretched(true);
    data->SetBandFlag(kxflAllowSplit, true);
    data->SetChildBand("Child1");
    data->SetFlag3(kxfl3KeepChild, true);
    AddMemo("Words", 50000, 0, 40000, H, "[T.W]")->SetStretched(true);
    AddBandWithMemo<TKXBandChild>("Child1", H, 8000, "ChildText", "ch[T.N]", 5000, 30000);
    ExpectPages({At(1, 0, 0, "1"), At(1, 50000, 0, "a"), At(1, 5000, 10000, "ch1"), At(1, Column2, 0, "2"),
                 At(1, Column2 + 50000, 0, Lines(1, 25, "|")), At(2, 5000, 0, "ch2"), At(2, Column2, 0, "3"),
                 At(2, Column2 + 50000, 0, Lines(1, 22, "|")), At(2, Column2 + 5000, 87842, "ch3")});
}

// Down with KeepChild, a stretched record keeps its child by its stretched height. After a
// title of 50000, record 1 (one line) and its child of 8000 end at 68000; record 2 (7 lines,
// 28310) would end at 96310, within the page, but its child at 104310, so both go to the top of
// column 2; record 3 below them would end at 104310 in the last column and goes to sheet 2 with
// its child.
TEST_F(BandColumnsTest, DownAStretchedRecordKeepsItsChildByItsStretchedHeight) {
    AddTable("T", {"N", "W"},
             {{Variant(1.0), Variant("a")},
              {Variant(2.0), Variant("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng")},
              {Variant(3.0), Variant("a")}});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 50000, "TitleText", "title");
    auto* data = AddColumnsBand(50000, H, false);
    data->SetStretched(true);
    data->SetChildBand("Child1");
    data->SetFlag3(kxfl3KeepChild, true);
    AddMemo("Words", 50000, 50000, 40000, H, "[T.W]")->SetStretched(true);
    AddBandWithMemo<TKXBandChild>("Child1", 60000, 8000, "ChildText", "ch[T.N]", 5000, 30000);
    ExpectPages({At(1, 0, 0, "title"), At(1, 0, 50000, "1"), At(1, 50000, 50000, "a"),
                 At(1, 5000, 60000, "ch1"), At(1, Column2, 50000, "2"),
                 At(1, Column2 + 50000, 50000, "a|b|c|d|e|f|g"), At(1, Column2 + 5000, 78310, "ch2"),
                 At(2, 0, 0, "3"), At(2, 50000, 0, "a"), At(2, 5000, 10000, "ch3")});
}

// Down, a kept group moved to the next sheet with its records in band column 1 leaves band
// column 2 free beside them: a stretched record that fits in neither column below the region
// goes to the top of column 2 there. Group A's header at 0 and record 1 at 10000; B's header at
// 20000 opens a kept region, records 2-4 (5 lines, 20373 each) fill column 1 from 30000 to
// 91119; record 5 (20 lines, 79904) fits neither below them nor at the top of column 2 (30000),
// so B moves to sheet 2: its header at 0, records 2-4 from 10000 to 71119, record 5 at the top
// of column 2 at 10000, and B's end below the taller column 2, at 89904.
TEST_F(BandColumnsTest, DownAMovedKeptGroupLeavesTheNextColumnFreeBesideIt) {
    const std::string five = "a\r\nb\r\nc\r\nd\r\ne", twenty = NumberedLines(20).first;
    AddTable("T", {"G", "N", "W"},
             {{Variant("A"), Variant(1.0), Variant("a")},
              {Variant("B"), Variant(2.0), Variant(five)},
              {Variant("B"), Variant(3.0), Variant(five)},
              {Variant("B"), Variant(4.0), Variant(five)},
              {Variant("B"), Variant(5.0), Variant(twenty)}});
    AddKeptGroups(*this);
    auto* data = AddColumnsBand(20000, H, false);
    data->SetStretched(true);
    AddMemo("Words", 50000, 20000, 40000, H, "[T.W]")->SetStretched(true);
    std::string lines = "L1";
    for (int i = 2; i <= 20; ++i)
        lines += "|L" + std::to_string(i);
    ExpectPages({At(1, 0, 0, "group A"), At(1, 0, 10000, "1"), At(1, 50000, 10000, "a"),
                 At(1, 0, 20000, "end A"), At(2, 0, 0, "group B"), At(2, 0, 10000, "2"),
                 At(2, 50000, 10000, "a|b|c|d|e"), At(2, 0, 30373, "3"), At(2, 50000, 30373, "a|b|c|d|e"),
                 At(2, 0, 50746, "4"), At(2, 50000, 50746, "a|b|c|d|e"), At(2, Column2, 10000, "5"),
                 At(2, Column2 + 50000, 10000, lines), At(2, 0, 89904, "end B")});
}

// Down, a kept group that moves to a sheet with less room fills its band columns there as a run
// not kept together would: the records that no longer fit at the foot of band column 1 go on at
// the top of band column 2, beside them, not on the next sheet. A page header of 25000 from page
// 2 on, group footers of 1600, record 9 stretched to 18 lines (272 pixels: 71967). Page 1: group
// A at 0, record 1 at 10000, end A at 20000; group B at 21600 opens a kept region, records 2-8
// fill column 1 from 31600 to 101600; record 9 fits neither below them nor at the top of column
// 2, so B moves to page 2: its header at 25000, records 2-7 from 35000 to 95000, record 8 at the
// top of column 2 at 35000. Record 9 does not fit below it in the last column and starts page 3
// below the header, end B below it at 96967.
TEST_F(BandColumnsTest, DownAMovedKeptGroupGoesOnInBandColumn2OfTheSheetItMovesTo) {
    const auto [eighteen, lines] = NumberedLines(18);
    std::vector<std::vector<Variant>> rows;
    for (int n = 1; n <= 9; ++n)
        rows.push_back({Variant(n == 1 ? "A" : "B"), Variant(double(n)), Variant(n == 9 ? eighteen : "a")});
    AddTable("T", {"G", "N", "W"}, rows);
    AddKeptGroupOfStretchedRowsBelowAPageHeader(1600);
    std::vector<std::string> expected{At(1, 0, 0, "group A"), At(1, 0, 10000, "1"), At(1, 50000, 10000, "a"),
                                      At(1, 0, 20000, "end A"), At(2, 0, 0, "head"), At(2, 0, 25000, "group B")};
    for (int n = 2; n <= 8; ++n) {
        const int32_t left = n <= 7 ? 0 : Column2, top = n <= 7 ? 35000 + (n - 2) * H : 35000;
        expected.insert(expected.end(), {At(2, left, top, std::to_string(n)), At(2, left + 50000, top, "a")});
    }
    expected.insert(expected.end(), {At(3, 0, 0, "head"), At(3, 0, 25000, "9"), At(3, 50000, 25000, lines),
                                     At(3, 0, 96967, "end B")});
    ExpectPages(expected);
}

// Down, a kept group that a record's NewPageCondition moves to the next sheet holds the run of its
// records in band column 1 there: the record that asked for the sheet goes on in band column 2
// beside them when it does not fit below them, not on a further sheet. A page header of 25000
// from page 2 on, record 5 stretched to 12 lines (182 pixels: 48154) and asking for a new page.
// Page 1: group A at 0, record 1 at 10000, end A at 20000; group B at 30000 opens a kept region,
// records 2-4 at 40000 to 70000. Before record 5 the sheet ends and B moves to page 2: its header
// at 25000, records 2-4 from 35000 to 65000; record 5 does not fit below them (113154 is past
// 101600) and prints at the top of band column 2, at 35000; end B below the taller column 2, at
// 83154.
TEST_F(BandColumnsTest, DownAKeptGroupMovedByTheRecordsConditionGoesOnInBandColumn2) {
    const auto [twelve, lines] = NumberedLines(12);
    std::vector<std::vector<Variant>> rows;
    for (int n = 1; n <= 5; ++n)
        rows.push_back({Variant(n == 1 ? "A" : "B"), Variant(double(n)), Variant(n == 5 ? twelve : "a"),
                        Variant(n == 5 ? 1.0 : 0.0)});
    AddTable("T", {"G", "N", "W", "P"}, rows);
    AddKeptGroupOfStretchedRowsBelowAPageHeader(H)->SetNewPageCondition("[T.P] = 1");
    std::vector<std::string> expected{At(1, 0, 0, "group A"), At(1, 0, 10000, "1"), At(1, 50000, 10000, "a"),
                                      At(1, 0, 20000, "end A"), At(2, 0, 0, "head"), At(2, 0, 25000, "group B")};
    for (int n = 2; n <= 4; ++n)
        expected.insert(expected.end(), {At(2, 0, 35000 + (n - 2) * H, std::to_string(n)),
                                         At(2, 50000, 35000 + (n - 2) * H, "a")});
    expected.insert(expected.end(), {At(2, Column2, 35000, "5"), At(2, Column2 + 50000, 35000, lines),
                                     At(2, 0, 83154, "end B")});
    ExpectPages(expected);
}

// Down, a kept group whose run reached band column 2 lands on the sheet a record's
// NewPageCondition asks for as its records would print there, and the record goes on below
// them in order, not below band column 1's first record. Page 1: the title (30000), group A at
// 30000, record 1 at 40000, end A at 50000; group B at 60000 opens a kept region, record 2 at
// 70000, record 3 (6 lines, 92 screen pixels: 24342) does not fit below it and goes to the top of band column 2 at
// 70000. Record 4 asks for a new page: B moves to page 2, its header at 0, records 2 and 3 at
// 10000 and 20000 in band column 1, record 4 below them at 44342, end B at 54342.
TEST_F(BandColumnsTest, DownAKeptGroupInBandColumn2MovedByTheRecordsConditionGoesOnInOrder) {
    const auto [six, lines] = NumberedLines(6);
    AddTable("T", {"G", "N", "W", "P"},
             {{Variant("A"), Variant(1.0), Variant("a"), Variant(0.0)},
              {Variant("B"), Variant(2.0), Variant("a"), Variant(0.0)},
              {Variant("B"), Variant(3.0), Variant(six), Variant(0.0)},
              {Variant("B"), Variant(4.0), Variant("a"), Variant(1.0)}});
    AddKeptGroupOfStretchedRowsBelowATitle(30000)->SetNewPageCondition("[T.P] = 1");
    ExpectPages({At(1, 0, 0, "title"), At(1, 0, 30000, "group A"), At(1, 0, 40000, "1"), At(1, 50000, 40000, "a"),
                 At(1, 0, 50000, "end A"), At(2, 0, 0, "group B"), At(2, 0, 10000, "2"), At(2, 50000, 10000, "a"),
                 At(2, 0, 20000, "3"), At(2, 50000, 20000, lines), At(2, 0, 44342, "4"),
                 At(2, 50000, 44342, "a"), At(2, 0, 54342, "end B")});
}

// Down, a record's child band that breaks in band column 2 of a kept group moves with the group
// and prints below its record where the group lands, not below band column 1. Records with
// children of 8000; page 1: the title (22000), group A at 22000, record 1 at 32000 and its child
// at 42000, end A at 50000; group B at 60000 opens a kept region, record 2 (5 lines, 20373) at
// 70000 and its child at 90373; record 3 goes to the top of band column 2 at 70000, its child at
// 80000, record 4 at 88000; child 4 would end at 106000. B moves to page 2: its header at 0,
// record 2 at 10000 and child 2 at 30373, record 3 at 38373 and child 3 at 48373, record 4 at
// 56373 and child 4 below it at 66373, end B at 74373.
TEST_F(BandColumnsTest, DownAChildBreakingInBandColumn2OfAKeptGroupStaysBelowItsRecord) {
    AddGroupBWithATallFirstRecord(4);
    AddKeptGroupOfStretchedRowsBelowATitle(22000)->SetChildBand("Child1");
    AddBandWithMemo<TKXBandChild>("Child1", 22000 + 2 * H, 8000, "ChildText", "ch[T.N]", 5000, 30000);
    ExpectPages({At(1, 0, 0, "title"), At(1, 0, 22000, "group A"), At(1, 0, 32000, "1"), At(1, 50000, 32000, "a"),
                 At(1, 5000, 42000, "ch1"), At(1, 0, 50000, "end A"), At(2, 0, 0, "group B"),
                 At(2, 0, 10000, "2"), At(2, 50000, 10000, "a|b|c|d|e"), At(2, 5000, 30373, "ch2"),
                 At(2, 0, 38373, "3"), At(2, 50000, 38373, "a"), At(2, 5000, 48373, "ch3"), At(2, 0, 56373, "4"),
                 At(2, 50000, 56373, "a"), At(2, 5000, 66373, "ch4"), At(2, 0, 74373, "end B")});
}

// Down, a kept group whose run reached band column 2 and that lands on a sheet with less room
// takes a record kept with its child (KeepChild) to the top of band column 2 with the child, when
// the record fits at the foot of band column 1 and the child does not. Records with children of
// 8000, a page header of 30000 from page 2 on. Page 1: the title (12000), group A at 12000, record
// 1 at 22000 and its child at 32000, end A at 40000; group B at 50000 opens a kept region, record
// 2 (5 lines, 20373) at 60000 and its child at 80373; record 3 and its child do not fit below
// them and go to the top of band column 2 at 60000, record 4 follows at 78000; record 5 fits in
// neither, so B moves to page 2: its header at 30000, record 2 at 40000, its child at 60373,
// record 3 at 68373 and its child at 78373. Record 4 would fit at 86373, its child not: both
// start band column 2 at 40000, record 5 and its child follow at 58000; end B below the taller
// band column 1, at 86373.
TEST_F(BandColumnsTest, DownAKeptGroupLandingWithLessRoomTakesARecordKeptWithItsChildToBandColumn2) {
    AddGroupBWithATallFirstRecord(5);
    auto* data = AddKeptGroupOfStretchedRowsBelowATitle(12000);
    // Designed below the other bands: its place on the page does not depend on it.
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 100000, 30000, "Head", "head")
        ->SetBandFlag(kxflPrintOnFirstPage, false);
    data->SetChildBand("Child1");
    data->SetFlag3(kxfl3KeepChild, true);
    AddBandWithMemo<TKXBandChild>("Child1", 12000 + 2 * H, 8000, "ChildText", "ch[T.N]", 5000, 30000);
    ExpectPages({At(1, 0, 0, "title"), At(1, 0, 12000, "group A"), At(1, 0, 22000, "1"), At(1, 50000, 22000, "a"),
                 At(1, 5000, 32000, "ch1"), At(1, 0, 40000, "end A"), At(2, 0, 0, "head"),
                 At(2, 0, 30000, "group B"), At(2, 0, 40000, "2"), At(2, 50000, 40000, "a|b|c|d|e"),
                 At(2, 5000, 60373, "ch2"), At(2, 0, 68373, "3"), At(2, 50000, 68373, "a"),
                 At(2, 5000, 78373, "ch3"), At(2, Column2, 40000, "4"), At(2, Column2 + 50000, 40000, "a"),
                 At(2, Column2 + 5000, 50000, "ch4"), At(2, Column2, 58000, "5"),
                 At(2, Column2 + 50000, 58000, "a"), At(2, Column2 + 5000, 68000, "ch5"),
                 At(2, 0, 86373, "end B")});
}

// Down, a kept group whose header prints again at the top of band column 2 (ReprintOnNewColumn)
// lands as its records would print there, below its header printed again in band column 2.
// Page 1: the title (50000), group A at 50000, record 1 at 60000, end A at 70000; group B at
// 80000 opens a kept region, record 2 at 90000; record 3 goes to band column 2 at 90000, below
// B's header printed again there at 80000; record 4 fits in neither, so B moves to page 2: its
// header at 0 in both band columns, records 2 and 3 at 10000 and 20000 in band column 1, records
// 4-10 below them to 100000, records 11 and 12 in band column 2 at 10000 and 20000, below the
// header; end B below band column 1 at 100000 does not fit and goes to page 3.
TEST_F(BandColumnsTest, DownAKeptGroupWithItsHeaderInBandColumn2FillsItsBandColumnsInOrder) {
    std::vector<std::vector<Variant>> rows;
    for (int n = 1; n <= 12; ++n)
        rows.push_back({Variant(n == 1 ? "A" : "B"), Variant(double(n)), Variant("a")});
    AddTable("T", {"G", "N", "W"}, rows);
    AddKeptGroupOfStretchedRowsBelowATitle(50000, true);
    std::vector<std::string> expected{At(1, 0, 0, "title"),        At(1, 0, 50000, "group A"),
                                      At(1, 0, 60000, "1"),          At(1, 50000, 60000, "a"),
                                      At(1, 0, 70000, "end A"),      At(2, 0, 0, "group B"),
                                      At(2, 0, 10000, "2"),          At(2, 50000, 10000, "a"),
                                      At(2, Column2, 0, "group B")};
    for (int n = 3; n <= 12; ++n) {
        const int32_t left = n <= 10 ? 0 : Column2, top = n <= 10 ? n * H - 10000 : (n - 10) * H;
        expected.insert(expected.end(), {At(2, left, top, std::to_string(n)), At(2, left + 50000, top, "a")});
    }
    expected.push_back(At(3, 0, 0, "end B"));
    ExpectPages(expected);
}

// Across, blank rows (AutoAppendBlank) after the last record fill the rows down to the footer's
// reserve: a copy beside the last one goes at its row's top, and only a new row needs the room
// below the row. After a title of 50000, records 1 and 2 form the row at 50000, record 3 and a
// blank the row at 60000, blanks fill the rows at 70000 and 80000 (the last ending at 90000
// leaves the 10000 the footer needs), and the footer prints at 90000.
TEST_F(BandColumnsTest, AcrossBlankRowsFillTheRowsDownToTheFooter) {
    AddTable("T", {"N"}, {{Variant(1.0)}, {Variant(2.0)}, {Variant(3.0)}});
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 50000, "TitleText", "title");
    AddColumnsBand(50000, H, true)->SetBandFlag(kxflAutoAppendBlank, true);
    AddBandWithMemo<TKXBandFooter>("Footer", 60000, H, "End", "end");
    ExpectPages({At(1, 0, 0, "title"), At(1, 0, 50000, "1"), At(1, Column2, 50000, "2"), At(1, 0, 60000, "3"),
                 At(1, Column2, 60000, ""), At(1, 0, 70000, ""), At(1, Column2, 70000, ""),
                 At(1, 0, 80000, ""), At(1, Column2, 80000, ""), At(1, 0, 90000, "end")});
}

// With LinesPerPage, the blank rows at a group change stop where a copy no longer leaves the
// footer its room, as without it: a copy that did not fit broke the page with the blank rows'
// state still on, printing the group's header again without data ("group "). After a title of
// 60000, group A's header at 60000; LinesPerPage 5.
// - across (10 copies a page): record 1 and a blank form the row at 70000, blanks the row at
//   80000; a row at 90000 would leave the footer 1600, so A's end prints at 90000. Group B
//   starts page 2: record 2 at 10000 and 9 blanks fill the rows down to 50000, B's end at 60000.
// - down (5 a band column): records 1-3 fill column 1 down to 100000, record 4 and a blank
//   take column 2 at 70000 and 80000; a blank at 90000 would leave the footer 1600. A's end
//   does not fit below column 1 and goes to page 2, below A's header printed again. Group B
//   follows at 20000: record 5 and 4 blanks down to 70000 in column 1, 5 blanks in column 2,
//   B's end at 80000.
TEST_F(BandColumnsTest, BlankRowsWithLinesPerPageStopAboveTheFooter) {
    for (const bool across : {true, false}) {
        SCOPED_TRACE(across ? "across" : "down");
        if (!across) {
            StartAfresh();
        }
        AddGroupedTable({{"A", across ? 1 : 4}, {"B", 1}});
        AddBandWithMemo<TKXBandReportTitle>("Title", 0, 60000, "TitleText", "title");
        auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 60000, H, "GroupName", "group [T.G]");
        group->SetPrintCondition("[T.G]");
        group->SetBandFlag(kxflReprintOnNewPage, true);
        auto* data = AddColumnsBand(70000, H, across);
        data->SetBandFlag(kxflAutoAppendBlank, true);
        data->LinesPerPage = 5;
        AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 80000, H, "GroupEnd", "end [T.G]");
        std::vector<std::string> expected{At(1, 0, 0, "title"), At(1, 0, 60000, "group A")};
        if (across) {
            expected.insert(expected.end(), {At(1, 0, 70000, "1"), At(1, Column2, 70000, ""), At(1, 0, 80000, ""),
                                             At(1, Column2, 80000, ""), At(1, 0, 90000, "end A"),
                                             At(2, 0, 0, "group B"), At(2, 0, H, "2"), At(2, Column2, H, "")});
            for (int32_t y = 2 * H; y <= 5 * H; y += H)
                expected.insert(expected.end(), {At(2, 0, y, ""), At(2, Column2, y, "")});
            expected.push_back(At(2, 0, 6 * H, "end B"));
        } else {
            expected.insert(expected.end(),
                            {At(1, 0, 70000, "1"), At(1, 0, 80000, "2"), At(1, 0, 90000, "3"),
                             At(1, Column2, 70000, "4"), At(1, Column2, 80000, ""), At(2, 0, 0, "group A"),
                             At(2, 0, H, "end A"), At(2, 0, 2 * H, "group B"), At(2, 0, 3 * H, "5")});
            for (int32_t y = 4 * H; y <= 7 * H; y += H)
                expected.push_back(At(2, 0, y, ""));
            for (int32_t y = 3 * H; y <= 7 * H; y += H)
                expected.push_back(At(2, Column2, y, ""));
            expected.push_back(At(2, 0, 8 * H, "end B"));
        }
        ExpectPages(expected);
    }
}

// Down, the blank rows at the end of a kept group whose footer no longer fits move with the
// group to the next page column (101600 wide, no gap; band column 2 lies 50000 right of its
// left); records of 25000. Group A's header at 0 in page column 1; its inner header "a" (kept)
// at 10000, records 1-3 and 4-6 fill both band columns from 20000 to 95000, where no blank row
// nor the footer fits. The region moves to the top of page column 2: "a" at 0, the records from
// 10000 to 85000, record 4 again at the top of band column 2 (below record 3 it would end at
// 110000). No blank row fits above the footer's room there, and the footer prints at 85000 at
// the page column's left, not at band column 2's (outside the page).
TEST_F(BandColumnsTest, DownTheFooterOfMovedBlankRowsPrintsAtThePageColumnsLeft) {
    constexpr int32_t PageColumn2 = 101600, Band2 = 50000, Record = 25000;
    std::vector<std::vector<Variant>> rows;
    for (int n = 1; n <= 6; ++n)
        rows.push_back({Variant("A"), Variant(double(n))});
    AddTable("T", {"G", "N"}, rows);
    Page->SetColumnCount(2);
    Page->ColumnGap = 0;
    auto* outer = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "Outer", "group [T.G]", 0, 20000);
    outer->SetPrintCondition("[T.G]");
    auto* inner = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader2", 10000, H, "Inner", "inner", 0, 20000);
    inner->SetPrintCondition("[T.G] + 'i'");
    inner->SetFlag3(kxfl3KeepTogether, true);
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 20000, Record, "N", "[T.N]", 0, 20000);
    data->SetDataSetName("T");
    data->Columns = 2;
    data->mmColumnWidth = 48000;
    data->mmColumnGap = 2000;
    data->SetBandFlag(kxflPrintColumnFirst, false);
    data->SetBandFlag(kxflAutoAppendBlank, true);
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 45000, H, "End", "end [T.G]", 0, 20000)
        ->SetGroupHeaderBandName("GroupHeader1");
    std::vector<std::string> expected{At(1, 0, 0, "group A"), At(1, PageColumn2, 0, "inner")};
    for (int n = 1; n <= 6; ++n)
        expected.push_back(At(1, PageColumn2 + (n > 3 ? Band2 : 0), H + (n - 1) % 3 * Record, std::to_string(n)));
    expected.push_back(At(1, PageColumn2, 85000, "end A"));
    ExpectPages(expected);
}

// The column footer (10000) prints once in each page column, below the list. In two page columns
// (101600 wide, no gap), records 1-8 of 10000 fill page column 1 to 80000 and the column footer
// follows at 80000; the summary of 30000 no longer fits below it (120000 is past 101600) and goes
// to the top of page column 2. The footer of page column 1 does not print a second time below
// itself, and page column 2, holding the summary only, has none.
TEST_F(BandColumnsTest, TheSummaryMovedToTheNextPageColumnLeavesOneColumnFooter) {
    constexpr int32_t PageColumn2 = 101600;
    std::vector<std::vector<Variant>> rows;
    for (int n = 1; n <= 8; ++n)
        rows.push_back({Variant(double(n))});
    AddTable("T", {"N"}, rows);
    Page->SetColumnCount(2);
    Page->ColumnGap = 0;
    AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "N", "[T.N]", 0, 20000)->SetDataSetName("T");
    AddBandWithMemo<TKXBandColumnFooter>("ColumnFooter1", 10000, H, "ColumnEnd", "column end", 0, 40000);
    AddBandWithMemo<TKXBandReportSummary>("Summary", 20000, 30000, "Sum", "sum", 0, 20000);
    std::vector<std::string> expected;
    for (int n = 1; n <= 8; ++n)
        expected.push_back(At(1, 0, (n - 1) * H, std::to_string(n)));
    expected.insert(expected.end(), {At(1, 0, 80000, "column end"), At(1, PageColumn2, 0, "sum")});
    ExpectPages(expected);
}

// Down with a child band of 10000 and a column footer of 10000 (records of one line 10000, of 5
// lines 20373, of 3 lines 12435): records 1-5 and their children fill band column 1 to 90000,
// but the child of record 5 no longer fits above the footer's room (110000 is past 101600) and
// goes to the top of band column 2. There record 6 (5 lines) prints at 10000, its child at
// 30373, record 7 (5 lines) at 40373, its child at 60746, record 8 (3 lines) at 70746 to 83181,
// where its child no longer fits: the page breaks from band column 2. The column footer prints
// below band column 1, at 90000 at the page's left, not at 83181 in band column 2; the child of
// record 8 starts page 2 in band column 1.
TEST_F(BandColumnsTest, DownABreakFromBandColumn2PrintsTheColumnFooterBelowBothColumns) {
    const char* five = "a\r\nb\r\nc\r\nd\r\ne";
    AddTable("T", {"N", "W"},
             {{Variant(1.0), Variant("a")},
              {Variant(2.0), Variant("a")},
              {Variant(3.0), Variant("a")},
              {Variant(4.0), Variant("a")},
              {Variant(5.0), Variant("a")},
              {Variant(6.0), Variant(five)},
              {Variant(7.0), Variant(five)},
              {Variant(8.0), Variant("a\r\nb\r\nc")}});
    auto* data = AddColumnsBand(0, H, false);
    data->SetStretched(true);
    data->SetChildBand("Child1");
    AddMemo("Words", 50000, 0, 40000, H, "[T.W]")->SetStretched(true);
    AddBandWithMemo<TKXBandChild>("Child1", 10000, H, "ChildText", "ch[T.N]", 5000, 30000);
    AddBandWithMemo<TKXBandColumnFooter>("ColumnFooter1", 20000, H, "ColumnEnd", "column end", 0, 40000);
    std::vector<std::string> expected;
    for (int n = 1; n <= 5; ++n) {
        const int32_t top = (n - 1) * 2 * H;
        expected.insert(expected.end(), {At(1, 0, top, std::to_string(n)), At(1, 50000, top, "a")});
        if (n < 5) expected.push_back(At(1, 5000, top + H, "ch" + std::to_string(n)));
    }
    expected.insert(expected.end(),
                    {At(1, Column2 + 5000, 0, "ch5"), At(1, Column2, 10000, "6"), At(1, Column2 + 50000, 10000, "a|b|c|d|e"),
                     At(1, Column2 + 5000, 30373, "ch6"), At(1, Column2, 40373, "7"),
                     At(1, Column2 + 50000, 40373, "a|b|c|d|e"), At(1, Column2 + 5000, 60746, "ch7"),
                     At(1, Column2, 70746, "8"), At(1, Column2 + 50000, 70746, "a|b|c"), At(1, 0, 90000, "column end"),
                     At(2, 5000, 0, "ch8"), At(2, 0, 10000, "column end")});
    ExpectPages(expected);
}

// Down, a record's child sub-report goes on as the record's child band does: rows that do not fit
// at a band column's foot go on at the top of the next band column, and only from the last one on
// the next sheet, where the records after it fill both band columns again in order. Records of
// 10000 over T (N 1 to 8), each with a child sub-report at (50000, the record's top) of 4 rows of
// 10000 showing "record/row"; a summary of 1600. The build goes on below the last row.
// - Without a column footer, below a title of 5000: records 1 and 2 with their rows fill band
//   column 1 from 5000 to 85000; record 3 at 85000 keeps its row 1 there, rows 2-4 go to the top of
//   band column 2 (5000 to 35000); record 4 follows at 35000, record 5 at 75000 with its rows 1
//   and 2; rows 3 and 4 start page 2, records 6 and 7 fill band column 1 down to 100000, record 8
//   goes to the top of band column 2, and the summary below the taller column 1, at 100000.
// - With a column footer of 10000 (rows end above it, at 91600), below a title of 20000: record 2's
//   row 4 goes to the top of band column 2 (20000), records 3 and 4 follow; record 4's rows 3 and 4
//   start page 2 after the column footer at 90000; there record 6's row 4 goes to band column 2's
//   top (0), records 7 and 8 follow, then the column footer at 90000 and the summary.
TEST_F(BandColumnsTest, DownAChildSubReportGoesOnInTheNextBandColumn) {
    const auto record = [](std::vector<std::string>& out, int page, int32_t left, int32_t top, int n,
                           int first, int last) {
        if (first == 1) out.push_back(At(page, left, top, std::to_string(n)));
        for (int row = first; row <= last; ++row, top += H)
            out.push_back(At(page, left + 50000, top, std::to_string(n) + "/" + std::to_string(row)));
    };
    std::vector<std::string> withoutFooter{At(1, 0, 0, "title")};
    record(withoutFooter, 1, 0, 5000, 1, 1, 4);
    record(withoutFooter, 1, 0, 45000, 2, 1, 4);
    record(withoutFooter, 1, 0, 85000, 3, 1, 1);
    record(withoutFooter, 1, Column2, 5000, 3, 2, 4);
    record(withoutFooter, 1, Column2, 35000, 4, 1, 4);
    record(withoutFooter, 1, Column2, 75000, 5, 1, 2);
    record(withoutFooter, 2, 0, 0, 5, 3, 4);
    record(withoutFooter, 2, 0, 20000, 6, 1, 4);
    record(withoutFooter, 2, 0, 60000, 7, 1, 4);
    record(withoutFooter, 2, Column2, 0, 8, 1, 4);
    withoutFooter.push_back(At(2, 0, 100000, "sum"));
    std::vector<std::string> withFooter{At(1, 0, 0, "title")};
    record(withFooter, 1, 0, 20000, 1, 1, 4);
    record(withFooter, 1, 0, 60000, 2, 1, 3);
    record(withFooter, 1, Column2, 20000, 2, 4, 4);
    record(withFooter, 1, Column2, 30000, 3, 1, 4);
    record(withFooter, 1, Column2, 70000, 4, 1, 2);
    withFooter.push_back(At(1, 0, 90000, "column end"));
    record(withFooter, 2, 0, 0, 4, 3, 4);
    record(withFooter, 2, 0, 20000, 5, 1, 4);
    record(withFooter, 2, 0, 60000, 6, 1, 3);
    record(withFooter, 2, Column2, 0, 6, 4, 4);
    record(withFooter, 2, Column2, 10000, 7, 1, 4);
    record(withFooter, 2, Column2, 50000, 8, 1, 4);
    withFooter.insert(withFooter.end(), {At(2, 0, 90000, "column end"), At(2, 0, 100000, "sum")});
    for (const bool footer : {false, true}) {
        SCOPED_TRACE(footer ? "with a column footer" : "without a column footer");
        StartAfresh();
        const int32_t title = footer ? 20000 : 5000;
        std::vector<std::vector<Variant>> records;
        for (int n = 1; n <= 8; ++n)
            records.push_back({Variant(double(n))});
        AddTable("T", {"N"}, records);
        AddBandWithMemo<TKXBandReportTitle>("Title", 0, title, "TitleText", "title");
        AddColumnsBand(title, H, false);
        auto* sub = static_cast<TKXSubReportView*>(
            Adopt(std::make_unique<TKXSubReportView>(), "SubReport1", 50000, title, 40000, H));
        sub->SubPage = Report->Pages().Count();
        sub->SubReportType = kxstChild;
        if (footer)
            AddBandWithMemo<TKXBandColumnFooter>("ColumnFooter1", title + H, H, "ColumnEnd", "column end", 0,
                                                 40000);
        AddBandWithMemo<TKXBandReportSummary>("Summary", title + 3 * H, 1600, "Sum", "sum");
        TKXReportPage* host = Page;
        Page = Report->Pages().AddReportPage();
        Page->SetName("Page2");
        AddTable("S", {"K"}, {{Variant("1")}, {Variant("2")}, {Variant("3")}, {Variant("4")}});
        AddBandWithMemo<TKXBandMasterData>("SubData", 0, H, "SubText", "[T.N]/[S.K]", 0, 40000)
            ->SetDataSetName("S");
        Page = host;
        ExpectPages(footer ? withFooter : withoutFooter);
    }
}
