// A grid report stored as a file, loaded, built over an SQLite table into prepared pages and
// printed to PDF; and what becomes of the cells of rows that carry no band.
#include "grid_build_support.h"

#include "core/base/object_factory.h"
#include "core/datasource/dataset.h"

#include <QFile>

#include <cstdlib>
#include <fstream>

namespace {

const char* const StockFixture = "/grid_report/stock_grid.kxf";

TKXCustomBandView* RowBand(TKXGridReportPage& page, uint8_t type, const char* name, int firstRow,
                           int lastRow) {
    auto* band = static_cast<TKXCustomBandView*>(KXCreateBand(type).release());
    band->SetParentPage(&page);
    band->SetName(name);
    for (int r = firstRow; r <= lastRow; ++r)
        page.SetRowBandView(r, band);
    return band;
}

TKXCellInfo& Range(TKXGridEx& grid, int left, int top, int right, int bottom, const char* utf8) {
    if (left != right || top != bottom) grid.MergeCell(left, top, right, bottom);
    TKXCellInfo& cell = *grid.GetCellInfo(left, top);
    cell.SetText(cp936::FromUtf8(utf8));
    return cell;
}

void Frame(TKXCellInfo& cell) {
    for (int i = 0; i < 4; ++i)
        cell.View()->Frame(i).Visible = true;
}

TFont SongFont(int size, bool bold) {
    TFont font;
    font.SetName(cp936::FromUtf8("宋体"));
    font.SetSize(size);
    if (bold) font.SetStyle({fsBold});
    return font;
}

// The stock report: two title rows, two header rows with merged headings, one data row over
// "Stock", a summary row with a count and two sums, and a remark row that has no band.
void MakeStockLayout(TKXGridReport& report) {
    TKXGridReportPage& page = *report.AddGridPage();
    page.SetName("Page1");
    TKXGridEx& grid = page.Grid();
    grid.SetColCount(6);
    grid.SetRowCount(8);
    const int widths[] = {120, 80, 70, 70, 100};
    for (int c = 1; c <= 5; ++c)
        grid.SetColWidth(c, widths[c - 1]);
    grid.SetRowHeight(1, 40);
    RowBand(page, kxbtReportTitle, "Title", 1, 2);
    RowBand(page, kxbtColumnHeader, "Header", 3, 4);
    RowBand(page, kxbtMasterData, "Data", 5, 5)->SetDataSetName("Stock");
    RowBand(page, kxbtReportSummary, "Summary", 6, 6);

    TKXCellInfo& title = Range(grid, 1, 1, 5, 1, "仓库库存报表");
    title.SetFont(SongFont(18, true));
    title.SetHAlign(kxhCenter);
    title.SetVAlign(kxvCenter);
    Range(grid, 1, 2, 3, 2, "仓库：一号库");
    Range(grid, 4, 2, 5, 2, "单位：元").SetHAlign(kxhRight);
    struct Heading {
        int Left, Top, Right, Bottom;
        const char* Text;
    };
    for (const Heading& h :
         {Heading{1, 3, 1, 4, "名称"}, Heading{2, 3, 2, 4, "规格"}, Heading{3, 3, 5, 3, "库存"},
          Heading{3, 4, 3, 4, "数量"}, Heading{4, 4, 4, 4, "单价"}, Heading{5, 4, 5, 4, "金额"}}) {
        TKXCellInfo& cell = Range(grid, h.Left, h.Top, h.Right, h.Bottom, h.Text);
        cell.SetFont(SongFont(10, true));
        cell.SetHAlign(kxhCenter);
        cell.SetVAlign(kxvCenter);
        cell.SetFillColor(0xE0E0E0);
        Frame(cell);
    }
    const char* fields[] = {"[Stock.name]", "[Stock.spec]", "[Stock.qty]", "[Stock.price]", "[Stock.amount]"};
    for (int c = 1; c <= 5; ++c) {
        TKXCellInfo& cell = Range(grid, c, 5, c, 5, fields[c - 1]);
        cell.SetVAlign(kxvCenter);
        if (c >= 3) cell.SetHAlign(kxhRight);
        Frame(cell);
    }
    Frame(Range(grid, 1, 6, 2, 6, "合计：[Count()] 项"));
    Frame(Range(grid, 3, 6, 3, 6, "[Sum([Stock.qty])]"));
    Frame(Range(grid, 4, 6, 4, 6, ""));
    Frame(Range(grid, 5, 6, 5, 6, "[Sum([Stock.amount])]"));
    for (int c = 3; c <= 5; ++c)
        grid.GetCellInfo(c, 6)->SetHAlign(kxhRight);
    Range(grid, 1, 7, 5, 7, "备注：此行没有带区，不打印");
}

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class StockReportTest : public GridBuildTest {
  protected:
    void SetUp() override {
        GridBuildTest::SetUp();
        MakeStockFile(Dir.filePath("stock.db"), Rows);
        OpenStock();
    }
    void TearDown() override {
        GridBuildTest::TearDown();
        Source.reset();
        Stock.reset();
    }
    void OpenStock() {
        Stock = std::make_unique<StockTable>(Dir.filePath("stock.db"));
        Source = std::make_unique<TKXDBDataSet>();
        Source->SetName("Stock");
        Source->SetDataSet(&Stock->Table);
        Report->Datasets.assign(1, Source.get());
    }
    int Rows = 3;
    std::unique_ptr<StockTable> Stock;
    std::unique_ptr<TKXDBDataSet> Source;
};

} // namespace

