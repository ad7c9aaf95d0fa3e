// The script page on a long script: a 20,000-line unit loaded into the code editor and shown
// with its highlighting, one scrolling step through it, and the scan that lists the event
// handlers of its interface section.
#include "designer/script/script_scanner.h"
#include "designer/script/syn_editor.h"
#include "platform/rtl/string_list.h"

#include "gui_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int ScriptLines = 20000;

// Handlers of nine lines each (declared in the interface), with comments and strings.
const TStringList& LongScript() {
    static TStringList lines;
    if (lines.Count() > 0) return lines;
    const int handlers = (ScriptLines - 8) / 10;
    lines.Add("unit Report;");
    lines.Add("interface");
    for (int i = 0; i < handlers; ++i)
        lines.Add("procedure Memo" + std::to_string(i) + "OnBeforePrint(Sender: TObject);");
    lines.Add("implementation");
    for (int i = 0; i < handlers; ++i) {
        lines.Add("// the handler of memo " + std::to_string(i));
        lines.Add("procedure Memo" + std::to_string(i) + "OnBeforePrint(Sender: TObject);");
        lines.Add("var Total: Integer;");
        lines.Add("begin");
        lines.Add("  Total := Total + " + std::to_string(i) + ";");
        lines.Add("  if Total > 10 then Memo1.Memo.Text := 'procedure ' + IntToStr(Total) { not a header };");
        lines.Add("  while Total > 0 do Total := Total - 1;");
        lines.Add("end;");
        lines.Add("");
    }
    while (lines.Count() < ScriptLines - 5)
        lines.Add("");
    for (const char* line : {"procedure Main;", "begin", "", "end;", "end."})
        lines.Add(line);
    return lines;
}

TKXSynEditor* ShownEditor() {
    auto* editor = new TKXSynEditor;
    editor->setFont(QFont("Courier New", 10));
    editor->SetHighlighter(TKXSynHighlighter::Pascal);
    editor->Templates = KXPascalTemplates();
    editor->resize(900, 700);
    editor->show();
    QCoreApplication::processEvents();
    return editor;
}

// From setting the lines to the first highlighted page painted.
void BM_LoadLongScript(benchmark::State& state) {
    const TStringList& script = LongScript();
    for (auto _ : state) {
        std::unique_ptr<TKXSynEditor> editor(ShownEditor());
        QElapsedTimer clock;
        clock.start();
        editor->SetLines(script);
        editor->ClearUndo();
        editor->viewport()->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(editor->lines());
    }
    state.counters["lines"] = script.Count();
}
BENCHMARK(BM_LoadLongScript)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// One page down through the loaded script, repainted; the worst step is the visible pause.
void BM_ScrollLongScript(benchmark::State& state) {
    std::unique_ptr<TKXSynEditor> editor(ShownEditor());
    editor->SetLines(LongScript());
    editor->viewport()->repaint();
    QScrollBar* bar = editor->verticalScrollBar();
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        editor->viewport()->repaint();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_step_ms"] = worst * 1e3;
}
BENCHMARK(BM_ScrollLongScript)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

// The event editor's drop-down: every matching handler of the interface section.
void BM_ListHandlersOfLongScript(benchmark::State& state) {
    const AnsiString text = LongScript().Text();
    const TKXParamRec sender[] = {{false, false, false, "Sender", "TObject"}};
    size_t found = 0;
    for (auto _ : state)
        found = KXScriptProcedures(text, sender, 1).size();
    state.counters["handlers"] = double(found);
}
BENCHMARK(BM_ListHandlersOfLongScript)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return KXRunGuiBenchmarks<QApplication>(argc, argv);
}
