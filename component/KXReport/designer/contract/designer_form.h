#pragma once
// The two base classes of the band and grid designer windows. TKXVirtualReportDesigner owns
// the page tabs and the script editor; TKXCustomDesignerForm owns the grid settings, the
// current page, the memo editor form, and the helpers for inserting fields and expressions,
// page setup and the objects of the current page.
#include "core/export/report_designer.h"
#include "platform/graphics/types.h"

#include <QPointer>

#include <functional>

class TBitmap;
class TCanvas;
class TKXBand;
class TKXDialogDesignForm;
class TKXInsFieldsForm;
class TKXScriptSearchDialog;
class TKXSynEditor;
class TKXToolbarComponent;
class TKXTabControl;

// The dataset last chosen in a field dialog; the next one preselects it.
extern AnsiString KXLastDataSet;
// The template folder of the new-report dialog, copied from the designer component's setting.
extern AnsiString KXTemplateDir;

// The dialogs the base forms open, installed by the editors' units when the library starts.
// While one is missing, asking for it acts as if the user had cancelled.
struct TKXDesignerDialogs {
    // The field dialog: `useTableName` in and out; on OK with a field chosen, `field` and
    // whether it names a data set field. Returns true for OK.
    std::function<bool(bool& useTableName, AnsiString& field, bool& dbFieldOnly)> ChooseField;
    // The expression builder; true for OK with the expression in `expression`.
    std::function<bool(AnsiString& expression)> BuildExpression;
    // A new memo text editor form.
    std::function<QWidget*()> CreateMemoEditor;
};
TKXDesignerDialogs& KXDesignerDialogs();

class TKXVirtualReportDesigner : public TKXReportDesigner {
    KX_CLASS(TKXVirtualReportDesigner)
  public:
    explicit TKXVirtualReportDesigner(QWidget* parent = nullptr);
    ~TKXVirtualReportDesigner() override;

    // Tab 0 is the script, tab i + 1 page i. The concrete window places it.
    TKXTabControl* PageTabs = nullptr;
    TKXSynEditor* ScriptEditor = nullptr;
    TKXScriptSearchDialog* FindDialog = nullptr;
    TKXScriptSearchDialog* ReplaceDialog = nullptr;

    // --- the script page ---
    void GetScriptProcedures(TStrings& list, const TKXParamRec* params, int count) override;
    void AddScriptProcedure(const AnsiString& name, const TKXParamRec* params, int count) override;
    // false: the find dialog with the word at the caret; true: the replace dialog.
    void FindInScript(bool replace);
    // Repeats the find dialog's search.
    void FindNextInScript();
    // The report's script into the editor (a new report's script when it is empty); the report
    // stays unmodified.
    void LoadScript();
    // The editor's lines into the report's script.
    void StoreScript();
    // Compiles the editor's script in the report's program; on an error shows it, puts the caret at
    // its place and answers false. The page tabs leave the script tab only when it answers true.
    bool CompileScript();

    // --- the five operations this class adds ---
    virtual void RefreshStatus() = 0;
    virtual void UpdateControls() = 0;
    virtual void ScriptChange();
    virtual void ScriptPaintGutter(QObject* sender, TCanvas& canvas);
    virtual void ScriptChangeStatus();

  protected:
    // Moves the current page to the place of the page of tab `tab`; see the tab handlers.
    virtual void DropPageTab(int tab) = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Answers whether the event may go on to the tabs: a click or key that would leave the
    // script tab compiles first.
    bool TabEvent(QEvent* event);
    void TabMouse(QEvent* event);
    void ShowScriptError(int code, const AnsiString& message, int position);
    void DropFieldInScript(const AnsiString& fieldText);
    bool SearchScript();
    void ReplaceInScript();
    void ReplaceAllInScript();
    bool FReplaceFound = false;
    bool FLoadingScript = false; // loading the report's script changes nothing of the report

    bool FTabDragArmed = false;
    bool FTabDragging = false;
    QPoint FTabPressAt;
};

class TKXCustomDesignerForm : public TKXVirtualReportDesigner {
    KX_CLASS(TKXCustomDesignerForm)
  public:
    explicit TKXCustomDesignerForm(QWidget* parent = nullptr);
    ~TKXCustomDesignerForm() override;

