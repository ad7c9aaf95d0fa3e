#pragma once
// The base of the modal dialogs that edit one aspect of a report object (or of every selected
// object of its kind) in the open designer.
#include <QDialog>

class TKXView;

class TKXObjEditorForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXObjEditorForm(QWidget* parent = nullptr);

    // Edits the object; the modal result (1 OK, 2 Cancel).
    virtual int ShowEditor(TKXView* view);
    // Shows the form modally through the engine's modal-dialog hook; its modal result.
    int ShowModal();
    // Esc and the close box end the form with mrCancel.
    void reject() override;
};
