// A grid report's page formed by the band engine: its CreateObjects turns rows and cells into
// bands and objects; the engine then prints only those, each once, where the cells lie.
#include "build_harness.h"

#include "core/base/object_factory.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "platform/rtl/codepage.h"

namespace {

struct GridBuildTest : BuildTest {
    TKXGridReportPage* GridPage = nullptr;

    void SetUp() override {
        BuildTest::SetUp();
        Report = std::make_unique<TKXGridReport>();
        GridPage = static_cast<TKXGridReport&>(*Report).AddGridPage();
        GridPage->PageInfo.ScreenWidth = 768;
        GridPage->PageInfo.ScreenHeight = 384;
        GridPage->MarginLeft = GridPage->MarginTop = GridPage->MarginRight = GridPage->MarginBottom = 0;
        Page = GridPage;
    }
};

} // namespace

// Two columns of 99 pixels and a row of 37 (100 and 38 with the grid line, 26458 and 10054 in
// thousandths of a millimetre): the row is the data band and its cells print once per record,
// at their places. The grid's own cell views are what those copies were made from; they lie
// at 0,0 with no size and never print.
TEST_F(GridBuildTest, CellViewsPrintOnceAtTheirCells) {
    AddTable("Items", {"Name", "Qty"}, {{Variant("Tea"), Variant(1.0)}, {Variant("Jam"), Variant(2.0)}});
    TKXGridEx& grid = GridPage->Grid();
    grid.SetColCount(3);
    grid.SetRowCount(2);
    for (int c = 1; c <= 2; ++c)
        grid.SetColWidth(c, 99);
    grid.SetRowHeight(1, 37);
    grid.Cells(1, 1)->SetText("[Items.Name]");
    grid.Cells(2, 1)->SetText("[Items.Qty]");
    auto* data = static_cast<TKXBandMasterData*>(KXCreateBand(kxbtMasterData).release());
    data->SetParentPage(GridPage);
    data->SetName("Data");
    data->SetDataSetName("Items");
    GridPage->SetRowBandView(1, data);
    GridPage->CreateObjects();
    Build();
    ExpectGolden("grid_report_page");
}
