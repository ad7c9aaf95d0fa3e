#pragma once
// A chart component: chart settings and series of points, drawn through a QtCharts scene onto
// any QPainter, so that PDF output keeps its text and lines as vectors. The series keep their
// own points, so that a chart can be copied, stored in a block of our own format and read back
// without QtCharts. Series of the kinds that QtCharts lacks (shapes, arrows, Gantt bars,
// bubbles) draw as scatter points at their positions.
#include "platform/graphics/types.h"
#include "platform/rtl/component.h"

#include <QSizeF>
#include <vector>

class QPainter;
class QRectF;
class TChart;
class TStream;

// The chart's automatic colour: each series or point takes the next colour of the theme.
constexpr TColor clTeeColor = 0x20000000;

enum TKXChartKind : uint8_t {
    ckLine,
    ckArea,
    ckPoint,
    ckBar,
    ckHorizBar,
    ckPie,
    ckShape,
    ckFastLine,
    ckArrow,
    ckGantt,
    ckBubble
};

// Marks styles in the order the stored layouts number them.
enum TSeriesMarksStyle : uint8_t {
    smsValue,
    smsPercent,
    smsLabel,
    smsLabelPercent,
    smsLabelValue,
    smsLegend,
    smsPercentTotal,
    smsLabelPercentTotal,
    smsXValue
};

struct TChartPoint {
    double X = 0, Y = 0;
    // The end of an arrow, the end of a Gantt bar (in X1) or a bubble's radius (in X1).
    double X1 = 0, Y1 = 0;
    AnsiString Label;
    TColor Color = clTeeColor;
    bool Null = false;
};

class TCustomSeries : public TComponent {
    KX_CLASS(TCustomSeries)
  public:
    explicit TCustomSeries(TComponent* owner = nullptr);
    ~TCustomSeries() override;

    TChart* ParentChart() const { return FChart; }
    // Moves the series to `chart` (null: to no chart).
    void SetParentChart(TChart* chart);

  private:
    TChart* FChart = nullptr;
};

class TChartSeries : public TCustomSeries {
    KX_CLASS(TChartSeries)
  public:
    explicit TChartSeries(TComponent* owner = nullptr) : TCustomSeries(owner) {}

    virtual TKXChartKind Kind() const { return ckLine; }

    AnsiString Title;
    TColor SeriesColor = clTeeColor;
    bool ColorEachPoint = false;
    bool MarksVisible = false;
    TSeriesMarksStyle MarksStyle = smsValue;
    bool Active = true;
    std::vector<TChartPoint> Points;

    void Clear() { Points.clear(); }
    int Count() const { return int(Points.size()); }
    // A point at the next x position (its index) with a label; answers its index.
    int Add(double value, const AnsiString& label = {}, TColor color = clTeeColor);
    int AddY(double y, const AnsiString& label = {}, TColor color = clTeeColor) {
        return Add(y, label, color);
    }
    int AddXY(double x, double y, const AnsiString& label = {}, TColor color = clTeeColor);
    int AddNull(const AnsiString& label = {});
    // Out-of-range indexes do nothing.
    void Delete(int index);
    double MaxXValue() const;
    double MaxYValue() const;
    double MinXValue() const;
    double MinYValue() const;
    // Replaces the points by `count` pseudo-random values (the same for the same count).
    void FillSampleValues(int count);
    int NumSampleValues() const { return 25; }
    void AssignValues(const TChartSeries& source) { Points = source.Points; }
    AnsiString XValueToText(double value) const;
    AnsiString YValueToText(double value) const;
    // The point's share of the series' total in percent, "12 %" style; with `addTotal` the
    // total follows as " of 40".
    AnsiString MarkPercent(int index, bool addTotal) const;
    // Whether the points carry labels rather than x values of their own.
    bool HasLabels() const;

    // Title, colours, marks and points; other classes are ignored.
    void Assign(const TPersistent* source) override;
};

#define KX_CHART_SERIES_CLASS(Name, KindValue)                                                               \
    class Name : public TChartSeries {                                                                       \
        KX_CLASS(Name)                                                                                       \
      public:                                                                                                \
        explicit Name(TComponent* owner = nullptr) : TChartSeries(owner) {}                                  \
        TKXChartKind Kind() const override { return KindValue; }                                             \
    };

KX_CHART_SERIES_CLASS(TLineSeries, ckLine)
KX_CHART_SERIES_CLASS(TAreaSeries, ckArea)
KX_CHART_SERIES_CLASS(TPointSeries, ckPoint)
KX_CHART_SERIES_CLASS(TBarSeries, ckBar)
KX_CHART_SERIES_CLASS(THorizBarSeries, ckHorizBar)
KX_CHART_SERIES_CLASS(TPieSeries, ckPie)
KX_CHART_SERIES_CLASS(TChartShape, ckShape)
KX_CHART_SERIES_CLASS(TFastLineSeries, ckFastLine)
KX_CHART_SERIES_CLASS(TArrowSeries, ckArrow)
KX_CHART_SERIES_CLASS(TGanttSeries, ckGantt)
KX_CHART_SERIES_CLASS(TBubbleSeries, ckBubble)

#undef KX_CHART_SERIES_CLASS

// A new series of the class for `kind`, owned by `owner`.
TChartSeries* KXCreateChartSeries(TKXChartKind kind, TComponent* owner);

class TChart : public TComponent {
    KX_CLASS(TChart)
  public:
    explicit TChart(TComponent* owner = nullptr);
    ~TChart() override;

    bool View3D = true;
    bool LegendVisible = true;
    bool AxisVisible = true;
    bool FrameVisible = true;
    bool WallsClear = false;
    bool View3DWalls = true;
    bool Orthogonal = true;
    int Elevation = 345;
    int Rotation = 345;
    TColor Color = 0xFFFFFF;

    int SeriesCount() const { return int(FSeries.size()); }
    TChartSeries* Series(int index) const;
    // Adds the series (taking it from any other chart); a series already here stays.
    void AddSeries(TChartSeries* series);
    void RemoveSeries(TChartSeries* series);
    // Takes every series off the chart and frees those the chart owns.
    void RemoveAllSeries();
    // The series that shows in the legend at `index` among the active ones, or null.
    TChartSeries* ActiveSeriesLegend(int index) const;

    // The settings only, not the series.
    void Assign(const TPersistent* source) override;

    // The chart as our own block: a magic, a version, the settings and every series with its
    // points. Reading a block of another format answers false and changes nothing; a block of
    // ours cut short raises EReadError.
    void WriteBlock(TStream& stream) const;
    bool ReadBlock(TStream& stream);

    // Draws the chart laid out at `layout` pixels (empty: the rectangle's size), stretched into
    // `rect` of the painter.
    void Draw(QPainter& painter, const QRectF& rect, QSizeF layout = {}) const;
    // Where the bar or the area of `series`' point `index` starts on the value axis, in pixels
    // of the chart as last laid out: the value 0 for bars, the axis' low end for areas; an x
    // position for horizontal bars, a y position for the others. 0 for other kinds of series
    // and for a series that is not on this chart.
    int OriginPos(const TChartSeries& series, int index) const;

  private:
    friend class TCustomSeries;
    std::vector<TCustomSeries*> FSeries; // all of them chart series while they live
    mutable QSizeF FLaidOut{400, 250};   // the layout size of the last drawing
};

// The chart whose series a database chart object binds to fields; it reads the records
// itself, through the object, when it is drawn.
class TDBChart : public TChart {
    KX_CLASS(TDBChart)
  public:
    explicit TDBChart(TComponent* owner = nullptr) : TChart(owner) {}
};
