// The message and input boxes scripts call (Dialogs, Windows) and the modal results of
// Controls. Every box is shown through ShowModalDialog, so tests answer them as they answer
// any other modal dialog.
#include "platform/forms/common_dialogs.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/script/library_units.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace script {

namespace {

AnsiString ApplicationTitle() {
    return cp936::FromUnicode(QGuiApplication::applicationDisplayName());
}

// The caller's text when the user confirms, else the default.
AnsiString ShowInputBox(const AnsiString& caption, const AnsiString& prompt, const AnsiString& value) {
    QInputDialog dialog;
    dialog.setWindowTitle(cp936::ToUnicode(caption));
    dialog.setLabelText(cp936::ToUnicode(prompt));
    dialog.setTextValue(cp936::ToUnicode(value));
    return ShowModalDialog(dialog) == mrOk ? cp936::FromUnicode(dialog.textValue()) : value;
}

void RegisterModalResults(Adapter& a) {
    const std::pair<const char*, TModalResult> results[] = {
        {"mrNone", mrNone},   {"mrOk", mrOk},           {"mrCancel", mrCancel},     {"mrAbort", mrAbort},
        {"mrRetry", mrRetry}, {"mrIgnore", mrIgnore},   {"mrYes", mrYes},           {"mrNo", mrNo},
        {"mrAll", mrAll},     {"mrNoToAll", mrNoToAll}, {"mrYesToAll", mrYesToAll},
    };
    for (const auto& [name, value] : results)
        a.AddConst("Controls", name, Variant(value));
}

} // namespace

void RegisterDialogFunctions(Adapter& adapter) {
    RegisterModalResults(adapter);
    adapter.AddFun("Dialogs", "ShowMessage", 1,
                   [](Variant&, ScriptArgs& args) { ShowMessageBox(args.Text(0), ApplicationTitle(), 0); });
    adapter.AddFun("Dialogs", "InputBox", 3, [](Variant& result, ScriptArgs& args) {
        result = Variant(ShowInputBox(args.Text(0), args.Text(1), args.Text(2)));
    });
    // Windows' four arguments (window, text, caption, flags); with two or three it is the
    // report's own MessageBox(text, title[, buttons]), which the name would otherwise hide.
    adapter.AddFun("Windows", "MessageBox", ArgCount(2, 4), [](Variant& result, ScriptArgs& args) {
        const int first = args.Count() == 4 ? 1 : 0;
        const Variant& flags = args.Count() > first + 2 ? args.Arg(first + 2) : Variant();
        result = Variant(ShowMessageBox(args.Text(first), args.Text(first + 1),
                                        flags.IsEmptyOrNull() ? 0 : flags.AsInteger()));
    });
}

} // namespace script
