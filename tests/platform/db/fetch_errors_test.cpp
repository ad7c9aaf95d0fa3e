// Rows that stop coming part way: an SQLite value that cannot be computed at row N, and a
// PostgreSQL connection that drops while the rows arrive. Whoever reads the data set meets the
// error, naming the data set; no reader takes the rows before it for the whole data set.
#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "support/postgres_server.h"
#include "support/sqlite_file.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// abs() of the smallest 64-bit integer is the one integer SQLite refuses to compute ("integer
// overflow"); a sum that overflows would fail only at its end, and an addition turns real.
AnsiString FailingAt(int row) {
    return "SELECT id, name, CASE WHEN id = " + IntToStr(row) +
           " THEN abs(-9223372036854775807 - 1) ELSE id END AS checked FROM items ORDER BY id";
}

// Reads the data set as a report does, from its first row to its end; the error that ended
// the reading, if one did, and the rows seen before it.
struct Reading {
    std::optional<EDataFetchError> Error;
    int Rows = 0;
};

Reading ReadToEnd(TDataSet& data) {
    Reading reading;
    try {
        data.Open();
        for (data.First(); !data.Eof(); data.Next())
            ++reading.Rows;
    } catch (const EDataFetchError& error) {
        reading.Error = error;
    }
    return reading;
}

class SqliteFetchErrors : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(WriteSqliteFile(FDir.filePath("items.db"),
                                    "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)",
                                    "INSERT INTO items (name) VALUES (?)", 6000,
                                    [](int i) { return QVariantList{QString("item %1").arg(i + 1)}; }));
        FConnection.SetConnectionString("Provider=SQLite;Data Source=" +
                                        cp936::FromUnicode(FDir.filePath("items.db")));
        FQuery.SetName("Items");
        FQuery.SetConnection(&FConnection);
    }

    void Execute(const AnsiString& sql) {
        TADOQuery statement;
        statement.SetConnection(&FConnection);
        statement.SQL().SetText(sql);
        statement.ExecSQL();
    }

    QTemporaryDir FDir;
    TADOConnection FConnection;
    TADOQuery FQuery;
};

TEST_F(SqliteFetchErrors, AValueThatFailsAtRowNStopsTheReadingAndNamesTheDataSet) {
    FQuery.SQL().SetText(FailingAt(5000));
    const Reading reading = ReadToEnd(FQuery);
    ASSERT_TRUE(reading.Error) << "read " << reading.Rows << " rows as if they were all";
    EXPECT_LT(reading.Rows, 5000);
    EXPECT_EQ(reading.Error->DataSetName(), "Items");
    EXPECT_EQ(reading.Error->RowsRead(), 4999);
    EXPECT_EQ(
        cp936::ToUnicode(reading.Error->Message()),
        QString::fromUtf8("数据集“Items”的数据没有读完：读出 4999 行之后，数据库报告了错误。\n详细信息：") +
            cp936::ToUnicode(reading.Error->Detail()));
    EXPECT_NE(reading.Error->Detail().find("integer overflow"), AnsiString::npos) << reading.Error->Detail();

    // The same statement without the failing row reads every row, and so does the query again.
    FQuery.Close();
    FQuery.SQL().SetText(FailingAt(7000));
    const Reading whole = ReadToEnd(FQuery);
    EXPECT_FALSE(whole.Error);
    EXPECT_EQ(whole.Rows, 6000);
    EXPECT_EQ(FQuery.RecordCount(), 6000);
}

// The failure on the first row comes while the statement runs: opening fails as any bad
// statement does, and the query stays closed.
TEST_F(SqliteFetchErrors, AFailureOnTheFirstRowFailsTheOpening) {
    FQuery.SQL().SetText(FailingAt(1));
    EXPECT_THROW(FQuery.Open(), EDatabaseError);
    EXPECT_FALSE(FQuery.Active());
}

