/*
 * Holds the charts and series that scripts build, stores a chart as a binary block and draws it
 * through QtCharts. A chart and its series point at each other, and every change of that link goes
 * through the series' SetParentChart. No Qt object is kept: drawing and measuring each build a
 * fresh scene from the current data and drop it when they return. Drawing remembers the layout
 * size it used, and OriginPos measures in that same layout, so its answers fit the last drawing.
 */
#include "addins/chart/chart_component.h"

#include "core/base/stream_io.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"
#include "core/base/resource_manager.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <numeric>

KX_DEFINE_CLASS(TCustomSeries, TComponent, nullptr, CreateInstance<TCustomSeries>)
KX_DEFINE_CLASS(TChartSeries, TCustomSeries, nullptr, CreateInstance<TChartSeries>)
KX_DEFINE_CLASS(TLineSeries, TChartSeries, nullptr, CreateInstance<TLineSeries>)
KX_DEFINE_CLASS(TAreaSeries, TChartSeries, nullptr, CreateInstance<TAreaSeries>)
KX_DEFINE_CLASS(TPointSeries, TChartSeries, nullptr, CreateInstance<TPointSeries>)
KX_DEFINE_CLASS(TBarSeries, TChartSeries, nullptr, CreateInstance<TBarSeries>)
KX_DEFINE_CLASS(THorizBarSeries, TChartSeries, nullptr, CreateInstance<THorizBarSeries>)
KX_DEFINE_CLASS(TPieSeries, TChartSeries, nullptr, CreateInstance<TPieSeries>)
KX_DEFINE_CLASS(TChartShape, TChartSeries, nullptr, CreateInstance<TChartShape>)
KX_DEFINE_CLASS(TFastLineSeries, TChartSeries, nullptr, CreateInstance<TFastLineSeries>)
KX_DEFINE_CLASS(TArrowSeries, TChartSeries, nullptr, CreateInstance<TArrowSeries>)
KX_DEFINE_CLASS(TGanttSeries, TChartSeries, nullptr, CreateInstance<TGanttSeries>)
KX_DEFINE_CLASS(TBubbleSeries, TChartSeries, nullptr, CreateInstance<TBubbleSeries>)
KX_DEFINE_CLASS(TChart, TComponent, nullptr, CreateInstance<TChart>)
KX_DEFINE_CLASS(TDBChart, TChart, nullptr, CreateInstance<TDBChart>)

// --- series -----------------------------------------------------------------------------------

// Scripts make series and charts and hand them to charts, which may free them later: the
// freed mark tells a script that its reference is gone.
TCustomSeries::TCustomSeries(TComponent* owner) : TComponent(owner) {
    KXReserveFreedMark(this);
}

// Leaves the chart first, or the chart's list would keep a pointer to a dead series. The freed
// mark comes last.
TCustomSeries::~TCustomSeries() {
    SetParentChart(nullptr);
    KXMarkAddressFreed(this);
}

// Changes both ends of the link together: the old chart forgets the series, the new one lists it
// last. Setting the same chart again returns at once, so a series is never listed twice and keeps
// its place. Null only detaches.
void TCustomSeries::SetParentChart(TChart* chart) {
    if (chart == FChart) return;
    if (FChart) std::erase(FChart->FSeries, this);
    FChart = chart;
    if (FChart) FChart->FSeries.push_back(this);
}

// The X of a new point is the last point's X plus 1, starting from 0. After AddXY(5, ...) the next
// Add lands at 6, even if earlier points reach further.
int TChartSeries::Add(double value, const AnsiString& label, TColor color) {
    TChartPoint point;
    point.X = Points.empty() ? 0 : Points.back().X + 1;
    point.Y = value;
    point.Label = label;
    point.Color = color;
    Points.push_back(point);
    return Count() - 1;
}

int TChartSeries::AddXY(double x, double y, const AnsiString& label, TColor color) {
    TChartPoint point;
    point.X = x;
    point.Y = y;
    point.Label = label;
    point.Color = color;
    Points.push_back(point);
    return Count() - 1;
}

