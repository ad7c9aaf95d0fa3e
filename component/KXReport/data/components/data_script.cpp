// The script unit "KXD_DBWrap": the dataset objects' methods over their live dataset, and the
// parameter kinds.
#include "data/components/data_components.h"

#include "core/base/application.h"
#include "core/datasource/component_lookup.h"
#include "platform/db/dataset.h"
#include "platform/rtl/exceptions.h"
#include "platform/script/adapter.h"
#include "platform/rtl/rtl_texts.h"
#include "core/base/resource_manager.h"

namespace {

using script::ArgKind;
using script::ScriptArgs;

// The guard behind the dataset methods: the cast also yields null for a null object, so a missing
// object and one of another class both end in EInvalidCast.
TKXDDataSet& Object(const ScriptArgs& args) {
    auto* object = dynamic_cast<TKXDDataSet*>(args.Object());
    if (!object) throw EInvalidCast(KXRtlText(rtltext::InvalidCast));
    return *object;
}

// Handlers that use this get a reference and need no null check of their own; an object with no
// live dataset attached raises EDatabaseError carrying the object's name.
TDataSet& LiveDataSet(const ScriptArgs& args) {
    TDataSet* dataSet = Object(args).DataSet();
    if (!dataSet) throw EDatabaseError(Format(KXLoadText(48322), {Object(args).Name()}));
    return *dataSet;
}

// The script argument is a position here, not a name: FieldByString(2) reads the field at index 2
// as text. A null field becomes a list index error showing the number asked for.
TField& FieldAt(const ScriptArgs& args) {
    TField* field = LiveDataSet(args).Fields(args.Arg(0).AsInteger());
    if (!field) throw EDatabaseError(KXRtlText(rtltext::ListIndex, {args.Arg(0).AsInteger()}));
    return *field;
}

// For a query whose master has a data source, the master opens first.
void OpenWithMaster(TKXDDataSet& object) {
    if (auto* query = dynamic_cast<TKXDQuery*>(&object)) {
        // The master is opened only if its name resolves to a dataset and some data source stands
        // over that dataset. Otherwise the query opens alone, without an error.
        auto* master = dynamic_cast<TDataSet*>(KXFindComponent(KXDialogForm, query->GetDataSource()));
        if (master && KXDFindDataSource(KXDialogForm, master)) master->Open();
    }
    // An object without a live dataset is passed over silently here, whereas the methods going
    // through LiveDataSet raise an error.
    if (object.DataSet()) object.DataSet()->Open();
}

void Method(std::string_view name, script::ArgCount count, script::ScriptFunction fn,
            std::vector<ArgKind> kinds = {}) {
    script::GlobalAdapter().AddGet(TKXDDataSet::StaticClassInfo(), name, count, std::move(fn),
                                   std::move(kinds));
}

// Only the member pointer is captured. The dataset is looked up again at each call, so one
// registration serves whichever object the script calls it on.
void Action(std::string_view name, void (TDataSet::*action)()) {
    Method(name, 0, [action](Variant&, ScriptArgs& args) { (LiveDataSet(args).*action)(); });
}

void RegisterDataSetMethods() {
    // The result is the field object itself, not its value. Fields shares this handler and so
    // takes its argument as a field name, too.
    auto fieldObject = [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(LiveDataSet(args).FieldByName(args.Text(0)));
    };
    Method("FieldByName", 1, fieldObject);
    Method("Fields", 1, fieldObject);
    // Takes a name and returns the field's value, while the four methods after it find their field
    // by position.
    Method("FieldByVariant", 1, [](Variant& result, ScriptArgs& args) {
        result = LiveDataSet(args).FieldByName(args.Text(0))->Value();
    });
    Method("FieldByString", 1,
           [](Variant& result, ScriptArgs& args) { result = Variant(FieldAt(args).AsString()); });
    // The value keeps the field's own type, without the conversion done by the string, boolean and
    // date variants.
    Method("FieldByNumber", 1, [](Variant& result, ScriptArgs& args) { result = FieldAt(args).Value(); });
    Method("FieldByBoolean", 1,
           [](Variant& result, ScriptArgs& args) { result = Variant(FieldAt(args).AsBoolean()); });
    Method("FieldByDateTime", 1,
           [](Variant& result, ScriptArgs& args) { result = Variant::FromDate(FieldAt(args).AsDateTime()); });
    Method("Open", 0, [](Variant&, ScriptArgs& args) { OpenWithMaster(Object(args)); });
    Action("Close", &TDataSet::Close);
    Action("Next", &TDataSet::Next);
    Action("Prior", &TDataSet::Prior);
    Action("First", &TDataSet::First);
    Action("Last", &TDataSet::Last);
    Method("MoveBy", 1,
           [](Variant&, ScriptArgs& args) { LiveDataSet(args).MoveBy(args.Arg(0).AsInteger()); });
    // The argument kinds match the arguments by position: key fields, key values, then the
    // options, which are declared as a set so that SetMaskOf can turn them into the mask Locate
    // takes.
    Method("Locate", 3,
           [](Variant& result, ScriptArgs& args) {
               result = Variant(
                   LiveDataSet(args).Locate(args.Text(0), args.Arg(1), script::SetMaskOf(args.Arg(2))));
           },
           {ArgKind::Value, ArgKind::Value, ArgKind::Set});
    Method("Bof", 0, [](Variant& result, ScriptArgs& args) { result = Variant(LiveDataSet(args).Bof()); });
    Method("Eof", 0, [](Variant& result, ScriptArgs& args) { result = Variant(LiveDataSet(args).Eof()); });
}

TKXDQuery& Query(const ScriptArgs& args) {
    auto* query = dynamic_cast<TKXDQuery*>(args.Object());
    if (!query) throw EInvalidCast(KXRtlText(rtltext::InvalidCast));
    return *query;
}

void RegisterQueryMethods() {
    script::Adapter& adapter = script::GlobalAdapter();
    const TClassInfo& query = TKXDQuery::StaticClassInfo();
    adapter.AddGet(query, "SetParamValue", 2, [](Variant&, ScriptArgs& args) {
        Query(args).SetParamValue(args.Arg(0).AsInteger(), args.Arg(1));
    });
    adapter.AddGet(query, "SetParamValueByName", 2, [](Variant&, ScriptArgs& args) {
        TKXDQuery& target = Query(args);
        // The lookup ignores case and takes the first match. An unknown name gives -1, and the
        // call then does nothing instead of failing.
        const int index = target.IndexOfParam(args.Text(0));
        if (index >= 0) target.SetParamValue(index, args.Arg(1));
    });
}

} // namespace

void KXRegisterDataComponentScript() {
    script::Adapter& adapter = script::GlobalAdapter();
    // Scripts see the class as "TKXDDataset", with a small "s", unlike the C++ name.
    adapter.AddClass("KXD_DBWrap", TKXDDataSet::StaticClassInfo(), "TKXDDataset");
    adapter.AddClass("KXD_DBWrap", TKXDQuery::StaticClassInfo(), "TKXDQuery");
    adapter.AddConst("KXD_DBWrap", "kxpkValue", Variant(int(kxpkValue)));
    adapter.AddConst("KXD_DBWrap", "kxpkAssignFromMaster", Variant(int(kxpkAssignFromMaster)));
    RegisterDataSetMethods();
    RegisterQueryMethods();
}
