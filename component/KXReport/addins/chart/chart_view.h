#pragma once
// The chart object: a business chart whose series take their labels and values from the texts
// of objects as they are printed, from a data set or from two fixed lists. While a report is
// built it collects and shapes the values and keeps them as text lines on the prepared page;
// every drawing turns those lines into the series of its hidden chart.
#include "addins/chart/chart_component.h"
#include "addins/ole/ole_view.h"
#include "core/objects/report_view.h"

#include <QSize>
#include <memory>
#include <vector>

class TDataSet;
class TField;
class TKXReport;
class TMetafile;

enum TKXChartSeriesDataType : uint8_t { kxdtBandData, kxdtDBData, kxdtFixedData };
enum TKXChartSeriesSortOrder : uint8_t { kxsoNone, kxsoAscending, kxsoDescending };

constexpr uint32_t kxflUseChartSetting = 0x2;
constexpr uint32_t kxflChartDirectDraw = 0x4;

// What the two chart objects' series definitions share: how a series looks.
struct TKXSeriesLook {
    AnsiString Title;
    TColor Color = clTeeColor;
    uint8_t ChartType = 0; // 0 line, 1 area, 2 point, 3 bar, 4 horizontal bar, 5 pie
    bool ShowMarks = false;
    bool Colored = false;
    uint8_t MarksStyle = 0;
};

class TKXChartSeries : public TPersistent, public TKXSeriesLook {
    KX_CLASS(TKXChartSeries)
  public:
    AnsiString XObject, YObject;
    AnsiString Top10Label;
    int32_t Top10Num = 0;
    TKXChartSeriesDataType DataType = kxdtBandData;
    TKXChartSeriesSortOrder SortOrder = kxsoNone;
    AnsiString DataSet;

    // The working pairs of the current build; only as many count as the shorter holds.
    std::vector<AnsiString> Labels;
    std::vector<double> Values;

    void ClearData() {
        Labels.clear();
        Values.clear();
    }
    void Assign(const TPersistent* source) override;
};

// The number a printed or typed value text gives: 0 for anything that is no number.
double KXChartValue(const AnsiString& text);
// The text of `field` in the data set's row `recNo` (1-based), read without moving the data
// set's cursor, so that a band reading the same data set keeps its place.
AnsiString KXRowText(const TDataSet& data, int recNo, const TField& field);
// Splits at ";": "a;b;" gives a and b, "a;;b" gives a, an empty item and b.
std::vector<AnsiString> KXSplitChartItems(const AnsiString& text);
// Fills the working arrays of a data-set or fixed-data series (band data keeps what was
// collected), then cuts them to equal length, sorts and reduces them to the first N.
void KXBuildChartSeriesData(TKXChartSeries& series, TKXReport* report);
// The cut, sort and top-N steps alone.
void KXShapeChartSeries(TKXChartSeries& series);
// The smallest free title "Series1" to "Series9999" among `titles` (ignoring case); empty
// when all are taken.
AnsiString KXNextSeriesTitle(const std::vector<AnsiString>& titles);
// Sets up `chart` for drawing from the object's options; unless `useChartSetting`, it also
// takes off every series and clears the frame and walls.
void KXSetupChart(TChart& chart, bool dim3D, bool legend, bool axis, bool useChartSetting);
// The object's size in screen pixels, from its geometry before drawing scales it.
QSize KXChartLayoutSize(const TKXView& view);
// Draws `chart`, laid out at `layout` screen pixels, into the object's drawing rectangle as a
// recording (metafile) or a bitmap, on a background of the object's fill colour.
void KXPaintChart(TKXReportView& view, const TChart& chart, TKXPrintMethodType printType, bool directDraw,
                  QSize layout);
// Draws an object without definitions and data lines: its cached picture, or its chart when
// there is no picture or when the object keeps a chart with series of its own (the picture is
// only a bitmap of that chart, the chart draws as vectors).
void KXShowStoredChart(TKXReportView& view, TCanvas& canvas, const TMetafile& picture, const TChart& chart,
                       TKXPrintMethodType printType, QSize layout);
// The chart drawn as a Windows metafile of `width` x `height` screen pixels.
std::unique_ptr<TMetafile> KXChartMetafile(const TChart& chart, int width, int height);
// Writes the picture flag (and the picture), then the chart flag (and our chart block).
void KXWriteChartBlocks(TStream& stream, TKXReportView& view, const TChart& chart, bool picture,
                        bool useChartSetting);