// The point keeps its X and a Y of 0. Pies and line, area or point series leave it out when drawn;
// bar series draw it as a bar of height 0, and the minimum and maximum still count that 0.
int TChartSeries::AddNull(const AnsiString& label) {
    const int index = Add(0, label);
    Points.back().Null = true;
    return index;
}

// An index out of range is ignored. The remaining points keep their X values, so a deletion leaves
// a step in X.
void TChartSeries::Delete(int index) {
    if (index >= 0 && index < Count()) Points.erase(Points.begin() + index);
}

namespace {

// Starts from the first point and not from 0, so a series of -5 and -2 has a maximum of -2. An
// empty series gives 0.
template <class Key> double Extreme(const std::vector<TChartPoint>& points, Key key, bool maximum) {
    if (points.empty()) return 0;
    double result = key(points.front());
    for (const TChartPoint& point : points)
        result = maximum ? std::max(result, key(point)) : std::min(result, key(point));
    return result;
}

} // namespace

double TChartSeries::MaxXValue() const {
    return Extreme(
        Points, [](const TChartPoint& p) { return p.X; }, true);
}

double TChartSeries::MaxYValue() const {
    return Extreme(
        Points, [](const TChartPoint& p) { return p.Y; }, true);
}

double TChartSeries::MinXValue() const {
    return Extreme(
        Points, [](const TChartPoint& p) { return p.X; }, false);
}

double TChartSeries::MinYValue() const {
    return Extreme(
        Points, [](const TChartPoint& p) { return p.Y; }, false);
}

// A random walk from 50 in steps of -10 to 10 that does not go below 0. The seed depends on the
// count alone, so the same count gives the same values each time and a sample does not change
// between redraws. The unsigned arithmetic is meant to wrap.
void TChartSeries::FillSampleValues(int count) {
    Clear();
    uint32_t seed = uint32_t(count) * 2654435761u + 1;
    double value = 50;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        value = std::max(0.0, value + double(int(seed >> 16) % 21 - 10));
        Add(value);
    }
}

AnsiString TChartSeries::XValueToText(double value) const {
    return FormatFloat("#,##0.###", value);
}

AnsiString TChartSeries::YValueToText(double value) const {
    return FormatFloat("#,##0.###", value);
}

// The share is taken from absolute values: with 30, -10 and 60 the total is 100 and index 1 gives
// "10 %", or "10 % of 100" with addTotal. A total of 0 gives 0 and avoids the division, and an
// index out of range gives an empty text.
AnsiString TChartSeries::MarkPercent(int index, bool addTotal) const {
    if (index < 0 || index >= Count()) return {};
    double total = 0;
    for (const TChartPoint& point : Points)
        total += std::fabs(point.Y);
    const double percent = total == 0 ? 0 : std::fabs(Points[size_t(index)].Y) * 100 / total;
    AnsiString text = FormatFloat("0.##", percent) + " %";
    if (addTotal) text += " of " + YValueToText(total);
    return text;
}

bool TChartSeries::HasLabels() const {
    return std::any_of(Points.begin(), Points.end(), [](const TChartPoint& p) { return !p.Label.empty(); });
}

// Copies the look and the points. The series stays in its own chart and keeps its own kind, so a
// line can take over a pie's points. A source of another class changes nothing.
void TChartSeries::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TChartSeries*>(source);
    if (!other) return;
    Title = other->Title;
    SeriesColor = other->SeriesColor;
    ColorEachPoint = other->ColorEachPoint;
    MarksVisible = other->MarksVisible;
    MarksStyle = other->MarksStyle;
    Active = other->Active;
    Points = other->Points;
}

// The new series belongs to the given owner but is not yet in a chart: AddSeries has to follow.
// ckLine and any unknown kind end in the default branch.
TChartSeries* KXCreateChartSeries(TKXChartKind kind, TComponent* owner) {
    switch (kind) {
    case ckArea:
        return new TAreaSeries(owner);
    case ckPoint:
        return new TPointSeries(owner);
    case ckBar:
        return new TBarSeries(owner);
    case ckHorizBar:
        return new THorizBarSeries(owner);
    case ckPie:
        return new TPieSeries(owner);
    case ckShape:
        return new TChartShape(owner);
    case ckFastLine:
        return new TFastLineSeries(owner);
    case ckArrow:
        return new TArrowSeries(owner);
    case ckGantt:
        return new TGanttSeries(owner);
    case ckBubble:
        return new TBubbleSeries(owner);
    default:
        return new TLineSeries(owner);
    }
}

