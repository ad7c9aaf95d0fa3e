/*
 * Checks the ADO-style connection, table, query and parameter classes against a real SQLite file
 * in a temporary folder. The fixture lets a plain Qt connection create the file, opens its own
 * connection on it and makes one table with a column for each field type under test. Tests then
 * write rows through bound parameters and read them back through a table, a query or a second
 * client on the same file. A memory dataset serves both as a yardstick for what a table returns
 * and as the master that detail queries follow. The parameter parser and the connection's refusals
 * are tried without the fixture.
 */
#include "platform/db/ado.h"
#include "platform/db/memory_dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Another SQLite program's connection to the same file, to write what such a program writes.
class OtherClient {
  public:
    // Qt's driver creates the file when it does not exist, which the fixture relies on. The
    // connection is registered under one fixed name, so two of these objects must not live at
    // once: the second would replace the first's connection.
    explicit OtherClient(const QString& file) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kName);
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
    }
    // Qt wants no connection handle or query still alive when a connection is removed. That is why
    // the constructor's handle is a local, and the other methods look the connection up by name
    // rather than keep it.
    ~OtherClient() { QSqlDatabase::removeDatabase(kName); }
    void Exec(const char* sql) {
        QSqlQuery query(QSqlDatabase::database(kName));
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }
    // Gives the first column of the first row as text. A statement that yields no row fails the
    // test just as one that does not run.
    QString Text(const char* sql) {
        QSqlQuery query(QSqlDatabase::database(kName));
        EXPECT_TRUE(query.exec(sql) && query.next()) << query.lastError().text().toStdString();
        return query.value(0).toString();
    }

  private:
    static constexpr const char* kName = "other_client";
};

// Every test gets a new folder, file and table, so rows never carry over from one test to the
// next.
class SqliteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // The object is a temporary that ends with this statement: the file stays behind, while
        // the connection name is free again for a test that makes its own client.
        OtherClient(FDir.filePath("test.db")); // connections open existing files only
        FConnection.SetConnectionString("Provider=SQLite;Data Source=" +
                                        cp936::FromUnicode(FDir.filePath("test.db")));
        // The declared types matter, not only the names: the tests expect VARCHAR(30) to give a
        // string field of size 30, DECIMAL a currency value and BOOLEAN a boolean one.
        Exec("CREATE TABLE goods (id INTEGER, name VARCHAR(30), price DECIMAL(10,2), weight REAL, "
             "made DATE, stamp DATETIME, picture BLOB, ok BOOLEAN)");
    }
    // Setting the SQL text comes first because it creates the parameters that the loop then looks
    // up by name. A name the statement does not contain raises an error instead of being passed
    // over.
    int Exec(const AnsiString& sql, std::initializer_list<std::pair<const char*, Variant>> values = {}) {
        TADOQuery query;
        query.SetConnection(&FConnection);
        query.SQL().SetText(sql);
        for (const auto& [name, value] : values)
            query.Parameters().ParamByName(name).Value = value;
        return query.ExecSQL();
    }
    // Only the id, name and date vary. The other columns are fixed so that a row's text can be
    // written out in full in an expectation; the picture's four bytes include 0 and 0xFF to show
    // that binary data is not cut or converted.
    void InsertGoods(int id, const AnsiString& name, const Variant& made) {
        Exec("INSERT INTO goods VALUES (:id, :name, :price, :weight, :made, :stamp, :picture, :ok)",
             {{"id", id},
              {"name", name},
              {"price", Currency::FromDouble(12.34)},
              {"weight", 0.5},
              {"made", made},
              {"stamp", Variant::FromDate(EncodeDate(2005, 1, 1) + EncodeTime(13, 14, 15, 0))},
              {"picture", Variant::FromBytes({0, 1, 2, 0xFF})},
              {"ok", true}});
    }

    // The folder is declared before the connection, so it is destroyed after it: the connection to
    // the file is gone by the time the folder is deleted.
    QTemporaryDir FDir;
    TADOConnection FConnection;
};

