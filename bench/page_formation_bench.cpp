// Forming a list report of 20,000 records into prepared pages: a page header and footer, a
// group per hundred records with a sum in its footer, and three memos per record read from an
// in-memory dataset. Reports records per second into prepared pages.
#include "core/base/registries.h"
#include "core/engine/page_engine.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "gui_bench_main.h"
#include "layout_builders.h"
#include "platform/db/memory_dataset.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Rows = 20000;

void BM_FormListPages(benchmark::State& state) {
    KXRegisterBandClasses();
    KXRegisterPictureClasses();
    KXRegisterPageClasses();
    KXRegisterMemoView();
    KXRegisterFunctionLibrary(TKXStdFunctionLibrary::StaticClassInfo());
    TMemoryDataSet table;
    table.FieldDefs().Add("Name", ftString, 20);
    table.FieldDefs().Add("Part", ftString, 20);
    table.FieldDefs().Add("Amount", ftFloat);
    table.Open();
    for (int i = 0; i < Rows; ++i) {
        table.Append();
        table.FieldByName("Name")->SetValue(Variant("Name" + std::to_string(i)));
        // Integer division gives rows 0 to 99 "P0" and rows 19,900 to 19,999 "P199": 200 groups
        // whose records lie together, so the group value changes only at each hundredth row.
        table.FieldByName("Part")->SetValue(Variant("P" + std::to_string(i / 100)));
        // Amounts cycle from 0 to 96. As 97 does not divide 100, neighbouring groups differ in
        // their sums: 4,659 for P0, 4,668 for P1.
        table.FieldByName("Amount")->SetValue(Variant(double(i % 97)));
        table.Post();
    }
    TKXDBDataSet source;
    source.SetName("T");
    source.SetDataSet(&table);
    TKXReport report;
    // The report is handed the address of a local, as the source was. Declared in the order table,
    // source, report, they are destroyed in reverse, so the report goes first.
    report.Datasets.push_back(&source);
    TKXReportPage& page = *report.Pages().AddReportPage();
    AddBand<TKXBandPageHeader>(page, "PageHeader1", 0);
    AddMemo(page, 0, 0, "List");
    AddBand<TKXBandGroupHeader>(page, "GroupHeader1", 10000)->SetPrintCondition("[T.Part]");
    AddMemo(page, 0, 10000, "[T.Part]");
    AddBand<TKXBandMasterData>(page, "Data", 20000)->SetDataSetName("T");
    AddMemo(page, 0, 20000, "[T.Name]");
    AddMemo(page, 40000, 20000, "[T.Part]");
    AddMemo(page, 80000, 20000, "[T.Amount]");
    AddBand<TKXBandGroupFooter>(page, "GroupFooter1", 30000);
    AddMemo(page, 0, 30000, "[SUM([T.Amount])]");
    AddBand<TKXBandPageFooter>(page, "PageFooter1", 40000);
    AddMemo(page, 0, 40000, "[_KX_Page]");
    int64_t records = 0;
    for (auto _ : state) {
        report.BeginBuild();
        report.State = 2;
        // A new engine for each iteration, over the table filled once before the timing starts.
        TKXPageEngine engine(report, page);
        engine.PrepareObjects();
        engine.FormPage();
        engine.UnprepareObjects();
        report.State = 0;
        records += Rows;
        // Counted before Clear empties the list for the next iteration; both calls fall within the
        // timed loop.
        state.counters["pages"] = report.EndPages().Count();
        report.EndPages().Clear();
    }
    // The total over all iterations, 3 x 20,000 = 60,000 records, which the rate flag divides by
    // the measured time.
    state.counters["records_per_second"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormListPages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks(argc, argv);
}
