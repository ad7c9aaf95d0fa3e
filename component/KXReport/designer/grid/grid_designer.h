#pragma once
// The grid designer: TKXGridReportDesigner, the component through which an application sets
// the designer up, and TKXGridReportDesignerForm, the modal window in which a grid report's
// pages are edited as spreadsheets whose cells hold report objects and whose rows are tied to
// bands, with five toolbars, the main menu, context and drop-down menus, one enabling routine,
// the selection model that ties cells, bands and the inspector together, and undo and redo.
#include "core/base/designer_contract.h"
#include "core/base/unit_type.h"
#include "designer/contract/designer_form.h"
#include "designer/grid/grid_undo.h"
#include "platform/rtl/component.h"

#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QStatusBar;
class QToolButton;
class TKXColorPickerButton;
class TKXComboBox97;
class TKXDock;
class TKXFontComboBox;
class TKXCellInfo;
class TKXGridEx;
class TKXGridReportPage;
class TKXInspForm;
struct TKXGridRect;
class TKXMenuBar;
class TKXReport;
class TMemoryStream;
class TToolbar97;

// The unit of the grid designer's row-height and column-width dialogs (screen pixels at library
// load), apart from the band designer's unit.
extern TKXUnitType KXGridDesignerUnits;

class TKXGridReportDesigner : public TComponent {
    KX_CLASS(TKXGridReportDesigner)
  public:
    explicit TKXGridReportDesigner(TComponent* AOwner = nullptr);
    ~TKXGridReportDesigner() override;

    int OpenFileCount() const { return FOpenFileCount; }
    // 0 to 9; any other value is ignored.
    void SetOpenFileCount(int value);
    AnsiString OpenDir, SaveDir, TemplateDir, DefaultDictionaryFile;
    TKXDesignerRestrictions DesignerRestrictions = 0;
    bool UseUndoRedo = true;
    bool DrawPicture = true;

    // The events of the designer components: about box, loading and saving reports, and the
    // window's close and show.
    TNotifyEvent OnShowAboutForm;
    std::function<void(TKXReport* report, AnsiString& reportName, bool& opened)> OnLoadReport;
    std::function<void(TKXReport* report, AnsiString& reportName, bool saveAs, bool& saved)> OnSaveReport;
    std::function<void(TKXReport* report, AnsiString& reportName)> OnNewReport;
    TNotifyEvent OnClose, OnShow;
    // Set while a caller that keeps the layout itself (a database row) has the window open: Save
    // writes the report through it at once, and raises, leaving the report modified, when the
    // caller refuses it. Save as writes a file, and later saves go to the file the window then
    // names. See TKXGridSaveToCaller.
    std::function<void(TKXReport& report)> SaveToCaller;

  private:
    int FOpenFileCount = 4;
};

// The most recently created component; null when there is none.
extern TKXGridReportDesigner* KXGridReportDesignerComponent;

// What the library does for the grid designer when it starts: no component, pixels as the
// unit, and the window as the designer class of every new grid report.
void KXRegisterGridDesigner();
// The component the library keeps for the host's print-format dialogs ("KXGridReportDesigner1").
TKXGridReportDesigner& KXLibraryGridDesigner();
void KXFreeLibraryGridDesigner();

class TKXGridReportDesignerForm : public TKXCustomDesignerForm {
    KX_CLASS(TKXGridReportDesignerForm)
  public:
    explicit TKXGridReportDesignerForm(QWidget* parent = nullptr);
    ~TKXGridReportDesignerForm() override;

    // A test hook, like the modal-dialog answers: called once the window shows inside its
    // modal run; closing the window is up to it.
    static inline std::function<void(TKXGridReportDesignerForm&)> OnShownHook;

    bool Busy = false;
    bool InspectorLocked = false;
    bool AutoOpenLastFile = false;
    AnsiString FileName;
    // The report shown was read from a damaged layout and not saved since: saving it over the
    // layout it came from asks first.
    bool LoadedDamaged = false;
    AnsiString CaptionPrefix;
    TKXGridEx* Grid() const { return FGrid; }
    TKXGridReportPage* GridPage() const;
    // A page tab is current and its page is a grid page.
    bool OnGridPage() const;
    bool OnScriptTab() const;

    // --- commands: every menu item, button and key runs its handler by name through here.
    // Handlers without a behaviour yet do nothing; Handlers can be added or replaced.
    void Dispatch(const std::string& handler, QObject* sender = nullptr);
    std::map<std::string, std::function<void(QObject* sender)>> Handlers;

    // --- files and settings (grid_designer_files.cpp, grid_designer_settings.cpp) ---
    std::vector<AnsiString> RecentFiles; // most recent first, at most 9
    // A blank report, the new-report dialog, opening (an empty name asks with the file dialog),
    // saving; each answers or does nothing as the restrictions and the save question allow.
    void NewBlankReport();
    void NewReportFromDialog();
    void OpenReport(const AnsiString& name);
    bool SaveReport();
    // After a read: says what a damaged layout lost; saving it over its original then asks.
    void NoticeLoadDamage();
    bool ReplaceDamagedOriginal();
    bool SaveReportAs();
    void UpdateRecentFiles(const AnsiString& name);
    void AddFirstGridPage();
    void SetScriptText();
    void LoadRecentFiles();
    void LoadSettings();
    void SaveSettings();

