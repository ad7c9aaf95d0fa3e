// Steps made when a unit is compiled, before anything runs: each routine's frame is laid out,
// names are bound to slots and routines wherever nothing at run time can change what they
// mean, and a call from one script routine to another with the wrong number of arguments is
// found even where it would never run.
#include "platform/script/interpreter.h"
#include "platform/script/tokenizer.h"

#include <set>

namespace script {

namespace {

// Names a call inside `routine` could mean before the unit's routines: its slots.
std::set<AnsiString> ShadowingNames(const RoutineDecl& routine) {
    std::set<AnsiString> names;
    for (const auto& [key, index] : routine.SlotIndex)
        names.insert(key);
    return names;
}

// The statements and top-level expressions of a tree, outside "with" bodies (where a name may
// be a member of the with-object) and handlers that name their exception (E shadows).
void CollectTree(Stmt& stmt, std::vector<Stmt*>& statements, std::vector<Expr*>& exprs) {
    if (stmt.Kind == StmtKind::With) return;
    statements.push_back(&stmt);
    for (ExprPtr* expr : {&stmt.Target, &stmt.Value, &stmt.Cond, &stmt.Limit})
        if (*expr) exprs.push_back(expr->get());
    for (StmtPtr* child : {&stmt.Then, &stmt.Else})
        if (*child) CollectTree(**child, statements, exprs);
    for (StmtList* list : {&stmt.Body, &stmt.FinallyBody, &stmt.ElseBody})
        for (StmtPtr& child : *list)
            CollectTree(*child, statements, exprs);
    for (CaseBranch& branch : stmt.Branches) {
        for (ExprPtr& label : branch.Labels)
            exprs.push_back(label.get());
        if (branch.Body) CollectTree(*branch.Body, statements, exprs);
    }
    for (ExceptHandler& handler : stmt.Handlers)
        if (handler.Body && handler.VarName.empty()) CollectTree(*handler.Body, statements, exprs);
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
// neither s nor anything that runs code, except that calls cannot reach a routine's local.
bool CanAppendInPlace(Stmt& stmt) {
    if (stmt.Kind != StmtKind::Assign || stmt.Value->Kind != ExprKind::Binary || stmt.Value->Op != tkPlus ||
        !SameBinding(*stmt.Target, *stmt.Value->Left))
        return false;
    const Expr& right = *stmt.Value->Right;
    if (right.Kind == ExprKind::Literal && !right.Value.IsString()) return false; // s + 1 adds numbers
    const bool local = stmt.Target->LocalSlot >= 0;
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
    auto add = [&routine](const AnsiString& name, Variant value, TVarType coerce) {
        const auto [found, added] =
            routine.SlotIndex.emplace(NameKey(name), int(routine.SlotDefaults.size()));
        if (added) {
            routine.SlotDefaults.push_back(std::move(value));
            routine.SlotCoerce.push_back(coerce);
        } else { // a local of a parameter's name shares its slot
            routine.SlotDefaults[size_t(found->second)] = std::move(value);
            routine.SlotCoerce[size_t(found->second)] = coerce;
        }
        return found->second;
    };
    for (const ParamDecl& param : routine.Params)
        routine.HasVarParams = routine.HasVarParams || param.IsVar;
    for (ParamDecl& param : routine.Params)
        param.SlotIndex =
            add(param.Name, {}, param.IsVar || param.IsArray ? varEmpty : SimpleTypeOf(param.TypeName));
    TVarType coerce = varEmpty;
    for (const VarDecl& decl : routine.Consts) {
        DefaultValue(decl.Type, unit, coerce);
        routine.ConstSlots.push_back(add(decl.Name, {}, coerce));
    }
    for (const VarDecl& decl : routine.Locals) {
        Variant value = DefaultValue(decl.Type, unit, coerce);
        routine.LocalSlots.push_back(add(decl.Name, std::move(value), coerce));
    }
    if (routine.IsFunction) {
        Variant value = DefaultValue(routine.ResultType, unit, coerce);
        routine.ResultSlot = add("Result", std::move(value), coerce);
    }
    if (!routine.ClassName.empty()) routine.SelfSlot = add("Self", Variant::FromObject(nullptr), varEmpty);
}

// In a method, a field or method of the object comes before the unit's names, and which class
// the object has is known only when it runs: names of any script class's members stay unbound
// there.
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
    for (const auto& routine : unit.Ast->Routines)
        if (routine->Body)
            BindNames(unit, routine.get(), *routine->Body,
                      routine->ClassName.empty() ? std::set<AnsiString>() : memberNames);
}

void Interpreter::BindNames(UnitState& unit, const RoutineDecl* routine, Stmt& body,
                            const std::set<AnsiString>& members) {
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
        if (routine)
            if (const auto local = routine->SlotIndex.find(key); local != routine->SlotIndex.end()) {
                expr.LocalSlot = local->second;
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
        stmt->AppendsInPlace = CanAppendInPlace(*stmt);
}

void Interpreter::CheckCallCounts(const UnitState& unit) const {
    if (unit.Ast->Init) CheckCallCounts(unit, *unit.Ast->Init, {});
    if (unit.Ast->Final) CheckCallCounts(unit, *unit.Ast->Final, {});
    for (const auto& routine : unit.Ast->Routines)
        if (routine->Body && routine->ClassName.empty())
            CheckCallCounts(unit, *routine->Body, ShadowingNames(*routine));
}

void Interpreter::CheckCallCounts(const UnitState& unit, Stmt& body,
                                  const std::set<AnsiString>& shadowing) const {
    std::vector<Stmt*> statements;
    std::vector<Expr*> roots;
    CollectTree(body, statements, roots);
    ForEachExpr(std::move(roots), [&](const Expr& expr) {
        if (expr.Kind != ExprKind::Name || expr.Op == opInherited || expr.Style != ArgsStyle::Parens ||
            shadowing.count(NameKey(expr.Name)))
            return;
        const RoutineDecl* callee = StaticRoutine(unit, expr.Name);
        const size_t expected = callee ? callee->Params.size() : expr.Args.size();
        if (expr.Args.size() < expected)
            FailCompile(unit, ecNotEnoughParams, "Not enough actual parameters", expr.Pos);
        if (expr.Args.size() > expected)
            FailCompile(unit, ecTooManyParams, "Too many actual parameters", expr.Pos);
    });
}

} // namespace script
