// The preview while a long report is built and afterwards: the time from starting a background
// build to the first page painted on screen, and the cost of one scrolling step (scroll, paint
// the uncovered strip) through pages of 40 memos each. The first two cases use a stand-in build
// that forms one 40-memo page per timer tick; the last two show reports read from an SQLite file
// with TKXReport::ShowReport, as a host does: a 100,000-row list in one pass, and B1 (two passes)
// at 10,000 and 100,000 rows. The goals for page 1 of B1 at 100,000 rows are judged on fresh
// processes (startup_probe), as a host's first call meets them: within 150 ms of the process's
// start in one pass and 300 ms in two passes (on an idle machine), and within 50 ms of the
// ShowReport call in one pass.
#include "../tests/component/KXReport/output/preview_doubles.h"
#include "expectation.h"
#include "first_page_probe.h"
#include "gui_bench_main.h"
#include "preview_window_setup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

namespace {

// 100,000 rows at 40 rows a page.
constexpr int BuildPages = 2500;

void BM_FirstPageWhileBuilding(benchmark::State& state) {
    for (auto _ : state) {
        PreviewReport report;
        TKXVirtualPreview view;
        view.resize(1000, 800);
        view.show();
        QCoreApplication::processEvents();
        view.Connect(&report);
        FakeBuild build(report, view, BuildPages, 0);
        QElapsedTimer clock;
        qint64 firstPage = -1;
        build.OnPage = [&] {
            if (firstPage < 0 && report.Pages.Count() == 1) firstPage = clock.nsecsElapsed();
        };
        clock.start();
        build.Start();
        while (firstPage < 0)
            QCoreApplication::processEvents();
        if (view.DrawPanel()->VisiblePages.empty()) state.SkipWithError("the first page was not painted");
        state.SetIterationTime(double(firstPage) / 1e9);
        state.counters["first_page_ms"] = double(firstPage) / 1e6;
        report.Terminated = true;
        view.Connect(nullptr);
    }
}
BENCHMARK(BM_FirstPageWhileBuilding)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One step of scrolling through a built report: 60 pixels down, the strip painted at once.
void BM_ScrollStep(benchmark::State& state) {
    PreviewReport report;
    for (int n = 1; n <= 200; ++n) {
        TKXEndPage& page = report.AddPage();
        for (int i = 0; i < 40; ++i)
            report.AddMemo(page, 10, 10 + i * 25, 600, 22,
                           {Cp936("第") + std::to_string(n) + Cp936("页 行 ") + std::to_string(i + 1)});
        page.Compress();
    }
    TKXVirtualPreview view;
    view.resize(1000, 800);
    view.show();
    view.Connect(&report);
    QCoreApplication::processEvents();
    TKXScrollBar& bar = view.ScrollBox()->VertScrollBar();
    double worst = 0, total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bar.SetPosition(bar.Position() + 60 >= bar.Range() - bar.PageSize() ? 0 : bar.Position() + 60);
        view.DrawPanel()->repaint();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, seconds);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["worst_frame_ms"] = worst * 1e3;
    state.counters["frames_per_second"] = total > 0 ? double(state.iterations()) / total : 0;
    view.Connect(nullptr);
}
BENCHMARK(BM_ScrollStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);

// --- a real build from an SQLite file ---------------------------------------------------------------

constexpr int SqlRows = 100000;
constexpr int RowsPerPage = 40;

// The items listed one row a memo, 40 rows to an A4 page, in one pass.
void BuildList(TKXReport& report) {
    TKXReportPage& page = *report.Pages().AddReportPage();
    page.SetName("Page1");
    const int32_t height = page.PageHeight > 0 ? page.PageHeight * 100 : 297000;
    const int32_t usable = height - page.MarginTop - page.MarginBottom;
    auto* data = AddBand<TKXBandMasterData>(page, "Data", 0);
    data->SetDataSetName("Items");
    data->mmHeight = usable / RowsPerPage;
    AddMemo(page, 0, 0, "[Items.name] [Items.part] [Items.amount] [Items.note]")->mmWidth = 150000;
}

// One report for each kind and size, living to the end of the program with its windows: the
// list, or B1 (the grouped list in two passes).
TKXReport& SharedItemsReport(int rows = SqlRows, bool grouped = false) {
    static std::map<std::pair<int, bool>, PreviewedItemsReport*> reports;
    PreviewedItemsReport*& report = reports[{rows, grouped}];
    if (!report) report = new PreviewedItemsReport(rows, grouped ? BuildGroupedList : BuildList);
    return report->Report;
}

