#pragma once
// The script program: one per report. It takes the script text, compiles it with the script
// units it uses, runs its main block, calls its routines for the report's events and asks
// the report, through three callbacks, for every name the script does not define itself.
#include "platform/script/adapter.h"

#include <any>
#include <functional>
#include <memory>

namespace script {

class Program;
class Interpreter;

// The host answers a name the script does not know: `args` holds the call's arguments, and an
// object in args.Obj for member access. Setting `done` tells the program it was answered.
using GetValueEvent = std::function<void(Program& sender, std::string_view identifier, Variant& value,
                                         ScriptArgs& args, bool& done)>;
using SetValueEvent = std::function<void(Program& sender, std::string_view identifier, const Variant& value,
                                         ScriptArgs& args, bool& done)>;
// The text of a script unit named in a uses clause; an empty text is an empty unit.
using GetUnitSourceEvent = std::function<void(std::string_view unitName, AnsiString& source, bool& done)>;

// Asked at every loop back-edge and routine call; answering true stops the script with the
// error "Script cancelled by the user", which no except block of the script can catch.
using CheckCancelEvent = std::function<bool()>;

// A cancel check for long work on the user-interface thread: at most once per `interval` it
// pumps the pending events (so the windows stay alive and a Cancel button can be pressed) and
// asks `cancelled`; in between it answers false at the cost of a counter.
CheckCancelEvent PumpingCancelCheck(std::function<bool()> cancelled, int intervalMs = 50);

// The error that last left the program: code 0 when the last outermost call succeeded.
struct ScriptLastError {
    int Code = 0;
    AnsiString Message;
    int Position = -1;
    AnsiString UnitName;
};

// Runs one script routine for one native event. The native callable made by the event type's
// factory holds it weakly, and it holds the program weakly: whichever goes first, a late event
// does nothing instead of touching freed memory.
class EventHandler {
  public:
    EventHandler(std::weak_ptr<Interpreter> interpreter, AnsiString unitName, AnsiString routineName,
                 TObject* sender, AnsiString eventType);

    // Calls the routine with `args`; its var parameters are written back into `args`. Answers
    // the function result (Unassigned for a procedure, or when the program is gone).
    Variant Invoke(std::vector<Variant>& args);
    bool RoutineIsFunction() const;

    TObject* Sender() const { return FSender; }
    const AnsiString& UnitName() const { return FUnitName; }
    const AnsiString& RoutineName() const { return FRoutineName; }
    const AnsiString& EventType() const { return FEventType; }

  private:
    std::weak_ptr<Interpreter> FInterpreter;
    AnsiString FUnitName;
    AnsiString FRoutineName;
    TObject* FSender;
    AnsiString FEventType;
};

// A handler and the native callable to assign to the event property. The caller owns the
// handler; the callable stays harmless after the handler is released.
struct BoundEventHandler {
    std::shared_ptr<EventHandler> Handler;
    std::any Callable;
};

class Program {
  public:
    explicit Program(Adapter& adapter = GlobalAdapter());
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The same text again keeps the compiled state and the globals (a second build pass sets
    // it again); another text leaves the program uncompiled.
    void SetSource(std::string_view text);
    // The lines joined with CR LF, each ending with CR LF, as a string list's text.
    void SetSource(const std::vector<AnsiString>& lines);
    const AnsiString& Source() const;

    // Parses the main unit (named "Report" in messages) and the units it uses, resets the
    // globals and drops the handlers earlier script assignments made. Raises EScriptError.
    void Compile();
    bool IsCompiled() const;
    // Runs the used units' initialization, then the main unit's statement part, or else its
    // parameterless routine Main; compiles first when needed.
    void RunMain();
    // Frees the objects that belong to the script alone (objects of script classes, exception
    // objects, and whatever the adapter's object model says nothing took), as compiling again
    // does; variables that held them no longer reach them.
    void FreeScriptObjects();
    // Whether `unit` ("Report" is the main unit) has a routine `name`; only a compiled program
    // answers true, it never compiles.
    bool HasRoutine(std::string_view unit, std::string_view name) const;
    // Calls a routine; var parameters are written back into `args`.
    Variant CallRoutine(std::string_view unit, std::string_view name, std::vector<Variant>& args);
    // A handler running routine `routine` for `sender`'s event of type `eventType` (an event
    // type registered with the adapter). Raises EScriptError for an unknown event type or
    // routine.
    BoundEventHandler CreateEventHandler(std::string_view routine, std::string_view unit, TObject* sender,
                                         std::string_view eventType);

    const ScriptLastError& LastError() const;
    Adapter& GetAdapter() const;

    GetValueEvent OnGetValue;
    SetValueEvent OnSetValue;
    GetUnitSourceEvent OnGetUnitSource;
    CheckCancelEvent OnCheckCancel;

  private:
    std::shared_ptr<Interpreter> FInterpreter;
};

} // namespace script
