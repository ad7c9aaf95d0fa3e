/*
 * Gives report tables and queries their common behaviour, whatever database component sits
 * underneath. An object works with three parts made on the hidden dialog form: the live dataset, a
 * data source and an adapter over it. Loading has two phases: LoadFromStream puts most settings
 * into a deferred list, and AfterLoad applies them in a fixed order, with activation last, and
 * then empties the list. A hook that AttachDataSet installs fills query parameters just before an
 * open. The free functions translate between live components and the names by which reports refer
 * to them.
 */
#include "data/components/data_components.h"

#include "core/base/application.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/variables.h"
#include "core/datasource/component_lookup.h"
#include "core/datasource/dataset.h"
#include "core/export/report_designer.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "platform/db/dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/typinfo.h"

#include <QMenu>

#include <array>

namespace {

// Table data of version 1 ends with the index field names; version 0 has none, and the reader then
// takes an empty text.
constexpr uint16_t TableSectionVersion = 1;
constexpr uint16_t QuerySectionVersion = 0;

// The stored parameter types, by index.
constexpr std::array<TFieldType, 11> ParamTypes = {ftBCD,      ftBoolean, ftCurrency, ftDate,
                                                   ftDateTime, ftInteger, ftFloat,    ftSmallint,
                                                   ftString,   ftTime,    ftWord};

// Gives each stored parameter deferred entries of its own: ParamType with index 2 becomes
// ParamType2.
AnsiString ParamKey(const char* what, int index) {
    return AnsiString(what) + IntToStr(index);
}

const TPropTable& DataSetProperties() {
    using V = TKXDDataSet;
    static const TPropTable table = [] {
        PropertyTableBuilder<V> b;
        b.Property("Active", TypeInfo::Boolean(), &V::GetActive, &V::SetActive);
        b.Property("DatabaseName", TypeInfo::String(), &V::GetDatabaseName, &V::SetDatabaseName);
        return b.Build();
    }();
    return table;
}

const TPropTable& TableProperties() {
    using V = TKXDTable;
    static const TPropTable table = [] {
        PropertyTableBuilder<V> b;
        b.Property("TableName", TypeInfo::String(), &V::GetTableName, &V::SetTableName);
        b.Property("Filter", TypeInfo::String(), &V::GetFilter, &V::SetFilter);
        b.Property("IndexName", TypeInfo::String(), &V::GetIndexName, &V::SetIndexName);
        b.Property("IndexFieldNames", TypeInfo::String(), &V::GetIndexFieldNames, &V::SetIndexFieldNames);
        b.Property("MasterFields", TypeInfo::String(), &V::GetMasterFields, &V::SetMasterFields);
        b.Property("MasterSource", TypeInfo::String(), &V::GetMasterSource, &V::SetMasterSource);
        return b.Build();
    }();
    return table;
}

const TPropTable& QueryProperties() {
    using V = TKXDQuery;
    static const TPropTable table = [] {
        PropertyTableBuilder<V> b;
        b.Property(
            "UseSqlBuilder", TypeInfo::Boolean(), [](const V& v) { return v.UseSqlBuilder; },
            [](V& v, bool x) { v.UseSqlBuilder = x; });
        b.Property("Filter", TypeInfo::String(), &V::GetFilter, &V::SetFilter);
        b.Property("DataSource", TypeInfo::String(), &V::GetDataSource, &V::SetDataSource);
        b.Property("SQL", TypeInfo::String(), &V::GetSQL, &V::SetSQL);
        b.Property(
            "Parameters", TypeInfo::String(), [](const V& v) { return v.Parameters; },
            [](V& v, const AnsiString& x) { v.Parameters = x; });
        return b.Build();
    }();
    return table;
}

// A live part of a data component is freed by the component only while the hidden form it was
// made on still exists; once that form is gone, it took its components with it.
template <class T> void FreeLivePart(T*& part, const TComponent* hiddenForm) {
    // A part made while there was no form has no owner to free it, so it is deleted here too.
    if (part && (!hiddenForm || hiddenForm == KXDialogForm)) delete part;
    part = nullptr;
}

} // namespace

KX_DEFINE_CLASS(TKXDDataSet, TKXDialogComponent, DataSetProperties)
KX_DEFINE_CLASS(TKXDTable, TKXDDataSet, TableProperties)
KX_DEFINE_CLASS(TKXDQuery, TKXDDataSet, QueryProperties)

