// The preview while a long report is built and afterwards: the time from starting a background
// build to the first page painted on screen, and the cost of one scrolling step (scroll, paint
// the uncovered strip) through pages of 40 memos each. The first two cases use a stand-in build
// that forms one 40-memo page per timer tick; the last two show a 100,000-row report read from
// an SQLite file with TKXReport::ShowReport, as a host does.
#include "../tests/component/KXReport/output/preview_doubles.h"
#include "core/engine/startup.h"
#include "core/datasource/dataset.h"
#include "core/pages/band_view.h"
#include "core/report/report.h"
#include "layout_builders.h"
#include "output/preview/preview_form.h"
#include "output/preview/preview_view.h"
#include "output/preview/report_windows.h"
#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"

#include "gui_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// The items of an SQLite file listed one row a memo, 40 rows to an A4 page.
class ItemsReport {
  public:
    ItemsReport() : FItems(SqlRows) {
        KXClassStartup();
        KXInstallReportWindows();
        Report.Datasets.push_back(&FItems.Source);
        Report.SetModalPreview(false);
        TKXReportPage& page = *Report.Pages().AddReportPage();
        page.SetName("Page1");
        const int32_t height = page.PageHeight > 0 ? page.PageHeight * 100 : 297000;
        const int32_t usable = height - page.MarginTop - page.MarginBottom;
        auto* data = AddBand<TKXBandMasterData>(page, "Data", 0);
        data->SetDataSetName("Items");
        data->mmHeight = usable / RowsPerPage;
        AddMemo(page, 0, 0, "[Items.name] [Items.part] [Items.amount] [Items.note]")->mmWidth = 150000;
    }
  private:
    ItemsSource FItems;

  public:
    TKXReport Report;
};

ItemsReport& SharedItemsReport() {
    static auto* report = new ItemsReport; // lives to the end of the program with its windows
    return *report;
}

TKXPreviewForm* PreviewFormOf(TKXReport& report) {
    return report.WorkingPreview ? dynamic_cast<TKXPreviewForm*>(report.WorkingPreview->window()) : nullptr;
}

bool PageOnePainted(TKXReport& report) {
    TKXPreviewForm* form = PreviewFormOf(report);
    if (!form) return false;
    const std::vector<int>& visible = form->Preview()->DrawPanel()->VisiblePages;
    return std::find(visible.begin(), visible.end(), 0) != visible.end();
}

// From the ShowReport call to page 1 on screen, while the remaining pages are still to come;
// the build is then cancelled, as a user closing the window would.
void BM_ShowReportFirstPageFromSQLite(benchmark::State& state) {
    TKXReport& report = SharedItemsReport().Report;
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
        report.ShowReport();
        TKXPreviewForm* form = PreviewFormOf(report);
        if (form) form->resize(1000, 800);
        while (report.Building() || (firstPage < 0 && report.WorkingPreview))
            QCoreApplication::processEvents();
        if (firstPage < 0) {
            state.SkipWithError("page 1 was not painted during the build");
            break;
        }
        state.SetIterationTime(double(firstPage) / 1e9);
        state.counters["first_page_ms"] = double(firstPage) / 1e6;
        state.counters["pages_built_then"] = pagesThen;
        report.OnProgress = nullptr;
        if (form) form->close();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ShowReportFirstPageFromSQLite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole report built in the preview window, then scrolled through: page by page (300
// pixels a step) over its first 200 pages, and jumps to 200 pages spread over all of it.
void BM_ScrollBuiltReportFromSQLite(benchmark::State& state) {
    TKXReport& report = SharedItemsReport().Report;
    QElapsedTimer build;
    build.start();
    report.ShowReport();
    TKXPreviewForm* form = PreviewFormOf(report);
    if (!form) {
        state.SkipWithError("no preview window");
        return;
    }
    form->resize(1000, 800);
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
