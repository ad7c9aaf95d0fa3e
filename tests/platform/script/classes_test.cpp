// Classes declared by scripts: fields, methods with Self, constructors and destructors,
// inheritance from another script class, and their objects' life.
#include "script_test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace script;

// Compiles and runs scripts that declare classes, then compares what they emit or the error they
// raise. The declarations in this constant serve several tests, and WithMain completes them with a
// test's own Main. TCounter emits a line from its constructor and another from its destructor, so
// the expected logs also show when objects are made and destroyed. TDouble overrides Add and
// passes twice the amount to the inherited method, which makes it visible in the totals which
// version ran.
const char* const kCounter = "unit Report; interface implementation\r\n"
                             "type\r\n"
                             "  TCounter = class\r\n"
                             "  private\r\n"
                             "    FCount: Integer;\r\n"
                             "    FName: string;\r\n"
                             "  public\r\n"
                             "    constructor Create(const AName: string);\r\n"
                             "    destructor Destroy; override;\r\n"
                             "    procedure Add(n: Integer); virtual;\r\n"
                             "    function Describe: string;\r\n"
                             "    property Count: Integer read FCount;\r\n"
                             "  end;\r\n"
                             "  TDouble = class(TCounter)\r\n"
                             "    Extra: Integer;\r\n"
                             "    procedure Add(n: Integer); override;\r\n"
                             "  end;\r\n"
                             "constructor TCounter.Create(const AName: string);\r\n"
                             "begin inherited Create; FName := AName; Emit('made ' + AName) end;\r\n"
                             "destructor TCounter.Destroy;\r\n"
                             "begin Emit('gone ' + FName); inherited end;\r\n"
                             "procedure TCounter.Add(n: Integer);\r\n"
                             "begin FCount := FCount + n end;\r\n"
                             "function TCounter.Describe: string;\r\n"
                             "begin Result := Self.FName + '=' + IntToStr(FCount) end;\r\n"
                             "procedure TDouble.Add(n: Integer);\r\n"
                             "begin inherited Add(n * 2); Extra := Extra + 1 end;\r\n";

// The body must bring its own var section, begin and closing "end;", because only the heading of
// Main and the unit's final "end." are added here. The unit has no begin block of its own, so the
// tests rely on the run starting at Main.
AnsiString WithMain(const char* body) {
    return AnsiString(kCounter) + "procedure Main;\r\n" + body + "\r\nend.";
}

