/*
 * Scans a script without running it, to list the procedures that fit a given parameter list and to
 * find or create the place of a handler. The scanner pulls tokens with Next and can give one back
 * with PushBack; FindNext returns section words and top-level procedures in turn, while Header and
 * Body read each routine through. The first error sets ScanError, which ends the scanning loops.
 * KXPlaceHandler edits the lines with positions taken from one earlier scan, so these must be
 * shifted or given up once lines are inserted.
 */
#include "designer/script/script_scanner.h"

#include "core/base/bracket_scanner.h"
#include "platform/script/script_error.h"
#include "platform/script/script_texts.h"

#include <algorithm>

using script::EScriptError;

namespace {

// The most index ranges ResultType accepts in one array type; the 33rd raises.
constexpr int MaxArrayDimensions = 32;

// These words open a block with an "end" of its own. If one were left out, its "end" would close
// the enclosing block too early.
bool StartsBlock(int kind) {
    return kind == script::tkBegin || kind == script::tkTry || kind == script::tkCase;
}

// The ranges depend on the order of the token kinds: a kind added between two of these bounds
// becomes an operand too. Brackets are included because Expression only looks for where an
// expression stops and checks neither nesting nor order.
bool IsOperand(int kind) {
    return (kind >= script::tkIdentifier && kind <= script::tkChar) ||
           (kind >= script::tkNot && kind <= script::tkLessEqual) ||
           (kind >= script::tkLParen && kind <= script::tkDot) || kind == script::tkLBracket ||
           kind == script::tkRBracket || kind == script::tkFalse || kind == script::tkTrue;
}

// Expression gives these words back instead of consuming them, since its callers still need them:
// "end" closes a block and "else" belongs to an "if".
bool EndsExpression(int kind) {
    switch (kind) {
    case script::tkSemicolon:
    case script::tkEndKw:
    case script::tkElse:
    case script::tkDo:
    case script::tkUntil:
    case script::tkFinally:
    case script::tkExcept:
    case script::tkOf:
        return true;
    default:
        return false;
    }
}

// Puts two characters between lines and none after the last. CaretAtOffset relies on exactly this
// when it turns an offset back into a line.
AnsiString JoinLines(const std::vector<AnsiString>& lines) {
    AnsiString text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return text;
}

} // namespace

TKXScriptScanner::TKXScriptScanner(AnsiString text) : FTokenizer(std::move(text)) {
    FToken = FTokenizer.Next();
}

// After a PushBack the current token just stays current: the tokenizer does not move and
// FPreviousKind keeps its value.
void TKXScriptScanner::Next() {
    if (std::exchange(FPushedBack, false)) return;
    FPreviousKind = FToken.Kind;
    FToken = FTokenizer.Next();
}

// There is room for one token only, so a second PushBack without a Next in between raises
// ecInternal.
void TKXScriptScanner::PushBack() {
    if (FPushedBack) throw EScriptError(script::ecInternal, KXRtlText(scripttext::Internal));
    FPushedBack = true;
}

// Reports only the first error; later calls return at once, so callers can unwind without further
// messages. The position is that of the current token, so call this before reading on.
void TKXScriptScanner::Error(std::string_view expected) {
    if (ScanError) return;
    ScanError = true;
    const AnsiString message =
        script::CompileErrorMessage("Report", script::LineOfOffset(FTokenizer.Source(), FToken.Start),
                                    script::ExpectedDetail(expected, FToken.Text));
    if (OnError) OnError(message, script::ecExpected, FToken.Start);
}

// Reads before it tests, so a current token that is already of this kind does not count. On
// success the word found is consumed.
bool TKXScriptScanner::SkipTo(int kind) {
    do {
        Next();
        if (Is(script::tkEnd) && kind != script::tkEnd) {
            Error("“end”");
            return false;
        }
    } while (!Is(kind));
    return true;
}

// A class or record declaration runs to its "end"; "class;" and "class of T" have none.
void TKXScriptScanner::SkipClassOrRecord() {
    Next();
    if (Is(script::tkSemicolon) || Is(script::tkOf)) return;
    // The token may already be the closing "end", as in an empty record, so the loop has to see it
    // again.
    PushBack();
    int depth = 1;
    while (depth > 0 && !ScanError) {
        Next();
        if (Is(script::tkEnd))
            Error("“end”");
        else if (Is(script::tkEndKw))
            --depth;
        else if (Is(script::tkRecord) || Is(script::tkCase))
            depth += Is(script::tkRecord) ? 1 : 0;
    }
}

