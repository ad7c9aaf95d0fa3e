#pragma once
// The program's inside: compiled units, their globals, and the tree-walking evaluator. Only
// the program and its library units include this header.
#include "platform/script/ast.h"
#include "platform/script/program.h"
#include "platform/script/script_classes.h"
#include "platform/script/script_error.h"

#include <exception>
#include <map>
#include <optional>
#include <set>

namespace script {

struct LValue;

// Storage of one variable or constant. `Coerce` is the simple type values are converted to
// when stored (varEmpty: kept as they come). A var parameter's slot holds no value of its
// own: `Alias` names the caller's variable, which reads and writes reach directly.
struct Slot {
    Variant Value;
    TVarType Coerce = varEmpty;
    bool ReadOnly = false;
    std::shared_ptr<const LValue> Alias;
};
using SlotMap = std::map<AnsiString, Slot>; // by upper-cased name

struct UnitState {
    AnsiString Name;
    std::map<AnsiString, std::shared_ptr<ScriptClass>> Classes; // by upper-cased name
    AnsiString Source;
    std::unique_ptr<UnitAst> Ast;
    SlotMap Globals;
    std::map<AnsiString, const RoutineDecl*> Routines;
    std::map<AnsiString, TypeNodePtr> Types;
    std::vector<UnitState*> Uses;
    bool Initialized = false;
};

// An assignable place: a slot, then array elements and record fields (element indexes), then
// optionally one byte of a string (1-based).
struct LValue {
    Slot* Root = nullptr;
    std::vector<int> Path;
    int CharIndex = 0;
};

// The place a slot's name stands for: the slot itself, or the caller's variable for a var
// parameter.
inline LValue PlaceOf(Slot& slot) {
    return slot.Alias ? *slot.Alias : LValue{&slot, {}, 0};
}

struct WithScope {
    Variant Value;             // an object or a record
    std::optional<LValue> Ref; // where a record lives, so that fields can be written
};

// A routine's frame keeps its slots in the order the routine's layout gives; an except
// handler's "E" lives beside them for the handler's time.
struct Frame {
    UnitState* Unit = nullptr;
    const RoutineDecl* Routine = nullptr;
    Frame* Outer = nullptr; // a nested routine's: the running call of the routine around it
    std::vector<Slot> Slots;
    ScriptObject* Self = nullptr; // in a method of a script class
    SlotMap Handlers;
    std::vector<WithScope> Withs;

    Slot* Find(const AnsiString& key) {
        if (!Handlers.empty())
            if (const auto found = Handlers.find(key); found != Handlers.end()) return &found->second;
        if (!Routine) return nullptr;
        const auto found = Routine->SlotIndex.find(key);
        return found == Routine->SlotIndex.end() ? nullptr : &Slots[size_t(found->second)];
    }
    Slot* Result() {
        return Routine && Routine->ResultSlot >= 0 ? &Slots[size_t(Routine->ResultSlot)] : nullptr;
    }
};

// A buffer from a pool of vectors that keep their capacity, so that calls allocate nothing once
// the pool is warm; it goes back emptied on every path out.
template <class T> class Pooled {
  public:
    explicit Pooled(std::vector<std::vector<T>>& pool) : Pooled(pool, FBuffer) {}
    // Lends the buffer to `target` (which must outlive this) until this goes.
    Pooled(std::vector<std::vector<T>>& pool, std::vector<T>& target) : FPool(pool), FTarget(target) {
        if (pool.empty()) return;
        target = std::move(pool.back());
        pool.pop_back();
    }
    // Emptied once back in the pool: clearing first would have the move read the end pointer
    // the clearing has only just written, a store the processor cannot forward.
    ~Pooled() {
        FPool.push_back(std::move(FTarget));
        FPool.back().clear();
    }
    Pooled(const Pooled&) = delete;
    Pooled& operator=(const Pooled&) = delete;
    std::vector<T>& operator*() { return FTarget; }
    std::vector<T>* operator->() { return &FTarget; }

  private:
    std::vector<std::vector<T>>& FPool;
    std::vector<T> FBuffer;
    std::vector<T>& FTarget;
};

// Makes a frame the current one for its own lifetime, on every path out.
class FrameScope {
  public:
    FrameScope(Frame*& current, Frame& frame) : FCurrent(current), FSaved(current) { current = &frame; }
    ~FrameScope() { FCurrent = FSaved; }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

