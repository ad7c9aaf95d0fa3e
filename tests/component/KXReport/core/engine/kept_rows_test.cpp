// Groups kept together that move to the next sheet with rows that have child bands or stretch,
// headers printed again over kept groups, and group footers that start a new page. The pages
// were worked out by hand from the band heights: the page is 101600 high without a footer, so
// a band of 10000 that would end below it (the eleventh from the top) goes on to the next one.
#include "build_harness.h"

#include "platform/rtl/codepage.h"

#include <algorithm>

namespace {

constexpr int32_t H = 10000;
constexpr int32_t W = 50000;

class KeptRowsTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        BindScriptsAndFailOnErrorBoxes();
    }

  public:
    std::vector<std::string> Placed(bool across = false) const { return PlacedFirstLines(across); }
    // The height of the memo placed with `first` as its first line, or -1.
    int32_t HeightOf(const std::string& first) {
        int32_t height = -1;
        TKXEndPages& pages = Report->EndPages();
        for (int i = 0; i < pages.Count(); ++i) {
            pages.Pages(i)->StreamToObjects(false);
            for (const TKXView* view : pages.Pages(i)->DecodedPage()->ViewObjects())
                if (view->Memo().Count() > 0 && cp936::ToUtf8(view->Memo().Strings(0)) == first)
                    height = view->mmHeight;
            pages.Pages(i)->FreeObjects();
        }
        return height;
    }
    // Rows (G, N, Text): `groups` give each group's name and row count; N counts from 1.
    void AddGroupedTable(const std::vector<std::pair<std::string, int>>& groups,
                         const std::function<std::string(int)>& text = {}) {
        std::vector<std::vector<Variant>> rows;
        for (const auto& [name, count] : groups)
            for (int i = 0; i < count; ++i) {
                const int n = int(rows.size()) + 1;
                rows.push_back({Variant(name), Variant(double(n)), Variant(text ? text(n) : std::to_string(n))});
            }
        AddTable("T", {"G", "N", "Text"}, rows);
    }
    // A page header `height` high from page 2 on, a group on [T.G] kept together (KeepTogether)
    // and its rows ([T.N]) each kept with a child ("ch [T.N]"), every band 10000 high.
    void AddKeptGroupOfRowsWithChildrenBelowAPageHeader(int32_t height) {
        AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, height, "Head", "page [_KX_Page]")
            ->SetBandFlag(kxflPrintOnFirstPage, false);
        AddGroup(height, 5000)->SetFlag3(kxfl3KeepTogether, true);
        auto* data = AddBand<TKXBandMasterData>("Data", height + H, H);
        data->SetDataSetName("T");
        data->SetChildBand("Child1");
        data->SetFlag3(kxfl3KeepChild, true);
        AddMemo("N", 0, height + H, W, 5000, "[T.N]");
        AddBand<TKXBandChild>("Child1", height + 2 * H, H);
        AddMemo("ChildText", 10000, height + 2 * H, W, 5000, "ch [T.N]");
    }
    // A group header on [T.G] printing "group <G>" in a memo `memoHeight` high.
    TKXBandGroupHeader* AddGroup(int32_t top, int32_t memoHeight = H) {
        auto* group = AddBand<TKXBandGroupHeader>("GroupHeader1", top, H);
        AddMemo("GroupName", 0, top, W, memoHeight, "group [T.G]");
        group->SetPrintCondition("[T.G]");
        return group;
    }
    void ExpectInBothPasses(const std::vector<std::string>& expected, bool across = false) {
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
            BuildPasses(twoPasses);
            EXPECT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
            EXPECT_EQ(Placed(across), expected);
        }
    }
};

// "page top text" for rows `first` to `last` from `top` down, `step` apart, with the row's
// child ("ch N") `child` below the row when `child` > 0.
void AddRows(std::vector<std::string>& out, int page, int32_t top, int first, int last, int32_t step = H,
             int32_t child = 0) {
    for (int n = first; n <= last; ++n, top += step) {
        out.push_back(std::to_string(page) + " " + std::to_string(top) + " " + std::to_string(n));
        if (child > 0) out.push_back(std::to_string(page) + " " + std::to_string(top + child) + " ch " + std::to_string(n));
    }
}

} // namespace

