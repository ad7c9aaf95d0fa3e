#pragma once
// The preview view: a report's prepared pages laid out in rows and columns at a zoom, painted
// by a child draw panel inside a scroll box, with the outline tree, a status bar and the text
// search. Only pages on screen are decoded; scrolling moves the painted pixels and repaints
// the uncovered strip. The commands that print, save, load or edit the pages live in
// preview_commands.cpp; the toolbar and window around the view in preview_form.
#include "core/report/preview_base.h"
#include "core/storage/end_pages.h"
#include "output/controls/paint_pacer.h"
#include "output/controls/scroll_box.h"

#include <QWidget>

#include <memory>
#include <vector>

class QSplitter;
class QStatusBar;
class QLabel;
class QPainter;
class QTreeWidget;
class QTreeWidgetItem;
class TKXDesignerRuler;
class TKXVirtualPreview;

using TKXBeforeShowReport = std::function<void(TObject* aReport)>;
using TKXPageSettingEvent = std::function<void(TKXPageSetting& setting)>;

class TKXDrawPanel : public QWidget {
  public:
    explicit TKXDrawPanel(TKXVirtualPreview* owner);

    TKXEndPage* HoverPage = nullptr;
    TKXView* HoverView = nullptr;
    int HoverPageNo = 0;  // 1-based
    int RefreshPage = -1; // 0-based; its decoded objects are dropped before the next paint
    TKXVirtualPreview* OwnerPreview;
    bool Dragging = false;
    bool Busy = false;
    int DownX = 0, DownY = 0;
    int RulerOriginX = 0, RulerOriginY = 0;
    std::vector<int> VisiblePages; // 0-based indexes found visible by the last paint

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void PaintPages(TCanvas& canvas, const QRegion& exposed);
    void PaintPageFrame(TCanvas& canvas, TKXEndPage& page, const TRect& r);
    void HoverAt(int x, int y);
    void PaintHighlight(QPainter& painter);
};

// Where the last layout of a preview's pages got to, so that pages a build adds are placed after
// the others instead of laying out every page again for each new one.
struct TKXPageLayoutState {
    const TKXEndPages* Pages = nullptr;
    double Scale = 0;
    int PanelWidth = -1;
    // Counting the columns: pages counted, the widest row so far, and the row being counted.
    int Counted = 0, Columns = 0, Run = 0, X = 10;
    // Placing: the first page of the last row that was not full, its top, and the extent.
    int RowStart = 0, RowTop = 10, MaxRight = 0, MaxBottom = 0;

    void RestartPlacing() { RowStart = 0, RowTop = 10, MaxRight = MaxBottom = 0; }
};

class TKXVirtualPreview : public TKXCustomPreview {
  public:
    explicit TKXVirtualPreview(QWidget* parent = nullptr);
    ~TKXVirtualPreview() override;

    // --- the engine's side ---
    void BuildProgress(TKXCustomReport* report, int pageNo) override;
    void BuildStarted(TKXCustomReport* report) override;
    void BuildFinished(TKXCustomReport* report) override;
    void ShowReport(TKXCustomReport* report) override;
    void Connect(TKXCustomReport* report) override;
    void Print() override;
    void SetReport(TKXCustomReport* report);
    // The report is going away: its info record goes back to it and the view forgets it.
    void ReleaseReport() override;

    TKXCustomReport* Report() const { return FReport; }
    // The report's preview side; null without a report.
    TKXPreviewReport* PreviewReport() const { return FPreviewReport; }
    TKXEndPages* EndPages() const;
    bool CanModifyPages() const;

    // --- navigation and zoom ---
    void GotoPage(int n);
    void FirstPage() { GotoPage(1); }
    void PriorPage() { GotoPage(CurrentPage - 1); }
    void NextPage() { GotoPage(CurrentPage + 1); }
    void LastPage() { GotoPage(PageCount); }
    double GetZoom() const { return Scale * 100; }
    void SetZoom(double percent);
    void ZoomPageWidth() { SetZoomMode(pzPageWidth); }
    void ZoomOnePage() { SetZoomMode(pzOnePage); }
    void ZoomTwoPages() { SetZoomMode(pzTwoPages); }
    void Redraw(bool resetPosition);
    void Resized();
    void ShowOutline(bool show);
    void SetOutlineWidth(int width);
    void StatusChanged();
    void UpdateStatus();
    void LayoutPages();

    // --- text search ---
    void Find();
    void FindNext();
    // New pages: the last hit is forgotten and the next search starts on the first page.
    void ClearSearch();

