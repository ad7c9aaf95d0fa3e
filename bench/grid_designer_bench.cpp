// The grid designer on a grid page of 200 rows by 30 columns: opening the window on it, and a
// selection change across the whole grid with the enabling and toolbar refresh it runs.
#include "designer/insp/insp_form.h"

#include "grid_designer_windows.h"
#include "gui_bench_main.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

namespace {

// Both events go straight to the viewport with sendEvent, so the grid has handled them when this
// returns. The position is the centre of the cell's rectangle, so the cell must be scrolled into
// view.
void Click(TKXGridEx& grid, int col, int row, Qt::KeyboardModifiers keys) {
    const QPoint at = grid.GetCellRect(col, row).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, keys);
    QApplication::sendEvent(grid.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, keys);
    QApplication::sendEvent(grid.viewport(), &release);
}

// The report is filled once. The clock covers making, showing and first event processing of the
// window, while closing it stays outside.
void BM_OpenTwoHundredByThirtyGrid(benchmark::State& state) {
    std::unique_ptr<TKXGridReport> report = FilledGridReport(200, 30);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<TKXGridReportDesignerForm> form = OpenGridDesigner(*report);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        CloseGridDesigner(form);
    }
}

void BM_SelectAcrossTheGrid(benchmark::State& state) {
    std::unique_ptr<TKXGridReport> report = FilledGridReport(200, 30);
    std::unique_ptr<TKXGridReportDesignerForm> form = OpenGridDesigner(*report);
    TKXGridEx& grid = *form->Grid();
    // Argument 0 hides the inspector, so the two cases differ by what a visible one adds.
    if (state.range(0) == 0) form->Inspector->hide();
    for (auto _ : state) {
        // Going back to one cell, untimed, makes the next selection a real change in every
        // iteration.
        Click(grid, 2, 2, {});
        QElapsedTimer clock;
        clock.start();
        grid.SetSelection({1, 1, 30, 200});
        form->GridClick();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // Columns 1 to 30 by rows 1 to 200 give 30 * 200 = 6000 cells; any other count marks the
        // run as failed.
        if (form->SelNum != 6000) state.SkipWithError("the selection did not reach the designer");
    }
    CloseGridDesigner(form);
}

// Manual time makes the benchmark report the values given to SetIterationTime instead of the whole
// loop body.
BENCHMARK(BM_OpenTwoHundredByThirtyGrid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SelectAcrossTheGrid)
    ->ArgName("inspector")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
