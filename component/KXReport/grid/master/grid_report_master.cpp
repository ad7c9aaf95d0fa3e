#include "grid/master/grid_report_master.h"

#include "core/base/object_factory.h"
#include "core/base/ui_helpers.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "grid/grid_report.h"
#include "core/base/resource_manager.h"

#include <algorithm>

namespace {

TKXCustomBandView* AddBand(TKXGridReportPage& page, uint8_t bandType) {
    std::unique_ptr<TKXCustomView> created = KXCreateBand(bandType);
    auto* band = dynamic_cast<TKXCustomBandView*>(created.get());
    if (!band) throw Exception(KXLoadText(48320));
    created.release();
    band->SetParentPage(&page);
    return band;
}

// An expression in square brackets is the cell's text already; naming the dataset around it
// would make a field name of the expression.
bool IsBracketed(const AnsiString& text) {
    return text.size() >= 2 && text.front() == '[' && text.back() == ']';
}

void FormatCell(TKXCellInfo& cell, const TFont& font, uint8_t hAlign, uint8_t vAlign, TColor color) {
    cell.SetFont(font);
    cell.SetHAlign(TKXHAlign(hAlign));
    cell.SetVAlign(TKXVAlign(vAlign));
    cell.SetFillColor(color);
}

} // namespace

KX_DEFINE_CLASS(TKXGridReportMaster, TKXCustomReportMaster)

TKXGridReportMaster::TKXGridReportMaster(TComponent* AOwner) : TKXCustomReportMaster(AOwner) {
    FReport = std::make_unique<TKXGridReport>();
}

TKXGridReport& TKXGridReportMaster::GridReport() const {
    return static_cast<TKXGridReport&>(*FReport);
}

AnsiString TKXGridReportMaster::DataSetPath() const {
    const TKXDataset* dataSet = DataSet();
    if (!dataSet) return {};
    const TComponent* owner = dataSet->Owner();
    if (owner && owner != FReport->Owner()) return owner->Name() + "." + dataSet->Name();
    return dataSet->Name();
}

bool TKXGridReportMaster::MakeReport() {
    TKXGridReport& report = GridReport();
    report.Clear();
    TKXGridReportPage& page = *report.AddGridPage();
    page.AutoHCenter = AutoHCenter;
    if (Tree().Count() == 0) return true;
    const int levels = Tree().Depth();
    TKXGridEx& grid = page.Grid();
    grid.SetRowCount(levels + 2);
    grid.SetColCount(Tree().LeafCount() + 1);
    int col = 1;
    FAutoColumns.clear();
    PlaceLevel(page, Tree().Items(0), 1, levels, col);
    FitAutoColumns(page);
    TKXCustomBandView* header = AddBand(page, kxbtColumnHeader);
    for (int row = 1; row <= levels; ++row)
        page.SetRowBandView(row, header);
    TKXCustomBandView* data = AddBand(page, kxbtMasterData);
    data->SetDataSetName(DataSetPath());
    data->SetBandFlag(kxflAutoAppendBlank, AutoAppendBlank);
    page.SetRowBandView(levels + 1, data);
    return true;
}

// The sibling chain from `node` at heading row `depth`, with `remaining` heading rows from
// that row down.
void TKXGridReportMaster::PlaceLevel(TKXGridReportPage& page, TKXTreeNode* node, int depth, int remaining,
                                     int& col) {
    for (; node; node = node->GetNextSibling()) {
        const TKXColumnInfo& info = node->Info();
        if (node->Count() > 0) {
            const int first = col;
            PlaceLevel(page, node->Items(0), depth + 1, remaining - 1, col);
            PlaceHeading(page, info, first, depth, col - 1, depth);
        } else {
            PlaceHeading(page, info, col, depth, col, depth + remaining - 1);
            PlaceData(page, info, col, depth + remaining);
            ++col;
        }
    }
}

