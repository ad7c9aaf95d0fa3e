#include "designer/dialogs/band_editor.h"

TKXBandEditorForm::TKXBandEditorForm(QWidget* parent) : TKXObjEditorForm(parent) {}
int TKXBandEditorForm::ShowEditor(TKXView*) {
    return ShowModal();
}
