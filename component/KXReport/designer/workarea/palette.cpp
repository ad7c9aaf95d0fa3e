/*
 * Builds a column of tool buttons and turns presses on them into the kind of object the designer
 * inserts next. A press reaches ToolPressed through the event filter and emits ToolChosen at once;
 * the click that follows goes to ToolClicked, which only settles which buttons stay down. The
 * first three entries of FButtons are permanent, and RebuildForPage replaces everything after them
 * when the page changes between dialog and report. LayOut then shows the run of buttons that fits,
 * starting at FirstVisible. Bands can also come from a menu, in which case InsertBand creates them
 * directly without a rectangle drawn on the page.
 */
#include "designer/workarea/palette.h"

#include "core/base/object_factory.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/expr/text_tables.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/pages/page.h"
#include "designer/contract/designer_form.h"
#include "designer/controls/tool_glyphs.h"
#include "designer/workarea/work_space.h"
#include "output/controls/dialog_support.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

namespace {

constexpr int ButtonSize = 28;
constexpr int SpinHeight = 16;
// Also the index of the first tool button in FButtons: scrolling, layout and rebuilding all start
// here, so the constructor must leave exactly these three buttons at the front.
constexpr int FixedButtons = 3; // selection, up, down

// Glyph serves twice, as the name of the icon and as the object name of the button; Kind ends up
// in the button's kxTag property, and Hint is the text number of its tooltip.
struct BuiltIn {
    const char* Glyph;
    int Kind;
    int Hint;
};

// The order of the rows is the order of the buttons from top to bottom.
const BuiltIn ReportPageTools[] = {
    {"KX_ComponentBand", kxpkBand, 45134},         {"KX_ComponentMemo", kxpkMemo, 45133},
    {"KX_ComponentCalcMemo", kxpkCalcMemo, 45137}, {"KX_ComponentPicture", kxpkPicture, 45135},
    {"KX_ComponentShape", kxpkShape, 47226},       {"KX_ComponentSubReport", kxpkSubReport, 45136},
};

// Band types that a page holds at most once.
bool OncePerPage(int bandType) {
    // Types 4 to 7, 11 and 12 may repeat. Type 5 makes the first part false, so the result is
    // false; type 3 passes all three tests and is limited to one.
    return !(bandType >= 4 && bandType <= 7) && bandType != 11 && bandType != 12;
}

// The cheap BandMark test comes before the cast, and a null view gives null, so callers can test
// the result alone.
TKXCustomBandView* AsBand(TKXView* view) {
    return view && view->BandMark ? dynamic_cast<TKXCustomBandView*>(view) : nullptr;
}

} // namespace

