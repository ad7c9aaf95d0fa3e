/*
 * A popup panel, the button that opens it, and a colour picker built on both. DropDown marks the
 * button as pressed and calls Popup, which places and shows the panel; hiding the panel fires
 * OnClose, which SetDropDownPanel has tied to ResetButton, so the button comes up again. The
 * picker creates its palette on first use, and a chosen colour closes the palette, is stored and
 * drawn into the glyph, and is then announced through OnColorChange.
 */
#include "output/controls/popup_window.h"

#include "core/base/resource_manager.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/codepage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionToolButton>
#include <qdrawutil.h>

namespace {

// Tags 0 to 39 are the palette swatches, so these two lie outside that range; PaletteButton
// answers null for 40.
constexpr int AutoButtonTag = 41;
constexpr int OtherButtonTag = 42;
constexpr TColor SwatchBorder = 0x808080;
// A dialog frame is three pixels wide.
constexpr int DialogFrame = 3;

QColor ToQColor(TColor color) {
    return ColorToQColor(ColorToRGB(color));
}

// A 16 x 16 glyph with its lower rows left free for the colour bar.
QPixmap ColorGlyph(TKXColorType type) {
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setPen(Qt::black);
    switch (type) {
    case kxptFont: {
        QFont font("DejaVu Sans");
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, "A");
        break;
    }
    case kxptLine:
        painter.drawLine(2, 9, 13, 2);
        break;
    case kxptHighlight:
        painter.drawRect(4, 1, 7, 9);
        break;
    default:
        painter.drawPolygon(QPolygon({QPoint(8, 1), QPoint(14, 6), QPoint(8, 11), QPoint(2, 6)}));
        break;
    }
    return glyph;
}

// Rounds an odd size up: 23 gives 12, 22 gives 11.
int HalfRoundedUp(int value) {
    return (value + 1) / 2;
}

} // namespace

// The index is also the button's tag and its place in the grid, eight to a row. BuildPalette and
// PaletteButton both count on exactly 40 entries.
const std::array<TColor, 40> TKXColorPickerButton::PaletteColors = {
    0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333, //
    0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080, //
    0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x999999, //
    0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0, //
    0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF};

TKXPopupWindow::TKXPopupWindow(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), FClient(new QWidget(this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    FClient->move(DialogFrame, DialogFrame);
    hide();
}

// Takes the size inside the frame: a client width of 100 makes the window 106 wide. The client
// widget itself is fitted by resizeEvent.
void TKXPopupWindow::SetClientSize(int width, int height) {
    resize(width + 2 * DialogFrame, height + 2 * DialogFrame);
}

void TKXPopupWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FClient->setGeometry(rect().adjusted(DialogFrame, DialogFrame, -DialogFrame, -DialogFrame));
}

// The dialog frame: a raised edge of two lines and one line of the face colour inside it.
void TKXPopupWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    qDrawWinPanel(&painter, rect(), palette(), false);
}

void TKXPopupWindow::Popup(TKXPopupWindowButton* button) {
    if (isVisible()) return;
    FButton = button;
    // Recorded before show(), while the window and widget in use before the popup are still the
    // current ones.
    FActiveForm = QApplication::activeWindow();
    FFocusedWindow = QApplication::focusWidget();
    // Fired before the panel is measured, so a handler may still change its size and the placement
    // below takes that into account.
    FireControlEvent(OnPopup, this);
    const QRect around(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QRect screen = button->screen()->availableGeometry();
    QPoint at(around.left(), around.bottom() + 1);
    // QRect::right() is the last pixel inside, hence the + 1. A panel 160 wide under a button at
    // 1850 to 1879 would end at 2010 on a screen 1920 wide, so it is aligned to the button's right
    // edge and starts at 1720.
    if (at.x() + width() > screen.right() + 1) at.setX(around.right() + 1 - width());
    // Without room below, the panel goes above the button.
    if (at.y() + height() > screen.bottom() + 1) at.setY(around.top() - height());
    move(std::max(at.x(), 0), std::max(at.y(), 0));
    show();
}

void TKXPopupWindow::ClosePopup(QObject*) {
    hide();
}

// Runs for ClosePopup and also when Qt closes the popup after a click outside it, so clean-up
// belongs here. FButton is cleared last and is still set while OnClose handlers run.
void TKXPopupWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FireControlEvent(OnClose, this);
    FButton = nullptr;
}

TKXPopupWindowButton::TKXPopupWindowButton(QWidget* parent) : TKXToolbarButton(parent) {
    connect(this, &QToolButton::clicked, this, [this] {
        if (GetDropDownPanel()) DropDown();
    });
}

void TKXPopupWindowButton::SetDropDownPanel(TKXPopupWindow* panel) {
    FDropDownPanel = panel;
    // Replaces whatever handler the panel had in OnClose, so a panel can serve one button at a
    // time.
    if (panel) panel->OnClose = [this](QObject*) { ResetButton(); };
}

