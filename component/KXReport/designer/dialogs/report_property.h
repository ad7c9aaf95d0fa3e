#pragma once
// The report's descriptive information: title, author, company, copyright and comment.
#include "core/base/report_info.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TKXReportProperty : public QDialog {
    Q_OBJECT
  public:
    explicit TKXReportProperty(QWidget* parent = nullptr);

    // Fills the edits from the record.
    void SetInfo(const TKXReportInfo& info);
    // The edits' values (the comment with its line breaks).
    TKXReportInfo Info() const;
    // Shows the form modally; the modal result.
    int ShowModal();
    // Copies the record in, shows the form, and on OK copies the values back; true for OK.
    bool Execute(TKXReportInfo& info);

    QLineEdit *TitleEdit = nullptr, *AuthorEdit = nullptr, *CompanyEdit = nullptr, *CopyRightEdit = nullptr;
    QPlainTextEdit* CommentMemo = nullptr;
    QPushButton *OkButton = nullptr, *CancelButton = nullptr;
};
