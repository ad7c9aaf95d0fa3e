#include "designer/dialogs/highlight_editor.h"

TKXHilightForm::TKXHilightForm(QWidget* parent) : TKXObjEditorForm(parent) {}
int TKXHilightForm::ShowEditor(TKXView*) {
    return ShowModal();
}
