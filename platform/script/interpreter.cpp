/*
 * Compiles script units and carries the host's calls into them. Program forwards to a shared
 * Interpreter, and event handlers hold only a weak reference to it. Compile loads the units,
 * checks types, builds classes, lays out routines, fills globals and binds names, in that order;
 * RunMain and CallRoutine compile first when the source has changed. These three pass through
 * Entry, which moves to the script stack when needed and settles how exceptions leave. Objects the
 * script makes are kept in FCreated, which decides what may be deleted here.
 */
#include "platform/script/interpreter.h"
#include "platform/script/script_texts.h"

#include "platform/script/exception_object.h"
#include "platform/script/parser.h"
#include "platform/script/reflection.h"
#include "platform/script/script_stack.h"

#include "platform/rtl/message_loop.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <type_traits>

namespace script {

namespace {

struct SimpleType {
    const char* Name;
    TVarType Type;
};

// Declared types that convert what is stored in them, as Pascal's assignment would.
constexpr SimpleType kSimpleTypes[] = {
    {"Integer", varInteger},    {"LongInt", varInteger},   {"Cardinal", varLongWord},
    {"SmallInt", varSmallint},  {"ShortInt", varShortInt}, {"Byte", varByte},
    {"Word", varWord},          {"LongWord", varLongWord}, {"TColor", varInteger},
    {"Int64", varInt64},        {"Double", varDouble},     {"Real", varDouble},
    {"Extended", varDouble},    {"Single", varDouble},     {"Currency", varCurrency},
    {"TDateTime", varDate},     {"TDate", varDate},        {"TTime", varDate},
    {"String", varString},      {"AnsiString", varString}, {"WideString", varString},
    {"ShortString", varString}, {"Char", varString},       {"Boolean", varBoolean},
};

struct WholeWidth {
    TVarType Type;
    int Bits;
    bool Signed;
};

// The whole-number types a variable can be declared with and the bits each keeps.
constexpr WholeWidth kWholeWidths[] = {
    {varInteger, 32, true}, {varLongWord, 32, false}, {varSmallint, 16, true},
    {varWord, 16, false},   {varShortInt, 8, true},   {varByte, 8, false},
};

// Null means the type does not wrap to a bit width here, as with varInt64 and varDouble;
// IsWholeType rests on this.
const WholeWidth* WidthOf(TVarType type) {
    for (const WholeWidth& width : kWholeWidths)
        if (width.Type == type) return &width;
    return nullptr;
}

// Unit names of the class library that a uses clause may name; they load nothing.
constexpr const char* kLibraryUnits[] = {
    "System",   "SysUtils", "Classes",  "Windows", "Messages", "Graphics", "Controls", "Forms",   "Dialogs",
    "StdCtrls", "ExtCtrls", "ComCtrls", "DB",      "Types",    "Variants", "Math",     "CheckLst"};

bool IsLibraryUnit(std::string_view name) {
    return std::any_of(std::begin(kLibraryUnits), std::end(kLibraryUnits),
                       [&](const char* unit) { return SameText(unit, name); });
}

// The lowest address the interpreter lets the running stack reach: its end, less a margin for
// the native code below the last check (library calls, the error's unwinding).
const char* NativeStackLimit() {
    constexpr size_t kMargin = 1 << 20;
    constexpr size_t kAssumedSize = 8 << 20; // when the thread cannot tell its own stack
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    // A bottom reported for the script stack is used as it is; otherwise the thread's attributes
    // are asked, and if that fails low stays null for the check below.
    const char* bottom = ScriptStackBottom();
    if (!bottom) {
        pthread_attr_t attr;
        void* low = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &low, &size);
            pthread_attr_destroy(&attr);
        }
        bottom = static_cast<const char*>(low);
    }
    // A bottom that is missing, not below the current frame, or more than 1 GiB away is not
    // believed, and 8 MiB below this frame is assumed instead.
    if (!bottom || here <= bottom || size_t(here - bottom) > (size_t(1) << 30)) bottom = here - kAssumedSize;
    const size_t room = size_t(here - bottom);
    // With 8 MiB of room the limit lies 1 MiB above the bottom. With only 1 MiB a fixed margin
    // would leave nothing to run in, so half the room, 512 KiB, stays usable.
    return room > 2 * kMargin ? bottom + kMargin : here - room / 2;
}

} // namespace

// Compares without regard to case. varEmpty means the name is no simple type, and callers go on to
// look among declared types; as a coerce type it means that values are stored unconverted.
TVarType SimpleTypeOf(std::string_view name) {
    for (const SimpleType& t : kSimpleTypes)
        if (SameText(t.Name, name)) return t.Type;
    return varEmpty;
}

// Char is declared as varString, so a character is told from other strings by its length alone:
// one byte.
bool IsCharValue(const Variant& value) {
    return value.IsString() && value.AsString().size() == 1;
}

int64_t OrdinalOf(const Variant& value) {
    // The cast through unsigned char keeps bytes from 128 up positive, so byte 200 gives 200 and
    // not -56.
    if (IsCharValue(value)) return static_cast<unsigned char>(value.AsString()[0]);
    if (value.VarType() == varBoolean) return value.AsBoolean() ? 1 : 0;
    return value.AsInt64();
}