TKXToolbarComponent::TKXToolbarComponent(TKXCustomDesignerForm* designer)
    : QFrame(designer), Designer(designer) {
    setObjectName("ToolbarComponent");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedWidth(ButtonSize + 2 + 2 * frameWidth());
    designer->ToolbarComponent = this;
    // The tag -1 puts this button at the front of FButtons and keeps it off ToolClicked; its click
    // goes to ClickSelect instead.
    SelectButton = AddToolButton("KX_ComponentNoSelect", -1, KXText(45132), true);
    SelectButton->setObjectName("SelectButton");
    SelectButton->setChecked(true);
    SelectButton->setGeometry(1, 1, ButtonSize, ButtonSize);
    UpButton = new QToolButton(this);
    DownButton = new QToolButton(this);
    for (QToolButton* spin : {UpButton, DownButton}) {
        spin->setAutoRaise(true);
        // Holding the mouse down on an arrow repeats its click, so the column keeps scrolling one
        // button per step.
        spin->setAutoRepeat(true);
        spin->setFixedSize(ButtonSize, SpinHeight);
        // The arrows follow the selection button here, at indexes 1 and 2, and get neither a kxTag
        // nor the event filter, so a press on them chooses no tool.
        FButtons.push_back(spin);
    }
    UpButton->setObjectName("UpButton");
    DownButton->setObjectName("DownButton");
    UpButton->setArrowType(Qt::UpArrow);
    DownButton->setArrowType(Qt::DownArrow);
    UpButton->move(1, 1 + ButtonSize);
    connect(SelectButton, &QToolButton::clicked, this, KXGuarded([this] { ClickSelect(); }));
    connect(UpButton, &QToolButton::clicked, this, KXGuarded([this] {
                // The lowest start is 3, the first tool button: from 4 the column still steps back
                // to 3, and at 3 the click does nothing.
                if (FirstVisible < FixedButtons + 1) return;
                --FirstVisible;
                LayOut();
            }));
    connect(DownButton, &QToolButton::clicked, this, KXGuarded([this] {
                if (FirstVisible >= int(FButtons.size())) return;
                ++FirstVisible;
                LayOut();
            }));
    BandMenu = new QMenu(this);
    BandMenu->setObjectName("BandMenu");
    // The type is kept twice: in the action's data, where BandMenuAboutToShow reads it to enable
    // the item, and in the lambda, which hands it to InsertBand.
    for (int type = 0; type <= 15; ++type) {
        QAction* item = BandMenu->addAction(KXText(47077 + type));
        item->setData(type);
        connect(item, &QAction::triggered, this, KXGuarded([this, type] { InsertBand(type); }));
    }
    connect(BandMenu, &QMenu::aboutToShow, this, KXGuarded([this] { BandMenuAboutToShow(); }));
    GroupMenu = new QMenu(this);
    GroupMenu->setObjectName("GroupMenu");
    LayOut();
}

// A grouped button is checkable and takes part in the one-tool-down rule through ToolClicked. One
// that is not grouped only opens a menu: the event filter passes over it because it cannot be
// checked, and the caller connects its click.
QToolButton* TKXToolbarComponent::AddToolButton(const QString& glyph, int tag, const QString& hint,
                                                bool grouped) {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setFixedSize(ButtonSize, ButtonSize);
    button->setIconSize(QSize(24, 24));
    button->setIcon(KXToolGlyph(glyph, hint));
    button->setToolTip(hint);
    button->setProperty("kxTag", tag);
    button->setCheckable(grouped);
    // The filter sees the mouse press before the button does, so the tool is already chosen while
    // the button is still being pressed.
    button->installEventFilter(this);
    if (tag != -1)
        FButtons.push_back(button);
    else
        FButtons.insert(FButtons.begin(), button);
    if (grouped && tag != -1)
        connect(button, &QToolButton::clicked, this, KXGuarded([this, button] { ToolClicked(button); }));
    return button;
}

// Raises the other checkable buttons and announces the selection tool. setChecked does not emit
// clicked, so ToolClicked is not entered from here.
void TKXToolbarComponent::ClickSelect() {
    for (QToolButton* button : FButtons)
        if (button != SelectButton && button->isCheckable()) button->setChecked(false);
    SelectButton->setChecked(true);
    // Must be cleared before the signal goes out, because the work area may call back through
    // OnToolReset during delivery and tests this value.
    ChosenKind = kxpkNone;
    Designer->KeepToolAfterInsert = false;
    Designer->BandToolDown = false;
    emit ToolChosen(ChosenKind, false);
}

