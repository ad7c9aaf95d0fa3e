// The shell helpers start programs with argument vectors: stand-in programs record what they
// were given, so the tests see exactly what a mail client or spreadsheet program would.
#include "platform/shell/shell.h"

#include "platform/rtl/codepage.h"
#include "platform/shell/stand_in_program.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FSaved = KXShellPrograms();
    }
    // Putting the whole struct back also undoes changes to MailWaitMs, so a short wait set by one
    // test does not reach the next.
    void TearDown() override { KXShellPrograms() = FSaved; }

    QString Path(const QString& name) const { return FDir.filePath(name); }
    // The helpers take paths as code page 936 text, while the Qt file functions here use Unicode;
    // both forms name the same file.
    AnsiString Ansi(const QString& name) const { return cp936::FromUnicode(Path(name)); }

    AnsiString StandIn(const QString& name, int code, const QString& body = {}) {
        WriteStandInProgram(Path(name), code, body);
        return Ansi(name);
    }
    QString Args(const QString& name) const { return StandInArguments(Path(name)); }
    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty, so a comparison with non-empty text also proves
    // that the file exists.
    QByteArray Read(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
    TKXShellPrograms FSaved;
};

} // namespace

TEST_F(ShellTest, MailGoesToTheMailProgramAsArguments) {
    KXShellPrograms().Mail = StandIn("mail", 0);
    Write("报表 1.xls", "x");
    // The subject holds shell syntax and the attachment's name a blank. Both must arrive
    // unchanged, each as one argument.
    TKXMailMessage message{KX_ANSI("销售单 $(touch pwned) `id`"), "Asubject", Ansi("报表 1.xls"), "K01",
                           "sales@example.com"};
    EXPECT_EQ(KXSendMail(message), 0);
    EXPECT_EQ(Args("mail"),
              QString::fromUtf8("--utf8\n--subject\n销售单 $(touch pwned) `id`\n--body\nAsubject\n"
                                "--attach\n%1\nsales@example.com\n")
                  .arg(Path("报表 1.xls")));
    // Had a shell expanded the subject, touch would have left this file in the working directory.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
    EXPECT_FALSE(QFile::exists(Path("pwned")));
}

TEST_F(ShellTest, OnlyPlainAddressesReachTheMailProgram) {
    struct Case {
        const char* Address;
        const char* Given;
    };
    // An address is passed whole or replaced by an empty text, not repaired: a leading dash could
    // be read as an option, and a mailto link or a query could add headers or attachments.
    const Case cases[] = {
        {"a.b-c_d+e@example.com", "a.b-c_d+e@example.com"},
        {"", ""},
        {"--attach=/etc/passwd@x", ""},
        {"mailto:a@b.com?attach=/etc/passwd", ""},
        {"a@b.com?cc=x@y.com", ""},
        {"a@b.com x@y.com", ""},
        {"a@b.com;rm -rf ~", ""},
        {"a@b@c", ""},
        {"@b.com", ""},
        {"a@", ""},
        {"nobody", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Address);
        EXPECT_EQ(KXPlainMailAddress(c.Address), c.Given);
    }
    KXShellPrograms().Mail = StandIn("mail", 0);
    // A refused address does not stop the mail. The recipient argument is left out, as are the
    // options for the empty body and attachment.
    EXPECT_EQ(KXSendMail({"s", {}, {}, "Name", "mailto:a@b.com?attach=/etc/passwd"}), 0);
    EXPECT_EQ(Args("mail"), "--utf8\n--subject\ns\n") << "no recipient, nothing else";
}

TEST_F(ShellTest, MailResults) {
    const TKXMailMessage subjectOnly{"s", {}, {}, {}, {}};
    KXShellPrograms().Mail = Ansi("no-such-mail-program");
    EXPECT_EQ(KXSendMail(subjectOnly), KXMailProgramMissing);
    // A bare name is looked up on the PATH; failing there gives the same result as a full path to
    // a file that does not exist.
    KXShellPrograms().Mail = "kx-no-such-program-on-path";
    EXPECT_EQ(KXSendMail(subjectOnly), KXMailProgramMissing);
    KXShellPrograms().Mail = StandIn("failing", 3);
    EXPECT_EQ(KXSendMail(subjectOnly), 3);
    KXShellPrograms().Mail = StandIn("crashing", 0, "kill -9 $$");
    EXPECT_EQ(KXSendMail(subjectOnly), KXMailProgramFailed);
}

