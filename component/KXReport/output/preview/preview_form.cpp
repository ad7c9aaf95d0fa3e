/*
 * Puts a toolbar, a right-click menu and keyboard control on top of the page view, and wraps the
 * result in a window of its own. Buttons, menu items and keys end in the view's commands; the view
 * reports back through its page and status handlers, which bring the zoom box, page number and
 * check marks up to date. The report's button bits and the Building flag decide what is shown and
 * enabled. Zoom and folders are kept in statics shared by the previews of the process, while
 * border settings, outline width and window position go to the stored settings when the window
 * closes.
 */
#include "output/preview/preview_form.h"

#include "core/base/designer_contract.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/base/ui_helpers.h"
#include "core/printer/paper.h"
#include "core/printer/printer.h"
#include "output/controls/popup_window.h"
#include "output/preview/preview_glyphs.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/settings.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// RememberZoom writes this pair, and RefreshToolbar puts it into a preview whose report asks for
// no zoom of its own, so a zoom chosen in one window carries over to the next.
double RememberedScale = 1.0;
TKXPreviewZoom RememberedMode = pzDefault;
AnsiString LastOpenDir, LastSaveDir;

// Texts and file names are held as code page 936 bytes and become Unicode only where they meet Qt.
QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

constexpr const char* PreviewSection = "DefaultPreviewForm";

// The two tables run in parallel, and their order is also the item order of the zoom box and the
// right-click menu. Positions 0 to 6 are percentages; 7, 8 and 9 are page width, one page and two
// pages. A new percentage shifts the fixed indexes used further down.
const char* const ZoomTexts[] = {"200%", "150%", "100%", "75%", "50%", "25%", "10%"};
constexpr int ZoomPercents[] = {200, 150, 100, 75, 50, 25, 10};

QString PreparedFilter() {
    return Text(47211) + " (*.kxp)";
}

// A file-dialog filter for an export: the description already names its mask in brackets
// ("ASCII Text 文件 (*.txt)"); only a description without it gets the mask added.
QString ExportFilter(const TKXExportFilterInfo& info) {
    const QString description = cp936::ToUnicode(info.FilterDesc);
    const QString mask = cp936::ToUnicode(info.FilterExt);
    if (description.endsWith("(" + mask + ")")) return description;
    return description + " (" + mask + ")";
}

} // namespace

double KXRememberedZoom() {
    return RememberedScale;
}

TKXPreviewZoom KXRememberedZoomMode() {
    return RememberedMode;
}

// --- the preview with its toolbar ------------------------------------------------------------------

TKXPreview::TKXPreview(QWidget* parent) : TKXVirtualPreview(parent) {
    SetDialogFont(*this, KXLoadText);
    // The right-click menu exists only with the toolbar.
    connect(DrawPanel(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (FPopup) FPopup->popup(DrawPanel()->mapToGlobal(at));
    });
}

TKXPreview::~TKXPreview() {
    // The handlers capture this object and touch toolbar widgets, so they are emptied before the
    // rest of the destruction can fire them.
    OnPageChanged = {};
    OnStatusChange = {};
}

// Null when the toolbar is absent, so callers that use the result directly first make sure the
// toolbar exists.
QToolButton* TKXPreview::Button(TKXPreviewTool tool) const {
    auto it = FButtons.find(tool);
    return it == FButtons.end() ? nullptr : it->second;
}

// Builds the toolbar and menu on the first request and tears both down on the opposite one;
// repeating the same request does nothing. Handlers and filters are unhooked before the widgets
// they refer to are deleted.
void TKXPreview::SetShowToolbar(bool show) {
    if (show == ShowToolbar()) return;
    if (!show) {
        OnPageChanged = {};
        OnStatusChange = {};
        ScrollBox()->removeEventFilter(this);
        DrawPanel()->setContextMenuPolicy(Qt::DefaultContextMenu);
        // The key filter on the zoom box goes first: the box sends events while it is destroyed.
        FZoomBox->removeEventFilter(this);
        FZoomBox->lineEdit()->removeEventFilter(this);
        // Cleared before the toolbar is deleted, because eventFilter compares against this pointer
        // and may still be called while the box is being destroyed.
        FZoomBox = nullptr;
        delete FToolbar;
        delete FPopup;
        FToolbar = nullptr;
        FPopup = nullptr;
        FZoomBoxAction = nullptr;
        FPageEdit = nullptr;
        FColorPicker = nullptr;
        // The buttons and their actions died with the toolbar and the menu items with the popup,
        // so the containers would otherwise hold dangling pointers.
        FButtons.clear();
        FButtonActions.clear();
        FSeparators.clear();
        FZoomItems.clear();
        FPageItems.clear();
        return;
    }
    BuildToolbar();
    BuildPopupMenu();
    OnPageChanged = [this](TObject*) { PageChanged(); };
    OnStatusChange = [this](TObject*) { ZoomStateChanged(); };
    ScrollBox()->installEventFilter(this);
    DrawPanel()->setContextMenuPolicy(Qt::CustomContextMenu);
}