bool IsWholeType(TVarType type) {
    return WidthOf(type) != nullptr;
}

// Cuts the value to the type's low bits and, for a signed type, reads the top kept bit as the
// sign. 300 as a Byte is 300 & 255 = 44; 200 as a ShortInt has bit 7 set and gives 200 - 256 =
// -56. The type must satisfy IsWholeType, since the width is used without a null check.
Variant WrapWhole(TVarType type, int64_t value) {
    const WholeWidth& width = *WidthOf(type);
    const uint64_t bits = uint64_t(value) & ((uint64_t(1) << width.Bits) - 1);
    const bool negative = width.Signed && (bits >> (width.Bits - 1)) != 0;
    return WholeNumber(negative ? int64_t(bits) - (int64_t(1) << width.Bits) : int64_t(bits));
}

// A whole number stored in a variable of a whole-number type keeps the type's low bits, as
// Pascal's assignment does (an Integer that passes 2147483647 wraps to -2147483648).
Variant CoerceTo(const Variant& value, TVarType type) {
    // Arrays and objects pass through untouched whatever the declared type, as does a value that
    // already has it.
    if (type == varEmpty || value.VarType() == type || value.IsArray() || value.IsObject()) return value;
    if (IsWholeType(type)) {
        if (value.IsOrdinal() && value.VarType() != varBoolean) return WrapWhole(type, value.AsInt64());
        // For the narrower types and the unsigned ones, values that are not whole numbers go
        // through Int64 and then wrap, so a Double of 300.0 stored in a Byte gives 44 too. For
        // Integer they go straight to VarAsType below.
        if (type != varInteger) return WrapWhole(type, VarAsType(value, varInt64).AsInt64());
    }
    return VarAsType(value, type);
}

// The returned check answers false at once except on every 1024th call, and even then acts only
// when intervalMs has passed since it last did. It pumps messages before asking cancelled, so a
// cancel request handled during the pump is seen by the same check. With an empty cancelled it
// only pumps.
CheckCancelEvent PumpingCancelCheck(std::function<bool()> cancelled, int intervalMs) {
    using Clock = std::chrono::steady_clock;
    constexpr unsigned kChecksPerClockRead = 1024; // reading the clock costs more than a statement
    struct State {
        unsigned Count = 0;
        Clock::time_point Next = Clock::now();
    };
    // Held through a shared pointer so that copies of the returned callable keep one count and one
    // deadline between them; the lambda can also change it without being mutable.
    auto state = std::make_shared<State>();
    const auto interval = std::chrono::milliseconds(intervalMs);
    return [state, interval, cancelled = std::move(cancelled)] {
        if (++state->Count % kChecksPerClockRead != 0) return false;
        const Clock::time_point now = Clock::now();
        if (now < state->Next) return false;
        // The deadline moves before the pump: a message handler that runs script code under this
        // same check then does not pump again until the interval is over.
        state->Next = now + interval;
        ProcessMessages();
        return cancelled && cancelled();
    };
}

// --- program -----------------------------------------------------------------------------------

Program::Program(Adapter& adapter) : FInterpreter(std::make_shared<Interpreter>(*this, adapter)) {}

Program::~Program() = default;

void Program::SetSource(std::string_view text) {
    FInterpreter->SetSource(text);
}

// Each line gets a CR LF, the last one included, so the lines "a" and "b" become a text of six
// characters. Positions in errors are offsets into this joined text.
void Program::SetSource(const std::vector<AnsiString>& lines) {
    AnsiString text;
    for (const AnsiString& line : lines)
        text += line + "\r\n";
    FInterpreter->SetSource(text);
}

const AnsiString& Program::Source() const {
    return FInterpreter->Source();
}
void Program::Compile() {
    FInterpreter->Compile();
}
bool Program::IsCompiled() const {
    return FInterpreter->IsCompiled();
}
void Program::RunMain() {
    FInterpreter->RunMain();
}
void Program::FreeScriptObjects() {
    FInterpreter->FreeScriptObjects();
}

bool Program::HasRoutine(std::string_view unit, std::string_view name) const {
    return FInterpreter->HasRoutine(unit, name);
}

Variant Program::CallRoutine(std::string_view unit, std::string_view name, std::vector<Variant>& args) {
    return FInterpreter->CallRoutine(unit, name, args);
}

BoundEventHandler Program::CreateEventHandler(std::string_view routine, std::string_view unit,
                                              TObject* sender, std::string_view eventType) {
    return FInterpreter->CreateEventHandler(routine, unit, sender, eventType);
}

const ScriptLastError& Program::LastError() const {
    return FInterpreter->LastError();
}
Adapter& Program::GetAdapter() const {
    return FInterpreter->GetAdapter();
}

// --- event handlers ----------------------------------------------------------------------------

EventHandler::EventHandler(std::weak_ptr<Interpreter> interpreter, AnsiString unitName,
                           AnsiString routineName, TObject* sender, AnsiString eventType)
    : FInterpreter(std::move(interpreter)), FUnitName(std::move(unitName)),
      FRoutineName(std::move(routineName)), FSender(sender), FEventType(std::move(eventType)) {}

