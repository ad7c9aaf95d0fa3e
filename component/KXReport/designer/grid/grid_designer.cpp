/*
 * Runs the report designer's main window, which shows one page at a time as a grid or a dialog
 * work area, or else the script editor, and keeps toolbars, inspector and status bar in step.
 * SetCurPage changes the page: UnbindGrid strips the old grid of its hooks, then BindGrid ties the
 * new page's grid to this window. A click reaches GridClick, which flags the objects under the
 * selection, and SelectionChanged then refreshes the controls. Busy stops selection work from
 * re-entering itself, and InspectorLocked does the same for the inspector. Undo steps are taken
 * while the old state still stands, so AddUndoAction comes before the edit it covers.
 */
#include "designer/grid/grid_designer.h"

#include "core/base/application.h"
#include "core/base/font_sizes.h"
#include "core/base/resource_manager.h"
#include "core/base/units.h"
#include "core/objects/memo_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "designer/contract/dialog_design_form.h"
#include "designer/contract/load_damage_notice.h"
#include "designer/controls/font_combo.h"
#include "designer/controls/tab_control.h"
#include "designer/dialogs/calc_memo_editor.h"
#include "designer/dialogs/display_format_editor.h"
#include "designer/dialogs/picture_editor.h"
#include "designer/editors/editor_registration.h"
#include "designer/editors/memo_editor.h"
#include "designer/grid/owner_cells.h"
#include "designer/insp/insp_form.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/insert_fields.h"
#include "designer/workarea/palette.h"
#include "designer/workarea/work_space.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/controls/dialog_support.h"
#include "output/controls/popup_window.h"
#include "output/controls/toolbar_controls.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <tuple>

KX_DEFINE_CLASS(TKXGridReportDesigner, TComponent, nullptr, nullptr)
KX_DEFINE_CLASS(TKXGridReportDesignerForm, TKXCustomDesignerForm, nullptr,
                &CreateInstance<TKXGridReportDesignerForm>)

TKXUnitType KXGridDesignerUnits = kxutScreenPixels;
// Points to the component constructed last and owns nothing. It is null until one is made and
// after that one is destroyed, so readers test it first; without a component there are no
// restrictions and pictures are drawn.
TKXGridReportDesigner* KXGridReportDesignerComponent = nullptr;

namespace {

// Resource texts are bytes in code page 936, while Qt widgets take Unicode, so texts meant for a
// widget pass through this conversion.
QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

// The static lives inside the function, so it is set up at the first call, whatever the order of
// start-up. Handing out the pointer by reference lets KXFreeLibraryGridDesigner empty it, after
// which KXLibraryGridDesigner can make a new component.
std::unique_ptr<TKXGridReportDesigner>& LibraryDesigner() {
    static std::unique_ptr<TKXGridReportDesigner> designer;
    return designer;
}

// Answers null for a null view as well as for an object that is no band, so the result of
// GetRowBandView can be passed in untested.
TKXCustomBandView* AsBand(TKXView* view) {
    return dynamic_cast<TKXCustomBandView*>(view);
}

} // namespace

// --- the component ----------------------------------------------------------------------------

TKXGridReportDesigner::TKXGridReportDesigner(TComponent* AOwner) : TComponent(AOwner) {
    // The newest component takes over: windows ask it for restrictions and events from now on,
    // even if an older one still exists.
    KXGridReportDesignerComponent = this;
}

TKXGridReportDesigner::~TKXGridReportDesigner() {
    // A newer component may have taken the global pointer meanwhile. The comparison keeps the end
    // of an older one from cutting off its successor.
    if (KXGridReportDesignerComponent == this) KXGridReportDesignerComponent = nullptr;
}

void TKXGridReportDesigner::SetOpenFileCount(int value) {
    // A count outside 0 to 9 is dropped without an error and the earlier value stays: setting 10
    // while 4 is stored leaves 4.
    if (value >= 0 && value <= 9) FOpenFileCount = value;
}

void KXRegisterGridDesigner() {
    // The memo editor and the field and expression dialogs this window opens.
    KXRegisterDesignerEditors();
    // Registration starts from no component and from pixel units, so restrictions set through an
    // earlier component no longer apply until a new one is constructed.
    KXGridReportDesignerComponent = nullptr;
    KXGridDesignerUnits = kxutScreenPixels;
    KXGridDesignerClass = &TKXGridReportDesignerForm::StaticClassInfo();
}

// Making the component here also sets KXGridReportDesignerComponent through its constructor, so
// the first call changes which component open windows consult. Later calls return the same object
// until KXFreeLibraryGridDesigner destroys it, and references kept from before that are then
// dangling.
TKXGridReportDesigner& KXLibraryGridDesigner() {
    auto& designer = LibraryDesigner();
    if (!designer) {
        designer = std::make_unique<TKXGridReportDesigner>();
        designer->SetName("KXGridReportDesigner1");
    }
    return *designer;
}

void KXFreeLibraryGridDesigner() {
    LibraryDesigner().reset();
}

// --- the window ---------------------------------------------------------------------------------

TKXGridReportDesignerForm::TKXGridReportDesignerForm(QWidget* parent) : TKXCustomDesignerForm(parent) {
    setObjectName("KXGridReportDesignerForm");
    setWindowTitle(cp936::ToUnicode(KXLoadText(48377)));
    resize(594, 407);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    const int widths[3] = {75, 230, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[size_t(i)] = new QLabel(StatusBar1);
        StatusPanels[size_t(i)]->setMinimumWidth(widths[i]);
        StatusBar1->addWidget(StatusPanels[size_t(i)], i == 1 ? 1 : 0);
    }
    setStatusBar(StatusBar1);
    // Page tabs over the panel that receives the grid of the current grid page.
    auto* tabs = new QWidget(this);
    auto* layout = new QVBoxLayout(tabs);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PageTabs->setParent(tabs);
    PageTabs->AddTab("Page1");
    layout->addWidget(PageTabs);
    PagePanel = new QWidget(tabs);
    PagePanel->setObjectName("Panel2");
    auto* panelLayout = new QVBoxLayout(PagePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PagePanel, 1);
    ScriptEditor->setParent(tabs);
    layout->addWidget(ScriptEditor, 1);
    ScriptEditor->hide();
    // The object palette stands left of the pages; it shows only while a dialog page is current.
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* palette = new TKXToolbarComponent(this);
    palette->setObjectName("ToolbarComponent");
    palette->setFixedWidth(30);
    palette->hide();
    palette->setEnabled(false);
    row->addWidget(palette);
    row->addWidget(tabs, 1);
    setCentralWidget(central);
    // Connected after the first tab was added, because a tab bar reports a change of its current
    // tab when it receives its first one, and TabChange would then run before the toolbars and
    // menus below are built.
    connect(PageTabs, &QTabBar::currentChanged, this,
            KXGuarded([this] { TabChange(PageTabs->currentIndex()); }));
    Docks = {new TKXDock(this, Qt::TopToolBarArea, "GridReport_Dock971"),
             new TKXDock(this, Qt::LeftToolBarArea, "GridReport_Dock972"),
             new TKXDock(this, Qt::RightToolBarArea, "GridReport_Dock973"),
             new TKXDock(this, Qt::BottomToolBarArea, "GridReport_Dock974")};
    BuildMainMenu();
    BuildContextMenus();
    BuildToolbars();
    BuildCellTypeItems();
    Localize();
    InstallHandlers();
    InstallFileHandlers();
}

