// Layouts made in code, built through PrepareReport over tables of an SQLite file and compared
// with golden dumps: totals of the first pass shown in headers, line numbers after breaks,
// objects following stretched objects, objects reprinted on every part of a split band,
// fields bound through dictionary aliases, blank rows in band columns and cross-tabs in two
// passes. The page is 101600 high with margins 0; bands are 10000 high unless said otherwise.
#include "build_harness.h"

#include "core/datasource/dictionary.h"
#include "core/objects/calc_memo_view.h"
#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"
#include "support/sqlite_file.h"

#include <QTemporaryDir>

namespace {

constexpr int32_t H = 10000;
constexpr int32_t W = 50000;

class BandRules : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        BindScripts();
        ASSERT_TRUE(Folder.isValid());
        Database.SetConnectionString("Provider=SQLite;Data Source=" +
                                     cp936::FromUnicode(Folder.filePath("rules.db")));
    }
    void TearDown() override {
        BuildTest::TearDown();
        Sql.clear();
        Queries.clear();
        Links.clear();
    }

    // The table `name` (columns with their SQL types, e.g. "grp TEXT") of the database file,
    // and a data source of that name over its rows in the order given (or over `select`).
    TADOQuery* AddSqlTable(const AnsiString& name, const QStringList& columns,
                           const std::vector<QVariantList>& rows, const AnsiString& select = {}) {
        QStringList names, marks;
        for (const QString& column : columns) {
            names << column.section(' ', 0, 0);
            marks << "?";
        }
        const QString table = QString::fromStdString(name);
        EXPECT_TRUE(WriteSqliteFile(
            Folder.filePath("rules.db"),
            "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, " + columns.join(", ") + ")",
            "INSERT INTO " + table + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")",
            int(rows.size()), [&](int i) { return rows[size_t(i)]; }));
        auto query = std::make_unique<TADOQuery>();
        query->SetConnection(&Database);
        const AnsiString all = "SELECT " + names.join(", ").toStdString() + " FROM " + name + " ORDER BY id";
        query->SQL().SetText(select.empty() ? all : select);
        auto source = std::make_unique<TKXDBDataSet>();
        source->SetName(name);
        source->SetDataSet(query.get());
        Report->Datasets.push_back(source.get());
        Queries.push_back(std::move(query));
        Sql.push_back(std::move(source));
        return Queries.back().get();
    }
    TKXCalcMemoView* AddCalcMemo(const AnsiString& name, int32_t left, int32_t top, const std::string& text,
                                 const AnsiString& band) {
        auto* calc =
            static_cast<TKXCalcMemoView*>(Adopt(std::make_unique<TKXCalcMemoView>(), name, left, top, W, H));
        calc->Memo().Add(text);
        calc->CalcOptions().AggrBandName = band;
        return calc;
    }
    void BuildAndCompare(const std::string& golden) {
        ASSERT_TRUE(Prepare()) << Report->ErrorText;
        ExpectGolden(golden);
    }

    QTemporaryDir Folder;
    TADOConnection Database;
    std::vector<std::unique_ptr<TADOQuery>> Queries;
    std::vector<std::unique_ptr<TKXDBDataSet>> Sql;
    std::vector<std::unique_ptr<TDataSource>> Links;
};

std::vector<QVariantList> Items(int count) {
    std::vector<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({QString("Item%1").arg(i), double(i)});
    return rows;
}

} // namespace

// Two passes: each group header shows its own group's total (A 1+2 = 3, B 4, C 8+16+32 = 56),
// which the first pass kept when the group ended; the page header shows the page's total, 63,
// kept when the page ended. The summary's running total needs no first pass. Records are 5000
// high, so that everything fits on one page.
TEST_F(BandRules, GroupTotalsInTheirHeaders) {
    AddSqlTable("sales", {"grp TEXT", "amount REAL"},
                {{"A", 1.0}, {"A", 2.0}, {"B", 4.0}, {"C", 8.0}, {"C", 16.0}, {"C", 32.0}});
    Report->DoublePass = true;
    AddBand<TKXBandPageHeader>("PageHeader1", 0, H)->SetBandFlag(kxflPrintOnFirstPage, true);
    AddCalcMemo("PageSum", 0, 0, "[sales.amount]", "Data");
    auto* group =
        AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 10000, H, "GroupName", "group [sales.grp]");
    group->SetPrintCondition("[sales.grp]");
    AddCalcMemo("GroupSum", W, 10000, "[sales.amount]", "Data");
    AddBandWithMemo<TKXBandMasterData>("Data", 20000, 5000, "Amount", "[sales.amount]", 10000)
        ->SetDataSetName("sales");
    AddBand<TKXBandReportSummary>("Summary", 40000, H);
    AddCalcMemo("TotalSum", 0, 40000, "[sales.amount]", "Data")->CalcOptions().ResetAfterPrint = false;
    BuildAndCompare("header_totals_two_pass");
}

