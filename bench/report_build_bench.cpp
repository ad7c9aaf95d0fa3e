// B1 (see layout_builders.h) built by PrepareReport from an SQLite file into prepared pages, as a
// host runs it: a widget application with the progress window. The timed part opens the data
// set (reading its rows) and builds. Reports rows per second, pages and the case's peak resident
// memory. The second benchmark also prints the pages to the built-in PDF printer and reports
// rows per second and pages per second for build and print together, and the print alone.
// KX_BENCH_KEEP_PDF and KX_BENCH_KEEP_PREPARED keep the printed file and the built pages. The
// third prints built pages alone, straight from their streams or decoded first. The fourth
// judges the peak memory of build and print at 100,000 and 1,000,000 rows, and the fifth that of
// reading the prepared-report file of a build at 1,000,000 rows.
#include "core/base/registries.h"
#include "core/objects/picture_view.h"
#include "core/printer/printer.h"
#include "expectation.h"
#include "gui_bench_main.h"
#include "layout_builders.h"
#include "output/preview/report_windows.h"
#include "platform/printing/qt_print_system.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <ctime>
#include <string>

namespace {

// B1 over an open data source, ready to build.
class GroupedList {
  public:
    GroupedList(const ItemsFile& file, benchmark::State& state) : FItems(file.Path()) {
        Report.Datasets.push_back(&FItems.Source);
        BuildGroupedList(Report);
        Report.OnShowError = [&state](const AnsiString& text) { state.SkipWithError(text.c_str()); };
    }
    ~GroupedList() { Report.EndPages().Clear(); }

  private:
    ItemsConnection FItems;

