// The language: expressions, statements, routines, records and arrays, run through a host
// that logs what Emit receives.
#include "platform/rtl/rtl_texts.h"
#include "script_test_host.h"

#include "platform/rtl/codepage.h"

#include <gtest/gtest.h>

namespace {

// Source is a borrowed pointer, so text built at run time must outlive the RunCases call. Expected
// joins the emitted values with bars.
struct Case {
    const char* Name;
    const char* Source; // a main block, or a whole program when it starts with "program"
    AnsiString Expected;
};

// A snippet is wrapped in begin and end, so it needs no semicolon at its end. Text that starts
// with program or unit, in lower case, passes through unchanged; cases that declare variables or
// routines need that form.
AnsiString Program(const char* source) {
    const std::string_view text(source);
    if (text.rfind("program", 0) == 0 || text.rfind("unit", 0) == 0) return AnsiString(text);
    return "begin\r\n" + AnsiString(text) + "\r\nend.";
}

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new host for each case keeps globals, declarations and logged output from leaking into
        // the next one.
        ScriptTestHost host;
        ExpectLog(host, Program(c.Source), c.Expected);
    }
}

// Operators pick their meaning from the operands: '1' + 2 adds because the text is numeric, and 6
// and 3 works on bits. An integer to the right of in is read as a mask, so 2 in 5 is true because
// 5 is binary 101. Division with div truncates towards zero, so -7 div 2 is -3. In the short
// circuit case o is nil, and evaluating o.X would raise an error.
TEST(ScriptLanguage, Expressions) {
    // Arithmetic with Null gives Null, though comparing with it gives a plain Boolean.
    // VarToStr(Null) is empty text, which accounts for the bar that closes that case.
    RunCases({
        {"precedence", "Emit(1 + 2 * 3); Emit((1 + 2) * 3); Emit(-2 * 3 + 1)", "7|9|-5"},
        {"integer division", "Emit(7 div 2); Emit(7 mod 2); Emit(-7 div 2)", "3|1|-3"},
        {"real division", "Emit(7 / 2); Emit(6 / 3)", "3.5|2"},
        {"text and numbers", "Emit('1' + 2); Emit('a' + 'b'); Emit('x' + IntToStr(5))", "3|ab|x5"},
        {"comparisons", "Emit((1 < 2) and (2 < 3)); Emit(2 >= 3); Emit('b' > 'a'); Emit(1 <> 1)",
         "True|False|True|False"},
        {"boolean operators", "Emit(not True); Emit(True or False); Emit(True xor True)", "False|True|False"},
        {"bitwise operators", "Emit(6 and 3); Emit(6 or 3); Emit(1 shl 4); Emit(256 shr 4); Emit(not 0)",
         "2|7|16|16|-1"},
        {"set membership", "Emit(5 in [1, 5]); Emit(3 in [1..2, 4]); Emit('b' in ['a'..'c']); Emit(2 in 5)",
         "True|False|True|True"},
        {"literals", "Emit($FF); Emit(1.5e2); Emit(Length('It''s' + #13#10)); Emit(#65#66)", "255|150|6|AB"},
        {"short circuit",
         "program P; var o: TObject; begin o := nil; if (o <> nil) and (o.X = 1) then Emit('bad'); "
         "if (o = nil) or (o.X = 1) then Emit('ok') end.",
         "ok"},
        {"nil and assigned", "Emit(nil = nil); Emit(Assigned(nil))", "True|False"},
        {"null orders below every value",
         "Emit(VarIsNull(Null + 1)); Emit(Null = Null); Emit(Null = 1); Emit(Null < 1); Emit(1 > Null); "
         "Emit(Null >= 'a'); Emit(Null <= Null); Emit(VarToStr(Null))",
         "True|True|False|True|True|False|True|"},
        {"typecasts",
         "Emit(Integer('A')); Emit(Integer(2.5)); Emit(string(12) + 'x'); Emit(Boolean(0)); "
         "Emit(Char(66))",
         "65|2|12x|False|B"},
    });
}

