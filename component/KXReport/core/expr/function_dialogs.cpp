/*
 * Wraps the platform's modal dialogs for expressions, converting between code page 936 and Qt's
 * Unicode strings where Qt is used directly.
 */
#include "core/expr/function_dialogs.h"

#include "platform/forms/common_dialogs.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>

int KXShowMessageBox(const AnsiString& text, const AnsiString& title, int flags) {
    return ShowMessageBox(text, title, flags);
}

void KXShowMessage(const AnsiString& text) {
    KXShowMessageBox(text, cp936::FromUnicode(QGuiApplication::applicationDisplayName()), 0);
}

AnsiString KXShowInputBox(const AnsiString& prompt, const AnsiString& preset) {
    QInputDialog dialog;
    dialog.setWindowTitle(QString());
    dialog.setLabelText(cp936::ToUnicode(prompt));
    dialog.setTextValue(cp936::ToUnicode(preset));
    // Any result but mrOk returns the caller's preset itself, without a round trip through
    // Unicode.
    return ShowModalDialog(dialog) == mrOk ? cp936::FromUnicode(dialog.textValue()) : preset;
}
