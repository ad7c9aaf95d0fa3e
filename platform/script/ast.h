#pragma once
// The syntax tree the parser builds and the evaluator walks. Every node keeps the byte offset
// of its first token in its unit's source, so run-time errors point where they arose.
#include "platform/rtl/variant.h"

#include <map>
#include <memory>
#include <vector>

namespace script {

struct Expr;
struct Stmt;
struct Slot;
struct UnitState;
struct RoutineDecl;
struct TypeNode;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;
using ExprList = std::vector<ExprPtr>;
using StmtList = std::vector<StmtPtr>;
using TypeNodePtr = std::shared_ptr<const TypeNode>;

enum class ExprKind {
    Literal,    // Value
    Name,       // Name, optional Args
    Member,     // Left.Name, optional Args
    Index,      // Left[Args]: indexing the value of any expression
    Unary,      // Op Left
    Binary,     // Left Op Right
    SetBuilder, // [Args]; an element may be a Range
    Range,      // Left..Right inside a set builder or case label
};

// Operators without a token kind of their own (the words are identifiers to the tokenizer).
constexpr int opXor = 200;
constexpr int opShl = 201;
constexpr int opShr = 202;
// A parenthesised list initialising a typed array constant: Kind SetBuilder with this Op.
constexpr int opArrayInit = 203;
// "inherited Name(...)" or a bare "inherited": Kind Name with this Op (Name empty when bare).
constexpr int opInherited = 204;
// "SetLength(v, n, ...)" resolved to the built-in when compiled: Kind Name with this Op.
constexpr int opSetLength = 205;

enum class ArgsStyle { None, Parens, Brackets };

struct Expr {
    Expr() = default;
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;
    ~Expr();

    ExprKind Kind;
    int Pos = 0;
    Variant Value;
    AnsiString Name;
    int Op = 0; // token kind of the operator
    ExprPtr Left;
    ExprPtr Right;
    ExprList Args;
    ArgsStyle Style = ArgsStyle::None;

