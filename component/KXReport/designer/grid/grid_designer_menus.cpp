// The grid designer's toolbars, main menu, context and drop-down menus, what happens when the
// menus open, and the one routine that enables every command.
#include "designer/grid/grid_designer.h"

#include "core/base/font_sizes.h"
#include "core/base/object_factory.h"
#include "core/base/persistent.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/objects/view.h"
#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "designer/controls/font_combo.h"
#include "designer/controls/tool_glyphs.h"
#include "designer/insp/insp_form.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/insert_fields.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/controls/dialog_support.h"
#include "output/controls/popup_window.h"
#include "output/controls/toolbar_controls.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QToolButton>

namespace {

// KXLoadText gives bytes in code page 936, while Qt wants Unicode, so a resource text that goes on
// a Qt item passes through here first. Where the grid's own AnsiString texts are compared,
// KXLoadText is used without this step.
QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

// Band type t has its title at 47077 + t, so the types 0 to 12 used in the menus take the texts
// 47077 to 47089. SelectionMenuPopup also compares these titles with the row headers, so the
// numbering must stay in step with the types.
constexpr int FirstBandText = 47077;

// Band types a page may hold any number of.
bool RepeatableBand(int type) {
    // True for types 4, 5, 6, 7, 11 and 12. Of the types in the band menus that leaves 0 to 3 and
    // 8 to 10, which a page holds once; their menu items go grey when such a band is already
    // there.
    return (type >= 4 && type <= 7) || type == 11 || type == 12;
}

// The enumerator is a bit number, not a mask: a member with value 3 is tested as 1 << 3 = 8.
bool Restricted(TKXDesignerRestrictions restrictions, TKXDesignerRestriction member) {
    return (restrictions & (1u << member)) != 0;
}

} // namespace

// Makes an action and registers it in Actions under its name, which is how Action(),
// UpdateControls and the toolbars find it again. Names must be unique, since a second action with
// the same name takes over the map entry and the first can no longer be reached by name. Text 0
// leaves the caption empty, and an empty handler leaves the action unconnected, for callers that
// connect it themselves or only hang a menu on it.
QAction* TKXGridReportDesignerForm::NewAction(const std::string& name, int text, const std::string& handler,
                                              QObject* owner) {
    auto* action = new TKXMenuItem(owner);
    action->setObjectName(QString::fromStdString(name));
    if (text) action->setText(Text(text));
    // The handler is looked up by name when the action is triggered, not here, so menus can be
    // built before the handler is installed. The action goes along as the sender, which lets one
    // handler serve several items and tell them apart by Tag.
    if (!handler.empty())
        connect(action, &QAction::triggered, this,
                KXGuarded([this, handler, action] { Dispatch(handler, action); }));
    Actions[name] = action;
    return action;
}

// --- main menu -----------------------------------------------------------------------------------