// Every band is 10000 high and its memo 5000, at the band's top: a moved region ends at its
// last band's foot, below its last memo. Group A (1 row) and group B (kept, 4 rows), each row
// with a child band. B starts at 30000 on page 1 and its rows and children fill the page down
// to 100000, where row 5 does not fit: B moves whole to page 2, its header at 0, and row 5
// follows at 70000, 20000 below row 4 as every row is, with its child 10000 below it.
TEST_F(KeptRowsTest, RowAfterAMovedGroupKeepsItsPlaceAndChild) {
    AddGroupedTable({{"A", 1}, {"B", 4}});
    AddGroup(0, 5000)->SetFlag3(kxfl3KeepTogether, true);
    auto* data = AddBand<TKXBandMasterData>("Data", H, H);
    data->SetDataSetName("T");
    data->SetChildBand("Child1");
    AddMemo("N", 0, H, W, 5000, "[T.N]");
    AddBand<TKXBandChild>("Child1", 2 * H, H);
    AddMemo("ChildText", 10000, 2 * H, W, 5000, "ch [T.N]");
    std::vector<std::string> expected{"1 0 group A", "1 10000 1", "1 20000 ch 1", "2 0 group B"};
    AddRows(expected, 2, 10000, 2, 5, 2 * H, H);
    ExpectInBothPasses(expected);
}

// The same with a page header from page 2 on and each row kept with its child (KeepChild): row 5
// and its child do not fit at 100000 and move B to page 2, below the header.
// - A header of 20000: there row 5 would fit at 90000 below the moved rows, but its child would
//   not. Row 5 moves on once more, with its child, to page 3.
// - A header of 40000: moved below it, B no longer fits on page 2 and goes on row by row. Row 4
//   would fit at 90000, its child not: the two go on to page 3 together, below the header, and
//   row 5 follows them.
TEST_F(KeptRowsTest, RowKeptWithItsChildGoesOnWithItBelowAMovedGroup) {
    for (const int32_t header : {2 * H, 4 * H}) {
        SCOPED_TRACE("a page header of " + std::to_string(header));
        if (header > 2 * H) StartAfresh();
        AddGroupedTable({{"A", 1}, {"B", 4}});
        AddKeptGroupOfRowsWithChildrenBelowAPageHeader(header);
        std::vector<std::string> expected{"1 0 group A", "1 10000 1", "1 20000 ch 1", "2 0 page 2",
                                          "2 " + std::to_string(header) + " group B"};
        const int lastOnPage2 = header > 2 * H ? 3 : 4;
        AddRows(expected, 2, header + H, 2, lastOnPage2, 2 * H, H);
        expected.push_back("3 0 page 3");
        AddRows(expected, 3, header, lastOnPage2 + 1, 5, 2 * H, H);
        ExpectInBothPasses(expected);
    }
}

// A row kept with its child (KeepChild) where the two are taller than a page: moving the row
// on gains nothing. Below the titles at 0, row 1 (10000) fits at 10000 and its child (95000) does
// not: the row stays on page 1 below the titles and the child goes on to page 2. Moved on, the row
// left page 1 with the titles alone, and its child went on to page 3 all the same. Row 2 starts
// page 3 and its child page 4.
TEST_F(KeptRowsTest, RowKeptWithAChildTallerThanThePageLeftStaysBelowItsTitles) {
    AddGroupedTable({{"A", 2}});
    AddBandWithMemo<TKXBandHeader>("Header1", 0, H, "Titles", "titles");
    auto* data = AddBand<TKXBandMasterData>("Data", H, H);
    data->SetDataSetName("T");
    data->SetChildBand("Child1");
    data->SetFlag3(kxfl3KeepChild, true);
    AddMemo("N", 0, H, W, 5000, "[T.N]");
    AddBand<TKXBandChild>("Child1", 2 * H, 95000);
    AddMemo("ChildText", 10000, 2 * H, W, 5000, "ch [T.N]");
    ExpectInBothPasses({"1 0 titles", "1 10000 1", "2 0 ch 1", "3 0 2", "4 0 ch 2"});
}

