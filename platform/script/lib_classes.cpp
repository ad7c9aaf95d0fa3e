// The Classes unit: string lists, object lists, components, the notification event and the shift-state and
// mouse-button constants that event handlers receive.
#include "platform/rtl/component.h"
#include "platform/rtl/object_list.h"
#include "platform/rtl/string_list.h"
#include "platform/script/library_units.h"
#include "platform/script/program.h"

namespace script {

namespace {

// Fills the Classes unit of an Adapter with script-callable wrappers around native string lists,
// object lists and components. Each registration joins a class's type information, a member name
// and an argument count to a lambda that recovers the native object from args.Object() and
// converts between Variants and native types. The recovery is an unchecked static_cast, so a body
// must be registered only for the class it casts to or a descendant. RegisterClassesUnit runs the
// helpers and then adds the notification event, whose factory turns a script handler into a native
// callback.
TStrings& Strings(const ScriptArgs& args) {
    return *static_cast<TStrings*>(args.Object());
}
TComponent& Component(const ScriptArgs& args) {
    return *static_cast<TComponent*>(args.Object());
}

// A member of TStrings computed from the list alone.
void Get(Adapter& a, std::string_view name, ArgCount count,
         std::function<Variant(TStrings&, const ScriptArgs&)> body) {
    // The body sees the arguments as const, so it can return a value but not write an argument
    // back. Its return value replaces the result, which is why bodies with nothing to answer
    // return an empty Variant.
    a.AddGet(
        TStrings::StaticClassInfo(), name, count,
        [body = std::move(body)](Variant& result, ScriptArgs& args) { result = body(Strings(args), args); });
}

void Set(Adapter& a, std::string_view name, ArgCount count,
         std::function<void(TStrings&, const Variant&, const ScriptArgs&)> body) {
    // The assigned value arrives apart from the arguments, so args holds only what stands between
    // the parentheses or brackets.
    a.AddSet(TStrings::StaticClassInfo(), name, count,
             [body = std::move(body)](const Variant& value, ScriptArgs& args) {
                 body(Strings(args), value, args);
             });
}

void RegisterStrings(Adapter& a) {
    const TClassInfo& strings = TStrings::StaticClassInfo();
    a.AddClass("Classes", strings);
    // TStringList gets only its constructor here; the other members below are registered on
    // TStrings.
    a.AddClass("Classes", TStringList::StaticClassInfo());
    // A class-level member: it runs without an instance, so the lambda must not call
    // Strings(args). It keeps no pointer to the list it creates.
    a.AddClassGet(TStringList::StaticClassInfo(), "Create", 0,
                  [](Variant& result, ScriptArgs&) { result = Variant::FromObject(new TStringList); });
    Get(a, "Add", 1, [](TStrings& s, const ScriptArgs& args) { return Variant(s.Add(args.Text(0))); });
    Get(a, "Insert", 2, [](TStrings& s, const ScriptArgs& args) {
        s.Insert(args.Arg(0).AsInteger(), args.Text(1));
        return Variant();
    });
    Get(a, "Delete", 1, [](TStrings& s, const ScriptArgs& args) {
        s.Delete(args.Arg(0).AsInteger());
        return Variant();
    });
    Get(a, "Clear", 0, [](TStrings& s, const ScriptArgs&) {
        s.Clear();
        return Variant();
    });
    Get(a, "IndexOf", 1,
        [](TStrings& s, const ScriptArgs& args) { return Variant(s.IndexOf(args.Text(0))); });
    Get(a, "Count", 0, [](TStrings& s, const ScriptArgs&) { return Variant(s.Count()); });
    Get(a, "Text", 0, [](TStrings& s, const ScriptArgs&) { return Variant(s.Text()); });
    // VarToStr lets a script assign other Variant kinds than strings, which are converted to text
    // first.
    Set(a, "Text", 0, [](TStrings& s, const Variant& v, const ScriptArgs&) { s.SetText(VarToStr(v)); });
    Get(a, "CommaText", 0, [](TStrings& s, const ScriptArgs&) { return Variant(s.CommaText()); });
    Set(a, "CommaText", 0,
        [](TStrings& s, const Variant& v, const ScriptArgs&) { s.SetCommaText(VarToStr(v)); });
    // One lambda serves both the named property and the nameless indexed form, so list.Strings[2]
    // and list[2] read the same line. In the body the first Strings is the cast helper above and
    // the second is the member of TStrings.
    auto readLine = [](Variant& result, ScriptArgs& args) {
        result = Variant(Strings(args).Strings(args.Arg(0).AsInteger()));
    };
    auto writeLine = [](const Variant& value, ScriptArgs& args) {
        Strings(args).SetStrings(args.Arg(0).AsInteger(), VarToStr(value));
    };
    a.AddIGet(strings, "Strings", 1, readLine);
    a.AddISet(strings, "Strings", 1, writeLine);
    a.AddIDGet(strings, 1, readLine);
    a.AddIDSet(strings, 1, writeLine);
    // Indexed by text, not by position: the bracketed argument is the name to look up.
    a.AddIGet(strings, "Values", 1, [](Variant& result, ScriptArgs& args) {
        result = Variant(Strings(args).Values(args.Text(0)));
    });
    a.AddISet(strings, "Values", 1, [](const Variant& value, ScriptArgs& args) {
        Strings(args).SetValues(args.Text(0), VarToStr(value));
    });
}

TList& List(const ScriptArgs& args) {
    return *static_cast<TList*>(args.Object());
}

void RegisterList(Adapter& a) {
    const TClassInfo& list = TList::StaticClassInfo();
    a.AddClass("Classes", list);
    a.AddGet(list, "Count", 0,
             [](Variant& result, ScriptArgs& args) { result = Variant(List(args).Count()); });
    a.AddGet(list, "Add", 1, [](Variant& result, ScriptArgs& args) {
        result = Variant(List(args).Add(args.Arg(0).AsObject()));
    });
    // The result parameter is left unnamed and untouched, so a call yields whatever the adapter
    // put there beforehand.
    a.AddGet(list, "Delete", 1,
             [](Variant&, ScriptArgs& args) { List(args).Delete(args.Arg(0).AsInteger()); });
    a.AddGet(list, "Clear", 0, [](Variant&, ScriptArgs& args) { List(args).Clear(); });
    a.AddGet(list, "IndexOf", 1, [](Variant& result, ScriptArgs& args) {
        result = Variant(List(args).IndexOf(args.Arg(0).AsObject()));
    });
    auto readItem = [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(List(args).Items(args.Arg(0).AsInteger()));
    };
    // Argument 0 is the position, while the object to store comes in as the assigned value.
    auto writeItem = [](const Variant& value, ScriptArgs& args) {
        List(args).SetItems(args.Arg(0).AsInteger(), value.AsObject());
    };
    a.AddIGet(list, "Items", 1, readItem);
    a.AddISet(list, "Items", 1, writeItem);
    a.AddIDGet(list, 1, readItem);
    a.AddIDSet(list, 1, writeItem);
}

void RegisterComponent(Adapter& a) {
    const TClassInfo& component = TComponent::StaticClassInfo();
    // TPersistent is made known by name only; no members are registered for it here.
    a.AddClass("Classes", TPersistent::StaticClassInfo());
    a.AddClass("Classes", component);
    // Name, Owner and ComponentCount have no setter here, so of the component's plain properties
    // only Tag is registered for writing.
    a.AddGet(component, "Name", 0,
             [](Variant& result, ScriptArgs& args) { result = Variant(Component(args).Name()); });
    a.AddGet(component, "Owner", 0, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(Component(args).Owner());
    });
    a.AddGet(component, "Tag", 0,
             [](Variant& result, ScriptArgs& args) { result = Variant(Component(args).Tag()); });
    a.AddSet(component, "Tag", 0,
             [](const Variant& value, ScriptArgs& args) { Component(args).SetTag(value.AsInteger()); });
    a.AddGet(component, "ComponentCount", 0,
             [](Variant& result, ScriptArgs& args) { result = Variant(Component(args).ComponentCount()); });
    a.AddIGet(component, "Components", 1, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(Component(args).Components(args.Arg(0).AsInteger()));
    });
    a.AddGet(component, "FindComponent", 1, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(Component(args).FindComponent(args.Text(0)));
    });
}

