// The band designer's toolbars and menus, built in code with their captions, hints, tags and
// shortcuts; every item runs its command through TKXDesignerForm::Command.
#include "core/base/font_sizes.h"
#include "designer/band/designer_window.h"
#include "designer/controls/font_combo.h"
#include "designer/controls/frame_style_button.h"
#include "designer/controls/tool_glyphs.h"
#include "designer/insp/insp_form.h"
#include "output/controls/dialog_support.h"
#include "output/controls/popup_window.h"
#include "output/controls/toolbar_controls.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>

using Cmd = TKXDesignerCommand;

namespace {

// One item of a menu: a name, its caption's UI text, its shortcut and command; a null name is
// a separator.
struct MenuEntry {
    // Becomes the action's object name, by which code such as MenuItem finds it. When it is null
    // the other fields are not read, so the FileNew in separator rows is a filler that never runs.
    const char* Name;
    int Text;
    // Must not be null, since AddItem looks at its first character; an empty string means no
    // shortcut.
    const char* Shortcut;
    Cmd Command;
    // Handed to Command with the command, so that one command can serve several items, as
    // ShowToolWindow does with a tag for each window.
    int Tag = 0;
};

// Ends with a separator because BuildMenus appends the recent-file items and Exit directly after
// these rows. New here runs FileNewFrom, while the toolbar's btnFileNew runs FileNew.
const MenuEntry FileMenu[] = {
    {"padFileNew", 45155, "Ctrl+N", Cmd::FileNewFrom},
    {"padFileOpen", 45156, "Ctrl+O", Cmd::FileOpen},
    {"padFileSave", 45157, "Ctrl+S", Cmd::FileSave},
    {"padFileSaveAs", 45188, "", Cmd::FileSaveAs},
    {nullptr, 0, "", Cmd::FileNew},
    {"padVarList", 45158, "", Cmd::Dictionary},
    {"LoadDictionary1", 45223, "", Cmd::ImportDictionary},
    {"MergeDictionary1", 45224, "", Cmd::MergeDictionary},
    {"SaveAsDictionary1", 45225, "", Cmd::ExportDictionary},
    {nullptr, 0, "", Cmd::FileNew},
    {"padPageSetup", 45160, "", Cmd::PageOptions},
    {"padPreview", 45161, "Ctrl+P", Cmd::Preview},
    {"padPrint", 45159, "", Cmd::Print},
    {nullptr, 0, "", Cmd::FileNew},
    {"padFileProperty", 45216, "", Cmd::ReportProperty},
    {nullptr, 0, "", Cmd::FileNew},
};

// BuildMenus looks up itmEditLockControls by name to make it checkable, so that name has to be the
// same in both places.
const MenuEntry EditMenu[] = {
    {"padUndo", 45164, "Ctrl+Z", Cmd::Undo},
    {"padRedo", 45165, "Ctrl+Shift+Z", Cmd::Redo},
    {nullptr, 0, "", Cmd::FileNew},
    {"padCut", 45166, "Ctrl+X", Cmd::Cut},
    {"padCopy", 45167, "Ctrl+C", Cmd::Copy},
    {"padPaste", 45168, "Ctrl+V", Cmd::Paste},
    {"padDelete", 45169, "Ctrl+Del", Cmd::Delete},
    {"padSelectAll", 45170, "Ctrl+A", Cmd::SelectAll},
    {"padEdit", 45171, "", Cmd::Edit},
    {nullptr, 0, "", Cmd::FileNew},
    {"padEditReplace", 45217, "", Cmd::FindReplaceObjects},
    {nullptr, 0, "", Cmd::FileNew},
    {"padAddPage", 45172, "", Cmd::AddPage},
    {"padAddForm", 45192, "", Cmd::AddDialog},
    {"padDeletePage", 45173, "", Cmd::DeletePage},
    {nullptr, 0, "", Cmd::FileNew},
    {"padBringToFront", 45174, "", Cmd::BringToFront},
    {"padSendToBack", 45175, "", Cmd::SendToBack},
    {nullptr, 0, "", Cmd::FileNew},
    {"itmEditLockControls", 45226, "", Cmd::LockObjects},
};

// Added with active shortcuts like the other main menus, so Ctrl+F, Ctrl+R and F3 work throughout
// the window and not only while the menu is open.
const MenuEntry FindMenu[] = {
    {"padFind", 45255, "Ctrl+F", Cmd::ScriptFind},
    {"padReplace", 45256, "Ctrl+R", Cmd::ScriptReplace},
    {"padFindNext", 45257, "F3", Cmd::ScriptFindNext},
};

// The Toolbars submenu; the toolbar menu copies it with "P" before each name.
const MenuEntry ToolbarsMenu[] = {
    {"Pan2", 45181, "", Cmd::ShowToolWindow, 1}, {"Pan3", 45182, "", Cmd::ShowToolWindow, 2},
    {"Pan1", 45180, "", Cmd::ShowToolWindow, 0}, {"Pan4", 45183, "", Cmd::ShowToolWindow, 3},
    {"Pan6", 45185, "", Cmd::ShowToolWindow, 4}, {"Pan8", 45206, "", Cmd::ShowToolWindow, 7},
    {"Pan7", 45186, "", Cmd::ShowToolWindow, 6}, {"Pan5", 45184, "F11", Cmd::ShowToolWindow, 5},
    {"Pan9", 45110, "", Cmd::ShowToolWindow, 8},
};

const MenuEntry HelpMenu[] = {
    {"padHelp", 45189, "F1", Cmd::HelpContents},
    {nullptr, 0, "", Cmd::FileNew},
    {"padAbout", 45187, "", Cmd::About},
};

// The clipboard, delete and select-all rows repeat shortcuts of EditMenu. They must be added with
// activeShortcut false, or two actions would claim the same keys in one window.
const MenuEntry ObjectMenu[] = {
    {"padpopCut", 45148, "Ctrl+X", Cmd::Cut},
    {"padpopCopy", 45149, "Ctrl+C", Cmd::Copy},
    {"padpopPaste", 45150, "Ctrl+V", Cmd::Paste},
    {"padpopDelete", 45151, "Ctrl+Del", Cmd::Delete},
    {"padpopSelectAll", 45152, "Ctrl+A", Cmd::SelectAll},
    {nullptr, 0, "", Cmd::FileNew},
    {"padpopFrame", 45214, "", Cmd::EditFrame},
    {"padpopEdit", 45153, "", Cmd::EditObject},
    {"padpopClearContents", 45881, "", Cmd::ClearContents},
};

QString Text(int number) {
    return KXText(number);
}

// A menu item running its command. The main menu's items own their shortcuts; the pop-up
// menus repeat them as text only.
QAction* AddItem(TKXDesignerForm& form, QMenu* menu, const MenuEntry& entry, bool activeShortcut) {
    // The separator is returned too, so a caller gets an action for either kind of row.
    if (!entry.Name) return menu->addSeparator();
    auto* item = new TKXMenuItem(menu);
    item->setObjectName(entry.Name);
    item->setText(Text(entry.Text));
    item->Tag = entry.Tag;
    if (*entry.Shortcut) {
        item->setShortcut(QKeySequence(entry.Shortcut));
        // Qt can leave shortcuts out of context menus depending on the platform; this asks for the
        // text to be shown there.
        if (!activeShortcut) item->setShortcutVisibleInContextMenu(true);
        // Qt treats one key sequence on two active actions as ambiguous and triggers neither. The
        // widget context limits the pop-up's copy to its own menu, so Ctrl+X pressed in the
        // designer reaches only the main menu's item.
        item->setShortcutContext(activeShortcut ? Qt::WindowShortcut : Qt::WidgetShortcut);
    }
    // Command and tag are copied into the lambda because the entry may be a temporary, as in the
    // single AddItem calls of BuildMenus. The form is the connection's context object, so the
    // connection ends with it.
    QObject::connect(item, &QAction::triggered, &form, [&form, command = entry.Command, tag = entry.Tag] {
        CallGuarded([&] { form.Command(command, tag); });
    });
    menu->addAction(item);
    return item;
}

// The array is taken by reference so that its length N is deduced; a plain pointer to entries
// would not compile here.
template <size_t N>
void AddItems(TKXDesignerForm& form, QMenu* menu, const MenuEntry (&entries)[N], bool activeShortcut = true) {
    for (const MenuEntry& entry : entries)
        AddItem(form, menu, entry, activeShortcut);
}

} // namespace