// The locked pointer keeps the interpreter alive until the call returns, even if the routine leads
// to the program being released. Once the interpreter is gone, the handler does nothing and
// returns an empty Variant.
Variant EventHandler::Invoke(std::vector<Variant>& args) {
    const std::shared_ptr<Interpreter> interpreter = FInterpreter.lock();
    return interpreter ? interpreter->CallRoutine(FUnitName, FRoutineName, args) : Variant();
}

// Also false when the interpreter is gone, the program is not compiled or the routine is not
// found.
bool EventHandler::RoutineIsFunction() const {
    const std::shared_ptr<Interpreter> interpreter = FInterpreter.lock();
    return interpreter && interpreter->RoutineIsFunction(FUnitName, FRoutineName);
}

// --- entries -----------------------------------------------------------------------------------

// An object the script made and handed on may be freed by its new owner; the script must then
// no longer take the address for its own, whatever is made there later.
Interpreter::Interpreter(Program& program, Adapter& adapter)
    : FProgram(program), FAdapter(adapter),
      FFreedListener(KXAddFreedListener([this](const TObject* object) { FCreated.erase(object); })) {}

Interpreter::~Interpreter() {
    // The listener captures this and touches FCreated, so it has to be removed before the members
    // are destroyed.
    KXRemoveFreedListener(FFreedListener);
    FreeScriptOnlyObjects();
}

// Objects of script classes and exception objects belong to nothing but the script: they go
// when the script is compiled again or the program goes. Library objects a script made may
// have been handed to the report, which then owns them, so they stay unless the object model
// says nothing took them.
void Interpreter::FreeScriptOnlyObjects() {
    ScriptReflection* reflection = FAdapter.Reflection();
    // Gathered first and deleted afterwards, because each deletion erases from FCreated, which
    // would upset a loop still walking it.
    std::vector<const TObject*> scriptOnly;
    for (const TObject* object : FCreated)
        if (dynamic_cast<const ScriptObject*>(object) || dynamic_cast<const ExceptionObject*>(object) ||
            (reflection && reflection->BelongsToScript(object)))
            scriptOnly.push_back(object);
    // RunDestructor is not called here, unlike in FreeObject: the objects go without their script
    // destructors being started from this loop.
    for (const TObject* object : scriptOnly) {
        FCreated.erase(object);
        // Marked while the object still holds its memory; after the delete, the same address could
        // already belong to a new object.
        KXMarkAddressFreed(object);
        delete object;
    }
}

// Every call from outside goes through here, and runs on the script stack.
template <class Body> auto Interpreter::Entry(Body&& body) -> decltype(body()) {
    // A nested call, or one already on the script stack, runs in place; only a call from an
    // ordinary stack has to switch.
    if (FEntryDepth > 0 || ScriptStackBottom()) return EnterHere(body);
    using Result = decltype(body());
    if constexpr (std::is_void_v<Result>) {
        RunOnScriptStack([&] { EnterHere(body); });
    } else {
        // The optional gives the result a place on the caller's stack without asking Result for a
        // default constructor.
        std::optional<Result> result;
        RunOnScriptStack([&] { result.emplace(EnterHere(body)); });
        return std::move(*result);
    }
}

// A script exception that nobody caught leaves as EScriptError; the outermost call keeps the
// last error, and native exceptions leave unchanged.
template <class Body> auto Interpreter::EnterHere(Body&& body) -> decltype(body()) {
    const bool outermost = FEntryDepth == 0;
    // Only the outermost call resets these. The limit is measured here, after any switch in Entry,
    // because it must describe the stack the script really runs on; a nested call must not wipe
    // the outer call's error state.
    if (outermost) {
        FLastError = {};
        FStackLimit = NativeStackLimit();
    }
    // Counts back down on each way out, exceptions included. If the count stayed up, the next call
    // from the host would pass for a nested one, with no fresh stack limit and no last error
    // recorded.
    struct Depth {
        int& Count;
        explicit Depth(int& count) : Count(++count) {}
        ~Depth() { --Count; }
    } depth(FEntryDepth);
    try {
        // Two levels are needed: an exception thrown from a handler is not seen by the other
        // handlers of the same try. LeaveWithRaise throws from the inner one, so the outer
        // handlers can still record what it throws.
        try {
            return body();
        } catch (const ScriptRaise& raised) {
            LeaveWithRaise(raised);
        }
    } catch (const EScriptError& error) {
        if (outermost) FLastError = {error.Code(), error.Message(), error.Position(), error.UnitName()};
        throw;
    } catch (const Exception& error) {
        if (outermost)
            FLastError = {ecNative, error.Message(), FPos, FPosUnit ? FPosUnit->Name : AnsiString()};
        throw;
    } catch (const std::bad_alloc&) {
        // Past here nobody expects bad_alloc: the report's handlers know only the engine's
        // exceptions, so running out of memory ends the script with an error like any other.
        const EScriptError error = OutOfMemory();
        if (outermost) FLastError = {error.Code(), error.Message(), error.Position(), error.UnitName()};
        throw error;
    }
}