// The stored file is what our writer makes of the layout; KX_UPDATE_GRID_REPORT=1 writes it
// again (see the fixture folder's README).
TEST_F(StockReportTest, StoredFileIsTheWritersLayout) {
    MakeStockLayout(GridReport());
    TMemoryStream stream;
    Report->SaveToStream(stream);
    const std::string bytes = StreamBytes(stream);
    const std::string path = std::string(KX_TEST_FIXTURES) + StockFixture;
    if (const char* update = std::getenv("KX_UPDATE_GRID_REPORT"); update && std::string(update) == "1")
        std::ofstream(path, std::ios::binary) << bytes;
    const std::string stored = FileBytes(path);
    ASSERT_FALSE(stored.empty()) << "missing " << path;
    EXPECT_EQ(bytes, stored);
}

// Loaded from the file and built: the title and headers once, one line per record, the count
// and sums; the remark row has no band and prints nothing. Printed to PDF on one A4 page.
TEST_F(StockReportTest, LoadedFileBuildsAndPrints) {
    ASSERT_TRUE(Report->LoadFromFile(std::string(KX_TEST_FIXTURES) + StockFixture));
    ASSERT_EQ(Report->Pages().Count(), 1);
    auto& page = dynamic_cast<TKXGridReportPage&>(*Report->Pages().Pages(0));
    EXPECT_EQ(page.GetRowBandView(3), page.GetRowBandView(4));
    EXPECT_EQ(page.GetRowBandView(7), nullptr);
    ASSERT_TRUE(Report->PrepareReport());
    ExpectGolden("grid_stock_report");
    // The build ran on a copy: the reloaded design has its four bands and nothing more.
    EXPECT_EQ(Report->Pages().Pages(0)->Count(), 4);

    const QString pdf = PrintToPdf("stock.pdf");
    const auto sizes = PdfPageSizes(pdf);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{595, 842}}));
    const std::vector<QImage> pictures = RasterisePdf(pdf, 96);
    ASSERT_EQ(pictures.size(), 1u);
    pictures[0].save("/tmp/grid_stock_report.png");
    // Ink in the title, in the framed header and data lines, none where the remark row lies.
    const int left = 57, top = 57; // 15 mm margins at 96 dpi
    EXPECT_GT(DarkShare(pictures[0], QRect(left + 150, top + 5, 150, 30)), 0.02);
    EXPECT_GT(DarkShare(pictures[0], QRect(left, top + 67, 450, 110)), 0.02);
    EXPECT_GT(DarkShare(pictures[0], QRect(left, top + 180, 450, 40)), 0.01);
    EXPECT_EQ(DarkShare(pictures[0], QRect(left, top + 228, 450, 20)), 0.0);
}