// The opening word is already consumed on entry; on success the matching "end" is consumed too.
void TKXScriptScanner::Block() {
    Statements(script::tkEndKw, "“end”");
}

// Statements up to the closing word; nested blocks open, other words are read past.
void TKXScriptScanner::Statements(int endKind, std::string_view endText) {
    while (!ScanError) {
        Next();
        if (Is(endKind)) return;
        if (Is(script::tkEnd)) return Error(endText);
        if (StartsBlock(FToken.Kind)) {
            Block();
            continue;
        }
        switch (FToken.Kind) {
        case script::tkIf:
        case script::tkWhile:
        case script::tkFor:
        case script::tkRepeat:
        case script::tkRaise:
        case script::tkIdentifier:
        case script::tkProcedure:
        case script::tkFunction:
            // Statement reads its own first token, so the word must be given back to it.
            PushBack();
            Statement();
            break;
        default:
            break;
        }
    }
}

// Opens no block itself: a "begin" reaches the default branch and is given back, so that the
// enclosing Statements enters Block. In "if a then begin ... end else b" the "if" branch thus
// finds "begin" where it looks for "else", and the real "else" is later read past by Statements.
void TKXScriptScanner::Statement() {
    Next();
    switch (FToken.Kind) {
    case script::tkIf:
        if (!SkipTo(script::tkThen)) return;
        Statement();
        if (ScanError) return;
        // Takes up the token the inner statement may have given back, such as the "else" after b
        // in "if a then b else c". It also frees the single place for the PushBack below.
        Next();
        if (Is(script::tkElse))
            Statement();
        else
            PushBack();
        return;
    case script::tkWhile:
    case script::tkFor:
        if (SkipTo(script::tkDo)) Statement();
        return;
    case script::tkRepeat:
        Statements(script::tkUntil, "“until”");
        if (!ScanError) Expression();
        return;
    case script::tkRaise:
    case script::tkIdentifier:
        Expression();
        return;
    case script::tkSemicolon:
    case script::tkEndKw:
    case script::tkBreak:
    case script::tkContinue:
    case script::tkExit:
        return;
    // A routine word among statements means that an "end" is missing before it, so it is reported
    // just like the end of the text.
    case script::tkProcedure:
    case script::tkFunction:
    case script::tkEnd:
        return Error("“end”");
    default:
        PushBack();
        return;
    }
}

void TKXScriptScanner::Expression() {
    while (!ScanError) {
        Next();
        if (IsOperand(FToken.Kind)) continue;
        // A colon followed by "=" is an assignment and the expression goes on. Otherwise the colon
        // ends a label: in "x: y := 2" the colon is consumed and y is given back to start the next
        // statement.
        if (Is(script::tkColon)) {
            Next();
            if (Is(script::tkEqual)) continue;
            PushBack();
            return;
        }
        if (EndsExpression(FToken.Kind)) {
            PushBack();
            return;
        }
        return Error(scripttext::WhatExpression);
    }
}

// Groups "[var|const] a, b: [array of] T" separated by ";" up to ")".
bool TKXScriptScanner::ParamList(std::vector<TKXParamRec>& params) {
    // The "(" is already consumed, and on success the ")" is the current token. "()" gives no
    // parameters.
    Next();
    if (Is(script::tkRParen)) return true;
    PushBack();
    while (!ScanError) {
        // A new record for each group keeps the modifiers apart: in "var a: T; b: T" only a gets
        // IsVar.
        TKXParamRec group;
        std::vector<AnsiString> names;
        Next();
        if (Is(script::tkVar))
            group.IsVar = true;
        else if (Is(script::tkConst))
            group.IsConst = true;
        else
            PushBack();
        for (Next(); !Is(script::tkColon); Next()) {
            if (Is(script::tkEnd) || Is(script::tkRParen) || Is(script::tkSemicolon)) {
                Error("“:”");
                return false;
            }
            if (Is(script::tkIdentifier)) names.push_back(FToken.Text);
        }
        Next();
        if (Is(script::tkArray)) {
            Next();
            if (!Is(script::tkOf)) {
                Error("“of”");
                return false;
            }
            group.IsArray = true;
            Next();
        }
        if (!Is(script::tkIdentifier)) {
            Error(scripttext::WhatIdentifier);
            return false;
        }
        group.TypeName = FToken.Text;
        // One entry per name, all with the group's type and modifiers: "const a, b: Integer" adds
        // two const entries.
        for (const AnsiString& name : names) {
            params.push_back(group);
            params.back().Name = name;
        }
        // Passes over anything between the type and the separator, such as a default value.
        for (Next(); !Is(script::tkSemicolon) && !Is(script::tkRParen); Next())
            if (Is(script::tkEnd)) {
                Error("“)”");
                return false;
            }
        if (Is(script::tkRParen)) return true;
    }
    return false;
}

