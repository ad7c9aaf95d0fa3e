// The grid designer on a grid page of 200 rows by 30 columns: opening the window on it, and a
// selection change across the whole grid with the enabling and toolbar refresh it runs.
#include "core/engine/startup.h"
#include "core/export/report_designer.h"
#include "designer/grid/grid_designer.h"
#include "designer/insp/insp_form.h"
#include "grid/grid.h"
#include "grid/grid_report.h"

#include "gui_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<TKXGridReport> LargeGridReport() {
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

std::unique_ptr<TKXGridReportDesignerForm> OpenDesigner(TKXGridReport& report) {
    auto form = std::make_unique<TKXGridReportDesignerForm>();
    form->Report = &report;
    KXCurrentDesigner = form.get();
    form->resize(1200, 900);
    form->show();
    QApplication::processEvents();
    return form;
}

void Click(TKXGridEx& grid, int col, int row, Qt::KeyboardModifiers keys) {
    const QPoint at = grid.GetCellRect(col, row).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, keys);
    QApplication::sendEvent(grid.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, keys);
    QApplication::sendEvent(grid.viewport(), &release);
}

void BM_OpenTwoHundredByThirtyGrid(benchmark::State& state) {
    std::unique_ptr<TKXGridReport> report = LargeGridReport();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<TKXGridReportDesignerForm> form = OpenDesigner(*report);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        form->SetModified(false);
        form.reset();
        KXCurrentDesigner = nullptr;
    }
}

void BM_SelectAcrossTheGrid(benchmark::State& state) {
    std::unique_ptr<TKXGridReport> report = LargeGridReport();
    std::unique_ptr<TKXGridReportDesignerForm> form = OpenDesigner(*report);
    TKXGridEx& grid = *form->Grid();
    if (state.range(0) == 0) form->Inspector->hide();
    for (auto _ : state) {
        Click(grid, 2, 2, {});
        QElapsedTimer clock;
        clock.start();
        grid.SetSelection({1, 1, 30, 200});
        form->GridClick();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (form->SelNum != 6000) state.SkipWithError("the selection did not reach the designer");
    }
    form->SetModified(false);
    form.reset();
    KXCurrentDesigner = nullptr;
}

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
