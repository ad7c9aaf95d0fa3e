/*
 * Builds the table definitions in the dialect of the connection's Qt driver, PostgreSQL or
 * otherwise SQLite, and runs them one after another through a single query.
 */
#include "platform/hostlib/host_schema.h"

#include "platform/db/ado.h"

#include <QSqlDatabase>

bool ZNIsPostgres(TADOConnection& connection) {
    // This tests the Qt driver, not the server: PostgreSQL reached through another driver such as
    // QODBC gives false.
    return connection.Database().driverName() == "QPSQL";
}

void ZNCreateSystemTables(TADOConnection& connection) {
    const bool postgres = ZNIsPostgres(connection);
    const AnsiString blob = postgres ? "BYTEA" : "BLOB";
    // SQLite numbers an INTEGER PRIMARY KEY itself.
    const AnsiString id = postgres ? "id SERIAL PRIMARY KEY" : "id INTEGER PRIMARY KEY";
    // IF NOT EXISTS makes repeated calls harmless but leaves an existing table as it is, so a
    // column added here won't reach older databases.
    const AnsiString statements[] = {
        "CREATE TABLE IF NOT EXISTS report_module_kx (" + id +
            ", group_code VARCHAR(100), "
            "xh INTEGER, report_name VARCHAR(200), rpttype VARCHAR(20), report_data " +
            blob + ")",
        "CREATE TABLE IF NOT EXISTS tautoprintlist (" + id + ", groupcode VARCHAR(100))",
        "CREATE TABLE IF NOT EXISTS report_print_kx (" + id +
            ", group_code VARCHAR(100), "
            "xh INTEGER, report_name VARCHAR(200), report_data " +
            blob + ")"};
    TADOQuery query;
    query.SetConnection(&connection);
    for (const AnsiString& statement : statements) {
        query.SQL().SetText(statement);
        query.ExecSQL();
    }
}
