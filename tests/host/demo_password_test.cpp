// ./kx demo's printing step on a fresh account: the host's first start makes the design password
// and the demo passes it on to the terminal, where it unlocks the stored digest; a run whose host
// tells no password (a later start on the same account) says where a password is set instead.
// A later run keeps the host's data as the user left it.
#include "platform/rtl/password_hash.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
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

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names of the layouts stored for a module key in a system database file.
QStringList LayoutNames(const QString& systemDatabase, const QString& key) {
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "demo-layouts");
        db.setDatabaseName(systemDatabase);
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare("SELECT report_name FROM report_module_kx WHERE group_code = ? ORDER BY xh");
            query.addBindValue(key);
            query.exec();
            while (query.next())
                names << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase("demo-layouts");
    return names;
}

// The user starts the host on the demo's data and saves a layout there; the demo run again
// prints its samples once more and leaves that data as it was.
TEST(DemoRerun, KeepsALayoutSavedBetweenRuns) {
    QTemporaryDir dir;
    const QString config = dir.filePath("config");
    const QString demo = dir.filePath("demo");
    const DemoRun first = RunDemoSamples(KX_HOST_PROGRAM, demo, config);
    ASSERT_EQ(first.ExitCode, 0) << first.Terminal.toStdString();

    // The host's data folder with a layout the user saved there (of the system database, only
    // the layout table).
    const QString data = QDir(demo).filePath("data");
    ASSERT_TRUE(QDir().mkpath(data));
    const QString system = QDir(data).filePath("system.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "demo-user");
        db.setDatabaseName(system);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("CREATE TABLE IF NOT EXISTS report_module_kx (group_code VARCHAR(100), xh INTEGER, "
                               "report_name VARCHAR(100), rpttype VARCHAR(20), report_data BLOB)"));
        query.prepare("INSERT INTO report_module_kx (group_code, xh, report_name, rpttype, report_data) "
                      "VALUES ('books', 99, ?, ?, ?)");
        query.addBindValue(QString::fromUtf8("我的图书清单"));
        query.addBindValue(QString::fromUtf8("标准式"));
        query.addBindValue(QByteArray("saved by the user"));
        ASSERT_TRUE(query.exec());
    }
    QSqlDatabase::removeDatabase("demo-user");
    const QByteArray saved = Bytes(system);
    ASSERT_TRUE(LayoutNames(system, "books").contains(QString::fromUtf8("我的图书清单")));

    const DemoRun again = RunDemoSamples(KX_HOST_PROGRAM, demo, config);
    ASSERT_EQ(again.ExitCode, 0) << again.Terminal.toStdString();
    EXPECT_TRUE(again.Terminal.contains("books.pdf")) << again.Terminal.toStdString();
    EXPECT_TRUE(again.Terminal.contains(data)) << "the run does not say the data is kept: "
                                              << again.Terminal.toStdString();
    EXPECT_TRUE(Bytes(system) == saved) << "the host's system database was changed";
    EXPECT_TRUE(LayoutNames(system, "books").contains(QString::fromUtf8("我的图书清单")));
}

} // namespace