// Two page columns of 8 rows below the page and column headers; a group header reprinted at
// every break. The rows that start column 2 (row 9) and page 2 (row 17) show their own line
// numbers, not those of the headers the break printed.
TEST_F(BandRules, LineNumbersAfterBreaks) {
    AddSqlTable("items", {"name TEXT", "qty REAL"}, Items(20));
    Page->SetColumnCount(2);
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, H, "Head", "page [_KX_Page]")
        ->SetBandFlag(kxflPrintOnFirstPage, true);
    AddBandWithMemo<TKXBandColumnHeader>("ColumnHeader1", 10000, H, "ColumnHead", "column head");
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 20000, 5000, "All", "all items");
    group->SetPrintCondition("'all'");
    group->SetBandFlag(kxflReprintOnNewPage, true);
    AddBandWithMemo<TKXBandMasterData>("Data", 30000, 9000, "Line",
                                       "[items.name] line [_KX_Line]/[_KX_LineThough]", 0, 90000)
        ->SetDataSetName("items");
    BuildAndCompare("line_numbers_after_breaks");
}

// On a stretched band the memo below a wrapped text moves down by the text's growth and the
// band grows with it; the memo beside it takes the text's top and height. The short first
// record moves nothing.
TEST_F(BandRules, ShiftWithAndStretchWith) {
    AddSqlTable("notes", {"no INTEGER", "body TEXT"},
                {{1, "short"}, {2, "one two three four five six seven eight nine ten eleven twelve"}});
    auto* data = AddBand<TKXBandMasterData>("Data", 0, 20000);
    data->SetDataSetName("notes");
    data->SetStretched(true);
    auto* body = AddMemo("Body", 0, 0, 20000, 5000, "[notes.body]");
    body->SetWordWrap(true);
    body->SetStretched(true);
    AddMemo("Below", 0, 5000, 20000, 5000, "below [notes.no]")->SetShiftWith("Body");
    AddMemo("Side", 30000, 0, 20000, 5000, "beside")->SetStretchWith("Body");
    AddMemo("Fixed", 60000, 10000, 20000, 5000, "not linked");
    AddBandWithMemo<TKXBandReportSummary>("Summary", 40000, H, "After", "after");
    BuildAndCompare("shift_and_stretch_with");
}

// A band of 30 lines split over two pages: the caption marked ReprintOnOverFlow prints again,
// whole, at its place on the second part; the plain label only on the first.
TEST_F(BandRules, CaptionReprintedOnEachPart) {
    AddSqlTable("docs", {"title TEXT"}, {{"Terms"}});
    auto* data = AddBand<TKXBandMasterData>("Data", 0, 150000);
    data->SetDataSetName("docs");
    data->SetBandFlag(kxflAllowSplit, true);
    AddMemo("Caption", 0, 0, 20000, H, "[docs.title]")->SetReprintOnOverFlow(true);
    AddMemo("Label", 0, 20000, 20000, H, "first part only");
    std::string lines;
    for (int i = 1; i <= 30; ++i)
        lines += (i > 1 ? "|line " : "line ") + std::to_string(i);
    AddMemo("Tall", 30000, 0, W, 150000, lines)->SetStretched(true);
    BuildAndCompare("reprint_on_overflow");
}

