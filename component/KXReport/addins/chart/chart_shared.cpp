// What the chart and the database chart objects share, defined once for both.
#include "addins/chart/chart_form.h"
#include "addins/chart/chart_view.h"
#include "addins/chart/dbchart_view.h"
#include "core/base/stream_io.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/metafile.h"

// --- the objects ------------------------------------------------------------------------------

template <class TDefinition, class TChartClass>
TKXChartViewOf<TDefinition, TChartClass>::TKXChartViewOf(const char* baseName, const char* scriptName)
    : FChart(std::make_unique<TChartClass>()), FPicture(std::make_unique<TMetafile>()),
      FScriptName(scriptName) {
    BaseName = baseName;
}

// The owning pointers need complete chart, metafile and series types to delete what they hold, so
// the destructor is defaulted here, after the includes.
template <class TDefinition, class TChartClass>
TKXChartViewOf<TDefinition, TChartClass>::~TKXChartViewOf() = default;

// The existing titles are gathered before the new definition joins the list, so its still unset
// title plays no part in the search for a free one. The view keeps ownership. The returned pointer
// survives later additions and exchanges, because the vector holds pointers, and ends when the
// series is deleted or cleared.
template <class TDefinition, class TChartClass>
TDefinition* TKXChartViewOf<TDefinition, TChartClass>::AddSeries() {
    std::vector<AnsiString> titles;
    for (const auto& series : FSeries)
        titles.push_back(series->Title);
    FSeries.push_back(std::make_unique<TDefinition>());
    FSeries.back()->Title = KXNextSeriesTitle(titles);
    return FSeries.back().get();
}

template <class TDefinition, class TChartClass>
void TKXChartViewOf<TDefinition, TChartClass>::DeleteSeries(int index) {
    // An index out of range, such as -1, is ignored. Series behind the deleted one move down by
    // one.
    if (index >= 0 && index < SeriesCount()) FSeries.erase(FSeries.begin() + index);
}

template <class TDefinition, class TChartClass> void TKXChartViewOf<TDefinition, TChartClass>::ClearSeries() {
    FSeries.clear();
}

template <class TDefinition, class TChartClass>
TDefinition* TKXChartViewOf<TDefinition, TChartClass>::Series(int index) const {
    return index >= 0 && index < SeriesCount() ? FSeries[size_t(index)].get() : nullptr;
}

template <class TDefinition, class TChartClass>
void TKXChartViewOf<TDefinition, TChartClass>::ExchangeSeries(int a, int b) {
    // Both positions must exist, or nothing happens. The swap trades the owning pointers, so the
    // definitions keep their addresses and just change order.
    if (Series(a) && Series(b)) std::swap(FSeries[size_t(a)], FSeries[size_t(b)]);
}

template <class TDefinition, class TChartClass>
void TKXChartViewOf<TDefinition, TChartClass>::ClearContents() {
    ClearSeries();
    TKXReportView::ClearContents();
}

template <class TDefinition, class TChartClass>
bool TKXChartViewOf<TDefinition, TChartClass>::GetPropValue(TObject* object, const AnsiString& name,
                                                            const script::ScriptArgs& args, Variant& value) {
    // Script names arrive upper-cased.
    if (name == FScriptName) {
        // The script receives the live chart and not a copy; the view goes on owning it.
        value = Variant::FromObject(FChart.get());
        return true;
    }
    return TKXReportView::GetPropValue(object, name, args, value);
}

template <class TDefinition, class TChartClass>
void TKXChartViewOf<TDefinition, TChartClass>::Draw(TCanvas& canvas) {
    PrepareCanvas(&canvas);
    ExpandedLines().Assign(&Memo());
    FLayout = KXChartLayoutSize(*this);
    BeginDraw();
    DrawBackground();
    ShowChart(canvas);
    DrawFrame();
    EndDraw();
}

template <class TDefinition, class TChartClass>
void TKXChartViewOf<TDefinition, TChartClass>::TakeChart(const TChart& chart, bool inactiveToo) {
    // With definitions, lines and picture gone, TKXChartView::ShowChart has nothing older to
    // prefer and paints the chart copied here. A leftover picture could otherwise be shown in its
    // place.
    ClearSeries();
    KXCopyChart(chart, *FChart, inactiveToo);
    Memo().Clear();
    FPicture->Clear();
}