// A hint of 0 means the tooltip is the literal text rather than a numbered one, as for the "100%"
// button. The command runs through CallGuarded, as do the menu items.
QToolButton* TKXPreview::AddButton(TKXPreviewTool tool, int glyph, int hint, const QString& text,
                                   std::function<void()> command) {
    auto* button = new QToolButton(FToolbar);
    button->setIcon(KXPreviewGlyph(glyph));
    button->setToolTip(hint ? Text(hint) : text);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(button, &QToolButton::clicked, this, [command = std::move(command)] { CallGuarded(command); });
    FButtons[tool] = button;
    // A widget placed in a toolbar is shown and hidden through the action that addWidget returns,
    // so that action is kept beside the button.
    FButtonActions[tool] = FToolbar->addWidget(button);
    return button;
}

// The order of the separators matters: RefreshToolbar addresses them by position, counted from 0
// behind the zoom box. Inserting one in the middle means renumbering there.
void TKXPreview::BuildToolbar() {
    FToolbar = new QToolBar(this);
    FToolbar->setObjectName("ToolbarPreviewStand");
    FToolbar->setWindowTitle(Text(45011));
    // The cast relies on the base view having a vertical box layout; position 0 puts the toolbar
    // above the pages.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, FToolbar);
    FZoomBox = new QComboBox(FToolbar);
    FZoomBox->setEditable(true);
    FZoomBox->setFixedWidth(80);
    FZoomBox->setToolTip(Text(45007));
    for (const char* text : ZoomTexts)
        FZoomBox->addItem(text);
    for (int number : {46857, 46858, 46859})
        FZoomBox->addItem(Text(number));
    // The activated signal answers a user's choice only, so setting the index from code to mirror
    // the current zoom does not zoom again.
    connect(FZoomBox, &QComboBox::activated, this,
            [this](int index) { CallGuarded([&] { ZoomBoxChosen(index); }); });
    FZoomBox->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is the zoom: no completion turns "15" into "150%".
    FZoomBox->setCompleter(nullptr);
    // Enter is taken before the combo box sees it, which would select a matching item instead.
    // The box holds the focus for its edit and hands keys on without filters, so both listen.
    FZoomBox->installEventFilter(this);
    FZoomBox->lineEdit()->installEventFilter(this);
    FZoomBoxAction = FToolbar->addWidget(FZoomBox);
    FSeparators.push_back(FToolbar->addSeparator());
    // The zoom is remembered after it was applied, because RememberZoom copies the resulting scale
    // and mode from the view.
    AddButton(ptOnePage, 1, 46858, {}, [this] { ZoomOnePage(), RememberZoom(); })->setCheckable(true);
    AddButton(ptZoom100, 2, 0, "100%", [this] { SetZoom(100), RememberZoom(); })->setCheckable(true);
    AddButton(ptPageWidth, 3, 46857, {}, [this] { ZoomPageWidth(), RememberZoom(); })->setCheckable(true);
    FSeparators.push_back(FToolbar->addSeparator());
    AddButton(ptFirst, 4, 45032, {}, [this] { FirstPage(); });
    AddButton(ptPrior, 5, 45033, {}, [this] { PriorPage(); });
    FPageEdit = new QLineEdit(FToolbar);
    FPageEdit->setFixedWidth(34);
    connect(FPageEdit, &QLineEdit::returnPressed, this, [this] {
        CallGuarded([&] {
            // Text that is no number gives -1 and PageChanged writes the current page back over
            // it; typing "-1" has the same effect.
            const int n = StrToIntDef(cp936::FromUnicode(FPageEdit->text()).c_str(), -1);
            if (n == -1)
                PageChanged();
            else
                GotoPage(n);
        });
    });
    FToolbar->addWidget(FPageEdit);
    AddButton(ptNext, 6, 45034, {}, [this] { NextPage(); });
    AddButton(ptLast, 7, 45035, {}, [this] { LastPage(); });
    FSeparators.push_back(FToolbar->addSeparator());
    AddButton(ptFind, 8, 45028, {}, [this] {
        // The check is repeated inside the command because Ctrl+F clicks the button from code,
        // which works even while the button is hidden.
        if (CommandAllowed(ptFind, pbFind)) Find();
    });
    FSeparators.push_back(FToolbar->addSeparator());
    AddButton(ptOpen, 9, 45025, {}, [this] { OpenClick(); });
    AddButton(ptSave, 10, 45026, {}, [this] { SaveClick(); });
    // Must follow the save button, to which the menu is attached.
    BuildExportMenu();
    AddButton(ptSpreadsheet, 15, 45009, {}, [this] {
        if (CommandAllowed(ptSpreadsheet, pbSaveToXLS)) ExportToSpreadsheet();
    });
    AddButton(ptPrint, 11, 45027, {}, [this] {
        if (CommandAllowed(ptPrint, pbPrint)) Print();
    });
    AddButton(ptPageSetup, 12, 45024, {}, [this] { PageSetup(); });
    AddButton(ptOutline, 18, 46871, {}, [this] {
        // A checkable button has already toggled when clicked arrives, so isChecked gives the
        // wanted new state.
        ShowOutline(Button(ptOutline)->isChecked());
    })->setCheckable(true);
    FSeparators.push_back(FToolbar->addSeparator());
    AddButton(ptDesign, 13, 45010, {}, [this] {
        if (CommandAllowed(ptDesign, pbDesign)) OpenDesigner();
    });
    FSeparators.push_back(FToolbar->addSeparator());
    AddButton(ptBorder, 16, 45180, {}, [this] {
        // The option belongs to the view and is what the window stores on closing; the button
        // merely mirrors it.
        Options()->DrawBorder = Button(ptBorder)->isChecked();
        Redraw(false);
    })->setCheckable(true);
    FColorPicker = new TKXColorPickerButton(FToolbar);
    FColorPicker->SetColorType(kxptLine);
    FColorPicker->setToolTip(Text(45210));
    FColorPicker->OnColorChange = [this](QObject*) {
        Options()->BorderPen()->SetColor(FColorPicker->CurrentColor());
        Redraw(false);
    };
    FToolbar->addWidget(FColorPicker);
    FSeparators.push_back(FToolbar->addSeparator());
    AddButton(ptClose, 14, 45023, {}, [this] { CloseClick(); })->setMinimumWidth(40);
}

