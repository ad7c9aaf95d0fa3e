#pragma once
// Grid layouts as reports: TKXGridReportPage carries a TKXGridEx whose merged cells own report
// views, the bands assigned to its rows and three optional page messages; before every run it
// turns rows and cells into an ordinary band page. TKXGridReport is the report whose pages are
// grid pages, stored in the report container under its own magic text.
#include "core/base/grid_messages.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "grid/grid.h"

#include <memory>
#include <vector>

class TKXCustomBandView;

class TKXGridReportPage : public TKXReportPage {
    KX_CLASS(TKXGridReportPage)
  public:
    TKXGridReportPage(TKXPageReport* report, int paperSize, int width, int height, int bin, int orientation);
    ~TKXGridReportPage() override;

    TKXGridEx& Grid() const { return *FGrid; }
    bool AutoCreateName = true;
    bool AutoDeleteNoUseBand = true;
    TNotifyEvent OnBeforeCreateObjects, OnAfterCreateObjects;

    bool UseHeaderFooter() const { return FUseHeaderFooter; }
    // Switching it on deletes the page-header and page-footer bands assigned to rows: the
    // messages make them from then on.
    void SetUseHeaderFooter(bool value);
    TKXBandMsg& PageHeaderMsg() const { return *FPageHeaderMsg; }
    TKXBandMsg& PageFooterMsg() const { return *FPageFooterMsg; }
    TKXPageCaptionMsg& PageCaptionMsg() const { return *FPageCaptionMsg; }

    // The band of a grid row; null for rows without one and for indexes outside the grid.
    TKXView* GetRowBandView(int row) const;
    void SetRowBandView(int row, TKXView* band);
    int RowBandCount() const { return int(FRowBands.size()); }

    // "GRID" and "GRIDEX" give the grid; other names are the report page's.
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;

    // --- page contract ---
    void CollectObjectNames(TStrings& list, bool namedOnly) override;
    void CreateObjects() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void AfterLoad() override;
    void BeforeDeleteObject(TKXView* view) override;
    TKXView* FindObject(const AnsiString& name) const override;
    std::vector<TKXView*>& AllObjects() override;

  private:
    std::unique_ptr<TKXGridEx> FGrid;
    std::vector<TKXView*> FRowBands;
    bool FLoading = false;
    std::vector<AnsiString> FPendingBandNames;
    std::vector<TKXView*> FAllObjects;
    bool FUseHeaderFooter = false;
    std::unique_ptr<TKXBandMsg> FPageHeaderMsg, FPageFooterMsg;
    std::unique_ptr<TKXPageCaptionMsg> FPageCaptionMsg;

    void ConnectRowHooks();
    // The owner cells of the grid, row by row and left to right, each met in its first row.
    std::vector<TKXCellInfo*> OwnerCells() const;
    void DeleteRowHeaderFooterBands();
    // Build steps.
    int BuildMessageBands(int y);
    TKXCustomBandView* AddMessage(const TKXBandMsg& message, uint8_t bandType, TKXCustomBandView* band,
                                  int y);
    TKXCustomBandView* AddBand(uint8_t bandType, int top, int height);
    void PlaceRowBands(int y);
    // True when the rectangle lies inside the extent of one of the row bands.
    bool WithinRowBand(int top, int height) const;
    void CreateCellView(const TKXCellInfo& cell, int y);
    void RemoveUnusedBands();
    int ColumnsExtent(int from, int to) const;
    int RowsExtent(int from, int to) const;
    int PrintableWidth() const;
};

// The grid designer's window class (a TKXReportDesigner); null until the grid designer's unit
// sets it when the library starts. Every new grid report takes it as its designer class.
extern const TClassInfo* KXGridDesignerClass;

class TKXGridReport : public TKXReport {
    KX_CLASS(TKXGridReport)
  public:
    explicit TKXGridReport(TComponent* AOwner = nullptr);

    // A new grid page on the report printer's current paper, appended to the pages.
    TKXGridReportPage* AddGridPage();

    std::unique_ptr<TKXPersistent> CreatePageByClassName(const AnsiString& className) override;
    int ReportKind() const override { return 2; }
    AnsiString ReportKindName() const override { return "GridReport"; }
    AnsiString MagicText() const override { return KXGridReportMagicText; }
};

// Registers the grid classes with the script interpreter: units "KX_Grid" and "KX_GridReport".
void KXRegisterGridReportScript();
