/*
 * Builds report layouts from data grids with TKXPrintDBGrid and checks the grid page that results:
 * cell texts, sizes, bands, dictionary, settings and page setup. The first fixture feeds the grid
 * from a memory dataset, the second from an SQLite table whose finished band page is compared with
 * a golden text file. Data runs from dataset through TDataSource and TDBGrid into the printer;
 * BuildReport then writes the layout into the report that GetReport returns. Options and settings
 * have to be set before BuildReport, because the build is what carries them into the report. A
 * further build replaces the earlier page.
 */
#include "core/base/application.h"
#include "core/base/ui_helpers.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/objects/memo_view.h"
#include "core/printer/paper.h"
#include "grid/grid_report.h"
#include "grid/print_db_grid.h"
#include "grid_support.h"
#include "platform/db/ado.h"
#include "platform/db/fields.h"
#include "platform/db/memory_dataset.h"
#include "support/idle_windows.h"
#include "support/sqlite_file.h"
#include "core/engine/startup.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

namespace {

using Table = std::vector<std::string>;

// Fixture with three fields and two records, the grid already bound to the printer. Members are
// destroyed in reverse order, so the printer goes before the grid it points to, the grid before
// its source and the source before the dataset; keep the declarations in this order.
struct PrintDBGridTest : GridTest {
    // This static function hides the one of GridTest, whose setup therefore runs only because it
    // is called here.
    static void SetUpTestSuite() {
        GridTest::SetUpTestSuite();
        KXClassStartup();
    }
    TMemoryDataSet data;
    TDataSource source;
    TDBGrid grid;
    TKXPrintDBGrid printer;

