#pragma once
// The designers' tool windows and the one rule by which every designer window keeps the
// placement of its toolbars and tool windows in the settings: below the engine's settings
// root plus the caller's suffix ("\KXReport", "\GridReport"), one section per toolbar
// ("ToolBar\" + its name) or tool window ("Form\" + its class name) with isVisible, XPosition,
// YPosition, Width, Height, DockName and Docked. Docks are the window's TKXDock objects, found
// by name; a docked window's position is its place along the dock and its row.
#include "platform/rtl/ansi_string.h"

#include <QDockWidget>

#include <vector>

class QMainWindow;
class TToolbar97;

// A tool window that docks on the designer's sides and floats; it is never smaller than its
// minimum client size, and docked it resizes by the edge that faces the work area.
class TKXResizeableToolWindow : public QDockWidget {
    Q_OBJECT
  public:
    TKXResizeableToolWindow(const QString& title, QMainWindow* form);

    int MinClientWidth = 40;
    int MinClientHeight = 40;
    QMainWindow* Form() const { return FForm; }
    // The window's class name, which names its settings section.
    virtual AnsiString PlacementName() const;

  private:
    QMainWindow* FForm;
};

void KXSaveToolbarsPlacement(std::string_view suffix, const std::vector<TToolbar97*>& toolbars);
void KXRestoreToolbarsPlacement(std::string_view suffix, const std::vector<TToolbar97*>& toolbars);
void KXSaveToolWindowPlacement(std::string_view suffix, const TKXResizeableToolWindow& window);
void KXRestoreToolWindowPlacement(std::string_view suffix, TKXResizeableToolWindow& window);
