// B1: a grouped list built by PrepareReport from an SQLite file into prepared pages, in two
// passes for "page N of M": a page header, a group per hundred rows with a count and a sum in
// its footer, four memos per row and the page footer. Reports rows per second, pages and the
// process's peak resident memory.
#include "core/base/registries.h"
#include "core/datasource/dataset.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "core/storage/report.h"
#include "gui_bench_main.h"
#include "layout_builders.h"
#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

void BuildLayout(TKXReport& report) {
    report.DoublePass = true;
    TKXReportPage& page = *report.Pages().AddReportPage();
    page.SetName("Page1");
    AddBand<TKXBandPageHeader>(page, "PageHeader1", 0)->SetBandFlag(kxflPrintOnFirstPage, true);
    AddMemo(page, 0, 0, "Items");
    AddBand<TKXBandGroupHeader>(page, "GroupHeader1", 10000)->SetPrintCondition("[Items.part]");
    AddMemo(page, 0, 10000, "[Items.part]");
    AddBand<TKXBandMasterData>(page, "Data", 20000)->SetDataSetName("Items");
    AddMemo(page, 0, 20000, "[Items.name]");
    AddMemo(page, 40000, 20000, "[Items.part]");
    AddMemo(page, 80000, 20000, "[Items.amount]");
    AddMemo(page, 120000, 20000, "[Items.note]");
    AddBand<TKXBandGroupFooter>(page, "GroupFooter1", 30000);
    AddMemo(page, 0, 30000, "[COUNT(Data)] [SUM([Items.amount])]");
    auto* footer = AddBand<TKXBandPageFooter>(page, "PageFooter1", 40000);
    footer->SetBandFlag(kxflPrintOnFirstPage, true);
    footer->SetBandFlag(kxflPrintOnLastPage, true);
    AddMemo(page, 0, 40000, "page [_KX_Page] of [_KX_TotalPages]");
}

double PeakResidentMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void BM_BuildGroupedListFromSQLite(benchmark::State& state) {
    KXRegisterBandClasses();
    KXRegisterPictureClasses();
    KXRegisterPageClasses();
    KXRegisterMemoView();
    KXRegisterFunctionLibrary(TKXStdFunctionLibrary::StaticClassInfo());
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath("b1.db");
    MakeItemsDatabase(file, rows);
    TADOConnection connection;
    connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
    TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().SetText("SELECT name, part, amount, note FROM items ORDER BY id");
    query.Open();
    TKXDBDataSet source;
    source.SetName("Items");
    source.SetDataSet(&query);
    TKXReport report;
    report.OnShowError = [&state](const AnsiString& text) { state.SkipWithError(text.c_str()); };
    report.Datasets.push_back(&source);
    BuildLayout(report);
    int64_t built = 0;
    for (auto _ : state) {
        report.PrepareReport();
        built += rows;
        state.counters["pages"] = report.EndPages().Count();
    }
    state.counters["rows_per_second"] = benchmark::Counter(double(built), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = PeakResidentMB();
    report.EndPages().Clear();
}
BENCHMARK(BM_BuildGroupedListFromSQLite)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks(argc, argv);
}