void TKXPopupWindowButton::Click() {
    if (GetDropDownPanel() || FDropped)
        DropDown();
    else
        click();
}

void TKXPopupWindowButton::DropDown() {
    TKXPopupWindow* panel = GetDropDownPanel();
    // Leaves before any state changes: without a panel no OnClose would come to release the
    // button.
    if (!panel) return;
    FDropped = true;
    setDown(true);
    panel->Popup(this);
}

void TKXPopupWindowButton::mousePressEvent(QMouseEvent* event) {
    // A press on the arrow opens the panel at once and does not reach the base class, so it does
    // not also start a normal click.
    if (event->button() == Qt::LeftButton && GetDropDownPanel() && OnArrow(event->position().toPoint())) {
        event->accept();
        DropDown();
        return;
    }
    TKXToolbarButton::mousePressEvent(event);
}

bool TKXPopupWindowButton::OnArrow(const QPoint& position) const {
    // In the other popup modes the arrow is not a separate part of the button. Where it is, the
    // style is asked for its rectangle, since the width differs between styles.
    if (popupMode() != QToolButton::MenuButtonPopup) return false;
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return style()
        ->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this)
        .contains(position);
}

void TKXPopupWindowButton::ResetButton() {
    FDropped = false;
    setDown(false);
    update();
}

TKXColorSpeedButton::TKXColorSpeedButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
}

void TKXColorSpeedButton::SetCurColor(TColor value) {
    FCurColor = value;
    update();
}

void TKXColorSpeedButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    QPainter painter(this);
    const bool enabled = isEnabled();
    const QColor line = enabled ? ToQColor(SwatchBorder) : ToQColor(clInactiveCaption);
    const QColor fill = enabled ? ToQColor(FCurColor) : ToQColor(clInactiveCaption);
    const int w = width(), h = height();
    if (!icon().isNull()) {
        // The bar moves one pixel right and down with a pressed or checked button. At 23 by 23 an
        // unpressed button has it at x 4, y 16.
        const int shift = isDown() || isChecked() ? 1 : 0;
        painter.fillRect(HalfRoundedUp(w) - 8 + shift, HalfRoundedUp(h) + 4 + shift, 16, 4, fill);
    } else if (!text().isEmpty()) {
        // The swatch's right edge is measured from the height, not the width, which keeps it
        // square at the left of a wide button. With a height of 22 it runs from (7, 6) to (18,
        // 17).
        const int frame = h / 7, e = h / 6;
        painter.setPen(line);
        painter.drawRect(QRect(QPoint(frame, frame), QPoint(w - frame - 1, h - frame - 1)));
        painter.setBrush(fill);
        painter.drawRect(QRect(QPoint(e + 4, e + 3), QPoint(h - e - 1, h - e - 2)));
    } else {
        // Buttons with neither icon nor text, such as the palette's 40 swatches, are filled almost
        // to the edge; a height of 18 leaves an inset of 4.
        const int inset = h / 6 + 1;
        painter.setPen(line);
        painter.setBrush(fill);
        painter.drawRect(QRect(QPoint(inset, inset), QPoint(w - inset - 1, h - inset - 1)));
    }
}

TKXColorPickerButton::TKXColorPickerButton(QWidget* parent)
    : TKXPopupWindowButton(parent), FAutoCaption(KXLoadText(47229)) {
    setPopupMode(QToolButton::MenuButtonPopup);
    UpdateGlyph();
}

// Picks the automatic colour and its caption for the type; kxptCustom keeps the ones already set.
// BuildPalette copies both into the automatic button, so choose the type before the palette is
// first opened.
void TKXColorPickerButton::SetColorType(TKXColorType value) {
    FColorType = value;
    switch (value) {
    case kxptFont:
        FAutoColor = clWindowText;
        break;
    case kxptLine:
        FAutoColor = clBlack;
        break;
    case kxptFill:
        FAutoColor = clNone;
        break;
    case kxptHighlight:
        FAutoColor = clWindow;
        break;
    case kxptCustom:
        break;
    }
    if (value != kxptCustom) FAutoCaption = KXLoadText(value == kxptFill ? 47229 : 45878);
    UpdateGlyph();
}

void TKXColorPickerButton::SetCurrentColor(TColor value) {
    FCurrentColor = value;
    UpdateGlyph();
}

// Draws the glyph anew each time, since the bar would otherwise cover only its own rows and leave
// the old symbol after a change of type.
void TKXColorPickerButton::UpdateGlyph() {
    QPixmap glyph = ColorGlyph(FColorType);
    QPainter painter(&glyph);
    painter.fillRect(QRect(QPoint(0, 12), QPoint(15, 15)), ToQColor(FCurrentColor));
    // The painter has to let go of the pixmap before it is made into an icon.
    painter.end();
    setIcon(glyph);
}