// Builds the menu bar and the object and page-tab pop-ups. The toolbar menu is not made here but
// in BuildToolbarMenu, as it attaches itself to the finished toolbars.
void TKXDesignerForm::BuildMenus() {
    MenuBar = new TKXMenuBar(this);
    MenuBar->setObjectName("MenuBar");
    MenuBar->setWindowTitle(Text(45251));
    setMenuBar(MenuBar);
    QMenu* file = MenuBar->addMenu(Text(45154));
    file->setObjectName("barFile");
    AddItems(*this, file, FileMenu);
    // Nine places for recent files, itmFileFile1 to itmFileFile9, created without a caption and
    // hidden until there is a file to show. The tag and the number passed to Command both count
    // from 1, so the third item runs RecentFile with 3.
    for (int i = 1; i <= 9; ++i) {
        auto* item = new TKXMenuItem(file);
        item->setObjectName(QString("itmFileFile%1").arg(i));
        item->Tag = i;
        item->setVisible(false);
        connect(item, &QAction::triggered, this,
                [this, i] { CallGuarded([&] { Command(Cmd::RecentFile, i); }); });
        file->addAction(item);
    }
    // The line between the recent files and Exit starts hidden like the files themselves;
    // otherwise it would stand directly below the separator that ends FileMenu.
    file->addSeparator()->setObjectName("N17");
    // The last action is the separator just added, so this must come before Exit is appended.
    file->actions().last()->setVisible(false);
    AddItem(*this, file, {"padExit", 45162, "", Cmd::Exit}, true);

    QMenu* edit = MenuBar->addMenu(Text(45163));
    edit->setObjectName("barEdit");
    AddItems(*this, edit, EditMenu);
    // Found by name, which works only after AddItems has created the Edit menu's actions.
    QAction* lock = MenuItem("itmEditLockControls");
    lock->setCheckable(true);
    // The state is refreshed each time the menu opens instead of being tracked. The shifts bind
    // tighter than the bitwise or, so the mask holds two bits, and the item shows as checked when
    // either sizing or moving is forbidden.
    connect(edit, &QMenu::aboutToShow, this, KXGuarded([this, lock] {
                UpdateControls();
                lock->setChecked(GetDesignerRestrictions() & (1 << kxdrDontSizeObj | 1 << kxdrDontMoveObj));
            }));

    QMenu* find = MenuBar->addMenu(Text(45254));
    find->setObjectName("barFind");
    AddItems(*this, find, FindMenu);

    QMenu* tools = MenuBar->addMenu(Text(45176));
    tools->setObjectName("barTools");
    QMenu* toolbars = tools->addMenu(Text(45177));
    toolbars->setObjectName("padSetToolbar");
    // Tool windows can be shown or hidden without this menu, so the check marks are recomputed
    // just before it appears.
    connect(toolbars, &QMenu::aboutToShow, this,
            KXGuarded([this, toolbars] { SyncToolbarChecks(toolbars); }));
    AddItems(*this, toolbars, ToolbarsMenu);
    // Stays disabled and has no command connected here.
    QAction* extra = tools->addAction(Text(45178));
    extra->setObjectName("padExtraTools");
    extra->setEnabled(false);
    AddItem(*this, tools, {"padOptions", 45179, "", Cmd::Options}, true);

    QMenu* help = MenuBar->addMenu(Text(45190));
    help->setObjectName("barHelp");
    AddItems(*this, help, HelpMenu);

    Popup1 = new QMenu(this);
    Popup1->setObjectName("Popup1");
    // False keeps the pop-up's shortcuts as text only, leaving the keys to the Edit menu.
    AddItems(*this, Popup1, ObjectMenu, false);
    connect(Popup1, &QMenu::aboutToShow, this, KXGuarded([this] { ObjectMenuOpening(); }));

    // The page-tab menu repeats the page commands of the Edit and File menus.
    Popup2 = new QMenu(this);
    // These items reuse the text numbers of the main menu rows but have their own object names, so
    // a lookup by name does not confuse the two.
    Popup2->setObjectName("Popup2");
    AddItem(*this, Popup2, {"padpopAddPage", 45172, "", Cmd::AddPage}, false);
    AddItem(*this, Popup2, {"padpopAddForm", 45192, "", Cmd::AddDialog}, false);
    AddItem(*this, Popup2, {"padpopDeletePage", 45173, "", Cmd::DeletePage}, false);
    Popup2->addSeparator()->setObjectName("N9");
    AddItem(*this, Popup2, {"padpopPageSetup", 45160, "", Cmd::PageOptions}, false);

    // Created empty; this method gives it a name and no items.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
}