// --- helpers ---------------------------------------------------------------------------------

AnsiString KXDDataSetPath(const TComponent* owner, const TDataSource* dataSource) {
    // A dataset on another owner gets that owner's name in front, as in Module1.Orders; on the
    // given owner, or without one, it is just Orders. A missing source or dataset gives an empty
    // text.
    const TDataSet* dataSet = dataSource ? dataSource->DataSet() : nullptr;
    if (!dataSet) return {};
    const TComponent* dataSetOwner = dataSet->Owner();
    if (dataSetOwner && dataSetOwner != owner) return dataSetOwner->Name() + "." + dataSet->Name();
    return dataSet->Name();
}

TDataSource* KXDFindDataSource(const TComponent* owner, const TDataSet* dataSet) {
    // Without this test, null would match the first data source that has no dataset.
    if (!dataSet) return nullptr;
    TStringList names;
    KXGetComponentNames(owner, TDataSource::StaticClassInfo(), names, nullptr);
    for (int i = 0; i < names.Count(); ++i) {
        auto* source = dynamic_cast<TDataSource*>(KXFindComponent(owner, names.Strings(i)));
        // When several sources show the same dataset, the first in the list of names wins.
        if (source && source->DataSet() == dataSet) return source;
    }
    return nullptr;
}

const TFieldDef* KXDFindFieldDef(TDataSet& dataSet, const AnsiString& name) {
    // The pointer leads into the dataset's own definitions: it is not the caller's to delete and
    // should not be kept across an update of them.
    const int index = dataSet.FieldDefs().IndexOf(name);
    return index < 0 ? nullptr : &dataSet.FieldDefs().Items(index);
}

// Writes names as KXDDataSetPath does, measured against the dialog form. Null gives an empty text,
// so an object without a connection is stored with an empty database name.
AnsiString KXDComponentPath(const TComponent* component) {
    if (!component) return {};
    const TComponent* owner = component->Owner();
    return owner && owner != KXDialogForm ? owner->Name() + "." + component->Name() : component->Name();
}

// The name is that of a dataset, not of a data source. Null comes back both when no dataset has
// the name and when no data source shows it.
TDataSource* KXDMasterDataSource(const AnsiString& name) {
    auto* master = dynamic_cast<TDataSet*>(KXFindComponent(KXDialogForm, name));
    return master ? KXDFindDataSource(KXDialogForm, master) : nullptr;
}

void KXDSetFilterText(TDataSet& dataSet, const AnsiString& text) {
    // The dataset is left closed, so a caller that had it open must open it again. An empty text
    // also turns filtering off.
    dataSet.Close();
    dataSet.SetFilter(text);
    dataSet.SetFiltered(!text.empty());
}

// An index beyond the table has no type of its own: the parameter takes its type from its value.
TFieldType KXDParamTypeOfIndex(uint8_t index) {
    return index < ParamTypes.size() ? ParamTypes[index] : ftUnknown;
}

uint8_t KXDIndexOfParamType(TFieldType type) {
    // Ten entries are searched, and whatever is not among them gets 10, the place of ftWord. So
    // ftInteger gives 5, and ftWord reaches its 10 through the last return.
    for (uint8_t i = 0; i < 10; ++i)
        if (ParamTypes[i] == type) return i;
    return 10;
}

// --- TKXDDataSet -----------------------------------------------------------------------------

TKXDDataSet::TKXDDataSet()
    : FDeferred(std::make_unique<TKXVariables>()), FDataSource(new TDataSource(KXDialogForm)),
      FAdapter(new TKXDBDataSet(KXDialogForm)), FHiddenForm(KXDialogForm) {
    SetNoUndo(true);
}

TKXDDataSet::~TKXDDataSet() {
    // WrappedComponent can point at the dataset that is freed below; clearing it first leaves the
    // base class no dangling pointer.
    WrappedComponent = nullptr;
    FreeLivePart(FAdapter, FHiddenForm);
    FreeLivePart(FDataSet, FHiddenForm);
    FreeLivePart(FDataSource, FHiddenForm);
}