TKXGridReportDesignerForm::~TKXGridReportDesignerForm() {
    CallGuarded([this] { SaveSettings(); });
    ClearUndo();
    ClearRedo();
    // A bound grid is a child widget of PagePanel, and Qt deletes children together with their
    // parent. UnbindGrid takes the grid out first, so that the page's grid outlives the window; in
    // the two preview modes the pointer is merely dropped.
    if (EditPreparedMode || DesignFromPreviewMode)
        FGrid = nullptr;
    else
        UnbindGrid();
}

// Answers null for a name that was not built. SelectionChanged uses the results for the frame,
// font and alignment actions without a test, so these names have to stay in the map.
QAction* TKXGridReportDesignerForm::Action(const std::string& name) const {
    const auto found = Actions.find(name);
    return found == Actions.end() ? nullptr : found->second;
}

// A handler name that is unknown or has an empty function is ignored, so a menu item without a
// handler does nothing when it is chosen.
void TKXGridReportDesignerForm::Dispatch(const std::string& handler, QObject* sender) {
    const auto found = Handlers.find(handler);
    if (found != Handlers.end() && found->second) found->second(sender);
}

// The cast gives null both when no page is current and when the current one is a dialog page,
// which makes this the test for a grid page used throughout the window.
TKXGridReportPage* TKXGridReportDesignerForm::GridPage() const {
    return dynamic_cast<TKXGridReportPage*>(Page);
}

// Tab 0 is the script and page p stands at tab p + 1: page 0 is tab 1. TabChange subtracts the 1
// and SetCurPage adds it again.
bool TKXGridReportDesignerForm::OnScriptTab() const {
    return PageTabs->currentIndex() == 0;
}

bool TKXGridReportDesignerForm::OnGridPage() const {
    return !OnScriptTab() && GridPage() != nullptr;
}

// --- showing and closing ---

void TKXGridReportDesignerForm::showEvent(QShowEvent* event) {
    TKXCustomDesignerForm::showEvent(event);
    // Qt sends a show event again when a hidden window is shown once more. The exchange answers
    // the old flag and sets it in one step, so the event filter and FormShow are set up a single
    // time.
    if (std::exchange(FShownOnce, true)) return;
    qApp->installEventFilter(this);
    CallGuarded([this] { FormShow(); });
    // The inspector shows once the window's docks are laid out.
    QTimer::singleShot(0, this, [this] { CallGuarded([this] { RefreshInspector(); }); });
    // The hook is meant for a modal window and is skipped for others. The zero timer runs it from
    // the event loop, once this show event has returned and after the inspector refresh queued
    // before it.
    if (windowModality() == Qt::NonModal || !OnShownHook) return;
    QTimer::singleShot(0, this, [this] { CallGuarded([this] { OnShownHook(*this); }); });
}

void TKXGridReportDesignerForm::FormShow() {
    SetShowGrid(true);
    SetGridSize(4);
    // RefreshInspector returns at once while this is set, so putting up the first page does not
    // fill the inspector from a half-built window.
    InspectorLocked = true;
    CreateInspector();
    ClearUndo();
    ClearRedo();
    auto* report = static_cast<TKXReport*>(Report);
    if (report && report->Pages().Count() == 0) {
        // A layout that its caller already named (the host's row of a new layout) keeps the
        // name: the caption and previews take it from the start.
        const AnsiString title = report->ReportInfo.Title;
        // The title is put back after NewReport. A TKXGridReport then gets a grid page, so that
        // SetCurPage(0) below has a page to show.
        report->NewReport();
        report->ReportInfo.Title = title;
        if (auto* grid = dynamic_cast<TKXGridReport*>(report)) grid->AddGridPage()->CreateUniqueName(false);
    }
    // The snapshot that CloseQuery restores when the user answers No. It is taken after the
    // default page was added, so a new layout goes back to one empty page and not to none.
    FOpenedLayout = report ? report->SaveLayout() : nullptr;
    SetCurPage(0);
    SetFileName(report ? report->FileName : AnsiString());
    if (report) SetScriptText();
    RefreshRowBandTitles();
    UpdateControls();
    // Cleared after the page and the script are in place, so that what the setup itself did to the
    // report does not count as an edit and closing at once asks nothing.
    SetModified(false);
    InspectorLocked = Busy = false;
    RefreshStatus();
    FillBandCombo();
    GridClick();
    InspectorLocked = false;
    RefreshInspector();
    AssignObjectIds();
    LoadSettings();
    BuildToolbarMenu();
    if (Inspector) {
        Inspector->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(Inspector, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { ToolbarMenu->exec(Inspector->mapToGlobal(at)); });
    }
    if (KXGridReportDesignerComponent && KXGridReportDesignerComponent->OnShow)
        KXGridReportDesignerComponent->OnShow(this);
    NoticeLoadDamage();
}

void TKXGridReportDesignerForm::closeEvent(QCloseEvent* event) {
    // Starts as refused, so that a CloseQuery that breaks off before it answers leaves the window
    // open with its unsaved work.
    bool allowed = false;
    CallGuarded([&] { allowed = CloseQuery(); });
    if (!allowed) {
        // Exit set the result before asking; a window that stays open has none yet.
        SetModalResult(mrNone);
        return event->ignore();
    }
    CallGuarded([this] { SaveSettings(); });
    if (KXGridReportDesignerComponent && KXGridReportDesignerComponent->OnClose)
        KXGridReportDesignerComponent->OnClose(this);
    TKXCustomDesignerForm::closeEvent(event);
}

// Unsaved changes: Yes saves them (from the preview it keeps them in the report), No takes the
// report back to the state it was opened or last saved in, Cancel stays.
bool TKXGridReportDesignerForm::CloseQuery() {
    // A text still in the cell's in-place editor is part of the layout being closed.
    CloseCellEditor();
    // Tested after the in-place editor was closed: text going into the cell sets the flag through
    // OnCellTextHook, and an earlier test would let the window close without asking about it.
    if (!GetModified()) return true;
    // The script editor holds its own copy of the text, which has to be in the report before
    // SaveReport writes it. A read-only editor has nothing to hand over.
    if (!ScriptEditor->isReadOnly()) StoreScript();
    const bool preview = EditPreparedMode || DesignFromPreviewMode;
    QString text = Text(47306);
    if (preview)
        text += "?";
    else
        text += " " + Text(47336) + " " + cp936::ToUnicode(ExtractFileName(FileName)) + "?";
    const TModalResult answer = KXMessageBox(this, text, Text(47006), QMessageBox::Question,
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == mrYes) {
        if (preview) {
            SetModified(false);
            // The flag is written directly because SetModified(true) would do more: enable Save
            // again outside prepared mode and set DesignChanged. The opener still finds the report
            // changed.
            static_cast<TKXReport*>(Report)->Modified = true;
        } else {
            // A save that fails or is called off keeps the window open. After a successful one the
            // flag is raised again, so that whoever opened the window learns that the layout is no
            // longer the one it passed in.
            if (!SaveReport()) return false;
            SetModified(true);
        }
        SetModalResult(mrOk);
        return true;
    }
    if (answer == mrNo) {
        if (!preview && FOpenedLayout && Report) {
            // RestoreLayout rebuilds the report from the snapshot, so neither the bound grid nor
            // the current page may be held across the call; UnbindGrid also frees the grid of
            // hooks that lead back to this window.
            UnbindGrid();
            Page = nullptr;
            static_cast<TKXReport*>(Report)->RestoreLayout(*FOpenedLayout);
        }
        SetModalResult(mrCancel);
        return true;
    }
    return false;
}

// --- the designer contract ---

