/*
 * Checks the script scanner on short Pascal texts, without a designer or an editor.
 * KXScriptProcedures takes a whole text and gives the names of the interface procedures that fit a
 * parameter list; KXPlaceHandler takes lines and gives back lines, a caret place and whether
 * anything was changed. Syntax errors reach a callback, which the tests use to count or record
 * them, while a bad array range arrives as an exception. Split and Join convert between the two
 * forms, so the result of one call can be fed to the next.
 */
#include "designer/script/script_scanner.h"
#include "platform/rtl/codepage.h"
#include "platform/script/script_error.h"

#include <gtest/gtest.h>

namespace {

// Cuts at line feeds and adds the rest as the last line, so a text with n line feeds gives n + 1
// lines, the last one empty if the text ends in a line feed.
std::vector<AnsiString> Split(const AnsiString& text) {
    std::vector<AnsiString> lines;
    size_t from = 0;
    for (size_t at = text.find('\n'); at != AnsiString::npos; at = text.find('\n', from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    lines.push_back(text.substr(from));
    return lines;
}

// Puts the separator between lines and not after the last, so joining with a line feed undoes
// Split. The default is CR LF.
AnsiString Join(const std::vector<AnsiString>& lines, const char* separator = "\r\n") {
    AnsiString text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? separator : "") + lines[i];
    return text;
}

AnsiString Names(const std::vector<AnsiString>& names) {
    return Join(names, ",");
}

// The type is in lower case while the scripts write TObject or TOBJECT, so the tests also show
// that types are compared without regard to case.
const TKXParamRec SenderParam[] = {{false, false, false, "Sender", "tobject"}};

AnsiString DefaultScript() {
    return "unit Report;\n\ninterface\n\nimplementation\n\nprocedure Main;\nbegin\n\nend;\n\nend.";
}

} // namespace

// Only procedures declared in the interface whose signature matches are offered; comments,
// strings, nested routines, functions and script classes do not disturb the scan.
TEST(ScriptScanner, ListsMatchingInterfaceProcedures) {
    struct Case {
        const char* Name;
        const char* Script;
        const char* Expected;
    };
    // Most cases put a procedure that must be listed next to something that must not be. In the
    // count and type case, A has one parameter too many and B another type; C fits, although its
    // parameter is called Other, because parameter names do not count.
    const Case cases[] = {
        {"plain", "unit Report; interface procedure Memo1OnBeforePrint(Sender: TObject); implementation end.",
         "Memo1OnBeforePrint"},
        {"comments hide headers",
         "unit Report; interface { procedure Hidden(Sender: TObject); } // procedure Gone(Sender: TObject);\n"
         "(* procedure Neither(Sender: TObject); *) procedure Shown(Sender: TObject); implementation end.",
         "Shown"},
        {"strings are no headers",
         "unit Report; interface procedure A(Sender: TObject); implementation\n"
         "procedure A(Sender: TObject); begin ShowMessage('procedure B(Sender: TObject);'); end; end.",
         "A"},
        {"var parameter does not match",
         "unit Report; interface procedure A(var Sender: TObject); procedure B(Sender: TObject); "
         "implementation end.",
         "B"},
        {"count and type must match",
         "unit Report; interface procedure A(Sender: TObject; X: Integer); procedure B(S: TComponent);\n"
         "procedure C(Other: TOBJECT); implementation end.",
         "C"},
        {"functions are passed over",
         "unit Report; interface function F(Sender: TObject): Boolean; procedure P(Sender: TObject);\n"
         "implementation end.",
         "P"},
        {"implementation procedures are not offered",
         "unit Report; interface implementation procedure A(Sender: TObject); begin end; end.", ""},
        {"script class declarations and methods",
         "unit Report; interface type TFoo = class(TObject) private X: Integer; public procedure Bar(Sender: "
         "TObject); end;\nprocedure After(Sender: TObject); implementation\n"
         "procedure TFoo.Bar(Sender: TObject); begin end; end.",
         "After"},
        {"records in type sections",
         "unit Report; interface type TPoint2 = record X, Y: Integer; end; procedure After(Sender: "
         "TObject);\n"
         "implementation end.",
         "After"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int errors = 0;
        EXPECT_EQ(Names(KXScriptProcedures(c.Script, SenderParam, 1, [&](auto&, int, int) { ++errors; })),
                  c.Expected);
        // The right names are not enough: the constructs passed over must also be read without an
        // error.
        EXPECT_EQ(errors, 0);
    }
}

// Bodies are read statement by statement, so routines after nested routines, blocks, loops and
// try sections are still found by AddScriptProcedure's scan.
TEST(ScriptScanner, ReadsBodiesWithNestedRoutinesAndBlocks) {
    // Later is both declared and defined here. Its body comes after Outer, so the scan must pair
    // every "end" in Outer and Inner correctly to reach it.
    const AnsiString script = "unit Report; interface procedure Later(Sender: TObject); implementation\n"
                              "procedure Outer(Sender: TObject);\n"
                              "  var I: Integer;\n"
                              "  procedure Inner;\n"
                              "  begin if I > 0 then begin I := I - 1; end else I := 2; end;\n"
                              "begin\n"
                              "  for I := 1 to 3 do begin Inner; end;\n"
                              "  repeat I := I + 1; until I > 10;\n"
                              "  try case I of 1: I := 2; end; finally I := 0; end;\n"
                              "  while I < 3 do I := I + 1;\n"
                              "end;\n"
                              "procedure Later(Sender: TObject);\nbegin\n\nend;\n"
                              "procedure Main;\nbegin\nend;\nend.";
    int errors = 0;
    const TKXHandlerPlace place =
        KXPlaceHandler(Split(script), "Later", SenderParam, 1, [&](auto&, int, int) { ++errors; });
    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(place.Changed);
    EXPECT_EQ(place.CaretLine, 13); // the line after the "begin" of Later's body
    EXPECT_EQ(place.CaretColumn, 0);
}

// The whole script is scanned when a handler is placed, so errors in bodies are met too.
TEST(ScriptScanner, ReportsTheFirstSyntaxErrorOnce) {
    struct Case {
        const char* Script;
        const char* Message;
        int Position;
    };
    // Positions are offsets from 0: "12" begins at 33 in the second script. In the first, 70
    // characters with four line ends give 74, because a line end counts as two characters; the
    // message's line number, by contrast, starts at 1.
    const Case cases[] = {
        {"unit Report; interface implementation\nprocedure Main;\nbegin\n  I := 1;\n",
         "单元“Report”第 5 行有错误：缺少“end”，遇到的是文件结尾", 74},
        {"unit Report; interface procedure 12; implementation end.",
         "单元“Report”第 1 行有错误：缺少标识符，遇到的是“12”", 33},
        {"unit Report; interface procedure A(X: Integer) implementation end.",
         "单元“Report”第 1 行有错误：缺少“;”，遇到的是“implementation”", 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        std::vector<AnsiString> messages;
        int position = -1, code = 0;
        KXPlaceHandler(Split(c.Script), "Handler", SenderParam, 1,
                       [&](const AnsiString& message, int errorCode, int at) {
                           messages.push_back(message);
                           code = errorCode;
                           position = at;
                       });
        // Reading past the first error could bring up more, but the callback must be called just
        // once.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], KX_ANSI(c.Message));
        EXPECT_EQ(code, 103);
        EXPECT_EQ(position, c.Position);
    }
}

TEST(ScriptScanner, BadArrayResultTypesRaiseTheInterpretersErrors) {
    try {
        KXScriptProcedures("unit Report; interface function F: array[3..1] of Integer; implementation end.",
                           nullptr, 0);
        // Reached when no exception comes, which would otherwise let the test pass unnoticed.
        FAIL() << "no error";
    } catch (const script::EScriptError& error) {
        EXPECT_EQ(error.Code(), 175);
    }
}

TEST(ScriptScanner, AddsHandlerToTheDefaultScriptOnce) {
    const TKXParamRec params[] = {{false, false, false, "Sender", "TObject"}};
    const TKXHandlerPlace first = KXPlaceHandler(Split(DefaultScript()), "Memo1OnBeforePrint", params, 1);
    EXPECT_EQ(Join(first.Lines, "\n"),
              "unit Report;\n\ninterface\n\nprocedure Memo1OnBeforePrint(Sender: TObject);\n"
              "implementation\n\n\nprocedure Memo1OnBeforePrint(Sender: TObject);\nbegin\n\n"
              "end;\nprocedure Main;\nbegin\n\nend;\n\nend.");
    EXPECT_EQ(first.CaretLine, 10);
    EXPECT_EQ(first.CaretColumn, 0);

    // Feeds the result back with the name in capitals. The handler is found whatever the case, so
    // no second copy is added and the caret goes to the existing body.
    const TKXHandlerPlace second = KXPlaceHandler(first.Lines, "MEMO1ONBEFOREPRINT", params, 1);
    EXPECT_FALSE(second.Changed);
    EXPECT_EQ(second.CaretLine, 10); // the line after "begin" of the existing body
    EXPECT_EQ(second.CaretColumn, 0);
}

// Handlers of events with var, const and open-array parameters are found again once created.
TEST(ScriptScanner, CreatedHandlersAreFoundAgain) {
    // The three flags stand for var, const and open array, in that order, as the declaration
    // expected below shows.
    const TKXParamRec params[] = {{true, false, false, "Count", "Integer"},
                                  {false, true, false, "Name", "String"},
                                  {false, false, true, "Values", "Variant"}};
    const TKXHandlerPlace created = KXPlaceHandler(Split(DefaultScript()), "Band1OnPrint", params, 3);
    EXPECT_EQ(created.Lines[4],
              "procedure Band1OnPrint(var Count: Integer; const Name: String; Values: array of "
              "Variant);");
    // The declaration just written must be read back as the same signature; otherwise a second
    // request would add the handler again.
    EXPECT_EQ(Names(KXScriptProcedures(Join(created.Lines), params, 3)), "Band1OnPrint");
    EXPECT_FALSE(KXPlaceHandler(created.Lines, "Band1OnPrint", params, 3).Changed);
}

TEST(ScriptScanner, ScriptWithoutImplementationGetsBothSections) {
    // With neither section present, both are put in before the final "end.". An empty parameter
    // list is written as "()".
    const TKXHandlerPlace place = KXPlaceHandler(Split("unit Report;\nend."), "Page1OnActivate", nullptr, 0);
    EXPECT_EQ(Join(place.Lines, "\n"),
              "unit Report;\n\ninterface\n\nprocedure Page1OnActivate();\nimplementation\n\n"
              "procedure Page1OnActivate();\nbegin\n\nend;\nend.");
    EXPECT_EQ(place.CaretLine, 9);
}