  private:
    Frame*& FCurrent;
    Frame* FSaved;
};

enum class Flow { Normal, Break, Continue, Exit };

// Arguments evaluated once per call; Refs[i] is set when argument i is a script variable.
struct EvaluatedArgs {
    std::vector<Variant> Values;
    std::vector<std::optional<LValue>> Refs;
    ArgsStyle Style = ArgsStyle::None;
};

// The arguments from `first` on, as the indexes of a default indexed property.
EvaluatedArgs IndexesFrom(const EvaluatedArgs& args, size_t first);

// A script exception in flight: the raised object, or a native exception re-raised by
// "raise;" (then Native is set and travels on unchanged).
struct ScriptRaise {
    TObject* Object = nullptr;
    std::exception_ptr Native;
    int Pos = -1;
    AnsiString UnitName;
};

class Interpreter : public std::enable_shared_from_this<Interpreter> {
  public:
    Interpreter(Program& program, Adapter& adapter);
    ~Interpreter();

    Program& Owner() { return FProgram; }
    Adapter& GetAdapter() { return FAdapter; }

    // --- the program's calls
    void SetSource(std::string_view text);
    const AnsiString& Source() const { return FSource; }
    void Compile();
    bool IsCompiled() const { return FCompiled; }
    void RunMain();
    void FreeScriptObjects() { FreeScriptOnlyObjects(); }
    bool HasRoutine(std::string_view unit, std::string_view name) const;
    Variant CallRoutine(std::string_view unit, std::string_view name, std::vector<Variant>& args);
    bool RoutineIsFunction(std::string_view unit, std::string_view name) const;
    BoundEventHandler CreateEventHandler(std::string_view routine, std::string_view unit, TObject* sender,
                                         std::string_view eventType);
    const ScriptLastError& LastError() const { return FLastError; }

  private:
    Program& FProgram;
    Adapter& FAdapter;
    AnsiString FSource;
    bool FCompiled = false;
    std::map<AnsiString, std::unique_ptr<UnitState>> FUnits; // by upper-cased name
    UnitState* FMain = nullptr;
    std::map<AnsiString, std::vector<AnsiString>> FRecordLayouts; // record key -> field names
    std::map<const Slot*, TypeNodePtr> FGlobalTypes;              // unit variables' declared types
    std::vector<std::shared_ptr<EventHandler>> FAssignedHandlers;
    std::map<const TClassInfo*, const ScriptClass*> FClassesByInfo; // this compile's script classes
    std::vector<std::shared_ptr<ScriptClass>> FRetiredClasses;      // earlier compiles' classes
    std::set<const TObject*> FCreated;  // made by script constructors: Free may delete them
    int FFreedListener = 0;             // drops objects from FCreated when another owner frees them
    std::vector<ScriptRaise> FHandling; // exceptions whose except blocks are running
    ScriptLastError FLastError;
    int FEntryDepth = 0;
    int FCallDepth = 0;
    int FPos = -1; // the node being executed, for errors raised by native code
    const UnitState* FPosUnit = nullptr;
    Frame* FFrame = nullptr;
    std::vector<std::vector<Slot>> FSlotPool;     // frames' slot buffers, reused
    std::vector<std::vector<Variant>> FValuePool; // calls' argument buffers, reused
    const char* FStackLimit = nullptr;            // deeper than this the native stack is nearly spent

    // --- entries (interpreter.cpp)
    template <class Body> auto Entry(Body&& body) -> decltype(body());
    template <class Body> auto EnterHere(Body&& body) -> decltype(body());
    [[noreturn]] void LeaveWithRaise(const ScriptRaise& raised);
    UnitState* LoadUnit(const AnsiString& name, const AnsiString& source);
    void LoadUses(UnitState& unit);
    void InitializeGlobals(UnitState& unit);
    void RunInitialization(UnitState& unit);
    UnitState* FindUnit(std::string_view name) const;
    const RoutineDecl* FindUnitRoutine(const UnitState& unit, std::string_view name) const;