// Memos that show their field only (DBFieldOnly) bind through the dictionary: a field alias of
// the band's source, and a field of the band's source by its name alone. Bound, each prints the
// field and nothing of the text after its bracket.
TEST_F(BandRules, FieldsBoundThroughAliases) {
    AddSqlTable("items", {"name TEXT", "qty REAL"}, Items(2));
    Report->Dictionary().FieldAliases().SetValue("items.\"name\"", "ItemName");
    AddBand<TKXBandMasterData>("Data", 0, H)->SetDataSetName("items");
    const std::pair<const char*, const char*> memos[] = {{"ByAlias", "[ItemName] (alias)"},
                                                         {"ByName", "[qty] (field)"}};
    int32_t left = 0;
    for (const auto& [name, text] : memos) {
        AddMemo(name, left, 0, 60000, H, text)->SetDBFieldOnly(true);
        left += 65000;
    }
    BuildAndCompare("fields_through_aliases");
}

// Blank rows after the last record fill both band columns, down then across, each down to the
// room the footer needs below: column 1 holds 3 records and 6 blank rows, column 2 9 blank rows,
// and the footer prints at 90000 below both.
TEST_F(BandRules, BlankRowsFillTwoBandColumns) {
    AddSqlTable("items", {"name TEXT", "qty REAL"}, Items(3));
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "Name", "[items.name]", 0, 30000);
    data->SetDataSetName("items");
    data->SetBandFlag(kxflAutoAppendBlank, true);
    data->Columns = 2;
    data->SetBandFlag(kxflPrintColumnFirst, false);
    data->mmColumnWidth = 60000;
    data->mmColumnGap = 5000;
    AddMemo("Line", 30000, 0, 30000, H, "#[_KX_Line]")->SetShowAtAppendBlank(true);
    AddBandWithMemo<TKXBandFooter>("Footer", 20000, H, "End", "end");
    BuildAndCompare("blank_rows_band_columns");
}

namespace {

template <class Band>
Band* AddCrossBand(BuildTest& test, const AnsiString& name, int32_t left, int32_t width) {
    return static_cast<Band*>(test.Adopt(std::make_unique<Band>(), name, left, 0, width, PageHeightMM));
}

} // namespace

// Six cross-tab columns of 40000 beside a 40000 row title run over two sheets; in two passes
// the final pass knows both sheets ("of 2"), and the intersections' events ran in the first
// pass as well: the summary, printed in the final pass, counts the 12 cells of the first.
TEST_F(BandRules, CrossTabInTwoPasses) {
    AddSqlTable("rows_", {"name TEXT"}, {{"r1"}, {"r2"}});
    AddSqlTable("cols", {"name TEXT", "n REAL"}, Items(6));
    Report->DoublePass = true;
    Report->Dictionary().Variables().SetValue("Seen", Variant(0));
    AddCrossBand<TKXBandCrossHeader>(*this, "CrossHeader1", 0, 40000)
        ->SetBandFlag(kxflReprintOnNewPage, true);
    AddCrossBand<TKXBandCrossData>(*this, "CrossData1", 40000, 40000)->SetDataSetName("cols");
    AddBandWithMemo<TKXBandMasterData>("Data", 0, H, "RowName", "[rows_.name]", 0, 40000)
        ->SetDataSetName("rows_");
    AddMemo("Cell", 40000, 0, 40000, H, "[cols.n] [_KX_Page]/[_KX_TotalPages]")
        ->GetScriptEvents()
        .SetValue("OnBeforePrint", Variant("CellBefore"));
    AddBandWithMemo<TKXBandReportSummary>("Summary", 20000, H, "Count", "seen [Seen]", 0, 40000);
    SetScript({"procedure CellBefore(Sender: TObject);", "begin", "  if not FINALPASS then Seen := Seen + 1;",
               "end;", "begin", "end."});
    FirstPassTexts = {"Count"}; // counted by the script in the first pass
    BuildAndCompare("cross_tab_two_passes");
}

