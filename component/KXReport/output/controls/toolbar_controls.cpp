/*
 * Extends Qt's toolbars, buttons, menu items and combo boxes for a main window whose toolbars are
 * placed by row and position. TKXDock keeps a requested row and position on each toolbar in its
 * area, then takes them all out and adds them back in that order. Once the window is visible, the
 * row and position are read from the screen geometry instead of the request. Menu items are
 * actions that belong to the owner they were given, not to the menus that show them. The combo
 * box, when flat, shows its frame only while hovered or focused and blends into its parent while
 * disabled.
 */
#include "output/controls/toolbar_controls.h"

#include "platform/forms/control_events.h"

#include <QApplication>
#include <QButtonGroup>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <map>

namespace {

bool IsHorizontal(Qt::ToolBarArea area) {
    return area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
}

// The toolbars docked in one area of the window, in no particular order.
std::vector<TToolbar97*> DockedToolbars(QMainWindow* form, Qt::ToolBarArea area) {
    std::vector<TToolbar97*> result;
    for (TToolbar97* toolbar : form->findChildren<TToolbar97*>(Qt::FindDirectChildrenOnly))
        if (!toolbar->isFloating() && form->toolBarArea(toolbar) == area) result.push_back(toolbar);
    return result;
}

// The coordinate across the dock that tells rows apart, and the one along it.
int AcrossDock(const QWidget* toolbar, bool horizontal) {
    return horizontal ? toolbar->y() : toolbar->x();
}

int AlongDock(const QWidget* toolbar, bool horizontal) {
    return horizontal ? toolbar->x() : toolbar->y();
}

// Buttons with the same group index on one parent share an exclusive group.
QButtonGroup* GroupOf(QWidget* parent, int index) {
    // The group is found again by its object name, so index 3 is "kx_button_group_3" under each
    // parent, and the parent owns it.
    const QString name = QString("kx_button_group_%1").arg(index);
    if (auto* group = parent->findChild<QButtonGroup*>(name, Qt::FindDirectChildrenOnly)) return group;
    auto* group = new QButtonGroup(parent);
    group->setObjectName(name);
    return group;
}

} // namespace

// The dock is a child of the window, which deletes it, and draws nothing itself; its object name
// is what FindDock searches for.
TKXDock::TKXDock(QMainWindow* form, Qt::ToolBarArea position, const QString& name)
    : QObject(form), FForm(form), FPosition(position) {
    setObjectName(name);
}

void TKXDock::DockToolbar(TToolbar97* toolbar, int pos, int row) {
    // The others keep the places they have now; the new one takes the requested place.
    for (TToolbar97* other : DockedToolbars(FForm, FPosition)) {
        // Rows and positions must be noted before addToolBar changes the layout they are measured
        // from. A toolbar already in this area is noted here too, so its new request is written
        // after the loop.
        other->FRequestedRow = other->DockRow();
        other->FRequestedPos = other->DockPos();
    }
    toolbar->FRequestedPos = pos;
    toolbar->FRequestedRow = row;
    // Float turned the toolbar into a window of its own; this makes it a child widget again before
    // it is docked.
    if (toolbar->isWindow()) toolbar->setWindowFlags(Qt::Widget);
    FForm->addToolBar(FPosition, toolbar);
    Rearrange();
}

void TKXDock::Rearrange() {
    std::vector<TToolbar97*> toolbars = DockedToolbars(FForm, FPosition);
    // Orders by row, then by position within the row. Toolbars with the same row and position may
    // come out in either order.
    std::sort(toolbars.begin(), toolbars.end(), [](const TToolbar97* a, const TToolbar97* b) {
        return std::pair(a->FRequestedRow, a->FRequestedPos) < std::pair(b->FRequestedRow, b->FRequestedPos);
    });
    std::map<TToolbar97*, bool> hidden;
    for (TToolbar97* toolbar : toolbars) {
        // removeToolBar hides the toolbar, so its earlier state is kept here and put back after it
        // is added again.
        hidden[toolbar] = toolbar->isHidden();
        FForm->removeToolBar(toolbar);
    }
    for (size_t i = 0; i < toolbars.size(); ++i) {
        // A change of row starts a new line, whatever the gap: requested rows 0, 0 and 2 give two
        // lines, not three.
        if (i > 0 && toolbars[i]->FRequestedRow != toolbars[i - 1]->FRequestedRow)
            FForm->addToolBarBreak(FPosition);
        FForm->addToolBar(FPosition, toolbars[i]);
        toolbars[i]->setHidden(hidden[toolbars[i]]);
    }
}

