/*
 * The window and the dialog page mirror each other. Bind copies the page's bounds, caption, colour
 * and font into the widget, and from then on FormResize writes each move and resize back to the
 * page. FShift ties the two places together, so a window shown away from the page's own place
 * still yields page coordinates. Keys typed here go on to the designer.
 */
#include "designer/contract/dialog_design_form.h"

#include "core/pages/dialog_page.h"
#include "designer/contract/designer_form.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/codepage.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLayout>

#include <algorithm>

TKXDialogDesignForm::TKXDialogDesignForm(TKXCustomDesignerForm* designer)
    : QWidget(designer, Qt::Tool), FDesigner(designer) {
    setObjectName("TKXDialogForm");
}

void TKXDialogDesignForm::Bind() {
    auto* page = dynamic_cast<TKXDialogPage*>(FDesigner->Page);
    // Writing back is off during the setup. Otherwise the move event would store the window's old
    // size in the page and mark the report modified.
    FBound = false;
    if (page) {
        const QRect stored(page->Left, page->Top, page->Width, page->Height);
        // A page at x 100 that is shown at x 300 gives a shift of 200; dragging the window to 310
        // then stores 110.
        FShift = ShownPlace(stored) - stored.topLeft();
        move(stored.topLeft() + FShift);
        resize(stored.size());
        setWindowTitle(cp936::ToUnicode(page->Caption));
        QPalette colors = palette();
        colors.setColor(QPalette::Window, ColorToQColor(page->Color));
        setPalette(colors);
        setAutoFillBackground(true);
        QFont font(cp936::ToUnicode(page->Font().Name()));
        // The stored height may be negative, while Qt accepts only a positive pixel size.
        font.setPixelSize(std::abs(page->Font().Height()));
        setFont(font);
    }
    FBound = true;
}

// The page's own place, unless the window would cover the designer's tool windows, palette or
// toolbars there; then the nearest place over the part of the window that shows pages.
QPoint TKXDialogDesignForm::ShownPlace(const QRect& stored) const {
    QWidget* area = FDesigner->PagePanel ? FDesigner->PagePanel->parentWidget() : FDesigner->centralWidget();
    if (!area || !FDesigner->isVisible()) return stored.topLeft();
    // Applies a pending layout first, since the area's position and size are read next.
    if (FDesigner->layout()) FDesigner->layout()->activate();
    const QRect free(area->mapToGlobal(QPoint(0, 0)), area->size());
    if (free.contains(stored) || !FDesigner->frameGeometry().intersects(stored)) return stored.topLeft();
    // QRect's right() is the last pixel inside, hence the + 1. With an area from 200 to 799 and a
    // width of 300, x is at most 500. The inner max keeps the bounds in order when the window is
    // larger than the area; it then starts at the area's left or top edge.
    return {std::clamp(stored.x(), free.left(), std::max(free.left(), free.right() + 1 - stored.width())),
            std::clamp(stored.y(), free.top(), std::max(free.top(), free.bottom() + 1 - stored.height()))};
}

void TKXDialogDesignForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FormResize();
}

void TKXDialogDesignForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

// The page takes the window's size, and its place moved by as much as the window moved; a change
// marks the report modified.
void TKXDialogDesignForm::FormResize() {
    auto* page = dynamic_cast<TKXDialogPage*>(FDesigner->Page);
    if (!FBound || !page) return;
    const QRect bounds(pos() - FShift, size());
    const bool changed = bounds.x() != page->Left || bounds.y() != page->Top ||
                         bounds.width() != page->Width || bounds.height() != page->Height;
    // Compared before the page is overwritten, and only ever raises the flag: an unchanged place
    // keeps an earlier modification.
    FDesigner->SetModified(FDesigner->GetModified() || changed);
    page->Left = bounds.x();
    page->Top = bounds.y();
    page->Width = bounds.width();
    page->Height = bounds.height();
    if (FDesigner->SelNum == 0) FDesigner->RefreshStatus();
}

void TKXDialogDesignForm::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void TKXDialogDesignForm::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    Qt::KeyboardModifiers shift = event->modifiers();
    // Ctrl+C becomes Ctrl+Insert, Ctrl+V Shift+Insert and Ctrl+X Shift+Delete. The modifiers must
    // match exactly, so Ctrl+Shift+C goes through as it is.
    if (shift == Qt::ControlModifier && (key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V)) {
        shift = key == Qt::Key_C ? Qt::ControlModifier : Qt::ShiftModifier;
        key = key == Qt::Key_X ? Qt::Key_Delete : Qt::Key_Insert;
    }
    FDesigner->DesignerKeyDown(this, key, shift);
}
