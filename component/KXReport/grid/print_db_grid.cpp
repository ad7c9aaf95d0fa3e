/*
 * Turns a database grid into a report page and shows, prints or designs it. Run is the main path:
 * it frees the previous run's wrappers, copies the settings into the report, which also clears it,
 * has BuildGridReport lay out a page and then performs the action. Page and data are linked by
 * text: the dictionary maps dataset and field names to an alias and the column captions, and the
 * cell expressions use those. The report and the wrappers are created with KXDialogForm as owner,
 * so free notifications keep this component's pointers to them current.
 */
#include "grid/print_db_grid.h"

#include "core/base/application.h"
#include "core/base/object_factory.h"
#include "core/base/resource_manager.h"
#include "core/base/ui_helpers.h"
#include "core/base/units.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/printer/paper.h"
#include "grid/grid_report.h"
#include "platform/db/fields.h"
#include "platform/rtl/codepage.h"

#include <cmath>

namespace {

// Null for a null source or one of another type; the Assign methods built on it then leave their
// object unchanged.
template <typename T> const T* Same(const TPersistent* source) {
    return dynamic_cast<const T*>(source);
}

// Captions naming prices, discounts, rates and numbers are not summed.
bool Summable(const TColumn& column) {
    // A caption such as "单价" contains "价" and is left out even though its field is numeric. A
    // column without a field is not summed either.
    const TField* field = column.Field();
    if (!field || !IsNumberFieldType(field->DataType())) return false;
    const AnsiString caption = column.Title().Caption();
    for (const char* word : {"价", "折扣", "率", "号"})
        if (AnsiPos(KX_ANSI(word), caption) > 0) return false;
    return true;
}

TKXHAlign ColumnAlign(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return kxhRight;
    case taCenter:
        return kxhCenter;
    default:
        return kxhLeft;
    }
}

