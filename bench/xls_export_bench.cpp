// Exporting a long list to .xls. Two cases:
// - the export alone: 100,000 rows of four framed memos (a code, a Chinese name, a quantity and
//   an amount kept as a number), forty rows a page and one page a worksheet, through the export
//   driver as a preview's export runs it; each page's objects are made when the driver asks for
//   the page and freed after it, as decoded prepared pages are;
// - end to end: the same kind of list grouped by part, BUILT by PrepareReport from an SQLite
//   file (two passes for "page N of M") and exported through the report's own ExportTo, in one
//   run; the build and the export are timed apart as well.
// - the progress window's cost: B1 (see layout_builders.h) at 10,000 rows, built once, exported
//   with and without the progress window; the two files must be the same.
// All run in a widget application, as a host does, and report the case's peak resident memory.
#include "core/base/registries.h"
#include "core/datasource/dataset.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "core/report/report.h"
#include "gui_bench_main.h"
#include "layout_builders.h"
#include "output/export/xls_export.h"
#include "output/preview/report_windows.h"
#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRowsPerPage = 40;

class ListPage : public TKXExportPage {
  public:
    explicit ListPage(int pageNo) {
        const AnsiString name = cp936::FromUtf8("北京商行");
        for (int row = 0; row < kRowsPerPage; ++row) {
            const int record = pageNo * kRowsPerPage + row;
            const std::string texts[] = {"C" + std::to_string(100000 + record),
                                         name + std::to_string(record % 977), std::to_string(record % 50 + 1),
                                         std::to_string(record * 37 % 100000) + ".50"};
            for (int col = 0; col < 4; ++col) {
                auto memo = std::make_unique<TKXMemoView>();
                memo->SetspBounds(38 + col * 170, 38 + row * 25, 170, 25);
                memo->SetFrameVisible(true);
                memo->Memo().SetText(texts[col]);
                memo->SetExportAsNumber(col >= 2);
                FViews.push_back(memo.get());
                FOwned.push_back(std::move(memo));
            }
        }
    }
    const std::vector<TKXView*>& ExportObjects() const override { return FViews; }
    int32_t PaperWidth() const override { return 2100; }
    int32_t PaperHeight() const override { return 2970; }
    int ScreenWidth() const override { return 794; }
    int ScreenHeight() const override { return 1123; }
    int GetspMargin(int index) const override { return index >= 0 && index < 4 ? 38 : 0; }

  private:
    std::vector<std::unique_ptr<TKXMemoView>> FOwned;
    std::vector<TKXView*> FViews;
};

class ListReport : public TKXExportReport {
  public:
    explicit ListReport(int rows) : FPages(rows / kRowsPerPage) {}
    int PreparedPageCount() const override { return FPages; }
    void PreparedPaperSize(int, int32_t& width, int32_t& height) const override {
        width = 2100, height = 2970;
    }
    void ExportPreparedPage(int index, TKXExportFilter& filter) override {
        ListPage page(index);
        filter.ExportPageContent(page);
    }

  private:
    int FPages;
};

void BM_ExportListToXls(benchmark::State& state) {
    const std::string file = "/tmp/kx_xls_export_bench_" + std::to_string(getpid()) + ".xls";
    ResetPeakResident();
    for (auto _ : state) {
        ListReport report(int(state.range(0)));
        TKXXLSExport filter;
        filter.ShowDialog = false;
        filter.ShowAfterExport = false;
        KXExportTo(report, filter, file);
    }
    std::remove(file.c_str());
    state.counters["peak_MB"] = PeakResidentMB();
}

// --- end to end ------------------------------------------------------------------------------------

void MakeOrders(const QString& file, int rows) {
    const QString name = QString::fromUtf8("北京商行");
    const bool written = WriteSqliteFile(
        file,
        "CREATE TABLE items (id INTEGER PRIMARY KEY, code TEXT, name TEXT, part TEXT, qty INTEGER, amount "
        "REAL)",
        "INSERT INTO items (code, name, part, qty, amount) VALUES (?, ?, ?, ?, ?)", rows, [&](int i) {
            return QVariantList{QString("C%1").arg(100000 + i), name + QString::number(i % 977),
                                QString("P%1").arg(i / 100, 5, 10, QChar('0')), i % 50 + 1,
                                double(i * 37 % 100000) + 0.5};
        });
    if (!written) throw std::runtime_error("the orders database could not be written");
}

TKXMemoView* FramedMemo(TKXReportPage& page, int32_t left, int32_t top, const char* text,
                        bool number = false) {
    TKXMemoView* memo = AddMemo(page, left, top, text);
    memo->SetFrameVisible(true);
    memo->SetExportAsNumber(number);
    return memo;
}

