#pragma once
// What the interpreter asks of the engine's object model when the adapter registry has no
// member of a name: published properties, event properties and whether an object is still
// alive. The engine implements it once and hands it to the registry (Adapter::SetReflection);
// without one, objects publish nothing and are taken as alive.
#include "platform/rtl/object.h"
#include "platform/rtl/variant.h"

#include <any>

namespace script {

class ScriptReflection {
  public:
    virtual ~ScriptReflection() = default;

    // False when the object publishes no property of that name. Object-valued properties come
    // back as object Variants.
    virtual bool GetProperty(TObject* object, std::string_view name, Variant& value) = 0;
    virtual bool SetProperty(TObject* object, std::string_view name, const Variant& value) = 0;
    // The event type name of an event property ("TNotifyEvent"); empty when `name` is not one.
    virtual AnsiString EventTypeOf(TObject* object, std::string_view name) = 0;
    // Assigns a callable made by the event type's factory; an empty `callable` clears the event.
    virtual bool SetEvent(TObject* object, std::string_view name, const std::any& callable) = 0;
    // False once the object a script still refers to has been freed.
    virtual bool IsAlive(const TObject* object) = 0;
    // True for an object the script made that nothing else has taken over: it goes with the
    // script's own objects when the script is compiled again or the program goes.
    virtual bool BelongsToScript(const TObject*) { return false; }
};

} // namespace script