void TKXGridReportDesignerForm::BuildMainMenu() {
    // This must run before BuildContextMenus and BuildToolbars. Both fetch actions such as Cut,
    // Merge and Save by name and use them without a null check.
    MenuBar = new TKXMenuBar(this);
    MenuBar->setObjectName("MenuBar");
    setMenuBar(MenuBar);
    struct Item {
        // A null Name stands for a separator, and an empty Key means the command gets no shortcut.
        const char* Name;
        int Text;
        const char* Handler;
        QKeySequence Key = {};
    };
    const auto fill = [this](QMenu* menu, std::initializer_list<Item> items) {
        for (const Item& item : items) {
            if (!item.Name) {
                menu->addSeparator();
                continue;
            }
            // An action that is already registered is reused rather than made again, so one
            // command shown in several places has one enabled state, one shortcut and one caption.
            // In that case the text and handler given in the list are ignored.
            QAction* action =
                Action(item.Name) ? Action(item.Name) : NewAction(item.Name, item.Text, item.Handler, this);
            if (!item.Key.isEmpty()) action->setShortcut(item.Key);
            menu->addAction(action);
        }
    };
    const auto sub = [this](QMenu* parent, const char* name, int text) {
        QMenu* menu = parent->addMenu(Text(text));
        menu->setObjectName(name);
        // A submenu is registered through its menu action, so UpdateControls can grey the whole
        // submenu by name, as it does with RowMenu, ColumnMenu and InsertCellsMenu.
        Actions[name] = menu->menuAction();
        return menu;
    };
    QMenu* file = MenuBar->addMenu(Text(45154));
    file->setObjectName("FileMenu");
    fill(file, {{"New", 45155, "MenuFileNewClick", QKeySequence("Ctrl+N")},
                {"Open", 45156, "MenuFileOpenClick", QKeySequence("Ctrl+O")},
                {"Save", 45157, "MenuFileSaveClick", QKeySequence("Ctrl+S")},
                {"SaveAs", 45188, "MenuFileSaveasClick"},
                {nullptr, 0, nullptr},
                {"Dict", 45158, "MenuFileDictClick"},
                {"ImportDict", 45223, "MenuFileImportDictClick"},
                {"MergeDict", 45224, "MenuFileMergeDictClick"},
                {"ExportDict", 45225, "MenuFileExportDictClick"},
                {nullptr, 0, nullptr},
                {"PageOptions", 45160, "MenuFilePageSetupClick"},
                {"HeaderFooter", 45874, "MenuFileHeaderFooterClick"},
                {"PreviewTemplate", 45877, "MenuFilePreview1Click"},
                {"Preview", 45161, "MenuFilePreviewClick", QKeySequence("Ctrl+P")},
                {"Print", 45159, "MenuFilePrintClick"},
                {nullptr, 0, nullptr},
                {"Property", 45216, "MenuFilePropClick"},
                {nullptr, 0, nullptr}});
    // Nine fixed slots, File1 to File9, are made once and stay hidden. UpdateRecentFiles later
    // sets their captions and shows as many as there are names. It asks for each of the nine by
    // name, so this count must match MaxRecentFiles.
    for (int i = 1; i <= 9; ++i) {
        QAction* recent = NewAction("File" + std::to_string(i), 0, "MenuFileFile9Click", this);
        // The Tag is the 1-based place in RecentFiles: File3 has Tag 3 and opens RecentFiles[2].
        // The shared handler ignores a Tag outside the list.
        static_cast<TKXMenuItem*>(recent)->Tag = i;
        recent->setVisible(false);
        file->addAction(recent);
    }
    // The separator is kept by name because it is shown and hidden together with the recent files;
    // otherwise an empty list would leave two separators in a row above Exit.
    Actions["RecentSeparator"] = file->addSeparator();
    Actions["RecentSeparator"]->setVisible(false);
    fill(file, {{"Exit", 45162, "MenuFileExitClick"}});

    QMenu* edit = MenuBar->addMenu(Text(45163));
    edit->setObjectName("EditMenu");
    fill(edit, {{"Undo", 45164, "MenuEditUndoClick", QKeySequence("Ctrl+Z")},
                {"Redo", 45165, "MenuEditRedoClick", QKeySequence("Ctrl+Shift+Z")},
                {nullptr, 0, nullptr},
                {"Cut", 45166, "MenuEditCutClick", QKeySequence("Ctrl+X")},
                {"Copy", 45167, "MenuEditCopyClick", QKeySequence("Ctrl+C")},
                {"Paste", 45168, "MenuEditPasteClick", QKeySequence("Ctrl+V")},
                {"Delete", 45169, "MenuEditDeleteClick", QKeySequence("Ctrl+Del")},
                {"SelectAll", 45170, "MenuEditSelectAllClick", QKeySequence("Ctrl+A")},
                {nullptr, 0, nullptr},
                {"CopyPage", 45861, "MenuEditCopyPageClick"},
                {"PastePage", 45862, "MenuEditPastePageClick"},
                {nullptr, 0, nullptr},
                {"AddPage", 45172, "btnAddPageClick"},
                {"AddDialog", 45192, "MenuEditAddFormClick"},
                {"DeletePage", 45173, "btnDeletePageClick"},
                {nullptr, 0, nullptr}});
    QMenu* toolbars = sub(edit, "Toolbars", 45177);
    // The check marks are read from the windows each time the submenu opens, because a toolbar or
    // tool window can be shown or hidden without going through these items.
    connect(toolbars, &QMenu::aboutToShow, this, KXGuarded([this] { MenuEditToolbarClick(); }));
    struct Toggle {
        const char* Name;
        int Text;
        int Tag;
    };
    // The Tag is the number ToolWindowOfTag turns into a window, and it does not follow the order
    // of the list: the grid toolbar comes fourth but has Tag 5, the inspector comes fifth with Tag
    // 3. A new entry needs a case there as well.
    for (const Toggle& toggle : {Toggle{"ToolbarStandard", 45181, 0}, Toggle{"ToolbarText", 45182, 1},
                                 Toggle{"ToolbarBorder", 45180, 2}, Toggle{"ToolbarGrid", 45244, 5},
                                 Toggle{"ToolbarInspector", 45184, 3}, Toggle{"ToolbarFields", 45110, 4},
                                 Toggle{"ToolbarCell", 45866, 6}}) {
        QAction* action = NewAction(toggle.Name, toggle.Text, "", this);
        static_cast<TKXMenuItem*>(action)->Tag = toggle.Tag;
        // Qt flips the check mark of a checkable action before it emits triggered, so
        // ToolbarVisibilityClick can read isChecked as the state the user wants.
        action->setCheckable(true);
        // The inspector's item follows the inspector, whatever its check mark showed.
        if (toggle.Tag == 3)
            connect(action, &QAction::triggered, this,
                    KXGuarded([this, action] { ToggleInspector(action); }));
        else
            connect(action, &QAction::triggered, this,
                    KXGuarded([this, action] { ToolbarVisibilityClick(action); }));
        toolbars->addAction(action);
    }
    Action("ToolbarInspector")->setShortcut(QKeySequence("F11"));
    fill(edit, {{"Options", 45179, "MenuEditOptionsClick"}});

    QMenu* find = MenuBar->addMenu(Text(45254));
    find->setObjectName("FindMenu");
    // The menu itself is registered so that it goes grey together with its three commands whenever
    // the script tab is not in front.
    Actions["FindMenu"] = find->menuAction();
    fill(find, {{"Find", 45255, "", QKeySequence("Ctrl+F")},
                {"Replace", 45256, "", QKeySequence("Ctrl+R")},
                {"FindNext", 45257, "", QKeySequence("F3")}});
    // These three have no handler name and so bypass Dispatch. Find and Replace share one method,
    // and its argument chooses between them: false for find, true for replace.
    connect(Action("Find"), &QAction::triggered, this, KXGuarded([this] { FindInScript(false); }));
    connect(Action("Replace"), &QAction::triggered, this, KXGuarded([this] { FindInScript(true); }));
    connect(Action("FindNext"), &QAction::triggered, this, KXGuarded([this] { FindNextInScript(); }));

    QMenu* cell = MenuBar->addMenu(Text(45807));
    cell->setObjectName("CellMenu");
    fill(cell, {{"CellProperties", 45694, "MenuCellPropertyClick"},
                {"TableSize", 45692, "MenuCellTableSizeClick"}});
    QMenu* row = sub(cell, "RowMenu", 45245);
    fill(row, {{"RowHeight", 45247, "itmRowHeightClick"},
               {"AverageRowHeight", 45248, "itmAverageRowHeightClick"}});
    QMenu* column = sub(cell, "ColumnMenu", 45246);
    fill(column, {{"ColumnWidth", 45249, "itmColumnHeightClick"},
                  {"AverageColumnWidth", 45250, "itmAverageColumnWidthClick"}});
    cell->addSeparator();
    QMenu* insertCells = sub(cell, "InsertCellsMenu", 45252);
    fill(insertCells, {{"InsertCellsLeft", 45808, ""}, {"InsertCellsTop", 45810, ""}});
    fill(cell, {{"InsertColumn", 45801, "itmInsertLeftColumnClick"},
                {"InsertRow", 45802, "itmInsertTopRowClick"},
                {"DeleteColumn", 45803, "itmDeleteColumnClick"},
                {"DeleteRow", 45804, "itmDeleteRowClick"},
                {nullptr, 0, nullptr},
                {"Merge", 45805, "btnMergeClick"},
                {"Split", 45806, "btnSplitClick"}});

    QMenu* help = MenuBar->addMenu(Text(45190));
    help->setObjectName("HelpMenu");
    fill(help, {{"HelpContents", 45189, "", QKeySequence("F1")},
                {nullptr, 0, nullptr},
                {"About", 45187, "MenuHelpAboutClick"}});
}

// --- context and drop-down menus -----------------------------------------------------------------------