// --- chart ------------------------------------------------------------------------------------

TChart::TChart(TComponent* owner) : TComponent(owner) {
    KXReserveFreedMark(this);
}

// Owned series are destroyed here, while FSeries still exists, because each one takes itself out
// of that list as it dies; the base destructor would run too late for this. The loop then detaches
// the series that belong to someone else, so that none keeps a pointer to this chart.
TChart::~TChart() {
    DestroyComponents();
    while (!FSeries.empty())
        FSeries.back()->SetParentChart(nullptr);
    KXMarkAddressFreed(this);
}

// Gives null for an index out of range. The cast is not checked, so whatever enters the list has
// to be a TChartSeries.
TChartSeries* TChart::Series(int index) const {
    return index >= 0 && index < SeriesCount() ? static_cast<TChartSeries*>(FSeries[size_t(index)]) : nullptr;
}

void TChart::AddSeries(TChartSeries* series) {
    if (series) series->SetParentChart(this);
}

// Only detaches: the series lives on with its owner. A series of another chart is left alone.
void TChart::RemoveSeries(TChartSeries* series) {
    if (series && series->ParentChart() == this) series->SetParentChart(nullptr);
}

// Unlike RemoveSeries, this also deletes the series the chart owns; the others survive without a
// chart. Each SetParentChart(nullptr) shortens the list, which is what ends the loop.
void TChart::RemoveAllSeries() {
    while (!FSeries.empty()) {
        TCustomSeries* series = FSeries.back();
        series->SetParentChart(nullptr);
        if (series->Owner() == this) delete series;
    }
}

// Counts active series only. The index goes down just at active ones, so with active, inactive,
// active, index 1 finds the third series. Null means there are not that many.
TChartSeries* TChart::ActiveSeriesLegend(int index) const {
    for (int i = 0; i < SeriesCount(); ++i)
        if (Series(i)->Active && index-- == 0) return Series(i);
    return nullptr;
}

// Takes over the chart's settings only; the series of both charts stay where they are.
void TChart::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TChart*>(source);
    if (!other) return;
    View3D = other->View3D;
    LegendVisible = other->LegendVisible;
    AxisVisible = other->AxisVisible;
    FrameVisible = other->FrameVisible;
    WallsClear = other->WallsClear;
    View3DWalls = other->View3DWalls;
    Orthogonal = other->Orthogonal;
    Elevation = other->Elevation;
    Rotation = other->Rotation;
    Color = other->Color;
}

// --- the stored block -------------------------------------------------------------------------

namespace {

// ReadBlock refuses a block whose version is higher than this one. Raise it whenever the layout of
// the block changes, so that older readers turn it down.
constexpr char BlockMagic[4] = {'K', 'X', 'C', 'H'};
constexpr uint16_t BlockVersion = 1;

// Writes the bytes of the double as they lie in memory, so the block follows the machine's byte
// order.
void WriteDouble(TStream& stream, double value) {
    stream.WriteBuffer(&value, sizeof value);
}

double ReadDouble(TStream& stream) {
    double value = 0;
    stream.ReadBuffer(&value, sizeof value);
    return value;
}

void WritePoint(TStream& stream, const TChartPoint& point) {
    for (double value : {point.X, point.Y, point.X1, point.Y1})
        WriteDouble(stream, value);
    KXWriteString(stream, point.Label);
    KXWriteInteger(stream, int32_t(point.Color));
    KXWriteBoolean(stream, point.Null);
}

TChartPoint ReadPoint(TStream& stream) {
    TChartPoint point;
    point.X = ReadDouble(stream);
    point.Y = ReadDouble(stream);
    point.X1 = ReadDouble(stream);
    point.Y1 = ReadDouble(stream);
    point.Label = KXReadString(stream);
    point.Color = TColor(KXReadInteger(stream));
    point.Null = KXReadBoolean(stream);
    return point;
}

} // namespace

