#pragma once
// Layouts made in code for the build benchmarks (memos and bands from the tests' layout pieces)
// and the SQLite file of items they read.
#include "../tests/support/band_layouts.h"
#include "core/datasource/dataset.h"
#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A table "items" (id, name, part, amount, note) of `rows` rows; a part holds a hundred rows.
inline void MakeItemsDatabase(const QString& file, int rows) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_items");
        db.setDatabaseName(file);
        db.open();
        QSqlQuery query(db);
        query.exec(
            "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, part TEXT, amount REAL, note TEXT)");
        db.transaction();
        query.prepare("INSERT INTO items (name, part, amount, note) VALUES (?, ?, ?, ?)");
        for (int i = 0; i < rows; ++i) {
            query.addBindValue(QString("Name%1").arg(i));
            query.addBindValue(QString("P%1").arg(i / 100, 5, 10, QChar('0')));
            query.addBindValue(double(i % 97));
            query.addBindValue(QString("note %1").arg(i % 13));
            query.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase("bench_items");
}

// The data source "Items" over that table of `rows` rows in a temporary SQLite file, in id order.
class ItemsSource {
  public:
    explicit ItemsSource(int rows) {
        const QString file = FDir.filePath("items.db");
        MakeItemsDatabase(file, rows);
        FConnection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
        FQuery.SetConnection(&FConnection);
        FQuery.SQL().SetText("SELECT name, part, amount, note FROM items ORDER BY id");
        FQuery.Open();
        Source.SetName("Items");
        Source.SetDataSet(&FQuery);
    }
    QString FilePath(const char* name) const { return FDir.filePath(name); }

  private:
    QTemporaryDir FDir;
    TADOConnection FConnection;
    TADOQuery FQuery;

  public:
    TKXDBDataSet Source;
};