// Positions count from 1 and count bytes. Delete('abcdef', 2, 2) removes b and c, and Insert at 1
// puts its text in front, which gives 12adef.
TEST(ScriptLanguage, StringsAreBytes) {
    const AnsiString chinese = KX_ANSI("中文");
    RunCases({
        {"length", "Emit(Length('abc'))", "3"},
        {"copy and pos", "Emit(Copy('abcdef', 2, 3)); Emit(Pos('cd', 'abcdef'))", "bcd|3"},
        {"index read and write",
         "program P; var s: string; begin s := 'abc'; Emit(s[2]); s[2] := 'X'; Emit(s) end.", "b|aXc"},
        {"delete and insert",
         "program P; var s: string; begin s := 'abcdef'; Delete(s, 2, 2); Emit(s); "
         "Insert('12', s, 1); Emit(s) end.",
         "adef|12adef"},
    });
    ScriptTestHost host;
    // Both characters take two bytes, so the length is 4 and Copy from byte 3 for 2 bytes yields
    // the whole second character. A start of 2 would cut through the first.
    EXPECT_EQ(host.Run("begin Emit(Length('" + chinese + "')); Emit(Copy('" + chinese + "', 3, 2)) end."),
              "4|" + KX_ANSI("文"));
}

// Several programs rely on globals starting at 0. The downto loop builds 3, 32, 321. In the nested
// loops continue skips j = 2 and break at j = 3 leaves the inner loop alone, so i goes on to 2,
// where the outer break ends the output at 21.
TEST(ScriptLanguage, ControlFlow) {
    RunCases({
        {"for to and downto",
         "program P; var i, s: Integer; begin for i := 1 to 10 do s := s + i; Emit(s); s := 0; "
         "for i := 3 downto 1 do s := s * 10 + i; Emit(s); for i := 2 to 1 do Emit('never') end.",
         "55|321"},
        {"while and repeat",
         "program P; var i: Integer; begin while i < 3 do i := i + 1; Emit(i); repeat i := i - 1 until i = "
         "0; "
         "Emit(i) end.",
         "3|0"},
        {"case",
         "program P; var i: Integer; begin for i := 1 to 6 do case i of 1: Emit('one'); 2, 3: Emit('few'); "
         "4..5: Emit('some') else Emit('many') end; case 'b' of 'a': Emit('A'); 'b': Emit('B') end end.",
         "one|few|few|some|some|many|B"},
        {"break and continue in nested loops",
         "program P; var i, j: Integer; begin for i := 1 to 3 do begin for j := 1 to 3 do begin "
         "if j = 2 then continue; if j = 3 then break; Emit(IntToStr(i) + IntToStr(j)) end; "
         "if i = 2 then break end end.",
         "11|21"},
        {"if else chain", "if 1 > 2 then Emit('a') else if 2 > 1 then Emit('b') else Emit('c')", "b"},
    });
}

// Result keeps what it held when exit runs, so F(1) gives 1, while Exit with an argument sets it
// first. Arguments convert to the declared parameter types: Show(12, '4') gets the text 12 and the
// integer 4, and 4 + 1 makes 12/5.
TEST(ScriptLanguage, Routines) {
    RunCases({
        {"exit keeps the result",
         "program P; function F(x: Integer): Integer; begin Result := 1; if x > 0 then exit; Result := 2 "
         "end; "
         "begin Emit(F(1)); Emit(F(0)) end.",
         "1|2"},
        {"function name assignment",
         "program P; function Twice(x: Integer): Integer; begin Twice := x * 2 end; "
         "begin Emit(Twice(21)) end.",
         "42"},
        {"recursion",
         "program P; function Fact(n: Integer): Integer; begin if n <= 1 then Result := 1 else "
         "Result := n * Fact(n - 1) end; begin Emit(Fact(10)) end.",
         "3628800"},
        {"var parameters",
         "program P; var a, b: Integer; procedure Swap(var x, y: Integer); var t: Integer; "
         "begin t := x; x := y; y := t end; begin a := 1; b := 2; Swap(a, b); Emit(a); Emit(b) end.",
         "2|1"},
        {"var parameter on an array element",
         "program P; var a: array[1..2] of Integer; procedure Bump(var x: Integer); begin Inc(x, 5) end; "
         "begin Bump(a[2]); Emit(a[2]) end.",
         "5"},
        {"exit with a value",
         "program P; function F: string; begin Exit('done'); Result := 'no' end; begin Emit(F) end.", "done"},
        {"value parameters convert to their type",
         "program P; procedure Show(s: string; i: Integer); begin Emit(s + '/' + IntToStr(i + 1)) end; "
         "begin Show(12, '4') end.",
         "12/5"},
        {"parameterless call without parentheses",
         "program P; procedure Hello; begin Emit('hi') end; begin Hello; Hello() end.", "hi|hi"},
    });
}

