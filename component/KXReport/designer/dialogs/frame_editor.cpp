/*
 * Edits the four frame lines and the diagonal of report objects. The constructor builds one row of
 * controls per side and six diagonal buttons, of which at most one stays down. ShowEditor fills
 * them from one object, runs the dialog and after OK hands the selected objects other than bands
 * to WriteFrame. Widths are shown and compared through WidthInPixels, so that a width the user did
 * not touch is not replaced by its rounded value.
 */
#include "designer/dialogs/frame_editor.h"

#include "core/base/units.h"
#include "core/pages/band_view.h"
#include "designer/dialogs/dialog_parts.h"
#include "output/controls/dialog_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int StyleCount = 5; // solid, dash, dot, dash-dot, dash-dot-dot
constexpr int RowTops[4] = {11, 35, 59, 83};
constexpr int SideTexts[4] = {45796, 45797, 45798, 45799};

// The entry of a pen style: four one-pixel lines of the style on white, 3 pixels in from the
// sides and centred vertically.
QIcon StyleGlyph(int style, QSize size) {
    // The order has to match TPenStyle: the index of the chosen combo box entry is cast to that
    // type in WriteFrame.
    static const Qt::PenStyle qtStyles[StyleCount] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                                      Qt::DashDotLine, Qt::DashDotDotLine};
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1, qtStyles[style]));
    // For the 80 by 12 icons this gives 4, so the lines take rows 4 to 7 with four free rows above
    // and below, and run from x 3 to 76.
    const int top = size.height() / 2 - 2;
    for (int i = 0; i < 4; ++i)
        painter.drawLine(3, top + i, size.width() - 4, top + i);
    return QIcon(pixmap);
}

// The glyph of diagonal kind 1 to 6: the lines the object draws for it, in a small frame.
QIcon DiagonalGlyph(int kind) {
    QPixmap pixmap(40, 22);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    const int l = 2, t = 2, r = 37, b = 19, midX = (l + r) / 2, midY = (t + b) / 2;
    painter.drawRect(l, t, r - l, b - t);
    painter.setPen(Qt::black);
    // Kinds 1 to 3 start from the top left corner and kinds 4 to 6 end in the top right one. Kind
    // 3 is kinds 1 and 2 together, and kind 6 is kinds 4 and 5 together.
    if (kind == 2 || kind == 3) {
        painter.drawLine(l, t, midX, b);
        painter.drawLine(l, t, r, midY);
    }
    if (kind == 1 || kind == 3) painter.drawLine(l, t, r, b);
    if (kind == 5 || kind == 6) {
        painter.drawLine(l, midY, r, t);
        painter.drawLine(midX, b, r, t);
    }
    if (kind == 4 || kind == 6) painter.drawLine(l, b, r, t);
    return QIcon(pixmap);
}

double WidthInPixels(const TKXFrameLine& line) {
    // Rounds to the two decimals the width edits hold, so 1.3333 becomes 1.33 and compares equal
    // to the edit that shows it.
    return std::round(KXToUnits(line.mmWidth, kxutScreenPixels) * 100) / 100;
}

} // namespace

