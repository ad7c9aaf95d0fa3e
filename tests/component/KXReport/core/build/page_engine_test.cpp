// Layouts built into prepared pages and compared with golden dumps. Each case says which rule
// of the engine it shows; the expected pages were worked out by hand from the band heights:
// the page is 101600 high, bands are 10000 high unless said otherwise, so a page footer of
// 10000 leaves a bottom limit of 91600.
#include "build_harness.h"

#include "core/objects/calc_memo_view.h"

namespace {

constexpr int32_t H = 10000; // the usual band height
constexpr int32_t W = 50000; // the usual memo width

std::vector<std::vector<Variant>> NumberedRows(int count) {
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({Variant("Item" + std::to_string(i)), Variant(double(i))});
    return rows;
}

} // namespace

// A list over three pages: a page header on every page (also the first), a page footer with
// the page number, and 8 records per page: (91600 - 10000 header) / 10000 = 8.
TEST_F(BuildTest, PlainListRunsOverThreePages) {
    AddTable("Items", {"Name", "Qty"}, NumberedRows(20));
    auto* header = AddBand<TKXBandPageHeader>("PageHeader1", 0, H);
    header->SetBandFlag(kxflPrintOnFirstPage, true);
    AddMemo("HeaderText", 0, 0, W, H, "Items");
    auto* data = AddBand<TKXBandMasterData>("Data", 20000, H);
    data->SetDataSetName("Items");
    AddMemo("Name", 0, 20000, W, H, "[Items.Name]");
    AddMemo("Qty", W, 20000, W, H, "[Items.Qty]");
    auto* footer = AddBand<TKXBandPageFooter>("PageFooter1", 80000, H);
    footer->SetBandFlag(kxflPrintOnFirstPage, true);
    footer->SetBandFlag(kxflPrintOnLastPage, true);
    AddMemo("PageNo", 0, 80000, W, H, "Page [Page#]");
    Build();
    ExpectGolden("plain_list");
}
