/*
 * Draws charts inside report pages from values gathered while printing, read from a dataset or
 * typed in as fixed lists. For band data, Prepare empties the series, HookNotify adds a label or
 * value as matching objects print, and BeforePlaceOnEndPage shapes the result into two text lines
 * per series. ShowChart goes the other way: it parses such lines from the memo into the TChart and
 * paints that as a metafile or bitmap. Without series and lines it shows a stored picture or
 * chart. Free functions copy, store and paint charts, and chart_shared.cpp builds on several of
 * them.
 */
#include "addins/chart/chart_view.h"

#include "addins/chart/chart_form.h"
#include "addins/chart/chart_properties.h"
#include "addins/chart/chart_script.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/text_helpers.h"
#include "core/base/units.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/objects/common_properties.h"
#include "core/objects/picture_drawing.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "platform/db/dataset.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/drawn_graphic.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"
#include "platform/script/adapter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A snapshot of a chart, drawn stretched into a rectangle with the layout of its screen size.
// Recorded into a metafile it stays a chart, so that printers and PDF files get vectors.
class TKXChartGraphic : public TDrawnGraphic<const TChart> {
    KX_CLASS(TKXChartGraphic)
  public:
    void Draw(TCanvas& canvas, const TRect& rect) const override {
        QPainter* painter = canvas.Painter();
        // Without a painter or a source chart nothing is drawn. The save and restore pair keeps
        // the chart's painter changes away from whatever is drawn next.
        if (!painter || !Source) return;
        painter->save();
        Source->Draw(*painter, QRectF(rect.Left, rect.Top, rect.Width(), rect.Height()),
                     QSizeF(LayoutWidth, LayoutHeight));
        painter->restore();
    }
};

const TPropTable& ChartProperties() {
    static const TPropTable table = [] {
        PropertyTableBuilder<TKXReportView> b;
        KXAddChartProperties<TKXChartView>(b);
        b.Property("UseDoublePass", TypeInfo::Boolean(), &TKXReportView::GetUseDoublePass,
                   &TKXReportView::SetUseDoublePass);
        return b.Build();
    }();
    return table;
}

const TTypeInfo& ByteInfo() {
    static const TTypeInfo info = OrdinalTypeInfo("Byte", otUByte, 0, 255);
    return info;
}

const TPropTable& SeriesProperties() {
    using S = TKXChartSeries;
    static const TPropTable table = [] {
        PropertyTableBuilder<S> b;
        // The accessors capture the member pointer by value because they live on in the table
        // after this helper is gone; the builder is captured by reference and used just while the
        // table is built.
        auto text = [&b](const char* name, AnsiString S::*field) {
            b.Property(
                name, TypeInfo::String(), [field](const S& s) { return s.*field; },
                [field](S& s, const AnsiString& x) { s.*field = x; });
        };
        // XObject and XValues are two names for one field, as are YObject and YValues below, so
        // setting either changes both.
        text("XObject", &S::XObject);
        text("XValues", &S::XObject);
        text("YObject", &S::YObject);
        text("YValues", &S::YObject);
        text("Top10Label", &S::Top10Label);
        text("Title", &S::Title);
        text("DataSet", &S::DataSet);
        b.Property(
            "Color", TypeInfo::TColor(), [](const S& s) { return s.Color; },
            [](S& s, TColor x) { s.Color = x; });
        b.Property(
            "ChartType", ByteInfo(), [](const S& s) { return s.ChartType; },
            [](S& s, uint8_t x) { s.ChartType = x; });
        b.Property(
            "ShowMarks", TypeInfo::Boolean(), [](const S& s) { return s.ShowMarks; },
            [](S& s, bool x) { s.ShowMarks = x; });
        b.Property(
            "Colored", TypeInfo::Boolean(), [](const S& s) { return s.Colored; },
            [](S& s, bool x) { s.Colored = x; });
        b.Property(
            "MarksStyle", ByteInfo(), [](const S& s) { return s.MarksStyle; },
            [](S& s, uint8_t x) { s.MarksStyle = x; });
        b.Property(
            "Top10Num", TypeInfo::Integer(), [](const S& s) { return s.Top10Num; },
            [](S& s, int32_t x) { s.Top10Num = x; });
        static const TTypeInfo dataType =
            EnumTypeInfo("TKXChartSeriesDataType", {"kxdtBandData", "kxdtDBData", "kxdtFixedData"});
        // Numbers above the last choice are cut to it: 5 is stored as 2, kxdtFixedData.
        // KXBuildChartSeriesData therefore meets known kinds. SortOrder below is limited the same
        // way.
        b.Property(
            "DataType", dataType, [](const S& s) { return s.DataType; },
            [](S& s, TKXChartSeriesDataType x) { s.DataType = TKXChartSeriesDataType(std::min<int>(x, 2)); });
        static const TTypeInfo sortOrder =
            EnumTypeInfo("TKXChartSeriesSortOrder", {"kxsoNone", "kxsoAscending", "kxsoDescending"});
        b.Property(
            "SortOrder", sortOrder, [](const S& s) { return s.SortOrder; },
            [](S& s, TKXChartSeriesSortOrder x) {
                s.SortOrder = TKXChartSeriesSortOrder(std::min<int>(x, 2));
            });
        return b.Build();
    }();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXChartGraphic, TGraphic, nullptr, CreateInstance<TKXChartGraphic>)
