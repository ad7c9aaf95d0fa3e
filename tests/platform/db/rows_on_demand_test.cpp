// SQL datasets read their rows as their users ask for them: opening reads the first few, moving
// forward, row numbers and searches read up to the row wanted, and the count, the last row and
// appending read the rest. What the users see is what reading every row at once showed:
// navigation both ways, bookmarks, filters, lookups, a master and its detail, and another
// statement on the same connection while rows are still to come (which a PostgreSQL connection
// would otherwise drop). Rows that stop coming stop every reader that needs them.
#include "platform/db/ado.h"
#include "platform/db/db_grid.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"
#include "support/postgres_server.h"
#include "support/sqlite_file.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 6000;

int Id(TDataSet& data) {
    return data.FieldByName("id")->AsInteger();
}

// The ids of every row from the first to the end.
std::vector<int> Ids(TDataSet& data) {
    std::vector<int> ids;
    for (data.First(); !data.Eof(); data.Next())
        ids.push_back(Id(data));
    return ids;
}

std::vector<int> Range(int from, int to) {
    std::vector<int> ids;
    for (int id = from; id <= to; ++id)
        ids.push_back(id);
    return ids;
}

// What every database shares: `items` (id 1 to 6000, name "item <id>", part id / 100) and
// `parts` (id 0 to 60, title "part <id>").
class RowsOnDemand {
  public:
    virtual ~RowsOnDemand() = default;
    TADOConnection Connection;

    std::unique_ptr<TADOQuery> Query(const AnsiString& sql, const char* name = "Items") {
        auto query = std::make_unique<TADOQuery>();
        query->SetName(name);
        query->SetConnection(&Connection);
        query->SQL().SetText(sql);
        return query;
    }

    // Everything a report, a grid or a script may do with the rows, against what reading them
    // all at once gave.
    void ExpectReadAsAsked() {
        auto items = Query("SELECT id, name, part FROM items ORDER BY id");
        items->Open();
        EXPECT_LT(items->FetchedRecordCount(), 200) << "opening read every row";
        EXPECT_EQ(Id(*items), 1);
        EXPECT_EQ(items->MoveBy(499), 499);
        EXPECT_EQ(Id(*items), 500);
        EXPECT_TRUE(items->HasRowAfter());
        EXPECT_LT(items->FetchedRecordCount(), 1000) << "looking for a next row read further";
        const TBookmark at500 = items->GetBookmark();
        ASSERT_TRUE(items->Locate("id", Variant(3000), 0));
        EXPECT_EQ(items->RecNo(), 3000);
        items->Prior();
        EXPECT_EQ(Id(*items), 2999);
        items->GotoBookmark(at500);
        EXPECT_EQ(Id(*items), 500);
        items->SetRecNo(4000);
        EXPECT_EQ(Id(*items), 4000);
        EXPECT_LT(items->FetchedRecordCount(), Rows);
        EXPECT_FALSE(items->Locate("id", Variant(Rows + 1), 0));
        EXPECT_EQ(Id(*items), 4000);
        EXPECT_EQ(items->RecordCount(), Rows);
        items->Last();
        EXPECT_EQ(Id(*items), Rows);
        EXPECT_TRUE(items->Eof());
        EXPECT_EQ(Ids(*items), Range(1, Rows));

        // A filter set while rows are still to come filters those too.
        auto filtered = Query("SELECT id, name, part FROM items ORDER BY id");
        filtered->Open();
        filtered->SetFilter("id > 5990");
        filtered->SetFiltered(true);
        EXPECT_EQ(Id(*filtered), 5991);
        EXPECT_TRUE(filtered->HasRowAfter());
        filtered->SetRecNo(10);
        EXPECT_EQ(Id(*filtered), Rows);
        EXPECT_FALSE(filtered->HasRowAfter()) << "the last row the filter lets through";
        EXPECT_EQ(Ids(*filtered), Range(5991, Rows));
        EXPECT_EQ(filtered->RecordCount(), 10);

        // A lookup finds a row past those read.
        auto parts = Query("SELECT id, title FROM parts ORDER BY id DESC", "Parts");
        parts->Open();
        auto listed = Query("SELECT id, part FROM items ORDER BY id");
        TPersistentField id{"id", ftInteger};
        TPersistentField part{"part", ftInteger};
        TPersistentField title{"title", ftString, 20};
        title.Lookup = true;
        title.LookupDataSet = parts.get();
        title.KeyFields = "part";
        title.LookupKeyFields = "id";
        title.LookupResultField = "title";
        for (const TPersistentField& field : {id, part, title})
            listed->AddPersistentField(field);
        listed->Open();
        EXPECT_EQ(listed->FieldByName("title")->AsString(), "part 0");
        listed->Last();
        EXPECT_EQ(listed->FieldByName("title")->AsString(), "part 60");
    }

