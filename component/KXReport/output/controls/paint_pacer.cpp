#include "output/controls/paint_pacer.h"

#include <QWidget>

TKXPaintPacer::TKXPaintPacer(QWidget& widget, int interval) : FWidget(widget), FInterval(interval) {
    FTimer.setSingleShot(true);
    QObject::connect(&FTimer, &QTimer::timeout, &widget, [this] { PaintHeldBack(); });
}

bool TKXPaintPacer::BeforeChange() {
    if (!FLetThrough.isValid() || FLetThrough.elapsed() >= FInterval) {
        LetThrough();
        return true;
    }
    if (FWidget.updatesEnabled()) {
        FWidget.setUpdatesEnabled(false);
        FTimer.start(int(FInterval - FLetThrough.elapsed()));
    }
    return false;
}

void TKXPaintPacer::LetThrough() {
    FTimer.stop();
    FLetThrough.start();
    if (OnLetThrough) OnLetThrough();
    if (!FWidget.updatesEnabled()) FWidget.setUpdatesEnabled(true);
}

// Painted at once: the timer fires while events are handled, and the next change, within the
// interval, holds painting back again before they are handled once more.
void TKXPaintPacer::PaintHeldBack() {
    LetThrough();
    FWidget.repaint();
}