// A stretched row that does not fit below its kept group moves the group; when the next sheet
// has less room (a page header of 40000 from page 2 on) and the row does not fit below the
// moved group either, the row goes on whole to the sheet after it (it may not split), rather
// than splitting under the group. Page 1: group A at 0, row 1, end A at 20000; group B (kept)
// at 30000 with rows 2-4 down to 70000, where row 5 (a long text, stretched to T) breaks.
// Page 2: the header, group B at 40000 and rows 2-4 at 50000-70000. Page 3: the header, row 5
// at 40000, whole, and B's end below it at 40000 + T.
TEST_F(KeptRowsTest, StretchedRowMovesOnWholeBelowAMovedGroup) {
    std::string longText;
    for (int i = 0; i < 16; ++i)
        longText += (i ? " " : "") + std::string("word");
    AddGroupedTable({{"A", 1}, {"B", 4}}, [&](int n) { return n == 5 ? "5 " + longText : std::to_string(n); });
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, 4 * H, "Head", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, false);
    AddGroup(4 * H)->SetFlag3(kxfl3KeepTogether, true);
    auto* data = AddBand<TKXBandMasterData>("Data", 5 * H, H);
    data->SetDataSetName("T");
    data->SetStretched(true);
    auto* text = AddMemo("Text", 0, 5 * H, 20000, H, "[T.Text]");
    text->SetWordWrap(true);
    text->SetStretched(true);
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 6 * H, H, "GroupEnd", "end [T.G]");
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        const int32_t tall = HeightOf("5 word");
        // Too tall for page 2 below the moved group, short enough for page 3 below its header.
        ASSERT_GT(tall, 101600 - 80000);
        ASSERT_LE(tall, 101600 - 40000 - H);
        std::vector<std::string> expected{"1 0 group A", "1 10000 1", "1 20000 end A", "2 0 page 2", "2 40000 group B"};
        AddRows(expected, 2, 50000, 2, 4);
        expected.insert(expected.end(), {"3 0 page 3", "3 40000 5 word", "3 " + std::to_string(40000 + tall) + " end B"});
        EXPECT_EQ(Placed(), expected);
    }
}

// A kept group's header printed again (ReprintOnNewPage) at the top of a column where the group
// only ends opens no region of its own: the next group's region starts at its own header. Two
// page columns of 101600; A (1 row), B (6 rows) and C (8 rows), all bands 10000 high. Column 1:
// A with its end, group B at 30000 and rows 2-7 down to 100000, where B's end breaks. Column 2
// (x 101600): group B again, B's end at 10000, group C (kept) at 20000 with rows 8-14 down to
// 100000, where row 15 breaks: C moves whole to page 2, and B's header and end stay in column 2.
TEST_F(KeptRowsTest, ReprintedHeaderOpensNoKeptRegion) {
    AddGroupedTable({{"A", 1}, {"B", 6}, {"C", 8}});
    Page->SetColumnCount(2);
    auto* group = AddGroup(0);
    group->SetFlag3(kxfl3KeepTogether, true);
    group->SetBandFlag(kxflReprintOnNewPage, true);
    AddBandWithMemo<TKXBandMasterData>("Data", H, H, "N", "[T.N]")->SetDataSetName("T");
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 2 * H, H, "GroupEnd", "end [T.G]");
    std::vector<std::string> expected{"1 0,0 group A", "1 0,10000 1", "1 0,20000 end A", "1 0,30000 group B"};
    for (int n = 2; n <= 7; ++n)
        expected.push_back("1 0," + std::to_string(20000 + n * H) + " " + std::to_string(n));
    expected.insert(expected.end(), {"1 101600,0 group B", "1 101600,10000 end B", "2 0,0 group C"});
    for (int n = 8; n <= 15; ++n)
        expected.push_back("2 0," + std::to_string((n - 7) * H) + " " + std::to_string(n));
    expected.push_back("2 0,90000 end C");
    ExpectInBothPasses(expected, true);
}

