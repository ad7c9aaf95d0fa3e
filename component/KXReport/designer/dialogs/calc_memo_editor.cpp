#include "designer/dialogs/calc_memo_editor.h"

TKXCalcMemoEditorForm::TKXCalcMemoEditorForm(QWidget* parent) : TKXObjEditorForm(parent) {}
int TKXCalcMemoEditorForm::ShowEditor(TKXView*) {
    return ShowModal();
}
