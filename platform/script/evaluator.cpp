// Statements and expressions.
#include "platform/script/exception_object.h"
#include "platform/script/interpreter.h"
#include "platform/script/script_texts.h"
#include "platform/script/sets.h"
#include "platform/script/tokenizer.h"

namespace script {

namespace {

// Runs a script by walking its parsed tree: Exec dispatches on the kind of statement, and EvalRef
// does the same for expressions, both recursing with the caller's Frame. A statement reports how
// it ended as a Flow, which the enclosing lists and loops hand on or consume, while script errors
// travel as C++ exceptions. An expression gives a Variant and, where it names a place, an LValue
// that a later write can use. Assignments and integer operators try narrow quick paths first and
// fall back to general ones. The exceptions being handled sit in FHandling, and the with-scopes
// and handler variables in the Frame, so code that adds to these must take its entries off again
// however it leaves.
constexpr int kMaxSetElements = 65536; // a range in a set constructor, expanded

// Pops the with-scopes a statement pushed, on every path out.
class WithScopes {
  public:
    // Keeps a reference to the frame's own vector and its length on entry, so it must be
    // constructed before the first push.
    explicit WithScopes(std::vector<WithScope>& scopes) : FScopes(scopes), FSize(scopes.size()) {}
    ~WithScopes() { FScopes.resize(FSize); }
    WithScopes(const WithScopes&) = delete;
    WithScopes& operator=(const WithScopes&) = delete;