TEST(ScriptClasses, FieldsMethodsAndInheritance) {
    struct Case {
        const char* Name;
        const char* Main;
        const char* Expected;
    };
    // TDouble declares no constructor, so TDouble.Create('d') runs the one from TCounter. Its
    // Add(5) calls the inherited Add with 10, which leaves FCount at 10 and Extra at 1. In the
    // next case the variable is declared as TCounter but holds a TDouble, so Add(1) must still
    // count 2. Both Free and a direct Destroy are expected to reach the script's destructor.
    const Case cases[] = {
        {"constructor, method, destructor",
         "var c: TCounter; begin c := TCounter.Create('a'); c.Add(2); c.Add(3); Emit(c.Describe); c.Free "
         "end;",
         "made a|a=5|gone a"},
        {"fields from outside",
         "var c: TCounter; begin c := TCounter.Create('b'); c.FCount := 7; Inc(c.FCount); "
         "Emit(c.FCount); Emit(c.ClassName); c.Free end;",
         "made b|8|TCounter|gone b"},
        {"derived class overrides and calls inherited",
         "var d: TDouble; begin d := TDouble.Create('d'); d.Add(5); Emit(d.Describe); Emit(d.Extra); "
         "d.Destroy "
         "end;",
         "made d|d=10|1|gone d"},
        {"a parent method runs the override",
         "var c: TCounter; begin c := TDouble.Create('e'); c.Add(1); "
         "Emit(c.FCount); Emit(TCounter(c).Describe); c.Free end;",
         "made e|2|e=2|gone e"},
        {"class variables start nil", "var c: TCounter; begin Emit(c = nil) end;", "True"},
        {"with on a script object",
         "var c: TCounter; begin c := TCounter.Create('w'); with c do begin Add(4); "
         "Emit(Describe) end; c.Free end;",
         "made w|w=4|gone w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptTestHost host;
        ExpectLog(host, WithMain(c.Main), c.Expected);
    }
}

TEST(ScriptClasses, ClassWithoutConstructorOrDestructor) {
    ScriptTestHost host;
    // The class declares neither Create nor a destructor, yet Create and Free must work on it, and
    // the fields keep what is assigned from outside: 2 + 3 = 5.
    ExpectLog(host,
              "type TPoint2 = class X, Y: Integer; function Sum: Integer; end;\r\n"
              "function TPoint2.Sum: Integer; begin Result := X + Y end;\r\n"
              "var p: TPoint2;\r\n"
              "begin p := TPoint2.Create; p.X := 2; p.Y := 3; Emit(p.Sum); p.Free end.",
              "5");
}

TEST(ScriptClasses, MethodsSeeLocalsFieldsAndGlobals) {
    // Calls is a global here and a field of another class: the method must reach the global.
    ScriptTestHost host;
    // The method uses a parameter, a local, a field and a global together. Total keeps its value
    // between calls: 1 + 2 + 3 + 4 = 10, then 1 + 2 = 3 more, giving 13, while Calls reaches 2.
    ExpectLog(
        host,
        "type TOther = class Calls: Integer; end;\r\n"
        "TAcc = class Total: Integer; procedure AddUpTo(n: Integer); end;\r\n"
        "var Calls: Integer;\r\n"
        "procedure TAcc.AddUpTo(n: Integer); var i: Integer; begin for i := 1 to n do Total := Total + i; "
        "Calls := Calls + 1 end;\r\n"
        "var a: TAcc; begin a := TAcc.Create; a.AddUpTo(4); a.AddUpTo(2); Emit(a.Total); Emit(Calls); a.Free "
        "end.",
        "13|2");
}

TEST(ScriptClasses, Errors) {
    struct Case {
        const char* Name;
        const char* Main;
        int Code;
        const char* Message;
    };
    // After Free the variable c still refers to the object, so the call must be refused with a
    // message about a released object, not the one for a nil reference. The bare TCounter.Create
    // fails because the declared constructor takes a name. In the typecast case the finally part
    // frees the list while the error passes through.
    const Case cases[] = {
        {"freed object", "var c: TCounter; begin c := TCounter.Create('x'); c.Free; c.Add(1) end;",
         ecNilObject, "对象已经释放"},
        {"unknown member", "var c: TCounter; begin c := TCounter.Create('x'); c.Nothing end;",
         ecUnknownMember, "未知的成员：“Nothing”"},
        {"wrong constructor arguments", "begin TCounter.Create end;", ecNotEnoughParams, "参数太少"},
        {"invalid typecast",
         "var L: TStringList; begin L := TStringList.Create; try TCounter(L).Add(1) finally L.Free end end;",
         ecInvalidTypecast, "类型转换无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptTestHost host;
        const EScriptError e = RunForError(host, WithMain(c.Main));
        EXPECT_EQ(e.Code(), c.Code);
        EXPECT_EQ(e.Message(), KXRtlText(c.Message));
        // The class declarations come before Main in the source, so an error inside Main can't be
        // at offset 0.
        EXPECT_GT(e.Position(), 0);
    }
}

TEST(ScriptClasses, ObjectsKeptPastARecompileAreGone) {
    // The report may keep a script object in one of its variables; once the script compiles
    // again, the object's methods are gone and using it is an error, not a crash.
    ScriptTestHost host;
    Variant kept;
    // Copied before the property is overwritten, so that the new handler can pass names other than
    // Kept on to the host's own.
    auto logEmit = host.Program.OnGetValue;
    // The scripts don't declare Kept, so reading it ends up here. Setting done reports that the
    // value has been supplied.
    host.Program.OnGetValue = [&](Program& p, std::string_view name, Variant& value, ScriptArgs& args,
                                  bool& done) {
        if (!SameText(name, "Kept")) return logEmit(p, name, value, args, done);
        value = kept;
        done = true;
    };
    // Assigning to Kept arrives here. The value goes into a variable of the test, which is how the
    // object outlasts the run that created it.
    host.Program.OnSetValue = [&](Program&, std::string_view name, const Variant& value, ScriptArgs&,
                                  bool& done) {
        kept = value;
        done = SameText(name, "Kept");
    };
    host.Run(WithMain("begin Kept := TCounter.Create('k') end;"));
    // The second source declares the very same classes, but an object made by the earlier
    // compilation must still be refused.
    const EScriptError e =
        RunForError(host, AnsiString(kCounter) + "procedure Main; begin Kept.Add(1) end; end.");
    EXPECT_EQ(e.Code(), ecNilObject);
    EXPECT_EQ(e.Message(), KXRtlText("对象已经释放"));
    // No "gone k" appears: up to here the kept object's script destructor has not run, neither at
    // the recompile nor at the failed call.
    EXPECT_EQ(host.Joined(), "made k");
}

} // namespace