// Two placeholders, filled in order.
AnsiString FieldExpression(const char* format, const AnsiString& alias, const AnsiString& caption) {
    AnsiString text;
    const AnsiString* values[] = {&alias, &caption};
    int next = 0;
    for (const char* p = format; *p; ++p) {
        // With the alias 网格数据表 and the caption Qty, [%s."%s"] becomes [网格数据表."Qty"]. Inserted text
        // is not scanned again, so a %s inside a caption stays as it is, and a third %s in the
        // format is copied literally.
        if (p[0] == '%' && p[1] == 's' && next < 2) {
            text += *values[next++];
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

TKXCustomBandView* PlaceBand(TKXGridReportPage& page, uint8_t bandType) {
    std::unique_ptr<TKXCustomView> created = KXCreateBand(bandType);
    auto* band = dynamic_cast<TKXCustomBandView*>(created.get());
    // If the view is no band, the unique pointer still owns it and frees it on the throw. It lets
    // go after this test, before the page becomes the parent.
    if (!band) throw Exception(KXLoadText(48320));
    created.release();
    band->SetParentPage(&page);
    return band;
}

// The cell must lie inside the counts already set on the grid, as the result of GetCellInfo is
// dereferenced directly.
TKXCellInfo& OwnerCell(TKXGridEx& grid, int col, int row) {
    return *grid.GetCellInfo(col, row);
}

// One merged line across the data columns.
void MergedLine(TKXGridEx& grid, int row, const AnsiString& text, TKXHAlign align) {
    if (grid.ColCount() < 2) return; // a data grid without visible columns has no cell to hold it
    // Column 0 is not a data column: with three data columns ColCount() is 4 and the merge runs
    // from 1 to 3. The text goes into the leftmost cell of that range.
    grid.MergeCell(1, row, grid.ColCount() - 1, row);
    TKXCellInfo& cell = OwnerCell(grid, 1, row);
    cell.SetText(text);
    cell.SetHAlign(align);
}

} // namespace

// --- options ---------------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXPageLayout, TPersistent)

TKXPageLayout::TKXPageLayout() {
    PrinterName = KXLoadText(47007);
}

void TKXPageLayout::Assign(const TPersistent* source) {
    if (const auto* other = Same<TKXPageLayout>(source)) *this = *other;
}

KX_DEFINE_CLASS(TKXGridNumOptions, TPersistent)

void TKXGridNumOptions::SetNumber(int value) {
    // A negative value is ignored and the old number stays; 0 is accepted and gives the number
    // column a width of 0.
    if (value >= 0) FNumber = value;
}

void TKXGridNumOptions::Assign(const TPersistent* source) {
    if (const auto* other = Same<TKXGridNumOptions>(source)) {
        Text = other->Text;
        FNumber = other->FNumber;
    }
}

KX_DEFINE_CLASS(TKXGroupItem, TPersistent)

void TKXGroupItem::Assign(const TPersistent* source) {
    if (const auto* other = Same<TKXGroupItem>(source)) {
        GroupFieldName = other->GroupFieldName;
        FormNewPage = other->FormNewPage;
    }
}

TKXGroupItem* TKXGroupItems::Add() {
    FItems.push_back(std::make_unique<TKXGroupItem>());
    // Items are held by unique pointers, so this pointer stays valid while the list grows.
    return FItems.back().get();
}

TKXGroupItem* TKXGroupItems::Items(int index) const {
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

void TKXGroupItems::Assign(const TKXGroupItems& source) {
    // Clear would otherwise empty the source before it is copied.
    if (&source == this) return;
    Clear();
    for (const auto& item : source.FItems)
        Add()->Assign(item.get());
}

KX_DEFINE_CLASS(TKXMasterDataBandOptions, TPersistent)

void TKXMasterDataBandOptions::Assign(const TPersistent* source) {
    if (const auto* other = Same<TKXMasterDataBandOptions>(source)) *this = *other;
}

KX_DEFINE_CLASS(TKXGridFontOptions, TPersistent)

TKXGridFontOptions::TKXGridFontOptions() : FFont(std::make_unique<TFont>()) {}
TKXGridFontOptions::~TKXGridFontOptions() = default;

void TKXGridFontOptions::Assign(const TPersistent* source) {
    if (const auto* other = Same<TKXGridFontOptions>(source)) {
        UseCustomFontSize = other->UseCustomFontSize;
        // The contents are copied, so the two option objects do not share a font.
        FFont->Assign(other->FFont.get());
    }
}

KX_DEFINE_CLASS(TKXReportSettings, TPersistent)

void TKXReportSettings::Assign(const TPersistent* source) {
    if (const auto* other = Same<TKXReportSettings>(source)) *this = *other;
}

// --- the component -----------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXCustomGridReport, TComponent)

TKXCustomGridReport::TKXCustomGridReport(TComponent* AOwner)
    : TComponent(AOwner), FGridFontOptions(std::make_unique<TKXGridFontOptions>()),
      FPageLayout(std::make_unique<TKXPageLayout>()), FPageHeaderMsg(std::make_unique<TKXBandMsg>()),
      FPageFooterMsg(std::make_unique<TKXBandMsg>()), FPageCaptionMsg(std::make_unique<TKXPageCaptionMsg>()),
      FGridNumOptions(std::make_unique<TKXGridNumOptions>()),
      FMasterDataBandOptions(std::make_unique<TKXMasterDataBandOptions>()),
      FReportSettings(std::make_unique<TKXReportSettings>()), FPlusZnKXVar(std::make_unique<TKXVariables>()) {
}

TKXCustomGridReport::~TKXCustomGridReport() {
    // Wrappers and report are deleted here because the form that owns them may live on. Those the
    // form freed earlier have already left the list or the pointer through Notification.
    FreeWrappers();
    delete FReport; // null once the hidden form freed it
}

void TKXCustomGridReport::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove) {
        if (AComponent == FGridKXDataset) FGridKXDataset = nullptr;
        if (AComponent == FReport) FReport = nullptr;
        // A wrapper freed by the form drops out of the list here, so FreeWrappers does not delete
        // it a second time.
        std::erase(FWrappers, AComponent);
    }
    TComponent::Notification(AComponent, Operation);
}

void TKXCustomGridReport::SetGridKXDataset(TKXDBDataSet* value) {
    if (FGridKXDataset) FGridKXDataset->RemoveFreeNotification(this);
    FGridKXDataset = value;
    if (value) value->FreeNotification(this);
}

TKXGridReport& TKXCustomGridReport::GetReport() {
    if (!FReport) {
        // Made on first use, and again if the form freed the last one. The notification registered
        // next is what lets the pointer go back to null.
        FReport = new TKXGridReport(KXDialogForm);
        FReport->FreeNotification(this);
    }
    return *FReport;
}

void TKXCustomGridReport::FreeWrappers() {
    while (!FWrappers.empty()) {
        TKXDBDataSet* wrapper = FWrappers.back();
        // Taken off the list before the delete: the delete leads to Notification, which erases the
        // wrapper from the same list, and a pop after that would remove a different one.
        FWrappers.pop_back();
        delete wrapper;
    }
}

TKXDBDataSet* TKXCustomGridReport::FindReportDataSet(TDataSet* dataSet) {
    // A wrapper already bound to the dataset is reused, first from this component's list and then
    // from the form, so repeated lookups give the same name.
    for (TKXDBDataSet* wrapper : FWrappers)
        if (wrapper->DataSet() == dataSet) return wrapper;
    if (KXDialogForm)
        for (int i = 0; i < KXDialogForm->ComponentCount(); ++i)
            if (auto* owned = dynamic_cast<TKXDBDataSet*>(KXDialogForm->Components(i));
                owned && owned->DataSet() == dataSet)
                return owned;
    if (FGridKXDataset) return FGridKXDataset;
    auto* wrapper = new TKXDBDataSet(KXDialogForm);
    // Takes the lowest free number: with KXGridDataSet1 and KXGridDataSet2 on the form, the new
    // one is KXGridDataSet3. The name has to be distinct because BuildGridReport uses it as the
    // dictionary key. Without a form the first name is taken at once.
    for (int n = 1;; ++n) {
        const AnsiString name = "KXGridDataSet" + std::to_string(n);
        if (!KXDialogForm || !KXDialogForm->FindComponent(name)) {
            wrapper->SetName(name);
            break;
        }
    }
    wrapper->SetDataSet(dataSet);
    wrapper->FreeNotification(this);
    // Listed so that the next Run or the destructor frees it. A wrapper found on the form above is
    // not added to this list.
    FWrappers.push_back(wrapper);
    return wrapper;
}

void TKXCustomGridReport::SetFieldDisplayFormat(TKXCustomMemoView& memo, const TField* field) {
    if (!field) return;
    // The first letter gives the kind of value and the field's own format follows: a number field
    // with the format 0.00 yields N0.00. A field type that fits none of the cases leaves the
    // memo's format as it was.
    switch (field->DataType()) {
    case ftDate:
    case ftDateTime:
        memo.SetDisplayFormat("D" + field->DisplayFormat());
        return;
    case ftTime:
        memo.SetDisplayFormat("T" + field->DisplayFormat());
        return;
    case ftBoolean:
        memo.SetDisplayFormat("B" + field->DisplayValues());
        return;
    default:
        if (IsNumberFieldType(field->DataType())) memo.SetDisplayFormat("N" + field->DisplayFormat());
    }
}

void TKXCustomGridReport::ApplySettings() {
    TKXGridReport& report = GetReport();
    report.PreviewSettings.InitialZoom = TKXPreviewZoom(FReportSettings->InitialZoom);
    report.PreviewSettings.PreviewButtons = FReportSettings->PreviewButtons;
    report.ShowProgress = FReportSettings->ShowProgress;
    report.PreviewSettings.ModifyPrepared = FReportSettings->ModifyPrepared;
    report.ShowPrintDialog = FReportSettings->ShowPrintDialog;
    report.SetPreview(FReportSettings->Preview);
    report.ReportInfo.Title = FReportSettings->ReportTitle;
    // The handler may be the caller of this build: it is replaced only when the option changed.
    const bool rebuild = (ReportOptions & kxgoRebuildAfterPageChanged) != 0;
    // With the option on, a handler that is already set is kept, even one that was assigned from
    // elsewhere.
    if (rebuild && !report.OnPageSetup)
        report.OnPageSetup = [this](TKXPageSetting& setting) { PageSetupChanged(setting); };
    else if (!rebuild)
        report.OnPageSetup = nullptr;
    // Empties the report before the build, so that the page BuildGridReport adds is the one Run
    // finds at index 0.
    report.Clear();
    report.DoublePass = FPageLayout->DoublePass;
    report.SelectPrinter(FPageLayout->PrinterName);
}

void TKXCustomGridReport::PageSetupChanged(const TKXPageSetting& setting) {
    TKXPageLayout& layout = *FPageLayout;
    layout.Title = setting.Title;
    layout.PrinterName = setting.PrinterName;
    layout.DoublePass = setting.DoublePass;
    layout.PageOrientation = setting.Orientation;
    layout.ColorPrint = setting.ColorPrint;
    layout.Width = setting.PageWidth;
    layout.Height = setting.PageHeight;
    layout.PageBin = setting.Bin;
    layout.PageSize = uint16_t(setting.PaperSize);
    layout.ColumnCount = setting.ColumnCount;
    // Goes through thousandths of a millimetre: 12.7 mm is converted as 12700. lround gives the
    // nearest pixel, where a plain cast would cut 47.6 down to 47.
    auto pixels = [](double mm) { return int(std::lround(KXUnitsToPixels(kxutMMThousandths, mm * 1000))); };
    layout.LeftMargin = pixels(setting.MarginLeft);
    layout.TopMargin = pixels(setting.MarginTop);
    layout.RightMargin = pixels(setting.MarginRight);
    layout.BottomMargin = pixels(setting.MarginBottom);
    layout.ColumnGap = KXUnitsToPixels(kxutMillimeters, setting.ColumnGap);
    // The layout must be stored first, because ApplySettings reads the printer name and the double
    // pass flag from it. Action 0 rebuilds the page without showing, printing or designing it.
    Run(0);
    // The rebuilt page starts on the printer's paper with default margins: it takes the paper and
    // margins just chosen, as the page it replaces had.
    GetReport().PageSetupApplied(setting, 0, 0);
}

void TKXCustomGridReport::Run(int action) {
    FreeWrappers();
    TKXGridReport& report = GetReport();
    report.SetModalPreview(true);
    report.OnBeforePrintBand = nullptr;
    // Must come before the build, since it clears the report and would wipe a page already laid
    // out. If the build then returns false, the report stays cleared and no action follows.
    ApplySettings();
    if (!BuildGridReport()) return;
    // The header, footer and caption are set after the build because they belong to the page it
    // has just made.
    if (auto* page = dynamic_cast<TKXGridReportPage*>(report.Pages().Pages(0))) {
        page->SetUseHeaderFooter(true);
        page->PageHeaderMsg().Assign(FPageHeaderMsg.get());
        page->PageFooterMsg().Assign(FPageFooterMsg.get());
        page->PageCaptionMsg().Assign(FPageCaptionMsg.get());
    }
    switch (action) {
    case 1:
        report.ShowReport();
        break;
    case 2:
        report.PrintReport();
        break;
    case 3:
        report.DesignReport();
        break;
    default:
        break;
    }
}

// --- the data grid ---------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXPrintDBGrid, TKXCustomGridReport)

bool TKXPrintDBGrid::BuildGridReport() {
    TDBGrid* grid = FDBGrid.data();
    TDataSet* dataSet = grid ? grid->DataSet() : nullptr;
    // A missing grid, or a missing or closed dataset, ends the build before a page is added.
    if (!dataSet || !dataSet->Active()) return false;
    const AnsiString alias = KX_ANSI("网格数据表");
    TKXGridReport& report = GetReport();
    TKXGridReportPage& page = *report.AddGridPage();
    TKXGridEx& layout = page.Grid();
    // A positive Height in the options replaces the grid's value: a default row height of 17 gives
    // 21, but with an option of 30 the result is 30.
    int height = grid->DefaultRowHeight() + 4;
    if (MasterDataBandOptions().Height > 0) height = MasterDataBandOptions().Height;

    TKXDictionary& dictionary = report.Dictionary();
    for (int i = 0; i < PlusZnKXVar().Count(); ++i)
        dictionary.Variables().SetValue(PlusZnKXVar().NameAt(i), PlusZnKXVar().ValueAt(i));
    AnsiString key;
    // The key of an assigned dataset includes its owner, as in Form1.Data1, while a dataset from
    // FindReportDataSet goes by its bare name.
    if (TKXDBDataSet* own = GridKXDataset())
        key = (own->Owner() ? own->Owner()->Name() : AnsiString()) + "." + own->Name();
    else
        key = FindReportDataSet(dataSet)->Name();
    dictionary.FieldAliases().SetValue(key, alias);
    const std::vector<TColumn*> columns = grid->VisibleColumns();
    // Maps each field to its caption, for example KXGridDataSet1."QTY" to Quantity. AddGridColumn
    // writes the caption into its expressions, so both places must use the same text.
    for (TColumn* column : columns)
        dictionary.FieldAliases().SetValue(key + ".\"" + column->FieldName() + "\"",
                                           column->Title().Caption());

    const bool titles = (grid->Options() & dgTitles) != 0;
    // The number column puts its own text in the heading row, so it is dropped when the grid shows
    // no titles.
    const bool numbered = titles && (ReportOptions & kxgoGridNumber);
    // Column 0 comes on top of the data columns: four of them with numbering make 6, with the
    // numbers in column 1 and the data in 2 to 5.
    layout.SetColCount(int(columns.size()) + 1 + (numbered ? 1 : 0));
    int dataRow = 1;
    if (titles) {
        // Row 1 is the condition line, 2 the headings, 3 the data and 4 the summary; with row 0
        // that makes 5. Without titles the data is row 1 and the summary row 2, which makes 3.
        layout.SetRowCount(5);
        layout.SetRowHeight(1, height);
        layout.SetRowHeight(2, height);
        page.SetRowBandView(1, PlaceBand(page, kxbtReportTitle));
        MergedLine(layout, 1, KX_ANSI("条件：[查询条件]"), kxhLeft);
        page.SetRowBandView(2, PlaceBand(page, kxbtColumnHeader));
        dataRow = 3;
    } else {
        layout.SetRowCount(3);
        layout.SetRowHeight(1, height);
    }
    TKXCustomBandView* data = PlaceBand(page, kxbtMasterData);
    // Bound by the alias registered above, the same one the cell expressions use, and not by the
    // dataset's own name.
    data->SetDataSetName(alias);
    page.SetRowBandView(dataRow, data);
    TKXCustomBandView* summary = PlaceBand(page, kxbtReportSummary);
    page.SetRowBandView(dataRow + 1, summary);

    int col = 1;
    if (numbered) {
        // The width is the text height times Number: a height of 13 and a Number of 4 give 52.
        // Numbering implies titles, so dataRow is 3 here and the heading below goes into row 2.
        layout.SetColWidth(1, KXTextHeight("a", grid->Font()) * GridNumOptions().Number());
        OwnerCell(layout, 1, dataRow - 1).SetText(GridNumOptions().Text);
        TKXCellInfo& number = OwnerCell(layout, 1, dataRow);
        number.SetText("[_KX_Line]");
        if (auto* memo = dynamic_cast<TKXCustomMemoView*>(number.View()))
            memo->SetStretched((ReportOptions & kxgoStretch) != 0);
        col = 2;
    }
    for (TColumn* column : columns)
        AddGridColumn(page, *column, col++, dataRow, titles);

    if (!PrintInfo_TitleRow.empty()) {
        // Inserted after the cells are filled, because dataRow and the calls above count rows as
        // they stand before this shift.
        layout.InsertRow(1, true);
        // Without column titles the row pushed down is the data row: the title line gets a title
        // band of its own instead of printing above every record.
        if (!titles) page.SetRowBandView(1, PlaceBand(page, kxbtReportTitle));
        MergedLine(layout, 1, PrintInfo_TitleRow, kxhCenter);
    }
    if (!PrintInfo_FooterRow.empty()) {
        // The new last row joins the summary band: with titles and no title line, five rows become
        // six and the footer is row 5, below the totals in row 4.
        layout.SetRowCount(layout.RowCount() + 1);
        const int last = layout.RowCount() - 1;
        MergedLine(layout, last, PrintInfo_FooterRow, kxhLeft);
        page.SetRowBandView(last, summary);
    }
    return true;
}

// Fills one column in up to three rows: the heading above dataRow, the field expression in it and
// the total below it. The grid must already have its final column count and all three rows.
void TKXPrintDBGrid::AddGridColumn(TKXGridReportPage& page, TColumn& column, int col, int dataRow,
                                   bool titles) {
    TKXGridEx& layout = page.Grid();
    const AnsiString alias = KX_ANSI("网格数据表");
    const AnsiString caption = column.Title().Caption();
    layout.SetColWidth(col, column.Width() + 1);
    if (titles) OwnerCell(layout, col, dataRow - 1).SetText(caption);
    TKXCellInfo& cell = OwnerCell(layout, col, dataRow);
    cell.SetText(FieldExpression("[%s.\"%s\"]", alias, caption));
    TKXCellInfo& sum = OwnerCell(layout, col, dataRow + 1);
    // The total uses the same alias and caption as the data cell. The record count goes to the
    // column with index 0 if that column is not summed, so a summed first column shows its sum
    // instead.
    if (Summable(column))
        sum.SetText(FieldExpression("[Sum([%s.\"%s\"],,,)]", alias, caption));
    else if (column.Index() == 0)
        sum.SetText(KX_ANSI("合计：[Count()]"));
    TField* field = column.Field();
    auto* memo = dynamic_cast<TKXCustomMemoView*>(cell.View());
    // Picture fields skip the text formatting but still get the fill color below. A column without
    // a field passes this test and goes on to the lookup by name.
    if (memo && !(field && field->DataType() == ftGraphic)) {
        memo->SetVAlign(kxvCenter);
        memo->SetStretched((ReportOptions & kxgoStretch) != 0);
        memo->SetWordWrap((ReportOptions & kxgoWordWrap) != 0);
        memo->SetHAlign(ColumnAlign(column.Alignment()));
        TFont font;
        // A local copy, so that a custom size does not change the grid's own font. Just the size
        // comes from the options; the other attributes stay those of the column.
        font.Assign(&column.Font());
        if (GridFontOptions().UseCustomFontSize) font.SetSize(GridFontOptions().Font().Size());
        memo->SetFont(font);
        // The field is looked up by name: a column naming no field of the dataset stops the build.
        SetFieldDisplayFormat(*memo, column.Grid().DataSet()->FieldByName(column.FieldName()));
    }
    if (ReportOptions & kxgoUseColor) cell.SetFillColor(column.Color);
}
