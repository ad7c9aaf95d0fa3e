/*
 * Implements naming, script properties and script event bindings for report objects, and records
 * which object addresses are live or freed. Event bindings are kept as names and are read from and
 * written to the stream in that form. Binding later looks up each procedure in the program, sets
 * the callable on the published event property and gives the handler to the caller's list, which
 * must keep it alive. The name counter is shared by all threads, while its suppression applies to
 * one thread.
 */
#include "core/base/persistent.h"

#include "core/base/name_changes.h"
#include "core/base/prop_access.h"
#include "core/base/stream_io.h"
#include "platform/rtl/typinfo.h"

#include <atomic>

namespace {

const char* const ScriptUnitName = "Report";

std::atomic<uint64_t> NameChanges = 0;
// A depth and not a flag, so that nested TKXUncountedNames objects work: counting resumes when the
// outermost one goes.
thread_local int Uncounted = 0;

} // namespace

uint64_t KXNameChanges() {
    // Relaxed order suffices for a bare count. It does not make a name set on another thread
    // visible to the reader.
    return NameChanges.load(std::memory_order_relaxed);
}

TKXUncountedNames::TKXUncountedNames() {
    ++Uncounted;
}

TKXUncountedNames::~TKXUncountedNames() {
    --Uncounted;
}

bool TKXProgramEventSource::HasRoutine(std::string_view unit, std::string_view name) const {
    return FProgram.HasRoutine(unit, name);
}

script::BoundEventHandler TKXProgramEventSource::CreateEventHandler(std::string_view routine,
                                                                    std::string_view unit, TObject* sender,
                                                                    std::string_view eventType) {
    return FProgram.CreateEventHandler(routine, unit, sender, eventType);
}

// --- TKXPersistent ----------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXPersistent, TPersistent)

TKXPersistent::TKXPersistent() {
    KXMarkAddressLive(this);
}

TKXPersistent::~TKXPersistent() {
    // The base destructor runs after those of the descendants, so the object still counts as live
    // while they clean up.
    KXMarkAddressFreed(this);
}

TKXObjectState KXObjectState(const TObject* object) {
    // The live check comes first, so an address reused by a new object answers live. The pointer
    // is not dereferenced here, as it may refer to a freed object.
    if (KXAddressLive(object)) return kxosLive;
    return KXAddressFreed(object) ? kxosFreed : kxosUnknown;
}

void TKXPersistent::SetName(const AnsiString& name) {
    FName = name;
    // Counts each call, even one that sets the same name again. An override of SetName must call
    // this one, or its changes go unnoticed by those who compare the count.
    if (Uncounted == 0) NameChanges.fetch_add(1, std::memory_order_relaxed);
}

bool TKXPersistent::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs&,
                                 Variant& value) {
    AnsiString last = name;
    // Resolving a dotted name such as "FONT.SIZE" moves `object` along the path and leaves the
    // final part in `last`, which is why a copy of the name is used. A path that fails to resolve
    // ends the call with false.
    return KXResolvePropPath(object, last) && KXGetPropValue(object, last, value);
}

bool TKXPersistent::SetPropValue(TObject*, const AnsiString&, const Variant&) {
    return false;
}

TKXVariables& TKXPersistent::GetScriptEvents() {
    // After this, HasScriptEvents answers true even while the table is empty.
    if (!FScriptEvents) FScriptEvents = std::make_unique<TKXVariables>();
    return *FScriptEvents;
}

void TKXPersistent::ReadScriptEvents(TStream& stream) {
    const int count = KXReadWord(stream);
    // Checked before the loop so that a damaged count fails at once: a count of 3 needs at least
    // 12 more bytes.
    KXRequireBytes(stream, int64_t(count) * 4); // two string lengths per entry
    TKXVariables& events = GetScriptEvents();
    for (int i = 0; i < count; ++i) {
        // Read in a statement of its own because C++ does not fix the order in which arguments are
        // evaluated; two reads in one call could swap the name and the procedure.
        const AnsiString eventName = KXReadString(stream);
        events.SetValue(eventName, Variant(KXReadString(stream)));
    }
}

void TKXPersistent::WriteScriptEvents(TStream& stream) const {
    // An object without a table writes a zero count, so the reader finds the same layout either
    // way.
    const int count = FScriptEvents ? FScriptEvents->Count() : 0;
    KXWriteWord(stream, uint16_t(count));
    for (int i = 0; i < count; ++i) {
        KXWriteString(stream, FScriptEvents->NameAt(i));
        KXWriteString(stream, VarToStr(FScriptEvents->ValueAt(i)));
    }
}

void TKXPersistent::BindScriptEvents(TKXScriptHandlerList& handlers, TKXScriptEventSource& program) {
    if (!FScriptEvents) return;
    for (int i = 0; i < FScriptEvents->Count(); ++i) {
        const AnsiString procedure = VarToStr(FScriptEvents->ValueAt(i));
        // Skips events with no procedure and those whose procedure is no longer in the script.
        if (procedure.empty() || !program.HasRoutine(ScriptUnitName, procedure)) continue;
        BindScriptEvent(handlers, program, FScriptEvents->NameAt(i), procedure);
    }
}

void TKXPersistent::BindScriptEvents(TKXScriptHandlerList& handlers, script::Program& program) {
    // The adapter lives only for this call, so an event source must not be kept by the binding
    // code.
    TKXProgramEventSource source(program);
    BindScriptEvents(handlers, source);
}

void TKXPersistent::BindScriptEvent(TKXScriptHandlerList& handlers, TKXScriptEventSource& program,
                                    const AnsiString& eventName, const AnsiString& procedure) {
    // The tkMethods filter rejects an entry that names an ordinary property, so only event
    // properties are assigned.
    const TPropInfo* prop = GetPropInfo(*this, eventName, tkMethods);
    if (!prop) return;
    try {
        script::BoundEventHandler bound =
            program.CreateEventHandler(procedure, ScriptUnitName, this, prop->PropType->Name);
        SetMethodProp(*this, *prop, bound.Callable);
        // The handler is listed only once the property has accepted the callable; if either step
        // above raises, the list stays as it was.
        handlers.push_back(std::move(bound.Handler));
    } catch (const std::exception&) {
        // An event type the program does not know, or a handler of the wrong type: the event
        // simply stays unbound, as a layout with a stale binding must still run.
    }
}

// --- TKXCustomView, TKXComponent, TKXCustomReport ----------------------------------------------

KX_DEFINE_CLASS(TKXCustomView, TKXPersistent)

void TKXCustomView::GetDefaultSize(int& width, int& height) const {
    // In screen pixels; descendants that need another starting size override this.
    width = 96;
    height = 18;
}

KX_DEFINE_CLASS(TKXComponent, TComponent)

TKXComponent::TKXComponent(TComponent* AOwner) : TComponent(AOwner) {
    KXMarkAddressLive(this);
}

TKXComponent::~TKXComponent() {
    KXMarkAddressFreed(this);
}

bool TKXComponent::GetPropValue(const AnsiString&, const script::ScriptArgs&, Variant&) {
    return false;
}

bool TKXComponent::SetPropValue(const AnsiString&, const Variant&) {
    return false;
}

KX_DEFINE_CLASS(TKXCustomReport, TKXComponent)