// The layout is the mark, the version, seven flags, three integers, the number of series, then
// each series with its points. ReadBlock reads the same fields in the same order, so a change in
// one needs the same change in the other.
void TChart::WriteBlock(TStream& stream) const {
    stream.WriteBuffer(BlockMagic, sizeof BlockMagic);
    KXWriteWord(stream, BlockVersion);
    for (bool flag : {View3D, LegendVisible, AxisVisible, FrameVisible, WallsClear, View3DWalls, Orthogonal})
        KXWriteBoolean(stream, flag);
    KXWriteInteger(stream, Elevation);
    KXWriteInteger(stream, Rotation);
    KXWriteInteger(stream, int32_t(Color));
    // The number is stored in 16 bits, which limits a block to 65535 series.
    KXWriteWord(stream, uint16_t(FSeries.size()));
    for (int i = 0; i < SeriesCount(); ++i) {
        const TChartSeries* series = Series(i);
        KXWriteByte(stream, series->Kind());
        KXWriteString(stream, series->Title);
        KXWriteInteger(stream, int32_t(series->SeriesColor));
        KXWriteBoolean(stream, series->ColorEachPoint);
        KXWriteBoolean(stream, series->MarksVisible);
        KXWriteByte(stream, series->MarksStyle);
        KXWriteBoolean(stream, series->Active);
        KXWriteInteger(stream, series->Count());
        for (const TChartPoint& point : series->Points)
            WritePoint(stream, point);
    }
}

// Returns false for a foreign mark or a newer version before it touches the chart, though the
// stream has moved on by then. After that point the settings are overwritten one by one, so an
// exception leaves the chart partly loaded.
bool TChart::ReadBlock(TStream& stream) {
    char magic[4] = {};
    if (stream.Read(magic, sizeof magic) != sizeof magic || !std::equal(magic, magic + 4, BlockMagic))
        return false;
    if (KXReadWord(stream) > BlockVersion) return false;
    // Has to list the flags in the order WriteBlock writes them; as all are plain booleans, a swap
    // would go unnoticed while reading.
    bool* flags[] = {&View3D,     &LegendVisible, &AxisVisible, &FrameVisible,
                     &WallsClear, &View3DWalls,   &Orthogonal};
    for (bool* flag : flags)
        *flag = KXReadBoolean(stream);
    Elevation = KXReadInteger(stream);
    Rotation = KXReadInteger(stream);
    Color = TColor(KXReadInteger(stream));
    // The block replaces the chart's series and does not add to them.
    RemoveAllSeries();
    const int count = KXReadWord(stream);
    for (int i = 0; i < count; ++i) {
        // A kind beyond the last reads as ckBubble. The series is owned by the chart and linked
        // before its fields are read, so it is not lost if a later read raises.
        TChartSeries* series =
            KXCreateChartSeries(TKXChartKind(std::min<int>(KXReadByte(stream), ckBubble)), this);
        AddSeries(series);
        series->Title = KXReadString(stream);
        series->SeriesColor = TColor(KXReadInteger(stream));
        series->ColorEachPoint = KXReadBoolean(stream);
        series->MarksVisible = KXReadBoolean(stream);
        series->MarksStyle = TSeriesMarksStyle(std::min<int>(KXReadByte(stream), smsXValue));
        series->Active = KXReadBoolean(stream);
        const int points = KXReadInteger(stream);
        // A point takes far more than one byte, so a count above the bytes left cannot be true:
        // with 100 bytes left, 101 points are refused before the loop begins. Negative counts are
        // refused too.
        if (points < 0 || points > stream.Size() - stream.Position())
            throw EReadError(KXLoadText(48309));
        for (int p = 0; p < points; ++p)
            series->Points.push_back(ReadPoint(stream));
    }
    return true;
}

// --- drawing ----------------------------------------------------------------------------------

