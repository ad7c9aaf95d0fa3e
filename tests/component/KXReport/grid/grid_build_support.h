#pragma once
// Grid reports built into prepared pages and printed: a build test whose report is a grid
// report on the built-in PDF printer, and an SQLite file of stock rows read through a table.
#include "component/KXReport/core/engine/build_harness.h"
#include "core/datasource/dataset.h"
#include "core/engine/startup.h"
#include "core/printer/printer.h"
#include "grid/grid_report.h"
#include "grid_support.h"
#include "platform/db/ado.h"
#include "platform/printing/pdf_reader.h"
#include "platform/printing/qt_print_system.h"
#include "support/sqlite_file.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

// A table "stock" (name, spec, qty, price, amount) of `rows` rows in an SQLite file; the first
// three rows have Chinese names, the others are numbered.
inline void MakeStockFile(const QString& file, int rows) {
    const char* names[] = {"螺丝", "螺母", "垫片"};
    const bool written = WriteSqliteFile(
        file, "CREATE TABLE stock (name VARCHAR(20), spec VARCHAR(20), qty INTEGER, price REAL, amount REAL)",
        "INSERT INTO stock VALUES (?, ?, ?, ?, ?)", rows, [&](int i) {
            const int qty = 10 * (i + 1);
            const double price = 0.5 + i % 4;
            return QVariantList{i < 3 ? QString::fromUtf8(names[i]) : QString("Part %1").arg(i + 1),
                                QString("M%1").arg(4 + i % 5), qty, price, qty * price};
        });
    ASSERT_TRUE(written);
}

// The stock table of an SQLite file, open.
struct StockTable {
    TADOConnection Connection;
    TADOTable Table;
    explicit StockTable(const QString& file) {
        Connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
        Table.SetConnection(&Connection);
        Table.SetTableName("stock");
        Table.Open();
    }
};

// The stock table as a host offers it to reports: the data set "Stock" on a form "HostForm"
// of the global form list, so that layouts name it "HostForm.Stock".
struct HostStock {
    explicit HostStock(const QString& file) : Stock(file) {
        Form.SetName("HostForm");
        AddGlobalForm(&Form);
        auto* source = new TKXDBDataSet(&Form);
        source->SetName("Stock");
        source->SetDataSet(&Stock.Table);
    }
    ~HostStock() {
        RemoveGlobalForm(&Form);
        while (Form.ComponentCount() > 0)
            delete Form.Components(0);
    }
    StockTable Stock;
    TComponent Form;
};

// Build tests over a grid report; printing goes to PDF files of the built-in printer.
class GridBuildTest : public BuildTest {
  protected:
    void SetUp() override {
        KXStopPrinterUnit();
        FPrevious = SetPrintSystem(std::make_unique<QtPrintSystem>());
        KXStartPrinterUnit();
        RegisterGridObjectClasses();
        BuildTest::SetUp();
        Report = std::make_unique<TKXGridReport>();
        Report->OnShowError = [](const AnsiString& text) { ADD_FAILURE() << cp936::ToUtf8(text); };
        Report->PrinterName = PdfPrinterName();
        Page = nullptr;
    }
    void TearDown() override {
        KXPrinter().FileName.clear();
        BuildTest::TearDown();
        KXStopPrinterUnit();
        SetPrintSystem(std::move(FPrevious));
    }
    TKXGridReport& GridReport() { return static_cast<TKXGridReport&>(*Report); }
    // Prints the prepared pages into a PDF file of the folder and returns its path.
    QString PrintToPdf(const char* name) {
        const QString file = Dir.filePath(name);
        KXPrinter().FileName = cp936::FromUnicode(file);
        Report->PrintPreparedReport("", 1, false, 0);
        return file;
    }
    QTemporaryDir Dir;

  private:
    std::unique_ptr<PrintSystem> FPrevious;
};
