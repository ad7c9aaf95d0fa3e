/*
 * Builds the login form in code, runs it through ShowModalDialog and copies the typed texts back
 * when it ended with mrOk. Texts pass through cp936 in both directions: to Unicode for the
 * widgets, and back for the caller. KXInstallLoginDialog registers the function as the login
 * prompt.
 */
#include "platform/forms/login_dialog.h"

#include "platform/db/ado.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/rtl_texts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

bool KXLoginDialog(const AnsiString& databaseName, AnsiString& userName, AnsiString& password) {
    QDialog dialog;
    dialog.setObjectName("LoginDialog");
    dialog.setWindowTitle(cp936::ToUnicode(KXRtlText(rtltext::LoginCaption)));
    auto* form = new QFormLayout(&dialog);
    form->addRow(cp936::ToUnicode(KXRtlText(rtltext::LoginDatabase)), new QLabel(cp936::ToUnicode(databaseName)));
    auto* user = new QLineEdit(cp936::ToUnicode(userName));
    user->setObjectName("UserName");
    auto* secret = new QLineEdit;
    secret->setObjectName("Password");
    secret->setEchoMode(QLineEdit::Password);
    form->addRow(cp936::ToUnicode(KXRtlText(rtltext::LoginUser)), user);
    form->addRow(cp936::ToUnicode(KXRtlText(rtltext::LoginPassword)), secret);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] { SetModalResult(dialog, mrOk); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog,
                     [&] { SetModalResult(dialog, mrCancel); });
    form->addRow(buttons);
    (user->text().isEmpty() ? user : secret)->setFocus();
    // Escape ends a QDialog with Rejected (0) rather than mrCancel, so the test is against mrOk
    // alone. On every other ending both strings keep the caller's values.
    if (ShowModalDialog(dialog) != mrOk) return false;
    userName = cp936::FromUnicode(user->text());
    password = cp936::FromUnicode(secret->text());
    return true;
}

void KXInstallLoginDialog() {
    SetLoginDialogProc(KXLoginDialog);
}
