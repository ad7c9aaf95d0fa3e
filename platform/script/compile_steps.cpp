// Steps made when a unit is compiled, before anything runs: each routine's frame is laid out,
// names are bound to slots and routines wherever nothing at run time can change what they
// mean, and a call from one script routine to another with the wrong number of arguments is
// found even where it would never run.
#include "platform/script/interpreter.h"
#include "platform/script/parser.h"
#include "platform/script/script_texts.h"
#include "platform/script/tokenizer.h"

#include <functional>
#include <set>

namespace script {

namespace {

// The statements and top-level expressions of a tree, outside "with" bodies (where a name may
// be a member of the with-object) and handlers that name their exception (E shadows), unless
// `whole` asks for those too.
void CollectTree(Stmt& stmt, std::vector<Stmt*>& statements, std::vector<Expr*>& exprs, bool whole = false) {
    if (stmt.Kind == StmtKind::With && !whole) return;
    statements.push_back(&stmt);
    for (ExprPtr* expr : {&stmt.Target, &stmt.Value, &stmt.Cond, &stmt.Limit})
        if (*expr) exprs.push_back(expr->get());
    for (ExprPtr& expr : stmt.Withs)
        exprs.push_back(expr.get());
    for (StmtPtr* child : {&stmt.Then, &stmt.Else})
        if (*child) CollectTree(**child, statements, exprs, whole);
    for (StmtList* list : {&stmt.Body, &stmt.FinallyBody, &stmt.ElseBody})
        for (StmtPtr& child : *list)
            CollectTree(*child, statements, exprs, whole);
    for (CaseBranch& branch : stmt.Branches) {
        for (ExprPtr& label : branch.Labels)
            exprs.push_back(label.get());
        if (branch.Body) CollectTree(*branch.Body, statements, exprs, whole);
    }
    for (ExceptHandler& handler : stmt.Handlers)
        if (handler.Body && (whole || handler.VarName.empty()))
            CollectTree(*handler.Body, statements, exprs, whole);
}

// What a name means inside `routine` when compiled: a slot of it or of a routine around it
// (`Levels` out), or a routine nested in one of them.
struct ScopedName {
    int Slot = -1;
    int Levels = 0;
    const RoutineDecl* Owner = nullptr; // the routine whose frame holds the slot
    const RoutineDecl* Nested = nullptr;
};

ScopedName FindInScope(const RoutineDecl* routine, const AnsiString& key, std::string_view name) {
    int levels = 0;
    for (const RoutineDecl* r = routine; r; r = r->Parent, ++levels) {
        if (const auto found = r->SlotIndex.find(key); found != r->SlotIndex.end())
            return {found->second, levels, r, nullptr};
        if (const RoutineDecl* nested = r->FindNested(name)) return {-1, levels, nullptr, nested};
    }
    return {};
}

const RoutineDecl* Outermost(const RoutineDecl& routine) {
    const RoutineDecl* outer = &routine;
    while (outer->Parent)
        outer = outer->Parent;
    return outer;
}

// The ordinal types whose arithmetic is the 32-bit Integer's (smaller ones widen to it).
bool IsIntegerType(const TypeNodePtr& type) {
    if (!type || type->TypeKind != TypeNode::Named) return false;
    for (const char* name : {"Integer", "LongInt", "SmallInt", "ShortInt", "Byte", "Word"})
        if (SameText(type->Name, name)) return true;
    return false;
}

bool IsIntegerOperator(int op) {
    switch (op) {
    case tkPlus:
    case tkMinus:
    case tkMul:
    case tkDiv:
    case tkMod:
    case tkAnd:
    case tkOr:
    case opXor:
    case opShl:
    case opShr:
        return true;
    default:
        return false;
    }
}

// Low(T) or High(T) of an ordinal or array type, as a value of the type.
Variant TypeBound(const TypeNode& type, bool high) {
    const auto [low, highBound] = type.Bounds.front();
    return Variant(high ? highBound : low);
}

Variant OrdinalBound(std::string_view typeName, int64_t value) {
    if (SameText(typeName, "Char")) return Variant(AnsiString(1, char(value)));
    if (SameText(typeName, "Boolean")) return Variant(value != 0);
    return WholeNumber(value);
}

// Every expression below `roots`, without recursion: expressions can be very long chains.
template <class Visit> void ForEachExpr(std::vector<Expr*> pending, Visit&& visit) {
    while (!pending.empty()) {
        Expr& expr = *pending.back();
        pending.pop_back();
        for (ExprPtr* child : {&expr.Left, &expr.Right})
            if (*child) pending.push_back(child->get());
        for (ExprPtr& arg : expr.Args)
            pending.push_back(arg.get());
        visit(expr);
    }
}

bool SameBinding(const Expr& a, const Expr& b) {
    return a.Kind == ExprKind::Name && b.Kind == ExprKind::Name && a.Style == ArgsStyle::None &&
           b.Style == ArgsStyle::None &&
           ((a.LocalSlot >= 0 && a.LocalSlot == b.LocalSlot) ||
            (a.GlobalSlot && a.GlobalSlot == b.GlobalSlot));
}

// "s := s + t" may grow s in place when evaluating t cannot read or change s: t names
// neither s nor anything that runs code, except that calls cannot reach a local of a routine
// without nested routines.
bool CanAppendInPlace(Stmt& stmt, const RoutineDecl* routine) {
    if (stmt.Kind != StmtKind::Assign || stmt.Value->Kind != ExprKind::Binary || stmt.Value->Op != tkPlus ||
        !SameBinding(*stmt.Target, *stmt.Value->Left))
        return false;
    const Expr& right = *stmt.Value->Right;
    if (right.Kind == ExprKind::Literal && !right.Value.IsString()) return false; // s + 1 adds numbers
    const bool local =
        stmt.Target->LocalSlot >= 0 && stmt.Target->OuterLevels == 0 && routine->Nested.empty();
    bool safe = true;
    ForEachExpr({stmt.Value->Right.get()}, [&](const Expr& expr) {
        if (expr.Kind == ExprKind::Name && SameBinding(expr, *stmt.Target)) safe = false;
        const bool plainSlot = expr.Kind == ExprKind::Name && expr.Style == ArgsStyle::None &&
                               (expr.LocalSlot >= 0 || expr.GlobalSlot);
        const bool runsCode = (expr.Kind == ExprKind::Name && !plainSlot) || expr.Kind == ExprKind::Member ||
                              expr.Kind == ExprKind::Index;
        if (runsCode && !local) safe = false;
        if (expr.Kind == ExprKind::Name && expr.Style != ArgsStyle::None) // a var argument aliases
            for (const ExprPtr& arg : expr.Args)
                if (SameBinding(*arg, *stmt.Target)) safe = false;
    });
    return safe;
}

} // namespace

// The script routine a call by `name` reaches when no local shadows it: the unit's own names
// first, then the used units', each unit's variables before its routines.
const RoutineDecl* Interpreter::StaticRoutine(const UnitState& unit, std::string_view name) const {
    std::vector<const UnitState*> units{&unit};
    units.insert(units.end(), unit.Uses.begin(), unit.Uses.end());
    const AnsiString key = NameKey(name);
    for (const UnitState* candidate : units) {
        if (candidate->Globals.count(key)) return nullptr;
        if (const RoutineDecl* routine = FindUnitRoutine(*candidate, name)) return routine;
    }
    return nullptr;
}

void Interpreter::LayOutRoutine(RoutineDecl& routine, const UnitState& unit) {
    auto add = [&routine](const AnsiString& name, Variant value, TVarType coerce, TypeNodePtr type) {
        const auto [found, added] =
            routine.SlotIndex.emplace(NameKey(name), int(routine.SlotDefaults.size()));
        if (added) {
            routine.SlotDefaults.push_back(std::move(value));
            routine.SlotCoerce.push_back(coerce);
            routine.SlotTypes.push_back(std::move(type));
        } else { // a local of a parameter's name shares its slot
            routine.SlotDefaults[size_t(found->second)] = std::move(value);
            routine.SlotCoerce[size_t(found->second)] = coerce;
            routine.SlotTypes[size_t(found->second)] = std::move(type);
        }
        return found->second;
    };
    for (const ParamDecl& param : routine.Params)
        routine.HasVarParams = routine.HasVarParams || param.IsVar;
    for (ParamDecl& param : routine.Params) {
        param.SlotIndex =
            add(param.Name, {}, param.IsVar || param.IsArray ? varEmpty : SimpleTypeOf(param.TypeName),
                ParamType(param));
        if (param.IsOut && !param.IsArray) SetOutStart(param, unit);
    }
    TVarType coerce = varEmpty;
    for (const VarDecl& decl : routine.Consts) {
        DefaultValue(decl.Type, unit, coerce);
        routine.ConstSlots.push_back(add(decl.Name, {}, coerce, decl.Type));
    }
    for (const VarDecl& decl : routine.Locals) {
        Variant value = DefaultValue(decl.Type, unit, coerce);
        routine.LocalSlots.push_back(add(decl.Name, std::move(value), coerce, decl.Type));
    }
    if (routine.IsFunction) {
        Variant value = DefaultValue(routine.ResultType, unit, coerce);
        routine.ResultSlot = add("Result", std::move(value), coerce, routine.ResultType);
    }
    if (!routine.ClassName.empty())
        routine.SelfSlot = add("Self", Variant::FromObject(nullptr), varEmpty, nullptr);
    for (const auto& nested : routine.Nested) {
        if (routine.SlotIndex.count(NameKey(nested->Name)))
            FailCompile(unit, ecRedeclared, KXRtlText(scripttext::Redeclared, {nested->Name}), nested->Pos);
        LayOutRoutine(*nested, unit);
    }
}

// A parameter's declared type as a type node: "array of T" for an open array.
TypeNodePtr Interpreter::ParamType(const ParamDecl& param) {
    if (param.TypeName.empty()) return nullptr;
    auto named = std::make_shared<TypeNode>();
    named->Name = param.TypeName;
    if (!param.IsArray) return named;
    auto open = std::make_shared<TypeNode>();
    open->TypeKind = TypeNode::OpenArray;
    open->Element = std::move(named);
    return open;
}

// Strings, Variants and dynamic arrays are the types an out parameter empties on entry.
void Interpreter::SetOutStart(ParamDecl& param, const UnitState& unit) const {
    const TypeNodePtr type = ResolveType(ParamType(param), unit);
    if (!type) return;
    if (type->TypeKind == TypeNode::OpenArray) {
        param.ClearsOnEntry = true;
        param.Cleared = Variant::FromArray({});
    } else if (type->TypeKind == TypeNode::Named) {
        const bool text = SimpleTypeOf(type->Name) == varString && !SameText(type->Name, "Char");
        param.ClearsOnEntry = text || SameText(type->Name, "Variant") || SameText(type->Name, "OleVariant");
        param.Cleared = text ? Variant(AnsiString()) : Variant();
    }
}

// In a method, a field or method of the object comes before the unit's names, and which class
// the object has is known only when it runs: names of any script class's members stay unbound
// there (and in the routines nested in a method).
void Interpreter::BindNames(UnitState& unit) {
    std::set<AnsiString> memberNames;
    for (const auto& [key, anyUnit] : FUnits)
        for (const ClassDecl& cls : anyUnit->Ast->Classes) {
            for (const FieldNode& field : cls.Fields)
                memberNames.insert(NameKey(field.Name));
            for (const AnsiString& method : cls.Methods)
                memberNames.insert(NameKey(method));
        }
    for (Stmt* body : {unit.Ast->Init.get(), unit.Ast->Final.get()})
        if (body) BindNames(unit, nullptr, *body, {});
    std::function<void(RoutineDecl&)> bind = [&](RoutineDecl& routine) {
        if (routine.Body)
            BindNames(unit, &routine, *routine.Body,
                      Outermost(routine)->ClassName.empty() ? std::set<AnsiString>() : memberNames);
        for (const auto& nested : routine.Nested)
            bind(*nested);
    };
    for (const auto& routine : unit.Ast->Routines)
        bind(*routine);
}

void Interpreter::BindNames(UnitState& unit, const RoutineDecl* routine, Stmt& body,
                            const std::set<AnsiString>& members) {
    FoldTypeBounds(unit, routine, body);
    std::vector<UnitState*> units{&unit};
    units.insert(units.end(), unit.Uses.begin(), unit.Uses.end());
    std::vector<Stmt*> statements;
    std::vector<Expr*> roots;
    CollectTree(body, statements, roots);
    ForEachExpr(std::move(roots), [&](Expr& expr) {
        if (expr.Kind == ExprKind::Literal) {
            const TVarType type = expr.Value.VarType();
            if (type == varInteger || type == varInt64) {
                expr.WholeKind = type == varInteger ? Expr::Whole::Integer : Expr::Whole::Int64;
                expr.WholeValue = expr.Value.AsInt64();
            }
            return;
        }
        if (expr.Kind != ExprKind::Name || expr.Op == opInherited) return;
        const AnsiString key = NameKey(expr.Name);
        const ScopedName scoped = FindInScope(routine, key, expr.Name);
        if (scoped.Slot >= 0) {
            expr.LocalSlot = scoped.Slot;
            expr.OuterLevels = scoped.Levels;
            return;
        }
        if (scoped.Nested) {
            expr.BoundRoutine = scoped.Nested;
            expr.BoundUnit = &unit;
            return;
        }
        if (members.count(key)) return;
        for (UnitState* candidate : units) {
            if (const auto global = candidate->Globals.find(key); global != candidate->Globals.end()) {
                expr.GlobalSlot = &global->second;
                return;
            }
            if (const RoutineDecl* found = FindUnitRoutine(*candidate, expr.Name)) {
                expr.BoundRoutine = found;
                expr.BoundUnit = candidate;
                return;
            }
        }
    });
    for (Stmt* stmt : statements)
        stmt->AppendsInPlace = CanAppendInPlace(*stmt, routine);
    TypeExpressions(unit, routine, body);
}

// Low(T) and High(T) of an enumeration, an ordinal type or a static array type become their
// values, and so do Low(v) and High(v) of a variable of an enumeration; a variable or routine
// of the script named like the type or the function keeps its meaning.
void Interpreter::FoldTypeBounds(const UnitState& unit, const RoutineDecl* routine, Stmt& body) {
    std::vector<const UnitState*> units{&unit};
    units.insert(units.end(), unit.Uses.begin(), unit.Uses.end());
    // The declared type of a script variable of that name, or null; `found` tells whether the
    // script has anything of the name.
    auto scriptType = [&](std::string_view name, bool& found) -> TypeNodePtr {
        const AnsiString key = NameKey(name);
        const ScopedName scoped = FindInScope(routine, key, name);
        found = true;
        if (scoped.Slot >= 0) return scoped.Owner->SlotTypes[size_t(scoped.Slot)];
        if (scoped.Nested) return nullptr;
        for (const UnitState* candidate : units) {
            if (const auto global = candidate->Globals.find(key); global != candidate->Globals.end()) {
                const auto typed = FGlobalTypes.find(&global->second);
                return typed == FGlobalTypes.end() ? nullptr : typed->second;
            }
            if (FindUnitRoutine(*candidate, name)) return nullptr;
        }
        found = false;
        return nullptr;
    };
    auto boundOf = [&](const Expr& arg, bool high, Variant& value) {
        bool isVariable = false;
        TypeNodePtr type = scriptType(arg.Name, isVariable);
        if (!isVariable) type = FindType(unit, arg.Name);
        type = ResolveType(type, unit);
        if (type &&
            (type->TypeKind == TypeNode::Enum || (!isVariable && type->TypeKind == TypeNode::Array))) {
            value = TypeBound(*type, high);
            return true;
        }
        int64_t low = 0;
        int64_t highBound = 0;
        if (isVariable || !OrdinalTypeRange(arg.Name, low, highBound)) return false;
        value = OrdinalBound(arg.Name, high ? highBound : low);
        return true;
    };
    std::vector<Stmt*> statements;
    std::vector<Expr*> roots;
    CollectTree(body, statements, roots, true);
    std::vector<std::pair<Expr*, Variant>> folds;
    ForEachExpr(std::move(roots), [&](Expr& expr) {
        if (expr.Kind != ExprKind::Name || expr.Op == opInherited || expr.Style != ArgsStyle::Parens ||
            expr.Args.size() != 1)
            return;
        const bool high = SameText(expr.Name, "High");
        if (!high && !SameText(expr.Name, "Low")) return;
        const Expr& arg = *expr.Args.front();
        Variant value;
        bool shadowed = false;
        scriptType(expr.Name, shadowed);
        if (arg.Kind == ExprKind::Name && arg.Style == ArgsStyle::None && !shadowed &&
            boundOf(arg, high, value))
            folds.emplace_back(&expr, std::move(value));
    });
    for (auto& [expr, value] : folds) { // after the walk, which still holds the arguments
        expr->Kind = ExprKind::Literal;
        expr->Value = std::move(value);
        expr->Args.clear();
        expr->Style = ArgsStyle::None;
    }
}

// Marks the expressions whose value is a 32-bit Integer by their declared types, children
// before parents, and gives SetLength the start value of its variable's new elements.
void Interpreter::TypeExpressions(const UnitState& unit, const RoutineDecl* routine, Stmt& body) {
    std::vector<Stmt*> statements;
    std::vector<Expr*> roots;
    CollectTree(body, statements, roots);
    std::vector<Expr*> order;
    ForEachExpr(std::move(roots), [&](Expr& expr) { order.push_back(&expr); });
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Expr& expr = **it;
        switch (expr.Kind) {
        case ExprKind::Literal:
            expr.IntegerTyped = expr.Value.VarType() == varInteger;
            break;
        case ExprKind::Unary:
            expr.IntegerTyped = expr.Left->IntegerTyped;
            break;
        case ExprKind::Binary:
            expr.IntegerTyped =
                IsIntegerOperator(expr.Op) && expr.Left->IntegerTyped && expr.Right->IntegerTyped;
            break;
        case ExprKind::Name:
            if (expr.Op == opInherited) break;
            if (SameText(expr.Name, "SetLength") && expr.Args.size() >= 2) {
                TVarType ignored = varEmpty;
                if (const TypeNodePtr element = IndexedType(StaticType(*expr.Args.front(), routine, unit),
                                                            expr.Args.size() - 1, unit))
                    expr.NewElement = DefaultValue(element, unit, ignored);
            }
            expr.IntegerTyped = IsIntegerName(expr, routine, unit);
            break;
        default:
            expr.IntegerTyped = IsIntegerType(ResolveType(StaticType(expr, routine, unit), unit));
            break;
        }
    }
}

