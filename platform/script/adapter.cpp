/*
 * Stores what native code registers for scripts and answers lookups by name, class and member
 * kind. Names are folded to upper case on the way in and on the way out, so both sides meet on the
 * same map key. Globals pass through one routine that hands back a blank entry for the caller to
 * fill; members go into a separate map keyed by class, kind and name, and lookup climbs the parent
 * chain. Registration has to come before the lookup that needs it. The free functions at the end
 * build and take apart the record, number and class reference values that travel in Variants.
 */
#include "platform/script/adapter.h"

#include "platform/rtl/exceptions.h"

namespace script {

namespace {

AnsiString Key(std::string_view name) {
    return AnsiUpperCase(name);
}

// Element 0 of a record value: this byte, then the type key. No script text starts with a
// control byte, so a record never passes for an array of strings.
constexpr char kRecordMark = '\x1F';

} // namespace

KX_DEFINE_CLASS(ClassReference, TObject)

TObject* ScriptArgs::Object() const {
    return Obj.IsObject() ? Obj.AsObject() : nullptr;
}

ArgKind AdapterFunction::KindOf(int index) const {
    return index >= 0 && size_t(index) < Kinds.size() ? Kinds[size_t(index)] : ArgKind::Value;
}

Adapter::Adapter() = default;
Adapter::~Adapter() = default;

// Returns an entry whose payload is blank; the caller fills in Value, Function or RecordType. An
// entry is replaced when both kind and unit match, so a constant and a function of one name in one
// unit stay side by side, and the later one is found first.
Adapter::Global& Adapter::PutGlobal(std::string_view unit, std::string_view name, Global::Kind kind) {
    FUnits[Key(unit)]++;
    std::vector<Global*>& entries = FGlobalsByName[Key(name)];
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        Global* entry = *it;
        if (entry->EntryKind == kind && SameText(entry->Unit, unit)) {
            // Re-registration replaces the entry and makes it the most recent again.
            entries.erase(it);
            // The erase has invalidated the iterator, which is harmless only because the function
            // returns before the loop advances.
            entries.push_back(entry);
            *entry = Global{kind, AnsiString(unit), AnsiString(name), {}, {}, nullptr};
            return *entry;
        }
    }
    // A deque keeps its elements in place when it grows at the end, so the pointers held in
    // FGlobalsByName stay valid. A vector would break them.
    Global& entry = FGlobals.emplace_back(Global{kind, AnsiString(unit), AnsiString(name), {}, {}, nullptr});
    entries.push_back(&entry);
    return entry;
}

void Adapter::AddConst(std::string_view unit, std::string_view name, const Variant& value) {
    PutGlobal(unit, name, Global::gkConst).Value = value;
}

void Adapter::AddClass(std::string_view unit, const TClassInfo& aClass, std::string_view scriptName) {
    // One reference object per class: registering a class under a second script name reuses it, so
    // both names yield the same object.
    auto& reference = FClassReferences[&aClass];
    if (!reference) reference = std::make_unique<ClassReference>(aClass);
    const std::string_view name = scriptName.empty() ? std::string_view(aClass.Name) : scriptName;
    PutGlobal(unit, name, Global::gkClass).Value = Variant::FromObject(reference.get());
}

void Adapter::AddMember(const TClassInfo& aClass, MemberKind kind, std::string_view name,
                        AdapterFunction fn) {
    FMembers[{&aClass, kind, Key(name)}] = std::move(fn);
}

void Adapter::AddGet(const TClassInfo& aClass, std::string_view name, ArgCount count, ScriptFunction fn,
                     std::vector<ArgKind> kinds) {
    AddMember(aClass, MemberKind::Get, name, {count, std::move(kinds), std::move(fn), {}});
}

void Adapter::AddSet(const TClassInfo& aClass, std::string_view name, ArgCount count, ScriptSetter fn,
                     std::vector<ArgKind> kinds) {
    // Get stays an empty std::function in a setter's entry, and calling it would throw; the
    // MemberKind in the key keeps the two apart.
    AddMember(aClass, MemberKind::Set, name, {count, std::move(kinds), {}, std::move(fn)});
}

void Adapter::AddIGet(const TClassInfo& aClass, std::string_view name, ArgCount count, ScriptFunction fn,
                      std::vector<ArgKind> kinds) {
    AddMember(aClass, MemberKind::IndexedGet, name, {count, std::move(kinds), std::move(fn), {}});
}

void Adapter::AddISet(const TClassInfo& aClass, std::string_view name, ArgCount count, ScriptSetter fn,
                      std::vector<ArgKind> kinds) {
    AddMember(aClass, MemberKind::IndexedSet, name, {count, std::move(kinds), {}, std::move(fn)});
}

void Adapter::AddIDGet(const TClassInfo& aClass, ArgCount count, ScriptFunction fn) {
    // The default property is stored under the empty name, so FindMember finds it with IndexedGet
    // and an empty name.
    AddIGet(aClass, {}, count, std::move(fn));
}

void Adapter::AddIDSet(const TClassInfo& aClass, ArgCount count, ScriptSetter fn) {
    AddISet(aClass, {}, count, std::move(fn));
}

