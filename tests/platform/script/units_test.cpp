// The program object: source, compile, main block, routines, and script units read through
// the host.
#include "script_test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace script;

// Drives a Program through its life: set a source, compile it, run the main block, call single
// routines and load the units a script uses. The host supplies Emit, whose log shows what ran and
// in which order, and answers unit requests from its Units map. Names are resolved while a script
// runs, so an unknown name in a compiled unit surfaces as a run error. This unit text serves
// several tests; its Counter lives in the implementation section and reveals when globals are
// reset.
const char* const kReport = "unit Report;\r\n"
                            "interface\r\n"
                            "procedure Count;\r\n"
                            "implementation\r\n"
                            "var Counter: Integer;\r\n"
                            "procedure Count; begin Counter := Counter + 1; Emit(Counter) end;\r\n"
                            "procedure Hidden; begin end;\r\n"
                            "procedure Main; begin Emit('main') end;\r\n"
                            "end.";

TEST(ScriptProgram, MainBlockRules) {
    struct Case {
        const char* Name;
        const char* Source;
        const char* Log;
    };
    // A begin block is preferred to a routine called Main, and a unit without one runs its
    // initialization section or its Main. Main counts as the main block if it takes no parameters;
    // otherwise the run does nothing and raises no error.
    const Case cases[] = {
        {"unit Main", kReport, "main"},
        {"program block", "program P; procedure Main; begin Emit('no') end; begin Emit('block') end.",
         "block"},
        {"bare block", "begin Emit('bare') end.", "bare"},
        {"initialization section", "unit Report; interface implementation initialization Emit('init'); end.",
         "init"},
        {"nothing to run",
         "unit Report; interface implementation procedure Other; begin Emit('no') end; end.", ""},
        {"Main with parameters is not the main block",
         "unit Report; interface implementation procedure Main(x: Integer); begin Emit('no') end; end.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptTestHost host;
        EXPECT_EQ(host.Run(c.Source), c.Log);
    }
}

TEST(ScriptProgram, HasRoutineAnswersOnlyWhenCompiled) {
    ScriptTestHost host;
    host.Program.SetSource(kReport);
    EXPECT_FALSE(host.Program.HasRoutine("Report", "Count")); // never compiles on demand
    host.Program.Compile();
    // Routine names are matched without regard to case, and so are unit names below.
    EXPECT_TRUE(host.Program.HasRoutine("Report", "count"));
    EXPECT_TRUE(host.Program.HasRoutine("REPORT", "Hidden")); // implementation routines too
    // Counter exists in the unit but is a variable, so it does not count as a routine.
    EXPECT_FALSE(host.Program.HasRoutine("Report", "Counter"));
    EXPECT_FALSE(host.Program.HasRoutine("Other", "Count"));
    // One added line end makes this a different text, which drops the compiled program and with it
    // the known routines.
    host.Program.SetSource(AnsiString(kReport) + "\r\n");
    EXPECT_FALSE(host.Program.HasRoutine("Report", "Count"));
}

TEST(ScriptProgram, GlobalsLiveFromCompileToCompile) {
    ScriptTestHost host;
    host.Program.SetSource(kReport);
    host.Program.Compile();
    std::vector<Variant> none;
    host.Program.CallRoutine("Report", "Count", none);
    host.Program.CallRoutine("Report", "Count", none);
    // The same text again (a second build pass) keeps the compiled program and its globals.
    host.Program.SetSource(kReport);
    EXPECT_TRUE(host.Program.IsCompiled());
    host.Program.CallRoutine("Report", "Count", none);
    // An explicit Compile builds afresh even though the text is unchanged, so Counter starts at
    // zero again and the log goes 1, 2, 3 and back to 1.
    host.Program.Compile();
    host.Program.CallRoutine("Report", "Count", none);
    EXPECT_EQ(host.Joined(), "1|2|3|1");
}

TEST(ScriptProgram, DefaultScriptFromLines) {
    ScriptTestHost host;
    const std::vector<AnsiString> lines{
        "unit Report;", "", "interface", "", "implementation", "", "procedure Main;", "begin", "",
        "end;",         "", "end."};
    host.Program.SetSource(lines);
    // Each line gets a CR LF, the last one included: 12 characters plus 2 make the first 14, and
    // "end." plus 2 the final 6.
    EXPECT_EQ(host.Program.Source().substr(0, 14), "unit Report;\r\n");
    EXPECT_EQ(host.Program.Source().substr(host.Program.Source().size() - 6), "end.\r\n");
    host.Program.Compile();
    EXPECT_TRUE(host.Program.HasRoutine("Report", "Main"));
    EXPECT_NO_THROW(host.Program.RunMain());
}

TEST(ScriptUnits, UsedUnitsComeFromTheHost) {
    ScriptTestHost host;
    host.Units["MyLib"] =
        "unit MyLib;\ninterface\nfunction Twice(x: Integer): Integer;\nimplementation\n"
        "var Calls: Integer;\n"
        "function Twice(x: Integer): Integer; begin Calls := Calls + 1; Result := 2 * x end;\n"
        "initialization\nEmit('lib init');\nend.";
    // The library's initialization runs before Main. Twice(21) gives 42 and the qualified call
    // gives 2; by then Calls is 2, and it can be read from outside although it is declared in the
    // implementation section.
    EXPECT_EQ(
        host.Run("unit Report; interface uses SysUtils, MyLib; implementation\r\n"
                 "procedure Main; begin Emit(Twice(21)); Emit(MyLib.Twice(1)); Emit(MyLib.Calls) end; end."),
        "lib init|42|2|2");
    EXPECT_EQ(host.UnitRequests, std::vector<AnsiString>{"MyLib"}); // library units are not asked for
}

TEST(ScriptUnits, MissingUnitIsEmpty) {
    ScriptTestHost host;
    // The host answers the request but leaves the source empty, which counts as a unit without
    // contents. Missing.Nothing stays harmless because the False branch is not evaluated, so the
    // name is not looked up.
    host.Program.SetSource("uses Missing;\r\nbegin Emit('ok'); if False then Missing.Nothing end.");
    host.Program.Compile();
    host.Program.RunMain();
    EXPECT_EQ(host.Joined(), "ok");
    host.Program.SetSource("uses Missing;\r\nbegin Nothing end.");
    // Here the same name is evaluated, and the lookup fails as for any undeclared name.
    EXPECT_EQ(RunForError(host, "uses Missing;\r\nbegin Nothing end.").Code(), ecUnknownIdentifier);
}

TEST(ScriptUnits, CyclicUsesEnd) {
    ScriptTestHost host;
    // A and B use each other, so loading has to stop at a unit already under way. FB calls FA
    // across the cycle: 1 + 1 gives 2. Both functions are reachable although they stand in
    // implementation sections.
    host.Units["A"] =
        "unit A; interface uses B; implementation function FA: Integer; begin Result := 1 end; end.";
    host.Units["B"] =
        "unit B; interface uses A; implementation function FB: Integer; begin Result := FA + 1 end; end.";
    EXPECT_EQ(host.Run("uses A, B; begin Emit(FB) end."), "2");
}

TEST(ScriptUnits, ErrorsNameTheirUnit) {
    ScriptTestHost host;
    host.Units["Broken"] =
        "unit Broken;\ninterface\nimplementation\nprocedure P;\nbegin\n  x := ;\nend;\nend.";
    const EScriptError compile = RunForError(host, "uses Broken; begin end.");
    EXPECT_EQ(compile.Code(), ecExpected);
    EXPECT_EQ(compile.Message(), KXRtlText("单元“Broken”第 6 行有错误：缺少表达式，遇到的是“;”"));
    EXPECT_EQ(compile.UnitName(), "Broken");
    // The position counts from the start of the unit's own text, not the main script's. The search
    // begins at "x :=" to pass over the earlier semicolons.
    EXPECT_EQ(compile.Position(), int(host.Units["Broken"].find(';', host.Units["Broken"].find("x :="))));

    host.Units["Failing"] =
        "unit Failing; interface procedure Go; implementation\nprocedure Go; begin Nowhere end; end.";
    // This unit compiles, and the unknown name fails when Go runs. UnitName is then what tells the
    // caller which source the position refers to.
    const EScriptError run = RunForError(host, "uses Failing; begin Go end.");
    EXPECT_EQ(run.Code(), ecUnknownIdentifier);
    EXPECT_EQ(run.UnitName(), "Failing");
    EXPECT_EQ(run.Position(), int(host.Units["Failing"].find("Nowhere")));
}

} // namespace