// Assigning a record copies it, so changing y.A leaves x.A at 1, whereas with works on the record
// itself: Left := 10 lands in r, and 10 + 4 gives 14. High(m) reports the first dimension. An
// unassigned Variant emits as empty text.
TEST(ScriptLanguage, RecordsArraysAndConstants) {
    RunCases({
        {"record copy semantics",
         "program P; type TPair = record A, B: Integer; end; var x, y: TPair; begin x.A := 1; y := x; y.A := "
         "2; "
         "Emit(x.A); Emit(y.A) end.",
         "1|2"},
        {"two-dimensional array",
         "program P; var m: array[1..3, 1..4] of Integer; i, j: Integer; begin for i := 1 to 3 do for j := 1 "
         "to 4 do "
         "m[i, j] := i * 10 + j; Emit(m[2, 3]); Emit(m[3][4]); Emit(High(m)); Emit(Low(m[1])) end.",
         "23|34|3|1"},
        {"typed constant array",
         "program P; const Names: array[0..2] of string = ('a', 'b', 'c'); begin Emit(Names[1]); "
         "Emit(Length(Names)) end.",
         "b|3"},
        {"constants and enumerations",
         "program P; const N = 3; Greeting = 'hi'; type TColour = (cRed, cGreen); var a: array[0..N - 1] of "
         "Integer; "
         "begin Emit(N * 2); Emit(Greeting); Emit(cGreen); Emit(High(a)) end.",
         "6|hi|1|2"},
        {"with on a record",
         "program P; var r: TRect; begin r := Rect(1, 2, 3, 4); with r do begin Left := 10; "
         "Emit(Left + Bottom) end; Emit(r.Left) end.",
         "14|10"},
        {"with on an object",
         "program P; var L: TStringList; begin L := TStringList.Create; with L do begin "
         "Add('a'); Add('b'); Emit(Count) end; Emit(L[1]); L.Free end.",
         "2|b"},
        {"default values",
         "program P; var i: Integer; s: string; b: Boolean; d: Double; v: Variant; begin "
         "Emit(i); Emit('[' + s + ']'); Emit(b); Emit(d); Emit(v) end.",
         "0|[]|False|0|"},
        {"record returned by a function", "Emit(Rect(1, 2, 3, 4).Right)", "3"},
    });
}

// On exit the finally block runs before the caller goes on, and both 'no' lines are skipped.
// Handlers are tried in order and match by class, so EConvertError passes over EMathError. Errors
// from native routines and from the interpreter itself are caught the same way as those a script
// raises.
TEST(ScriptLanguage, Exceptions) {
    RunCases({
        {"finally on normal exit", "try Emit('body') finally Emit('finally') end; Emit('after')",
         "body|finally|after"},
        {"finally on exit",
         "program P; procedure F; begin try Emit('body'); exit; Emit('no') finally Emit('finally') "
         "end; Emit('no') end; begin F; Emit('after') end.",
         "body|finally|after"},
        {"finally on error",
         "try try raise Exception.Create('boom') finally Emit('finally') end except "
         "on E: Exception do Emit(E.Message) end",
         "finally|boom"},
        {"class matching",
         "try raise EConvertError.Create('x') except on E: EMathError do Emit('math'); "
         "on E: EConvertError do Emit('convert ' + E.ClassName) end",
         "convert EConvertError"},
        {"native exception", "try Emit(StrToInt('abc')) except on E: EConvertError do Emit(E.Message) end",
         KX_ANSI("“abc”不是有效的整数。")},
        {"division by zero", "try Emit(1 div 0) except on E: EDivByZero do Emit(E.ClassName) end",
         "EDivByZero"},
        {"re-raise",
         "try try raise Exception.Create('inner') except Emit('first'); raise end except "
         "on E: Exception do Emit('second ' + E.Message) end",
         "first|second inner"},
        {"else part",
         "try raise EAbort.Create('x') except on EConvertError do Emit('no') else Emit('else') end", "else"},
        {"script errors are exceptions too",
         "try Emit(Undefined) except on E: Exception do Emit(E.Message) end",
         KX_ANSI("未声明的标识符：“Undefined”")},
        {"raised in finally replaces the exception in flight",
         "try try raise Exception.Create('first') finally raise Exception.Create('second') end except "
         "on E: Exception do Emit(E.Message) end",
         "second"},
    });
}