// What a report reads of one row, the same way over any dataset.
std::vector<AnsiString> Walk(TDataSet& data) {
    std::vector<AnsiString> seen;
    // Going to the first record makes the walk independent of where the dataset stood, such as at
    // its end after an earlier loop.
    for (data.First(); !data.Eof(); data.Next()) {
        AnsiString line;
        for (const char* name : {"id", "name", "price", "weight", "made", "stamp", "ok"})
            line += VarToStr(data.FieldByName(name)->Value()) + "|";
        // The picture is read through a blob stream, unlike the other fields, and only its size
        // goes into the line.
        auto blob = data.CreateBlobStream(data.FieldByName("picture"), bmRead);
        line += IntToStr(blob->Size());
        seen.push_back(line);
    }
    return seen;
}

// Checks the table's field types and values directly, then copies its rows into a memory dataset
// and expects both to read alike.
TEST_F(SqliteTest, TableReadsTheSameAsAMemoryDataSet) {
    InsertGoods(1, KX_ANSI("中文名称"), Variant::FromDate(EncodeDate(2005, 1, 1)));
    InsertGoods(2, "plain", Variant::Null());

    TADOTable table;
    table.SetConnection(&FConnection);
    table.SetTableName("goods");
    // Orders the rows by id, so that the first line compared at the end is certain to be row 1.
    table.SetIndexFieldNames("id");
    table.Open();

    struct Expected {
        const char* name;
        TFieldType type;
        TVarType varType;
    };
    const Expected columns[] = {{"id", ftInteger, varInteger},  {"name", ftString, varString},
                                {"price", ftBCD, varCurrency},  {"weight", ftFloat, varDouble},
                                {"made", ftDate, varDate},      {"stamp", ftDateTime, varDate},
                                {"picture", ftBlob, varString}, {"ok", ftBoolean, varBoolean}};
    // The value types are read on row 1, where no column is null. Row 2 has a null date, which
    // would not report a date type.
    table.First();
    for (const Expected& column : columns) {
        SCOPED_TRACE(column.name);
        TField* field = table.FieldByName(column.name);
        EXPECT_EQ(field->DataType(), column.type);
        EXPECT_EQ(field->Value().VarType(), column.varType);
    }
    EXPECT_EQ(table.FieldByName("name")->Size(), 30);
    EXPECT_EQ(table.FieldByName("name")->AsString(), KX_ANSI("中文名称"));
    // The length is given because the data begins with a zero byte, which would otherwise end the
    // string at once.
    EXPECT_EQ(table.FieldByName("picture")->AsString(), AnsiString("\x00\x01\x02\xFF", 4));

    TMemoryDataSet memory;
    for (int i = 0; i < table.FieldDefs().Count(); ++i)
        memory.FieldDefs().Add(table.FieldDefs().Items(i).Name, table.FieldDefs().Items(i).DataType);
    memory.Open();
    for (table.First(); !table.Eof(); table.Next()) {
        memory.Append();
        // Values are copied by position, which works because the memory dataset's fields were
        // defined in the table's order.
        for (int i = 0; i < table.FieldCount(); ++i)
            memory.Fields(i)->SetValue(table.Fields(i)->Value());
        memory.Post();
    }
    std::vector<AnsiString> fromTable = Walk(table);
    EXPECT_EQ(fromTable, Walk(memory));
    ASSERT_EQ(fromTable.size(), 2u);
    // The final 4 is the size of the picture in bytes; the text before it is the seven other
    // columns, each closed by a bar.
    EXPECT_EQ(fromTable[0], "1|" + KX_ANSI("中文名称") + "|12.34|0.5|2005-1-1|2005-1-1 13:14:15|True|4");
}

TEST_F(SqliteTest, ValuesAreBoundNotSpliced) {
    // Pasted into the statement, this text would close the string literal and start a second
    // command. Bound as a value, it must come back unchanged and also match itself in the WHERE
    // clause.
    AnsiString nasty = "x'); DROP TABLE goods; --\"; '";
    InsertGoods(7, nasty, Variant::Null());
    TADOQuery query;
    query.SetConnection(&FConnection);
    query.SQL().SetText("SELECT name FROM goods WHERE name = :name AND id = :id");
    ASSERT_EQ(query.Parameters().Count(), 2);
    // The statement spells it :name, so this also shows that parameters are found regardless of
    // case.
    query.Parameters().ParamByName("NAME").Value = nasty;
    query.Parameters().ParamByName("id").Value = 7;
    query.Open();
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.FieldByName("name")->AsString(), nasty);
    EXPECT_THROW(query.Parameters().ParamByName("missing"), EDatabaseError);
}