void TKXToolbarComponent::RebuildForPage() {
    const int wanted = dynamic_cast<TKXDialogPage*>(Designer->Page) ? 1 : 2;
    // PageKind starts at 0, which neither kind equals, so the first call builds the buttons; later
    // calls for a page of the same kind leave them and the chosen tool alone.
    if (wanted == PageKind) return;
    PageKind = wanted;
    ChosenKind = kxpkNone;
    for (size_t i = FixedButtons; i < FButtons.size(); ++i)
        delete FButtons[i];
    // The deleted buttons have to leave the list before ClickSelect below walks through it, and
    // BandButton and MemoButton are cleared because they pointed at two of them.
    FButtons.resize(FixedButtons);
    FirstVisible = FixedButtons;
    BandButton = MemoButton = nullptr;
    ClickSelect();
    if (PageKind == 2) {
        for (const BuiltIn& tool : ReportPageTools) {
            QToolButton* button = AddToolButton(tool.Glyph, tool.Kind, KXText(tool.Hint), true);
            button->setObjectName(tool.Glyph);
            if (tool.Kind == kxpkBand) BandButton = button;
            if (tool.Kind == kxpkMemo) MemoButton = button;
        }
        if (MemoButton) MemoButton->setObjectName("MemoButton");
        // This is a second connection on the same click: ToolClicked was connected first in
        // AddToolButton and runs first. With AutoChangeBandPos off no menu opens, and the button
        // stays down as an ordinary drawing tool.
        connect(BandButton, &QToolButton::clicked, this, KXGuarded([this] {
                    if (Designer->AutoChangeBandPos)
                        BandMenu->popup(BandButton->mapToGlobal(QPoint(0, BandButton->height())));
                }));
    }
    const int entryKind = PageKind == 1 ? kxAddInDialogControl : kxAddInReportObject;
    for (int i = 0; i < KXAddInObjectCount(); ++i) {
        const TKXAddInObjectInfo& entry = KXGetAddInObjectInfo(i);
        // An entry without its own button is reached only through the menu that GroupClicked
        // fills.
        if (!entry.OwnButton || entry.Kind != entryKind) continue;
        const bool group = !entry.GroupName.empty();
        // The tag carries the registry index, so entry 3 gets 103. An entry with a group name
        // becomes a menu opener that cannot be checked, one without becomes a tool.
        QToolButton* button = AddToolButton(cp936::ToUnicode(entry.ButtonBitmap), kxpkAddIn + i,
                                            cp936::ToUnicode(entry.ButtonHint), !group);
        button->setObjectName(QString("AddIn%1").arg(i));
        if (group)
            connect(button, &QToolButton::clicked, this, KXGuarded([this, button] { GroupClicked(button); }));
    }
    LayOut();
}

void TKXToolbarComponent::LayOut() {
    // Leaves at once when entered again while a layout is running, so moving and showing buttons
    // cannot start a nested pass.
    if (std::exchange(FLayingOut, true)) return;
    DownButton->move(1, height() - frameWidth() - SpinHeight - 1);
    // The top of the first visible tool: UpButton sits at 29 and is 16 high, so the tools start at
    // 45, 73, 101 and so on.
    int y = UpButton->y() + SpinHeight;
    bool lastHidden = false;
    for (size_t i = FixedButtons; i < FButtons.size(); ++i) {
        QToolButton* button = FButtons[i];
        // Buttons before FirstVisible are hidden without using up height. Once one does not fit, y
        // stays where it is, so the ones after it do not fit either and the visible buttons form
        // one unbroken run.
        const bool fits = int(i) >= FirstVisible && y + ButtonSize <= DownButton->y();
        button->setVisible(fits);
        if (fits) {
            button->move(1, y);
            y += ButtonSize;
        }
        // After the loop this tells about the last button only, which is what DownButton needs to
        // know: whether anything remains below the visible run.
        lastHidden = !fits;
    }
    UpButton->setEnabled(FirstVisible > FixedButtons);
    DownButton->setEnabled(lastHidden && FirstVisible < int(FButtons.size()) - 1);
    FLayingOut = false;
}

void TKXToolbarComponent::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayOut();
}

// The press on a tool chooses its kind (Shift keeps the tool after each insertion); the
// click then leaves the selection tool up while a tool is down.
bool TKXToolbarComponent::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button && button != SelectButton && event->type() == QEvent::MouseButtonPress &&
        button->isCheckable())
        CallGuarded([&] { ToolPressed(button, static_cast<QMouseEvent*>(event)->modifiers()); });
    // The event goes on unconsumed, so the button still sinks and later emits its click.
    return QFrame::eventFilter(watched, event);
}

