#pragma once
// Layouts made in code for the build benchmarks (memos and bands from the tests' layout pieces)
// and the SQLite file of items they read.
#include "../tests/support/band_layouts.h"
#include "../tests/support/sqlite_file.h"
#include "core/base/registries.h"
#include "core/datasource/dataset.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "core/report/report.h"
#include "output/preview/report_windows.h"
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

// The data source "Items" over a file MakeItemsDatabase wrote, in id order; opening it reads
// every row.
class ItemsConnection {
  public:
    explicit ItemsConnection(const QString& file) {
        FConnection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
        FQuery.SetConnection(&FConnection);
        FQuery.SQL().SetText("SELECT name, part, amount, note FROM items ORDER BY id");
        FQuery.Open();
        Source.SetName("Items");
        Source.SetDataSet(&FQuery);
    }

  private:
    TADOConnection FConnection;
    TADOQuery FQuery;

  public:
    TKXDBDataSet Source;
};

// A temporary SQLite file of `rows` items.
class ItemsFile {
  public:
    explicit ItemsFile(int rows) { MakeItemsDatabase(Path(), rows); }
    QString Path() const { return FilePath("items.db"); }
    QString FilePath(const char* name) const { return FDir.filePath(name); }

  private:
    QTemporaryDir FDir;
};

// The data source "Items" over such a file, open.
struct ItemsSource {
    explicit ItemsSource(int rows) : File(rows), Connection(File.Path()) {}
    ItemsFile File;
    ItemsConnection Connection;
};

// The classes a build of these layouts makes, and the report windows (progress, preview) a
// host installs.
inline void RegisterBuildClasses() {
    KXRegisterBandClasses();
    KXRegisterPictureClasses();
    KXRegisterPageClasses();
    KXRegisterMemoView();
    KXRegisterFunctionLibrary(TKXStdFunctionLibrary::StaticClassInfo());
    KXInstallReportWindows();
}

// B1, a grouped list of the items in two passes for "page N of M": a page header, a group per
// hundred rows with a count and a sum in its footer, four memos per row and the page footer.
inline void BuildGroupedList(TKXReport& report) {
    report.DoublePass = true;
    TKXReportPage& page = *report.Pages().AddReportPage();
    page.SetName("Page1");
    AddBand<TKXBandPageHeader>(page, "PageHeader1", 0)->SetBandFlag(kxflPrintOnFirstPage, true);
    AddMemo(page, 0, 0, "Items");
    AddBand<TKXBandGroupHeader>(page, "GroupHeader1", 10000)->SetPrintCondition("[Items.part]");
    AddMemo(page, 0, 10000, "[Items.part]");
    AddBand<TKXBandMasterData>(page, "Data", 20000)->SetDataSetName("Items");
    AddMemo(page, 0, 20000, "[Items.name]");
    AddMemo(page, 40000, 20000, "[Items.part]");
    AddMemo(page, 80000, 20000, "[Items.amount]");
    AddMemo(page, 120000, 20000, "[Items.note]");
    AddBand<TKXBandGroupFooter>(page, "GroupFooter1", 30000);
    AddMemo(page, 0, 30000, "[COUNT(Data)] [SUM([Items.amount])]");
    auto* footer = AddBand<TKXBandPageFooter>(page, "PageFooter1", 40000);
    footer->SetBandFlag(kxflPrintOnFirstPage, true);
    footer->SetBandFlag(kxflPrintOnLastPage, true);
    AddMemo(page, 0, 40000, "page [_KX_Page] of [_KX_TotalPages]");
}
