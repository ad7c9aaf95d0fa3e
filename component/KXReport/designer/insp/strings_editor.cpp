/*
 * Edits a string list as plain text, one memo line per string. Execute converts the strings from
 * code page 936 for the memo, shows the dialog modally, and converts the text back only when the
 * OK button has set mrOk. A change of the text refreshes the line count.
 */
#include "designer/insp/strings_editor.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"
#include "core/base/resource_manager.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

// The child widgets belong to their Qt parents, so nothing here is deleted by hand.
TELStringsEditorDlg::TELStringsEditorDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("StrEditDlg");
    setFixedSize(431, 279);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(8, 8, 413, 229);
    LineCount = new QLabel(frame);
    LineCount->setGeometry(4, 4, 169, 17);
    Memo = new QPlainTextEdit(frame);
    Memo->setGeometry(8, 23, 397, 197);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    OKButton = new QPushButton(this);
    OKButton->setGeometry(265, 248, 75, 25);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(this);
    CancelButton->setGeometry(345, 248, 75, 25);
    connect(OKButton, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrCancel); });
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] { UpdateCount(); });
}

bool TELStringsEditorDlg::Execute(TStrings& lines) {
    QStringList text;
    for (int i = 0; i < lines.Count(); ++i)
        text << cp936::ToUnicode(lines.Strings(i));
    Memo->setPlainText(text.join('\n'));
    setWindowTitle(cp936::ToUnicode(KXLoadText(48376)));
    OKButton->setText(cp936::ToUnicode(KXLoadText(48382)));
    CancelButton->setText(cp936::ToUnicode(KXLoadText(47001)));
    UpdateCount();
    // The list is not touched before this point, so Cancel leaves it as it was.
    if (ShowModalDialog(*this) != mrOk) return false;
    lines.Clear();
    // Splitting empty text would still give one empty string, so an empty memo is kept apart to
    // mean no strings.
    if (!Memo->toPlainText().isEmpty())
        for (const QString& line : Memo->toPlainText().split('\n'))
            lines.Add(cp936::FromUnicode(line));
    return true;
}

void TELStringsEditorDlg::UpdateCount() {
    // A Qt text document has one block even when empty; counting that as 0 agrees with what
    // Execute stores.
    const int count = Memo->toPlainText().isEmpty() ? 0 : Memo->blockCount();
    LineCount->setText(cp936::ToUnicode(Format(KXLoadText(48378), {count})));
}