KX_DEFINE_CLASS(TKXChartSeries, TPersistent, SeriesProperties, CreateInstance<TKXChartSeries>)
KX_DEFINE_CLASS(TKXChartView, TKXReportView, ChartProperties, CreateInstance<TKXChartView>)

void TKXChartSeries::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TKXChartSeries*>(source);
    // A source of another class, or null, leaves this series as it was.
    if (!other) return;
    XObject = other->XObject;
    YObject = other->YObject;
    Top10Label = other->Top10Label;
    // Copies the part inherited from TKXSeriesLook in one step; the definition's own fields are
    // copied one by one around it.
    static_cast<TKXSeriesLook&>(*this) = *other;
    Top10Num = other->Top10Num;
    DataType = other->DataType;
    SortOrder = other->SortOrder;
    DataSet = other->DataSet;
}

// --- shaping the values -----------------------------------------------------------------------

double KXChartValue(const AnsiString& text) {
    // Text that is not a number counts as 0 and is not skipped, so a value keeps its position
    // beside its label.
    return KXIsFloatText(text) ? KXStrToFloat(text) : 0;
}

AnsiString KXRowText(const TDataSet& data, int recNo, const TField& field) {
    const Variant value = data.RowFieldValue(recNo, field);
    // A null field gives empty text, which KXChartValue turns into 0 when the field supplies
    // values.
    if (value.IsEmptyOrNull()) return {};
    if (field.DataType() == ftDate) return DateToStr(value.AsDate());
    if (field.DataType() == ftTime) return TimeToStr(value.AsDate());
    return VarToStr(value);
}