// The save button's drop-down: one item per registered export filter, in registry order.
void TKXPreview::BuildExportMenu() {
    QToolButton* save = Button(ptSave);
    auto* menu = new QMenu(save);
    for (int i = 0; i < KXExportFilterCount(); ++i) {
        const TKXExportFilterInfo& info = KXGetExportFilterInfo(i);
        menu->addAction(cp936::ToUnicode(info.FilterDesc), this,
                        [this, i] { CallGuarded([&] { ExportClick(i); }); });
    }
    save->setMenu(menu);
    // The button face still runs SaveClick; only the arrow beside it opens the list.
    save->setPopupMode(QToolButton::MenuButtonPopup);
}

void TKXPreview::ExportClick(int index) {
    // The menu keeps the indexes it was built with, so the index is checked against the registry's
    // present count.
    if (!CommandAllowed(ptSave, pbSave) || index >= KXExportFilterCount()) return;
    const TKXExportFilterInfo& info = KXGetExportFilterInfo(index);
    const QString name =
        QFileDialog::getSaveFileName(this, {}, cp936::ToUnicode(LastSaveDir), ExportFilter(info));
    if (name.isEmpty()) return;
    const AnsiString fileName = cp936::FromUnicode(name);
    LastSaveDir = ExtractFilePath(fileName);
    // SavePages counts the prepared-report format as 1 and the export filters from 2: registry
    // entry 0 is passed as 2, and SavePages takes the 2 off again.
    SavePages(fileName, index + 2);
}

