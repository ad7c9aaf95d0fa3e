// The demo host reads its options before it needs a display: help, an option it does not know
// and an option without its value are answered on a terminal without one, in Chinese, and good
// options without a display are told that a display is needed. None of these ends by a signal
// or says anything in Qt's English.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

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

TEST(HostOptions, AreReadWithoutADisplay) {
    QTemporaryDir data;
    struct Case {
        QStringList Arguments;
        bool Succeeds;
        const char* Said; // on standard output when it succeeds, else on standard error
    };
    const Case cases[] = {
        {{"--help"}, true, "用法："},
        {{"-h"}, true, "用法："},
        {{"--bogus"}, false, "不认识的选项“bogus”"},
        {{"--data", data.path(), "--bogus", "-x"}, false, "不认识的选项“bogus”、“x”"},
        {{"--data"}, false, "选项 --data 后面缺少它的值（文件夹）"},
        {{"--print-samples"}, false, "选项 --print-samples 后面缺少它的值"},
        {{}, false, "需要一个显示器来显示窗口，但没有设置 DISPLAY 或 WAYLAND_DISPLAY"},
        {{"--data", data.path()}, false, "需要一个显示器"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const HostRun run = RunHost(c.Arguments);
        ASSERT_TRUE(run.Ended) << "ended by a signal or not at all: " << run.Err.toStdString();
        if (c.Succeeds) {
            EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
            EXPECT_TRUE(run.Out.contains(QString::fromUtf8(c.Said))) << run.Out.toStdString();
        } else {
            EXPECT_NE(run.ExitCode, 0);
            EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Said))) << run.Err.toStdString();
        }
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

// A display named that cannot be reached: the host says so in its words and ends with an exit
// code, where Qt would abort; the help is still given there.
TEST(HostOptions, ADisplayThatCannotBeReachedIsTold) {
    const std::map<QString, QString> unreachable = {{"DISPLAY", ":4711"}};
    const HostRun run = RunHost({}, unreachable);
    ASSERT_TRUE(run.Ended) << "ended by a signal or not at all: " << run.Err.toStdString();
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(QString::fromUtf8("无法在显示器“:4711”上打开窗口")))
        << run.Err.toStdString();
    ExpectNoQtEnglish(run);

    const HostRun help = RunHost({"--help"}, unreachable);
    ASSERT_TRUE(help.Ended);
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Out.contains(QString::fromUtf8("用法："))) << help.Out.toStdString();
}

} // namespace
