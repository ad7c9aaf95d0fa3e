#include "designer/dialogs/report_property.h"

#include "designer/dialogs/dialog_parts.h"
#include "output/controls/dialog_support.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TKXReportProperty::TKXReportProperty(QWidget* parent) : QDialog(parent) {
    KXSetupOptionDialog(*this, "Report Info", 45820, 353, 212);
    const int labels[4] = {45372, 45816, 45817, 45818};
    QLineEdit** edits[4] = {&TitleEdit, &AuthorEdit, &CompanyEdit, &CopyRightEdit};
    const char* names[4] = {"TitleEdit", "AuthorEdit", "CompanyEdit", "CopyRightEdit"};
    for (int i = 0; i < 4; ++i) {
        KXMakeLabel(this, labels[i], 8, 12 + 26 * i);
        *edits[i] = KXPlaced(new QLineEdit(this), 72, 8 + 26 * i, 273, 21);
        (*edits[i])->setObjectName(names[i]);
    }
    KXMakeLabel(this, 45819, 8, 112);
    CommentMemo = KXPlaced(new QPlainTextEdit(this), 72, 112, 273, 62);
    CommentMemo->setObjectName("CommentMemo");
    KXAddOkCancel(*this, 190, 182, OkButton, CancelButton);
}

void TKXReportProperty::SetInfo(const TKXReportInfo& info) {
    TitleEdit->setText(KXUnicode(info.Title));
    AuthorEdit->setText(KXUnicode(info.Author));
    CompanyEdit->setText(KXUnicode(info.Company));
    CopyRightEdit->setText(KXUnicode(info.CopyRight));
    CommentMemo->setPlainText(KXUnicode(info.Comment).replace("\r\n", "\n"));
}

TKXReportInfo TKXReportProperty::Info() const {
    TKXReportInfo info;
    info.Title = KXAnsi(TitleEdit->text());
    info.Author = KXAnsi(AuthorEdit->text());
    info.Company = KXAnsi(CompanyEdit->text());
    info.CopyRight = KXAnsi(CopyRightEdit->text());
    // Lines end in CR LF, as the memo's text gives them.
    info.Comment = KXAnsi(CommentMemo->toPlainText().replace("\n", "\r\n"));
    return info;
}

int TKXReportProperty::ShowModal() {
    return ShowModalDialog(*this);
}

bool TKXReportProperty::Execute(TKXReportInfo& info) {
    SetInfo(info);
    if (ShowModal() != mrOk) return false;
    info = Info();
    return true;
}
