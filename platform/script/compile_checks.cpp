// Checks made when a unit is compiled, before anything runs: a call from one script routine
// to another with the wrong number of arguments is found even where it would never run.
#include "platform/script/interpreter.h"

#include <set>

namespace script {

namespace {

// Names a call inside `routine` could mean before the unit's routines: its parameters,
// locals, constants and Result.
std::set<AnsiString> ShadowingNames(const RoutineDecl& routine) {
    std::set<AnsiString> names{"RESULT"};
    for (const ParamDecl& param : routine.Params)
        names.insert(NameKey(param.Name));
    for (const auto* decls : {&routine.Locals, &routine.Consts})
        for (const VarDecl& decl : *decls)
            names.insert(NameKey(decl.Name));
    return names;
}

// Every expression of a statement tree, outside "with" bodies (where a name may be a member
// of the with-object and is resolved only when it runs). Iterative: expressions can be long.
void CollectExprs(const Stmt& stmt, std::vector<const Expr*>& out) {
    if (stmt.Kind == StmtKind::With) return;
    for (const ExprPtr* expr : {&stmt.Target, &stmt.Value, &stmt.Cond, &stmt.Limit})
        if (*expr) out.push_back(expr->get());
    for (const StmtPtr* child : {&stmt.Then, &stmt.Else})
        if (*child) CollectExprs(**child, out);
    for (const StmtList* list : {&stmt.Body, &stmt.FinallyBody, &stmt.ElseBody})
        for (const StmtPtr& child : *list)
            CollectExprs(*child, out);
    for (const CaseBranch& branch : stmt.Branches) {
        for (const ExprPtr& label : branch.Labels)
            out.push_back(label.get());
        if (branch.Body) CollectExprs(*branch.Body, out);
    }
    for (const ExceptHandler& handler : stmt.Handlers)
        if (handler.Body) CollectExprs(*handler.Body, out);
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

void Interpreter::CheckCallCounts(const UnitState& unit) const {
    if (unit.Ast->Init) CheckCallCounts(unit, *unit.Ast->Init, {});
    if (unit.Ast->Final) CheckCallCounts(unit, *unit.Ast->Final, {});
    for (const auto& routine : unit.Ast->Routines) // methods are left out: fields may shadow
        if (routine->Body && routine->ClassName.empty())
            CheckCallCounts(unit, *routine->Body, ShadowingNames(*routine));
}

void Interpreter::CheckCallCounts(const UnitState& unit, const Stmt& body,
                                  const std::set<AnsiString>& shadowing) const {
    std::vector<const Expr*> pending;
    CollectExprs(body, pending);
    while (!pending.empty()) {
        const Expr& expr = *pending.back();
        pending.pop_back();
        for (const ExprPtr* child : {&expr.Left, &expr.Right})
            if (*child) pending.push_back(child->get());
        for (const ExprPtr& arg : expr.Args)
            pending.push_back(arg.get());
        if (expr.Kind != ExprKind::Name || expr.Style != ArgsStyle::Parens ||
            shadowing.count(NameKey(expr.Name)))
            continue;
        const RoutineDecl* callee = StaticRoutine(unit, expr.Name);
        const size_t expected = callee ? callee->Params.size() : expr.Args.size();
        if (expr.Args.size() < expected)
            FailCompile(unit, ecNotEnoughParams, "Not enough actual parameters", expr.Pos);
        if (expr.Args.size() > expected)
            FailCompile(unit, ecTooManyParams, "Too many actual parameters", expr.Pos);
    }
}

} // namespace script
