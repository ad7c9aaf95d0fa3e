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

TKXDBChartView::TKXDBChartView()
    : FChart(std::make_unique<TDBChart>()), FPicture(std::make_unique<TMetafile>()) {
    BaseName = "DBChart";
}

TKXDBChartView::~TKXDBChartView() = default;

TKXDBChartSeries* TKXDBChartView::AddSeries() {
    std::vector<AnsiString> titles;
    for (const auto& series : FSeries)
        titles.push_back(series->Title);
    FSeries.push_back(std::make_unique<TKXDBChartSeries>());
    FSeries.back()->Title = KXNextSeriesTitle(titles);
    return FSeries.back().get();
}

void TKXDBChartView::DeleteSeries(int index) {
    if (index >= 0 && index < SeriesCount()) FSeries.erase(FSeries.begin() + index);
}

void TKXDBChartView::ClearSeries() {
    FSeries.clear();
}

TKXDBChartSeries* TKXDBChartView::Series(int index) const {
    return index >= 0 && index < SeriesCount() ? FSeries[size_t(index)].get() : nullptr;
}

void TKXDBChartView::ExchangeSeries(int a, int b) {
    if (Series(a) && Series(b)) std::swap(FSeries[size_t(a)], FSeries[size_t(b)]);
}

void TKXDBChartView::AssignChart(const TChart& chart) {
    ClearSeries();
    KXCopyChart(chart, *FChart, true);
    Memo().Clear();
    FPicture->Clear();
}

bool TKXDBChartView::Bound() const {
    return std::any_of(FSeries.begin(), FSeries.end(), [](const auto& series) { return series->Bound(); });
}

void TKXDBChartView::ClearContents() {
    ClearSeries();
    TKXReportView::ClearContents();
}

bool TKXDBChartView::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                                  Variant& value) {
    // Script names arrive upper-cased.
    if (name == "DBCHART") {
        value = Variant::FromObject(FChart.get());
        return true;
    }
    return TKXReportView::GetPropValue(object, name, args, value);
}

void TKXDBChartView::PlaceOnEndPage(TStream& stream) {
    TKXReportView::PlaceOnEndPage(stream);
    Memo().Clear();
}

void TKXDBChartView::Draw(TCanvas& canvas) {
    PrepareCanvas(&canvas);
    ExpandedLines().Assign(&Memo());
    FLayout = KXChartLayoutSize(*this);
    BeginDraw();
    DrawBackground();
    ShowChart();
    DrawFrame();
    EndDraw();
}

void TKXDBChartView::ShowChart() {
    if (!Bound() && Memo().Count() == 0) {
        if (Canvas()) KXShowStoredChart(*this, *Canvas(), *FPicture, *FChart, PrintType, FLayout);
        return;
    }
    if (FSeries.empty()) return;
    KXSetupChart(*FChart, ChartDim3D, ChartShowLegend, ChartShowAxis, GetUseChartSetting());
    for (int k = 0; k < SeriesCount(); ++k) {
        TKXDBChartSeries& definition = *FSeries[size_t(k)];
        FChart->View3DWalls = FChart->Orthogonal = definition.ChartType != ckPie;
        TChartSeries* series =
            GetUseChartSetting() && k < FChart->SeriesCount() ? FChart->Series(k) : nullptr;
        if (!series) {
            series =
                KXCreateChartSeries(TKXChartKind(std::min<int>(definition.ChartType, ckPie)), FChart.get());
            FChart->AddSeries(series);
        }
        series->Title = definition.Title;
        series->ColorEachPoint = definition.Colored;
        series->SeriesColor = definition.Color;
        series->MarksVisible = definition.ShowMarks;
        series->MarksStyle = TSeriesMarksStyle(std::min<int>(definition.MarksStyle, smsXValue));
        series->Clear();
        ReadRecords(definition, *series);
    }
    KXPaintChart(*this, *FChart, PrintType, GetDirectDraw(), FLayout);
}