// Splits at semicolons and keeps empty items in the middle: "a;;b" gives "a", "" and "b". A
// closing semicolon adds no item, so "a;b" and "a;b;" both give two, and empty text gives none.
std::vector<AnsiString> KXSplitChartItems(const AnsiString& text) {
    std::vector<AnsiString> items;
    size_t start = 0;
    while (start < text.size()) {
        // find returns npos when no separator is left; the minimum turns that into the end of the
        // text, so the last item is taken whole and the loop ends.
        const size_t end = std::min(text.find(';', start), text.size());
        items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

namespace {

// The value as its text with that many decimals gives it back.
double RoundedValue(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::strtod(text, nullptr);
}

// Sorts labels and values as pairs, so a label stays with its value. Both lists must already have
// the same length, which KXShapeChartSeries sees to before calling.
void SortPairs(TKXChartSeries& series) {
    struct Pair {
        double Value;
        AnsiString Label;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < series.Values.size(); ++i)
        pairs.push_back({RoundedValue(series.Values[i], 2), series.Labels[i]});
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        // Values equal after rounding are ordered by label, ignoring case.
        if (a.Value != b.Value) return a.Value < b.Value;
        return AnsiCompareText(a.Label, b.Label) < 0;
    });
    // Reversing the whole list also reverses the label order among equal values.
    if (series.SortOrder == kxsoDescending) std::reverse(pairs.begin(), pairs.end());
    for (size_t i = 0; i < pairs.size(); ++i) {
        series.Values[i] = pairs[i].Value;
        series.Labels[i] = pairs[i].Label;
    }
}

// Appends one label and one value per dataset row. If the report, the dataset or its data cannot
// be found, the series stays empty, since the caller has cleared it.
void FillFromDataSet(TKXChartSeries& series, TKXReport* report) {
    if (!report) return;
    const TKXDictionary& dictionary = report->Dictionary();
    auto* source =
        dynamic_cast<TKXDBDataSet*>(report->FindDataset(dictionary.GetRealDataSetName(series.DataSet)));
    TDataSet* data = source ? source->GetDataSet() : nullptr;
    if (!data) return;
    auto field = [&](const AnsiString& name) -> TField* {
        const AnsiString real = dictionary.GetRealFieldName(name);
        // A name the dictionary resolves to nothing gives no field. That list then stays empty,
        // and KXShapeChartSeries cuts the other one to length 0 as well.
        return real.empty() ? nullptr : data->FieldByName(real);
    };
    TField* labels = field(series.XObject);
    TField* values = field(series.YObject);
    // Record numbers start at 1, so the last row is RecordCount itself.
    for (int row = 1; row <= data->RecordCount(); ++row) {
        if (labels) series.Labels.push_back(KXRowText(*data, row, *labels));
        if (values) series.Values.push_back(KXChartValue(KXRowText(*data, row, *values)));
    }
}

} // namespace

void KXShapeChartSeries(TKXChartSeries& series) {
    // Unpaired entries at the end are dropped: 5 labels with 3 values leave 3 points. The steps
    // below rely on equal lengths.
    const size_t count = std::min(series.Labels.size(), series.Values.size());
    series.Labels.resize(count);
    series.Values.resize(count);
    // Sorting comes before the cut below, so that the points kept are the first ones in the chosen
    // order.
    if (series.SortOrder != kxsoNone) SortPairs(series);
    const size_t top = size_t(std::max(series.Top10Num, 0));
    // Folds the tail into one last point that counts towards the limit. With values 50, 40, 30,
    // 20, 10 and Top10Num 3, the sum starts at index 2 and the result is 50, 40, 60. A limit of 0
    // or less, or an empty Top10Label, leaves the series whole.
    if (top > 0 && top < count && !series.Top10Label.empty()) {
        double rest = 0;
        for (size_t i = top - 1; i < count; ++i)
            rest += series.Values[i];
        series.Labels.resize(top);
        series.Values.resize(top);
        series.Labels.back() = series.Top10Label;
        series.Values.back() = rest;
    }
}

// Dataset and fixed series are cleared and filled anew, so building twice does not double their
// points. Band data was gathered earlier by CollectHookValue and is just shaped here.
void KXBuildChartSeriesData(TKXChartSeries& series, TKXReport* report) {
    if (series.DataType == kxdtDBData) {
        series.ClearData();
        FillFromDataSet(series, report);
    } else if (series.DataType == kxdtFixedData) {
        series.ClearData();
        series.Labels = KXSplitChartItems(series.XObject);
        for (const AnsiString& item : KXSplitChartItems(series.YObject))
            series.Values.push_back(KXChartValue(item));
    }
    KXShapeChartSeries(series);
}

AnsiString KXNextSeriesTitle(const std::vector<AnsiString>& titles) {
    // Takes the lowest free number, ignoring case: with "Series1" and "series3" present the answer
    // is "Series2". The title is empty when the numbers up to 9999 are used up.
    for (int number = 1; number <= 9999; ++number) {
        const AnsiString title = "Series" + std::to_string(number);
        if (std::none_of(titles.begin(), titles.end(),
                         [&](const AnsiString& t) { return AnsiSameText(t, title); }))
            return title;
    }
    return {};
}

// --- drawing ----------------------------------------------------------------------------------