// Runs on the press, also for a tool that is already down. In that case the kind is announced
// again here, and the click that follows raises the button and ToolClicked takes the choice back.
void TKXToolbarComponent::ToolPressed(QToolButton* button, Qt::KeyboardModifiers modifiers) {
    Designer->KeepToolAfterInsert = modifiers & Qt::ShiftModifier;
    ResetWorkSpaceCursor();
    ChosenKind = button->property("kxTag").toInt();
    // The flag changes how the new object's width is read: as the work area's own pixels rather
    // than page pixels.
    Designer->BandToolDown = ChosenKind == kxpkBand && button == BandButton;
    emit ToolChosen(ChosenKind, Designer->KeepToolAfterInsert);
}

void TKXToolbarComponent::ToolClicked(QToolButton* button) {
    for (QToolButton* other : FButtons)
        if (other != button && other->isCheckable()) other->setChecked(false);
    // The button has already toggled when clicked arrives. The loop raised the selection button
    // along with the rest, so it goes down again only if this click raised the tool.
    SelectButton->setChecked(!button->isChecked());
    if (!button->isChecked()) {
        ChosenKind = kxpkNone;
        Designer->BandToolDown = false;
        emit ToolChosen(ChosenKind, false);
    }
}

void TKXToolbarComponent::GroupClicked(QToolButton* button) {
    // Undoes the offset from RebuildForPage: tag 103 is registry entry 3.
    const int entryIndex = button->property("kxTag").toInt() - kxpkAddIn;
    const AnsiString group = KXGetAddInObjectInfo(entryIndex).GroupName;
    GroupMenu->clear();
    for (int i = 0; i < KXAddInObjectCount(); ++i) {
        const TKXAddInObjectInfo& entry = KXGetAddInObjectInfo(i);
        // The menu lists the entries of the same group that have no button of their own, so the
        // opener itself is not among them.
        if (entry.OwnButton || entry.GroupName != group) continue;
        QString caption = cp936::ToUnicode(entry.ButtonHint);
        if (caption.isEmpty() && entry.ClassRef) caption = cp936::ToUnicode(entry.ClassRef->Name);
        QAction* item =
            GroupMenu->addAction(KXToolGlyph(cp936::ToUnicode(entry.ButtonBitmap), caption), caption);
        item->setData(kxpkAddIn + i);
        connect(item, &QAction::triggered, this, KXGuarded([this, i] {
                    // The chosen member has no button in the column, so every checkable one goes
                    // up, the selection button included.
                    for (QToolButton* other : FButtons)
                        if (other->isCheckable()) other->setChecked(false);
                    Designer->KeepToolAfterInsert = false;
                    ResetWorkSpaceCursor();
                    ChosenKind = kxpkAddIn + i;
                    emit ToolChosen(ChosenKind, false);
                }));
    }
    GroupMenu->popup(button->mapToGlobal(QPoint(button->width(), 0)));
}

void TKXToolbarComponent::BandMenuAboutToShow() {
    // Raises the band button and clears BandToolDown before the menu appears; picking an item
    // creates the band directly and leaves no tool waiting for a rectangle.
    ClickSelect();
    auto* subReport = dynamic_cast<TKXSubReportView*>(Designer->FindSubReportOfPage(Designer->CurPage));
    const bool childPage = subReport && subReport->SubReportType == kxstChild;
    for (QAction* item : BandMenu->actions()) {
        const int type = item->data().toInt();
        bool enabled = !(OncePerPage(type) && Designer->HasBandOfType(type));
        // On the page of a child sub-report types 0 to 3, 9 and 10 are also disabled, whether or
        // not the page already has one.
        if (childPage && (type < 4 || type == 9 || type == 10)) enabled = false;
        item->setEnabled(enabled);
    }
}

