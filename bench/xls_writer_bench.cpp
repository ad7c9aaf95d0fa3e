// The .xls writer against Debian's python3-xlwt on the same workbook: 100,000 rows of two texts
// (one of them Chinese) and two numbers, in two sheets of 50,000 rows (a sheet of the format
// holds 65,536). Both sides run the way a host runs an export: a new process that builds its
// workbook in memory and saves it once. The writer's process is this program started again
// with --write-once; xlwt's is Debian's python. Each process times its own build and save and
// prints the seconds; the whole process is also timed from here, from the fork to its end, as a
// host pays it (start-up and exit included). The rounds of the two sides alternate; the case
// prints the minimum and median of each and their ratios, and checks that the writer's whole
// process takes at most a tenth of xlwt's at the minimum as well as at the median. Without
// python3-xlwt the case fails and says so.
#include "expectation.h"
#include "fresh_process.h"
#include "workbook_rows.h"

#include "platform/rtl/codepage.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Rounds = 9;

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

struct Run {
    double Write = -1;   // seconds the process reported for its build and save
    double Process = -1; // seconds from its start to its end
};

// Runs a program that prints the seconds of its write; a negative Write when it failed.
Run RunWriter(const std::vector<std::string>& args) {
    Run run;
    const FreshProcessRun process = RunFreshProcess(args);
    if (!process.Ok) return run;
    run.Process = process.Wall;
    bool ok = false;
    const double seconds = QByteArray::fromStdString(process.Output).trimmed().toDouble(&ok);
    if (ok) run.Write = seconds;
    return run;
}

bool XlwtInstalled() {
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "import xlwt"});
    return python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit &&
           python.exitCode() == 0;
}

QString Self() {
    return QFile::symLinkTarget("/proc/self/exe");
}

void BM_XlsWriterAgainstXlwt(benchmark::State& state) {
    if (!XlwtInstalled()) {
        std::fprintf(stderr, "\n*** python3-xlwt IS MISSING: install the Debian package python3-xlwt "
                             "(./kx bench installs it); nothing was compared ***\n\n");
        state.SkipWithError("python3-xlwt is missing");
        return;
    }
    const std::string rows = std::to_string(state.range(0)), self = Self().toStdString();
    QTemporaryDir dir;
    const QString theirs = dir.filePath("xlwt.xls"), ours = dir.filePath("own.xls");
    std::vector<double> ownWrite, ownProcess, xlwtWrite, xlwtProcess;
    for (auto _ : state) {
        for (int i = 0; i < Rounds; ++i) {
            const Run own = RunWriter({self, "--write-once", rows, ours.toStdString()});
            const Run xlwt = RunWriter({"/usr/bin/python3", "-c", XlwtScript, rows, theirs.toStdString()});
            if (own.Write < 0 || xlwt.Write < 0) {
                state.SkipWithError(own.Write < 0 ? "the writer's process failed" : "xlwt failed");
                return;
            }
            ownWrite.push_back(own.Write);
            ownProcess.push_back(own.Process);
            xlwtWrite.push_back(xlwt.Write);
            xlwtProcess.push_back(xlwt.Process);
        }
    }
    state.counters["own_min_s"] = KXMin(ownWrite);
    state.counters["own_median_s"] = KXMedian(ownWrite);
    state.counters["xlwt_min_s"] = KXMin(xlwtWrite);
    state.counters["xlwt_median_s"] = KXMedian(xlwtWrite);
    state.counters["own_process_median_s"] = KXMedian(ownProcess);
    state.counters["xlwt_process_median_s"] = KXMedian(xlwtProcess);
    const double writes = KXMedian(xlwtWrite) / KXMedian(ownWrite);
    const double processes = KXMedian(xlwtProcess) / KXMedian(ownProcess);
    const double fastest = KXMin(xlwtProcess) / KXMin(ownProcess);
    state.counters["xlwt_over_own"] = writes;
    state.counters["xlwt_over_own_process"] = processes;
    state.counters["xlwt_over_own_process_min"] = fastest;
    std::printf("own write   min %.3f s  median %.3f s (process %.3f / %.3f s)\n", KXMin(ownWrite),
                KXMedian(ownWrite), KXMin(ownProcess), KXMedian(ownProcess));
    std::printf("xlwt write  min %.3f s  median %.3f s (process %.3f / %.3f s)\n", KXMin(xlwtWrite),
                KXMedian(xlwtWrite), KXMin(xlwtProcess), KXMedian(xlwtProcess));
    std::printf("xlwt / own  %.1f (minima of the processes), %.1f (medians of the processes), %.1f (medians of "
                "the writes alone); file sizes %lld and %lld bytes; load %.1f\n",
                fastest, processes, writes, QFile(ours).size(), QFile(theirs).size(), LoadAverage());
    const bool median = processes >= 10, minimum = fastest >= 10;
    KXCheckExpectation(state,
                       "the writer's process takes at most a tenth of xlwt's, each writing once in a new process "
                       "(medians of the whole processes)",
                       median);
    KXCheckExpectation(state, "the same at the minima of the whole processes", minimum);
    state.counters["expectation_held"] = median && minimum ? 1 : 0;
}
BENCHMARK(BM_XlsWriterAgainstXlwt)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The writer alone inside this process, for profiles: the workbook built and saved once. With
// KX_BENCH_KEEP_XLS set to a folder the file is kept there as own.xls, so that writers before
// and after a change can be compared byte for byte.
void BM_XlsWriterOnce(benchmark::State& state) {
    QTemporaryDir dir;
    const QString folder = qEnvironmentVariable("KX_BENCH_KEEP_XLS");
    const AnsiString file = cp936::FromUnicode((folder.isEmpty() ? dir.path() : folder) + "/own.xls");
    for (auto _ : state)
        WriteBenchWorkbook(int(state.range(0)), file);
}
BENCHMARK(BM_XlsWriterOnce)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// --write-once ROWS FILE: builds the workbook, saves it and prints the seconds both took.
int WriteOnce(const char* rows, const char* file) {
    QElapsedTimer clock;
    clock.start();
    WriteBenchWorkbook(std::atoi(rows), cp936::FromUnicode(QString::fromLocal8Bit(file)));
    std::printf("%.6f\n", clock.nsecsElapsed() / 1e9);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--write-once") == 0) return WriteOnce(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
