#pragma once
// A data band's data source: none, a virtual data set of a record count, or a data set of the
// report's dictionary.
#include "core/export/obj_editor_form.h"

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class TKXView;

class TKXBandEditorForm : public TKXObjEditorForm {
    Q_OBJECT
  public:
    explicit TKXBandEditorForm(QWidget* parent = nullptr);

    // Edits the band's data source; the modal result.
    int ShowEditor(TKXView* view) override;

    QListWidget* SourceList = nullptr;
    QLabel* CountLabel = nullptr;
    QSpinBox* CountEdit = nullptr;
    QPushButton *OkButton = nullptr, *CancelButton = nullptr;
};