template <class TDefinition, class TChartClass>
void TKXChartViewOf<TDefinition, TChartClass>::WriteHead(TStream& stream, uint16_t version) const {
    KXWriteWord(stream, version);
    KXWriteBoolean(stream, ChartDim3D);
    KXWriteBoolean(stream, ChartShowLegend);
    KXWriteBoolean(stream, ChartShowAxis);
    KXWriteByte(stream, PrintType);
    // The count takes 16 bits. ReadHead must read these fields in the same order and widths.
    KXWriteWord(stream, uint16_t(FSeries.size()));
}

template <class TDefinition, class TChartClass>
uint16_t TKXChartViewOf<TDefinition, TChartClass>::ReadHead(TStream& stream, int& count) {
    // Old definitions and the old picture go first, so a load replaces them and does not append.
    // The caller then reads as many definitions as count says.
    ClearSeries();
    FPicture->Clear();
    const uint16_t version = KXReadWord(stream);
    ChartDim3D = KXReadBoolean(stream);
    ChartShowLegend = KXReadBoolean(stream);
    ChartShowAxis = KXReadBoolean(stream);
    // Keeping the lowest bit turns any stored byte into 0 or 1; a 3, for example, reads as 1.
    PrintType = TKXPrintMethodType(KXReadByte(stream) & 1);
    count = KXReadWord(stream);
    return version;
}

template <class TDefinition, class TChartClass>
void TKXChartViewOf<TDefinition, TChartClass>::WriteTail(TStream& stream, bool picture) {
    KXWriteChartBlocks(stream, *this, *FChart, picture, GetUseChartSetting());
}

template <class TDefinition, class TChartClass>
void TKXChartViewOf<TDefinition, TChartClass>::ReadTail(TStream& stream) {
    KXReadChartBlocks(stream, *FPicture, *FChart);
}

// The member templates are defined in this source file, so other files can link just against the
// pairs instantiated here. A further pair of definition and chart class needs its own line.
template class TKXChartViewOf<TKXChartSeries, TChart>;
template class TKXChartViewOf<TKXDBChartSeries, TDBChart>;

// --- the editors ------------------------------------------------------------------------------

template <class View>
TKXChartEditorOf<View>::TKXChartEditorOf(int width, int height, QWidget* parent)
    : TKXChartEditor(width, height, parent), FCopy(std::make_unique<View>()) {}

template <class View> TKXChartEditorOf<View>::~TKXChartEditorOf() = default;

template <class View> bool TKXChartEditorOf<View>::ShowEditor(View& view) {
    FView = &view;
    // The dialog works on this copy, so cancelling leaves the view untouched. The lists are filled
    // after it, since they take their series from the copy.
    KXCopyViewThroughStream(view, *FCopy);
    FillLists();
    ShowCopy();
    if (ShowModalDialog(*this) != mrOk) return false;
    KXApplyEditedCopy(*FCopy, view);
    return true;
}

template <class View> int TKXChartEditorOf<View>::Count() const {
    return FCopy->SeriesCount();
}

template <class View> TKXSeriesLook& TKXChartEditorOf<View>::Look(int index) {
    // The result is dereferenced unchecked: index must lie between 0 and Count() - 1.
    return *FCopy->Series(index);
}

template <class View> void TKXChartEditorOf<View>::AppendSeries() {
    FCopy->AddSeries();
}

template <class View> void TKXChartEditorOf<View>::DeleteSeries(int index) {
    FCopy->DeleteSeries(index);
}

template <class View> void TKXChartEditorOf<View>::ExchangeSeries(int a, int b) {
    FCopy->ExchangeSeries(a, b);
}

template <class View> bool TKXChartEditorOf<View>::UseChartSetting() const {
    return FCopy->GetUseChartSetting();
}

template <class View> TChart& TKXChartEditorOf<View>::CopyChart() {
    return FCopy->Chart();
}

template <class View> bool& TKXChartEditorOf<View>::CopyOption(int option) {
    // Option 0 is the 3D switch, 1 the legend, and any other number the axis. The reference lets
    // the caller write straight into the copy.
    return option == 0 ? FCopy->ChartDim3D : option == 1 ? FCopy->ChartShowLegend : FCopy->ChartShowAxis;
}

template class TKXChartEditorOf<TKXChartView>;
template class TKXChartEditorOf<TKXDBChartView>;