void TKXGridReportMaster::PlaceHeading(TKXGridReportPage& page, const TKXColumnInfo& info, int left, int top,
                                       int right, int bottom) {
    TKXGridEx& grid = page.Grid();
    if (left != right || top != bottom) grid.MergeCell(left, top, right, bottom);
    TKXCellInfo& cell = *grid.GetCellInfo(left, top);
    FormatCell(cell, info.TitleFont(), info.TitleHAlign, info.TitleVAlign, info.TitleColor);
    cell.SetText(info.Title);
}

void TKXGridReportMaster::PlaceData(TKXGridReportPage& page, const TKXColumnInfo& info, int col, int row) {
    TKXGridEx& grid = page.Grid();
    const int width = info.Width > 0 ? info.Width : FieldWidth(info);
    if (width > 0) grid.SetColWidth(col, width);
    if (info.Width <= 0 && width > 0) FAutoColumns.push_back(col);
    TKXCellInfo& cell = *grid.Cells(col, row);
    FormatCell(cell, info.DataFont(), info.DataHAlign, info.DataVAlign, info.DataColor);
    if (info.DataField.empty()) return;
    cell.SetText(IsBracketed(info.DataField) ? info.DataField
                                             : "[" + DataSetPath() + ".\"" + info.DataField + "\"]");
    if (auto* memo = dynamic_cast<TKXCustomMemoView*>(cell.View())) {
        memo->FormatRecord = info.DisplayFormat.Record;
        memo->DisplayFormat = info.DisplayFormat.DisplayFormat;
    }
}

// The text width of as many letters "a" as the dataset gives the field; 0 without a dataset.
int TKXGridReportMaster::FieldWidth(const TKXColumnInfo& info) const {
    TKXDataset* dataSet = DataSet();
    if (!dataSet) return 0;
    const int letters = dataSet->GetFieldWidth(FReport->Dictionary().GetRealFieldName(info.DataField));
    return letters > 0 ? KXTextWidth(AnsiString(size_t(letters), 'a'), info.DataFont()) : 0;
}

// Widths taken from the fields follow the fields' sizes in the data, which may be far wider than
// the paper (a text field of a few hundred letters): when the columns together are wider than
// the page's printable width, the columns sized from their fields share what the columns of
// given widths leave, in proportion, each keeping at least MinimumAutoWidth pixels.
void TKXGridReportMaster::FitAutoColumns(TKXGridReportPage& page) const {
    constexpr int MinimumAutoWidth = 24;
    TKXGridEx& grid = page.Grid();
    const int printable =
        page.PagePixelWidth() - page.GetspValue(kxpmMarginLeft) - page.GetspValue(kxpmMarginRight);
    std::vector<int> shared = FAutoColumns;
    int64_t room = printable, automatic = 0;
    for (int col = 1; col < grid.ColCount(); ++col) {
        const bool isAuto = std::find(shared.begin(), shared.end(), col) != shared.end();
        // Each column takes a pixel of grid line besides its width.
        (isAuto ? automatic : room) += isAuto ? grid.GetColWidth(col) + 1 : -(grid.GetColWidth(col) + 1);
    }
    if (shared.empty() || automatic <= room) return;
    // Columns whose share would fall below the minimum keep the minimum; the others share the
    // rest in proportion to their widths.
    for (bool settled = false; !settled && !shared.empty();) {
        settled = true;
        for (auto it = shared.begin(); it != shared.end(); ++it) {
            const int64_t width = grid.GetColWidth(*it) + 1;
            if (room > 0 && width * room / automatic - 1 >= MinimumAutoWidth) continue;
            grid.SetColWidth(*it, MinimumAutoWidth);
            room -= MinimumAutoWidth + 1;
            automatic -= width;
            shared.erase(it);
            settled = false;
            break;
        }
    }
    std::vector<int64_t> widths;
    for (int col : shared)
        widths.push_back((int64_t(grid.GetColWidth(col)) + 1) * room / automatic - 1);
    for (size_t i = 0; i < shared.size(); ++i)
        grid.SetColWidth(shared[i], int(widths[i]));
}
