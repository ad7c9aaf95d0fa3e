// Writing a large workbook to .xls: 100,000 rows of two texts and two numbers, the model built
// and saved as the spreadsheet export does it. A sheet of the format holds 65,536 rows, so the
// rows go to two sheets of 50,000. Reports the peak resident memory of the process.
#include "output/workbook/excel_writer.h"

#include "platform/rtl/codepage.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void BuildRows(TvynXLSWorksheet* sheet, int first, int rows) {
    const AnsiString city = cp936::FromUtf8("城市");
    for (int row = 0; row < rows; ++row) {
        const int n = first + row;
        sheet->Range(0, row, 0, row)->SetValue("Item " + std::to_string(n));
        sheet->Range(1, row, 1, row)->SetValue(city + std::to_string(n % 977));
        sheet->Range(2, row, 2, row)->SetValue(n * 3);
        sheet->Range(3, row, 3, row)->SetValue(n * 0.25);
    }
}

void BM_Write100kRowsToXls(benchmark::State& state) {
    const std::string file = "/tmp/kx_workbook_bench_" + std::to_string(getpid()) + ".xls";
    for (auto _ : state) {
        TvynXLSWorkbook book;
        const int half = int(state.range(0)) / 2;
        BuildRows(book.AddSheet(), 0, half);
        BuildRows(book.AddSheet(), half, half);
        TvynExcelWriter().Save(book, file);
    }
    std::remove(file.c_str());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace

BENCHMARK(BM_Write100kRowsToXls)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