  private:
    std::vector<WithScope>& FScopes;
    size_t FSize;
};

// An unassigned value, Null and an object reference holding nil all count here, which lets Compare
// find an unassigned variable equal to nil.
bool IsNilOrEmpty(const Variant& value) {
    return value.IsEmptyOrNull() || (value.IsObject() && value.AsObject() == nullptr);
}

// Two Integers, the common case, without the Variant's general conversions; the results are
// the ones the Variant operators give (an Integer while it fits, else an Int64).
bool IntegerBinary(int op, int64_t a, int64_t b, Variant& value) {
    // Operands come from 32-bit Integers, so sums and even the largest product (2 to the 62nd) fit
    // the 64-bit arithmetic. For example, 2147483647 + 1 gives 2147483648, which is past INT32_MAX
    // and is returned as an Int64.
    auto whole = [](int64_t n) { return n >= INT32_MIN && n <= INT32_MAX ? Variant(int(n)) : Variant(n); };
    switch (op) {
    case tkPlus:
        value = whole(a + b);
        return true;
    case tkMinus:
        value = whole(a - b);
        return true;
    case tkMul:
        value = whole(a * b);
        return true;
    case tkEqual:
        value = Variant(a == b);
        return true;
    case tkNotEqual:
        value = Variant(a != b);
        return true;
    case tkLess:
        value = Variant(a < b);
        return true;
    case tkGreater:
        value = Variant(a > b);
        return true;
    case tkLessEqual:
        value = Variant(a <= b);
        return true;
    case tkGreaterEqual:
        value = Variant(a >= b);
        return true;
    default:
        // Division, bit operations and the rest are declined with the value untouched, so
        // ApplyBinary goes on to its general operators.
        return false;
    }
}

// Integer arithmetic on 32 bits: the result wraps as the Integer type's does. Division by zero
// is left to the general operators, which raise it.
bool WrappedBinary(int op, int32_t a, int32_t b, Variant& value) {
    // The work is done on unsigned copies because signed overflow is undefined in C++, while
    // unsigned arithmetic wraps: 2147483647 + 1 becomes -2147483648 when converted back.
    const uint32_t x = uint32_t(a);
    const uint32_t y = uint32_t(b);
    uint32_t result = 0;
    switch (op) {
    case tkPlus:
        result = x + y;
        break;
    case tkMinus:
        result = x - y;
        break;
    case tkMul:
        result = x * y;
        break;
    case tkDiv:
    case tkMod:
        if (b == 0) return false;
        // Dividing INT32_MIN by -1 directly is undefined in C++, so the quotient is formed by
        // unsigned negation, which gives INT32_MIN again; the remainder by -1 is 0 for every
        // dividend.
        if (b == -1) // the one quotient that does not fit: INT32_MIN div -1
            result = op == tkDiv ? 0u - x : 0u;
        else
            result = uint32_t(op == tkDiv ? a / b : a % b);
        break;
    case tkAnd:
        result = x & y;
        break;
    case tkOr:
        result = x | y;
        break;
    case opXor:
        result = x ^ y;
        break;
    case opShl:
        // Only the low five bits of the count are used, since C++ leaves a shift by 32 or more
        // undefined: a shift by 33 moves the bits by 1.
        result = x << (y & 31);
        break;
    case opShr:
        // The shift is on the unsigned copy, so zeros come in from the left even for a negative
        // number: -1 shr 28 is 15.
        result = x >> (y & 31);
        break;
    default:
        // Comparisons end up here too; EvalBinary then passes the same operands to ApplyBinary.
        return false;
    }
    value = Variant(int32_t(result));
    return true;
}

} // namespace

// --- statements --------------------------------------------------------------------------------

Flow Interpreter::ExecList(const StmtList& list, Frame& frame) {
    for (const StmtPtr& stmt : list) {
        const Flow flow = Exec(*stmt, frame);
        // The first statement that ends in anything but Normal stops the list, and its Flow goes
        // up unchanged to the loop or routine that understands it.
        if (flow != Flow::Normal) return flow;
    }
    return Flow::Normal;
}

Flow Interpreter::Exec(const Stmt& stmt, Frame& frame) {
    At(stmt.Pos);
    CheckStack(stmt.Pos);
    switch (stmt.Kind) {
    case StmtKind::Empty:
        return Flow::Normal;
    case StmtKind::Compound:
        return ExecList(stmt.Body, frame);
    case StmtKind::Assign:
        // The ways are tried from the narrowest to the most general. TryAssignBound declines
        // before it evaluates the value, so Assign can evaluate it without running its side
        // effects twice.
        if (stmt.AppendsInPlace)
            AppendInPlace(stmt, frame);
        else if (!TryAssignWhole(*stmt.Target, *stmt.Value, frame) && !TryAssignBound(stmt, frame))
            Assign(*stmt.Target, *stmt.Value, frame);
        return Flow::Normal;
    case StmtKind::Call:
        Eval(*stmt.Value, frame);
        return Flow::Normal;
    case StmtKind::If: {
        const StmtPtr& branch = Condition(*stmt.Cond, frame) ? stmt.Then : stmt.Else;
        // A missing branch, such as an absent else, counts as a statement that ended normally.
        return branch ? Exec(*branch, frame) : Flow::Normal;
    }
    case StmtKind::While:
        while (Condition(*stmt.Cond, frame)) {
            // Break is consumed here and Exit is passed on. Continue needs no test of its own: it
            // has already cut the body short, and the loop simply goes on to the condition.
            const Flow flow = Exec(*stmt.Then, frame);
            if (flow == Flow::Break) break;
            if (flow == Flow::Exit) return flow;
            CheckCancel(stmt.Pos);
        }
        return Flow::Normal;
    case StmtKind::Repeat:
        for (;;) {
            const Flow flow = ExecList(stmt.Body, frame);
            if (flow == Flow::Break) break;
            if (flow == Flow::Exit) return flow;
            // The condition is tested after the body and ends the loop when true. Continue arrives
            // here as well, so it cannot skip the test.
            if (Condition(*stmt.Cond, frame)) break;
            CheckCancel(stmt.Pos);
        }
        return Flow::Normal;
    case StmtKind::For:
        return ExecFor(stmt, frame);
    case StmtKind::Case:
        return ExecCase(stmt, frame);
    case StmtKind::With:
        return ExecWith(stmt, frame);
    case StmtKind::TryFinally:
        return ExecTryFinally(stmt, frame);
    case StmtKind::TryExcept:
        return ExecTryExcept(stmt, frame);
    case StmtKind::Raise:
        // Both paths through ExecRaise end in a throw, so control does not run on into the Break
        // case below.
        ExecRaise(stmt, frame);
    case StmtKind::Break:
        return Flow::Break;
    case StmtKind::Continue:
        return Flow::Continue;
    case StmtKind::Exit:
        if (stmt.Value) {
            // The result slot is looked up before the value is evaluated, so an exit with a value
            // where there is no result fails without running the expression.
            Slot* result = frame.Result();
            if (!result) Fail(ecIncompatibleTypes, KXRtlText(scripttext::ExitValue), stmt.Pos);
            Write(LValue{result, {}, 0}, Eval(*stmt.Value, frame));
        }
        return Flow::Exit;
    }
    return Flow::Normal;
}

// The bounds are evaluated once, before the first pass. A loop over characters ('a' to 'z')
// runs over their codes and gives the counter one-character texts.
Flow Interpreter::ExecFor(const Stmt& stmt, Frame& frame) {
    std::optional<LValue> counter;
    // The target is read here for its place, not its value. That place is resolved once and used
    // for every pass.
    EvalRef(*stmt.Target, frame, counter);
    if (!counter) Fail(ecNotAssignable, KXRtlText(scripttext::VariableRequired), stmt.Target->Pos);
    const Variant low = Eval(*stmt.Value, frame);
    const Variant high = Eval(*stmt.Limit, frame);
    const bool chars = IsCharValue(low) && IsCharValue(high);
    const int64_t first = OrdinalOf(low);
    const int64_t last = OrdinalOf(high);
    const int64_t step = stmt.Downto ? -1 : 1;
    const Stmt& body = *stmt.Then;
    const bool assignment = body.Kind == StmtKind::Assign && !body.AppendsInPlace;
    // The index is 64 bits wide so that a loop up to 2147483647 can end: the next step gives
    // 2147483648, which fails the test instead of wrapping round.
    for (int64_t i = first; stmt.Downto ? i >= last : i <= last; i += step) {
        Slot& root = *counter->Root;
        // The direct store is for a whole, writable variable that is an Integer or has no fixed
        // type, and for an index within 32 bits. Elements, characters of a text, other types and
        // character loops go through Write.
        const bool plain = counter->Path.empty() && counter->CharIndex == 0 && !root.ReadOnly && !chars &&
                           (root.Coerce == varInteger || root.Coerce == varEmpty) && i >= INT32_MIN &&
                           i <= INT32_MAX;
        if (plain)
            StoreCounter(root, i);
        else
            Write(*counter, chars ? Variant(AnsiString(1, char(i))) : WholeNumber(i));
        // A whole-number assignment as the body needs none of a statement's other steps.
        const Flow flow =
            assignment && TryAssignWhole(*body.Target, *body.Value, frame) ? Flow::Normal : Exec(body, frame);
        // Continue is treated like Normal, since both mean going on to the next value; only Break
        // and Exit leave the loop.
        if (flow == Flow::Break) break;
        if (flow == Flow::Exit) return flow;
        CheckCancel(stmt.Pos);
    }
    return Flow::Normal;
}

Flow Interpreter::ExecCase(const Stmt& stmt, Frame& frame) {
    // The selector is evaluated once, but labels are evaluated as they are reached, in source
    // order, and the first match wins. With a selector of 4, the label 3..5 matches because 4 >= 3
    // and 4 <= 5; if the lower test fails, the upper bound is not evaluated.
    const Variant selector = Eval(*stmt.Cond, frame);
    for (const CaseBranch& branch : stmt.Branches) {
        for (const ExprPtr& label : branch.Labels) {
            const bool match =
                label->Kind == ExprKind::Range
                    ? Compare(tkGreaterEqual, selector, Eval(*label->Left, frame), label->Pos) &&
                          Compare(tkLessEqual, selector, Eval(*label->Right, frame), label->Pos)
                    : Compare(tkEqual, selector, Eval(*label, frame), label->Pos);
            if (match) return branch.Body ? Exec(*branch.Body, frame) : Flow::Normal;
        }
    }
    // Reached only when no label matched; a matching branch without a body returns Normal above
    // and does not come here.
    return ExecList(stmt.ElseBody, frame);
}

Flow Interpreter::ExecWith(const Stmt& stmt, Frame& frame) {
    // Must stand before the loop: if a later target fails, the scopes already pushed are still
    // removed.
    WithScopes restore(frame.Withs);
    for (const ExprPtr& expr : stmt.Withs) {
        std::optional<LValue> ref;
        // Each target is evaluated with the scopes of the earlier ones already on the frame.
        Variant value = EvalRef(*expr, frame, ref);
        if (IsRecordValue(value)) {
            // A record is pushed together with the place it came from, if it has one, whereas an
            // object is pushed without a place.
            frame.Withs.push_back({std::move(value), ref});
        } else if (value.IsObject() || value.IsEmptyOrNull()) {
            LiveObject(value, expr->Pos);
            frame.Withs.push_back({std::move(value), std::nullopt});
        } else {
            Fail(ecIncompatibleTypes, KXRtlText(scripttext::WithTarget), expr->Pos);
        }
    }
    return Exec(*stmt.Then, frame);
}

// The finally part runs on every way out: normally, by break, continue or exit, and when an
// exception passes (which then goes on).
Flow Interpreter::ExecTryFinally(const Stmt& stmt, Frame& frame) {
    Flow flow = Flow::Normal;
    try {
        flow = ExecList(stmt.Body, frame);
    } catch (const ScriptRaise& raised) {
        // An exception raised in the finally part replaces the one in flight, which is freed.
        try {
            // The Flow of the finally part is dropped on this path, so a break or exit there does
            // not stop the exception from going on.
            ExecList(stmt.FinallyBody, frame);
        } catch (const ScriptRaise& replacing) {
            // The same object means that the finally part threw this very exception again. It is
            // still in flight, so releasing it would leave the outer handler with a freed object.
            if (replacing.Object != raised.Object) ReleaseException(raised);
            throw;
        } catch (...) {
            ReleaseException(raised);
            throw;
        }
        throw;
    } catch (...) {
        // Only a ScriptRaise carries a script object, so nothing has to be released on this path.
        ExecList(stmt.FinallyBody, frame);
        throw;
    }
    // The ordinary run stands outside the try block; inside it, an exception from the finally part
    // would be caught above and run that part a second time.
    const Flow finallyFlow = ExecList(stmt.FinallyBody, frame);
    // A break, continue or exit in the finally part overrides how the body ended; otherwise the
    // body's own Flow is kept.
    return finallyFlow != Flow::Normal ? finallyFlow : flow;
}

Flow Interpreter::ExecTryExcept(const Stmt& stmt, Frame& frame) {
    // The catch clauses only fill this in, and the script's handler runs after them, when the C++
    // exception is no longer being handled here. The clauses go from the specific to the general,
    // as C++ takes the first that fits.
    ScriptRaise caught;
    try {
        return ExecList(stmt.Body, frame);
    } catch (const ScriptRaise& raised) {
        caught = raised;
    } catch (const EScriptError& error) {
        // Cancellation passes through, so a script cannot swallow it with an except part.
        if (error.Code() == ecCancelled) throw;
        caught = NativeRaise(error, std::current_exception());
    } catch (const Exception& error) {
        caught = NativeRaise(error, std::current_exception());
    } catch (const std::bad_alloc&) {
        const EScriptError error = OutOfMemory();
        // The pointer is made from the new error because the current exception at this point is
        // the bad_alloc.
        caught = NativeRaise(error, std::make_exception_ptr(error));
    }
    return HandleException(stmt, frame, caught);
}

// Native exceptions, EScriptError among them, reach the script as objects of their class.
ScriptRaise Interpreter::NativeRaise(const Exception& error, std::exception_ptr native) {
    // The script object takes its class by name and its message from the native error. The native
    // exception travels beside it in the ScriptRaise, along with the current position and unit
    // name.
    auto* object = new ExceptionObject(ExceptionClass(error.ClassName()), error.Message());
    FCreated.insert(object);
    KXReserveFreedMark(object);
    return {object, std::move(native), FPos, FPosUnit ? FPosUnit->Name : AnsiString()};
}

Flow Interpreter::HandleException(const Stmt& stmt, Frame& frame, ScriptRaise caught) {
    const ExceptHandler* handler = nullptr;
    // Handlers are tried in source order and a class matches its descendants too, so a handler for
    // a base class hides any handler for a derived class listed after it.
    for (const ExceptHandler& candidate : stmt.Handlers)
        if (caught.Object->ClassInfo().InheritsFromName(candidate.ClassName)) {
            handler = &candidate;
            break;
        }
    // The exception is still in flight when nothing here takes it, so it is thrown on without
    // being released.
    if (!handler && !stmt.HasElse) throw caught;

    // While the handler runs, "raise;" re-raises the exception and E names it.
    struct Handling {
        Interpreter& Self;
        Frame& Where;
        AnsiString Key;
        std::optional<Slot> Shadowed;
        // Runs on return and on throw alike. An empty Key means that no variable was bound;
        // otherwise the name gets back the slot it had before, so an inner handler's E does not
        // destroy an outer E.
        ~Handling() {
            Self.FHandling.pop_back();
            if (Key.empty()) return;
            if (Shadowed)
                Where.Handlers[Key] = *Shadowed;
            else
                Where.Handlers.erase(Key);
        }
    } handling{*this, frame, {}, {}};
    FHandling.push_back(caught);
    if (handler && !handler->VarName.empty()) {
        handling.Key = NameKey(handler->VarName);
        // The old slot has to be copied before the assignment below overwrites it.
        if (const auto old = frame.Handlers.find(handling.Key); old != frame.Handlers.end())
            handling.Shadowed = old->second;
        frame.Handlers[handling.Key] = Slot{Variant::FromObject(caught.Object), varEmpty, false, nullptr};
    }
    Flow flow = Flow::Normal;
    try {
        flow = handler ? (handler->Body ? Exec(*handler->Body, frame) : Flow::Normal)
                       : ExecList(stmt.ElseBody, frame);
    } catch (const ScriptRaise& raised) {
        // "raise;" throws the same object again, and then an outer handler is responsible for
        // releasing it. With any other exception the one caught here is finished and is released
        // now.
        if (raised.Object != caught.Object) ReleaseException(caught);
        throw;
    } catch (...) {
        ReleaseException(caught);
        throw;
    }
    // Every Flow comes through here, so leaving the handler by break, continue or exit releases
    // the exception as well.
    ReleaseException(caught);
    return flow;
}

void Interpreter::ExecRaise(const Stmt& stmt, Frame& frame) {
    if (!stmt.Value) {
        if (FHandling.empty()) Fail(ecRaised, KXRtlText(scripttext::ReRaiseOutside), stmt.Pos);
        // The last entry belongs to the innermost handler running. Throwing it with its object
        // unchanged is what lets HandleException recognise a re-raise.
        throw FHandling.back();
    }
    const Variant value = Eval(*stmt.Value, frame);
    if (!value.IsObject() || !value.AsObject())
        Fail(ecIncompatibleTypes, KXRtlText(scripttext::RaiseTarget), stmt.Pos);
    TObject* object = LiveObject(value, stmt.Pos); // raised once already, or freed by the script
    throw ScriptRaise{object, nullptr, stmt.Pos, frame.Unit->Name};
}

// Texts stop far beyond any report's needs and well before the machine's memory runs out,
// where the system might end the program instead of failing the allocation.
void Interpreter::CheckTextGrowth(size_t length, size_t added) const {
    // The limit is 1073741824 bytes and is itself allowed. AppendInPlace checks before it appends,
    // so a refused append leaves the text as it was.
    constexpr size_t kMaxTextBytes = size_t(1) << 30;
    if (length + added > kMaxTextBytes) throw OutOfMemory();
}

namespace {

// The pointer leads into the tree itself, so callers must not write through it; null means that
// the expression is not a literal text.
const AnsiString* LiteralText(Expr& expr) {
    return expr.Kind == ExprKind::Literal ? expr.Value.MutableText() : nullptr;
}

} // namespace

// "s := s + t": a text grows where it lives, so building one piece by piece stays linear.
// Any other kind of value takes the ordinary way.
void Interpreter::AppendInPlace(const Stmt& stmt, Frame& frame) {
    // The slot is used without a null test: a statement marked AppendsInPlace must have a target
    // that BoundSlot can resolve.
    Slot& slot = *BoundSlot(*stmt.Target, frame);
    // These tests come before the right side is evaluated, so the ordinary assignment can still
    // evaluate the whole expression once.
    if (slot.Alias || slot.ReadOnly || !slot.Value.MutableText()) {
        if (!TryAssignWhole(*stmt.Target, *stmt.Value, frame)) Assign(*stmt.Target, *stmt.Value, frame);
        return;
    }
    // A literal text is appended straight from the tree (read only), without a copy of its own.
    if (const AnsiString* literal = LiteralText(*stmt.Value->Right)) {
        At(stmt.Value->Pos);
        AnsiString* text = slot.Value.MutableText();
        CheckTextGrowth(text->size(), literal->size());
        text->append(*literal);
        return;
    }
    Variant right = Eval(*stmt.Value->Right, frame);
    At(stmt.Value->Pos);
    // The text is fetched only now because evaluating the right side can run script code that
    // changes the variable, which may no longer hold a text.
    AnsiString* text = slot.Value.MutableText();
    if (text && right.IsString()) {
        const AnsiString* tail = right.MutableText();
        // A string whose text cannot be reached directly is converted into a local copy, which has
        // to live until the append is done.
        const AnsiString converted = tail ? AnsiString() : right.AsString();
        if (!tail) tail = &converted;
        CheckTextGrowth(text->size(), tail->size());
        text->append(*tail);
        return;
    }
    // The right side is already evaluated, so the sum is built from that value instead of running
    // the expression again.
    Write(LValue{&slot, {}, 0}, ApplyBinary(tkPlus, slot.Value, right, stmt.Value->Pos));
}

// x := value into a variable bound when compiled: the value moves into its slot.
bool Interpreter::TryAssignBound(const Stmt& stmt, Frame& frame) {
    const Expr& target = *stmt.Target;
    if (target.Kind != ExprKind::Name || target.Style != ArgsStyle::None) return false;
    Slot* slot = BoundSlot(target, frame);
    // All reasons to decline are checked before the value is evaluated, so after a false result
    // the caller may evaluate it itself.
    if (!slot || slot->Alias || slot->ReadOnly) return false;
    Variant value = Eval(*stmt.Value, frame);
    At(target.Pos);
    // A slot with varEmpty takes a value of any type, and a value already of the slot's type needs
    // no conversion either; both are moved in.
    if (slot->Coerce == varEmpty || slot->Coerce == value.VarType())
        slot->Value = std::move(value);
    else
        slot->Value = CoerceTo(value, slot->Coerce);
    return true;
}

void Interpreter::Assign(const Expr& target, const Expr& valueExpr, Frame& frame) {
    // The event path is offered the expression itself, before evaluation; only if it declines is
    // the right side evaluated as a value.
    if (target.Kind == ExprKind::Member && TryAssignEvent(target, valueExpr, frame)) return;
    Assign(target, Eval(valueExpr, frame), frame);
}

void Interpreter::Assign(const Expr& target, const Variant& value, Frame& frame) {
    switch (target.Kind) {
    case ExprKind::Name:
        AssignName(target, value, frame);
        return;
    case ExprKind::Member:
        AssignMember(target, value, frame);
        return;
    case ExprKind::Index:
        AssignIndex(target, value, frame);
        return;
    default:
        Fail(ecNotAssignable, KXRtlText(scripttext::VariableRequired), target.Pos);
    }
}

// --- expressions -------------------------------------------------------------------------------

// A value whose place nobody asks for: a variable read and a call bound when compiled skip
// the l-value bookkeeping, in the order ReadName takes them.
Variant Interpreter::Eval(const Expr& expr, Frame& frame) {
    if (expr.Kind == ExprKind::Name && expr.Op != opInherited) {
        At(expr.Pos);
        const Slot* bound = BoundSlot(expr, frame);
        // An alias is left to EvalRef, as are inherited names.
        if (bound && expr.Style == ArgsStyle::None && !bound->Alias) return bound->Value;
        // A routine with var parameters needs the places of its arguments, so it takes the general
        // path.
        if (!bound && expr.BoundRoutine && !expr.BoundRoutine->HasVarParams &&
            expr.Style != ArgsStyle::Brackets)
            return CallBound(expr, frame);
    }
    std::optional<LValue> ref;
    return EvalRef(expr, frame, ref);
}

Variant Interpreter::EvalRef(const Expr& expr, Frame& frame, std::optional<LValue>& ref) {
    // Cleared first, so a place left by an earlier call cannot be mistaken for this one's. Only
    // names, members and indexes are handed the reference to fill; literals and computed values
    // leave it empty.
    ref.reset();
    CheckStack(expr.Pos);
    switch (expr.Kind) {
    case ExprKind::Literal:
        return expr.Value;
    case ExprKind::Name:
        return ReadName(expr, frame, ref);
    case ExprKind::Member:
        return ReadMember(expr, frame, ref);
    case ExprKind::Index:
        return ReadIndex(expr, frame, ref);
    case ExprKind::Unary: {
        const Variant operand = Eval(*expr.Left, frame);
        At(expr.Pos);
        if (expr.IntegerTyped && expr.Op == tkMinus && operand.VarType() == varInteger)
            return Variant(int32_t(0u - uint32_t(operand.AsInteger()))); // -(-2147483648) wraps
        if (expr.Op == tkNot) return VarNot(operand);
        // Unary plus gives its operand back unchanged.
        return expr.Op == tkMinus ? VarNeg(operand) : operand;
    }
    case ExprKind::Binary:
        return EvalBinary(expr, frame);
    case ExprKind::SetBuilder:
        return EvalSetBuilder(expr, frame);
    case ExprKind::Range:
        break;
    }
    // A range has meaning only as a case label or inside a set constructor, where ExecCase and
    // EvalSetBuilder take its two ends apart themselves.
    Fail(ecIncompatibleTypes, KXRtlText(scripttext::RangeNotValue), expr.Pos);
}

Variant Interpreter::EvalBinary(const Expr& expr, Frame& frame) {
    const Variant left = Eval(*expr.Left, frame);
    // Boolean and/or stop early, so "(o <> nil) and (o.X = 1)" never reads X of nil.
    if ((expr.Op == tkAnd || expr.Op == tkOr) && left.VarType() == varBoolean) {
        const bool value = left.AsBoolean();
        // True decides an "or" and False decides an "and", and the right side is then not
        // evaluated. A left side that is not Boolean always has the right side evaluated.
        if (value == (expr.Op == tkOr)) return Variant(value);
    }
    const Variant right = Eval(*expr.Right, frame);
    At(expr.Pos);
    // The flag selects wrapping: 2147483647 + 1 gives -2147483648 here, but 2147483648 as an Int64
    // when the expression is not IntegerTyped.
    if (expr.IntegerTyped && left.VarType() == varInteger && right.VarType() == varInteger) {
        Variant value;
        if (WrappedBinary(expr.Op, left.AsInteger(), right.AsInteger(), value)) return value;
    }
    return ApplyBinary(expr.Op, left, right, expr.Pos);
}

// Kept apart from EvalBinary, whose frame is on the way of every recursion.
Variant Interpreter::ApplyBinary(int op, const Variant& left, const Variant& right, int pos) {
    if (left.VarType() == varInteger && right.VarType() == varInteger) {
        Variant value;
        if (IntegerBinary(op, left.AsInteger(), right.AsInteger(), value)) return value;
    }
    // Both sides must be sets. This comes before the switch so that + - * and the comparisons get
    // their set meaning.
    if (IsSetValue(left) && IsSetValue(right)) return SetBinary(op, left, right, pos);
    switch (op) {
    case tkPlus: {
        Variant sum = left + right;
        // The sum's length is known only once it is built, so the whole length is passed with
        // nothing added.
        if (const AnsiString* text = sum.MutableText()) CheckTextGrowth(text->size(), 0);
        return sum;
    }
    case tkMinus:
        return left - right;
    case tkMul:
        return left * right;
    case tkDivide:
        return left / right;
    case tkDiv:
        return VarIntDiv(left, right);
    case tkMod:
        return VarMod(left, right);
    case tkAnd:
        return VarAnd(left, right);
    case tkOr:
        return VarOr(left, right);
    case opXor:
        return VarXor(left, right);
    case opShl:
        return VarShl(left, right);
    case opShr:
        return VarShr(left, right);
    case tkIn:
        return Variant(InSet(left, right));
    default:
        // The comparison operators come here; an operator that Compare does not know either ends
        // in its internal error.
        return Variant(Compare(op, left, right, pos));
    }
}

// Objects compare by identity only (an unassigned value counts as nil); Null equals only Null.
// Sets combine with + - *, compare for equality and contain one another with <= and >=.
Variant Interpreter::SetBinary(int op, const Variant& a, const Variant& b, int pos) const {
    switch (op) {
    case tkPlus:
        return SetUnion(a, b);
    case tkMinus:
        return SetDifference(a, b);
    case tkMul:
        return SetIntersection(a, b);
    case tkEqual:
        return Variant(SetEquals(a, b));
    case tkNotEqual:
        return Variant(!SetEquals(a, b));
    case tkLessEqual:
        // The operands are swapped because a <= b asks whether b contains a: [1] <= [1, 2] is
        // True.
        return Variant(SetContains(b, a));
    case tkGreaterEqual:
        return Variant(SetContains(a, b));
    default:
        Fail(ecIncompatibleTypes, KXRtlText(scripttext::SetOperator), pos);
    }
}

bool Interpreter::Compare(int op, const Variant& a, const Variant& b, int pos) const {
    if (a.IsObject() || b.IsObject()) {
        if (op != tkEqual && op != tkNotEqual)
            Fail(ecIncompatibleTypes, KXRtlText(scripttext::ObjectCompare), pos);
        const bool same = (IsNilOrEmpty(a) && IsNilOrEmpty(b)) ||
                          (a.IsObject() && b.IsObject() && a.AsObject() == b.AsObject());
        // For "=" the answer is same itself, and for "<>" its opposite.
        return (op == tkEqual) == same;
    }
    if (IsRecordValue(a) || IsRecordValue(b) || a.IsArray() || b.IsArray())
        Fail(ecIncompatibleTypes, KXRtlText(scripttext::StructCompare), pos);
    // The Variant rules hold: Null orders below every value, False before True.
    switch (op) {
    case tkEqual:
        return VarCompare(a, b, vcEqual);
    case tkNotEqual:
        return VarCompare(a, b, vcNotEqual);
    case tkLess:
        return VarCompare(a, b, vcLess);
    case tkGreater:
        return VarCompare(a, b, vcGreater);
    case tkLessEqual:
        return VarCompare(a, b, vcLessOrEqual);
    case tkGreaterEqual:
        return VarCompare(a, b, vcGreaterOrEqual);
    default:
        Fail(ecInternal, KXRtlText(scripttext::Internal), pos);
    }
}

// Membership by equality in an array or set constructor, a bit test in a set mask.
bool Interpreter::InSet(const Variant& item, const Variant& set) const {
    if (set.IsArray()) {
        // Nested arrays and objects in the set are passed over and never match.
        for (const Variant& element : set.Elements())
            if (!element.IsArray() && !element.IsObject() && VarSameValue(item, element)) return true;
        return false;
    }
    const int64_t bit = item.AsInt64();
    // A mask holds the members 0 to 31, one bit each: the mask 5 contains 0 and 2. An item outside
    // that range is simply not a member, and the test also keeps the shift count valid.
    return bit >= 0 && bit < 32 && ((SetMaskOf(set) >> bit) & 1u) != 0;
}

Variant Interpreter::EvalSetBuilder(const Expr& expr, Frame& frame) {
    std::vector<Variant> elements;
    for (const ExprPtr& item : expr.Args) {
        if (item->Kind != ExprKind::Range) {
            elements.push_back(Eval(*item, frame));
            continue;
        }
        const Variant low = Eval(*item->Left, frame);
        const Variant high = Eval(*item->Right, frame);
        const bool chars = low.IsString() && high.IsString();
        // When both ends are texts, the range runs over the byte codes of their first characters,
        // read as unsigned so that codes above 127 stay positive.
        const int64_t first = chars ? static_cast<unsigned char>(low.AsString().c_str()[0]) : low.AsInt64();
        const int64_t last = chars ? static_cast<unsigned char>(high.AsString().c_str()[0]) : high.AsInt64();
        // Tested before anything is expanded: 0..65535 has 65536 elements and passes, while
        // 0..65536 fails. The limit is per range, not for the whole constructor.
        if (last - first >= kMaxSetElements)
            Fail(ecIndexOutOfRange, KXRtlText(scripttext::IndexOutOfRange), item->Pos);
        // [1, 3..5] becomes 1, 3, 4, 5. A range that runs backwards adds nothing, and duplicates
        // are kept.
        for (int64_t i = first; i <= last; ++i)
            elements.push_back(chars ? Variant(AnsiString(1, char(i))) : WholeNumber(i));
    }
    return Variant::FromArray(std::move(elements));
}

EvaluatedArgs Interpreter::EvalArgs(const Expr& expr, Frame& frame) {
    EvaluatedArgs args;
    args.Style = expr.Style;
    for (const ExprPtr& arg : expr.Args) {
        // Values and Refs grow together, so the same index describes one argument in both; the ref
        // stays empty for an argument that has no place.
        std::optional<LValue> ref;
        args.Values.push_back(EvalRef(*arg, frame, ref));
        args.Refs.push_back(std::move(ref));
    }
    return args;
}

EvaluatedArgs IndexesFrom(const EvaluatedArgs& args, size_t first) {
    EvaluatedArgs rest;
    rest.Style = ArgsStyle::Brackets;
    rest.Values.assign(args.Values.begin() + long(first), args.Values.end());
    rest.Refs.assign(args.Refs.begin() + long(first), args.Refs.end());
    return rest;
}

// Applies [i, j] to a value: element by element for arrays and strings, all at once for an
// object's default indexed property.
Variant Interpreter::ApplyIndexes(Variant value, std::optional<LValue>& ref, const EvaluatedArgs& args,
                                  int pos) {
    for (size_t i = 0; i < args.Values.size(); ++i) {
        if (value.IsObject()) {
            // An object met part way takes all the remaining indexes in one call: if x[1] is an
            // object, x[1, 2, 3] passes 2 and 3 to its default property. The result is a
            // property's value, so the place is dropped.
            EvaluatedArgs rest = IndexesFrom(args, i);
            ref.reset();
            return ReadDefaultIndexed(LiveObject(value, pos), rest, pos);
        }
        // Each step replaces the value with the element found, so a[2, 3] reads the same element
        // as a[2][3].
        value = IndexOnce(value, ref, args.Values[i], pos);
    }
    return value;
}

Variant Interpreter::IndexOnce(const Variant& value, std::optional<LValue>& ref, const Variant& index,
                               int pos) {
    if (value.IsArray() && !IsRecordValue(value)) {
        const int64_t i = OrdinalOf(index); // array['a'..'z'] is indexed by characters
        if (i < value.ArrayLowBound() || i > value.ArrayHighBound())
            Fail(ecIndexOutOfRange, KXRtlText(scripttext::IndexOutOfRange), pos);
        // The path grows only after the bounds check, and for a[2, 3] it ends as 2, 3.
        if (ref) ref->Path.push_back(int(i));
        return value.Element(int(i));
    }
    const int i = index.AsInteger();
    if (value.IsString()) {
        const AnsiString text = value.AsString();
        // Texts are indexed from 1, so in 'abc' index 2 gives 'b', while 0 and 4 fail.
        if (i < 1 || size_t(i) > text.size())
            Fail(ecIndexOutOfRange, KXRtlText(scripttext::IndexOutOfRange), pos);
        // One character position can be recorded. Indexing the resulting character again, as in
        // s[2][1], still gives a value but no longer names a place to write to.
        if (ref && ref->CharIndex == 0)
            ref->CharIndex = i;
        else
            ref.reset();
        return Variant(AnsiString(1, text[size_t(i - 1)]));
    }
    Fail(ecIncompatibleTypes, KXRtlText(scripttext::ArrayRequired), pos);
}

} // namespace script
