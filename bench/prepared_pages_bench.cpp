// Prepared pages are the memory of a long report: every sheet stays in memory, compressed, until
// the report is closed. These build 10,000 pages of 40 text objects each the way page formation
// does (compressing each finished page on the worker thread while the next is formed) and report
// the bytes each page holds, then time decoding a page for drawing.
#include "../tests/component/KXReport/core/storage/plain_reports.h"
#include "core/base/registries.h"
#include "core/objects/report_view.h"
#include "core/storage/end_pages.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <fstream>
#include <unistd.h>

namespace {

// A printable object holding text lines, standing in for a memo.
class TBenchTextView : public TKXReportView {
    KX_CLASS(TBenchTextView)
  public:
    void Draw(TCanvas&) override {}
};

// Pages compressed on the worker thread, as a build leaves them.
class BenchReport : public PlainPreparedReport {
  public:
    BenchReport() { Threaded = true; }
    bool Built() const override { return true; }
};

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "prepared_pages_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

TKXDesignPagePaper A4() {
    TKXDesignPagePaper paper;
    paper.PageInfo.ScreenWidth = 794;
    paper.PageInfo.ScreenHeight = 1123;
    return paper;
}

// 40 rows of a customer list: a code, a name, an amount.
void FormPage(TKXEndPage& page, int pageNo) {
    TBenchTextView memo;
    memo.AutoName = false;
    memo.PreparedForm = true;
    memo.SetFrameVisible(true);
    for (int row = 0; row < 40; ++row) {
        const int record = pageNo * 40 + row;
        memo.SetName("Memo" + std::to_string(row % 4 + 1));
        memo.mmLeft = 10000 + (row % 4) * 45000;
        memo.mmTop = 20000 + (row / 4) * 6000;
        memo.mmWidth = 45000;
        memo.mmHeight = 6000;
        memo.Memo().Clear();
        memo.Memo().Add("C" + std::to_string(100000 + record) + " \xd5\xc5\xc8\xfd " +
                        std::to_string(record * 37 % 100000) + ".50");
        memo.PlaceOnEndPage(page.Stream());
    }
}

void PreparedPagesHeld(benchmark::State& state) {
    Application();
    const int pageCount = int(state.range(0));
    for (auto _ : state) {
        BenchReport report;
        const int64_t before = ResidentBytes();
        TKXEndPages pages(report);
        pages.Compressed = true;
        pages.AddBackPicture(0, 0, 794, 1123, nullptr);
        int64_t rawBytes = 0;
        for (int i = 0; i < pageCount; ++i) {
            TKXEndPage& page = *pages.AddFromPage(A4());
            FormPage(page, i);
            rawBytes += page.Stream().Size();
            if (i % 256 == 0) QCoreApplication::processEvents(); // frees the ended threads
        }
        pages.Pages(pageCount - 1)->Compress();
        int64_t heldBytes = 0;
        for (int i = 0; i < pageCount; ++i)
            heldBytes += pages.Pages(i)->Stream().Size();
        QCoreApplication::processEvents();
        state.counters["raw_stream_bytes_per_page"] = double(rawBytes) / pageCount;
        state.counters["compressed_stream_bytes_per_page"] = double(heldBytes) / pageCount;
        state.counters["resident_bytes_per_page"] = double(ResidentBytes() - before) / pageCount;
    }
}
BENCHMARK(PreparedPagesHeld)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void DecodePage(benchmark::State& state) {
    Application();
    KXRegisterAddInObject(TBenchTextView::StaticClassInfo(), "", "", nullptr);
    BenchReport report;
    report.Threaded = false;
    TKXEndPages pages(report);
    pages.Compressed = true;
    TKXEndPage& page = *pages.AddFromPage(A4());
    FormPage(page, 0);
    page.Compress();
    for (auto _ : state) {
        page.StreamToObjects(false);
        page.FreeObjects();
    }
}
BENCHMARK(DecodePage)->Unit(benchmark::kMicrosecond);

} // namespace

KX_DEFINE_CLASS(TBenchTextView, TKXReportView, nullptr, &CreateInstance<TBenchTextView>)
