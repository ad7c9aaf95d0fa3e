/*
 * Draws a chart whose points are read afresh from a report data set at each drawing. ShowChart
 * turns each series definition into a series of the hidden chart, lets ReadRecords fill it row by
 * row, then has the chart painted; with nothing bound and an empty memo it falls back to the
 * stored picture or chart. The stream methods keep the definitions between a shared head and tail,
 * and reading must follow the order of writing. The editor form moves one definition at a time
 * between its four combo boxes and a private copy of the object.
 */
#include "addins/chart/dbchart_view.h"

#include "addins/chart/chart_properties.h"
#include "addins/chart/chart_script.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/report/report.h"
#include "platform/db/dataset.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/script/adapter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Built on the first call and kept for the life of the program, so callers may hold the reference.
const TPropTable& DBChartProperties() {
    static const TPropTable table = [] {
        PropertyTableBuilder<TKXReportView> b;
        KXAddChartProperties<TKXDBChartView>(b);
        return b.Build();
    }();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXDBChartView, TKXReportView, DBChartProperties, CreateInstance<TKXDBChartView>)
KX_DEFINE_CLASS(TKXDBChartObject, TComponent, nullptr, CreateInstance<TKXDBChartObject>)

TKXDBChartView::TKXDBChartView() : TKXChartViewOf("DBChart", "DBCHART") {}

TKXDBChartView::~TKXDBChartView() = default;

// One bound definition is enough; an object without definitions answers false, which sends
// ShowChart to the stored picture when the memo is empty too.
bool TKXDBChartView::Bound() const {
    return std::any_of(FSeries.begin(), FSeries.end(), [](const auto& series) { return series->Bound(); });
}

// The memo is emptied only after the base class has placed the object. Lines left in it would
// matter later: ShowChart and SaveToStream both take a non-empty memo as a sign that the stored
// picture is not wanted.
void TKXDBChartView::PlaceOnEndPage(TStream& stream) {
    TKXReportView::PlaceOnEndPage(stream);
    Memo().Clear();
}

// The canvas parameter is ignored; the stored chart is drawn on the object's own Canvas(), and
// skipped when that is null. FChart is reused from one drawing to the next, so whatever this
// method leaves in it is still there the next time.
void TKXDBChartView::ShowChart(TCanvas&) {
    if (!Bound() && Memo().Count() == 0) {
        if (Canvas()) KXShowStoredChart(*this, *Canvas(), *FPicture, *FChart, PrintType, FLayout);
        return;
    }
    // Reached without definitions only when the memo holds lines; nothing is drawn between
    // background and frame then.
    if (FSeries.empty()) return;
    // Unless the chart's own settings are used, this call takes off every series, so the loop
    // below creates them anew. It has to run before the loop, or the new series would be removed
    // again.
    KXSetupChart(*FChart, ChartDim3D, ChartShowLegend, ChartShowAxis, GetUseChartSetting());
    for (int k = 0; k < SeriesCount(); ++k) {
        TKXDBChartSeries& definition = *FSeries[size_t(k)];
        // Walls and projection belong to the whole chart, so the last definition decides: a bar
        // followed by a pie leaves both off.
        FChart->View3DWalls = FChart->Orthogonal = definition.ChartType != ckPie;
        // With the chart's own settings, definition k takes over series k where there is one. With
        // 2 series and 3 definitions, the first two are reused and the third is created.
        TChartSeries* series =
            GetUseChartSetting() && k < FChart->SeriesCount() ? FChart->Series(k) : nullptr;
        if (!series) {
            // The kind comes from the stream as an unchecked byte, so it is capped here: a 9 draws
            // as ckPie.
            series =
                KXCreateChartSeries(TKXChartKind(std::min<int>(definition.ChartType, ckPie)), FChart.get());
            FChart->AddSeries(series);
        }
        series->Title = definition.Title;
        series->ColorEachPoint = definition.Colored;
        series->SeriesColor = definition.Color;
        series->MarksVisible = definition.ShowMarks;
        series->MarksStyle = TSeriesMarksStyle(std::min<int>(definition.MarksStyle, smsXValue));
        // A reused series still holds the points of the previous drawing; without this they would
        // pile up.
        series->Clear();
        ReadRecords(definition, *series);
    }
    KXPaintChart(*this, *FChart, PrintType, GetDirectDraw(), FLayout);
}

