// The query builder's model as SQL text, run against SQLite and PostgreSQL; and the model as
// design text.
#include "data/query/query_sql.h"
#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "support/postgres_server.h"
#include "support/sqlite_file.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Test literals are UTF-8, while the model and the statements hold code page 936 bytes.
AnsiString Cp(const char* utf8) {
    return cp936::FromUnicode(QString::fromUtf8(utf8));
}

// The schema every statement runs against, and its rows.
std::vector<AnsiString> SchemaStatements() {
    // Keys are left unmatched on both sides so that join kinds give different counts: `a` has ids
    // 1 and 2, `b` has aids 1, 1 and 3. On id=aid an inner join gives 2 rows, a left join 3 and a
    // full join 4.
    return {"CREATE TABLE a (id integer, name varchar(10))",
            "CREATE TABLE b (aid integer, qty integer)",
            "CREATE TABLE c (aid integer, name varchar(10))",
            "CREATE TABLE orders (id integer, customer varchar(10), size varchar(2))",
            "CREATE TABLE items (oid integer, qty integer)",
            "CREATE TABLE \"order lines\" (oid integer, \"unit price\" integer)",
            Cp("CREATE TABLE 客户 (编号 integer, 名称 varchar(10))"),
            "CREATE TABLE wide (field001 integer, field002 integer, field003 integer, field004 integer, "
            "field005 integer, field006 integer, field007 integer, field008 integer, field009 integer, "
            "field010 integer)",
            "INSERT INTO a VALUES (1, 'x'), (2, 'y')",
            "INSERT INTO b VALUES (1, 10), (1, 11), (3, 12)",
            "INSERT INTO c VALUES (1, 'x'), (3, 'q')",
            "INSERT INTO orders VALUES (1, 'Li', 'L'), (2, 'Wang', 'M')",
            "INSERT INTO items VALUES (1, 5), (1, 7), (2, 1)",
            "INSERT INTO \"order lines\" VALUES (1, 30)",
            Cp("INSERT INTO 客户 VALUES (1, '李')"),
            "INSERT INTO wide VALUES (1, 2, 3, 4, 5, 6, 7, 8, 9, 10)"};
}

// Doubles as the field lookup passed to the design reader. The names start at field number 1 in
// the model, because number 0 stands for `*`.
std::vector<AnsiString> FieldsOf(const AnsiString& table) {
    if (table == "a") return {"id", "name"};
    if (table == "b") return {"aid", "qty"};
    if (table == "c") return {"aid", "name"};
    if (table == "orders" || table == "Orders") return {"id", "customer", "size"};
    if (table == "items" || table == "Items") return {"oid", "qty"};
    if (table == "order lines") return {"oid", "unit price"};
    if (table == Cp("客户")) return {Cp("编号"), Cp("名称")};
    if (table == "wide") {
        std::vector<AnsiString> fields;
        for (int i = 1; i <= 10; ++i)
            fields.push_back("field0" + AnsiString(i < 10 ? "0" : "") + std::to_string(i));
        return fields;
    }
    // An unknown table has no fields, which is how the design tests make the table `gone`
    // disappear.
    return {};
}

struct SqlCase {
    const char* Name;
    std::function<void(TKXQBModel&)> Build;
    std::vector<AnsiString> Lines;
    // Row count that SQLite and PostgreSQL must both return for the statement.
    int Rows;
};

void Tables(TKXQBModel& model, std::initializer_list<const char*> names) {
    for (const char* name : names)
        model.AddTable(name, 0, 0, FieldsOf(name));
}

// The table must have been added before, since the result of FindTable is dereferenced unchecked.
void Choose(TKXQBModel& model, const char* table, int field) {
    model.ChooseField(*model.FindTable(table), field);
}

// `join` is 0 for inner, 1 for left, 2 for right and 3 for full outer; `op` 0 gives `=` and 5
// gives `<>`. A failed assertion leaves this helper only, so the case still goes on to generate
// its statement.
void Link(TKXQBModel& model, const char* t1, int f1, const char* t2, int f2, int join, int op = 0) {
    // The link takes the operator before the join kind, the reverse of this helper's parameters.
    ASSERT_TRUE(model.AddLink({t1, f1, t2, f2, op, join}));
}

