// The band designer window: opening it on a layout of 2,000 objects on 10 pages, and undoing
// a move of 500 selected objects.
#include "core/base/designer_contract.h"
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/report/report.h"
#include "designer/band/designer_window.h"
#include "designer/workarea/work_space.h"

#include "../tests/support/band_designer_driver.h"
#include "gui_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

// `pages` pages of `perPage` one-line memos, 20 columns, 17 x 19 pixels apart.
void FillReport(TKXReport& report, int pages, int perPage) {
    // Names and places follow from the two loop counters alone, so equal arguments give an equal
    // layout.
    for (int p = 0; p < pages; ++p) {
        TKXReportPage* page = report.Pages().AddReportPage();
        page->SetName("Page" + std::to_string(p + 1));
        for (int i = 0; i < perPage; ++i) {
            auto* memo = new TKXMemoView;
            memo->SetParentPage(page);
            // The number runs on across pages, keeping names unique in the report: with 200 per
            // page, the second page starts at Memo201.
            memo->SetName("Memo" + std::to_string(p * perPage + i + 1));
            // For i = 21 the column is 1 and the row is 1, giving 4 + 34 = 38 and 4 + 19 = 23.
            memo->SetspBounds(4 + 34 * (i % 20), 4 + 19 * (i / 20), 32, 18);
            memo->Memo().Add("M" + std::to_string(i));
        }
    }
}

std::unique_ptr<TKXDesignerForm> OpenDesigner(TKXReport& report) {
    std::unique_ptr<TKXDesignerForm> form = OpenBandDesignerWindow(report);
    // Events already queued by the opening are handled before returning, so a caller's clock
    // includes them.
    QApplication::processEvents();
    return form;
}

void CloseDesigner(TKXReport& report, std::unique_ptr<TKXDesignerForm>& form) {
    form->SetModified(false);
    CloseBandDesignerWindow(report, form);
}

void BM_OpenTwoThousandObjectsOnTenPages(benchmark::State& state) {
    KXClassStartup();
    KXRegisterBandDesigner();
    TKXReport report;
    FillReport(report, 10, 200);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto form = OpenDesigner(report);
        // The clock is read before the page check and the closing, which keeps both out of the
        // manual time.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (form->Page != report.Pages().Pages(0)) state.SkipWithError("the first page is not shown");
        CloseDesigner(report, form);
    }
}

void BM_UndoMoveOfFiveHundred(benchmark::State& state) {
    KXClassStartup();
    KXRegisterBandDesigner();
    TKXReport report;
    FillReport(report, 1, 500);
    auto form = OpenDesigner(report);
    for (auto _ : state) {
        form->Area()->SelectAll();
        // This must come before the coordinates change, so that Undo has the earlier state to go
        // back to.
        form->BeforeChange();
        // The list is fetched from the page again in each round, so no view pointer is kept across
        // an Undo.
        for (TKXView* view : form->Page->ViewObjects())
            view->SetZoomedCoord(kxciLeft, view->GetZoomedCoord(kxciLeft) + 4);
        QElapsedTimer clock;
        clock.start();
        form->Undo();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    // The first memo was placed at 4 + 34 * 0 = 4. Each round shifts it to 8 and undoes that, so
    // one round that failed to undo would leave another value here.
    if (form->Page->ViewObjects().front()->GetZoomedCoord(kxciLeft) != 4)
        state.SkipWithError("not moved back");
    CloseDesigner(report, form);
}

BENCHMARK(BM_OpenTwoThousandObjectsOnTenPages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_UndoMoveOfFiveHundred)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
