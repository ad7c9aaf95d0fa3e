#pragma once
// Drives the band designer window inside its modal run: the action runs once the window shows;
// a window still open afterwards is closed without saving. The watch ends with the returned
// timer, which the caller keeps until the run is over.
#include "designer/band/designer_window.h"

#include <QTimer>

#include <functional>
#include <memory>

[[nodiscard]] inline std::unique_ptr<QTimer>
WhenBandDesignerShows(std::function<void(TKXDesignerForm&)> act) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QObject::connect(timer.get(), &QTimer::timeout, [timer = timer.get(), act] {
        auto* form = dynamic_cast<TKXDesignerForm*>(KXCurrentDesigner);
        if (!form || !form->isVisible()) return;
        timer->stop();
        act(*form);
        if (!form->isVisible()) return;
        form->SetModified(false);
        form->close();
    });
    timer->start();
    return timer;
}