// Sixty records run over two pages: the column headers start each page, the titles only the
// first, the summary follows the last record.
TEST_F(StockReportTest, ManyRecordsRepeatTheHeaders) {
    Report->Datasets.clear();
    Source.reset();
    Stock.reset();
    QFile::remove(Dir.filePath("stock.db"));
    MakeStockFile(Dir.filePath("stock.db"), 60);
    OpenStock();
    ASSERT_TRUE(Report->LoadFromFile(std::string(KX_TEST_FIXTURES) + StockFixture));
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 2);
    ExpectGolden("grid_stock_report_two_pages");
    EXPECT_EQ(PdfPageSizes(PrintToPdf("stock60.pdf")).size(), 2u);
}

namespace {

// One data row over two records, with a band-less row above it and a cell that reaches from
// the data row into the band-less row below.
struct BandlessRowTest : GridBuildTest {
    TKXGridReportPage* GridPage = nullptr;
    void SetUp() override {
        GridBuildTest::SetUp();
        AddTable("Items", {"Name"}, {{Variant("Tea")}, {Variant("Jam")}});
        GridPage = GridReport().AddGridPage();
        GridPage->SetName("Page1");
        TKXGridEx& grid = GridPage->Grid();
        grid.SetColCount(3);
        grid.SetRowCount(4);
        RowBand(*GridPage, kxbtMasterData, "Data", 2, 2)->SetDataSetName("Items");
        Range(grid, 1, 1, 2, 1, "no band");
        Range(grid, 1, 2, 1, 2, "[Items.Name]");
        Range(grid, 2, 2, 2, 3, "across");
    }
};

} // namespace

std::vector<std::string> Texts(TKXCustomPage& page) {
    std::vector<std::string> texts;
    for (int i = 0; i < page.Count(); ++i)
        if (page.Objects(i)->Memo().Count() > 0) texts.push_back(page.Objects(i)->Memo().Strings(0));
    return texts;
}

// A cell whose row has no band, and a cell reaching out of its band, get no object for the
// run: as free objects they would print at their places on every sheet over the records.
TEST_F(BandlessRowTest, CellsOutsideEveryRowBandPrintNothing) {
    GridPage->CreateObjects();
    EXPECT_EQ(Texts(*GridPage), (std::vector<std::string>{"[Items.Name]"}));
}

// A band on rows 1 and 3 lies over its last run: the cells of row 1 lie outside it.
TEST_F(GridBuildTest, CellsOfABandsEarlierRunPrintNothing) {
    TKXGridReportPage& page = *GridReport().AddGridPage();
    TKXGridEx& grid = page.Grid();
    grid.SetColCount(2);
    grid.SetRowCount(4);
    RowBand(page, kxbtReportTitle, "Title", 1, 1);
    RowBand(page, kxbtReportSummary, "Summary", 2, 2);
    page.SetRowBandView(3, page.GetRowBandView(1));
    Range(grid, 1, 1, 1, 1, "first run");
    Range(grid, 1, 2, 1, 2, "summary");
    Range(grid, 1, 3, 1, 3, "last run");
    page.CreateObjects();
    EXPECT_EQ(Texts(page), (std::vector<std::string>{"summary", "last run"}));
}

TEST_F(BandlessRowTest, BuiltPagesHoldOnlyTheRecords) {
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 1);
    const std::string dump = Dump();
    EXPECT_EQ(dump.find("no band"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("across"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Tea"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Jam"), std::string::npos) << dump;
}