bool Interpreter::IsIntegerName(const Expr& expr, const RoutineDecl* routine, const UnitState& unit) const {
    const bool bound = expr.LocalSlot >= 0 || expr.GlobalSlot || expr.BoundRoutine;
    if (!bound) // Integer(x)
        return expr.Style == ArgsStyle::Parens && expr.Args.size() == 1 &&
               (SameText(expr.Name, "Integer") || SameText(expr.Name, "LongInt"));
    if (expr.GlobalSlot && expr.GlobalSlot->ReadOnly && expr.Style == ArgsStyle::None &&
        !FGlobalTypes.count(expr.GlobalSlot)) // an untyped constant
        return expr.GlobalSlot->Value.VarType() == varInteger;
    return IsIntegerType(ResolveType(StaticType(expr, routine, unit), unit));
}

// The declared type of what an expression stands for, where the compiled bindings tell it: a
// variable, an element or field of one, a script function's result; null otherwise (and for
// chains of fields and indexes longer than any declared type nests).
TypeNodePtr Interpreter::StaticType(const Expr& expr, const RoutineDecl* routine, const UnitState& unit,
                                    int depth) const {
    constexpr int kMaxChain = 16; // keeps the typing of a long chain linear
    if (depth > kMaxChain) return nullptr;
    const size_t indexes = expr.Style == ArgsStyle::Brackets ? expr.Args.size() : 0;
    switch (expr.Kind) {
    case ExprKind::Name: {
        if (expr.BoundRoutine)
            return expr.Style == ArgsStyle::Brackets ? nullptr : expr.BoundRoutine->ResultType;
        if (expr.Style == ArgsStyle::Parens) return nullptr;
        TypeNodePtr type;
        if (expr.LocalSlot >= 0) {
            const RoutineDecl* owner = routine;
            for (int level = expr.OuterLevels; level > 0 && owner; --level)
                owner = owner->Parent;
            if (owner) type = owner->SlotTypes[size_t(expr.LocalSlot)];
        } else if (const auto found = FGlobalTypes.find(expr.GlobalSlot); found != FGlobalTypes.end()) {
            type = found->second;
        }
        return IndexedType(type, indexes, unit);
    }
    case ExprKind::Member: {
        const TypeNodePtr base = ResolveType(StaticType(*expr.Left, routine, unit, depth + 1), unit);
        if (!base || base->TypeKind != TypeNode::Record || expr.Style == ArgsStyle::Parens) return nullptr;
        for (const FieldNode& field : base->Fields)
            if (SameText(field.Name, expr.Name)) return IndexedType(field.Type, indexes, unit);
        return nullptr;
    }
    case ExprKind::Index:
        return IndexedType(StaticType(*expr.Left, routine, unit, depth + 1), indexes, unit);
    default:
        return nullptr;
    }
}

