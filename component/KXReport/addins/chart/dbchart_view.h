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

class TKXDBChartView : public TKXChartViewOf<TKXDBChartSeries, TDBChart> {
    KX_CLASS(TKXDBChartView)
  public:
    TKXDBChartView();
    ~TKXDBChartView() override;

    // Takes over `chart`'s settings and all its series, active or not.
    void AssignChart(const TChart& chart) { TakeChart(chart, true); }
    // Some definition names a data set and an x or a y values field.
    bool Bound() const;

    AnsiString GetCaption() const override { return "[DBChart]"; }
    void Prepare() override { Memo().Clear(); }
    void PlaceOnEndPage(TStream& stream) override;
    void ShowEditor() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // Reads the bound definitions' records into the chart and paints it on the object's
    // canvas; an object without them shows what it keeps.
    void ShowChart(TCanvas& canvas) override;

  private:
    // Reads the data set's records into the series; a field the data set lacks unbinds the
    // definition.
    void ReadRecords(TKXDBChartSeries& definition, TChartSeries& series);
};

class TKXDBChartForm : public TKXChartEditorOf<TKXDBChartView>, public TObject {
    Q_OBJECT
    KX_CLASS(TKXDBChartForm)
  public:
    explicit TKXDBChartForm(QWidget* parent = nullptr);
    ~TKXDBChartForm() override;

    QComboBox* DataSetBox() const { return FDataSet; }
    QComboBox* LabelsBox() const { return FLabels; }
    QComboBox* YFieldBox() const { return FYField; }
    QComboBox* XFieldBox() const { return FXField; }

  protected:
    void FillLists() override;
    void LoadData(int index) override;
    void StoreData(int index) override;
    void EnableData(bool enabled) override;

  private:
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