TEST(ADOParameters, PlaceholdersOutsideQuotesAndComments) {
    TParameters parameters;
    // Colons inside single quotes, double quotes, the :: cast and both kinds of comment make no
    // parameter. Of the rest, :c occurs twice but counts once, which leaves c and F1.
    parameters.ParseSQL("select ':a', \":b\" , x::text, :c -- :d\n /* :e */ from t where y = :c or z=:F1");
    ASSERT_EQ(parameters.Count(), 2);
    EXPECT_EQ(parameters.Items(0).Name, "c");
    EXPECT_EQ(parameters.Items(1).Name, "F1");
    parameters.Items(0).Value = 5;
    // The new text reverses the order, so c moves from index 0 to index 1 and must bring its 5
    // along.
    parameters.ParseSQL("select :F1, :c");
    EXPECT_EQ(parameters.Items(1).Value.AsInteger(), 5); // known parameters keep their values
}

// A master of one integer field "id" holding `ids`, on its first record.
void OpenMasterOfIds(TMemoryDataSet& master, std::initializer_list<int> ids) {
    master.FieldDefs().Add("id", ftInteger);
    master.Open();
    for (int id : ids) master.AppendRecord({id});
    // Appending leaves the dataset on the last record, hence the step back to the first.
    master.First();
}

TEST_F(SqliteTest, QueryFollowsItsMasterThroughParameters) {
    InsertGoods(1, "one", Variant::Null());
    InsertGoods(2, "two", Variant::Null());
    TMemoryDataSet master;
    // The ids run against the order of insertion, so a detail query that ignored its master and
    // returned the table's first row would show "one" and fail.
    OpenMasterOfIds(master, {2, 1});
    TDataSource source;
    source.SetDataSet(&master);

    TADOQuery detail;
    detail.SetConnection(&FConnection);
    detail.SQL().SetText("SELECT name FROM goods WHERE id = :id");
    detail.SetDataSource(&source);
    detail.Open();
    EXPECT_EQ(detail.FieldByName("name")->AsString(), "two");
    // Moving the master is enough: the open detail query must fetch its row again without being
    // closed or reopened by the caller.
    master.Next();
    EXPECT_EQ(detail.FieldByName("name")->AsString(), "one");
}

// MasterParams names the master field behind a parameter of another name; a named field the
// master lacks is an error when the query opens, and the query stays closed.
TEST_F(SqliteTest, QueryParametersFilledFromNamedMasterFields) {
    InsertGoods(1, "one", Variant::Null());
    InsertGoods(2, "two", Variant::Null());
    TMemoryDataSet master;
    OpenMasterOfIds(master, {2, 1});
    TDataSource source;
    source.SetDataSet(&master);

    TADOQuery detail;
    detail.SetConnection(&FConnection);
    detail.SQL().SetText("SELECT name FROM goods WHERE id = :goods_id");
    // The parameter stands left of the equals sign, the master's field right of it.
    detail.MasterParams().Add("goods_id=id");
    detail.SetDataSource(&source);
    detail.Open();
    EXPECT_EQ(detail.FieldByName("name")->AsString(), "two");
    master.Next();
    EXPECT_EQ(detail.FieldByName("name")->AsString(), "one");

    detail.Close();
    detail.MasterParams().SetText("goods_id=missing");
    EXPECT_THROW(detail.Open(), EDatabaseError);
    EXPECT_FALSE(detail.Active());
}

TEST_F(SqliteTest, ClosedQueryDescribesItsColumnsAndErrorsCarryTheDriverText) {
    TADOQuery query;
    query.SetConnection(&FConnection);
    query.SQL().SetText("SELECT id, name FROM goods");
    // Fetches the column descriptions without leaving the query open.
    query.FieldDefs().Update();
    EXPECT_EQ(query.FieldDefs().Count(), 2);
    EXPECT_FALSE(query.Active());

    query.SQL().SetText("SELECT missing FROM nowhere");
    try {
        query.Open();
        FAIL() << "no error";
    } catch (const EDatabaseError& error) {
        // The table name can only come from the driver's own message, so finding it shows that
        // this text was passed on.
        EXPECT_NE(error.Message().find("nowhere"), AnsiString::npos) << error.Message();
    }
    EXPECT_FALSE(query.Active());

    TStringList tables;
    FConnection.GetTableNames(tables);
    EXPECT_EQ(tables.Text(), "goods\r\n");
}