EScriptError Interpreter::OutOfMemory() const {
    return EScriptError(ecOutOfMemory, KXRtlText(rtltext::OutOfMemory), FPos,
                        FPosUnit ? FPosUnit->Name : AnsiString());
}

void Interpreter::LeaveWithRaise(const ScriptRaise& raised) {
    const auto* exception = dynamic_cast<const ExceptionObject*>(raised.Object);
    // Copied before the release below, which may delete the object that owns the text. An object
    // that is not an ExceptionObject is reported by its class name.
    const AnsiString message = exception ? exception->Message() : AnsiString(raised.Object->ClassName());
    ReleaseException(raised);
    // A raise that began as a native exception goes on as that same exception, so the host can
    // catch it by its own type.
    if (raised.Native) std::rethrow_exception(raised.Native);
    throw EScriptError(ecRaised, message, raised.Pos, raised.UnitName);
}

void Interpreter::SetSource(std::string_view text) {
    // Setting the same text again keeps the compiled program and its globals. Other text only
    // marks the program stale; the old units stay until the next Compile.
    if (text == FSource) return;
    FSource = AnsiString(text);
    FCompiled = false;
}

// FCompiled becomes true only in the last step, so an error on the way leaves the program
// uncompiled: HasRoutine then answers false, and the next RunMain or CallRoutine tries again.
// FMain is null until its unit and everything it uses are loaded.
void Interpreter::Compile() {
    Entry([&] {
        FCompiled = false;
        FMain = nullptr;
        FPos = -1;
        FPosUnit = nullptr;
        FAssignedHandlers.clear();
        FreeScriptOnlyObjects();
        // The host may still hold a class's name value: the class stays, without its methods.
        for (auto& [key, unit] : FUnits)
            for (auto& [name, cls] : unit->Classes) {
                cls->Current = false;
                FRetiredClasses.push_back(std::move(cls));
            }
        FClassesByInfo.clear();
        FUnits.clear();
        FRecordLayouts.clear();
        FGlobalTypes.clear();
        // The main source is registered as Report whatever name it declares for itself; FindUnit
        // accepts either.
        FMain = LoadUnit("Report", FSource);
        for (auto& [key, unit] : FUnits)
            CheckTypes(*unit);
        std::set<UnitState*> built;
        // Goes depth first through the uses, so the classes of a used unit are built before those
        // of the unit using it. Entering a unit in built before going deeper is what ends a cycle.
        std::function<void(UnitState&)> build = [&](UnitState& unit) {
            if (!built.insert(&unit).second) return;
            for (UnitState* used : unit.Uses)
                build(*used);
            BuildClasses(unit);
        };
        for (auto& [key, unit] : FUnits)
            build(*unit);
        for (auto& [key, unit] : FUnits)
            for (const auto& routine : unit->Ast->Routines)
                LayOutRoutine(*routine, *unit);
        // Comes after every routine is laid out and all classes are built, because initializers
        // are evaluated here and InitializeGlobals needs each declared class in unit.Classes.
        for (auto& [key, unit] : FUnits)
            InitializeGlobals(*unit);
        // A loop of its own, so that names are bound with the globals of all units already in
        // place.
        for (auto& [key, unit] : FUnits) {
            CheckCallCounts(*unit);
            BindNames(*unit);
        }
        FCompiled = true;
    });
}

UnitState* Interpreter::LoadUnit(const AnsiString& name, const AnsiString& source) {
    auto unit = std::make_unique<UnitState>();
    unit->Name = name;
    unit->Source = source;
    unit->Ast = Parser(source, name).ParseUnit();
    // Methods carry a class name and stay out of this map, so HasRoutine and CallRoutine find
    // plain routines only.
    for (const auto& routine : unit->Ast->Routines)
        if (routine->ClassName.empty()) unit->Routines[NameKey(routine->Name)] = routine.get();
    for (const auto& [typeName, type] : unit->Ast->Types)
        unit->Types[NameKey(typeName)] = type;
    // FUnits owns the states through unique_ptr, so this pointer, and those kept in Uses and
    // FMain, stay valid as more units are added.
    UnitState* loaded = unit.get();
    FUnits[NameKey(name)] = std::move(unit);
    // Must follow the registration in FUnits: a used unit that names this one in turn then finds
    // it there and does not load it again.
    LoadUses(*loaded);
    return loaded;
}

// Units named in a uses clause come from the host's unit-source callback; class library and
// adapter units load nothing. A unit already loaded (or being loaded) is shared, so cyclic
// uses end.
void Interpreter::LoadUses(UnitState& unit) {
    for (const AnsiString& name : unit.Ast->Uses) {
        if (IsLibraryUnit(name) || FAdapter.HasUnit(name)) continue;
        UnitState* used = FindUnit(name);
        if (!used) {
            AnsiString source;
            bool done = false;
            if (FProgram.OnGetUnitSource) FProgram.OnGetUnitSource(name, source, done);
            used = LoadUnit(name, source);
        }
        // A unit that names itself gets no link to itself.
        if (used != &unit) unit.Uses.push_back(used);
    }
}

