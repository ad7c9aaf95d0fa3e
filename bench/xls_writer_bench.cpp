// The .xls writer against Debian's python3-xlwt on the same workbook: 100,000 rows of two texts
// (one of them Chinese) and two numbers, in two sheets of 50,000 rows (a sheet of the format
// holds 65,536). Each side builds its workbook in memory and saves it; xlwt runs in Debian's
// python and times itself, so the interpreter's start is left out. The runs of the two sides
// alternate; the case prints the minimum and median of each and the ratio of the medians.
// Without python3-xlwt the case fails and says so.
#include "workbook_rows.h"

#include "platform/rtl/codepage.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Repetitions = 5;

double WriteOwn(int rows, const AnsiString& file) {
    QElapsedTimer clock;
    clock.start();
    WriteBenchWorkbook(rows, file);
    return clock.nsecsElapsed() / 1e9;
}

// The same workbook written by xlwt; prints the seconds it took.
const char* const XlwtScript = R"(
import sys, time, xlwt
rows, path = int(sys.argv[1]), sys.argv[2]
start = time.perf_counter()
book = xlwt.Workbook(encoding='utf-8')
half = rows // 2
for first in (0, half):
    sheet = book.add_sheet('Sheet%d' % (first // half + 1))
    for row in range(half):
        n = first + row
        sheet.write(row, 0, 'Item %d' % n)
        sheet.write(row, 1, '城市%d' % (n % 977))
        sheet.write(row, 2, n * 3)
        sheet.write(row, 3, n * 0.25)
book.save(path)
print(time.perf_counter() - start)
)";

// Seconds xlwt took, or a negative number when it could not run.
double WriteXlwt(int rows, const QString& file) {
    QProcess python;
    python.start("/usr/bin/python3", {"-c", XlwtScript, QString::number(rows), file});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) return -1;
    bool ok = false;
    const double seconds = python.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

bool XlwtInstalled() {
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "import xlwt"});
    return python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit &&
           python.exitCode() == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_XlsWriterAgainstXlwt(benchmark::State& state) {
    if (!XlwtInstalled()) {
        std::fprintf(stderr, "\n*** python3-xlwt IS MISSING: install the Debian package python3-xlwt "
                             "(./kx installs it); nothing was compared ***\n\n");
        state.SkipWithError("python3-xlwt is missing");
        return;
    }
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString theirs = dir.filePath("xlwt.xls");
    const AnsiString ours = cp936::FromUnicode(dir.filePath("own.xls"));
    std::vector<double> own, xlwt;
    for (auto _ : state) {
        for (int i = 0; i < Repetitions; ++i) {
            own.push_back(WriteOwn(rows, ours));
            const double seconds = WriteXlwt(rows, theirs);
            if (seconds < 0) {
                state.SkipWithError("xlwt failed");
                return;
            }
            xlwt.push_back(seconds);
        }
    }
    state.counters["own_min_s"] = *std::min_element(own.begin(), own.end());
    state.counters["own_median_s"] = Median(own);
    state.counters["xlwt_min_s"] = *std::min_element(xlwt.begin(), xlwt.end());
    state.counters["xlwt_median_s"] = Median(xlwt);
    state.counters["xlwt_over_own"] = Median(xlwt) / Median(own);
}
BENCHMARK(BM_XlsWriterAgainstXlwt)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The writer alone, for profiles: the workbook built and saved once. With KX_BENCH_KEEP_XLS set
// to a folder the file is kept there as own.xls, so that writers before and after a change can
// be compared byte for byte.
void BM_XlsWriterOnce(benchmark::State& state) {
    QTemporaryDir dir;
    const QString folder = qEnvironmentVariable("KX_BENCH_KEEP_XLS");
    const AnsiString file = cp936::FromUnicode((folder.isEmpty() ? dir.path() : folder) + "/own.xls");
    for (auto _ : state)
        WriteOwn(int(state.range(0)), file);
}
BENCHMARK(BM_XlsWriterOnce)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