// A mail client that keeps its handler running while the user writes has the message: it is
// neither waited for nor stopped.
TEST_F(ShellTest, AMailProgramStillComposingIsLeftRunning) {
    KXShellPrograms().Mail = StandIn("composing", 0, "sleep 1; touch '" + Path("sent") + "'");
    KXShellPrograms().MailWaitMs = 100;
    EXPECT_EQ(KXSendMail({"s", {}, {}, {}, {}}), 0);
    EXPECT_FALSE(QFile::exists(Path("sent")));
    // Polls for up to 150 times 20 ms, about 3 seconds. The file appears after the sleep, which
    // proves the program was not stopped when the wait ran out.
    for (int i = 0; i < 150 && !QFile::exists(Path("sent")); ++i)
        QTest::qWait(20);
    EXPECT_TRUE(QFile::exists(Path("sent")));
}

TEST_F(ShellTest, OpeningStartsTheOpenProgram) {
    KXShellPrograms().Open = StandIn("open", 0);
    Write("a b.xls", "x");
    ASSERT_TRUE(KXShellOpenFile(Ansi("a b.xls")));
    // The open program may still be starting when the helper returns, so its record is awaited for
    // up to about 2 seconds.
    for (int i = 0; i < 100 && Args("open").isEmpty(); ++i)
        QThread::msleep(20);
    EXPECT_EQ(Args("open"), Path("a b.xls") + "\n");
    KXShellPrograms().Open = "kx-no-such-program-on-path";
    EXPECT_FALSE(KXShellOpenFile(Ansi("a b.xls")));
}

// The spreadsheet program writes the converted file into the folder it is given after
// "--outdir"; the helper puts it over the original only when that worked.
TEST_F(ShellTest, ResavingReplacesTheFileOnlyWhenTheProgramWroteOne) {
    Write("book.xls", "original");
    // In the shell $7 is the seventh argument, the output folder, which is args[6] in the
    // zero-based list below. The result must bear the original's file name to be picked up.
    KXShellPrograms().Spreadsheet =
        StandIn("converter", 0, "mkdir -p \"$7\" && printf resaved > \"$7/book.xls\"");
    KXResaveWorkbook(Ansi("book.xls"));
    EXPECT_EQ(Read("book.xls"), "resaved");
    const QStringList args = Args("converter").split('\n');
    // Eight arguments, each followed by a line end, split into nine pieces; the last one is empty.
    ASSERT_EQ(args.size(), 9);
    EXPECT_TRUE(args[0].startsWith("-env:UserInstallation=file:///")) << args[0].toStdString();
    EXPECT_EQ(args.mid(1, 4), QStringList({"--headless", "--norestore", "--convert-to", "xls:MS Excel 97"}));
    EXPECT_EQ(args[7], Path("book.xls"));
}

TEST_F(ShellTest, AFailedResaveSaysSoAndKeepsTheFile) {
    struct Case {
        const char* Name;
        AnsiString Program;
        AnsiString Message;
    };
    Write("book.xls", "original");
    // The silent program exits with 0 but writes no file, so success is judged by the result as
    // well as the exit code. The failing one shows that its error output is carried into the
    // message as details.
    const Case cases[] = {
        {"missing", "kx-no-such-program-on-path", KX_ANSI("没有安装电子表格程序“kx-no-such-program-on-path”")},
        {"failing", StandIn("failing", 1, "echo 'Error: source file could not be loaded' >&2"),
         KX_ANSI("电子表格程序无法重新保存“") + Ansi("book.xls") + KX_ANSI("”，文件保持导出时的格式。\n详细信息：") +
             "Error: source file could not be loaded"},
        {"silent", StandIn("silent", 0), KX_ANSI("电子表格程序无法重新保存")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        KXShellPrograms().Spreadsheet = c.Program;
        try {
            KXResaveWorkbook(Ansi("book.xls"));
            ADD_FAILURE() << "no error";
        } catch (const EOleError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(KX_ANSI("保持导出时的格式")), std::string::npos) << error.what();
        }
        // The workbook is written once before the loop, so this also shows that no earlier case
        // has altered it.
        EXPECT_EQ(Read("book.xls"), "original");
    }
}
