// A report of 1,000 pages, each with one chart of 50 points from fixed lists, built and printed
// to the built-in PDF printer (the goal: under 20 s). Reports pages per second for build and
// print together, the print alone, and the case's peak resident memory.
#include "../tests/support/band_layouts.h"
#include "addins/addins.h"
#include "addins/chart/chart_view.h"
#include "core/base/registries.h"
#include "core/datasource/dataset.h"
#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "core/report/report.h"
#include "gui_bench_main.h"
#include "output/preview/report_windows.h"
#include "platform/db/memory_dataset.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void RegisterClasses() {
    // The initialiser of a local static runs once per process, so calling this again for a
    // repeated benchmark registers nothing twice.
    static const bool registered = [] {
        KXRegisterBandClasses();
        KXRegisterPageClasses();
        KXRegisterMemoView();
        KXInstallReportWindows();
        KXRegisterAddIns();
        return true;
    }();
    (void)registered;
}

// A data band per row, a page each, with a title memo and a bar chart of 50 points.
void BuildChartPages(TKXReport& report, TKXDataset& rows) {
    // The report keeps a pointer to the dataset, so the dataset must outlive it; the benchmark
    // declares it outside the loop that creates the reports.
    report.Datasets.push_back(&rows);
    TKXReportPage& page = *report.Pages().AddReportPage();
    page.SetName("Page1");
    auto* band = AddBand<TKXBandMasterData>(page, "Data", 0);
    band->SetDataSetName("Rows");
    // The break after each record turns the 1,000 rows into 1,000 pages.
    band->SetBandFlag(kxflNewPageAfter, true);
    band->mmHeight = 120000;
    AddMemo(page, 0, 0, "Chart [Rows.N]");
    auto* chart = new TKXChartView;
    chart->SetParentPage(&page);
    chart->SetName("Chart1");
    chart->mmTop = 10000;
    chart->mmWidth = 180000;
    // The chart ends at 10000 + 100000 = 110000, inside the band's height of 120000.
    chart->mmHeight = 100000;
    chart->ChartShowAxis = true;
    TKXChartSeries* series = chart->AddSeries();
    series->DataType = kxdtFixedData;
    series->ChartType = 3;
    // Both lists are joined by semicolons, with none before the first entry: P1;P2;P3;P4 and
    // 0;37;74;10, the last from 111 % 101. As 101 is prime, the 50 values all differ and stay
    // within 0 to 100.
    for (int i = 0; i < 50; ++i) {
        series->XObject += (i ? ";P" : "P") + std::to_string(i + 1);
        series->YObject += (i ? ";" : "") + std::to_string((i * 37) % 101);
    }
}

void BM_PrintThousandChartPagesToPdf(benchmark::State& state) {
    RegisterClasses();
    // The printer unit is stopped while the print system is exchanged and started again on the new
    // one; the end of the function stops it once more before putting the previous system back.
    KXStopPrinterUnit();
    std::unique_ptr<PrintSystem> previous = SetPrintSystem(std::make_unique<QtPrintSystem>());
    KXStartPrinterUnit();
    {
        // The directory lives until the end of this block, so the PDF still exists when its size
        // is read below.
        QTemporaryDir dir;
        const QString pdf = dir.filePath("charts.pdf");
        TMemoryDataSet table;
        table.FieldDefs().Add("N", ftInteger, 0);
        table.Open();
        for (int i = 0; i < 1000; ++i) {
            table.Append();
            table.FieldByName("N")->SetValue(Variant(i + 1));
            table.Post();
        }
        TKXDBDataSet rows;
        // The band and the memo's expression find the dataset by this name, so it must match
        // theirs.
        rows.SetName("Rows");
        rows.SetDataSet(&table);
        // Resetting after the table is filled keeps an earlier, higher peak out of the figure.
        ResetPeakResident();
        int pages = 0;
        double printSeconds = 0;
        for (auto _ : state) {
            TKXReport report;
            BuildChartPages(report, rows);
            report.SelectPrinter(PdfPrinterName());
            KXPrinter().FileName = cp936::FromUnicode(pdf);
            report.PrepareReport();
            // This clock starts after the build, so it times the print alone, while the
            // benchmark's own time covers both.
            QElapsedTimer print;
            print.start();
            report.PrintPreparedReport({}, 1, false, 0);
            printSeconds += print.nsecsElapsed() / 1e9;
            // The count has to be taken before the pages are cleared.
            pages = report.EndPages().Count();
            report.EndPages().Clear();
        }
        const double iterations = double(state.iterations());
        state.counters["pages"] = pages;
        state.counters["pdf_MB"] = QFile(pdf).size() / 1048576.0;
        state.counters["peak_MB"] = PeakResidentMB();
        // The library divides a rate counter by the measured time, so the total over all
        // iterations is passed. The print figure below is already divided by its own clock and
        // stays a plain number.
        state.counters["pages_per_second"] =
            benchmark::Counter(pages * iterations, benchmark::Counter::kIsRate);
        state.counters["print_pages_per_second"] = printSeconds > 0 ? pages * iterations / printSeconds : 0;
        // The global printer would otherwise keep a path into the directory that is about to be
        // deleted.
        KXPrinter().FileName.clear();
    }
    KXStopPrinterUnit();
    SetPrintSystem(std::move(previous));
}
BENCHMARK(BM_PrintThousandChartPagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply([](auto* b) {
    KXMinAndMedian(b, 3);
});

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