// A type name, "array of T", or "array [lo..hi, ...] of T".
bool TKXScriptScanner::ResultType() {
    // The type is only checked and read past; nothing of it is stored.
    Next();
    if (Is(script::tkIdentifier)) return true;
    if (!Is(script::tkArray)) {
        Error(scripttext::WhatIdentifier);
        return false;
    }
    Next();
    if (Is(script::tkLBracket)) {
        int dimensions = 0;
        do {
            int64_t bounds[2] = {0, 0};
            // The first round reads the lower bound and the "..", the second the upper bound. A
            // sign is a separate token, so "-2..5" is read as minus, 2, "..", 5 and gives -2 and
            // 5.
            for (int i = 0; i < 2; ++i) {
                Next();
                const bool negative = Is(script::tkMinus);
                if (negative || Is(script::tkPlus)) Next();
                if (!Is(script::tkInteger)) {
                    Error(scripttext::WhatInteger);
                    return false;
                }
                bounds[i] = negative ? -FToken.Value.AsInt64() : FToken.Value.AsInt64();
                if (i == 0) {
                    Next();
                    if (!Is(script::tkDotDot)) {
                        Error("“..”");
                        return false;
                    }
                }
            }
            // Both limits raise EScriptError instead of going through OnError, and nothing in the
            // scanner catches it. Equal bounds pass: [3..3] is accepted, [3..2] raises.
            if (++dimensions > MaxArrayDimensions)
                throw EScriptError(script::ecArrayDimension, KXRtlText(scripttext::ArrayDimension));
            if (bounds[1] < bounds[0])
                throw EScriptError(script::ecArrayRange, KXRtlText(scripttext::ArrayRange));
            Next();
        } while (Is(script::tkComma));
        if (!Is(script::tkRBracket)) {
            Error("“]”");
            return false;
        }
        Next();
        if (!Is(script::tkOf)) {
            Error("“of”");
            return false;
        }
    } else if (!Is(script::tkOf)) {
        Error("“[”或“of”");
        return false;
    }
    Next();
    if (!Is(script::tkIdentifier)) {
        Error(scripttext::WhatIdentifier);
        return false;
    }
    return true;
}

// On success the ";" that ends the header is the current token. The first identifier counts as the
// routine's name until a dot shows it to be the class: "TA.Run" ends with ClassName TA and Name
// Run.
bool TKXScriptScanner::Header(bool isFunction, TKXScriptFound& found) {
    Next();
    if (!Is(script::tkIdentifier)) {
        Error(scripttext::WhatIdentifier);
        return false;
    }
    found.Name = FToken.Text;
    Next();
    if (Is(script::tkDot)) {
        Next();
        if (!Is(script::tkIdentifier)) {
            Error(scripttext::WhatIdentifier);
            return false;
        }
        found.ClassName = found.Name;
        found.Name = FToken.Text;
        Next();
    }
    if (Is(script::tkLParen)) {
        if (!ParamList(found.Params)) return false;
        Next();
    }
    if (isFunction) {
        if (!Is(script::tkColon)) {
            Error("“:”");
            return false;
        }
        if (!ResultType()) return false;
        Next();
    }
    if (!Is(script::tkSemicolon)) {
        Error("“;”");
        return false;
    }
    return true;
}

// What follows a header: nothing for an external routine or an interface declaration; local
// declarations, nested routines and the block otherwise.
bool TKXScriptScanner::Body(TKXScriptFound& found) {
    Next();
    if (Is(script::tkExternal)) {
        for (Next(); !Is(script::tkSemicolon) && !Is(script::tkEnd); Next()) {
        }
        // The ";" is given back because the caller of a nested routine looks for it; FindNext just
        // reads past it.
        PushBack();
        return true;
    }
    PushBack();
    if (FSection == 1) return true;
    while (!ScanError) {
        Next();
        if (Is(script::tkBegin)) {
            // Skips the five letters of "begin" and one character more. A "begin" at offset 100
            // gives 106, which at a line end falls between "\r" and "\n"; CaretAtOffset turns that
            // into the start of the next line.
            found.InsertAt = FToken.Start + 6;
            Block();
            return !ScanError;
        }
        if (Is(script::tkEnd)) {
            Error("“end”");
            return false;
        }
        if (Is(script::tkProcedure) || Is(script::tkFunction)) {
            // The nested routine fills a record of its own that is then dropped, so it is not
            // reported and cannot overwrite the outer InsertAt.
            TKXScriptFound nested;
            if (!Header(Is(script::tkFunction), nested) || !Body(nested)) return false;
            Next();
            if (!Is(script::tkSemicolon)) PushBack();
        } else if (Is(script::tkClass) || Is(script::tkRecord)) {
            SkipClassOrRecord();
        }
    }
    return false;
}

