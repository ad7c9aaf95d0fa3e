#include "designer/dialogs/group_editor.h"

TKXGroupEditorForm::TKXGroupEditorForm(QWidget* parent) : QDialog(parent) {}
bool TKXGroupEditorForm::Execute(TKXCustomBandView*) {
    return false;
}
