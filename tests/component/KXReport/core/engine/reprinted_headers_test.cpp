// Headers printed on every page (ReprintOnNewPage) at the top of each page where their list goes
// on, whatever starts the page: a record's child band, a kept group going on past a page, a
// record's page condition or NewPageAfter, a group header's or footer's NewPageAfter. The pages
// were worked out by hand: the page is 101600 high without a footer, bands are 10000 high, so
// ten bands fill a page (the tenth ends at 100000; the eleventh does not fit).
#include "build_harness.h"

#include "platform/rtl/codepage.h"

namespace {

constexpr int32_t H = 10000;

class ReprintedHeadersTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        BindScriptsAndFailOnErrorBoxes();
    }

  public:
    // Table T (G, S, N): rows of the outer group G and the inner group S, N counting from 1.
    void AddRows(const std::vector<std::pair<std::string, std::string>>& groups) {
        std::vector<std::vector<Variant>> rows;
        for (const auto& [outer, inner] : groups)
            rows.push_back({Variant(outer), Variant(inner), Variant(double(rows.size() + 1))});
        AddTable("T", {"G", "S", "N"}, rows);
    }
    TKXBandGroupHeader* AddGroup(const AnsiString& name, int32_t top, const std::string& text,
                                 const std::string& field) {
        auto* group = AddBandWithMemo<TKXBandGroupHeader>(name, top, H, name + "Text", text);
        group->SetPrintCondition(AnsiString(field));
        return group;
    }
    // The data header "titles" printed on every page, above the data band printing [T.N].
    TKXBandMasterData* AddList(int32_t top) {
        AddBandWithMemo<TKXBandHeader>("Header1", top, H, "Titles", "titles")
            ->SetBandFlag(kxflReprintOnNewPage, true);
        auto* data = AddBandWithMemo<TKXBandMasterData>("Data", top + H, H, "N", "[T.N]");
        data->SetDataSetName("T");
        return data;
    }
    void ExpectInBothPasses(const std::vector<std::string>& expected) {
        for (const bool twoPasses : {false, true}) {
            SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
            BuildPasses(twoPasses);
            EXPECT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
            EXPECT_EQ(PlacedFirstLines(), expected);
        }
    }
};

} // namespace

// Each record has a child band below it. Page 1: titles at 0, records 1-5 from 10000 with their
// children, 20000 apart; record 5 ends at 100000 and its child does not fit: it goes on at the
// top of page 2 below the titles, and record 6 follows.
TEST_F(ReprintedHeadersTest, AChildBandThatBreaksGoesOnBelowTheTitles) {
    AddRows({{"A", "x"}, {"A", "x"}, {"A", "x"}, {"A", "x"}, {"A", "x"}, {"A", "x"}});
    AddList(0)->SetChildBand("Child1");
    AddBandWithMemo<TKXBandChild>("Child1", 2 * H, H, "ChildText", "ch [T.N]");
    std::vector<std::string> expected{"1 0 titles"};
    for (int n = 1; n <= 5; ++n) {
        expected.push_back("1 " + std::to_string((2 * n - 1) * H) + " " + std::to_string(n));
        if (n < 5) expected.push_back("1 " + std::to_string(2 * n * H) + " ch " + std::to_string(n));
    }
    expected.insert(expected.end(), {"2 0 titles", "2 10000 ch 5", "2 20000 6", "2 30000 ch 6"});
    ExpectInBothPasses(expected);
}

// Group B is kept together and moves on; on page 2 (a page header of 40000 from page 2 on) it is
// taller than the room below the header and goes on row by row: the pages after it start with
// its group header and the titles again. Page 1: group A at 0, titles, row 1; group B from
// 30000 with rows 2-7 down to 100000, where row 8 breaks and B moves on. Page 2: the header, the
// titles at 40000 and group B moved below them (its header moved with it: it does not print
// twice), rows 2-5 down to 100000. Page 3: the header, group B and the titles again, rows 6-9
// from 60000; page 4 the same with row 10.
TEST_F(ReprintedHeadersTest, AKeptGroupGoingOnPastAPageGoesOnBelowItsHeaders) {
    AddRows({{"A", "x"}, {"B", "x"}, {"B", "x"}, {"B", "x"}, {"B", "x"}, {"B", "x"}, {"B", "x"}, {"B", "x"},
             {"B", "x"}, {"B", "x"}});
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, 4 * H, "Head", "head", 0, 50000)
        ->SetBandFlag(kxflPrintOnFirstPage, false);
    auto* group = AddGroup("GroupHeader1", 4 * H, "group [T.G]", "[T.G]");
    group->SetFlag3(kxfl3KeepTogether, true);
    group->SetBandFlag(kxflReprintOnNewPage, true);
    AddList(5 * H);
    std::vector<std::string> expected{"1 0 group A", "1 10000 titles", "1 20000 1",
                                      "2 0 head",    "2 40000 titles", "2 50000 group B"};
    for (int n = 2; n <= 5; ++n)
        expected.push_back("2 " + std::to_string((n + 4) * H) + " " + std::to_string(n));
    expected.insert(expected.end(), {"3 0 head", "3 40000 group B", "3 50000 titles"});
    for (int n = 6; n <= 9; ++n)
        expected.push_back("3 " + std::to_string(n * H) + " " + std::to_string(n));
    expected.insert(expected.end(), {"4 0 head", "4 40000 group B", "4 50000 titles", "4 60000 10"});
    ExpectInBothPasses(expected);
}