void TKXGridReportDesignerForm::BuildContextMenus() {
    // Builds the popup menus once. Those whose content depends on the page are left partly or
    // wholly empty here and filled just before they open. BuildToolbars needs PopupMenu1,
    // PopupMenuBands and DeleteBandMenu from here, so this has to run first.
    SelectionMenu = new QMenu(this);
    SelectionMenu->setObjectName("SelectionMenu");
    // This item is for row headers: SelectionMenuPopup shows it there and hides it for ordinary
    // cells.
    SelectionMenu->addAction(NewAction("BandDataSource", 45875, "EditRowBand", this));
    // Items of their own that run the Edit and Cell commands: the menu hides items on a row
    // header, and a hidden action would be hidden (and off) in the main menu and toolbars too.
    struct Twin {
        // Of names the main menu action whose shortcut the twin displays, so that action must
        // already exist when the twin is made.
        const char* Name;
        const char* Of;
        int Text;
        const char* Handler;
    };
    const auto twins = [this](std::initializer_list<Twin> items) {
        for (const Twin& twin : items) {
            QAction* item = NewAction(twin.Name, twin.Text, twin.Handler, this);
            item->setShortcut(Action(twin.Of)->shortcut());
            // The twin carries the same key as the main menu command. With the default window-wide
            // context Qt would find the key ambiguous and trigger neither action; limited to its
            // own widget, the twin merely shows the key and the main command keeps it.
            item->setShortcutContext(Qt::WidgetShortcut);
            SelectionMenu->addAction(item);
        }
    };
    twins({{"SelCut", "Cut", 45166, "MenuEditCutClick"},
           {"SelCopy", "Copy", 45167, "MenuEditCopyClick"},
           {"SelPaste", "Paste", 45168, "MenuEditPasteClick"}});
    SelectionMenu->addSeparator();
    twins({{"SelCellProperties", "CellProperties", 45694, "MenuCellPropertyClick"},
           {"SelMerge", "Merge", 45805, "btnMergeClick"},
           {"SelSplit", "Split", 45806, "btnSplitClick"}});
    SelectionMenu->addSeparator();
    QMenu* insert = SelectionMenu->addMenu(Text(45702));
    // The Insert and Delete submenus are registered under names of their own, so that
    // UpdateControls can switch each one as a whole.
    Actions["InsertSub"] = insert->menuAction();
    insert->addAction(NewAction("SelInsertLeft", 45808, "itmInsertLeftColumnClick", this));
    insert->addAction(NewAction("SelInsertRight", 45809, "itmInsertRightColumnClick", this));
    insert->addSeparator();
    insert->addAction(NewAction("SelInsertTop", 45810, "itmInsertTopRowClick", this));
    insert->addAction(NewAction("SelInsertBottom", 45811, "itmInsertBottomRowClick", this));
    insert->addSeparator();
    insert->addAction(NewAction("InsertCellsRight", 45258, "InsertCellsRightClick", this));
    insert->addAction(NewAction("InsertCellsDown", 45259, "InsertCellsDownClick", this));
    QMenu* remove = SelectionMenu->addMenu(Text(45350));
    Actions["DeleteSub"] = remove->menuAction();
    remove->addAction(NewAction("SelDeleteColumn", 45812, "itmDeleteColumnClick", this));
    remove->addAction(NewAction("SelDeleteRow", 45813, "itmDeleteRowClick", this));
    remove->addSeparator();
    remove->addAction(NewAction("DeleteCellsLeft", 45268, "DeleteCellsLeftClick", this));
    remove->addAction(NewAction("DeleteCellsUp", 45269, "DeleteCellsUpClick", this));
    SelectionMenu->addSeparator();
    CellTypeMenu = SelectionMenu->addMenu(Text(45814));
    Actions["CellType"] = CellTypeMenu->menuAction();
    // An action group is exclusive by default, so checking one cell type clears the one before it.
    // BuildCellTypeItems puts the add-in types into this same group.
    auto* group = new QActionGroup(this);
    struct TypeItem {
        const char* Name;
        int Text, Tag;
    };
    // The Tags match the TypeCode values SelectionMenuPopup tests: 0 memo, 1 picture, 2 subreport,
    // 4 calculated memo. These four must stay the first items of the submenu, because add-in types
    // are counted from position 4 on.
    for (const TypeItem& item : {TypeItem{"MemoView", 45133, 0}, TypeItem{"CalcMemoView", 45197, 4},
                                 TypeItem{"PictureView", 45135, 1}, TypeItem{"SubReportView", 45136, 2}}) {
        QAction* action = NewAction(item.Name, item.Text, "itmMemoViewClick", this);
        static_cast<TKXMenuItem*>(action)->Tag = item.Tag;
        action->setCheckable(true);
        group->addAction(action);
        CellTypeMenu->addAction(action);
    }
    Action("MemoView")->setChecked(true);
    InsertBandMenu = SelectionMenu->addMenu(Text(45860));
    Actions["InsertBandSub"] = InsertBandMenu->menuAction();
    PopupMenuBands = new QMenu(this);
    PopupMenuBands->setObjectName("PopupMenuBands");
    // Each type gets two separate actions, because the two menus enable them by different rules:
    // SelectionMenuPopup looks at the row titles, PopupMenuBandsPopup at the page's bands. Type 4,
    // for example, yields SelBand4 and Band4, both with text 47081 and Tag 4, and both run
    // InsertBandClick.
    for (int type = 0; type <= 12; ++type)
        for (QMenu* menu : {InsertBandMenu, PopupMenuBands}) {
            const std::string name = (menu == InsertBandMenu ? "SelBand" : "Band") + std::to_string(type);
            QAction* action = NewAction(name, FirstBandText + type, "InsertBandClick", this);
            static_cast<TKXMenuItem*>(action)->Tag = type;
            menu->addAction(action);
        }
    connect(PopupMenuBands, &QMenu::aboutToShow, this, KXGuarded([this] { PopupMenuBandsPopup(); }));
    // Left empty here. FillBandList fills it from the page's bands each time the selection menu
    // opens.
    BandOfRowMenu = SelectionMenu->addMenu(Text(45876));
    Actions["BandOfRow"] = BandOfRowMenu->menuAction();
    SelectionMenu->addSeparator();
    // From Frame to OtherProperties there are exactly five entries, separator included.
    // SelectionMenuPopup treats whatever follows them as left over from the last opening and
    // removes it, so a fixed item added or taken away here means changing the 5 there.
    SelectionMenu->addAction(NewAction("Frame", 45214, "itmFrameTypeClick", this));
    SelectionMenu->addAction(NewAction("EditObject", 45153, "itmEditClick", this));
    SelectionMenu->addAction(NewAction("ClearContents", 45881, "padpopClearContentsClick", this));
    SelectionMenu->addSeparator();
    OtherPropertiesMenu = SelectionMenu->addMenu(Text(45913));
    Actions["OtherProperties"] = OtherPropertiesMenu->menuAction();

    DeleteBandMenu = new QMenu(this);
    DeleteBandMenu->setObjectName("DeleteBandMenu");
    // The menu has no items until it opens, since the bands it lists can change between two
    // openings.
    connect(DeleteBandMenu, &QMenu::aboutToShow, this, KXGuarded([this] { PopupMenuDeleteBandsPopup(); }));
    // UpdateRecentFiles fills this menu with copies of the recent files, and it drops down from
    // the Open button.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");

    Popup1 = new QMenu(this);
    Popup1->setObjectName("Popup1");
    // The seven entries up to PopEdit, separator included, are the fixed part of this menu.
    // DialogPopupPopup removes everything from index 7 on before it adds new items, so that number
    // depends on this list.
    Popup1->addAction(NewAction("PopCut", 45148, "MenuEditCutClick", this));
    Popup1->addAction(NewAction("PopCopy", 45149, "MenuEditCopyClick", this));
    Popup1->addAction(NewAction("PopPaste", 45150, "MenuEditPasteClick", this));
    Popup1->addAction(NewAction("PopDelete", 45151, "MenuEditDeleteClick", this));
    Popup1->addAction(NewAction("PopSelectAll", 45152, "MenuEditSelectAllClick", this));
    Popup1->addSeparator();
    Popup1->addAction(NewAction("PopEdit", 45153, "padpopEditClick", this));
    connect(Popup1, &QMenu::aboutToShow, this, KXGuarded([this] { DialogPopupPopup(); }));
}

