/*
 * Declares a dialog that collects a search text, two options and a starting point, with public
 * fields that Find fills before showing it and reads afterwards.
 */
#pragma once
// The preview's find dialog.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QPushButton;

class TKXPreviewSearchForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXPreviewSearchForm(QWidget* parent = nullptr);

    QLineEdit* edtSearchTxt;
    QCheckBox* chkCaseSensitive;
    QCheckBox* chkWholewords;
    QRadioButton* rdbFromFirst;
    QRadioButton* rdbFromCursor;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  protected:
    void showEvent(QShowEvent* event) override;
};