// The concrete class calls this once its live dataset exists. Passing the same pointer again
// changes nothing, and a dataset that is replaced is not freed here.
void TKXDDataSet::AttachDataSet(TDataSet* dataSet) {
    if (dataSet == FDataSet) return;
    FDataSet = dataSet;
    FDataSource->SetDataSet(dataSet);
    FAdapter->SetDataSet(dataSet);
    // With the hook on the dataset itself, the parameters are filled however the open is
    // triggered. It holds a bare pointer, so the dataset must not be opened after the query is
    // gone.
    if (auto* query = dynamic_cast<TKXDQuery*>(this); query && dataSet)
        dataSet->BeforeOpen = [query](TDataSet*) { query->FillParamsBeforeOpen(); };
}

bool TKXDDataSet::GetActive() const {
    return FDataSet && FDataSet->Active();
}

// Does nothing without a dataset, so a caller that needs it open has to ask GetActive afterwards,
// as the preview does.
void TKXDDataSet::SetActive(bool value) {
    if (FDataSet) FDataSet->SetActive(value);
}

void TKXDDataSet::ShowEditor() {
    auto& editor = KXDDataSetDialogs().FieldsEditor;
    if (!FDataSet || !editor) return;
    // Remembered because the fields are edited on a closed dataset; both the normal way out and
    // the failing one try to restore this state.
    const bool active = FDataSet->Active();
    FDataSet->Close();
    try {
        if (editor(*FDataSet) && KXCurrentDesigner) KXCurrentDesigner->BeforeChange();
    } catch (...) {
        // A failure to reopen is dropped here, so that the editor's own exception is the one that
        // leaves.
        try {
            FDataSet->SetActive(active);
        } catch (...) {
        }
        throw;
    }
    FDataSet->SetActive(active);
}

void TKXDDataSet::DefinePopupMenu(QMenu& menu) {
    TKXDialogComponent::DefinePopupMenu(menu);
    QAction* preview = menu.addAction(cp936::ToUnicode(KXLoadText(48007)));
    // The action is also the context object, so the connection ends when the action is deleted.
    QObject::connect(preview, &QAction::triggered, preview, [this] {
        CallGuarded([this] {
            SetActive(true);
            if (GetActive() && KXDDataSetDialogs().Preview) KXDDataSetDialogs().Preview(*FDataSource);
        });
    });
}

// One set of dialog hooks shared by the data objects. A hook may be unset, which ShowEditor and
// the preview test before they call.
TKXDDataSetDialogs& KXDDataSetDialogs() {
    static TKXDDataSetDialogs dialogs;
    return dialogs;
}

// For an object named Orders the dataset is Orders, the data source _DSOrders and the adapter
// _Orders. The dataset carries the bare name because KXDMasterDataSource finds a master by it. The
// prefixes keep the three apart on their common owner, and an empty name stays empty instead of
// becoming a lone prefix.
void TKXDDataSet::NameChanged() {
    const AnsiString& name = Name();
    FDataSource->SetName(name.empty() ? AnsiString() : "_DS" + name);
    if (FDataSet) FDataSet->SetName(name);
    FAdapter->SetName(name.empty() ? AnsiString() : "_" + name);
}

// Overrides apply the deferred values first and call this last, because it empties them. A second
// call without a new load then finds nothing to apply.
void TKXDDataSet::AfterLoad() {
    FDeferred->Clear();
    TKXDialogComponent::AfterLoad();
}

bool TKXDDataSet::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                               Variant& value) {
    // Compared as it stands, so the name has to arrive in capitals. The value refers to the live
    // dataset, not to a copy.
    if (name != "DATASET") return TKXDialogComponent::GetPropValue(object, name, args, value);
    value = Variant::FromObject(FDataSet);
    return true;
}

AnsiString TKXDDataSet::DeferredText(const char* name) const {
    return VarToStr(FDeferred->GetValue(name));
}

// A value that is empty or null counts as false; DeferredInt gives 0 in the same case.
bool TKXDDataSet::DeferredFlag(const char* name) const {
    const Variant value = FDeferred->GetValue(name);
    return !value.IsEmptyOrNull() && value.AsBoolean();
}

int TKXDDataSet::DeferredInt(const AnsiString& name) const {
    const Variant value = FDeferred->GetValue(name);
    return value.IsEmptyOrNull() ? 0 : value.AsInteger();
}

// --- TKXDTable -------------------------------------------------------------------------------

