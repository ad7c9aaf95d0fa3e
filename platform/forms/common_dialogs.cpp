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
