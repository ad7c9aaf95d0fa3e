#include "designer/contract/dialog_design_form.h"

#include "core/pages/dialog_page.h"
#include "designer/contract/designer_form.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/codepage.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>

TKXDialogDesignForm::TKXDialogDesignForm(TKXCustomDesignerForm* designer)
    : QWidget(designer, Qt::Tool), FDesigner(designer) {
    setObjectName("TKXDialogForm");
}

void TKXDialogDesignForm::Bind() {
    auto* page = dynamic_cast<TKXDialogPage*>(FDesigner->Page);
    FBound = false;
    if (page) {
        move(page->Left, page->Top);
        resize(page->Width, page->Height);
        setWindowTitle(cp936::ToUnicode(page->Caption));
        QPalette colors = palette();
        colors.setColor(QPalette::Window, ColorToQColor(page->Color));
        setPalette(colors);
        setAutoFillBackground(true);
        QFont font(cp936::ToUnicode(page->Font().Name()));
        font.setPixelSize(std::abs(page->Font().Height()));
        setFont(font);
    }
    FBound = true;
}

void TKXDialogDesignForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FormResize();
}

void TKXDialogDesignForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

// The page takes the window's bounds; a change marks the report modified.
void TKXDialogDesignForm::FormResize() {
    auto* page = dynamic_cast<TKXDialogPage*>(FDesigner->Page);
    if (!FBound || !page) return;
    const QRect bounds(pos(), size());
    const bool changed = bounds.x() != page->Left || bounds.y() != page->Top ||
                         bounds.width() != page->Width || bounds.height() != page->Height;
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
    if (shift == Qt::ControlModifier && (key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V)) {
        shift = key == Qt::Key_C ? Qt::ControlModifier : Qt::ShiftModifier;
        key = key == Qt::Key_X ? Qt::Key_Delete : Qt::Key_Insert;
    }
    FDesigner->DesignerKeyDown(this, key, shift);
}