// One item per registered add-in object that may stand in a grid cell.
void TKXGridReportDesignerForm::BuildCellTypeItems() {
    // The group is taken from the MemoView action, so BuildContextMenus must have run. This
    // routine should run once: a second run would add each add-in type to the submenu again.
    auto* group = Action("MemoView")->actionGroup();
    for (int i = 0; i < KXAddInObjectCount(); ++i) {
        const TKXAddInObjectInfo& info = KXGetAddInObjectInfo(i);
        if (info.Kind != kxAddInReportObject || !info.ClassRef || !info.ClassRef->Create) continue;
        // Whether a class may stand in a cell can only be asked of an object, so one is created
        // for the question and destroyed at the end of the pass. Classes that are not views, or
        // that refuse the grid, get no item.
        std::unique_ptr<TObject> created(info.ClassRef->Create());
        auto* sample = dynamic_cast<TKXCustomView*>(created.get());
        if (!sample || !sample->CanPlaceOnGrid()) continue;
        auto* action = new TKXMenuItem(this);
        action->setText(cp936::ToUnicode(info.ButtonHint));
        // Add-in items share Tag 100, which sets them apart from the built-in types but not from
        // one another. Their place in the submenu is what links them to a class.
        action->Tag = 100;
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this,
                KXGuarded([this, action] { Dispatch("itmMemoViewClick", action); }));
        CellTypeMenu->addAction(action);
        // Names are added in step with the menu items, so AddInClassNames[k] belongs to the item
        // at position 4 + k. Skipped classes must add neither, or the check mark would land on the
        // wrong type.
        AddInClassNames.push_back(info.ClassRef->Name);
    }
}

// --- toolbars --------------------------------------------------------------------------------

namespace {

// A toolbar button's action with its hint; a tag for the formatting command.
QAction* Button(QToolBar* toolbar, QAction* action, int hint, int tag = -1) {
    // The action is often the main menu's own, so what is set here shows there too. A hint of 0
    // and a tag of -1 leave its values alone, and an icon it already has is kept. The cast for the
    // tag needs a TKXMenuItem, which is what NewAction makes.
    if (hint) action->setToolTip(Text(hint));
    if (tag >= 0) static_cast<TKXMenuItem*>(action)->Tag = tag;
    if (action->icon().isNull()) action->setIcon(KXToolGlyph(*action));
    toolbar->addAction(action);
    return action;
}

QToolButton* DropDownButton(QToolBar* toolbar, QAction* action, QMenu* menu, int hint) {
    auto* button = new QToolButton(toolbar);
    if (hint) action->setToolTip(Text(hint));
    if (action->icon().isNull()) action->setIcon(KXToolGlyph(*action));
    button->setDefaultAction(action);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // The name is the action's name plus "Button", and other code searches for it: the action
    // OpenButton gives OpenButtonButton, whose menu UpdateRecentFiles sets, and InsertBand gives
    // InsertBandButton, which UpdateControls enables. Renaming the action breaks those lookups.
    button->setObjectName(action->objectName() + "Button");
    toolbar->addWidget(button);
    return button;
}

} // namespace

