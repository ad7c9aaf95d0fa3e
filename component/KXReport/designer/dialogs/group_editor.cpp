/*
 * Edits a group band's print condition, its keep and new-page flags and its outline text. Execute
 * loads the controls from the band, runs the dialog and writes everything back after OK; on any
 * other result the band stays as it was. The expression button works for the band that Execute
 * remembered in FBand.
 */
#include "designer/dialogs/group_editor.h"

#include "core/pages/band_view.h"
#include "designer/dialogs/dialog_parts.h"
#include "output/controls/dialog_support.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TKXGroupEditorForm::TKXGroupEditorForm(QWidget* parent) : QDialog(parent) {
    KXSetupOptionDialog(*this, "Condition", 45491, 384, 157);
    ConditionBox = KXPlaced(new QGroupBox(KXText(45491), this), 8, 4, 368, 50);
    ConditionEdit = KXPlaced(new QLineEdit(ConditionBox), 8, 16, 326, 21);
    ConditionEdit->setObjectName("ConditionEdit");
    ExpressionButton = KXExpressionButton(ConditionBox, "ExpressionButton", 45492, 338, 15);
    OptionsBox = KXPlaced(new QGroupBox(KXText(45873), this), 8, 58, 368, 62);
    const auto box = [this](const char* name, int text, int x, int y) {
        auto* check = KXPlaced(new QCheckBox(KXText(text), OptionsBox), x, y, 176, 17);
        check->setObjectName(name);
        return check;
    };
    KeepFooterBox = box("KeepFooterBox", 45884, 8, 16);
    KeepTogetherBox = box("KeepTogetherBox", 45883, 8, 38);
    NewPageBox = box("NewPageBox", 47194, 188, 16);
    OutlineBox = box("OutlineBox", 45493, 188, 38);
    KXAddOkCancel(*this, 221, 126, OkButton, CancelButton);
    connect(ExpressionButton, &QToolButton::clicked, this, [this] {
        const QString expression = KXAskExpression(FBand);
        // An empty answer leaves the condition that is already in the edit.
        if (!expression.isEmpty()) ConditionEdit->setText(expression);
    });
}

// The band must not be null, as its values are read straight away. The form keeps only a pointer
// to it and does not own it.
bool TKXGroupEditorForm::Execute(TKXCustomBandView* band) {
    FBand = band;
    ConditionEdit->setText(KXUnicode(band->PrintCondition()));
    KeepFooterBox->setChecked(band->GetFlag3(kxfl3KeepFooter));
    KeepTogetherBox->setChecked(band->GetFlag3(kxfl3KeepTogether));
    NewPageBox->setChecked(band->GetBandFlag(kxflNewPageAfter));
    // Any outline text ticks the box, whether or not it equals the condition.
    OutlineBox->setChecked(!band->OutlineText().empty());
    ConditionEdit->selectAll();
    ConditionEdit->setFocus();
    if (ShowModalDialog(*this) != mrOk) return false;
    KXNotifyBeforeChange();
    band->SetPrintCondition(KXAnsi(ConditionEdit->text()));
    band->SetFlag3(kxfl3KeepFooter, KeepFooterBox->isChecked());
    band->SetFlag3(kxfl3KeepTogether, KeepTogetherBox->isChecked());
    band->SetBandFlag(kxflNewPageAfter, NewPageBox->isChecked());
    // The outline shows the condition itself: a ticked box stores the new condition text in place
    // of any earlier outline text, and a cleared box empties it.
    band->SetOutlineText(OutlineBox->isChecked() ? KXAnsi(ConditionEdit->text()) : AnsiString());
    return true;
}