namespace {

// TColor holds red in its lowest byte and blue in the third, so 0x0000FF is red here. Higher bits
// are dropped.
QColor ToQColor(TColor color) {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// The colours automatic points take in turn.
QColor PaletteColor(int index) {
    // These are written red first, the other way round from TColor. After twelve colours the list
    // starts again, so index 12 is red like index 0.
    static const QRgb colours[] = {0xFF0000, 0x00A000, 0xE0C000, 0x0000FF, 0x808080, 0xFF00FF,
                                   0x00C0C0, 0x800000, 0x008080, 0x000080, 0x808000, 0x800080};
    return QColor(colours[index % int(std::size(colours))]);
}

// Text sizes are pixels of the layout, so that the chart scales as a whole onto any device.
QFont ChartFont() {
    QFont font;
    font.setPixelSize(11);
    return font;
}

// clTeeColor marks a point without a colour of its own, which then takes the palette colour of its
// index.
QColor PointColor(const TChartSeries& series, int index) {
    const TColor color = series.Points[size_t(index)].Color;
    return color == clTeeColor ? PaletteColor(index) : ToQColor(color);
}

QString ValueText(double value) {
    return cp936::ToUnicode(FormatFloat("0.###", value));
}

// Builds the label for the series' mark style, the plain value being the default. The share is
// taken from absolute values as in MarkPercent but shown in whole percent: 1 out of a total of 3
// gives "33%". Stored text is in code page 936 and is converted for Qt.
QString MarkText(const TChartSeries& series, int index) {
    const TChartPoint& point = series.Points[size_t(index)];
    const QString label = cp936::ToUnicode(point.Label);
    const QString percent =
        cp936::ToUnicode(FormatFloat("0",
                                     [&] {
                                         double total = 0;
                                         for (const TChartPoint& p : series.Points)
                                             total += std::fabs(p.Y);
                                         return total == 0 ? 0.0 : std::fabs(point.Y) * 100 / total;
                                     }())) +
        "%";
    switch (series.MarksStyle) {
    case smsPercent:
        return percent;
    case smsLabel:
        return label;
    case smsLabelPercent:
        return label + " " + percent;
    case smsLabelValue:
        return label + " " + ValueText(point.Y);
    case smsXValue:
        return ValueText(point.X);
    default:
        return ValueText(point.Y);
    }
}

bool IsBar(const TChartSeries& series) {
    return series.Kind() == ckBar || series.Kind() == ckHorizBar;
}

// Builds the QtCharts scene of one chart.
class SceneBuilder {
  public:
    SceneBuilder(const TChart& chart, QChart& scene) : C(chart), Q(scene) {}

    // The series go in first and leave their traces in the fields: pies, bar group, categories and
    // the series that need axes. Pies can be placed only when their number is known, and axes can
    // be chosen only when all series have been seen. The fields pile up, so a builder serves one
    // scene.
    void Build() {
        Q.setBackgroundBrush(ToQColor(C.Color));
        Q.setBackgroundRoundness(0);
        Q.setBackgroundPen(C.FrameVisible ? QPen(Qt::gray) : QPen(Qt::NoPen));
        Q.setPlotAreaBackgroundVisible(false);
        Q.setMargins(QMargins(4, 4, 4, 4));
        Q.legend()->setVisible(C.LegendVisible);
        Q.legend()->setAlignment(Qt::AlignRight);
        Q.legend()->setFont(ChartFont());
        for (int i = 0; i < C.SeriesCount(); ++i) {
            const TChartSeries& series = *C.Series(i);
            if (!series.Active) continue;
            if (series.Kind() == ckPie)
                AddPie(series);
            else if (IsBar(series))
                AddBars(series);
            else
                AddXY(series);
        }
        PlacePies();
        AttachAxes();
    }

  private:
    const TChart& C;
    QChart& Q;
    std::vector<QPieSeries*> FPies;
    // The group that bar series join side by side. Being set also tells AttachAxes to use a bar
    // category axis.
    QAbstractBarSeries* FBars = nullptr;
    // Every bar series sets it, so the last one decides on which sides the axes go.
    bool FHorizontal = false;
    std::vector<QAbstractSeries*> FAxisSeries;
    QStringList FCategories;
    bool FLabelledX = false;
    // Advances only for series with the automatic colour; a series with its own colour uses up no
    // palette place.
    int FNextColour = 0;

    // Moves the palette on for an automatic series, so it must be called once per series.
    QColor SeriesColour(const TChartSeries& series) {
        return series.SeriesColor == clTeeColor ? PaletteColor(FNextColour++) : ToQColor(series.SeriesColor);
    }

    // The first series with points supplies the categories for the whole chart and later ones
    // change nothing. A point without a label gets its number, counted from 1.
    void TakeCategories(const TChartSeries& series) {
        if (!FCategories.isEmpty()) return;
        for (int i = 0; i < series.Count(); ++i) {
            const AnsiString& label = series.Points[size_t(i)].Label;
            FCategories << (label.empty() ? QString::number(i + 1) : cp936::ToUnicode(label));
        }
    }

    void AddPie(const TChartSeries& series) {
        auto* pie = new QPieSeries;
        pie->setName(cp936::ToUnicode(series.Title));
        for (int i = 0; i < series.Count(); ++i) {
            const TChartPoint& point = series.Points[size_t(i)];
            // The slice colour goes by the point's own index, so leaving out an empty point does
            // not shift the colours of the rest.
            if (point.Null) continue;
            auto* slice =
                pie->append(series.MarksVisible ? MarkText(series, i) : cp936::ToUnicode(point.Label),
                            std::max(0.0, point.Y));
            slice->setColor(PointColor(series, i));
            slice->setBorderColor(Qt::black);
            slice->setLabelVisible(series.MarksVisible);
            slice->setLabelFont(ChartFont());
        }
        Q.addSeries(pie);
        FPies.push_back(pie);
    }

    // Spreads the pies evenly across the plot: two of them are centred at 0.25 and 0.75 with a
    // size of 0.45 each, a single one at 0.5 with a size of 0.7.
    void PlacePies() {
        const int count = int(FPies.size());
        for (int i = 0; i < count; ++i) {
            FPies[size_t(i)]->setHorizontalPosition((i + 0.5) / count);
            FPies[size_t(i)]->setPieSize(count > 1 ? 0.9 / count : 0.7);
        }
    }

    // A series with one colour becomes one set in a shared group, so that several series stand
    // side by side. A series with a colour per point gets a stacked group of its own, because a
    // bar set has only one colour.
    void AddBars(const TChartSeries& series) {
        TakeCategories(series);
        FHorizontal = series.Kind() == ckHorizBar;
        if (series.ColorEachPoint) {
            // One set per point, stacked, so that every bar takes its own colour.
            QAbstractBarSeries* stacked =
                FHorizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries)
                            : new QStackedBarSeries;
            for (int i = 0; i < series.Count(); ++i) {
                auto* set = new QBarSet(cp936::ToUnicode(series.Points[size_t(i)].Label));
                // Each set is zero except at its own point: values 3 and 5 give the sets (3, 0)
                // and (0, 5), which stack up to single bars of 3 and 5.
                for (int k = 0; k < series.Count(); ++k)
                    *set << (k == i ? series.Points[size_t(k)].Y : 0.0);
                set->setColor(PointColor(series, i));
                stacked->append(set);
            }
            for (QBarSet* set : stacked->barSets())
                set->setLabelFont(ChartFont());
            stacked->setLabelsVisible(series.MarksVisible);
            stacked->setLabelsFormat("@value");
            Q.addSeries(stacked);
            FAxisSeries.push_back(stacked);
            // Recorded so that AttachAxes sees that there are bars. An existing group stays in
            // place, so later plain series can still join it.
            if (!FBars) FBars = stacked;
            return;
        }
        // A stacked group cannot take a plain series, whose bars would be piled on top of its own;
        // a new side-by-side group is started instead.
        if (!FBars || dynamic_cast<QStackedBarSeries*>(FBars) ||
            dynamic_cast<QHorizontalStackedBarSeries*>(FBars)) {
            FBars = FHorizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries) : new QBarSeries;
            Q.addSeries(FBars);
            FAxisSeries.push_back(FBars);
        }
        auto* set = new QBarSet(cp936::ToUnicode(series.Title));
        for (const TChartPoint& point : series.Points)
            *set << point.Y;
        set->setColor(SeriesColour(series));
        set->setLabelFont(ChartFont());
        FBars->append(set);
        // Label settings belong to the whole group, so the last series to join decides for all of
        // them.
        FBars->setLabelsVisible(series.MarksVisible);
        FBars->setLabelsFormat("@value");
    }