// A record that starts a new page after it (NewPageAfter) or a record whose page condition holds
// before it: group A and the titles head page 2 again, above row 2.
TEST_F(ReprintedHeadersTest, APageTheRecordsAskForStartsWithTheirHeaders) {
    AddRows({{"A", "x"}, {"A", "x"}});
    AddGroup("GroupHeader1", 0, "group [T.G]", "[T.G]")->SetBandFlag(kxflReprintOnNewPage, true);
    TKXBandMasterData* data = AddList(H);
    const std::vector<std::string> expected{"1 0 group A", "1 10000 titles", "1 20000 1",
                                            "2 0 group A", "2 10000 titles", "2 20000 2"};
    {
        SCOPED_TRACE("NewPageAfter");
        data->SetBandFlag(kxflNewPageAfter, true);
        ExpectInBothPasses(expected);
        data->SetBandFlag(kxflNewPageAfter, false);
    }
    {
        SCOPED_TRACE("NewPageCondition");
        data->SetNewPageCondition("[T.N] = 2");
        ExpectInBothPasses(expected);
    }
}

// Outer group A (printed on every page) holds inner groups x and y. The inner group's header
// with NewPageAfter starts y on a new page, and so does the inner footer with NewPageAfter
// after x: page 2 starts with group A and the titles (after the header, group y waits to print
// and goes between them, as on page 1). After the last record the footer's new page holds only
// the outer footer: no list goes on there.
TEST_F(ReprintedHeadersTest, AGroupsNewPageStartsWithTheOuterGroupAndTheTitles) {
    AddRows({{"A", "x"}, {"A", "y"}});
    AddGroup("GroupHeader1", 0, "outer [T.G]", "[T.G]")->SetBandFlag(kxflReprintOnNewPage, true);
    TKXBandGroupHeader* inner = AddGroup("GroupHeader2", H, "inner [T.S]", "[T.S]");
    AddList(2 * H);
    auto* innerEnd = AddBandWithMemo<TKXBandGroupFooter>("GroupFooter2", 4 * H, H, "InnerEnd", "end [T.S]");
    AddBandWithMemo<TKXBandGroupFooter>("GroupFooter1", 5 * H, H, "OuterEnd", "end [T.G]");
    const std::vector<std::string> page1{"1 0 outer A", "1 10000 inner x", "1 20000 titles", "1 30000 1",
                                         "1 40000 end x"};
    {
        SCOPED_TRACE("inner header with NewPageAfter");
        inner->SetBandFlag(kxflNewPageAfter, true);
        std::vector<std::string> expected = page1;
        expected.insert(expected.end(), {"2 0 outer A", "2 10000 inner y", "2 20000 titles", "2 30000 2",
                                         "2 40000 end y", "2 50000 end A"});
        ExpectInBothPasses(expected);
        inner->SetBandFlag(kxflNewPageAfter, false);
    }
    {
        SCOPED_TRACE("inner footer with NewPageAfter");
        innerEnd->SetBandFlag(kxflNewPageAfter, true);
        std::vector<std::string> expected = page1;
        expected.insert(expected.end(), {"2 0 outer A", "2 10000 titles", "2 20000 inner y", "2 30000 2",
                                         "2 40000 end y", "3 0 end A"});
        ExpectInBothPasses(expected);
    }
}

// The outer group is kept together, and the inner group's header has NewPageAfter. At y's change
// to z the new page takes kept group B with it (its headers and row 2); the titles, waiting
// there for inner z to start, print at the page's top above the moved group, not below its rows
// between inner z and row 3.
TEST_F(ReprintedHeadersTest, AKeptGroupMovedByAGroupsNewPageGoesOnBelowTheTitles) {
    AddRows({{"A", "x"}, {"B", "y"}, {"B", "z"}});
    AddGroup("GroupHeader1", 0, "outer [T.G]", "[T.G]")->SetFlag3(kxfl3KeepTogether, true);
    AddGroup("GroupHeader2", H, "inner [T.S]", "[T.S]")->SetBandFlag(kxflNewPageAfter, true);
    AddList(2 * H);
    ExpectInBothPasses({"1 0 outer A", "1 10000 inner x", "1 20000 titles", "1 30000 1", "2 0 titles",
                        "2 10000 outer B", "2 20000 inner y", "2 30000 2", "2 40000 inner z", "2 50000 3"});
}

