// Error codes, messages and positions, the last error, and the report's "Script Error:" text.
#include "script_test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace script;

// Runs scripts that must fail and checks how the failure is reported. Two tables split the errors
// by stage: in the first, Compile has to throw and leave the program uncompiled; in the second,
// Compile has to succeed and RunMain has to throw. Both also look at LastError, the record the
// program keeps beside the exception. The remaining tests cover exceptions thrown by native
// handlers, errors a script catches itself, the limits on recursion and nesting, and the text made
// from an error.
TEST(ScriptErrors, CompileErrors) {
    AnsiString dims = "array[";
    // The loop writes 33 ranges, one more than the 32 that the expected message gives as the
    // maximum. Only the first goes without a leading comma.
    for (int i = 0; i < 33; ++i)
        dims += AnsiString(i ? "," : "") + "0..1";
    // A comment left open on line 3 of a long script: the message names that line and shows
    // the comment's start, not the 300 lines after it.
    AnsiString rest;
    for (int i = 0; i < 300; ++i)
        rest += "  Emit(" + std::to_string(i) + ");\r\n";
    const AnsiString openBrace = "begin\r\n  Emit(1);\r\n  { the next lines are kept for later\r\n" + rest + "end.";
    // The tab after the opening mark must appear as #9 in the message, and the quotation stops at
    // the end of that line although the comment runs on.
    const AnsiString openParen = "begin\r\n  Emit(1);\r\n  (*\tkept\r\n" + rest + "end.";
    // The last column quotes the source where the error belongs, with enough text to tell the
    // place from similar ones: "0..1]" fits only the final dimension, and "T2;" the first use of
    // T2. The element count cases have ranges that are acceptable one by one, but their product is
    // too large: 10000 * 10000 * 100 is 10,000,000,000, and 100000 * 1000 is 100,000,000. The
    // count has to follow nested arrays, class fields and named types alike.
    const ErrorCase cases[] = {
        {"missing end", "unit Report;\r\ninterface\r\nimplementation\r\nprocedure Main;\r\nbegin\r\n",
         ecExpected, "单元“Report”第 6 行有错误：缺少“end”，遇到的是文件结尾", nullptr},
        {"unexpected token", "begin\r\n  x := ;\r\nend.", ecExpected,
         "单元“Report”第 2 行有错误：缺少表达式，遇到的是“;”", ";"},
        {"too many dimensions", "var a: " + dims + "] of Integer;", ecArrayDimension,
         "单元“Report”第 1 行有错误：数组的维数无效（最多 32 维）", "0..1]"},
        {"reversed range", "var a: array[5..1] of Integer;", ecArrayRange,
         "单元“Report”第 1 行有错误：数组的下标范围无效", "5..1"},
        {"break outside a loop", "procedure P;\r\nbegin\r\n  break;\r\nend;", ecBreakOutsideLoop,
         "单元“Report”第 3 行有错误：“break”和“continue”只能用在循环中", "break"},
        {"redeclared", "var x: Integer;\r\nvar x: string;", ecRedeclared,
         "单元“Report”第 2 行有错误：标识符重复声明：“x”", "x: string"},
        {"unterminated string", "begin x := 'abc\r\nend.", ecExpected,
         "单元“Report”第 1 行有错误：字符串缺少结束的引号", "'abc"},
        {"unclosed brace comment", openBrace, ecExpected,
         "单元“Report”第 3 行有错误：注释没有结束：从“{ the next lines are kep…”开始，找不到结束的“}”",
         "{ the next"},
        {"unclosed parenthesis comment", openParen, ecExpected,
         "单元“Report”第 3 行有错误：注释没有结束：从“(*#9kept…”开始，找不到结束的“*)”", "(*"},
        {"too many arguments to a script routine",
         "procedure P(a: Integer); begin end;\r\nprocedure Q; begin if False then P(1, 2) end;",
         ecTooManyParams, "单元“Report”第 2 行有错误：参数太多", "P(1"},
        {"too few arguments to a script routine", "procedure P(a, b: Integer); begin end; begin P(1) end.",
         ecNotEnoughParams, "单元“Report”第 1 行有错误：参数太少", "P(1"},
        {"forward without a body", "procedure A; forward;\r\nbegin A end.", ecExpected,
         "单元“Report”第 1 行有错误：例程“A”只有前置声明或外部声明，没有实现", "procedure A"},
        {"hex constant beyond 64 bits", "begin Emit($FFFFFFFFFFFFFFFFFFFF) end.", ecExpected,
         "单元“Report”第 1 行有错误：整数常量太大", "$FFFF"},
        {"type through itself", "type T1 = T2; T2 = T1; var x: T1;", ecIncompatibleTypes,
         "单元“Report”第 1 行有错误：类型“T2”还没有完整定义", "T2;"},
        {"record containing itself", "type R = record a: Integer; b: R; end;", ecIncompatibleTypes,
         "单元“Report”第 1 行有错误：类型“R”还没有完整定义", "R; end"},
        {"element count over nested arrays",
         "var a: array[1..10000] of array[1..10000] of array[1..100] of Integer;", ecArrayRange,
         "单元“Report”第 1 行有错误：数组的下标范围无效", "array[1..10000] of array"},
        {"element count of a class field",
         "type TBig = class a: array[1..100000] of array[1..1000] of Integer; end;", ecArrayRange,
         "单元“Report”第 1 行有错误：数组的下标范围无效", "array[1..100000]"},
        {"too few arguments to a nested routine",
         "procedure P;\r\n  procedure Q(a: Integer); begin end;\r\nbegin Q() end;", ecNotEnoughParams,
         "单元“Report”第 3 行有错误：参数太少", "Q()"},
        {"nested routine named like a local",
         "procedure P; var Q: Integer; procedure Q; begin end; begin end;", ecRedeclared,
         "单元“Report”第 1 行有错误：标识符重复声明：“Q”", "procedure Q"},
        {"element count through a named type",
         "type Row = array[1..10000] of Integer; var a: array[1..10000] of Row;", ecArrayRange,
         "单元“Report”第 1 行有错误：数组的下标范围无效", "array[1..10000] of Row"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptTestHost host;
        host.Program.SetSource(c.Source);
        try {
            host.Program.Compile();
            // Without this a script that compiles by mistake would pass unnoticed. The failure is
            // recorded and the loop goes on to the next case.
            ADD_FAILURE() << "compiled";
        } catch (const EScriptError& e) {
            ExpectScriptError(e, c);
            EXPECT_EQ(host.Program.LastError().Code, c.Code);
            // A failed compilation must not leave the program looking ready to run.
            EXPECT_FALSE(host.Program.IsCompiled());
        }
    }
}

TEST(ScriptErrors, RunTimeErrors) {
    // These sources are valid to the compiler. An unknown name fails only when it is reached,
    // since a host handler may supply it during the run. Built-in routines such as Copy and Length
    // have their argument counts checked here too, while calls to script routines are already
    // checked by Compile. In the last SetLength case neither length is huge alone, but 100000 *
    // 100000 asks for 10,000,000,000 elements, which must end in a script error.
    const ErrorCase cases[] = {
        {"unknown identifier", "begin Emit(1); Nowhere(2) end.", ecUnknownIdentifier,
         "未声明的标识符：“Nowhere”", "Nowhere"},
        {"member of a plain value", "var i: Integer; begin i.Foo end.", ecUnknownMember, "未知的成员：“Foo”",
         "Foo"},
        {"member of nil", "var o: TObject; begin o := nil; o.Foo end.", ecNilObject, "对象引用为空（nil）",
         "Foo"},
        {"too few arguments", "begin Copy('abc', 1) end.", ecNotEnoughParams, "参数太少", "Copy"},
        {"too many arguments", "begin Emit(Length('a', 'b')) end.", ecTooManyParams, "参数太多", "Length"},
        {"var argument needs a variable", "procedure P(var a: Integer); begin end; begin P(1) end.",
         ecNotAssignable, "这里需要变量", "P(1"},
        {"constant assignment", "const C = 1; begin C := 2 end.", ecNotAssignable, "不能给常量赋值", "C :="},
        {"index out of range", "var a: array[1..2] of Integer; begin a[3] := 1 end.", ecIndexOutOfRange,
         "下标越界", "a[3]"},
        {"uncaught raise", "begin\r\n  raise Exception.Create('stop here');\r\nend.", ecRaised, "stop here",
         "raise"},
        {"invalid typecast",
         "var L: TStringList; begin L := TStringList.Create; try Emit(EConvertError(L).Message) finally "
         "L.Free "
         "end end.",
         ecInvalidTypecast, "类型转换无效", "EConvertError(L)"},
        {"external routine", "procedure Beep; external 'user32.dll'; begin Beep end.", ecExternal,
         "不支持外部例程（external）", "Beep end"},
        {"a nested routine outside its routine",
         "procedure P; procedure Q; begin end; begin Q end; begin Q end.", ecUnknownIdentifier,
         "未声明的标识符：“Q”", "Q end."},
        {"SetLength of a value", "begin SetLength(Copy('abc', 1, 2), 1) end.", ecNotAssignable,
         "这里需要变量", "SetLength"},
        {"SetLength beyond memory", "var a: array of Integer; begin SetLength(a, 2000000000) end.",
         ecOutOfMemory, "内存不足。", "SetLength"},
        {"SetLength beyond memory over dimensions",
         "var m: array of array of Integer; begin SetLength(m, 100000, 100000) end.", ecOutOfMemory,
         "内存不足。", "SetLength"},
        {"re-raise outside a handler", "begin raise end.", ecRaised, "只能在异常处理部分重新引发异常",
         "raise"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptTestHost host;
        host.Program.SetSource(c.Source);
        // Proves that the error belongs to the run. If compilation throws, ASSERT leaves the whole
        // test, so later cases are not tried.
        ASSERT_NO_THROW(host.Program.Compile());
        try {
            host.Program.RunMain();
            ADD_FAILURE() << "ran";
        } catch (const EScriptError& e) {
            ExpectScriptError(e, c);
            // The record must agree with the exception just caught, including the position, so
            // that a caller without the exception object can still report the error.
            const ScriptLastError& last = host.Program.LastError();
            EXPECT_EQ(last.Code, c.Code);
            EXPECT_EQ(last.Message, KXRtlText(c.Message));
            EXPECT_EQ(last.Position, e.Position());
        }
    }
}

TEST(ScriptErrors, NativeExceptionsPassThroughAndAreRecorded) {
    ScriptTestHost host;
    // Replaces the host's handler with one that fails the way native code would, by throwing an
    // exception that is not an EScriptError.
    host.Program.OnGetValue = [](Program&, std::string_view name, Variant&, ScriptArgs&, bool&) {
        if (SameText(name, "Price")) throw EConvertError("'abc' is not a valid floating point value");
    };
    const AnsiString source = "begin\r\n  Emit(Price);\r\nend.";
    host.Program.SetSource(source);
    // The original exception type must come out of RunMain, not a script error wrapped around it.
    // Compile isn't called first: RunMain compiles a newly set source itself.
    EXPECT_THROW(host.Program.RunMain(), EConvertError);
    const ScriptLastError& last = host.Program.LastError();
    // Although the exception passes through unchanged, the program notes the generic code
    // ecNative, the exception's own text, and the offset of the name being evaluated when it was
    // thrown.
    EXPECT_EQ(last.Code, ecNative);
    EXPECT_EQ(last.Message, "'abc' is not a valid floating point value");
    EXPECT_EQ(last.Position, Offset(source, "Price"));
}

TEST(ScriptErrors, CaughtErrorsLeaveNoLastError) {
    ScriptTestHost host;
    host.Program.SetSource("begin Nowhere end.");
    EXPECT_THROW(host.Program.RunMain(), EScriptError);
    // Confirms that there is an old error to clear; otherwise the final check for 0 would prove
    // little.
    EXPECT_EQ(host.Program.LastError().Code, ecUnknownIdentifier);

    host.Program.SetSource("begin try Nowhere except Emit('caught') end end.");
    host.Program.RunMain();
    EXPECT_EQ(host.Joined(), "caught");
    // Zero means no error. Both the record from the first run and the one handled by the script's
    // own except part must be gone.
    EXPECT_EQ(host.Program.LastError().Code, 0);
}

TEST(ScriptErrors, RunawayRecursionIsAScriptError) {
    // Plain recursion, and recursion from deep inside nested expressions, where each call
    // costs much more native stack.
    const AnsiString nested = AnsiString(150, '(') + "Deep(n + 1)" + AnsiString(150, ')');
    // Neither function has a condition that ends the recursion, so only the interpreter's limit
    // can stop it. The addition is still pending at each call.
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
            // The limit must act before the native stack runs out, because a real stack overflow
            // would end the test process and couldn't be caught here.
            EXPECT_EQ(e.Code(), ecStackOverflow);
            EXPECT_EQ(e.Message(), KXRtlText("堆栈溢出：调用或嵌套的层次太深"));
        }
        EXPECT_EQ(host.Run("begin Emit('fine') end."), "fine"); // still usable afterwards
    }
}

TEST(ScriptErrors, DeeplyNestedSourceIsACompileError) {
    ScriptTestHost host;
    // With 5000 parentheses around a single constant, the depth lies in the source and not in any
    // call. The compiler must give up with the same code that runaway recursion produces at run
    // time.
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
    // Position -1 stands for an unknown place and leaves out the last line of the text. Position 0
    // is a real offset, the start of the source, and must be printed; a test for "greater than
    // zero" would lose it.
    const Case cases[] = {
        {EScriptError(ecUnknownIdentifier, KXRtlText("未声明的标识符：“X”"), -1),
         "Script Error:\r\n21: 未声明的标识符：“X”"},
        {EScriptError(ecExpected, KXRtlText("单元“Report”第 2 行有错误：缺少“end”，遇到的是文件结尾"), 12),
         "Script Error:\r\n103: 单元“Report”第 2 行有错误：缺少“end”，遇到的是文件结尾\r\n"
         "at Postion:12"},
        {EScriptError(ecRaised, "stop", 0), "Script Error:\r\n4: stop\r\nat Postion:0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptErrorText(c.Error), KXRtlText(c.Text));
}

} // namespace
