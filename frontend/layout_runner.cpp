#include "frontend/layout_runner.h"

#include "core/base/name_changes.h"
#include "core/base/resource_manager.h"
#include "core/datasource/dictionary.h"
#include "core/export/custom_designer.h"
#include "core/report/report.h"
#include "designer/contract/scratch_report.h"
#include "designer/grid/grid_designer_files.h"
#include "grid/grid_report.h"

#include <utility>

namespace {

constexpr int UntitledText = 47209;

TKXLayoutRunnerFactory& InstalledFactory() {
    static TKXLayoutRunnerFactory factory;
    return factory;
}

// While it lives, saving in the band designer (through the dialog's designer component) stores
// the layout with `store`; the component's own save event comes back afterwards.
class BandSaveToCaller {
  public:
    BandSaveToCaller(TKXCustomDesigner* component, const TKXLayoutStore& store) : FComponent(component) {
        if (!FComponent) return;
        FEvent = std::exchange(FComponent->OnSaveReport, [store](TKXReport* report, AnsiString& name, bool, bool& saved) {
            store();
            // The window takes the name the stored layout goes by now.
            if (report && !report->FileName.empty()) name = report->FileName;
            saved = true;
        });
    }
    ~BandSaveToCaller() {
        if (FComponent) FComponent->OnSaveReport = std::move(FEvent);
    }
    BandSaveToCaller(const BandSaveToCaller&) = delete;
    BandSaveToCaller& operator=(const BandSaveToCaller&) = delete;

  private:
    TKXCustomDesigner* FComponent;
    TKXSaveReportEvent FEvent;
};

// A layout in a report of its kind, designed in the designer its kind installed.
class ReportRunner : public TKXLayoutRunner {
  public:
    explicit ReportRunner(TKXReport& report) : FReport(report) {}
    // A stored layout is no file: a file the designer opened or saved for an earlier layout
    // names neither this one's window nor its preview, and saving never writes to it.
    void LoadFromBlobField(TBlobField& field) override {
        FReport.LoadFromBlobField(field);
        FReport.FileName = KXLoadText(UntitledText);
        FReport.Modified = false;
    }
    // A band layout's own title comes first; the name stands in for a file name, so a layout
    // without a title previews and prints under its name rather than as "Untitled". The file
    // name is no part of the stored layout.
    void SetLayoutName(const AnsiString& name) override {
        if (IsGrid())
            FReport.ReportInfo.Title = name;
        else
            FReport.FileName = name.empty() ? KXLoadText(UntitledText) : name;
    }
    void SaveToStream(TMemoryStream& bytes) override { FReport.SaveToStream(bytes); }
    // The bytes are read as opening the layout will read them, in a report of the same class;
    // the errors that reading would show are collected instead.
    AnsiString ReadBackError(TMemoryStream& bytes) override {
        const TKXUncountedNames scratchNames;
        const TKXScratchReport trial(FReport, KXNewReportOfKind<TKXGridReport>);
        AnsiString shown;
        trial.Report().OnShowError = [&shown](const AnsiString& text) { shown = text; };
        bytes.SetPosition(0);
        try {
            trial.Report().LoadFromStream(bytes);
        } catch (const std::exception& error) {
            return error.what();
        }
        if (!trial.Report().ErrorFlag) return {};
        return !trial.Report().ErrorText.empty() ? trial.Report().ErrorText : shown;
    }
    // The preview's designer keeps a change it was told to keep in the report and marks it
    // modified.
    bool ShowReport() override {
        FReport.Modified = false;
        FReport.ShowReport();
        return FReport.Modified;
    }
    bool PrintReport() override { return FReport.PrintReport(); }
    bool DesignReport(const TKXLayoutStore& store) override {
        if (IsGrid()) {
            const TKXGridSaveToCaller caller([&store](TKXReport&) { store(); });
            return FReport.DesignReport();
        }
        TComponent* owner = FReport.Owner();
        const BandSaveToCaller caller(
            owner ? dynamic_cast<TKXCustomDesigner*>(owner->FindComponent("KXDesigner1")) : nullptr, store);
        return FReport.DesignReport();
    }
    bool HasDesigner() const override { return FReport.DesignerClass != nullptr; }
    void SetShowPrintDialog(bool value) override { FReport.ShowPrintDialog = value; }
    bool LoadedDamaged() const override { return !FReport.LoadNotes.empty(); }
    TKXVariables* FieldAliases() override { return &FReport.Dictionary().FieldAliases(); }

  private:
    TKXReport& FReport; // owned by the dialog or by the grid printing

    bool IsGrid() const { return dynamic_cast<TKXGridReport*>(&FReport) != nullptr; }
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