    // --- compile steps (compile_steps.cpp)
    void LayOutRoutine(RoutineDecl& routine, const UnitState& unit);
    void BindNames(UnitState& unit);
    void BindNames(UnitState& unit, const RoutineDecl* routine, Stmt& body,
                   const std::set<AnsiString>& members);
    void CheckCallCounts(const UnitState& unit) const;
    void CheckCallCounts(const UnitState& unit, const RoutineDecl* routine, Stmt& body) const;
    const RoutineDecl* StaticRoutine(const UnitState& unit, std::string_view name) const;
    static TypeNodePtr ParamType(const ParamDecl& param);
    void SetOutStart(ParamDecl& param, const UnitState& unit) const;
    void TypeExpressions(const UnitState& unit, const RoutineDecl* routine, Stmt& body);
    bool IsIntegerName(const Expr& expr, const RoutineDecl* routine, const UnitState& unit) const;
    void FoldTypeBounds(const UnitState& unit, const RoutineDecl* routine, Stmt& body);
    TypeNodePtr StaticType(const Expr& expr, const RoutineDecl* routine, const UnitState& unit,
                           int depth = 0) const;
    TypeNodePtr ResolveType(TypeNodePtr type, const UnitState& unit) const;
    TypeNodePtr IndexedType(TypeNodePtr type, size_t indexes, const UnitState& unit) const;
    // The slot a name was bound to when compiled, or null.
    static Slot* BoundSlot(const Expr& expr, Frame& frame) {
        if (expr.LocalSlot < 0) return expr.GlobalSlot;
        Frame* owner = &frame;
        for (int level = expr.OuterLevels; level > 0; --level)
            owner = owner->Outer;
        return &owner->Slots[size_t(expr.LocalSlot)];
    }

    // --- values and types (interpreter.cpp)
    Variant DefaultValue(const TypeNodePtr& type, const UnitState& unit, TVarType& coerce);
    void CheckTypes(const UnitState& unit) const;
    int64_t TypeCells(const TypeNodePtr& type, const UnitState& unit,
                      std::vector<const TypeNode*>& resolving) const;
    [[noreturn]] void FailCompile(const UnitState& unit, int code, const AnsiString& detail, int pos) const;
    TypeNodePtr FindType(const UnitState& unit, std::string_view name) const;
    Variant ArrayInitValue(const Expr& list, const TypeNodePtr& type, Frame& frame);
    int RecordFieldIndex(const Variant& record, std::string_view field) const;
    Variant Read(const LValue& ref) const;
    void Write(const LValue& ref, const Variant& value);
    bool IsAlive(const TObject* object) const;
    void FreeObject(TObject* object);
    void FreeScriptOnlyObjects();
    void ReleaseException(const ScriptRaise& raised);
    [[noreturn]] void Fail(int code, const AnsiString& message, int pos) const;
    void At(int pos) { // inline: it runs for every statement and name
        FPos = pos;
        FPosUnit = FFrame ? FFrame->Unit : nullptr;
    }
    // Deep recursion (script routines calling themselves, deeply nested expressions) ends with
    // a script error while the native stack still has room for the error's way out.
    void CheckStack(int pos) const {
        if (static_cast<const char*>(__builtin_frame_address(0)) < FStackLimit) StackOverflow(pos);
    }
    void CheckCancel(int pos) {
        if (FProgram.OnCheckCancel) AskCancel(pos);
    }
    [[noreturn]] void StackOverflow(int pos) const;
    void AskCancel(int pos);

    // --- statements (evaluator.cpp)
    Flow Exec(const Stmt& stmt, Frame& frame);
    Flow ExecList(const StmtList& list, Frame& frame);
    Flow ExecFor(const Stmt& stmt, Frame& frame);
    Flow ExecCase(const Stmt& stmt, Frame& frame);
    Flow ExecWith(const Stmt& stmt, Frame& frame);
    Flow ExecTryFinally(const Stmt& stmt, Frame& frame);
    Flow ExecTryExcept(const Stmt& stmt, Frame& frame);
    Flow HandleException(const Stmt& stmt, Frame& frame, ScriptRaise caught);
    ScriptRaise NativeRaise(const Exception& error, std::exception_ptr native);
    EScriptError OutOfMemory() const;
    void CheckTextGrowth(size_t length, size_t added) const;
    [[noreturn]] void ExecRaise(const Stmt& stmt, Frame& frame);
    void Assign(const Expr& target, const Expr& valueExpr, Frame& frame);
    void Assign(const Expr& target, const Variant& value, Frame& frame);
    void AppendInPlace(const Stmt& stmt, Frame& frame);
    bool TryAssignBound(const Stmt& stmt, Frame& frame);