void TKXPreview::BuildPopupMenu() {
    FPopup = new QMenu(this);
    auto* group = new QActionGroup(FPopup);
    // Tags from 10 upwards are percentages and 1 to 3 are the fitting modes, so the two ranges
    // cannot collide. The order equals that of the zoom box, which lets ZoomStateChanged use one
    // index for both.
    const int tags[] = {200, 150, 100, 75, 50, 25, 10, 1, 2, 3};
    const QString texts[] = {ZoomTexts[0], ZoomTexts[1], ZoomTexts[2], ZoomTexts[3], ZoomTexts[4],
                             ZoomTexts[5], ZoomTexts[6], Text(45020),  Text(45021),  Text(45022)};
    for (int i = 0; i < 10; ++i) {
        QAction* item = FPopup->addAction(texts[i]);
        item->setCheckable(true);
        item->setChecked(tags[i] == 100);
        // The group is exclusive: checking one item clears the one checked before.
        group->addAction(item);
        connect(item, &QAction::triggered, this,
                [this, tag = tags[i]] { CallGuarded([&] { ZoomMenuChosen(tag); }); });
        FZoomItems.push_back(item);
    }
    FPopup->addSeparator();
    FPrintItem = FPopup->addAction(Text(46866), this, [this] { CallGuarded([&] { Print(); }); });
    FPrintPageItem =
        FPopup->addAction(Text(45376), this, [this] { CallGuarded([&] { PrintCurrentPage(); }); });
    FPageItemsSeparator = FPopup->addSeparator();
    QMenu* add = FPopup->addMenu(Text(45030));
    add->addAction(Text(46867), this, [this] { CallGuarded([&] { InsertPageBefore(); }); });
    // The inserted page is a copy placed behind the current one, so moving one page on shows the
    // copy.
    add->addAction(Text(46868), this,
                   [this] { CallGuarded([&] { InsertPageAfter(), GotoPage(CurrentPage + 1); }); });
    add->addSeparator();
    add->addAction(Text(46869), this, [this] { CallGuarded([&] { AppendPage(), LastPage(); }); });
    // Hiding the submenu's own action hides the whole submenu. CurrentPage counts from 1, while
    // DeletePage and EditPage take an index from 0.
    FPageItems = {
        add->menuAction(),
        FPopup->addAction(Text(45031), this, [this] { CallGuarded([&] { DeletePage(CurrentPage - 1); }); }),
        FPopup->addAction(Text(45029), this, [this] { CallGuarded([&] { EditPage(CurrentPage - 1); }); })};
}

void TKXPreview::SetVisibleTool(TKXPreviewTool tool, bool visible) {
    FButtonActions[tool]->setVisible(visible);
}

// Tells whether a command may run now: a report is connected and its button is both shown and
// enabled. The lookup with at() raises when there is no such tool, so the toolbar must exist.
bool TKXPreview::CommandAllowed(TKXPreviewTool tool, TKXPreviewButton) const {
    return PreviewReport() && FButtonActions.at(tool)->isVisible() && Button(tool)->isEnabled();
}