// The report keeps the flags, so that whoever opened the window finds the report changed.
bool TKXGridReportDesignerForm::GetModified() const {
    const auto* report = static_cast<const TKXReport*>(Report);
    return report && report->Modified;
}

void TKXGridReportDesignerForm::SetModified(bool value) {
    auto* report = static_cast<TKXReport*>(Report);
    // Repeated calls with the same value end here, which makes it cheap to call after each edit.
    // DesignChanged is set on the step from unmodified to modified and is not taken back when the
    // flag is cleared.
    if (!report || report->Modified == value) return;
    report->Modified = value;
    if (value && !EditPreparedMode) report->DesignChanged = true;
    const bool canSave = value && !EditPreparedMode;
    if (QAction* save = Action("Save"))
        save->setEnabled(canSave && !(GetDesignerRestrictions() & (1 << kxdrDontSaveReport)));
}

// The zoom asked for is ignored; a grid page is shown at 100 percent.
void TKXGridReportDesignerForm::SetZoom(int) {
    Zoom = 100;
}

// Restrictions are kept in the component, not in the window, so windows that are open together
// share them. Without a component the answer is 0, no restriction, and the setter below drops its
// value.
TKXDesignerRestrictions TKXGridReportDesignerForm::GetDesignerRestrictions() const {
    return KXGridReportDesignerComponent ? KXGridReportDesignerComponent->DesignerRestrictions : 0;
}

void TKXGridReportDesignerForm::SetDesignerRestrictions(TKXDesignerRestrictions value) {
    if (KXGridReportDesignerComponent) KXGridReportDesignerComponent->DesignerRestrictions = value;
}

// The undo step records the selected objects as they are now, so this has to run before the first
// property is written, with the selection already final.
void TKXGridReportDesignerForm::BeforeChange() {
    AddUndoAction(kxguSelection);
    SetModified(true);
}

void TKXGridReportDesignerForm::AfterChange() {
    if (DialogForm()) RedrawWorkSpace();
    SelectionChanged(true);
}

// Notes where flags were set, so that SelectedObjects can look at these areas instead of the whole
// grid. Code that sets Selected on a cell's object should mark its area too, or the object may not
// be found.
void TKXGridReportDesignerForm::MarkSelected(const TKXGridRect& area) {
    FMarkedCells.push_back(area);
}

// Called when the noted areas no longer match the grid, as after a page change or a paste of a
// page. SelectedObjects then scans the page in full until UnselectAll starts a new set of marks.
void TKXGridReportDesignerForm::MarkedCellsMoved() {
    FMarkedMoved = true;
    FMarkedCells.clear();
}

std::vector<TKXView*> TKXGridReportDesignerForm::SelectedObjects() {
    std::vector<TKXView*> selected;
    if (!Page) return selected;
    // The slow way: with no grid, or with marks that no longer fit, the flags of the page's
    // objects are read one by one.
    if (!GridPage() || !FGrid || FMarkedMoved) {
        if (std::vector<TKXView*>* objects = PageObjects())
            std::copy_if(objects->begin(), objects->end(), std::back_inserter(selected),
                         [](TKXView* view) { return view->Selected; });
        return selected;
    }
    TKXGridReportPage& page = *GridPage();
    for (int i = 0; i < page.Count(); ++i)
        if (page.Objects(i)->Selected) selected.push_back(page.Objects(i));
    // The cells marked and the grid's selection, each object once, in the grid's order.
    struct Found {
        int Row, Col;
        TKXView* View;
    };
    std::vector<Found> cells;
    const TKXGridRect whole = KXWholeGrid(*FGrid);
    const auto collect = [&](const TKXGridRect& area) {
        // A marked area can reach past the grid if the grid has shrunk since. With a last column
        // of 9, an area from 7 to 12 is cut to 7 to 9, and one from 11 to 12 turns into Left 11,
        // Right 9 and is skipped.
        const TKXGridRect clipped{std::max(area.Left, whole.Left), std::max(area.Top, whole.Top),
                                  std::min(area.Right, whole.Right), std::min(area.Bottom, whole.Bottom)};
        if (clipped.Left > clipped.Right || clipped.Top > clipped.Bottom) return;
        KXForEachOwnerCell(*FGrid, clipped, [&cells](int, int, TKXCellInfo& cell) {
            // The start row and column of a merged range are noted, not the cell visited, so that
            // two areas touching the same range give equal entries.
            if (cell.View() && cell.View()->Selected) cells.push_back({cell.StartRow, cell.StartCol, cell.View()});
        });
    };
    for (const TKXGridRect& area : FMarkedCells)
        collect(area);
    collect(FGrid->GetSelection());
    // Sorting by row, then column, brings equal entries together for the loop below, which drops
    // repeats: two cells both marked and in the grid's selection give four entries and two
    // objects. The order also decides LastSelectedObject, which takes the lowest, rightmost cell;
    // bands come before cells.
    std::sort(cells.begin(), cells.end(), [](const Found& a, const Found& b) {
        return std::tie(a.Row, a.Col) < std::tie(b.Row, b.Col);
    });
    for (size_t i = 0; i < cells.size(); ++i)
        if (i == 0 || cells[i].View != cells[i - 1].View) selected.push_back(cells[i].View);
    return selected;
}

TKXView* TKXGridReportDesignerForm::LastSelectedObject() {
    const std::vector<TKXView*> selected = SelectedObjects();
    return selected.empty() ? nullptr : selected.back();
}

// The objects' own editors come here (a memo's or a picture's ShowEditor asks the designer), so
// these open the dialogs themselves.
void TKXGridReportDesignerForm::ShowMemoEditor(TKXView* view) {
    // Without a view the last selected object is edited. The cast guards against a memo editor of
    // another class having been registered, in which case nothing opens.
    if (!view) view = LastSelectedObject();
    auto* editor = dynamic_cast<TKXEditorForm*>(MemoEditorForm());
    if (!view || !editor) return;
    if (editor->ShowEditor(view) == mrOk) RefreshAfterCellChange();
}

// The picture dialog records its own undo step before it changes the picture.
void TKXGridReportDesignerForm::ShowPictureEditor(TKXView* view) {
    if (view && TKXPictureEditorForm(this).ShowEditor(view) == mrOk) AfterChange();
}

void TKXGridReportDesignerForm::ShowFormatEditor() {
    TKXView* view = LastSelectedObject();
    if (!dynamic_cast<TKXCustomMemoView*>(view)) return;
    if (TKXDisplayFormatForm(this).ShowEditor(view) == mrOk) RefreshAfterCellChange();
}

void TKXGridReportDesignerForm::ShowCalcMemoEditor() {
    if (TKXView* view = LastSelectedObject(); view && TKXCalcMemoEditorForm(this).ShowEditor(view) == mrOk)
        RefreshAfterCellChange();
}

