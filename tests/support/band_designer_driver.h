#pragma once
// Opens the band designer window as the report's entry points do, without a modal run, or
// drives it inside its modal run: the action runs once the window shows;
// a window still open afterwards is closed without saving. The watch ends with the returned
// timer, which the caller keeps until the run is over.
#include "core/report/report.h"
#include "designer/band/designer_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// The window shown on `report` at 1200 x 900, the report marked as being designed.
inline std::unique_ptr<TKXDesignerForm> OpenBandDesignerWindow(TKXReport& report, bool editPrepared = false) {
    auto form = std::make_unique<TKXDesignerForm>();
    form->Report = &report;
    form->EditPreparedMode = form->ShowModifyPreparedToolbar = editPrepared;
    report.OpenDesigner = form.get();
    report.Designing = true;
    KXCurrentDesigner = form.get();
    form->setWindowState(Qt::WindowNoState);
    form->resize(1200, 900);
    form->show();
    return form;
}

inline void CloseBandDesignerWindow(TKXReport& report, std::unique_ptr<TKXDesignerForm>& form) {
    KXCurrentDesigner = nullptr;
    report.OpenDesigner = nullptr;
    form.reset();
}

// With `ready`, the action waits until it holds (or, when it never does, three seconds after the
// window shows): a notice the window shows as it opens is answered first.
[[nodiscard]] inline std::unique_ptr<QTimer>
WhenBandDesignerShows(std::function<void(TKXDesignerForm&)> act, const bool* ready = nullptr) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    auto shown = std::make_shared<QElapsedTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [timer = timer.get(), act, ready, shown] {
        auto* form = dynamic_cast<TKXDesignerForm*>(KXCurrentDesigner);
        if (!form || !form->isVisible()) return;
        if (!shown->isValid()) shown->start();
        if (ready && !*ready && shown->elapsed() < 3000) return;
        timer->stop();
        act(*form);
        if (!form->isVisible()) return;
        form->SetModified(false);
        form->close();
    });
    timer->start();
    return timer;
}

// Opens a menu of the window's menu bar, then each submenu on the way, with the mouse; the last
// one, or null when one of them does not open.
inline QMenu* OpenBandDesignerMenu(TKXDesignerForm& form, std::vector<const char*> menus) {
    auto* bar = form.findChild<QMenuBar*>();
    QWidget* from = bar;
    QMenu* menu = nullptr;
    for (const char* name : menus) {
        menu = form.findChild<QMenu*>(name);
        if (!menu || !from) return nullptr;
        const QRect at = from == bar ? bar->actionGeometry(menu->menuAction())
                                     : static_cast<QMenu*>(from)->actionGeometry(menu->menuAction());
        QTest::mouseMove(from, at.center());
        QTest::mouseClick(from, Qt::LeftButton, {}, at.center());
        if (!QTest::qWaitForWindowExposed(menu)) return nullptr;
        from = menu;
    }
    return menu;
}

inline void ClickMenuItem(QMenu& menu, QAction* item) {
    const QPoint at = menu.actionGeometry(item).center();
    QTest::mouseMove(&menu, at);
    QTest::mouseClick(&menu, Qt::LeftButton, {}, at);
    QApplication::processEvents();
}