// Brings the toolbar in line with the report and the build state; without a toolbar or a report it
// does nothing.
void TKXPreview::RefreshToolbar() {
    if (!FToolbar || !PreviewReport()) return;
    TKXPreviewReport& report = *PreviewReport();
    // While building, the close button is a cancel button: a caption and no glyph.
    QToolButton* close = Button(ptClose);
    close->setText(Building ? Text(47001) : QString());
    close->setIcon(Building ? QIcon() : KXPreviewGlyph(14));
    close->setToolButtonStyle(Building ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    FToolbar->show();
    Button(ptBorder)->setChecked(Options()->DrawBorder);
    FColorPicker->SetCurrentColor(Options()->BorderPen()->Color());
    ShowPageItems();
    for (TKXPreviewTool tool : {ptOpen, ptSave, ptSpreadsheet, ptPageSetup, ptDesign, ptFind})
        Button(tool)->setEnabled(!Building);
    // Print and PrintCurrentPage refuse on the same printer count, so the button is grey exactly
    // where they would do nothing for lack of a printer.
    Button(ptPrint)->setEnabled(!Building && KXPrinterList().Printers.Count() > 2);
    FPrintItem->setEnabled(Button(ptPrint)->isEnabled());
    FPrintPageItem->setEnabled(Button(ptPrint)->isEnabled());
    const TKXPreviewButtons bits = report.PreviewButtons();
    // Each button value is a bit position, not a mask: a value of 3 tests the bit worth 8.
    auto has = [bits](TKXPreviewButton bit) { return (bits >> bit & 1) != 0; };
    FZoomBoxAction->setVisible(has(pbZoom));
    FSeparators[0]->setVisible(has(pbZoom));
    SetVisibleTool(ptFind, has(pbFind));
    SetVisibleTool(ptOpen, has(pbLoad));
    SetVisibleTool(ptSave, has(pbSave));
    // The report's permission is not enough here; a registered filter must also offer itself as
    // the spreadsheet export.
    SetVisibleTool(ptSpreadsheet, has(pbSaveToXLS) && CanExportToSpreadsheet());
    SetVisibleTool(ptPrint, has(pbPrint));
    SetVisibleTool(ptPageSetup, has(pbPageSetup));
    SetVisibleTool(ptDesign, has(pbDesign));
    SetVisibleTool(ptClose, has(pbExit));
    const bool outline = OutlineTree()->topLevelItemCount() > 0;
    SetVisibleTool(ptOutline, outline);
    Button(ptOutline)->setChecked(OutlineVisible());
    FSeparators[2]->setVisible(has(pbFind));
    // This separator stands before the file and print group and goes when none of these buttons is
    // wanted.
    FSeparators[3]->setVisible(has(pbLoad) || has(pbSave) || has(pbPrint) || has(pbPageSetup) ||
                               (has(pbSaveToXLS) && CanExportToSpreadsheet()));
    FSeparators[4]->setVisible(true);
    FSeparators[5]->setVisible(has(pbDesign));
    FSeparators[6]->setVisible(has(pbExit));
    FPrintItem->setVisible(has(pbPrint));
    FPrintPageItem->setVisible(has(pbPrint));
    const TKXPreviewZoom initial = report.InitialZoom();
    Button(ptPageWidth)->setChecked(initial == pzPageWidth);
    Button(ptOnePage)->setChecked(initial == pzOnePage);
    // Page width and one page are the report's own wish and stay; for the default and two pages
    // the remembered scale and mode are written straight into the view.
    if (initial == pzDefault || initial == pzTwoPages) {
        FixedScale = RememberedScale;
        ZoomMode = RememberedMode;
    }
    ShowZoomInBox();
}

// The outline is built after the toolbar was refreshed: its button follows it.
void TKXPreview::BuildFinished(TKXCustomReport* report) {
    TKXVirtualPreview::BuildFinished(report);
    if (!FToolbar) return;
    SetVisibleTool(ptOutline, OutlineTree()->topLevelItemCount() > 0);
    Button(ptOutline)->setChecked(OutlineVisible());
}

// The zoom box shows the button's or mode's item, else the zoom as a percentage.
void TKXPreview::ShowZoomInBox() {
    // The checked buttons are asked before the mode, so they must be up to date when this is
    // called.
    int index = -1;
    if (Button(ptPageWidth)->isChecked())
        index = 7;
    else if (Button(ptOnePage)->isChecked())
        index = 8;
    else if (Button(ptZoom100)->isChecked())
        index = 2;
    else if (ZoomMode == pzTwoPages)
        index = 9;
    FZoomBox->setCurrentIndex(index);
    // Index -1 empties the edit field, so the percentage has to be written after the index is set.
    if (index < 0) FZoomBox->setEditText(QString::number(std::lround(GetZoom())) + "%");
}

// Called when the view's status changes: the view's mode and scale lead, and buttons, box and menu
// follow. The zoom is rounded first, so 74.6 selects the "75%" item, while 133.2 matches none and
// appears as typed text "133%".
void TKXPreview::ZoomStateChanged() {
    if (!FToolbar) return;
    const long zoom = std::lround(GetZoom());
    Button(ptPageWidth)->setChecked(ZoomMode == pzPageWidth);
    Button(ptOnePage)->setChecked(ZoomMode == pzOnePage);
    Button(ptZoom100)->setChecked(ZoomMode != pzPageWidth && ZoomMode != pzOnePage && zoom == 100);
    int index = -1;
    if (ZoomMode == pzPageWidth)
        index = 7;
    else if (ZoomMode == pzOnePage)
        index = 8;
    else if (ZoomMode == pzTwoPages)
        index = 9;
    else
        index = FZoomBox->findText(QString::number(zoom) + "%", Qt::MatchExactly);
    FZoomBox->setCurrentIndex(index);
    if (index < 0) FZoomBox->setEditText(QString::number(zoom) + "%");
    // Without a matching entry the check mark goes to position 2, the 100% item, while the box
    // shows the real number.
    FZoomItems[size_t(index >= 0 ? index : 2)]->setChecked(true);
    ShowPageItems();
    // The menu's print items copy the button's state and need no printer test of their own.
    FPrintItem->setEnabled(Button(ptPrint)->isEnabled());
    FPrintPageItem->setEnabled(Button(ptPrint)->isEnabled());
}

// The page items show only where they can be used: a designer is registered and the report's
// ModifyPrepared lets the preview change its pages. They wait while a build runs.
void TKXPreview::ShowPageItems() {
    const bool modifiable = CanModifyPages();
    FPageItemsSeparator->setVisible(modifiable);
    for (QAction* item : FPageItems) {
        item->setVisible(modifiable);
        // Visibility depends on permission and enabling on the build, so during a build the items
        // stay in place but grey.
        item->setEnabled(!Building);
    }
}

void TKXPreview::PageChanged() {
    if (FPageEdit) FPageEdit->setText(QString::number(CurrentPage));
}

void TKXPreview::ZoomBoxChosen(int index) {
    if (index >= 0 && index < 7) SetZoom(ZoomPercents[index]);
    if (index == 7) ZoomPageWidth();
    if (index == 8) ZoomOnePage();
    if (index == 9) ZoomTwoPages();
    // Hands the focus back to the pages; the arrow and paging keys are filtered there and would
    // otherwise keep going to the box.
    ScrollBox()->setFocus();
}

void TKXPreview::ZoomMenuChosen(int tag) {
    if (tag == 1)
        ZoomPageWidth();
    else if (tag == 2)
        ZoomOnePage();
    else if (tag == 3)
        ZoomTwoPages();
    else
        SetZoom(tag);
    // The box is refreshed before the zoom is remembered; both read what the chosen zoom left in
    // the view.
    ShowZoomInBox();
    RememberZoom();
}

void TKXPreview::RememberZoom() {
    RememberedScale = FixedScale;
    RememberedMode = ZoomMode;
}

// --- commands of the toolbar ---

void TKXPreview::OpenClick() {
    if (!CommandAllowed(ptOpen, pbLoad)) return;
    const QString name =
        QFileDialog::getOpenFileName(this, {}, cp936::ToUnicode(LastOpenDir), PreparedFilter());
    if (name.isEmpty()) return;
    const AnsiString fileName = cp936::FromUnicode(name);
    LastOpenDir = ExtractFilePath(fileName);
    LoadFromFiles({fileName});
    // A preview embedded in another window names the loaded report in that window's title, using
    // the file name when the report has no title. A preview that is itself the top-level widget
    // leaves its title alone.
    if (QWidget* window = this->window(); window != this) {
        const AnsiString title = EndPages()->Report().ReportInfo().Title;
        window->setWindowTitle(Text(47207) + " - " +
                               cp936::ToUnicode(title.empty() ? ExtractFileName(fileName) : title));
    }
    // The loaded pages may bring an outline or lack one, so the outline button is brought up to
    // date again.
    Button(ptOutline)->setChecked(OutlineVisible());
    SetVisibleTool(ptOutline, OutlineTree()->topLevelItemCount() > 0);
}

void TKXPreview::SaveClick() {
    if (!CommandAllowed(ptSave, pbSave)) return;
    // A handler set by the host replaces the whole save, file dialog and export formats included.
    if (OnPreviewSaveReport) {
        OnPreviewSaveReport(Report());
        return;
    }
    // The position in this list becomes the filter index: the prepared format is first and gives
    // 1, registry entry 1 is third and gives 3. If the dialog reports no known filter, indexOf
    // gives -1, the index is 0 and SavePages writes the prepared format.
    QStringList filters{PreparedFilter()};
    for (int i = 0; i < KXExportFilterCount(); ++i)
        filters << ExportFilter(KXGetExportFilterInfo(i));
    QString chosen;
    const QString name =
        QFileDialog::getSaveFileName(this, {}, cp936::ToUnicode(LastSaveDir), filters.join(";;"), &chosen);
    if (name.isEmpty()) return;
    const AnsiString fileName = cp936::FromUnicode(name);
    LastSaveDir = ExtractFilePath(fileName);
    // Paints at once, so the area the dialog covered is restored before saving occupies the
    // thread.
    DrawPanel()->repaint();
    SavePages(fileName, int(filters.indexOf(chosen)) + 1);
}

void TKXPreview::CloseClick() {
    if (!PreviewReport() || !FButtonActions[ptClose]->isVisible()) return;
    // During a build the button only asks the report to stop; closing takes another click once the
    // build has ended.
    if (Building) {
        Report()->Terminated = true;
        return;
    }
    QWidget* form = OwnerForm ? OwnerForm : window();
    // A modal dialog ends through its modal result so that the waiting caller gets mrOk; other
    // windows are simply closed.
    if (auto* dialog = qobject_cast<QDialog*>(form); dialog && dialog->isModal())
        SetModalResult(*dialog, mrOk);
    else
        form->close();
}

// --- keys ---

bool TKXPreview::eventFilter(QObject* watched, QEvent* event) {
    if (FZoomBox && (watched == FZoomBox || watched == FZoomBox->lineEdit()) &&
        event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Other keys pass on unfiltered so that typing in the box works.
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        CallGuarded([&] {
            // Text that does not parse as a number zooms to 100.
            SetZoom(StrToIntDef(cp936::FromUnicode(FZoomBox->lineEdit()->text()).c_str(), 100));
            ScrollBox()->setFocus();
        });
        return true;
    }
    if (watched == ScrollBox() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        CallGuarded([&] { consumed = KeyDown(key->key(), key->modifiers()); });
        // A key that KeyDown does not take goes on to the scroll box's own handling.
        return consumed;
    }
    return TKXVirtualPreview::eventFilter(watched, event);
}

// Serves the scroll box's event filter and the window's key event alike. The result tells whether
// the key was used up.
bool TKXPreview::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (!PreviewReport() || !FToolbar) return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    TKXScrollBar& vert = ScrollBox()->VertScrollBar();
    TKXScrollBar& horz = ScrollBox()->HorzScrollBar();
    // Going through the button applies its enabled state, its guarded call and the permission
    // check in its command, just as a mouse click would.
    auto press = [this](TKXPreviewTool tool) {
        if (Button(tool)->isEnabled()) Button(tool)->click();
    };
    switch (key) {
    case Qt::Key_Up:
        vert.SetPosition(vert.Position() - vert.SmallChange);
        return true;
    case Qt::Key_Down:
        vert.SetPosition(vert.Position() + vert.SmallChange);
        return true;
    case Qt::Key_Left:
        horz.SetPosition(horz.Position() - horz.SmallChange);
        return true;
    case Qt::Key_Right:
        horz.SetPosition(horz.Position() + horz.SmallChange);
        return true;
    case Qt::Key_PageUp:
        ctrl ? press(ptPrior) : vert.SetPosition(vert.Position() - vert.LargeChange);
        return true;
    case Qt::Key_PageDown:
        ctrl ? press(ptNext) : vert.SetPosition(vert.Position() + vert.LargeChange);
        return true;
    case Qt::Key_Home:
        // Home and End act with Ctrl only; without it they are reported as unused.
        if (ctrl) vert.SetPosition(0);
        return ctrl;
    case Qt::Key_End:
        if (ctrl) press(ptLast);
        return ctrl;
    case Qt::Key_Escape:
        // Escape follows the close button: it stops a running build, otherwise it closes, and it
        // does nothing when the report hides that button.
        press(ptClose);
        return true;
    case Qt::Key_F3:
        if (ctrl) return true;
        if (!SearchText.empty()) {
            // SearchPage counts from 0 and CurrentPage from 1. If the user has moved on since the
            // last hit, the search starts over at the top of the shown page: with page 5 shown and
            // the hit on index 1, 5 differs from 2, so SearchPage becomes 4 and the record 0. On
            // the same page it continues after the last hit.
            if (CurrentPage != SearchPage + 1) {
                SearchPage = CurrentPage - 1;
                SearchRecord = 0;
            }
            FindNext();
        }
        return true;
    default:
        break;
    }
    if (!ctrl) return false;
    // Tested before plain Ctrl+P, which would otherwise match first and open the print command for
    // the whole report.
    if (key == Qt::Key_P && (modifiers & Qt::AltModifier)) {
        if (Button(ptPrint)->isEnabled()) PrintCurrentPage();
    } else if (key == Qt::Key_O) {
        press(ptOpen);
    } else if (key == Qt::Key_S) {
        press(ptSave);
    } else if (key == Qt::Key_F) {
        press(ptFind);
    } else if (key == Qt::Key_P) {
        press(ptPrint);
    }
    // Other Ctrl combinations count as used too and go no further.
    return true;
}