// The main unit answers to Report and to the name in its own source. During loading FMain is still
// null, and only the names in FUnits count.
UnitState* Interpreter::FindUnit(std::string_view name) const {
    if (FMain && (SameText(name, "Report") || SameText(name, FMain->Ast->Name))) return FMain;
    const auto found = FUnits.find(NameKey(name));
    return found == FUnits.end() ? nullptr : found->second.get();
}

const RoutineDecl* Interpreter::FindUnitRoutine(const UnitState& unit, std::string_view name) const {
    const auto found = unit.Routines.find(NameKey(name));
    return found == unit.Routines.end() ? nullptr : found->second;
}

void Interpreter::FailCompile(const UnitState& unit, int code, const AnsiString& detail, int pos) const {
    // The offset is turned into a line of this unit's own source, so pos must come from the same
    // unit.
    throw EScriptError(code, CompileErrorMessage(unit.Name, LineOfOffset(unit.Source, pos), detail), pos,
                       unit.Name);
}

// Before any storage is made: a type must not contain itself, and no variable may need more
// cells than can be allocated (the product over nested arrays and records, not per bracket).
void Interpreter::CheckTypes(const UnitState& unit) const {
    std::vector<TypeNodePtr> types;
    for (const auto& [name, type] : unit.Ast->Types)
        types.push_back(type);
    for (const auto* decls : {&unit.Ast->Vars, &unit.Ast->Consts})
        for (const VarDecl& decl : *decls)
            types.push_back(decl.Type);
    for (const ClassDecl& cls : unit.Ast->Classes)
        for (const FieldNode& field : cls.Fields)
            types.push_back(field.Type);
    // Nested routines may hold further ones, so the walk is recursive and gathers the types
    // declared at every depth.
    std::function<void(const RoutineDecl&)> addRoutine = [&](const RoutineDecl& routine) {
        types.push_back(routine.ResultType);
        for (const auto* decls : {&routine.Locals, &routine.Consts})
            for (const VarDecl& decl : *decls)
                types.push_back(decl.Type);
        for (const auto& nested : routine.Nested)
            addRoutine(*nested);
    };
    for (const auto& routine : unit.Ast->Routines)
        addRoutine(*routine);
    for (const TypeNodePtr& type : types) {
        // Starts empty for each type, since it holds only the chain of names being followed from
        // that one. Declarations without a type left null entries, which the next line passes
        // over.
        std::vector<const TypeNode*> resolving;
        if (type && TypeCells(type, unit, resolving) > kMaxTypeCells)
            FailCompile(unit, ecArrayRange, KXRtlText(scripttext::ArrayRange), type->Pos);
    }
}

// Counts the cells a value of the type needs. An array[1..10, 1..20] of Integer gives 1 * 10 * 20
// = 200. Each step is capped at kMaxTypeCells + 1, which still shows as too large but keeps the
// product from growing on with every further dimension. The resolving list holds the named types
// now being expanded; meeting one of them again means the type contains itself.
int64_t Interpreter::TypeCells(const TypeNodePtr& type, const UnitState& unit,
                               std::vector<const TypeNode*>& resolving) const {
    if (!type) return 1;
    switch (type->TypeKind) {
    // These start as an empty array or a single number, as in DefaultValue. The element type is
    // not followed, so a record may hold an open array of its own type.
    case TypeNode::OpenArray:
    case TypeNode::Set:
    case TypeNode::Enum:
        return 1;
    case TypeNode::Array: {
        int64_t cells = TypeCells(type->Element, unit, resolving);
        for (const auto& [low, high] : type->Bounds)
            cells = std::min(cells * (int64_t(high) - low + 1), kMaxTypeCells + 1);
        return cells;
    }
    case TypeNode::Record: {
        // One cell for the record itself, then its fields: two Integer fields make 3.
        int64_t cells = 1;
        for (const FieldNode& field : type->Fields)
            cells = std::min(cells + TypeCells(field.Type, unit, resolving), kMaxTypeCells + 1);
        return cells;
    }
    case TypeNode::Named:
        break;
    }
    if (SimpleTypeOf(type->Name) != varEmpty) return 1;
    const TypeNodePtr declared = FindType(unit, type->Name);
    // Names without a type declaration in the script, such as classes and adapter records, count
    // as one cell.
    if (!declared) return 1;
    if (std::find(resolving.begin(), resolving.end(), declared.get()) != resolving.end())
        FailCompile(unit, ecIncompatibleTypes, KXRtlText(scripttext::NotFullyDefined, {type->Name}),
                    type->Pos);
    // Taken off again below, so two fields of the same type side by side are fine; only a type
    // inside itself is an error.
    resolving.push_back(declared.get());
    const int64_t cells = TypeCells(declared, unit, resolving);
    resolving.pop_back();
    return cells;
}