// A page header, a group per hundred rows with its part above and the sum of its amounts below,
// four framed memos a row, and "page N of M" in the page footer.
void BuildOrderList(TKXReport& report) {
    report.DoublePass = true;
    TKXReportPage& page = *report.Pages().AddReportPage();
    page.SetName("Page1");
    AddBand<TKXBandPageHeader>(page, "PageHeader1", 0)->SetBandFlag(kxflPrintOnFirstPage, true);
    AddMemo(page, 0, 0, cp936::FromUtf8("订单清单").c_str());
    AddBand<TKXBandGroupHeader>(page, "GroupHeader1", 10000)->SetPrintCondition("[Items.part]");
    FramedMemo(page, 0, 10000, "[Items.part]");
    AddBand<TKXBandMasterData>(page, "Data", 20000)->SetDataSetName("Items");
    FramedMemo(page, 0, 20000, "[Items.code]");
    FramedMemo(page, 40000, 20000, "[Items.name]");
    FramedMemo(page, 80000, 20000, "[Items.qty]", true);
    FramedMemo(page, 120000, 20000, "[Items.amount]", true);
    AddBand<TKXBandGroupFooter>(page, "GroupFooter1", 30000);
    FramedMemo(page, 120000, 30000, "[SUM([Items.amount])]", true);
    auto* footer = AddBand<TKXBandPageFooter>(page, "PageFooter1", 40000);
    footer->SetBandFlag(kxflPrintOnFirstPage, true);
    footer->SetBandFlag(kxflPrintOnLastPage, true);
    AddMemo(page, 0, 40000, "page [_KX_Page] of [_KX_TotalPages]");
}

void BM_BuildAndExportToXlsFromSQLite(benchmark::State& state) {
    RegisterBuildClasses();
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    MakeOrders(dir.filePath("orders.db"), rows);
    ResetPeakResident();
    const AnsiString xls = cp936::FromUnicode(dir.filePath("orders.xls"));
    double buildSeconds = 0, exportSeconds = 0, buildPeak = 0;
    int pages = 0;
    for (auto _ : state) {
        TADOConnection connection;
        connection.SetConnectionString("Provider=SQLite;Data Source=" +
                                       cp936::FromUnicode(dir.filePath("orders.db")));
        TADOQuery query;
        query.SetConnection(&connection);
        query.SQL().SetText("SELECT code, name, part, qty, amount FROM items ORDER BY id");
        query.Open();
        TKXDBDataSet source;
        source.SetName("Items");
        source.SetDataSet(&query);
        TKXReport report;
        report.OnShowError = [&state](const AnsiString& text) { state.SkipWithError(text.c_str()); };
        report.Datasets.push_back(&source);
        BuildOrderList(report);
        QElapsedTimer clock;
        clock.start();
        report.PrepareReport();
        buildSeconds = clock.nsecsElapsed() / 1e9;
        pages = report.EndPages().Count();
        buildPeak = PeakResidentMB();
        clock.restart();
        TKXXLSExport filter;
        filter.ShowDialog = false;
        filter.ShowAfterExport = false;
        report.ExportTo(&filter, xls);
        exportSeconds = clock.nsecsElapsed() / 1e9;
        report.EndPages().Clear();
    }
    state.counters["pages"] = pages;
    state.counters["build_s"] = buildSeconds;
    state.counters["export_s"] = exportSeconds;
    state.counters["xls_MB"] = double(QFileInfo(cp936::ToUnicode(xls)).size()) / (1024.0 * 1024.0);
    state.counters["build_peak_MB"] = buildPeak;
    state.counters["peak_MB"] = PeakResidentMB();
}

// --- the progress window -----------------------------------------------------------------------

double ExportSeconds(TKXReport& report, const AnsiString& file, bool window) {
    report.ShowProgress = window;
    TKXXLSExport filter;
    filter.ShowDialog = false;
    filter.ShowAfterExport = false;
    QElapsedTimer clock;
    clock.start();
    report.ExportTo(&filter, file);
    return clock.nsecsElapsed() / 1e9;
}

QByteArray FileBytes(const AnsiString& file) {
    QFile in(cp936::ToUnicode(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void BM_XlsExportWithAndWithoutProgressWindow(benchmark::State& state) {
    RegisterBuildClasses();
    ItemsFile file(int(state.range(0)));
    ItemsConnection items(file.Path());
    TKXReport report;
    report.ShowProgress = false;
    report.Datasets.push_back(&items.Source);
    BuildGroupedList(report);
    report.PrepareReport();
    const AnsiString with = cp936::FromUnicode(file.FilePath("with.xls"));
    const AnsiString without = cp936::FromUnicode(file.FilePath("without.xls"));
    double withSeconds = 0, withoutSeconds = 0;
    for (auto _ : state) {
        withoutSeconds = ExportSeconds(report, without, false);
        withSeconds = ExportSeconds(report, with, true);
    }
    if (FileBytes(with).isEmpty() || FileBytes(with) != FileBytes(without))
        state.SkipWithError("the exports with and without the progress window differ");
    state.counters["with_window_s"] = withSeconds;
    state.counters["without_window_s"] = withoutSeconds;
    state.counters["with_over_without"] = withoutSeconds > 0 ? withSeconds / withoutSeconds : 0;
    report.EndPages().Clear();
}

} // namespace

BENCHMARK(BM_ExportListToXls)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply([](auto* b) {
    KXMinAndMedian(b, 3);
});
BENCHMARK(BM_BuildAndExportToXlsFromSQLite)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply([](auto* b) { KXMinAndMedian(b, 3); });
BENCHMARK(BM_XlsExportWithAndWithoutProgressWindow)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply([](auto* b) { KXMinAndMedian(b, 5); });

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