    // No columns are added by hand: the grid derives one from each field, so Items(0) to Items(2)
    // exist only once the open dataset is connected. The captions must come after that step.
    PrintDBGridTest() {
        data.FieldDefs().Add("name", ftString, 12);
        data.FieldDefs().Add("qty", ftInteger);
        data.FieldDefs().Add("price", ftFloat);
        data.Open();
        data.AppendRecord({KX_ANSI("张三"), 2, 12.5});
        data.AppendRecord({"Smith", 3, 7.25});
        source.SetDataSet(&data);
        grid.SetDataSource(&source);
        grid.Columns().Items(0)->Title().SetCaption(KX_ANSI("姓名"));
        grid.Columns().Items(1)->Title().SetCaption(KX_ANSI("数量"));
        grid.Columns().Items(2)->Title().SetCaption(KX_ANSI("单价"));
        grid.Columns().Items(0)->SetWidth(100);
        printer.SetDBGrid(&grid);
    }
    // Looks the page up afresh on each call, since a build replaces it; don't keep the reference
    // across BuildReport. The exception ends a test whose first page is of another class, before a
    // null pointer is used.
    TKXGridReportPage& Page() {
        auto* page = dynamic_cast<TKXGridReportPage*>(printer.GetReport().Pages().Pages(0));
        if (!page) throw Exception("no grid page");
        return *page;
    }
    // Gives the class name of the band a layout row belongs to, or "-" when the row has no band
    // view, so that a missing band shows up as a readable mismatch.
    AnsiString BandType(int row) {
        auto* band = dynamic_cast<TKXCustomBandView*>(Page().GetRowBandView(row));
        return band ? band->ClassName() : AnsiString("-");
    }
};

TEST_F(PrintDBGridTest, TitlesDataSumsAndCount) {
    printer.PlusZnKXVar().AddCategory(KX_ANSI("查询"));
    printer.PlusZnKXVar().SetValue(KX_ANSI("查询条件"), Variant(KX_ANSI("'全部'")));
    printer.PageFooterMsg().RightMemo()->Add("[Page#]");
    printer.BuildReport();
    TKXGridEx& layout = Page().Grid();
    // One column and one row more than the printed cells: three fields give 4 columns, and
    // condition, titles, data and sums give 5 rows. The tests below count the same way.
    EXPECT_EQ(layout.ColCount(), 4);
    EXPECT_EQ(layout.RowCount(), 5);
    // The condition line is merged across the three data columns. C4 is absent: the price column
    // gets no total although its field is numeric, while the first column gets the count and the
    // quantity its sum.
    EXPECT_EQ(Ranges(layout),
              (Table{"A1:C1=条件：[查询条件]", "A2=姓名", "A3=[网格数据表.\"姓名\"]", "A4=合计：[Count()]",
                     "B2=数量", "B3=[网格数据表.\"数量\"]", "B4=[Sum([网格数据表.\"数量\"],,,)]", "C2=单价",
                     "C3=[网格数据表.\"单价\"]"}));
    // The layout column is one pixel wider than the grid's: 100 becomes 101.
    EXPECT_EQ(layout.GetColWidth(1), 101);
    EXPECT_EQ(layout.GetColWidth(2), grid.Columns().Items(1)->Width() + 1);
    EXPECT_EQ(layout.GetRowHeight(1), grid.DefaultRowHeight() + 4);
    EXPECT_EQ(layout.GetRowHeight(3), 25);
    EXPECT_EQ(BandType(1), "TKXBandReportTitle");
    EXPECT_EQ(BandType(2), "TKXBandColumnHeader");
    EXPECT_EQ(BandType(3), "TKXBandMasterData");
    EXPECT_EQ(BandType(4), "TKXBandReportSummary");
    EXPECT_EQ(static_cast<TKXCustomBandView*>(Page().GetRowBandView(3))->DataSetName(),
              KX_ANSI("网格数据表"));
    // Cells takes the column first, then the row: (2, 3) is B3, the quantity's data cell.
    auto& qty = dynamic_cast<TKXCustomMemoView&>(*layout.Cells(2, 3)->View());
    EXPECT_EQ(qty.HAlign(), kxhRight);
    EXPECT_EQ(qty.VAlign(), kxvCenter);
    EXPECT_TRUE(qty.GetStretched());
    EXPECT_TRUE(qty.GetWordWrap());
    // The dictionary names the wrapper dataset and every visible column.
    TKXDictionary& dictionary = printer.GetReport().Dictionary();
    ASSERT_EQ(printer.Wrappers().size(), 1u);
    EXPECT_EQ(printer.Wrappers()[0]->Name(), "KXGridDataSet1");
    // The cell expressions are written with these aliases, so [网格数据表."数量"] leads back to the field
    // qty of KXGridDataSet1 only while both entries are present.
    EXPECT_EQ(dictionary.FieldAliases().GetValue("KXGridDataSet1").AsString(), KX_ANSI("网格数据表"));
    EXPECT_EQ(dictionary.FieldAliases().GetValue("KXGridDataSet1.\"qty\"").AsString(), KX_ANSI("数量"));
    // The host's variables, category heading included, and the messages on the page.
    ASSERT_EQ(dictionary.Variables().Count(), 2);
    // A category is stored as a variable whose name starts with a space. It takes index 0 here,
    // which puts the condition's value at index 1.
    EXPECT_EQ(dictionary.Variables().NameAt(0), " " + KX_ANSI("查询"));
    EXPECT_EQ(dictionary.Variables().ValueAt(1).AsString(), KX_ANSI("'全部'"));
    EXPECT_TRUE(Page().UseHeaderFooter());
    EXPECT_EQ(Page().PageFooterMsg().RightMemo()->Strings(0), "[Page#]");
}

TEST_F(PrintDBGridTest, NumberColumnTitleAndFooterLines) {
    printer.ReportOptions |= kxgoGridNumber;
    printer.PrintInfo_TitleRow = KX_ANSI("库存表");
    printer.PrintInfo_FooterRow = KX_ANSI("制表人");
    printer.BuildReport();
    TKXGridEx& layout = Page().Grid();
    // The number column comes first and moves the data to B: 1 + 3 + 1 = 5 columns. The rows are
    // title line, condition, column titles, data, sums, footer line and the extra one, 7 in all.
    EXPECT_EQ(layout.ColCount(), 5);
    EXPECT_EQ(layout.RowCount(), 7);
    const Table ranges = Ranges(layout);
    // Six entries cover column A and the first of column B, enough to show the shift. A5 is
    // missing from them: the number column has no text in the sums row.
    EXPECT_EQ(Table(ranges.begin(), ranges.begin() + 6),
              (Table{"A1:D1=库存表", "A2:D2=条件：[查询条件]", "A3=No", "A4=[_KX_Line]", "A6:D6=制表人",
                     "B3=姓名"}));
    EXPECT_EQ(layout.GetCellInfo(1, 1)->GetHAlign(), kxhCenter);
    EXPECT_EQ(layout.GetColWidth(1), KXTextHeight("a", grid.Font()) * 7);
    EXPECT_EQ(BandType(1), "TKXBandReportTitle"); // the title line joins the band of the row it pushed down
    EXPECT_EQ(BandType(2), "TKXBandReportTitle");
    EXPECT_EQ(BandType(6), "TKXBandReportSummary");
}

TEST_F(PrintDBGridTest, WithoutTitlesAndWithAFixedRowHeight) {
    grid.SetOptions(grid.Options() & ~dgTitles);
    // The option stays set but has no effect, so the column count below is 4 and not 5.
    printer.ReportOptions |= kxgoGridNumber; // needs titles
    printer.MasterDataBandOptions().Height = 30;
    printer.BuildReport();
    TKXGridEx& layout = Page().Grid();
    EXPECT_EQ(layout.ColCount(), 4);
    // Without column titles the condition line goes too, leaving data, sums and the extra row.
    EXPECT_EQ(layout.RowCount(), 3);
    EXPECT_EQ(layout.GetRowHeight(1), 30);
    EXPECT_EQ(BandType(1), "TKXBandMasterData");
    EXPECT_EQ(BandType(2), "TKXBandReportSummary");
    EXPECT_EQ(Page().Count(), 2);
}

// Without column titles the title line is no part of the data band: it prints once, above the
// records, and the footer line below them.
TEST_F(PrintDBGridTest, TitleLineWithoutColumnTitlesPrintsOnce) {
    grid.SetOptions(grid.Options() & ~dgTitles);
    printer.PrintInfo_TitleRow = KX_ANSI("库存表");
    printer.PrintInfo_FooterRow = KX_ANSI("制表人");
    printer.BuildReport();
    EXPECT_EQ(Page().Grid().RowCount(), 5);
    EXPECT_EQ(Page().Grid().GetCellInfo(1, 1)->GetText(), KX_ANSI("库存表"));
    EXPECT_EQ(BandType(1), "TKXBandReportTitle");
    EXPECT_EQ(BandType(2), "TKXBandMasterData");
    EXPECT_EQ(BandType(3), "TKXBandReportSummary");
    EXPECT_EQ(BandType(4), "TKXBandReportSummary");
}

TEST_F(PrintDBGridTest, HiddenFirstColumnGivesNoCount) {
    // The first column added by hand replaces the three derived ones. With name hidden, only qty
    // is left, hence 2 columns below.
    grid.Columns().Add()->SetFieldName("name");
    grid.Columns().Add()->SetFieldName("qty");
    grid.Columns().Items(0)->SetVisible(false);
    printer.BuildReport();
    TKXGridEx& layout = Page().Grid();
    EXPECT_EQ(layout.ColCount(), 2);
    // The count belongs to the grid's first column and is dropped with it; it does not move to the
    // next visible one. The untitled column is named by its field, so "qty" stands in the
    // expression.
    EXPECT_EQ(layout.Cells(1, 4)->GetText(), "[Sum([" + KX_ANSI("网格数据表") + ".\"qty\"],,,)]");
}

TEST_F(PrintDBGridTest, AllColumnsHiddenGivesALayoutWithoutDataColumns) {
    printer.PrintInfo_TitleRow = "T";
    printer.PrintInfo_FooterRow = "F";
    grid.Columns().Add()->SetFieldName("name");
    grid.Columns().Items(0)->SetVisible(false);
    // Both layouts come from the same printer, so the second build also has to clear what the
    // first one left. The 7 rows with titles include the condition line and the column titles;
    // without those two, 5 remain.
    for (bool titles : {true, false}) {
        grid.SetOptions(titles ? grid.Options() | dgTitles : grid.Options() & ~dgTitles);
        printer.BuildReport();
        EXPECT_EQ(Page().Grid().ColCount(), 1) << titles;
        EXPECT_EQ(Page().Grid().RowCount(), titles ? 7 : 5) << titles;
    }
}

TEST_F(PrintDBGridTest, ClosedDatasetBuildsNothingAndWrappersAreRenewed) {
    printer.BuildReport();
    printer.BuildReport();
    ASSERT_EQ(printer.Wrappers().size(), 1u);
    EXPECT_EQ(printer.Wrappers()[0]->Name(), "KXGridDataSet1"); // the first run's wrapper went first
    // A build on a closed dataset still removes the page of the build before, so the count falls
    // to 0 and no outdated page can be printed.
    data.Close();
    printer.BuildReport();
    EXPECT_EQ(printer.GetReport().Pages().Count(), 0);
}

// A preview the host placed, standing in for the one of the preview unit.
using HostPreview = TKXIdlePreview;

TEST_F(PrintDBGridTest, EveryRunTakesTheReportSettings) {
    HostPreview preview;
    TKXReportSettings& settings = printer.ReportSettings();
    settings.Preview = &preview;
    settings.InitialZoom = pzPageWidth;
    settings.PreviewButtons = 3;
    settings.ShowProgress = false;
    settings.ShowPrintDialog = false;
    settings.ModifyPrepared = true;
    settings.ReportTitle = "Stock";
    TKXGridReport& report = printer.GetReport();
    // Changed on the report itself, so the true read after the build shows that the build
    // overwrites it.
    report.SetModalPreview(false);
    printer.BuildReport();
    EXPECT_EQ(report.Preview.data(), &preview);
    EXPECT_TRUE(report.ModalPreview());
    EXPECT_EQ(report.InitialZoom(), pzPageWidth);
    EXPECT_EQ(report.PreviewButtons(), 3);
    EXPECT_FALSE(report.ShowProgress);
    EXPECT_FALSE(report.ShowPrintDialog);
    EXPECT_TRUE(report.ModifyPrepared());
    EXPECT_EQ(report.ReportInfo.Title, "Stock");
    // A null preview is carried over like any other value. The local preview dies before the
    // fixture's printer, and after this build neither the settings nor the report points to it.
    settings.Preview = nullptr;
    printer.BuildReport();
    EXPECT_EQ(report.Preview.data(), nullptr);
}

TEST_F(PrintDBGridTest, PageSetupFromThePreviewIsKeptAndBuildsAgain) {
    // BuildReport reads this option and installs the OnPageSetup handler, which the test then
    // calls as the preview would.
    printer.ReportOptions |= kxgoRebuildAfterPageChanged;
    printer.BuildReport();
    ASSERT_TRUE(printer.GetReport().OnPageSetup);
    TKXPageSetting setting;
    setting.PrinterName = "Virtual Printer";
    setting.PageWidth = 2970;
    setting.PageHeight = 2100;
    setting.MarginLeft = 10;
    setting.MarginTop = 25.4;
    setting.ColumnGap = 5;
    setting.Orientation = 1;
    // The handler stores the setting in the page layout and builds again by itself; no BuildReport
    // call follows.
    printer.GetReport().OnPageSetup(setting);
    EXPECT_EQ(printer.PageLayout().PrinterName, "Virtual Printer");
    EXPECT_EQ(printer.PageLayout().Width, 2970);
    // Margins and gap arrive in millimetres and are kept as pixels at 96 to the inch: 10 mm is 10
    // * 96 / 25.4 = 37.8, rounded to 38; 25.4 mm is 96, and 5 mm is 18.9, rounded to 19.
    EXPECT_EQ(printer.PageLayout().LeftMargin, 38);
    EXPECT_EQ(printer.PageLayout().TopMargin, 96);
    EXPECT_EQ(printer.PageLayout().ColumnGap, 19);
    EXPECT_EQ(printer.GetReport().Pages().Count(), 1); // built again, not added to
    // The new page keeps the chosen margins and orientation.
    const auto& rebuilt = Page();
    // The page holds thousandths of a millimetre. Converted back from the rounded 38 pixels the
    // margin would be about 10054, so 10000 shows that the chosen value survives without the
    // rounding.
    EXPECT_EQ(rebuilt.MarginLeft, 10000);
    EXPECT_EQ(rebuilt.MarginTop, 25400);
    EXPECT_EQ(rebuilt.PageOrientation, 1);
    // A build without the option takes the handler away again, so an earlier run's choice does not
    // linger.
    printer.ReportOptions &= ~kxgoRebuildAfterPageChanged;
    printer.BuildReport();
    EXPECT_FALSE(printer.GetReport().OnPageSetup);
}

TEST_F(PrintDBGridTest, DisplayFormatsFollowTheFieldTypes) {
    // No records are appended: the format depends on the field's type and its display properties,
    // not on values.
    TMemoryDataSet typed;
    typed.FieldDefs().Add("n", ftFloat);
    typed.FieldDefs().Add("d", ftDate);
    typed.FieldDefs().Add("t", ftTime);
    typed.FieldDefs().Add("b", ftBoolean);
    typed.FieldDefs().Add("s", ftString, 5);
    typed.Open();
    typed.FieldByName("n")->SetDisplayFormat("#,##0.00");
    typed.FieldByName("b")->SetDisplayValues(KX_ANSI("是;否"));
    // The kind letter goes into the format record, the field's pattern stays.
    struct Case {
        const char* field;
        uint8_t kind;
        AnsiString pattern;
    };
    // The pattern has two sources, the display format for the number and the display values for
    // the boolean. The other three fields have neither set and give an empty pattern.
    for (const Case& c : {Case{"n", kxfkNumber, "#,##0.00"}, Case{"d", kxfkDate, ""}, Case{"t", kxfkTime, ""},
                          Case{"b", kxfkBoolean, KX_ANSI("是;否")}, Case{"s", kxfkText, ""}}) {
        SCOPED_TRACE(c.field);
        TKXMemoView memo;
        TKXCustomGridReport::SetFieldDisplayFormat(memo, typed.FieldByName(c.field));
        EXPECT_EQ(memo.FormatRecord.Kind, c.kind);
        EXPECT_EQ(memo.DisplayFormat, c.pattern);
    }
}

} // namespace