// The font dialog for the selected memos.
void TKXGridReportDesignerForm::ShowFontEditor() {
    const std::vector<TKXView*> selected = SelectedObjects();
    // The last selected object supplies the font the dialog starts with, so nothing opens unless
    // it is a memo. Other selected objects may be of different kinds; the loop below passes over
    // them.
    auto* last = selected.empty() ? nullptr : dynamic_cast<TKXCustomMemoView*>(selected.back());
    if (!last) return;
    QFontDialog dialog(this);
    QFont font(cp936::ToUnicode(last->Font().Name()));
    // A font height can be negative, which means character height, and QFont accepts no size below
    // 1: a height of -13 becomes 13 and a height of 0 becomes 1.
    font.setPixelSize(std::max(1, std::abs(last->Font().Height())));
    dialog.setCurrentFont(font);
    if (ShowModalDialog(dialog) != mrOk) return;
    // Recorded once the dialog was accepted, so that Cancel leaves no empty undo step and no
    // modified flag.
    BeforeChange();
    const QFont chosen = dialog.currentFont();
    for (TKXView* view : selected) {
        auto* memo = dynamic_cast<TKXCustomMemoView*>(view);
        if (!memo) continue;
        // Starts from a copy of the memo's own font, so that what is not set below, such as its
        // color, stays different from memo to memo.
        TFont value;
        value.Assign(&memo->Font());
        value.SetName(cp936::FromUnicode(chosen.family()));
        if (chosen.pixelSize() > 0) value.SetHeight(-chosen.pixelSize());
        memo->SetFont(value);
    }
    AfterChange();
}

// Bands first, then every owner cell's object, each merged range once.
std::vector<TKXView*>* TKXGridReportDesignerForm::PageObjects() {
    if (!Page) return nullptr;
    if (!GridPage()) return TKXCustomDesignerForm::PageObjects();
    TKXGridReportPage& page = *GridPage();
    // The list is a member that is refilled on each call for a grid page. A caller must not keep
    // the returned pointer across another call, or across an edit that frees objects.
    FPageObjects.clear();
    for (int i = 0; i < page.Count(); ++i)
        FPageObjects.push_back(page.Objects(i));
    KXForEachOwnerCell(page.Grid(), KXWholeGrid(page.Grid()), [this](int, int, TKXCellInfo& cell) {
        if (cell.View()) FPageObjects.push_back(cell.View());
    });
    return &FPageObjects;
}

void TKXGridReportDesignerForm::RefreshStatus() {
    if (!OnScriptTab()) {
        StatusPanels[0]->clear();
        if (!InspectorLocked) RefreshInspector();
        return;
    }
    int line = 0, column = 0;
    // The editor counts lines and columns from 0 and the user from 1, so the start of the script
    // is shown as 1 and 1.
    ScriptEditor->getCursorPosition(&line, &column);
    StatusPanels[0]->setText(Text(45578) + QString::number(line + 1) + "  " + Text(45579) +
                             QString::number(column + 1));
}

void TKXGridReportDesignerForm::UnselectAll() {
    SelNum = 0;
    // SelectedObjects finds the flagged cells through the marks, so the flags are cleared before
    // the marks are. Swapping the two would leave objects flagged that nothing points to any
    // longer.
    for (TKXView* view : SelectedObjects())
        view->Selected = false;
    FMarkedCells.clear();
    // With a grid bound nothing is selected now, so empty marks are exact and the quick search may
    // be used. Without one there are no cell areas to search and the full scan stays in force.
    FMarkedMoved = !GridPage() || !FGrid;
}

void TKXGridReportDesignerForm::ResetSelection() {
    UnselectAll();
    SelNum = 0;
    UpdateControls();
    RefreshStatus();
}

void TKXGridReportDesignerForm::UpdatePageTabs() {
    auto* report = static_cast<TKXReport*>(Report);
    if (!report) return;
    const int pages = report->Pages().Count();
    // Removing and adding tabs changes the current tab, and the signal would run TabChange and
    // with it SetCurPage in the middle of the rebuild.
    const QSignalBlocker block(PageTabs);
    // With an unchanged number of tabs just the captions are renewed, which keeps the current tab.
    // After a rebuild the current tab is arbitrary, and SetCurPage sets it again.
    if (PageTabs->count() == pages + 1) {
        for (int i = 0; i < pages; ++i)
            PageTabs->SetTabText(i + 1, cp936::ToUnicode(report->Pages().Pages(i)->Name()));
        return;
    }
    while (PageTabs->count() > 0)
        PageTabs->removeTab(0);
    PageTabs->AddTab(Text(45253));
    for (int i = 0; i < pages; ++i)
        PageTabs->AddTab(cp936::ToUnicode(report->Pages().Pages(i)->Name()));
}

void TKXGridReportDesignerForm::SetCurPage(int index) {
    auto* report = static_cast<TKXReport*>(Report);
    if (!report) return;
    // The marks belong to the grid of the page being left. Dropping them also makes ResetSelection
    // at the end scan the new page in full, which clears flags left from its last visit.
    MarkedCellsMoved();
    ScriptEditor->hide();
    PlacePage(index);
    if (Page && Page->Name().empty()) Page->CreateUniqueName(false);
    report->SetCurrentPage(Page);
    const bool dialogPage = DialogForm() != nullptr;
    if (ToolbarComponent) {
        if (dialogPage) ToolbarComponent->RebuildForPage();
        ToolbarComponent->setVisible(dialogPage);
        ToolbarComponent->setEnabled(dialogPage);
    }
    if (!GridPage()) {
        UnbindGrid();
        if (!WorkSpace) {
            // The work area lives in the dialog page's window, which placing the page made.
            auto* area = new TKXWorkSpace(this);
            WorkSpace = area;
            if (DialogForm()) WorkSpace->setParent(DialogForm());
            if (ToolbarComponent) KXConnectPalette(*ToolbarComponent, *area);
            // The first PlacePage ran when there was no work area yet; the second call places the
            // page with the new one present.
            PlacePage(index);
        }
        if (auto* area = dynamic_cast<TKXWorkSpace*>(WorkSpace)) {
            area->ResetState();
            area->SetPageSize();
        }
    } else {
        // The dialog pages' work area, put back into the page panel when a dialog page was
        // left, stays hidden under a grid page, also while the grid is taken away.
        if (WorkSpace) WorkSpace->hide();
    }
    // A page whose grid is already bound keeps its hooks. Otherwise the old grid is released
    // first, because BindGrid overwrites FGrid and the old one could then no longer be found to be
    // unhooked.
    if (GridPage() && (!FGrid || FGrid != &GridPage()->Grid())) {
        UnbindGrid();
        BindGrid(GridPage()->Grid());
        GridPage()->Grid().CreateViewsName();
        FGrid->setFocus();
        GridClick();
    }
    UpdatePageTabs();
    {
        // Selecting the tab would otherwise call TabChange, which calls SetCurPage again.
        const QSignalBlocker block(PageTabs);
        PageTabs->setCurrentIndex(CurPage + 1);
    }
    ResetSelection();
}

void TKXGridReportDesignerForm::TabChange(int tab) {
    if (tab > 0) {
        ScriptEditor->hide();
        PagePanel->show();
        SetCurPage(tab - 1);
        if (FGrid) FGrid->setFocus();
        return;
    }
    // On the script tab the page stays current and its grid stays bound, both merely hidden. Code
    // that must not act on the hidden grid asks OnGridPage, which is false here.
    if (DialogForm()) DialogForm()->hide();
    PagePanel->hide();
    ScriptEditor->show();
    ScriptEditor->setFocus();
    UpdateControls();
}

void TKXGridReportDesignerForm::DropPageTab(int tab) {
    TKXCustomDesignerForm::DropPageTab(tab);
    UpdatePageTabs();
}

// --- the grid ---