    // A master and its detail over one connection: each move of the master runs the detail's
    // statement again while the master's rows are still to come.
    void ExpectMasterAndDetailWhole() {
        auto parts = Query("SELECT id, title FROM parts ORDER BY id", "Parts");
        TDataSource source;
        source.SetDataSet(parts.get());
        auto items = Query("SELECT id, name FROM items WHERE part = :id ORDER BY id");
        items->SetDataSource(&source);
        parts->Open();
        items->Open();
        int details = 0;
        std::vector<int> masters;
        for (parts->First(); !parts->Eof(); parts->Next()) {
            masters.push_back(Id(*parts));
            details += items->RecordCount();
        }
        EXPECT_EQ(masters, Range(0, 60));
        EXPECT_EQ(details, Rows);
    }

    // Another statement on the connection while a query still has rows to come.
    void ExpectOtherStatementsLeaveTheRowsWhole() {
        auto items = Query("SELECT id, name FROM items ORDER BY id");
        items->Open();
        auto count = Query("SELECT count(*) AS n FROM parts", "Count");
        count->Open();
        EXPECT_EQ(count->Fields(0)->AsInteger(), 61);
        auto other = Query("UPDATE parts SET title = title WHERE id = 0", "Touch");
        other->ExecSQL();
        {
            QSqlQuery raw(Connection.Database());
            EXPECT_TRUE(raw.exec("SELECT 1"));
        }
        EXPECT_EQ(Ids(*items), Range(1, Rows));
        // Closing the connection leaves the query with every row, as reading them all at once did.
        auto kept = Query("SELECT id, name FROM items ORDER BY id");
        kept->Open();
        Connection.Close();
        EXPECT_TRUE(kept->Active());
        EXPECT_EQ(Ids(*kept), Range(1, Rows));
    }
};

class SqliteRowsOnDemand : public ::testing::Test, public RowsOnDemand {
  protected:
    void SetUp() override {
        const QString file = FDir.filePath("items.db");
        ASSERT_TRUE(WriteSqliteFile(file, "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, part INTEGER)",
                                    "INSERT INTO items (name, part) VALUES (?, ?)", Rows, [](int i) {
                                        return QVariantList{QString("item %1").arg(i + 1), (i + 1) / 100};
                                    }));
        ASSERT_TRUE(WriteSqliteFile(file, "CREATE TABLE parts (id INTEGER PRIMARY KEY, title TEXT)",
                                    "INSERT INTO parts (id, title) VALUES (?, ?)", 61,
                                    [](int i) { return QVariantList{i, QString("part %1").arg(i)}; }));
        Connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
    }
    QTemporaryDir FDir;
};

TEST_F(SqliteRowsOnDemand, RowsAreReadAsTheyAreAskedFor) {
    ExpectReadAsAsked();
}

TEST_F(SqliteRowsOnDemand, MasterAndDetailOverOneConnectionAreWhole) {
    ExpectMasterAndDetailWhole();
}

TEST_F(SqliteRowsOnDemand, OtherStatementsOnTheConnectionLeaveTheRowsWhole) {
    ExpectOtherStatementsLeaveTheRowsWhole();
}

