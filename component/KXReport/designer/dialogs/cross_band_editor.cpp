#include "designer/dialogs/cross_band_editor.h"

TKXVBandEditorForm::TKXVBandEditorForm(QWidget* parent) : TKXObjEditorForm(parent) {}
int TKXVBandEditorForm::ShowEditor(TKXView*) {
    return ShowModal();
}