// Reads them back: the picture into `picture`; a chart block into `chart` when it is ours,
// left at its defaults when another component wrote it. Sizes outside the stream raise
// EReadError.
void KXReadChartBlocks(TStream& stream, TMetafile& picture, TChart& chart);

// What the chart and the database chart objects share: the options, the picture kept for an
// object without definitions, the series definitions, the drawing frame and the stream's head
// and tail. Defined for the two objects' definition and chart types only.
template <class TDefinition, class TChartClass> class TKXChartViewOf : public TKXReportView {
  public:
    ~TKXChartViewOf() override;

    TKXPrintMethodType PrintType = kxptMetafile;
    bool ChartDim3D = true;
    bool ChartShowLegend = true;
    bool ChartShowAxis = false;
    bool GetUseChartSetting() const { return GetFlag(kxflUseChartSetting); }
    void SetUseChartSetting(bool value) { SetFlag(kxflUseChartSetting, value); }
    bool GetDirectDraw() const { return GetFlag(kxflChartDirectDraw); }
    void SetDirectDraw(bool value) { SetFlag(kxflChartDirectDraw, value); }

    TChartClass& Chart() const { return *FChart; }
    TMetafile& Picture() const { return *FPicture; }

    TDefinition* AddSeries();
    void DeleteSeries(int index);
    void ClearSeries();
    TDefinition* Series(int index) const;
    int SeriesCount() const { return int(FSeries.size()); }
    // Exchanges two definitions (the editor's move up and down).
    void ExchangeSeries(int a, int b);

    void ClearContents() override;
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;
    void Draw(TCanvas& canvas) override;

  protected:
    // `scriptName`: the upper-cased script member that answers the chart itself.
    TKXChartViewOf(const char* baseName, const char* scriptName);

    // Takes over `chart`'s settings and its series (the inactive ones with `inactiveToo`); the
    // definitions, the memo and the picture go.
    void TakeChart(const TChart& chart, bool inactiveToo);
    // The stream's head: a version word, the three options, the print method and the number of
    // definitions; reading it empties the definitions and the picture and answers the version.
    void WriteHead(TStream& stream, uint16_t version) const;
    uint16_t ReadHead(TStream& stream, int& count);
    // The tail: the picture (when `picture`) and the chart block.
    void WriteTail(TStream& stream, bool picture);
    void ReadTail(TStream& stream);
    // Draws the chart between the background and the frame.
    virtual void ShowChart(TCanvas& canvas) = 0;

    std::vector<std::unique_ptr<TDefinition>> FSeries;
    std::unique_ptr<TChartClass> FChart;
    std::unique_ptr<TMetafile> FPicture;
    QSize FLayout;

  private:
    const char* FScriptName;
};

class TKXChartView : public TKXChartViewOf<TKXChartSeries, TChart> {
    KX_CLASS(TKXChartView)
  public:
    TKXChartView();
    ~TKXChartView() override;

    // Takes over `chart`'s settings and active series; the definitions and the memo go.
    void AssignChart(const TChart& chart) { TakeChart(chart, false); }

    AnsiString GetCaption() const override { return "[Chart]"; }
    void Prepare() override;
    void HookNotify() override;
    void BeforePlaceOnEndPage(TStream& stream) override;
    void PlaceOnEndPage(TStream& stream) override;
    void ShowEditor() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // Collects the printed object's text into the band-data series that name it.
    void CollectHookValue(TKXView& printed);
    // Builds every series and adds its two data lines to the expanded lines.
    void StoreSeriesData();
    // Fills the hidden chart from the data lines in the memo and paints it.
    void ShowChart(TCanvas& canvas) override;

  private:
    AnsiString FFirstPassText;

    void FillChartFromLines();
};

// Replaces `target`'s settings and series by copies of `source`'s; inactive series only with
// `inactiveToo`.
void KXCopyChart(const TChart& source, TChart& target, bool inactiveToo);
// The editors' private copy: the object streamed into it, and back on OK between the open
// designer's BeforeChange and AfterChange.
void KXCopyViewThroughStream(TKXReportView& from, TKXReportView& to);
void KXApplyEditedCopy(TKXReportView& copy, TKXReportView& view);

// The report a view belongs to, through its design page or, on a prepared page, the current
// report when the page is one of its own; null otherwise.
TKXReport* KXReportOfView(const TKXView& view);

// The script classes, the chart script unit and the add-in entry, when the library starts.
void KXRegisterChartView();
