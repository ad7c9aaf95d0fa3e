/*
 * Keeps the place of toolbars and tool windows by writing one settings section per window and
 * reading it back into a Placement. Docked and free positions go under the same keys, so the
 * Docked value decides how the numbers are read. Restoring hides the window, reads its section,
 * then docks it, floats it or leaves it where it is, and sets visibility last. Saving and
 * restoring need the same suffix and unchanged object or class names to meet in the same section.
 */
#include "designer/controls/tool_window.h"

#include "core/base/ui_helpers.h"
#include "output/controls/toolbar_controls.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/settings.h"

#include <QMainWindow>

#include <algorithm>

namespace {

// Whatever is not left, right or top maps to the bottom, including a value that names no single
// side.
Qt::DockWidgetArea DockArea(Qt::ToolBarArea area) {
    switch (area) {
    case Qt::LeftToolBarArea:
        return Qt::LeftDockWidgetArea;
    case Qt::RightToolBarArea:
        return Qt::RightDockWidgetArea;
    case Qt::TopToolBarArea:
        return Qt::TopDockWidgetArea;
    default:
        return Qt::BottomDockWidgetArea;
    }
}

bool Vertical(Qt::DockWidgetArea area) {
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

// The form's dock on the side the tool window is docked at; null while it floats.
TKXDock* DockOf(const TKXResizeableToolWindow& window) {
    if (window.isFloating()) return nullptr;
    const Qt::DockWidgetArea area =
        window.Form()->dockWidgetArea(const_cast<TKXResizeableToolWindow*>(&window));
    for (TKXDock* dock : window.Form()->findChildren<TKXDock*>(Qt::FindDirectChildrenOnly))
        if (DockArea(dock->Position()) == area) return dock;
    return nullptr;
}

int AlongDock(const QWidget& window, Qt::DockWidgetArea area) {
    return Vertical(area) ? window.y() : window.x();
}

// Docks the window on the side at `pos` along it: the side's docked windows are added again in
// the order of their places, which is how the main window orders them.
void DockAt(TKXResizeableToolWindow& window, Qt::DockWidgetArea area, int pos) {
    QMainWindow& form = *window.Form();
    std::vector<std::pair<int, QDockWidget*>> order;
    for (QDockWidget* other : form.findChildren<QDockWidget*>())
        if (other != &window && !other->isFloating() && form.dockWidgetArea(other) == area)
            order.emplace_back(AlongDock(*other, area), other);
    // The window is appended last and the sort is stable, so on a tie it lands behind the one
    // already there: with others at 0 and 200, pos 100 puts it second and pos 200 puts it third.
    order.emplace_back(pos, &window);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    window.setFloating(false);
    for (const auto& [place, dockWidget] : order)
        form.addDockWidget(area, dockWidget, Vertical(area) ? Qt::Vertical : Qt::Horizontal);
}

void WritePlacement(TRegIniFile& settings, const AnsiString& section, const QWidget& window, TKXDock* dock,
                    int dockPos, int dockRow) {
    // Shown unless hidden itself: the window may be closed already when its placement is kept.
    settings.WriteBool(section, "isVisible", !window.isHidden());
    // A docked window stores its place and row, a floating one its own coordinates: place 120 in
    // row 1 is written as XPosition 120, YPosition 1.
    settings.WriteInteger(section, "XPosition", dock ? dockPos : window.x());
    settings.WriteInteger(section, "YPosition", dock ? dockRow : window.y());
    settings.WriteInteger(section, "Width", window.width());
    settings.WriteInteger(section, "Height", window.height());
    settings.WriteString(section, "DockName", dock ? cp936::FromUnicode(dock->objectName()) : AnsiString());
    settings.WriteBool(section, "Docked", dock != nullptr);
}

// What a section holds, with the window's own values as defaults.
struct Placement {
    // Dock is null both for a floating window and for a docked one whose dock was not found, so
    // callers test Dock first and then Docked to tell the two apart.
    int X, Y, Width, Height;
    bool Docked;
    TKXDock* Dock = nullptr;
    bool Visible;
};

Placement ReadPlacement(TRegIniFile& settings, const AnsiString& section, const QWidget& window,
                        QMainWindow* form) {
    Placement placement{};
    placement.X = settings.ReadInteger(section, "XPosition", window.x());
    placement.Y = settings.ReadInteger(section, "YPosition", window.y());
    placement.Width = settings.ReadInteger(section, "Width", window.width());
    placement.Height = settings.ReadInteger(section, "Height", window.height());
    // Docked and isVisible fall back to true, not to the window's state, so a window without a
    // section is not floated, and the hide() callers do beforehand does not leak into the default.
    placement.Docked = settings.ReadBool(section, "Docked", true);
    if (placement.Docked && form)
        placement.Dock =
            TKXDock::FindDock(form, cp936::ToUnicode(settings.ReadString(section, "DockName", "")));
    placement.Visible = settings.ReadBool(section, "isVisible", true);
    return placement;
}

TRegIniFile Settings(std::string_view suffix) {
    return TRegIniFile(KXRegistryRoot() + AnsiString(suffix));
}

} // namespace

TKXResizeableToolWindow::TKXResizeableToolWindow(const QString& title, QMainWindow* form)
    : QDockWidget(title, form), FForm(form) {
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);
}