void TKXGridReportDesignerForm::BindGrid(TKXGridEx& grid) {
    // Each hook set below captures this window, so UnbindGrid has to clear it again. A hook added
    // here needs its counterpart there, or the grid would call into a window that is gone.
    FGrid = &grid;
    MarkedCellsMoved();
    grid.setParent(PagePanel);
    PagePanel->layout()->addWidget(&grid);
    grid.SetBorderStyle(bsSingle);
    // Column 0 shows the band titles that RefreshRowBandTitles writes; outside the Chinese user
    // interface it is given more room.
    grid.SetColWidth(0, KXChineseUI() ? 80 : 120);
    grid.AutoName = GridPage()->AutoCreateName;
    grid.DropDownCol = grid.DropDownRow = -1;
    grid.DrawViews = KXGridReportDesignerComponent ? KXGridReportDesignerComponent->DrawPicture : true;
    grid.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!FGrid || FGrid->ColHeaderRightClicked()) return; // no menu on column headers
        CallGuarded([this] { SelectionMenuPopup(); });
        SelectionMenu->exec(FGrid->mapToGlobal(at));
    });
    grid.OnDblClick = [this](TKXGridEx&) { EditCurrentCell(); };
    grid.OnClick = [this](TKXGridEx&) { GridClick(); };
    grid.OnRowHeaderClick = [this](TKXGridEx&, int, int) { GridRowHeaderClick(); };
    // Goes through the handler table, so that a double click on a row header runs the same code as
    // the command of that name.
    grid.OnRowHeaderDblClick = [this](TKXGridEx&) { Dispatch("EditRowBand"); };
    grid.OnKeyDown = [this](TKXGridEx&, int& key, Qt::KeyboardModifiers shift) { GridKeyDown(key, shift); };
    // Runs as the user begins to drag a border, while the old column widths and row heights can
    // still be recorded.
    grid.OnBeginSizingHook = [this](TKXGridEx&) { AddUndoAction(kxguSizes); };
    grid.OnCellTextHook = [this](TKXGridEx&, TKXCellInfo& cell) {
        // The step records the selected objects, the cell typed into among them. An arrow that
        // ends the typing has moved the grid's selection on before the text goes in: the cell
        // typed into is then selected with it.
        if (cell.View() && !cell.View()->Selected) SelectGridCells();
        if (cell.View() && !cell.View()->Selected) {
            cell.View()->Selected = true;
            ++SelNum;
        }
        SetModified(true);
        AddUndoAction(kxguSelection);
    };
    // The toolbar's cell box shows what the editor put in, so that typing there goes on from it.
    grid.OnCellTextSet = [this](TKXGridEx&, TKXCellInfo&) { ShowSelectionInfo(); };
    BindFieldHooks(grid);
    grid.show();
    RefreshRowBandTitles();
}

void TKXGridReportDesignerForm::CloseCellEditor() {
    if (!FGrid) return;
    // Looked up before HideEditor, since hiding the editor takes the focus away from it. Focus on
    // a child of the grid means that a cell was being typed into.
    const QWidget* focus = QApplication::focusWidget();
    const bool typing = focus && focus != FGrid && FGrid->isAncestorOf(focus);
    FGrid->HideEditor();
    // The focus goes back to the grid just when its editor had it; a close asked for from a
    // toolbar box leaves the focus where it is.
    if (typing && FGrid->isVisible()) FGrid->setFocus();
}

void TKXGridReportDesignerForm::UnbindGrid() {
    CloseFieldList();
    if (!FGrid) return;
    // FGrid is null before the teardown starts, so events that hiding and reparenting set off find
    // no grid in the handlers that test for one.
    TKXGridEx& grid = *std::exchange(FGrid, nullptr);
    MarkedCellsMoved();
    grid.DrawViews = false;
    disconnect(&grid, &QWidget::customContextMenuRequested, this, nullptr);
    grid.setContextMenuPolicy(Qt::DefaultContextMenu);
    grid.hide();
    // Takes the grid out of PagePanel, which would otherwise delete it along with the window
    // although it belongs to the page.
    grid.setParent(nullptr);
    grid.OnDblClick = grid.OnClick = grid.OnRowHeaderDblClick = nullptr;
    grid.OnRowHeaderClick = nullptr;
    grid.OnKeyDown = nullptr;
    grid.OnBeginSizingHook = nullptr;
    grid.OnCellTextHook = grid.OnCellTextSet = nullptr;
    grid.OnMouseOverCellHook = nullptr;
    grid.OnMouseDownHook = nullptr;
    grid.OnDragOver = nullptr;
    grid.OnDragDrop = nullptr;
    grid.AutoName = true;
}

void TKXGridReportDesignerForm::RefreshRowBandTitles() {
    if (!FGrid || !GridPage()) return;
    // Row 0 holds the column headers, so bands start at row 1. A row without a band gets an empty
    // text, which wipes the title of a band that was removed or moved.
    for (int row = 1; row < FGrid->RowCount(); ++row) {
        auto* band = AsBand(GridPage()->GetRowBandView(row));
        FGrid->Cells(0, row)->SetText(band ? band->BandTypeText() : AnsiString());
    }
    FGrid->viewport()->update();
}

AnsiString TKXGridReportDesignerForm::BandTitle(TKXView& band) {
    auto* custom = AsBand(&band);
    // The band list is filled with this text and searched for it, so both sides have to build it
    // here: a band named Band3 gives its type text followed by (Band3).
    return (custom ? custom->BandTypeText() : AnsiString()) + "(" + band.Name() + ")";
}

void TKXGridReportDesignerForm::FillBandCombo() {
    const QSignalBlocker block(BandCombo);
    BandCombo->clear();
    // The blank entry at index 0 stands for a row without a band. It is also what std::max(0,
    // findText(...)) falls back to when a title is not in the list and the search answers -1.
    BandCombo->addItem(QString());
    if (!GridPage()) return;
    for (int i = 0; i < GridPage()->Count(); ++i)
        if (AsBand(GridPage()->Objects(i)))
            BandCombo->addItem(cp936::ToUnicode(BandTitle(*GridPage()->Objects(i))));
}

void TKXGridReportDesignerForm::GridClick() {
    if (Busy || !FGrid || FGrid->GetCol() == 0 || FGrid->GetRow() == 0) return;
    Busy = true;
    struct Done {
        TKXGridReportDesignerForm& Form;
        // Busy is cleared first, because SelectionChanged returns at once while it is set. The
        // call is guarded since an exception must not leave a destructor.
        ~Done() {
            Form.Busy = false;
            CallGuarded([this] { Form.SelectionChanged(true); });
        }
    };
    TKXView* band = GridPage()->GetRowBandView(FGrid->GetRow());
    {
        const QSignalBlocker block(BandCombo);
        BandCombo->setCurrentIndex(band ? std::max(0, BandCombo->findText(cp936::ToUnicode(BandTitle(*band))))
                                        : 0);
    }
    // Remembers the data set of the band last clicked. A band whose DataSetIsCount is set is left
    // out, and the earlier name stays.
    if (auto* data = AsBand(band); data && data->IsDataBand() && !data->DataSetIsCount)
        KXLastDataSet = data->DataSetName();
    if (FGrid->FixedCellClicked()) {
        // Done is not constructed yet at this point, so the flag is cleared by hand;
        // SelectObjectByName ends in SelectionChanged, which would do nothing while Busy is set.
        Busy = false;
        if (band) SelectObjectByName(band->Name());
        return;
    }
    // From here the end of the function clears Busy and refreshes the controls, after
    // SelectGridCells has set the new selection.
    Done done{*this};
    SelectGridCells();
}

void TKXGridReportDesignerForm::SelectGridCells() {
    // Clears the old flags by the old marks before the new area is marked. SelNum then counts
    // objects, not cells: a merged block of two by two next to one single cell counts 2.
    UnselectAll();
    MarkSelected(FGrid->GetSelection());
    KXForEachOwnerCell(*FGrid, FGrid->GetSelection(), [this](int, int, TKXCellInfo& cell) {
        if (!cell.View()) return;
        ++SelNum;
        cell.View()->Selected = true;
    });
}

