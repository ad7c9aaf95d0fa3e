// Exporting a long list to .xls: 100,000 rows of four framed memos (a code, a Chinese name, a
// quantity and an amount kept as a number), forty rows a page and one page a worksheet, through
// the export driver as a preview's export runs it. Each page's objects are made when the driver
// asks for the page and freed after it, as decoded prepared pages are. Reports the peak resident
// memory of the process.
#include "core/objects/memo_view.h"
#include "gui_bench_main.h"
#include "output/export/xls_export.h"
#include "platform/rtl/codepage.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>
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
    for (auto _ : state) {
        ListReport report(int(state.range(0)));
        TKXXLSExport filter;
        filter.ShowDialog = false;
        filter.ShowAfterExport = false;
        KXExportTo(report, filter, file);
    }
    std::remove(file.c_str());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace

BENCHMARK(BM_ExportListToXls)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks(argc, argv);
}