void TKXDBChartView::ReadRecords(TKXDBChartSeries& definition, TChartSeries& series) {
    TKXReport* report = KXReportOfView(*this);
    if (!report) return;
    const TKXDictionary& dictionary = report->Dictionary();
    auto* source =
        dynamic_cast<TKXDBDataSet*>(report->FindDataset(dictionary.GetRealDataSetName(definition.DataSet)));
    TDataSet* data = source ? source->GetDataSet() : nullptr;
    if (!data || !data->Active()) return;
    TField* fields[3] = {};
    const AnsiString* names[3] = {&definition.XValues, &definition.YValues, &definition.Labels};
    for (int i = 0; i < 3; ++i) {
        if (names[i]->empty()) continue;
        fields[i] = data->FindField(dictionary.GetRealFieldName(*names[i]));
        if (!fields[i]) {
            definition.XValues.clear();
            definition.YValues.clear();
            definition.Labels.clear();
            return;
        }
    }
    int index = 0;
    for (data->First(); !data->Eof(); data->Next(), ++index) {
        const double x = fields[0] ? KXChartValue(fields[0]->AsString()) : index;
        const double y = fields[1] ? KXChartValue(fields[1]->AsString()) : 0;
        series.AddXY(x, y, fields[2] ? fields[2]->AsString() : AnsiString(), clTeeColor);
    }
}

void TKXDBChartView::SaveToStream(TStream& stream) {
    TKXReportView::SaveToStream(stream);
    KXWriteWord(stream, 0);
    KXWriteBoolean(stream, ChartDim3D);
    KXWriteBoolean(stream, ChartShowLegend);
    KXWriteBoolean(stream, ChartShowAxis);
    KXWriteByte(stream, PrintType);
    KXWriteWord(stream, uint16_t(FSeries.size()));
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
    const bool named = std::any_of(FSeries.begin(), FSeries.end(), [](const auto& series) {
        return !series->XValues.empty() || !series->YValues.empty();
    });
    KXWriteChartBlocks(stream, *this, *FChart, !named && Memo().Count() == 0, GetUseChartSetting());
}

void TKXDBChartView::LoadFromStream(TStream& stream) {
    TKXReportView::LoadFromStream(stream);
    ClearSeries();
    FPicture->Clear();
    KXReadWord(stream);
    ChartDim3D = KXReadBoolean(stream);
    ChartShowLegend = KXReadBoolean(stream);
    ChartShowAxis = KXReadBoolean(stream);
    PrintType = TKXPrintMethodType(KXReadByte(stream) & 1);
    const int count = KXReadWord(stream);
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
    KXReadChartBlocks(stream, *FPicture, *FChart);
}

void TKXDBChartView::ShowEditor() {
    TKXDBChartForm form;
    form.ShowEditor(*this);
}

// --- the editor ------------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXDBChartForm, TObject, nullptr, nullptr)

TKXDBChartForm::TKXDBChartForm(QWidget* parent)
    : TKXChartEditor(407, 252, parent), FCopy(std::make_unique<TKXDBChartView>()) {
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
    connect(FDataSet, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        CallGuarded([&] { KXFillFieldLists(FView, name, {FLabels, FYField, FXField}); });
    });
    layout->addWidget(FGroup);
    layout->addStretch();
    return page;
}

bool TKXDBChartForm::ShowEditor(TKXDBChartView& view) {
    FView = &view;
    KXCopyViewThroughStream(view, *FCopy);
    KXFillDataSetList(view, *FDataSet);
    ShowCopy();
    if (ShowModalDialog(*this) != mrOk) return false;
    KXApplyEditedCopy(*FCopy, view);
    return true;
}

int TKXDBChartForm::Count() const {
    return FCopy->SeriesCount();
}

TKXSeriesLook& TKXDBChartForm::Look(int index) {
    return *FCopy->Series(index);
}

void TKXDBChartForm::AppendSeries() {
    FCopy->AddSeries();
}

void TKXDBChartForm::DeleteSeries(int index) {
    FCopy->DeleteSeries(index);
}

void TKXDBChartForm::ExchangeSeries(int a, int b) {
    FCopy->ExchangeSeries(a, b);
}

bool TKXDBChartForm::UseChartSetting() const {
    return FCopy->GetUseChartSetting();
}

TChart& TKXDBChartForm::CopyChart() {
    return FCopy->Chart();
}

bool& TKXDBChartForm::CopyOption(int option) {
    return option == 0 ? FCopy->ChartDim3D : option == 1 ? FCopy->ChartShowLegend : FCopy->ChartShowAxis;
}

void TKXDBChartForm::LoadData(int index) {
    const TKXDBChartSeries& series = *FCopy->Series(index);
    FDataSet->setCurrentIndex(std::max(0, FDataSet->findText(cp936::ToUnicode(series.DataSet))));
    FLabels->setCurrentText(cp936::ToUnicode(series.Labels));
    FYField->setCurrentText(cp936::ToUnicode(series.YValues));
    FXField->setCurrentText(cp936::ToUnicode(series.XValues));
}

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