// A group footer with NewPageAfter starts a new page after each group (after the last one too:
// the summary prints on it). When the row before the footer asks for a new page as well
// (NewPageAfter on the data band), or the group header does (its next group on a new page), the
// footer's new page is that page: no empty page between.
TEST_F(KeptRowsTest, GroupFooterStartsOneNewPage) {
    AddGroupedTable({{"A", 2}, {"B", 1}});
    auto* group = AddGroup(0);
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", H, H, "N", "[T.N]");
    data->SetDataSetName("T");
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 2 * H, H, "GroupEnd", "end [T.G]")
        ->SetBandFlag(kxflNewPageAfter, true);
    AddBandWithMemo<TKXBandReportSummary>("Summary", 3 * H, H, "SummaryText", "summary");
    const std::vector<std::string> plain{"1 0 group A", "1 10000 1", "1 20000 2",     "1 30000 end A",
                                         "2 0 group B", "2 10000 3", "2 20000 end B", "3 0 summary"};
    const std::vector<std::string> rowBreaks{"1 0 group A", "1 10000 1", "2 0 2",         "2 10000 end A",
                                             "3 0 group B", "3 10000 3", "3 20000 end B", "4 0 summary"};
    for (const bool headerBreaks : {false, true}) {
        SCOPED_TRACE(headerBreaks ? "group header with NewPageAfter" : "group header without NewPageAfter");
        group->SetBandFlag(kxflNewPageAfter, headerBreaks);
        data->SetBandFlag(kxflNewPageAfter, false);
        {
            SCOPED_TRACE("rows without NewPageAfter");
            ExpectInBothPasses(plain);
        }
        data->SetBandFlag(kxflNewPageAfter, true);
        {
            SCOPED_TRACE("rows with NewPageAfter");
            ExpectInBothPasses(rowBreaks);
        }
    }
}

// Blank rows (AutoAppendBlank) at a group change whose footers no longer fit below the last
// row go on in the next column or on the next sheet, like the rows themselves, below the group's
// header printed again (ReprintOnNewPage) with its own data, down to the room of the footers
// about to print. Bands are 10000 high. Group A's 9 rows end at 100000 (one pass page column or
// sheet): no blank row fits there. They go on below "group A" from 10000 down to the room of
// the footers, the footers below them; group B then starts the next column or sheet, and its
// blank rows fill it down to its footers (at the end of the data, no break is needed).
// - page columns: A's blank rows take column 2 of page 1 rather than a new page;
// - LinesPerPage 10 (A's 9 rows leave one line): the line left does not draw a blank row that
//   breaks the page with "group " and no data printed above it;
// - two group levels: both footers end the group, and the blank rows leave room for both.
TEST_F(KeptRowsTest, BlankRowsOfAGroupGoOnWhereItsRowsWould) {
    struct Case {
        const char* Name;
        int Columns, LinesPerPage, Levels;
    };
    bool first = true;
    for (const Case& c : {Case{"one column", 1, 0, 1}, Case{"page columns", 2, 0, 1},
                          Case{"LinesPerPage 10", 1, 10, 1}, Case{"two group levels", 1, 0, 2}}) {
        SCOPED_TRACE(c.Name);
        if (!first) {
            StartAfresh();
        }
        first = false;
        std::vector<std::vector<Variant>> rows;
        for (int n = 1; n <= 10 - c.Levels + 1; ++n)
            rows.push_back({Variant(n <= 10 - c.Levels ? "A" : "B"), Variant(double(n))});
        AddTable("T", {"G", "N"}, rows);
        Page->SetColumnCount(c.Columns);
        int32_t top = 0;
        for (int level = 1; level <= c.Levels; ++level, top += H) {
            const std::string name = "GroupHeader" + std::to_string(level);
            auto* group = AddBandWithMemo<TKXBandGroupHeader>(name.c_str(), top, H, ("Name" + name).c_str(),
                                                              (level == 1 ? "group [T.G]" : "inner [T.G]"));
            group->SetPrintCondition(level == 1 ? "[T.G]" : "[T.G] + 'i'");
            group->SetBandFlag(kxflReprintOnNewPage, level == 1);
        }
        auto* data = AddBandWithMemo<TKXBandMasterData>("Data", top, H, "N", "[T.N]");
        data->SetDataSetName("T");
        data->SetBandFlag(kxflAutoAppendBlank, true);
        data->LinesPerPage = c.LinesPerPage;
        top += H;
        for (int level = c.Levels; level >= 1; --level, top += H) {
            const std::string name = "GroupFooter" + std::to_string(level);
            AddBandWithMemo<TKXBandGroupFooter>(name.c_str(), top, H, ("End" + name).c_str(),
                                                (level == 1 ? "end [T.G]" : "inner end [T.G]"))
                ->SetGroupHeaderBandName(("GroupHeader" + std::to_string(level)).c_str());
        }
        // Page (or column) 1: the headers and A's rows down to 100000.
        const auto at = [&](int sheet, int column, int32_t y, const std::string& text) {
            return std::to_string(sheet) + " " + std::to_string(column * 101600) + "," + std::to_string(y) +
                   " " + text;
        };
        std::vector<std::string> expected{at(1, 0, 0, "group A")};
        if (c.Levels == 2) expected.push_back(at(1, 0, H, "inner A"));
        const int lastOfA = 10 - c.Levels;
        for (int n = 1; n <= lastOfA; ++n)
            expected.push_back(at(1, 0, (c.Levels + n - 1) * H, std::to_string(n)));
        // Then A's blank rows below its header again, and its footers.
        const int sheet = c.Columns == 2 ? 1 : 2, column = c.Columns == 2 ? 1 : 0;
        expected.push_back(at(sheet, column, 0, "group A"));
        int32_t y = H;
        for (; y + H + c.Levels * H <= 101600; y += H)
            expected.push_back(at(sheet, column, y, ""));
        if (c.Levels == 2) expected.push_back(at(sheet, column, y, "inner end A")), y += H;
        expected.push_back(at(sheet, column, y, "end A"));
        // B on the next sheet, its row and blank rows down to its footers.
        const int next = sheet + 1;
        expected.push_back(at(next, 0, 0, "group B"));
        if (c.Levels == 2) expected.push_back(at(next, 0, H, "inner B"));
        y = c.Levels * H;
        expected.push_back(at(next, 0, y, std::to_string(lastOfA + 1)));
        for (y += H; y + H + c.Levels * H <= 101600; y += H)
            expected.push_back(at(next, 0, y, ""));
        if (c.Levels == 2) expected.push_back(at(next, 0, y, "inner end B")), y += H;
        expected.push_back(at(next, 0, y, "end B"));
        ExpectInBothPasses(expected, true);
    }
}