// The numbers tell references from copying in and out. AddTen(G) takes 1 to 11 and then 12, where
// a copy would end at 2. Two(G, G) gives 1 + 1 + 10 = 12, where separate copies would lose one of
// the sums. In the two-call case Emit(G) runs inside A, so the 5 must reach G before A returns.
TEST(ScriptLanguage, VarParametersAreReferences) {
    RunCases({
        {"the variable and the parameter are one",
         "program P; var G: Integer; procedure AddTen(var x: Integer); begin G := G + 10; x := x + 1 end; "
         "begin G := 1; AddTen(G); Emit(G) end.",
         "12"},
        {"one variable passed twice",
         "program P; var G: Integer; procedure Two(var a, b: Integer); begin a := a + 1; b := b + 10 end; "
         "begin G := 1; Two(G, G); Emit(G) end.",
         "12"},
        {"element and field",
         "program P; type R = record n: Integer; end; var a: array[1..2] of Integer; r: R; "
         "procedure Inc2(var x: Integer); begin x := x + 2 end; "
         "begin Inc2(a[2]); Inc2(r.n); Inc2(r.n); Emit(a[2]); Emit(r.n) end.",
         "2|4"},
        {"through two calls",
         "program P; var G: Integer; procedure B(var y: Integer); begin y := 5 end; "
         "procedure A(var x: Integer); begin B(x); Emit(G) end; begin A(G) end.",
         "5"},
        {"open arrays are 0-based",
         "program P; var v: array[1..3] of Integer; "
         "procedure Show(a: array of Integer); begin Emit(Low(a)); Emit(High(a)); Emit(a[0]) end; "
         "begin v[1] := 7; Show(v) end.",
         "0|2|7"},
    });
}

// A cast to a smaller type keeps the low bits: 300 - 256 = 44 for Byte, 200 - 256 = -56 for
// ShortInt, 40000 - 65536 = -25536 for SmallInt. Sixteen F digits fill 64 bits and give -1. Low of
// an array indexed by characters emits the ordinal, 97, not the letter.
TEST(ScriptLanguage, OrdinalsAndCasts) {
    RunCases({
        {"for over characters", "program P; var c: Char; begin for c := 'a' to 'c' do Emit(c) end.", "a|b|c"},
        {"downto over characters", "program P; var c: Char; begin for c := 'c' downto 'b' do Emit(c) end.",
         "c|b"},
        {"array indexed by characters",
         "program P; var a: array['a'..'c'] of Integer; begin a['b'] := 5; Emit(a['b']); Emit(Low(a)) end.",
         "5|97"},
        {"booleans order False before True", "Emit(True > False); Emit(False < True); Emit(True <= False)",
         "True|True|False"},
        {"casts to smaller ordinals wrap",
         "Emit(Byte(300)); Emit(ShortInt(200)); Emit(Word(-1)); Emit(SmallInt(40000)); Emit(Cardinal(-1)); "
         "Emit(Byte(True))",
         "44|-56|65535|-25536|4294967295|1"},
        {"64-bit hex constants",
         "Emit($FFFFFFFFFFFFFFFF); Emit($7FFFFFFFFFFFFFFF); Emit($0000000000000000FF)",
         "-1|9223372036854775807|255"},
        {"value parameters convert to their types",
         "program P; procedure Show(n: Integer; s: string; v: Variant); begin Emit(n); Emit(s + '!'); "
         "Emit(v) end; "
         "begin Show(2.5, 7, 'x'); Show(3, 'a', 1.5) end.",
         "2|7!|x|3|a!|1.5"},
        {"forward then body",
         "program P; procedure A; forward; procedure B; begin A end; procedure A; begin Emit('a') end; "
         "begin B end.",
         "a"},
    });
}

// A Variant moves to a wider type when a sum no longer fits: 2147483647 + 1 goes to Int64, and the
// largest Int64 added to itself becomes a Double of about 1.8e19. An Integer variable wraps
// without an exception; if one were raised, its class name would show up in the log.
TEST(ScriptLanguage, WholeNumbersKeepTheirRules) {
    // Loops take a shorter way for Integer arithmetic; its results must be the general ones.
    RunCases({
        {"Integer widens to Int64 in a Variant",
         "program P; var v: Variant; begin v := 2147483647; v := v + 1; Emit(v); v := v - 1; Emit(v + 0.5) "
         "end.",
         "2147483648|2147483647.5"},
        {"Int64 overflow becomes a Double",
         "program P; var v: Variant; begin v := 9223372036854775807; v := v + v; Emit(v > 1e18) end.",
         "True"},
        {"an Integer variable wraps",
         "program P; var i: Integer; begin i := 2147483647; try i := i + 1 except on E: Exception do "
         "Emit(E.ClassName) end; Emit(i) end.",
         "-2147483648"},
        {"Int64 variables",
         "program P; var w: Int64; begin w := 5000000000; w := w - 1; Emit(w); w := 2 * 3; Emit(w) end.",
         "4999999999|6"},
        {"comparisons",
         "program P; var i: Integer; begin i := 3; if 3000000000 > i then Emit('wide'); "
         "while i > 0 do i := i - 1; Emit(i); if i = 0.0 then Emit('float') end.",
         "wide|0|float"},
    });
}