// Commands that exist in the main menu are placed here as the same action, so enabling or checking
// one affects the menu and the button together. Only commands without a menu item, or with a
// different behaviour, get an action of their own.
void TKXGridReportDesignerForm::BuildToolbars() {
    TKXDock* top = Docks[0];
    ToolbarStandard = new TToolbar97(this, "GridReport_ToolbarStandard");
    ToolbarStandard->setWindowTitle(Text(45081));
    // The button has its own action because it does something else than New in the menu:
    // btnFileNewClick starts a blank report at once, while MenuFileNewClick opens the new-report
    // dialog.
    QAction* newButton = NewAction("NewButton", 45087, "btnFileNewClick", this);
    Button(ToolbarStandard, newButton, 45087);
    QAction* openButton = NewAction("OpenButton", 45088, "MenuFileOpenClick", this);
    DropDownButton(ToolbarStandard, openButton, PopupMenu1, 45088);
    Button(ToolbarStandard, Action("Save"), 45089);
    ToolbarStandard->addSeparator();
    Button(ToolbarStandard, Action("Print"), 45159);
    Button(ToolbarStandard, Action("Preview"), 45090);
    Button(ToolbarStandard, Action("PreviewTemplate"), 45877);
    ToolbarStandard->addSeparator();
    Button(ToolbarStandard, Action("Cut"), 45091);
    Button(ToolbarStandard, Action("Copy"), 45092);
    Button(ToolbarStandard, Action("Paste"), 45093);
    ToolbarStandard->addSeparator();
    Button(ToolbarStandard, Action("Redo"), 45095);
    Button(ToolbarStandard, Action("Undo"), 45094);
    ToolbarStandard->addSeparator();
    Button(ToolbarStandard, Action("AddPage"), 45099);
    Button(ToolbarStandard, Action("AddDialog"), 45193);
    Button(ToolbarStandard, Action("DeletePage"), 45100);
    Button(ToolbarStandard, Action("PageOptions"), 45101);
    ToolbarStandard->addSeparator();
    Button(ToolbarStandard, Action("Exit"), 45106);

    ToolbarGrid = new TToolbar97(this, "GridReport_ToolbarGrid");
    ToolbarGrid->setWindowTitle(Text(45244));
    Button(ToolbarGrid, Action("InsertColumn"), 45236);
    Button(ToolbarGrid, Action("InsertRow"), 45237);
    Button(ToolbarGrid, NewAction("AppendColumn", 45238, "AppendColumnClick", this), 45238);
    Button(ToolbarGrid, NewAction("AppendRow", 45239, "AppendRowClick", this), 45239);
    ToolbarGrid->addSeparator();
    Button(ToolbarGrid, Action("DeleteColumn"), 45240);
    Button(ToolbarGrid, Action("DeleteRow"), 45241);
    Button(ToolbarGrid, NewAction("GridTableSize", 45693, "SetTableSizeClick", this), 45693);
    ToolbarGrid->addSeparator();
    Button(ToolbarGrid, Action("Merge"), 45805);
    Button(ToolbarGrid, Action("Split"), 45806);
    Button(ToolbarGrid, NewAction("MergeColumns", 45242, "MergeColumnsClick", this), 45242);
    Button(ToolbarGrid, NewAction("MergeRows", 45243, "MergeRowsClick", this), 45243);

    ToolbarEdit = new TToolbar97(this, "GridReport_ToolbarEdit");
    ToolbarEdit->setWindowTitle(Text(45082));
    // Common route for the formatting controls that are widgets. While Busy is set nothing is
    // dispatched, so a change the designer makes in a control itself is not applied to the cells
    // as if the user had asked for it.
    const auto format = [this](QObject* sender) {
        if (!Busy) Dispatch("FormatButtonClick", sender);
    };
    FontNameCombo = new TKXFontComboBox(ToolbarEdit);
    FontNameCombo->setObjectName("FontNameCombo");
    // Widgets have no Tag member, so the command number goes into a dynamic property. The numbers
    // continue one series with the Tags of the toolbar actions, since both end in
    // FormatButtonClick: 7 and 8 for these combos, 9 to 11 for bold, italic and underline.
    FontNameCombo->setProperty("tag", 7);
    FontNameCombo->setFixedSize(120, 21);
    FontNameCombo->SetTrueTypeOnly(true);
    FontNameCombo->OnChange = format;
    ToolbarEdit->addWidget(FontNameCombo);
    FontSizeCombo = new TKXComboBox97(ToolbarEdit);
    FontSizeCombo->setObjectName("FontSizeCombo");
    FontSizeCombo->setProperty("tag", 8);
    FontSizeCombo->setEditable(true);
    // A size typed by the user is not added to the list, so the list keeps the fixed sizes.
    FontSizeCombo->setInsertPolicy(QComboBox::NoInsert);
    FontSizeCombo->setFixedSize(50, 21);
    FontSizeCombo->setMaxVisibleItems(12);
    const auto& sizes = KXFontSizeNames();
    // The first KXChineseSizeCount entries of the size list are the Chinese ones. In a user
    // interface of another language the loop starts behind them.
    for (size_t i = KXChineseUI() ? 0 : size_t(KXChineseSizeCount); i < sizes.size(); ++i)
        FontSizeCombo->addItem(cp936::ToUnicode(sizes[i]));
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // selecting an entry from code does not trigger formatting.
    connect(FontSizeCombo, &QComboBox::activated, this, KXGuarded([this, format] { format(FontSizeCombo); }));
    ToolbarEdit->addWidget(FontSizeCombo);
    ToolbarEdit->addSeparator();
    const auto toggle = [this](const char* name, int hint, int tag, QActionGroup* group) {
        QAction* action = Button(ToolbarEdit, NewAction(name, 0, "FormatButtonClick", this), hint, tag);
        action->setCheckable(true);
        if (group) group->addAction(action);
        return action;
    };
    toggle("Bold", 45115, 9, nullptr);
    toggle("Italic", 45116, 10, nullptr);
    toggle("Underline", 45117, 11, nullptr);
    ToolbarEdit->addSeparator();
    // Creates a colour button and stores it in the member passed by reference. The callback
    // outlives this call, so it captures copies of the pointer and of format rather than the
    // reference parameter.
    const auto picker = [this, format](TKXColorPickerButton*& target, const char* name, TKXColorType type,
                                       int hint, int tag) {
        target = new TKXColorPickerButton(ToolbarEdit);
        target->setObjectName(name);
        target->SetColorType(type);
        target->setToolTip(Text(hint));
        target->setProperty("tag", tag);
        TKXColorPickerButton* button = target;
        target->OnColorChange = [format, button](QObject*) { format(button); };
        ToolbarEdit->addWidget(target);
    };
    picker(FontColorPicker, "FontColorPicker", kxptFont, 45208, 17);
    picker(FillColorPicker, "FillColorPicker", kxptFill, 45209, 5);
    picker(FrameColorPicker, "FrameColorPicker", kxptLine, 45210, 19);
    FrameWidthCombo = new TKXComboBox97(ToolbarEdit);
    FrameWidthCombo->setObjectName("FrameWidthCombo");
    FrameWidthCombo->setProperty("tag", 16);
    FrameWidthCombo->setEditable(true);
    FrameWidthCombo->setInsertPolicy(QComboBox::NoInsert);
    FrameWidthCombo->setFixedWidth(44);
    FrameWidthCombo->setMaxVisibleItems(14);
    FrameWidthCombo->setToolTip(Text(45194));
    // Four fractional and small widths plus 2 to 10 make 13 entries, which fit into the 14 visible
    // rows without scrolling.
    FrameWidthCombo->addItems({"0.1", "0.5", "1", "1.5"});
    for (int width = 2; width <= 10; ++width)
        FrameWidthCombo->addItem(QString::number(width));
    connect(FrameWidthCombo, &QComboBox::activated, this,
            KXGuarded([this, format] { format(FrameWidthCombo); }));
    ToolbarEdit->addWidget(FrameWidthCombo);
    ToolbarEdit->addSeparator();
    // Horizontal and vertical alignment have separate exclusive groups, so one button of each can
    // be down at the same time, such as AlignRight with AlignTop.
    auto* horizontal = new QActionGroup(this);
    toggle("AlignLeft", 45107, 12, horizontal);
    toggle("AlignCenter", 45109, 13, horizontal);
    toggle("AlignRight", 45108, 14, horizontal);
    toggle("AlignJustify", 45114, 15, horizontal);
    ToolbarEdit->addSeparator();
    auto* vertical = new QActionGroup(this);
    toggle("AlignTop", 45112, 31, vertical);
    toggle("AlignMiddle", 45111, 32, vertical);
    toggle("AlignBottom", 45113, 33, vertical);

    ToolbarBorder = new TToolbar97(this, "GridReport_ToolbarBorder");
    ToolbarBorder->setWindowTitle(Text(45083));
    const auto border = [this](const char* name, int hint, int tag, bool checkable) {
        QAction* action = Button(ToolbarBorder, NewAction(name, 0, "FormatButtonClick", this), hint, tag);
        action->setCheckable(checkable);
        return action;
    };
    // The Tags do not follow the order of the buttons: top is 1, left 2, bottom 3 and right 4.
    // Lines and diagonals are checkable because a cell either has them or not, while NoLines,
    // AllLines, OuterBox and InnerLines are one-time commands with no state to show.
    border("LineLeft", 45123, 2, true);
    border("LineRight", 45125, 4, true);
    border("LineTop", 45122, 1, true);
    border("LineBottom", 45124, 3, true);
    ToolbarBorder->addSeparator();
    border("NoLines", 45127, 21, false);
    border("AllLines", 45126, 20, false);
    border("OuterBox", 45234, 22, false);
    border("InnerLines", 45235, 23, false);
    ToolbarBorder->addSeparator();
    border("DiagonalUp", 45232, 24, true);
    border("DiagonalDown", 45233, 25, true);
    ToolbarBorder->addSeparator();
    for (const auto& [name, hint, tag] : {std::tuple{"Narrower", 45228, 26}, std::tuple{"Wider", 45229, 27},
                                          std::tuple{"Lower", 45230, 28}, std::tuple{"Higher", 45231, 29}}) {
        border(name, hint, tag, false);
        // Holding the mouse button down repeats the step, so a column or row can be resized
        // without clicking many times. The toolbar creates the button for an action itself, hence
        // the lookup with widgetForAction after the action was added.
        if (auto* button = qobject_cast<QToolButton*>(ToolbarBorder->widgetForAction(Action(name))))
            button->setAutoRepeat(true);
    }
    ToolbarBorder->addSeparator();
    Button(ToolbarBorder, NewAction("Narrowest", 0, "SizeToNarrowestClick", this), 45202);
    Button(ToolbarBorder, NewAction("Widest", 0, "SizeToWidestClick", this), 45203);
    Button(ToolbarBorder, NewAction("Lowest", 0, "SizeToLowestClick", this), 45204);
    Button(ToolbarBorder, NewAction("Highest", 0, "SizeToHighestClick", this), 45205);
    ToolbarBorder->addSeparator();
    BandCombo = new TKXComboBox97(ToolbarBorder);
    BandCombo->setObjectName("BandCombo");
    BandCombo->setFixedSize(180, 21);
    BandCombo->setMaxVisibleItems(12);
    BandCombo->view()->setMinimumWidth(240);
    connect(BandCombo, &QComboBox::activated, this,
            KXGuarded([this] { Dispatch("cmbBandsClick", BandCombo); }));
    ToolbarBorder->addWidget(BandCombo);
    // InsertBand has no handler, so a click anywhere on its button must open the list of bands.
    // DeleteBand keeps the split form: its face runs btnDeleteBandClick and its arrow opens the
    // list.
    DropDownButton(ToolbarBorder, NewAction("InsertBand", 0, "", this), PopupMenuBands, 45134)
        ->setPopupMode(QToolButton::InstantPopup);
    DropDownButton(ToolbarBorder, NewAction("DeleteBand", 0, "btnDeleteBandClick", this), DeleteBandMenu,
                   45227);

    ToolbarCellEdit = new TToolbar97(this, "GridReport_ToolbarCellEdit");
    ToolbarCellEdit->setWindowTitle(Text(45866));
    PositionBox = new QToolButton(ToolbarCellEdit);
    PositionBox->setObjectName("PositionBox");
    PositionBox->setFixedWidth(110);
    ToolbarCellEdit->addWidget(PositionBox);
    ToolbarCellEdit->addSeparator();
    Button(ToolbarCellEdit, NewAction("InsertField", 0, "InsertFieldClick", this), 45062);
    Button(ToolbarCellEdit, NewAction("InsertExpression", 0, "InsertExpressionClick", this), 45701);
    CellTextEdit = new QLineEdit(ToolbarCellEdit);
    CellTextEdit->setObjectName("CellTextEdit");
    CellTextEdit->setFixedWidth(400);
    // The textEdited signal is sent for typing and not for setText, so text put into the box from
    // code is not written back to a cell.
    connect(CellTextEdit, &QLineEdit::textEdited, this,
            KXGuarded([this] { Dispatch("CellTextChange", CellTextEdit); }));
    ToolbarCellEdit->addWidget(CellTextEdit);

    for (TToolbar97* toolbar : {ToolbarStandard, ToolbarGrid, ToolbarEdit, ToolbarBorder, ToolbarCellEdit})
        toolbar->setIconSize(QSize(16, 16));
    top->DockToolbar(ToolbarStandard, 0, 0);
    top->DockToolbar(ToolbarGrid, 100, 0);
    top->DockToolbar(ToolbarEdit, 0, 1);
    top->DockToolbar(ToolbarBorder, 0, 2);
    top->DockToolbar(ToolbarCellEdit, 0, 4);
}

