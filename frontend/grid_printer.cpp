#include "frontend/grid_printer.h"

#include "core/base/variables.h"

#include <utility>

#include "platform/rtl/exceptions.h"

const char* const KXGridBuildNotAvailable =
    "Printing a data grid is not available in this build of the library";

namespace {

TKXGridPrinterFactory& InstalledFactory() {
    static TKXGridPrinterFactory factory;
    return factory;
}

class BuiltInGridPrinter : public TKXGridPrinter {
  public:
    explicit BuiltInGridPrinter(TComponent* owner)
        : FEngine(KXCreateLayoutRunner(TKXLayoutKind::Grid, owner)) {}
    void SetDBGrid(TCustomDBGrid* grid) override { FGrid = grid; }
    TDataSet* GridDataSet() override { return nullptr; }
    AnsiString GridFormCaption() override { return {}; }
    void SetTitleRow(const AnsiString& text) override { FTitle = text; }
    void SetFooterRow(const AnsiString& text) override { FFooter = text; }
    TKXVariables& PlusZnKXVar() override { return FVariables; }
    TKXLayoutRunner& EngineReport() override { return *FEngine; }
    TKXVariables* EngineVariables() override { return nullptr; }
    void ShowReport() override { throw Exception(KXGridBuildNotAvailable); }
    // No designer is installed: nothing is built or shown.
    void DesignReport() override {}

  private:
    TCustomDBGrid* FGrid = nullptr;
    AnsiString FTitle, FFooter;
    TKXVariables FVariables;
    std::unique_ptr<TKXLayoutRunner> FEngine;
};

} // namespace

TKXGridPrinterFactory KXSetGridPrinterFactory(TKXGridPrinterFactory factory) {
    return std::exchange(InstalledFactory(), std::move(factory));
}

std::unique_ptr<TKXGridPrinter> KXCreateGridPrinter(TComponent* owner) {
    if (InstalledFactory()) return InstalledFactory()(owner);
    return std::make_unique<BuiltInGridPrinter>(owner);
}
