#include "designer/controls/scroll_box.h"

#include <QKeyEvent>

TKXNewScrollBox::TKXNewScrollBox(QWidget* parent) : QScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

// Tab and Backtab would move the focus before the key handler saw them.
bool TKXNewScrollBox::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QScrollArea::event(event);
}

void TKXNewScrollBox::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    if (OnkeyDown) OnkeyDown(this, key, event->modifiers());
    if (key == 0) return;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        event->accept(); // kept here: never scrolls the box or moves the focus
        return;
    default:
        QScrollArea::keyPressEvent(event);
    }
}