    // --- commands on the pages (preview_commands.cpp) ---
    void PrintCurrentPage();
    void PageSetup();
    void LoadFromFiles(const std::vector<AnsiString>& fileNames);
    void SavePages(const AnsiString& fileName, int filterIndex);
    void ExportToFilter(TKXCustomExportFilter* filter, const AnsiString& fileName);
    void ExportToSpreadsheet();
    bool CanExportToSpreadsheet() const;
    void AppendPage();
    void InsertPageBefore();
    void InsertPageAfter();
    void DeletePage(int index);
    bool EditPage(int index);
    void OpenDesigner();

    // Called after Connect, BuildStarted and BuildFinished; the windowed preview fills it in.
    virtual void RefreshToolbar() {}

    // How often the vertical bar paints while a build adds pages, in milliseconds.
    static constexpr int BuildBarInterval = 250;

    // --- state ---
    int CurrentPage = 0; // 1-based
    int OffsetX = 0, OffsetY = 0;
    int LastVertPos = 0, LastHorzPos = 0;
    double Scale = 1.0;
    TKXPreviewZoom ZoomMode = pzDefault;
    bool LayoutValid = false;
    double FixedScale = 1.0;
    TKXReportInfo SavedInfo;
    bool Building = false;
    int Columns = 0;
    QWidget* OwnerForm = nullptr;
    AnsiString InitialDir;
    TNotifyEvent OnStatusChange;
    TNotifyEvent OnPageChanged;
    TKXBeforeShowReport OnBeforeShowReport;
    TKXPageSettingEvent OnPageSetting;

    bool Found = false;
    TRect FoundRect;    // unscaled page pixels
    int FoundPage = -1; // 0-based page of the hit
    // The hit where the panel shows it now (page, zoom and scroll applied); empty when none.
    TRect FoundOnPanel() const;
    AnsiString SearchText;
    bool CaseSensitive = false;
    bool WholeWords = false;
    int SearchPage = 0;   // 0-based
    int SearchRecord = 0; // the drawing record after which the search resumes
    int PageCount = 0;

    TKXScrollBox* ScrollBox() const { return FScrollBox; }
    TKXDrawPanel* DrawPanel() const { return FDrawPanel; }
    QStatusBar* StatusBar() const { return FStatusBar; }
    QString StatusText(int panel) const;
    QTreeWidget* OutlineTree() const { return FOutline; }
    bool OutlineVisible() const;
    // The outline tree was clicked on this item.
    void OutlineClick(QTreeWidgetItem* item);
    // The mouse wheel of the owning window, routed here.
    void WheelUp();
    void WheelDown();
    // Runs an object click on the draw panel's hover object; true when a handler took it.
    bool ObjectClick(Qt::MouseButton button, Qt::KeyboardModifiers shift, int& targetPage);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void SetStatusText(int panel, const QString& text);
    void BuildOutline();

  private:
    friend class TKXDrawPanel;

    TKXCustomReport* FReport = nullptr;
    TKXPreviewReport* FPreviewReport = nullptr;
    TKXScrollBox* FScrollBox = nullptr;
    TKXDrawPanel* FDrawPanel = nullptr;
    QStatusBar* FStatusBar = nullptr;
    QLabel* FStatusPanels[3] = {};
    std::unique_ptr<TKXPaintPacer> FStatusPacer;  // a build reports every page there
    // The build's last report while the status panel's painting is held back: the panel takes
    // it when painting is let through.
    bool FStatusHeld = false;
    int FHeldPage = 0;
    bool FHeldFirstPass = false;
    QString BuildStatus(int prepared, bool firstPass) const;
    std::unique_ptr<TKXPaintPacer> FVertBarPacer; // and grows its range
    QWidget* FTopRuler = nullptr;
    QWidget* FLeftRuler = nullptr;
    TKXDesignerRuler* FHorzRuler = nullptr;
    TKXDesignerRuler* FVertRuler = nullptr;
    QTreeWidget* FOutline = nullptr;
    QSplitter* FSplitter = nullptr;
    QWidget* FWheelSource = nullptr;
    double FDecodedScale = 1.0;
    TKXPageLayoutState FLayoutState;

    void SetZoomMode(TKXPreviewZoom mode);
    void ScrollToCurrentPage();
    void ScrollBarChanged(TKXScrollBarKind kind);
    void EmptyScrollBars();
    void Layout(bool onlyNew);
    int CountColumns(int panelWidth);
    void PlacePages(int panelWidth);
    bool SearchPageText(TKXEndPage& page);
    void ShowFound(TKXEndPage& page);
    void HookWheel();
    // The view is laid out and redrawn after a command on the report, also when it raised.
    void AfterReportCommand(bool resetPosition);
};

// Whether `text` holds `searchText` in the way the search asks: anywhere, or (whole words)
// followed by a carriage return, a blank, a hyphen, a double-byte lead byte or the text's end.
bool KXPreviewTextMatches(const AnsiString& text, const AnsiString& searchText, bool wholeWords);
