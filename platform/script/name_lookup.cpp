// Resolution of names and members. The order is a contract with the report, which answers
// every name a script does not define: with-objects first, then the script's own names, the
// adapter registry, the host's callbacks, and only then "Unknown identifier".
#include "platform/script/interpreter.h"
#include "platform/script/reflection.h"
#include "platform/script/script_texts.h"

namespace script {

namespace {

// A bare name is one with no arguments and no argument style. Unit qualifiers and routines bound
// to events must pass this test, so X[1].Y or MyProc(1) is evaluated as an expression instead.
bool HasNoArgs(const Expr& expr) {
    return expr.Style == ArgsStyle::None && expr.Args.empty();
}

} // namespace

// The first match wins: locals and nested routines from the inner frame outwards, then the fields
// and methods of Self, then the globals and routines of the units. A local therefore hides a field
// of the same name, and a field hides a global. When nothing matches the result is empty, so
// callers test Variable, then Routine, before using either.
Interpreter::ScriptName Interpreter::FindScriptName(Frame& frame, std::string_view name) {
    const AnsiString key = NameKey(name);
    for (Frame* scope = &frame; scope; scope = scope->Outer) { // a nested routine sees its outer ones
        if (Slot* local = scope->Find(key)) return {local, frame.Unit, nullptr};
        if (const RoutineDecl* nested = scope->Routine ? scope->Routine->FindNested(name) : nullptr)
            return {nullptr, frame.Unit, nested};
    }
    if (frame.Self) { // inside a method: the object's fields and methods come next
        const ScriptClass& cls = frame.Self->Class();
        if (const int field = cls.FieldIndex(name); field >= 0)
            return {&frame.Self->Field(field), frame.Unit};
        const ScriptClass* owner = nullptr;
        // A destructor's bare name is not answered here and the search moves on to the units.
        // FindMethod also reports the class that declares the method, and the call runs in that
        // class's unit, which need not be the unit of the calling frame.
        if (const RoutineDecl* method = cls.FindMethod(name, &owner); method && !method->IsDestructor)
            return {nullptr, owner->Unit, method, frame.Self};
    }
    // The frame's own unit is searched before the units it uses, and those in the order of Uses,
    // so a unit's own global hides a used unit's global of the same name.
    std::vector<UnitState*> units{frame.Unit};
    units.insert(units.end(), frame.Unit->Uses.begin(), frame.Unit->Uses.end());
    for (UnitState* unit : units) {
        if (const auto global = unit->Globals.find(key); global != unit->Globals.end())
            return {&global->second, unit, nullptr};
        if (const RoutineDecl* routine = FindUnitRoutine(*unit, name)) return {nullptr, unit, routine};
    }
    return {};
}

// --- reading -----------------------------------------------------------------------------------

Variant Interpreter::ReadName(const Expr& expr, Frame& frame, std::optional<LValue>& ref) {
    At(expr.Pos);
    if (expr.Op == opInherited) return CallInherited(expr, frame);
    Slot* bound = BoundSlot(expr, frame);
    // The short path for a plain variable: the place is the slot itself with an empty path. A slot
    // that is an alias goes on to ReadOtherName, where PlaceOf works out the place, and so does a
    // variable followed by indexes or parentheses.
    if (bound && expr.Style == ArgsStyle::None && !bound->Alias) {
        ref = LValue{bound, {}, 0};
        return bound->Value;
    }
    // Routines with var parameters, and routine names followed by brackets, are left to
    // ReadOtherName, which evaluates the arguments with EvalArgs before it calls CallScript.
    if (expr.BoundRoutine && !expr.BoundRoutine->HasVarParams && expr.Style != ArgsStyle::Brackets)
        return CallBound(expr, frame);
    return ReadOtherName(expr, frame, ref, bound);
}

// The arguments are evaluated once, before the name is resolved, and each later step gets the same
// set. Their side effects therefore happen once whichever step answers, and also when the name
// turns out to be unknown.
Variant Interpreter::ReadOtherName(const Expr& expr, Frame& frame, std::optional<LValue>& ref, Slot* bound) {
    EvaluatedArgs args = EvalArgs(expr, frame);
    if (expr.BoundRoutine) return CallScript(*expr.BoundUnit, *expr.BoundRoutine, args, expr.Pos);
    Variant value;
    // A name already bound to a slot skips the with-objects; any other name asks them before the
    // script's own names, and a hit there ends the search.
    if (!bound && TryReadWithScopes(expr, frame, args, value, ref)) return value;
    const ScriptName found =
        bound ? ScriptName{bound, frame.Unit, nullptr} : FindScriptName(frame, expr.Name);
    if (found.Variable) {
        ref = PlaceOf(*found.Variable);
        // Parentheses after a variable make sense in one case, when it holds a script class and
        // the expression is a typecast. Otherwise the variable is being called like a routine,
        // which is an error.
        if (args.Style == ArgsStyle::Parens && TryScriptTypecast(Read(*ref), args, value, expr.Pos))
            return value;
        if (args.Style == ArgsStyle::Parens)
            Fail(ecIncompatibleTypes, KXRtlText(scripttext::NotARoutine, {expr.Name}), expr.Pos);
        // The place goes through ApplyIndexes together with the value, so that after A[2] the
        // caller can hold the place of the element and not that of the whole array.
        return ApplyIndexes(Read(*ref), ref, args, expr.Pos);
    }
    if (found.Routine) return CallScript(*found.Unit, *found.Routine, args, expr.Pos, found.Self);
    // A false result means the registry entry gives no value, as with a record type, and the
    // search continues with the steps below.
    if (const Adapter::Global* global = FAdapter.FindGlobal(expr.Name))
        if (TryAdapterGlobal(*global, expr, args, value)) return value;
    // SetLength gets the expression as well as the evaluated arguments, unlike the registry
    // functions called through CallAdapter. It and the typecasts come after the script's names and
    // the registry, so a script routine of the same name takes precedence.
    if (SameText(expr.Name, "SetLength")) return SetLength(expr, args);
    if (TryTypecast(expr.Name, args, value, expr.Pos)) return value;
    if (CallHostGet(expr.Name, args, {}, ObjKind::None, value)) {
        // Grid[c, r] on a report object the host named: its default indexed property.
        if (args.Style == ArgsStyle::Brackets && value.IsObject())
            return ApplyIndexes(value, ref, args, expr.Pos);
        return value;
    }
    Fail(ecUnknownIdentifier, KXRtlText(scripttext::UnknownIdentifier, {expr.Name}), expr.Pos);
}

bool Interpreter::TryReadWithScopes(const Expr& expr, Frame& frame, EvaluatedArgs& args, Variant& value,
                                    std::optional<LValue>& ref) {
    // The with-objects are walked from the last one entered to the first, so the inner one answers
    // before the outer. One that does not know the name passes the question on.
    for (auto scope = frame.Withs.rbegin(); scope != frame.Withs.rend(); ++scope) {
        if (scope->Value.IsObject()) {
            TObject* object = LiveObject(scope->Value, expr.Pos);
            if (TryReadMember(object, expr.Name, args, expr.Pos, value)) return true;
            continue;
        }
        // When the record has a place it is read again at each use, so assignments made to it
        // inside the with body are seen. Without a place the stored value is all there is.
        const Variant record = scope->Ref ? Read(*scope->Ref) : scope->Value;
        const int field = RecordFieldIndex(record, expr.Name);
        if (field < 0) continue;
        ref = scope->Ref;
        // A field's step in a path is its index plus one: field 0 is stored as 1 and field 2 as 3.
        // Each spot that extends a path by a field must keep to this, on the reading and the
        // writing side alike. The push goes to the copy in ref, leaving the scope's own place as
        // it was.
        if (ref) ref->Path.push_back(field + 1);
        value = ApplyIndexes(RecordField(record, field), ref, args, expr.Pos);
        return true;
    }
    return false;
}

// Returns false for a record entry, which has no value to read. ReadOtherName then tries its
// remaining steps, while TryQualified reports an unknown identifier.
bool Interpreter::TryAdapterGlobal(const Adapter::Global& global, const Expr& expr, EvaluatedArgs& args,
                                   Variant& value) {
    switch (global.EntryKind) {
    case Adapter::Global::gkConst: {
        // A constant has no place, so the indexes are applied with an empty one and the caller's
        // ref is left alone.
        std::optional<LValue> none;
        value = ApplyIndexes(global.Value, none, args, expr.Pos);
        return true;
    }
    case Adapter::Global::gkFunction:
        value = CallAdapter(global.Function, args, {}, ObjKind::None, expr.Pos);
        return true;
    case Adapter::Global::gkClass: {
        // Without arguments the class name stands for the class reference itself, as in
        // TFoo.Create or when a class is passed as a value.
        if (args.Values.empty()) {
            value = global.Value;
            return true;
        }
        // TKXMemoView(Sender): a typecast that checks the object's class.
        if (args.Values.size() != 1 || args.Style != ArgsStyle::Parens)
            Fail(ecIncompatibleTypes, KXRtlText(scripttext::IsAClass, {expr.Name}), expr.Pos);
        const Variant& object = args.Values.front();
        if (!object.IsObject() && !object.IsEmptyOrNull())
            Fail(ecInvalidTypecast, KXRtlText(scripttext::InvalidTypecast), expr.Pos);
        // Nil passes without a class check, so a cast of nil gives nil. For any other object
        // LiveObject must come first, because InheritsFrom is called on the instance and a freed
        // one cannot answer.
        if (object.IsObject() && object.AsObject()) {
            TObject* instance = LiveObject(object, expr.Pos);
            if (!instance->InheritsFrom(ClassReferenceOf(global.Value)->Class()))
                Fail(ecInvalidTypecast, KXRtlText(scripttext::InvalidTypecast), expr.Pos);
        }
        value = object.IsObject() ? object : Variant::FromObject(nullptr);
        return true;
    }
    case Adapter::Global::gkRecord:
        return false;
    }
    return false;
}

// Integer(x), string(x), Boolean(x), Double(x) and the other simple types convert.
bool Interpreter::TryTypecast(std::string_view name, const EvaluatedArgs& args, Variant& value, int pos) {
    // Returns false when the name is no type or has no parentheses after it, and the caller keeps
    // looking. Once both hold it is a cast, and a wrong number of arguments is an error.
    TVarType type = SimpleTypeOf(name);
    // The enumeration is looked up from the unit of the running frame, hence the test that there
    // is one.
    if (type == varEmpty && FFrame) { // TColorKind(1): an enumeration's values are its ordinals
        const TypeNodePtr declared = ResolveType(FindType(*FFrame->Unit, name), *FFrame->Unit);
        if (declared && declared->TypeKind == TypeNode::Enum) type = varInteger;
    }
    if (type == varEmpty || args.Style != ArgsStyle::Parens) return false;
    if (args.Values.size() != 1)
        Fail(args.Values.empty() ? ecNotEnoughParams : ecTooManyParams,
             args.Values.empty() ? KXRtlText(scripttext::NotEnoughParams)
                                 : KXRtlText(scripttext::TooManyParams),
             pos);
    const Variant& source = args.Values.front();
    // A cast to a whole-number type keeps the low bits, as a cast of a wider value does.
    if (SameText(name, "Char") && source.IsOrdinal() && source.VarType() != varBoolean)
        value = Variant(AnsiString(1, char(source.AsInteger())));
    else if (IsWholeType(type) && (source.IsOrdinal() || IsCharValue(source)))
        value = WrapWhole(type, OrdinalOf(source)); // Integer('A') = 65, Byte(True) = 1
    else
        value = CoerceTo(source, type);
    return true;
}

// TFoo(Sender) with a script class: the object unchanged when it is of that class.
bool Interpreter::TryScriptTypecast(const Variant& classValue, const EvaluatedArgs& args, Variant& value,
                                    int pos) {
    // A variable that holds no script class, or a count of arguments other than one, returns false
    // without an error; ReadOtherName then reports that the name is not a routine.
    const ClassReference* reference = ClassReferenceOf(classValue);
    const ScriptClass* cls = reference ? ScriptClassOf(reference->Class()) : nullptr;
    if (!cls || args.Values.size() != 1) return false;
    const Variant& object = args.Values.front();
    // An instance of a descendant class passes too. As with registered classes, nil is let
    // through, and an empty or Null value becomes nil.
    if (object.IsObject() && object.AsObject() && !LiveObject(object, pos)->InheritsFrom(cls->Info))
        Fail(ecInvalidTypecast, KXRtlText(scripttext::InvalidTypecast), pos);
    if (!object.IsObject() && !object.IsEmptyOrNull())
        Fail(ecInvalidTypecast, KXRtlText(scripttext::InvalidTypecast), pos);
    value = object.IsObject() ? object : Variant::FromObject(nullptr);
    return true;
}

// A unit's name in front of a point qualifies what follows: Report.Total, KX_Class.clRed.
UnitState* Interpreter::QualifyingUnit(const Expr& expr, Frame& frame) {
    // A variable of the same name hides the unit, so its members are then read as members of the
    // variable. A routine of that name does not hide it.
    if (expr.Kind != ExprKind::Name || !HasNoArgs(expr) || FindScriptName(frame, expr.Name).Variable)
        return nullptr;
    return FindUnit(expr.Name);
}

// Returns false when the left side is no unit, and ReadMember goes on with an ordinary member
// read. Once a unit is recognised the name must be found in it: a miss is an error and does not
// fall back to another unit. Script units are tried before those of the registry.
bool Interpreter::TryQualified(const Expr& expr, Frame& frame, Variant& value, std::optional<LValue>& ref) {
    const Expr& qualifier = *expr.Left;
    if (qualifier.Kind != ExprKind::Name || !HasNoArgs(qualifier)) return false;
    if (UnitState* unit = QualifyingUnit(qualifier, frame)) {
        EvaluatedArgs args = EvalArgs(expr, frame);
        if (const auto global = unit->Globals.find(NameKey(expr.Name)); global != unit->Globals.end()) {
            // A qualified global keeps its place, so it can be used where a variable is required,
            // just like an unqualified one.
            ref = LValue{&global->second, {}, 0};
            value = ApplyIndexes(global->second.Value, ref, args, expr.Pos);
            return true;
        }
        if (const RoutineDecl* routine = FindUnitRoutine(*unit, expr.Name)) {
            value = CallScript(*unit, *routine, args, expr.Pos);
            return true;
        }
        Fail(ecUnknownIdentifier,
             KXRtlText(scripttext::UnknownIdentifier, {qualifier.Name + "." + expr.Name}), expr.Pos);
    }
    if (FindScriptName(frame, qualifier.Name).Variable || !FAdapter.HasUnit(qualifier.Name)) return false;
    // The second argument narrows the search to the named unit, while ReadOtherName looks the name
    // up without one.
    const Adapter::Global* global = FAdapter.FindGlobal(expr.Name, qualifier.Name);
    EvaluatedArgs args = EvalArgs(expr, frame);
    if (!global || !TryAdapterGlobal(*global, expr, args, value))
        Fail(ecUnknownIdentifier,
             KXRtlText(scripttext::UnknownIdentifier, {qualifier.Name + "." + expr.Name}), expr.Pos);
    return true;
}

// Evaluates what stands before the point and the member's arguments; a record's field is
// resolved here, and a plain value has no members.
Interpreter::MemberBase Interpreter::EvalMemberBase(const Expr& expr, Frame& frame) {
    // The left side is evaluated before the arguments. Callers tell a record from an object by
    // Field: zero or more means a record's field, and then Ref, when set, already points at that
    // field.
    MemberBase base;
    base.Value = EvalBase(*expr.Left, frame, base.Ref);
    At(expr.Pos);
    base.Args = EvalArgs(expr, frame);
    if (IsRecordValue(base.Value)) {
        base.Field = RecordFieldIndex(base.Value, expr.Name);
        if (base.Field < 0)
            Fail(ecUnknownMember, KXRtlText(scripttext::UnknownMember, {expr.Name}), expr.Pos);
        // A record that is not held in a variable has no place. Its field can still be read, but
        // AssignMember refuses to write to it.
        if (base.Ref) base.Ref->Path.push_back(base.Field + 1);
    } else if (!base.Value.IsObject() && !base.Value.IsEmptyOrNull()) {
        // Member access on a plain value is never the host's business.
        Fail(ecUnknownMember, KXRtlText(scripttext::UnknownMember, {expr.Name}), expr.Pos);
    }
    return base;
}

// A member that stands before a further point or index is read with objectWanted set, so that
// ReadMember may prefer a published object to its text.
Variant Interpreter::EvalBase(const Expr& expr, Frame& frame, std::optional<LValue>& ref) {
    if (expr.Kind != ExprKind::Member) return EvalRef(expr, frame, ref);
    ref.reset();
    // A chain such as A.B.C recurses through ReadMember, EvalMemberBase and back here once for
    // each point, so the stack is checked at each level.
    CheckStack(expr.Pos);
    return ReadMember(expr, frame, ref, true);
}

// After the unit names come a record's fields, then a class reference, a script object and any
// other object. Empty and Null values reach LiveObject, which reports a nil object and not an
// unknown member.
Variant Interpreter::ReadMember(const Expr& expr, Frame& frame, std::optional<LValue>& ref,
                                bool objectWanted) {
    Variant value;
    if (TryQualified(expr, frame, value, ref)) return value;
    MemberBase base = EvalMemberBase(expr, frame);
    if (base.Field >= 0) {
        ref = base.Ref;
        return ApplyIndexes(RecordField(base.Value, base.Field), ref, base.Args, expr.Pos);
    }
    TObject* object = LiveObject(base.Value, expr.Pos);
    if (const ClassReference* reference = ClassReferenceOf(base.Value))
        return ReadClassMember(*reference, expr.Name, base.Args, expr.Pos);
    // Script members are tried here, ahead of TryReadMember, because this call passes on the
    // caller's ref. TryReadMember would find the same member but drop its place, and a field read
    // that way could not be written through.
    if (ScriptObject* scriptObject = CurrentScriptObject(object, expr.Pos))
        if (TryScriptMember(*scriptObject, expr.Name, base.Args, expr.Pos, value, ref)) return value;
    if (!TryReadMember(object, expr.Name, base.Args, expr.Pos, value))
        Fail(ecUnknownMember, KXRtlText(scripttext::UnknownMember, {expr.Name}), expr.Pos);
    // A name the host reads as text (a memo's Memo) may be published as an object (its string
    // list): members asked of it are the object's.
    if (objectWanted && !value.IsObject() && !IsRecordValue(value) && base.Args.Values.empty())
        if (ScriptReflection* reflection = FAdapter.Reflection()) {
            Variant published;
            if (reflection->GetProperty(object, expr.Name, published) && published.IsObject())
                return published;
        }
    return value;
}

// The base is evaluated before the indexes, and ref starts as the place of the base for
// ApplyIndexes to carry on from.
Variant Interpreter::ReadIndex(const Expr& expr, Frame& frame, std::optional<LValue>& ref) {
    const Variant base = EvalBase(*expr.Left, frame, ref);
    EvaluatedArgs args = EvalArgs(expr, frame);
    return ApplyIndexes(base, ref, args, expr.Pos);
}

// Members of a live object: the adapter along the class chain, the two members every object
// has, the host, then published properties.
bool Interpreter::TryReadMember(TObject* object, std::string_view name, EvaluatedArgs& args, int pos,
                                Variant& value) {
    if (ScriptObject* scriptObject = CurrentScriptObject(object, pos)) {
        // This place is local and is dropped; callers of TryReadMember get the value alone.
        std::optional<LValue> ref;
        if (TryScriptMember(*scriptObject, name, args, pos, value, ref)) return true;
    }
    const TClassInfo& info = object->ClassInfo();
    const bool indexed = args.Style == ArgsStyle::Brackets;
    const AdapterFunction* fn =
        FAdapter.FindMember(info, indexed ? MemberKind::IndexedGet : MemberKind::Get, name);
    // The argument style decides which kind of getter is tried first, and the other is the
    // fallback. Brackets can thus reach a plain getter, and a bare name an indexed one.
    if (!fn) fn = FAdapter.FindMember(info, indexed ? MemberKind::Get : MemberKind::IndexedGet, name);
    if (fn) {
        value = CallAdapter(*fn, args, Variant::FromObject(object), ObjKind::Object, pos);
        return true;
    }
    // Free and ClassName come after the registry, so an entry registered under either name wins.
    // After FreeObject the object must not be touched again, which is why this branch returns at
    // once.
    if (args.Values.empty() && SameText(name, "Free")) {
        FreeObject(object);
        value = Variant();
        return true;
    }
    if (args.Values.empty() && SameText(name, "ClassName")) {
        value = Variant(object->ClassName());
        return true;
    }
    if (CallHostGet(name, args, Variant::FromObject(object), ObjKind::Object, value)) return true;
    ScriptReflection* reflection = FAdapter.Reflection();
    // Published properties take no arguments, so a read with indexes ends here as not found.
    return args.Values.empty() && reflection && reflection->GetProperty(object, name, value);
}

// For a script class, any name other than ClassName is treated as a constructor and handed to
// ConstructScriptObject. For a registered class the order is constructors, class methods,
// ClassName, then the host.
Variant Interpreter::ReadClassMember(const ClassReference& reference, std::string_view name,
                                     EvaluatedArgs& args, int pos) {
    if (const ScriptClass* cls = ScriptClassOf(reference.Class())) {
        if (args.Values.empty() && SameText(name, "ClassName")) return Variant(cls->Name);
        return ConstructScriptObject(*cls, name, args, pos);
    }
    const AdapterFunction* fn = FAdapter.FindMember(reference.Class(), MemberKind::ClassMethod, name);
    // CreateFmt and the like are constructors too: what they make belongs to the script.
    if (SameText(name, "Create") || (fn && name.size() > 6 && SameText(name.substr(0, 6), "Create")))
        return Construct(reference, fn, args, pos);
    // A Variant holds a non-const object pointer, hence the cast. The class reference is passed as
    // the object on which the class method is called.
    const Variant classValue = Variant::FromObject(const_cast<ClassReference*>(&reference));
    if (fn) return CallAdapter(*fn, args, classValue, ObjKind::Class, pos);
    if (args.Values.empty() && SameText(name, "ClassName"))
        return Variant(AnsiString(reference.Class().Name));
    Variant value;
    if (CallHostGet(name, args, classValue, ObjKind::Class, value)) return value;
    Fail(ecUnknownMember, KXRtlText(scripttext::UnknownMember, {AnsiString(name)}), pos);
}

// Nil and freed objects raise the same error code with different texts. The result is never null,
// and callers rely on this when they use the object without a test of their own. The liveness test
// must come before any use of the object.
TObject* Interpreter::LiveObject(const Variant& value, int pos) const {
    TObject* object = value.IsObject() ? value.AsObject() : nullptr;
    if (!object) Fail(ecNilObject, KXRtlText(scripttext::NilObject), pos);
    if (!IsAlive(object)) Fail(ecNilObject, KXRtlText(scripttext::FreedObject), pos);
    return object;
}

// The default property is looked up without a member name, as WriteDefaultIndexed does for the
// setter.
Variant Interpreter::ReadDefaultIndexed(TObject* object, EvaluatedArgs& args, int pos) {
    const AdapterFunction* fn = FAdapter.FindMember(object->ClassInfo(), MemberKind::IndexedGet, {});
    if (!fn) Fail(ecUnknownMember, KXRtlText(scripttext::NoDefaultProperty, {object->ClassName()}), pos);
    return CallAdapter(*fn, args, Variant::FromObject(object), ObjKind::Object, pos);
}

// --- writing -----------------------------------------------------------------------------------

void Interpreter::AssignName(const Expr& target, const Variant& value, Frame& frame) {
    At(target.Pos);
    // A bound variable without indexes is written at once, past the with-objects and the other
    // steps. The constant check has to be made here because this path returns before the later
    // one.
    if (Slot* bound = BoundSlot(target, frame); bound && target.Style == ArgsStyle::None) {
        if (bound->ReadOnly) Fail(ecNotAssignable, KXRtlText(scripttext::AssignConstant), target.Pos);
        Write(PlaceOf(*bound), value);
        return;
    }
    EvaluatedArgs args = EvalArgs(target, frame);
    // Inside "with", a name the object answers is the object's; a local of the same name is
    // written only when the object has no such member.
    for (auto scope = frame.Withs.rbegin(); scope != frame.Withs.rend(); ++scope) {
        if (scope->Value.IsObject()) {
            TObject* object = LiveObject(scope->Value, target.Pos);
            Variant probe;
            // The probe is a real read and takes its arguments by non-const reference, so it works
            // on a copy and leaves args intact for the write that follows. The setters are looked
            // up first, so a registered member that can be written needs no probe.
            EvaluatedArgs probeArgs = args;
            if (FAdapter.FindMember(object->ClassInfo(), MemberKind::Set, target.Name) ||
                FAdapter.FindMember(object->ClassInfo(), MemberKind::IndexedSet, target.Name) ||
                TryReadMember(object, target.Name, probeArgs, target.Pos, probe)) {
                if (!TryWriteMember(object, target.Name, args, value, target.Pos))
                    Fail(ecNotAssignable, KXRtlText(scripttext::AssignReadOnly), target.Pos);
                return;
            }
            continue;
        }
        const int field = RecordFieldIndex(scope->Ref ? Read(*scope->Ref) : scope->Value, target.Name);
        if (field < 0) continue;
        if (!scope->Ref) Fail(ecNotAssignable, KXRtlText(scripttext::VariableRequired), target.Pos);
        // The place is copied before the field is added. Extending the scope's own Ref would leave
        // the next name in the same with body one level too deep.
        LValue place = *scope->Ref;
        place.Path.push_back(field + 1);
        WriteIndexed(place, args, value, target.Pos);
        return;
    }
    // The function's own name stands for its result.
    if (frame.Routine && frame.Routine->IsFunction && SameText(target.Name, frame.Routine->Name)) {
        // This must come before FindScriptName, which could find the function itself and lead to
        // the error for assigning to a routine. Indexes work here as well: inside Foo, Foo[2] := v
        // writes an element of the result.
        WriteIndexed(LValue{frame.Result(), {}, 0}, args, value, target.Pos);
        return;
    }
    const ScriptName found = FindScriptName(frame, target.Name);
    if (found.Variable) {
        if (found.Variable->ReadOnly)
            Fail(ecNotAssignable, KXRtlText(scripttext::AssignConstant), target.Pos);
        WriteIndexed(PlaceOf(*found.Variable), args, value, target.Pos);
        return;
    }
    if (found.Routine) Fail(ecNotAssignable, KXRtlText(scripttext::VariableRequired), target.Pos);
    if (CallHostSet(target.Name, args, {}, ObjKind::None, value)) return;
    // Grid[c, r] := v on a report object the host names: its default indexed property.
    EvaluatedArgs none;
    Variant object;
    // The host first gets the name together with its indexes. If it declines, the bare name is
    // read without them, and an object found that way takes the indexes through its default
    // property.
    if (args.Style == ArgsStyle::Brackets && CallHostGet(target.Name, none, {}, ObjKind::None, object) &&
        object.IsObject()) {
        WriteDefaultIndexed(LiveObject(object, target.Pos), args, value, target.Pos);
        return;
    }
    Fail(ecUnknownIdentifier, KXRtlText(scripttext::UnknownIdentifier, {target.Name}), target.Pos);
}

// A global behind a unit's name is written directly. Otherwise the base decides: a record's field
// needs a place, while an object goes through TryWriteMember.
void Interpreter::AssignMember(const Expr& target, const Variant& value, Frame& frame) {
    if (UnitState* unit =
            target.Left->Kind == ExprKind::Name ? QualifyingUnit(*target.Left, frame) : nullptr) {
        const auto global = unit->Globals.find(NameKey(target.Name));
        if (global == unit->Globals.end())
            Fail(ecUnknownIdentifier,
                 KXRtlText(scripttext::UnknownIdentifier, {target.Left->Name + "." + target.Name}),
                 target.Pos);
        if (global->second.ReadOnly) Fail(ecNotAssignable, KXRtlText(scripttext::AssignConstant), target.Pos);
        WriteIndexed(LValue{&global->second, {}, 0}, EvalArgs(target, frame), value, target.Pos);
        return;
    }
    MemberBase base = EvalMemberBase(target, frame);
    if (base.Field >= 0) {
        if (!base.Ref) Fail(ecNotAssignable, KXRtlText(scripttext::VariableRequired), target.Pos);
        WriteIndexed(*base.Ref, base.Args, value, target.Pos);
        return;
    }
    TObject* object = LiveObject(base.Value, target.Pos);
    // A class reference is an object too and passes LiveObject, so it is ruled out here before any
    // member write is tried.
    if (ClassReferenceOf(base.Value) || !TryWriteMember(object, target.Name, base.Args, value, target.Pos))
        Fail(ecUnknownMember, KXRtlText(scripttext::UnknownMember, {target.Name}), target.Pos);
}

// An object takes the value through its default indexed property and needs no place of its own. An
// array or a string must be held in a variable, because the write goes back into it.
void Interpreter::AssignIndex(const Expr& target, const Variant& value, Frame& frame) {
    std::optional<LValue> baseRef;
    const Variant base = EvalBase(*target.Left, frame, baseRef);
    EvaluatedArgs args = EvalArgs(target, frame);
    if (base.IsObject()) {
        WriteDefaultIndexed(LiveObject(base, target.Pos), args, value, target.Pos);
        return;
    }
    if (!baseRef) Fail(ecNotAssignable, KXRtlText(scripttext::VariableRequired), target.Pos);
    WriteIndexed(*baseRef, args, value, target.Pos);
}

// Writes `value` at base[args...]: into array elements and string bytes, or through an
// object's default indexed property when the path reaches an object.
void Interpreter::WriteIndexed(const LValue& base, const EvaluatedArgs& args, const Variant& value, int pos) {
    std::optional<LValue> place = base;
    // Without indexes the old value is not needed, so it is not read and the value goes straight
    // to the base.
    Variant current = args.Values.empty() ? Variant() : Read(base);
    for (size_t i = 0; i < args.Values.size(); ++i) {
        // The object test runs at the start of a step, while an index is still left. In A[1, 2] :=
        // v the first step moves to A[1]; if that is an object, [2] goes to its default property,
        // otherwise the second step moves to the element. An object reached by the last index is
        // itself replaced.
        if (current.IsObject()) {
            EvaluatedArgs rest = IndexesFrom(args, i);
            WriteDefaultIndexed(LiveObject(current, pos), rest, value, pos);
            return;
        }
        current = IndexOnce(current, place, args.Values[i], pos);
    }
    Write(*place, value);
}

void Interpreter::WriteDefaultIndexed(TObject* object, EvaluatedArgs& args, const Variant& value, int pos) {
    const AdapterFunction* fn = FAdapter.FindMember(object->ClassInfo(), MemberKind::IndexedSet, {});
    if (!fn) Fail(ecUnknownMember, KXRtlText(scripttext::NoDefaultProperty, {object->ClassName()}), pos);
    CallAdapterSetter(*fn, args, value, Variant::FromObject(object), pos);
}

// The order is a script object's fields, registered setters, the host, then published properties.
// False means that none of them took the value, and the callers turn that into an error.
bool Interpreter::TryWriteMember(TObject* object, std::string_view name, EvaluatedArgs& args,
                                 const Variant& value, int pos) {
    if (ScriptObject* scriptObject = CurrentScriptObject(object, pos)) {
        const int field = scriptObject->Class().FieldIndex(name);
        if (field >= 0) {
            WriteIndexed(LValue{&scriptObject->Field(field), {}, 0}, args, value, pos);
            return true;
        }
    }
    const TClassInfo& info = object->ClassInfo();
    const bool indexed = args.Style == ArgsStyle::Brackets;
    const AdapterFunction* fn =
        FAdapter.FindMember(info, indexed ? MemberKind::IndexedSet : MemberKind::Set, name);
    if (!fn) fn = FAdapter.FindMember(info, indexed ? MemberKind::Set : MemberKind::IndexedSet, name);
    if (fn) {
        CallAdapterSetter(*fn, args, value, Variant::FromObject(object), pos);
        return true;
    }
    // The value may itself be an object, so it is checked before either of the remaining routes
    // can receive it.
    CheckAlive(value, pos);
    if (CallHostSet(name, args, Variant::FromObject(object), ObjKind::Object, value)) return true;
    ScriptReflection* reflection = FAdapter.Reflection();
    return args.Values.empty() && reflection && reflection->SetProperty(object, name, value);
}

// "Obj.OnClick := MyProc" binds the routine to the event instead of calling it; ":= nil"
// clears the event.
bool Interpreter::TryAssignEvent(const Expr& target, const Expr& valueExpr, Frame& frame) {
    // Returns false when this is no event binding, leaving the statement to be handled as an
    // ordinary assignment. Nil is recognised as a literal in the source, so a variable that
    // happens to hold nil does not clear an event here.
    const bool isNil =
        valueExpr.Kind == ExprKind::Literal && valueExpr.Value.IsObject() && !valueExpr.Value.AsObject();
    UnitState* unit = nullptr;
    const RoutineDecl* routine = nullptr;
    ScriptReflection* reflection = FAdapter.Reflection();
    // The right side is examined before the target is evaluated, so an assignment whose right side
    // is neither nil nor a routine's name has no side effects here.
    if (!reflection || (!isNil && !FindScriptRoutine(frame, valueExpr, unit, routine))) return false;
    if (QualifyingUnit(*target.Left, frame)) return false;
    const Variant base = Eval(*target.Left, frame);
    if (!base.IsObject() || ClassReferenceOf(base)) return false;
    TObject* object = LiveObject(base, target.Pos);
    const AnsiString eventType = reflection->EventTypeOf(object, target.Name);
    // A routine's name on the right may just as well be a function call whose result goes to a
    // property. The property's event type tells the two apart: without one, nothing is bound.
    if (eventType.empty()) return false;
    if (isNil) {
        reflection->SetEvent(object, target.Name, std::any());
        return true;
    }
    const AnsiString unitName = unit == FMain ? AnsiString("Report") : unit->Name;
    BoundEventHandler bound = CreateEventHandler(routine->Name, unitName, object, eventType);
    // MakeNotifyEvent takes its handler as a weak pointer, so a callable need not keep the handler
    // alive. This list holds on to it for as long as the event may fire.
    FAssignedHandlers.push_back(bound.Handler);
    reflection->SetEvent(object, target.Name, bound.Callable);
    return true;
}

// Accepts a bare name or Unit.Name without arguments. The unit may be set even when the result is
// false, so callers must go by the result. A variable that hides a routine gives no routine, and
// its value is then assigned as usual.
bool Interpreter::FindScriptRoutine(Frame& current, const Expr& expr, UnitState*& unit,
                                    const RoutineDecl*& routine) {
    if (expr.Kind == ExprKind::Name && HasNoArgs(expr)) {
        const ScriptName found = FindScriptName(current, expr.Name);
        unit = found.Unit;
        routine = found.Routine;
        return routine != nullptr;
    }
    if (expr.Kind == ExprKind::Member && HasNoArgs(expr) && expr.Left->Kind == ExprKind::Name) {
        unit = QualifyingUnit(*expr.Left, current);
        routine = unit ? FindUnitRoutine(*unit, expr.Name) : nullptr;
        return routine != nullptr;
    }
    return false;
}

} // namespace script
