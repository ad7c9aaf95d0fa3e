// A set of files (TFileSetReplacement) in a world that is not its own: journals it did not
// write, another set of the same first file at the same time, the open-file limit and a disk
// whose flushes fail.
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"

#include "support/fsync_fault.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The warnings the library gives while one lives.
class Warnings {
  public:
    Warnings() {
        FAll().clear();
        FPrevious =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg) FAll() << text;
            });
    }
    ~Warnings() { qInstallMessageHandler(FPrevious); }
    QString Joined() const { return FAll().join('\n'); }

  private:
    static QStringList& FAll() {
        static QStringList all;
        return all;
    }
    QtMessageHandler FPrevious;
};

class FileSetTest : public ::testing::Test {
  protected:
    QString Sys(const QString& name) const { return FDir.filePath(name); }
    AnsiString Path(const QString& name) const { return cp936::FromUnicode(Sys(name)); }
    static QByteArray Read(const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Puts bytes in a file without the door, as another program would.
    static void Put(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(name).path());
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
    }
    // Everything below `folder`, hidden files too, with "/" after folders.
    static QStringList Tree(const QString& folder) {
        QStringList all;
        for (const QFileInfo& entry : QDir(folder).entryInfoList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
            all << entry.fileName() + (entry.isDir() && !entry.isSymLink() ? "/" : "");
            if (entry.isDir() && !entry.isSymLink())
                for (const QString& inner : Tree(entry.filePath()))
                    all << entry.fileName() + "/" + inner;
        }
        return all;
    }
    // A journal as a set writes it: each entry its kind, the path and a zero byte.
    static QByteArray Journal(const std::vector<std::pair<char, QString>>& entries) {
        QByteArray bytes;
        for (const auto& [kind, path] : entries)
            bytes += kind + path.toUtf8() + '\0';
        return bytes;
    }
    // A set of out.htm with a page in a folder of its own, as an export writes one.
    void WriteSet(const QByteArray& content) {
        TFileSetReplacement files;
        for (const char* name : {"out.htm", "out_files/Sheet0.htm"})
            files.Add(Path(name)).OpenStream()->WriteBuffer(content.constData(), content.size());
        files.Commit();
    }
    void ExpectWholeSet(const QByteArray& content) {
        EXPECT_EQ(Read(Sys("out.htm")), content);
        EXPECT_EQ(Read(Sys("out_files/Sheet0.htm")), content);
        for (const QString& entry : Tree(FDir.path()))
            EXPECT_FALSE((entry.startsWith(".out.htm.") && !entry.endsWith(".set")) ||
                         entry.contains("/.Sheet0.htm."))
                << "left " << entry.toStdString();
    }

    QTemporaryDir FDir;
};