// --- toolbars -----------------------------------------------------------------------------------

QToolButton* TKXDesignerToolbar::AddButton(const char* name, int hint, TKXDesignerCommand command, int tag) {
    // The name serves twice, as object name and as the key for the button's glyph, with the hint
    // passed along to the glyph lookup. Renaming a button can therefore change its picture.
    auto* button = new TKXToolbarButton;
    button->setObjectName(name);
    button->setToolTip(Text(hint));
    button->setIcon(KXToolGlyph(name, Text(hint)));
    button->setProperty("tag", tag);
    button->AddTo(Bar);
    // The lambda holds the form's address and not this helper, so a click does not depend on the
    // helper object still existing.
    QObject::connect(button, &QToolButton::clicked, &Form,
                     [form = &Form, command, tag] { CallGuarded([&] { form->Command(command, tag); }); });
    return button;
}

void TKXDesignerToolbar::AddSeparator() {
    // The constructor does the work and the temporary is gone at the end of the statement. The
    // braces matter: with parentheses C++ would read the line as the declaration of a variable
    // named Bar.
    TKXToolbarSep{Bar};
}

namespace {

// Takes Enter in a combo box, once: the box would report it both as its edit's Enter and as an
// activation.
class EnterKeyFilter : public QObject {
  public:
    // The combo box becomes the filter's parent and deletes it, which is why callers can create
    // one with new and keep no pointer.
    EnterKeyFilter(QComboBox* combo, std::function<void()> onEnter)
        : QObject(combo), FOnEnter(std::move(onEnter)) {
        combo->installEventFilter(this);
        // In an editable box the keys arrive at the inner line edit, so that is watched too. The
        // box must already be editable at this point, as NewCombo makes it; otherwise there is no
        // line edit to attach to.
        if (combo->lineEdit()) combo->lineEdit()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key and Enter the one on the numeric keypad; both count.
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        FOnEnter();
        // Reporting the event as handled keeps it from the edit and the box, so the box does not
        // add its own activation and the command runs once.
        return true;
    }