void TKXGridReportDesignerForm::GridRowHeaderClick() {
    if (Busy || !FGrid) return;
    TKXView* band = GridPage()->GetRowBandView(FGrid->GetRow());
    // Setting the list's index here only shows the row's band and must not act like a choice the
    // user made in the list.
    const QSignalBlocker block(BandCombo);
    if (!band) {
        BandCombo->setCurrentIndex(0);
        FGrid->ClearFixedCellClicked();
        return;
    }
    BandCombo->setCurrentIndex(std::max(0, BandCombo->findText(cp936::ToUnicode(BandTitle(*band)))));
    UnselectAll();
    // A band is an object of the page and not of a cell, so no area is marked; SelectedObjects
    // looks through the page's objects first.
    SelNum = 1;
    band->Selected = true;
    RefreshStatus();
}

void TKXGridReportDesignerForm::GridKeyDown(int& key, Qt::KeyboardModifiers shift) {
    // Masking leaves out the keypad modifier, so that Enter on the number pad counts as a key
    // without modifiers.
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::NoModifier) {
        // F2 opens the object's editor in either mode. Enter does so just while typing into cells
        // is switched off; otherwise it is left to the grid. A key set to 0 tells the grid that it
        // was used up.
        if (key == Qt::Key_F2 ||
            ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(FGrid->Options & kxgoEditing))) {
            key = 0;
            EditCurrentCell();
        }
        return;
    }
    if (mods != Qt::AltModifier) return;
    // The arrow shows where the row's lower or the column's right edge goes: Alt+Up makes rows
    // lower and Alt+Right makes columns wider.
    static const std::map<int, const char*> sizes = {{Qt::Key_Up, "Lower"},
                                                     {Qt::Key_Down, "Higher"},
                                                     {Qt::Key_Left, "Narrower"},
                                                     {Qt::Key_Right, "Wider"}};
    const auto found = sizes.find(key);
    if (found == sizes.end()) return;
    key = 0;
    if (QAction* action = Action(found->second)) action->trigger();
}

void TKXGridReportDesignerForm::EditCurrentCell() {
    if (!FGrid) return;
    TKXCellInfo* cell = FGrid->GetCellInfo(FGrid->GetCol(), FGrid->GetRow());
    if (!cell || !cell->View()) return;
    // A sub-report is edited by going to its page. SubPage counts from 0 as SetCurPage does: one
    // added to a report of two pages holds 2 and opens the third.
    if (auto* subReport = dynamic_cast<TKXSubReportView*>(cell->View()))
        return SetCurPage(subReport->SubPage);
    cell->View()->ShowEditor();
}

void TKXGridReportDesignerForm::RefreshAfterCellChange() {
    if (FGrid) FGrid->InvalidateGrid();
    SelectionChanged(true);
}

// The page's own objects (the bands) are looked at first, and a grid's cells only for a name
// that is none of them.
void TKXGridReportDesignerForm::SelectObjectByName(const AnsiString& name) {
    const auto select = [this](TKXView& view, const TKXGridRect* cell) {
        UnselectAll();
        SelNum = 1;
        view.Selected = true;
        if (cell) MarkSelected(*cell);
        SelectionChanged(true);
    };
    if (GridPage() && FGrid) {
        for (int i = 0; i < Page->Count(); ++i)
            if (SameText(Page->Objects(i)->Name(), name)) return select(*Page->Objects(i), nullptr);
        TKXView* found = nullptr;
        TKXGridRect at{};
        KXForEachOwnerCell(*FGrid, KXWholeGrid(*FGrid), [&](int row, int col, TKXCellInfo& cell) {
            // The walk over the cells cannot be broken off, so once a match is found the remaining
            // cells are passed over and the first one wins.
            if (found || !cell.View() || !SameText(cell.View()->Name(), name)) return;
            found = cell.View();
            at = {col, row, col, row};
        });
        if (found) return select(*found, &at);
    } else if (std::vector<TKXView*>* objects = PageObjects()) {
        for (TKXView* view : *objects)
            if (SameText(view->Name(), name)) return select(*view, nullptr);
    }
    // Reached when no object has the name. InspectorGetObjects lists pages by number, so Page3
    // leads to page index 2; a name like Pages has no number after the prefix, gives 0 and is
    // ignored.
    if (name.size() > 4 && SameText(name.substr(0, 4), "Page")) {
        const int number = StrToIntDef(name.substr(4), 0);
        if (number > 0) SetCurPage(number - 1);
    }
}

void TKXGridReportDesignerForm::ToggleInspector(QAction* sender) {
    if (!Inspector) return;
    Inspector->setVisible(!Inspector->isVisible());
    if (sender) sender->setChecked(Inspector->isVisible());
    if (!Inspector->isVisible()) return;
    Inspector->raise();
    // RefreshInspector skips a hidden inspector, so one that comes into view has to catch up with
    // the selection here.
    RefreshInspector();
}

// --- the object inspector ---

void TKXGridReportDesignerForm::CreateInspector() {
    if (!InsFieldsForm) {
        auto* fields = new TKXInsFieldsForm(this);
        addDockWidget(Qt::RightDockWidgetArea, fields);
        fields->hide();
    }
    if (Inspector) return;
    Inspector = new TKXInspForm(this);
    addDockWidget(Qt::LeftDockWidgetArea, Inspector);
    TELPropertyInspector& grid = *Inspector->Grid();
    grid.OnBeforeModify = [this](TObject*, const AnsiString& name) { InspectorBeforeModify(name); };
    grid.OnAfterModify = [this](TELPropertyInspector*, const AnsiString& name, const AnsiString&) {
        InspectorAfterModify(name);
    };
    Inspector->OnSelectObject = [this](TKXInspForm*, const AnsiString& name) { InspectorSelectObject(name); };
    Inspector->OnGetObjects = [this](TKXInspForm*, TStrings& list) { InspectorGetObjects(list); };
}

// Restrictions refuse a change silently: the property keeps its value.
void TKXGridReportDesignerForm::InspectorBeforeModify(const AnsiString& propName) {
    if (GetDesignerRestrictions() & (1 << kxdrDontModifyObj)) Abort();
    TELPropertyInspector& grid = *Inspector->Grid();
    auto* view = grid.ObjectCount() > 0 ? dynamic_cast<TKXView*>(grid.Objects(0)) : nullptr;
    // The first object's own lock is respected, except for properties that start with the eight
    // letters kxrtDont: these are the locks themselves, and without the exception a locked object
    // could not be unlocked.
    if (view && (view->Restrictions & (1 << kxrtDontModify)) && !SameText(propName.substr(0, 8), "kxrtDont"))
        Abort();
    // Comes after both refusals, so that a change that is not allowed leaves no undo step and no
    // modified flag.
    BeforeChange();
}

void TKXGridReportDesignerForm::InspectorAfterModify(const AnsiString& propName) {
    TELPropertyInspector& grid = *Inspector->Grid();
    TObject* first = grid.ObjectCount() > 0 ? grid.Objects(0) : nullptr;
    if (DialogForm() && first == Page) DialogForm()->Bind();
    // The grid has its own copy of the page's setting, taken in BindGrid, and it has to follow
    // when the page itself is edited.
    if (first && first == GridPage() && FGrid) FGrid->AutoName = GridPage()->AutoCreateName;
    if (SameText(propName, "Name") && first)
        if (auto* named = dynamic_cast<TKXPersistent*>(first))
            Inspector->SetCurrentObject(first->ClassName(), named->Name());
    SetModified(true);
    UpdatePageTabs();
    StatusBar1->update();
    // False leaves out RefreshStatus and with it RefreshInspector, so the inspector is not filled
    // again from inside its own notification.
    SelectionChanged(false);
    if (FGrid) FGrid->viewport()->update();
}

