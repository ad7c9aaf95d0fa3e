// A paste and a click in a grid designer window on a page of 10 columns, in a grid of 124 rows
// and in one of 12,384 rows, both measured in the same case.
//
// HundredPastes pastes a square block of cells (1 and 100 cells) a hundred times into one
// window, each time somewhere else, and prints per grid the time of a paste per pasted cell
// (minimum and median, and the median over the first and the last ten pastes, which show whether
// a paste grows dearer with the window's history). ClickAndOneCellPaste clicks a hundred cells
// with the mouse and pastes one cell with Ctrl+V after each click, and prints per grid the
// median time of a click and of a paste.
//
// Expectation, checked by each case and printed as "held" or "NOT held" (and as the counter
// `expectation_held`, 1 or 0): a paste and a click cost what they touch, not what the grid
// holds, so the large grid's median is within 2 times the small grid's.
#include "expectation.h"
#include "grid_designer_windows.h"
#include "gui_bench_main.h"

#include <QElapsedTimer>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int Times = 100;
constexpr int Columns = 10;
constexpr int SmallRows = 124, LargeRows = 12384;
constexpr double Allowed = 2.0;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Rows(int rows) {
    return rows == SmallRows ? "small" : "large";
}

// The large grid's figure against the small grid's: printed, and kept as counters.
bool CheckSameCost(benchmark::State& state, const std::string& name, const std::string& what, double small,
                   double large) {
    const double ratio = small > 0 ? large / small : 0;
    const bool held = ratio <= Allowed;
    std::string key = what;
    std::replace_if(key.begin(), key.end(), [](char c) { return c == ' ' || c == '-'; }, '_');
    state.counters[key + "_ratio"] = ratio;
    char claim[256];
    std::snprintf(claim, sizeof claim,
                  "%s: %s in %d rows costs %.3g times what it does in %d rows (allowed: %.3g)", name.c_str(),
                  what.c_str(), LargeRows, ratio, SmallRows, Allowed);
    KXCheckExpectation(state, claim, held);
    return held;
}

// Pastes into one window; answers the time of each paste per pasted cell, in microseconds.
std::vector<double> HundredPastes(int side, int rows, benchmark::State& state) {
    const int cells = side * side;
    std::unique_ptr<TKXGridReport> report = FilledGridReport(rows, Columns);
    std::unique_ptr<TKXGridReportDesignerForm> form = OpenGridDesigner(*report);
    TKXGridEx& grid = *form->Grid();
    grid.CopyToClipboard({2, 2, 1 + side, 1 + side});
    std::vector<double> perCell;
    for (int i = 0; i < Times; ++i) {
        const int col = 1 + (i * 7) % (Columns - side + 1), row = 1 + (i * 131) % (rows - side);
        grid.SetSelection({col, row, col, row});
        QElapsedTimer clock;
        clock.start();
        form->Dispatch("MenuEditPasteClick");
        perCell.push_back(double(clock.nsecsElapsed()) / 1e3 / cells);
    }
    if (grid.RowCount() != rows + 1 || grid.ColCount() != Columns + 1) state.SkipWithError("the grid grew");
    CloseGridDesigner(form);
    return perCell;
}

// Argument: the block's side.
void BM_HundredPastes(benchmark::State& state) {
    const int side = int(state.range(0)), cells = side * side;
    for (auto _ : state) {
        double total = 0, medians[2] = {};
        for (int rows : {SmallRows, LargeRows}) {
            const std::vector<double> perCell = HundredPastes(side, rows, state);
            const std::vector<double> first(perCell.begin(), perCell.begin() + 10);
            const std::vector<double> last(perCell.end() - 10, perCell.end());
            const std::string size = Rows(rows);
            medians[rows == LargeRows] = Median(perCell);
            state.counters[size + "_us_per_cell_min"] = *std::min_element(perCell.begin(), perCell.end());
            state.counters[size + "_us_per_cell_median"] = Median(perCell);
            state.counters[size + "_first10_median"] = Median(first);
            state.counters[size + "_last10_median"] = Median(last);
            state.counters[size + "_ms_per_paste_median"] = Median(perCell) * cells / 1e3;
            total += std::accumulate(perCell.begin(), perCell.end(), 0.0) * cells / 1e6;
        }
        state.counters["expectation_held"] = CheckSameCost(state, "HundredPastes/side:" + std::to_string(side), "a paste",
                                                            medians[0], medians[1]);
        state.SetIterationTime(total);
    }
}

BENCHMARK(BM_HundredPastes)
    ->ArgNames({"side"})
    ->Arg(1)
    ->Arg(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

struct ClickAndPasteTimes {
    std::vector<double> Clicks, Pastes; // microseconds
};

// Clicks cells of the rows shown, the grid scrolled to its middle, and pastes one cell after
// each click, with the mouse and the keys.
ClickAndPasteTimes ClickAndPaste(int rows, benchmark::State& state) {
    std::unique_ptr<TKXGridReport> report = FilledGridReport(rows, Columns);
    std::unique_ptr<TKXGridReportDesignerForm> form = OpenGridDesigner(*report);
    TKXGridEx& grid = *form->Grid();
    grid.SetTopLeft(1, rows / 2);
    grid.setFocus();
    QApplication::processEvents();
    grid.CopyToClipboard({2, 2, 2, 2});
    ClickAndPasteTimes times;
    for (int i = 0; i < Times; ++i) {
        const int col = 1 + (i * 7) % (Columns - 1), row = grid.TopRow() + (i * 5) % 10;
        const QPoint at = grid.GetCellRect(col, row).center();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        times.Clicks.push_back(double(clock.nsecsElapsed()) / 1e3);
        if (grid.GetCol() != col || grid.GetRow() != row) state.SkipWithError("the click missed its cell");
        clock.restart();
        QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
        times.Pastes.push_back(double(clock.nsecsElapsed()) / 1e3);
    }
    if (form->Undo.Undo.Count() == 0) state.SkipWithError("nothing was pasted");
    CloseGridDesigner(form);
    return times;
}

void BM_ClickAndOneCellPaste(benchmark::State& state) {
    for (auto _ : state) {
        double total = 0, clicks[2] = {}, pastes[2] = {};
        for (int rows : {SmallRows, LargeRows}) {
            const ClickAndPasteTimes times = ClickAndPaste(rows, state);
            const std::string size = Rows(rows);
            clicks[rows == LargeRows] = Median(times.Clicks);
            pastes[rows == LargeRows] = Median(times.Pastes);
            state.counters[size + "_ms_per_click_median"] = Median(times.Clicks) / 1e3;
            state.counters[size + "_ms_per_paste_median"] = Median(times.Pastes) / 1e3;
            total += (std::accumulate(times.Clicks.begin(), times.Clicks.end(), 0.0) +
                      std::accumulate(times.Pastes.begin(), times.Pastes.end(), 0.0)) /
                     1e6;
        }
        const bool clickHeld = CheckSameCost(state, "ClickAndOneCellPaste", "a click", clicks[0], clicks[1]);
        const bool pasteHeld = CheckSameCost(state, "ClickAndOneCellPaste", "a one-cell paste", pastes[0], pastes[1]);
        state.counters["expectation_held"] = clickHeld && pasteHeld;
        state.SetIterationTime(total);
    }
}

BENCHMARK(BM_ClickAndOneCellPaste)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
