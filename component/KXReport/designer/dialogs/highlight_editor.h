#pragma once
// The conditional highlight of memos: the condition, the font styles and colour, and the
// background colour used while the condition holds.
#include "core/export/obj_editor_form.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TKXColorPickerButton;
class TKXView;

class TKXHilightForm : public TKXObjEditorForm {
    Q_OBJECT
  public:
    explicit TKXHilightForm(QWidget* parent = nullptr);

    // Starts from the memo's highlight; OK writes every selected memo. The modal result.
    int ShowEditor(TKXView* view) override;

    QLineEdit* ConditionEdit = nullptr;
    QToolButton* ExpressionButton = nullptr;
    QCheckBox *BoldBox = nullptr, *ItalicBox = nullptr, *UnderlineBox = nullptr;
    TKXColorPickerButton* FontColorButton = nullptr;
    QRadioButton *TransparentButton = nullptr, *OtherButton = nullptr;
    TKXColorPickerButton* BackColorButton = nullptr;
    QPushButton *OkButton = nullptr, *CancelButton = nullptr;

  private:
    TKXView* FMemo = nullptr;
};