void TKXGridReportDesignerForm::InspectorSelectObject(const AnsiString& name) {
    SelectObjectByName(name);
    // On the script tab RefreshStatus shows the cursor position and leaves the inspector alone, so
    // the choice made in its list is shown from here.
    if (OnScriptTab()) RefreshInspector();
}

void TKXGridReportDesignerForm::InspectorGetObjects(TStrings& list) {
    list.Clear();
    if (!Page) return;
    for (int i = 0; i < Page->Count(); ++i)
        list.Add(Page->Objects(i)->Name());
    auto* report = static_cast<TKXReport*>(Report);
    for (int i = 1; report && i <= report->Pages().Count(); ++i)
        list.Add("Page" + std::to_string(i));
    if (!GridPage() || !FGrid) return;
    // The loop below flags the objects of these cells, and an unmarked area would hide them from
    // SelectedObjects and UnselectAll.
    MarkSelected(FGrid->GetSelection());
    KXForEachOwnerCell(*FGrid, FGrid->GetSelection(), [&list](int, int, TKXCellInfo& cell) {
        if (!cell.View()) return;
        cell.View()->Selected = true;
        list.Add(cell.View()->Name());
    });
}

void TKXGridReportDesignerForm::RefreshInspector() {
    if (!Inspector || !Inspector->isVisible() || InspectorLocked) return;
    InspectorLocked = true;
    struct Unlock {
        bool& Flag;
        ~Unlock() { Flag = false; }
    } unlock{InspectorLocked};
    const std::vector<TKXView*> selected = SelNum > 0 ? SelectedObjects() : std::vector<TKXView*>();
    TELPropertyInspector& grid = *Inspector->Grid();
    TKXView* last = selected.empty() ? nullptr : selected.back();
    // The same single object is shown already, so its values are renewed in place and the list is
    // not built again.
    if (SelNum == 1 && grid.ObjectCount() == 1 && last && grid.Objects(0) == last) return grid.UpdateItems();
    Inspector->BeginUpdate();
    // Declared after the unlocking object and so destroyed before it: EndUpdate still runs under
    // the lock and cannot start another refresh.
    struct End {
        TKXInspForm& Form;
        ~End() { Form.EndUpdate(); }
    } end{*Inspector};
    Inspector->Clear();
    grid.SetReadOnly(false);
    // With nothing selected the page itself is shown, which is how its own properties can be
    // edited.
    if (!last || !last->Selected) {
        if (Page) {
            Inspector->Add(Page);
            Inspector->SetCurrentObject(Page->ClassName(), Page->Name());
        }
        return;
    }
    // The last selected object goes first, because InspectorBeforeModify and InspectorAfterModify
    // work on Objects(0).
    std::vector<TObject*> inspected = {last};
    bool readOnly = false;
    for (TKXView* view : selected) {
        if (view == last) continue;
        inspected.push_back(view);
        if (view->Restrictions & (1 << kxrtDontModify)) readOnly = true;
    }
    Inspector->AddObjects(inspected);
    // With several objects, a lock on one of the others makes the inspector read-only. The lock of
    // the first one is checked in InspectorBeforeModify, which also lets its lock properties
    // through.
    if (SelNum >= 2 && (readOnly || (GetDesignerRestrictions() & (1 << kxdrDontModifyObj))))
        grid.SetReadOnly(true);
    Inspector->SetCurrentObject(last->ClassName(), last->Name());
}

namespace {

// The objects that carry identities: the page's objects, then the objects of its grid cells.
std::vector<TKXView*> IdentifiedViews(TKXCustomPage& page) {
    std::vector<TKXView*> views;
    for (int i = 0; i < page.Count(); ++i)
        views.push_back(page.Objects(i));
    if (auto* gridPage = dynamic_cast<TKXGridReportPage*>(&page)) {
        TKXGridEx& grid = gridPage->Grid();
        KXForEachOwnerCell(grid, KXWholeGrid(grid), [&views](int, int, TKXCellInfo& cell) {
            if (cell.View()) views.push_back(cell.View());
        });
    }
    return views;
}

} // namespace

void TKXGridReportDesignerForm::AssignObjectIds() {
    auto* report = static_cast<TKXReport*>(Report);
    // Numbering begins again at 0 and runs through the pages in order, so identities recorded
    // earlier may afterwards belong to other objects.
    NextObjectId = 0;
    if (!report) return;
    for (int p = 0; p < report->Pages().Count(); ++p)
        for (TKXView* view : IdentifiedViews(*report->Pages().Pages(p)))
            AssignObjectId(view);
}

// The page's objects take the next identities; the other pages keep theirs. Identities are 16
// bits: when the next ones would run past that, every page is numbered afresh from 0.
void TKXGridReportDesignerForm::AssignPageObjectIds(TKXCustomPage& page) {
    const std::vector<TKXView*> views = IdentifiedViews(page);
    // 16 bits give the numbers 0 to 65535. With 65530 next, six objects still fit and take 65530
    // to 65535, while a seventh would pass the end and has the whole report numbered again.
    if (NextObjectId + int(views.size()) > 0x10000) return AssignObjectIds();
    for (TKXView* view : views)
        AssignObjectId(view);
}

void TKXGridReportDesignerForm::SetFileName(const AnsiString& name) {
    FileName = name.empty() ? KXLoadText(47209) : name;
    auto* report = static_cast<TKXReport*>(Report);
    const AnsiString file = ExtractFileName(FileName);
    const AnsiString title = report ? report->ReportInfo.Title : AnsiString();
    // With the title Stock and the file stock.rpt the caption ends in Stock(stock.rpt); without a
    // title it shows the file name alone. The caption is worked out here, so a later change of
    // title shows after the next call.
    const AnsiString shown = title.empty() ? file : title + "(" + file + ")";
    setWindowTitle(cp936::ToUnicode(CaptionPrefix + " - " + shown));
}

// --- selection ---