    // --- whole-number fast paths (fast_paths.cpp)
    struct FastWhole {
        int64_t Value = 0;
        bool Wide = false; // an Int64 to the general operators
    };
    bool TryEvalWhole(const Expr& expr, Frame& frame, FastWhole& out, int depth) const;
    static bool WholeOf(const Variant& value, FastWhole& out);
    static bool TryLeafWhole(const Expr& expr, Frame& frame, FastWhole& out);
    bool TryAssignWhole(const Expr& target, const Expr& valueExpr, Frame& frame);
    bool Condition(const Expr& expr, Frame& frame);
    static void StoreCounter(Slot& slot, int64_t value); // a whole number that fits an Integer

    // --- expressions (evaluator.cpp)
    Variant Eval(const Expr& expr, Frame& frame);
    Variant EvalRef(const Expr& expr, Frame& frame, std::optional<LValue>& ref);
    Variant EvalBinary(const Expr& expr, Frame& frame);
    [[gnu::noinline]] Variant ApplyBinary(int op, const Variant& left, const Variant& right, int pos);
    Variant EvalSetBuilder(const Expr& expr, Frame& frame);
    bool Compare(int op, const Variant& a, const Variant& b, int pos) const;
    Variant SetBinary(int op, const Variant& a, const Variant& b, int pos) const;
    bool InSet(const Variant& item, const Variant& set) const;
    EvaluatedArgs EvalArgs(const Expr& expr, Frame& frame);
    Variant ApplyIndexes(Variant value, std::optional<LValue>& ref, const EvaluatedArgs& args, int pos);
    Variant IndexOnce(const Variant& value, std::optional<LValue>& ref, const Variant& index, int pos);

    // --- names (name_lookup.cpp)
    Variant ReadName(const Expr& expr, Frame& frame, std::optional<LValue>& ref);
    Variant CallBound(const Expr& expr, Frame& frame);
    [[gnu::noinline]] Variant ReadOtherName(const Expr& expr, Frame& frame, std::optional<LValue>& ref,
                                            Slot* bound);
    struct MemberBase {
        Variant Value;
        std::optional<LValue> Ref;
        EvaluatedArgs Args;
        int Field = -1; // for a record, the member's field (Ref already points at it)
    };
    MemberBase EvalMemberBase(const Expr& expr, Frame& frame);
    // What stands before a point or brackets: like EvalRef, except that a member whose reader
    // gives a plain value while the object publishes an object under that name gives the object.
    Variant EvalBase(const Expr& expr, Frame& frame, std::optional<LValue>& ref);
    Variant ReadMember(const Expr& expr, Frame& frame, std::optional<LValue>& ref, bool objectWanted = false);
    Variant ReadIndex(const Expr& expr, Frame& frame, std::optional<LValue>& ref);
    bool TryReadMember(TObject* object, std::string_view name, EvaluatedArgs& args, int pos, Variant& value);
    Variant ReadClassMember(const ClassReference& reference, std::string_view name, EvaluatedArgs& args,
                            int pos);
    bool TryReadWithScopes(const Expr& expr, Frame& frame, EvaluatedArgs& args, Variant& value,
                           std::optional<LValue>& ref);
    struct ScriptName {
        Slot* Variable = nullptr;
        UnitState* Unit = nullptr;
        const RoutineDecl* Routine = nullptr;
        ScriptObject* Self = nullptr; // a method of the running method's object
    };
    ScriptName FindScriptName(Frame& frame, std::string_view name);
    UnitState* QualifyingUnit(const Expr& expr, Frame& frame);
    Variant ReadDefaultIndexed(TObject* object, EvaluatedArgs& args, int pos);
    void WriteDefaultIndexed(TObject* object, EvaluatedArgs& args, const Variant& value, int pos);
    bool FindScriptRoutine(Frame& frame, const Expr& expr, UnitState*& unit, const RoutineDecl*& routine);
    bool TryQualified(const Expr& expr, Frame& frame, Variant& value, std::optional<LValue>& ref);
    bool TryAdapterGlobal(const Adapter::Global& global, const Expr& expr, EvaluatedArgs& args,
                          Variant& value);
    bool TryScriptTypecast(const Variant& classValue, const EvaluatedArgs& args, Variant& value, int pos);
    bool TryTypecast(std::string_view name, const EvaluatedArgs& args, Variant& value, int pos);
    TObject* LiveObject(const Variant& value, int pos) const;
    void AssignName(const Expr& target, const Variant& value, Frame& frame);
    void AssignMember(const Expr& target, const Variant& value, Frame& frame);
    void AssignIndex(const Expr& target, const Variant& value, Frame& frame);
    bool TryWriteMember(TObject* object, std::string_view name, EvaluatedArgs& args, const Variant& value,
                        int pos);
    bool TryAssignEvent(const Expr& target, const Expr& valueExpr, Frame& frame);
    void WriteIndexed(const LValue& base, const EvaluatedArgs& args, const Variant& value, int pos);