// A journal beside the first file is followed only when it is the user's own and lists what a
// set makes: files of the temporary kind and folders inside the first file's folder, reached
// without a link. Here each journal lists a user's temporary-shaped file and an empty folder
// outside the set, the same reached through a link inside it, or through "..": all stay, and the
// set is written whole.
TEST_F(FileSetTest, AJournalRemovesNothingOutsideTheSet) {
    QTemporaryDir home; // a user's folder elsewhere
    const QString thesis = home.filePath(".thesis.doc.Ab12Cd.tmp"), projects = home.filePath("Projects");
    struct Case {
        const char* Name;
        std::function<std::vector<std::pair<char, QString>>()> Entries;
    };
    const std::vector<Case> cases = {
        {"paths outside the set",
         [&] {
             return std::vector<std::pair<char, QString>>{{'T', thesis}, {'D', projects}};
         }},
        {"paths through a link in the set's folder",
         [&] {
             QFile::link(home.path(), Sys("home"));
             return std::vector<std::pair<char, QString>>{{'T', Sys("home/.thesis.doc.Ab12Cd.tmp")},
                                                          {'D', Sys("home/Projects")}};
         }},
        {"paths through a link in a folder of the set",
         [&] {
             QDir().mkpath(Sys("out_files"));
             QFile::link(home.path(), Sys("out_files/pictures"));
             return std::vector<std::pair<char, QString>>{
                 {'T', Sys("out_files/pictures/.thesis.doc.Ab12Cd.tmp")},
                 {'D', Sys("out_files/pictures/Projects")}};
         }},
        {"paths that climb out with ..",
         [&] {
             const QString up = FDir.path() + "/../" + QFileInfo(home.path()).fileName();
             return std::vector<std::pair<char, QString>>{{'T', up + "/.thesis.doc.Ab12Cd.tmp"},
                                                          {'D', up + "/Projects"}};
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        Put(thesis, "the user's thesis");
        QDir().mkpath(projects);
        Put(Sys(".out.htm.Xy12Zw.set"), Journal(test.Entries()));
        ASSERT_EQ(::chmod(Sys(".out.htm.Xy12Zw.set").toUtf8().constData(), 0600), 0);
        ASSERT_NO_THROW(WriteSet(test.Name));
        EXPECT_EQ(Read(thesis), "the user's thesis");
        EXPECT_TRUE(QFileInfo(projects).isDir());
        ExpectWholeSet(test.Name);
        QFile::remove(Sys("home"));
        QFile::remove(Sys("out_files/pictures"));
    }
}

// A journal that is not the user's own (another user's, or one others may write) is not
// followed, even for a file of the set's own kind in the set's folder; it stays, with a warning
// naming it, and the set is written whole. Another user's needs the superuser to be made.
TEST_F(FileSetTest, AJournalThatIsNotTheUsersOwnIsNotFollowed) {
    struct Case {
        const char* Name;
        uid_t Owner;
        mode_t Mode;
    };
    std::vector<Case> cases = {{"a journal others may write", ::geteuid(), 0666},
                               {"a journal its group may write", ::geteuid(), 0620}};
    if (::geteuid() == 0)
        cases.push_back({"another user's journal", 65534, 0600});
    else
        ADD_FAILURE()
            << "NOT RUN AS THE SUPERUSER: another user's journal cannot be made, that case is skipped";
    const QString victim = Sys(".notes.txt.Ab12Cd.tmp");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        Put(victim, "kept");
        const QString journal = Sys(".out.htm.Ot43Hr.set");
        Put(journal, Journal({{'T', victim}}));
        ASSERT_EQ(::chmod(journal.toUtf8().constData(), test.Mode), 0);
        ASSERT_EQ(::chown(journal.toUtf8().constData(), test.Owner, gid_t(-1)), 0);
        const Warnings warnings;
        ASSERT_NO_THROW(WriteSet(test.Name));
        EXPECT_EQ(Read(victim), "kept");
        EXPECT_TRUE(QFileInfo::exists(journal));
        EXPECT_TRUE(warnings.Joined().contains(journal)) << warnings.Joined().toStdString();
        ExpectWholeSet(test.Name);
        QFile::remove(journal);
    }
}

// A journal bigger than any set writes (sparse, 6 GiB) is not read: the temporary-shaped file it
// lists first stays, the journal stays with a warning naming it, and the set is written whole.
TEST_F(FileSetTest, AJournalTooLargeForASetIsNotRead) {
    const QString listed = Sys(".out0002.htm.Ab12Cd.tmp");
    Put(listed, "not read");
    const QString journal = Sys(".out.htm.Bi9Gg0.set");
    Put(journal, Journal({{'T', listed}}));
    ASSERT_EQ(::truncate(journal.toUtf8().constData(), off_t(6) << 30), 0);
    const Warnings warnings;
    ASSERT_NO_THROW(WriteSet("whole"));
    EXPECT_EQ(Read(listed), "not read");
    EXPECT_EQ(QFileInfo(journal).size(), qint64(6) << 30);
    EXPECT_TRUE(warnings.Joined().contains(journal)) << warnings.Joined().toStdString();
    ExpectWholeSet("whole");
}

// Two processes write sets of the same first file at once, each with pages of its own, and
// remove the numbered pages an earlier set had beyond its own. One set of a first file is
// written at a time: the first file and every page are of one writer, with no page of the other
// beyond them, and nothing is left beside them. A writer that did not wait long enough says so,
// naming the file.
TEST_F(FileSetTest, TwoSetsOfOneFirstFileAreWrittenOneAfterTheOther) {
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const auto writer = [&](char mark, int pages) {
        char byte = 0;
        if (::read(go[0], &byte, 1) != 1) ::_exit(3);
        try {
            TFileSetReplacement files;
            for (int page = 1; page <= pages; ++page) {
                const QString name = page == 1 ? "out.htm" : QString::asprintf("out%04d.htm", page);
                const std::string text = std::string(1, mark) + std::to_string(pages);
                files.Add(Path(name)).OpenStream()->WriteBuffer(text.data(), int64_t(text.size()));
            }
            for (int page = pages + 1; QFileInfo::exists(Sys(QString::asprintf("out%04d.htm", page))); ++page)
                files.Remove(Path(QString::asprintf("out%04d.htm", page)));
            files.Commit();
        } catch (const EFInUseError& error) {
            ::_exit(QString(cp936::ToUnicode(error.Message())).contains(Sys("out.htm")) ? 2 : 4);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    };
    std::vector<pid_t> children;
    for (const auto& [mark, pages] : std::vector<std::pair<char, int>>{{'a', 300}, {'b', 240}}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) writer(mark, pages);
        children.push_back(child);
    }
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    int succeeded = 0;
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2) << "exit " << WEXITSTATUS(status);
        succeeded += WEXITSTATUS(status) == 0;
    }
    ::close(go[0]);
    ::close(go[1]);
    EXPECT_GE(succeeded, 1);
    const QByteArray first = Read(Sys("out.htm"));
    const int pages = first.mid(1).toInt();
    ASSERT_TRUE(pages == 300 || pages == 240) << first.toStdString();
    QStringList expected{"out.htm"};
    for (int page = 2; page <= pages; ++page) {
        expected << QString::asprintf("out%04d.htm", page);
        EXPECT_EQ(Read(Sys(expected.back())), first) << expected.back().toStdString();
    }
    expected.sort();
    EXPECT_EQ(Tree(FDir.path()), expected);
}

