// Pasting a block of cells a hundred times into one grid designer window, each time somewhere
// else on a page of 200 rows by 30 columns: the time of each paste per pasted cell, whose
// minimum and median over the first and the last ten pastes show whether a paste grows dearer
// with the window's history.
#include "core/engine/startup.h"
#include "core/export/report_designer.h"
#include "designer/grid/grid_designer.h"
#include "grid/grid.h"
#include "grid/grid_report.h"

#include "gui_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr int Pastes = 100;

std::unique_ptr<TKXGridReport> FilledReport() {
    KXClassStartup();
    KXRegisterGridDesigner();
    auto report = std::make_unique<TKXGridReport>();
    TKXGridEx& grid = report->AddGridPage()->Grid();
    grid.SetColCount(31);
    grid.SetRowCount(201);
    for (int row = 1; row < 201; ++row)
        for (int col = 1; col < 31; ++col)
            grid.Cells(col, row)->SetText("R" + std::to_string(row) + "C" + std::to_string(col));
    return report;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Paste after paste of a 5 x 8 block (40 cells), the target moving over the grid.
void BM_HundredPastesIntoOneWindow(benchmark::State& state) {
    const int cols = int(state.range(0)), rows = 8;
    std::unique_ptr<TKXGridReport> report = FilledReport();
    for (auto _ : state) {
        auto form = std::make_unique<TKXGridReportDesignerForm>();
        form->Report = report.get();
        KXCurrentDesigner = form.get();
        form->resize(1200, 900);
        form->show();
        QApplication::processEvents();
        TKXGridEx& grid = *form->Grid();
        grid.CopyToClipboard({2, 2, 1 + cols, 1 + rows});
        std::vector<double> perCell;
        for (int i = 0; i < Pastes; ++i) {
            const int col = 1 + (i * 7) % (30 - cols), row = 1 + (i * 13) % (200 - rows);
            grid.SetSelection({col, row, col, row});
            QElapsedTimer clock;
            clock.start();
            form->Dispatch("MenuEditPasteClick");
            perCell.push_back(double(clock.nsecsElapsed()) / 1e3 / (cols * rows));
        }
        const std::vector<double> first(perCell.begin(), perCell.begin() + 10);
        const std::vector<double> last(perCell.end() - 10, perCell.end());
        state.counters["us_per_cell_min"] = *std::min_element(perCell.begin(), perCell.end());
        state.counters["us_per_cell_median"] = Median(perCell);
        state.counters["first10_median"] = Median(first);
        state.counters["last10_median"] = Median(last);
        state.SetIterationTime(std::accumulate(perCell.begin(), perCell.end(), 0.0) * cols * rows / 1e6);
        form->SetModified(false);
        form.reset();
        KXCurrentDesigner = nullptr;
    }
}

BENCHMARK(BM_HundredPastesIntoOneWindow)
    ->ArgName("cols")
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