  public:
    TKXReport Report;
};

// The second argument is the report's CompressLevel (0 keeps the pages raw).
void BM_BuildGroupedListFromSQLite(benchmark::State& state) {
    const int rows = int(state.range(0));
    RegisterBuildClasses();
    ItemsFile file(rows);
    ResetPeakResident();
    int pages = 0;
    for (auto _ : state) {
        GroupedList list(file, state);
        list.Report.CompressLevel = TKXCompressLevel(state.range(1));
        list.Report.PrepareReport();
        pages = list.Report.EndPages().Count();
    }
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = PeakResidentMB();
    state.counters["rows_per_second"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildGroupedListFromSQLite)
    ->ArgsProduct({{10000}, {kxzcNone, kxzcFastest}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply([](auto* b) { KXMinAndMedian(b, 5); });
BENCHMARK(BM_BuildGroupedListFromSQLite)
    ->ArgsProduct({{100000}, {kxzcNone, kxzcFastest}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply([](auto* b) { KXMinAndMedian(b, 3); });

// The build classes registered and the printers those of Qt, with its built-in PDF printer, for
// the length of a benchmark.
class PdfPrinting {
  public:
    PdfPrinting() {
        RegisterBuildClasses();
        KXStopPrinterUnit();
        FPrevious = SetPrintSystem(std::make_unique<QtPrintSystem>());
        KXStartPrinterUnit();
    }
    ~PdfPrinting() {
        KXStopPrinterUnit();
        SetPrintSystem(std::move(FPrevious));
    }
    PdfPrinting(const PdfPrinting&) = delete;
    PdfPrinting& operator=(const PdfPrinting&) = delete;

  private:
    std::unique_ptr<PrintSystem> FPrevious;
};

// With KX_BENCH_KEEP_PDF set to a folder, the printed PDF is copied there as
// b1_<rows>_<compression>.pdf, so that builds before and after a change can be compared.
void KeepPdf(const QString& pdf, const benchmark::State& state) {
    const QString folder = qEnvironmentVariable("KX_BENCH_KEEP_PDF");
    if (folder.isEmpty()) return;
    const QString kept = QString("%1/b1_%2_%3.pdf").arg(folder).arg(state.range(0)).arg(state.range(1));
    QFile::remove(kept);
    QFile::copy(pdf, kept);
}

// With KX_BENCH_KEEP_PREPARED set to a folder, the built pages are saved there as a prepared-report
// file b1_<rows>_<compression>.kxp, so that the pages of builds before and after a change can be
// compared byte for byte.
void KeepPrepared(TKXReport& report, const benchmark::State& state) {
    const QString folder = qEnvironmentVariable("KX_BENCH_KEEP_PREPARED");
    if (folder.isEmpty()) return;
    const QString kept = QString("%1/b1_%2_%3.kxp").arg(folder).arg(state.range(0)).arg(state.range(1));
    TFileStream file(cp936::FromUnicode(kept), fmCreate);
    report.EndPages().SaveToStream(file);
}

// Build and print to the PDF printer, timed together; the two phases are also reported apart
// (build_s: opening the data and building the pages; print_s: printing them to the PDF file).
// The second argument is the report's CompressLevel.
void BM_BuildAndPrintGroupedListToPdf(benchmark::State& state) {
    const int rows = int(state.range(0));
    PdfPrinting printing;
    {
        ItemsFile file(rows);
        const QString pdf = file.FilePath("b1.pdf");
        ResetPeakResident();
        int pages = 0;
        double buildSeconds = 0, printSeconds = 0;
        for (auto _ : state) {
            GroupedList list(file, state);
            list.Report.CompressLevel = TKXCompressLevel(state.range(1));
            list.Report.SelectPrinter(PdfPrinterName());
            KXPrinter().FileName = cp936::FromUnicode(pdf);
            QElapsedTimer build;
            build.start();
            list.Report.PrepareReport();
            buildSeconds += build.nsecsElapsed() / 1e9;
            KeepPrepared(list.Report, state);
            QElapsedTimer print;
            print.start();
            list.Report.PrintPreparedReport({}, 1, false, 0);
            printSeconds += print.nsecsElapsed() / 1e9;
            pages = list.Report.EndPages().Count();
        }
        const double iterations = double(state.iterations());
        state.counters["pages"] = pages;
        state.counters["pdf_MB"] = QFile(pdf).size() / 1048576.0;
        state.counters["peak_MB"] = PeakResidentMB();
        state.counters["rows_per_second"] =
            benchmark::Counter(rows * iterations, benchmark::Counter::kIsRate);
        state.counters["pages_per_second"] =
            benchmark::Counter(pages * iterations, benchmark::Counter::kIsRate);
        state.counters["print_pages_per_second"] = printSeconds > 0 ? pages * iterations / printSeconds : 0;
        state.counters["build_s"] = buildSeconds / iterations;
        state.counters["print_s"] = printSeconds / iterations;
        KeepPdf(pdf, state);
        KXPrinter().FileName.clear();
    }
}
BENCHMARK(BM_BuildAndPrintGroupedListToPdf)
    ->ArgsProduct({{10000}, {kxzcNone, kxzcFastest}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply([](auto* b) { KXMinAndMedian(b, 5); });
BENCHMARK(BM_BuildAndPrintGroupedListToPdf)
    ->ArgsProduct({{100000}, {kxzcNone, kxzcFastest}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply([](auto* b) { KXMinAndMedian(b, 3); });

// The peak resident memory of B1 built and printed to the PDF printer, judged against what a
// build of that size may take: 80 MB at 100,000 rows, 350 MB at 1,000,000, at both levels
// (uncompressed pages and the fastest compression). Beside it, the wall time and the process's
// CPU time (all its threads) of that build and print. The rows' file is made before the peak is
// reset, so it stays out of the figure.
double ProcessCpuSeconds() {
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

void BM_PeakMemoryOfGroupedListToPdf(benchmark::State& state) {
    const int rows = int(state.range(0));
    const double limit = rows <= 100000 ? 80 : 350;
    PdfPrinting printing;
    {
        ItemsFile file(rows);
        const QString pdf = file.FilePath("b1_memory.pdf");
        ResetPeakResident();
        double cpu = 0, wall = 0;
        for (auto _ : state) {
            const double cpuStart = ProcessCpuSeconds();
            QElapsedTimer timer;
            timer.start();
            GroupedList list(file, state);
            list.Report.CompressLevel = TKXCompressLevel(state.range(1));
            list.Report.SelectPrinter(PdfPrinterName());
            KXPrinter().FileName = cp936::FromUnicode(pdf);
            list.Report.PrepareReport();
            list.Report.PrintPreparedReport({}, 1, false, 0);
            wall += timer.nsecsElapsed() / 1e9;
            cpu += ProcessCpuSeconds() - cpuStart;
        }
        const double peak = PeakResidentMB();
        state.counters["peak_MB"] = peak;
        state.counters["wall_s"] = wall / double(state.iterations());
        state.counters["process_cpu_s"] = cpu / double(state.iterations());
        state.counters["load"] = LoadAverage();
        const std::string claim = "B1 of " + std::to_string(rows) + " rows to PDF at level " +
                                  std::to_string(state.range(1)) + " peaks at no more than " +
                                  std::to_string(int(limit)) + " MB (" + std::to_string(int(peak + 0.5)) +
                                  " MB)";
        KXCheckExpectation(state, claim.c_str(), peak <= limit);
        KXPrinter().FileName.clear();
    }
}
BENCHMARK(BM_PeakMemoryOfGroupedListToPdf)
    ->ArgsProduct({{100000, 1000000}, {kxzcNone, kxzcFastest}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The peak resident memory of reading B1's prepared-report file, saved from a build at level 0
// (raw page streams, 707 MB at 1,000,000 rows), into a report whose CompressLevel is the second
// argument: raw pages stay raw only in the window of the pages read last, so the reading takes
// no more than the build may (350 MB). The build and the file are made before the peak is reset,
// so only the reading counts.
void BM_PeakMemoryOfReadingRawGroupedListFile(benchmark::State& state) {
    const int rows = int(state.range(0));
    const double limit = rows <= 100000 ? 80 : 350;
    RegisterBuildClasses();
    ItemsFile file(rows);
    const AnsiString prepared = cp936::FromUnicode(file.FilePath("b1_raw.kxp"));
    {
        GroupedList list(file, state);
        list.Report.CompressLevel = kxzcNone;
        list.Report.PrepareReport();
        KXSavePreparedReport(list.Report.EndPages(), prepared);
    }
    const double fileMB = QFile(file.FilePath("b1_raw.kxp")).size() / 1048576.0;
    ResetPeakResident();
    int pages = 0;
    for (auto _ : state) {
        TKXReport report;
        report.CompressLevel = TKXCompressLevel(state.range(1));
        KXLoadPreparedReport(report.EndPages(), prepared);
        pages = report.EndPages().Count();
        report.EndPages().Clear();
    }
    const double peak = PeakResidentMB();
    state.counters["pages"] = pages;
    state.counters["file_MB"] = fileMB;
    state.counters["peak_MB"] = peak;
    const std::string claim = "reading B1's level-0 file of " + std::to_string(rows) + " rows into a level-" +
                              std::to_string(state.range(1)) + " report peaks at no more than " +
                              std::to_string(int(limit)) + " MB (" + std::to_string(int(peak + 0.5)) + " MB)";
    KXCheckExpectation(state, claim.c_str(), peak <= limit && pages > 0);
}
BENCHMARK(BM_PeakMemoryOfReadingRawGroupedListFile)
    ->ArgsProduct({{1000000}, {kxzcNone, kxzcFastest}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// B1 built once, then printed to the PDF printer, timed alone. With the second argument 1 every
// page is first decoded into objects of its own, as the preview decodes a page, so that printing
// draws those objects one by one; with 0 printing reads each page's stored objects itself.
void BM_PrintGroupedListToPdf(benchmark::State& state) {
    const int rows = int(state.range(0));
    const bool decoded = state.range(1) != 0;
    PdfPrinting printing;
    {
        ItemsFile file(rows);
        const QString pdf = file.FilePath("b1_print.pdf");
        GroupedList list(file, state);
        list.Report.CompressLevel = kxzcNone;
        list.Report.SelectPrinter(PdfPrinterName());
        list.Report.ReportPrinter().FileName = cp936::FromUnicode(pdf);
        list.Report.PrepareReport();
        TKXEndPages& pages = list.Report.EndPages();
        for (auto _ : state) {
            if (decoded)
                for (int i = 0; i < pages.Count(); ++i)
                    pages.Pages(i)->StreamToObjects(false);
            list.Report.PrintPreparedReport({}, 1, false, 0);
        }
        state.counters["pages"] = pages.Count();
        state.counters["pages_per_second"] =
            benchmark::Counter(pages.Count() * double(state.iterations()), benchmark::Counter::kIsRate);
        list.Report.ReportPrinter().FileName.clear();
    }
}
BENCHMARK(BM_PrintGroupedListToPdf)
    ->ArgsProduct({{10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply([](auto* b) { KXMinAndMedian(b, 5); });

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
