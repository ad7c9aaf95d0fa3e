#pragma once
// The band designer window: page tabs over rulers and the work area, the script page on tab 0,
// the main menu, the object and page-tab menus, seven toolbars, the palette, the object
// inspector, the insert-fields window and the status bar with its position box. The report
// core opens it modally through the report's designer class.
#include "designer/band/undo_buffer.h"
#include "designer/contract/designer_form.h"
#include "output/controls/toolbar_controls.h"

#include <array>
#include <QPointer>

class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;
class TKXDesignerRuler;
class TKXDock;
class TKXMenuBar;
class TKXNewScrollBox;
class TKXWorkSpace;
class TStringList;
class TKXDesignerForm;
class TKXComboBox97;
class TKXFontComboBox;
class TKXColorPickerButton;
class TKXFrameStyleButton;
class TKXEdit;
class TKXInspForm;
class TKXInsFieldsForm;

// Every command the window's menus, toolbars and keys offer. They all go through
// TKXDesignerForm::Command.
enum class TKXDesignerCommand {
    FileNew,
    FileNewFrom,
    FileOpen,
    FileSave,
    FileSaveAs,
    Dictionary,
    ImportDictionary,
    MergeDictionary,
    ExportDictionary,
    PageOptions,
    Preview,
    Print,
    ReportProperty,
    RecentFile, // tag: the position 1 to 9
    Exit,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    Delete,
    SelectAll,
    Edit,
    FindReplaceObjects,
    AddPage,
    AddDialog,
    DeletePage,
    BringToFront,
    SendToBack,
    LockObjects,
    ScriptFind,
    ScriptReplace,
    ScriptFindNext,
    ShowToolWindow, // tag: the Toolbars menu item's tag
    Options,
    HelpContents,
    About,
    EditFrame,
    EditObject,
    ClearContents,
    Format, // tag: the control's formatting tag
    Zoom,
    FitToGrid,
    InsertDataField,
    InsertExpression,
    PreparedFirst,
    PreparedPrior,
    PreparedNext,
    PreparedLast,
    PreparedPageNumber,
    PreparedAutoSave,
    Highlight,
    AlignTool, // tag: 0 to 11, the align toolbar's buttons in order
    SizeTool,  // tag: 0 to 3, the size toolbar's buttons in order
    FontDialog,
    FormatDialog,
    PictureDialog,
    CalcMemoDialog,
    BandDialog,
    ArrangeBands,
};

// The window's toolbars by kind.
class TKXToolbarStandard : public TToolbar97 {
    using TToolbar97::TToolbar97;
};
class TKXToolbarBorder : public TToolbar97 {
    using TToolbar97::TToolbar97;
};
class TKXToolbarAlign : public TToolbar97 {
    using TToolbar97::TToolbar97;
};
class TKXToolbarSize : public TToolbar97 {
    using TToolbar97::TToolbar97;
};
class TKXToolbarModifyPrepared : public TToolbar97 {
    using TToolbar97::TToolbar97;
};

// Fills a toolbar with the window's commands: each control runs its command on the window.
class TKXDesignerToolbar : public QObject {
  public:
    TKXDesignerToolbar(TKXDesignerForm& form, TToolbar97* bar) : Form(form), Bar(bar) {}
    TKXDesignerForm& Form;
    TToolbar97* Bar;
    // A flat button with the hint of UI text `hint`, running `command` with `tag` when clicked.
    QToolButton* AddButton(const char* name, int hint, TKXDesignerCommand command, int tag = 0);
    void AddSeparator();
};

class TKXDesignerForm : public TKXCustomDesignerForm {
    KX_CLASS(TKXDesignerForm)
  public:
    TKXDesignerForm();
    ~TKXDesignerForm() override;