// A band of that type on the current page: overlay and cross bands at fixed places, other
// bands below the rest, or around the selected data band for headers and footers.
void TKXToolbarComponent::InsertBand(int bandType) {
    std::vector<TKXView*>* objects = Designer->PageObjects();
    if (!objects || !Designer->Page) return;
    TKXCustomBandView* selectedDataBand = nullptr;
    // The neighbour counts only if it is the single selected object and a data band. It has to be
    // found before UnselectAll clears the marks.
    if (Designer->SelNum == 1)
        for (TKXView* view : *objects)
            if (view->Selected) selectedDataBand = AsBand(view);
    if (selectedDataBand && !selectedDataBand->IsDataBand()) selectedDataBand = nullptr;
    Designer->UnselectAll();
    // release takes the new band out of its smart pointer, so from here on it is handled as a
    // plain pointer like the page's other objects.
    auto* band = static_cast<TKXView*>(KXCreateBand(bandType).release());
    band->SetParentPage(Designer->Page);
    band->CreateUniqueName(Designer->Page->ViewReport());
    Designer->AssignObjectId(band);
    int width = 0, height = 0;
    Designer->NewObjectSize(width, height);
    auto* created = AsBand(band);
    if (bandType == kxbtOverlay || (created && created->IsCrossBand())) {
        if (bandType == kxbtOverlay) {
            int top = 0;
            // The overlay goes under the lowest band that is not a cross band. With bands ending
            // at 100 and 240 it starts at 240, or at 264 when band titles are shown; with no such
            // band it starts at 0.
            for (TKXView* view : *objects)
                if (TKXCustomBandView* other = AsBand(view);
                    other && other != created && !other->IsCrossBand())
                    top = std::max(top, view->GetZoomedCoord(kxciBottom));
            if (Designer->BandTitles()) top += 24;
            band->SetZoomedCoord(kxciTop, top);
        } else {
            band->SetZoomedCoord(kxciLeft, 0);
            band->SetZoomedCoord(kxciTop, 0);
            // The band tool's width is the work area's, the others are page pixels.
            if (Designer->BandToolDown)
                band->SetZoomedCoord(kxciWidth, width);
            else
                band->SetspCoord(kxciWidth, width);
        }
        band->SetspCoord(kxciHeight, height);
        Designer->SortObjects();
    } else {
        // A top at the full height of the work area sorts the band behind those that begin higher
        // up, before ArrangeBands runs.
        int top = Designer->WorkSpaceWidget() ? Designer->WorkSpaceWidget()->height() : 0;
        const bool header = bandType == kxbtHeader || bandType == kxbtGroupHeader;
        const bool footer = bandType == kxbtFooter || bandType == kxbtGroupFooter;
        // One pixel above the data band sorts the header before it: for a data band from 100 to
        // 150 the header gets 99 and the footer 150.
        if (selectedDataBand && header) top = selectedDataBand->GetZoomedCoord(kxciTop) - 1;
        if (selectedDataBand && footer) top = selectedDataBand->GetZoomedCoord(kxciBottom);
        band->SetZoomedCoord(kxciTop, top);
        band->SetspCoord(kxciHeight, 24);
        Designer->SortObjects();
        Designer->Page->ArrangeBands();
        Designer->RedrawWorkSpace();
    }
    // The mark and the count are separate and must agree; UnselectAll above brought both to
    // nothing, so the new band is now the whole selection.
    band->Selected = true;
    Designer->SelNum = 1;
    Designer->SetModified(true);
    Designer->SortObjects();
    Designer->RedrawWorkSpace();
    Designer->SelectionChanged(true);
    Designer->RefreshStatus();
    Designer->AddUndoAction(0);
}

void TKXToolbarComponent::ResetWorkSpaceCursor() {
    if (QWidget* area = Designer->WorkSpaceWidget()) area->unsetCursor();
}

// The work area is the context object of the connection, so Qt drops the connection, and with it
// the captured reference, when the area is destroyed.
void KXConnectPalette(TKXToolbarComponent& palette, TKXWorkSpace& area) {
    QObject::connect(&palette, &TKXToolbarComponent::ToolChosen, &area,
                     [&area](int kind, bool keepTool) { area.StartInsert(kind, keepTool); });
    // ClickSelect tells the work area again; by then no kind is chosen, which ends the exchange.
    area.OnToolReset = [palette = QPointer<TKXToolbarComponent>(&palette)] {
        // The QPointer turns null when the palette is destroyed first, so a late call from the
        // work area does nothing.
        if (palette && palette->ChosenKind != kxpkNone) palette->ClickSelect();
    };
}
