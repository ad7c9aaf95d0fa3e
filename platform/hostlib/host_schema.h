#pragma once
// The tables the print front end keeps in the host's system database, made when missing. Each
// has an "id" key that names a row for updates and deletes; the front end never shows it.
class TADOConnection;

void ZNCreateSystemTables(TADOConnection& connection);
// True when the connection's database is a PostgreSQL server.
bool ZNIsPostgres(TADOConnection& connection);