void TKXGridReportDesignerForm::SelectionChanged(bool refreshStatus) {
    // Setting the buttons and boxes below can set off their own handlers. Busy marks this time,
    // and a nested call ends here instead of starting the refresh again.
    if (Busy) return;
    Busy = true;
    struct Clear {
        bool& Flag;
        ~Clear() { Flag = false; }
    } clear{Busy};
    CloseFieldList(true);
    UpdateControls();
    if (OnGridPage() && FGrid) {
        const TKXGridRect sel = FGrid->GetSelection();
        // The upper left cell of the selection stands for the whole of it: the buttons show its
        // frame, colors and font even where the other cells differ.
        if (TKXCellInfo* cell = FGrid->Cells(sel.Left, sel.Top); cell && cell->View()) {
            TKXView& view = *cell->View();
            Action("LineTop")->setChecked(view.TopFrame().Visible);
            Action("LineLeft")->setChecked(view.LeftFrame().Visible);
            Action("LineBottom")->setChecked(view.BottomFrame().Visible);
            Action("LineRight")->setChecked(view.RightFrame().Visible);
            Action("DiagonalUp")->setChecked(view.DiagonalKind == 4);
            Action("DiagonalDown")->setChecked(view.DiagonalKind == 1);
            FillColorPicker->SetCurrentColor(view.FillColor);
            FrameColorPicker->SetCurrentColor(view.TopFrame().Color);
            // The width is stored in millimeters and shown in screen pixels with two significant
            // digits, so 1.52 pixels appear as 1.5.
            FrameWidthCombo->setEditText(cp936::ToUnicode(
                FloatToStrF(KXToUnits(view.TopFrame().mmWidth, kxutScreenPixels), ffGeneral, 2, 0)));
            if (auto* memo = dynamic_cast<TKXCustomMemoView*>(&view)) {
                FontColorPicker->SetCurrentColor(memo->Font().Color());
                if (FontNameCombo->FontName() != memo->Font().Name())
                    FontNameCombo->SetFontName(memo->Font().Name());
                KXShowFontSize(*FontSizeCombo, memo->Font().Height(), memo->Font().Size());
                Action("Bold")->setChecked(memo->Font().Style().Contains(fsBold));
                Action("Italic")->setChecked(memo->Font().Style().Contains(fsItalic));
                Action("Underline")->setChecked(memo->Font().Style().Contains(fsUnderline));
                const int v = memo->VAlign();
                Action(v == 0 ? "AlignTop" : v == 2 ? "AlignBottom" : "AlignMiddle")->setChecked(true);
                const int h = memo->HAlign();
                Action(h == 0   ? "AlignLeft"
                       : h == 1 ? "AlignCenter"
                       : h == 2 ? "AlignRight"
                                : "AlignJustify")
                    ->setChecked(true);
            }
        }
    }
    if (refreshStatus) RefreshStatus();
    if (DialogForm())
        RedrawWorkSpace();
    else if (FGrid)
        FGrid->InvalidateCell(FGrid->GetCol(), FGrid->GetRow());
    ShowSelectionInfo();
}

void TKXGridReportDesignerForm::ShowSelectionInfo() {
    QString text;
    // The name is shown for exactly one selected object, followed by a band's type or the first
    // line of a memo: Memo1 with the text Total gives Memo1: Total. Several objects leave the
    // panel empty.
    if (TKXView* view = SelNum == 1 ? LastSelectedObject() : nullptr) {
        text = cp936::ToUnicode(view->Name());
        if (auto* band = AsBand(view))
            text += ": " + cp936::ToUnicode(band->BandTypeText());
        else if (view->Memo().Count() > 0)
            text += ": " + cp936::ToUnicode(view->Memo().Strings(0));
    }
    StatusPanels[1]->setText(text);
    if (!FGrid) return;
    PositionBox->setText(Text(45578) + QString::number(FGrid->GetRow()) + " " + Text(45579) +
                         QString::number(FGrid->GetCol()));
    // Filling the box must not count as typing in it, which would write the text back into the
    // cell.
    const QSignalBlocker block(CellTextEdit);
    TKXCellInfo* cell = FGrid->GetCellInfo(FGrid->GetCol(), FGrid->GetRow());
    CellTextEdit->setText(cell ? cp936::ToUnicode(cell->GetText()) : QString());
}

void TKXGridReportDesignerForm::DesignerKeyDown(QObject*, int& key, Qt::KeyboardModifiers shift) {
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const auto click = [this](const char* name) {
        QAction* action = Action(name);
        if (action && action->isEnabled()) action->trigger();
    };
    // F11 is the shortcut of the Toolbars menu's inspector item, which toggles the inspector.
    auto* area = DialogForm() ? dynamic_cast<TKXWorkSpace*>(WorkSpace) : nullptr;
    // While a mouse button is down on the work area Escape is left alone, so a drag in progress
    // does not lose its state. Otherwise the palette returns to its pointer and the selection is
    // dropped.
    if (key == Qt::Key_Escape && area && !area->MouseIsDown) {
        if (ToolbarComponent) ToolbarComponent->ClickSelect();
        area->ResetState();
        UnselectAll();
        RedrawWorkSpace();
        SelectionChanged(true);
        key = 0;
    }
    if (key == Qt::Key_F9) {
        key = 0;
        click("Preview");
    }
    // Enter in the size box applies the size typed there, with the box as the sender so that the
    // handler can tell which control asked.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FontSizeCombo->hasFocus()) {
        key = 0;
        Dispatch("FormatButtonClick", FontSizeCombo);
    }
    if (key == Qt::Key_Delete && DialogForm() && Action("Delete")->isEnabled()) {
        key = 0;
        Action("Delete")->trigger();
    }
    if (key == Qt::Key_Delete && mods == Qt::ShiftModifier) click("Cut");
    if (key == Qt::Key_Insert && mods == Qt::ControlModifier) click("Copy");
    if (key == Qt::Key_Insert && mods == Qt::ShiftModifier) click("Paste");
}

// The window previews the keys of its own controls and of the dialog page's window while a page
// tab is current, before the control that has the focus (the tool windows keep theirs). The
// live controls that draw a dialog page's objects sit on the hidden form, which the drawing
// shows off the screen: a click on the page can leave the focus there.
bool TKXGridReportDesignerForm::PreviewsKeysOf(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || OnScriptTab()) return false;
    QWidget* window = widget->window();
    const bool hiddenForm = DialogForm() && KXDialogForm && window == KXDialogForm->Widget();
    if (window != this && (!DialogForm() || window != DialogForm()) && !hiddenForm) return false;
    return !(Inspector && Inspector->isAncestorOf(widget)) && !(InsFieldsForm && InsFieldsForm->isAncestorOf(widget));
}

bool TKXGridReportDesignerForm::eventFilter(QObject* watched, QEvent* event) {
    // The toolbar's cell box puts every key into the cell as a step of the window's history, and
    // the text the window shows there afterwards leaves the box no history of its own: Undo and
    // Redo pressed there are the window's, not the box's.
    if (event->type() == QEvent::ShortcutOverride && watched == CellTextEdit) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const char* name : {"Undo", "Redo"})
            if (QAction* action = Action(name); action && action->shortcuts().contains(pressed)) {
                // A text box would accept this event to claim the key for itself. Ignoring it and
                // stopping it here lets Qt carry on with the key as a shortcut, which triggers the
                // window's action.
                event->ignore();
                return true;
            }
    }
    // Ctrl+S while a cell is typed into: Save is off until the text goes into the cell, so the
    // key reaches the editor; the text is put in and the layout saved.
    if (event->type() == QEvent::KeyPress && FGrid && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Save)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget != FGrid && FGrid->isAncestorOf(widget)) {
            CallGuarded([this] {
                CloseCellEditor();
                if (QAction* save = Action("Save"); save && save->isEnabled()) save->trigger();
            });
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && PreviewsKeysOf(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key a control leaves goes on to its parents, the same event each time: it is
        // previewed once, at the first of them.
        auto* widget = static_cast<QWidget*>(watched);
        // The same address alone would not do, since a later key event may be stored where an
        // earlier one was. That one starts at the focused control again, which is no ancestor of
        // the control remembered, so it is previewed.
        const bool passedOn =
            FPreviewedKey == event && FPreviewedBy && widget != FPreviewedBy && widget->isAncestorOf(FPreviewedBy);
        FPreviewedKey = event;
        FPreviewedBy = widget;
        if (passedOn) return TKXCustomDesignerForm::eventFilter(watched, event);
        int code = key->key();
        CallGuarded([&] { DesignerKeyDown(this, code, key->modifiers()); });
        // DesignerKeyDown sets the code to 0 for a key it has used up, and the control then does
        // not receive it.
        if (code == 0) return true;
    }
    return TKXCustomDesignerForm::eventFilter(watched, event);
}
