#pragma once
// A scroll box that keeps the tab and arrow keys for itself instead of moving the focus, and
// reports every key press before handling it.
#include <QScrollArea>

#include <functional>

class QKeyEvent;

class TKXNewScrollBox : public QScrollArea {
    Q_OBJECT
  public:
    explicit TKXNewScrollBox(QWidget* parent = nullptr);
    std::function<void(QObject* Sender, int& key, Qt::KeyboardModifiers shift)> OnkeyDown;

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }
};
