/*
 * Stands in for the native side of the interpreter. RegisterFakeUnit enters two classes and a
 * function in the registry, mostly as lambdas that reach the object through View, while
 * FakeReflection answers for Caption, Style and OnClick, which are not registered there.
 * FakeObjectHost joins both to a test host and adds one name that resolves to its own View. Its
 * value handler captures this, so a host must stay where it was built.
 */
#include "fake_objects.h"

#include <cmath>

KX_DEFINE_CLASS(TFakeView, TObject)
KX_DEFINE_CLASS(TFakeMemo, TFakeView)

using namespace script;

namespace {

// The cast is unchecked, so use it just in accessors registered for TFakeView, where the object is
// a view or a descendant.
TFakeView& View(const ScriptArgs& args) {
    return *static_cast<TFakeView*>(args.Object());
}

} // namespace

bool FakeReflection::GetProperty(TObject* object, std::string_view name, Variant& value) {
    auto* view = dynamic_cast<TFakeView*>(object);
    if (view && SameText(name, "Caption"))
        value = Variant(view->Caption);
    else if (view && SameText(name, "Style"))
        value = Variant::FromSet(view->Style);
    else
        return false;
    return true;
}

bool FakeReflection::SetProperty(TObject* object, std::string_view name, const Variant& value) {
    auto* view = dynamic_cast<TFakeView*>(object);
    if (view && SameText(name, "Caption"))
        view->Caption = VarToStr(value);
    else if (view && SameText(name, "Style"))
        view->Style = SetMaskOf(value);
    else
        return false;
    return true;
}

AnsiString FakeReflection::EventTypeOf(TObject* object, std::string_view name) {
    return dynamic_cast<TFakeView*>(object) && SameText(name, "OnClick") ? "TNotifyEvent" : "";
}

// An empty callable clears the event. One that holds a type other than TNotifyEvent makes any_cast
// throw.
bool FakeReflection::SetEvent(TObject* object, std::string_view name, const std::any& callable) {
    auto* view = dynamic_cast<TFakeView*>(object);
    if (!view || !SameText(name, "OnClick")) return false;
    view->OnClick = callable.has_value() ? std::any_cast<TNotifyEvent>(callable) : TNotifyEvent();
    return true;
}

void RegisterFakeUnit(Adapter& adapter) {
    const TClassInfo& view = TFakeView::StaticClassInfo();
    adapter.AddClass("Fake", view);
    adapter.AddClass("Fake", TFakeMemo::StaticClassInfo(), "TKXFakeMemo");
    adapter.AddGet(view, "Left", 0,
                   [](Variant& result, ScriptArgs& args) { result = Variant(View(args).Left); });
    adapter.AddSet(view, "Left", 0,
                   [](const Variant& value, ScriptArgs& args) { View(args).Left = value.AsInteger(); });
    adapter.AddIGet(view, "Items", 1, [](Variant& result, ScriptArgs& args) {
        // A negative index turns into a huge size_t, so at() throws std::out_of_range for it as
        // well as for an index past the end.
        result = Variant(View(args).Items.at(size_t(args.Values[0].AsInteger())));
    });
    adapter.AddISet(view, "Items", 1, [](const Variant& value, ScriptArgs& args) {
        View(args).Items.at(size_t(args.Values[0].AsInteger())) = VarToStr(value);
    });
    adapter.AddIDGet(view, 2, [](Variant& result, ScriptArgs& args) {
        result = Variant(args.Values[0].AsString() + "/" + args.Values[1].AsString());
    });
    adapter.AddIDSet(view, 2, [](const Variant&, ScriptArgs&) {});
    adapter.AddClassGet(TFakeMemo::StaticClassInfo(), "Create", 0,
                        [](Variant& result, ScriptArgs&) { result = Variant::FromObject(new TFakeMemo); });
    adapter.AddGet(view, "GetRect", 0, [](Variant& result, ScriptArgs& args) {
        const int left = View(args).Left;
        result = MakeRecordValue("TRect", {Variant(left), Variant(2), Variant(left + 30), Variant(4)});
    });
    adapter.AddGet(view, "AngleToPos", 5,
                   [](Variant&, ScriptArgs& args) {
                       const double angle = args.Values[0].AsDouble();
                       // The answers go into the two ByRef slots, 3 and 4, instead of the result
                       // Variant. Angle 0 with radii 10 and 5 gives 10 and 0.
                       args.Values[3] =
                           Variant(int(std::lround(args.Values[1].AsDouble() * std::cos(angle))));
                       args.Values[4] =
                           Variant(int(std::lround(args.Values[2].AsDouble() * std::sin(angle))));
                   },
                   {ArgKind::Value, ArgKind::Value, ArgKind::Value, ArgKind::ByRef, ArgKind::ByRef});
    adapter.AddFun("Fake", "ShellExecute", 6, [](Variant&, ScriptArgs&) {});
}

FakeObjectHost::FakeObjectHost(const AnsiString& viewName) {
    RegisterFakeUnit(Registry);
    Registry.SetReflection(&Reflection);
    auto emit = Program.OnGetValue;
    Program.OnGetValue = [this, emit, viewName](script::Program& p, std::string_view name, Variant& value,
                                                ScriptArgs& args, bool& done) {
        // The handler that was there before runs first, so names it answers keep priority. The
        // view's name is tried just when done is still false and no object qualifies the name.
        emit(p, name, value, args, done);
        if (!done && !args.Obj.IsObject() && SameText(name, viewName)) {
            value = Variant::FromObject(&View);
            done = true;
        }
    };
}
