#pragma once
// Printing a host control as a grid report: TKXCustomGridReport owns an engine grid report, the
// options that shape the layout and the page messages; TKXPrintDBGrid builds the layout from a
// data grid's visible columns (titles, one data row bound to the grid's dataset, sums and a
// count, optional title and footer lines).
#include "core/base/grid_messages.h"
#include "core/base/variables.h"
#include "core/report/preview_base.h"
#include "platform/db/db_grid.h"
#include "platform/rtl/component.h"

#include <QPointer>

#include <memory>
#include <vector>

class TField;
class TKXCustomMemoView;
class TKXDBDataSet;
class TKXGridReport;
class TKXPageSetting;

class TKXPageLayout : public TPersistent {
    KX_CLASS(TKXPageLayout)
  public:
    TKXPageLayout();
    void Assign(const TPersistent* source) override;

    int ColumnCount = 1;
    int ColumnGap = 0;
    uint16_t PageSize = 9;
    int LeftMargin = 38, TopMargin = 38, RightMargin = 38, BottomMargin = 38;
    int Height = 2970, Width = 2100;
    uint8_t PageOrientation = 0; // portrait
    int PageBin = 0;
    AnsiString PrinterName;
    bool DoublePass = false;
    bool ColorPrint = false;
    AnsiString Title;
};

class TKXGridNumOptions : public TPersistent {
    KX_CLASS(TKXGridNumOptions)
  public:
    void Assign(const TPersistent* source) override;
    AnsiString Text = "No";
    int Number() const { return FNumber; }
    // Negative widths are ignored.
    void SetNumber(int value);

  private:
    int FNumber = 7;
};

class TKXGroupItem : public TPersistent {
    KX_CLASS(TKXGroupItem)
  public:
    void Assign(const TPersistent* source) override;
    AnsiString GroupFieldName;
    bool FormNewPage = false;
};

class TKXGroupItems {
  public:
    TKXGroupItem* Add();
    int Count() const { return int(FItems.size()); }
    TKXGroupItem* Items(int index) const;
    void Clear() { FItems.clear(); }
    void Assign(const TKXGroupItems& source);

  private:
    std::vector<std::unique_ptr<TKXGroupItem>> FItems;
};

class TKXMasterDataBandOptions : public TPersistent {
    KX_CLASS(TKXMasterDataBandOptions)
  public:
    void Assign(const TPersistent* source) override;
    int LinesPerPage = 0;
    int Columns = 1;
    int ColumnWidth = 200;
    int ColumnGap = 20;
    bool NewPageAfter = false;
    int Height = -1; // a positive value fixes the height of the generated rows
    bool ReprintColumnHeaderOnNewColumn = false;
};

class TKXGridFontOptions : public TPersistent {
    KX_CLASS(TKXGridFontOptions)
  public:
    TKXGridFontOptions();
    ~TKXGridFontOptions() override;
    void Assign(const TPersistent* source) override;
    bool UseCustomFontSize = false;
    TFont& Font() const { return *FFont; }

  private:
    std::unique_ptr<TFont> FFont;
};

class TKXReportSettings : public TPersistent {
    KX_CLASS(TKXReportSettings)
  public:
    void Assign(const TPersistent* source) override;
    int InitialZoom = 0;           // pzDefault
    uint16_t PreviewButtons = 127; // zoom, load, save, print, find, page setup, exit
    // A preview the host placed itself; empty again once it is destroyed.
    QPointer<TKXCustomPreview> Preview;
    bool ShowProgress = true;
    AnsiString ReportTitle;
    bool ShowPrintDialog = true;
    bool ModifyPrepared = false;
};

enum TKXGridReportOption : uint16_t {
    kxgoUseColor = 0x1,
    kxgoStretch = 0x2,
    kxgoWordWrap = 0x4,
    kxgoGridLines = 0x8,
    kxgoSelectedRecordsOnly = 0x10,
    kxgoAppendBlank = 0x20,
    kxgoGridNumber = 0x40,
    kxgoDrawBorder = 0x80,
    kxgoDoubleFrame = 0x100,
    kxgoRebuildAfterPageChanged = 0x200,
    kxgoDisableControls = 0x400,
};
using TKXGridReportOptions = uint16_t;