// --- the window ------------------------------------------------------------------------------------

TKXPreviewForm::TKXPreviewForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text(47207));
    setWindowState(Qt::WindowMaximized);
    // The window deletes itself once closed, so it has to be created with new, and pointers to it
    // must not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FPreview = new TKXPreview(this);
    // Gives the close button, and the view after a failed rebuild, the window they have to close.
    FPreview->OwnerForm = this;
    layout->addWidget(FPreview);
    SetDialogFont(*this, KXLoadText);
}

TKXPreviewForm::~TKXPreviewForm() = default;

// The toolbar is set up before the report is connected, so the page and status handlers are
// already in place for whatever connecting triggers.
void TKXPreviewForm::ShowReport(TKXCustomReport* report) {
    Report = report;
    FPreview->Building = false;
    FPreview->SetShowToolbar(true);
    FPreview->Connect(report);
    auto* preview = dynamic_cast<TKXPreviewReport*>(report);
    // A report without a folder of its own keeps the folders last used.
    if (!FPreview->InitialDir.empty()) LastOpenDir = LastSaveDir = FPreview->InitialDir;
    if (preview && preview->PreviewSaveEvent()) FPreview->OnPreviewSaveReport = preview->PreviewSaveEvent();
    // A report of another class, one that is not modal and one shown as an MDI child return here
    // at once with the window open. Only the remaining case waits until the window is closed.
    if (!preview || !preview->ModalPreview() || preview->MDIPreview()) {
        show();
        return;
    }
    ShowModalDialog(*this);
}

