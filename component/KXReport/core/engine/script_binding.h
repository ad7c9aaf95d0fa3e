#pragma once
// The report classes as report scripts see them: the constants, classes, script members, event
// types and the one extra function registered with the interpreter's adapter, the object model
// the interpreter falls back on for published properties and events, and the script's view of
// report objects by name that the report's value and assignment handlers answer with.
#include "platform/script/adapter.h"
#include "platform/script/reflection.h"

class TKXReport;

// Registers units "KX_Class", "KX_Common" and "KX_DataSet" with `adapter`, in their order, and
// makes the engine's object model the adapter's reflection. Registering again replaces the
// entries.
void KXRegisterScriptBinding(script::Adapter& adapter);

// Published properties and events through the type information; report objects, pages, the
// report and data sources count as freed once destroyed.
class TKXScriptReflection final : public script::ScriptReflection {
  public:
    bool GetProperty(TObject* object, std::string_view name, Variant& value) override;
    bool SetProperty(TObject* object, std::string_view name, const Variant& value) override;
    AnsiString EventTypeOf(TObject* object, std::string_view name) override;
    bool SetEvent(TObject* object, std::string_view name, const std::any& callable) override;
    bool IsAlive(const TObject* object) override;
    // A report object the script made and never put on a page.
    bool BelongsToScript(const TObject* object) override;
};

// --- the script's view of report objects ----------------------------------------------------
// The report's script value and assignment handlers (the build driver's) call these for what
// concerns objects; dictionary values, system names, script functions and report methods stay
// theirs.

// A name without an object: a report object of any design page, then a design page of that
// name, then "Self", "KXCurReport" or "CurReport" (the report), as an object value.
bool KXScriptObjectByName(TKXReport& report, std::string_view name, Variant& value);

// Member access (the object in args.Obj): a report object or a page answers through its script
// properties, the report and data sources through theirs, another component with its owned
// component of that name. The name may come in any case. The report's own methods are asked by
// the caller before this. False when not answered.
bool KXScriptGetMember(std::string_view name, script::ScriptArgs& args, Variant& value);
// Assignment to a member of the report, a report object or a page; false when not answered.
bool KXScriptSetMember(std::string_view name, const Variant& value, script::ScriptArgs& args);
