// The data preview of a query over 100,000 rows: from the command to the first rows painted
// in the grid (target: under 0.5 s, checked on the median of seven runs). The grid reads the
// rows it shows from the dataset as it paints them, so the figure is the query's open plus one
// screen of rows.
#include "core/engine/startup.h"
#include "data/editors/data_preview.h"
#include "expectation.h"
#include "gui_bench_main.h"
#include "platform/db/ado.h"
#include "platform/db/db_grid.h"
#include "platform/rtl/codepage.h"
#include "support/sqlite_file.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rows = 100000;

const QString& DatabaseFile() {
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString path = dir.filePath("preview.db");
        const bool written = WriteSqliteFile(
            path,
            "CREATE TABLE goods (id INTEGER, name VARCHAR(30), price DECIMAL(10,2), made DATE, note TEXT)",
            "INSERT INTO goods VALUES (?, ?, ?, ?, ?)", Rows, [](int i) {
                return QVariantList{i, QString("goods item %1").arg(i), i % 1000 + 0.25,
                                    QString::asprintf("20%02d-%02d-%02d", i % 20, i % 12 + 1, i % 28 + 1),
                                    i % 3 == 0 ? QVariant(QString("a note on row %1").arg(i)) : QVariant()};
            });
        return written ? path : QString();
    }();
    return file;
}

void BM_DataPreviewFirstRows(benchmark::State& state) {
    KXClassStartup();
    if (DatabaseFile().isEmpty()) {
        state.SkipWithError("the SQLite file could not be written");
        return;
    }
    TADOConnection connection;
    connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(DatabaseFile()));
    TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().SetText("SELECT * FROM goods");
    TDataSource source;
    source.SetDataSet(&query);
    std::vector<double> seconds;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TKXDFormPreviewData form(source);
        form.show();
        QCoreApplication::processEvents();
        form.Grid()->viewport()->repaint();
        seconds.push_back(double(clock.nsecsElapsed()) / 1e9);
        state.SetIterationTime(seconds.back());
        state.counters["rows"] = form.Grid()->model()->rowCount();
        form.close();
        query.Close();
        QCoreApplication::processEvents();
    }
    state.counters["min_s"] = KXMin(seconds);
    state.counters["median_s"] = KXMedian(seconds);
    std::printf("first rows painted: min %.3f s, median %.3f s\n", KXMin(seconds), KXMedian(seconds));
    KXCheckExpectation(state, "the first rows are painted in under 0.5 s (median)", KXMedian(seconds) < 0.5);
}
BENCHMARK(BM_DataPreviewFirstRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
