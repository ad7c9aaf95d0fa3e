/*
 * Turns the text of one script unit, program or bare declaration list into a syntax tree by
 * recursive descent with a single token of lookahead. ParseUnit loads the first token, and the
 * parsing methods then work on FToken, consuming tokens through Advance, Accept and Expect. They
 * append results to the tree behind FUnit, which is set just for the duration of a parse. Integer
 * constants and enumeration ranges are remembered on the way, because array bounds are computed
 * while parsing and so must be declared before use. The first error throws EScriptError; there is
 * no recovery.
 */
#include "platform/script/parser.h"

#include "platform/script/script_error.h"
#include "platform/script/script_texts.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace script {

namespace {

// Both limits are inclusive and held in 64 bits, so that the unsigned 32-bit and the Int64 rows
// fit the same struct.
struct OrdinalRange {
    const char* Name;
    int64_t Low;
    int64_t High;
};

// Consulted when an array index is given by type name. Cardinal, LongWord and Int64 have upper
// limits above INT32_MAX, so ParseIndexRange refuses them as an index even though they are listed
// here.
constexpr OrdinalRange kOrdinalRanges[] = {
    {"Integer", INT32_MIN, INT32_MAX},
    {"LongInt", INT32_MIN, INT32_MAX},
    {"Cardinal", 0, UINT32_MAX},
    {"LongWord", 0, UINT32_MAX},
    {"SmallInt", -32768, 32767},
    {"ShortInt", -128, 127},
    {"Byte", 0, 255},
    {"Word", 0, 65535},
    {"Int64", INT64_MIN, INT64_MAX},
    {"Char", 0, 255},
    {"Boolean", 0, 1},
};

constexpr int kMaxNesting = 512; // deeper source nesting would exhaust the native stack
// Checked before a further range is parsed: 32 dimensions are accepted and the 33rd raises
// ecArrayDimension.
constexpr int kMaxDimensions = 32;

// Gives the wording for a token kind in "expected ..." messages. ParseStatementList passes the
// first of its terminators, which is why tkFinally names both "finally" and "except": ParseTry
// lists tkFinally first, and either word may end that block.
const char* KindText(int kind) {
    switch (kind) {
    case tkEndKw:
        return "“end”";
    case tkUntil:
        return "“until”";
    case tkFinally:
        return "“finally”或“except”";
    case tkExcept:
        return "“except”";
    case tkSemicolon:
        return "“;”";
    case tkColon:
        return "“:”";
    case tkEqual:
        return "“=”";
    case tkRParen:
        return "“)”";
    case tkRBracket:
        return "“]”";
    case tkThen:
        return "“then”";
    case tkDo:
        return "“do”";
    case tkOf:
        return "“of”";
    case tkTo:
        return "“to”";
    case tkBegin:
        return "“begin”";
    case tkDot:
        return "“.”";
    case tkDotDot:
        return "“..”";
    case tkLBracket:
        return "“[”";
    default:
        return scripttext::WhatStatement;
    }
}

// These words reach the parser as plain identifiers, so they act as directives just where
// ParseDirectives looks for them, after the semicolon of a routine header. "external" has its own
// token and is handled separately there.
bool IsDirective(std::string_view word) {
    for (const char* d : {"forward", "overload", "override", "virtual", "stdcall", "register", "cdecl",
                          "reintroduce", "abstract", "dynamic"})
        if (SameText(word, d)) return true;
    return false;
}

} // namespace

// Looks the name up without regard to case. When it returns false, low and high keep whatever the
// caller put in them.
bool OrdinalTypeRange(std::string_view name, int64_t& low, int64_t& high) {
    for (const OrdinalRange& range : kOrdinalRanges)
        if (SameText(range.Name, name)) {
            low = range.Low;
            high = range.High;
            return true;
        }
    return false;
}

Parser::Parser(AnsiString source, AnsiString unitName)
    : FTokenizer(std::move(source)), FUnitName(std::move(unitName)) {}

// The order matters: FUnit must be set before any parsing method runs, and the first Advance loads
// the token that Is(tkUnit) tests. The check for missing bodies has to wait for the whole source,
// since a body may come long after its declaration, and it still reads FUnit, so the pointer is
// cleared after it.
std::unique_ptr<UnitAst> Parser::ParseUnit() {
    auto unit = std::make_unique<UnitAst>();
    FUnit = unit.get();
    Advance();
    if (Is(tkUnit))
        ParseUnitBody();
    else
        ParseProgramOrBlock();
    CheckRoutineBodies();
    FUnit = nullptr;
    return unit;
}

// --- tokens ----------------------------------------------------------------------------------

void Parser::Advance() {
    FToken = FTokenizer.Next();
}

// Recognises words the tokenizer delivers as identifiers, such as "constructor", "xor" or
// "initialization". A word with its own token kind will not match here and needs Is with that kind
// instead.
bool Parser::IsWord(std::string_view word) const {
    return Is(tkIdentifier) && SameText(FToken.Text, word);
}

// For optional tokens: consumes the token on a match, otherwise leaves the position untouched so
// that the caller can try something else. Expect is the counterpart for required tokens and throws
// on a mismatch.
bool Parser::Accept(int kind) {
    if (!Is(kind)) return false;
    Advance();
    return true;
}

void Parser::Expect(int kind, std::string_view what) {
    if (!Is(kind)) Fail(what);
    Advance();
}

// The text is copied before Advance, because Advance overwrites FToken with the next token.
AnsiString Parser::ExpectIdentifier() {
    if (!Is(tkIdentifier)) Fail(scripttext::WhatIdentifier);
    AnsiString name = FToken.Text;
    Advance();
    return name;
}

// Reports the current token as unexpected, but prefers a more precise message when the tokenizer
// itself gave up on it. An unknown token starting with a quote is an unterminated string, and one
// with "$" and further characters is a number that is too large; a lone "$" gets the ordinary
// "expected" text. FailAt throws, so at most one of the three calls runs.
void Parser::Fail(std::string_view expected) const {
    if (FToken.Kind == tkUnknown && !FToken.Text.empty() && FToken.Text[0] == '\'')
        FailAt(ecExpected, KXRtlText(scripttext::UnterminatedString), FToken.Start);
    if (FToken.Kind == tkUnknown && FToken.Text.size() > 1 && FToken.Text[0] == '$')
        FailAt(ecExpected, KXRtlText(scripttext::IntegerTooLarge), FToken.Start);
    FailAt(ecExpected, ExpectedDetail(expected, FToken.Text), FToken.Start);
}

// Tokens and tree nodes carry just a source offset; the line number is worked out here, when an
// error is actually raised. Control does not return to the caller, and several callers rely on
// that by having no return after the call.
void Parser::FailAt(int code, std::string_view detail, int pos) const {
    const int line = LineOfOffset(FTokenizer.Source(), pos);
    throw EScriptError(code, CompileErrorMessage(FUnitName, line, detail), pos, FUnitName);
}

