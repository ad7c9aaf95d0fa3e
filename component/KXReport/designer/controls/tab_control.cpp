/*
 * Passes tab adding and renaming on to QTabBar, with tabs that don't stretch to fill the bar.
 */
#include "designer/controls/tab_control.h"

TKXTabControl::TKXTabControl(QWidget* parent) : QTabBar(parent) {
    setExpanding(false);
    setDrawBase(true);
}

void TKXTabControl::AddTab(const QString& text) {
    addTab(text);
}

void TKXTabControl::SetTabText(int index, const QString& text) {
    setTabText(index, text);
}
