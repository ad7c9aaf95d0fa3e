#include "frontend/grid_printer.h"

#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "designer/grid/grid_designer_files.h"
#include "grid/grid_report.h"
#include "grid/print_db_grid.h"

#include "platform/hostlib/host_services.h"
#include "platform/rtl/codepage.h"

#include <utility>

namespace {

TKXGridPrinterFactory& InstalledFactory() {
    static TKXGridPrinterFactory factory;
    return factory;
}

// The grid report's title, set for one call and cleared after it.
class ScopedTitle {
  public:
    ScopedTitle(AnsiString& title, const AnsiString& value) : FTitle(title) { FTitle = value; }
    ~ScopedTitle() { FTitle.clear(); }
    ScopedTitle(const ScopedTitle&) = delete;
    ScopedTitle& operator=(const ScopedTitle&) = delete;

  private:
    AnsiString& FTitle;
};

// The dialog's TKXPrintDBGrid with the settings the dialog gives it: word-wrapped, stretched
// cells with grid lines, the dialog's KxdsMaster as the grid's dataset (so that layouts built
// here name "FrmKXPrintdlgForGrid.KxdsMaster") and its engine report for the stored layouts.
class PrintDBGridPrinter : public TKXGridPrinter {
  public:
    explicit PrintDBGridPrinter(TComponent* owner) : FPrint(new TKXPrintDBGrid(owner)) {
        FPrint->SetName("KXPrintDBGrid");
        FPrint->ReportOptions = kxgoStretch | kxgoWordWrap | kxgoGridLines;
        FPrint->SetGridKXDataset(owner ? dynamic_cast<TKXDBDataSet*>(owner->FindComponent("KxdsMaster"))
                                       : nullptr);
        FPrint->GridNumOptions().Text = "No";
        FPrint->PageLayout().PrinterName = KX_ANSI("默认打印机");
        for (TKXBandMsg* message : {&FPrint->PageHeaderMsg(), &FPrint->PageFooterMsg()})
            SetMessageFont(*message->Font());
        SetMessageFont(*FPrint->PageCaptionMsg().CaptionMsg()->Font());
        // Every preview command, for the stored layouts as for the report built from the grid.
        FPrint->ReportSettings().PreviewButtons = KXAllPreviewButtons;
        FPrint->GetReport().PreviewSettings.PreviewButtons = FPrint->ReportSettings().PreviewButtons;
        FEngine = KXRunnerForReport(FPrint->GetReport());
    }
    void SetDBGrid(TDBGrid* grid) override { FPrint->SetDBGrid(grid); }
    bool HasGrid() override { return FPrint->DBGrid() != nullptr; }
    TDataSet* GridDataSet() override { return FPrint->DBGrid() ? FPrint->DBGrid()->DataSet() : nullptr; }
    AnsiString GridFormCaption() override {
        TDataSet* data = GridDataSet();
        auto* form = data ? dynamic_cast<TZNForm*>(data->Owner()) : nullptr;
        return form ? form->Caption : AnsiString();
    }
    void SetTitleRow(const AnsiString& text) override { FPrint->PrintInfo_TitleRow = text; }
    void SetFooterRow(const AnsiString& text) override { FPrint->PrintInfo_FooterRow = text; }
    TKXVariables& PlusZnKXVar() override { return FPrint->PlusZnKXVar(); }
    TKXLayoutRunner& EngineReport() override { return *FEngine; }
    TKXVariables* EngineVariables() override { return &FPrint->GetReport().Dictionary().Variables(); }
    // The report built from the grid previews and prints under the caption of the grid's form.
    // The title is set for this build only: a grid layout designed afterwards keeps none.
    void ShowReport() override {
        const ScopedTitle title(FPrint->ReportSettings().ReportTitle, GridFormCaption());
        FPrint->ShowReport();
    }
    // A layout begun on a new row is built from the grid and designed under the row's name (the
    // title row the dialog set), as a stored row's layout is: the window's caption and its
    // previews name the row from the start.
    void DesignReport(const TKXLayoutStore& store) override {
        const TKXGridSaveToCaller caller([&store](TKXReport&) { store(); });
        const ScopedTitle title(FPrint->ReportSettings().ReportTitle, FPrint->PrintInfo_TitleRow);
        FPrint->DesignReport();
    }

  private:
    TKXPrintDBGrid* FPrint; // owned by the dialog
    std::unique_ptr<TKXLayoutRunner> FEngine;

    static void SetMessageFont(TFont& font) {
        font.SetName(KX_ANSI("宋体"));
        font.SetSize(10);
    }
};

} // namespace

TKXGridPrinterFactory KXSetGridPrinterFactory(TKXGridPrinterFactory factory) {
    return std::exchange(InstalledFactory(), std::move(factory));
}

std::unique_ptr<TKXGridPrinter> KXCreateGridPrinter(TComponent* owner) {
    if (InstalledFactory()) return InstalledFactory()(owner);
    return std::make_unique<PrintDBGridPrinter>(owner);
}
