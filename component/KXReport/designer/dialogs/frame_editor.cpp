#include "designer/dialogs/frame_editor.h"

TKXFormFrameProp::TKXFormFrameProp(QWidget* parent) : TKXObjEditorForm(parent) {}
int TKXFormFrameProp::ShowEditor(TKXView*) {
    return ShowModal();
}
