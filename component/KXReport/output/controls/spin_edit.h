#pragma once
// The numeric edit with an up/down arrow pair that the print and page setup dialogs and the
// designers use for counts, copies and lengths.
#include "platform/forms/control_events.h"
#include "platform/rtl/ansi_string.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

class QToolButton;

enum TKXValueType { kxvtInteger, kxvtFloat };

// The arrow pair: always vertical, at most 15 pixels wide.
class TRxUpDown : public QWidget {
    Q_OBJECT
  public:
    enum TUDBtnType { btNext, btPrev };
    explicit TRxUpDown(QWidget* parent);

    std::function<void(QObject* Sender, TUDBtnType Button)> OnClick;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QToolButton* FUp;
    QToolButton* FDown;
};

// An up-down beside an edit of its own (the "buddy"): only its arrows show, so that the number
// is shown once, in the edit. Its value stays readable and settable as a spin box's.
class TKXUpDownBox : public QSpinBox {
    Q_OBJECT
  public:
    explicit TKXUpDownBox(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

class TKXSpinEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TKXSpinEdit(QWidget* parent = nullptr);
    ~TKXSpinEdit() override;

    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment value);
    bool ArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool value) { FArrowKeys = value; }
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    int Decimal() const { return FDecimal; }
    void SetDecimal(int value);
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool value) { FEditorEnabled = value; }
    double Increment() const { return FIncrement; }
    void SetIncrement(double value) { FIncrement = value; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double value) { FMaxValue = value; }
    double MinValue() const { return FMinValue; }
    void SetMinValue(double value) { FMinValue = value; }
    TKXValueType ValueType() const { return FValueType; }
    void SetValueType(TKXValueType value);
    // The text read as a number: empty or "-" is 0, a text that is no number MinValue.
    double Value() const;
    // Clamped to MinValue .. MaxValue unless the two are equal, then shown.
    void SetValue(double value);
    int AsInteger() const { return static_cast<int>(Value()); }
    void SetAsInteger(int value) { SetValue(value); }
    TRxUpDown* Button() const { return FButton; }

    virtual bool IsValidChar(char key) const;
    virtual void UpClick(QObject* Sender);
    virtual void DownClick(QObject* Sender);

    TControlNotifyEvent OnTopClick;
    TControlNotifyEvent OnBottomClick;
    TControlNotifyEvent OnChange;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Step(double delta, const TControlNotifyEvent& after);
    double Clamped(double value) const;
    bool InRange(double value) const;
    bool CanEdit() const { return FEditorEnabled && !isReadOnly(); }
    bool AcceptsText(const QString& text) const;
    void PlaceButton();
    void TextChanged();

    TRxUpDown* FButton;
    bool FArrowKeys = true;
    bool FAutoSelect = true;
    int FDecimal = 2;
    bool FEditorEnabled = true;
    double FIncrement = 1;
    double FMaxValue = 2147483647;
    double FMinValue = 0;
    TKXValueType FValueType = kxvtInteger;
    bool FBusy = false;
};