void KXSetupChart(TChart& chart, bool dim3D, bool legend, bool axis, bool useChartSetting) {
    chart.View3D = dim3D;
    chart.LegendVisible = legend;
    chart.AxisVisible = axis;
    // With its own settings the chart keeps its series and look, and FillChartFromLines reuses
    // those series. Otherwise it is emptied here, or repeated drawing would pile up series.
    if (useChartSetting) return;
    chart.RemoveAllSeries();
    chart.FrameVisible = false;
    chart.WallsClear = true;
    chart.Elevation = 315;
    chart.Rotation = 360;
}

namespace {

std::unique_ptr<TKXChartGraphic> Snapshot(const TChart& chart, int width, int height) {
    auto graphic = std::make_unique<TKXChartGraphic>();
    // The graphic holds a private copy, inactive series included, so later changes to the chart do
    // not reach a picture already recorded.
    auto copy = std::make_shared<TChart>();
    KXCopyChart(chart, *copy, true);
    graphic->Source = copy;
    graphic->LayoutWidth = width;
    graphic->LayoutHeight = height;
    return graphic;
}

} // namespace

std::unique_ptr<TMetafile> KXChartMetafile(const TChart& chart, int width, int height) {
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetWidth(width);
    metafile->SetHeight(height);
    {
        // The inner block ends the canvas before the metafile is returned, because a metafile
        // canvas completes its recording when it is destroyed.
        TMetafileCanvas recording(metafile.get(), nullptr);
        recording.Brush().SetColor(TColor(chart.Color));
        recording.FillRect(Rect(0, 0, width, height));
        recording.StretchDraw(Rect(0, 0, width, height), Snapshot(chart, width, height).get());
    }
    return metafile;
}

QSize KXChartLayoutSize(const TKXView& view) {
    // The size comes from the view's own measurements and not from DrawRect, so the chart's layout
    // stays the same when the view is drawn larger or smaller.
    return QSize(int(std::lround(KXToUnits(view.mmWidth, kxutScreenPixels))),
                 int(std::lround(KXToUnits(view.mmHeight, kxutScreenPixels))));
}

void KXPaintChart(TKXReportView& view, const TChart& chart, TKXPrintMethodType printType, bool directDraw,
                  QSize layout) {
    TCanvas* canvas = view.Canvas();
    const int width = layout.width(), height = layout.height();
    if (!canvas || width <= 0 || height <= 0) return;
    // The background colour is written into the caller's chart despite the const parameter, so
    // that object must not itself be declared const. It has to happen before the snapshots below,
    // which copy the colour along.
    TChart& painted = const_cast<TChart&>(chart);
    painted.Color = view.FillColor == 0x1FFFFFFF ? TColor(0xFFFFFF) : view.FillColor;
    std::unique_ptr<TGraphic> picture;
    if (printType == kxptMetafile) {
        picture = KXChartMetafile(chart, width, height);
    } else {
        // This way the chart becomes pixels at its layout size, and KXDrawGraphic fits those into
        // the target rectangle. The metafile branch keeps drawing commands instead.
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetWidth(width);
        bitmap->SetHeight(height);
        bitmap->Canvas()->Brush().SetColor(painted.Color);
        bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
        bitmap->Canvas()->StretchDraw(Rect(0, 0, width, height), Snapshot(chart, width, height).get());
        picture = std::move(bitmap);
    }
    KXDrawGraphic(*canvas, view.DrawRect, *picture, false, directDraw, view.PrinterOutput);
}

void KXShowStoredChart(TKXReportView& view, TCanvas& canvas, const TMetafile& picture, const TChart& chart,
                       TKXPrintMethodType printType, QSize layout) {
    // A stored picture wins unless the view uses the chart's own settings and that chart has
    // series. With no picture the chart is painted, even if it is empty.
    const bool ownChart = view.GetFlag(kxflUseChartSetting) && chart.SeriesCount() > 0;
    if (picture.Width() > 0 && !ownChart)
        canvas.StretchDraw(view.DrawRect, &picture);
    else
        KXPaintChart(view, chart, printType, view.GetFlag(kxflChartDirectDraw), layout);
}

// --- the stored blocks ------------------------------------------------------------------------

