#pragma once
// The registry through which native code shows itself to scripts: constants, classes under
// script names, their properties and methods, global functions, event types with the
// factories that turn script routines into native event handlers, and record types. Units
// fill the one process-wide instance when the library loads; a test may fill its own.
// Names compare ignoring case; registering a name of a unit again replaces the entry.
#include "platform/rtl/object.h"
#include "platform/rtl/variant.h"

#include <any>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace script {

class EventHandler;
class ScriptReflection;

// What the object slot of a call holds.
enum class ObjKind { None, Object, Class, Record, Other };

// The argument slots of a call, shared by adapter functions and the host's value handlers:
// Values are the evaluated arguments (or index values); a slot with IsRef set is a script
// variable, and whatever the callee leaves in it is written back.
struct ScriptArgs {
    std::vector<Variant> Values;
    std::vector<bool> IsRef;
    Variant Obj; // the object (or class reference) a member is read on
    ObjKind ObjectKind = ObjKind::None;
    bool Indexed = false; // [..] rather than (..)

    int Count() const { return int(Values.size()); }
    const Variant& Arg(int index) const { return Values[size_t(index)]; }
    AnsiString Text(int index) const { return VarToStr(Arg(index)); } // Null and Empty give
    TObject* Object() const;                                          // Obj's object, or null
};

enum class ArgKind { Value, ByRef, Set };

// How many arguments a registered function takes: exactly n, or a range.
struct ArgCount {
    int Min;
    int Max;
    ArgCount(int count) : Min(count), Max(count) {}
    ArgCount(int min, int max) : Min(min), Max(max) {}
};

using ScriptFunction = std::function<void(Variant& result, ScriptArgs& args)>;
using ScriptSetter = std::function<void(const Variant& value, ScriptArgs& args)>;

// One parameter of an event type, as the object inspector's event editor describes it.
struct EventParam {
    AnsiString Name;
    bool IsVar = false;
    bool IsConst = false;
    bool IsArray = false;
    AnsiString TypeName;
};

// Builds the native event callable (e.g. a TNotifyEvent) that runs the handler. It must hold
// the handler weakly: once the handler is gone the callable does nothing.
using EventFactory = std::function<std::any(std::weak_ptr<EventHandler> handler)>;

struct AdapterFunction {
    ArgCount Count{0};
    std::vector<ArgKind> Kinds; // per argument; missing entries are ArgKind::Value
    ScriptFunction Get;
    ScriptSetter Set;
    ArgKind KindOf(int index) const;
};

// A class reference in a Variant: an object Variant pointing at one of these, owned by the
// registry for its whole life.
class ClassReference : public TObject {
    KX_CLASS(ClassReference)
  public:
    explicit ClassReference(const TClassInfo& info) : FInfo(&info) {}
    const TClassInfo& Class() const { return *FInfo; }
    void SetClass(const TClassInfo& info) { FInfo = &info; }

  private:
    const TClassInfo* FInfo;
};

struct AdapterEventType {
    AnsiString Unit;
    AnsiString Name;
    EventFactory Factory;
    std::vector<EventParam> Params;
};

struct AdapterRecord {
    AnsiString Unit;
    AnsiString Name;
    std::vector<AnsiString> Fields;
};

enum class MemberKind { Get, Set, IndexedGet, IndexedSet, ClassMethod };

