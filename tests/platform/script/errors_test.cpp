// Error codes, messages and positions, the last error, and the report's "Script Error:" text.
#include "script_test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace script;

TEST(ScriptErrors, CompileErrors) {
    AnsiString dims = "array[";
    for (int i = 0; i < 33; ++i)
        dims += AnsiString(i ? "," : "") + "0..1";
    const ErrorCase cases[] = {
        {"missing end", "unit Report;\r\ninterface\r\nimplementation\r\nprocedure Main;\r\nbegin\r\n",
         ecExpected, "Error in unit 'Report' on line 6 : 'end' expected but End of File found", nullptr},
        {"unexpected token", "begin\r\n  x := ;\r\nend.", ecExpected,
         "Error in unit 'Report' on line 2 : Expression expected but ';' found", ";"},
        {"too many dimensions", "var a: " + dims + "] of Integer;", ecArrayDimension,
         "Error in unit 'Report' on line 1 : Invalid array dimension", "0..1]"},
        {"reversed range", "var a: array[5..1] of Integer;", ecArrayRange,
         "Error in unit 'Report' on line 1 : Invalid array range", "5..1"},
        {"break outside a loop", "procedure P;\r\nbegin\r\n  break;\r\nend;", ecBreakOutsideLoop,
         "Error in unit 'Report' on line 3 : BREAK or CONTINUE outside of a loop", "break"},
        {"redeclared", "var x: Integer;\r\nvar x: string;", ecRedeclared,
         "Error in unit 'Report' on line 2 : Identifier redeclared: 'x'", "x: string"},
        {"unterminated string", "begin x := 'abc\r\nend.", ecExpected,
         "Error in unit 'Report' on line 1 : Unterminated string", "'abc"},
        {"too many arguments to a script routine",
         "procedure P(a: Integer); begin end;\r\nprocedure Q; begin if False then P(1, 2) end;",
         ecTooManyParams, "Error in unit 'Report' on line 2 : Too many actual parameters", "P(1"},
        {"too few arguments to a script routine", "procedure P(a, b: Integer); begin end; begin P(1) end.",
         ecNotEnoughParams, "Error in unit 'Report' on line 1 : Not enough actual parameters", "P(1"},
        {"forward without a body", "procedure A; forward;\r\nbegin A end.", ecExpected,
         "Error in unit 'Report' on line 1 : Unsatisfied forward or external declaration: 'A'",
         "procedure A"},
        {"hex constant beyond 64 bits", "begin Emit($FFFFFFFFFFFFFFFFFFFF) end.", ecExpected,
         "Error in unit 'Report' on line 1 : Integer constant too large", "$FFFF"},
        {"type through itself", "type T1 = T2; T2 = T1; var x: T1;", ecIncompatibleTypes,
         "Error in unit 'Report' on line 1 : Type 'T2' is not yet completely defined", "T2;"},
        {"record containing itself", "type R = record a: Integer; b: R; end;", ecIncompatibleTypes,
         "Error in unit 'Report' on line 1 : Type 'R' is not yet completely defined", "R; end"},
        {"element count over nested arrays",
         "var a: array[1..10000] of array[1..10000] of array[1..100] of Integer;", ecArrayRange,
         "Error in unit 'Report' on line 1 : Invalid array range", "array[1..10000] of array"},
        {"element count of a class field",
         "type TBig = class a: array[1..100000] of array[1..1000] of Integer; end;", ecArrayRange,
         "Error in unit 'Report' on line 1 : Invalid array range", "array[1..100000]"},
        {"too few arguments to a nested routine",
         "procedure P;\r\n  procedure Q(a: Integer); begin end;\r\nbegin Q() end;", ecNotEnoughParams,
         "Error in unit 'Report' on line 3 : Not enough actual parameters", "Q()"},
        {"nested routine named like a local",
         "procedure P; var Q: Integer; procedure Q; begin end; begin end;", ecRedeclared,
         "Error in unit 'Report' on line 1 : Identifier redeclared: 'Q'", "procedure Q"},
        {"element count through a named type",
         "type Row = array[1..10000] of Integer; var a: array[1..10000] of Row;", ecArrayRange,
         "Error in unit 'Report' on line 1 : Invalid array range", "array[1..10000] of Row"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptTestHost host;
        host.Program.SetSource(c.Source);
        try {
            host.Program.Compile();
            ADD_FAILURE() << "compiled";
        } catch (const EScriptError& e) {
            ExpectScriptError(e, c);
            EXPECT_EQ(host.Program.LastError().Code, c.Code);
            EXPECT_FALSE(host.Program.IsCompiled());
        }
    }
}

TEST(ScriptErrors, RunTimeErrors) {
    const ErrorCase cases[] = {
        {"unknown identifier", "begin Emit(1); Nowhere(2) end.", ecUnknownIdentifier,
         "Unknown identifier: Nowhere", "Nowhere"},
        {"member of a plain value", "var i: Integer; begin i.Foo end.", ecUnknownMember,
         "Unknown member: Foo", "Foo"},
        {"member of nil", "var o: TObject; begin o := nil; o.Foo end.", ecNilObject,
         "Object reference is nil", "Foo"},
        {"too few arguments", "begin Copy('abc', 1) end.", ecNotEnoughParams, "Not enough actual parameters",
         "Copy"},
        {"too many arguments", "begin Emit(Length('a', 'b')) end.", ecTooManyParams,
         "Too many actual parameters", "Length"},
        {"var argument needs a variable", "procedure P(var a: Integer); begin end; begin P(1) end.",
         ecNotAssignable, "Variable required", "P(1"},
        {"constant assignment", "const C = 1; begin C := 2 end.", ecNotAssignable,
         "Cannot assign to a constant", "C :="},
        {"index out of range", "var a: array[1..2] of Integer; begin a[3] := 1 end.", ecIndexOutOfRange,
         "Index out of range", "a[3]"},
        {"uncaught raise", "begin\r\n  raise Exception.Create('stop here');\r\nend.", ecRaised, "stop here",
         "raise"},
        {"invalid typecast",
         "var L: TStringList; begin L := TStringList.Create; try Emit(EConvertError(L).Message) finally "
         "L.Free "
         "end end.",
         ecInvalidTypecast, "Invalid typecast", "EConvertError(L)"},
        {"external routine", "procedure Beep; external 'user32.dll'; begin Beep end.", ecExternal,
         "External routines are not supported", "Beep end"},
        {"a nested routine outside its routine",
         "procedure P; procedure Q; begin end; begin Q end; begin Q end.", ecUnknownIdentifier,
         "Unknown identifier: Q", "Q end."},
        {"SetLength of a value", "begin SetLength(Copy('abc', 1, 2), 1) end.", ecNotAssignable,
         "Variable required", "SetLength"},
        {"SetLength beyond memory", "var a: array of Integer; begin SetLength(a, 2000000000) end.",
         ecOutOfMemory, "Out of memory", "SetLength"},
        {"SetLength beyond memory over dimensions",
         "var m: array of array of Integer; begin SetLength(m, 100000, 100000) end.", ecOutOfMemory,
         "Out of memory", "SetLength"},
        {"re-raise outside a handler", "begin raise end.", ecRaised,
         "Re-raising an exception only allowed in exception handler", "raise"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptTestHost host;
        host.Program.SetSource(c.Source);
        ASSERT_NO_THROW(host.Program.Compile());
        try {
            host.Program.RunMain();
            ADD_FAILURE() << "ran";
        } catch (const EScriptError& e) {
            ExpectScriptError(e, c);
            const ScriptLastError& last = host.Program.LastError();
            EXPECT_EQ(last.Code, c.Code);
            EXPECT_EQ(last.Message, c.Message);
            EXPECT_EQ(last.Position, e.Position());
        }
    }
}

TEST(ScriptErrors, NativeExceptionsPassThroughAndAreRecorded) {
    ScriptTestHost host;
    host.Program.OnGetValue = [](Program&, std::string_view name, Variant&, ScriptArgs&, bool&) {
        if (SameText(name, "Price")) throw EConvertError("'abc' is not a valid floating point value");
    };
    const AnsiString source = "begin\r\n  Emit(Price);\r\nend.";
    host.Program.SetSource(source);
    EXPECT_THROW(host.Program.RunMain(), EConvertError);
    const ScriptLastError& last = host.Program.LastError();
    EXPECT_EQ(last.Code, ecNative);
    EXPECT_EQ(last.Message, "'abc' is not a valid floating point value");
    EXPECT_EQ(last.Position, Offset(source, "Price"));
}

TEST(ScriptErrors, CaughtErrorsLeaveNoLastError) {
    ScriptTestHost host;
    host.Program.SetSource("begin Nowhere end.");
    EXPECT_THROW(host.Program.RunMain(), EScriptError);
    EXPECT_EQ(host.Program.LastError().Code, ecUnknownIdentifier);

    host.Program.SetSource("begin try Nowhere except Emit('caught') end end.");
    host.Program.RunMain();
    EXPECT_EQ(host.Joined(), "caught");
    EXPECT_EQ(host.Program.LastError().Code, 0);
}

TEST(ScriptErrors, RunawayRecursionIsAScriptError) {
    // Plain recursion, and recursion from deep inside nested expressions, where each call
    // costs much more native stack.
    const AnsiString nested = AnsiString(150, '(') + "Deep(n + 1)" + AnsiString(150, ')');
    const AnsiString sources[] = {
        "function Deep(n: Integer): Integer; begin Result := Deep(n + 1) + 1 end;\r\nbegin Emit(Deep(0)) "
        "end.",
        "function Deep(n: Integer): Integer; begin Result := 1 + " + nested +
            " end;\r\nbegin Emit(Deep(0)) end.",
    };
    for (const AnsiString& source : sources) {
        ScriptTestHost host;
        host.Program.SetSource(source);
        try {
            host.Program.RunMain();
            ADD_FAILURE() << "returned";
        } catch (const EScriptError& e) {
            EXPECT_EQ(e.Code(), ecStackOverflow);
            EXPECT_EQ(e.Message(), "Stack overflow");
        }
        EXPECT_EQ(host.Run("begin Emit('fine') end."), "fine"); // still usable afterwards
    }
}

TEST(ScriptErrors, DeeplyNestedSourceIsACompileError) {
    ScriptTestHost host;
    host.Program.SetSource("begin Emit(" + AnsiString(5000, '(') + "1" + AnsiString(5000, ')') + ") end.");
    try {
        host.Program.Compile();
        ADD_FAILURE() << "compiled";
    } catch (const EScriptError& e) {
        EXPECT_EQ(e.Code(), ecStackOverflow);
    }
}

TEST(ScriptErrors, ReportText) {
    struct Case {
        EScriptError Error;
        const char* Text;
    };
    const Case cases[] = {
        {EScriptError(ecUnknownIdentifier, "Unknown identifier: X", -1),
         "Script Error:\r\n21: Unknown identifier: X"},
        {EScriptError(ecExpected, "Error in unit 'Report' on line 2 : 'end' expected but End of File found",
                      12),
         "Script Error:\r\n103: Error in unit 'Report' on line 2 : 'end' expected but End of File found\r\n"
         "at Postion:12"},
        {EScriptError(ecRaised, "stop", 0), "Script Error:\r\n4: stop\r\nat Postion:0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptErrorText(c.Error), c.Text);
}

} // namespace
