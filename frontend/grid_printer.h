#pragma once
// What the grid print-format dialog asks of the printing of a host data grid: the grid and its
// dataset, the title and footer lines and the host variables of the report built from it, the
// build with its preview or its designer, and the engine report that runs the stored grid
// layouts. The built-in one is the engine's TKXPrintDBGrid, owned by the dialog; tests install
// another factory (KXSetGridPrinterFactory).
#include "frontend/layout_runner.h"

class TDBGrid; // the host's data grid
class TDataSet;

class TKXGridPrinter {
  public:
    virtual ~TKXGridPrinter() = default;
    virtual void SetDBGrid(TDBGrid* grid) = 0;
    // Whether a grid was given: without one there is nothing to build a report from.
    virtual bool HasGrid() = 0;
    // The dataset of the grid's data source; null without one.
    virtual TDataSet* GridDataSet() = 0;
    // The caption of the form that owns the grid's dataset; empty when its owner is no form.
    virtual AnsiString GridFormCaption() = 0;
    virtual void SetTitleRow(const AnsiString& text) = 0;
    virtual void SetFooterRow(const AnsiString& text) = 0;
    // The variables every build from the grid hands to its report.
    virtual TKXVariables& PlusZnKXVar() = 0;
    // The report that runs the stored layouts, and its dictionary's variables (null for none).
    virtual TKXLayoutRunner& EngineReport() = 0;
    virtual TKXVariables* EngineVariables() = 0;
    // Builds the report from the grid and previews it, titled with the grid form's caption.
    virtual void ShowReport() = 0;
    // Clears the engine report, builds it from the grid and opens the grid designer on it; every
    // save in the designer calls `store` at once.
    virtual void DesignReport(const TKXLayoutStore& store) = 0;
};

using TKXGridPrinterFactory = std::function<std::unique_ptr<TKXGridPrinter>(TComponent* owner)>;
TKXGridPrinterFactory KXSetGridPrinterFactory(TKXGridPrinterFactory factory);
std::unique_ptr<TKXGridPrinter> KXCreateGridPrinter(TComponent* owner);