// --- unit structure --------------------------------------------------------------------------

void Parser::ParseUnitBody() {
    Advance();
    FUnit->Name = ExpectIdentifier();
    Expect(tkSemicolon, "“;”");
    // Both parts are optional. Interface and implementation declarations go into the same Vars and
    // Consts lists, and only routines record which part they came from.
    if (Accept(tkInterface)) {
        ParseUses();
        ParseDeclarations(true, FUnit->Vars, FUnit->Consts);
    }
    Accept(tkImplementation);
    ParseUses();
    ParseDeclarations(false, FUnit->Vars, FUnit->Consts);
    // The start-up code may open with "initialization" or with "begin", and both forms run up to
    // the final "end". "finalization" also stops the first statement list, because
    // ParseStatementList treats that word as an end wherever it meets it.
    if (IsWord("initialization") || Is(tkBegin)) {
        const int pos = FToken.Start;
        Advance();
        FUnit->Init = MakeStmt(StmtKind::Compound, pos);
        ParseStatementList(FUnit->Init->Body, {tkEndKw});
        if (IsWord("finalization")) {
            FUnit->Final = MakeStmt(StmtKind::Compound, FToken.Start);
            Advance();
            ParseStatementList(FUnit->Final->Body, {tkEndKw});
        }
    }
    Expect(tkEndKw, "“end”");
    Expect(tkDot, "“.”");
}

// A program, or a bare list of declarations with an optional main block.
void Parser::ParseProgramOrBlock() {
    if (Accept(tkProgram)) {
        FUnit->Name = ExpectIdentifier();
        Expect(tkSemicolon, "“;”");
    }
    ParseUses();
    ParseDeclarations(false, FUnit->Vars, FUnit->Consts);
    // Without a main block Init is left unset, which is how a bare list of declarations is
    // accepted.
    if (Is(tkBegin)) {
        FUnit->Init = ParseCompound();
        Accept(tkDot);
    }
    // tkEnd is the end of the source, not the word "end", which is tkEndKw. Anything left over
    // here is an error, whereas ParseUnitBody does not check what follows "end.".
    if (!Is(tkEnd)) Fail("“begin”");
}

void Parser::ParseUses() {
    if (!Accept(tkUses)) return;
    do {
        FUnit->Uses.push_back(ExpectIdentifier());
        if (Is(tkIn)) { // "Name in 'file.pas'": the file part is ignored
            Advance();
            Advance();
        }
    } while (Accept(tkComma));
    Expect(tkSemicolon, "“;”");
}

// Accepts sections in any order and any number, and returns at the first token that opens none of
// them. It does not judge that token; the caller does so with its next Expect or Fail.
void Parser::ParseDeclarations(bool interfacePart, std::vector<VarDecl>& vars, std::vector<VarDecl>& consts) {
    for (;;) {
        if (Is(tkVar)) {
            Advance();
            ParseVarSection(vars);
        } else if (Is(tkConst)) {
            Advance();
            ParseConstSection(consts);
        } else if (Is(tkType)) {
            Advance();
            ParseTypeSection();
        } else if (Is(tkProcedure) || Is(tkFunction) || IsWord("constructor") || IsWord("destructor")) {
            ParseRoutine(interfacePart);
        } else {
            return;
        }
    }
}

void Parser::ParseVarSection(std::vector<VarDecl>& vars) {
    // The section words excluded here arrive as identifiers. Without the test, "initialization"
    // after a var section would be read as the name of another variable. The const and type
    // sections need the same guard.
    while (Is(tkIdentifier) && !IsWord("initialization") && !IsWord("finalization") &&
           !IsWord("constructor") && !IsWord("destructor")) {
        std::vector<std::pair<AnsiString, int>> names;
        do {
            names.emplace_back(FToken.Text, FToken.Start);
            ExpectIdentifier();
        } while (Accept(tkComma));
        Expect(tkColon, "“:”");
        TypeNodePtr type = ParseType();
        ExprPtr init;
        if (Accept(tkEqual)) init = ParseInitializer(type);
        Expect(tkSemicolon, "“;”");
        // The names of one group share a single type node, so a later change to that node would
        // affect all of them.
        for (auto& [name, pos] : names) {
            VarDecl decl{name, type, nullptr, pos};
            vars.push_back(std::move(decl));
        }
        if (init) // "var a: Integer = 5" initialises a single variable
            vars.back().Init = std::move(init);
    }
}

void Parser::ParseConstSection(std::vector<VarDecl>& consts) {
    while (Is(tkIdentifier) && !IsWord("initialization") && !IsWord("finalization") &&
           !IsWord("constructor") && !IsWord("destructor")) {
        VarDecl decl;
        decl.Pos = FToken.Start;
        decl.Name = ExpectIdentifier();
        if (Accept(tkColon)) decl.Type = ParseType();
        Expect(tkEqual, "“=”");
        decl.Init = ParseInitializer(decl.Type);
        Expect(tkSemicolon, "“;”");
        // Must come before the move below, which empties decl. With "N = 4; M = N * 2 + 1;" N is
        // remembered as 4 and M folds to 9, so a later "array[0..M]" gets the bounds 0 and 9.
        RememberIntConst(decl);
        consts.push_back(std::move(decl));
    }
}

void Parser::ParseTypeSection() {
    while (Is(tkIdentifier) && !IsWord("initialization") && !IsWord("finalization") &&
           !IsWord("constructor") && !IsWord("destructor")) {
        const AnsiString name = ExpectIdentifier();
        Expect(tkEqual, "“=”");
        // Classes and enumerations add themselves to the unit, since they fill more than the Types
        // list; other types are stored here under their name. In each case the closing semicolon
        // is left for the Expect below.
        if (Is(tkClass)) {
            ParseClassType(name);
        } else if (Is(tkLParen)) {
            ParseEnumeration(name);
        } else {
            FUnit->Types.emplace_back(name, ParseType(name));
        }
        Expect(tkSemicolon, "“;”");
    }
}

// "class(TParent) fields and method headers end". Visibility words are accepted and ignored,
// and properties are passed over; "class of T" and the forward "TFoo = class;" declare
// nothing.
void Parser::ParseClassType(const AnsiString& name) {
    ClassDecl decl;
    decl.Name = name;
    decl.Pos = FToken.Start;
    Advance();
    if (Accept(tkOf)) {
        ExpectIdentifier();
        return;
    }
    if (Accept(tkLParen)) {
        decl.ParentName = ExpectIdentifier();
        while (Accept(tkComma)) // interfaces
            ExpectIdentifier();
        Expect(tkRParen, "“)”");
    }
    // The forward form returns before anything is stored, so the full declaration that follows
    // does not meet an entry of the same name. The semicolon stays unread, because
    // ParseTypeSection expects it.
    if (Is(tkSemicolon)) return;
    while (!Is(tkEndKw)) {
        if (Is(tkPublic) || Is(tkPrivate) || Is(tkProtected) || Is(tkPublished)) {
            Advance();
        } else if (Is(tkProcedure) || Is(tkFunction) || IsWord("constructor") || IsWord("destructor")) {
            ParseMethodHeader(decl);
        } else if (Is(tkProperty)) {
            // The test for tkEnd stops the skipping at the end of the source; without it a
            // property lacking its semicolon would loop forever.
            while (!Is(tkSemicolon) && !Is(tkEnd))
                Advance();
            Expect(tkSemicolon, "“;”");
        } else if (Is(tkIdentifier)) {
            ParseClassFields(decl);
        } else {
            Fail("“end”");
        }
    }
    Advance();
    // A class derived from TObject is stored just like one that names no parent, so users of the
    // tree need to handle one case of a root class.
    if (SameText(decl.ParentName, "TObject")) decl.ParentName.clear();
    FUnit->Classes.push_back(std::move(decl));
}