std::vector<SqlCase> Cases() {
    return {
        {"one table quotes reserved names only",
         [](TKXQBModel& m) { Tables(m, {"orders"}), Choose(m, "orders", 1), Choose(m, "orders", 3); },
         {"SELECT id, orders.\"size\"", "FROM orders orders"},
         2},
        {"inner link qualifies and quotes in lower case",
         [](TKXQBModel& m) {
             // An inner link becomes a WHERE condition rather than a JOIN. Quoted names are
             // case-sensitive in PostgreSQL, so they must match the lower-case names of the
             // schema.
             Tables(m, {"a", "b"}), Link(m, "a", 1, "b", 1, 0), Choose(m, "a", 1), Choose(m, "b", 2);
         },
         {"SELECT a.\"id\", b.\"qty\"", "FROM a a, b b", "WHERE a.\"id\"=b.\"aid\""},
         2},
        {"left outer link makes one entry",
         [](TKXQBModel& m) {
             // The model keeps the capitals of `Orders`, while the statement uses lower case.
             // Order 1 has two items and order 2 has one, hence 3 rows.
             Tables(m, {"Orders", "Items"}), Link(m, "Orders", 1, "Items", 1, 1), Choose(m, "Orders", 1),
                 Choose(m, "Items", 2);
         },
         {"SELECT id, qty", "FROM orders orders LEFT OUTER JOIN items items ON orders.id=items.oid"},
         3},
        {"right outer link with an operator",
         [](TKXQBModel& m) {
             // With `<>`, each of the two `b` rows with aid 1 pairs with a.id 2, and the row with
             // aid 3 pairs with both `a` rows: 1+1+2 = 4.
             Tables(m, {"a", "b"}), Link(m, "a", 1, "b", 1, 2, 5), Choose(m, "b", 2);
         },
         {"SELECT qty", "FROM a a RIGHT OUTER JOIN b b ON a.id<>b.aid"},
         4},
        {"full outer link",
         [](TKXQBModel& m) {
             // Choosing field 0 selects `*`. Two matched rows, a.id 2 alone and b.aid 3 alone make
             // 4.
             Tables(m, {"a", "b"}), Link(m, "a", 1, "b", 1, 3), Choose(m, "a", 0);
         },
         {"SELECT *", "FROM a a FULL OUTER JOIN b b ON a.id=b.aid"},
         4},
        {"aliases, calculated fields, grouping and ordering",
         [](TKXQBModel& m) {
             Tables(m, {"orders", "items"}), Link(m, "orders", 1, "items", 1, 0), Choose(m, "orders", 2);
             m.Fields[0].Alias = "Who";
             // No function is set on this one, so the expected `Sum(items.qty)` also pins Sum as
             // the default of a new calculated field.
             m.AddCalcField(*m.FindTable("items"), 2);
             m.CalcFields[0].Alias = "Total";
             m.AddCalcField(*m.FindTable("items"), 1);
             m.CalcFields[1].Alias = "N";
             m.CalcFields[1].Function = "Count";
             m.Groups = {"orders.customer"};
             // A sort may name a calculated field's alias, written as it is, or a table.field,
             // written qualified. An empty direction adds no keyword.
             m.Sorts = {{"Total", KXQBDescending}, {"orders.customer", ""}};
         },
         {"SELECT orders.\"customer\" Who, Sum(items.qty) Total, Count(items.oid) N",
          "FROM orders orders, items items", "WHERE orders.\"id\"=items.\"oid\"",
          "GROUP BY orders.\"customer\"", "ORDER BY Total DESC, orders.\"customer\""},
         2},
        {"names with blanks",
         [](TKXQBModel& m) {
             Tables(m, {"order lines"}), Choose(m, "order lines", 2);
             m.AddCalcField(*m.FindTable("order lines"), 2);
             m.CalcFields[0].Alias = "top price";
             m.CalcFields[0].Function = "Max";
             // Group names are stored unquoted as table.field; the generator has to quote the two
             // parts separately, not the whole text.
             m.Groups = {"order lines.unit price"};
         },
         {"SELECT \"order lines\".\"unit price\", Max(\"order lines\".\"unit price\") \"top price\"",
          "FROM \"order lines\" \"order lines\"", "GROUP BY \"order lines\".\"unit price\""},
         1},
        {"CJK names",
         [](TKXQBModel& m) {
             m.AddTable(Cp("客户"), 0, 0, FieldsOf(Cp("客户")));
             // The temporary behind c_str() lives until the end of this full expression, which
             // covers the call.
             Choose(m, Cp("客户").c_str(), 2);
             m.Sorts = {{Cp("客户.编号"), ""}};
         },
         {Cp("SELECT 名称"), Cp("FROM 客户 客户"), Cp("ORDER BY 编号")},
         1},
        {"long clauses wrap",
         [](TKXQBModel& m) {
             // The break falls between two fields, and the continuation line starts with the
             // comma, so the joined lines still form one statement.
             Tables(m, {"wide"});
             for (int i = 1; i <= 10; ++i)
                 Choose(m, "wide", i);
         },
         {"SELECT field001, field002, field003, field004, field005, field006",
          "    , field007, field008, field009, field010", "FROM wide wide"},
         1},
        // Outer joins that share a table make one entry that names each table once.
        {"outer joins sharing a table chain",
         [](TKXQBModel& m) {
             // `b` is already in the entry when the second link comes, so just `c` is appended.
             // a.id 1 gives two rows and a.id 2 gives one padded with nulls.
             Tables(m, {"a", "b", "c"}), Link(m, "a", 1, "b", 1, 1), Link(m, "b", 1, "c", 1, 1);
             Choose(m, "a", 1), Choose(m, "b", 2);
         },
         {"SELECT id, qty", "FROM a a LEFT OUTER JOIN b b ON a.id=b.aid LEFT OUTER JOIN c c ON b.aid=c.aid"},
         3},
        {"an outer join toward a joined table turns round",
         [](TKXQBModel& m) {
             // The second link keeps the rows of `c`, but `b` already stands on the left of the
             // chain. Appending `c` therefore turns LEFT into RIGHT, which still keeps them: c.aid
             // 1 matches two rows and c.aid 3 stays alone, 3 in all.
             Tables(m, {"a", "b", "c"}), Link(m, "a", 1, "b", 1, 1), Link(m, "c", 1, "b", 1, 1);
             Choose(m, "b", 2);
         },
         {"SELECT qty", "FROM a a LEFT OUTER JOIN b b ON a.id=b.aid RIGHT OUTER JOIN c c ON c.aid=b.aid"},
         3},
        {"an outer link between two joins nests the second",
         [](TKXQBModel& m) {
             Tables(m, {"a", "b", "orders", "items"}), Link(m, "a", 1, "b", 1, 1);
             // The link order matters here: two separate joins exist before the third link
             // connects them, so the second one goes into parentheses. a.id 1 has two `b` rows,
             // each meeting two items of order 1, and a.id 2 adds one row: 2*2+1 = 5.
             Link(m, "orders", 1, "items", 1, 1), Link(m, "b", 1, "orders", 1, 1), Choose(m, "a", 2);
         },
         {"SELECT name", "FROM a a LEFT OUTER JOIN b b ON a.id=b.aid LEFT OUTER JOIN (orders orders LEFT "
                         "OUTER JOIN items items ON orders.id=items.oid) ON b.aid=orders.id"},
         5},
        {"a second outer link between joined tables adds to the condition",
         [](TKXQBModel& m) {
             // Both conditions belong to the ON clause, so row (2, 'y') of `a` survives with
             // nulls. In a WHERE clause the second condition would drop it and leave 1 row.
             Tables(m, {"a", "c"}), Link(m, "a", 1, "c", 1, 1), Link(m, "a", 2, "c", 2, 1), Choose(m, "c", 2);
         },
         {"SELECT c.\"name\"", "FROM a a LEFT OUTER JOIN c c ON a.id=c.aid AND a.name=c.name"},
         2},
        {"names of both joined tables are qualified",
         [](TKXQBModel& m) {
             // The second link is inner and so filters in WHERE after the outer join: a.id 2 has a
             // null c.name and drops out. `id` and `aid` each occur in one table and stay bare,
             // while `name` occurs in both.
             Tables(m, {"a", "c"}), Link(m, "a", 1, "c", 1, 1), Link(m, "a", 2, "c", 2, 0);
             Choose(m, "a", 1), Choose(m, "a", 2), Choose(m, "c", 1);
             m.Sorts = {{"c.name", ""}};
         },
         {"SELECT id, a.\"name\", aid", "FROM a a LEFT OUTER JOIN c c ON a.id=c.aid",
          "WHERE a.\"name\"=c.\"name\"", "ORDER BY c.\"name\""},
         1},
        {"sums are not grouped, counts of * and odd aliases",
         [](TKXQBModel& m) {
             Tables(m, {"orders"}), Choose(m, "orders", 2);
             m.Fields[0].Alias = "Order";
             // Field 0 in a calculated field gives `*` as the function's argument.
             m.AddCalcField(*m.FindTable("orders"), 0);
             m.CalcFields[0].Alias = "it's";
             m.CalcFields[0].Function = "Count";
             m.AddCalcField(*m.FindTable("orders"), 1);
             m.CalcFields[1].Alias = "Total";
             // `Total` is the alias of a sum, and grouping by an aggregate is an error in SQL, so
             // the expected GROUP BY leaves it out.
             m.Groups = {"orders.customer", "Total"};
             m.Sorts = {{"it's", KXQBDescending}};
         },
         {"SELECT customer \"Order\", Count(*) \"it's\", Sum(orders.id) Total", "FROM orders orders",
          "GROUP BY customer", "ORDER BY \"it's\" DESC"},
         2},
    };
}

