#pragma once
// The database chart object: a chart whose series are bound to fields of a report data set
// and read all its records whenever the object is drawn. It keeps nothing on the prepared page.
#include "addins/chart/chart_form.h"
#include "addins/chart/chart_view.h"

class QComboBox;

// A series definition of the database chart object.
struct TKXDBChartSeries : TKXSeriesLook {
    AnsiString DataSet;
    AnsiString XValues; // field of the x values
    AnsiString YValues; // field of the y values
    AnsiString Labels;  // field of the point labels

    bool Bound() const { return !DataSet.empty() && (!XValues.empty() || !YValues.empty()); }
};

class TKXDBChartView : public TKXReportView {
    KX_CLASS(TKXDBChartView)
  public:
    TKXDBChartView();
    ~TKXDBChartView() override;

    TKXPrintMethodType PrintType = kxptMetafile;
    bool ChartDim3D = true;
    bool ChartShowLegend = true;
    bool ChartShowAxis = false;
    bool GetUseChartSetting() const { return GetFlag(kxflUseChartSetting); }
    void SetUseChartSetting(bool value) { SetFlag(kxflUseChartSetting, value); }
    bool GetDirectDraw() const { return GetFlag(kxflChartDirectDraw); }
    void SetDirectDraw(bool value) { SetFlag(kxflChartDirectDraw, value); }

    TDBChart& Chart() const { return *FChart; }
    TMetafile& Picture() const { return *FPicture; }

    TKXDBChartSeries* AddSeries();
    void DeleteSeries(int index);
    void ClearSeries();
    TKXDBChartSeries* Series(int index) const;
    int SeriesCount() const { return int(FSeries.size()); }
    void ExchangeSeries(int a, int b);
    // Takes over `chart`'s settings and all its series, active or not.
    void AssignChart(const TChart& chart);
    // Some definition names a data set and an x or a y values field.
    bool Bound() const;

    void ClearContents() override;
    AnsiString GetCaption() const override { return "[DBChart]"; }
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;
    void Prepare() override { Memo().Clear(); }
    void PlaceOnEndPage(TStream& stream) override;
    void Draw(TCanvas& canvas) override;
    void ShowEditor() override;
    void DefinePopupMenu(QMenu&) override {}
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    void ShowChart();

  private:
    std::vector<std::unique_ptr<TKXDBChartSeries>> FSeries;
    std::unique_ptr<TDBChart> FChart;
    std::unique_ptr<TMetafile> FPicture;
    QSize FLayout;

    // Reads the data set's records into the series; a field the data set lacks unbinds the
    // definition.
    void ReadRecords(TKXDBChartSeries& definition, TChartSeries& series);
};

class TKXDBChartForm : public TKXChartEditor, public TObject {
    Q_OBJECT
    KX_CLASS(TKXDBChartForm)
  public:
    explicit TKXDBChartForm(QWidget* parent = nullptr);
    ~TKXDBChartForm() override;

    TKXDBChartView& Copy() const { return *FCopy; }
    QComboBox* DataSetBox() const { return FDataSet; }
    QComboBox* LabelsBox() const { return FLabels; }
    QComboBox* YFieldBox() const { return FYField; }
    QComboBox* XFieldBox() const { return FXField; }

    bool ShowEditor(TKXDBChartView& view);

  protected:
    int Count() const override;
    TKXSeriesLook& Look(int index) override;
    void AppendSeries() override;
    void DeleteSeries(int index) override;
    void ExchangeSeries(int a, int b) override;
    bool UseChartSetting() const override;
    TChart& CopyChart() override;
    bool& CopyOption(int option) override;
    void LoadData(int index) override;
    void StoreData(int index) override;
    void EnableData(bool enabled) override;

  private:
    std::unique_ptr<TKXDBChartView> FCopy;
    TKXReportView* FView = nullptr;
    QGroupBox* FGroup = nullptr;
    QComboBox *FDataSet = nullptr, *FLabels = nullptr, *FYField = nullptr, *FXField = nullptr;

    QWidget* BuildDataPage();
};

// A component that lets a form link the unit; it does nothing itself.
class TKXDBChartObject : public TComponent {
    KX_CLASS(TKXDBChartObject)
  public:
    explicit TKXDBChartObject(TComponent* owner = nullptr) : TComponent(owner) {}
};

// The script classes and the add-in entry, when the library starts.
void KXRegisterDBChartView();