// The types of the operands decide whether a result wraps, even before it is stored: j * j is
// 65536 * 65536 = 2^32, whose low 32 bits are 0. With i at 2147483647, i + 1 is -2147483648;
// halving gives -1073741824, negating gives the same number back, and mod 7 gives -2, with the
// sign of the dividend.
TEST(ScriptLanguage, IntegerArithmeticWrapsOn32Bits) {
    // Shifting right fills with zeros, so -1 shr 28 leaves four one bits, 15. Big + Big is
    // 4000000000 - 4294967296 = -294967296. An Int64 operand keeps the sum wide: i + w is
    // 2147483647 + 2147483648 = 4294967295. That is also the largest Cardinal, so adding 1 to c
    // stores 0.
    RunCases({
        {"stored in Integer variables",
         "program P; var i: Integer; begin i := 2147483647; i := i + 1; Emit(i); i := i - 1; Emit(i); "
         "Inc(i); Emit(i); Dec(i, 2); Emit(i) end.",
         "-2147483648|2147483647|-2147483648|2147483646"},
        {"inside expressions of Integers",
         "program P; var i, j: Integer; begin i := 2147483647; j := 65536; Emit(i + 1); Emit(j * j); "
         "Emit((i + 1) div 2); Emit(-(i + 1)); if i + 1 < i then Emit('wrapped'); Emit((i + 1) mod 7) end.",
         "-2147483648|0|-1073741824|-2147483648|wrapped|-2"},
        {"a hash over a text",
         "program P; var h, k: Integer; s: string; begin s := 'The quick brown fox'; h := 0; "
         "for k := 1 to Length(s) do h := h * 31 + Ord(s[k]); Emit(h) end.",
         "-1739336029"},
        {"function results, shifts and smaller types",
         "program P; var i: Integer; b: Byte; w: Word; "
         "function Big: Integer; begin Result := 2000000000 end; "
         "begin Emit(Big + Big); i := 1; Emit(i shl 31); i := -1; Emit(i shr 28); "
         "b := 255; b := b + 1; Emit(b); w := 0; w := w - 1; Emit(w); i := b + 300; Emit(i) end.",
         "-294967296|-2147483648|15|0|65535|300"},
        {"Variants, Int64 and floats still widen",
         "program P; var v: Variant; w: Int64; i: Integer; c: Cardinal; begin i := 2147483647; v := i; "
         "v := v + 1; Emit(v); w := i; w := w + 1; Emit(w); Emit(i + 1.0); Emit(i + w); c := 4294967295; "
         "Emit(c); c := c + 1; Emit(c) end.",
         "2147483648|2147483648|2147483648|4294967295|4294967295|0"},
    });
}