    // --- state ---
    std::unique_ptr<TStringList> RecentFiles; // most recent first, at most 9
    AnsiString CurrentFileName;
    // The window opened a file or saved as one: Save writes that file, also when the report's
    // caller keeps the layout itself (see TKXDesigner::SaveToCaller).
    bool FileNamed = false;
    // The report shown was read from a damaged layout and not saved since: saving it over the
    // layout it came from asks first.
    bool LoadedDamaged = false;
    bool AutoOpenLastFile = false;
    TColor InspFormColor = 0xFFFFFF;
    bool ShowBandTitles = true; // band captions in a strip outside the band
    TKXUndoBuffer UndoBuffer, RedoBuffer;

    // --- controls ---
    QStatusBar* StatusBar1 = nullptr;
    QWidget* Panel7 = nullptr;
    QWidget* PBox1 = nullptr;
    TKXNewScrollBox* ScrollBox1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* pnlHorizontalRuler = nullptr;
    QWidget* pnlVerticalRuler = nullptr;
    QWidget* pnlWorkSpace = nullptr;
    TKXDesignerRuler* HorizontalRuler = nullptr;
    TKXDesignerRuler* VerticalRuler = nullptr;
    TKXDock* Dock971 = nullptr; // top
    TKXDock* Dock972 = nullptr; // left
    TKXDock* Dock973 = nullptr; // right
    TKXDock* Dock974 = nullptr; // bottom
    TKXMenuBar* MenuBar = nullptr;
    QMenu* Popup1 = nullptr;     // the object menu
    QMenu* Popup2 = nullptr;     // the page-tab menu
    QMenu* PopupMenu1 = nullptr; // the recent files of the Open button
    QMenu* ToolbarMenu = nullptr;
    TToolbar97* ToolbarStandard = nullptr;
    TToolbar97* ToolbarEdit = nullptr;
    TToolbar97* ToolBarAddinTools = nullptr;
    TToolbar97* ToolbarBorder = nullptr;
    TToolbar97* ToolbarAlign = nullptr;
    TToolbar97* ToolbarSize = nullptr;
    TToolbar97* ToolbarModifyPrepared = nullptr;
    TKXComboBox97* ZoomCombo = nullptr;
    TKXFontComboBox* FontNameCombo = nullptr;
    TKXComboBox97* FontSizeCombo = nullptr;
    TKXComboBox97* FrameWidthCombo = nullptr;
    TKXColorPickerButton* FontColorPicker = nullptr;
    TKXColorPickerButton* FillColorPicker = nullptr;
    TKXColorPickerButton* FrameColorPicker = nullptr;
    TKXFrameStyleButton* FrameStyleButton = nullptr;
    TKXEdit* PreparedPageEdit = nullptr;
    QPointer<TKXInspForm> InspForm;

    TKXWorkSpace* Area() const;
    // A toolbar button or menu item by its object name; null when none.
    QToolButton* Button(const QString& name) const;
    QAction* MenuItem(const QString& name) const;

    // Runs a command of the menus, toolbars and keys.
    void Command(TKXDesignerCommand command, int tag = 0);
    // Stores the script, then hands the report to the component's caller (SaveToCaller) or
    // OnSaveReport, or writes it to its file; true when it was saved.
    bool Save();
    // Replays the newest step of the undo (redo) buffer on the current page.
    void Undo();
    void Redo();
    void SetCaption();
    // The window's texts and font: toolbar captions, hints and menu captions.
    void ApplyTexts();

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
    void RefreshStatus() override;
    void UpdateControls() override;
    void SetCurPage(int index) override;
    void RefreshFieldsWindow() override {}
    void DesignerKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    void UnselectAll() override;
    void SelectionChanged(bool refreshStatus) override;
    void UpdatePageTabs() override;
    void ResetSelection() override;
    void ShowSelectionInfo() override;
    void AddUndoAction(uint8_t kind) override;
    void InvalidatePositionBox() override;
    // What the position box shows on a page tab: position, size and a picture's scale, in the
    // layout's own measure whatever the zoom.
    std::array<QString, 3> PositionBoxTexts();
    void EditSelectedObject() override;
    void ScrollRulers() override;
    bool BandTitles() const override { return ShowBandTitles; }

    // Gives every object of every page the identities 0, 1, 2 ... and NextObjectId the next.
    void RenumberObjects();
    bool UndoEnabled() const;

