#include "designer/dialogs/picture_editor.h"

#include "platform/graphics/picture.h"

TKXPictureEditorForm::TKXPictureEditorForm(QWidget* parent)
    : TKXObjEditorForm(parent), FPicture(std::make_unique<TPicture>()) {}
TKXPictureEditorForm::~TKXPictureEditorForm() = default;
int TKXPictureEditorForm::ShowEditor(TKXView*) {
    return ShowModal();
}
int TKXPictureEditorForm::EditPageBackground(TKXCustomPage*) {
    return ShowModal();
}
void TKXPictureEditorForm::SetPicture(const TPicture* picture) {
    FPicture->Assign(picture);
}
void TKXPictureEditorForm::LoadPicture(const AnsiString& fileName) {
    FPicture->LoadFromFile(fileName);
}
bool TKXPictureEditorForm::eventFilter(QObject* watched, QEvent* event) {
    return TKXObjEditorForm::eventFilter(watched, event);
}
void TKXPictureEditorForm::keyPressEvent(QKeyEvent* event) {
    TKXObjEditorForm::keyPressEvent(event);
}