// Reads one group such as "A, B: Integer;". The fields of the group share one type node.
void Parser::ParseClassFields(ClassDecl& decl) {
    std::vector<AnsiString> names;
    do {
        names.push_back(ExpectIdentifier());
    } while (Accept(tkComma));
    Expect(tkColon, "“:”");
    TypeNodePtr type = ParseType();
    Expect(tkSemicolon, "“;”");
    for (AnsiString& field : names)
        decl.Fields.push_back({std::move(field), type});
}

// The header inside the class; the body comes later as "procedure TFoo.Bar".
void Parser::ParseMethodHeader(ClassDecl& decl) {
    RoutineDecl header;
    const bool isFunction = Is(tkFunction);
    Advance();
    decl.Methods.push_back(ExpectIdentifier());
    if (Is(tkLParen)) ParseParams(header);
    if (isFunction) {
        Expect(tkColon, "“:”");
        ParseType();
    }
    Expect(tkSemicolon, "“;”");
    ParseDirectives(header);
}

// "(a, b, c)": the names become integer constants 0, 1, 2, and the type ranges over them.
void Parser::ParseEnumeration(const AnsiString& name) {
    auto type = std::make_shared<TypeNode>();
    type->TypeKind = TypeNode::Enum;
    type->Pos = FToken.Start;
    type->Name = name;
    Advance();
    // For "(Red, Green, Blue)" the constants become 0, 1 and 2 and value ends at 3, so the range
    // stored below is 0 to 2. An "array[TColor]" over such a type therefore has three elements.
    int value = 0;
    do {
        VarDecl decl;
        decl.Pos = FToken.Start;
        decl.Name = ExpectIdentifier();
        decl.Init = MakeExpr(ExprKind::Literal, decl.Pos);
        decl.Init->Value = Variant(value++);
        // Remembering the names as integer constants lets them serve as array bounds, as in
        // "array[Red..Blue]".
        RememberIntConst(decl);
        FUnit->Consts.push_back(std::move(decl));
    } while (Accept(tkComma));
    Expect(tkRParen, "“)”");
    type->Bounds.emplace_back(0, value - 1);
    // The key is upper case because ParseIndexRange looks type names up that way, which makes the
    // match independent of case.
    FOrdinalTypes[AnsiUpperCase(name)] = {0, value - 1};
    FUnit->Types.emplace_back(name, std::move(type));
}

void Parser::ParseRoutine(bool interfacePart) {
    AddRoutine(ParseRoutineDecl(interfacePart), interfacePart);
}

// Parses a header with its directives and, where one is due, the block after it. It does not store
// the result, so that ParseRoutine can add it to the unit and ParseRoutineBlock to the enclosing
// routine, each with its own rules for duplicates.
std::unique_ptr<RoutineDecl> Parser::ParseRoutineDecl(bool interfacePart) {
    auto routine = std::make_unique<RoutineDecl>();
    routine->Pos = FToken.Start;
    routine->IsFunction = Is(tkFunction);
    routine->IsConstructor = IsWord("constructor");
    routine->IsDestructor = IsWord("destructor");
    Advance();
    routine->Name = ExpectIdentifier();
    // The first name turns out to be the class once a dot follows: "TFoo.Bar" gives ClassName
    // "TFoo" and Name "Bar".
    if (Accept(tkDot)) {
        routine->ClassName = routine->Name;
        routine->Name = ExpectIdentifier();
    }
    if (Is(tkLParen)) ParseParams(*routine);
    if (routine->IsFunction) {
        Expect(tkColon, "“:”");
        routine->ResultType = ParseType();
    }
    Expect(tkSemicolon, "“;”");
    ParseDirectives(*routine);
    // The directives must be read before this decision, since "external" and "forward" mean that
    // no block follows. In the interface part a header stands alone in any case.
    const bool bodyless = interfacePart || routine->IsExternal || routine->IsForward;
    if (!bodyless) ParseRoutineBlock(*routine);
    routine->HasBody = routine->HasBody && !routine->IsExternal;
    return routine;
}

// The declarations of a routine, the routines nested in it among them, and its body.
void Parser::ParseRoutineBlock(RoutineDecl& routine) {
    // The count starts afresh for each routine, so "break" and "continue" are judged by the loops
    // of their own routine.
    const int savedLoops = std::exchange(FLoopDepth, 0);
    // A copy, put back at the end, so that integer constants declared in this routine can serve
    // its own bounds and those of nested routines but do not leak into the code after it. A local
    // "N = 3" hides an outer N of 10 until then.
    const auto savedConsts = FIntConsts;
    for (;;) {
        if (Accept(tkVar)) {
            ParseVarSection(routine.Locals);
        } else if (Accept(tkConst)) {
            ParseConstSection(routine.Consts);
        } else if (Accept(tkType)) {
            // Types declared inside a routine are added to the lists of the unit; RoutineDecl
            // receives just the variables and constants.
            ParseTypeSection();
        } else if (Is(tkProcedure) || Is(tkFunction)) {
            // Nested routines recurse through ParseRoutineDecl and back into this method without
            // passing a statement or expression, so this path needs its own place in the nesting
            // guard.
            Enter();
            AddNested(routine, ParseRoutineDecl(false));
            Leave();
        } else {
            break;
        }
    }
    if (!Is(tkBegin)) Fail("“begin”");
    routine.Body = ParseCompound();
    Expect(tkSemicolon, "“;”");
    routine.HasBody = true;
    FIntConsts = savedConsts;
    FLoopDepth = savedLoops;
}

// A nested routine declared "forward" takes its body from a later declaration of its name.
void Parser::AddNested(RoutineDecl& parent, std::unique_ptr<RoutineDecl> nested) {
    // A class-qualified name is not allowed inside a routine. The error is worded as if the dot
    // stood where the semicolon was expected.
    if (!nested->ClassName.empty()) FailAt(ecExpected, ExpectedDetail("“;”", "."), nested->Pos);
    // The raw pointer stays valid when the parent is later moved into a list, because what moves
    // is the unique_ptr and not the RoutineDecl it owns.
    nested->Parent = &parent;
    auto same = std::find_if(parent.Nested.begin(), parent.Nested.end(),
                             [&](const auto& r) { return SameText(r->Name, nested->Name); });
    if (same == parent.Nested.end()) {
        parent.Nested.push_back(std::move(nested));
        return;
    }
    // The one permitted repetition is a bodyless declaration followed by one with a body. The full
    // declaration then takes the slot of the first, so the order of the list is kept.
    if ((*same)->HasBody || !nested->HasBody)
        FailAt(ecRedeclared, KXRtlText(scripttext::Redeclared, {nested->Name}), nested->Pos);
    *same = std::move(nested);
}

