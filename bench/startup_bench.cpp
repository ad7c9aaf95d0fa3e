// The start of a fresh process, as every host call in a new process pays it: startup_probe (see
// there; built as a Qt host is, it loads libKXDLL.so with dlopen) run again and again, each run
// a process of its own, timed whole from the fork to its end.
//
// FreshProcessWritesWorkbook: load libKXDLL.so and write a workbook of two rows, on the
// libraries as built and, in alternate runs, on the same objects linked without the start-up
// linking (bench/plain_link: their own calls not bound at link time, relocations not packed).
// Prints the minimum and median of the wall time, of the CPU time (user and system) and of the
// system time alone, and the median of the page faults, of both, and checks that the start-up
// linking saves what it is there for: a start on it takes less CPU time than on the plain
// link, at the minimum and at the median of the runs. (Without hardware counters the share
// wanders with the machine's load: 0.83-1.10 of the plain link's at load 20-25, where the case
// can fail; judge it on a quiet machine.)
// FreshProcessFirstPreviewPage: make the application object, load the library and show B1 in
// one pass (10,000 rows from an SQLite file) in a preview window; the time from the fork to
// page 1 painted, and the whole process. (preview_bench judges the first page of 100,000 rows.)
//
// Wall times on a busy machine wander; the CPU time and the page faults a run costs wander far
// less, and `valgrind --tool=callgrind build/release/bench/startup_probe workbook ...` counts
// the instructions of one run.
#include "expectation.h"
#include "first_page_probe.h"
#include "gui_bench_main.h"
#include "layout_builders.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct Figures {
    std::vector<double> Wall, Cpu, System, Faults;

    void Add(const FreshProcessRun& run) {
        Wall.push_back(run.Wall * 1e3);
        Cpu.push_back((run.User + run.System) * 1e3);
        System.push_back(run.System * 1e3);
        Faults.push_back(double(run.MinorFaults));
    }

    // Prints the figures and keeps them as counters, their names after `prefix`.
    void Report(benchmark::State& state, const char* what, const std::string& prefix = {}) const {
        std::printf("%s: process min %.1f ms, median %.1f ms; CPU min %.1f ms, median %.1f ms (system %.1f / "
                    "%.1f ms); %.0f page faults (median), %zu runs\n",
                    what, KXMin(Wall), KXMedian(Wall), KXMin(Cpu), KXMedian(Cpu), KXMin(System),
                    KXMedian(System), KXMedian(Faults), Wall.size());
        std::fflush(stdout);
        state.counters[prefix + "process_min_ms"] = KXMin(Wall);
        state.counters[prefix + "process_median_ms"] = KXMedian(Wall);
        state.counters[prefix + "cpu_min_ms"] = KXMin(Cpu);
        state.counters[prefix + "cpu_median_ms"] = KXMedian(Cpu);
        state.counters[prefix + "system_median_ms"] = KXMedian(System);
        state.counters[prefix + "page_faults_median"] = KXMedian(Faults);
    }
};

bool WroteWorkbook(const FreshProcessRun& run, const std::string& file) {
    struct stat written {};
    return run.Ok && stat(file.c_str(), &written) == 0 && written.st_size > 0;
}

// Argument: the runs of each side.
void BM_FreshProcessWritesWorkbook(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("two_rows.xls").toStdString();
    Figures linked, plain;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            std::remove(file.c_str());
            const FreshProcessRun run =
                RunFreshProcess({KX_STARTUP_PROBE, "workbook", KX_DLL_PATH, KX_PROBE_PACKAGE, file});
            if (!WroteWorkbook(run, file)) {
                state.SkipWithError("the probe wrote no workbook");
                return;
            }
            std::remove(file.c_str());
            const FreshProcessRun before =
                RunFreshProcess({KX_STARTUP_PROBE, "workbook", KX_PLAIN_DLL_PATH, KX_PLAIN_PROBE_PACKAGE, file});
            if (!WroteWorkbook(before, file)) {
                state.SkipWithError("the probe on the plain link wrote no workbook");
                return;
            }
            linked.Add(run);
            plain.Add(before);
        }
        state.SetIterationTime(KXMedian(linked.Wall) / 1e3);
    }
    linked.Report(state, "open the library, write 2 rows");
    plain.Report(state, "the same, linked without the start-up linking", "plain_");
    const double least = KXMin(linked.Cpu) / KXMin(plain.Cpu), middle = KXMedian(linked.Cpu) / KXMedian(plain.Cpu);
    std::printf("CPU of a start: %.2f of the plain link's (minima), %.2f (medians); load %.1f\n", least, middle,
                LoadAverage());
    KXCheckExpectation(state,
                       "a fresh process that loads the library and writes a workbook takes less CPU time with the "
                       "start-up linking than the same objects linked without it (minimum and median of the runs)",
                       least < 1 && middle < 1);
}
BENCHMARK(BM_FreshProcessWritesWorkbook)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Arguments: the rows, the runs.
void BM_FreshProcessFirstPreviewPage(benchmark::State& state) {
    ItemsFile items(int(state.range(0)));
    const std::string file = items.Path().toStdString();
    Figures figures;
    std::vector<double> firstPage;
    for (auto _ : state) {
        for (int i = 0; i < state.range(1); ++i) {
            FirstPageRun run;
            if (!RunFirstPageProbe(file, 1, run)) {
                state.SkipWithError("the probe painted no first page");
                return;
            }
            figures.Add(run.Process);
            firstPage.push_back(run.FromFork);
        }
        state.SetIterationTime(KXMedian(firstPage) / 1e3);
    }
    std::printf("B1 in one pass, %lld rows: page 1 painted %.1f ms (min), %.1f ms (median) after the fork\n",
                static_cast<long long>(state.range(0)), KXMin(firstPage), KXMedian(firstPage));
    figures.Report(state, "first preview page");
    state.counters["first_page_min_ms"] = KXMin(firstPage);
    state.counters["first_page_median_ms"] = KXMedian(firstPage);
}
BENCHMARK(BM_FreshProcessFirstPreviewPage)
    ->Args({10000, 15})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks(argc, argv);
}
