#include "platform/forms/common_dialogs.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

QString DocumentsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

QString StartingPath(const AnsiString& fileName) {
    const QString name = cp936::ToUnicode(fileName);
    if (name.contains(QChar('/'))) return name;
    return QDir(DocumentsFolder()).filePath(name);
}

} // namespace

bool AskYesNo(const AnsiString& caption, const AnsiString& text) {
    QMessageBox box(QMessageBox::Question, cp936::ToUnicode(caption), cp936::ToUnicode(text),
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    const TModalResult result = ShowModalDialog(box);
    if (QAbstractButton* pressed = box.clickedButton())
        return box.standardButton(pressed) == QMessageBox::Yes;
    // A box ended with a modal result rather than a button (a test's answer) says it directly.
    return result == mrYes || result == QMessageBox::Yes;
}

bool AskSaveFileName(const AnsiString& caption, const AnsiString& filter, const AnsiString& extension,
                     AnsiString& fileName) {
    QFileDialog dialog(QApplication::activeWindow(), cp936::ToUnicode(caption));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own replace question would run outside the test hook and in Qt's words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(cp936::ToUnicode(filter));
    dialog.setDefaultSuffix(cp936::ToUnicode(extension));
    dialog.selectFile(StartingPath(fileName));
    if (ShowModalDialog(dialog) != mrOk) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty() || QFileInfo(chosen.constFirst()).isDir())
        return false;
    fileName = cp936::FromUnicode(chosen.constFirst());
    return true;
}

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

} // namespace

// A box ends either by a pressed button, or with a modal result set on it directly (a test's
// answer, or SetModalResult).
int ShowMessageBox(const AnsiString& text, const AnsiString& caption, int flags) {
    if ((flags & 0xF) == 0 && NoOneCanAnswer()) {
        ReportUnseenMessage(caption, text);
        return mrOk;
    }
    QMessageBox box(IconOf(flags), cp936::ToUnicode(caption), cp936::ToUnicode(text), ButtonsOf(flags));
    const TModalResult result = ShowModalDialog(box);
    if (QAbstractButton* pressed = box.clickedButton()) return ButtonCode(box.standardButton(pressed));
    return result <= mrYesToAll ? result : ButtonCode(QMessageBox::StandardButton(result));
}
