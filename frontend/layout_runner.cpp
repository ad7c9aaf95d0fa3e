#include "frontend/layout_runner.h"

#include "core/datasource/dictionary.h"
#include "core/storage/report.h"

#include "platform/db/fields.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <utility>

const char* const KXPreviewNotAvailable = "Previewing a layout is not available in this build of the library";
const char* const KXPrintNotAvailable = "Printing a layout is not available in this build of the library";

namespace {

TKXLayoutRunnerFactory& InstalledFactory() {
    static TKXLayoutRunnerFactory factory;
    return factory;
}

// A band layout in the dialog's TKXReport.
class BandRunner : public TKXLayoutRunner {
  public:
    explicit BandRunner(TComponent* owner) : FReport(new TKXReport(owner)) { FReport->SetName("KXReport1"); }
    void LoadFromBlobField(TBlobField& field) override { FReport->LoadFromBlobField(field); }
    void SaveToBlobField(TBlobField& field) override { FReport->SaveToBlobField(field); }
    void ShowReport() override { FReport->ShowReport(); }
    void PrintReport() override { FReport->PrintReport(); }
    bool DesignReport() override { return false; }
    void SetShowPrintDialog(bool value) override { FReport->ShowPrintDialog = value; }
    TKXVariables* FieldAliases() override { return &FReport->Dictionary().FieldAliases(); }

  private:
    TKXReport* FReport; // owned by the dialog
};

// A grid layout kept as the bytes it was stored with, so that writing it back after a design
// (which changes nothing without a designer) leaves the row exactly as it was.
class GridRunner : public TKXLayoutRunner {
  public:
    void LoadFromBlobField(TBlobField& field) override {
        FBytes = std::make_unique<TMemoryStream>();
        field.SaveToStream(*FBytes);
    }
    void SaveToBlobField(TBlobField& field) override {
        TMemoryStream empty;
        TMemoryStream& bytes = FBytes ? *FBytes : empty;
        bytes.SetPosition(0);
        field.LoadFromStream(bytes);
    }
    void ShowReport() override { throw Exception(KXPreviewNotAvailable); }
    void PrintReport() override { throw Exception(KXPrintNotAvailable); }
    bool DesignReport() override { return false; }
    void SetShowPrintDialog(bool) override {}
    TKXVariables* FieldAliases() override { return nullptr; }

  private:
    std::unique_ptr<TMemoryStream> FBytes;
};

} // namespace

TKXLayoutRunnerFactory KXSetLayoutRunnerFactory(TKXLayoutRunnerFactory factory) {
    return std::exchange(InstalledFactory(), std::move(factory));
}

std::unique_ptr<TKXLayoutRunner> KXCreateLayoutRunner(TKXLayoutKind kind, TComponent* owner) {
    if (InstalledFactory()) return InstalledFactory()(kind, owner);
    if (kind == TKXLayoutKind::Band) return std::make_unique<BandRunner>(owner);
    return std::make_unique<GridRunner>();
}
