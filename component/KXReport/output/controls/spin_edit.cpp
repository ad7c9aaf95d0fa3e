/*
 * Builds a line edit that holds a number, with a pair of arrows that step it. The text itself is
 * the stored state: Value parses it on each call, and SetValue clamps, formats and writes it back.
 * Arrow buttons, the Up and Down keys and the wheel all meet in UpClick and DownClick, which go
 * through Step. Typed keys are filtered by character only; the limits are applied by SetValue,
 * which focusOutEvent calls for a number outside them.
 */
#include "output/controls/spin_edit.h"

#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_format.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QToolButton>
#include <cmath>

namespace {

constexpr int MaxArrowWidth = 15;
// The edit's border, as the system measured it, counted four times in the minimum height.
constexpr int BorderHeight = 1;

// Auto-repeat keeps stepping while the arrow is held down. Without a focus policy the arrow never
// takes the focus from the edit; the edit's own click handler decides whether to claim it.
QToolButton* NewArrow(QWidget* parent, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

bool IsCutOrPaste(QKeyEvent* event) {
    return event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste);
}

} // namespace

TRxUpDown::TRxUpDown(QWidget* parent)
    : QWidget(parent), FUp(NewArrow(this, Qt::UpArrow)), FDown(NewArrow(this, Qt::DownArrow)) {
    setFixedWidth(std::min(style()->pixelMetric(QStyle::PM_ScrollBarExtent), MaxArrowWidth));
    connect(FUp, &QToolButton::clicked, this, [this] {
        if (OnClick) OnClick(this, btNext);
    });
    connect(FDown, &QToolButton::clicked, this, [this] {
        if (OnClick) OnClick(this, btPrev);
    });
}

void TRxUpDown::resizeEvent(QResizeEvent*) {
    // An odd height gives the spare pixel to the lower arrow: 21 splits into 10 and 11.
    const int upper = height() / 2;
    FUp->setGeometry(0, 0, width(), upper);
    FDown->setGeometry(0, upper, width(), height() - upper);
}

TKXUpDownBox::TKXUpDownBox(QWidget* parent) : QSpinBox(parent) {
    lineEdit()->hide();
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(sizeHint().width());
}

// The arrows' width and the frame around them.
QSize TKXUpDownBox::sizeHint() const {
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    // Asks the style for the real arrow width but allows at least MaxArrowWidth: arrows of 12 with
    // a frame of 2 give 15 + 4 = 19.
    const QRect arrows = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
    return {std::max(arrows.width(), MaxArrowWidth) + 2 * style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth),
            QSpinBox::sizeHint().height()};
}

TKXSpinEdit::TKXSpinEdit(QWidget* parent) : QLineEdit(parent), FButton(new TRxUpDown(this)) {
    setText("0");
    FButton->OnClick = [this](QObject*, TRxUpDown::TUDBtnType kind) {
        // Focus is taken with the mouse reason so that focusInEvent does not select the whole text
        // on an arrow click.
        if ((focusPolicy() & Qt::TabFocus) && isEnabled()) setFocus(Qt::MouseFocusReason);
        if (kind == TRxUpDown::btNext)
            UpClick(this);
        else
            DownClick(this);
    };
    connect(this, &QLineEdit::textChanged, this, &TKXSpinEdit::TextChanged);
    // A font 16 pixels high gives a minimum of 16 + 4 + 1 = 21.
    setMinimumHeight(fontMetrics().height() + 4 * BorderHeight + 1);
    PlaceButton();
}

TKXSpinEdit::~TKXSpinEdit() {
    // Keeps TextChanged from raising OnChange while the control is being torn down.
    FBusy = true;
}

void TKXSpinEdit::SetAlignment(Qt::Alignment value) {
    setAlignment(value);
}

void TKXSpinEdit::SetDecimal(int value) {
    if (value == FDecimal) return;
    // The number is read before the format changes, then written again: 3.50 becomes 3.500 when
    // going from 2 decimals to 3.
    const double current = Value();
    FDecimal = value;
    SetValue(current);
}

void TKXSpinEdit::SetValueType(TKXValueType value) {
    if (value == FValueType) return;
    // Read with the old type: a float text read as an integer would fall back to MinValue.
    const double current = Value();
    FValueType = value;
    if (FValueType == kxvtInteger) {
        FIncrement = std::nearbyint(FIncrement);
        // A fraction such as 0.25 rounds to 0, which would leave the arrows without effect, so the
        // smallest whole step replaces it.
        if (FIncrement == 0) FIncrement = 1;
    }
    SetValue(current);
}

// The result is not clamped: with a maximum of 100, a typed 500 reads as 500 until the focus
// leaves.
double TKXSpinEdit::Value() const {
    const AnsiString value = text().toStdString();
    if (value.empty() || value == "-") return 0;
    if (FValueType == kxvtFloat) {
        double result = 0;
        return TryStrToFloat(value, result) ? result : FMinValue;
    }
    int result = 0;
    return TryStrToInt(value, result) ? result : std::trunc(FMinValue);
}

void TKXSpinEdit::SetValue(double value) {
    const double shown = Clamped(value);
    // The number is clamped before it is rounded for display. Integers use the current rounding
    // mode, by default half to even, so 2.5 shows as 2 and 3.5 as 4.
    if (FValueType == kxvtFloat)
        setText(QString::fromStdString(FloatToStrF(shown, ffFixed, 15, FDecimal)));
    else
        setText(QString::fromStdString(IntToStr(static_cast<int64_t>(std::nearbyint(shown)))));
}

