// Rows of SQLite statements are read straight from SQLite rather than through the Qt driver's
// values. What a data set holds must not change: every value of every declared type, read
// both ways, is the same value of the same type.
#include "platform/db/ado.h"
#include "platform/db/sql_values.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A value with its type, to compare and to show.
std::string Shown(const Variant& value) {
    return std::to_string(int(value.VarType())) + ":" + (value.IsNull() ? std::string("Null") : VarToStr(value));
}

// Every column type a layout's data meets, and values that fit their column and values that do
// not: text in number columns, numbers in text columns, non-ASCII and invalid UTF-8 text, an
// embedded NUL, blobs, NULL everywhere.
const char* const Columns = "t TEXT, v VARCHAR(10), i INTEGER, b BIGINT, r REAL, d DECIMAL(10,2), "
                            "dt DATE, ts DATETIME, bl BLOB, bo BOOLEAN, m CLOB, u";
const char* const Rows[] = {
    "'plain', 'short', 1, 9007199254740993, 1.5, 12.34, '2024-02-29', '2024-02-29 12:34:56', x'00ff41', 1, "
    "'memo text', 'free'",
    "'书名', '作者', -7, -1, -0.25, 0.1, '1999-12-31', '1999-12-31 23:59:59.5', x'', 0, '备注', 3",
    "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
    "42, 0.1 + 0.2, '17', 2.5, '3', 7, 45000, 45000.5, 'text in a blob', 'yes', 12, 0.1 + 0.2",
    "CAST(x'c3286162' AS TEXT), 'a' || char(0) || 'b', 2147483648, '12', 1e300, 123456789012.3456, "
    "'2024-01-01T08:00:00', '08:30', 'x', 2, CAST(x'ff' AS TEXT), x'414243'",
};

class SqliteRowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "sqlite_rows_writer");
            db.setDatabaseName(FDir.filePath("rows.db"));
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QString("CREATE TABLE items (%1)").arg(Columns)));
            for (const char* row : Rows)
                ASSERT_TRUE(query.exec(QString("INSERT INTO items VALUES (%1)").arg(row)))
                    << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase("sqlite_rows_writer");
        FConnection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(FDir.filePath("rows.db")));
    }

    // The rows as the data set reads them.
    std::vector<std::vector<std::string>> DataSetRows(const char* sql) {
        TADOQuery query;
        query.SetConnection(&FConnection);
        query.SQL().SetText(sql);
        query.Open();
        std::vector<std::vector<std::string>> rows;
        for (query.First(); !query.Eof(); query.Next()) {
            rows.emplace_back();
            for (int i = 0; i < query.FieldCount(); ++i)
                rows.back().push_back(Shown(query.FieldValue(i)));
        }
        FTypes.clear();
        for (int i = 0; i < query.FieldDefs().Count(); ++i)
            FTypes.push_back(query.FieldDefs().Items(i).DataType);
        return rows;
    }

    // The same rows through the Qt driver's values, each given to its column's reader.
    std::vector<std::vector<std::string>> DriverRows(const char* sql) {
        std::vector<std::vector<std::string>> rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "sqlite_rows_reader");
            db.setDatabaseName(FDir.filePath("rows.db"));
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            query.setForwardOnly(true);
            EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
            while (query.next()) {
                rows.emplace_back();
                for (size_t i = 0; i < FTypes.size(); ++i)
                    rows.back().push_back(Shown(ReaderFor(FTypes[i])(query.value(int(i)))));
            }
        }
        QSqlDatabase::removeDatabase("sqlite_rows_reader");
        return rows;
    }

    QTemporaryDir FDir;
    TADOConnection FConnection;
    std::vector<TFieldType> FTypes;
};

TEST_F(SqliteRowsTest, EveryValueIsReadAsTheDriverGivesIt) {
    // Date columns hold only dates here: a text that is no date fails the same way both ways,
    // which the other columns show well enough.
    const char* const statements[] = {
        "SELECT t, v, i, b, r, d, bl, bo, m, u FROM items ORDER BY rowid",
        "SELECT dt, ts FROM items WHERE rowid <> 4 ORDER BY rowid",
        "SELECT t, i FROM items WHERE i > 1000 ORDER BY rowid", // the first row is not the table's
        "SELECT t FROM items WHERE 0",                          // no row at all
        "SELECT count(*), sum(r), group_concat(t) FROM items",  // columns of no declared type
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        const auto read = DataSetRows(sql);
        EXPECT_EQ(read, DriverRows(sql));
    }
    EXPECT_EQ(DataSetRows("SELECT t FROM items WHERE rowid = 2").at(0).at(0),
              Shown(Variant(cp936::FromUtf8("书名"))));
}

TEST_F(SqliteRowsTest, ReadingAgainStartsAtTheFirstRow) {
    TADOQuery query;
    query.SetConnection(&FConnection);
    query.SQL().SetText("SELECT rowid, v FROM items ORDER BY rowid");
    for (int round = 0; round < 2; ++round) {
        query.Open();
        EXPECT_EQ(query.RecordCount(), 5);
        query.First();
        EXPECT_EQ(VarToStr(query.FieldValue(1)), "short");
        query.Close();
    }
}

// A database closed under a data set that is still reading (its statement is finalized under
// the query) stops the reading with the driver's own error.
TEST_F(SqliteRowsTest, ADatabaseClosedUnderTheRowsStopsTheReading) {
    TADOQuery query;
    query.SetName("Many");
    query.SetConnection(&FConnection);
    query.SQL().SetText("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                        "SELECT i FROM n");
    query.Open();
    query.First();
    for (const QString& name : QSqlDatabase::connectionNames())
        if (name.startsWith("kx_ado_")) QSqlDatabase::database(name, false).close();
    int rows = 1;
    try {
        for (query.Next(); !query.Eof(); query.Next())
            ++rows;
        ADD_FAILURE() << "read " << rows << " rows to the end";
    } catch (const EDataFetchError& error) {
        EXPECT_EQ(error.DataSetName(), "Many");
        EXPECT_LT(rows, 20000);
    }
}

} // namespace