int RowsOf(TADOConnection& connection, const AnsiString& sql) {
    // A query of its own for each call, so no statement or result carries over between cases.
    TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().SetText(sql);
    query.Open();
    return query.RecordCount();
}

// Needs an empty database, because a second run would fail on CREATE TABLE. The statements run in
// list order, tables before their rows.
void MakeSchema(TADOConnection& connection) {
    TADOQuery query;
    query.SetConnection(&connection);
    for (const AnsiString& statement : SchemaStatements()) {
        query.SQL().SetText(statement);
        query.ExecSQL();
    }
}

// Each model's statement, checked line by line and then run.
void CheckCases(TADOConnection* connection) {
    for (const SqlCase& c : Cases()) {
        TKXQBModel model;
        c.Build(model);
        TStringList lines;
        TKXSQL(model).Generate(lines);
        std::vector<AnsiString> got;
        for (int i = 0; i < lines.Count(); ++i)
            got.push_back(lines.Strings(i));
        // Without a connection just the text is compared; with one just the row count is. A wrong
        // line of text is thus reported by one test and not repeated for each database.
        if (!connection) {
            EXPECT_EQ(got, c.Lines) << c.Name;
            continue;
        }
        // Catching here lets the remaining cases run after a statement the database rejects, and
        // puts the SQL into the failure message.
        try {
            EXPECT_EQ(RowsOf(*connection, lines.Text()), c.Rows) << c.Name;
        } catch (const Exception& error) {
            ADD_FAILURE() << c.Name << ": " << error.Message() << "\n" << lines.Text();
        }
    }
}

} // namespace