void TKXGridReportDesignerForm::Localize() {
    // Uses MenuBar, so the main menu must be built before this is called.
    SetDialogFont(*this, KXLoadText);
    CaptionPrefix = KXLoadText(45080);
    MenuBar->setWindowTitle(Text(45251));
}

// The copies of the Toolbars items that the toolbars, the inspector and the fields window open.
void TKXGridReportDesignerForm::BuildToolbarMenu() {
    // A second call would make another menu and connect the toolbars' context menu signals again,
    // so that one right click would open the menu twice.
    if (ToolbarMenu) return;
    ToolbarMenu = new QMenu(this);
    ToolbarMenu->setObjectName("ToolbarMenu");
    for (const char* name : {"ToolbarStandard", "ToolbarText", "ToolbarBorder", "ToolbarCell",
                             "ToolbarInspector", "ToolbarFields", "ToolbarGrid"}) {
        QAction* original = Action(name);
        // The copies are separate actions with the Tag of the original, so ToolWindowOfTag works
        // for both, and their names end in "Copy", as in ToolbarTextCopy. Unlike the original
        // inspector item, which calls ToggleInspector, the inspector's copy goes through
        // ToolbarVisibilityClick and obeys its check mark.
        QAction* copy = KXNewMenuItem(
            original->text(), original->shortcut(), original->isChecked(), original->isEnabled(),
            [this](QObject* sender) { ToolbarVisibilityClick(sender); }, 0, QString(name) + "Copy",
            static_cast<TKXMenuItem*>(original)->Tag);
        // The item has to be checkable before its mark counts, so the mark is set once more
        // afterwards.
        copy->setCheckable(true);
        copy->setChecked(original->isChecked());
        ToolbarMenu->addAction(copy);
    }
    connect(ToolbarMenu, &QMenu::aboutToShow, this, KXGuarded([this] { ToolbarPopupPopup(); }));
    for (TToolbar97* toolbar : {ToolbarStandard, ToolbarEdit, ToolbarBorder, ToolbarGrid}) {
        toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
        // The signal gives the position relative to the toolbar, while exec expects screen
        // coordinates.
        connect(toolbar, &QWidget::customContextMenuRequested, this,
                [this, toolbar](const QPoint& at) { ToolbarMenu->exec(toolbar->mapToGlobal(at)); });
    }
}

namespace {

// Turns the Tag of a Toolbars item into its window, for the items and their copies alike. The
// result can be null, for an unknown number or for a tool window that does not exist at the
// moment, so callers test it before use.
QWidget* ToolWindowOfTag(TKXGridReportDesignerForm& form, int tag) {
    switch (tag) {
    case 0:
        return form.ToolbarStandard;
    case 1:
        return form.ToolbarEdit;
    case 2:
        return form.ToolbarBorder;
    case 3:
        return form.Inspector;
    case 4:
        return form.InsFieldsForm.data();
    case 5:
        return form.ToolbarGrid;
    case 6:
        return form.ToolbarCellEdit;
    default:
        return nullptr;
    }
}

} // namespace

void TKXGridReportDesignerForm::ToolbarVisibilityClick(QObject* sender) {
    // A sender that is not a menu item carries no Tag and is ignored.
    auto* item = dynamic_cast<TKXCustomMenuItem*>(sender);
    if (!item) return;
    QWidget* window = ToolWindowOfTag(*this, item->Tag);
    if (!window) return;
    window->setVisible(item->isChecked());
    // The inspector (3) and the fields window (4) can lie behind another window, so they are also
    // brought to the front when shown. Toolbars need no such step.
    if (window->isVisible() && (item->Tag == 3 || item->Tag == 4)) window->raise();
}

void TKXGridReportDesignerForm::MenuEditToolbarClick() {
    for (const char* name : {"ToolbarStandard", "ToolbarText", "ToolbarBorder", "ToolbarGrid",
                             "ToolbarInspector", "ToolbarFields", "ToolbarCell"}) {
        QAction* item = Action(name);
        QWidget* window = ToolWindowOfTag(*this, static_cast<TKXMenuItem*>(item)->Tag);
        // A window that does not exist counts as hidden, so its item is unchecked.
        item->setChecked(window && window->isVisible());
    }
}

void TKXGridReportDesignerForm::ToolbarPopupPopup() {
    for (QAction* copy : ToolbarMenu->actions()) {
        if (copy->objectName() == "ToolbarCellCopy") continue;
        QWidget* window = ToolWindowOfTag(*this, static_cast<TKXCustomMenuItem*>(copy)->Tag);
        copy->setChecked(window && window->isVisible());
    }
}

// --- menus filling themselves ------------------------------------------------------------------

bool TKXGridReportDesignerForm::RowHeaderMenu() const {
    // True if the right click that opens the menu was on a row header. SelectionMenuPopup then
    // offers commands for the row's band instead of for cells.
    return FGrid && FGrid->RowHeaderRightClicked();
}

// Rebuilds the list of bands the current row can be given. The first entry, with data 0, stands
// for no band; entries for bands have data 1. That number does not say which band is meant: of
// what is set on the item, only the title differs from band to band.
void TKXGridReportDesignerForm::FillBandList() {
    BandOfRowMenu->clear();
    QAction* none = BandOfRowMenu->addAction("[None]");
    none->setData(0);
    connect(none, &QAction::triggered, this,
            KXGuarded([this, none] { Dispatch("BandListItemClick", none); }));
    // Without a grid page the list ends with the [None] entry.
    if (!GridPage()) return;
    for (int i = 0; i < GridPage()->Count(); ++i) {
        TKXView* view = GridPage()->Objects(i);
        if (!dynamic_cast<TKXCustomBandView*>(view)) continue;
        QAction* item = BandOfRowMenu->addAction(cp936::ToUnicode(BandTitle(*view)));
        item->setData(1);
        connect(item, &QAction::triggered, this,
                KXGuarded([this, item] { Dispatch("BandListItemClick", item); }));
    }
}

