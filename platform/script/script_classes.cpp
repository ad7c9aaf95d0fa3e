/*
 * Turns the classes declared in a script unit into ScriptClass descriptors and then creates, uses
 * and destroys their objects. Compiling fills two tables: the unit's Classes, which own the
 * descriptors, and FClassesByInfo, which finds one from an object's class info. Later steps look
 * up a field index or a method body in the descriptor. Each body goes to CallScript with the unit
 * of the class that declares it, so inherited code sees its own unit's names.
 */
#include "platform/script/script_classes.h"
#include "platform/script/script_texts.h"

#include "platform/script/interpreter.h"

namespace script {

// --- classes and objects -----------------------------------------------------------------------

ScriptClass::ScriptClass(AnsiString name, std::shared_ptr<const ScriptClass> parent)
    : Name(std::move(name)),
      Parent(std::move(parent)), Info{nullptr, Parent ? &Parent->Info : &TObject::StaticClassInfo()} {
    // Name is declared before Info, so its text already exists here; copying is deleted, so the
    // pointer stays valid for the descriptor's life.
    Info.Name = Name.c_str();
}

int ScriptClass::FieldIndex(std::string_view name) const {
    // With parent fields A and B and an own field A, the list is A, B, A and "A" gives 2. Testing
    // before decrementing ends the loop at once for an empty list.
    for (size_t i = FieldNames.size(); i-- > 0;) // a field of a derived class hides its parent's
        if (SameText(FieldNames[i], name)) return int(i);
    return -1;
}

// The nearest class wins, so a same-named method in a derived class replaces its ancestor's.
// `owner` is written only on a hit; callers need it for the unit the body runs in.
const RoutineDecl* ScriptClass::FindMethod(std::string_view name, const ScriptClass** owner) const {
    const AnsiString key = NameKey(name);
    for (const ScriptClass* cls = this; cls; cls = cls->Parent.get())
        if (const auto found = cls->Methods.find(key); found != cls->Methods.end()) {
            if (owner) *owner = cls;
            return found->second;
        }
    return nullptr;
}

ScriptObject::ScriptObject(std::shared_ptr<const ScriptClass> scriptClass) : FClass(std::move(scriptClass)) {
    // All slots are made at once and never resized here, so a place that points at a slot stays
    // good while the object lives.
    FFields.resize(FClass->FieldDefaults.size());
    for (size_t i = 0; i < FFields.size(); ++i) {
        FFields[i].Value = FClass->FieldDefaults[i];
        FFields[i].Coerce = FClass->FieldCoerce[i];
    }
}

ScriptObject::~ScriptObject() = default;

// Unchecked: the index must be a non-negative FieldIndex result from this object's own class.
Slot& ScriptObject::Field(int index) {
    return FFields[size_t(index)];
}

// --- compiling ---------------------------------------------------------------------------------

// Classes are made in declaration order, so a parent must be declared before its children.
void Interpreter::BuildClasses(UnitState& unit) {
    for (const ClassDecl& decl : unit.Ast->Classes) {
        std::shared_ptr<const ScriptClass> parent;
        if (!decl.ParentName.empty()) {
            // A class enters unit.Classes only at the end of its own pass, so it cannot find
            // itself as its parent.
            parent = FindScriptClass(unit, decl.ParentName);
            if (!parent)
                FailCompile(unit, ecIncompatibleTypes,
                            KXRtlText(scripttext::NotAScriptClass, {decl.ParentName}), decl.Pos);
        }
        auto cls = std::make_shared<ScriptClass>(decl.Name, parent);
        cls->Unit = &unit;
        // Parent fields are copied first so that their indexes also hold in the child: after two
        // inherited fields, the first own one gets index 2.
        if (parent) {
            cls->FieldNames = parent->FieldNames;
            cls->FieldDefaults = parent->FieldDefaults;
            cls->FieldCoerce = parent->FieldCoerce;
        }
        for (const FieldNode& field : decl.Fields) {
            TVarType coerce = varEmpty;
            cls->FieldNames.push_back(field.Name);
            cls->FieldDefaults.push_back(DefaultValue(field.Type, unit, coerce));
            cls->FieldCoerce.push_back(coerce);
        }
        // The table points into the unit's syntax tree and is usable only while that tree exists.
        // If two routines share a class and name, the later one stays.
        for (const auto& routine : unit.Ast->Routines)
            if (SameText(routine->ClassName, decl.Name)) cls->Methods[NameKey(routine->Name)] = routine.get();
        // Must precede the move below, which leaves `cls` empty.
        FClassesByInfo[&cls->Info] = cls.get();
        unit.Classes[NameKey(decl.Name)] = std::move(cls);
    }
}

std::shared_ptr<const ScriptClass> Interpreter::FindScriptClass(const UnitState& unit,
                                                                std::string_view name) const {
    const AnsiString key = NameKey(name);
    // The unit's own class hides one of the same name in a used unit; among used units the first
    // listed wins. Units used by those units are not searched.
    if (const auto found = unit.Classes.find(key); found != unit.Classes.end()) return found->second;
    for (const UnitState* used : unit.Uses)
        if (const auto found = used->Classes.find(key); found != used->Classes.end()) return found->second;
    return nullptr;
}

const ScriptClass* Interpreter::ScriptClassOf(const TClassInfo& info) const {
    const auto found = FClassesByInfo.find(&info);
    return found == FClassesByInfo.end() ? nullptr : found->second;
}

// A class left over from an earlier compile has lost its method bodies.
ScriptObject* Interpreter::CurrentScriptObject(TObject* object, int pos) const {
    // Null for a native object or a null pointer, so callers must test the result.
    auto* scriptObject = dynamic_cast<ScriptObject*>(object);
    if (scriptObject && !scriptObject->Class().Current)
        Fail(ecNilObject, KXRtlText(scripttext::FreedObject), pos);
    return scriptObject;
}

// --- running -----------------------------------------------------------------------------------

// TC.Create(...): a new object with default fields, then the constructor's body, if the class
// or an ancestor has one. An object whose constructor fails is freed again.
Variant Interpreter::ConstructScriptObject(const ScriptClass& cls, std::string_view name, EvaluatedArgs& args,
                                           int pos) {
    const ScriptClass* owner = nullptr;
    const RoutineDecl* constructor = cls.FindMethod(name, &owner);
    // A class with no constructor still answers Create.
    if (!constructor && !SameText(name, "Create"))
        Fail(ecUnknownMember, KXRtlText(scripttext::UnknownMember, {AnsiString(name)}), pos);
    std::shared_ptr<const ScriptClass> shared = FindScriptClass(*cls.Unit, cls.Name);
    auto* object = new ScriptObject(std::move(shared));
    FCreated.insert(object);
    KXReserveFreedMark(object);
    if (!constructor) {
        CheckCount(int(args.Values.size()), ArgCount(0), pos);
        return Variant::FromObject(object);
    }
    try {
        // The call's result is dropped; the caller gets the object itself.
        CallScript(*owner->Unit, *constructor, args, pos, object);
    } catch (...) {
        // The object leaves FCreated before deletion, so a later release of the script's objects
        // cannot delete it twice. The script's Destroy body is not called on this path.
        FCreated.erase(object);
        KXMarkAddressFreed(object);
        delete object;
        throw;
    }
    return Variant::FromObject(object);
}

// A field (with a place to write) or a method of a script object.
bool Interpreter::TryScriptMember(ScriptObject& object, std::string_view name, EvaluatedArgs& args, int pos,
                                  Variant& value, std::optional<LValue>& ref) {
    const ScriptClass& cls = object.Class();
    // Fields are tried first, so a field hides a method of the same name, even one declared in a
    // derived class.
    if (const int field = cls.FieldIndex(name); field >= 0) {
        // Refers to the slot itself, not to a copy, so an assignment through `ref` changes the
        // object.
        ref = LValue{&object.Field(field), {}, 0};
        value = ApplyIndexes(object.Field(field).Value, ref, args, pos);
        return true;
    }
    const ScriptClass* owner = nullptr;
    const RoutineDecl* method = cls.FindMethod(name, &owner);
    if (!method) return false;
    // A method's result is not a place to write. When no member matches, `value` and `ref` are
    // left untouched.
    ref.reset();
    if (method->IsDestructor) { // obj.Destroy frees as Free does
        // `object` must not be used after this call.
        FreeObject(&object);
        value = Variant();
        return true;
    }
    value = CallScript(*owner->Unit, *method, args, pos, &object);
    return true;
}

// Free runs the destructor (Destroy, the class's own or an ancestor's) before the object goes.
void Interpreter::RunDestructor(ScriptObject& object) {
    // After a recompile the method pointers are stale, so such an object goes without its
    // destructor running.
    if (!object.Class().Current) return;
    const ScriptClass* owner = nullptr;
    const RoutineDecl* destructor = object.Class().FindMethod("Destroy", &owner);
    if (!destructor) return;
    EvaluatedArgs none;
    CallScript(*owner->Unit, *destructor, none, FPos, &object);
}

// "inherited Name(args)" and a bare "inherited" (the same method, with the same arguments)
// run the ancestor's body; with none, the inherited TObject method does nothing.
Variant Interpreter::CallInherited(const Expr& expr, Frame& frame) {
    // Evaluated first, so side effects of the arguments happen even when no ancestor has the
    // method.
    EvaluatedArgs args = EvalArgs(expr, frame);
    const RoutineDecl* current = frame.Routine;
    // The search starts from the class of the running routine, not from Self's class. With C
    // derived from B and B from A, "inherited" in B.Init on a C object must reach A.Init; starting
    // from C would find B.Init again and recurse without end.
    const std::shared_ptr<const ScriptClass> cls =
        current && frame.Self ? FindScriptClass(*frame.Unit, current->ClassName) : nullptr;
    if (!cls) Fail(ecIncompatibleTypes, KXRtlText(scripttext::InheritedOutside), expr.Pos);
    const bool bare = expr.Name.empty();
    const ScriptClass* owner = nullptr;
    const RoutineDecl* method =
        cls->Parent ? cls->Parent->FindMethod(bare ? current->Name : expr.Name, &owner) : nullptr;
    if (!method) return {};
    // Parameters are read as they stand now: if the body changed n from 1 to 2, the ancestor
    // receives 2. Var parameters also pass their place, so the ancestor's writes reach them.
    if (bare)
        for (const ParamDecl& param : current->Params) {
            LValue place = PlaceOf(frame.Slots[size_t(param.SlotIndex)]);
            args.Values.push_back(Read(place));
            args.Refs.emplace_back(param.IsVar ? std::optional<LValue>(place) : std::nullopt);
        }
    return CallScript(*owner->Unit, *method, args, expr.Pos, frame.Self);
}

} // namespace script