// One master record kept together with its details below a title (a page header of 20000 from
// page 2 on). On page 1 the details find no room below the title and the region moves to page 2,
// where it is taller than the room below the page header: its last detail goes on to page 3,
// below the titles printed again there, and the footer follows it.
// - The master printing before its details (PrintIfSubsetEmpty) is in the region all the same:
//   title at 0, master, titles, details 1-7 from 30000 down to 100000. Page 2: master at 20000,
//   titles, details 1-6 from 40000; page 3 detail 7.
// - The master waiting for its details: the same pages.
// - A second list of details below the first, its own titles printed on every page: the first
//   list from 20000 (titles, details 1-5, end at 80000), the second's titles at 90000 and its
//   detail, which does not fit at 100000, moves the region. Page 2: master at 20000, the first
//   list down to its end at 90000; the second's titles go on to page 3 with the region's rest,
//   once, and its detail follows.
TEST_F(ReprintedHeadersTest, AKeptMasterGoingOnPastAPageGoesOnBelowTheTitles) {
    struct Case {
        const char* Name;
        bool PrintsFirst;
        int Details, SecondDetails;
        std::vector<std::string> Expected;
    };
    const std::vector<std::string> oneList{
        "1 0 title", "2 0 head",         "2 20000 m 1", "2 30000 titles", "2 40000 1",
        "2 50000 2", "2 60000 3",        "2 70000 4",   "2 80000 5",      "2 90000 6",
        "3 0 head",  "3 20000 titles",   "3 30000 7",   "3 40000 end"};
    const std::vector<Case> cases = {
        {"master printed first", true, 7, 0, oneList},
        {"master waiting for its details", false, 7, 0, oneList},
        {"a second list going on",
         true,
         5,
         1,
         {"1 0 title", "2 0 head", "2 20000 m 1", "2 30000 titles", "2 40000 1", "2 50000 2", "2 60000 3",
          "2 70000 4", "2 80000 5", "2 90000 end", "3 0 head", "3 20000 titles 2", "3 30000 e 1",
          "3 40000 end 2"}},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!first) {
            StartAfresh();
        }
        first = false;
        AddTable("M", {"Name"}, {{Variant("1")}});
        const auto addRows = [this](const AnsiString& name, int count) {
            std::vector<std::vector<Variant>> rows;
            for (int n = 1; n <= count; ++n)
                rows.push_back({Variant(double(n))});
            AddTable(name, {"N"}, rows);
        };
        addRows("D", c.Details);
        addRows("E", c.SecondDetails);
        AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, 2 * H, "Head", "head")
            ->SetBandFlag(kxflPrintOnFirstPage, false);
        AddBandWithMemo<TKXBandReportTitle>("Title", 2 * H, H, "TitleText", "title");
        auto* master = AddBandWithMemo<TKXBandMasterData>("Master", 3 * H, H, "Name", "m [M.Name]");
        master->SetDataSetName("M");
        master->SetFlag3(kxfl3KeepTogether, true);
        master->SetBandFlag(kxflPrintIfSubsetEmpty, c.PrintsFirst);
        AddBandWithMemo<TKXBandHeader>("Header1", 4 * H, H, "Titles", "titles")
            ->SetBandFlag(kxflReprintOnNewPage, true);
        AddBandWithMemo<TKXBandDetailData>("Detail", 5 * H, H, "N", "[D.N]")->SetDataSetName("D");
        AddBandWithMemo<TKXBandFooter>("Footer1", 6 * H, H, "End", "end");
        if (c.SecondDetails > 0) {
            AddBandWithMemo<TKXBandHeader>("Header2", 7 * H, H, "Titles2", "titles 2")
                ->SetBandFlag(kxflReprintOnNewPage, true);
            AddBandWithMemo<TKXBandDetailData>("Detail2", 8 * H, H, "N2", "e [E.N]")->SetDataSetName("E");
            AddBandWithMemo<TKXBandFooter>("Footer2", 9 * H, H, "End2", "end 2");
        }
        ExpectInBothPasses(c.Expected);
    }
}

// In two page columns below a title of 70000, the titles (17000 high) do not fit below group A's
// header (70000 to 90000) at the foot of page column 1. Page column 2 starts below the title: the
// titles print there, at its top, once (the titles that break print themselves; none print again
// above them), and row 1 below them; row 2 has no room left and starts page 2 below the titles.
TEST_F(ReprintedHeadersTest, TitlesThatBreakGoOnInTheNextPageColumn) {
    AddRows({{"A", "x"}, {"A", "x"}});
    Page->SetColumnCount(2);
    AddBandWithMemo<TKXBandReportTitle>("Title", 0, 70000, "TitleText", "title");
    AddGroup("GroupHeader1", 70000, "group [T.G]", "[T.G]")->mmHeight = 20000;
    AddBandWithMemo<TKXBandHeader>("Header1", 90000, 17000, "Titles", "titles")
        ->SetBandFlag(kxflReprintOnNewPage, true);
    AddBandWithMemo<TKXBandMasterData>("Data", 110000, H, "N", "[T.N]")->SetDataSetName("T");
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        EXPECT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
        EXPECT_EQ(PlacedFirstLines(true),
                  (std::vector<std::string>{"1 0,0 title", "1 0,70000 group A", "1 101600,70000 titles",
                                            "1 101600,87000 1", "2 0,0 titles", "2 0,17000 2"}));
    }
}