TEST(QuerySql, ModelsGiveTheirStatements) {
    CheckCases(nullptr);
}

TEST(QuerySql, StatementsRunOnSqlite) {
    // Declared before the connection, so the directory is removed after the connection is
    // destroyed.
    QTemporaryDir dir;
    const QString file = dir.filePath("q.db");
    // Creates the database file that the connection then opens. With a row count of 0, the insert
    // statement and the row function are mere fillers.
    ASSERT_TRUE(
        WriteSqliteFile(file, "CREATE TABLE seed (x)", "SELECT ?", 0, [](int) { return QVariantList{}; }));
    TADOConnection connection;
    connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
    MakeSchema(connection);
    CheckCases(&connection);
}

TEST(QuerySql, StatementsRunOnPostgres) {
    // Checked before the server is started, since without the driver nothing could connect to it.
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
        GTEST_SKIP() << "NO POSTGRESQL DRIVER: the Qt PostgreSQL driver (libqt6sql6-psql) is not installed.";
    // Must outlive the connection below, hence its place before it.
    TemporaryServer server;
    if (!server.Missing().isEmpty())
        GTEST_SKIP() << "NO POSTGRESQL SERVER FOR THIS TEST: " << server.Missing().toStdString();
    TADOConnection connection;
    connection.SetConnectionString(server.ConnectionString());
    MakeSchema(connection);
    CheckCases(&connection);
}

// --- design text -------------------------------------------------------------------------------

namespace {

TKXQBModel DesignModel() {
    TKXQBModel model;
    Tables(model, {"orders", "items"});
    model.Tables[0].Left = 20;
    model.Tables[0].Top = 10;
    // Marks has one entry per field plus entry 0 for `*`, so this is `customer`. Mark 1 is not set
    // by hand: adding the link below marks the linked field in both tables.
    model.Tables[0].Marks[2] = true;
    Link(model, "orders", 1, "items", 1, 1, 3);
    Choose(model, "orders", 2);
    // Holds the separators `,` and `;` as well as quotes, so it must be written quoted with its
    // inner quotes doubled.
    model.Fields[0].Alias = "who, \"really\"; maybe";
    // The alias is left as AddCalcField set it, and the design line therefore starts with the
    // field's name, `qty`.
    model.AddCalcField(*model.FindTable("items"), 2);
    model.CalcFields[0].Function = "Expression";
    model.CalcFields[0].Expression = "coalesce(items.qty, 0)";
    model.Groups = {"orders.customer"};
    model.Sorts = {{"orders.customer", KXQBDescending}};
    return model;
}

std::vector<AnsiString> Lines(const TStrings& lines) {
    std::vector<AnsiString> result;
    for (int i = 0; i < lines.Count(); ++i)
        result.push_back(lines.Strings(i));
    return result;
}

TStringList TextLines(std::initializer_list<const char*> lines) {
    TStringList list;
    for (const char* line : lines)
        list.Add(line);
    return list;
}

} // namespace