void TKXDTable::SaveToStream(TStream& stream) {
    // What follows is read back by position, so a new field belongs at the end under a higher
    // version, as with IndexFieldNames.
    TKXDialogComponent::SaveToStream(stream);
    KXWriteWord(stream, TableSectionVersion);
    KXWriteString(stream, GetDatabaseName());
    KXWriteString(stream, GetTableName());
    KXWriteString(stream, GetIndexName());
    KXWriteString(stream, GetMasterSource());
    KXWriteString(stream, GetMasterFields());
    KXWriteString(stream, GetFilter());
    KXWriteBoolean(stream, GetActive());
    KXWriteString(stream, GetIndexFieldNames());
}

void TKXDTable::LoadFromStream(TStream& stream) {
    TKXDialogComponent::LoadFromStream(stream);
    const uint16_t version = KXReadWord(stream);
    // Nothing is applied yet: the connection and the master are found by name, and they may not
    // have been read at this point.
    TKXVariables& deferred = Deferred();
    // The keys stand in the order in which SaveToStream writes the strings. AfterLoad applies them
    // in another order; IndexName is third here and sixth there.
    for (const char* name :
         {"DatabaseName", "TableName", "IndexName", "MasterSource", "MasterFields", "Filter"})
        deferred.SetValue(name, Variant(KXReadString(stream)));
    deferred.SetValue("Active", Variant(KXReadBoolean(stream)));
    deferred.SetValue("IndexFieldNames", Variant(version >= 1 ? KXReadString(stream) : AnsiString()));
    SetNoUndo(true);
}

void TKXDTable::AfterLoad() {
    // An empty list means that no load came before; going on would overwrite the current settings
    // with blanks.
    if (Deferred().Count() > 0) {
        try {
            // The connection comes first and opening last, since a setter such as
            // TKXDADOTable::SetDatabaseName closes the dataset. The first failure skips the
            // remaining steps, activation included.
            SetDatabaseName(DeferredText("DatabaseName"));
            SetTableName(DeferredText("TableName"));
            SetMasterSource(DeferredText("MasterSource"));
            SetMasterFields(DeferredText("MasterFields"));
            SetFilter(DeferredText("Filter"));
            SetIndexName(DeferredText("IndexName"));
            SetIndexFieldNames(DeferredText("IndexFieldNames"));
            SetActive(DeferredFlag("Active"));
        } catch (const std::exception&) {
            // A missing connection or table leaves the object closed; the report still loads.
        }
    }
    TKXDDataSet::AfterLoad();
}

// --- TKXDQuery -------------------------------------------------------------------------------

TKXDQuery::TKXDQuery()
    : FDesign(std::make_unique<TStringList>()), FParamTexts(std::make_unique<TKXVariables>()) {}

TKXDQuery::~TKXDQuery() = default;

// Ignores case and answers the first match, or -1 when there is none.
int TKXDQuery::IndexOfParam(const AnsiString& name) const {
    for (int i = 0; i < GetParamCount(); ++i)
        if (AnsiSameText(GetParamName(i), name)) return i;
    return -1;
}

// Runs from the BeforeOpen hook and directly from ExecSql. Parameters fed by the master are passed
// over. While the report state is 0 the others get placeholders; in another state their texts are
// calculated by the report, or taken literally when the object has no report to ask.
void TKXDQuery::FillParamsBeforeOpen() {
    const bool building = GetReportState() != 0;
    auto* page = Page() ? dynamic_cast<TKXCustomPage*>(Page()->PageObject()) : nullptr;
    auto* report = page ? dynamic_cast<TKXReport*>(page->OwnerReport()) : nullptr;
    for (int i = 0; i < GetParamCount(); ++i) {
        if (GetParamKind(i) == kxpkAssignFromMaster) continue;
        if (!building) {
            const TFieldType type = GetParamType(i);
            // Picks a text that fits the type: 01.01.00 for a date, 00:00 for a time and 0 for the
            // rest. It replaces whatever value the parameter had.
            SetParamValue(i, Variant(AnsiString(type == ftDate || type == ftDateTime ? "01.01.00"
                                                : type == ftTime                     ? "00:00"
                                                                                     : "0")));
            continue;
        }
        const AnsiString text = GetParamText(i);
        try {
            // An empty text leaves a value set by other means, such as SetParamValue, in place.
            if (text.empty() && !GetParamValue(i).IsEmpty()) continue;
            SetParamValue(i, report ? report->Calc(text) : Variant(text));
        } catch (const std::exception&) {
            // The failing expression is left in the memo for whoever looks; the open goes on.
            Memo().Clear();
            Memo().Add(text);
            // Ends the whole loop: if the second of three parameters fails, the third keeps the
            // value it had.
            return;
        }
    }
}

