// Pasting a square block of cells a hundred times into one grid designer window, each time
// somewhere else on a page of 10 columns: blocks of 1 and of 100 cells, into a grid of 124 rows
// and one of 12,384 rows. Each case prints the time of a paste per pasted cell (minimum and
// median, and the median over the first and the last ten pastes, which show whether a paste
// grows dearer with the window's history) and the median time of a whole paste. A paste's cost
// should follow the block, not the grid: the two grids' figures should match.
#include "grid_designer_windows.h"
#include "gui_bench_main.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr int Pastes = 100;
constexpr int Columns = 10;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Arguments: the block's side, the grid's rows.
void BM_HundredPastesIntoOneWindow(benchmark::State& state) {
    const int side = int(state.range(0)), rows = int(state.range(1)), cells = side * side;
    std::unique_ptr<TKXGridReport> report = FilledGridReport(rows, Columns);
    for (auto _ : state) {
        std::unique_ptr<TKXGridReportDesignerForm> form = OpenGridDesigner(*report);
        TKXGridEx& grid = *form->Grid();
        grid.CopyToClipboard({2, 2, 1 + side, 1 + side});
        std::vector<double> perCell;
        for (int i = 0; i < Pastes; ++i) {
            const int col = 1 + (i * 7) % (Columns - side + 1), row = 1 + (i * 131) % (rows - side);
            grid.SetSelection({col, row, col, row});
            QElapsedTimer clock;
            clock.start();
            form->Dispatch("MenuEditPasteClick");
            perCell.push_back(double(clock.nsecsElapsed()) / 1e3 / cells);
        }
        if (grid.RowCount() != rows + 1 || grid.ColCount() != Columns + 1)
            state.SkipWithError("the grid grew");
        const std::vector<double> first(perCell.begin(), perCell.begin() + 10);
        const std::vector<double> last(perCell.end() - 10, perCell.end());
        state.counters["us_per_cell_min"] = *std::min_element(perCell.begin(), perCell.end());
        state.counters["us_per_cell_median"] = Median(perCell);
        state.counters["first10_median"] = Median(first);
        state.counters["last10_median"] = Median(last);
        state.counters["ms_per_paste_median"] = Median(perCell) * cells / 1e3;
        state.SetIterationTime(std::accumulate(perCell.begin(), perCell.end(), 0.0) * cells / 1e6);
        CloseGridDesigner(form);
    }
}

BENCHMARK(BM_HundredPastesIntoOneWindow)
    ->ArgNames({"side", "rows"})
    ->ArgsProduct({{1, 10}, {124, 12384}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
