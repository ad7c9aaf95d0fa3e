/*
 * Carries the designer's settings from the window and a few global switches into the options
 * dialog and back. KXDesignerOptions fills the dialog through FillOptions, shows it, and calls
 * ApplyOptions only for mrOk, so a cancelled dialog changes nothing. Both helpers pair the same
 * controls with the same values, so a new option or another grid size has to be added to both.
 * Nothing is written to the stored settings here.
 */
#include "designer/band/designer_options.h"

#include "core/base/application.h"
#include "designer/band/designer_window.h"
#include "designer/dialogs/about_form.h"
#include "designer/dialogs/des_options_form.h"
#include "output/controls/designer_ruler.h"
#include "platform/forms/modal_dialogs.h"

#include <QCheckBox>
#include <QRadioButton>

#include <algorithm>

namespace {

constexpr int GridSizes[] = {4, 8, 18};

} // namespace

namespace {

void FillOptions(TKXDesOptionsForm& dialog, const TKXDesignerForm& form) {
    dialog.CB1->setChecked(form.ShowGrid);
    dialog.CB2->setChecked(form.GridAlign);
    QRadioButton* sizes[] = {dialog.RB1, dialog.RB2, dialog.RB3};
    for (int i = 0; i < 3; ++i)
        if (form.GridSize == GridSizes[i]) sizes[i]->setChecked(true);
    QRadioButton* units[] = {dialog.RB6, dialog.RB7, dialog.RB8, dialog.RB9};
    // The clamp keeps the index inside the four buttons. Their order must follow the enum values,
    // and ApplyOptions maps the same buttons back.
    units[std::clamp(int(KXDesignerUnits), 0, 3)]->setChecked(true);
    dialog.CB5->setChecked(form.ShowBandTitles);
    dialog.CB7->setChecked(KXLocalizedPropertyNames);
    dialog.chkShowDropDownField->setChecked(KXShowDropDownField);
    dialog.chkAutoOpenLastFile->setChecked(form.AutoOpenLastFile);
    dialog.chkAutoChangeBandPos->setChecked(form.AutoChangeBandPos);
    dialog.WorkSpaceColor = form.WorkSpaceColor;
    dialog.InspColor = form.InspFormColor;
    dialog.ShowColors();
}

void ApplyOptions(const TKXDesOptionsForm& dialog, TKXDesignerForm& form) {
    form.SetShowGrid(dialog.CB1->isChecked());
    form.SetGridAlign(dialog.CB2->isChecked());
    form.SetGridSize(dialog.RB1->isChecked() ? 4 : dialog.RB2->isChecked() ? 8 : 18);
    KXDesignerUnits = dialog.RB6->isChecked()   ? kxutScreenPixels
                      : dialog.RB7->isChecked() ? kxutInches
                      : dialog.RB8->isChecked() ? kxutMillimeters
                                                : kxutMMThousandths;
    // Compared before the next line overwrites the old value; the result decides below whether
    // CurPage is reset.
    const bool bandTitlesChanged = form.ShowBandTitles != dialog.CB5->isChecked();
    form.ShowBandTitles = dialog.CB5->isChecked();
    KXLocalizedPropertyNames = dialog.CB7->isChecked();
    KXShowDropDownField = dialog.chkShowDropDownField->isChecked();
    form.AutoOpenLastFile = dialog.chkAutoOpenLastFile->isChecked();
    // Held at false whatever the checkbox says, just as when the settings are read and written.
    form.AutoChangeBandPos = false;
    form.WorkSpaceColor = dialog.WorkSpaceColor;
    form.InspFormColor = dialog.InspColor;
    for (TKXDesignerRuler* ruler : {form.HorizontalRuler, form.VerticalRuler})
        ruler->SetUnits(KXDesignerUnits);
    // The page number is copied first because CurPage may be set to -1 below, which would lose it.
    // A negative number means there is no page to show again.
    const int page = form.CurPage;
    if (bandTitlesChanged) form.CurPage = -1;
    if (page >= 0) form.SetCurPage(page);
}

} // namespace

void KXDesignerOptions(TKXDesignerForm& form) {
    TKXDesOptionsForm dialog(&form);
    FillOptions(dialog, form);
    if (ShowModalDialog(dialog) != mrOk) return;
    ApplyOptions(dialog, form);
}

void KXShowDesignerAbout() {
    TKXFormAbout about;
    ShowModalDialog(about);
}
