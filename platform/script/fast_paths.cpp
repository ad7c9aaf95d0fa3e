// Whole-number statements without the Variant's general machinery. Loops in report scripts
// mostly count and compare Integers; these paths give exactly the results of the general ones
// (an Integer while it fits, an Int64 once either side is one or the result is wider) and
// step aside for everything else, before anything has been evaluated twice.
#include "platform/script/interpreter.h"
#include "platform/script/tokenizer.h"

#include <new>

namespace script {

namespace {

constexpr int kMaxFastDepth = 8; // deeper expressions take the general way

bool FitsInteger(int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

// The Variant's assignment guards against a source that lives inside the target's own array;
// a whole number cannot, and replacing the value in place costs a fraction of it.
void StoreWhole(Variant& target, int64_t value, bool wide) {
    target.~Variant();
    if (wide)
        new (&target) Variant(value);
    else
        new (&target) Variant(int(value));
}

} // namespace

void Interpreter::StoreCounter(Slot& slot, int64_t value) {
    StoreWhole(slot.Value, value, false);
}

// A plain read of a slot, a literal, or + - * of such: no calls, no side effects.
bool Interpreter::TryEvalWhole(const Expr& expr, Frame& frame, FastWhole& out, int depth) const {
    if (expr.Kind != ExprKind::Binary) return TryLeafWhole(expr, frame, out);
    if ((expr.Op != tkPlus && expr.Op != tkMinus && expr.Op != tkMul) || depth >= kMaxFastDepth) return false;
    FastWhole a;
    FastWhole b;
    if (!TryLeafWhole(*expr.Left, frame, a) && !TryEvalWhole(*expr.Left, frame, a, depth + 1)) return false;
    if (!TryLeafWhole(*expr.Right, frame, b) && !TryEvalWhole(*expr.Right, frame, b, depth + 1)) return false;
    if (expr.IntegerTyped && !a.Wide && !b.Wide) { // Integer arithmetic wraps on 32 bits
        const uint32_t x = uint32_t(a.Value);
        const uint32_t y = uint32_t(b.Value);
        out.Value = int32_t(expr.Op == tkPlus ? x + y : expr.Op == tkMinus ? x - y : x * y);
        out.Wide = false;
        return true;
    }
    const bool overflow = expr.Op == tkPlus    ? __builtin_add_overflow(a.Value, b.Value, &out.Value)
                          : expr.Op == tkMinus ? __builtin_sub_overflow(a.Value, b.Value, &out.Value)
                                               : __builtin_mul_overflow(a.Value, b.Value, &out.Value);
    out.Wide = a.Wide || b.Wide || !FitsInteger(out.Value);
    return !overflow; // the general way turns an overflow into a Double
}

// A whole-number literal, or a plain read of a bound slot holding a whole number.
bool Interpreter::TryLeafWhole(const Expr& expr, Frame& frame, FastWhole& out) {
    if (expr.Kind == ExprKind::Literal) {
        if (expr.WholeKind == Expr::Whole::No) return WholeOf(expr.Value, out);
        out.Value = expr.WholeValue;
        out.Wide = expr.WholeKind == Expr::Whole::Int64;
        return true;
    }
    if (expr.Kind != ExprKind::Name || expr.Style != ArgsStyle::None) return false;
    const Slot* slot = BoundSlot(expr, frame);
    return slot && !slot->Alias && WholeOf(slot->Value, out);
}

bool Interpreter::WholeOf(const Variant& value, FastWhole& out) {
    const TVarType type = value.VarType();
    if (type != varInteger && type != varInt64) return false;
    out.Value = value.AsInt64();
    out.Wide = type == varInt64;
    return true;
}

// x := whole-number expression, into a slot that keeps whole numbers.
bool Interpreter::TryAssignWhole(const Expr& target, const Expr& valueExpr, Frame& frame) {
    if (target.Kind != ExprKind::Name || target.Style != ArgsStyle::None) return false;
    Slot* slot = BoundSlot(target, frame);
    if (!slot || slot->Alias || slot->ReadOnly) return false;
    FastWhole value;
    if (!TryEvalWhole(valueExpr, frame, value, 0)) return false;
    switch (slot->Coerce) {
    case varEmpty:
        StoreWhole(slot->Value, value.Value, value.Wide);
        return true;
    case varInteger: // an Integer keeps the low 32 bits
        StoreWhole(slot->Value, int32_t(uint32_t(uint64_t(value.Value))), false);
        return true;
    case varInt64:
        StoreWhole(slot->Value, value.Value, true);
        return true;
    default:
        return false;
    }
}

// A condition: whole-number comparisons directly, anything else as a Boolean value.
bool Interpreter::Condition(const Expr& expr, Frame& frame) {
    if (expr.Kind == ExprKind::Binary && expr.Op >= tkEqual && expr.Op <= tkLessEqual) {
        FastWhole a;
        FastWhole b;
        if (TryEvalWhole(*expr.Left, frame, a, 1) && TryEvalWhole(*expr.Right, frame, b, 1)) {
            switch (expr.Op) {
            case tkEqual:
                return a.Value == b.Value;
            case tkNotEqual:
                return a.Value != b.Value;
            case tkLess:
                return a.Value < b.Value;
            case tkGreater:
                return a.Value > b.Value;
            case tkLessEqual:
                return a.Value <= b.Value;
            case tkGreaterEqual:
                return a.Value >= b.Value;
            default:
                break;
            }
        }
    }
    return Eval(expr, frame).AsBoolean();
}

} // namespace script