// Runs after the semicolon of the header and consumes directives that each end in a semicolon, as
// in "stdcall; forward;". Only "forward" and "external" leave a mark on the routine; the others
// are accepted without effect.
void Parser::ParseDirectives(RoutineDecl& routine) {
    for (;;) {
        if (Is(tkExternal)) {
            routine.IsExternal = true;
            // Whatever follows "external", such as a library name, is skipped unread up to the
            // semicolon or the end of the source.
            while (!Is(tkSemicolon) && !Is(tkEnd))
                Advance();
            Expect(tkSemicolon, "“;”");
        } else if (Is(tkIdentifier) && IsDirective(FToken.Text)) {
            if (IsWord("forward")) routine.IsForward = true;
            Advance();
            Expect(tkSemicolon, "“;”");
        } else {
            return;
        }
    }
}

// The current token must be the opening parenthesis. Parameters come in groups, and each name
// receives a copy of its group's settings: "var A, B: Integer" yields two entries, both with IsVar
// set. The type is optional, and TypeName then stays as ParamDecl initialises it.
void Parser::ParseParams(RoutineDecl& routine) {
    Advance();
    while (!Is(tkRParen)) {
        ParamDecl group;
        if (Accept(tkVar))
            group.IsVar = true;
        else if (Accept(tkConst))
            group.IsConst = true;
        else if (IsWord("out")) {
            Advance();
            group.IsVar = true;
            group.IsOut = true;
        }
        std::vector<AnsiString> names;
        do {
            names.push_back(ExpectIdentifier());
        } while (Accept(tkComma));
        if (Accept(tkColon)) {
            if (Accept(tkArray)) {
                Expect(tkOf, "“of”");
                group.IsArray = true;
            }
            // "array of const" is stored with the type name "const". For other types the text is
            // taken first and then checked by ExpectIdentifier, which throws if it was no
            // identifier.
            group.TypeName = Is(tkConst) ? AnsiString("const") : FToken.Text;
            if (!Is(tkConst))
                ExpectIdentifier();
            else
                Advance();
        }
        for (AnsiString& name : names) {
            ParamDecl param = group;
            param.Name = std::move(name);
            routine.Params.push_back(std::move(param));
        }
        if (!Accept(tkSemicolon)) break;
    }
    Expect(tkRParen, "“)”");
}

// An interface declaration and its implementation body are one routine; declaring a name
// twice in any other way is an error.
void Parser::AddRoutine(std::unique_ptr<RoutineDecl> routine, bool interfacePart) {
    routine->InInterface = interfacePart;
    auto& routines = FUnit->Routines;
    // Name and class decide the match; parameters do not. Two routines of the same name and class
    // therefore cannot coexist, even when marked "overload".
    auto same = std::find_if(routines.begin(), routines.end(), [&](const auto& r) {
        return SameText(r->Name, routine->Name) && SameText(r->ClassName, routine->ClassName);
    });
    if (same == routines.end()) {
        routines.push_back(std::move(routine));
        return;
    }
    const bool declaredOnly = !(*same)->HasBody && !(*same)->IsExternal;
    // The second declaration must bring something the first lacked, a body or an external binding.
    // A repeated header, or a "forward" after an interface declaration, counts as a redeclaration.
    const bool fillsBody = !interfacePart && (routine->Body || routine->IsExternal);
    if (!declaredOnly || !fillsBody)
        FailAt(ecRedeclared, KXRtlText(scripttext::Redeclared, {routine->Name}), routine->Pos);
    // The new node replaces the declaration entirely, so its parameters and result type are the
    // ones that remain. Only the fact that the routine was announced in the interface is carried
    // over.
    routine->InInterface = (*same)->InInterface;
    *same = std::move(routine);
}

void Parser::CheckRoutineBodies() const {
    CheckRoutineBodies(FUnit->Routines);
}

// Declarations that found their body were replaced by AddRoutine or AddNested, so a node still
// without one is a real omission. The error points at the declaration, and nested routines are
// checked by recursion.
void Parser::CheckRoutineBodies(const std::vector<std::unique_ptr<RoutineDecl>>& routines) const {
    for (const auto& r : routines) {
        if (!r->HasBody && !r->IsExternal)
            FailAt(ecExpected, KXRtlText(scripttext::Unsatisfied, {r->Name}), r->Pos);
        CheckRoutineBodies(r->Nested);
    }
}

// --- types and constants ---------------------------------------------------------------------

// Types nest through themselves (arrays of arrays, records in records), so they take part in
// the nesting guard as expressions do.
TypeNodePtr Parser::ParseType(const AnsiString& declaredName) {
    Enter();
    const int pos = FToken.Start;
    TypeNodePtr type = ParseTypeShape(declaredName);
    // The position is written through a cast because the pointer gives read-only access. This is
    // sound as ParseTypeShape creates a new node on each call, so no other holder can see it
    // change.
    std::const_pointer_cast<TypeNode>(type)->Pos = pos;
    Leave();
    return type;
}

// A named type is kept as a name and not looked up here. For "Unit.Type" each further part
// overwrites the one before, leaving the last name.
TypeNodePtr Parser::ParseTypeShape(const AnsiString& declaredName) {
    if (Is(tkArray)) return ParseArrayType();
    if (Is(tkRecord)) return ParseRecordType(declaredName);
    if (IsWord("set")) return ParseSetType();
    auto type = std::make_shared<TypeNode>();
    type->Name = ExpectIdentifier();
    while (Accept(tkDot)) // "Unit.Type"
        type->Name = ExpectIdentifier();
    if (Is(tkLBracket)) { // "string[20]": the length is ignored
        Advance();
        ParseExpression();
        Expect(tkRBracket, "“]”");
    }
    return type;
}

TypeNodePtr Parser::ParseArrayType() {
    Advance();
    auto type = std::make_shared<TypeNode>();
    // "array of T" has no bounds and becomes OpenArray. With brackets the dimensions are collected
    // in one node, so "array[1..2, 0..3] of T" has two Bounds and a single Element.
    if (Accept(tkOf)) {
        type->TypeKind = TypeNode::OpenArray;
        type->Element = ParseType();
        return type;
    }
    type->TypeKind = TypeNode::Array;
    Expect(tkLBracket, "“[”");
    do {
        const int pos = FToken.Start;
        if (type->Bounds.size() == kMaxDimensions)
            FailAt(ecArrayDimension, KXRtlText(scripttext::ArrayDimension), pos);
        type->Bounds.push_back(ParseIndexRange());
    } while (Accept(tkComma));
    Expect(tkRBracket, "“]”");
    Expect(tkOf, "“of”");
    type->Element = ParseType();
    return type;
}

