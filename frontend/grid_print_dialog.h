#pragma once
// The print-format dialog of PrintForGrid: the grid layouts stored for a module key, previewed,
// printed or designed with the data of the host's grid, and the report built from the grid
// itself. A component named "FrmKXPrintdlgForGrid" among the global forms, since the layouts
// built here name their dataset "FrmKXPrintdlgForGrid.KxdsMaster".
#include "frontend/grid_printer.h"

#include "platform/rtl/component.h"

#include <memory>

class QDialog;
class QToolButton;
class QWidget;
class TDataSet;
class TDataSource;
class TKXDBDataSet;
class TKXKeyPreview;
class TKXLayoutGrid;
class TZNAdoQuery;

class TFrmKXPrintdlgForGrid : public TComponent {
    KX_CLASS(TFrmKXPrintdlgForGrid)
  public:
    explicit TFrmKXPrintdlgForGrid(QWidget* ownerForm);
    ~TFrmKXPrintdlgForGrid() override;

    AnsiString GroupCode;
    bool Printed = false;

    // The grid, the footer line and the two host variables.
    void SetGrid(TDBGrid* grid, const AnsiString& condition, const AnsiString& operatorName);
    void BindDataSets(TDataSet* printInfo);
    // Opens the key's layouts; then previews the report built from the grid when asked to and
    // there is no layout, else shows the dialog modally.
    void Run(bool directGridPrint);

    void DesignOrPreview(bool design);
    void BtnPrintClick();
    void BtnDefaultPrintClick();
    void SpeedButton7Click();

  private:
    bool FDesigning = false; // a designer is opening or open: design does nothing
    std::unique_ptr<QDialog> FForm;
    std::unique_ptr<TKXGridPrinter> FPrinter;
    TZNAdoQuery* FTable;
    TDataSource* FDataSource;
    TKXDBDataSet *FMaster, *FPrintInfo;
    TKXLayoutGrid* FGrid = nullptr;
    QToolButton *FNew, *FDelete, *FUnlock, *FSave, *FCancel, *FDesign, *FPreview, *FPrint, *FDefaultPrint,
        *FClose;
    std::unique_ptr<TKXKeyPreview> FKeys;

    void CreateControls();
    // Reads the current row's layout into the engine report; for printing, a row that holds no
    // grid layout is refused (raises, naming the row).
    void LoadCurrentLayout(bool toPrint = true);
    // Puts the table into edit state and stores the engine report as the row's layout.
    void StoreLayout();
    void KeepEditFromPreview();
    void CopyHostVariables();
    void DataSourceStateChange();
    void DeleteLayout();
};

// The texts the dialog gives the build from the grid.
AnsiString KXGridFooterRow();
AnsiString KXConditionVariable();
AnsiString KXOperatorVariable();