// A row that may split, below a kept group that moved to a new sheet, splits there below the
// group rather than move on to the sheet after it. Bands are 10000 high; the row band stretches
// with a memo of one line per text line, a memo of n lines being n x 3969 + 529 high (15 screen
// pixels a line and 2 more). Page 1: group A at 0, row 1 at 10000, A's end at 20000; group B
// (kept) at 30000 with rows 2-6 down to 90000, where row 7 (30 lines, 119599: taller than a
// page) does not fit. B moves to page 2: its header at 0, rows 2-6 at 10000-50000; row 7
// splits below row 6, at 60000: the 10 lines that fit in the 41600 left (10 x 3969 + 529 =
// 40219) there, the other 20 at the top of page 3 (304 screen pixels, 20 lines of 15 and 4
// more: 80433), and B's end below them at 80433. Moved on whole, the row would leave page 2
// 41600 short and take pages 3 and 4.
TEST_F(KeptRowsTest, RowThatMaySplitSplitsBelowAMovedGroup) {
    std::string lines;
    for (int i = 1; i <= 30; ++i)
        lines += (i > 1 ? "\r\n" : "") + std::string("L") + std::to_string(i);
    AddGroupedTable({{"A", 1}, {"B", 6}}, [&](int n) { return n == 7 ? lines : std::to_string(n); });
    AddGroup(0)->SetFlag3(kxfl3KeepTogether, true);
    auto* data = AddBand<TKXBandMasterData>("Data", H, H);
    data->SetDataSetName("T");
    data->SetStretched(true);
    data->SetBandFlag(kxflAllowSplit, true);
    AddMemo("Text", 0, H, W, H, "[T.Text]")->SetStretched(true);
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 2 * H, H, "GroupEnd", "end [T.G]");
    std::vector<std::string> expected{"1 0 group A", "1 10000 1", "1 20000 end A", "2 0 group B"};
    AddRows(expected, 2, 10000, 2, 6);
    expected.insert(expected.end(), {"2 60000 L1", "3 0 L11", "3 80433 end B"});
    ExpectInBothPasses(expected);
}