void TKXDQuery::SaveToStream(TStream& stream) {
    TKXDialogComponent::SaveToStream(stream);
    KXWriteWord(stream, QuerySectionVersion);
    KXWriteString(stream, GetDatabaseName());
    KXWriteString(stream, GetDataSource());
    KXWriteBoolean(stream, UseSqlBuilder);
    KXWriteString(stream, GetSQL());
    KXWriteLines(stream, *FDesign);
    KXWriteString(stream, GetFilter());
    const int count = GetParamCount();
    KXWriteWord(stream, uint16_t(count));
    for (int i = 0; i < count; ++i) {
        KXWriteByte(stream, KXDIndexOfParamType(GetParamType(i)));
        KXWriteByte(stream, uint8_t(GetParamKind(i)));
        KXWriteString(stream, GetParamText(i));
    }
    KXWriteBoolean(stream, GetActive());
}

void TKXDQuery::LoadFromStream(TStream& stream) {
    TKXDialogComponent::LoadFromStream(stream);
    KXReadWord(stream);
    TKXVariables& deferred = Deferred();
    deferred.SetValue("DatabaseName", Variant(KXReadString(stream)));
    deferred.SetValue("DataSource", Variant(KXReadString(stream)));
    UseSqlBuilder = KXReadBoolean(stream);
    deferred.SetValue("SQL", Variant(KXReadString(stream)));
    KXReadLines(stream, *FDesign);
    // Applied at once, as a filter needs no other component; the builder flag and the design lines
    // are not deferred either.
    SetFilter(KXReadString(stream));
    FStoredParamCount = KXReadWord(stream);
    // The count comes from the stream, so its bytes are asked for before the loop. A parameter
    // takes at least 4: one for the type, one for the kind and two for the text, so 1000
    // parameters ask for 4000.
    KXRequireBytes(stream, int64_t(FStoredParamCount) * 4);
    for (int i = 0; i < FStoredParamCount; ++i) {
        // Kept as the number of the field type, already translated from the stored index: 5 is
        // held as ftInteger.
        deferred.SetValue(ParamKey("ParamType", i), Variant(int(KXDParamTypeOfIndex(KXReadByte(stream)))));
        deferred.SetValue(ParamKey("ParamKind", i), Variant(int(KXReadByte(stream))));
        deferred.SetValue(ParamKey("ParamText", i), Variant(KXReadString(stream)));
    }
    deferred.SetValue("Active", Variant(KXReadBoolean(stream)));
}

void TKXDQuery::AfterLoad() {
    if (Deferred().Count() > 0) {
        try {
            SetDatabaseName(DeferredText("DatabaseName"));
            SetDataSource(DeferredText("DataSource"));
            // The statement has to be set before the parameters, because they are addressed by
            // index in the list it yields.
            SetSQL(DeferredText("SQL"));
            for (int i = 0; i < FStoredParamCount; ++i) {
                SetParamType(i, TFieldType(DeferredInt(ParamKey("ParamType", i))));
                // The kind goes before the text, because setting the kind of an ADO parameter
                // empties its text.
                SetParamKind(i, DeferredInt(ParamKey("ParamKind", i)));
                SetParamText(i, VarToStr(Deferred().GetValue(ParamKey("ParamText", i))));
            }
            // Opening runs FillParamsBeforeOpen, which needs the kinds and texts set above.
            SetActive(DeferredFlag("Active"));
            SetNoUndo(true);
        } catch (const std::exception&) {
            // A missing connection leaves the query closed; the report still loads.
        }
    }
    // Reset after a failure too, so that the count does not outlast the deferred entries, which
    // the base class clears next.
    FStoredParamCount = 0;
    TKXDDataSet::AfterLoad();
}

// Closing is enough: the next open passes through BeforeOpen and fills the parameters anew.
void TKXDQuery::Prepare() {
    SetActive(false);
}