// Looks up the data set and its fields by their real names through the report's dictionary, then
// adds one point per row. Without a report, or with a data set that is missing or closed, it
// returns early and the series stays empty.
void TKXDBChartView::ReadRecords(TKXDBChartSeries& definition, TChartSeries& series) {
    TKXReport* report = KXReportOfView(*this);
    if (!report) return;
    const TKXDictionary& dictionary = report->Dictionary();
    auto* source =
        dynamic_cast<TKXDBDataSet*>(report->FindDataset(dictionary.GetRealDataSetName(definition.DataSet)));
    TDataSet* data = source ? source->GetDataSet() : nullptr;
    if (!data || !data->Active()) return;
    // The order is x, y, label. A slot stays null when the definition names no field for it, and
    // the row loop then uses a substitute.
    TField* fields[3] = {};
    const AnsiString* names[3] = {&definition.XValues, &definition.YValues, &definition.Labels};
    for (int i = 0; i < 3; ++i) {
        if (names[i]->empty()) continue;
        fields[i] = data->FindField(dictionary.GetRealFieldName(*names[i]));
        // Clearing the three names changes the definition itself, not just this drawing: Bound()
        // is false for it from now on, though its data set name stays.
        if (!fields[i]) {
            definition.XValues.clear();
            definition.YValues.clear();
            definition.Labels.clear();
            return;
        }
    }
    // Read through the rows rather than the cursor: a band may be reading the same data set.
    for (int row = 1; row <= data->RecordCount(); ++row) {
        // Without an x field the points are numbered from 0, so row 3 gets x = 2. Texts that are
        // no number count as 0.
        const double x = fields[0] ? KXChartValue(KXRowText(*data, row, *fields[0])) : row - 1;
        const double y = fields[1] ? KXChartValue(KXRowText(*data, row, *fields[1])) : 0;
        series.AddXY(x, y, fields[2] ? KXRowText(*data, row, *fields[2]) : AnsiString(), clTeeColor);
    }
}

// The count written by the head tells the reader how many definitions follow. Each holds five
// strings, the colour, the kind, two flags and the marks style; a change here needs the same
// change in LoadFromStream.
void TKXDBChartView::SaveToStream(TStream& stream) {
    TKXReportView::SaveToStream(stream);
    WriteHead(stream, 0);
    for (const auto& series : FSeries) {
        for (const AnsiString* text :
             {&series->DataSet, &series->XValues, &series->YValues, &series->Labels, &series->Title})
            KXWriteString(stream, *text);
        KXWriteInteger(stream, int32_t(series->Color));
        KXWriteByte(stream, series->ChartType);
        KXWriteBoolean(stream, series->ShowMarks);
        KXWriteBoolean(stream, series->Colored);
        KXWriteByte(stream, series->MarksStyle);
    }
    // Looks at the x and y field names alone, not at the data set name as Bound() does. The
    // picture is written only when no definition has either name and the memo is empty.
    const bool named = std::any_of(FSeries.begin(), FSeries.end(), [](const auto& series) {
        return !series->XValues.empty() || !series->YValues.empty();
    });
    WriteTail(stream, !named && Memo().Count() == 0);
}

void TKXDBChartView::LoadFromStream(TStream& stream) {
    TKXReportView::LoadFromStream(stream);
    int count = 0;
    // Also empties the definitions and the picture, so loading into an object already in use
    // replaces its series instead of adding to them.
    ReadHead(stream, count);
    for (int i = 0; i < count; ++i) {
        auto series = std::make_unique<TKXDBChartSeries>();
        for (AnsiString* text :
             {&series->DataSet, &series->XValues, &series->YValues, &series->Labels, &series->Title})
            *text = KXReadString(stream);
        series->Color = TColor(KXReadInteger(stream));
        series->ChartType = KXReadByte(stream);
        series->ShowMarks = KXReadBoolean(stream);
        series->Colored = KXReadBoolean(stream);
        series->MarksStyle = KXReadByte(stream);
        FSeries.push_back(std::move(series));
    }
    ReadTail(stream);
}

