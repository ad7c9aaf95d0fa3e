/*
 * Edits the condition, font styles, font colour and background of memo highlights. ShowEditor
 * loads the controls from one memo, runs the dialog and after OK writes the values to every
 * selected memo, so their highlights agree in these attributes afterwards. Other properties of
 * each highlight font are left alone. The colour clNone means a transparent background and is
 * translated to and from the two radio buttons.
 */
#include "designer/dialogs/highlight_editor.h"

#include "core/objects/memo_view.h"
#include "designer/dialogs/dialog_parts.h"
#include "output/controls/dialog_support.h"
#include "output/controls/popup_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Changes a single style and leaves the rest of the set as it was.
void SetStyleBit(TFontStyles& styles, TFontStyle style, bool on) {
    if (on)
        styles.Include(style);
    else
        styles.Exclude(style);
}

TKXColorPickerButton* ColorPicker(QWidget* parent, const char* name, TKXColorType type, int y) {
    auto* picker = KXPlaced(new TKXColorPickerButton(parent), 122, y, 110, 25);
    picker->setObjectName(name);
    picker->SetColorType(type);
    picker->setAutoRaise(false);
    return picker;
}

} // namespace

TKXHilightForm::TKXHilightForm(QWidget* parent) : TKXObjEditorForm(parent) {
    KXSetupOptionDialog(*this, "Hilight attributes", 45520, 237, 226);
    auto* conditionBox = KXPlaced(new QGroupBox(KXText(45521), this), 4, 4, 229, 46);
    ConditionEdit = KXPlaced(new QLineEdit(conditionBox), 8, 16, 187, 21);
    ConditionEdit->setObjectName("ConditionEdit");
    ExpressionButton = KXExpressionButton(conditionBox, "ExpressionButton", 45061, 199, 15);
    auto* fontBox = KXPlaced(new QGroupBox(KXText(45522), this), 4, 54, 229, 82);
    const auto check = [fontBox](const char* name, int text, int y) {
        auto* box = KXPlaced(new QCheckBox(KXText(text), fontBox), 8, y, 100, 17);
        box->setObjectName(name);
        return box;
    };
    BoldBox = check("BoldBox", 45524, 16);
    ItalicBox = check("ItalicBox", 45525, 36);
    UnderlineBox = check("UnderlineBox", 45526, 56);
    FontColorButton = ColorPicker(fontBox, "FontColorButton", kxptFont, 48);
    auto* backBox = KXPlaced(new QGroupBox(KXText(45527), this), 4, 140, 229, 64);
    // Both radio buttons share backBox as parent, so Qt makes them exclusive and checking one
    // clears the other.
    TransparentButton = KXPlaced(new QRadioButton(KXText(45529), backBox), 8, 18, 100, 17);
    TransparentButton->setObjectName("TransparentButton");
    TransparentButton->setChecked(true);
    OtherButton = KXPlaced(new QRadioButton(KXText(45530), backBox), 8, 40, 100, 17);
    OtherButton->setObjectName("OtherButton");
    BackColorButton = ColorPicker(backBox, "BackColorButton", kxptHighlight, 32);
    // Set by hand to match the transparent choice, since the connection that enables the picker
    // with OtherButton is made further down and reports only later changes.
    BackColorButton->setEnabled(false);
    KXAddOkCancel(*this, 77, 206, OkButton, CancelButton);
    // The buttons sit below the boxes; the form grows to hold them.
    setFixedSize(237, 238);
    connect(OtherButton, &QRadioButton::toggled, BackColorButton, &QWidget::setEnabled);
    connect(ExpressionButton, &QToolButton::clicked, this, [this] {
        const QString expression = KXAskExpression(FMemo);
        // An empty answer keeps the condition already entered.
        if (!expression.isEmpty()) ConditionEdit->setText(expression);
    });
}

int TKXHilightForm::ShowEditor(TKXView* view) {
    auto* memo = dynamic_cast<TKXCustomMemoView*>(view);
    if (!memo) return mrCancel;
    // The expression button reads FMemo, so it has to be set before the dialog runs.
    FMemo = memo;
    const TKXHighlight& highlight = memo->Highlight();
    FontColorButton->SetCurrentColor(highlight.Font()->Color());
    BackColorButton->SetCurrentColor(highlight.Color);
    const TFontStyles style = highlight.Font()->Style();
    BoldBox->setChecked(style.Contains(fsBold));
    ItalicBox->setChecked(style.Contains(fsItalic));
    UnderlineBox->setChecked(style.Contains(fsUnderline));
    ConditionEdit->setText(KXUnicode(highlight.Condition));
    (highlight.Color == clNone ? TransparentButton : OtherButton)->setChecked(true);
    // The toggled signal comes only when a radio button changes state. Setting the picker here as
    // well keeps it right when the form is used again with the same choice.
    BackColorButton->setEnabled(OtherButton->isChecked());
    const int result = ShowModal();
    if (result != mrOk) return result;
    KXNotifyBeforeChange();
    for (TKXCustomMemoView* selected : KXSelectedOf<TKXCustomMemoView>()) {
        TKXHighlight& target = selected->Highlight();
        target.Condition = KXAnsi(ConditionEdit->text());
        target.Font()->SetColor(FontColorButton->CurrentColor());
        // The transparent choice wins over whatever colour the picker still holds.
        target.Color = TransparentButton->isChecked() ? clNone : BackColorButton->CurrentColor();
        // Starts from the target memo's own styles, not from those of the memo shown, so a style
        // without a check box survives in each memo. The set is a local copy and takes effect only
        // with SetStyle below.
        TFontStyles styles = target.Font()->Style();
        SetStyleBit(styles, fsBold, BoldBox->isChecked());
        SetStyleBit(styles, fsItalic, ItalicBox->isChecked());
        SetStyleBit(styles, fsUnderline, UnderlineBox->isChecked());
        target.Font()->SetStyle(styles);
    }
    KXNotifyAfterChange();
    return result;
}
