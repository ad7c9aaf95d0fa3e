#pragma once
// The group header's condition dialog: the condition with its expression button, the keep and
// new-page options and whether the condition shows in the outline.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TKXCustomBandView;

class TKXGroupEditorForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXGroupEditorForm(QWidget* parent = nullptr);

    // Edits the band modally; true when it was closed with OK and the band was written.
    bool Execute(TKXCustomBandView* band);

    QGroupBox* ConditionBox = nullptr;
    QLineEdit* ConditionEdit = nullptr;
    QToolButton* ExpressionButton = nullptr;
    QGroupBox* OptionsBox = nullptr;
    QCheckBox *KeepFooterBox = nullptr, *KeepTogetherBox = nullptr, *NewPageBox = nullptr,
              *OutlineBox = nullptr;
    QPushButton *OkButton = nullptr, *CancelButton = nullptr;

  private:
    TKXCustomBandView* FBand = nullptr;
};