void TKXGridReportDesignerForm::SelectionMenuPopup() {
    // Prepares the selection menu for the place that was clicked. It works in a fixed order:
    // remove what the last opening added, set which fixed items are visible, then let the band or
    // cell view add its own items, and finally append the inspector item.
    if (!FGrid || !GridPage()) return;
    for (int type = 0; type <= 12; ++type) {
        bool taken = false;
        const AnsiString name = KXLoadText(FirstBandText + type);
        // A type counts as taken when a row header in column 0 shows exactly its title. The scan
        // begins at row 1 and stops at the first match. For type 2 it looks for text 47079 and
        // greys SelBand2 if found; type 5 stays enabled either way because it is repeatable.
        for (int row = 1; row < FGrid->RowCount() && !taken; ++row)
            taken = FGrid->Cells(0, row)->GetText() == name;
        Action("SelBand" + std::to_string(type))->setEnabled(RepeatableBand(type) || !taken);
    }
    // Items past the fifth after Frame... are the ones objects added last time.
    const QList<QAction*> items = SelectionMenu->actions();
    // The list is a copy, so removing actions from the menu does not shift the indexes of the
    // loop. With Frame at index n, the entries n to n + 4 are the fixed ones and removal starts at
    // n + 5.
    const int frame = int(items.indexOf(Action("Frame")));
    for (int i = frame + 5; i < items.size(); ++i) {
        SelectionMenu->removeAction(items[i]);
        // Items that belong to the menu are deleted, or they would pile up with each opening. An
        // item with another parent is merely taken out, since its owner may still use it.
        if (items[i]->parent() == SelectionMenu) items[i]->deleteLater();
    }
    TKXView* band = GridPage()->GetRowBandView(FGrid->GetRow());
    if (RowHeaderMenu()) {
        if (band) {
            // When the title is not in the combo, findText returns -1 and the maximum turns that
            // into the first entry. Setting the index from code does not emit activated, so
            // cmbBandsClick does not run.
            BandCombo->setCurrentIndex(std::max(0, BandCombo->findText(cp936::ToUnicode(BandTitle(*band)))));
            // The band becomes the single selected object. SelNum has to agree with the number of
            // Selected flags, so the old selection is cleared first and both are set together.
            UnselectAll();
            SelNum = 1;
            band->Selected = true;
            RefreshStatus();
        }
        // Everything is hidden first and then three items are shown again, so a new fixed item
        // stays out of the row header menu unless it is named in this list. The band's own items
        // are added afterwards and therefore remain visible.
        for (QAction* item : SelectionMenu->actions())
            item->setVisible(false);
        for (const char* name : {"BandDataSource", "InsertBandSub", "BandOfRow"})
            Action(name)->setVisible(true);
        FillBandList();
        if (band) band->DefinePopupMenu(*SelectionMenu);
    } else {
        // An earlier opening on a row header may have hidden the fixed items, so they are shown
        // again here before the one that is for row headers is hidden.
        for (QAction* item : SelectionMenu->actions())
            item->setVisible(true);
        Action("BandDataSource")->setVisible(false);
        const TKXGridRect sel = FGrid->GetSelection();
        // The top left cell stands for the whole selection: the checked type and the extra
        // properties come from its view. A cell without a view is treated as kind 0, a plain memo.
        TKXView* view = FGrid->Cells(sel.Left, sel.Top)->View();
        const uint8_t kind = view ? view->TypeCode : 0;
        const QList<QAction*> types = CellTypeMenu->actions();
        if (kind == 0) Action("MemoView")->setChecked(true);
        if (kind == 1) Action("PictureView")->setChecked(true);
        if (kind == 2) Action("SubReportView")->setChecked(true);
        if (kind == 4) Action("CalcMemoView")->setChecked(true);
        if (kind == kxtcAddIn) {
            const auto found =
                std::find(AddInClassNames.begin(), AddInClassNames.end(), view->ClassInfo().Name);
            // The four built-in types occupy positions 0 to 3, so the second add-in, at offset 1
            // in AddInClassNames, is item 5. For a class that is not in the list the search
            // returns end, and the check mark stays where it was.
            const auto index = size_t(found - AddInClassNames.begin()) + 4;
            if (found != AddInClassNames.end() && index < size_t(types.size()))
                types[qsizetype(index)]->setChecked(true);
        }
        OtherPropertiesMenu->clear();
        FillBandList();
        if (view) {
            view->Selected = true;
            // The rectangle repeats the top left corner, so it covers one cell, the one whose view
            // defines the items that follow.
            MarkSelected({sel.Left, sel.Top, sel.Left, sel.Top});
            view->DefinePopupMenu(*OtherPropertiesMenu);
        }
    }
    // The separator and the inspector item are made anew at each opening and come after whatever
    // the views added. The trimming at the start of the next opening takes them out again.
    SelectionMenu->addAction(KXNewSeparatorItem());
    auto* inspector = new TKXMenuItem(SelectionMenu);
    inspector->setText(Text(45211));
    inspector->SetChecked(Inspector && Inspector->isVisible());
    connect(inspector, &QAction::triggered, this,
            KXGuarded([this, inspector] { ToggleInspector(inspector); }));
    SelectionMenu->addAction(inspector);
}

void TKXGridReportDesignerForm::PopupMenuBandsPopup() {
    if (!GridPage()) return;
    for (int type = 0; type <= 12; ++type) {
        // Types 0 to 3 are off while the page uses its header and footer, even if no such band
        // exists yet. A repeatable type such as 5 is always on, and type 8 is on until the page
        // has one.
        bool enabled = RepeatableBand(type) || !HasBandOfType(type);
        if (GridPage()->UseHeaderFooter() && type <= 3) enabled = false;
        Action("Band" + std::to_string(type))->setEnabled(enabled);
    }
}

void TKXGridReportDesignerForm::PopupMenuDeleteBandsPopup() {
    // Clearing the menu also deletes the items of the last opening, because the menu is their
    // parent.
    DeleteBandMenu->clear();
    if (!GridPage()) return;
    for (int i = 0; i < GridPage()->Count(); ++i) {
        TKXView* view = GridPage()->Objects(i);
        if (!dynamic_cast<TKXCustomBandView*>(view)) continue;
        auto* item = new TKXMenuItem(DeleteBandMenu);
        item->setText(cp936::ToUnicode(BandTitle(*view)));
        // The handler gets the item as its sender, and the Tag passes on the view's ReservedWord,
        // so two bands with equal titles need not be told apart by their text.
        item->Tag = view->ReservedWord;
        connect(item, &QAction::triggered, this,
                KXGuarded([this, item] { Dispatch("DeleteBandMenuClick", item); }));
        DeleteBandMenu->addAction(item);
    }
}

