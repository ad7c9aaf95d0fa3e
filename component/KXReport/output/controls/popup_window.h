#pragma once
// The borderless drop-down window, the toolbar button that drops it, and the colour picker
// built on both.
#include "output/controls/toolbar_controls.h"
#include "platform/forms/control_events.h"
#include "platform/graphics/types.h"
#include "platform/rtl/ansi_string.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <vector>

class QButtonGroup;
class TKXPopupWindowButton;

// A pop-up window with a dialog frame and no caption. Its contents go on Client(), whose
// coordinates start inside the frame.
class TKXPopupWindow : public QWidget {
    Q_OBJECT
  public:
    explicit TKXPopupWindow(QWidget* parent = nullptr);

    QWidget* Client() const { return FClient; }
    // Sizes the window so that its client area has this size.
    void SetClientSize(int width, int height);

    // Shows the window under the button (above it, or aligned to its right edge, where the
    // screen ends), unless it is showing already.
    void Popup(TKXPopupWindowButton* button);
    void ClosePopup(QObject* Sender = nullptr);
    TKXPopupWindowButton* Button() const { return FButton; }

    TControlNotifyEvent OnPopup;
    TControlNotifyEvent OnClose;

  protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* FClient;
    QPointer<TKXPopupWindowButton> FButton;
    QPointer<QWidget> FActiveForm;
    QPointer<QWidget> FFocusedWindow;
};

class TKXPopupWindowButton : public TKXToolbarButton {
    Q_OBJECT
  public:
    explicit TKXPopupWindowButton(QWidget* parent = nullptr);

    virtual TKXPopupWindow* GetDropDownPanel() { return FDropDownPanel; }
    void SetDropDownPanel(TKXPopupWindow* panel);
    bool Dropped() const { return FDropped; }
    // Drops the panel when there is one; otherwise an ordinary click.
    void Click();

  protected:
    virtual void DropDown();
    void ResetButton();
    // A press on the drop-down arrow drops the panel at once; the rest of the button clicks.
    void mousePressEvent(QMouseEvent* event) override;

  private:
    bool OnArrow(const QPoint& position) const;

    TKXPopupWindow* FDropDownPanel = nullptr;
    bool FDropped = false;
};

// A flat speed button that paints a colour swatch over its face.
class TKXColorSpeedButton : public QToolButton {
    Q_OBJECT
  public:
    explicit TKXColorSpeedButton(QWidget* parent = nullptr);
    TColor CurColor() const { return FCurColor; }
    void SetCurColor(TColor value);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TColor FCurColor = clBlack;
};

enum TKXColorType { kxptFont, kxptLine, kxptFill, kxptHighlight, kxptCustom };

class TKXColorPickerButton : public TKXPopupWindowButton {
    Q_OBJECT
  public:
    // The palette colours in button order, eight to a row.
    static const std::array<TColor, 40> PaletteColors;

    explicit TKXColorPickerButton(QWidget* parent = nullptr);

    TColor CurrentColor() const { return FCurrentColor; }
    void SetCurrentColor(TColor value);
    TKXColorType ColorType() const { return FColorType; }
    void SetColorType(TKXColorType value);
    const AnsiString& AutoCaption() const { return FAutoCaption; }
    void SetAutoCaption(const AnsiString& value) { FAutoCaption = value; }
    TColor AutoColor() const { return FAutoColor; }
    // The custom colours offered by the colour dialog, and those it leaves there.
    std::vector<TColor> CustomColors;

    // Palette geometry in pixels.
    int TopMargin = 2, BottomMargin = 4, HoriMargin = 7, DragBarHeight = 0, DragBarSpace = 0;
    int ColorSpace = 0, ColorSpaceTop = 4, ColorSpaceBottom = 4, ColorSize = 18, ButtonHeight = 22;

    TControlNotifyEvent OnColorChange;

    // The palette's buttons (built on the first drop-down): tags 0-39 the colours, 41 the
    // automatic button, 42 the one that opens the colour dialog.
    TKXPopupWindow* Palette() const { return FPalette; }
    QAbstractButton* PaletteButton(int tag) const;
    // The palette is built on the first drop-down.
    TKXPopupWindow* GetDropDownPanel() override;

  protected:
    void DropDown() override;

  private:
    void BuildPalette();
    void MarkCurrent();
    void ColorClicked(TColor color);
    void OtherClicked();
    void UpdateGlyph();

    TColor FCurrentColor = clDefault;
    TColor FAutoColor = clDefault;
    TKXColorType FColorType = kxptFill;
    AnsiString FAutoCaption;
    TKXPopupWindow* FPalette = nullptr;
    TKXColorSpeedButton* FAutoButton = nullptr;
    std::array<TKXColorSpeedButton*, 40> FColorButtons{};
    QToolButton* FOtherButton = nullptr;
};
