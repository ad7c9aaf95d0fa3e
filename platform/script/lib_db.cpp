// The DB unit: datasets and their fields, and the options of Locate.
#include "platform/db/dataset.h"
#include "platform/script/library_units.h"

namespace script {

namespace {

// Exposes datasets and their fields to scripts as the DB unit. Scripts reach a TField through
// FieldByName or Fields on a dataset, then read or write it under one of several typed names, each
// of which converts between Variant and the field's native type. Action, Get and Accessor cut the
// repetition for plain commands, read-only values and read-write pairs. The lambdas hold no
// dataset state of their own; each call takes its target from args.Object() by an unchecked cast.
TDataSet& DataSet(const ScriptArgs& args) {
    return *static_cast<TDataSet*>(args.Object());
}
TField& Field(const ScriptArgs& args) {
    return *static_cast<TField*>(args.Object());
}

// A dataset method without arguments or result.
void Action(Adapter& a, std::string_view name, void (TDataSet::*method)()) {
    // The member pointer is captured by value and called on the dataset of the current call, so
    // one lambda shape serves Open, Close and the cursor moves. A virtual method still dispatches
    // to the dataset's actual class.
    a.AddGet(TDataSet::StaticClassInfo(), name, 0,
             [method](Variant&, ScriptArgs& args) { (DataSet(args).*method)(); });
}

void Get(Adapter& a, const TClassInfo& aClass, std::string_view name, ScriptFunction fn) {
    a.AddGet(aClass, name, 0, std::move(fn));
}

void RegisterDataSet(Adapter& a) {
    const TClassInfo& dataSet = TDataSet::StaticClassInfo();
    a.AddClass("DB", dataSet);
    Action(a, "Open", &TDataSet::Open);
    Action(a, "Close", &TDataSet::Close);
    Action(a, "First", &TDataSet::First);
    Action(a, "Next", &TDataSet::Next);
    Action(a, "Prior", &TDataSet::Prior);
    Action(a, "Last", &TDataSet::Last);
    Get(a, dataSet, "Eof", [](Variant& result, ScriptArgs& args) { result = Variant(DataSet(args).Eof()); });
    Get(a, dataSet, "Bof", [](Variant& result, ScriptArgs& args) { result = Variant(DataSet(args).Bof()); });
    Get(a, dataSet, "Active",
        [](Variant& result, ScriptArgs& args) { result = Variant(DataSet(args).Active()); });
    // Active is the only dataset property registered with a setter; assigning it goes through
    // SetActive with the value read as a Boolean.
    a.AddSet(dataSet, "Active", 0,
             [](const Variant& value, ScriptArgs& args) { DataSet(args).SetActive(value.AsBoolean()); });
    Get(a, dataSet, "RecordCount",
        [](Variant& result, ScriptArgs& args) { result = Variant(DataSet(args).RecordCount()); });
    Get(a, dataSet, "FieldCount",
        [](Variant& result, ScriptArgs& args) { result = Variant(DataSet(args).FieldCount()); });
    // Looks a field up by name, whereas Fields below takes a position. Both hand the native
    // pointer to the script as an object Variant.
    a.AddGet(dataSet, "FieldByName", 1, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(DataSet(args).FieldByName(args.Text(0)));
    });
    a.AddIGet(dataSet, "Fields", 1, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(DataSet(args).Fields(args.Arg(0).AsInteger()));
    });
    a.AddGet(dataSet, "Locate", 3,
             [](Variant& result, ScriptArgs& args) {
                 // The key values are passed on as an unconverted Variant, so Locate itself sees
                 // the type the script supplied. The options are reduced to a bit mask by
                 // SetMaskOf, which is why the third argument is declared as a Set below.
                 result = Variant(DataSet(args).Locate(args.Text(0), args.Arg(1), SetMaskOf(args.Arg(2))));
             },
             {ArgKind::Value, ArgKind::Value, ArgKind::Set});
}

// A field value as scripts read and write it, under one of its As... names.
void Accessor(Adapter& a, std::string_view name, std::function<Variant(const TField&)> read,
              std::function<void(TField&, const Variant&)> write) {
    // Getter and setter are registered under the same name, so a script can use the name on either
    // side of an assignment. Both functions are moved into the lambdas, which outlive this call.
    const TClassInfo& field = TField::StaticClassInfo();
    a.AddGet(field, name, 0,
             [read = std::move(read)](Variant& result, ScriptArgs& args) { result = read(Field(args)); });
    a.AddSet(field, name, 0, [write = std::move(write)](const Variant& value, ScriptArgs& args) {
        write(Field(args), value);
    });
}

void RegisterField(Adapter& a) {
    const TClassInfo& field = TField::StaticClassInfo();
    a.AddClass("DB", field);
    Accessor(
        a, "AsString", [](const TField& f) { return Variant(f.AsString()); },
        [](TField& f, const Variant& v) { f.SetAsString(VarToStr(v)); });
    Accessor(
        a, "AsInteger", [](const TField& f) { return Variant(f.AsInteger()); },
        [](TField& f, const Variant& v) { f.SetAsInteger(v.AsInteger()); });
    Accessor(
        a, "AsFloat", [](const TField& f) { return Variant(f.AsFloat()); },
        [](TField& f, const Variant& v) { f.SetAsFloat(v.AsDouble()); });
    Accessor(
        a, "AsDateTime", [](const TField& f) { return Variant::FromDate(f.AsDateTime()); },
        [](TField& f, const Variant& v) { f.SetAsDateTime(v.AsDate()); });
    Accessor(
        a, "AsBoolean", [](const TField& f) { return Variant(f.AsBoolean()); },
        [](TField& f, const Variant& v) { f.SetAsBoolean(v.AsBoolean()); });
    // No conversion on either side: the script gets the field's own Variant, and whatever it
    // assigns reaches SetValue unchanged.
    Accessor(
        a, "Value", [](const TField& f) { return f.Value(); },
        [](TField& f, const Variant& v) { f.SetValue(v); });
    // The remaining members are registered through Get, so they have no setter.
    Get(a, field, "IsNull",
        [](Variant& result, ScriptArgs& args) { result = Variant(Field(args).IsNull()); });
    Get(a, field, "FieldName",
        [](Variant& result, ScriptArgs& args) { result = Variant(Field(args).FieldName()); });
    Get(a, field, "DisplayText",
        [](Variant& result, ScriptArgs& args) { result = Variant(Field(args).DisplayText()); });
}

} // namespace

void RegisterDBUnit(Adapter& adapter) {
    // The enumerators are published as plain integers, for scripts to combine in the options set
    // that Locate turns into a mask.
    adapter.AddConst("DB", "loCaseInsensitive", Variant(int(loCaseInsensitive)));
    adapter.AddConst("DB", "loPartialKey", Variant(int(loPartialKey)));
    RegisterDataSet(adapter);
    RegisterField(adapter);
}

} // namespace script