// A row that may split, moved with its kept group to the foot of the next sheet, stays there
// when its objects fit: only its empty rest would go on. Bands are 10000 high, rows 20000 with
// a memo of 5000 at their top; a page header of 40000 from page 2 on. Page 1: group A at 0,
// row 1 at 10000, group B (kept) at 30000 with rows 2-4 down to 100000, where row 5 does not
// fit. B moves to page 2 below the header: group B at 40000, rows 2-4 at 50000-90000; row 4
// reaches 10000 below the page's foot, but its memo ends at 95000 and prints there, the page
// being full below it. Row 5 goes on at the top of page 3. Moved on whole, row 4 would leave
// page 2 11600 short.
TEST_F(KeptRowsTest, MovedRowThatMaySplitKeepsItsObjectsAtTheFoot) {
    AddGroupedTable({{"A", 1}, {"B", 4}});
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, 4 * H, "Head", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, false);
    AddGroup(4 * H, 5000)->SetFlag3(kxfl3KeepTogether, true);
    auto* data = AddBand<TKXBandMasterData>("Data", 5 * H, 2 * H);
    data->SetDataSetName("T");
    data->SetBandFlag(kxflAllowSplit, true);
    AddMemo("N", 0, 5 * H, W, 5000, "[T.N]");
    std::vector<std::string> expected{"1 0 group A", "1 10000 1", "2 0 page 2", "2 40000 group B"};
    AddRows(expected, 2, 50000, 2, 4, 2 * H);
    expected.insert(expected.end(), {"3 0 page 3", "3 40000 5"});
    ExpectInBothPasses(expected);
}

// A kept group that the next sheet would not hold below the headers printed again there stays
// where it is, and its row that may split splits at the foot. A page header of 20000 from page 2
// on; the outer group (printed again on every page) and the inner one (kept) print "A" at 0 and
// 10000, rows 1-3 at 20000-40000, row 4 (10 lines, 40217) at 50000 down to 90217, where row 5
// (5 lines, over 20000) does not fit. On page 2 the group would start at 30000, below the page
// header and the outer group, and row 4 would reach 110217: moved there, it would go on whole to
// page 3 and leave page 1 with the outer group alone. Row 5 splits: the 2 lines that fit in the
// 11383 left on page 1, the other 3 on page 2 below the page header and the outer group.
TEST_F(KeptRowsTest, KeptGroupThatANewPageBelowItsReprintedOuterGroupWouldCutStaysAndSplits) {
    const auto lines = [](const std::string& prefix, int count) {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += (i > 1 ? "\r\n" : "") + prefix + std::to_string(i);
        return text;
    };
    AddGroupedTable({{"A", 5}}, [&](int n) {
        return n == 4 ? lines("a", 10) : n == 5 ? lines("b", 5) : std::to_string(n);
    });
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, 2 * H, "Head", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, false);
    auto* outer = AddBandWithMemo<TKXBandGroupHeader>("Outer", 2 * H, H, "OuterName", "outer [T.G]");
    outer->SetPrintCondition("[T.G]");
    outer->SetBandFlag(kxflReprintOnNewPage, true);
    AddGroup(3 * H)->SetFlag3(kxfl3KeepTogether, true);
    auto* data = AddBand<TKXBandMasterData>("Data", 4 * H, H);
    data->SetDataSetName("T");
    data->SetStretched(true);
    data->SetBandFlag(kxflAllowSplit, true);
    AddMemo("Text", 0, 4 * H, W, H, "[T.Text]")->SetStretched(true);
    ExpectInBothPasses({"1 0 outer A", "1 10000 group A", "1 20000 1", "1 30000 2", "1 40000 3", "1 50000 a1",
                        "1 90217 b1", "2 0 page 2", "2 20000 outer A", "2 30000 b3"});
}
