#pragma once
// The print-format dialog of PrintForReturn and AutoPrintByName: the layouts stored for one of
// the host's screens (a module key) in its system database, with preview, print, design, new,
// delete, the unlock with the design password and the auto-print list.
//
// The dialog is a component named "FrmKXPrintdlg" among the global forms, and its report
// datasets keep their fixed names, because stored layouts name them "FrmKXPrintdlg.KxdsMaster".
#include "frontend/layout_runner.h"
#include "output/export/xls_export_mail.h"

#include "platform/rtl/component.h"

#include <memory>

class QDialog;
class QWidget;
class QToolButton;
class TDataSet;
class TDataSource;
class TKXDBDataSet;
class TKXKeyPreview;
class TKXLayoutGrid;
class TZNAdoQuery;

class TFrmKXPrintdlg : public TComponent, public TKXXLSMailSource {
    KX_CLASS(TFrmKXPrintdlg)
  public:
    explicit TFrmKXPrintdlg(QWidget* ownerForm);
    ~TFrmKXPrintdlg() override;

    AnsiString GroupCode;
    bool Printed = false;

    // Binds the report datasets to the host's; a null dataset leaves its report dataset unbound.
    void BindDataSets(TDataSet* master, TDataSet* detail1, TDataSet* detail2, TDataSet* detail3,
                      TDataSet* printInfo);
    // Gives the queries the host's connections.
    void ConnectToHost();
    // Print-without-dialog on both report kinds.
    void SetShowPrintDialog(bool value);

    // Prints at once when the key is on the auto-print list, else shows the dialog modally.
    void ShowForGroup();
    // Previews or prints the first layout of the key with that name; false (after the host's
    // message) when there is none.
    bool PrintByName(const AnsiString& name, bool preview);

    void DesignOrPreview(bool design);
    void BtnPrintClick();
    void AddFieldAliases();

    // What the spreadsheet export's e-mail step reads while the dialog runs: the current row's
    // layout name, the master dataset and the query on the business database.
    TZNAdoQuery& Table() const { return *FTable; }
    TKXDBDataSet& KxdsMaster() const { return *FReportDataSets[0]; }
    TZNAdoQuery& Qrytemp() const { return *FQrytemp; }

    // TKXXLSMailSource: the same three, as the spreadsheet export asks for them.
    AnsiString LayoutName() override;
    TDataSet* MasterDataSet() override;
    TDataSet* OpenBusinessQuery(const AnsiString& sql, const AnsiString& code) override;

  private:
    bool FDesigning = false; // a designer is opening or open: design does nothing
    std::unique_ptr<QDialog> FForm;
    TZNAdoQuery* FTable;
    TDataSource* FDataSource;
    TZNAdoQuery* FQryautoprint;
    TZNAdoQuery* FQrytemp;
    TKXDBDataSet* FReportDataSets[5];
    std::unique_ptr<TKXLayoutRunner> FBandReport, FGridReport;
    TKXLayoutGrid* FGrid = nullptr;
    QToolButton *FNew, *FDelete, *FUnlock, *FSave, *FCancel, *FDesign, *FPreview, *FPrint, *FAutoPrint,
        *FAutoPrintList, *FClose;
    std::unique_ptr<TKXKeyPreview> FKeys;

    void CreateComponents();
    void CreateControls();
    TKXLayoutRunner& CurrentReport();
    void AddFieldAliases(TKXLayoutRunner& report);
    // Puts the table into edit state and stores the report as the row's layout (KXStoreLayout).
    void WriteDesignedLayout(TKXLayoutRunner& report, bool startsRow);
    TKXLayoutKind KindOf(const TKXLayoutRunner& report) const;
    // Reads the current row's layout into the report; for printing, a row that holds no layout
    // of the report's kind is refused (raises, naming the row).
    void LoadCurrentLayout(TKXLayoutRunner& report, bool toPrint = true);
    void TableNewRecord(TDataSet* dataSet);
    void DataSourceStateChange();
    void Unlock();
    void NewLayout();
    void DeleteLayout();
    void AddToAutoPrint();
    void ShowAutoPrintList();
};

// The dialog of the export running now; null otherwise.
extern TFrmKXPrintdlg* FrmKXPrintdlg;

// The setting that holds the design password: the value "DesignPassword" in the section
// "PrintFormat" of the user's key "Software\YXO SoftWare\Kalvex Itronia", kept as a salted
// digest. Without it no answer unlocks the dialog.
bool KXCheckDesignPassword(const AnsiString& answer);
void KXSetDesignPassword(const AnsiString& password);