TKXFormFrameProp::TKXFormFrameProp(QWidget* parent) : TKXObjEditorForm(parent) {
    KXSetupOptionDialog(*this, "Frame Prop", 45865, 429, 222);
    auto* frameBox = KXPlaced(new QGroupBox(KXText(45863), this), 8, 4, 330, 112);
    for (int row = 0; row < 4; ++row) {
        const int top = RowTops[row];
        VisibleBoxes[row] = KXPlaced(new QCheckBox(KXText(SideTexts[row]), frameBox), 8, top + 2, 82, 17);
        VisibleBoxes[row]->setObjectName(QString("VisibleBox%1").arg(row));
        StyleBoxes[row] = KXPlaced(new QComboBox(frameBox), 92, top, 98, 21);
        StyleBoxes[row]->setObjectName(QString("StyleBox%1").arg(row));
        StyleBoxes[row]->setIconSize(QSize(80, 12));
        for (int style = 0; style < StyleCount; ++style)
            StyleBoxes[row]->addItem(StyleGlyph(style, QSize(80, 12)), QString());
        WidthEdits[row] = KXPlaced(new QDoubleSpinBox(frameBox), 195, top, 56, 21);
        WidthEdits[row]->setObjectName(QString("WidthEdit%1").arg(row));
        WidthEdits[row]->setDecimals(2);
        WidthEdits[row]->setRange(0.01, 1000);
        WidthEdits[row]->setSingleStep(0.5);
        DoubleBoxes[row] = KXPlaced(new QCheckBox(KXText(45864), frameBox), 258, top + 2, 66, 17);
        DoubleBoxes[row]->setObjectName(QString("DoubleBox%1").arg(row));
    }
    auto* diagonalBox = KXPlaced(new QGroupBox(KXText(45800), this), 8, 120, 330, 94);
    for (int i = 0; i < 6; ++i) {
        static const int lefts[3] = {8, 112, 208};
        // Three buttons per row: i = 4 lands in the second column of the second row, at 112, 54,
        // and stands for kind 5.
        auto* button = KXPlaced(new QToolButton(diagonalBox), lefts[i % 3], i < 3 ? 19 : 54, 81, 30);
        button->setObjectName(QString("DiagonalButton%1").arg(i + 1));
        button->setCheckable(true);
        button->setIcon(DiagonalGlyph(i + 1));
        button->setIconSize(QSize(40, 22));
        // One group whose buttons may all be up: pressing one lifts the others.
        connect(button, &QToolButton::toggled, this, [this, i](bool down) {
            // Lifting another button emits toggled as well; returning here ends that chain and
            // lets the user release the last button, which leaves no diagonal.
            if (!down) return;
            for (int other = 0; other < 6; ++other)
                if (other != i) DiagonalButtons[other]->setChecked(false);
        });
        DiagonalButtons[i] = button;
    }
    KXAddOkCancel(*this, 346, 12, OkButton, CancelButton);
    CancelButton->move(346, 42);
}

int TKXFormFrameProp::ShowEditor(TKXView* view) {
    if (!view) return mrCancel;
    for (int row = 0; row < 4; ++row) {
        const TKXFrameLine& line = view->Frame(row);
        VisibleBoxes[row]->setChecked(line.Visible);
        // A style beyond the five entries shows as solid, and OK then stores solid.
        StyleBoxes[row]->setCurrentIndex(line.Style < StyleCount ? int(line.Style) : 0);
        WidthEdits[row]->setValue(WidthInPixels(line));
        DoubleBoxes[row]->setChecked(line.DoubleFrame);
    }
    // Button i stands for kind i + 1, so a DiagonalKind of 0 leaves all six up.
    for (int i = 0; i < 6; ++i)
        DiagonalButtons[i]->setChecked(view->DiagonalKind == i + 1);
    const int result = ShowModal();
    if (result != mrOk) return result;
    KXNotifyBeforeChange();
    for (TKXView* selected : KXSelectedViews()) {
        if (dynamic_cast<TKXCustomBandView*>(selected)) continue;
        WriteFrame(*selected);
    }
    KXNotifyAfterChange();
    return result;
}

void TKXFormFrameProp::WriteFrame(TKXView& view) const {
    for (int row = 0; row < 4; ++row) {
        TKXFrameLine& line = view.Frame(row);
        line.Visible = VisibleBoxes[row]->isChecked();
        line.SetStyle(TPenStyle(StyleBoxes[row]->currentIndex()));
        // Each object is compared with its own width. If 1.3333 pixels shows as 1.33 and stays so,
        // mmWidth keeps its exact value; an object in the selection with another width takes the
        // one in the edit.
        if (WidthEdits[row]->value() != WidthInPixels(line))
            line.mmWidth = KXFromUnits(kxutScreenPixels, WidthEdits[row]->value());
        line.DoubleFrame = DoubleBoxes[row]->isChecked();
    }
    // Cleared first, so that no pressed button means no diagonal. At most one button is down, so
    // the loop sets at most one kind.
    view.DiagonalKind = 0;
    for (int i = 0; i < 6; ++i)
        if (DiagonalButtons[i]->isChecked()) view.DiagonalKind = uint16_t(i + 1);
}
