// B1 (see layout_builders.h) read from an SQLite file, each case comparing two sides in one run,
// their runs interleaved so that a busy machine slows both alike:
// - the whole build inside the open preview window (ShowReport, from the call to the last page
//   built) against the same build without the window (PrepareReport with its progress window,
//   as a host runs it);
// - page 1 on screen in the preview window for B1 in two passes (its "page N of M" needs the
//   first pass's count) against the same layout in one pass.
// Each case prints the minimum and median of both sides and the ratio of the medians; the first
// checks that the build in the preview takes at most 1.3 times the build alone (medians). The
// first-page goals are judged on fresh processes by preview_bench.
#include "expectation.h"
#include "gui_bench_main.h"
#include "preview_window_setup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int Repetitions = 5;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs both sides `Repetitions` times, alternating, reports their figures in seconds and
// answers the ratio of their medians (a over b).
double CompareSides(benchmark::State& state, const char* a, const std::function<double()>& runA, const char* b,
                  const std::function<double()>& runB) {
    std::vector<double> timesA, timesB;
    for (auto _ : state) {
        for (int i = 0; i < Repetitions; ++i) {
            timesA.push_back(runA());
            timesB.push_back(runB());
        }
    }
    if (timesA.empty()) return 0;
    state.counters[std::string(a) + "_min_s"] = *std::min_element(timesA.begin(), timesA.end());
    state.counters[std::string(a) + "_median_s"] = Median(timesA);
    state.counters[std::string(b) + "_min_s"] = *std::min_element(timesB.begin(), timesB.end());
    state.counters[std::string(b) + "_median_s"] = Median(timesB);
    const double ratio = Median(timesA) / Median(timesB);
    state.counters[std::string(a) + "_over_" + b] = ratio;
    std::printf("%s min %.3f s, median %.3f s; %s min %.3f s, median %.3f s; %s / %s %.2f (medians; load %.1f)\n", a,
                *std::min_element(timesA.begin(), timesA.end()), Median(timesA), b,
                *std::min_element(timesB.begin(), timesB.end()), Median(timesB), a, b, ratio, LoadAverage());
    return ratio;
}

// From the ShowReport call until the build has made the last page.
double BuildInPreview(TKXReport& report, benchmark::State& state, int& pages) {
    QElapsedTimer clock;
    clock.start();
    ShowInPreview(report);
    while (report.Building() || (report.EndPages().Count() == 0 && report.WorkingPreview))
        QCoreApplication::processEvents();
    const double seconds = clock.nsecsElapsed() / 1e9;
    pages = report.EndPages().Count();
    if (pages == 0) state.SkipWithError("the build in the preview made no page");
    ClosePreview(report);
    return seconds;
}

double BuildAlone(TKXReport& report, int& pages) {
    QElapsedTimer clock;
    clock.start();
    report.PrepareReport();
    const double seconds = clock.nsecsElapsed() / 1e9;
    pages = report.EndPages().Count();
    report.EndPages().Clear();
    return seconds;
}

void BM_B1InPreviewAgainstAlone(benchmark::State& state) {
    PreviewedItemsReport b1(int(state.range(0)), BuildGroupedList);
    TKXReport& report = b1.Report;
    report.OnShowError = [&state](const AnsiString& text) { state.SkipWithError(text.c_str()); };
    int previewPages = 0, alonePages = 0;
    const double ratio = CompareSides(
        state, "in_preview", [&] { return BuildInPreview(report, state, previewPages); }, "alone",
        [&] { return BuildAlone(report, alonePages); });
    if (previewPages != alonePages) state.SkipWithError("the two builds made different page counts");
    state.counters["pages"] = alonePages;
    KXCheckExpectation(state, "B1's build in the open preview takes at most 1.3 times the build alone (medians)",
                       ratio > 0 && ratio <= 1.3);
}
BENCHMARK(BM_B1InPreviewAgainstAlone)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// From the ShowReport call to page 1 painted in the window; the build is then cancelled, as a
// user closing the window would.
double FirstPageInPreview(TKXReport& report, benchmark::State& state) {
    QElapsedTimer clock;
    qint64 firstPage = -1;
    report.OnProgress = [&](int) {
        // No page is shown during a first pass: looking for the window there would only time
        // the looking.
        if (firstPage >= 0 || report.InFirstPass() || !PageOnePainted(report)) return;
        firstPage = clock.nsecsElapsed();
        report.Terminated = true;
    };
    clock.start();
    ShowInPreview(report);
    while (report.Building() || (firstPage < 0 && report.WorkingPreview))
        QCoreApplication::processEvents();
    report.OnProgress = nullptr;
    ClosePreview(report);
    if (firstPage < 0) state.SkipWithError("page 1 was not painted during the build");
    return double(firstPage) / 1e9;
}

void BM_B1FirstPageTwoPassesAgainstOne(benchmark::State& state) {
    PreviewedItemsReport b1(int(state.range(0)), BuildGroupedList);
    TKXReport& report = b1.Report;
    CompareSides(
        state, "two_passes",
        [&] {
            report.DoublePass = true;
            return FirstPageInPreview(report, state);
        },
        "one_pass",
        [&] {
            report.DoublePass = false;
            return FirstPageInPreview(report, state);
        });
}
BENCHMARK(BM_B1FirstPageTwoPassesAgainstOne)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// PrepareReport of B1 without windows, in one or two passes: under callgrind the difference of
// the two is what the first pass costs.
void BM_B1Prepare(benchmark::State& state) {
    PreviewedItemsReport b1(int(state.range(0)), BuildGroupedList);
    TKXReport& report = b1.Report;
    report.DoublePass = state.range(1) == 2;
    report.ShowProgress = false;
    int pages = 0;
    for (auto _ : state) {
        report.PrepareReport();
        pages = report.EndPages().Count();
        report.EndPages().Clear();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_B1Prepare)
    ->ArgNames({"rows", "passes"})
    ->ArgsProduct({{2000, 100000}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