// FSection carries over from call to call, so one scanner must be used for the whole walk. At the
// end of the text, at an "end" outside any routine, or after an error the result is a default one,
// on which the callers' loops stop.
TKXScriptFound TKXScriptScanner::FindNext() {
    TKXScriptFound found;
    while (!ScanError) {
        Next();
        switch (FToken.Kind) {
        case script::tkEnd:
        case script::tkEndKw:
            return {};
        case script::tkInterface:
        case script::tkImplementation:
            FSection = Is(script::tkInterface) ? 1 : 2;
            found.What = TKXScriptFound::SectionWord;
            found.Section = FSection;
            found.Start = FToken.Start;
            // LineOfOffset counts from 1, whereas Line serves as an index into the script's lines.
            found.Line = script::LineOfOffset(FTokenizer.Source(), FToken.Start) - 1;
            return found;
        case script::tkClass:
        case script::tkRecord:
            SkipClassOrRecord();
            break;
        case script::tkProcedure:
        case script::tkFunction: {
            const bool isFunction = Is(script::tkFunction);
            found = {};
            found.Section = FSection;
            found.Start = FToken.Start;
            found.Line = script::LineOfOffset(FTokenizer.Source(), FToken.Start) - 1;
            if (!Header(isFunction, found) || !Body(found)) return {};
            // Only a routine whose "begin" was read has an InsertAt. Its "end" is consumed by then
            // and must be followed by ";", or the scan stops.
            if (found.InsertAt >= 0) {
                Next();
                if (!Is(script::tkSemicolon)) return {};
            }
            // A function is read through, so that its body is not mistaken for top-level code, but
            // it is not returned.
            if (isFunction) break;
            found.What = TKXScriptFound::Procedure;
            return found;
        }
        default:
            break;
        }
    }
    return {};
}

// Compares position by position; parameter names do not matter and type names match ignoring case.
// With a count of 0, params is not read.
bool KXParamsMatch(const std::vector<TKXParamRec>& found, const TKXParamRec* params, int count) {
    if (int(found.size()) != count) return false;
    for (int i = 0; i < count; ++i) {
        const TKXParamRec &a = found[size_t(i)], &b = params[i];
        if (a.IsVar != b.IsVar || a.IsConst != b.IsConst || a.IsArray != b.IsArray ||
            !KXSameText(a.TypeName, b.TypeName))
            return false;
    }
    return true;
}

// Lists only procedures declared in the interface section and outside a class, so a script without
// "interface" gives none. After a scan error the names found so far are still returned.
std::vector<AnsiString> KXScriptProcedures(const AnsiString& text, const TKXParamRec* params, int count,
                                           const std::function<void(const AnsiString&, int, int)>& onError) {
    TKXScriptScanner scanner(text);
    scanner.OnError = onError;
    std::vector<AnsiString> names;
    for (TKXScriptFound found = scanner.FindNext(); found.What != TKXScriptFound::End;
         found = scanner.FindNext()) {
        if (found.What == TKXScriptFound::SectionWord && found.Section == 2) break;
        if (found.What == TKXScriptFound::Procedure && found.Section == 1 && found.ClassName.empty() &&
            KXParamsMatch(found.Params, params, count))
            names.push_back(found.Name);
    }
    return names;
}

// With no parameters the result is "procedure Name();", a form that ParamList reads back as an
// empty list.
AnsiString KXHandlerDeclaration(const AnsiString& name, const TKXParamRec* params, int count) {
    AnsiString line = "procedure " + name + "(";
    for (int i = 0; i < count; ++i) {
        const TKXParamRec& param = params[i];
        if (i) line += "; ";
        if (param.IsVar) line += "var ";
        if (param.IsConst) line += "const ";
        line += param.Name + ": ";
        if (param.IsArray) line += "array of ";
        line += param.TypeName;
    }
    return line + ");";
}