// Values with "," or ";" are quoted; plain ones stay as other writers write them.
TEST(QueryDesignText, WritesAndReadsBack) {
    const TKXQBModel model = DesignModel();
    TStringList lines;
    KXWriteQueryDesign(model, lines);
    // A table line is name, top, left and then the marks from entry 0 on: Top 10, Left 20 and
    // marks 0,1,1,0 give `orders,10,20,0,1,1,0;`. A link line ends with the operator and the join
    // kind, here `3,1`.
    EXPECT_EQ(Lines(lines),
              (std::vector<AnsiString>{
                  "[Tables]", "orders,10,20,0,1,1,0;", "items,0,0,0,1,0;", "[Links]", "orders,1,items,1,3,1;",
                  "[Fields]", "\"who, \"\"really\"\"; maybe\",orders.customer;", "[Calc Fields]",
                  "qty,items.qty,items,Expression,\"coalesce(items.qty, 0)\";", "[Groups]",
                  "orders.customer;", "[Sorts]", "orders.customer," + KXQBDescending + ";"}));
    const TKXQBModel read = KXReadQueryDesign(lines, FieldsOf);
    TStringList again;
    KXWriteQueryDesign(read, again);
    // Writing the model again shows that reading lost nothing the writer puts out; the two checks
    // below look at the unquoted values themselves.
    EXPECT_EQ(Lines(again), Lines(lines));
    EXPECT_EQ(read.Fields[0].Alias, model.Fields[0].Alias);
    EXPECT_EQ(read.CalcFields[0].Expression, "coalesce(items.qty, 0)");
}

TEST(QueryDesignText, ReadsWhatItCanAndSkipsTheRest) {
    int duplicates = 0;
    const TKXQBModel model =
        KXReadQueryDesign(TextLines({"[Tables]", "orders,10,20,0,1;", "gone,0,0,1;", "items,5,6;", "[Links]",
                                     "orders,1,items,1,0,0;", "items,1,orders,1,0,0;", "orders,1,gone,1,0,0;",
                                     "[Fields]", "[Calc Fields]", "[Groups]", "[Sorts]"}),
                          FieldsOf, [&] { ++duplicates; });
    ASSERT_EQ(model.Tables.size(), 2u) << "the gone table's line is dropped";
    // The line carries just two marks, 0 and 1; the entries for the remaining fields are filled
    // with false.
    EXPECT_EQ(model.Tables[0].Marks, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(model.Tables[1].Left, 6);
    EXPECT_EQ(model.Tables[1].Marks, (std::vector<bool>{false, true, false})) << "marked by the link";
    // The second link joins the same fields the other way round, so it counts as a duplicate. The
    // link to `gone` is dropped without being reported as one.
    EXPECT_EQ(model.Links.size(), 1u);
    EXPECT_EQ(duplicates, 1);
    // A link whose tables were not listed is skipped without raising, and it does not add them.
    EXPECT_TRUE(KXReadQueryDesign(TextLines({"[Links]", "a,1,b,1,0,0;"}), FieldsOf).Tables.empty());
}

TEST(QueryDesignText, DamagedTextRaisesWithItsLine) {
    const struct {
        // Aggregate initialization keeps the arrays behind these lists alive as long as `cases`; a
        // constructor taking the list would not.
        std::initializer_list<const char*> Lines;
        AnsiString Message;
    } cases[] = {
        {{"[Tables]", "orders,top,20;"}, KX_ANSI("第 2 行（orders,top,20;）有误：“top”不是有效的整数。")},
        {{"[Tables]", "orders,1,2;", "[Links]", "orders,9,orders,1,0,0;"}, KX_ANSI("列表索引越界（9）。")},
        {{"[Tables]", "orders,1,2,x;"}, KX_ANSI("“x”不是有效的整数。")},
    };
    for (const auto& c : cases) {
        try {
            KXReadQueryDesign(TextLines(c.Lines), FieldsOf);
            // Reached only when the damaged text was read without an exception.
            ADD_FAILURE() << c.Message;
        } catch (const Exception& error) {
            EXPECT_NE(error.Message().find(c.Message), AnsiString::npos) << error.Message();
        }
    }
}