    // Draws lines and areas as lines and every other kind that comes here as separate marks. One
    // label anywhere in the series is enough to place its points by index under the category names
    // and not by their X.
    void AddXY(const TChartSeries& series) {
        const bool labelled = series.HasLabels();
        if (labelled) {
            FLabelledX = true;
            TakeCategories(series);
        }
        QXYSeries* line = nullptr;
        switch (series.Kind()) {
        case ckLine:
        case ckFastLine:
        case ckArea:
            line = new QLineSeries;
            break;
        default: {
            auto* scatter = new QScatterSeries;
            // Arrow, Gantt and shape series are drawn as the same marks as points; only bubbles
            // are larger.
            scatter->setMarkerSize(series.Kind() == ckBubble ? 14 : 8);
            line = scatter;
        }
        }
        for (int i = 0; i < series.Count(); ++i) {
            const TChartPoint& point = series.Points[size_t(i)];
            // The index still counts points that are left out, so those after a gap stay above
            // their own labels.
            if (!point.Null) line->append(labelled ? i : point.X, point.Y);
        }
        const QColor colour = SeriesColour(series);
        const QString name = cp936::ToUnicode(series.Title);
        const QString format = series.MarksStyle == smsXValue ? "@xPoint" : "@yPoint";
        // What the chart receives: an area wraps the line as its upper edge, and the line is then
        // not added by itself.
        QAbstractSeries* added = line;
        if (series.Kind() == ckArea) {
            // The area's own settings only: the bounding line must stay plain.
            auto* area = new QAreaSeries(static_cast<QLineSeries*>(line));
            area->setName(name);
            area->setColor(colour);
            area->setBorderColor(colour.darker());
            area->setPointLabelsVisible(series.MarksVisible);
            area->setPointLabelsFormat(format);
            area->setPointLabelsFont(ChartFont());
            added = area;
        } else {
            line->setName(name);
            line->setColor(colour);
            line->setPointLabelsVisible(series.MarksVisible);
            line->setPointLabelsFormat(format);
            line->setPointLabelsClipping(false);
            line->setPointLabelsFont(ChartFont());
            // Points are coloured by their place among those drawn, as empty ones were not
            // appended. An area does not get here and keeps one colour.
            if (series.ColorEachPoint)
                for (int i = 0; i < line->count(); ++i)
                    line->setPointConfiguration(i, QXYSeries::PointConfiguration::Color, PaletteColor(i));
        }
        Q.addSeries(added);
        FAxisSeries.push_back(added);
    }

