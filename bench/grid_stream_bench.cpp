// Reading grid blocks: a damaged block that announces 2,000 x 2,000 cells and holds none of
// them must be refused at once and in little memory, before a grid of that size is made.
#include "core/base/stream_io.h"
#include "core/objects/memo_view.h"
#include "grid/grid.h"
#include "gui_bench_main.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// The largest resident size the process has had, in megabytes.
double PeakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

void HugeClaimRefused(benchmark::State& state) {
    KXRegisterMemoView();
    const int32_t size = int32_t(state.range(0));
    TMemoryStream block;
    KXWriteWord(block, 1);
    KXWriteInteger(block, size);
    KXWriteInteger(block, size);
    for (int i = 0; i < 2 * (size - 1); ++i)
        KXWriteInteger(block, 30);
    const double before = PeakResidentMB();
    int refused = 0;
    for (auto _ : state) {
        block.SetPosition(0);
        TKXGridEx grid;
        try {
            grid.LoadFromStream(block);
        } catch (const EReadError&) {
            ++refused;
        }
    }
    if (refused != int(state.iterations())) state.SkipWithError("the block was not refused");
    state.counters["PeakGrowthMB"] = PeakResidentMB() - before;
    state.counters["BlockKB"] = double(block.Size()) / 1024;
}
BENCHMARK(HugeClaimRefused)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