// Rows another SQLite program wrote, in the forms SQLite's own date functions use.
TEST_F(SqliteTest, DateParametersFindRowsWrittenByAnotherClient) {
    OtherClient other(FDir.filePath("test.db"));
    other.Exec("CREATE TABLE visits (day DATE, stamp DATETIME)");
    // SQLite keeps these dates as text and compares them as text, so a parameter matches only if
    // it is bound in the same form. The stamps lie at the edges of the 13th: one second before it,
    // within it, and at the very midnight that ends it.
    other.Exec("INSERT INTO visits VALUES ('2011-08-12', '2011-08-12 23:59:59'), "
               "('2011-08-13', '2011-08-13 10:00:00'), ('2011-08-14', '2011-08-14 00:00:00')");
    const Variant day12 = Variant::FromDate(EncodeDate(2011, 8, 12));
    const Variant day13 = Variant::FromDate(EncodeDate(2011, 8, 13));
    const Variant day14 = Variant::FromDate(EncodeDate(2011, 8, 14));
    struct Case {
        const char* sql;
        Variant from, to;
        const char* days; // the days found, in order
    };
    const Case cases[] = {
        {"SELECT day FROM visits WHERE day = :a", day13, Variant(), "13"},
        {"SELECT day FROM visits WHERE day BETWEEN :a AND :b ORDER BY day", day12, day13, "12 13"},
        {"SELECT day FROM visits WHERE day >= :a AND day < :b", day13, day14, "13"},
        {"SELECT day FROM visits WHERE stamp >= :a AND stamp < :b", day13, day14, "13"},
        {"SELECT day FROM visits WHERE stamp = :a",
         Variant::FromDate(day13.AsDate() + EncodeTime(10, 0, 0, 0)), Variant(), "13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        TADOQuery query;
        query.SetConnection(&FConnection);
        query.SQL().SetText(c.sql);
        query.Parameters().Items(0).Value = c.from;
        // Cases with a single placeholder leave their second value empty, and it is not assigned.
        if (query.Parameters().Count() > 1) query.Parameters().Items(1).Value = c.to;
        query.Open();
        AnsiString days;
        // Joins the two-digit days with blanks, so that the 12th and 13th give "12 13".
        for (; !query.Eof(); query.Next())
            days += (days.empty() ? "" : " ") + FormatDateTime("dd", query.Fields(0)->AsDateTime());
        EXPECT_EQ(days, c.days);
    }

    // What this side writes, the other program reads in the same forms.
    Exec("INSERT INTO visits VALUES (:day, :stamp)",
         {{"day", day14}, {"stamp", Variant::FromDate(day14.AsDate() + EncodeTime(8, 30, 0, 0))}});
    // Three rows were there before, so the new one has rowid 4. A value with no time part must be
    // written as a bare date, one with a time part as date and time.
    EXPECT_EQ(other.Text("SELECT day || '|' || stamp FROM visits WHERE rowid = 4"),
              "2011-08-14|2011-08-14 08:30:00");
}

TEST_F(SqliteTest, StatementsWithCommentsLiteralsCastsAndTimesRunOrFailCleanly) {
    InsertGoods(1, "one", Variant::Null());
    struct Case {
        const char* sql;
        const char* first; // the first row's first column; null: must fail; kEither: either
    };
    // Compared by address below, not by content, so the cases must use this very object.
    static const char* const kEither = "(either)";
    const Case cases[] = {
        {"SELECT name FROM goods WHERE id = :id -- the :name, at 10:30", "one"},
        {"SELECT name FROM goods /* :x, ':y' */ WHERE id = :id", "one"},
        {"/* :x */ SELECT name FROM goods WHERE id = :id", "one"},
        {"SELECT name FROM goods WHERE id = :id; -- trailing :note", "one"},
        {"SELECT name FROM goods WHERE id = :id /* trailing */", "one"},
        {"SELECT '10:30' || name FROM goods WHERE id = :id", "10:30one"},
        {"SELECT name FROM goods WHERE id = :id AND name <> 'it''s :id'", "one"},
        {"SELECT \"name\" FROM goods WHERE \"id\" = :id", "one"},
        {"SELECT name || ':' || '12:00:00' FROM goods WHERE id = :id", "one:12:00:00"},
        {"SELECT name FROM goods WHERE id = :id -- \xD6\xD0\xCE\xC4 :id\n AND 1 = 1", "one"},
        {"SELECT name FROM goods -- only a comment :id", "one"},
        {"SELECT name::text FROM goods WHERE id = :id", nullptr},
        {"SELECT name FROM goods WHERE id = :id; SELECT 2", nullptr},
        {"SELECT 'unterminated FROM goods WHERE id = :id", nullptr},
        {"SELECT name FROM goods WHERE id = ?", nullptr},
        {"-- nothing but a comment :id", nullptr},
        {"/* nothing but an unterminated comment", nullptr},
        {"", nullptr},
        // Ragged ends: any clean outcome will do.
        {"SELECT 1 --", kEither},
        {"SELECT 1 /*/", kEither},
        {"SELECT :", kEither},
        {"SELECT 1::", kEither},
        {"SELECT $$", kEither},
        {"SELECT $a$ :id", kEither},
        {"SELECT E'\\", kEither},
        {"SELECT :\x81", kEither},
        {"SELECT '\x81", kEither},
        {"SELECT \"\x81\"\"", kEither},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        TADOQuery query;
        query.SetConnection(&FConnection);
        query.SQL().SetText(c.sql);
        // Looks the parameter up without raising, because in some cases :id stands only in a
        // comment or a literal and is no parameter at all.
        if (TParameter* id = query.Parameters().FindParam("id")) id->Value = 1;
        try {
            query.Open();
            // Reached only when the statement ran, so a case marked as having to fail ends the
            // test here.
            ASSERT_NE(c.first, nullptr) << "ran";
            if (c.first == kEither) continue;
            ASSERT_GT(query.FieldCount(), 0);
            EXPECT_EQ(query.Fields(0)->AsString(), c.first);
        } catch (const EDatabaseError& error) {
            // Only database errors are caught; an exception of another kind escapes and fails the
            // test, even for the cases where either outcome will do.
            EXPECT_TRUE(c.first == nullptr || c.first == kEither) << error.Message();
            EXPECT_FALSE(query.Active());
        }
    }
}

TEST_F(SqliteTest, MissingFilesAreNamedAndNeverCreated) {
    const QString missing = FDir.filePath("mispelt.db");
    // Tries the default mode as well as both explicit ones, since SQLite by itself would create
    // the file when opened for writing.
    for (const char* mode : {"", ";Mode=Read", ";Mode=ReadWrite"}) {
        SCOPED_TRACE(mode);
        TADOConnection connection;
        connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(missing) + mode);
        try {
            connection.Open();
            FAIL() << "opened";
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.Message(), KX_ANSI("找不到数据库文件“") + cp936::FromUnicode(missing) + KX_ANSI("”。"));
        }
        EXPECT_FALSE(QFile::exists(missing));
    }

    InsertGoods(1, "one", Variant::Null());
    // A second connection to the fixture's file, opened for reading only: the SELECT must work and
    // the DELETE must be refused.
    TADOConnection reader;
    reader.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(FDir.filePath("test.db")) +
                               ";Mode=Read");
    TADOQuery query;
    query.SetConnection(&reader);
    query.SQL().SetText("SELECT name FROM goods");
    query.Open();
    EXPECT_EQ(query.FieldByName("name")->AsString(), "one");
    query.SQL().SetText("DELETE FROM goods");
    EXPECT_THROW(query.ExecSQL(), EDatabaseError);
}

// Three ways to have no usable connection: no connection string, a provider that is not supported,
// and a query that was never given a connection. Each must raise a database error.
TEST(ADOConnection, UnknownProviderAndMissingStringRaise) {
    TADOConnection connection;
    EXPECT_THROW(connection.Open(), EDatabaseError);
    connection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb");
    EXPECT_THROW(connection.Open(), EDatabaseError);
    TADOQuery query;
    query.SQL().SetText("select 1");
    EXPECT_THROW(query.Open(), EDatabaseError);
}

} // namespace