    // A name's meaning, fixed when the unit is compiled wherever no "with" or except handler
    // can change it: a slot of the routine's frame, a unit variable, or a script routine.
    // Names left unbound are resolved when they run.
    int LocalSlot = -1;
    int OuterLevels = 0; // a LocalSlot of the routine that many levels out (nested routines)
    Slot* GlobalSlot = nullptr;
    // A whole-number literal's value, read once when compiled (Kind Literal only).
    enum class Whole : uint8_t { No, Integer, Int64 } WholeKind = Whole::No;
    int64_t WholeValue = 0;
    const RoutineDecl* BoundRoutine = nullptr;
    UnitState* BoundUnit = nullptr;
    // The value is a 32-bit Integer by the declared types of what it is made of (Integer
    // variables, literals and results): its arithmetic wraps as an Integer's does.
    bool IntegerTyped = false;
    // SetLength(v, ...): what new elements of v start as, when v's declared type is known.
    Variant NewElement;
};

// A long chain (a + b + c ..., a.b.c ...) nests deeper than the native stack could follow
// with recursive destructors, so the children are taken apart in a loop.
inline Expr::~Expr() {
    if (!Left && !Right && Args.empty()) return;
    std::vector<ExprPtr> pending;
    auto takeChildren = [&pending](Expr& expr) {
        if (expr.Left) pending.push_back(std::move(expr.Left));
        if (expr.Right) pending.push_back(std::move(expr.Right));
        for (ExprPtr& arg : expr.Args)
            if (arg) pending.push_back(std::move(arg));
    };
    takeChildren(*this);
    while (!pending.empty()) {
        ExprPtr expr = std::move(pending.back());
        pending.pop_back();
        takeChildren(*expr);
    }
}

enum class StmtKind {
    Empty,
    Compound,   // Body
    Assign,     // Target := Value
    Call,       // Value evaluated, result dropped
    If,         // Cond, Then, Else
    While,      // Cond, Then
    Repeat,     // Body, Cond
    For,        // Target := Value to|downto Limit do Then
    Case,       // Cond of Branches else Else
    With,       // Withs do Then
    TryFinally, // Body, then FinallyBody on every way out
    TryExcept,  // Body except Handlers else ElseBody
    Raise,      // optional Value
    Break,
    Continue,
    Exit, // optional Value (Exit(x) sets Result)
};

struct CaseBranch {
    ExprList Labels; // values or ranges
    StmtPtr Body;
};

struct ExceptHandler {
    AnsiString VarName;   // "E" in "on E: Exception do", may be empty
    AnsiString ClassName; // "Exception"
    StmtPtr Body;
};

struct Stmt {
    StmtKind Kind = StmtKind::Empty;
    int Pos = 0;
    ExprPtr Target;
    ExprPtr Value;
    ExprPtr Cond;
    ExprPtr Limit;
    bool Downto = false;
    StmtPtr Then;
    StmtPtr Else;
    StmtList Body;
    StmtList FinallyBody;
    StmtList ElseBody;
    bool HasElse = false;
    ExprList Withs;
    std::vector<CaseBranch> Branches;
    std::vector<ExceptHandler> Handlers;
    // "s := s + t" where nothing in t can reach s: set when the unit is compiled, so that the
    // text grows where it lives instead of being copied whole on every append.
    bool AppendsInPlace = false;
};

// Types are only names plus the shapes that need storage: static arrays and records.
struct FieldNode {
    AnsiString Name;
    TypeNodePtr Type;
};

// Storage is allocated whole when a variable comes to life; no variable may hold more cells.
constexpr int64_t kMaxTypeCells = 10'000'000;

struct TypeNode {
    enum Kind { Named, Array, OpenArray, Record, Set, Enum } TypeKind = Named;
    int Pos = 0;
    AnsiString Name;                         // Named: the type name as written; Enum: its name
    std::vector<std::pair<int, int>> Bounds; // Array: one pair per dimension; Enum: 0..count - 1
    TypeNodePtr Element;                     // Array, OpenArray
    std::vector<FieldNode> Fields;           // Record
    AnsiString RecordKey;                    // Record: the key that record values carry
};

struct VarDecl {
    AnsiString Name;
    TypeNodePtr Type; // null for an untyped constant
    ExprPtr Init;     // constants and initialised variables
    int Pos = 0;
};

struct ParamDecl {
    AnsiString Name;
    bool IsVar = false;
    bool IsOut = false; // also IsVar
    bool IsConst = false;
    bool IsArray = false; // "array of T"
    AnsiString TypeName;
    int SlotIndex = 0; // in the routine's frame, set when the unit is compiled
    // An out parameter of a string, Variant or dynamic array type: the caller's variable is
    // set to this empty value when the call starts (set when the unit is compiled).
    bool ClearsOnEntry = false;
    Variant Cleared;
};

struct RoutineDecl {
    AnsiString Name;
    AnsiString ClassName; // "TFoo" in "procedure TFoo.Bar": a method of script class TFoo
    bool IsConstructor = false;
    bool IsDestructor = false;
    bool IsFunction = false;
    bool IsExternal = false;
    bool HasBody = false;
    bool IsForward = false; // "forward": the body follows later in the same section
    bool InInterface = false;
    std::vector<ParamDecl> Params;
    TypeNodePtr ResultType;
    std::vector<VarDecl> Locals;
    std::vector<VarDecl> Consts;
    StmtPtr Body;
    int Pos = 0;

    // The frame's layout, set when the unit is compiled: one slot per parameter, constant,
    // local variable and Result, with the value and stored type each starts with.
    std::map<AnsiString, int> SlotIndex; // by upper-cased name
    std::vector<Variant> SlotDefaults;
    std::vector<TVarType> SlotCoerce;
    std::vector<TypeNodePtr> SlotTypes; // declared types, where written
    std::vector<int> ConstSlots;
    std::vector<int> LocalSlots;
    int ResultSlot = -1;
    int SelfSlot = -1; // methods of script classes
    bool HasVarParams = false;

    // Routines declared inside this one: they see its parameters and variables.
    std::vector<std::unique_ptr<RoutineDecl>> Nested;
    const RoutineDecl* Parent = nullptr;
    const RoutineDecl* FindNested(std::string_view name) const {
        for (const auto& nested : Nested)
            if (SameText(nested->Name, name)) return nested.get();
        return nullptr;
    }
};

// A script class: fields and the names of its methods; the method bodies are routines with
// the class's name.
struct ClassDecl {
    AnsiString Name;
    AnsiString ParentName; // empty for TObject
    std::vector<FieldNode> Fields;
    std::vector<AnsiString> Methods;
    int Pos = 0;
};

struct UnitAst {
    AnsiString Name; // as declared; empty for a bare block
    std::vector<AnsiString> Uses;
    std::vector<VarDecl> Vars;
    std::vector<VarDecl> Consts;
    std::vector<std::pair<AnsiString, TypeNodePtr>> Types;
    std::vector<std::unique_ptr<RoutineDecl>> Routines;
    std::vector<ClassDecl> Classes;
    StmtPtr Init;  // program block, unit initialization or begin..end section
    StmtPtr Final; // unit finalization
};

} // namespace script