// The meta object is looked up virtually, so a subclass with Q_OBJECT gets its own section.
// Windows of one class share a section, and renaming the class leaves the saved placement behind.
AnsiString TKXResizeableToolWindow::PlacementName() const {
    return metaObject()->className();
}

void KXSaveToolbarsPlacement(std::string_view suffix, const std::vector<TToolbar97*>& toolbars) {
    TRegIniFile settings = Settings(suffix);
    for (TToolbar97* toolbar : toolbars)
        WritePlacement(settings, "ToolBar\\" + cp936::FromUnicode(toolbar->objectName()), *toolbar,
                       toolbar->CurrentDock(), toolbar->DockPos(), toolbar->DockRow());
}

void KXRestoreToolbarsPlacement(std::string_view suffix, const std::vector<TToolbar97*>& toolbars) {
    TRegIniFile settings = Settings(suffix);
    for (TToolbar97* toolbar : toolbars) {
        toolbar->hide();
        auto* form = qobject_cast<QMainWindow*>(toolbar->parentWidget());
        const Placement placement =
            ReadPlacement(settings, "ToolBar\\" + cp936::FromUnicode(toolbar->objectName()), *toolbar, form);
        // A docked toolbar whose dock is not found matches neither branch and stays where it was.
        // The saved size is applied only to a floating toolbar.
        if (placement.Dock) {
            placement.Dock->DockToolbar(toolbar, placement.X, placement.Y);
        } else if (!placement.Docked) {
            toolbar->Float(QPoint(placement.X, placement.Y));
            toolbar->resize(placement.Width, placement.Height);
        }
        toolbar->setVisible(placement.Visible);
    }
}

void KXSaveToolWindowPlacement(std::string_view suffix, const TKXResizeableToolWindow& window) {
    TKXDock* dock = DockOf(window);
    // Docked on the left at y 150, the window saves 150 as its place and 0 as its row; restoring
    // uses only the place.
    const int pos = dock ? AlongDock(window, DockArea(dock->Position())) : 0;
    TRegIniFile settings = Settings(suffix);
    WritePlacement(settings, "Form\\" + window.PlacementName(), window, dock, pos, 0);
}

void KXRestoreToolWindowPlacement(std::string_view suffix, TKXResizeableToolWindow& window) {
    TRegIniFile settings = Settings(suffix);
    window.hide();
    Placement placement = ReadPlacement(settings, "Form\\" + window.PlacementName(), window, window.Form());
    placement.Width = std::max(placement.Width, 40);
    placement.Height = std::max(placement.Height, 40);
    if (placement.Dock) {
        const Qt::DockWidgetArea area = DockArea(placement.Dock->Position());
        DockAt(window, area, placement.X);
        // Only the size across the side is restored, after docking: a saved 220 x 600 on the left
        // asks for width 220, and the layout settles the length.
        window.Form()->resizeDocks({&window}, {Vertical(area) ? placement.Width : placement.Height},
                                   Vertical(area) ? Qt::Horizontal : Qt::Vertical);
    } else if (!placement.Docked) {
        window.setFloating(true);
        window.move(placement.X, placement.Y);
        window.resize(placement.Width, placement.Height);
    }
    window.setVisible(placement.Visible);
}