class Adapter {
  public:
    Adapter();
    ~Adapter();
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    // --- registration
    void AddConst(std::string_view unit, std::string_view name, const Variant& value);
    // `scriptName` empty: the class's own name.
    void AddClass(std::string_view unit, const TClassInfo& aClass, std::string_view scriptName = {});
    // A read-only property, or a method (with or without result).
    void AddGet(const TClassInfo& aClass, std::string_view name, ArgCount count, ScriptFunction fn,
                std::vector<ArgKind> kinds = {});
    void AddSet(const TClassInfo& aClass, std::string_view name, ArgCount count, ScriptSetter fn,
                std::vector<ArgKind> kinds = {});
    void AddIGet(const TClassInfo& aClass, std::string_view name, ArgCount count, ScriptFunction fn,
                 std::vector<ArgKind> kinds = {});
    void AddISet(const TClassInfo& aClass, std::string_view name, ArgCount count, ScriptSetter fn,
                 std::vector<ArgKind> kinds = {});
    // The default indexed property: obj[i] reads and writes it.
    void AddIDGet(const TClassInfo& aClass, ArgCount count, ScriptFunction fn);
    void AddIDSet(const TClassInfo& aClass, ArgCount count, ScriptSetter fn);
    // A method called on the class reference, constructors among them.
    void AddClassGet(const TClassInfo& aClass, std::string_view name, ArgCount count, ScriptFunction fn,
                     std::vector<ArgKind> kinds = {});
    void AddFun(std::string_view unit, std::string_view name, ArgCount count, ScriptFunction fn,
                std::vector<ArgKind> kinds = {});
    void AddEventType(std::string_view unit, std::string_view name, EventFactory factory,
                      std::vector<EventParam> params);
    void AddRecord(std::string_view unit, std::string_view name, std::vector<AnsiString> fields);

    // --- lookup; the most recent registration of a name wins, `unit` (when given) restricts it
    struct Global {
        enum Kind { gkConst, gkFunction, gkClass, gkRecord } EntryKind;
        AnsiString Unit;
        AnsiString Name;
        Variant Value;            // Const; for Class, the class reference
        AdapterFunction Function; // Function
        const AdapterRecord* RecordType = nullptr;
    };
    const Global* FindGlobal(std::string_view name, std::string_view unit = {}) const;
    const AdapterFunction* FindMember(const TClassInfo& aClass, MemberKind kind, std::string_view name) const;
    const AdapterEventType* FindEventType(std::string_view name) const;
    const AdapterRecord* FindRecord(std::string_view name) const;
    bool IsRegisteredClass(const TClassInfo& aClass) const;
    bool HasUnit(std::string_view unit) const;

    // The object model the interpreter falls back on for published properties and events.
    void SetReflection(ScriptReflection* reflection) { FReflection = reflection; }
    ScriptReflection* Reflection() const { return FReflection; }

  private:
    std::deque<Global> FGlobals;
    std::map<AnsiString, std::vector<Global*>> FGlobalsByName; // oldest first
    std::map<std::tuple<const TClassInfo*, MemberKind, AnsiString>, AdapterFunction> FMembers;
    std::map<AnsiString, AdapterEventType> FEventTypes;
    std::map<AnsiString, AdapterRecord> FRecords;
    std::map<const TClassInfo*, std::unique_ptr<ClassReference>> FClassReferences;
    std::map<AnsiString, int> FUnits;
    ScriptReflection* FReflection = nullptr;

    Global& PutGlobal(std::string_view unit, std::string_view name, Global::Kind kind);
    void AddMember(const TClassInfo& aClass, MemberKind kind, std::string_view name, AdapterFunction fn);
};

// The process-wide registry, created on first use.
Adapter& GlobalAdapter();

// --- values the interpreter shares with native code ----------------------------------------

// A record travels as a variant array whose element 0 names its type; its fields follow in
// declaration order. Copying the Variant copies the record, as Pascal records copy.
Variant MakeRecordValue(std::string_view typeKey, std::vector<Variant> fields);
bool IsRecordValue(const Variant& value);
AnsiString RecordKeyOf(const Variant& value); // upper-cased type key
// Field `index` (0-based, declaration order).
const Variant& RecordField(const Variant& value, int index);

// A set constructor ([fsBold, fsItalic]), a set Variant or an integer as a bit mask.
uint32_t SetMaskOf(const Variant& value);

// An Integer when the value fits 32 bits, else an Int64.
Variant WholeNumber(int64_t value);

// The class reference a Variant holds, or null.
const ClassReference* ClassReferenceOf(const Variant& value);

} // namespace script
