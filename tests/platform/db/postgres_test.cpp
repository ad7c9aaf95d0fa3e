#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A TCP port on the loopback address whose connections the kernel accepts but nobody serves.
class SilentListener {
  public:
    SilentListener() : FSocket(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(FSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(FSocket, 8) != 0 ||
            getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        FPort = ntohs(address.sin_port);
    }
    ~SilentListener() { close(FSocket); }
    int Port() const { return FPort; }

  private:
    int FSocket;
    int FPort = 0;
};

TEST(PostgresConnection, SilentServerTimesOut) {
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
        GTEST_SKIP() << "The Qt PostgreSQL driver (libqt6sql6-psql) is not installed.";
    SilentListener listener;
    ASSERT_NE(listener.Port(), 0);
    TADOConnection connection;
    connection.SetConnectionString(
        "Provider=PostgreSQL;Data Source=127.0.0.1;Port=" + IntToStr(listener.Port()) +
        ";Initial Catalog=shop;User ID=kx;Connect Timeout=2");
    try {
        connection.Open();
        FAIL() << "connected";
    } catch (const EDatabaseError& error) {
        EXPECT_NE(error.Message().find("timeout"), AnsiString::npos) << error.Message();
    }
    EXPECT_FALSE(connection.Connected());
}

// A throw-away PostgreSQL cluster in a temporary folder, reached through its Unix socket only.
// As root the server programs run as the "postgres" user, since they refuse to run as root.
class TemporaryServer {
  public:
    TemporaryServer() {
        QStringList initdb = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& version : initdb)
            if (QFile::exists("/usr/lib/postgresql/" + version + "/bin/initdb"))
                FBin = "/usr/lib/postgresql/" + version + "/bin/";
        if (FBin.isEmpty()) {
            FMissing = "PostgreSQL's server programs are not installed (Debian package postgresql)";
            return;
        }
        if (geteuid() == 0) {
            passwd* user = getpwnam("postgres");
            if (!user) {
                FMissing = "running as root without a \"postgres\" user for the server";
                return;
            }
            if (chown(QFile::encodeName(FDir.path()).constData(), user->pw_uid, user->pw_gid) != 0) return;
            FUser = "postgres";
        }
        if (!Run("initdb",
                 {"-D", Data(), "-A", "trust", "-U", "kx", "-E", "UTF8", "--locale=C", "--no-sync"}) ||
            !Run("pg_ctl", {"-D", Data(), "-l", FDir.filePath("log"), "-w", "-o",
                            "-c listen_addresses='' -k " + FDir.path() + " -p 5439 -F", "start"}))
            FMissing = "the temporary server did not start: " + FOutput;
        else
            FStarted = true;
    }
    ~TemporaryServer() {
        if (FStarted) Run("pg_ctl", {"-D", Data(), "-m", "immediate", "-w", "stop"});
    }
    const QString& Missing() const { return FMissing; }
    AnsiString ConnectionString() const {
        return "Provider=PostgreSQL;Data Source=" + cp936::FromUnicode(FDir.path()) +
               ";Port=5439;Initial Catalog=postgres;User ID=kx";
    }

  private:
    QString Data() const { return FDir.filePath("data"); }
    bool Run(const QString& program, QStringList arguments) {
        QProcess process;
        if (FUser.isEmpty()) {
            process.start(FBin + program, arguments);
        } else {
            arguments.prepend(FBin + program);
            arguments = QStringList{"-u", FUser, "--"} + arguments;
            process.start("runuser", arguments);
        }
        bool done = process.waitForFinished(60000) && process.exitCode() == 0;
        FOutput = QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput());
        return done;
    }

    QTemporaryDir FDir;
    QString FBin, FUser, FMissing, FOutput;
    bool FStarted = false;
};

TEST(PostgresServer, DefinitionsRunUnpreparedAndParametersStayBound) {
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
        GTEST_SKIP() << "The Qt PostgreSQL driver (libqt6sql6-psql) is not installed.";
    TemporaryServer server;
    if (!server.Missing().isEmpty())
        GTEST_SKIP() << "NO POSTGRESQL SERVER FOR THIS TEST: " << server.Missing().toStdString();
    TADOConnection connection;
    connection.SetConnectionString(server.ConnectionString());
    TADOQuery query;
    query.SetConnection(&connection);
    auto exec = [&](const char* sql, std::initializer_list<std::pair<const char*, Variant>> values = {}) {
        query.SQL().SetText(sql);
        for (const auto& [name, value] : values)
            query.Parameters().ParamByName(name).Value = value;
        return query.ExecSQL();
    };
    for (const char* sql :
         {"SET TIME ZONE 'Asia/Shanghai'", "CREATE TABLE visits (day date, stamp timestamp, note text)",
          "TRUNCATE visits", "-- a comment :x\nCREATE INDEX visits_day ON visits (day)"})
        EXPECT_NO_THROW(exec(sql)) << sql;

    const TDateTime day = EncodeDate(2011, 8, 13);
    EXPECT_EQ(exec("INSERT INTO visits VALUES (:day, :stamp, :note) /* :not_a_parameter */",
                   {{"day", Variant::FromDate(day)},
                    {"stamp", Variant::FromDate(day + EncodeTime(10, 30, 0, 0))},
                    {"note", "it's 10:30; O'Neil"}}),
              1);
    query.SQL().SetText("SELECT note::text, stamp FROM visits WHERE day = :day AND note <> ':day'");
    query.Parameters().ParamByName("day").Value = Variant::FromDate(day);
    query.Open();
    ASSERT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.Fields(0)->AsString(), "it's 10:30; O'Neil");
    EXPECT_EQ(query.Fields(1)->AsDateTime(), day + EncodeTime(10, 30, 0, 0));
    query.Close();
    EXPECT_NO_THROW(exec("DROP TABLE visits"));
}

} // namespace