    // --- layout tools ---
    // The align toolbar's tools 0 to 11 and the size toolbar's 0 to 3, in button order.
    void AlignTool(int tool);
    void SizeTool(int tool);
    // Lines the objects of the selected bands up end to end, the first band's row the pattern.
    void ArrangeBandRows();
    // The prepared-page toolbar's navigation: first, prior, next, last and the page number typed.
    void PreparedPageCommand(TKXDesignerCommand command);
    void GoToPreparedPage(int index);
    // An arrow key: moves, resizes or selects the nearest object; false with nothing selected.
    bool ArrowKey(int key, Qt::KeyboardModifiers shift);

    // --- formatting ---
    // The text and border toolbars' command for the control with formatting tag `tag`.
    void FormatCommand(int tag);
    void FitToGrid();
    // 0 nothing selected, 1 one band, 2 one memo, 4 one other object, 8 several.
    int SelectionKind() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class TKXDesignerToolbar;
    friend class TKXDesignerFiles;
    // Re-entrancy: selection updates and formatting; inspector refresh; undo recording.
    bool FUpdating = true;
    bool FInspectorSuppressed = false;
    // A band whose Height the inspector changes, and its bottom before the change.
    TKXView* FGrowingBand = nullptr;
    int FGrowingBandBottom = 0;
    bool FRecordingUndo = false;
    bool FShown = false;
    bool FSettingsWritten = false;
    int FDialogZoom = -1;

    void BuildWorkArea();
    void BuildDocks();
    void BuildMenus();
    void BuildToolbars();
    void BuildStatusBar();
    void FormShow();
    bool FormCloseQuery();
    void TabChanged(int tab);
    void PaintPositionBox(class QPainter& painter);
    void PlacePositionBox();
    void RefreshInspector();
    void CreateInspector();
    void BuildToolbarMenu();
    void SyncToolbarChecks(QMenu* menu);
    void ToggleToolWindow(int tag);
    QWidget* ToolWindowOfTag(int tag) const;
    void SelectionToToolbars();
    bool AddStep(TKXUndoBuffer& buffer, uint8_t kind, const std::vector<TKXView*>& objects);
    void Replay(TKXUndoBuffer& source, TKXUndoBuffer& target);
    std::vector<TKXView*> ObjectsOfIds(const std::vector<int>& ids) const;
    std::vector<TKXUndoPage> TakeSubReportPages(const std::vector<int>& ids);
    void RestoreSubReportPages(const std::vector<TKXUndoPage>& pages);
    void ShowPageAgain(int index);
    bool LiesBelow(const TKXView& view, int bottom) const;
    void PushDownBelow(TKXView& band, int oldBottom);
    void LoadNewPageIfEmpty();
    void ClearUndo();
    void FontDialog();
    void ObjectDialog(TKXDesignerCommand command);
    TKXView* LastSelected() const;
    void InspectorBeforeModify(const AnsiString& propName);
    void InspectorAfterModify(const AnsiString& propName);
    void InspectorSelectObject(const AnsiString& name);
    // Commands of the Edit menu and the toolbars on the page tabs, with their restrictions.
    void PageCommand(TKXDesignerCommand command, int tag);
    void ClipboardCommand(TKXDesignerCommand command);
    void SelectAllObjects();
    void ZoomCommand();
    void AddPage();
    void AddDialog();
    void DeletePage();
    void ChangeZOrder(bool toFront);
    void LockObjects();
    void ClearContents();
    void FrameDialog();
    void HighlightDialog();
    void FindReplaceObjects();
    void InsertText(bool expression);
    void PreviewReport(bool print);
    void ObjectMenuOpening();
    QPointer<QWidget> FFindReplaceForm;
    void FormatMemo(class TKXCustomMemoView& memo, int tag);
    void FormatFrames(TKXView& view, int tag);
};

// Makes the band designer the designer of band reports and sets the last-used formatting to
// its start values; the library calls it when it loads.
void KXRegisterBandDesigner();
