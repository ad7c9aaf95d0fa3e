#include "frontend/layout_runner.h"

#include "core/base/resource_manager.h"
#include "core/datasource/dictionary.h"
#include "core/report/report.h"
#include "designer/grid/grid_designer_files.h"
#include "grid/grid_report.h"

#include <utility>

namespace {

constexpr int UntitledText = 47209;

TKXLayoutRunnerFactory& InstalledFactory() {
    static TKXLayoutRunnerFactory factory;
    return factory;
}

// A layout in a report of its kind, designed in the designer its kind installed.
class ReportRunner : public TKXLayoutRunner {
  public:
    explicit ReportRunner(TKXReport& report) : FReport(report) {}
    // A stored layout is no file: a file the designer opened or saved for an earlier layout
    // names neither this one's window nor its preview, and saving never writes to it.
    void LoadFromBlobField(TBlobField& field) override {
        FReport.LoadFromBlobField(field);
        FReport.FileName = KXLoadText(UntitledText);
    }
    // A band layout's own title comes first; the name stands in for a file name, so a layout
    // without a title previews and prints under its name rather than as "Untitled". The file
    // name is no part of the stored layout.
    void SetLayoutName(const AnsiString& name) override {
        if (dynamic_cast<TKXGridReport*>(&FReport))
            FReport.ReportInfo.Title = name;
        else
            FReport.FileName = name.empty() ? KXLoadText(UntitledText) : name;
    }
    void SaveToBlobField(TBlobField& field) override { FReport.SaveToBlobField(field); }
    void ShowReport() override { FReport.ShowReport(); }
    void PrintReport() override { FReport.PrintReport(); }
    bool DesignReport() override {
        if (!dynamic_cast<TKXGridReport*>(&FReport)) return FReport.DesignReport();
        const TKXGridSaveToCaller keepInReport;
        return FReport.DesignReport();
    }
    // The band designer saves through the dialog's designer component; the grid designer keeps
    // its changes in the report, which the dialog writes back when it closes.
    bool HasDesigner() const override {
        return FReport.DesignerClass != nullptr && !dynamic_cast<TKXGridReport*>(&FReport);
    }
    void SetShowPrintDialog(bool value) override { FReport.ShowPrintDialog = value; }
    bool LoadedDamaged() const override { return !FReport.LoadNotes.empty(); }
    TKXVariables* FieldAliases() override { return &FReport.Dictionary().FieldAliases(); }

  private:
    TKXReport& FReport; // owned by the dialog or by the grid printing
};

constexpr TKXPreviewButtons PreviewButton(TKXPreviewButton button) {
    return TKXPreviewButtons(1u << button);
}

// The preview commands of the dialogs' reports: no designer from the preview, and the
// spreadsheet export for band layouts only.
constexpr TKXPreviewButtons GridPreviewButtons =
    PreviewButton(pbZoom) | PreviewButton(pbLoad) | PreviewButton(pbSave) | PreviewButton(pbPrint) |
    PreviewButton(pbFind) | PreviewButton(pbPageSetup) | PreviewButton(pbExit);
constexpr TKXPreviewButtons BandPreviewButtons = GridPreviewButtons | PreviewButton(pbSaveToXLS);

// The dialogs' reports print without collating by default.
template <class Report> Report* NewReport(TComponent* owner, const char* name, TKXPreviewButtons buttons) {
    auto* report = new Report(owner);
    report->SetName(name);
    report->DefaultCollate = false;
    report->PreviewSettings.PreviewButtons = buttons;
    return report;
}

// A band layout runs over the dialog's master dataset when its report is of the multiple kind.
std::unique_ptr<TKXLayoutRunner> BandRunner(TComponent* owner) {
    auto* report = NewReport<TKXReport>(owner, "KXReport1", BandPreviewButtons);
    report->Dataset = owner ? dynamic_cast<TKXDataset*>(owner->FindComponent("KxdsMaster")) : nullptr;
    return std::make_unique<ReportRunner>(*report);
}

std::unique_ptr<TKXLayoutRunner> GridRunner(TComponent* owner) {
    return std::make_unique<ReportRunner>(
        *NewReport<TKXGridReport>(owner, "KXGridReport1", GridPreviewButtons));
}

} // namespace

TKXLayoutRunnerFactory KXSetLayoutRunnerFactory(TKXLayoutRunnerFactory factory) {
    return std::exchange(InstalledFactory(), std::move(factory));
}

std::unique_ptr<TKXLayoutRunner> KXCreateLayoutRunner(TKXLayoutKind kind, TComponent* owner) {
    if (InstalledFactory()) return InstalledFactory()(kind, owner);
    return kind == TKXLayoutKind::Band ? BandRunner(owner) : GridRunner(owner);
}

std::unique_ptr<TKXLayoutRunner> KXRunnerForReport(TKXReport& report) {
    return std::make_unique<ReportRunner>(report);
}