// A nested routine works on the variables of the particular call that encloses it. Walk(1) sets
// mine to d1 and calls Walk(2), whose Show emits d2; back in the first call Show still finds d1. A
// shared variable would emit d2 twice.
TEST(ScriptLanguage, NestedRoutines) {
    // Sum(4) calls Step for k = 4 down to 0, five calls in total, and emits that count before it
    // returns 10. In the shadowing case SetX and Twice reach Outer's x, 5 * 2 = 10, and the global
    // x stays 1. Inner is a procedure with no Result of its own, so the name means Bump's.
    RunCases({
        {"the enclosing routine's variables and parameters",
         "program P; procedure Outer(n: Integer); var total: Integer; "
         "procedure Add(x: Integer); begin total := total + x * n end; "
         "begin Add(1); Add(2); Emit(total) end; begin Outer(10) end.",
         "30"},
        {"two levels deep, recursive",
         "program P; function Sum(n: Integer): Integer; var calls: Integer; "
         "function Step(k: Integer): Integer; procedure Count; begin calls := calls + 1 end; "
         "begin Count; if k = 0 then Result := 0 else Result := k + Step(k - 1) end; "
         "begin Result := Step(n); Emit(calls) end; begin Emit(Sum(4)) end.",
         "5|10"},
        {"each call of the enclosing routine has its own variables",
         "program P; procedure Walk(depth: Integer); var mine: string; procedure Show; begin Emit(mine) end; "
         "begin mine := 'd' + IntToStr(depth); if depth < 2 then Walk(depth + 1); Show end; "
         "begin Walk(1) end.",
         "d2|d1"},
        {"siblings, shadowing and forward",
         "program P; var x: Integer; procedure Outer; var x: Integer; procedure Twice; forward; "
         "procedure SetX; begin x := 5 end; procedure Twice; begin SetX; x := x * 2 end; "
         "begin Twice; Emit(x) end; begin x := 1; Outer; Emit(x) end.",
         "10|1"},
        {"a var parameter and the Result of the enclosing function",
         "program P; var g: Integer; function Bump(var v: Integer): string; "
         "procedure Inner; begin v := v + 1; Result := Result + '+' end; "
         "begin Inner; Inner end; begin g := 1; Emit(Bump(g)); Emit(g) end.",
         "++|3"},
        {"names looked up while running, inside with",
         "program P; procedure Outer; var total: Integer; r: TRect; "
         "procedure Add; begin with r do total := total + Left end; "
         "begin r := Rect(3, 0, 0, 0); Add; Add; Emit(total) end; begin Outer end.",
         "6"},
        {"in a method, with the object's fields",
         "program P; type TCounter = class N: Integer; procedure Run; end; "
         "procedure TCounter.Run; procedure Bump; begin N := N + 1 end; begin Bump; Bump; Emit(N) end; "
         "var c: TCounter; begin c := TCounter.Create; c.Run; c.Free end.",
         "2"},
    });
}

TEST(ScriptLanguage, EnumeratedTypes) {
    // The text ends inside an open var section, so a body may go on with more variables before
    // begin; the indexed case does that with names. The variable c starts at the first value,
    // ckRed, whose ordinal is 0.
    const char* declarations = "program P; type TColorKind = (ckRed, ckGreen, ckBlue); var c: TColorKind; ";
    auto withDeclarations = [declarations](const char* body) { return AnsiString(declarations) + body; };
    // These texts are kept in named variables because a Case stores just the c_str() pointer,
    // which has to stay valid until RunCases returns. Here Pred(c) is 1 since c is ckBlue by then,
    // and High(c) emits 2 without Ord, because enumeration values are logged as numbers.
    const AnsiString ordinals = withDeclarations(
        "begin Emit(Ord(c)); c := ckBlue; Emit(Ord(c)); Emit(Ord(Low(TColorKind))); "
        "Emit(Ord(High(TColorKind))); Emit(Ord(Succ(ckRed))); Emit(Ord(Pred(c))); Emit(High(c)) end.");
    const AnsiString loops =
        withDeclarations("begin for c := Low(TColorKind) to High(TColorKind) do Emit(Ord(c)); "
                         "for c := ckBlue downto ckGreen do Emit(Ord(c)) end.");
    const AnsiString uses = withDeclarations(
        "begin c := TColorKind(1); case c of ckRed: Emit('red'); ckGreen: Emit('green') end; "
        "Emit(c > ckRed); Emit(c in [ckGreen, ckBlue]); Emit(Succ(c) = ckBlue) end.");
    const AnsiString indexed = withDeclarations(
        "names: array[TColorKind] of string; begin names[ckGreen] := 'g'; Emit(names[ckGreen]); "
        "Emit(Length(names)); Emit(Low(names)) end.");
    // Succ and Pred keep the type of their argument: Succ('a') emits the letter b and Pred(True)
    // emits False, not numbers. High(Char) is 255 because a Char is one byte.
    RunCases({
        {"ordinals and bounds", ordinals.c_str(), "0|2|0|2|1|1|2"},
        {"for loops over the type", loops.c_str(), "0|1|2|2|1"},
        {"case, comparisons, sets and a typecast", uses.c_str(), "green|True|True|True"},
        {"an array indexed by the type", indexed.c_str(), "g|3|0"},
        {"bounds of ordinal types",
         "Emit(High(Integer)); Emit(Low(Integer)); Emit(High(Byte)); Emit(High(Boolean)); "
         "Emit(Ord(High(Char))); Emit(Succ('a')); Emit(Pred(True))",
         "2147483647|-2147483648|255|True|255|b|False"},
    });
}

