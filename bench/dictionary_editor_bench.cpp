// The data dictionary editor opened on a large dictionary: 1,000, 10,000 and 100,000 variables
// in categories of 100, from showing the editor to its first painted page. Each case runs in a
// process of its own, so the peak memory per variable is that case's alone.
#include "core/datasource/dictionary.h"
#include "core/engine/startup.h"
#include "core/report/report.h"
#include "designer/dialogs/dictionary_editor.h"

#include "gui_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int VariablesPerCategory = 100;

void FillDictionary(TKXReport& report, int variables) {
    TKXVariables& list = report.Dictionary().Variables();
    for (int i = 0; i < variables; ++i) {
        if (i % VariablesPerCategory == 0) list.AddCategory("Category" + std::to_string(i / VariablesPerCategory));
        list.SetValue("Variable" + std::to_string(i), Variant(AnsiString("[Items.\"Amount\"] * " + std::to_string(i))));
    }
}

void BM_OpenDictionaryEditor(benchmark::State& state) {
    KXClassStartup();
    const int variables = int(state.range(0));
    TKXReport report;
    {
        // The first window of the process loads fonts, styles and icons once for all.
        TKXDictionaryForm warmUp(&report);
        warmUp.show();
        QCoreApplication::processEvents();
    }
    FillDictionary(report, variables);
    QCoreApplication::processEvents();
    ResetPeakResident();
    const double before = PeakResidentMB();
    double peak = before, seconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        {
            TKXDictionaryForm form(&report);
            form.show();
            form.repaint();
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(form.VariableTree->topLevelItemCount());
            seconds = double(clock.nsecsElapsed()) / 1e9;
            state.SetIterationTime(seconds);
            peak = std::max(peak, PeakResidentMB());
        }
        QCoreApplication::processEvents();
    }
    state.counters["variables"] = variables;
    state.counters["us_per_variable"] = seconds * 1e6 / variables;
    state.counters["peak_KB_per_variable"] = (peak - before) * 1024.0 / variables;
}
BENCHMARK(BM_OpenDictionaryEditor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
