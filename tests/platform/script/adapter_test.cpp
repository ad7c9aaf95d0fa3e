// Each kind of adapter registration, as scripts use it.
#include "fake_objects.h"

#include <gtest/gtest.h>

namespace {

using namespace script;

// Runs short scripts against fake objects and compares the emitted values, joined with "|", or the
// resulting error code. FakeHost passes its base the name V, under which the scripts reach a fake
// view. The first four tests go through a host and so exercise lookup, argument checks and
// conversion together. The last two need no script: they call an Adapter and the record and set
// helpers directly.
struct FakeHost : FakeObjectHost {
    FakeHost() : FakeObjectHost("V") {}
};

TEST(ScriptAdapter, Registrations) {
    struct Case {
        const char* Name;
        const char* Source;
        const char* Log;
    };
    // In the record case Left is 10 and Left + Top is 12, so Top is 2. The set case emits 3
    // because fsBold and fsItalic occupy bits 0 and 1 (1 + 2).
    const Case cases[] = {
        {"getter and setter", "begin V.Left := 12; Emit(V.Left) end.", "12"},
        {"indexed getter and setter", "begin V.Items[1] := 'uno'; Emit(V.Items[1]); Emit(V.Items(2)) end.",
         "uno|two"},
        {"default indexed read", "begin Emit(V['a', 3]) end.", "a/3"},
        {"default indexed write that does nothing", "begin V['a', 3] := 'x'; Emit(V['a', 3]) end.", "a/3"},
        {"constructor on a class under its script name",
         "program P; var M: TKXFakeMemo; begin M := TKXFakeMemo.Create; Emit(M.ClassName); M.Left := 2; "
         "Emit(M.Left); M.Free end.",
         "TFakeMemo|2"},
        {"class reference", "begin Emit(TKXFakeMemo.ClassName) end.", "TFakeMemo"},
        {"typecast", "program P; var O: TObject; begin O := V; Emit(TFakeView(O).Left) end.", "0"},
        {"record result",
         "begin V.Left := 10; Emit(V.GetRect.Right); with V.GetRect do Emit(Left + Top) end.", "40|12"},
        {"arguments written back",
         "program P; var x, y: Integer; begin V.AngleToPos(0, 5, 7, x, y); Emit(x); Emit(y) end.", "5|0"},
        {"set constructor to a set property",
         "begin V.Style := [fsBold, fsItalic]; Emit(V.Style); "
         "Emit(fsItalic in V.Style); Emit(fsUnderline in V.Style) end.",
         "3|True|False"},
        {"unit-qualified adapter names",
         "begin Emit(Fake.ShellExecute(0, 'open', 'f', '', '', 1) = Unassigned) end.", "True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new host per case keeps writes to V apart: the typecast case expects Left to be 0, not
        // the 12 stored by the first case.
        FakeHost host;
        ExpectLog(host, c.Source, c.Log);
    }
}

TEST(ScriptAdapter, ArgumentCountsAreChecked) {
    FakeHost host;
    // Five arguments here, against the six that the table above passes to the same routine.
    EXPECT_EQ(RunForError(host, "begin ShellExecute(0, 'open', 'f', '', '') end.").Code(), ecNotEnoughParams);
    EXPECT_EQ(RunForError(host, "begin V.Items[1, 2] := 'x' end.").Code(), ecTooManyParams);
    EXPECT_EQ(RunForError(host, "begin Emit(V.Left(1)) end.").Code(), ecTooManyParams);
}

TEST(ScriptAdapter, InvalidTypecastAndUnknownMember) {
    FakeHost host;
    EXPECT_EQ(RunForError(host, "begin Emit(TKXFakeMemo(V).Left) end.").Code(), ecInvalidTypecast);
    EXPECT_EQ(RunForError(host, "begin Emit(V.Nothing) end.").Code(), ecUnknownMember);
}

TEST(ScriptAdapter, RegisteringAUnitTwiceKeepsItUsable) {
    FakeHost host;
    RegisterFakeUnit(host.Registry);
    host.Registry.AddConst("Fake", "fkAnswer", Variant(1));
    // Same unit and same name: the script below must see 42, so the second value replaces the
    // first.
    host.Registry.AddConst("Fake", "fkAnswer", Variant(42));
    EXPECT_EQ(host.Run("begin V.Left := 4; Emit(V.Left); Emit(fkAnswer); Emit(TKXFakeMemo.ClassName) end."),
              "4|42|TFakeMemo");
}

TEST(ScriptAdapter, MostRecentRegistrationWins) {
    Adapter adapter;
    adapter.AddConst("A", "Same", Variant(1));
    adapter.AddConst("B", "Same", Variant(2));
    EXPECT_EQ(adapter.FindGlobal("SAME")->Value.AsInteger(), 2);
    // Naming the unit reaches the older constant that B's hides, and the unit name matches in
    // either case.
    EXPECT_EQ(adapter.FindGlobal("same", "a")->Value.AsInteger(), 1);
    adapter.AddConst("A", "Same", Variant(3)); // re-registering makes it the most recent again
    EXPECT_EQ(adapter.FindGlobal("Same")->Value.AsInteger(), 3);
    EXPECT_TRUE(adapter.HasUnit("b"));
    EXPECT_FALSE(adapter.HasUnit("C"));
}

TEST(ScriptAdapter, RecordValues) {
    const Variant rect = MakeRecordValue("TRect", {Variant(1), Variant(2), Variant(3), Variant(4)});
    EXPECT_TRUE(IsRecordValue(rect));
    EXPECT_EQ(RecordKeyOf(rect), "TRECT");
    EXPECT_EQ(RecordField(rect, 2).AsInteger(), 3);
    // An array that merely starts with a type name must not pass for a record.
    EXPECT_FALSE(IsRecordValue(Variant::FromArray({Variant("TRect"), Variant(1)})));
    // Elements 0 and 3 set bits 0 and 3: 1 + 8 = 9.
    EXPECT_EQ(SetMaskOf(Variant::FromArray({Variant(0), Variant(3)})), 9u);
}

} // namespace