// A set keeps only a few files open whatever its size: 2,000 files are written with room for
// eight more open files. When the limit is reached all the same, the error names the file and the
// limit, not its folder, and the set leaves nothing.
TEST_F(FileSetTest, ASetOfManyFilesStaysUnderTheOpenFileLimit) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The highest descriptor open now, not counting the listing's own; the free ones below it
    // are taken for the test's length, so that a limit counts from there.
    int highest = -1;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds))
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(fds))
                highest = std::max(highest, std::atoi(entry->d_name));
        ::closedir(fds);
    }
    ASSERT_GE(highest, 0);
    std::vector<int> gaps;
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
         fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
        if (fd > highest) {
            ::close(fd);
            break;
        }
        gaps.push_back(fd);
    }
    struct CloseGaps {
        std::vector<int>& Gaps;
        ~CloseGaps() {
            for (const int fd : Gaps)
                ::close(fd);
        }
    } closeGaps{gaps};
    const auto limited = [&](rlim_t limit, const std::function<void()>& write) {
        rlimit lower = saved;
        lower.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lower), 0);
        try {
            write();
        } catch (...) {
            ::setrlimit(RLIMIT_NOFILE, &saved);
            throw;
        }
        ::setrlimit(RLIMIT_NOFILE, &saved);
    };
    const auto writeSet = [this](int count) {
        TFileSetReplacement files;
        for (int i = 1; i <= count; ++i) {
            const QString name = i == 1 ? "big.htm" : QString::asprintf("big_files/p%04d.htm", i);
            files.Add(Path(name)).OpenStream()->WriteBuffer("page", 4);
        }
        files.Commit();
    };
    ASSERT_NO_THROW(limited(rlim_t(highest + 9), [&] { writeSet(2000); }));
    EXPECT_EQ(QDir(Sys("big_files")).entryList(QDir::Files | QDir::Hidden).size(), 1999);
    EXPECT_EQ(Read(Sys("big_files/p2000.htm")), "page");
    EXPECT_EQ(Tree(FDir.path()).filter(QRegularExpression("^\\.|/\\.")), QStringList());

    QDir(Sys("big_files")).removeRecursively();
    QFile::remove(Sys("big.htm"));
    std::string message;
    // Room for the set's lock and journal, not for its first file.
    limited(rlim_t(highest + 3), [&] {
        try {
            writeSet(20);
        } catch (const EFCreateError& error) {
            message = cp936::ToUnicode(error.Message()).toStdString();
            EXPECT_TRUE(dynamic_cast<const EFOpenLimitError*>(&error)) << message;
        }
    });
    EXPECT_NE(message.find(std::to_string(highest + 3)), std::string::npos) << message;
    EXPECT_NE(message.find("同时打开的文件"), std::string::npos) << message;
    EXPECT_NE(message.find(".htm"), std::string::npos) << message;
    EXPECT_EQ(message.find("文件夹"), std::string::npos) << message;
    EXPECT_EQ(Tree(FDir.path()), QStringList());
}

// A disk that fails to flush: a file or set whose new content cannot be flushed keeps the old
// one and says so, naming the file.
TEST_F(FileSetTest, AFailedFlushKeepsTheOldFiles) {
    WriteSet("old");
    Put(Sys("single.txt"), "old");
    const FailingFsync failing;
    const auto expectKept = [&](const std::function<void()>& write, const QString& named) {
        try {
            write();
            ADD_FAILURE() << "a write whose flush failed reported success";
        } catch (const EWriteError& error) {
            const QString message = cp936::ToUnicode(error.Message());
            EXPECT_TRUE(message.contains(named)) << message.toStdString();
        }
    };
    expectKept([&] { WriteSet("new"); }, Sys("out.htm"));
    expectKept(
        [&] { WriteStreamSafely(Path("single.txt"), [](TStream& stream) { stream.WriteBuffer("new", 3); }); },
        Sys("single.txt"));
    EXPECT_GT(FailingFsync::Failed(), 0);
    EXPECT_EQ(Read(Sys("single.txt")), "old");
    ExpectWholeSet("old");
    EXPECT_EQ(Tree(FDir.path()),
              (QStringList{"out.htm", "out_files/", "out_files/Sheet0.htm", "single.txt"}));
}

} // namespace
