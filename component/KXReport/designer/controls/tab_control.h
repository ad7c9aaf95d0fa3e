#pragma once
// The designers' page tabs.
#include <QTabBar>

class TKXTabControl : public QTabBar {
    Q_OBJECT
  public:
    explicit TKXTabControl(QWidget* parent = nullptr);
    // Appends a tab.
    void AddTab(const QString& text);
    void SetTabText(int index, const QString& text);
};