namespace {

// What a scan of the whole script says about the handler.
struct HandlerScan {
    bool Declared = false;
    int HandlerAt = -1; // insertion offset of the existing body
    int MainLine = -1;
    int ImplementationLine = -1;
};

// Interface matches set Declared; only the implementation section can supply HandlerAt and
// MainLine. Methods of classes are passed over even if their name fits.
HandlerScan ScanForHandler(const AnsiString& text, const AnsiString& name, const TKXParamRec* params,
                           int count, const std::function<void(const AnsiString&, int, int)>& onError) {
    TKXScriptScanner scanner(text);
    scanner.OnError = onError;
    HandlerScan scan;
    for (TKXScriptFound found = scanner.FindNext(); found.What != TKXScriptFound::End;
         found = scanner.FindNext()) {
        if (found.What == TKXScriptFound::SectionWord) {
            if (found.Section == 2) scan.ImplementationLine = found.Line;
            continue;
        }
        if (!found.ClassName.empty()) continue;
        const bool matches = KXSameText(found.Name, name) && KXParamsMatch(found.Params, params, count);
        if (found.Section == 1 && matches) scan.Declared = true;
        if (found.Section != 2) continue;
        if (matches) {
            scan.HandlerAt = found.InsertAt;
            break;
        }
        if (found.Params.empty() && KXSameText(found.Name, "Main")) scan.MainLine = found.Line;
    }
    return scan;
}

// Leaves the caret alone when the offset lies past the last line. The offset must come from a scan
// of these same lines, before anything was inserted.
void CaretAtOffset(TKXHandlerPlace& place, int offset) {
    int start = 0;
    for (size_t i = 0; i < place.Lines.size(); ++i) {
        const int end = start + int(place.Lines[i].size());
        if (offset <= end) {
            place.CaretLine = int(i);
            place.CaretColumn =
                std::max(0, offset - start); // an offset inside a line break starts the next line
            return;
        }
        start = end + 2;
    }
}

} // namespace

// A script without "implementation" gets "interface" and "implementation" after its first
// line; a handler goes in front of "procedure Main" of the implementation, or just after the
// word "implementation" when there is no Main.
TKXHandlerPlace KXPlaceHandler(const std::vector<AnsiString>& lines, const AnsiString& name,
                               const TKXParamRec* params, int count,
                               const std::function<void(const AnsiString&, int, int)>& onError) {
    TKXHandlerPlace place{lines};
    const HandlerScan scan = ScanForHandler(JoinLines(lines), name, params, count, onError);
    int implementationLine = scan.ImplementationLine, mainLine = scan.MainLine;
    auto insert = [&](int at, const AnsiString& text) {
        at = std::clamp(at, 0, int(place.Lines.size()));
        place.Lines.insert(place.Lines.begin() + at, text);
        place.Changed = true;
    };
    if (implementationLine < 0) {
        int line = 1;
        for (const char* text : {"", "interface", "", "implementation"})
            insert(line++, text);
        // The four lines were inserted at indexes 1 to 4, so "implementation" stands at 4.
        implementationLine = 4;
        mainLine = -1;
    }
    const AnsiString declaration = KXHandlerDeclaration(name, params, count);
    if (!scan.Declared) {
        // Inserting at the index of "implementation" puts the declaration just above that word, as
        // the last line of the interface section.
        insert(implementationLine, declaration);
        place.CaretLine = implementationLine;
        place.CaretColumn = int(declaration.size());
        // The new line pushes down everything from "implementation" on. With "implementation" at
        // 10 and Main at 20, they move to 11 and 21.
        if (mainLine >= implementationLine) ++mainLine;
        ++implementationLine;
    }
    if (scan.HandlerAt >= 0) {
        // The scanned offset is valid only while no line has been added. If the declaration was
        // just inserted, the caret stays at its end instead.
        if (scan.Declared) CaretAtOffset(place, scan.HandlerAt);
        return place;
    }
    const int at = mainLine >= 0 ? mainLine : implementationLine + 1;
    int line = at;
    for (const AnsiString& text :
         {AnsiString(), declaration, AnsiString("begin"), AnsiString(), AnsiString("end;")})
        insert(line++, text);
    // The third line after the blank one at the top is the empty line between "begin" and "end;".
    // With Main at 21 the new lines take 21 to 25, the caret goes to 24 and Main moves to 26.
    place.CaretLine = at + 3;
    place.CaretColumn = 0;
    return place;
}