void TKXGridReportDesignerForm::DialogPopupPopup() {
    // Cut, Copy, Paste, Delete and Edit depend on the selection and the clipboard, so their state
    // is brought up to date just before the menu shows.
    UpdateControls();
    const QList<QAction*> items = Popup1->actions();
    // Indexes 0 to 6 are the fixed entries made in BuildContextMenus. What follows comes from the
    // last opening and is removed, and deleted if the menu owns it.
    for (int i = 7; i < items.size(); ++i) {
        Popup1->removeAction(items[i]);
        if (items[i]->parent() == Popup1) items[i]->deleteLater();
    }
    std::vector<TKXView*>* objects = PageObjects();
    if (objects && SelNum > 0 && !objects->empty()) {
        TKXView* last = (*objects)[size_t(LastSelectedIndex())];
        // Objects add their own items only if the selection is of one kind. Three selected objects
        // of the same class get the items of the last selected one; if one of them is of another
        // class, no items are added. Classes are compared by the address of their class info.
        bool sameClass = true;
        for (TKXView* view : *objects)
            if (view->Selected && &view->ClassInfo() != &last->ClassInfo()) sameClass = false;
        if (SelNum == 1 || sameClass) last->DefinePopupMenu(*Popup1);
    }
    Popup1->addAction(KXNewSeparatorItem());
    auto* inspector = new TKXMenuItem(Popup1);
    inspector->setText(Text(45211));
    inspector->SetChecked(Inspector && Inspector->isVisible());
    connect(inspector, &QAction::triggered, this,
            KXGuarded([this, inspector] { ToggleInspector(inspector); }));
    Popup1->addAction(inspector);
}

// --- the enabling routine ------------------------------------------------------------------------

void TKXGridReportDesignerForm::UpdateControls() {
    // Sets the enabled state from the current page, selection, clipboard and restrictions. It has
    // to be called after any of these change. Because menus and toolbars share actions, setting a
    // name once covers both; actions that only repeat a command, such as PopCut and SelCut, must
    // be named too.
    const TKXDesignerRestrictions r = GetDesignerRestrictions();
    const bool script = OnScriptTab();
    const bool gridPage = OnGridPage();
    // At most one of script, gridPage and dialogPage is meant to hold. A dialog page is a current
    // page that is not a grid page and has a dialog form.
    const bool dialogPage = !script && Page && !GridPage() && DialogForm() != nullptr;
    const bool readOnly = ScriptEditor->isReadOnly();
    const auto enable = [this](std::initializer_list<const char*> names, bool value) {
        for (const char* name : names)
            if (QAction* action = Action(name)) action->setEnabled(value);
    };
    enable({"FindMenu", "Find", "Replace", "FindNext"}, script);
    enable({"AddPage", "AddDialog"}, !Restricted(r, kxdrDontCreatePage));
    enable({"DeletePage"}, !script && !Restricted(r, kxdrDontDeletePage));
    const bool preview = !DesignFromPreviewMode && !Restricted(r, kxdrDontPreviewReport);
    enable({"Preview", "PreviewTemplate"}, preview);
    // Print needs what Preview needs and, in addition, more than one entry in the printer list;
    // with a single entry it stays off.
    enable({"Print"}, preview && KXPrinterList().GetCount() > 1);
    // Save depends on there being changes, while Save as is offered for an unchanged report too.
    enable({"Save"}, GetModified() && !Restricted(r, kxdrDontSaveReport));
    enable({"SaveAs"}, !Restricted(r, kxdrDontSaveReport));
    enable({"Dict", "ImportDict", "MergeDict", "ExportDict"}, !Restricted(r, kxdrDontEditVariables));
    enable({"PageOptions"}, !script && !Restricted(r, kxdrDontChangeReportOptions));
    enable({"CopyPage", "PastePage"}, gridPage);
    enable({"HeaderFooter"}, gridPage && GridPage()->UseHeaderFooter());
    // First switches these three toolbars as a whole, including commands they share with the main
    // menu. Commands that need a finer rule must be set after this loop, or it would overwrite
    // them.
    for (TToolbar97* toolbar : {ToolbarBorder, ToolbarEdit, ToolbarGrid})
        for (QAction* action : toolbar->actions())
            action->setEnabled(gridPage);
    for (QWidget* control :
         std::initializer_list<QWidget*>{FontNameCombo, FontSizeCombo, FrameWidthCombo, FontColorPicker,
                                         FillColorPicker, FrameColorPicker, BandCombo})
        control->setEnabled(gridPage);
    // The drop-down buttons are widgets of their own on the toolbar, found by the names
    // DropDownButton gave them.
    for (const char* name : {"InsertBandButton", "DeleteBandButton"})
        if (auto* button = ToolbarBorder->findChild<QToolButton*>(name)) button->setEnabled(gridPage);
    enable({"InsertField", "InsertExpression"}, true);
    CellTextEdit->setEnabled(gridPage);
    const int selected = SelNum;
    const bool hasSelection = selected > 0;
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    const auto clipHas = [clip](const char* format) {
        // Qt shows a Windows clipboard format that it has no MIME type for under this name, with
        // the format's own name as the value.
        return clip &&
               clip->hasFormat(QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(format));
    };
    // The four start as false, so with no usable page in front they are all off. On a grid page
    // remove keeps that value, so Delete is available for the script and for dialog pages.
    bool cut = false, copy = false, paste = false, remove = false;
    if (script) {
        // A read-only script can still be copied from, but nothing that changes its text is
        // offered.
        cut = ScriptEditor->CanCut() && !readOnly;
        copy = ScriptEditor->CanCopy();
        paste = ScriptEditor->CanPaste() && !readOnly;
        remove = ScriptEditor->CanCut() && !readOnly;
    } else if (gridPage) {
        cut = FGrid && FGrid->CanCut();
        copy = FGrid && FGrid->CanCopy();
        paste = FGrid && FGrid->CanPaste();
    } else if (dialogPage) {
        cut = copy = remove = hasSelection;
        paste = clipHas("YXO_Kalvexitronia");
    }
    // The same command exists under up to three names: the main one, the one in the dialog page's
    // menu and the twin in the selection menu. They are set together so that they cannot disagree.
    enable({"Cut", "PopCut", "SelCut"}, cut);
    enable({"Copy", "PopCopy", "SelCopy"}, copy);
    enable({"Paste", "PopPaste", "SelPaste"}, paste);
    enable({"Delete", "PopDelete"}, remove);
    enable({"PopEdit"}, !script && !gridPage && Page && selected == 1);
    const bool history = UndoEnabled();
    // Undo and Redo have two sources: on the script tab the editor's own history, elsewhere the
    // designer's buffers, which count only while UndoEnabled allows them.
    enable({"Undo"}, script ? ScriptEditor->CanUndo() && !readOnly : history && Undo.Undo.Count() > 0);
    enable({"Redo"}, script ? ScriptEditor->CanRedo() && !readOnly : history && Undo.Redo.Count() > 0);
    // Naming a submenu such as RowMenu or DeleteSub greys it as a whole, so the items inside it
    // are not listed here.
    enable({"TableSize", "InsertCellsMenu", "InsertColumn", "InsertRow", "DeleteColumn", "DeleteRow",
            "RowMenu", "ColumnMenu", "InsertSub", "DeleteSub", "Merge", "Split", "CellType",
            "CellProperties", "SelMerge", "SelSplit", "SelCellProperties"},
           gridPage);
}