void KXWriteChartBlocks(TStream& stream, TKXReportView& view, const TChart& chart, bool picture,
                        bool useChartSetting) {
    // Two optional blocks follow, each led by a byte that is 1 when the block is present and then
    // by its length in 4 bytes. KXReadChartBlocks expects the same order.
    KXWriteByte(stream, picture ? 1 : 0);
    if (picture) {
        const QSize size = KXChartLayoutSize(view);
        // A view of zero width or height is recorded at 1 pixel, so the metafile still has a size.
        std::unique_ptr<TMetafile> metafile =
            KXChartMetafile(chart, std::max(1, size.width()), std::max(1, size.height()));
        metafile->SetEnhanced(false);
        // The picture goes through memory first because its length must be written ahead of its
        // bytes.
        TMemoryStream bytes;
        metafile->SaveToStream(bytes);
        KXWriteInteger(stream, int32_t(bytes.Size()));
        bytes.SetPosition(0);
        stream.CopyFrom(bytes, bytes.Size());
    }
    KXWriteByte(stream, useChartSetting ? 1 : 0);
    if (useChartSetting) {
        const int64_t patch = stream.Position();
        // Holds the place of the length, which is known once the block is written. It leaves out
        // its own 4 bytes: with patch at 100 and end at 354, the number stored is 250. The
        // position then returns to the end, so that later writes do not overwrite the block.
        KXWriteInteger(stream, 0);
        chart.WriteBlock(stream);
        const int64_t end = stream.Position();
        stream.SetPosition(patch);
        KXWriteInteger(stream, int32_t(end - patch - 4));
        stream.SetPosition(end);
    }
}

namespace {

TMemoryStream ReadSizedBlock(TStream& stream) {
    const int32_t size = KXReadInteger(stream);
    // The length is checked against what is left in the stream before anything is copied, so a
    // negative or too large number ends in EReadError.
    if (size < 0 || size > stream.Size() - stream.Position()) throw EReadError(KXLoadText(48309));
    TMemoryStream block;
    if (size > 0) block.CopyFrom(stream, size);
    // CopyFrom leaves the position at the end; the reader needs to start at the first byte. As the
    // block is a separate stream, the outer one stands behind it however much of the block is
    // used.
    block.SetPosition(0);
    return block;
}

} // namespace

void KXReadChartBlocks(TStream& stream, TMetafile& picture, TChart& chart) {
    if (KXReadByte(stream) == 1) {
        TMemoryStream block = ReadSizedBlock(stream);
        if (block.Size() > 0) picture.LoadFromStream(block);
    }
    if (KXReadByte(stream) == 1) {
        TMemoryStream block = ReadSizedBlock(stream);
        // Reading goes into a temporary chart first, so a refused block cannot leave the target
        // half changed.
        TChart read;
        // A block of another chart component leaves the chart at its defaults.
        if (read.ReadBlock(block)) KXCopyChart(read, chart, true);
    }
}

void KXCopyChart(const TChart& source, TChart& target, bool inactiveToo) {
    // Source and target must be different charts, since the target's series are removed before the
    // source is read.
    target.RemoveAllSeries();
    target.Assign(&source);
    for (int i = 0; i < source.SeriesCount(); ++i) {
        if (!inactiveToo && !source.Series(i)->Active) continue;
        // Series are made anew by kind and then assigned, so the two charts share no series. Kinds
        // and order match the source, apart from inactive series left out on request.
        TChartSeries* series = KXCreateChartSeries(source.Series(i)->Kind(), &target);
        series->Assign(source.Series(i));
        target.AddSeries(series);
    }
}

void KXCopyViewThroughStream(TKXReportView& from, TKXReportView& to) {
    // What the views write to a stream is what gets carried over. For TKXChartView that means the
    // definitions but not the labels and values gathered while printing.
    TMemoryStream stream;
    from.SaveToStream(stream);
    stream.SetPosition(0);
    to.LoadFromStream(stream);
}

void KXApplyEditedCopy(TKXReportView& copy, TKXReportView& view) {
    TKXViewDesigner* designer = view.Report() ? view.Report()->Designer() : nullptr;
    // Must run while the view still has its old contents; AfterChange follows once the new ones
    // are in. Without a designer the copy is simply applied.
    if (designer) designer->BeforeChange();
    KXCopyViewThroughStream(copy, view);
    if (designer) designer->AfterChange();
}

