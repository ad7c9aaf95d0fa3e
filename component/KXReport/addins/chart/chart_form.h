#pragma once
// The chart editors: a list of series titles with a pop-up menu, pages of options, types,
// data and marks, and the chart properties, OK and Cancel buttons. The editor works on a
// private copy of the object, which goes back to the object on OK. TKXChartEditor holds what
// both chart objects' editors share; each object's form adds its data page.
#include "platform/rtl/object.h"

#include <QDialog>
#include <initializer_list>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TChart;
class TKXChartView;
class TKXColorPickerButton;
class TKXReportView;
struct TKXSeriesLook;

class TKXChartEditor : public QDialog {
    Q_OBJECT
  public:
    TKXChartEditor(int width, int height, QWidget* parent);

    QListWidget* SeriesList() const { return FList; }
    QTabWidget* Pages() const { return FPages; }
    QMenu* PopupMenu() const { return FPopup; }
    QPushButton* ChartButton() const { return FChartButton; }
    QPushButton* OkButton() const { return FOk; }
    QCheckBox* Legend() const { return FLegend; }
    QCheckBox* Axis() const { return FAxis; }
    QCheckBox* Dim3D() const { return FDim3D; }
    QListWidget* TypeList() const { return FTypes; }
    QCheckBox* ShowMarks() const { return FShowMarks; }
    QCheckBox* Colored() const { return FColored; }
    TKXColorPickerButton* ColorButton() const { return FColor; }
    QRadioButton* MarksStyleButton(int style) const;

  protected:
    // The object copy's definitions, as the editor sees them.
    virtual int Count() const = 0;
    virtual TKXSeriesLook& Look(int index) = 0;
    virtual void AppendSeries() = 0;
    virtual void DeleteSeries(int index) = 0;
    virtual void ExchangeSeries(int a, int b) = 0;
    virtual bool UseChartSetting() const = 0;
    virtual TChart& CopyChart() = 0;
    virtual bool& CopyOption(int option) = 0; // 0 3D, 1 legend, 2 axes
    // The data page's controls from and into definition `index`.
    virtual void LoadData(int index) = 0;
    virtual void StoreData(int index) = 0;
    virtual void EnableData(bool enabled) = 0;

    // Builds the lists and pages; the data page is added by the form (after the type page).
    void BuildCommon(QWidget* dataPage, int dataTitle, QWidget* optionsExtra);
    // Fills the controls from the copy and applies the visibility rules.
    void ShowCopy();
    // Stores the controls into the selected definition.
    void StoreSelected();

  private:
    QListWidget* FList = nullptr;
    QTabWidget* FPages = nullptr;
    QMenu* FPopup = nullptr;
    QPushButton *FChartButton = nullptr, *FOk = nullptr, *FCancel = nullptr;
    QCheckBox *FLegend = nullptr, *FAxis = nullptr, *FDim3D = nullptr;
    QListWidget* FTypes = nullptr;
    QCheckBox *FShowMarks = nullptr, *FColored = nullptr;
    TKXColorPickerButton* FColor = nullptr;
    QButtonGroup* FMarks = nullptr;
    QGroupBox *FTypeGroup = nullptr, *FTypeOptions = nullptr, *FMarksGroup = nullptr;
    QWidget *FTypePage = nullptr, *FMarksPage = nullptr;
    QAction *FAdd = nullptr, *FDelete = nullptr, *FTitle = nullptr, *FUp = nullptr, *FDown = nullptr;
    int FSelected = -1;

    void ReloadList(int select);
    void Select(int row);
    void LoadSelected();
    void UpdateEnabled();
    void Add();
    void Delete();
    void EditTitle();
    void Move(int step);
    void ChartProperties();
    void Accept();
};

// The editor of one kind of chart object: a private copy of the object, whose definitions,
// options and chart the editor works on. Defined for the two chart objects only.
template <class View> class TKXChartEditorOf : public TKXChartEditor {
  public:
    ~TKXChartEditorOf() override;

    View& Copy() const { return *FCopy; }

    // Edits a copy of the object; on OK the copy goes back between the open designer's
    // BeforeChange and AfterChange. Answers whether it did.
    bool ShowEditor(View& view);

  protected:
    TKXChartEditorOf(int width, int height, QWidget* parent);

    // Fills the data page's lists for the object being edited.
    virtual void FillLists() = 0;

    int Count() const override;
    TKXSeriesLook& Look(int index) override;
    void AppendSeries() override;
    void DeleteSeries(int index) override;
    void ExchangeSeries(int a, int b) override;
    bool UseChartSetting() const override;
    TChart& CopyChart() override;
    bool& CopyOption(int option) override;

    std::unique_ptr<View> FCopy;
    View* FView = nullptr;
};

class TKXChartForm : public TKXChartEditorOf<TKXChartView>, public TObject {
    Q_OBJECT
    KX_CLASS(TKXChartForm)
  public:
    explicit TKXChartForm(QWidget* parent = nullptr);
    ~TKXChartForm() override;

    QButtonGroup* SourceGroup() const { return FSource; }
    QButtonGroup* SortGroup() const { return FSort; }
    QComboBox* XObjectBox() const { return FXObject; }
    QComboBox* YObjectBox() const { return FYObject; }
    QComboBox* DataSetBox() const { return FDataSet; }
    QComboBox* XFieldBox() const { return FXField; }
    QComboBox* YFieldBox() const { return FYField; }
    QLineEdit* XListEdit() const { return FXList; }
    QLineEdit* YListEdit() const { return FYList; }
    QLineEdit* TopNumEdit() const { return FTopNum; }
    QLineEdit* TopLabelEdit() const { return FTopLabel; }

  protected:
    void FillLists() override;
    void LoadData(int index) override;
    void StoreData(int index) override;
    void EnableData(bool enabled) override;

  private:
    QButtonGroup *FSource = nullptr, *FSort = nullptr;
    QGroupBox *FBandGroup = nullptr, *FDataSetGroup = nullptr, *FFixedGroup = nullptr, *FTopGroup = nullptr;
    QComboBox *FXObject = nullptr, *FYObject = nullptr, *FDataSet = nullptr, *FXField = nullptr,
              *FYField = nullptr;
    QLineEdit *FXList = nullptr, *FYList = nullptr, *FTopNum = nullptr, *FTopLabel = nullptr;
    QWidget* FOptionsExtra = nullptr;

    QWidget* BuildDataPage();
    QWidget* BuildSourceGroups();
    void ShowSourceGroup();
    void FillObjectNames();
};

// Draws a data set or field entry with its picture, for the owner-drawn lists.
void KXSetFieldListDelegate(QComboBox& box, bool dataSets);
// The first data set entry of the editors' lists.
QString KXNoDataSetText();
// The data set list: that entry, then the dictionary's data sets of the object's report.
void KXFillDataSetList(TKXReportView& view, QComboBox& box);
// The field lists filled with the data set's fields; emptied for no data set.
void KXFillFieldLists(TKXReportView* view, const QString& dataSet, std::initializer_list<QComboBox*> boxes);