// A named type followed to the type it stands for; a simple type's name stays as it is.
TypeNodePtr Interpreter::ResolveType(TypeNodePtr type, const UnitState& unit) const {
    for (int hops = 0; type && type->TypeKind == TypeNode::Named && hops < 64; ++hops) {
        TypeNodePtr declared = FindType(unit, type->Name);
        if (!declared) return type;
        type = std::move(declared);
    }
    return type;
}

// The element type after `indexes` indexes into an array type; null where it is no array.
TypeNodePtr Interpreter::IndexedType(TypeNodePtr type, size_t indexes, const UnitState& unit) const {
    for (size_t i = 0; i < indexes && type; ++i) {
        type = ResolveType(type, unit);
        if (!type) return nullptr;
        if (type->TypeKind == TypeNode::Array && type->Bounds.size() > 1) {
            auto rest = std::make_shared<TypeNode>(*type);
            rest->Bounds.erase(rest->Bounds.begin());
            type = std::move(rest);
        } else if (type->TypeKind == TypeNode::Array || type->TypeKind == TypeNode::OpenArray) {
            type = type->Element;
        } else {
            return nullptr;
        }
    }
    return type;
}

void Interpreter::CheckCallCounts(const UnitState& unit) const {
    if (unit.Ast->Init) CheckCallCounts(unit, nullptr, *unit.Ast->Init);
    if (unit.Ast->Final) CheckCallCounts(unit, nullptr, *unit.Ast->Final);
    std::function<void(const RoutineDecl&)> check = [&](const RoutineDecl& routine) {
        if (routine.Body) CheckCallCounts(unit, &routine, *routine.Body);
        for (const auto& nested : routine.Nested)
            check(*nested);
    };
    for (const auto& routine : unit.Ast->Routines)
        if (routine->ClassName.empty()) check(*routine);
}

void Interpreter::CheckCallCounts(const UnitState& unit, const RoutineDecl* routine, Stmt& body) const {
    std::vector<Stmt*> statements;
    std::vector<Expr*> roots;
    CollectTree(body, statements, roots);
    ForEachExpr(std::move(roots), [&](const Expr& expr) {
        if (expr.Kind != ExprKind::Name || expr.Op == opInherited || expr.Style != ArgsStyle::Parens) return;
        const ScopedName scoped = FindInScope(routine, NameKey(expr.Name), expr.Name);
        if (scoped.Slot >= 0) return;
        const RoutineDecl* callee = scoped.Nested ? scoped.Nested : StaticRoutine(unit, expr.Name);
        const size_t expected = callee ? callee->Params.size() : expr.Args.size();
        if (expr.Args.size() < expected)
            FailCompile(unit, ecNotEnoughParams, KXRtlText(scripttext::NotEnoughParams), expr.Pos);
        if (expr.Args.size() > expected)
            FailCompile(unit, ecTooManyParams, KXRtlText(scripttext::TooManyParams), expr.Pos);
    });
}

} // namespace script