bool TKXSpinEdit::IsValidChar(char key) const {
    const bool valid = [&] {
        // Control characters pass here so that editing keys keep working. Signs pass at any place
        // in the text, so "1-2" can be typed, and Value then falls back to its minimum.
        if (key == '+' || key == '-' || (key >= '0' && key <= '9') || static_cast<unsigned char>(key) < 32)
            return true;
        if (FValueType != kxvtFloat) return false;
        if (key == FormatSettings().DecimalSeparator) return !text().contains(QChar(key));
        return (key == 'E' || key == 'e') && !text().toUpper().contains('E');
    }();
    // A locked editor refuses backspace and everything printable, but still lets the other control
    // characters through.
    if (!FEditorEnabled && (key == '\b' || static_cast<unsigned char>(key) >= 32)) return false;
    return valid;
}

void TKXSpinEdit::UpClick(QObject*) {
    Step(FIncrement, OnTopClick);
}

void TKXSpinEdit::DownClick(QObject*) {
    Step(-FIncrement, OnBottomClick);
}

void TKXSpinEdit::Step(double delta, const TControlNotifyEvent& after) {
    if (isReadOnly()) {
        QApplication::beep();
        return;
    }
    const QString before = text();
    // Silences TextChanged while the text is replaced, so that one step raises OnChange once,
    // below, and not at all when the text stays the same.
    FBusy = true;
    SetValue(Value() + delta);
    FBusy = false;
    if (text().compare(before, Qt::CaseInsensitive) != 0) {
        // setText clears the modified flag, so it is set again before OnChange runs.
        setModified(true);
        FireControlEvent(OnChange, this);
    }
    // Runs even when the limit stopped the step: at a maximum of 100 another UpClick raises
    // OnTopClick but not OnChange.
    FireControlEvent(after, this);
}

double TKXSpinEdit::Clamped(double value) const {
    // Equal limits mean no limits. If the minimum is above the maximum, the maximum serves as both
    // bounds, since std::clamp needs them in order: 10 and 5 turn every value into 5.
    if (FMinValue == FMaxValue) return value;
    return std::clamp(value, std::min(FMinValue, FMaxValue), FMaxValue);
}

bool TKXSpinEdit::InRange(double value) const {
    return Clamped(value) == value;
}

bool TKXSpinEdit::AcceptsText(const QString& typed) const {
    for (const QChar ch : typed)
        if (ch.unicode() > 127 || !IsValidChar(static_cast<char>(ch.unicode()))) return false;
    return true;
}

void TKXSpinEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Up and Down are handled before the text checks and never reach QLineEdit while arrow keys
    // are on.
    if (FArrowKeys && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        key == Qt::Key_Up ? UpClick(this) : DownClick(this);
        event->accept();
        return;
    }
    if (IsCutOrPaste(event) && !CanEdit()) {
        event->accept();
        return;
    }
    // Delete edits the text as much as typing does, so a locked editor refuses it as well.
    const bool erases = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    const bool typesText = !event->text().isEmpty() && event->text().at(0).unicode() >= 32;
    if ((erases && !FEditorEnabled) || (typesText && !AcceptsText(event->text()))) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TKXSpinEdit::focusInEvent(QFocusEvent* event) {
    // QLineEdit may select the text itself on keyboard focus, so it runs first and the AutoSelect
    // rule has the last word. A mouse click keeps the caret where it landed.
    QLineEdit::focusInEvent(event);
    if (!FAutoSelect)
        deselect();
    else if (event->reason() != Qt::MouseFocusReason)
        selectAll();
}

void TKXSpinEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    const double current = Value();
    // Only a number outside the limits is rewritten, so 150 becomes 100 with that maximum, while
    // "007" stays as typed.
    if (!InRange(current)) SetValue(current);
}

void TKXSpinEdit::wheelEvent(QWheelEvent* event) {
    // Without focus the wheel is left to the base class, so scrolling past the edit does not
    // change its number. With focus, each event is one step, however large its delta.
    if (!hasFocus() || event->angleDelta().y() == 0) {
        QLineEdit::wheelEvent(event);
        return;
    }
    event->angleDelta().y() > 0 ? UpClick(this) : DownClick(this);
    event->accept();
}

void TKXSpinEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (!CanEdit())
        for (QAction* action : menu->actions())
            if (action->objectName() == "edit-cut" || action->objectName() == "edit-paste" ||
                action->objectName() == "edit-delete")
                action->setEnabled(false);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TKXSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TKXSpinEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) setMinimumHeight(fontMetrics().height() + 4 * BorderHeight + 1);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) PlaceButton();
}

// Leaves one pixel of border around the arrows and reserves their width in the text margin. At
// width 100 with 15-pixel arrows they start at 84 and the text margin is 17; right-to-left layouts
// mirror this.
void TKXSpinEdit::PlaceButton() {
    const int arrowWidth = FButton->width();
    if (isRightToLeft()) {
        FButton->setGeometry(1, 1, arrowWidth, height() - 2);
        setTextMargins(arrowWidth + 1, 0, 0, 0);
    } else {
        FButton->setGeometry(width() - arrowWidth - 1, 1, arrowWidth, height() - 2);
        setTextMargins(0, 0, arrowWidth + 2, 0);
    }
}

void TKXSpinEdit::TextChanged() {
    if (!FBusy) FireControlEvent(OnChange, this);
}
