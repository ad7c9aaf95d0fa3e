// Writing a large workbook to .xls: 100,000 rows of two texts and two numbers, the model built
// and saved as the spreadsheet export does it. A sheet of the format holds 65,536 rows, so the
// rows go to two sheets of 50,000. Reports the peak resident memory of the process.
#include "workbook_rows.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void BM_Write100kRowsToXls(benchmark::State& state) {
    const std::string file = "/tmp/kx_workbook_bench_" + std::to_string(getpid()) + ".xls";
    for (auto _ : state)
        WriteBenchWorkbook(int(state.range(0)), file);
    std::remove(file.c_str());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace

BENCHMARK(BM_Write100kRowsToXls)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
