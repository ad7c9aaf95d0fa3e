/*
 * Exercises PostgreSQL access over a real socket and a real server. The first test connects to a
 * port that accepts and then stays mute, and expects an error that speaks of a timeout. The second
 * drives one query object through definitions, a bound insert, a select and a drop on a temporary
 * server, so its statements depend on their order. Both skip when the Qt driver is absent, the
 * second also when the server reports something missing.
 */
#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "support/postgres_server.h"

#include <QSqlDatabase>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A TCP port on the loopback address whose connections the kernel accepts but nobody serves.
class SilentListener {
  public:
    // FPort stays 0 when bind, listen or getsockname fails, which the test checks before
    // connecting. After listen the kernel completes handshakes by itself, so a client gets
    // connected and then waits for an answer that never comes.
    SilentListener() : FSocket(socket(AF_INET, SOCK_STREAM, 0)) {
        // The zeroed port asks bind for any free one; getsockname then tells which was chosen.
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

TEST(PostgresServer, DefinitionsRunUnpreparedAndParametersStayBound) {
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
        GTEST_SKIP() << "The Qt PostgreSQL driver (libqt6sql6-psql) is not installed.";
    // Declared before the connection and the query, so it is destroyed after both.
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
    // PostgreSQL cannot prepare definitions such as CREATE TABLE. The :x sits in a comment, so it
    // must not count as a parameter.
    for (const char* sql :
         {"SET TIME ZONE 'Asia/Shanghai'", "CREATE TABLE visits (day date, stamp timestamp, note text)",
          "TRUNCATE visits", "-- a comment :x\nCREATE INDEX visits_day ON visits (day)"})
        EXPECT_NO_THROW(exec(sql)) << sql;

    const TDateTime day = EncodeDate(2011, 8, 13);
    // The quote, semicolon and colon in the note must reach the table as data, and the name in the
    // trailing comment gets no value.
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
    // The same query object runs the DROP next, so its result is closed first.
    query.Close();
    EXPECT_NO_THROW(exec("DROP TABLE visits"));
}

} // namespace