// From the ShowReport call to page 1 on screen, while the remaining pages are still to come;
// the build is then cancelled, as a user closing the window would. The arguments: the rows,
// and 1 for B1 (two passes: page 1 shows once the first pass has counted the pages).
void BM_ShowReportFirstPageFromSQLite(benchmark::State& state) {
    TKXReport& report = SharedItemsReport(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 firstPage = -1;
        int pagesThen = 0;
        report.OnProgress = [&](int) {
            if (firstPage >= 0 || !PageOnePainted(report)) return;
            firstPage = clock.nsecsElapsed();
            pagesThen = report.EndPages().Count();
            report.Terminated = true;
        };
        clock.start();
        TKXPreviewForm* form = ShowInPreview(report);
        while (report.Building() || (firstPage < 0 && report.WorkingPreview))
            QCoreApplication::processEvents();
        if (firstPage < 0) {
            state.SkipWithError("page 1 was not painted during the build");
            break;
        }
        state.SetIterationTime(double(firstPage) / 1e9);
        state.counters["pages_built_then"] = pagesThen;
        state.counters["first_page_ms"] = double(firstPage) / 1e6;
        report.OnProgress = nullptr;
        if (form) form->close();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ShowReportFirstPageFromSQLite)
    ->Args({SqlRows, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply([](auto* b) { KXMinAndMedian(b, 5); });

// Page 1 of B1 from fresh processes, each showing it once in a preview window and ending: the
// milliseconds from the fork and from the ShowReport call. Arguments: the rows, the passes (1
// or 2), the runs. The goals: from the process's start within 150 ms in one pass and 300 ms in
// two (medians; an idle machine), and within 50 ms of ShowReport in one pass (median).
void BM_FreshProcessB1FirstPage(benchmark::State& state) {
    const int rows = int(state.range(0)), passes = int(state.range(1));
    ItemsFile items(rows);
    const std::string file = items.Path().toStdString();
    std::vector<double> fromFork, fromShowReport;
    for (auto _ : state) {
        for (int i = 0; i < state.range(2); ++i) {
            FirstPageRun run;
            if (!RunFirstPageProbe(file, passes, run)) {
                state.SkipWithError("the probe painted no first page");
                return;
            }
            fromFork.push_back(run.FromFork);
            fromShowReport.push_back(run.FromShowReport);
        }
        state.SetIterationTime(KXMedian(fromFork) / 1e3);
    }
    std::printf("B1 in %d pass%s, %d rows, fresh processes (load %.1f): page 1 painted %.1f ms (min), %.1f ms "
                "(median) after the fork; %.1f ms (min), %.1f ms (median) after ShowReport\n",
                passes, passes == 1 ? "" : "es", rows, LoadAverage(), KXMin(fromFork), KXMedian(fromFork),
                KXMin(fromShowReport), KXMedian(fromShowReport));
    state.counters["from_fork_min_ms"] = KXMin(fromFork);
    state.counters["from_fork_median_ms"] = KXMedian(fromFork);
    state.counters["from_show_report_min_ms"] = KXMin(fromShowReport);
    state.counters["from_show_report_median_ms"] = KXMedian(fromShowReport);
    const double limit = passes == 1 ? 150 : 300;
    const std::string fork = "page 1 of B1 (" + std::to_string(rows) + " rows, " + std::to_string(passes) +
                             (passes == 1 ? " pass" : " passes") + ") within " + std::to_string(int(limit)) +
                             " ms of the process's start (median; the goal is for an idle machine)";
    KXCheckExpectation(state, fork.c_str(), KXMedian(fromFork) <= limit);
    if (passes == 1) {
        const std::string show = "page 1 of B1 (" + std::to_string(rows) +
                                 " rows, 1 pass) within 50 ms of ShowReport (median)";
        const bool held = KXMedian(fromShowReport) <= 50;
        KXCheckExpectation(state, show.c_str(), held);
        state.counters["expectation_held"] = held && KXMedian(fromFork) <= limit ? 1 : 0;
    }
}
BENCHMARK(BM_FreshProcessB1FirstPage)
    ->Args({SqlRows, 1, 9})
    ->Args({SqlRows, 2, 9})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The whole report built in the preview window, then scrolled through: page by page (300
// pixels a step) over its first 200 pages, and jumps to 200 pages spread over all of it.
void BM_ScrollBuiltReportFromSQLite(benchmark::State& state) {
    TKXReport& report = SharedItemsReport();
    QElapsedTimer build;
    build.start();
    TKXPreviewForm* form = ShowInPreview(report);
    if (!form) {
        state.SkipWithError("no preview window");
        return;
    }
    QCoreApplication::processEvents();
    while (report.Building() || report.EndPages().Count() == 0)
        QCoreApplication::processEvents();
    const double buildSeconds = build.nsecsElapsed() / 1e9;
    TKXPreview& preview = *form->Preview();
    QCoreApplication::processEvents();
    TKXScrollBar& bar = preview.ScrollBox()->VertScrollBar();
    const int pages = report.EndPages().Count();
    const int pageStep = report.EndPages().Pages(0)->PageRect.Height() + 10;
    std::vector<int> positions;
    for (int y = 0; y < std::min(pages, 200) * pageStep; y += 300)
        positions.push_back(y);
    for (int i = 0; i < 200; ++i)
        positions.push_back(int(int64_t(pages - 1) * i / 199) * pageStep);
    double worst = 0, total = 0;
    size_t next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bar.SetPosition(positions[next++ % positions.size()]);
        preview.DrawPanel()->repaint();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, seconds);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["pages"] = pages;
    state.counters["build_s"] = buildSeconds;
    state.counters["worst_frame_ms"] = worst * 1e3;
    state.counters["frames_per_second"] = total > 0 ? double(state.iterations()) / total : 0;
    form->close();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_ScrollBuiltReportFromSQLite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1500);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
