// ./kx demo's printing step on a fresh account: the host's first start makes the design password
// and the demo passes it on to the terminal, where it unlocks the stored digest; a run whose host
// tells no password (a later start on the same account) says where a password is set instead.
#include "platform/rtl/password_hash.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct DemoRun {
    int ExitCode = -1;
    QString Terminal; // what the demo writes on standard output
};

DemoRun RunDemoSamples(const QString& host, const QString& folder, const QString& config) {
    QProcess demo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config);
    environment.remove("DISPLAY");
    demo.setProcessEnvironment(environment);
    demo.start("bash", {KX_SCRIPT, "demo-samples", host, folder});
    DemoRun run;
    if (!demo.waitForFinished(240000)) {
        demo.kill();
        demo.waitForFinished();
        return run;
    }
    run.ExitCode = demo.exitStatus() == QProcess::NormalExit ? demo.exitCode() : -1;
    run.Terminal = QString::fromUtf8(demo.readAllStandardOutput());
    return run;
}

// The digest kept in the settings file, as the host writes it.
QString StoredDigest(const QString& settingsFile) {
    QFile file(settingsFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.trimmed().startsWith("DesignPassword=")) return QString::fromUtf8(line.trimmed().mid(15));
    return {};
}

TEST(DemoPassword, TheFirstRunShowsThePasswordTheSettingsKeep) {
    QTemporaryDir dir;
    const QString config = dir.filePath("config");
    const DemoRun run = RunDemoSamples(KX_HOST_PROGRAM, dir.filePath("demo"), config);
    ASSERT_EQ(run.ExitCode, 0) << run.Terminal.toStdString();
    const QRegularExpressionMatch shown =
        QRegularExpression(QString::fromUtf8("设计密码是 (\\d{8})")).match(run.Terminal);
    ASSERT_TRUE(shown.hasMatch()) << run.Terminal.toStdString();
    const QString digest = StoredDigest(QDir(config).filePath("YXO SoftWare/Kalvex Itronia.ini"));
    ASSERT_TRUE(KXIsPasswordHash(digest)) << digest.toStdString();
    EXPECT_TRUE(KXCheckPassword(shown.captured(1), digest));
    EXPECT_TRUE(run.Terminal.contains("books.pdf")) << run.Terminal.toStdString();
}

// A host that made its password before (here one that prints nothing and tells nothing): the
// demo says where to set one.
TEST(DemoPassword, ARunWithoutANewPasswordSaysWhereToSetOne) {
    QTemporaryDir dir;
    const QString config = dir.filePath("config");
    const DemoRun run = RunDemoSamples("true", dir.filePath("demo"), config);
    ASSERT_EQ(run.ExitCode, 0) << run.Terminal.toStdString();
    EXPECT_FALSE(run.Terminal.contains(QString::fromUtf8("设计密码是"))) << run.Terminal.toStdString();
    EXPECT_TRUE(run.Terminal.contains("DesignPassword") && run.Terminal.contains("[PrintFormat]") &&
                run.Terminal.contains(QDir(config).filePath("YXO SoftWare/Kalvex Itronia.ini")))
        << run.Terminal.toStdString();
}

} // namespace