// A value that fails at row 5,000, met while reading on demand: the reader that needs that row
// meets the error, and so does every later one, until the query closes; the rows before it are
// still there to go back to.
TEST_F(SqliteRowsOnDemand, RowsThatStopComingStopEveryReaderThatNeedsThem) {
    auto items = Query("SELECT id, name, CASE WHEN id = 5000 THEN abs(-9223372036854775807 - 1) ELSE id END AS "
                       "checked FROM items ORDER BY id");
    items->Open();
    EXPECT_EQ(items->MoveBy(4998), 4998);
    EXPECT_EQ(Id(*items), 4999);
    EXPECT_FALSE(items->FetchFailed());
    const std::vector<std::pair<const char*, std::function<void()>>> readers = {
        {"Next", [&] { items->Next(); }},
        {"RecordCount", [&] { items->RecordCount(); }},
        {"Last", [&] { items->Last(); }},
        {"Locate", [&] { items->Locate("id", Variant(Rows), 0); }},
        {"SetRecNo", [&] { items->SetRecNo(5500); }},
        {"Append", [&] { items->Append(); }},
    };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        try {
            read();
            ADD_FAILURE() << "read past the failure";
        } catch (const EDataFetchError& error) {
            EXPECT_EQ(error.DataSetName(), "Items");
            EXPECT_EQ(error.RowsRead(), 4999);
        }
        EXPECT_TRUE(items->FetchFailed());
        EXPECT_FALSE(items->Eof());
        EXPECT_EQ(Id(*items), 4999);
    }
    items->First();
    EXPECT_EQ(Id(*items), 1);
    EXPECT_EQ(items->FetchedRecordCount(), 4999);

    // A grid over it shows the rows that came and tells why the others did not, once.
    std::vector<std::string> told;
    const TExceptionHandler previous =
        SetExceptionHandler([&](const std::exception& error) { told.push_back(error.what()); });
    items->Close();
    TDataSource source;
    source.SetDataSet(items.get());
    TDBGrid grid;
    grid.SetDataSource(&source);
    items->Open();
    items->Next();
    SetExceptionHandler(previous);
    EXPECT_EQ(grid.model()->rowCount(), 4999);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(std::string(told[0]).find(KX_ANSI("数据集“Items”的数据没有读完")), std::string::npos);
    grid.SetDataSource(nullptr);

    // Opened again, the query reads from the start.
    items->Close();
    items->SQL().SetText("SELECT id, name FROM items ORDER BY id");
    items->Open();
    EXPECT_FALSE(items->FetchFailed());
    EXPECT_EQ(items->RecordCount(), Rows);
}

class PostgresRowsOnDemand : public ::testing::Test, public RowsOnDemand {
  protected:
    void SetUp() override {
        if (!QSqlDatabase::isDriverAvailable("QPSQL"))
            GTEST_SKIP() << "The Qt PostgreSQL driver (libqt6sql6-psql) is not installed.";
        if (!FServer.Missing().isEmpty())
            GTEST_SKIP() << "NO POSTGRESQL SERVER FOR THIS TEST: " << FServer.Missing().toStdString();
        Connection.SetConnectionString(FServer.ConnectionString());
        for (const char* sql : {"CREATE TABLE items AS SELECT g AS id, 'item ' || g AS name, g / 100 AS part "
                                "FROM generate_series(1, 6000) AS g",
                                "CREATE TABLE parts AS SELECT g AS id, 'part ' || g AS title FROM "
                                "generate_series(0, 60) AS g"})
            Query(sql)->ExecSQL();
    }
    TemporaryServer FServer;
};

TEST_F(PostgresRowsOnDemand, ReadAsAskedMasterAndDetailAndOtherStatements) {
    ExpectReadAsAsked();
    ExpectMasterAndDetailWhole();
    ExpectOtherStatementsLeaveTheRowsWhole();
}

// An administrator ends the reading query's connection from another one while rows are still
// to come: the reader that needs the rows after those that arrived meets the error.
TEST_F(PostgresRowsOnDemand, AConnectionEndedFromAnotherStopsTheReading) {
    auto rows = Query("SELECT g AS id, repeat('x', 40) AS note FROM generate_series(1, 2000000) AS g", "Loans");
    rows->Open();
    EXPECT_EQ(rows->MoveBy(9), 9);
    TADOConnection admin;
    admin.SetConnectionString(FServer.ConnectionString());
    auto end = std::make_unique<TADOQuery>();
    end->SetConnection(&admin);
    end->SQL().SetText("SELECT pg_terminate_backend(pid) AS ended FROM pg_stat_activity "
                       "WHERE query LIKE '%generate_series(1, 2000000)%' AND pid <> pg_backend_pid()");
    end->Open();
    ASSERT_EQ(end->RecordCount(), 1);
    EXPECT_TRUE(end->Fields(0)->AsBoolean());
    int read = 10;
    try {
        while (!rows->Eof()) {
            rows->Next();
            ++read;
        }
        ADD_FAILURE() << "read " << read << " rows as if they were all";
    } catch (const EDataFetchError& error) {
        EXPECT_EQ(error.DataSetName(), "Loans");
        EXPECT_LT(error.RowsRead(), 2000000);
        EXPECT_NE(error.Message().find(KX_ANSI("数据集“Loans”的数据没有读完")), AnsiString::npos);
    }
    EXPECT_TRUE(rows->FetchFailed());
}

} // namespace