// A detail query whose parameter :cust is filled from the master's id at every customer, named
// through MasterParams: Ann's two orders, nothing of Bob (no orders, so his header goes too),
// Cy's one order.
TEST_F(BandRules, DetailQueryFollowsItsMaster) {
    TADOQuery* customers = AddSqlTable("customers", {"name TEXT"}, {{"Ann"}, {"Bob"}, {"Cy"}},
                                       "SELECT id, name FROM customers ORDER BY id");
    TADOQuery* orders =
        AddSqlTable("orders", {"customer_id INTEGER", "item TEXT"}, {{1, "Tea"}, {1, "Jam"}, {3, "Oil"}},
                    "SELECT item FROM orders WHERE customer_id = :cust ORDER BY id");
    Links.push_back(std::make_unique<TDataSource>());
    Links.back()->SetDataSet(customers);
    orders->MasterParams().Add("cust=id");
    orders->SetDataSource(Links.back().get());
    AddBandWithMemo<TKXBandMasterData>("Master", 0, H, "Customer", "customer [customers.name]")
        ->SetDataSetName("customers");
    AddBandWithMemo<TKXBandHeader>("OrdersHeader", 10000, H, "OrdersTitle", "orders of [customers.name]",
                                   10000);
    AddBandWithMemo<TKXBandDetailData>("Detail", 20000, H, "Item", "[orders.item] [_KX_Line]", 10000)
        ->SetDataSetName("orders");
    BuildAndCompare("detail_query_follows_master");
}

// The final pass forms the pages over the links the first pass made: the data band's event
// points it at another table during the first pass, and the final pass still reads the rows
// it was linked to. The summary's SUM starts again in the final pass (6, not 12).
TEST_F(BandRules, FinalPassFollowsTheFirstPassLinks) {
    AddSqlTable("items", {"qty REAL"}, {{1.0}, {2.0}, {3.0}});
    AddSqlTable("other", {"qty REAL"}, {{100.0}, {200.0}});
    Report->DoublePass = true;
    AddBandWithMemo<TKXBandPageHeader>("PageHeader1", 0, H, "Head", "page [_KX_Page] of [_KX_TotalPages]")
        ->SetBandFlag(kxflPrintOnFirstPage, true);
    auto* data = AddBandWithMemo<TKXBandMasterData>("Data", 10000, H, "Qty", "[qty]");
    data->SetDataSetName("items");
    data->GetScriptEvents().SetValue("OnAfterPrint", Variant("DataAfter"));
    AddBandWithMemo<TKXBandReportSummary>("Summary", 20000, H, "Total", "total [SUM([qty])]");
    SetScript({"procedure DataAfter(Sender: TObject);", "begin",
               "  if not FINALPASS then Data.DataSetName := 'other';", "end;", "begin", "end."});
    BuildAndCompare("final_pass_keeps_links");
}

// A group header reprinted on the next page in the middle of its group, in two passes: its calc
// memos (one reset after each print, one reset by the group) show the whole group's total on
// both pages, 1 + ... + 12 = 78, and the next group's header its own, 13 + 14 = 27.
TEST_F(BandRules, ReprintedHeaderKeepsItsGroupTotal) {
    std::vector<QVariantList> rows;
    for (int i = 1; i <= 14; ++i)
        rows.push_back({i <= 12 ? "A" : "B", double(i)});
    AddSqlTable("sales", {"grp TEXT", "amount REAL"}, rows);
    Report->DoublePass = true;
    auto* group = AddBandWithMemo<TKXBandGroupHeader>("GroupHeader1", 0, H, "GroupName", "group [sales.grp]");
    group->SetPrintCondition("[sales.grp]");
    group->SetBandFlag(kxflReprintOnNewPage, true);
    AddCalcMemo("AfterPrint", W, 0, "[sales.amount]", "Data");
    AddCalcMemo("ByGroup", 2 * W, 0, "[sales.amount]", "Data")->CalcOptions().ResetGroupName = "GroupHeader1";
    AddBandWithMemo<TKXBandMasterData>("Data", 20000, H, "Amount", "[sales.amount]", 10000)
        ->SetDataSetName("sales");
    BuildAndCompare("reprinted_header_totals");
}

// A memo naming its field by the data source's alias and the field's alias binds to that
// field, as one naming either by its own name does.
TEST_F(BandRules, FieldBoundThroughBothAliases) {
    AddSqlTable("items", {"name TEXT", "qty REAL"}, Items(2));
    Report->Dictionary().FieldAliases().SetValue("items", "Goods");
    Report->Dictionary().FieldAliases().SetValue("items.\"name\"", "ItemName");
    AddBand<TKXBandMasterData>("Data", 0, H)->SetDataSetName("items");
    AddMemo("Both", 0, 0, 60000, H, "[Goods.ItemName] (both aliases)")->SetDBFieldOnly(true);
    BuildAndCompare("field_through_both_aliases");
}
