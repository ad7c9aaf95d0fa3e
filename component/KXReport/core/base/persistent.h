#pragma once
// The roots of the engine's class tree: TKXPersistent (report objects and pages) with its table
// of script event bindings and its script properties by name, TKXCustomView (report objects),
// TKXComponent (the report component and the data sources) and TKXCustomReport.
#include "core/base/variables.h"
#include "platform/rtl/component.h"
#include "platform/rtl/variant.h"
#include "platform/script/program.h"

#include <memory>
#include <vector>

class TStream;

// The handler objects created while binding events; whoever binds owns them and releases them
// with the script. A bound event whose handler is gone does nothing.
using TKXScriptHandlerList = std::vector<std::shared_ptr<script::EventHandler>>;

// What event binding asks of a script program: whether a unit has a routine of a name, and a
// handler that runs such a routine for a sender's event of a given type.
class TKXScriptEventSource {
  public:
    virtual ~TKXScriptEventSource() = default;
    virtual bool HasRoutine(std::string_view unit, std::string_view name) const = 0;
    // May raise when the event type or the routine is unknown.
    virtual script::BoundEventHandler CreateEventHandler(std::string_view routine, std::string_view unit,
                                                         TObject* sender, std::string_view eventType) = 0;
};

// The interpreter's program as an event source.
class TKXProgramEventSource final : public TKXScriptEventSource {
  public:
    explicit TKXProgramEventSource(script::Program& program) : FProgram(program) {}
    bool HasRoutine(std::string_view unit, std::string_view name) const override;
    script::BoundEventHandler CreateEventHandler(std::string_view routine, std::string_view unit,
                                                 TObject* sender, std::string_view eventType) override;

  private:
    script::Program& FProgram;
};

class TKXPersistent : public TPersistent {
    KX_CLASS(TKXPersistent)
  public:
    TKXPersistent();
    ~TKXPersistent() override;
    TKXPersistent(const TKXPersistent&) = delete;
    TKXPersistent& operator=(const TKXPersistent&) = delete;

    const AnsiString& Name() const { return FName; }
    virtual void SetName(const AnsiString& name);

    // A script property of `object` (the caller passes this object and the name in upper
    // case). The base reads a published property, following a dotted name along published
    // object properties; descendants answer their own names first. False when not handled.
    virtual bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                              Variant& value);
    // The base handles nothing.
    virtual bool SetPropValue(TObject* object, const AnsiString& name, const Variant& value);

    // Event property name -> script procedure name; created empty on first use.
    TKXVariables& GetScriptEvents();
    bool HasScriptEvents() const { return FScriptEvents != nullptr; }
    // A word count, then per entry the event name and the procedure name as strings.
    void ReadScriptEvents(TStream& stream);
    void WriteScriptEvents(TStream& stream) const;
    // Assigns a handler to every event whose procedure exists in the script unit "Report" and
    // adds the handlers to `handlers`. Entries that cannot be bound stay unbound; never raises.
    void BindScriptEvents(TKXScriptHandlerList& handlers, TKXScriptEventSource& program);
    void BindScriptEvents(TKXScriptHandlerList& handlers, script::Program& program);

  private:
    std::unique_ptr<TKXVariables> FScriptEvents;
    AnsiString FName;

    void BindScriptEvent(TKXScriptHandlerList& handlers, TKXScriptEventSource& program,
                         const AnsiString& eventName, const AnsiString& procedure);
};

// The base of all report objects.
class TKXCustomView : public TKXPersistent {
    KX_CLASS(TKXCustomView)
  public:
    // Whether objects of the class may sit in a grid-report cell.
    virtual bool CanPlaceOnGrid() const { return true; }
    // The size in screen pixels of a newly inserted object.
    virtual void GetDefaultSize(int& width, int& height) const;
};

// The base of the report component and of the data sources.
class TKXComponent : public TComponent {
    KX_CLASS(TKXComponent)
  public:
    explicit TKXComponent(TComponent* AOwner = nullptr);
    ~TKXComponent() override;
    // Script properties by upper-case name; the base handles none.
    virtual bool GetPropValue(const AnsiString& name, const script::ScriptArgs& args, Variant& value);
    virtual bool SetPropValue(const AnsiString& name, const Variant& value);
};

class TKXCustomReport : public TKXComponent {
    KX_CLASS(TKXCustomReport)
  public:
    using TKXComponent::TKXComponent;
    bool Terminated = false;   // a stop was requested
    bool ConvertNulls = false; // data sources hand out empty values instead of Null
};

// Report objects, pages, the report and data sources are known while they exist. A script may
// keep a reference to one after the report freed it, and must then get an error instead of
// touching freed memory: an address seen freed and not reused since answers kxosFreed, one never
// seen (fonts, string lists, ...) kxosUnknown.
enum TKXObjectState { kxosUnknown, kxosLive, kxosFreed };
TKXObjectState KXObjectState(const TObject* object);
