/*
 * Runs an object editor as a plain modal dialog; unless a derived form overrides ShowEditor, the
 * view is ignored.
 */
#include "core/export/obj_editor_form.h"

#include "platform/forms/modal_dialogs.h"

TKXObjEditorForm::TKXObjEditorForm(QWidget* parent) : QDialog(parent) {}

int TKXObjEditorForm::ShowEditor(TKXView*) {
    return ShowModal();
}

int TKXObjEditorForm::ShowModal() {
    return ShowModalDialog(*this);
}

void TKXObjEditorForm::reject() {
    done(mrCancel);
}
