// Calls: script routines, adapter functions and the host's callbacks, with the argument
// write-back that var parameters and by-reference adapter arguments need.
#include "platform/rtl/rtl_texts.h"
#include "platform/script/interpreter.h"
#include "platform/script/script_texts.h"

namespace script {

namespace {

// Deep enough for any report script; the native stack check stops deeper recursion sooner
// where frames are large.
constexpr int kMaxCallDepth = 10000;

class CallDepth {
  public:
    explicit CallDepth(int& depth) : FDepth(++depth) {}
    ~CallDepth() { --FDepth; }
    CallDepth(const CallDepth&) = delete;
    CallDepth& operator=(const CallDepth&) = delete;

  private:
    int& FDepth;
};

// The empty value of `sample`'s kind: 0, '', False, an empty array; Unassigned for others.
Variant EmptyLike(const Variant& sample) {
    if (sample.IsArray() && !IsRecordValue(sample)) return Variant::FromArray({});
    if (sample.IsObject()) return Variant::FromObject(nullptr);
    if (sample.IsString()) return Variant(AnsiString());
    if (sample.IsNumeric() || sample.VarType() == varDate) return CoerceTo(Variant(0), sample.VarType());
    return Variant();
}

// An open array parameter sees its argument 0-based, whatever the bounds of the array passed.
Variant OpenArrayOf(const Variant& value) {
    if (!value.IsArray() || IsRecordValue(value) || value.ArrayLowBound() == 0 ||
        value.VarType() != (varArray | varVariant))
        return value;
    return Variant::FromArray(value.Elements(), 0);
}

} // namespace

void Interpreter::CheckCount(int count, ArgCount expected, int pos) const {
    if (count < expected.Min) Fail(ecNotEnoughParams, KXRtlText(scripttext::NotEnoughParams), pos);
    if (count > expected.Max) Fail(ecTooManyParams, KXRtlText(scripttext::TooManyParams), pos);
}

// Var parameters are passed by reference: the callee's slot aliases the caller's variable,
// so a write through the parameter and a write to the variable by name are one write.
Variant Interpreter::CallScript(UnitState& unit, const RoutineDecl& routine, EvaluatedArgs& args, int pos,
                                ScriptObject* self) {
    const size_t count = std::min(routine.Params.size(), args.Values.size());
    for (size_t i = 0; i < count; ++i)
        if (routine.Params[i].IsVar && !args.Refs[i])
            Fail(ecNotAssignable, KXRtlText(scripttext::VariableRequired), pos);
    return RunRoutine(unit, routine, args.Values, pos, &args.Refs, self);
}

// Runs a routine in a new frame. Without `refs` (calls from the report), var parameters live
// in the frame and end up in `args`, also when the routine raises.
Variant Interpreter::RunRoutine(UnitState& unit, const RoutineDecl& routine, std::vector<Variant>& args,
                                int pos, const std::vector<std::optional<LValue>>* refs, ScriptObject* self) {
    CheckCallable(routine, args.size(), pos);
    CheckStack(pos);
    CheckCancel(pos);
    Frame frame;
    frame.Unit = &unit;
    frame.Routine = &routine;
    frame.Self = self;
    LinkOuter(frame, FFrame, pos);
    Pooled<Slot> pooled(FSlotPool, frame.Slots);
    // A script's own call hands over its argument values; the report's keep theirs.
    FillSlots(
        frame, args.size(), [&](size_t i) { return refs ? std::move(args[i]) : args[i]; }, refs);
    return RunFrame(frame, refs ? nullptr : &args);
}

// A call bound when compiled to a routine without var parameters: the arguments are evaluated
// straight into the new frame's slots.
Variant Interpreter::CallBound(const Expr& expr, Frame& caller) {
    const RoutineDecl& routine = *expr.BoundRoutine;
    CheckCallable(routine, expr.Args.size(), expr.Pos);
    CheckStack(expr.Pos);
    CheckCancel(expr.Pos);
    Frame frame;
    frame.Unit = expr.BoundUnit;
    frame.Routine = &routine;
    LinkOuter(frame, &caller, expr.Pos);
    Pooled<Slot> pooled(FSlotPool, frame.Slots);
    FillSlots(
        frame, expr.Args.size(), [&](size_t i) { return Eval(*expr.Args[i], caller); }, nullptr);
    return RunFrame(frame, nullptr);
}

// A nested routine runs inside the call of the routine it is declared in: the nearest one on
// the caller's chain of enclosing calls, whose variables and Self it shares.
void Interpreter::LinkOuter(Frame& frame, Frame* caller, int pos) const {
    if (!frame.Routine->Parent) return;
    for (Frame* outer = caller; outer; outer = outer->Outer)
        if (outer->Routine == frame.Routine->Parent) {
            frame.Outer = outer;
            if (!frame.Self) frame.Self = outer->Self;
            return;
        }
    Fail(ecInternal, KXRtlText(scripttext::Internal), pos);
}

// Runs the body in a frame whose slots are filled; a call from the report gets its var
// parameters back in `copyBack`.
Variant Interpreter::RunFrame(Frame& frame, std::vector<Variant>* copyBack) {
    const RoutineDecl& routine = *frame.Routine;
    CallDepth depth(FCallDepth);
    FrameScope scope(FFrame, frame);
    if (!routine.Consts.empty() || !routine.Locals.empty()) InitializeLocals(frame);
    try {
        Exec(*routine.Body, frame);
    } catch (...) {
        if (copyBack) CopyBack(frame, *copyBack);
        throw;
    }
    if (copyBack) CopyBack(frame, *copyBack);
    return routine.IsFunction ? std::move(frame.Result()->Value) : Variant();
}

// Constants and initialised locals, evaluated in the new frame.
void Interpreter::InitializeLocals(Frame& frame) {
    const RoutineDecl& routine = *frame.Routine;
    for (size_t i = 0; i < routine.Consts.size(); ++i) {
        const VarDecl& decl = routine.Consts[i];
        Slot& slot = frame.Slots[size_t(routine.ConstSlots[i])];
        slot.Value = decl.Init->Op == opArrayInit ? ArrayInitValue(*decl.Init, decl.Type, frame)
                                                  : CoerceTo(Eval(*decl.Init, frame), slot.Coerce);
        slot.ReadOnly = true;
    }
    for (size_t i = 0; i < routine.Locals.size(); ++i) {
        Slot& slot = frame.Slots[size_t(routine.LocalSlots[i])];
        if (routine.Locals[i].Init) slot.Value = CoerceTo(Eval(*routine.Locals[i].Init, frame), slot.Coerce);
    }
}

// A call from the report: its var parameters come back in `args`.
void Interpreter::CopyBack(Frame& frame, std::vector<Variant>& args) {
    const RoutineDecl& routine = *frame.Routine;
    for (size_t i = 0; i < args.size(); ++i)
        if (routine.Params[i].IsVar) args[i] = frame.Slots[size_t(routine.Params[i].SlotIndex)].Value;
}

void Interpreter::CheckCallable(const RoutineDecl& routine, size_t argCount, int pos) const {
    if (routine.IsExternal) Fail(ecExternal, KXRtlText(scripttext::ExternalRoutine), pos);
    if (!routine.Body) Fail(ecExpected, KXRtlText(scripttext::Unsatisfied, {routine.Name}), pos);
    CheckCount(int(argCount), ArgCount(int(routine.Params.size())), pos);
    if (FCallDepth >= kMaxCallDepth) Fail(ecStackOverflow, KXRtlText(scripttext::StackOverflow), pos);
}

// The frame's slots from the layout: parameters from `argAt(i)` (each asked once), the
// defaults, Self. A value parameter's slot takes the argument without a copy where no
// conversion is needed.
template <class ArgAt>
void Interpreter::FillSlots(Frame& frame, size_t count, ArgAt&& argAt,
                            const std::vector<std::optional<LValue>>* refs) {
    const RoutineDecl& routine = *frame.Routine;
    auto valueFor = [&](size_t i, TVarType coerce) {
        Variant value = argAt(i);
        if (routine.Params[i].IsArray) return OpenArrayOf(value);
        return coerce == varEmpty || coerce == value.VarType() ? std::move(value) : CoerceTo(value, coerce);
    };
    uint64_t filled = 0; // parameters placed in the first pass
    for (size_t i = 0; i < routine.SlotDefaults.size(); ++i) {
        const TVarType coerce = routine.SlotCoerce[i];
        if (i < count && i < 64 && routine.Params[i].SlotIndex == int(i) && !routine.Params[i].IsVar) {
            filled |= uint64_t(1) << i;
            frame.Slots.emplace_back(valueFor(i, coerce), coerce, false, nullptr);
        } else {
            frame.Slots.emplace_back(routine.SlotDefaults[i], coerce, false, nullptr);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (i < 64 && (filled >> i) & 1) continue;
        const ParamDecl& param = routine.Params[i];
        Slot& slot = frame.Slots[size_t(param.SlotIndex)];
        if (param.IsVar && refs)
            slot.Alias = std::make_shared<const LValue>(*(*refs)[i]);
        else
            slot.Value = valueFor(i, slot.Coerce);
        if (param.ClearsOnEntry) Write(PlaceOf(slot), param.Cleared);
    }
    if (routine.SelfSlot >= 0) frame.Slots[size_t(routine.SelfSlot)].Value = Variant::FromObject(frame.Self);
}

// SetLength(v, n1, n2, ...) on a dynamic array (of arrays) or a text. New elements start as
// `NewElement` of the call when the variable's declared type gave it, else as an empty value
// of the kind the array's elements already have.
Variant Interpreter::SetLength(const Expr& expr, EvaluatedArgs& args) {
    if (args.Style != ArgsStyle::Parens || args.Values.size() < 2)
        Fail(ecNotEnoughParams, KXRtlText(scripttext::NotEnoughParams), expr.Pos);
    if (!args.Refs.front()) Fail(ecNotAssignable, KXRtlText(scripttext::VariableRequired), expr.Pos);
    At(expr.Pos);
    std::vector<int64_t> lengths;
    int64_t cells = 1;
    for (size_t i = 1; i < args.Values.size(); ++i) {
        lengths.push_back(args.Values[i].AsInt64());
        if (lengths.back() < 0) throw ERangeError(KXRtlText(rtltext::RangeCheck));
        cells = std::min(cells * std::max<int64_t>(lengths.back(), 1), kMaxTypeCells + 1);
        if (cells > kMaxTypeCells) throw OutOfMemory();
    }
    const Variant& current = args.Values.front();
    if (current.IsString()) {
        if (lengths.size() != 1) Fail(ecTooManyParams, KXRtlText(scripttext::TooManyParams), expr.Pos);
        AnsiString text = current.AsString();
        text.resize(size_t(lengths.front()), '\0');
        Write(*args.Refs.front(), Variant(std::move(text)));
    } else {
        Write(*args.Refs.front(), Resized(current, lengths, 0, expr.NewElement, expr.Pos));
    }
    return Variant();
}

Variant Interpreter::Resized(const Variant& value, const std::vector<int64_t>& lengths, size_t level,
                             const Variant& newElement, int pos) const {
    if (!value.IsArray() && !value.IsEmptyOrNull())
        Fail(ecIncompatibleTypes, KXRtlText(scripttext::SetLengthTarget), pos);
    std::vector<Variant> elements = value.IsArray() ? value.Elements() : std::vector<Variant>();
    const size_t length = size_t(lengths[level]);
    const bool inner = level + 1 < lengths.size();
    Variant fill = inner ? Variant::FromArray({}) : newElement;
    if (!inner && fill.IsEmpty() && !elements.empty()) fill = EmptyLike(elements.front());
    elements.resize(length, fill);
    if (inner)
        for (Variant& element : elements)
            element = Resized(element, lengths, level + 1, newElement, pos);
    return Variant::FromArray(std::move(elements));
}

ScriptArgs Interpreter::MakeArgs(const EvaluatedArgs& args, const Variant& obj, ObjKind kind) const {
    ScriptArgs result;
    result.Values = args.Values;
    for (const std::optional<LValue>& ref : args.Refs)
        result.IsRef.push_back(ref.has_value());
    result.Obj = obj;
    result.ObjectKind = kind;
    result.Indexed = args.Style == ArgsStyle::Brackets;
    return result;
}

void Interpreter::WriteBack(const EvaluatedArgs& args, const ScriptArgs& result) {
    const size_t count = std::min({args.Refs.size(), result.Values.size(), result.IsRef.size()});
    for (size_t i = 0; i < count; ++i)
        if (result.IsRef[i] && args.Refs[i] && !result.Values[i].Identical(args.Values[i]))
            Write(*args.Refs[i], result.Values[i]);
}

// Library code trusts the objects it is handed; one the script has freed must stop here.
void Interpreter::CheckAlive(const Variant& value, int pos) const {
    if (value.IsObject() && value.AsObject()) LiveObject(value, pos);
    if (value.IsArray() && value.VarType() == (varArray | varVariant))
        for (const Variant& element : value.Elements())
            if (element.IsObject() && element.AsObject()) LiveObject(element, pos);
}

void Interpreter::CheckArgsAlive(const EvaluatedArgs& args, int pos) const {
    for (const Variant& value : args.Values)
        CheckAlive(value, pos);
}

Variant Interpreter::CallAdapter(const AdapterFunction& fn, EvaluatedArgs& args, const Variant& obj,
                                 ObjKind kind, int pos) {
    CheckCount(int(args.Values.size()), fn.Count, pos);
    CheckArgsAlive(args, pos);
    ScriptArgs call = MakeArgs(args, obj, kind);
    for (int i = 0; i < call.Count(); ++i) {
        const ArgKind argKind = fn.KindOf(i);
        if (argKind == ArgKind::Set)
            call.Values[size_t(i)] = Variant::FromSet(SetMaskOf(call.Values[size_t(i)]));
        call.IsRef[size_t(i)] = call.IsRef[size_t(i)] && argKind == ArgKind::ByRef;
    }
    At(pos);
    Variant result;
    if (fn.Get) fn.Get(result, call);
    WriteBack(args, call);
    return result;
}

void Interpreter::CallAdapterSetter(const AdapterFunction& fn, EvaluatedArgs& args, const Variant& value,
                                    const Variant& obj, int pos) {
    CheckCount(int(args.Values.size()), fn.Count, pos);
    CheckArgsAlive(args, pos);
    CheckAlive(value, pos);
    ScriptArgs call = MakeArgs(args, obj, ObjKind::Object);
    for (size_t i = 0; i < call.IsRef.size(); ++i)
        call.IsRef[i] = false;
    At(pos);
    if (fn.Set) fn.Set(value, call);
}

bool Interpreter::CallHostGet(std::string_view name, EvaluatedArgs& args, const Variant& obj, ObjKind kind,
                              Variant& value) {
    if (!FProgram.OnGetValue) return false;
    CheckArgsAlive(args, FPos);
    ScriptArgs call = MakeArgs(args, obj, kind);
    bool done = false;
    value = Variant();
    FProgram.OnGetValue(FProgram, name, value, call, done);
    if (done) WriteBack(args, call);
    return done;
}

bool Interpreter::CallHostSet(std::string_view name, EvaluatedArgs& args, const Variant& obj, ObjKind kind,
                              const Variant& value) {
    if (!FProgram.OnSetValue) return false;
    CheckArgsAlive(args, FPos);
    CheckAlive(value, FPos);
    ScriptArgs call = MakeArgs(args, obj, kind);
    bool done = false;
    FProgram.OnSetValue(FProgram, name, value, call, done);
    return done;
}

// A constructor on a class reference: the registered Create, or the class's own factory.
// What it makes belongs to the script until the script frees it.
Variant Interpreter::Construct(const ClassReference& reference, const AdapterFunction* fn,
                               EvaluatedArgs& args, int pos) {
    Variant made;
    if (fn) {
        made = CallAdapter(*fn, args, Variant::FromObject(const_cast<ClassReference*>(&reference)),
                           ObjKind::Class, pos);
    } else if (reference.Class().Create) {
        CheckCount(int(args.Values.size()), ArgCount(0), pos);
        made = Variant::FromObject(reference.Class().Create());
    } else {
        Fail(ecUnknownMember, KXRtlText(scripttext::UnknownMember, {"Create"}), pos);
    }
    if (made.IsObject() && made.AsObject()) {
        FCreated.insert(made.AsObject());
        KXReserveFreedMark(made.AsObject());
    }
    return made;
}

} // namespace script
