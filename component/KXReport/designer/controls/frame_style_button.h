#pragma once
// The border toolbar's frame-style button: its drop-down panel offers six line styles, each a
// flat button whose tag is the style number (25 to 30).
#include "output/controls/popup_window.h"

#include <functional>

class QToolButton;

class TKXFrameStyleButton : public TKXPopupWindowButton {
    Q_OBJECT
  public:
    explicit TKXFrameStyleButton(QWidget* parent = nullptr);

    // The number of the style last chosen; 0 before any.
    int Style() const { return FStyle; }
    // The panel's style button with that number; the panel is built on first use.
    QToolButton* StyleButton(int style);
    TKXPopupWindow* GetDropDownPanel() override;
    // Fired with the clicked style button.
    std::function<void(QToolButton* button)> OnStyleClick;

  private:
    void BuildPanel();

    TKXPopupWindow* FPanel = nullptr;
    int FStyle = 0;
};
