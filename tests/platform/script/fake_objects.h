#pragma once
// Native stand-ins for report objects in interpreter tests: a small class tree, a registry
// entry for it, and an object model that publishes a few properties and events.
#include "platform/script/adapter.h"
#include "platform/script/reflection.h"
#include "script_test_host.h"

#include <map>
#include <set>

class TFakeView : public TObject {
    KX_CLASS(TFakeView)
  public:
    int Left = 0;
    AnsiString Caption;
    std::vector<AnsiString> Items{"zero", "one", "two"};
    uint32_t Style = 0; // a set property, published through the fake object model
    std::function<void(TObject*)> OnClick;
};

class TFakeMemo : public TFakeView {
    KX_CLASS(TFakeMemo)
};

// Publishes "Caption", "Style" (a set) and the event "OnClick" of TFakeView; objects in Freed
// count as freed.
class FakeReflection : public script::ScriptReflection {
  public:
    std::set<const TObject*> Freed;

    bool GetProperty(TObject* object, std::string_view name, Variant& value) override;
    bool SetProperty(TObject* object, std::string_view name, const Variant& value) override;
    AnsiString EventTypeOf(TObject* object, std::string_view name) override;
    bool SetEvent(TObject* object, std::string_view name, const std::any& callable) override;
    bool IsAlive(const TObject* object) override { return !Freed.count(object); }
};

// TFakeView as "TFakeView" and TFakeMemo as "TKXFakeMemo" in unit "Fake", with Left (read and
// write), Items[i] (indexed), a default indexed property whose writes do nothing, Create,
// GetRect (a TRect) and AngleToPos(angle, xr, yr, var x, var y).
void RegisterFakeUnit(script::Adapter& adapter);

// A test host with the fake unit and object model whose value handler answers `viewName`
// with View.
struct FakeObjectHost : ScriptTestHost {
    FakeReflection Reflection;
    TFakeView View;

    explicit FakeObjectHost(const AnsiString& viewName);
};
