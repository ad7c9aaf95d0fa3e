#pragma once
// The cross data sources of the bands of the current page: for each header, footer, data and
// group band the data set (or record count) of the cross bands printed beside it.
#include "core/export/obj_editor_form.h"

#include <QString>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TKXCustomBandView;
class TKXView;

class TKXVBandEditorForm : public TKXObjEditorForm {
    Q_OBJECT
  public:
    explicit TKXVBandEditorForm(QWidget* parent = nullptr);

    // Edits the cross data sources of the current page's bands; the modal result.
    int ShowEditor(TKXView* view) override;

    QListWidget* BandList = nullptr;
    QListWidget* SourceList = nullptr;
    QLabel* CountLabel = nullptr;
    QLineEdit* CountEdit = nullptr;
    QPushButton *OkButton = nullptr, *CancelButton = nullptr;

  private:
    // A listed band: its cross data-set name as stored, the row that showed it, and the name
    // kept for it now.
    struct BandChoice {
        TKXCustomBandView* Band;
        QString Stored;
        int StoredRow;
        QString Name;
    };
    std::vector<BandChoice> FBands;
    bool FShowing = false;

    void ShowBand(int row);
    void StoreChoice();
};