// "set of Byte", "set of Char", "set of 0..31": members are numbers whatever the base type,
// so only the shape is kept.
TypeNodePtr Parser::ParseSetType() {
    Advance();
    Expect(tkOf, "“of”");
    auto type = std::make_shared<TypeNode>();
    type->TypeKind = TypeNode::Set;
    // A named base type is kept as Element. The limits of a numeric range are parsed and
    // discarded, leaving Element unset.
    if (Is(tkIdentifier) && !IsWord("set")) {
        type->Element = ParseType();
    } else {
        ParseSimpleExpression();
        Expect(tkDotDot, "“..”");
        ParseSimpleExpression();
    }
    return type;
}

TypeNodePtr Parser::ParseRecordType(const AnsiString& declaredName) {
    Advance();
    auto type = std::make_shared<TypeNode>();
    type->TypeKind = TypeNode::Record;
    type->Name = declaredName;
    // Identifies the record by the unit name given to the constructor: in unit "Main", TPoint
    // becomes "MAIN.TPOINT". An unnamed record gets "#" and a running number, which cannot clash
    // with a declared name because no identifier contains "#".
    type->RecordKey =
        AnsiUpperCase(FUnitName) + "." +
        (declaredName.empty() ? "#" + std::to_string(++FAnonymousRecords) : AnsiUpperCase(declaredName));
    while (Is(tkIdentifier)) {
        std::vector<AnsiString> names;
        do {
            names.push_back(ExpectIdentifier());
        } while (Accept(tkComma));
        Expect(tkColon, "“:”");
        TypeNodePtr fieldType = ParseType();
        for (AnsiString& name : names)
            type->Fields.push_back({std::move(name), fieldType});
        // The semicolon after the last field is optional, so "record X, Y: Integer end" is valid.
        if (!Accept(tkSemicolon)) break;
    }
    Expect(tkEndKw, "“end”");
    return type;
}

// "lo..hi", or the name of an ordinal type for all of its values: array[TColorKind], array[Byte].
std::pair<int, int> Parser::ParseIndexRange() {
    const int pos = FToken.Start;
    ExprPtr first = ParseSimpleExpression();
    // A plain name without arguments may be a type, but only if no ".." follows; otherwise it is
    // the lower bound. Enumerations are tried before the built-in types. A name that is neither
    // falls through to BoundValue and then has to be followed by "..".
    if (!Is(tkDotDot) && first->Kind == ExprKind::Name && first->Style == ArgsStyle::None) {
        const auto found = FOrdinalTypes.find(AnsiUpperCase(first->Name));
        int64_t low = 0;
        int64_t high = 0;
        if (found != FOrdinalTypes.end()) return found->second;
        if (OrdinalTypeRange(first->Name, low, high) && high <= INT32_MAX) return {int(low), int(high)};
    }
    const int low = BoundValue(*first, pos);
    Expect(tkDotDot, "“..”");
    const int high = ParseBound();
    // Equal limits pass and give one element: "3..3" is valid, "3..2" is not.
    if (high < low) FailAt(ecArrayRange, KXRtlText(scripttext::ArrayRange), pos);
    return {low, high};
}

int Parser::ParseBound() {
    const int pos = FToken.Start;
    return BoundValue(*ParseSimpleExpression(), pos);
}

int Parser::BoundValue(const Expr& bound, int pos) const {
    int64_t value = 0;
    // A one-character string counts as its byte value, so "'A'..'Z'" gives 65 to 90. The cast to
    // unsigned char keeps bytes from 128 up from turning negative.
    if (bound.Kind == ExprKind::Literal && bound.Value.IsString() && bound.Value.AsString().size() == 1)
        return static_cast<unsigned char>(bound.Value.AsString()[0]);
    // Folding works in 64 bits and the result is narrowed here. "2147483647 + 1" folds without
    // trouble but is then refused, as it does not fit an int.
    if (!FoldInt(bound, value) || value < INT32_MIN || value > INT32_MAX)
        FailAt(ecArrayRange, KXRtlText(scripttext::ArrayRange), pos);
    return int(value);
}

