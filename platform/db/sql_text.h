#pragma once
// The texts the SQL datasets read before a driver sees them: connection strings, which choose
// and configure the driver, and statements, whose ":name" placeholders are ours to resolve.
#include "platform/rtl/ansi_string.h"

#include <QString>
#include <map>
#include <vector>

// The "key=value" pairs of a connection string, keys trimmed and upper-cased, values trimmed.
// A value may be enclosed in double or single quotes (the same quote doubled inside stands
// for one) or in braces, so that it can hold ";" and "="; "==" in a key stands for "=".
std::map<AnsiString, AnsiString> ConnectionStringKeys(std::string_view text);

// What a connection string asks of the driver.
struct ConnectionSettings {
    QString Driver; // the QtSql driver: QSQLITE, QPSQL or QODBC
    QString DatabaseName;
    QString Host;
    QString User;
    QString Password;
    int Port = -1;
    // Seconds to wait for a server ("Connect Timeout"); 0 waits without limit.
    int ConnectTimeout = 5;
    // "Mode=Read": the database is only read.
    bool ReadOnly = false;
};

// "Provider=SQLite;Data Source=<file>", or just a file name: SQLite.
// "Provider=PostgreSQL;Data Source=<host>;Initial Catalog=<db>;User ID=..;Password=..;Port=..":
// PostgreSQL. "Provider=MSDASQL;..." or a string with "DSN=" or "Driver=": ODBC with the whole
// string. Raises EDatabaseError for an unknown provider.
ConnectionSettings ParseConnectionString(const AnsiString& text);

// "FILE NAME=<path>" (that exact case) names a data link file: UTF-16LE text whose first line
// is "[oledb]", whose lines starting with ";" are comments and whose next line is the
// connection string. Answers that string; any other text comes back as it is. Raises
// EDatabaseError when the file cannot be read.
AnsiString ResolveDataLink(const AnsiString& text);

// A statement as the driver is given it: comments dropped and every ":name" placeholder
// (outside quoted text and comments, not a "::" cast, a name starting with a letter) replaced
// by a positional "?". A statement without placeholders is run unprepared, which is the only
// way some servers accept CREATE, DROP, TRUNCATE or SET.
struct DriverStatement {
    AnsiString Text;
    std::vector<AnsiString> Names; // the parameter of each "?", in order
    bool Prepared() const { return !Names.empty(); }
};
DriverStatement RewriteStatement(std::string_view sql);