// Classes come first, then constants, then variables, so a variable's initializer is evaluated
// when the unit's classes and constants already have their values. A name may be declared once
// among all of these and the unit's plain routines, whatever its letter case.
void Interpreter::InitializeGlobals(UnitState& unit) {
    Frame frame;
    frame.Unit = &unit;
    FrameScope scope(FFrame, frame);
    auto declare = [&](const AnsiString& name, int pos) -> Slot& {
        const AnsiString key = NameKey(name);
        if (unit.Globals.count(key) || unit.Routines.count(key))
            throw EScriptError(ecRedeclared,
                               CompileErrorMessage(unit.Name, LineOfOffset(unit.Source, pos),
                                                   KXRtlText(scripttext::Redeclared, {name})),
                               pos, unit.Name);
        return unit.Globals[key];
    };
    for (const ClassDecl& decl : unit.Ast->Classes) {
        Slot& slot = declare(decl.Name, decl.Pos);
        slot.Value = Variant::FromObject(&unit.Classes.at(NameKey(decl.Name))->Reference);
        slot.ReadOnly = true;
    }
    for (const VarDecl& decl : unit.Ast->Consts) {
        Slot& slot = declare(decl.Name, decl.Pos);
        // Types are keyed by the slot's address, so the slots in unit.Globals must not move when
        // further names are added.
        if (decl.Type) FGlobalTypes[&slot] = decl.Type;
        TVarType coerce = varEmpty;
        // Called for coerce and, with a record type, for the field layout it stores; the value
        // itself is dropped.
        DefaultValue(decl.Type, unit, coerce);
        slot.Value = decl.Init->Op == opArrayInit ? ArrayInitValue(*decl.Init, decl.Type, frame)
                                                  : CoerceTo(Eval(*decl.Init, frame), coerce);
        slot.ReadOnly = true;
    }
    for (const VarDecl& decl : unit.Ast->Vars) {
        Slot& slot = declare(decl.Name, decl.Pos);
        FGlobalTypes[&slot] = decl.Type;
        // The default is stored even when an initializer follows, because this call also fills
        // slot.Coerce, which the conversion below needs.
        slot.Value = DefaultValue(decl.Type, unit, slot.Coerce);
        if (decl.Init)
            slot.Value = decl.Init->Op == opArrayInit ? ArrayInitValue(*decl.Init, decl.Type, frame)
                                                      : CoerceTo(Eval(*decl.Init, frame), slot.Coerce);
    }
}

// Runs the sections of used units before the unit's own. The flag is set before going into them,
// so units that use each other do not recurse forever, and each section runs once.
void Interpreter::RunInitialization(UnitState& unit) {
    if (unit.Initialized) return;
    unit.Initialized = true;
    for (UnitState* used : unit.Uses)
        RunInitialization(*used);
    if (!unit.Ast->Init) return;
    Frame frame;
    frame.Unit = &unit;
    FrameScope scope(FFrame, frame);
    Exec(*unit.Ast->Init, frame);
}

void Interpreter::RunMain() {
    Entry([&] {
        if (!FCompiled) Compile();
        // Used units are initialized even when the main unit has no section of its own and Main is
        // called instead.
        for (UnitState* used : FMain->Uses)
            RunInitialization(*used);
        if (FMain->Ast->Init) {
            // The flag is cleared so that the main section runs on every RunMain, while the used
            // units keep theirs and are not run again until the next Compile.
            FMain->Initialized = false;
            RunInitialization(*FMain);
            return;
        }
        const RoutineDecl* main = FindUnitRoutine(*FMain, "Main");
        // A Main that takes parameters is not called, as there are no arguments to give it; the
        // run then ends without an error.
        if (main && main->Params.empty()) {
            std::vector<Variant> none;
            RunRoutine(*FMain, *main, none, -1);
        }
    });
}

// Does not compile: after a change of source it answers false until Compile, RunMain or
// CallRoutine has run.
bool Interpreter::HasRoutine(std::string_view unit, std::string_view name) const {
    const UnitState* state = FCompiled ? FindUnit(unit) : nullptr;
    return state && FindUnitRoutine(*state, name);
}

bool Interpreter::RoutineIsFunction(std::string_view unit, std::string_view name) const {
    const UnitState* state = FCompiled ? FindUnit(unit) : nullptr;
    const RoutineDecl* routine = state ? FindUnitRoutine(*state, name) : nullptr;
    return routine && routine->IsFunction;
}

Variant Interpreter::CallRoutine(std::string_view unit, std::string_view name, std::vector<Variant>& args) {
    return Entry([&] {
        if (!FCompiled) Compile();
        UnitState* state = FindUnit(unit);
        const RoutineDecl* routine = state ? FindUnitRoutine(*state, name) : nullptr;
        if (!routine)
            throw EScriptError(ecUnknownIdentifier, KXRtlText(scripttext::UnknownIdentifier, {name}), -1,
                               AnsiString(unit));
        // The position is -1 because the call comes from the host and has no place in the source.
        return RunRoutine(*state, *routine, args, -1);
    });
}