TKXReport* KXReportOfView(const TKXView& view) {
    auto* page = view.Page() ? dynamic_cast<TKXCustomPage*>(view.Page()->PageObject()) : nullptr;
    if (page) return dynamic_cast<TKXReport*>(page->OwnerReport());
    // A prepared page knows its report only by the report's view side: the current report
    // answers when that side is its own.
    const TKXViewReport* side = view.Page() ? view.Page()->ViewReport() : view.Report();
    return side && KXCurrentReport && KXCurrentReport->ViewReport() == side ? KXCurrentReport : nullptr;
}

// --- the chart object -------------------------------------------------------------------------

TKXChartView::TKXChartView() : TKXChartViewOf("Chart", "CHART") {
    SetWantHook(true);
}

TKXChartView::~TKXChartView() = default;

void TKXChartView::Prepare() {
    TKXReport* report = KXReportOfView(*this);
    // The final pass of a double pass report keeps this text, because StoreSeriesData takes its
    // lines from it there. Any other run starts with it empty.
    if (!(report && report->DoublePass && report->FinalPassFlag)) FFirstPassText.clear();
    Memo().Clear();
    for (const auto& series : FSeries)
        series->ClearData();
}

void TKXChartView::HookNotify() {
    TKXReport* report = KXReportOfView(*this);
    if (report && report->CurrentObject()) CollectHookValue(*report->CurrentObject());
}

void TKXChartView::CollectHookValue(TKXView& printed) {
    const TStringList& lines = printed.ExpandedLines();
    for (const auto& series : FSeries) {
        // For band data XObject and YObject are names of printed objects, compared without regard
        // to case. Dataset and fixed series are filled later, in KXBuildChartSeriesData.
        if (series->DataType != kxdtBandData) continue;
        // One printing adds one entry, taken from the object's first line. Labels and values are
        // paired by position, so a missing line still adds an empty label here and a 0 below.
        if (AnsiSameText(printed.Name(), series->XObject))
            series->Labels.push_back(lines.Count() ? lines.Strings(0) : AnsiString());
        if (AnsiSameText(printed.Name(), series->YObject)) {
            AnsiString text = lines.Count() ? lines.Strings(0) : AnsiString("0");
            if (text.empty()) text = "0;";
            series->Values.push_back(KXChartValue(text));
        }
    }
    TKXReport* report = KXReportOfView(*this);
    if (GetUseDoublePass() && report && report->InFirstPass()) FFirstPassText = Memo().Text();
}

void TKXChartView::StoreSeriesData() {
    TKXReport* report = KXReportOfView(*this);
    // Here the saved text replaces the lines as a whole, and the series are not built again.
    if (GetUseDoublePass() && report && report->DoublePass && report->FinalPassFlag) {
        ExpandedLines().SetText(FFirstPassText);
        return;
    }
    for (const auto& series : FSeries) {
        KXBuildChartSeriesData(*series, report);
        AnsiString labels, values;
        for (size_t i = 0; i < series->Labels.size(); ++i) {
            labels += (i ? ";" : "") + series->Labels[i];
            values += (i ? ";" : "") + FloatToStr(series->Values[i]);
        }
        ExpandedLines().Add(labels);
        ExpandedLines().Add(values);
    }
}

void TKXChartView::BeforePlaceOnEndPage(TStream&) {
    StoreSeriesData();
}

void TKXChartView::PlaceOnEndPage(TStream& stream) {
    // The inherited step runs before the clearing, while the contents are still there. Clearing
    // afterwards lets the next chart gather its points from nothing.
    TKXReportView::PlaceOnEndPage(stream);
    Memo().Clear();
    for (const auto& series : FSeries)
        series->ClearData();
}

void TKXChartView::ShowChart(TCanvas& canvas) {
    if (FSeries.empty() && Memo().Count() == 0) {
        KXShowStoredChart(*this, canvas, *FPicture, *FChart, PrintType, FLayout);
        return;
    }
    // The set-up must come before the filling, as it may remove the chart's series.
    KXSetupChart(*FChart, ChartDim3D, ChartShowLegend, ChartShowAxis, GetUseChartSetting());
    FillChartFromLines();
    KXPaintChart(*this, *FChart, PrintType, GetDirectDraw(), FLayout);
}

