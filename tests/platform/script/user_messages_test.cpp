// What a user reads when a script fails: every kind of compile and run error speaks Chinese,
// keeps its code and its position, quotes the names as the script wrote them, names the unit
// and line where the error is a compile error, and holds no control characters.
#include "platform/rtl/codepage.h"
#include "platform/rtl/rtl_texts.h"
#include "script_test_host.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace script;

// The message with every “quoted” name taken out, as UTF-8.
std::string WithoutQuotedNames(const AnsiString& message) {
    return std::regex_replace(cp936::ToUtf8(message), std::regex("“[^”]*”"), "");
}

// Two ASCII words in a row (only blanks and ASCII punctuation between them) make an English
// phrase; single words such as a keyword or a class name are fine.
bool HasEnglishPhrase(const AnsiString& message) {
    return std::regex_search(WithoutQuotedNames(message), std::regex("[A-Za-z]+[ ,.:;'!?-]+[A-Za-z]+"));
}

bool HasControlCharacter(const AnsiString& message) {
    for (const char c : message)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

struct MessageCase {
    const char* Name;
    const char* Source; // UTF-8; the script itself is code page 936 like a layout's
    int Code;           // the EScriptError's code; ecNative: a native error passed through
    const char* Holds;  // UTF-8 text the message must hold: the quoted name, the unit and line
};

TEST(ScriptUserMessages, EveryKindOfErrorSpeaksChinese) {
    const MessageCase cases[] = {
        // Compile errors: framed with the unit and the line.
        {"syntax",
         "unit Report;\r\ninterface\r\nimplementation\r\nprocedure Main;\r\nbegin\r\n  x := "
         ";\r\nend;\r\nend.",
         ecExpected, "单元“Report”第 6 行有错误：缺少表达式，遇到的是“;”"},
        {"syntax at the end of the text", "begin\r\n  Emit(1);\r\n", ecExpected,
         "单元“Report”第 3 行有错误：缺少“end”，遇到的是文件结尾"},
        {"control character as the found token", "begin\r\n  Emit(1) \x7f;\r\nend.", ecExpected,
         "第 2 行有错误：缺少“;”，遇到的是“#127”"},
        {"tab inside a misplaced string", "begin\r\n  Emit(1) 'a\tb'\r\nend.", ecExpected,
         "遇到的是“'a#9b'”"},
        {"unit of its own", "uses Tools;\r\nbegin\r\nend.", ecExpected, "单元“Tools”第 2 行有错误"},
        {"redeclared name", "var 金额: Integer;\r\nvar 金额: string;", ecRedeclared,
         "第 2 行有错误：标识符重复声明：“金额”"},
        {"break outside a loop", "begin\r\n  break\r\nend.", ecBreakOutsideLoop, "第 2 行有错误："},
        {"reversed array range", "var a: array[5..1] of Integer;", ecArrayRange, "第 1 行有错误："},
        {"wrong argument count to a script routine",
         "procedure P(a: Integer); begin end;\r\nbegin\r\n  P(1, 2)\r\nend.", ecTooManyParams,
         "第 3 行有错误：参数太多"},
        // Run errors: the position places the caret, the message says what went wrong.
        {"undeclared name", "begin Emit(总价) end.", ecUnknownIdentifier, "未声明的标识符：“总价”"},
        {"undeclared qualified name", "begin Emit(System.Nowhere) end.", ecUnknownIdentifier,
         "“System.Nowhere”"},
        {"unknown member", "var i: Integer; begin i.Foo end.", ecUnknownMember, "未知的成员：“Foo”"},
        {"type mismatch", "begin with 1 do Emit(2) end.", ecIncompatibleTypes, "类型不匹配"},
        {"too many arguments", "begin Emit(Length('a', 'b')) end.", ecTooManyParams, "参数太多"},
        {"too few arguments", "begin Emit(Copy('abc', 1)) end.", ecNotEnoughParams, "参数太少"},
        {"nil object", "var o: TObject; begin o := nil; o.Foo end.", ecNilObject, "对象引用为空"},
        {"freed object", "var L: TStringList; begin L := TStringList.Create; L.Free; L.Add('x') end.",
         ecNilObject, "对象已经释放"},
        {"constant assigned", "const C = 1; begin C := 2 end.", ecNotAssignable, "不能给常量赋值"},
        {"read-only property assigned",
         "var L: TStringList; begin L := TStringList.Create; try with L do Count := 3 finally L.Free end "
         "end.",
         ecNotAssignable, "不能给只读属性赋值"},
        {"index out of range", "var a: array[1..2] of Integer; begin a[3] := 1 end.", ecIndexOutOfRange,
         "下标越界"},
        {"invalid typecast",
         "var L: TStringList; begin L := TStringList.Create; try Emit(EAbort(L).Message) "
         "finally L.Free end end.",
         ecInvalidTypecast, "类型转换无效"},
        {"stack overflow", "procedure P; begin P end; begin P end.", ecStackOverflow, "堆栈溢出"},
        {"re-raise outside a handler", "begin raise end.", ecRaised, "重新引发异常"},
        // Native errors reach the report as they are; their text is the platform's.
        {"integer range", "begin Emit(Abs($8000000000000000)) end.", ecNative, "数值超出范围"},
        {"integer division by zero", "var n: Integer; begin n := 0; Emit(1 div n) end.", ecNative,
         "除数为零"},
        {"float division by zero", "var x: Double; begin x := 0; Emit(1 / x) end.", ecNative, "除以零"},
        {"text to a number", "begin Emit(StrToFloat('abc')) end.", ecNative, "“abc”不是有效的数字"},
        {"number too large for currency", "var c: Currency; begin c := 1e300 end.", ecNative, "数值超出范围"},
        {"graphic of another class",
         "var P: TPicture; L: TStringList; begin P := TPicture.Create; L := TStringList.Create; "
         "try P.Graphic := L finally L.Free; P.Free end end.",
         ecNative, "不能把 TStringList 赋给 TGraphic"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptTestHost host;
        host.Units["Tools"] = "unit Tools;\r\n  procedure ;\r\nimplementation\r\nend.";
        const AnsiString source = cp936::FromUtf8(c.Source);
        AnsiString message;
        int code = 0, position = -1;
        try {
            host.Run(source);
            ADD_FAILURE() << "ran";
            continue;
        } catch (const EScriptError& e) {
            code = e.Code();
            message = e.Message();
            position = e.Position();
            EXPECT_EQ(host.Program.LastError().Message, message);
        } catch (const Exception& e) {
            code = ecNative;
            message = e.Message();
            position = host.Program.LastError().Position;
            EXPECT_EQ(host.Program.LastError().Code, ecNative);
        }
        EXPECT_EQ(code, c.Code);
        EXPECT_GE(position, 0);
        const std::string shown = cp936::ToUtf8(message);
        EXPECT_NE(shown.find(c.Holds), std::string::npos) << shown;
        EXPECT_FALSE(HasEnglishPhrase(message)) << shown;
        EXPECT_FALSE(HasControlCharacter(message)) << shown;
    }
}

// The host's cancel check stops a script that runs on: also a Chinese message with a position.
TEST(ScriptUserMessages, CancelSpeaksChinese) {
    ScriptTestHost host;
    host.Program.OnCheckCancel = [] { return true; };
    const EScriptError e = RunForError(host, "begin while True do ; end.");
    EXPECT_EQ(e.Code(), ecCancelled);
    EXPECT_GE(e.Position(), 0);
    EXPECT_EQ(cp936::ToUtf8(e.Message()), "用户取消了脚本的运行");
    EXPECT_FALSE(HasEnglishPhrase(e.Message()));
}

// The checks themselves: an English sentence and a raw line end are caught, a quoted name and a
// lone keyword are not.
TEST(ScriptUserMessages, TheChecksSeeEnglishAndControlCharacters) {
    EXPECT_TRUE(HasEnglishPhrase("Unknown identifier: X"));
    EXPECT_TRUE(HasEnglishPhrase(cp936::FromUtf8("缺少“end”，遇到的是 End of File")));
    EXPECT_FALSE(HasEnglishPhrase(cp936::FromUtf8("未声明的标识符：“Nowhere Else”")));
    EXPECT_FALSE(HasEnglishPhrase(cp936::FromUtf8("类型不匹配：with 语句需要对象或记录")));
    EXPECT_TRUE(HasControlCharacter("a\r\nb"));
    EXPECT_FALSE(HasControlCharacter(cp936::FromUtf8("下标越界")));
}

} // namespace