BoundEventHandler Interpreter::CreateEventHandler(std::string_view routine, std::string_view unit,
                                                  TObject* sender, std::string_view eventType) {
    const AdapterEventType* type = FAdapter.FindEventType(eventType);
    if (!type) throw EScriptError(ecUnknownIdentifier, KXRtlText(scripttext::UnknownIdentifier, {eventType}));
    // HasRoutine does not compile, so binding a handler before the program is compiled fails as an
    // unknown identifier.
    if (!HasRoutine(unit, routine))
        throw EScriptError(ecUnknownIdentifier, KXRtlText(scripttext::UnknownIdentifier, {routine}));
    BoundEventHandler bound;
    // weak_from_this needs the interpreter to be owned by a shared_ptr, as Program makes it;
    // otherwise the handler would hold an empty reference and its calls would do nothing.
    bound.Handler = std::make_shared<EventHandler>(weak_from_this(), AnsiString(unit), AnsiString(routine),
                                                   sender, type->Name);
    // Without a factory for the event type Callable stays as it was made, and only Handler is
    // filled.
    if (type->Factory) bound.Callable = type->Factory(bound.Handler);
    return bound;
}

// --- values and types --------------------------------------------------------------------------

TypeNodePtr Interpreter::FindType(const UnitState& unit, std::string_view name) const {
    // The unit's own types hide those of used units, and among these the first in the uses clause
    // wins. Units used by a used unit are not searched.
    const AnsiString key = NameKey(name);
    if (const auto found = unit.Types.find(key); found != unit.Types.end()) return found->second;
    for (const UnitState* used : unit.Uses)
        if (const auto found = used->Types.find(key); found != used->Types.end()) return found->second;
    return nullptr;
}

// The value a variable of `type` starts with; `coerce` receives the simple type that values
// stored in it convert to.
Variant Interpreter::DefaultValue(const TypeNodePtr& type, const UnitState& unit, TVarType& coerce) {
    coerce = varEmpty;
    if (!type) return {};
    // The coerce type belongs to the variable as a whole, so those of elements and fields are
    // received here and dropped.
    TVarType ignored = varEmpty;
    switch (type->TypeKind) {
    case TypeNode::OpenArray:
    case TypeNode::Set:
        return Variant::FromArray({});
    case TypeNode::Enum:
        coerce = varInteger;
        return Variant(0);
    case TypeNode::Array: {
        Variant element = DefaultValue(type->Element, unit, ignored);
        // Works from the last dimension outwards. For [1..2, 0..4] it first makes a row of five
        // elements indexed from 0, then an array of two such rows indexed from 1.
        for (auto bound = type->Bounds.rbegin(); bound != type->Bounds.rend(); ++bound)
            element = Variant::FromArray(
                std::vector<Variant>(size_t(bound->second - bound->first + 1), element), bound->first);
        return element;
    }
    case TypeNode::Record: {
        // RecordFieldIndex later finds a field's place through this layout, so names and values
        // must be added in the same order. It is cleared first because the same record type comes
        // through here for each variable of it.
        std::vector<AnsiString>& layout = FRecordLayouts[type->RecordKey];
        std::vector<Variant> fields;
        layout.clear();
        for (const FieldNode& field : type->Fields) {
            layout.push_back(field.Name);
            fields.push_back(DefaultValue(field.Type, unit, ignored));
        }
        return MakeRecordValue(type->RecordKey, std::move(fields));
    }
    case TypeNode::Named:
        break;
    }
    // Simple names are tried before declared types, in the same order as in TypeCells; the two
    // must agree for the cell count to hold.
    coerce = SimpleTypeOf(type->Name);
    if (coerce != varEmpty) return CoerceTo(Variant(), coerce);
    // Passing coerce on lets an alias convert like the type it names: a variable of a type
    // declared as Integer still wraps to 32 bits.
    if (const TypeNodePtr declared = FindType(unit, type->Name)) return DefaultValue(declared, unit, coerce);
    if (const AdapterRecord* record = FAdapter.FindRecord(type->Name))
        return MakeRecordValue(record->Name, std::vector<Variant>(record->Fields.size(), Variant(0)));
    // Class variables start as a null object, while a name known nowhere gives an empty Variant
    // that takes values unconverted.
    const Adapter::Global* global = FAdapter.FindGlobal(type->Name);
    if (SameText(type->Name, "TObject") || (global && global->EntryKind == Adapter::Global::gkClass) ||
        FindScriptClass(unit, type->Name))
        return Variant::FromObject(nullptr);
    return {};
}

// "(1, 2, 3)" for an array typed constant, nested lists for further dimensions.
Variant Interpreter::ArrayInitValue(const Expr& list, const TypeNodePtr& type, Frame& frame) {
    if (!type || type->TypeKind != TypeNode::Array)
        Fail(ecIncompatibleTypes, KXRtlText(scripttext::ArrayConstant), list.Pos);
    // The list must fill the dimension exactly: [1..3] takes 3 - 1 + 1 = 3 items, no fewer.
    const auto [low, high] = type->Bounds.front();
    if (int(list.Args.size()) != high - low + 1)
        Fail(ecIndexOutOfRange, KXRtlText(scripttext::IndexOutOfRange), list.Pos);
    TypeNodePtr inner = type->Element;
    if (type->Bounds.size() > 1) {
        // A copy without the first bound serves the nested lists: for [1..2, 0..2] each inner list
        // is checked against [0..2]. The declared type is shared with other users and must keep
        // its bounds.
        auto rest = std::make_shared<TypeNode>(*type);
        rest->Bounds.erase(rest->Bounds.begin());
        inner = rest;
    }
    std::vector<Variant> elements;
    for (const ExprPtr& item : list.Args) {
        TVarType coerce = varEmpty;
        DefaultValue(inner, *frame.Unit, coerce);
        elements.push_back(item->Op == opArrayInit ? ArrayInitValue(*item, inner, frame)
                                                   : CoerceTo(Eval(*item, frame), coerce));
    }
    return Variant::FromArray(std::move(elements), low);
}

