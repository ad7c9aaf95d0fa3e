// Loading stored name tables: an object's script event table and a dictionary's variables. Both
// store every entry by name, so the time per entry must not grow with the size of the table.
#include "core/base/persistent.h"
#include "core/datasource/dictionary.h"
#include "platform/rtl/streams.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void EventTableLoad(benchmark::State& state) {
    const int count = int(state.range(0));
    TKXCustomView written;
    for (int i = 0; i < count; ++i)
        written.GetScriptEvents().SetValue("Event" + std::to_string(i), Variant("Proc" + std::to_string(i)));
    TMemoryStream stream;
    written.WriteScriptEvents(stream);
    for (auto _ : state) {
        stream.SetPosition(0);
        TKXCustomView read;
        read.ReadScriptEvents(stream);
        benchmark::DoNotOptimize(read.GetScriptEvents().Count());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(EventTableLoad)->RangeMultiplier(4)->Range(1024, 16384)->Unit(benchmark::kMillisecond);

void DictionaryLoad(benchmark::State& state) {
    const int count = int(state.range(0));
    TKXDictionary written(nullptr);
    for (int i = 0; i < count; ++i)
        written.Variables().SetValue("Var" + std::to_string(i), Variant(i + 0.5));
    TMemoryStream stream;
    written.SaveToStream(stream);
    for (auto _ : state) {
        stream.SetPosition(0);
        TKXDictionary read(nullptr);
        read.LoadFromStream(stream);
        benchmark::DoNotOptimize(read.Variables().Count());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(DictionaryLoad)->RangeMultiplier(4)->Range(1024, 16384)->Unit(benchmark::kMillisecond);

} // namespace
