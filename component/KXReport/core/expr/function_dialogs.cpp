#include "core/expr/function_dialogs.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace {

constexpr int ButtonsMask = 0x0F;
constexpr int IconMask = 0xF0;

QMessageBox::StandardButtons ButtonsOf(int flags) {
    using B = QMessageBox;
    static const QMessageBox::StandardButtons buttons[] = {
        B::Ok,          B::Ok | B::Cancel,   B::Abort | B::Retry | B::Ignore, B::Yes | B::No | B::Cancel,
        B::Yes | B::No, B::Retry | B::Cancel};
    const int type = flags & ButtonsMask;
    return type < 6 ? buttons[type] : B::Ok;
}

QMessageBox::Icon IconOf(int flags) {
    switch (flags & IconMask) {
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

// The ID... codes equal the modal results of the same names.
int ButtonCode(QMessageBox::StandardButton button) {
    static const std::pair<QMessageBox::StandardButton, int> codes[] = {
        {QMessageBox::Ok, mrOk},       {QMessageBox::Cancel, mrCancel}, {QMessageBox::Abort, mrAbort},
        {QMessageBox::Retry, mrRetry}, {QMessageBox::Ignore, mrIgnore}, {QMessageBox::Yes, mrYes},
        {QMessageBox::No, mrNo}};
    for (const auto& [standard, code] : codes)
        if (standard == button) return code;
    return mrNone;
}

} // namespace

int KXShowMessageBox(const AnsiString& text, const AnsiString& title, int flags) {
    QMessageBox box(IconOf(flags), cp936::ToUnicode(title), cp936::ToUnicode(text), ButtonsOf(flags));
    const TModalResult result = ShowModalDialog(box);
    if (QAbstractButton* pressed = box.clickedButton()) return ButtonCode(box.standardButton(pressed));
    return result;
}

void KXShowMessage(const AnsiString& text) {
    KXShowMessageBox(text, cp936::FromUnicode(QGuiApplication::applicationDisplayName()), 0);
}

AnsiString KXShowInputBox(const AnsiString& prompt, const AnsiString& preset) {
    QInputDialog dialog;
    dialog.setWindowTitle(QString());
    dialog.setLabelText(cp936::ToUnicode(prompt));
    dialog.setTextValue(cp936::ToUnicode(preset));
    return ShowModalDialog(dialog) == mrOk ? cp936::FromUnicode(dialog.textValue()) : preset;
}
