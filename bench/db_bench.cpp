// Reports read every row of their datasets, so opening a query and walking it must cost little
// more than reading the same rows with QtSql alone. Both read one SQLite table of 100,000 rows:
// the plain loop is a default QSqlQuery (which, like our datasets, keeps the rows it fetched so
// that it can go back) calling value() for every column; the dataset opens a TADOQuery and
// reads every field of every record. ReadBothWays runs both in alternating rounds, prints the
// ratios of the medians of time and of heap memory held by the rows, and checks the targets
// (within 1.5 and 2).
#include "expectation.h"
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
#include <cstdio>
#include <malloc.h>

namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 9;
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

// The two ways in alternating rounds within one process, so that a slower or busier stretch of
// the machine weighs on both alike; the ratios are those of the medians. Heap memory is the
// growth while the rows are held, measured the same way for both.
void ReadBothWays(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_both");
    db.setDatabaseName(DatabaseFile());
    db.open();
    Reader reader;
    std::vector<double> plainSeconds, dataSetSeconds, plainBytes, dataSetBytes;
    const auto seconds = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            size_t before = HeapInUse();
            auto start = Clock::now();
            {
                QSqlQuery query(db);
                PlainLoop(query);
                plainSeconds.push_back(seconds(start));
                plainBytes.push_back(double(HeapInUse() - before));
            }
            before = HeapInUse();
            start = Clock::now();
            OpenAndWalk(reader.Query);
            dataSetSeconds.push_back(seconds(start));
            dataSetBytes.push_back(double(HeapInUse() - before));
            reader.Query.Close();
        }
    }
    const double timeRatio = KXMedian(dataSetSeconds) / KXMedian(plainSeconds);
    const double memoryRatio = KXMedian(dataSetBytes) / KXMedian(plainBytes);
    state.counters["time_ratio"] = timeRatio;
    state.counters["memory_ratio"] = memoryRatio;
    state.counters["plain_min_ms"] = KXMin(plainSeconds) * 1e3;
    state.counters["plain_median_ms"] = KXMedian(plainSeconds) * 1e3;
    state.counters["dataset_min_ms"] = KXMin(dataSetSeconds) * 1e3;
    state.counters["dataset_median_ms"] = KXMedian(dataSetSeconds) * 1e3;
    state.counters["plain_MB"] = KXMedian(plainBytes) / 1e6;
    state.counters["dataset_MB"] = KXMedian(dataSetBytes) / 1e6;
    std::printf("plain   min %.1f ms  median %.1f ms  %.1f MB\n", KXMin(plainSeconds) * 1e3,
                KXMedian(plainSeconds) * 1e3, KXMedian(plainBytes) / 1e6);
    std::printf("dataset min %.1f ms  median %.1f ms  %.1f MB\n", KXMin(dataSetSeconds) * 1e3,
                KXMedian(dataSetSeconds) * 1e3, KXMedian(dataSetBytes) / 1e6);
    KXCheckExpectation(state, "the dataset reads within 1.5 times the plain loop's time", timeRatio <= 1.5);
    KXCheckExpectation(state, "the dataset holds within 2 times the plain loop's heap", memoryRatio <= 2);
    state.counters["expectation_held"] = timeRatio <= 1.5 && memoryRatio <= 2 ? 1 : 0;
}
BENCHMARK(ReadBothWays)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
