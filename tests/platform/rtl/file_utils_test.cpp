/*
 * Checks how names are split and expanded, and how files and folders are found, made, renamed and
 * deleted, on tables of names and in a real temporary folder. Names reach the functions in code
 * page 936, so several cases hold Chinese text. Test files are made with a standard stream, not
 * with the functions under test, and the last test compares the program's path and parameter count
 * with what Qt reports.
 */
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// GoogleTest makes a new instance for each TEST_F, so no test sees the files of another; the
// folder goes with the instance.
class FileSystemTest : public ::testing::Test {
  protected:
    // The slash is added even before an empty name, so path("") is the temporary folder itself
    // with a trailing slash.
    AnsiString path(std::string_view name) const {
        return cp936::FromUnicode(FDir.path()) + "/" + AnsiString(name);
    }
    // The parent folder must exist already: a stream that cannot open reports nothing here.
    static void touch(const AnsiString& name, std::string_view bytes = "x") {
        std::ofstream(cp936::ToUtf8(name), std::ios::binary) << bytes;
    }

  private:
    QTemporaryDir FDir;
};

} // namespace

TEST(FileNames, PartsOfAName) {
    struct Case {
        AnsiString name, fileName, path, dir, ext, changed;
    };
    // A dot counts only after the last slash: "/dir.d/file" has no extension, while ".bashrc" is
    // all extension and becomes ".new". The folder drops its closing slash except for the root and
    // after a doubled slash, so "dir//" stays as it is.
    const Case cases[] = {
        {"/usr/lib/app.so", "app.so", "/usr/lib/", "/usr/lib", ".so", "/usr/lib/app.new"},
        {"app.tar.gz", "app.tar.gz", "", "", ".gz", "app.tar.new"},
        {"/dir.d/file", "file", "/dir.d/", "/dir.d", "", "/dir.d/file.new"},
        {"/file", "file", "/", "/", "", "/file.new"},
        {"dir//x.txt", "x.txt", "dir//", "dir//", ".txt", "dir//x.new"},
        {"/dir/", "", "/dir/", "/dir", "", "/dir/.new"},
        {".bashrc", ".bashrc", "", "", ".bashrc", ".new"},
        {"C:\\a\\b.txt", "C:\\a\\b.txt", "", "", ".txt", "C:\\a\\b.new"}, // "\" is no delimiter here
        {KX_ANSI("报表/月报.kxf"), KX_ANSI("月报.kxf"), KX_ANSI("报表/"), KX_ANSI("报表"), ".kxf",
         KX_ANSI("报表/月报.new")},
        {"", "", "", "", "", ".new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFileName(c.name), c.fileName);
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ExtractFileDir(c.name), c.dir);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
        EXPECT_EQ(ChangeFileExt(c.name, ".new"), c.changed);
    }
}

TEST(FileNames, TrailingDelimiter) {
    struct Case {
        const char* s;
        const char* included;
        const char* excluded;
    };
    // The root keeps its slash when the delimiter is excluded, and an empty name becomes "/" when
    // it is included.
    const Case cases[] = {{"", "/", ""}, {"/a", "/a/", "/a"}, {"/a/", "/a/", "/a"}, {"/", "/", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(IncludeTrailingPathDelimiter(c.s), c.included);
        EXPECT_EQ(ExcludeTrailingPathDelimiter(c.s), c.excluded);
    }
}

TEST_F(FileSystemTest, ExpandFileNameResolvesAgainstTheCurrentFolder) {
    const AnsiString previous = GetCurrentDir();
    ASSERT_TRUE(ForceDirectories(path("sub")));
    ASSERT_TRUE(SetCurrentDir(path("sub")));
    // Read back instead of using path("sub"), so that the expected names have the spelling
    // GetCurrentDir gives.
    const AnsiString here = GetCurrentDir();
    struct Case {
        AnsiString name, expanded;
    };
    // Expansion works on the text alone: "a" and "b" do not exist here. A trailing slash survives,
    // ".." stops at the root, and an empty name stays empty instead of becoming the current
    // folder.
    const Case cases[] = {
        {"x.txt", here + "/x.txt"},
        {"./a/../b/", here + "/b/"},
        {"../up", ExtractFilePath(here) + "up"},
        {"/a//b/./c/..", "/a/b"},
        {"/..", "/"},
        {"", ""},
        {KX_ANSI("数据\\名.txt"), here + "/" + KX_ANSI("数据\\名.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExpandFileName(c.name), c.expanded);
    }
    // The current folder belongs to the whole process, so it must be put back before the fixture
    // removes the folder it points to.
    EXPECT_TRUE(SetCurrentDir(previous));
}

TEST_F(FileSystemTest, ExistenceTests) {
    touch(path(KX_ANSI("文件.txt")));
    struct Case {
        AnsiString name;
        bool file, directory;
    };
    const Case cases[] = {
        {path(KX_ANSI("文件.txt")), true, false},
        {path(""), false, true},
        {path("missing"), false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExists(c.name), c.file);
        EXPECT_EQ(DirectoryExists(c.name), c.directory);
    }
}

TEST_F(FileSystemTest, CreatingFolders) {
    EXPECT_FALSE(CreateDir(path("a/b"))); // one level only
    EXPECT_TRUE(CreateDir(path("a")));
    EXPECT_FALSE(CreateDir(path("a")));

    const AnsiString deep = path(KX_ANSI("报表/二月/细目/"));
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(ForceDirectories(deep)); // already there
    EXPECT_FALSE(ForceDirectories(""));
    // A plain file in the middle of the path cannot hold a folder, so the call fails.
    touch(path("plain"));
    EXPECT_FALSE(ForceDirectories(path("plain/below")));
}

TEST_F(FileSystemTest, DeletingAndRenaming) {
    touch(path("one"), "1");
    touch(path("two"), "2");
    EXPECT_FALSE(RenameFile(path("one"), path("two"))); // never over an existing file
    EXPECT_TRUE(FileExists(path("one")));
    EXPECT_TRUE(RenameFile(path("one"), path(KX_ANSI("三"))));
    EXPECT_FALSE(FileExists(path("one")));
    EXPECT_TRUE(FileExists(path(KX_ANSI("三"))));
    EXPECT_FALSE(RenameFile(path("missing"), path("four")));

    EXPECT_TRUE(DeleteFile(path("two")));
    EXPECT_FALSE(DeleteFile(path("two")));
    EXPECT_FALSE(DeleteFile(path(""))); // a folder is not deleted
    EXPECT_TRUE(DirectoryExists(path("")));
}

TEST(ProcessPaths, ProgramParametersAndFolders) {
    const AnsiString program = ParamStr(0);
    EXPECT_EQ(program, cp936::FromUnicode(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(program.front(), '/');
    EXPECT_EQ(ApplicationFolder(), ExtractFilePath(program));
    EXPECT_EQ(ApplicationFolder().back(), '/');
    // Qt's list starts with the program itself, hence the minus one; ParamCount() is thus the last
    // valid index, and indexes outside the range give an empty string.
    EXPECT_EQ(ParamCount(), QCoreApplication::arguments().size() - 1);
    EXPECT_EQ(ParamStr(ParamCount() + 1), "");
    EXPECT_EQ(ParamStr(-1), "");

    const AnsiString temp = GetTempPath();
    EXPECT_EQ(temp.back(), '/');
    EXPECT_TRUE(DirectoryExists(temp));
}