namespace {

// A data grid over a table of an SQLite file, printed into a layout and turned into its band
// page: the objects as "class left,top widthxheight text", compared with a golden file.
struct SqliteGridTest : GridTest {
    static void SetUpTestSuite() {
        GridTest::SetUpTestSuite();
        KXClassStartup();
    }
    // Declared first and so destroyed last: the directory is removed after the table and
    // connection that use the file in it are gone.
    QTemporaryDir dir;
    TADOConnection connection;
    TADOTable table;
    TDataSource source;
    TDBGrid grid;
    TKXPrintDBGrid printer;

    SqliteGridTest() {
        const QString file = dir.filePath("stock.db");
        const QVariantList rows[] = {{QString::fromUtf8("螺丝"), 120, 0.5},
                                     {QString::fromUtf8("螺母"), 80, 0.3},
                                     {QString::fromUtf8("垫片"), 300, 0.1}};
        // A failed write is recorded and the constructor runs on, since gtest's fatal assertions
        // work only in functions that return void.
        EXPECT_TRUE(WriteSqliteFile(file, "CREATE TABLE stock (name VARCHAR(20), qty INTEGER, price REAL)",
                                    "INSERT INTO stock VALUES (?, ?, ?)", 3, [&](int i) { return rows[i]; }));
        connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
        table.SetConnection(&connection);
        table.SetTableName("stock");
        table.Open();
        source.SetDataSet(&table);
        grid.SetDataSource(&source);
        grid.Columns().Items(0)->Title().SetCaption(KX_ANSI("名称"));
        grid.Columns().Items(1)->Title().SetCaption(KX_ANSI("数量"));
        grid.Columns().Items(2)->Title().SetCaption(KX_ANSI("单价"));
        printer.SetDBGrid(&grid);
    }
};

// Writes one line per object in page order, so a changed order counts as a difference too. Only
// the first memo line is included, and an object without text ends after its size: a view at 10,20
// of 30 by 40 holding "ab" ends in "10,20 30x40 ab". The golden file depends on this exact format.
std::string LayoutDump(TKXCustomPage& page) {
    std::ostringstream out;
    for (int i = 0; i < page.Count(); ++i) {
        TKXView& view = *page.Objects(i);
        out << view.ClassName() << " " << view.GetspCoord(kxciLeft) << "," << view.GetspCoord(kxciTop) << " "
            << view.GetspCoord(kxciWidth) << "x" << view.GetspCoord(kxciHeight);
        if (view.Memo().Count() > 0) out << " " << cp936::ToUtf8(view.Memo().Strings(0));
        out << "\n";
    }
    return out.str();
}

TEST_F(SqliteGridTest, BandPageOfTheLayoutMatchesTheGoldenDump) {
    printer.ReportOptions |= kxgoGridNumber;
    printer.PrintInfo_FooterRow = KX_ANSI("制表：仓库");
    printer.BuildReport();
    auto& page = dynamic_cast<TKXGridReportPage&>(*printer.GetReport().Pages().Pages(0));
    // Column 1 holds the record numbers, so the grid's first column is layout column 2.
    EXPECT_EQ(page.Grid().GetColWidth(2), grid.Columns().Items(0)->Width() + 1);
    // Turns the layout's cells into the page's objects, which the dump lists; it has to run before
    // LayoutDump.
    page.CreateObjects();
    const std::string dump = LayoutDump(page);
    std::ifstream golden(std::string(KX_TEST_FIXTURES) + "/grid_report/stock_layout.txt");
    const std::string expected{std::istreambuf_iterator<char>(golden), {}};
    // A file that can't be opened reads as an empty string, so a missing golden file stops the
    // test here and not as a confusing text difference.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(dump, expected);
}

} // namespace