void TKXDBChartView::ShowEditor() {
    TKXDBChartForm form;
    form.ShowEditor(*this);
}

// --- the editor ------------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXDBChartForm, TObject, nullptr, nullptr)

TKXDBChartForm::TKXDBChartForm(QWidget* parent) : TKXChartEditorOf(407, 252, parent) {
    // The data page is built first, as the argument, so the combo boxes exist before BuildCommon
    // runs.
    BuildCommon(BuildDataPage(), 45592, nullptr);
}

TKXDBChartForm::~TKXDBChartForm() = default;

QWidget* TKXDBChartForm::BuildDataPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    FGroup = new QGroupBox(cp936::ToUnicode(KXLoadText(45594)), page);
    auto* grid = new QGridLayout(FGroup);
    FDataSet = new QComboBox(FGroup);
    FLabels = new QComboBox(FGroup);
    FYField = new QComboBox(FGroup);
    FXField = new QComboBox(FGroup);
    const std::pair<int, QComboBox*> rows[] = {
        {45621, FDataSet}, {45622, FLabels}, {45603, FYField}, {45602, FXField}};
    int row = 0;
    for (auto [text, box] : rows) {
        grid->addWidget(new QLabel(cp936::ToUnicode(KXLoadText(text)), FGroup), row, 0);
        grid->addWidget(box, row++, 1);
        KXSetFieldListDelegate(*box, box == FDataSet);
    }
    for (QComboBox* box : {FYField, FXField})
        box->setToolTip(cp936::ToUnicode(KXLoadText(45630)));
    // Choosing another data set refills the three field lists. LoadData relies on this and sets
    // the data set before the fields.
    connect(FDataSet, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        CallGuarded([&] { KXFillFieldLists(FView, name, {FLabels, FYField, FXField}); });
    });
    layout->addWidget(FGroup);
    layout->addStretch();
    return page;
}

void TKXDBChartForm::FillLists() {
    KXFillDataSetList(*FView, *FDataSet);
}

void TKXDBChartForm::LoadData(int index) {
    const TKXDBChartSeries& series = *FCopy->Series(index);
    // findText gives -1 for a name that is not in the list; the first entry is selected then.
    FDataSet->setCurrentIndex(std::max(0, FDataSet->findText(cp936::ToUnicode(series.DataSet))));
    FLabels->setCurrentText(cp936::ToUnicode(series.Labels));
    FYField->setCurrentText(cp936::ToUnicode(series.YValues));
    FXField->setCurrentText(cp936::ToUnicode(series.XValues));
}

// Writes to the editor's copy of the object, not to the view being edited.
void TKXDBChartForm::StoreData(int index) {
    TKXDBChartSeries& series = *FCopy->Series(index);
    series.DataSet = cp936::FromUnicode(FDataSet->currentText());
    series.Labels = cp936::FromUnicode(FLabels->currentText());
    series.YValues = cp936::FromUnicode(FYField->currentText());
    series.XValues = cp936::FromUnicode(FXField->currentText());
}

void TKXDBChartForm::EnableData(bool enabled) {
    FGroup->setEnabled(enabled);
}

// --- script and registration ----------------------------------------------------------------

void KXRegisterDBChartView() {
    // The static initializer runs once, so repeated calls register nothing twice.
    static const bool registered = [] {
        KXRegisterAddInObject(TKXDBChartView::StaticClassInfo(), "KX_DBCHAROBJECT", KXLoadText(47503),
                              &TKXDBChartForm::StaticClassInfo());
        script::Adapter& a = script::GlobalAdapter();
        KXRegisterChartScriptAdapter(a);
        a.AddClass("Kalvexitronia", TDBChart::StaticClassInfo());
        a.AddClass("Kalvexitronia", TKXDBChartView::StaticClassInfo());
        KXAddAssignChartMethod<TKXDBChartView>(a);
        return true;
    }();
    (void)registered;
}
