/*
 * Checks, creates and lets the user pick folders, and holds the designer class pointer, which
 * starts out null. Folder creation and the dialog both test paths through KXDirectoryExists.
 */
#include "core/base/designer_contract.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"

#include <QApplication>
#include <QFileDialog>

const TClassInfo* KXDesignerClass = nullptr;

bool KXDirectoryExists(const AnsiString& path) {
    return !path.empty() && DirectoryExists(path);
}

bool KXForceDirectories(const AnsiString& path) {
    if (path.empty()) return false;
    const AnsiString folder = ExcludeTrailingPathDelimiter(path);
    if (folder.empty() || folder.size() < 3 || KXDirectoryExists(folder)) return true;
    // A name without a folder part lies in the current folder, which exists.
    const AnsiString parent = ExtractFilePath(folder);
    // The parent is made first and a failure there stops the chain: for "/tmp/a/b" with only
    // "/tmp" present, "/tmp/a" is created, then "/tmp/a/b".
    return (parent.empty() || KXForceDirectories(parent)) && CreateDir(folder);
}

bool KXBrowseDirectory(const AnsiString& title, const std::u16string& root, AnsiString& directory) {
    // Done before the dialog opens, so a cancelled dialog also leaves an unusable directory
    // cleared.
    if (!KXDirectoryExists(directory)) directory.clear();
    QFileDialog dialog(QApplication::activeWindow(), cp936::ToUnicode(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!root.empty()) dialog.setDirectory(QString::fromStdU16String(root));
    // Set after root, so a valid preselected folder wins over it.
    if (!directory.empty()) dialog.setDirectory(cp936::ToUnicode(directory));
    if (ShowModalDialog(dialog) != mrOk || dialog.selectedFiles().isEmpty()) return false;
    directory = cp936::FromUnicode(dialog.selectedFiles().constFirst());
    return true;
}
