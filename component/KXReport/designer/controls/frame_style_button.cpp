/*
 * Builds the drop-down panel of six line styles on first use and keeps it in FPanel for every
 * later request. A click on one of its buttons stores the style number, closes the popup and then
 * calls OnStyleClick, so a handler can already read the new number from Style().
 */
#include "designer/controls/frame_style_button.h"

#include <QButtonGroup>
#include <QPainter>
#include <QToolButton>

namespace {

constexpr int FirstStyle = 25;
constexpr int StyleCount = 6;

// The glyph of a line style: solid, dashed, dotted, dash-dot, dash-dot-dot, double.
QIcon StyleGlyph(int index) {
    QPixmap glyph(80, 10);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    // The sixth entry is solid because the double style is made from two solid lines, drawn in the
    // branch below.
    static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::SolidLine};
    painter.setPen(QPen(Qt::black, 1, styles[index]));
    if (index == StyleCount - 1) {
        painter.drawLine(0, 3, 79, 3);
        painter.drawLine(0, 6, 79, 6);
    } else {
        painter.drawLine(0, 5, 79, 5);
    }
    return QIcon(glyph);
}

} // namespace

TKXFrameStyleButton::TKXFrameStyleButton(QWidget* parent) : TKXPopupWindowButton(parent) {
    setPopupMode(QToolButton::MenuButtonPopup);
}

TKXPopupWindow* TKXFrameStyleButton::GetDropDownPanel() {
    if (!FPanel) BuildPanel();
    return FPanel;
}

QToolButton* TKXFrameStyleButton::StyleButton(int style) {
    GetDropDownPanel();
    // Buttons are found by object name, so a number outside 25 to 30 gives null.
    return FPanel->Client()->findChild<QToolButton*>(QString("Style%1").arg(style));
}

void TKXFrameStyleButton::BuildPanel() {
    FPanel = new TKXPopupWindow(this);
    FPanel->setFont(font());
    // Six rows of 18 pixels with 2 above and below make 112; a 90-pixel button with 4 on either
    // side makes 98.
    FPanel->SetClientSize(98, 112);
    auto* group = new QButtonGroup(FPanel);
    for (int i = 0; i < StyleCount; ++i) {
        auto* button = new QToolButton(FPanel->Client());
        const int style = FirstStyle + i;
        button->setObjectName(QString("Style%1").arg(style));
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setIcon(StyleGlyph(i));
        button->setIconSize(QSize(80, 10));
        button->setGeometry(4, 2 + 18 * i, 90, 18);
        group->addButton(button, style);
        connect(button, &QToolButton::clicked, this, [this, button, style] {
            FStyle = style;
            FPanel->ClosePopup();
            if (OnStyleClick) OnStyleClick(button);
        });
    }
    SetDropDownPanel(FPanel);
}