void RegisterConstants(Adapter& a) {
    // Two separate numberings share the table, so ssShift and mbLeft are both 0. The values are
    // ordinals, not masks: ssDouble is 6, not 64.
    const std::pair<const char*, int> constants[] = {
        {"ssShift", 0},  {"ssAlt", 1},    {"ssCtrl", 2}, {"ssLeft", 3},  {"ssRight", 4},
        {"ssMiddle", 5}, {"ssDouble", 6}, {"mbLeft", 0}, {"mbRight", 1}, {"mbMiddle", 2},
    };
    for (const auto& [name, value] : constants)
        a.AddConst("Classes", name, Variant(value));
}

} // namespace

// The std::any holds exactly a TNotifyEvent, so code that unpacks it must ask for that type. The
// weak pointer means that a native object holding the event does not keep the script handler
// alive.
std::any MakeNotifyEvent(std::weak_ptr<EventHandler> handler) {
    return TNotifyEvent([handler = std::move(handler)](TObject* sender) {
        // Holding the shared pointer until the call ends keeps the handler from being destroyed
        // while it runs. Once the handler is gone, lock gives null and the event does nothing.
        if (const std::shared_ptr<EventHandler> live = handler.lock()) {
            std::vector<Variant> args{Variant::FromObject(sender)};
            live->Invoke(args);
        }
    });
}

void RegisterClassesUnit(Adapter& adapter) {
    RegisterStrings(adapter);
    RegisterList(adapter);
    RegisterComponent(adapter);
    RegisterConstants(adapter);
    // The single Sender entry must agree with the one Variant that MakeNotifyEvent puts in its
    // argument vector; change both together.
    adapter.AddEventType("Classes", "TNotifyEvent", MakeNotifyEvent,
                         {{"Sender", false, false, false, "TObject"}});
}

} // namespace script
