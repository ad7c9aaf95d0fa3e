#pragma once
// The string-list editor dialog of the string-list property editor: a plain text memo with a
// line count above it.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TStrings;

class TELStringsEditorDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TELStringsEditorDlg(QWidget* parent = nullptr);

    QLabel* LineCount;
    QPlainTextEdit* Memo;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // Shows `lines` and, on OK, replaces them with the edited lines; true for OK.
    bool Execute(TStrings& lines);

  private:
    void UpdateCount();
};
