// The engine evaluates expressions for every printed object of every record: the Variant
// operators and the parser's evaluation of a prepared postfix text are its inner loop.
#include "core/expr/parser.h"

#include "platform/rtl/variant.h"

#include <benchmark/benchmark.h>

namespace {

void VariantIntegerArithmetic(benchmark::State& state) {
    Variant total(0);
    const Variant step(3);
    for (auto _ : state) {
        total = total + step * step;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(VariantIntegerArithmetic);

void VariantTextConcatenation(benchmark::State& state) {
    const Variant left("Total: ");
    const Variant right("1234.50");
    for (auto _ : state)
        benchmark::DoNotOptimize(left + right);
}
BENCHMARK(VariantTextConcatenation);

void ParserEvaluatePostfix(benchmark::State& state) {
    TKXParser parser;
    parser.OnGetValue = [](const AnsiString& name, Variant& value) {
        value = Variant(name.size() == 5 ? 12.5 : 4);
    };
    const AnsiString postfix = parser.ToPostfix("(Price * Count + 10) / 2 > 30");
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.EvalPostfix(postfix));
}
BENCHMARK(ParserEvaluatePostfix);

void ParserToPostfix(benchmark::State& state) {
    TKXParser parser;
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.ToPostfix("(Price * Count + 10) / 2 > 30"));
}
BENCHMARK(ParserToPostfix);

} // namespace
