// The preview while a long report is built and afterwards: the time from starting a background
// build to the first page painted on screen, and the cost of one scrolling step (scroll, paint
// the uncovered strip) through pages of 40 memos each. The build is a stand-in that forms one
// 40-memo page per timer tick, as the build driver tells the preview between pages.
#include "../tests/component/KXReport/output/preview_doubles.h"
#include "output/preview_view.h"

#include "gui_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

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

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
