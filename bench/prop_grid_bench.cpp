// The object inspector selecting the 500 memos of a page, and the 6,000 cell objects of a grid
// page: the common properties are collected, every row is bound to its editor and the grid is
// drawn once.
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "designer/insp/insp_form.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "support/band_layouts.h"

#include "gui_bench_main.h"

#include <QApplication>
#include <QMainWindow>
#include <benchmark/benchmark.h>

namespace {

// The inspector floating beside the window, as wide as it opens.
TKXInspForm& ShowInspector(QMainWindow& window) {
    // The window owns the inspector as its Qt parent and deletes it, so the returned reference is
    // good only while the window lives.
    auto* inspector = new TKXInspForm(&window);
    inspector->setFloating(true);
    inspector->resize(308, 600);
    inspector->show();
    return *inspector;
}

void Inspect(TKXInspForm& inspector, const std::vector<TObject*>& objects) {
    inspector.BeginUpdate();
    inspector.Clear();
    inspector.AddObjects(objects);
    inspector.EndUpdate();
    // Paints at once. An update() would only queue the paint, and no events are processed in the
    // timed loop, so drawing would go unmeasured.
    inspector.Grid()->repaint();
    benchmark::DoNotOptimize(inspector.Grid()->RowCount());
}

void BM_InspectorSelects500Memos(benchmark::State& state) {
    KXClassStartup();
    TKXReport report;
    TKXReportPage* page = report.Pages().AddReportPage();
    std::vector<TObject*> memos;
    // Ten memos across and fifty down: memo 499 falls in column 9, row 49, at 163000, 246000.
    for (int i = 0; i < 500; ++i)
        memos.push_back(AddMemo(*page, 1000 + (i % 10) * 18000, 1000 + (i / 10) * 5000, "[Items.\"Name\"]"));
    // Declared after the report, so the window and its inspector are destroyed before the memos
    // they show.
    QMainWindow window;
    TKXInspForm& inspector = ShowInspector(window);
    for (auto _ : state)
        Inspect(inspector, memos);
    state.counters["rows"] = inspector.Grid()->RowCount();
}
BENCHMARK(BM_InspectorSelects500Memos)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
    KXMinAndMedian(b, 5);
});

void BM_InspectorSelects6000GridCells(benchmark::State& state) {
    KXClassStartup();
    TKXGridReport report;
    TKXGridEx& grid = report.AddGridPage()->Grid();
    // One column and one row more than are selected: the loops start at 1 and skip column 0 and
    // row 0, leaving 60 x 100 = 6,000 cells. The size is set before any view pointer is collected.
    grid.SetColCount(61);
    grid.SetRowCount(101);
    std::vector<TObject*> cells;
    for (int row = 1; row < grid.RowCount(); ++row)
        for (int col = 1; col < grid.ColCount(); ++col)
            cells.push_back(grid.Cells(col, row)->View());
    QMainWindow window;
    TKXInspForm& inspector = ShowInspector(window);
    for (auto _ : state)
        Inspect(inspector, cells);
    state.counters["objects"] = double(cells.size());
    state.counters["rows"] = inspector.Grid()->RowCount();
}
BENCHMARK(BM_InspectorSelects6000GridCells)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
    KXMinAndMedian(b, 5);
});

} // namespace

int main(int argc, char** argv) {
    // The inspector and its main window are widgets, which need a QApplication rather than a plain
    // QGuiApplication.
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
