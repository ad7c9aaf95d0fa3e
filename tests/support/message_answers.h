#pragma once
// Answers for the message boxes a test expects.
#include "platform/forms/modal_dialogs.h"

#include <QMessageBox>
#include <QString>

// An answer that keeps the text of the message box it meets in `said` and closes it with OK.
inline TModalAnswer KeepMessageText(QString& said) {
    return [&said](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) said = box->text();
        return mrOk;
    };
}