// Returns null for a floating toolbar, for one whose parent is no main window, and for an area
// without a TKXDock.
TKXDock* TKXDock::DockOf(const TToolbar97* toolbar) {
    auto* form = qobject_cast<QMainWindow*>(toolbar->parentWidget());
    if (!form || toolbar->isFloating()) return nullptr;
    const Qt::ToolBarArea area = form->toolBarArea(const_cast<TToolbar97*>(toolbar));
    for (TKXDock* dock : form->findChildren<TKXDock*>(Qt::FindDirectChildrenOnly))
        if (dock->Position() == area) return dock;
    return nullptr;
}

TKXDock* TKXDock::FindDock(QMainWindow* form, const QString& name) {
    return form->findChild<TKXDock*>(name, Qt::FindDirectChildrenOnly);
}

TToolbar97::TToolbar97(QMainWindow* form, const QString& name) : QToolBar(form) {
    setObjectName(name);
    setWindowTitle(name);
}

int TToolbar97::DockRow() const {
    TKXDock* dock = CurrentDock();
    if (!dock) return 0;
    // Before the window is shown its geometry says nothing about rows, so the request answers
    // instead.
    if (!dock->Form()->isVisible()) return FRequestedRow;
    const bool horizontal = IsHorizontal(dock->Position());
    std::vector<int> rows;
    for (TToolbar97* toolbar : DockedToolbars(dock->Form(), dock->Position()))
        rows.push_back(AcrossDock(toolbar, horizontal));
    std::sort(rows.begin(), rows.end());
    // Toolbars in one row share a coordinate, so the distinct sorted values are the rows: y values
    // 0, 0 and 26 leave 0 and 26, and a toolbar at 26 is in row 1.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int across = AcrossDock(this, horizontal);
    const auto row = std::find(rows.begin(), rows.end(), across) - rows.begin();
    // The bottom and right docks count their rows from the window's edge inwards.
    const bool fromFarEdge =
        dock->Position() == Qt::BottomToolBarArea || dock->Position() == Qt::RightToolBarArea;
    // In a bottom dock with rows at 500 and 526, the toolbar at 526 has index 1 and becomes row 2
    // - 1 - 1 = 0.
    return static_cast<int>(fromFarEdge ? rows.size() - 1 - row : row);
}

// The result is a pixel coordinate in a visible window and the requested position before that;
// DockToolbar compares its pos with these numbers.
int TToolbar97::DockPos() const {
    TKXDock* dock = CurrentDock();
    if (!dock) return 0;
    if (!dock->Form()->isVisible()) return FRequestedPos;
    return AlongDock(this, IsHorizontal(dock->Position()));
}

// Changing the window flags hides the widget, so show must come last; moving first makes it appear
// in its place.
void TToolbar97::Float(const QPoint& topLeft) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    move(topLeft);
    show();
}

TKXToolbarSep::TKXToolbarSep(QToolBar* toolbar) {
    if (toolbar) AddTo(toolbar);
}

// Adding to the same toolbar again does nothing. For another toolbar a new separator is made and
// the old one deleted once control returns to the event loop.
void TKXToolbarSep::AddTo(QToolBar* toolbar) {
    if (FAction && toolbar->actions().contains(FAction)) return;
    if (FAction) FAction->deleteLater();
    FAction = toolbar->addSeparator();
}

void TKXEdit::AddTo(QToolBar* toolbar) {
    // addWidget makes the toolbar the parent, so this test keeps a second call from adding the
    // edit twice.
    if (parentWidget() != toolbar) toolbar->addWidget(this);
}

TKXToolbarButton::TKXToolbarButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

void TKXToolbarButton::AddTo(QWidget* parent) {
    if (parentWidget() == parent) return;
    // A toolbar lays out only what addWidget gives it. Under any other parent the button is just
    // reparented, which hides it until it is shown again.
    if (auto* toolbar = qobject_cast<QToolBar*>(parent))
        toolbar->addWidget(this);
    else
        setParent(parent);
}

void TKXToolbarButton::SetGroupIndex(int value, bool allowAllUp) {
    FGroupIndex = value;
    // Groups hang on the parent, so the button needs one before this call; without it, only the
    // index is stored.
    if (value == 0 || !parentWidget()) return;
    setCheckable(true);
    QButtonGroup* group = GroupOf(parentWidget(), value);
    // The setting belongs to the whole group, so the last button set decides it for the others.
    group->setExclusive(!allowAllUp);
    group->addButton(this);
}

TKXCustomMenuItem::TKXCustomMenuItem(QObject* owner) : QAction(owner) {}

void TKXCustomMenuItem::SetChecked(bool value) {
    // Qt ignores a check on an action that is not checkable, hence the order. An unchecked item
    // ends up not checkable, so a click on it raises its event without ticking it.
    if (value) setCheckable(true);
    setChecked(value);
    setCheckable(value);
}

