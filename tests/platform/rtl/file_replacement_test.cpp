// The door every file is written through (TFileReplacement, TFileSetReplacement,
// WriteFileSafely): what it does with the file it replaces, and what a failed or interrupted
// write leaves.
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FileReplacementTest : public ::testing::Test {
  protected:
    AnsiString Path(const QString& name) const { return cp936::FromUnicode(FDir.filePath(name)); }
    static std::string Read(const AnsiString& name) {
        QFile file(cp936::ToUnicode(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
    }
    static void Write(const AnsiString& name, std::string_view bytes) {
        WriteStreamSafely(name, [bytes](TStream& stream) { stream.WriteBuffer(bytes.data(), int64_t(bytes.size())); });
    }
    // Puts bytes in a file without the door, as another program would.
    static void Put(const AnsiString& name, const QByteArray& bytes) {
        QFile file(cp936::ToUnicode(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Everything in the folder, hidden files too.
    QStringList Entries(const QString& folder = {}) const {
        return QDir(FDir.filePath(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                      QDir::Name);
    }
    static struct stat Stat(const AnsiString& name, bool follow = true) {
        struct stat info {};
        const std::string path = cp936::ToUtf8(name);
        follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
        return info;
    }

    QTemporaryDir FDir;
};

// Runs `write` while no file may grow past `limit` bytes, SIGXFSZ ignored, as on a full disk.
void OnFullDisk(rlim_t limit, const std::function<void()>& write) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
    try {
        write();
    } catch (...) {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        throw;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
}

} // namespace

// A file its owner marked read-only is refused, naming it, even for the superuser (whom the
// system lets write anything): the owner's write bit is read on purpose.
TEST_F(FileReplacementTest, AReadOnlyFileIsRefusedNamingIt) {
    const AnsiString file = Path(QString::fromUtf8("只读.kxf"));
    Put(file, "old");
    ASSERT_EQ(::chmod(cp936::ToUtf8(file).c_str(), 0444), 0);
    try {
        Write(file, "new");
        FAIL() << "a read-only file was replaced";
    } catch (const EFReadOnlyError& error) {
        EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
    }
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Stat(file).st_mode & 07777, 0444u);
    EXPECT_EQ(Entries(), QStringList{QString::fromUtf8("只读.kxf")});
}

// A link is followed to the file it names, which gets the new content; the link stays a link.
// A link whose file is missing makes that file.
TEST_F(FileReplacementTest, ALinkIsWrittenThroughToItsFile) {
    QDir(FDir.path()).mkdir("real");
    const AnsiString real = Path("real/layout.kxf"), link = Path("layout.kxf"), second = Path("again.kxf");
    Put(real, "old");
    ASSERT_EQ(::symlink("real/layout.kxf", cp936::ToUtf8(link).c_str()), 0);   // relative
    ASSERT_EQ(::symlink(cp936::ToUtf8(link).c_str(), cp936::ToUtf8(second).c_str()), 0); // a link to the link
    Write(second, "new");
    EXPECT_TRUE(S_ISLNK(Stat(link, false).st_mode));
    EXPECT_TRUE(S_ISLNK(Stat(second, false).st_mode));
    EXPECT_EQ(Read(real), "new");
    EXPECT_EQ(Entries("real"), QStringList{"layout.kxf"});

    const AnsiString dangling = Path("dangling.kxf");
    ASSERT_EQ(::symlink("real/made.kxf", cp936::ToUtf8(dangling).c_str()), 0);
    Write(dangling, "made");
    EXPECT_TRUE(S_ISLNK(Stat(dangling, false).st_mode));
    EXPECT_EQ(Read(Path("real/made.kxf")), "made");
}

// A file with two names keeps them: both show the new content, longer or shorter than the old.
// When the new content cannot be had whole (a full disk), both keep the old one.
TEST_F(FileReplacementTest, AHardLinkIsNotSplit) {
    const AnsiString one = Path("one.kxf"), two = Path("two.kxf");
    Put(one, "the old content");
    ASSERT_EQ(::link(cp936::ToUtf8(one).c_str(), cp936::ToUtf8(two).c_str()), 0);
    const ino_t inode = Stat(one).st_ino;
    for (const std::string content : {std::string("longer new content, longer than the old"), std::string("short")}) {
        Write(one, content);
        EXPECT_EQ(Read(two), content);
        EXPECT_EQ(Stat(one).st_ino, inode);
        EXPECT_EQ(Stat(two).st_nlink, 2u);
    }
    EXPECT_THROW(OnFullDisk(64, [&] { Write(one, std::string(200, 'x')); }), EWriteError);
    EXPECT_EQ(Read(two), "short");
    EXPECT_EQ(Entries(), (QStringList{"one.kxf", "two.kxf"}));
}

// A write that fails leaves the old file byte for byte and no temporary file, and says which
// file it was.
TEST_F(FileReplacementTest, AFullDiskKeepsTheOldFile) {
    const AnsiString file = Path("report.txt");
    Put(file, "old bytes");
    try {
        OnFullDisk(1000, [&] { Write(file, std::string(5000, 'y')); });
        FAIL() << "the write reported success";
    } catch (const EWriteError& error) {
        EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
    }
    EXPECT_EQ(Read(file), "old bytes");
    EXPECT_EQ(Entries(), QStringList{"report.txt"});
}

// What a killed save left beside the file goes with the next save of that file; a temporary
// file a save in progress holds, and those of other files, stay.
TEST_F(FileReplacementTest, TheNextSaveRemovesWhatAnInterruptedOneLeft) {
    const AnsiString file = Path("grid.rls");
    Put(file, "old");
    Put(Path(".grid.rls.Ab12Cd.tmp"), QByteArray(4096, 'x'));
    Put(Path(".other.rls.Ab12Cd.tmp"), "someone else's");
    Put(Path(".grid.rls.notes.txt"), "not a temporary file");
    TFileReplacement inProgress(file);
    Write(file, "new");
    EXPECT_EQ(Read(file), "new");
    const QString held = cp936::ToUnicode(ExtractFileName(inProgress.TemporaryName()));
    QStringList expected{held, ".grid.rls.notes.txt", ".other.rls.Ab12Cd.tmp", "grid.rls"};
    expected.sort();
    EXPECT_EQ(Entries(), expected);
}

// Only a live replacement's temporary file may be opened to write; the door writes a name that
// is one directly, without a temporary file of its own.
TEST_F(FileReplacementTest, TemporaryFilesAreOpenedOnlyThroughTheDoor) {
    EXPECT_THROW(OpenTemporaryFile(Path("plain.txt")), EFCreateError);
    EXPECT_FALSE(QFile::exists(cp936::ToUnicode(Path("plain.txt"))));
    WriteFileSafely(Path("outer.txt"), [this](const AnsiString& temporary) {
        Write(temporary, "inner");
        EXPECT_EQ(Entries().size(), 1);
    });
    EXPECT_EQ(Read(Path("outer.txt")), "inner");
}

// A set takes its places as a whole: a set not committed leaves the old files and no new file or
// folder; a set whose commit fails half-way puts the old files back.
TEST_F(FileReplacementTest, ASetOfFilesIsWrittenWholeOrNotAtAll) {
    const AnsiString main = Path("out.htm"), header = Path("out_files/header.htm"), sheet = Path("out_files/Sheet0.htm");
    Put(main, "old main");
    {
        TFileSetReplacement files;
        for (const AnsiString& name : {main, header, sheet})
            files.Add(name).OpenStream()->WriteBuffer("new", 3);
    } // cancelled
    EXPECT_EQ(Read(main), "old main");
    EXPECT_EQ(Entries(), QStringList{"out.htm"});

    Put(Path("out0002.htm"), "stale page");
    {
        TFileSetReplacement files;
        for (const AnsiString& name : {main, header, sheet})
            files.Add(name).OpenStream()->WriteBuffer("new", 3);
        files.Remove(Path("out0002.htm"));
        QDir(FDir.path()).mkpath("out_files/Sheet0.htm/in the way"); // the last place refuses its file
        EXPECT_THROW(files.Commit(), EFCreateError);
    }
    EXPECT_EQ(Read(main), "old main");
    EXPECT_EQ(Read(Path("out0002.htm")), "stale page");
    EXPECT_EQ(Entries(), (QStringList{"out.htm", "out0002.htm", "out_files"}));
    EXPECT_EQ(Entries("out_files"), QStringList{"Sheet0.htm"});

    QDir(FDir.filePath("out_files")).removeRecursively();
    {
        TFileSetReplacement files;
        for (const AnsiString& name : {main, header, sheet})
            files.Add(name).OpenStream()->WriteBuffer("new", 3);
        files.Remove(Path("out0002.htm"));
        files.Commit();
    }
    for (const AnsiString& name : {main, header, sheet})
        EXPECT_EQ(Read(name), "new");
    EXPECT_EQ(Entries(), (QStringList{"out.htm", "out_files"}));
    EXPECT_EQ(Entries("out_files"), (QStringList{"Sheet0.htm", "header.htm"}));
}

// A set killed part way (a child process that writes pages and a picture in a folder of its
// own, then dies by SIGKILL) leaves its temporary files; the next write of a set with the same
// first file removes them all and the folder the killed set made, even when it writes fewer
// files. A file of the temporary kind that the killed set did not make, and the user's files,
// stay.
TEST_F(FileReplacementTest, TheNextSetRemovesWhatAKilledSetLeft) {
    const AnsiString main = Path("out.htm");
    Put(main, "old main");
    Put(Path("out0003.htm"), "old page 3");
    Put(Path(".out0004.htm.Zz99Yy.tmp"), "not the killed set's");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* files = new TFileSetReplacement; // never freed: the process is killed
        for (const char* name : {"out.htm", "out0002.htm", "out0003.htm", "out_files/pic0001.bmp"})
            files->Add(Path(name)).OpenStream()->WriteBuffer("new", 3);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_GT(Entries().size(), 5) << Entries().join(' ').toStdString(); // what the killed set left
    {
        TFileSetReplacement files;
        files.Add(main).OpenStream()->WriteBuffer("one page", 8);
        files.Commit();
    }
    EXPECT_EQ(Read(main), "one page");
    EXPECT_EQ(Read(Path("out0003.htm")), "old page 3");
    EXPECT_EQ(Entries().join(' ').toStdString(), ".out0004.htm.Zz99Yy.tmp out.htm out0003.htm");
}
