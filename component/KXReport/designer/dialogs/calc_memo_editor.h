#pragma once
// The aggregate options of calculated memos: the kind, the band counted, the resetting group,
// the filter and the expressions of a user-defined aggregate.
#include "core/export/obj_editor_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class TKXCalcMemoView;
class TKXView;

class TKXCalcMemoEditorForm : public TKXObjEditorForm {
    Q_OBJECT
  public:
    explicit TKXCalcMemoEditorForm(QWidget* parent = nullptr);

    // Starts from the calculated memo's options; OK writes every selected calculated memo.
    int ShowEditor(TKXView* view) override;

    QGroupBox* TypeGroup = nullptr;
    QRadioButton* TypeButtons[6] = {};
    QListWidget* BandList = nullptr;
    QComboBox* ResetGroupBox = nullptr;
    QLineEdit* FilterEdit = nullptr;
    QToolButton* FilterButton = nullptr;
    QCheckBox *ResetAfterPrintBox = nullptr, *CalcNoVisibleBox = nullptr;
    QGroupBox* UserBox = nullptr;
    QLineEdit *InitialEdit = nullptr, *AggregateEdit = nullptr;
    QToolButton *InitialButton = nullptr, *AggregateButton = nullptr;
    QPushButton *OkButton = nullptr, *CancelButton = nullptr;

  private:
    TKXView* FMemo = nullptr;

    void FillLists();
    void Write(TKXCalcMemoView& memo) const;
};