    // --- controls, by what they do (toolbars, menus) ---
    std::map<std::string, QAction*> Actions;
    QAction* Action(const std::string& name) const;
    TKXMenuBar* MenuBar = nullptr;
    std::array<TKXDock*, 4> Docks{};
    TToolbar97 *ToolbarStandard = nullptr, *ToolbarGrid = nullptr, *ToolbarEdit = nullptr,
               *ToolbarBorder = nullptr, *ToolbarCellEdit = nullptr;
    TKXFontComboBox* FontNameCombo = nullptr;
    QComboBox* FontSizeCombo = nullptr;
    QComboBox* FrameWidthCombo = nullptr;
    TKXColorPickerButton *FontColorPicker = nullptr, *FillColorPicker = nullptr, *FrameColorPicker = nullptr;
    TKXComboBox97* BandCombo = nullptr;
    QToolButton* PositionBox = nullptr;
    QLineEdit* CellTextEdit = nullptr;
    QMenu* SelectionMenu = nullptr;
    QMenu* PopupMenuBands = nullptr;
    QMenu* DeleteBandMenu = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* Popup1 = nullptr;
    QMenu* ToolbarMenu = nullptr;
    QMenu* InsertBandMenu = nullptr; // the Insert band submenu of "SelectionMenu"
    QMenu* BandOfRowMenu = nullptr;
    QMenu* CellTypeMenu = nullptr;
    QMenu* OtherPropertiesMenu = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 3> StatusPanels{}; // 75, 230 and 50 pixels wide
    std::vector<AnsiString> AddInClassNames;
    // The object inspector, made when the window shows (shown and hidden by F11).
    QPointer<TKXInspForm> Inspector;
    // The drop-down list of the data set fields of a cell's row band (hidden until its button is
    // clicked), and the copied page of Copy page (empty until then).
    QListWidget* FieldList = nullptr;
    std::unique_ptr<TMemoryStream> PageClipboard;

    // --- the designer contract ---
    bool GetModified() const override;
    void SetModified(bool value) override;
    void SetZoom(int percent) override;
    TKXDesignerRestrictions GetDesignerRestrictions() const override;
    void SetDesignerRestrictions(TKXDesignerRestrictions value) override;
    void BeforeChange() override;
    void AfterChange() override;
    void ShowMemoEditor(TKXView* view) override;
    void ShowFontEditor() override;
    void ShowFormatEditor() override;
    void ShowPictureEditor(TKXView* view) override;
    void ShowCalcMemoEditor() override;
    std::vector<TKXView*>* PageObjects() override;
    void RefreshStatus() override;
    void UpdateControls() override;
    void SetCurPage(int index) override;
    void RefreshFieldsWindow() override;
    void DesignerKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    void UnselectAll() override;
    void SelectionChanged(bool refreshStatus) override;
    void UpdatePageTabs() override;
    void ResetSelection() override;
    void ShowSelectionInfo() override;
    void AddUndoAction(uint8_t kind) override;

    // --- the window's own operations ---
    void BindGrid(TKXGridEx& grid);
    void UnbindGrid();
    // Ends the typing in a cell (its text goes into the cell); keys go to the grid again when
    // they went to its editor.
    void CloseCellEditor();
    void GridClick();
    // The objects of the grid's selected cells become the selected objects (nothing is redrawn).
    void SelectGridCells();
    void GridRowHeaderClick();
    void GridKeyDown(int& key, Qt::KeyboardModifiers shift);
    void RefreshRowBandTitles();
    void RefreshAfterCellChange();
    // The selected objects in the order of PageObjects (bands, then owner cells row by row). On
    // a grid page they are found among its bands and the cells marked selected since the last
    // UnselectAll, so that a click costs what the selection holds, not what the grid does.
    std::vector<TKXView*> SelectedObjects();
    // The last of them; null when nothing is selected.
    TKXView* LastSelectedObject();
    void SelectObjectByName(const AnsiString& name);
    void ToggleInspector(QAction* sender);
    void RefreshInspector();
    void InspectorSelectObject(const AnsiString& name);
    void InspectorGetObjects(TStrings& list);
    void AssignObjectIds();
    void AssignPageObjectIds(TKXCustomPage& page);
    void SetFileName(const AnsiString& name);
    void EditCurrentCell();
    void FillBandCombo();
    void FillBandList();
    // "type name(band name)" for a band.
    static AnsiString BandTitle(TKXView& band);

    // --- undo and redo ---
    TKXGridUndo Undo;
    bool UndoEnabled() const;
    void ClearUndo();
    void ClearRedo();
    void ApplyUndoRecord(bool redo);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void DropPageTab(int tab) override;
    bool PreviewsKeysOf(QObject* watched) const;

