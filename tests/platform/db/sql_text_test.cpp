/*
 * Checks the parsing of SQL text and connection strings with tables of cases, without a database.
 * RewriteStatement replaces named placeholders by question marks and returns their names beside
 * the text; a statement without any counts as not prepared. ConnectionStringKeys splits a
 * connection string into upper-case keys and their values, while ParseConnectionString yields the
 * driver and settings to connect with.
 */
#include "platform/db/sql_text.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(RewriteStatement, PlaceholdersBecomePositionalOutsideCommentsAndQuotedText) {
    struct Case {
        const char* sql;
        const char* text; // what the driver is given
        std::vector<AnsiString> names;
    };
    const Case cases[] = {
        {"select a from t where b = :b and c = :C1", "select a from t where b = ? and c = ?", {"b", "C1"}},
        {"select ':a', \":b\", `:c` from t", "select ':a', \":b\", `:c` from t", {}},
        {"select x::text, y::int from t where z = :z", "select x::text, y::int from t where z = ?", {"z"}},
        {"select a -- at 10:30 :skip it's\nfrom t", "select a  \nfrom t", {}},
        {"select /* :a, 'b */ :c", "select   ?", {"c"}},
        {"select a from t where b = :b; -- :c", "select a from t where b = ?;  ", {"b"}},
        {"select '10:30' || a, 'it''s :x' from t where b = :b",
         "select '10:30' || a, 'it''s :x' from t where b = ?",
         {"b"}},
        {"select arr[1:2], '12:00:00' from t", "select arr[1:2], '12:00:00' from t", {}},
        {"select E'it\\'s :x' || :y", "select E'it\\'s :x' || ?", {"y"}},
        {"select 'c:\\' || :y", "select 'c:\\' || ?", {"y"}},
        {"create function f() returns int as $body$ select :x; $body$ language sql",
         "create function f() returns int as $body$ select :x; $body$ language sql",
         {}},
        {"select $1, a$b from t where c = :c", "select $1, a$b from t where c = ?", {"c"}},
        {"select 'unterminated :a", "select 'unterminated :a", {}},
        {"select :a /* unterminated :b", "select ?  ", {"a"}},
        // A double-byte character whose trail byte is a backslash must not escape the quote.
        {"select E'\x81\x5c' || :y", "select E'\x81\x5c' || ?", {"y"}},
        {"select :\xD6\xD0\xCE\xC4, :_x", "select ?, ?", {"\xD6\xD0\xCE\xC4", "_x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        DriverStatement statement = RewriteStatement(c.sql);
        EXPECT_EQ(statement.Text, c.text);
        // Names keep their case and the order of the question marks, the only link between a value
        // and its place.
        EXPECT_EQ(statement.Names, c.names);
    }
}

TEST(RewriteStatement, OnlyStatementsWithParametersArePrepared) {
    struct Case {
        const char* sql;
        bool prepared;
    };
    // The INSERT with literal values shows that the parameters decide, not the kind of statement:
    // its :x is in a comment.
    const Case cases[] = {
        {"CREATE TABLE t (a int, b date)", false},
        {"DROP TABLE t", false},
        {"TRUNCATE t", false},
        {"SET search_path TO x", false},
        {"SET TIME ZONE 'Asia/Shanghai'", false},
        {"-- load :x\nINSERT INTO t VALUES (1, '2011-08-13')", false},
        {"INSERT INTO t VALUES (:a, :b)", true},
        {"DELETE FROM t WHERE a = :a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(RewriteStatement(c.sql).Prepared(), c.prepared);
    }
}

TEST(ConnectionString, QuotedValuesKeepSemicolonsAndQuotes) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    };
    // Inside quotes a doubled quote stands for one, and braces also protect a semicolon. In
    // "a==b=c" the doubled sign belongs to the key, giving key A=B and value c. Spaces around keys
    // and values are dropped.
    const Case cases[] = {
        {"Provider=PostgreSQL;Password=\"pa;ss\";User ID=kx", "PASSWORD", "pa;ss"},
        {"Provider=PostgreSQL;Password=\"pa;ss\";User ID=kx", "USER ID", "kx"},
        {"Password='it''s;x' ; Data Source=h", "PASSWORD", "it's;x"},
        {"Password=\"say \"\"hi\"\"\"", "PASSWORD", "say \"hi\""},
        {"Driver={SQLite3 ODBC; Driver};Database=x", "DRIVER", "SQLite3 ODBC; Driver"},
        {"a==b=c;d=e", "A=B", "c"},
        {" user id = kx ;", "USER ID", "kx"},
        {"Password=;x=1", "PASSWORD", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto keys = ConnectionStringKeys(c.text);
        // Checked before the lookup below, which would insert an empty value for an absent key and
        // let the "Password=" case pass.
        ASSERT_TRUE(keys.count(c.key));
        EXPECT_EQ(keys[c.key], c.value);
    }
}

TEST(ConnectionString, SettingsOfEachProvider) {
    ConnectionSettings pg =
        ParseConnectionString("Provider=PostgreSQL;Data Source=db.local;Port=5433;Initial Catalog=shop;User "
                              "ID=kx;Password=\"a;b\"");
    EXPECT_EQ(pg.Driver, "QPSQL");
    EXPECT_EQ(pg.Host, "db.local");
    EXPECT_EQ(pg.Port, 5433);
    EXPECT_EQ(pg.DatabaseName, "shop");
    EXPECT_EQ(pg.Password, "a;b");
    // The string gives no Connect Timeout, so this is the default.
    EXPECT_EQ(pg.ConnectTimeout, 5);
    EXPECT_EQ(ParseConnectionString("Provider=PostgreSQL;Connect Timeout=30").ConnectTimeout, 30);

    ConnectionSettings lite =
        ParseConnectionString("Provider=SQLite;Data Source=a b.db;Mode=Read|Share Deny None");
    EXPECT_EQ(lite.Driver, "QSQLITE");
    EXPECT_EQ(lite.DatabaseName, "a b.db");
    // Read counts as one of the flags between the bars; ReadWrite below must not match it.
    EXPECT_TRUE(lite.ReadOnly);
    EXPECT_FALSE(ParseConnectionString("Data Source=a.db;Mode=ReadWrite").ReadOnly);
    // Text without any key is taken whole as the database name.
    EXPECT_EQ(ParseConnectionString("plain.db").DatabaseName, "plain.db");
    EXPECT_EQ(ParseConnectionString("DSN=books;UID=x").Driver, "QODBC");
    // A provider that is not supported is refused rather than handed to another driver.
    EXPECT_THROW(ParseConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb"), EDatabaseError);
}

} // namespace