// An array that has not been sized has Length 0 and High -1, so a loop from 0 to High runs no
// pass. SetLength keeps the elements that fit and fills new ones with the empty value: after
// growing from 3 to 5, a[2] is still 4 and a[4] is 0.
TEST(ScriptLanguage, DynamicArrays) {
    // With two lengths SetLength sizes both levels, here two rows of three. Rows are arrays of
    // their own, so row 0 can then shrink to 1. The expected message for a negative length is
    // taken from the runtime's text table, so the test follows its wording.
    RunCases({
        {"SetLength, Length, Low and High",
         "program P; var a: array of Integer; i: Integer; begin Emit(Length(a)); Emit(High(a)); "
         "SetLength(a, 3); Emit(Length(a)); Emit(Low(a)); Emit(High(a)); Emit(a[2]); "
         "for i := 0 to High(a) do a[i] := i * i; SetLength(a, 5); Emit(a[2]); Emit(a[4]); "
         "SetLength(a, 1); Emit(Length(a)); Emit(a[0]) end.",
         "0|-1|3|0|2|0|4|0|1|0"},
        {"new elements start as their type's empty value",
         "program P; type TItem = record Name: string; Count: Integer; end; var s: array of string; "
         "d: array of Double; r: array of TItem; begin SetLength(s, 2); SetLength(d, 1); SetLength(r, 1); "
         "Emit('[' + s[1] + ']'); Emit(d[0] + 0.5); Emit(r[0].Count); r[0].Name := 'x'; Emit(r[0].Name) end.",
         "[]|0.5|0|x"},
        {"a named type through a var parameter, and a local",
         "program P; type TNames = array of string; procedure Fill(var n: TNames); begin SetLength(n, 2); "
         "n[1] := 'b' end; procedure Run; var n: TNames; begin Fill(n); Emit(Length(n)); Emit(n[1]) end; "
         "begin Run end.",
         "2|b"},
        {"arrays of arrays and fields",
         "program P; type TGrid = record Rows: array of array of Integer; end; var g: TGrid; "
         "begin SetLength(g.Rows, 2, 3); g.Rows[1][2] := 7; Emit(Length(g.Rows)); Emit(Length(g.Rows[1])); "
         "Emit(g.Rows[1, 2]); Emit(g.Rows[0, 0]); SetLength(g.Rows[0], 1); Emit(Length(g.Rows[0])) end.",
         "2|3|7|0|1"},
        {"a text and a negative length",
         "program P; var s: string; begin s := 'abc'; SetLength(s, 2); Emit(s); SetLength(s, 4); "
         "Emit(Length(s)); try SetLength(s, -1) except on E: ERangeError do Emit(E.Message) end end.",
         "ab|4|" + KXRtlText(rtltext::RangeCheck)},
    });
}

// Get emits its parameters before writing to them, which shows their state on entry: the Integer k
// still has 9 while the others are empty. The parameter is the caller's variable, so a has Length
// 0 after the call though the body does not assign it.
TEST(ScriptLanguage, OutParametersStartEmpty) {
    RunCases({
        {"strings, Variants and dynamic arrays are cleared; other types are not",
         "program P; type TInts = array of Integer; var s: string; v: Variant; a: TInts; n: Integer; "
         "procedure Get(out t: string; out w: Variant; out b: TInts; out k: Integer); begin "
         "Emit('[' + t + ']'); Emit(VarIsEmpty(w)); Emit(Length(b)); Emit(k); t := 'x' end; "
         "begin s := 'old'; v := 5; SetLength(a, 2); n := 9; Get(s, v, a, n); Emit(s); Emit(Length(a)) end.",
         "[]|True|0|9|x|0"},
        {"the caller's variable is cleared before the body runs",
         "program P; var g: string; procedure Take(out t: string); begin Emit('[' + g + ']'); "
         "t := 'new' end; begin g := 'old'; Take(g); Emit(g) end.",
         "[]|new"},
    });
    ScriptTestHost host; // a call from the report
    host.Run("procedure Take(out t: string); begin Emit('[' + t + ']'); t := t + 'set' end; begin end.");
    std::vector<Variant> args{Variant("old")};
    // CallRoutine clears the out argument and writes the final value back into args. The old text
    // is gone before the body runs, so t + 'set' gives set and not oldset.
    host.Program.CallRoutine("Report", "Take", args);
    EXPECT_EQ(host.Joined(), "[]");
    EXPECT_EQ(VarToStr(args[0]), "set");
}

