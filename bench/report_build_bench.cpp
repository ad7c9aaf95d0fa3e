// B1: a grouped list built by PrepareReport from an SQLite file into prepared pages, in two
// passes for "page N of M": a page header, a group per hundred rows with a count and a sum in
// its footer, four memos per row and the page footer. Reports rows per second, pages and the
// process's peak resident memory. The second benchmark also prints the pages to the built-in
// PDF printer and reports rows per second and pages per second for build and print together.
#include "core/base/registries.h"
#include "core/datasource/dataset.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "core/report/report.h"
#include "gui_bench_main.h"
#include "layout_builders.h"
#include "platform/db/ado.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"

#include <QElapsedTimer>
#include <QFile>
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

// The grouped list over an SQLite file of `rows` rows, ready to build.
class GroupedList {
  public:
    explicit GroupedList(int rows) : FItems(rows) {
        KXRegisterBandClasses();
        KXRegisterPictureClasses();
        KXRegisterPageClasses();
        KXRegisterMemoView();
        KXRegisterFunctionLibrary(TKXStdFunctionLibrary::StaticClassInfo());
        Report.Datasets.push_back(&FItems.Source);
        BuildLayout(Report);
    }
    ~GroupedList() { Report.EndPages().Clear(); }
    QString FilePath(const char* name) const { return FItems.FilePath(name); }

  private:
    ItemsSource FItems;

  public:
    TKXReport Report;
};

// The second argument is the report's CompressLevel (0 keeps the pages raw).
void BM_BuildGroupedListFromSQLite(benchmark::State& state) {
    const int rows = int(state.range(0));
    GroupedList list(rows);
    list.Report.CompressLevel = TKXCompressLevel(state.range(1));
    list.Report.OnShowError = [&state](const AnsiString& text) { state.SkipWithError(text.c_str()); };
    int64_t built = 0;
    for (auto _ : state) {
        list.Report.PrepareReport();
        built += rows;
        state.counters["pages"] = list.Report.EndPages().Count();
    }
    state.counters["rows_per_second"] = benchmark::Counter(double(built), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = PeakResidentMB();
}
BENCHMARK(BM_BuildGroupedListFromSQLite)
    ->ArgsProduct({{10000, 100000}, {kxzcNone, kxzcFastest}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Build and print to the PDF printer, timed together; the print alone is also reported. The
// second argument is the report's CompressLevel.
void BM_BuildAndPrintGroupedListToPdf(benchmark::State& state) {
    const int rows = int(state.range(0));
    KXStopPrinterUnit();
    std::unique_ptr<PrintSystem> previous = SetPrintSystem(std::make_unique<QtPrintSystem>());
    KXStartPrinterUnit();
    {
        GroupedList list(rows);
        list.Report.CompressLevel = TKXCompressLevel(state.range(1));
        list.Report.OnShowError = [&state](const AnsiString& text) { state.SkipWithError(text.c_str()); };
        list.Report.SelectPrinter(PdfPrinterName());
        KXPrinter().FileName = cp936::FromUnicode(list.FilePath("b1.pdf"));
        int64_t done = 0, pages = 0;
        double printSeconds = 0;
        for (auto _ : state) {
            list.Report.PrepareReport();
            QElapsedTimer print;
            print.start();
            list.Report.PrintPreparedReport({}, 1, false, 0);
            printSeconds += print.nsecsElapsed() / 1e9;
            done += rows;
            pages += list.Report.EndPages().Count();
        }
        state.counters["pages"] = double(list.Report.EndPages().Count());
        state.counters["rows_per_second"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
        state.counters["pages_per_second"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
        state.counters["print_pages_per_second"] = printSeconds > 0 ? double(pages) / printSeconds : 0;
        state.counters["pdf_MB"] = QFile(list.FilePath("b1.pdf")).size() / 1048576.0;
        state.counters["peak_MB"] = PeakResidentMB();
        KXPrinter().FileName.clear();
    }
    KXStopPrinterUnit();
    SetPrintSystem(std::move(previous));
}
BENCHMARK(BM_BuildAndPrintGroupedListToPdf)
    ->ArgsProduct({{10000, 100000}, {kxzcNone, kxzcFastest}})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks(argc, argv);
}