void TKXPreviewForm::keyPressEvent(QKeyEvent* event) {
    // Catches keys that arrive while the scroll box lacks the focus. The base handler is not
    // called, so the dialog's default treatment of Enter and Escape does not apply.
    CallGuarded([&] { FPreview->KeyDown(event->key(), event->modifiers()); });
}

void TKXPreviewForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    TRegIniFile settings(KXRegistryRoot());
    TKXPreviewOptions& options = *FPreview->Options();
    // The option's present value is the default, so a missing entry leaves it unchanged.
    options.DrawBorder = settings.ReadBool(PreviewSection, "DrawBorder", options.DrawBorder);
    options.BorderPen()->SetColor(
        settings.ReadInteger(PreviewSection, "DrawPenColor", options.BorderPen()->Color()));
    KXRestoreFormPosition("", *this);
    FPreview->SetOutlineWidth(settings.ReadInteger(PreviewSection, "OutlineWidth", 200));
    // Follows the reading of the settings, because it copies border state and pen colour onto the
    // buttons.
    FPreview->RefreshToolbar();
    FPreview->ScrollBox()->setFocus();
}

// A window closed during a build stays open and stops the build; asked again afterwards it
// closes.
void TKXPreviewForm::closeEvent(QCloseEvent* event) {
    if (FPreview->Building) {
        if (FPreview->Report()) FPreview->Report()->Terminated = true;
        event->ignore();
        return;
    }
    // The base class answers a close by calling reject, which leads on to done, where the settings
    // are saved.
    QDialog::closeEvent(event);
}

// Every way of closing ends here, the modal result of the close button included.
void TKXPreviewForm::done(int result) {
    // Stores under the same names what showEvent reads, and does so before the base call hides the
    // window, while size and outline width still hold.
    TRegIniFile settings(KXRegistryRoot());
    const TKXPreviewOptions& options = *FPreview->Options();
    settings.WriteBool(PreviewSection, "DrawBorder", options.DrawBorder);
    settings.WriteInteger(PreviewSection, "DrawPenColor", options.BorderPen()->Color());
    settings.WriteInteger(PreviewSection, "OutlineWidth", FPreview->OutlineTree()->width());
    KXSaveFormPosition("", *this);
    QDialog::done(result);
}

// Esc reaches the preview's key handler rather than closing the window directly.
void TKXPreviewForm::reject() {
    // Merely keeps the window open during a build; stopping the build is left to closeEvent and
    // the close button.
    if (FPreview->Building) return;
    QDialog::reject();
}