  private:
    std::function<void()> FOnEnter;
};

// Bar selects a specialised toolbar class; without it a plain TToolbar97 is made. A caption number
// of 0 gives an empty title.
template <class Bar = TToolbar97>
TToolbar97* NewToolbar(TKXDesignerForm& form, const char* name, int caption) {
    auto* bar = new Bar(&form, name);
    bar->setWindowTitle(caption ? Text(caption) : QString());
    bar->setIconSize(QSize(16, 16));
    return bar;
}

// The cast is unchecked, so the button must come from AddButton, which creates a TKXToolbarButton.
// Group numbers start afresh on each toolbar: 1 is btnGrid on the standard bar and btnBold on the
// edit bar.
void Toggle(QToolButton* button, int group, bool allowAllUp) {
    static_cast<TKXToolbarButton*>(button)->SetGroupIndex(group, allowAllUp);
    button->setCheckable(true);
}

// The tag is stored as a property only; a caller that runs Format must pass the same number
// itself. A hint of 0 means no tooltip.
TKXComboBox97* NewCombo(TToolbar97* bar, const char* name, int width, int rows, int tag, int hint) {
    auto* combo = new TKXComboBox97(bar);
    combo->setObjectName(name);
    combo->setFixedWidth(width);
    combo->setMaxVisibleItems(rows);
    combo->setEditable(true);
    combo->setProperty("tag", tag);
    if (hint) combo->setToolTip(Text(hint));
    // A click gives the box the focus but the Tab key does not stop at it.
    combo->setFocusPolicy(Qt::ClickFocus);
    bar->addWidget(combo);
    return combo;
}

// Only builds the button; the caller assigns OnColorChange, repeating the tag there as the Format
// number.
TKXColorPickerButton* NewPicker(TToolbar97* bar, const char* name, TKXColorType kind, int tag, int hint) {
    auto* picker = new TKXColorPickerButton(bar);
    picker->setObjectName(name);
    picker->SetColorType(kind);
    picker->setProperty("tag", tag);
    picker->setToolTip(Text(hint));
    bar->addWidget(picker);
    return picker;
}

} // namespace

