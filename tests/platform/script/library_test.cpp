// The library units scripts reach without a uses clause.
#include "script_test_host.h"

#include <gtest/gtest.h>

namespace {

// Runs every fragment through the full script engine and compares what it emits, with values
// separated by "|".
TEST(ScriptLibrary, Routines) {
    struct Case {
        const char* Name;
        const char* Source;
        const char* Log;
    };
    // Expected values worth knowing before a change: Round takes halves to the even number (2.5
    // gives 2, 3.5 gives 4), while Format turns 2.25 into 2.3. Random(1) can only be 0. Integer
    // variables start at 0, so 1 + 10 - 2 gives 9. DayOfWeek counts from Sunday as 1, making that
    // Thursday 5. In the list case 'c' is inserted in front, which moves 'b' to index 1.
    const Case cases[] = {
        {"rounding",
         "Emit(Round(2.5)); Emit(Round(3.5)); Emit(Trunc(-2.7)); Emit(Int(2.75)); Emit(Frac(2.75))",
         "2|4|-2|2|0.75"},
        {"numbers", "Emit(Abs(-3)); Emit(Abs(-1.5)); Emit(Odd(3)); Emit(Sqrt(16)); Emit(Random(1))",
         "3|1.5|True|4|0"},
        {"inc and dec", "program P; var i: Integer; begin Inc(i); Inc(i, 10); Dec(i, 2); Emit(i) end.", "9"},
        {"characters", "Emit(Chr(65)); Emit(Ord('a')); Emit(Ord(True)); Emit(UpCase('q'))", "A|97|1|Q"},
        {"conversions",
         "Emit(IntToStr(7) + FloatToStr(1.5)); Emit(StrToIntDef('x', -1)); Emit(StrToFloat('2.5') * 2)",
         "71.5|-1|5"},
        {"formatting",
         "Emit(Format('%d-%s-%.1f', [5, 'x', 2.25])); Emit(FormatFloat('0.00', 3.14159)); "
         "Emit(Format('none', []))",
         "5-x-2.3|3.14|none"},
        {"text",
         "Emit(Trim('  a  ') + '|'); Emit(UpperCase('abc')); Emit(QuotedStr('it''s')); "
         "Emit(SameText('ABC', 'abc')); Emit(CompareText('a', 'B') < 0)",
         "a||ABC|'it''s'|True|True"},
        {"dates",
         "program P; var y, m, d: Integer; begin DecodeDate(EncodeDate(2024, 2, 29), y, m, d); "
         "Emit(y); Emit(m); Emit(d); Emit(DayOfWeek(EncodeDate(2024, 2, 29))); "
         "Emit(FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 2, 29))) end.",
         "2024|2|29|5|2024-02-29"},
        {"string lists",
         "program P; var L: TStringList; begin L := TStringList.Create; try L.Add('b'); L.Add('a=1'); "
         "L.Insert(0, 'c'); Emit(L.Count); Emit(L.IndexOf('b')); Emit(L.Values['a']); "
         "L.Strings[0] := 'z'; Emit(L[0]); Emit(L.CommaText); L.Delete(0); L.Text := 'x' + #13#10 + 'y'; "
         "Emit(L.Count) finally L.Free end end.",
         "3|1|1|z|z,b,a=1|2"},
        {"exception classes",
         "try raise EConvertError.CreateFmt('bad %d', [7]) except on E: Exception do "
         "begin E.Message := E.Message + '!'; Emit(E.ClassName + ' ' + E.Message) end end",
         "EConvertError bad 7!"},
        {"abort is silent only to the host", "try Abort except on E: EAbort do Emit('aborted') end",
         "aborted"},
        {"records",
         "program P; var p: TPoint; begin p := Point(3, 4); Emit(p.X * p.Y); Emit(Rect(1, 2, 3, 4).Bottom) "
         "end.",
         "12|4"},
        {"constants",
         "Emit(fsItalic); Emit(ssCtrl); Emit(mbRight); Emit(clBtnFace); Emit(clNone); Emit(MB_YESNO); "
         "Emit(IDYES); Emit(loPartialKey)",
         "1|2|1|-16777201|536870911|4|6|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new host for each case keeps variables and log from leaking into the next one.
        ScriptTestHost host;
        const std::string_view text(c.Source);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. Fragments that declare variables bring their own program heading; the rest are
        // bare statements and get begin and end around them.
        const AnsiString source =
            text.rfind("program", 0) == 0 ? AnsiString(text) : "begin " + AnsiString(text) + " end.";
        ExpectLog(host, source, c.Log);
    }
}

} // namespace