QAbstractButton* TKXColorPickerButton::PaletteButton(int tag) const {
    if (tag >= 0 && tag < 40) return FColorButtons[tag];
    if (tag == AutoButtonTag) return FAutoButton;
    if (tag == OtherButtonTag) return FOtherButton;
    return nullptr;
}

TKXPopupWindow* TKXColorPickerButton::GetDropDownPanel() {
    if (!FPalette) BuildPalette();
    return FPalette;
}

void TKXColorPickerButton::DropDown() {
    // Builds the palette if needed; MarkCurrent uses its buttons and would otherwise find none.
    GetDropDownPanel();
    MarkCurrent();
    TKXPopupWindowButton::DropDown();
}

void TKXColorPickerButton::BuildPalette() {
    FPalette = new TKXPopupWindow(this);
    FPalette->setFont(font());
    const int clientWidth = (ColorSpace + ColorSize) * 8 + HoriMargin * 2;
    FPalette->SetClientSize(clientWidth, TopMargin + BottomMargin + 2 * ColorSpaceTop + ColorSpaceBottom +
                                             5 * (ButtonHeight + ColorSpaceTop));
    QWidget* client = FPalette->Client();
    FAutoButton = new TKXColorSpeedButton(client);
    FAutoButton->setText(cp936::ToUnicode(FAutoCaption));
    FAutoButton->SetCurColor(FAutoColor);
    FAutoButton->setGeometry(HoriMargin, TopMargin + 2 * DragBarHeight + DragBarSpace,
                             clientWidth - 2 * HoriMargin, ButtonHeight);
    // FAutoColor is read at the time of the click, not captured now.
    connect(FAutoButton, &QToolButton::clicked, this, [this] { ColorClicked(FAutoColor); });
    const int autoBottom = FAutoButton->geometry().bottom() + 1;
    for (int i = 0; i < 40; ++i) {
        auto* button = new TKXColorSpeedButton(client);
        button->SetCurColor(PaletteColors[i]);
        // Index 10 lands in column 2 of row 1, index 39 in column 7 of row 4. The button below the
        // grid takes its position from index 39.
        button->setGeometry(HoriMargin + (ColorSpace + ColorSize) * (i % 8),
                            autoBottom + ColorSpaceTop + (ColorSpace + ColorSize) * (i / 8), ColorSize,
                            ColorSize);
        connect(button, &QToolButton::clicked, this, [this, i] { ColorClicked(PaletteColors[i]); });
        FColorButtons[i] = button;
    }
    FOtherButton = new QToolButton(client);
    FOtherButton->setAutoRaise(true);
    FOtherButton->setText(cp936::ToUnicode(KXLoadText(47230)));
    FOtherButton->setGeometry(HoriMargin, FColorButtons[39]->y() + ColorSize + ColorSpaceBottom,
                              FAutoButton->width(), ButtonHeight);
    connect(FOtherButton, &QToolButton::clicked, this, [this] { OtherClicked(); });
    SetDropDownPanel(FPalette);
}

// The automatic button wins when a swatch has the same colour, so the two are not marked together.
// Stored values are compared, not resolved ones: a system colour does not match a swatch that
// merely looks the same. A colour from the dialog may leave nothing marked.
void TKXColorPickerButton::MarkCurrent() {
    const bool automatic = FAutoButton->CurColor() == FCurrentColor;
    FAutoButton->setChecked(automatic);
    for (TKXColorSpeedButton* button : FColorButtons)
        button->setChecked(!automatic && button->CurColor() == FCurrentColor);
}

// The colour is stored before the event fires, so a handler already reads the new one.
void TKXColorPickerButton::ColorClicked(TColor color) {
    FPalette->ClosePopup();
    SetCurrentColor(color);
    FireControlEvent(OnColorChange, this);
}

void TKXColorPickerButton::OtherClicked() {
    // An open popup grabs mouse and keyboard, so it has to go before the modal dialog appears.
    FPalette->ClosePopup();
    QColorDialog dialog(ToQColor(FCurrentColor), window());
    // Qt shares its custom colours among all colour dialogs, so this button's own list is loaded
    // each time. The smaller count limits the loop, and slots beyond the list keep what they held.
    for (int i = 0; i < std::min<int>(CustomColors.size(), QColorDialog::customCount()); ++i)
        QColorDialog::setCustomColor(i, ToQColor(CustomColors[i]));
    // Cancelling leaves both the current colour and CustomColors as they were.
    if (ShowModalDialog(dialog) != mrOk) return;
    // After OK the list holds every slot of the dialog, even if it was shorter before.
    CustomColors.clear();
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        CustomColors.push_back(QColorToColor(QColorDialog::customColor(i)));
    SetCurrentColor(QColorToColor(dialog.currentColor()));
    FireControlEvent(OnColorChange, this);
}
