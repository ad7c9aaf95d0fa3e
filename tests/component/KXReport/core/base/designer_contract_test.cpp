/*
 * Tests the designer's folder helpers against real directories below a temporary one, and the
 * folder dialog with answers queued in advance. The cases cover trailing slashes, missing parents,
 * plain files in the way and relative names.
 */
#include "core/base/designer_contract.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FolderHelpers : public testing::Test {
  protected:
    // The helpers take code page 936 bytes, so Qt's Unicode path is converted before the relative
    // part is added.
    AnsiString Path(const char* relative) const { return cp936::FromUnicode(FTemp.path()) + "/" + relative; }
    QTemporaryDir FTemp;
};

TEST_F(FolderHelpers, DirectoryExists) {
    ASSERT_TRUE(ForceDirectories(Path("a")));
    ASSERT_TRUE(KXForceDirectories(Path("a")));
    struct Case {
        AnsiString path;
        bool exists;
    };
    const Case cases[] = {
        {"", false}, {Path("a"), true}, {Path("a/"), true}, {Path("missing"), false}, {"/", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(KXDirectoryExists(c.path), c.exists);
    }
}

TEST_F(FolderHelpers, ForceDirectoriesCreatesEveryMissingParent) {
    EXPECT_TRUE(KXForceDirectories(Path("x/y/z/")));
    EXPECT_TRUE(KXDirectoryExists(Path("x/y/z")));
    EXPECT_TRUE(KXForceDirectories(Path("x/y"))); // already there
    EXPECT_FALSE(KXForceDirectories(""));
    EXPECT_TRUE(KXForceDirectories("ab")); // shorter than 3: taken as done
    EXPECT_TRUE(KXForceDirectories("/"));

    const AnsiString file = Path("file");
    // An empty plain file is enough to block the name: a folder can be created neither below it
    // nor in its place.
    FILE* handle = fopen(file.c_str(), "w");
    ASSERT_NE(handle, nullptr);
    fclose(handle);
    EXPECT_FALSE(KXForceDirectories(file + "/sub")); // a parent that is a file fails, quietly
    EXPECT_FALSE(KXForceDirectories(file));
}

TEST_F(FolderHelpers, ForceDirectoriesOfARelativeName) {
    // The current directory belongs to the whole process and must be put back for later tests. The
    // checks in between are EXPECTs, which do not return early, so the last line is still reached.
    const AnsiString saved = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(cp936::FromUnicode(FTemp.path())));
    EXPECT_TRUE(KXForceDirectories("relative"));
    EXPECT_TRUE(KXDirectoryExists(Path("relative")));
    SetCurrentDir(saved);
}

TEST_F(FolderHelpers, BrowseDirectory) {
    ASSERT_TRUE(KXForceDirectories(Path("pick")));
    QString caption;
    // The answer is queued before the call because the dialog is modal and nothing here could run
    // while it is open. It also records the title for the check below.
    PushModalAnswer([&](QDialog& dialog) {
        caption = dialog.windowTitle();
        return mrOk;
    });
    AnsiString directory = Path("pick");
    EXPECT_TRUE(KXBrowseDirectory("Folder", u"", directory));
    EXPECT_EQ(caption, "Folder");
    EXPECT_EQ(directory, Path("pick")); // the preselected folder was confirmed

    PushModalAnswer(CancelDialog());
    directory = Path("missing");
    EXPECT_FALSE(KXBrowseDirectory("Folder", u"", directory));
    EXPECT_EQ(directory, ""); // a folder that does not exist is cleared first
    // Drops any answer left unused, so it cannot reach a dialog in another test.
    ClearModalAnswers();
}

} // namespace
