#pragma once
// The rows of a statement that the SQLite driver has run, read straight from SQLite. The
// driver would make a QVariant of every value, converting each text to UTF-16 on the way; this
// reads numbers as they are and ASCII text as its bytes, and gives every other value to the
// column's reader exactly as the driver would have given it, so the rows are the same.
#include "platform/db/sql_values.h"

#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <vector>

struct sqlite3_stmt;

class TSqliteRows {
  public:
    // Null unless `query` is a SELECT the SQLite driver has just run (before any next()), with
    // one column for each reader, in a driver that uses the same SQLite library as this one.
    static std::unique_ptr<TSqliteRows> For(QSqlQuery& query, const std::vector<ColumnReader>& readers);

    // Whether `query` still holds the statement these rows come from: closing the database
    // finalizes it under the query.
    bool HeldBy(const QSqlQuery& query) const;

    // The next row into `row`; false at the end, or when SQLite failed: Error() then says why
    // as the driver would have said it.
    bool Next(std::vector<Variant>& row);
    const QSqlError& Error() const { return FError; }
    // The column whose value Next was reading when its reader raised.
    int ReadingColumn() const { return FColumn; }

  private:
    TSqliteRows(sqlite3_stmt* statement, const std::vector<ColumnReader>& readers, bool onFirstRow);
    void AppendValue(std::vector<Variant>& row, int column) const;
    Variant DriverValue(int column, int type) const;

    sqlite3_stmt* FStatement; // the driver's; it finalizes it with its query
    std::vector<ColumnKind> FKinds;
    std::vector<ColumnReader> FReaders;
    bool FOnFirstRow; // the driver stepped onto the first row when it ran the statement
    bool FEnded = false;
    int FColumn = 0;
    QSqlError FError;
};