// Creates the seven toolbars, fills them one after another and docks them last. Most formatting
// controls send Cmd::Format with a number that tells which attribute to change, and the control
// carries that number as its tag as well, so the two must be altered together.
void TKXDesignerForm::BuildToolbars() {
    ToolbarStandard = NewToolbar<TKXToolbarStandard>(*this, "ToolbarStandard", 45081);
    ToolbarEdit = NewToolbar(*this, "ToolbarEdit", 45082);
    ToolBarAddinTools = NewToolbar(*this, "ToolBarAddinTools", 45200);
    ToolbarBorder = NewToolbar<TKXToolbarBorder>(*this, "ToolbarBorder", 45083);
    ToolbarAlign = NewToolbar<TKXToolbarAlign>(*this, "ToolbarAlign", 45084);
    ToolbarSize = NewToolbar<TKXToolbarSize>(*this, "ToolbarSize", 45085);
    ToolbarModifyPrepared = NewToolbar<TKXToolbarModifyPrepared>(*this, "ToolbarModifyPrepared", 0);

    auto* standard = new TKXDesignerToolbar(*this, ToolbarStandard);
    // The helper that adds the buttons is made a child of its toolbar and is deleted with it. The
    // same pairing follows for the other bars.
    standard->setParent(ToolbarStandard);
    standard->AddButton("btnFileNew", 45087, Cmd::FileNew);
    QToolButton* open = standard->AddButton("btnFileOpen", 45088, Cmd::FileOpen);
    // Splits the button into a main part that opens a file and an arrow for a menu; no menu is
    // attached at this point.
    open->setPopupMode(QToolButton::MenuButtonPopup);
    standard->AddButton("btnFileSave", 45089, Cmd::FileSave);
    standard->AddSeparator();
    standard->AddButton("btnPrint", 45159, Cmd::Print);
    standard->AddButton("btnPreview", 45090, Cmd::Preview);
    standard->AddSeparator();
    standard->AddButton("btnCut", 45091, Cmd::Cut);
    standard->AddButton("btnCopy", 45092, Cmd::Copy);
    standard->AddButton("btnPaste", 45093, Cmd::Paste);
    standard->AddSeparator();
    standard->AddButton("btnRedo", 45095, Cmd::Redo);
    standard->AddButton("btnUndo", 45094, Cmd::Undo);
    standard->AddSeparator();
    standard->AddButton("btnBringtoFront", 45096, Cmd::BringToFront);
    standard->AddButton("btnSendtoBack", 45097, Cmd::SendToBack);
    standard->AddButton("btnSelectAll", 45098, Cmd::SelectAll);
    standard->AddSeparator();
    standard->AddButton("btnAddPage", 45099, Cmd::AddPage);
    standard->AddButton("btnAddForm", 45193, Cmd::AddDialog);
    standard->AddButton("btnDeletePage", 45100, Cmd::DeletePage);
    standard->AddButton("btnPageSetup", 45101, Cmd::PageOptions);
    standard->AddSeparator();
    // Grid and grid alignment sit in groups of their own, 1 and 2, and may be up, so the two
    // switch independently.
    Toggle(standard->AddButton("btnGrid", 45102, Cmd::Format, 55), 1, true);
    Toggle(standard->AddButton("btnGridAlign", 45103, Cmd::Format, 56), 2, true);
    standard->AddButton("btnFitToGrid", 45104, Cmd::FitToGrid, 57);
    standard->AddSeparator();
    // A zoom is picked from the list or typed and taken with Enter; what is typed is taken as it
    // stands, without completion from the list.
    ZoomCombo = NewCombo(ToolbarStandard, "cmbZoom", 50, 7, 0, 0);
    // A typed zoom such as 130% is used but not added to the list of seven.
    ZoomCombo->setInsertPolicy(QComboBox::NoInsert);
    ZoomCombo->setCompleter(nullptr);
    ZoomCombo->addItems({"25%", "50%", "75%", "100%", "150%", "200%", "400%"});
    ZoomCombo->setCurrentText("100%");
    // The style's frame and arrow take part of the box: it grows to show "400%" whole.
    ZoomCombo->setFixedWidth(std::max(ZoomCombo->width(), ZoomCombo->sizeHint().width()));
    // This signal follows a choice by the user and not a change made by code, so setting the text
    // elsewhere does not start a zoom. The command gets no value with it.
    connect(ZoomCombo, &QComboBox::textActivated, this, KXGuarded([this] { Command(Cmd::Zoom); }));
    // Covers typed values, which need not match a list entry. Without the filter one press of
    // Enter could run the command twice.
    new EnterKeyFilter(ZoomCombo, KXGuarded([this] { Command(Cmd::Zoom); }));
    standard->AddSeparator();
    standard->AddButton("btnExit", 45106, Cmd::Exit);

    auto* text = new TKXDesignerToolbar(*this, ToolbarEdit);
    text->setParent(ToolbarEdit);
    FontNameCombo = new TKXFontComboBox(ToolbarEdit);
    FontNameCombo->setObjectName("cmbFontName");
    FontNameCombo->setFixedSize(120, 21);
    FontNameCombo->SetTrueTypeOnly(true);
    FontNameCombo->setProperty("tag", 7);
    // Tag 7 from the property above is repeated as the Format number.
    FontNameCombo->OnChange = [this](QObject*) { Command(Cmd::Format, 7); };
    ToolbarEdit->addWidget(FontNameCombo);
    FontSizeCombo = NewCombo(ToolbarEdit, "cmbFontSize", 50, 12, 8, 0);
    FontSizeCombo->setFixedHeight(21);
    // The size names form one table of 32 in which the Chinese names come first. A Chinese
    // interface starts at 0 and lists them all; others start at KXChineseSizeCount and list the
    // remaining ones.
    for (int i = KXChineseUI() ? 0 : KXChineseSizeCount; i < 32; ++i)
        FontSizeCombo->addItem(cp936::ToUnicode(KXFontSizeNames()[size_t(i)]));
    connect(FontSizeCombo, &QComboBox::textActivated, this, KXGuarded([this] { Command(Cmd::Format, 8); }));
    text->AddSeparator();
    // Bold, italic and underline have a group each, 1 to 3, so they combine freely and can all be
    // off.
    Toggle(text->AddButton("btnBold", 45115, Cmd::Format, 9), 1, true);
    Toggle(text->AddButton("btnItalic", 45116, Cmd::Format, 10), 2, true);
    Toggle(text->AddButton("btnUnderline", 45117, Cmd::Format, 11), 3, true);
    text->AddSeparator();
    FontColorPicker = NewPicker(ToolbarEdit, "btnFontColor", kxptFont, 17, 45208);
    FontColorPicker->OnColorChange = [this](QObject*) { Command(Cmd::Format, 17); };
    text->AddSeparator();
    text->AddButton("btnHighlight", 45119, Cmd::Highlight);
    text->AddSeparator();
    // The four horizontal alignments share group 4 and may not all be up: choosing one releases
    // the others. The vertical ones below do the same in group 6.
    Toggle(text->AddButton("btnAlignLeft", 45107, Cmd::Format, 12), 4, false);
    Toggle(text->AddButton("btnAlignCenter", 45109, Cmd::Format, 13), 4, false);
    Toggle(text->AddButton("btnAlignRight", 45108, Cmd::Format, 14), 4, false);
    Toggle(text->AddButton("btnAlignJustify", 45114, Cmd::Format, 15), 4, false);
    text->AddSeparator();
    Toggle(text->AddButton("btnAlignTop", 45112, Cmd::Format, 31), 6, false);
    Toggle(text->AddButton("btnAlignMiddle", 45111, Cmd::Format, 32), 6, false);
    Toggle(text->AddButton("btnAlignBottom", 45113, Cmd::Format, 33), 6, false);
    text->AddSeparator();

    auto* addins = new TKXDesignerToolbar(*this, ToolBarAddinTools);
    addins->setParent(ToolBarAddinTools);
    addins->AddButton("btnInsertDataField", 45062, Cmd::InsertDataField);
    addins->AddButton("btnInsertExpression", 45701, Cmd::InsertExpression);
    // SyncToolbarChecks reads this button's state for tag 8 instead of asking the window, so its
    // name and its checkable state are relied on there.
    Toggle(addins->AddButton("btnInsertFields", 45110, Cmd::ShowToolWindow, 8), 1, true);
    ToolBarAddinTools->setMinimumSize(26, 26);

    auto* border = new TKXDesignerToolbar(*this, ToolbarBorder);
    border->setParent(ToolbarBorder);
    // Format numbers run top 1, left 2, bottom 3, right 4, while the group numbers differ from
    // them. What counts is that the four groups are distinct, so that each side of the frame
    // switches on its own.
    Toggle(border->AddButton("btnFrameLeft", 45123, Cmd::Format, 2), 4, true);
    Toggle(border->AddButton("btnFrameRight", 45125, Cmd::Format, 4), 3, true);
    Toggle(border->AddButton("btnFrameTop", 45122, Cmd::Format, 1), 2, true);
    Toggle(border->AddButton("btnFrameBottom", 45124, Cmd::Format, 3), 1, true);
    border->AddSeparator();
    border->AddButton("btnFrameAll", 45126, Cmd::Format, 20);
    border->AddButton("btnFrameNone", 45127, Cmd::Format, 21);
    border->AddSeparator();
    FillColorPicker = NewPicker(ToolbarBorder, "btnFillColor", kxptFill, 5, 45209);
    FillColorPicker->OnColorChange = [this](QObject*) { Command(Cmd::Format, 5); };
    FrameColorPicker = NewPicker(ToolbarBorder, "btnFrameColor", kxptLine, 19, 45210);
    FrameColorPicker->OnColorChange = [this](QObject*) { Command(Cmd::Format, 19); };
    border->AddSeparator();
    FrameStyleButton = new TKXFrameStyleButton(ToolbarBorder);
    FrameStyleButton->setObjectName("btnFrameStyle");
    FrameStyleButton->setToolTip(Text(45191));
    FrameStyleButton->OnStyleClick = [this](QToolButton* choice) {
        // The style number is the part of the chosen button's name after its first five
        // characters: if those are followed by 25, Format gets 25. A name without a number there
        // would give 0.
        Command(Cmd::Format, choice->objectName().mid(5).toInt());
    };
    ToolbarBorder->addWidget(FrameStyleButton);
    border->AddSeparator();
    FrameWidthCombo = NewCombo(ToolbarBorder, "cmbFrameWidth", 44, 14, 16, 45194);
    // Four widths here and 2 to 10 from the loop make 13 entries, which fit the 14 visible rows
    // without scrolling.
    FrameWidthCombo->addItems({"0.1", "0.5", "1", "1.5"});
    for (int width = 2; width <= 10; ++width)
        FrameWidthCombo->addItem(QString::number(width));
    connect(FrameWidthCombo, &QComboBox::textActivated, this,
            KXGuarded([this] { Command(Cmd::Format, 16); }));

    auto* align = new TKXDesignerToolbar(*this, ToolbarAlign);
    align->setParent(ToolbarAlign);
    // The position in this table is the number sent with AlignTool, so rows must not be reordered
    // or inserted in the middle without changing the command's handling as well.
    const struct {
        const char* Name;
        int Hint;
        bool SeparatorAfter;
    } alignTools[] = {{"btnAlignLeftEdges", 45138, false},   {"btnCenterHorz", 45139, false},
                      {"btnAlignRightEdges", 45142, false},  {"btnAlignTopEdges", 45143, false},
                      {"btnCenterVert", 45146, false},       {"btnAlignBottomEdges", 45147, true},
                      {"btnSpaceHorz", 45140, false},        {"btnSpaceVert", 45144, true},
                      {"btnCenterWindowHorz", 45141, false}, {"btnCenterWindowVert", 45145, true},
                      {"btnJoinHorz", 45199, false},         {"btnJoinVert", 45215, false}};
    int tool = 0;
    for (const auto& entry : alignTools) {
        // Counts buttons only, not separators: btnAlignLeftEdges sends 0, btnAlignBottomEdges 5,
        // btnSpaceHorz 6 and btnJoinVert 11.
        align->AddButton(entry.Name, entry.Hint, Cmd::AlignTool, tool++);
        if (entry.SeparatorAfter) align->AddSeparator();
    }

    auto* size = new TKXDesignerToolbar(*this, ToolbarSize);
    size->setParent(ToolbarSize);
    size->AddButton("btnNarrowest", 45202, Cmd::SizeTool, 0);
    size->AddButton("btnWidest", 45203, Cmd::SizeTool, 1);
    size->AddSeparator();
    size->AddButton("btnShortest", 45204, Cmd::SizeTool, 2);
    size->AddButton("btnTallest", 45205, Cmd::SizeTool, 3);

    auto* prepared = new TKXDesignerToolbar(*this, ToolbarModifyPrepared);
    prepared->setParent(ToolbarModifyPrepared);
    ToolbarModifyPrepared->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // One text number supplies both the tooltip and the visible caption, since these buttons show
    // words beside the glyph.
    const auto navigation = [&](const char* name, int text, Cmd command) {
        QToolButton* button = prepared->AddButton(name, text, command);
        button->setText(Text(text));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFixedWidth(60);
        return button;
    };
    navigation("btnFirstPage", 45218, Cmd::PreparedFirst);
    navigation("btnPriorPage", 45219, Cmd::PreparedPrior);
    // Created between the two pairs of navigation buttons because widgets stand on the bar in the
    // order they are added. Enter runs the command without passing the text.
    PreparedPageEdit = new TKXEdit;
    PreparedPageEdit->setObjectName("edtPageNumber");
    PreparedPageEdit->setFixedWidth(64);
    PreparedPageEdit->setText("1");
    connect(PreparedPageEdit, &QLineEdit::returnPressed, this,
            KXGuarded([this] { Command(Cmd::PreparedPageNumber); }));
    PreparedPageEdit->AddTo(ToolbarModifyPrepared);
    navigation("btnNextPage", 45220, Cmd::PreparedNext);
    navigation("btnLastPage", 45221, Cmd::PreparedLast);
    QToolButton* autoSave = prepared->AddButton("btnAutoSave", 45222, Cmd::PreparedAutoSave);
    autoSave->setFixedWidth(60);
    // A group with a single button that may be up makes a simple on and off switch.
    Toggle(autoSave, 1, true);

    // With this policy Qt emits customContextMenuRequested on a right click; BuildToolbarMenu
    // connects that signal to the toolbar menu.
    for (TToolbar97* bar : {ToolbarStandard, ToolbarEdit, ToolBarAddinTools, ToolbarBorder, ToolbarAlign,
                            ToolbarSize, ToolbarModifyPrepared})
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
    // Painting is held back while the bars are placed, so the intermediate layouts do not flicker
    // on screen.
    setUpdatesEnabled(false);
    Dock971->DockToolbar(ToolbarStandard, 0, 0);
    Dock971->DockToolbar(ToolbarEdit, 0, 1);
    Dock971->DockToolbar(ToolBarAddinTools, 10, 1);
    Dock971->DockToolbar(ToolbarBorder, 0, 2);
    Dock971->DockToolbar(ToolbarAlign, 10, 2);
    Dock971->DockToolbar(ToolbarSize, 100, 2);
    Dock971->DockToolbar(ToolbarModifyPrepared, 0, 4);
    setUpdatesEnabled(true);
    // The bar is docked in any case and then shown only if both flags are set. BuildToolbarMenu
    // uses the same condition for the bar's menu item.
    ToolbarModifyPrepared->setVisible(EditPreparedMode && ShowModifyPreparedToolbar);
}

