// Laying out the memos of a long list report: 100,000 memos of one to three short lines of
// mixed Chinese and Latin text, wrapped to their width as a build does. Reports memos per second
// and the share of the time spent measuring text on the canvas.
#include "core/objects/memo_view.h"
#include "core/objects/word_wrap.h"
#include "gui_bench_main.h"
#include "platform/graphics/measure.h"
#include "platform/rtl/codepage.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// What the columns of a list report hold: names, codes, amounts, dates, short remarks.
std::vector<AnsiString> ListTexts() {
    const char* names[] = {"张三", "李四", "王五", "赵六", "Smith", "Jones"};
    const char* remarks[] = {"已付款", "Pending", "部分发货 partial", "退货", "OK"};
    std::vector<AnsiString> texts;
    for (int row = 0; row < 500; ++row) {
        const AnsiString name = cp936::FromUtf8(names[row % 6]);
        const AnsiString remark = cp936::FromUtf8(remarks[row % 5]);
        const AnsiString amount = std::to_string(1000 + row * 37) + ".00";
        switch (row % 3) {
        case 0:
            texts.push_back(name);
            break;
        case 1:
            texts.push_back(name + " " + amount + "\r\n" + remark);
            break;
        default:
            texts.push_back("No." + std::to_string(row) + "\r\n" + remark + " " + amount + "\r\n2026-12-14");
        }
    }
    return texts;
}

void BM_LayoutListMemos(benchmark::State& state) {
    const std::vector<AnsiString> texts = ListTexts();
    TKXMemoView memo;
    memo.SetspBounds(0, 0, 90, 40);
    memo.SetWordWrap(true);
    memo.SetWordBreak(true);
    const int count = 100000;
    KXClearMeasureCache();
    int64_t memos = 0, measured = 0, lookups = 0;
    double measuring = 0, total = 0;
    for (auto _ : state) {
        KXMeasureStats() = {};
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            memo.ExpandedLines().SetText(texts[size_t(i) % texts.size()]);
            memo.WrapNeeded = true;
            memo.LayoutText(true);
            benchmark::DoNotOptimize(memo.TextHeight);
        }
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        measuring += double(KXMeasureStats().Nanoseconds);
        measured += KXMeasureStats().Measured;
        lookups += KXMeasureStats().Lookups;
        memos += count;
    }
    state.counters["memos_per_second"] = benchmark::Counter(double(memos), benchmark::Counter::kIsRate);
    state.counters["measuring_share"] = total > 0 ? measuring / total : 0;
    // Texts measured on the canvas (each distinct word once per font) against texts looked up.
    state.counters["canvas_measurements"] = double(measured);
    state.counters["lookups"] = double(lookups);
}
BENCHMARK(BM_LayoutListMemos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks(argc, argv);
}
