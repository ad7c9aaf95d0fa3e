// Reports read every row of their datasets, so opening a query and walking it must cost little
// more than reading the same rows with QtSql alone. Both read one SQLite table of 100,000 rows:
// the plain loop is a default QSqlQuery (which, like our datasets, keeps the rows it fetched so
// that it can go back) calling value() for every column; the dataset opens a TADOQuery and
// reads every field of every record. ReadBothWays runs both in one go and prints the ratios of
// time and of heap memory held by the rows (target: within 1.5 and 2).
#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>

namespace {

constexpr int kRows = 100000;
const char* const kSelect = "SELECT * FROM goods";

// The table, made once: the columns a report's data usually has.
const QString& DatabaseFile() {
    static int argc = 1;
    static char name[] = "db_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    static QTemporaryDir dir;
    static QString file = [] {
        QString path = dir.filePath("bench.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_setup");
            db.setDatabaseName(path);
            db.open();
            QSqlQuery query(db);
            query.exec("CREATE TABLE goods (id INTEGER, name VARCHAR(30), price DECIMAL(10,2), qty INTEGER, "
                       "made DATE, stamp DATETIME, note TEXT)");
            db.transaction();
            query.prepare("INSERT INTO goods VALUES (?, ?, ?, ?, ?, ?, ?)");
            for (int i = 0; i < kRows; ++i) {
                query.addBindValue(i);
                query.addBindValue(QString("goods item %1").arg(i));
                query.addBindValue(i % 1000 + 0.25);
                query.addBindValue(i % 37);
                query.addBindValue(QString::asprintf("20%02d-%02d-%02d", i % 20, i % 12 + 1, i % 28 + 1));
                query.addBindValue(
                    QString::asprintf("2011-08-%02d %02d:%02d:00", i % 28 + 1, i % 24, i % 60));
                query.addBindValue(i % 3 == 0 ? QVariant(QString("a longer note on row %1").arg(i))
                                              : QVariant());
                query.exec();
            }
            db.commit();
        }
        QSqlDatabase::removeDatabase("bench_setup");
        return path;
    }();
    (void)app;
    return file;
}

size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// --- the two ways ----------------------------------------------------------------------------

void PlainLoop(QSqlQuery& query) {
    query.exec(kSelect);
    const int columns = query.record().count();
    while (query.next())
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(query.value(i));
}

void OpenAndWalk(TADOQuery& query) {
    query.Open();
    const int fields = query.FieldCount();
    for (query.First(); !query.Eof(); query.Next())
        for (int i = 0; i < fields; ++i)
            benchmark::DoNotOptimize(query.Fields(i)->Value());
}

struct Reader {
    TADOConnection Connection;
    TADOQuery Query;
    Reader() {
        Connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(DatabaseFile()));
        Query.SetConnection(&Connection);
        Query.SQL().SetText(kSelect);
    }
};

void PlainQtSqlLoop(benchmark::State& state) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_plain");
    db.setDatabaseName(DatabaseFile());
    db.open();
    for (auto _ : state) {
        QSqlQuery query(db);
        PlainLoop(query);
    }
}
BENCHMARK(PlainQtSqlLoop)->Unit(benchmark::kMillisecond);

void DataSetOpenAndWalk(benchmark::State& state) {
    Reader reader;
    for (auto _ : state) {
        OpenAndWalk(reader.Query);
        reader.Query.Close();
    }
}
BENCHMARK(DataSetOpenAndWalk)->Unit(benchmark::kMillisecond);

// The fastest run of each way is compared, so that other work on the machine, which only
// ever slows a run down, disturbs the ratio as little as possible.
void ReadBothWays(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_both");
    db.setDatabaseName(DatabaseFile());
    db.open();
    Reader reader;
    double plainSeconds = 1e9, dataSetSeconds = 1e9, plainBytes = 0, dataSetBytes = 0;
    for (auto _ : state) {
        size_t before = HeapInUse();
        auto start = Clock::now();
        {
            QSqlQuery query(db);
            PlainLoop(query);
            plainSeconds =
                std::min(plainSeconds, std::chrono::duration<double>(Clock::now() - start).count());
            plainBytes = double(HeapInUse() - before);
        }
        before = HeapInUse();
        start = Clock::now();
        OpenAndWalk(reader.Query);
        dataSetSeconds =
            std::min(dataSetSeconds, std::chrono::duration<double>(Clock::now() - start).count());
        dataSetBytes = double(HeapInUse() - before);
        reader.Query.Close();
    }
    state.counters["time_ratio"] = dataSetSeconds / plainSeconds;
    state.counters["memory_ratio"] = dataSetBytes / plainBytes;
    state.counters["plain_ms"] = plainSeconds * 1e3;
    state.counters["dataset_ms"] = dataSetSeconds * 1e3;
    state.counters["plain_MB"] = plainBytes / 1e6;
    state.counters["dataset_MB"] = dataSetBytes / 1e6;
}
BENCHMARK(ReadBothWays)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
