// The demo host reads and answers its options before it needs a display, alike on every
// terminal: with a working display (an Xvfb server of the test's own), with a display that
// cannot be reached and with none. Help is given, and an option it does not know, an option
// without its value and a word that is no option are refused with exit code 2, in Chinese; only
// then does a display matter. None of these ends by a signal or says anything in Qt's English.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct HostRun {
    bool Ended = false; // by itself, not by a signal or the timeout
    int ExitCode = -1;
    QString Out, Err;
};

// Runs the host with no display, no Wayland display and no platform named, unless `environment`
// names them.
HostRun RunHost(const QStringList& arguments, const std::map<QString, QString>& environment = {}) {
    QTemporaryDir config;
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    env.insert("XDG_CONFIG_HOME", config.path());
    for (const auto& [name, value] : environment)
        env.insert(name, value);
    host.setProcessEnvironment(env);
    host.start(KX_HOST_PROGRAM, arguments);
    HostRun run;
    if (!host.waitForFinished(120000)) {
        host.kill();
        host.waitForFinished();
    }
    run.Ended = host.exitStatus() == QProcess::NormalExit;
    run.ExitCode = host.exitCode();
    run.Out = QString::fromUtf8(host.readAllStandardOutput());
    run.Err = QString::fromUtf8(host.readAllStandardError());
    return run;
}

// Words of Qt's own English messages about the command line and the platform.
const char* const QtEnglish[] = {"Usage",           "Options:",        "Unknown option",    "Missing value",
                                 "failed to start", "platform plugin", "could not connect", "Aborted"};

void ExpectNoQtEnglish(const HostRun& run) {
    for (const char* words : QtEnglish) {
        EXPECT_FALSE(run.Out.contains(words)) << words << " in: " << run.Out.toStdString();
        EXPECT_FALSE(run.Err.contains(words)) << words << " in: " << run.Err.toStdString();
    }
}

// An X server of the test's own, on a display number the server picks itself (so that tests
// running at once never share one), ended with the test.
class TXvfb {
  public:
    TXvfb() {
        const QString program = QStandardPaths::findExecutable("Xvfb");
        if (program.isEmpty()) {
            FError = "Xvfb is missing (Debian package xvfb): the host cannot be tried on a working display";
            return;
        }
        FServer.setProgram(program);
        FServer.setArguments({"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        FServer.setProcessChannelMode(QProcess::SeparateChannels);
        FServer.start();
        // The server writes its display number on the descriptor once it takes connections.
        while (FServer.waitForReadyRead(30000))
            if (FServer.canReadLine()) break;
        const QByteArray number = FServer.readLine().trimmed();
        if (number.isEmpty()) {
            FError = "Xvfb did not start: " + FServer.readAllStandardError().toStdString();
            return;
        }
        FDisplay = ":" + QString::fromLatin1(number);
    }
    ~TXvfb() {
        if (FServer.state() == QProcess::NotRunning) return;
        FServer.terminate();
        if (!FServer.waitForFinished(10000)) {
            FServer.kill();
            FServer.waitForFinished();
        }
    }
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    const QString& Display() const { return FDisplay; }
    const std::string& Error() const { return FError; }

  private:
    QProcess FServer;
    QString FDisplay;
    std::string FError;
};

// A display that nothing listens on.
const std::map<QString, QString> Unreachable = {{"DISPLAY", ":4711"}};

struct Terminal {
    const char* Name;
    std::map<QString, QString> Environment;
};

// The three terminals; fails the test, loudly, when no working display can be made.
std::vector<Terminal> Terminals(const TXvfb& xvfb) {
    std::vector<Terminal> terminals = {{"no display", {}}, {"a display that cannot be reached", Unreachable}};
    if (xvfb.Display().isEmpty())
        ADD_FAILURE() << xvfb.Error();
    else
        terminals.push_back({"a working display", {{"DISPLAY", xvfb.Display()}}});
    return terminals;
}

// Every option, answered the same on every terminal before a display is needed.
TEST(HostOptions, AreAnsweredAlikeOnEveryTerminal) {
    QTemporaryDir data;
    struct Case {
        QStringList Arguments;
        int ExitCode;
        const char* Said; // on standard output when it succeeds, else on standard error
    };
    const Case cases[] = {
        {{"--help"}, 0, "用法："},
        {{"-h"}, 0, "用法："},
        {{"--data", data.path(), "--help"}, 0, "用法："},
        {{"--bogus"}, 2, "不认识的选项“bogus”"},
        {{"--data", data.path(), "--bogus", "-x"}, 2, "不认识的选项“bogus”、“x”"},
        // A wrong option is refused beside help, whichever comes first.
        {{"--help", "--bogus"}, 2, "不认识的选项“bogus”"},
        {{"--bogus", "-h"}, 2, "不认识的选项“bogus”"},
        {{"--data"}, 2, "选项 --data 后面缺少它的值（文件夹）"},
        {{"--library"}, 2, "选项 --library 后面缺少它的值（文件）"},
        {{"--screenshot"}, 2, "选项 --screenshot 后面缺少它的值（文件）"},
        {{"--screenshots"}, 2, "选项 --screenshots 后面缺少它的值（文件夹）"},
        {{"--print-samples"}, 2, "选项 --print-samples 后面缺少它的值（文件夹）"},
        {{"--data", data.path(), "--print-samples"}, 2, "选项 --print-samples 后面缺少它的值"},
        // A word that is no option: a value given without its option, say.
        {{"stray"}, 2, "不认识的参数“stray”"},
        {{"--data", data.path(), "shots", "more"}, 2, "不认识的参数“shots”、“more”"},
        {{"--help", "stray"}, 2, "不认识的参数“stray”"},
    };
    const TXvfb xvfb;
    for (const Terminal& terminal : Terminals(xvfb)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(terminal.Name) + ": " + c.Arguments.join(' ').toStdString());
            const HostRun run = RunHost(c.Arguments, terminal.Environment);
            ASSERT_TRUE(run.Ended) << "ended by a signal or not at all: " << run.Err.toStdString();
            EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err.toStdString();
            const QString& said = c.ExitCode == 0 ? run.Out : run.Err;
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.Said))) << said.toStdString();
            if (c.ExitCode != 0) EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
            ExpectNoQtEnglish(run);
        }
    }
}

