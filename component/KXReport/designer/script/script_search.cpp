/*
 * Finds text by byte offset and builds the find and replace dialogs. The dialogs do no searching
 * themselves: button clicks and showing are passed on through the callbacks OnFind, OnReplace,
 * OnReplaceAll and OnShow, and the owner reads the input back through FindText, ReplaceText and
 * MatchCase. Text crosses from Qt's Unicode to code page 936 bytes in these accessors, so it fits
 * the byte strings KXFindInText works on.
 */
#include "designer/script/script_search.h"

#include "core/base/resource_manager.h"
#include "output/controls/dialog_support.h"
#include "platform/rtl/codepage.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The search does not wrap; a caller wanting that starts again from 0. A `from` equal to the
// text's size is accepted and gives -1. For example, "END" in "begin end" from 0 without
// `matchCase` gives 6. The offset comes from the upper-cased copy, so it relies on AnsiUpperCase
// keeping the byte length.
int KXFindInText(std::string_view text, std::string_view find, int from, bool matchCase) {
    if (find.empty() || from < 0 || size_t(from) > text.size()) return -1;
    const AnsiString haystack = matchCase ? AnsiString(text) : AnsiUpperCase(text);
    const AnsiString needle = matchCase ? AnsiString(find) : AnsiUpperCase(find);
    const size_t at = haystack.find(needle, size_t(from));
    return at == AnsiString::npos ? -1 : int(at);
}

TKXScriptSearchDialog::TKXScriptSearchDialog(QWidget* parent, bool withReplace) : QDialog(parent) {
    setObjectName(withReplace ? "ReplaceDialog" : "FindDialog");
    setWindowTitle(KXText(withReplace ? 45828 : 45254));
    setModal(false);
    SetDialogFont(*this, [](int number) { return KXLoadText(number); });
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName("FindEdit");
    form->addRow(KXText(45821), FindEdit);
    if (withReplace) {
        ReplaceEdit = new QLineEdit(this);
        ReplaceEdit->setObjectName("ReplaceEdit");
        form->addRow(KXText(45822), ReplaceEdit);
    }
    layout->addLayout(form);
    MatchCaseBox = new QCheckBox(KXText(45824), this);
    MatchCaseBox->setObjectName("MatchCase");
    layout->addWidget(MatchCaseBox);
    auto* buttons = new QDialogButtonBox(this);
    FindButton = buttons->addButton(KXText(45257), QDialogButtonBox::ActionRole);
    FindButton->setObjectName("FindNext");
    FindButton->setDefault(true);
    // The callback is looked up at click time, so the owner may bind it after construction; an
    // unbound one makes the click do nothing.
    connect(FindButton, &QPushButton::clicked, this, KXGuarded([this] {
                if (OnFind) OnFind();
            }));
    if (withReplace) {
        ReplaceButton = buttons->addButton(KXText(45828), QDialogButtonBox::ActionRole);
        ReplaceButton->setObjectName("Replace");
        ReplaceAllButton = buttons->addButton(KXText(45830), QDialogButtonBox::ActionRole);
        ReplaceAllButton->setObjectName("ReplaceAll");
        connect(ReplaceButton, &QPushButton::clicked, this, KXGuarded([this] {
                    if (OnReplace) OnReplace();
                }));
        connect(ReplaceAllButton, &QPushButton::clicked, this, KXGuarded([this] {
                    if (OnReplaceAll) OnReplaceAll();
                }));
    }
    buttons->addButton(KXText(45831), QDialogButtonBox::RejectRole)->setObjectName("Close");
    // Closing only hides the dialog, so the typed texts and the case option are still there at the
    // next show.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    layout->addWidget(buttons);
}

AnsiString TKXScriptSearchDialog::FindText() const {
    return cp936::FromUnicode(FindEdit->text());
}

void TKXScriptSearchDialog::SetFindText(const AnsiString& text) {
    FindEdit->setText(cp936::ToUnicode(text));
}

AnsiString TKXScriptSearchDialog::ReplaceText() const {
    // The find dialog never creates ReplaceEdit, so its replace text is empty.
    return ReplaceEdit ? cp936::FromUnicode(ReplaceEdit->text()) : AnsiString();
}

bool TKXScriptSearchDialog::MatchCase() const {
    return MatchCaseBox->isChecked();
}

void TKXScriptSearchDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (OnShow) OnShow();
}