// A layout declared by the script is preferred to an adapter record with the same key. The result
// counts from 0, and -1 means that the record or the field is unknown.
int Interpreter::RecordFieldIndex(const Variant& record, std::string_view field) const {
    const AnsiString key = RecordKeyOf(record);
    const std::vector<AnsiString>* names = nullptr;
    if (const auto found = FRecordLayouts.find(key); found != FRecordLayouts.end())
        names = &found->second;
    else if (const AdapterRecord* adapterRecord = FAdapter.FindRecord(key))
        names = &adapterRecord->Fields;
    if (!names) return -1;
    for (size_t i = 0; i < names->size(); ++i)
        if (SameText((*names)[i], field)) return int(i);
    return -1;
}

Variant Interpreter::Read(const LValue& ref) const {
    const Variant* value = &ref.Root->Value;
    for (int index : ref.Path)
        value = &value->Element(index);
    // CharIndex counts from 1, and 0 stands for the whole value, so an index of 3 reads byte 2 of
    // the string.
    if (ref.CharIndex > 0) return Variant(AnsiString(1, value->AsString().at(size_t(ref.CharIndex - 1))));
    return *value;
}

void Interpreter::Write(const LValue& ref, const Variant& value) {
    // The flag is tested on the root, so the elements, fields and characters of a constant cannot
    // be assigned either.
    if (ref.Root->ReadOnly) Fail(ecNotAssignable, KXRtlText(scripttext::AssignConstant), FPos);
    const TVarType coerce = ref.Root->Coerce;
    // Conversion applies to a whole variable only. With a path or a character index the slot's
    // coerce type says nothing about the target, so those go the longer way below.
    if (ref.Path.empty() && ref.CharIndex == 0 && (coerce == varEmpty || coerce == value.VarType())) {
        ref.Root->Value = value; // the common case, without a converted copy
        return;
    }
    Variant* target = &ref.Root->Value;
    for (int index : ref.Path)
        target = &target->Element(index);
    if (ref.CharIndex > 0) {
        AnsiString text = target->AsString();
        const AnsiString byte = VarToStr(value);
        // Writing a character replaces one byte and keeps the length: a place past the end is an
        // error, as is an empty value. Of a longer value only the first byte is used.
        if (size_t(ref.CharIndex) > text.size() || byte.empty())
            Fail(ecIndexOutOfRange, KXRtlText(scripttext::IndexOutOfRange), FPos);
        text[size_t(ref.CharIndex - 1)] = byte[0];
        *target = Variant(std::move(text));
        return;
    }
    *target = ref.Path.empty() ? CoerceTo(value, ref.Root->Coerce) : value;
}

// Decides from the address alone, without reading through the pointer. A freed mark outweighs
// everything else; after that an object the script made counts as alive, and without a reflection
// so does any other.
bool Interpreter::IsAlive(const TObject* object) const {
    if (KXAddressFreed(object)) return false;
    if (FCreated.count(object)) return true;
    // Only the object model may say whether an object is freed: asking the object itself (its
    // class, say) would read freed memory. Class references live as long as the registry.
    ScriptReflection* reflection = FAdapter.Reflection();
    return !reflection || reflection->IsAlive(object);
}

// Only objects the script made itself are deleted: anything else belongs to the report or the
// host, which free it themselves.
void Interpreter::FreeObject(TObject* object) {
    if (!FCreated.count(object)) return;
    // Runs while the object is still in FCreated and not yet marked, so that code in the script's
    // destructor can still use it as a living object.
    if (auto* scriptObject = dynamic_cast<ScriptObject*>(object)) RunDestructor(*scriptObject);
    FCreated.erase(object);
    KXMarkAddressFreed(object);
    delete object;
}

void Interpreter::ReleaseException(const ScriptRaise& raised) {
    if (raised.Object) FreeObject(raised.Object);
}

// Does not return, and callers rely on that: ArrayInitValue reads the bounds right after a check
// that ends here for a missing type. With no frame active the error is put down to Report.
void Interpreter::Fail(int code, const AnsiString& message, int pos) const {
    throw EScriptError(code, message, pos, FFrame ? FFrame->Unit->Name : AnsiString("Report"));
}

void Interpreter::StackOverflow(int pos) const {
    Fail(ecStackOverflow, KXRtlText(scripttext::StackOverflow), pos);
}

// A script that never ends must not freeze the program: the host's check runs at every loop
// back-edge and call, and a cancel ends the script however many except blocks it is in.
void Interpreter::AskCancel(int pos) {
    // The cancel travels as an ordinary EScriptError with the code ecCancelled, which is how it
    // can be told from other script errors.
    if (FProgram.OnCheckCancel()) Fail(ecCancelled, KXRtlText(scripttext::Cancelled), pos);
}

} // namespace script