    // --- calls (calls.cpp)
    Variant CallScript(UnitState& unit, const RoutineDecl& routine, EvaluatedArgs& args, int pos,
                       ScriptObject* self = nullptr);
    Variant RunRoutine(UnitState& unit, const RoutineDecl& routine, std::vector<Variant>& args, int pos,
                       const std::vector<std::optional<LValue>>* refs = nullptr,
                       ScriptObject* self = nullptr);

    template <class ArgAt>
    void FillSlots(Frame& frame, size_t count, ArgAt&& argAt, const std::vector<std::optional<LValue>>* refs);
    Variant RunFrame(Frame& frame, std::vector<Variant>* copyBack);
    void LinkOuter(Frame& frame, Frame* caller, int pos) const;
    Variant SetLength(const Expr& expr, EvaluatedArgs& args);
    Variant Resized(const Variant& value, const std::vector<int64_t>& lengths, size_t level,
                    const Variant& newElement, int pos) const;
    [[gnu::noinline]] void InitializeLocals(Frame& frame);
    [[gnu::noinline]] void CheckCallable(const RoutineDecl& routine, size_t argCount, int pos) const;
    void CopyBack(Frame& frame, std::vector<Variant>& args);

    // --- script classes (script_classes.cpp)
    void BuildClasses(UnitState& unit);
    std::shared_ptr<const ScriptClass> FindScriptClass(const UnitState& unit, std::string_view name) const;
    const ScriptClass* ScriptClassOf(const TClassInfo& info) const;
    ScriptObject* CurrentScriptObject(TObject* object, int pos) const;
    Variant ConstructScriptObject(const ScriptClass& cls, std::string_view name, EvaluatedArgs& args,
                                  int pos);
    bool TryScriptMember(ScriptObject& object, std::string_view name, EvaluatedArgs& args, int pos,
                         Variant& value, std::optional<LValue>& ref);
    void RunDestructor(ScriptObject& object);
    [[gnu::noinline]] Variant CallInherited(const Expr& expr, Frame& frame);
    Variant CallAdapter(const AdapterFunction& fn, EvaluatedArgs& args, const Variant& obj, ObjKind kind,
                        int pos);
    void CallAdapterSetter(const AdapterFunction& fn, EvaluatedArgs& args, const Variant& value,
                           const Variant& obj, int pos);
    bool CallHostGet(std::string_view name, EvaluatedArgs& args, const Variant& obj, ObjKind kind,
                     Variant& value);
    bool CallHostSet(std::string_view name, EvaluatedArgs& args, const Variant& obj, ObjKind kind,
                     const Variant& value);
    ScriptArgs MakeArgs(const EvaluatedArgs& args, const Variant& obj, ObjKind kind) const;
    void WriteBack(const EvaluatedArgs& args, const ScriptArgs& result);
    void CheckCount(int count, ArgCount expected, int pos) const;
    void CheckAlive(const Variant& value, int pos) const;
    void CheckArgsAlive(const EvaluatedArgs& args, int pos) const;
    Variant Construct(const ClassReference& reference, const AdapterFunction* fn, EvaluatedArgs& args,
                      int pos);

    friend class EventHandler;
};

// The simple type a declared type name converts stored values to; varEmpty for any other name.
TVarType SimpleTypeOf(std::string_view name);
// `value` converted to `type` (varEmpty: unchanged); objects and arrays are never converted.
Variant CoerceTo(const Variant& value, TVarType type);
// Whether `type` is one of the whole-number types of declared variables (Integer, Byte ...),
// and `value` cut to that type's bits.
bool IsWholeType(TVarType type);
Variant WrapWhole(TVarType type, int64_t value);

// A one-character text, which counts as an ordinal (its byte code) in loops and indexes.
bool IsCharValue(const Variant& value);
// The ordinal of a number, a Boolean (0 or 1) or a one-character text.
int64_t OrdinalOf(const Variant& value);

// Case-insensitive keys of every name table.
inline AnsiString NameKey(std::string_view name) {
    return AnsiUpperCase(name);
}

} // namespace script