namespace {

bool NumericLabels(const AnsiString& line) {
    // Looks at characters and not at single items, so one letter makes the whole line text:
    // "2019;2020;" counts as numeric, "2019;Q2;" does not. An empty line counts as numeric too.
    return line.find_first_not_of(" -.0123456789;") == AnsiString::npos;
}

AnsiString WithSeparator(AnsiString line) {
    // An empty line stays empty and so splits into no items, where a lone semicolon would give one
    // blank item.
    if (!line.empty() && line.back() != ';') line += ';';
    return line;
}

} // namespace

void TKXChartView::FillChartFromLines() {
    // Two lines per series are required: with 3 series and fewer than 6 lines no points are added.
    if (Memo().Count() < 2 * SeriesCount()) return;
    for (int k = 0; k < SeriesCount(); ++k) {
        const TKXChartSeries& definition = *FSeries[size_t(k)];
        const AnsiString labelLine = WithSeparator(Memo().Strings(2 * k));
        const std::vector<AnsiString> labels = KXSplitChartItems(labelLine);
        std::vector<double> values;
        // An item that is not a strict number becomes 0, and the others are rounded to 3 decimals,
        // so 2.34567 is plotted as 2.346.
        for (const AnsiString& item : KXSplitChartItems(WithSeparator(Memo().Strings(2 * k + 1))))
            values.push_back(KXIsStrictNumber(item) ? RoundedValue(std::strtod(item.c_str(), nullptr), 3)
                                                    : 0.0);
        // With the chart's own settings, definition k refills the chart's series k, which keeps
        // its kind; ChartType then does not replace it. Definitions beyond the chart's series get
        // new ones.
        TChartSeries* series =
            GetUseChartSetting() && k < FChart->SeriesCount() ? FChart->Series(k) : nullptr;
        if (series) {
            series->Clear();
        } else {
            // Stored type numbers above ckPie are cut to it, so a byte of 200 gives a pie.
            series =
                KXCreateChartSeries(TKXChartKind(std::min<int>(definition.ChartType, ckPie)), FChart.get());
            FChart->AddSeries(series);
        }
        series->Title = definition.Title;
        series->ColorEachPoint = definition.Colored;
        series->MarksVisible = definition.ShowMarks;
        series->MarksStyle = TSeriesMarksStyle(std::min<int>(definition.MarksStyle, smsXValue));
        const bool pie = definition.ChartType == ckPie;
        // Walls and projection belong to the whole chart and are set again for every series, so
        // the last definition decides.
        FChart->View3DWalls = FChart->Orthogonal = !pie;
        const bool numeric = NumericLabels(labelLine);
        // clTeeColor leaves the colour of the point to the chart, which lets points differ.
        // Without Colored, the points and the series take the definition's colour.
        const TColor color = definition.Colored ? clTeeColor : definition.Color;
        if (!definition.Colored) series->SeriesColor = definition.Color;
        for (size_t i = 0; i < std::min(labels.size(), values.size()); ++i) {
            // Numeric labels become horizontal positions, so 1, 2, 10 are spaced unevenly. Text
            // labels are placed at 0, 1, 2 and so on, with the text beside the point.
            if (numeric)
                series->AddXY(KXStrToFloat(labels[i]), values[i], {}, color);
            else
                series->AddXY(double(i), values[i], labels[i], color);
        }
    }
}

// --- the stream -------------------------------------------------------------------------------

void TKXChartView::SaveToStream(TStream& stream) {
    TKXReportView::SaveToStream(stream);
    // Version 2 marks the field order below. LoadFromStream must follow any change to it and still
    // read the older numbers.
    WriteHead(stream, 2);
    for (const auto& series : FSeries) {
        KXWriteString(stream, series->XObject);
        KXWriteString(stream, series->YObject);
        KXWriteString(stream, series->Top10Label);
        KXWriteString(stream, series->Title);
        KXWriteInteger(stream, int32_t(series->Color));
        KXWriteByte(stream, series->ChartType);
        KXWriteBoolean(stream, series->ShowMarks);
        KXWriteBoolean(stream, series->Colored);
        KXWriteByte(stream, series->MarksStyle);
        KXWriteInteger(stream, series->Top10Num);
        KXWriteByte(stream, series->DataType);
        KXWriteByte(stream, series->SortOrder);
        KXWriteString(stream, series->DataSet);
    }
    // The picture is stored under the same condition on which ShowChart falls back to it;
    // otherwise the chart is rebuilt from series and lines.
    WriteTail(stream, FSeries.empty() && Memo().Count() == 0);
}

