#include "frontend/layout_runner.h"

#include "core/datasource/dictionary.h"
#include "core/storage/report.h"
#include "grid/grid_report.h"

#include <utility>

namespace {

TKXLayoutRunnerFactory& InstalledFactory() {
    static TKXLayoutRunnerFactory factory;
    return factory;
}

// A layout in a report of its kind; no designer is installed in this library.
class ReportRunner : public TKXLayoutRunner {
  public:
    explicit ReportRunner(TKXReport& report) : FReport(report) {}
    void LoadFromBlobField(TBlobField& field) override { FReport.LoadFromBlobField(field); }
    void SaveToBlobField(TBlobField& field) override { FReport.SaveToBlobField(field); }
    void ShowReport() override { FReport.ShowReport(); }
    void PrintReport() override { FReport.PrintReport(); }
    bool DesignReport() override { return false; }
    void SetShowPrintDialog(bool value) override { FReport.ShowPrintDialog = value; }
    TKXVariables* FieldAliases() override { return &FReport.Dictionary().FieldAliases(); }

  private:
    TKXReport& FReport; // owned by the dialog or by the grid printing
};

template <class Report> std::unique_ptr<TKXLayoutRunner> OwnedRunner(TComponent* owner, const char* name) {
    auto* report = new Report(owner);
    report->SetName(name);
    return std::make_unique<ReportRunner>(*report);
}

} // namespace

TKXLayoutRunnerFactory KXSetLayoutRunnerFactory(TKXLayoutRunnerFactory factory) {
    return std::exchange(InstalledFactory(), std::move(factory));
}

std::unique_ptr<TKXLayoutRunner> KXCreateLayoutRunner(TKXLayoutKind kind, TComponent* owner) {
    if (InstalledFactory()) return InstalledFactory()(kind, owner);
    if (kind == TKXLayoutKind::Band) return OwnedRunner<TKXReport>(owner, "KXReport1");
    return OwnedRunner<TKXGridReport>(owner, "KXGridReport1");
}

std::unique_ptr<TKXLayoutRunner> KXRunnerForReport(TKXReport& report) {
    return std::make_unique<ReportRunner>(report);
}