QMenu* TKXCustomMenuItem::SubMenu() {
    if (!FSubMenu) {
        // The menu has no parent and setMenu does not take ownership, so it is tied to the
        // destruction of this item.
        FSubMenu = new QMenu();
        connect(this, &QObject::destroyed, FSubMenu, &QObject::deleteLater);
        setMenu(FSubMenu);
    }
    return FSubMenu;
}

void TKXCustomMenuItem::AddToMenu(QMenuBar* menuBar) {
    menuBar->addAction(this);
}

// The parent item gets its submenu on the first such call.
void TKXCustomMenuItem::AddToItem(TKXCustomMenuItem* item) {
    item->SubMenu()->addAction(this);
}

void TKXCustomMenuItem::AddToPopup(QMenu* popup) {
    popup->addAction(this);
}

// No text: a menu style draws a separator's text as a section title, which would show a "-".
TKXSeparatorMenuItem::TKXSeparatorMenuItem(QObject* owner) : TKXMenuItem(owner) {
    setSeparator(true);
}

TKXSeparatorMenuItem* KXNewSeparatorItem() {
    return new TKXSeparatorMenuItem(QCoreApplication::instance());
}

// The application object owns the item, so it lives until the program ends unless deleted earlier.
// The unnamed string parameter is ignored.
TKXMenuItem* KXNewMenuItem(const QString& caption, const QKeySequence& shortcut, bool checked, bool enabled,
                           const std::function<void(QObject* Sender)>& onClick, int helpContext,
                           const QString&, int tag) {
    auto* item = new TKXMenuItem(QCoreApplication::instance());
    item->setText(caption);
    item->setShortcut(shortcut);
    item->SetChecked(checked);
    item->setEnabled(enabled);
    item->HelpContext = helpContext;
    item->Tag = tag;
    if (onClick)
        QObject::connect(item, &QAction::triggered, item,
                         [item, onClick] { FireControlEvent(onClick, item); });
    return item;
}

TCustomComboBox97::TCustomComboBox97(QWidget* parent) : QComboBox(parent) {
    // Strong focus leaves out the wheel, so scrolling over the combo does not focus it.
    setFocusPolicy(Qt::StrongFocus);
    SetFlat(true);
}

void TCustomComboBox97::SetFlat(bool value) {
    FFlat = value;
    UpdateLook();
}

bool TCustomComboBox97::IsHot() const {
    // A combo disabled under the pointer stops being hot although FHover is still set.
    return (FHover && isEnabled()) || hasFocus();
}

void TCustomComboBox97::UpdateLook() {
    setFrame(!FFlat || IsHot());
    update();
}

void TCustomComboBox97::enterEvent(QEnterEvent* event) {
    QComboBox::enterEvent(event);
    if (!isEnabled()) return;
    FHover = true;
    UpdateLook();
}

void TCustomComboBox97::leaveEvent(QEvent* event) {
    QComboBox::leaveEvent(event);
    FHover = false;
    UpdateLook();
}

void TCustomComboBox97::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    UpdateLook();
}

void TCustomComboBox97::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    UpdateLook();
}

void TCustomComboBox97::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    // Only a flat combo swaps colours when it is enabled or disabled.
    if (event->type() != QEvent::EnabledChange || !FFlat) return;
    if (isEnabled())
        RestoreColor();
    else
        TakeParentColor();
    UpdateLook();
}

// A disabled flat combo blends into what holds it, as a toolbar's controls do.
void TCustomComboBox97::TakeParentColor() {
    QWidget* parent = parentWidget();
    // A second call would save the blended palette as the enabled one, so it stops here.
    if (!parent || FParentColored) return;
    FEnabledPalette = palette();
    // Read before setPalette below, which sets this attribute itself.
    FOwnPalette = testAttribute(Qt::WA_SetPalette);
    FParentColored = true;
    const QColor color = parent->palette().color(parent->backgroundRole());
    QPalette blended = palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        blended.setColor(role, color);
    setPalette(blended);
}

void TCustomComboBox97::RestoreColor() {
    if (!FParentColored) return;
    FParentColored = false;
    // A combo that took its colours from its parent goes back to doing so.
    setPalette(FOwnPalette ? FEnabledPalette : QPalette());
    // The next TakeParentColor reads this attribute to tell whether the combo has a palette of its
    // own.
    if (!FOwnPalette) setAttribute(Qt::WA_SetPalette, false);
}

void TCustomComboBox97::wheelEvent(QWheelEvent* event) {
    // An ignored event goes on to the parent, so the wheel never changes the selected entry.
    event->ignore();
}

TKXComboBox97::TKXComboBox97(QWidget* parent) : TCustomComboBox97(parent) {}