void Adapter::AddClassGet(const TClassInfo& aClass, std::string_view name, ArgCount count, ScriptFunction fn,
                          std::vector<ArgKind> kinds) {
    AddMember(aClass, MemberKind::ClassMethod, name, {count, std::move(kinds), std::move(fn), {}});
}

void Adapter::AddFun(std::string_view unit, std::string_view name, ArgCount count, ScriptFunction fn,
                     std::vector<ArgKind> kinds) {
    PutGlobal(unit, name, Global::gkFunction).Function = {count, std::move(kinds), std::move(fn), {}};
}

void Adapter::AddEventType(std::string_view unit, std::string_view name, EventFactory factory,
                           std::vector<EventParam> params) {
    FUnits[Key(unit)]++;
    FEventTypes[Key(name)] = {AnsiString(unit), AnsiString(name), std::move(factory), std::move(params)};
}

void Adapter::AddRecord(std::string_view unit, std::string_view name, std::vector<AnsiString> fields) {
    // Map nodes do not move, so the address stored in the global below outlives later insertions.
    AdapterRecord& record = FRecords[Key(name)];
    record = {AnsiString(unit), AnsiString(name), std::move(fields)};
    PutGlobal(unit, name, Global::gkRecord).RecordType = &record;
}

// Walks from newest to oldest. If units A and B both register Foo, B last, a search without a unit
// gives B's entry and one with unit "a" gives A's.
const Adapter::Global* Adapter::FindGlobal(std::string_view name, std::string_view unit) const {
    const auto found = FGlobalsByName.find(Key(name));
    if (found == FGlobalsByName.end()) return nullptr;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
        if (unit.empty() || SameText((*it)->Unit, unit)) return *it;
    return nullptr;
}

// Starts at the class itself and climbs to its ancestors, so a descendant's registration hides an
// inherited one of the same kind and name.
const AdapterFunction* Adapter::FindMember(const TClassInfo& aClass, MemberKind kind,
                                           std::string_view name) const {
    const AnsiString key = Key(name);
    for (const TClassInfo* c = &aClass; c; c = c->Parent) {
        const auto found = FMembers.find({c, kind, key});
        if (found != FMembers.end()) return &found->second;
    }
    return nullptr;
}

const AdapterEventType* Adapter::FindEventType(std::string_view name) const {
    const auto found = FEventTypes.find(Key(name));
    return found == FEventTypes.end() ? nullptr : &found->second;
}

const AdapterRecord* Adapter::FindRecord(std::string_view name) const {
    const auto found = FRecords.find(Key(name));
    return found == FRecords.end() ? nullptr : &found->second;
}

// Tests this exact class: a registered ancestor does not count, nor do members added without
// AddClass.
bool Adapter::IsRegisteredClass(const TClassInfo& aClass) const {
    return FClassReferences.count(&aClass) != 0;
}

bool Adapter::HasUnit(std::string_view unit) const {
    return FUnits.count(Key(unit)) != 0;
}

Adapter& GlobalAdapter() {
    // Being local to the function, the registry is built by the first caller, so units registering
    // during static initialisation do not depend on its order.
    static Adapter adapter;
    return adapter;
}

// --- shared values -----------------------------------------------------------------------------

Variant MakeRecordValue(std::string_view typeKey, std::vector<Variant> fields) {
    // Type key "TPoint" with fields 3 and 4 becomes three elements: the mark followed by "TPOINT",
    // then 3, then 4.
    fields.insert(fields.begin(), Variant(kRecordMark + Key(typeKey)));
    return Variant::FromArray(std::move(fields));
}

bool IsRecordValue(const Variant& value) {
    // The emptiness test must precede front(), which is undefined on an empty vector.
    if (!value.IsArray() || value.VarType() != (varArray | varVariant) || value.Elements().empty())
        return false;
    const Variant& mark = value.Elements().front();
    return mark.VarType() == varString && !mark.AsString().empty() && mark.AsString()[0] == kRecordMark;
}

AnsiString RecordKeyOf(const Variant& value) {
    return IsRecordValue(value) ? value.Elements().front().AsString().substr(1) : AnsiString();
}

const Variant& RecordField(const Variant& value, int index) {
    // Skips the type key: with a low bound of 0, field 1 is element 2. The value is not checked
    // here, so callers need to know it is a record.
    return value.Element(value.ArrayLowBound() + 1 + index);
}

Variant WholeNumber(int64_t value) {
    // 2147483647 stays an Integer, while 2147483648 becomes an Int64.
    return value >= INT32_MIN && value <= INT32_MAX ? Variant(int(value)) : Variant(value);
}

uint32_t SetMaskOf(const Variant& value) {
    return value.AsSet();
}

const ClassReference* ClassReferenceOf(const Variant& value) {
    if (!value.IsObject()) return nullptr;
    TObject* object = value.AsObject();
    // The class test has to come before the static_cast, since an object Variant may hold any
    // TObject or null.
    return object && object->InheritsFrom(ClassReference::StaticClassInfo())
               ? static_cast<ClassReference*>(object)
               : nullptr;
}

} // namespace script