    QPointer<TKXToolbarComponent> ToolbarComponent; // the object palette; it sets itself here
    QPointer<TKXInsFieldsForm> InsFieldsForm;       // the insert-fields window; it sets itself here
    bool KeepToolAfterInsert = false;               // the palette's tool stays chosen after an insertion
    QWidget* WorkSpaceWidget() const { return WorkSpace; }
    int NextObjectId = 0; // object identities handed out for undo
    int SelNum = 0;       // selected objects: 0 none, 1 one, 2 several
    bool SelectionChanging = false;
    std::unique_ptr<TBitmap> GridBitmap; // 8 x 8
    int GridSize = 4;                    // pixels
    bool ShowGrid = true;
    bool GridAlign = true;
    bool LargeHeight = false; // a report page's work area is three page heights tall
    int CurPage = -1;         // index of the current page in the report; -1 when none
    bool AutoChangeBandPos = false;
    TColor WorkSpaceColor = clWhite;
    // Non-zero: the work area inverts the selected objects while they are dragged, instead of
    // outlining them.
    int Selection = 0;
    // The window in which the current dialog page is designed; null on report pages.
    TKXDialogDesignForm* DialogForm() const { return FDialogForm; }

    // --- the contract's operations this class implements ---
    void InsertDBField(TKXView* view, AnsiString& text) override;
    void InsertExpression(TKXView* view, AnsiString& text) override;
    QWidget* MemoEditorForm() override;
    TKXView* FindBandOfView(TKXView* view) override;

    // --- the fourteen operations this class adds ---
    virtual void SetCurPage(int index) = 0;
    virtual void RefreshFieldsWindow() = 0;
    virtual void DesignerKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) = 0;
    // The page options dialog for the current report page; false when refused or cancelled.
    virtual bool PageSetup();
    virtual void UnselectAll() = 0;
    virtual void SelectionChanged(bool refreshStatus) = 0;
    virtual void UpdatePageTabs() = 0;
    virtual void ResetSelection() = 0;
    virtual void ShowSelectionInfo() = 0;
    // Kind 0 inserted, 1 deleted, 2 modified, 3 order changed.
    virtual void AddUndoAction(uint8_t kind) = 0;
    virtual void InvalidatePositionBox() {}
    // The editor of the last selected object, unless restrictions forbid it.
    virtual void EditSelectedObject();
    virtual void ScrollRulers() {}
    // Index in PageObjects of the selected object with the highest index; 0 when none.
    virtual int LastSelectedIndex();

    // --- helpers ---
    // Redraws the work area unless the script tab is current.
    void RedrawWorkSpace();
    bool HasBandOfType(int bandType);
    // The first sub-report object, on any page, that shows page `pageIndex`; null when none.
    TKXView* FindSubReportOfPage(int pageIndex);
    void NewObjectSize(int& width, int& height);
    // Bands first, then the other objects, each in their order; the first overlay band at the
    // very front, the cross bands at the end of the bands.
    void SortObjects();
    void AssignObjectId(TKXView* view);
    bool FindSelectedBand(TKXView*& band);
    void SetShowGrid(bool value);
    void SetGridSize(int value);
    void SetGridAlign(bool value) { GridAlign = value; }
    // True while the palette's band tool is down (a dropped object then spans the work area).
    bool BandToolDown = false;

  protected:
    // The work area: the widget the designer draws the current page on, and the panel it sits
    // in on report pages. The concrete windows create them.
    QWidget* WorkSpace = nullptr;
    QWidget* PagePanel = nullptr;
    // Shows page `index` in a dialog-page window when it is a dialog page, in the page panel
    // otherwise: for SetCurPage of the concrete windows.
    void PlacePage(int index);
    void DropPageTab(int tab) override;

  private:
    friend class TKXDialogDesignForm;
    TKXDialogDesignForm* FDialogForm = nullptr;
    int FZoomBeforeDialog = 100;
    QPointer<QWidget> FMemoEditorForm;

    // The data set of the master data band holding the object, for the field dialogs.
    void RememberDataSet(TKXView* view);
};
