#pragma once
// The demo host's books screen as the grid print-format dialog meets it: the demo host's own
// databases in a temporary folder, its books query in a data grid with the screen's columns, and
// the grid layout the demo host stores for the books.
#include "host_fixture.h"

#include "host/host_data.h"

#include "platform/db/db_grid.h"
#include "platform/rtl/codepage.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kxtest {

// The grid layout stored under the key (and the name, when one is given) in the host's system
// database; empty when there is none.
inline std::string StoredGridLayout(TestHost& host, const char* key, const char* name = nullptr) {
    QSqlQuery stored(host.System.Database());
    stored.prepare(name ? "SELECT report_data FROM report_print_kx WHERE group_code = ? AND report_name = ?"
                        : "SELECT report_data FROM report_print_kx WHERE group_code = ?");
    stored.addBindValue(QString::fromUtf8(key));
    if (name) stored.addBindValue(QString::fromUtf8(name));
    if (!stored.exec() || !stored.next()) return {};
    const QByteArray bytes = stored.value(0).toByteArray();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

class BooksScreen {
    QTemporaryDir FDir;
    std::unique_ptr<HostData> FData;
    TZNAdoQuery FRows;
    TDataSource FSource;

  public:
    BooksScreen() : FData(std::make_unique<HostData>(FDir.filePath("host"))) {
        const HostScreen& books = HostScreens().front();
        FRows.SetConnection(&FData->Business);
        FRows.SQL().SetText(cp936::FromUtf8(books.Sql));
        FRows.Open();
        FSource.SetDataSet(&FRows);
        Grid.SetDataSource(&FSource);
        SetUpScreenColumns(Grid, books);
        LayoutName = cp936::FromUtf8(books.GridLayout);
        QSqlQuery stored(FData->System.Database());
        EXPECT_TRUE(stored.exec("SELECT report_data FROM report_print_kx WHERE group_code = 'books'"));
        EXPECT_TRUE(stored.next()) << "the demo host stores no grid layout for the books";
        const QByteArray bytes = stored.value(0).toByteArray();
        Sample.assign(bytes.constData(), size_t(bytes.size()));
    }
    ~BooksScreen() { Grid.SetDataSource(nullptr); }
    BooksScreen(const BooksScreen&) = delete;
    BooksScreen& operator=(const BooksScreen&) = delete;

    TDBGrid Grid;
    std::string Sample;    // the books' grid layout as the demo host stores it
    AnsiString LayoutName; // its name on the screen
};

} // namespace kxtest