// On sets +, - and * mean union, difference and intersection, and <= tests for a subset: [1, 3] is
// not inside [1, 2]. Order does not matter, so [2, 1] <> [1, 2] is False. Members 200 and 255 do
// not fit a 32-bit mask, so a set of Byte needs a wider store.
TEST(ScriptLanguage, Sets) {
    RunCases({
        {"operators",
         "Emit(([1, 2] + [3]) = [1..3]); Emit(([1..5] - [2]) = [1, 3..5]); Emit(([1..3] * [2..4]) = [2, 3])",
         "True|True|True"},
        {"comparisons",
         "Emit([1] <= [1, 2]); Emit([1, 3] <= [1, 2]); Emit([1, 2] >= [2]); Emit([2, 1] <> [1, 2])",
         "True|False|True|False"},
        {"characters", "Emit('b' in (['a'] + ['b'])); Emit('a' in (['a'..'c'] - ['a']))", "True|False"},
        {"set of Byte beyond 32 members",
         "program P; var s: set of Byte; begin Include(s, 200); Include(s, 3); Exclude(s, 3); Emit(200 in "
         "s); "
         "Emit(3 in s); s := s + [255]; Emit(255 in s) end.",
         "True|False|True"},
        {"mask and constructor",
         "program P; var m: TShiftState; begin m := [ssShift]; Include(m, ssCtrl); "
         "Emit(ssCtrl in m); Emit(ssAlt in m) end.",
         "True|False"},
    });
}

// The left side counts with the value it had before the right side is evaluated. Side sets s to
// 'x', but s + Side still gives ay; appending to the changed text would give xy. Likewise Twice
// turns s into aa, yet the result is a-. In the literal case s starts each pass from 'a'; growing
// the literal's own storage would make the second pass emit abb.
TEST(ScriptLanguage, TextAppends) {
    // Appends grow the text in place; each case checks a way the right side could see or
    // change the text while it is appended to.
    RunCases({
        {"local",
         "program P; procedure F; var s: string; i: Integer; begin for i := 1 to 3 do s := s + IntToStr(i); "
         "Emit(s) end; begin F end.",
         "123"},
        {"global with a call that changes it",
         "program P; var s: string; function Side: string; begin s := 'x'; Result := 'y' end; "
         "begin s := 'a'; s := s + Side; Emit(s) end.",
         "ay"},
        {"itself", "program P; var s: string; begin s := 'ab'; s := s + s; Emit(s) end.", "abab"},
        {"a literal, read again each pass",
         "program P; var s: string; i: Integer; begin for i := 1 to 3 do begin s := 'a'; s := s + 'b'; "
         "s := s + ''; Emit(s) end end.",
         "ab|ab|ab"},
        {"a number text and a number", "program P; var s: Variant; begin s := '5'; s := s + 1; Emit(s) end.",
         "6"},
        {"through a var parameter",
         "program P; var g: string; procedure Add(var t: string); begin t := t + '!' end; begin g := 'hi'; "
         "Add(g); Add(g); Emit(g) end.",
         "hi!!"},
        {"a local a nested routine changes",
         "program P; procedure F; var s: string; function Side: string; begin s := 'x'; Result := 'y' end; "
         "begin s := 'a'; s := s + Side; Emit(s) end; begin F end.",
         "ay"},
        {"a var argument of itself",
         "program P; function Twice(var t: string): string; begin t := t + t; Result := '-' end; "
         "procedure F; var s: string; begin s := 'a'; s := s + Twice(s); Emit(s) end; begin F end.",
         "a-"},
    });
}

TEST(ScriptLanguage, CaseOfDoubleByteText) {
    // #$AA#$61 is one Chinese character whose trail byte has the code of 'a'.
    ScriptTestHost host;
    // Case conversion has to step over a double-byte character as a pair. Byte by byte, UpperCase
    // would turn the trail byte $61 into $41 and make another character. For the same reason
    // SameText and CompareText must treat #$AA#$61 and #$AA#$41 as different, although the letters
    // before them match.
    EXPECT_EQ(
        host.Run("begin Emit(UpperCase('a'#$AA#$61'b') = 'A'#$AA#$61'B'); "
                 "Emit(LowerCase('A'#$AA#$41) = 'a'#$AA#$41); Emit(SameText('a'#$AA#$61, 'A'#$AA#$41)); "
                 "Emit(SameText('ab', 'AB')); Emit(CompareText('x'#$AA#$61, 'X'#$AA#$41) <> 0) end."),
        "True|True|False|True|True");
}

} // namespace