// A value that is not of its field's kind at row 3,000 of 6,000: a text that is no date in a
// date column, an amount beyond the money range in a decimal column. The rows stop there as at
// a failed fetch, and the message names the data set, the row and the field, with what was
// wrong with the value on the detail line.
TEST_F(SqliteFetchErrors, AValueNotOfItsFieldsKindStopsTheRowsAtItsRowAndField) {
    const struct {
        const char* Field;
        const char* Value;
        const char* Detail;
    } cases[] = {
        {"due", "'not a date'", "“not a date”不是有效的日期和时间。"},
        {"amount", "922337203685478", "922337203685478 超出金额的范围（±922337203685477.5807）。"},
        {"amount", "-1e300", "-1E300 超出金额的范围（±922337203685477.5807）。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " = " + c.Value);
        Execute("DROP TABLE IF EXISTS dues");
        Execute("CREATE TABLE dues (id INTEGER PRIMARY KEY, due DATETIME, amount DECIMAL(19,4))");
        Execute("INSERT INTO dues SELECT id, '2024-02-29 12:00:00', id * 0.25 FROM items");
        Execute(AnsiString("UPDATE dues SET ") + c.Field + " = " + c.Value + " WHERE id = 3000");
        FQuery.SQL().SetText("SELECT id, due, amount FROM dues ORDER BY id");
        const Reading reading = ReadToEnd(FQuery);
        ASSERT_TRUE(reading.Error) << "read " << reading.Rows << " rows as if they were all";
        EXPECT_EQ(reading.Rows, 2999);
        EXPECT_EQ(reading.Error->RowsRead(), 2999);
        EXPECT_EQ(reading.Error->FieldName(), c.Field);
        EXPECT_EQ(
            cp936::ToUnicode(reading.Error->Message()),
            QString::fromUtf8("数据集“Items”的数据没有读完：第 3000 行字段“%1”的值无法读出。\n详细信息：%2")
                .arg(c.Field, QString::fromUtf8(c.Detail)));
        // A reader that moves on past the row meets the same error again.
        EXPECT_THROW(FQuery.Last(), EDataFetchError);
        FQuery.Close();
    }
}

// The ends of the money range are amounts: the double nearest each reads as that end.
TEST_F(SqliteFetchErrors, AmountsAtTheEndsOfTheMoneyRangeReadWhole) {
    Execute("CREATE TABLE amounts (id INTEGER PRIMARY KEY, amount DECIMAL(19,4))");
    Execute("INSERT INTO amounts (amount) VALUES (922337203685477.5807), (-922337203685477.5808), "
            "(922337203685477.5), (0.0001)");
    FQuery.SQL().SetText("SELECT amount FROM amounts ORDER BY id");
    FQuery.Open();
    std::vector<int64_t> raw;
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next())
        raw.push_back(FQuery.FieldValue(0).AsCurrency().Value);
    EXPECT_EQ(raw, (std::vector<int64_t>{INT64_MAX, INT64_MIN, 9223372036854775000, 1}));
}

// A query named Loans on a server of the test's own; the test is skipped, saying why, where the
// driver or the server is missing.
class PostgresFetchErrors : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!QSqlDatabase::isDriverAvailable("QPSQL"))
            GTEST_SKIP() << "The Qt PostgreSQL driver (libqt6sql6-psql) is not installed.";
        if (!server.Missing().isEmpty())
            GTEST_SKIP() << "NO POSTGRESQL SERVER FOR THIS TEST: " << server.Missing().toStdString();
        connection.SetConnectionString(server.ConnectionString());
        query.SetName("Loans");
        query.SetConnection(&connection);
    }

    TemporaryServer server;
    TADOConnection connection;
    TADOQuery query;
};

// The server ends the connection of the reading query while rows are on their way, as an
// administrator's pg_terminate_backend or a server going down does.
TEST_F(PostgresFetchErrors, AConnectionThatDropsDuringTheFetchStopsTheReading) {
    query.SQL().SetText("SELECT g, repeat('x', 40) AS note, "
                        "CASE WHEN g = 5000 THEN pg_terminate_backend(pg_backend_pid()) END AS dropped "
                        "FROM generate_series(1, 2000000) AS g");
    const Reading reading = ReadToEnd(query);
    ASSERT_TRUE(reading.Error) << "read " << reading.Rows << " rows as if they were all";
    // The row that ended the connection may still arrive, the millions after it do not.
    EXPECT_LE(reading.Rows, 5000);
    EXPECT_EQ(reading.Error->DataSetName(), "Loans");
    EXPECT_GE(reading.Error->RowsRead(), 4999);
    EXPECT_LE(reading.Error->RowsRead(), 5000);
    EXPECT_NE(reading.Error->Message().find(KX_ANSI("数据集“Loans”的数据没有读完")), AnsiString::npos);
}

// A timestamp the class library has no date for ('infinity') at row 3,000, through the
// driver's values.
TEST_F(PostgresFetchErrors, AValueNotOfItsFieldsKindStopsTheRowsAtItsRowAndField) {
    query.SQL().SetText("SELECT g AS id, CASE WHEN g = 3000 THEN 'infinity'::timestamp "
                        "ELSE timestamp '2024-02-29 12:00' END AS due FROM generate_series(1, 6000) AS g");
    const Reading reading = ReadToEnd(query);
    ASSERT_TRUE(reading.Error) << "read " << reading.Rows << " rows as if they were all";
    EXPECT_EQ(reading.Rows, 2999);
    EXPECT_EQ(reading.Error->FieldName(), "due");
    EXPECT_EQ(reading.Error->Message().rfind(
                  KX_ANSI("数据集“Loans”的数据没有读完：第 3000 行字段“due”的值无法读出。"), 0),
              0u)
        << reading.Error->Message();
}

} // namespace
