// The script interpreter runs report scripts once per printed object and record: simple
// statements, calls of small script functions and text built by appending are its hot paths.
// Each benchmark runs one whole script; the counters give the time per statement, call or
// append.
#include "platform/script/library_units.h"
#include "platform/script/program.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct ScriptRun {
    script::Adapter Registry;
    script::Program Program{Registry};

    explicit ScriptRun(const std::string& source) {
        script::RegisterLibraryUnits(Registry);
        Program.SetSource(source);
        Program.Compile();
    }
};

void RunScript(benchmark::State& state, const std::string& source, double operations, const char* counter) {
    ScriptRun run(source);
    for (auto _ : state)
        run.Program.RunMain();
    state.counters[counter] = benchmark::Counter(operations * double(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 10,000,000 additions: one statement and one loop step each.
void ScriptForLoopAdditions(benchmark::State& state) {
    RunScript(state, "var i, s: Integer; begin s := 0; for i := 1 to 10000000 do s := s + 2 end.", 1e7,
              "per_statement");
}
BENCHMARK(ScriptForLoopAdditions)->Unit(benchmark::kMillisecond);

// A while loop of two assignments: three simple statements (test and two assignments) a pass.
void ScriptWhileLoop(benchmark::State& state) {
    RunScript(
        state,
        "var i, s: Integer; begin i := 0; s := 0; while i < 1000000 do begin s := s + 2; i := i + 1 end end.",
        3e6, "per_statement");
}
BENCHMARK(ScriptWhileLoop)->Unit(benchmark::kMillisecond);

void ScriptFunctionCalls(benchmark::State& state) {
    RunScript(state,
              "var i, s: Integer; function Twice(n: Integer): Integer; begin Result := n * 2 end; "
              "begin for i := 1 to 1000000 do s := Twice(i) end.",
              1e6, "per_call");
}
BENCHMARK(ScriptFunctionCalls)->Unit(benchmark::kMillisecond);

// Appends must not copy the whole text each time: 1,000,000 stays linear.
void ScriptTextAppends(benchmark::State& state) {
    RunScript(state, "var i: Integer; s: string; begin for i := 1 to 1000000 do s := s + 'x' end.", 1e6,
              "per_append");
}
BENCHMARK(ScriptTextAppends)->Unit(benchmark::kMillisecond)->Iterations(1);

// The report calls a script routine for every event of every printed object: the cost of one
// call from outside, with its way onto the interpreter's own stack and back.
void ScriptEventCalls(benchmark::State& state) {
    ScriptRun run("unit Report; interface implementation var n: Integer; "
                  "procedure OnEvent(x: Integer); begin n := n + x end; end.");
    std::vector<Variant> args{Variant(1)};
    for (auto _ : state)
        run.Program.CallRoutine("Report", "OnEvent", args);
    state.counters["per_event"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ScriptEventCalls);

} // namespace