class TKXCustomGridReport : public TComponent {
    KX_CLASS(TKXCustomGridReport)
  public:
    explicit TKXCustomGridReport(TComponent* AOwner = nullptr);
    ~TKXCustomGridReport() override;

    AnsiString AutoBooleanString;
    TKXGroupItems& GroupItems() { return FGroupItems; }
    TKXGridReportOptions ReportOptions = kxgoStretch | kxgoWordWrap | kxgoGridLines;
    TKXGridFontOptions& GridFontOptions() const { return *FGridFontOptions; }
    TKXPageLayout& PageLayout() const { return *FPageLayout; }
    TKXBandMsg& PageHeaderMsg() const { return *FPageHeaderMsg; }
    TKXBandMsg& PageFooterMsg() const { return *FPageFooterMsg; }
    TKXPageCaptionMsg& PageCaptionMsg() const { return *FPageCaptionMsg; }
    TKXGridNumOptions& GridNumOptions() const { return *FGridNumOptions; }
    TKXMasterDataBandOptions& MasterDataBandOptions() const { return *FMasterDataBandOptions; }
    TKXReportSettings& ReportSettings() const { return *FReportSettings; }
    int GridFixedCols = 0;
    TNotifyEvent OnAfterCreateGridObjectEvent;
    TKXDBDataSet* GridKXDataset() const { return FGridKXDataset; }
    void SetGridKXDataset(TKXDBDataSet* value);
    TKXVariables& PlusZnKXVar() const { return *FPlusZnKXVar; }

    // Action 0 builds only, 1 previews, 2 prints, 3 opens the designer on the result.
    void Run(int action);
    void ShowReport() { Run(1); }
    void DesignReport() { Run(3); }
    void BuildReport() { Run(0); }
    // The engine report, created on first use.
    TKXGridReport& GetReport();
    // Fills the engine report from the source control; true when it built something.
    virtual bool BuildGridReport() { return false; }
    // The report dataset to use for a host dataset.
    TKXDBDataSet* FindReportDataSet(TDataSet* dataSet);
    // The memo's display format by the field's type, with the field's own format text.
    static void SetFieldDisplayFormat(TKXCustomMemoView& memo, const TField* field);
    // Copies a page setting chosen in the preview into PageLayout and builds again.
    void PageSetupChanged(const TKXPageSetting& setting);
    // The wrappers made for host datasets since the last run.
    const std::vector<TKXDBDataSet*>& Wrappers() const { return FWrappers; }

  protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

  private:
    TKXGridReport* FReport = nullptr;
    std::vector<TKXDBDataSet*> FWrappers;
    TKXGroupItems FGroupItems;
    std::unique_ptr<TKXGridFontOptions> FGridFontOptions;
    std::unique_ptr<TKXPageLayout> FPageLayout;
    std::unique_ptr<TKXBandMsg> FPageHeaderMsg, FPageFooterMsg;
    std::unique_ptr<TKXPageCaptionMsg> FPageCaptionMsg;
    std::unique_ptr<TKXGridNumOptions> FGridNumOptions;
    std::unique_ptr<TKXMasterDataBandOptions> FMasterDataBandOptions;
    std::unique_ptr<TKXReportSettings> FReportSettings;
    TKXDBDataSet* FGridKXDataset = nullptr;
    std::unique_ptr<TKXVariables> FPlusZnKXVar;

    void FreeWrappers();
    void ApplySettings();
};

class TKXGridReportPage;

class TKXPrintDBGrid : public TKXCustomGridReport {
    KX_CLASS(TKXPrintDBGrid)
  public:
    using TKXCustomGridReport::TKXCustomGridReport;

    // Borrowed; empty again once the grid is destroyed.
    TDBGrid* DBGrid() const { return FDBGrid; }
    void SetDBGrid(TDBGrid* grid) { FDBGrid = grid; }
    AnsiString PrintInfo_TitleRow;
    AnsiString PrintInfo_FooterRow;

    bool BuildGridReport() override;

  private:
    QPointer<TDBGrid> FDBGrid;

    void AddGridColumn(TKXGridReportPage& page, TColumn& column, int col, int dataRow, bool titles);
};
