#pragma once
// Parses one unit of the script language into its syntax tree. Names are not resolved here:
// report objects, fields and variables exist only while a report builds, so an unknown name
// is a run-time error of the statement that uses it.
#include "platform/script/ast.h"
#include "platform/script/tokenizer.h"

#include <map>

namespace script {

// The values of a simple ordinal type (Integer, Byte, Char, Boolean ...); false for other names.
bool OrdinalTypeRange(std::string_view name, int64_t& low, int64_t& high);

class Parser {
  public:
    // `unitName` names the unit in error messages ("Report" for the report's own script).
    Parser(AnsiString source, AnsiString unitName);

    // Raises EScriptError with the compile-time wrapper "Error in unit ... on line ...".
    std::unique_ptr<UnitAst> ParseUnit();

  private:
    Tokenizer FTokenizer;
    AnsiString FUnitName;
    Token FToken;
    int FLoopDepth = 0;
    int FNesting = 0;
    int FAnonymousRecords = 0;
    std::map<AnsiString, int64_t> FIntConsts;                // upper-cased name -> value, for array bounds
    std::map<AnsiString, std::pair<int, int>> FOrdinalTypes; // enumerations, by upper-cased name
    UnitAst* FUnit = nullptr;

    // --- tokens
    void Advance();
    bool Is(int kind) const { return FToken.Kind == kind; }
    bool IsWord(std::string_view word) const;
    bool Accept(int kind);
    // `what`/`expected`: the UTF-8 words of a syntax error (ExpectedDetail), e.g. "“end”".
    void Expect(int kind, std::string_view what);
    AnsiString ExpectIdentifier();
    [[noreturn]] void Fail(std::string_view expected) const;
    [[noreturn]] void FailAt(int code, std::string_view detail, int pos) const;

    // --- unit structure
    void ParseUnitBody();
    void ParseProgramOrBlock();
    void ParseUses();
    void ParseDeclarations(bool interfacePart, std::vector<VarDecl>& vars, std::vector<VarDecl>& consts);
    void ParseVarSection(std::vector<VarDecl>& vars);
    void ParseConstSection(std::vector<VarDecl>& consts);
    void ParseTypeSection();
    void ParseRoutine(bool interfacePart);
    std::unique_ptr<RoutineDecl> ParseRoutineDecl(bool interfacePart);
    void ParseRoutineBlock(RoutineDecl& routine);
    void AddNested(RoutineDecl& parent, std::unique_ptr<RoutineDecl> nested);
    void ParseParams(RoutineDecl& routine);
    void ParseDirectives(RoutineDecl& routine);
    void AddRoutine(std::unique_ptr<RoutineDecl> routine, bool interfacePart);
    void CheckRoutineBodies() const;
    void CheckRoutineBodies(const std::vector<std::unique_ptr<RoutineDecl>>& routines) const;
    void ParseClassType(const AnsiString& name);
    void ParseClassFields(ClassDecl& decl);
    void ParseMethodHeader(ClassDecl& decl);

    // --- types and constants
    TypeNodePtr ParseType(const AnsiString& declaredName = {});
    TypeNodePtr ParseTypeShape(const AnsiString& declaredName);
    TypeNodePtr ParseArrayType();
    TypeNodePtr ParseSetType();
    TypeNodePtr ParseRecordType(const AnsiString& declaredName);
    void ParseEnumeration(const AnsiString& name);
    std::pair<int, int> ParseIndexRange();
    int ParseBound();
    int BoundValue(const Expr& bound, int pos) const;
    ExprPtr ParseInitializer(const TypeNodePtr& type);
    ExprPtr ParseListInitializer(const TypeNodePtr& type);
    void RememberIntConst(const VarDecl& decl);
    bool FoldInt(const Expr& expr, int64_t& value, int depth = 0) const;

    // --- statements
    StmtPtr ParseStatement();
    void ParseStatementList(StmtList& list, std::initializer_list<int> terminators);
    StmtPtr ParseCompound();
    StmtPtr ParseIf();
    StmtPtr ParseWhile();
    StmtPtr ParseRepeat();
    StmtPtr ParseFor();
    StmtPtr ParseCase();
    StmtPtr ParseWith();
    StmtPtr ParseTry();
    StmtPtr ParseRaise();
    StmtPtr ParseLoopBody();
    StmtPtr ParseSimpleStatement();
    StmtPtr MakeStmt(StmtKind kind, int pos);

    // --- expressions
    ExprPtr ParseExpression();
    ExprPtr ParseSimpleExpression();
    ExprPtr ParseTerm();
    ExprPtr ParseFactor();
    ExprPtr ParseDesignator();
    ExprPtr ParseSuffixes(ExprPtr base);
    AnsiString ExpectMemberName();
    ExprPtr ParseSetBuilder();
    void ParseArgs(Expr& target, int closer);
    ExprPtr MakeExpr(ExprKind kind, int pos);
    ExprPtr MakeBinary(int op, ExprPtr left, ExprPtr right, int pos);
    void Enter();
    void Leave() { --FNesting; }
};

} // namespace script
