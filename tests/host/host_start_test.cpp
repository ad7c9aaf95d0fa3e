// The demo host's start: a data folder it cannot use or a damaged system database is reported
// in an error box that names what failed, and nothing of the start goes on.
#include "host/host_data.h"
#include "host/startup.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

// The text of the error the host's start raises in `folder`; empty when it started.
QString StartError(const QString& folder) {
    try {
        HostData data(folder);
    } catch (const std::exception& e) {
        return cp936::ToUnicode(e.what());
    }
    return {};
}

// The text of the error box the report of `message` shows, answered through the modal hook.
QString ErrorBoxText(const QString& message) {
    QString shown;
    PushModalAnswer([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) shown = box->text();
        return mrOk;
    });
    ReportStartError(message, true);
    EXPECT_EQ(PendingModalAnswers(), 0);
    ClearModalAnswers();
    return shown;
}

} // namespace

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A system database that is no database at all, or one whose pages are damaged: the error box
// names the file and says what can be done, in Chinese, and the file is left as it was.
TEST(HostStart, DamagedSystemDatabaseIsNamedInAnErrorBox) {
    struct Case {
        const char* Name;
        std::function<void(const QString& path)> Damage;
    };
    const Case cases[] = {
        {"no database",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(4096, 'x'));
         }},
        {"damaged pages",
         [](const QString& path) {
             {
                 QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
                 db.setDatabaseName(path);
                 ASSERT_TRUE(db.open());
                 QSqlQuery query(db);
                 ASSERT_TRUE(query.exec("CREATE TABLE report_module_kx (id INTEGER PRIMARY KEY, x TEXT)"));
                 db.close();
             }
             QSqlDatabase::removeDatabase("damage");
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(100); // the first page's b-tree header, after the file header
             file.write(QByteArray(60, '\xFF'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString path = dir.filePath("system.db");
        c.Damage(path);
        const QByteArray before = FileBytes(path);
        const QString error = StartError(dir.path());
        EXPECT_TRUE(error.startsWith(QString::fromUtf8("系统数据库文件 %1 已损坏").arg(path)))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8("备份"))) << error.toStdString();
        EXPECT_TRUE(error.contains("--data")) << error.toStdString();
        EXPECT_FALSE(error.contains("malformed")) << error.toStdString();
        EXPECT_EQ(ErrorBoxText(error), error);
        EXPECT_EQ(FileBytes(path), before) << "the damaged file was changed";
    }
}

// The folder's mode keeps others out; the superuser passes mode bits, so then a folder of the
// kernel's that nobody may create files in stands for it.
TEST(HostStart, FolderThatCannotBeWrittenSaysSo) {
    QTemporaryDir dir;
    QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    if (geteuid() == 0) folder = "/sys";
    const QString error = StartError(folder);
    EXPECT_TRUE(error.contains(QString::fromUtf8("没有访问权限"))) << error.toStdString();
    EXPECT_FALSE(error.contains("Permission denied")) << error.toStdString();
    EXPECT_FALSE(error.contains("Could not find file")) << error.toStdString();
    EXPECT_TRUE(ErrorBoxText(error).contains(QString::fromUtf8("没有访问权限")));
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(HostStart, FolderThatCannotBeMadeSaysWhy) {
    QTemporaryDir dir;
    QFile file(dir.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString error = StartError(dir.filePath("plain/data"));
    EXPECT_TRUE(error.contains("plain")) << error.toStdString();
    EXPECT_FALSE(error.contains("Could not find file")) << error.toStdString();
}