// Good options need a display: without one the host says so, on one that cannot be reached it
// says which, and on a working one it starts (and here photographs its window and ends). Qt's
// own options are good options.
TEST(HostOptions, GoodOptionsNeedAWorkingDisplay) {
    QTemporaryDir data;
    const QString picture = data.filePath("main.png");
    const QStringList start = {"--data", data.path(), "--screenshot", picture};
    struct Case {
        std::map<QString, QString> Environment;
        QStringList Arguments;
        int ExitCode;
        const char* Said; // on standard error
    };
    const TXvfb xvfb;
    std::vector<Case> cases = {
        {{}, {}, 1, "需要一个显示器来显示窗口，但没有设置 DISPLAY 或 WAYLAND_DISPLAY"},
        {{}, start, 1, "需要一个显示器"},
        {Unreachable, start, 1, "无法在显示器“:4711”上打开窗口"},
        {{}, QStringList{"-platform", "offscreen"} + start, 0, ""},
    };
    if (xvfb.Display().isEmpty())
        ADD_FAILURE() << xvfb.Error();
    else
        cases.push_back({{{"DISPLAY", xvfb.Display()}}, QStringList{"-style", "fusion"} + start, 0, ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(
            (c.Environment.empty() ? QString("no display") : c.Environment.begin()->second).toStdString() +
            ": " + c.Arguments.join(' ').toStdString());
        QFile::remove(picture);
        const HostRun run = RunHost(c.Arguments, c.Environment);
        ASSERT_TRUE(run.Ended) << "ended by a signal or not at all: " << run.Err.toStdString();
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Said))) << run.Err.toStdString();
        EXPECT_EQ(QFile::exists(picture), c.ExitCode == 0) << "the host did not start, or started";
        ExpectNoQtEnglish(run);
    }
}

// The help lists every option with what it does.
TEST(HostOptions, HelpListsEveryOption) {
    const HostRun run = RunHost({"--help"});
    ASSERT_TRUE(run.Ended);
    for (const char* option :
         {"-h, --help", "--data <文件夹>", "--library <文件>", "--screenshot <文件>",
          "--screenshots <文件夹>", "--print-samples <文件夹>", "数据库文件和 kxhost.ini 所在的文件夹"})
        EXPECT_TRUE(run.Out.contains(QString::fromUtf8(option)))
            << option << " not in: " << run.Out.toStdString();
}

} // namespace