// Evaluates integer literals, remembered constants, signs and the operators + - * div; other forms
// yield false, among them Boolean literals, "mod" and "/". Use value only when the result is true,
// since a failed call may already have written to it. Overflow also yields false instead of
// wrapping.
bool Parser::FoldInt(const Expr& expr, int64_t& value, int depth) const {
    // The parser's own guard does not cover this: "1 + 1 + 1 ..." is read by a loop at constant
    // nesting, yet it builds a tree that is as deep on the left as it has operators.
    if (depth > kMaxNesting) return false; // a long chain is no bound anyone writes
    switch (expr.Kind) {
    case ExprKind::Literal:
        if (!expr.Value.IsOrdinal() || expr.Value.VarType() == varBoolean) return false;
        value = expr.Value.AsInt64();
        return true;
    case ExprKind::Name: {
        const auto found = FIntConsts.find(AnsiUpperCase(expr.Name));
        if (expr.Style != ArgsStyle::None || found == FIntConsts.end()) return false;
        value = found->second;
        return true;
    }
    case ExprKind::Unary:
        if (!FoldInt(*expr.Left, value, depth + 1)) return false;
        // The negation of INT64_MIN does not fit in int64_t and would be undefined behaviour. The
        // same holds for INT64_MIN divided by -1 below.
        if (expr.Op == tkMinus && value == INT64_MIN) return false;
        value = expr.Op == tkMinus ? -value : value;
        return expr.Op == tkMinus || expr.Op == tkPlus;
    case ExprKind::Binary: {
        int64_t a = 0;
        int64_t b = 0;
        if (!FoldInt(*expr.Left, a, depth + 1) || !FoldInt(*expr.Right, b, depth + 1)) return false;
        switch (expr.Op) {
        case tkPlus:
            return !__builtin_add_overflow(a, b, &value);
        case tkMinus:
            return !__builtin_sub_overflow(a, b, &value);
        case tkMul:
            return !__builtin_mul_overflow(a, b, &value);
        case tkDiv:
            if (b == 0 || (a == INT64_MIN && b == -1)) return false;
            // C++ division drops the fraction towards zero, so "-7 div 2" folds to -3.
            value = a / b;
            return true;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

// Only untyped constants are kept. One that does not fold is skipped without an error, since it
// may be a valid string or floating-point constant; it just cannot serve as a bound.
void Parser::RememberIntConst(const VarDecl& decl) {
    int64_t value = 0;
    if (!decl.Type && decl.Init && FoldInt(*decl.Init, value)) FIntConsts[AnsiUpperCase(decl.Name)] = value;
}

// An opening parenthesis is ambiguous: it starts a list for an array type and an ordinary
// expression otherwise. The declared type decides, so it has to be parsed first.
ExprPtr Parser::ParseInitializer(const TypeNodePtr& type) {
    if (type && type->TypeKind == TypeNode::Array && Is(tkLParen)) return ParseListInitializer(type);
    return ParseExpression();
}

// "(1, 2, 3)" for a typed array constant; nested lists for further dimensions.
ExprPtr Parser::ParseListInitializer(const TypeNodePtr& type) {
    auto list = MakeExpr(ExprKind::SetBuilder, FToken.Start);
    // The node kind is shared with set constructors like "[1, 2]"; this operator code tells the
    // two apart.
    list->Op = opArrayInit;
    Advance();
    // Further dimensions can be written as several bounds in one array or as an array of arrays.
    // In a one-dimensional array a parenthesis inside the list belongs to an element expression,
    // as in "((1 + 2) * 3, 4)".
    const bool nested =
        type->Bounds.size() > 1 || (type->Element && type->Element->TypeKind == TypeNode::Array);
    do {
        if (nested && Is(tkLParen)) {
            // Works on a copy because the type node is shared with the declaration. For
            // "array[0..1, 0..2]" the inner type loses the first range and keeps 0..2; once a
            // single range is left, the element type takes over.
            auto inner = std::make_shared<TypeNode>(*type);
            if (inner->Bounds.size() > 1)
                inner->Bounds.erase(inner->Bounds.begin());
            else
                inner = std::make_shared<TypeNode>(*type->Element);
            list->Args.push_back(ParseListInitializer(inner));
        } else {
            list->Args.push_back(ParseExpression());
        }
    } while (Accept(tkComma));
    Expect(tkRParen, "“)”");
    return list;
}

// --- statements ------------------------------------------------------------------------------

StmtPtr Parser::MakeStmt(StmtKind kind, int pos) {
    auto stmt = std::make_unique<Stmt>();
    stmt->Kind = kind;
    stmt->Pos = pos;
    return stmt;
}

// Reads statements up to a terminator, which is left for the caller to consume. Semicolons
// separate statements, so the last one needs none, and "begin A; end" yields one statement because
// the end is tested again after the semicolon.
void Parser::ParseStatementList(StmtList& list, std::initializer_list<int> terminators) {
    auto atEnd = [&] {
        return std::find(terminators.begin(), terminators.end(), FToken.Kind) != terminators.end() ||
               IsWord("finalization");
    };
    for (;;) {
        if (atEnd()) return;
        // These tokens cannot begin a statement and suggest that a block was left open, so the
        // message names the missing terminator and not a missing statement.
        if (Is(tkEnd) || Is(tkProcedure) || Is(tkFunction) || Is(tkImplementation))
            Fail(KindText(*terminators.begin()));
        list.push_back(ParseStatement());
        if (Accept(tkSemicolon)) continue;
        if (!atEnd()) Fail("“;”");
    }
}

StmtPtr Parser::ParseStatement() {
    // Statements nest through this method, so one guard here covers chains such as "if a then if b
    // then ...". Each way out that does not throw must reach the matching Leave.
    Enter();
    StmtPtr stmt;
    switch (FToken.Kind) {
    case tkBegin:
        stmt = ParseCompound();
        break;
    case tkIf:
        stmt = ParseIf();
        break;
    case tkWhile:
        stmt = ParseWhile();
        break;
    case tkRepeat:
        stmt = ParseRepeat();
        break;
    case tkFor:
        stmt = ParseFor();
        break;
    case tkCase:
        stmt = ParseCase();
        break;
    case tkTry:
        stmt = ParseTry();
        break;
    case tkRaise:
        stmt = ParseRaise();
        break;
    case tkBreak:
    case tkContinue:
        // FLoopDepth is raised just while a loop body is parsed, so a stray "break" is rejected
        // here and not left for execution to find.
        if (FLoopDepth == 0)
            FailAt(ecBreakOutsideLoop, KXRtlText(scripttext::BreakOutsideLoop), FToken.Start);
        stmt = MakeStmt(Is(tkBreak) ? StmtKind::Break : StmtKind::Continue, FToken.Start);
        Advance();
        break;
    case tkExit:
        stmt = MakeStmt(StmtKind::Exit, FToken.Start);
        Advance();
        if (Accept(tkLParen)) {
            if (!Is(tkRParen)) stmt->Value = ParseExpression();
            Expect(tkRParen, "“)”");
        }
        break;
    case tkIdentifier:
        stmt = IsWord("with") ? ParseWith() : ParseSimpleStatement();
        break;
    case tkLParen:
        stmt = ParseSimpleStatement();
        break;
    // An empty statement consumes nothing; the token belongs to the surrounding construct. This
    // makes "if a then else b" and a doubled semicolon valid.
    case tkSemicolon:
    case tkEndKw:
    case tkElse:
    case tkUntil:
    case tkFinally:
    case tkExcept:
        stmt = MakeStmt(StmtKind::Empty, FToken.Start);
        break;
    default:
        Fail(scripttext::WhatStatement);
    }
    Leave();
    return stmt;
}

StmtPtr Parser::ParseCompound() {
    auto stmt = MakeStmt(StmtKind::Compound, FToken.Start);
    Expect(tkBegin, "“begin”");
    ParseStatementList(stmt->Body, {tkEndKw});
    Expect(tkEndKw, "“end”");
    return stmt;
}

StmtPtr Parser::ParseIf() {
    auto stmt = MakeStmt(StmtKind::If, FToken.Start);
    Advance();
    stmt->Cond = ParseExpression();
    Expect(tkThen, "“then”");
    stmt->Then = ParseStatement();
    // The inner call has already taken any "else" it could, so in "if a then if b then x else y"
    // the "else" belongs to the second "if".
    if (Accept(tkElse)) stmt->Else = ParseStatement();
    return stmt;
}

// Raises the loop depth for exactly one statement. ParseRepeat does the same by hand, because its
// body is a list and not a single statement.
StmtPtr Parser::ParseLoopBody() {
    ++FLoopDepth;
    StmtPtr body = ParseStatement();
    --FLoopDepth;
    return body;
}

StmtPtr Parser::ParseWhile() {
    auto stmt = MakeStmt(StmtKind::While, FToken.Start);
    Advance();
    stmt->Cond = ParseExpression();
    Expect(tkDo, "“do”");
    stmt->Then = ParseLoopBody();
    return stmt;
}

StmtPtr Parser::ParseRepeat() {
    auto stmt = MakeStmt(StmtKind::Repeat, FToken.Start);
    Advance();
    ++FLoopDepth;
    ParseStatementList(stmt->Body, {tkUntil});
    --FLoopDepth;
    Expect(tkUntil, "“until”");
    stmt->Cond = ParseExpression();
    return stmt;
}

StmtPtr Parser::ParseFor() {
    auto stmt = MakeStmt(StmtKind::For, FToken.Start);
    Advance();
    stmt->Target = ParseDesignator();
    // The assignment sign arrives as two tokens, a colon and an equal sign, but both messages name
    // ":=" as a whole.
    Expect(tkColon, "“:=”");
    Expect(tkEqual, "“:=”");
    stmt->Value = ParseExpression();
    if (Is(tkDownto))
        stmt->Downto = true;
    else if (!Is(tkTo))
        Fail("“to”或“downto”");
    // Consumes "to" or "downto"; the test above ensures that it is one of the two.
    Advance();
    stmt->Limit = ParseExpression();
    Expect(tkDo, "“do”");
    stmt->Then = ParseLoopBody();
    return stmt;
}

StmtPtr Parser::ParseCase() {
    auto stmt = MakeStmt(StmtKind::Case, FToken.Start);
    Advance();
    stmt->Cond = ParseExpression();
    Expect(tkOf, "“of”");
    // After a semicolon the loop looks again for "end" or "else", so "1: A; else B" gives the
    // "else" to the case. Without the semicolon, an "if" as branch body would claim it first.
    while (!Is(tkEndKw) && !Is(tkElse)) {
        CaseBranch branch;
        do {
            ExprPtr label = ParseExpression();
            if (Is(tkDotDot)) {
                const int pos = FToken.Start;
                Advance();
                // A range borrows the layout of a binary node, limits in Left and Right. The
                // operator is a placeholder, since the kind set on the next line is what marks the
                // node. ParseSetBuilder does the same.
                label = MakeBinary(0, std::move(label), ParseExpression(), pos);
                label->Kind = ExprKind::Range;
            }
            branch.Labels.push_back(std::move(label));
        } while (Accept(tkComma));
        Expect(tkColon, "“:”");
        branch.Body = ParseStatement();
        stmt->Branches.push_back(std::move(branch));
        if (!Accept(tkSemicolon)) break;
    }
    if (Accept(tkElse)) {
        stmt->HasElse = true;
        ParseStatementList(stmt->ElseBody, {tkEndKw});
    }
    Expect(tkEndKw, "“end”");
    return stmt;
}

StmtPtr Parser::ParseWith() {
    auto stmt = MakeStmt(StmtKind::With, FToken.Start);
    Advance();
    do {
        stmt->Withs.push_back(ParseExpression());
    } while (Accept(tkComma));
    Expect(tkDo, "“do”");
    stmt->Then = ParseStatement();
    return stmt;
}

StmtPtr Parser::ParseTry() {
    // The kind is provisional: the two forms look alike until the first list ends, and the branch
    // for "except" then changes it.
    auto stmt = MakeStmt(StmtKind::TryFinally, FToken.Start);
    Advance();
    ParseStatementList(stmt->Body, {tkFinally, tkExcept});
    if (Accept(tkFinally)) {
        ParseStatementList(stmt->FinallyBody, {tkEndKw});
    } else {
        Expect(tkExcept, "“finally”或“except”");
        stmt->Kind = StmtKind::TryExcept;
        while (Is(tkOn)) {
            Advance();
            ExceptHandler handler;
            handler.ClassName = ExpectIdentifier();
            // In "on E: EFoo do" the first name is the variable, but that shows only at the colon,
            // so it is read as a class and then moved over.
            if (Accept(tkColon)) {
                handler.VarName = handler.ClassName;
                handler.ClassName = ExpectIdentifier();
            }
            Expect(tkDo, "“do”");
            handler.Body = ParseStatement();
            stmt->Handlers.push_back(std::move(handler));
            if (!Accept(tkSemicolon)) break;
        }
        // The empty form "except end" also ends up here, with HasElse set and no statements in
        // ElseBody.
        if (stmt->Handlers.empty()) { // a plain except block handles everything
            stmt->HasElse = true;
            ParseStatementList(stmt->ElseBody, {tkEndKw});
        } else if (Accept(tkElse)) {
            stmt->HasElse = true;
            ParseStatementList(stmt->ElseBody, {tkEndKw});
        }
    }
    Expect(tkEndKw, "“end”");
    return stmt;
}

StmtPtr Parser::ParseRaise() {
    auto stmt = MakeStmt(StmtKind::Raise, FToken.Start);
    Advance();
    // A "raise" without an operand is recognised by a token that ends a statement, and Value is
    // then left unset.
    if (!Is(tkSemicolon) && !Is(tkEndKw) && !Is(tkElse) && !Is(tkUntil) && !Is(tkExcept) && !Is(tkFinally))
        stmt->Value = ParseExpression();
    return stmt;
}

// Assignment and call begin alike, so the left side is parsed first and a following colon decides.
// A statement may open with a parenthesis, as in "(A).B := 1"; ParseFactor handles that case and
// also reads the suffixes after it.
StmtPtr Parser::ParseSimpleStatement() {
    const int pos = FToken.Start;
    ExprPtr target = Is(tkLParen) ? ParseFactor() : ParseDesignator();
    if (Accept(tkColon)) {
        Expect(tkEqual, "“=”");
        auto stmt = MakeStmt(StmtKind::Assign, pos);
        stmt->Target = std::move(target);
        stmt->Value = ParseExpression();
        return stmt;
    }
    auto stmt = MakeStmt(StmtKind::Call, pos);
    stmt->Value = std::move(target);
    return stmt;
}

// --- expressions -----------------------------------------------------------------------------

void Parser::Enter() {
    // Counts active Enter calls, not source brackets. One pair of parentheses costs two levels,
    // one in ParseExpression and one in ParseFactor, so fewer than 256 pairs fit. The error
    // reports the token at which the limit was passed.
    if (++FNesting > kMaxNesting) FailAt(ecStackOverflow, KXRtlText(scripttext::StackOverflow), FToken.Start);
}

ExprPtr Parser::MakeExpr(ExprKind kind, int pos) {
    auto expr = std::make_unique<Expr>();
    expr->Kind = kind;
    expr->Pos = pos;
    return expr;
}

ExprPtr Parser::MakeBinary(int op, ExprPtr left, ExprPtr right, int pos) {
    auto expr = MakeExpr(ExprKind::Binary, pos);
    expr->Op = op;
    expr->Left = std::move(left);
    expr->Right = std::move(right);
    return expr;
}

// Comparisons and "in" bind weakest, then the additive operators with "or" and "xor", then the
// multiplicative ones with "and", "shl" and "shr". Thus "a < b and c" means "a < (b and c)", and
// conditions joined by "and" need parentheses around each comparison.
ExprPtr Parser::ParseExpression() {
    Enter();
    ExprPtr left = ParseSimpleExpression();
    while (Is(tkEqual) || Is(tkNotEqual) || Is(tkLess) || Is(tkGreater) || Is(tkLessEqual) ||
           Is(tkGreaterEqual) || Is(tkIn)) {
        const int op = FToken.Kind;
        const int pos = FToken.Start;
        Advance();
        left = MakeBinary(op, std::move(left), ParseSimpleExpression(), pos);
    }
    Leave();
    return left;
}

// Builds to the left: "10 - 4 - 3" becomes (10 - 4) - 3, which is 3. Array and set bounds are read
// at this level so that ".." or "=" ends them.
ExprPtr Parser::ParseSimpleExpression() {
    ExprPtr left = ParseTerm();
    for (;;) {
        // "xor" is an identifier to the tokenizer, so its token kind is replaced by a separate
        // operator code. ParseTerm does so for "shl" and "shr".
        int op = FToken.Kind;
        if (IsWord("xor"))
            op = opXor;
        else if (op != tkPlus && op != tkMinus && op != tkOr)
            return left;
        const int pos = FToken.Start;
        Advance();
        left = MakeBinary(op, std::move(left), ParseTerm(), pos);
    }
}

ExprPtr Parser::ParseTerm() {
    ExprPtr left = ParseFactor();
    for (;;) {
        int op = FToken.Kind;
        if (IsWord("shl"))
            op = opShl;
        else if (IsWord("shr"))
            op = opShr;
        else if (op != tkMul && op != tkDivide && op != tkDiv && op != tkMod && op != tkAnd)
            return left;
        const int pos = FToken.Start;
        Advance();
        left = MakeBinary(op, std::move(left), ParseFactor(), pos);
    }
}

ExprPtr Parser::ParseFactor() {
    Enter();
    ExprPtr expr;
    const int pos = FToken.Start;
    switch (FToken.Kind) {
    case tkInteger:
    case tkFloat:
    case tkString:
    case tkChar:
    case tkTrue:
    case tkFalse:
        expr = MakeExpr(ExprKind::Literal, pos);
        expr->Value = FToken.Value;
        Advance();
        break;
    case tkNot:
    case tkMinus:
    case tkPlus:
        expr = MakeExpr(ExprKind::Unary, pos);
        expr->Op = FToken.Kind;
        Advance();
        // The operand is a single factor, so a sign or "not" binds tighter than any binary
        // operator: "not a and b" is "(not a) and b". The recursion also allows "- -1".
        expr->Left = ParseFactor();
        break;
    case tkLParen:
        Advance();
        expr = ParseExpression();
        Expect(tkRParen, "“)”");
        // Lets a parenthesised value be used further, as in "(A).Name" or "(A + B)[1]".
        expr = ParseSuffixes(std::move(expr));
        break;
    case tkLBracket:
        expr = ParseSetBuilder();
        break;
    case tkIdentifier:
        if (IsWord("nil")) {
            expr = MakeExpr(ExprKind::Literal, pos);
            expr->Value = Variant::FromObject(nullptr);
            Advance();
        } else {
            expr = ParseDesignator();
        }
        break;
    default:
        Fail(scripttext::WhatExpression);
    }
    Leave();
    return expr;
}

ExprPtr Parser::ParseSetBuilder() {
    auto set = MakeExpr(ExprKind::SetBuilder, FToken.Start);
    Advance();
    while (!Is(tkRBracket)) {
        ExprPtr element = ParseExpression();
        if (Is(tkDotDot)) {
            const int pos = FToken.Start;
            Advance();
            element = MakeBinary(0, std::move(element), ParseExpression(), pos);
            element->Kind = ExprKind::Range;
        }
        set->Args.push_back(std::move(element));
        if (!Accept(tkComma)) break;
    }
    Expect(tkRBracket, "“]”");
    return set;
}

ExprPtr Parser::ParseDesignator() {
    // The name stays empty for the bare form, which is how it is told apart later. Arguments are
    // read only after an explicit name.
    if (IsWord("inherited")) { // "inherited Name(args)", or bare: the running method's own name
        auto call = MakeExpr(ExprKind::Name, FToken.Start);
        call->Op = opInherited;
        Advance();
        if (Is(tkIdentifier)) call->Name = ExpectIdentifier();
        if (Is(tkLParen) && !call->Name.empty()) {
            call->Style = ArgsStyle::Parens;
            ParseArgs(*call, tkRParen);
        }
        return call;
    }
    auto name = MakeExpr(ExprKind::Name, FToken.Start);
    name->Name = ExpectIdentifier();
    return ParseSuffixes(std::move(name));
}

// Arguments in parentheses or brackets belong to the name or member they follow, since the
// host resolves "SetArray['a', 3]" as one name with its arguments; brackets after that index
// the value.
ExprPtr Parser::ParseSuffixes(ExprPtr base) {
    for (;;) {
        // Recomputed on each pass, because base is replaced as the chain grows. In "Grid.Cells[1,
        // 2][3]" the first brackets become arguments of the member Cells; its Style is then no
        // longer None, so the second pair creates an Index node around it.
        const bool named = base->Kind == ExprKind::Name || base->Kind == ExprKind::Member;
        if (Is(tkDot)) {
            auto member = MakeExpr(ExprKind::Member, FToken.Start);
            Advance();
            // The node takes the position of the member name and not of the dot, so errors about
            // the member point at the name.
            member->Pos = FToken.Start;
            member->Name = ExpectMemberName();
            member->Left = std::move(base);
            base = std::move(member);
        } else if (Is(tkLParen) && named && base->Style == ArgsStyle::None) {
            base->Style = ArgsStyle::Parens;
            ParseArgs(*base, tkRParen);
        } else if (Is(tkLBracket) && named && base->Style == ArgsStyle::None) {
            base->Style = ArgsStyle::Brackets;
            ParseArgs(*base, tkRBracket);
        } else if (Is(tkLBracket)) {
            auto index = MakeExpr(ExprKind::Index, FToken.Start);
            index->Style = ArgsStyle::Brackets;
            index->Left = std::move(base);
            ParseArgs(*index, tkRBracket);
            base = std::move(index);
        } else {
            return base;
        }
    }
}

// Member names may be words the tokenizer counts as keywords (Dataset.First is not one, but
// Query.Close, Band.Objects are plain; "Type" or "Class" members are written by some scripts).
AnsiString Parser::ExpectMemberName() {
    // Judges the token by its spelling and not its kind, which lets keywords through. A lead byte
    // is accepted as the start of a name in a multi-byte script, and string tokens are excluded
    // because their text could begin with a letter too.
    const bool word = !FToken.Text.empty() && (std::isalpha(static_cast<unsigned char>(FToken.Text[0])) ||
                                               FToken.Text[0] == '_' || IsLeadByte(FToken.Text[0]));
    if (!word || Is(tkString)) Fail(scripttext::WhatIdentifier);
    AnsiString name = FToken.Text;
    Advance();
    return name;
}

// The current token must be the opening bracket, which is skipped unchecked. An empty list such as
// "F()" leaves Args empty, and the Style set by the caller still records that brackets were
// written.
void Parser::ParseArgs(Expr& target, int closer) {
    Advance();
    while (!Is(closer)) {
        target.Args.push_back(ParseExpression());
        if (!Accept(tkComma)) break;
    }
    Expect(closer, KindText(closer));
}

} // namespace script