  private:
    // Layout steps of the constructor (grid_designer_menus.cpp).
    void BuildMainMenu();
    void BuildContextMenus();
    void BuildToolbars();
    void BuildCellTypeItems();
    void BuildToolbarMenu();
    void Localize();
    QAction* NewAction(const std::string& name, int text, const std::string& handler, QObject* owner);
    void SelectionMenuPopup();
    void PopupMenuBandsPopup();
    void PopupMenuDeleteBandsPopup();
    void DialogPopupPopup();
    void ToolbarPopupPopup();
    void MenuEditToolbarClick();
    void ToolbarVisibilityClick(QObject* sender);
    // The commands this window runs itself (grid_designer_commands.cpp).
    void InstallHandlers();
    void TabChange(int tab);
    void FormShow();
    void CreateInspector();
    void InspectorBeforeModify(const AnsiString& propName);
    void InspectorAfterModify(const AnsiString& propName);
    bool CloseQuery();
    void InstallFileHandlers();
    // Asks whether to save a modified report before it is replaced; false stops the command.
    bool SaveChangesBeforeReplacing();
    void RefreshAfterNewReport(const AnsiString& name);
    bool ReadReportFile(const AnsiString& name);
    void ShowOptions();
    void ShowAbout();
    void ShowCellDialog();
    void ShowHeaderFooter();
    void ShowTableSizeDialog();
    void RowOrColumnSize(bool rows);
    void InsertColumns(bool right);
    int AskInsertCount(int title, int label);
    void InsertRows(bool bottom);
    void DeleteColumns();
    void DeleteRows();
    // A change of the grid's structure, recorded as the whole grid block; or, given `cells`
    // (a paste), as those cells alone, the rows keeping their bands.
    void GridBlockCommand(const std::function<void(TKXGridEx&)>& change, const TKXGridRect* cells = nullptr);
    void RecordUndo(uint8_t kind, const grid_undo::TKXUndoRec* source);
    void SizeToExtreme(bool rows, bool greatest);
    void AverageSizes(bool rows);
    void FormatButtonClick(QObject* sender);
    void ApplyFormatToCell(TKXCellInfo& cell, int tag, QObject* sender, const TKXGridRect& selection);
    void BandChosen();
    void InsertBand(int bandType);
    void DeleteBand(const AnsiString& text, TKXView* band);
    TKXGridUndoTarget UndoTarget();
    void UpdateUndoControls();
    // The row of the last right click on a row header, and whether the menu was opened there.
    bool RowHeaderMenu() const;
    // Cell kinds, the row band's dialog and the object dialogs (grid_cell_kinds.cpp).
    void InstallCellKindHandlers();
    void CellTypeClick(QObject* sender);
    void AddSubReportPage(TKXView& subReport);
    void EditRowBand();
    // The clipboard and the page clipboard (grid_clipboard.cpp).
    void InstallClipboardHandlers();
    void ClipboardCommand(const std::string& command);
    void PasteCells();
    void CopyPage();
    void PastePage();
    // Fields typed, chosen or dropped into cells (grid_cell_fields.cpp).
    void InstallFieldHandlers();
    void BindFieldHooks(TKXGridEx& grid);
    void CreateFieldList();
    void InsertFieldClick(bool expression);
    void InsertIntoScript(const AnsiString& text);
    TKXView* DropDownBandOfRow(int row) const;
    void MouseOverCell(int col, int row);
    void GridMouseDown(int kind, int x, int y);
    void FieldListClick();
    // Hides the field list; with `moved`, only when the current cell is no longer the one it
    // was opened for.
    void CloseFieldList(bool moved = false);
    void FieldDropped(int x, int y);
    // Pages, the dictionary, preview and print (grid_pages.cpp).
    void InstallPageHandlers();
    void AddGridPage();
    // Cells without a name, or with one another object of the report has, take new names;
    // the cells of `fresh` (an added or pasted page) give way to every other page's.
    void NameCellsApart(TKXGridReportPage* fresh = nullptr);
    void AddDialogPage();
    void DeleteCurrentPage();
    void DictionaryCommand(const std::string& command);
    void RunReport(bool print, bool templateOnly);
    void PrepareTemplatePreview();

    // Records that the objects of these cells were marked selected.
    void MarkSelected(const TKXGridRect& area);
    // Rows, columns or whole grids changed under the marked cells: the next UnselectAll walks
    // the whole grid once.
    void MarkedCellsMoved();

    TKXGridEx* FGrid = nullptr;
    // The grid and cell the field list was opened for: a pick goes to that cell only.
    TKXGridEx* FFieldListGrid = nullptr;
    int FFieldListCol = -1, FFieldListRow = -1;
    std::vector<TKXGridRect> FMarkedCells;
    bool FMarkedMoved = true;
    bool FShownOnce = false;
    bool FSettingsRead = false;
    std::vector<TKXView*> FPageObjects;
    // The report as it was when the window opened or was last saved: No at closing goes back to it.
    std::unique_ptr<TMemoryStream> FOpenedLayout;
    const QEvent* FPreviewedKey = nullptr;
    QPointer<QWidget> FPreviewedBy;
};
