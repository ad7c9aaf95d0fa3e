// The message and input boxes scripts call (Dialogs, Windows) and the modal results of
// Controls. Every box is shown through ShowModalDialog, so tests answer them as they answer
// any other modal dialog.
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/script/library_units.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace script {

namespace {

constexpr int MB_TYPEMASK = 0x0F;
constexpr int MB_ICONMASK = 0xF0;

QMessageBox::StandardButtons ButtonsOf(int flags) {
    using B = QMessageBox;
    switch (flags & MB_TYPEMASK) {
    case 1:
        return B::Ok | B::Cancel; // MB_OKCANCEL
    case 2:
        return B::Abort | B::Retry | B::Ignore; // MB_ABORTRETRYIGNORE
    case 3:
        return B::Yes | B::No | B::Cancel; // MB_YESNOCANCEL
    case 4:
        return B::Yes | B::No; // MB_YESNO
    case 5:
        return B::Retry | B::Cancel; // MB_RETRYCANCEL
    default:
        return B::Ok; // MB_OK and anything unknown
    }
}

QMessageBox::Icon IconOf(int flags) {
    switch (flags & MB_ICONMASK) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The ID... code of a message box's button; the codes equal the modal results of the same
// names (IDOK = mrOk ... IDNO = mrNo).
int ButtonCode(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return mrOk;
    case QMessageBox::Cancel:
        return mrCancel;
    case QMessageBox::Abort:
        return mrAbort;
    case QMessageBox::Retry:
        return mrRetry;
    case QMessageBox::Ignore:
        return mrIgnore;
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    default:
        return mrNone;
    }
}

// A box ends either by a pressed button, or with a modal result set on it directly (a test's
// answer, or SetModalResult).
int ShowMessageBox(const AnsiString& text, const AnsiString& caption, int flags) {
    QMessageBox box(IconOf(flags), cp936::ToUnicode(caption), cp936::ToUnicode(text), ButtonsOf(flags));
    const TModalResult result = ShowModalDialog(box);
    if (QAbstractButton* pressed = box.clickedButton()) return ButtonCode(box.standardButton(pressed));
    return result <= mrYesToAll ? result : ButtonCode(QMessageBox::StandardButton(result));
}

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
