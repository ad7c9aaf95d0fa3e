// The work area of a designer on a page of 2,000 memos: one full repaint, and a rubber-band
// selection of all of them followed by a move with the mouse (mouse events sent to the area).
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/report/report.h"
#include "designer/contract/designer_form.h"
#include "designer/workarea/work_space.h"

#include "gui_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

namespace {

// The least designer a work area needs: every abstract operation does nothing.
class BenchDesigner : public TKXCustomDesignerForm {
  public:
    // The work area gets this form as parent, so Qt deletes it along with the form. The report,
    // this form and the global designer pointer are tied together before the first page is placed.
    explicit BenchDesigner(TKXReport& report) : FReport(report) {
        WorkSpace = new TKXWorkSpace(this, this);
        Report = &report;
        report.OpenDesigner = this;
        report.Designing = true;
        KXCurrentDesigner = this;
        resize(900, 1200);
        // Index 0 is the page that FillPage adds, which is why both benchmarks fill the report
        // before they construct the designer.
        PlacePage(0);
        Area()->SetPageSize();
    }
    ~BenchDesigner() override {
        // The report and the global both hold a plain pointer to this form, so both are cleared
        // before it goes. FReport must still be alive here: the benchmarks declare the report
        // ahead of the designer, so it is destroyed after it.
        FReport.OpenDesigner = nullptr;
        KXCurrentDesigner = nullptr;
    }
    // The cast holds because the constructor stores a TKXWorkSpace in WorkSpace.
    TKXWorkSpace* Area() const { return static_cast<TKXWorkSpace*>(WorkSpace); }

    bool GetModified() const override { return FModified; }
    void SetModified(bool value) override { FModified = value; }
    void SetZoom(int percent) override { Zoom = percent; }
    TKXDesignerRestrictions GetDesignerRestrictions() const override { return 0; }
    void SetDesignerRestrictions(TKXDesignerRestrictions) override {}
    void BeforeChange() override {}
    void AfterChange() override {}
    void ShowMemoEditor(TKXView*) override {}
    void ShowFontEditor() override {}
    void ShowFormatEditor() override {}
    void ShowPictureEditor(TKXView*) override {}
    void ShowCalcMemoEditor() override {}
    void RefreshStatus() override {}
    void UpdateControls() override {}
    void SetCurPage(int index) override { PlacePage(index); }
    void RefreshFieldsWindow() override {}
    void DesignerKeyDown(QObject*, int&, Qt::KeyboardModifiers) override {}
    void UnselectAll() override {}
    void SelectionChanged(bool) override {}
    void UpdatePageTabs() override {}
    void ResetSelection() override {}
    void ShowSelectionInfo() override {}
    void AddUndoAction(uint8_t) override {}

  private:
    TKXReport& FReport;
    bool FModified = false;
};

// 2,000 memos of one line, 40 columns by 50 rows, 16 x 18 pixels each, 17 x 19 apart.
void FillPage(TKXReport& report) {
    KXClassStartup();
    TKXReportPage* page = report.Pages().AddReportPage();
    for (int i = 0; i < 2000; ++i) {
        auto* memo = new TKXMemoView;
        memo->SetParentPage(page);
        // The remainder gives the column and the quotient the row. The last memo, i = 1999, is in
        // column 39 and row 49, at (667, 935), and ends at (683, 953).
        memo->SetspBounds(4 + 17 * (i % 40), 4 + 19 * (i / 40), 16, 18);
        memo->Memo().Add("M" + std::to_string(i));
    }
}

// Delivers one mouse event at a point in the area's own coordinates. sendEvent returns only after
// the handler has run, so the event can live on the stack and its cost falls within the caller's
// timing.
void Send(QWidget* area, QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys) {
    // Qt wants the button that caused the event apart from those held down: a move has no causing
    // button, and a release names the left one while `buttons` is already empty.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, area->mapToGlobal(at), button, buttons, keys);
    QApplication::sendEvent(area, &event);
}

void BM_RepaintTwoThousandObjects(benchmark::State& state) {
    TKXReport report;
    FillPage(report);
    BenchDesigner designer(report);
    designer.show();
    QApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        designer.Area()->RedrawRegion();
        // repaint paints at once instead of queueing an update, so the painting is done before the
        // clock is read.
        designer.Area()->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

void BM_RubberBandAllThenMove(benchmark::State& state) {
    TKXReport report;
    FillPage(report);
    BenchDesigner designer(report);
    designer.GridAlign = false;
    designer.show();
    QApplication::processEvents();
    QWidget* area = designer.Area();
    int step = 2;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The band starts at (1, 1), outside the first memo's corner at (4, 4), and ends at (700,
        // 960), past the last memo's far corner.
        Send(area, QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::ControlModifier);
        Send(area, QEvent::MouseMove, {700, 960}, Qt::LeftButton, Qt::ControlModifier);
        Send(area, QEvent::MouseButtonRelease, {700, 960}, Qt::NoButton, Qt::ControlModifier);
        // (10, 10) lies inside the first memo, so the press that follows lands on an object of the
        // selection.
        Send(area, QEvent::MouseMove, {10, 10}, Qt::NoButton, {});
        Send(area, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, {});
        // Back and forth, so that the objects stay under the mouse.
        step = -step;
        // The first pass drags by -2 and the second by +2, so the offsets cancel out after every
        // two passes.
        Send(area, QEvent::MouseMove, {10 + step, 10 + step}, Qt::LeftButton, {});
        Send(area, QEvent::MouseButtonRelease, {10 + step, 10 + step}, Qt::NoButton, {});
        area->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // Checked after the time is taken; a smaller selection would make the measured move
        // cheaper than the one this benchmark stands for.
        if (designer.SelNum != 2000) state.SkipWithError("not every object was selected");
    }
}

BENCHMARK(BM_RepaintTwoThousandObjects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RubberBandAllThenMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
