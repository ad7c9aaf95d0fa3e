#pragma once
// Layouts made in code for the build benchmarks (memos and bands from the tests' layout pieces)
// and the SQLite file of items they read.
#include "../tests/support/band_layouts.h"
#include "../tests/support/sqlite_file.h"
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
    const bool written = WriteSqliteFile(
        file, "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, part TEXT, amount REAL, note TEXT)",
        "INSERT INTO items (name, part, amount, note) VALUES (?, ?, ?, ?)", rows, [](int i) {
            return QVariantList{QString("Name%1").arg(i), QString("P%1").arg(i / 100, 5, 10, QChar('0')),
                                double(i % 97), QString("note %1").arg(i % 13)};
        });
    if (!written) throw std::runtime_error("the items database could not be written");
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