// The toolbar menu: a copy of each Toolbars item, then the prepared-page toolbar's item.
void TKXDesignerForm::BuildToolbarMenu() {
    // Allows the menu to be built again: the old one takes its items with it, and deleting a null
    // pointer does nothing.
    delete ToolbarMenu;
    ToolbarMenu = new QMenu(this);
    ToolbarMenu->setObjectName("ToolbarMenu");
    for (const MenuEntry& entry : ToolbarsMenu) {
        QAction* item = AddItem(*this, ToolbarMenu, entry, false);
        // The prefix turns Pan2 into PPan2, so the copy and the Toolbars item can be told apart by
        // name.
        item->setObjectName(QString("P") + entry.Name);
        // Removes the F11 that AddItem set for Pan5, so the copy neither shows nor claims it.
        item->setShortcut({});
    }
    // Tag 11 is outside the range of ToolbarsMenu, whose tags run from 0 to 8. The text number 0
    // is a filler, as the caption is set on the next line.
    QAction* prepared = AddItem(*this, ToolbarMenu, {"PPan10", 0, "", Cmd::ShowToolWindow, 11}, false);
    prepared->setText(cp936::ToUnicode(KX_ANSI("预览导航栏")));
    prepared->setCheckable(true);
    prepared->setVisible(EditPreparedMode && ShowModifyPreparedToolbar);
    connect(ToolbarMenu, &QMenu::aboutToShow, this, KXGuarded([this] { SyncToolbarChecks(ToolbarMenu); }));
    const auto popup = [this](QWidget* owner) {
        // Lets the calls below pass the result of ToolWindowOfTag directly, even when there is no
        // such window.
        if (!owner) return;
        owner->setContextMenuPolicy(Qt::CustomContextMenu);
        // The lambda reads the ToolbarMenu member at the moment of the click, so it opens the
        // current menu after a rebuild. The click position is relative to the owner and has to be
        // converted to screen coordinates.
        connect(owner, &QWidget::customContextMenuRequested, this,
                [this, owner](const QPoint& at) { ToolbarMenu->popup(owner->mapToGlobal(at)); });
    };
    for (TToolbar97* bar : {ToolbarStandard, ToolbarEdit, ToolBarAddinTools, ToolbarBorder, ToolbarAlign,
                            ToolbarSize, ToolbarModifyPrepared})
        popup(bar);
    // Tags 3, 5 and 8 are those of Pan4, Pan5 and Pan9 in ToolbarsMenu; these tool windows open
    // the same menu as the toolbars.
    popup(ToolWindowOfTag(3));
    popup(ToolWindowOfTag(5));
    popup(ToolWindowOfTag(8));
}

// Serves both the Toolbars submenu and the toolbar menu, relying on the item tags alone and not on
// names, which differ between the two.
void TKXDesignerForm::SyncToolbarChecks(QMenu* menu) {
    for (QAction* item : menu->actions()) {
        auto* typed = dynamic_cast<TKXCustomMenuItem*>(item);
        // Separators and plain Qt actions have no tag to look up and are passed over.
        if (!typed || item->isSeparator()) continue;
        QWidget* window = ToolWindowOfTag(typed->Tag);
        // For tag 8 the toolbar button decides; for the others an existing, visible window gives a
        // check mark. A tag without a window is shown unchecked.
        const bool shown =
            typed->Tag == 8 ? Button("btnInsertFields")->isChecked() : window && window->isVisible();
        typed->SetChecked(shown);
    }
}
