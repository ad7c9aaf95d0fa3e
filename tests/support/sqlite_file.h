#pragma once
// SQLite files made for tests and benchmarks: one table and its rows, written in one transaction.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>

// Writes `file`: runs `create`, then `insert` once for each of `count` rows with the values that
// `row(i)` answers bound to its placeholders. False when a statement failed.
[[nodiscard]] inline bool WriteSqliteFile(const QString& file, const QString& create, const QString& insert,
                                          int count, const std::function<QVariantList(int)>& row) {
    const QString connection = "kx_sqlite_file";
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(file);
        QSqlQuery query(db);
        ok = db.open() && query.exec(create) && db.transaction() && query.prepare(insert);
        for (int i = 0; ok && i < count; ++i) {
            for (const QVariant& value : row(i))
                query.addBindValue(value);
            ok = query.exec();
        }
        ok = ok && db.commit();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}