void TKXChartView::LoadFromStream(TStream& stream) {
    TKXReportView::LoadFromStream(stream);
    int count = 0;
    const uint16_t version = ReadHead(stream, count);
    for (int i = 0; i < count; ++i) {
        auto series = std::make_unique<TKXChartSeries>();
        series->XObject = KXReadString(stream);
        series->YObject = KXReadString(stream);
        // Streams before version 2 hold one more string at this point. It is read and dropped so
        // that the fields after it line up.
        if (version < 2) KXReadString(stream);
        series->Top10Label = KXReadString(stream);
        series->Title = KXReadString(stream);
        series->Color = TColor(KXReadInteger(stream));
        series->ChartType = KXReadByte(stream);
        series->ShowMarks = KXReadBoolean(stream);
        series->Colored = KXReadBoolean(stream);
        series->MarksStyle = KXReadByte(stream);
        series->Top10Num = KXReadInteger(stream);
        // Version 0 ends a series before these three fields, which then keep their initial values.
        // Numbers beyond the last choice are cut to it.
        if (version >= 1) {
            series->DataType = TKXChartSeriesDataType(std::min<int>(KXReadByte(stream), kxdtFixedData));
            series->SortOrder = TKXChartSeriesSortOrder(std::min<int>(KXReadByte(stream), kxsoDescending));
            series->DataSet = KXReadString(stream);
        }
        FSeries.push_back(std::move(series));
    }
    ReadTail(stream);
}

void TKXChartView::ShowEditor() {
    TKXChartForm form;
    form.ShowEditor(*this);
}

// --- script and registration ----------------------------------------------------------------

namespace {

using script::ScriptArgs;

void RegisterChartViewScript(script::Adapter& a) {
    a.AddClass("Kalvexitronia", TChart::StaticClassInfo());
    a.AddClass("Kalvexitronia", TKXChartView::StaticClassInfo());
    a.AddClass("Kalvexitronia", TKXChartSeries::StaticClassInfo());
    const TClassInfo& view = TKXChartView::StaticClassInfo();
    KXAddAssignChartMethod<TKXChartView>(a);
    // Both names answer with the same number, the count of definitions and not of the chart's own
    // series.
    for (const char* name : {"Count", "SeriesCount"})
        a.AddGet(view, name, 0, [](Variant& result, ScriptArgs& args) {
            result = KXScriptSelf<TKXChartView>(args).SeriesCount();
        });
    auto series = [](Variant& result, ScriptArgs& args) {
        // The index starts at 0, and one out of range gives Null instead of an error.
        TKXChartSeries* found = KXScriptSelf<TKXChartView>(args).Series(int(args.Arg(0).AsInteger()));
        result = found ? Variant::FromObject(found) : Variant::Null();
    };
    a.AddIGet(view, "Series", 1, series);
    // Assigning to an element is accepted and has no effect; scripts change a series through the
    // object they get from reading.
    a.AddISet(view, "Series", 1, [](const Variant&, ScriptArgs&) {});
    a.AddIDGet(view, 1, series);
    a.AddIDSet(view, 1, [](const Variant&, ScriptArgs&) {});
}

} // namespace

void KXRegisterChartView() {
    // The initialiser of a local static runs once, so calling this function again does not
    // register anything twice.
    static const bool registered = [] {
        KXRegisterAddInObject(TKXChartView::StaticClassInfo(), "KX_CHAROBJECT", KXLoadText(47225),
                              &TKXChartForm::StaticClassInfo());
        KXRegisterChartScriptAdapter(script::GlobalAdapter());
        RegisterChartViewScript(script::GlobalAdapter());
        return true;
    }();
    (void)registered;
}