    // Gives all series but the pies one shared pair of axes; a chart of pies alone gets none. Bars
    // decide the kind of category axis first, then labels, and without either the X values get a
    // plain number axis.
    void AttachAxes() {
        if (FAxisSeries.empty()) return;
        QAbstractAxis* categories = nullptr;
        if (FBars) {
            auto* axis = new QBarCategoryAxis;
            axis->append(FCategories);
            categories = axis;
        } else if (FLabelledX) {
            auto* axis = new QCategoryAxis;
            // Names sit exactly on the values 0, 1, 2 and so on, where AddXY puts labelled points.
            axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            for (int i = 0; i < FCategories.size(); ++i)
                axis->append(FCategories[i], i);
            // Leaves half a step free at both ends: three names give -0.5 to 2.5. The minimum of 1
            // keeps the range from closing up when there are no names.
            axis->setRange(-0.5, std::max<qsizetype>(1, FCategories.size()) - 0.5);
            categories = axis;
        } else {
            categories = new QValueAxis;
        }
        auto* values = new QValueAxis;
        // Starting both limits at 0 keeps the zero line in view. Values from 20 to 100 give 0 to
        // 105, and values from -50 to -10 give -50 to 2.5. If all are 0 the range becomes 0 to 1,
        // since an axis needs some extent.
        double low = 0, high = 0;
        for (int i = 0; i < C.SeriesCount(); ++i)
            if (C.Series(i)->Active && C.Series(i)->Kind() != ckPie && C.Series(i)->Count()) {
                low = std::min(low, C.Series(i)->MinYValue());
                high = std::max(high, C.Series(i)->MaxYValue());
            }
        values->setRange(low, high > low ? high + (high - low) * 0.05 : low + 1);
        values->applyNiceNumbers();
        values->setLabelFormat("%g");
        // Qt attaches a series only to an axis that is already in the chart, so both axes are
        // added before the loop.
        Q.addAxis(categories, FHorizontal ? Qt::AlignLeft : Qt::AlignBottom);
        Q.addAxis(values, FHorizontal ? Qt::AlignBottom : Qt::AlignLeft);
        for (QAbstractSeries* series : FAxisSeries) {
            series->attachAxis(categories);
            series->attachAxis(values);
        }
        // The condition matches the branch that made a QValueAxis, which makes the cast valid. It
        // waits until now because the axis takes its range from the attached series.
        if (!FBars && !FLabelledX) static_cast<QValueAxis*>(categories)->applyNiceNumbers();
        for (QAbstractAxis* axis : {categories, static_cast<QAbstractAxis*>(values)}) {
            axis->setLabelsFont(ChartFont());
            axis->setTruncateLabels(false);
            axis->setVisible(C.AxisVisible);
            axis->setGridLineVisible(C.AxisVisible);
        }
    }
};

} // namespace

