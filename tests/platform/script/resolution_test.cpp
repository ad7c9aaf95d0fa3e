// The order in which names resolve, and what reaches the host's callbacks.
#include "fake_objects.h"

#include <gtest/gtest.h>

namespace {

using namespace script;

// Joins the arguments with commas, so a call with 'a' and 3 is recorded as "a,3" and one without
// arguments as nothing.
AnsiString ArgsText(const ScriptArgs& args) {
    AnsiString text;
    for (const Variant& v : args.Values)
        text += (text.empty() ? "" : ",") + VarToStr(v);
    return text;
}

// Answers the names in Values (and "CurView", the view object), records every question.
struct RecordingHost : FakeObjectHost {
    // Answers for bare names only; a name asked about an object is not looked up here.
    std::map<AnsiString, Variant> Values;
    // Questions and assignments in the order they arrive, such as "get Foo(1,2)@view" or "set
    // Caption()=c".
    std::vector<AnsiString> Calls;

    RecordingHost() : FakeObjectHost("CurView") {
        // Kept so that CurView and Emit are still answered by the base host's handler.
        auto answerView = Program.OnGetValue;
        Program.OnGetValue = [this, answerView](script::Program& p, std::string_view name, Variant& value,
                                                ScriptArgs& args, bool& done) {
            const bool onView = args.Object() == &View;
            // Emit is left out, since otherwise every expected list would be cluttered with the
            // output calls.
            if (!SameText(name, "Emit"))
                Calls.push_back("get " + AnsiString(name) + "(" + ArgsText(args) + ")" +
                                (onView ? "@view" : ""));
            answerView(p, name, value, args, done);
            if (done) return;
            if (onView && SameText(name, "Foo")) {
                // Returns the argument count, so Foo(1, 2) gives 2 and proves that both arguments
                // arrived.
                value = Variant(args.Count());
                done = true;
            } else if (SameText(name, "Twice") && !args.IsRef.empty() && args.IsRef[0]) {
                // Writes the result into the argument itself, which the engine copies back to the
                // script variable. The IsRef check limits this to arguments that can take a value
                // back.
                args.Values[0] = args.Values[0] * Variant(2);
                done = true;
            } else if (const auto found = Values.find(AnsiString(name));
                       found != Values.end() && !args.Obj.IsObject()) {
                value = found->second;
                done = true;
            }
        };
        Program.OnSetValue = [this](script::Program&, std::string_view name, const Variant& value,
                                    ScriptArgs& args, bool& done) {
            Calls.push_back("set " + AnsiString(name) + "(" + ArgsText(args) + ")=" + VarToStr(value));
            // Accepts assignments to bare names only. One on an object is recorded but left
            // undone, which lets the search go on to the published property, as the Caption case
            // needs.
            done = !args.Obj.IsObject();
        };
    }
};

TEST(ScriptResolution, ScriptNamesAndAdapterComeBeforeTheHost) {
    struct Case {
        const char* Name;
        const char* Source;
        const char* Log;
        const char* Calls; // host questions, "|"-separated
    };
    // The last column shows how far each name travelled. Left leaves just two questions for
    // CurView, because the adapter knows the member, while Caption is first offered to the host
    // under its own name. In the unit case neither qualified name reaches the host: 3 + 255 gives
    // 258.
    const Case cases[] = {
        {"a local shadows a host name", "program P; var Total: Integer; begin Total := 5; Emit(Total) end.",
         "5", ""},
        {"an adapter constant shadows the host", "begin Emit(clRed) end.", "255", ""},
        {"a host-only name as written, without arguments", "begin Emit(myTOTAL) end.", "42", "get myTOTAL()"},
        {"host function with arguments", "begin Emit(myTOTAL('a', 3)) end.", "42", "get myTOTAL(a,3)"},
        {"member the adapter lacks goes to the host with the object", "begin Emit(CurView.Foo(1, 2)) end.",
         "2", "get CurView()|get Foo(1,2)@view"},
        {"adapter member first", "begin CurView.Left := 7; Emit(CurView.Left) end.", "7",
         "get CurView()|get CurView()"},
        {"published property last", "begin CurView.Caption := 'c'; Emit(CurView.Caption) end.", "c",
         "get CurView()|set Caption()=c|get CurView()|get Caption()@view"},
        {"indexed host assignment", "begin SetArray['a', 3] := 10 end.", "", "set SetArray(a,3)=10"},
        {"parenthesised host assignment", "begin SetArray('a', 3) := 10 end.", "", "set SetArray(a,3)=10"},
        {"unit qualification",
         "program P; var Counter: Integer; begin Report.Counter := 3; "
         "Emit(Report.Counter + Graphics.clRed) end.",
         "258", ""},
        {"arguments written back from the host",
         "program P; var x: Integer; begin x := 4; Twice(x); Emit(x) end.", "8", "get Twice(4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingHost host;
        host.Values["myTOTAL"] = Variant(42);
        EXPECT_EQ(host.Run(c.Source), c.Log);
        AnsiString calls;
        for (const AnsiString& call : host.Calls)
            calls += (calls.empty() ? "" : "|") + call;
        // Comparing the whole list also catches extra or repeated questions that would leave the
        // output unchanged.
        EXPECT_EQ(calls, c.Calls);
    }
}

TEST(ScriptResolution, WithObjectAndLocals) {
    RecordingHost host;
    // Left is the object's member, X is not: X goes to the local after the object was asked.
    EXPECT_EQ(host.Run("program P; var X: Integer; begin with CurView do begin Left := 3; X := 1 end; "
                       "Emit(X); Emit(CurView.Left) end."),
              "1|3");
    EXPECT_EQ(host.View.Left, 3);
    // The assignment to X first asks the view for a member of that name; as nobody answers, it
    // falls back to the local.
    EXPECT_NE(std::find(host.Calls.begin(), host.Calls.end(), "get X()@view"), host.Calls.end());
}

// The string is a local variable and not an object, so neither s nor its supposed member may lead
// to a question.
TEST(ScriptResolution, MemberOfAPlainValueNeverAsksTheHost) {
    RecordingHost host;
    const EScriptError error =
        RunForError(host, "program P; var s: string; begin s := 'x'; Emit(s.Length) end.");
    EXPECT_EQ(error.Code(), ecUnknownMember);
    EXPECT_TRUE(host.Calls.empty());
}

TEST(ScriptResolution, FreedObjects) {
    RecordingHost host;
    // Only marks the view as freed in the fake reflection; the object itself still exists, so the
    // test never touches released memory.
    host.Reflection.Freed.insert(&host.View);
    EXPECT_EQ(RunForError(host, "begin Emit(CurView.Left) end.").Message(), KXRtlText("对象已经释放"));

    // The second half covers an object the script creates and frees itself, which must give the
    // same message as a native one.
    ScriptTestHost own;
    const EScriptError error = RunForError(
        own, "program P; var L: TStringList; begin L := TStringList.Create; L.Free; Emit(L.Count) end.");
    EXPECT_EQ(error.Code(), ecNilObject);
    EXPECT_EQ(error.Message(), KXRtlText("对象已经释放"));
}

TEST(ScriptResolution, UnknownNameAfterEveryStep) {
    RecordingHost host;
    const EScriptError error = RunForError(host, "begin Emit(Missing) end.");
    EXPECT_EQ(error.Code(), ecUnknownIdentifier);
    EXPECT_EQ(error.Message(), KXRtlText("未声明的标识符：“Missing”"));
    // Exactly one question: the host is asked once, after the script's own names and the adapter,
    // and then the error is raised.
    EXPECT_EQ(host.Calls, std::vector<AnsiString>{"get Missing()"});
}

} // namespace