// Lays the chart out at the size of layout and scales the result to rect. A layout of 400 x 300
// drawn into 800 x 600 doubles everything, so 11-pixel text comes out 22 high. An empty layout
// means the size of rect. An empty rect returns before the layout is remembered.
void TChart::Draw(QPainter& painter, const QRectF& rect, QSizeF layout) const {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    if (layout.isEmpty()) layout = rect.size();
    FLaidOut = layout;
    QGraphicsScene scene;
    auto* chart = new QChart;
    // The scene takes ownership of the chart and deletes it when this method returns.
    scene.addItem(chart);
    SceneBuilder(*this, *chart).Build();
    chart->setGeometry(0, 0, layout.width(), layout.height());
    scene.setSceneRect(0, 0, layout.width(), layout.height());
    scene.render(&painter, rect, scene.sceneRect(), Qt::IgnoreAspectRatio);
}

// Finds where the bars or the area start, in the pixels of the last drawn layout: the left or
// right position of the value 0 for horizontal bars, its height for upright ones, the bottom of
// the plot for an area. Other kinds and series of another chart give 0.
int TChart::OriginPos(const TChartSeries& series, int index) const {
    const TKXChartKind kind = series.Kind();
    if ((kind != ckBar && kind != ckHorizBar && kind != ckArea) || series.ParentChart() != this) return 0;
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);
    SceneBuilder(*this, *chart).Build();
    chart->setGeometry(0, 0, FLaidOut.width(), FLaidOut.height());
    // Without an event loop the layout would wait, and the plot area read next would not yet fit
    // the size just set.
    chart->layout()->activate();
    const QRectF plot = chart->plotArea();
    if (kind == ckArea) return int(std::lround(plot.bottom()));
    for (QAbstractSeries* shown : chart->series()) {
        // Pies have no axes to map with. All other series share the same pair, so the first one
        // found will do.
        if (shown->type() == QAbstractSeries::SeriesTypePie) continue;
        const bool horizontal = kind == ckHorizBar;
        // For horizontal bars the value runs along x and the category along y, so the two
        // coordinates change places.
        const QPointF at = chart->mapToPosition(horizontal ? QPointF(0, index) : QPointF(index, 0), shown);
        return int(std::lround(horizontal ? at.x() : at.y()));
    }
    return 0;
}
