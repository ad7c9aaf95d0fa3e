/*
 * Puts live ADO components of the hidden dialog form behind report objects: a connection, a table
 * and a query. SetDatabaseName looks the connection up by name on that form and hands it to the
 * live component. The shared table and query classes write and read the common settings first, and
 * the ADO classes then append a cursor section, so both directions must keep the same order. Query
 * parameters live in the ADO component, except for their expression texts, which sit in a list
 * keyed by parameter name. Registration offers the three classes to the palette and to scripts.
 */
#include "data/ado/ado_components.h"

#include "core/base/application.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/variables.h"
#include "core/datasource/component_lookup.h"
#include "data/ado/ado_conn_edit.h"
#include "platform/db/ado.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/typinfo.h"
#include "platform/script/adapter.h"
#include "platform/rtl/rtl_texts.h"

namespace {

// Written ahead of the settings and read back without being looked at, so raising it alone changes
// nothing for the reader.
constexpr uint16_t ADOSectionVersion = 0;

const TTypeInfo& CursorLocationInfo() {
    static const TTypeInfo info = EnumTypeInfo("TCursorLocation", {"clUseServer", "clUseClient"});
    return info;
}

// Built once, on the first call. Database is registered without a setter, so it can be read but
// not replaced.
const TPropTable& DatabaseProperties() {
    using V = TKXDADODatabase;
    static const TPropTable table = [] {
        PropertyTableBuilder<V> b;
        b.Object("Database", &V::Database);
        b.Property("Connected", TypeInfo::Boolean(), &V::GetConnected, &V::SetConnected);
        b.Property("ConnectionString", TypeInfo::WideString(), &V::GetConnectionString,
                   &V::SetConnectionString);
        b.Property("LoginPrompt", TypeInfo::Boolean(), &V::GetLoginPrompt, &V::SetLoginPrompt);
        b.Property("CursorLocation", CursorLocationInfo(), &V::GetCursorLocation, &V::SetCursorLocation);
        return b.Build();
    }();
    return table;
}

// Cursor locations beyond the two known are kept as the client's.
TCursorLocation CursorLocationOf(int value) {
    return value == clUseServer ? clUseServer : clUseClient;
}

// Answers null for an unknown name and for a component of another class alike. A caller that must
// tell these apart, as GetTableFieldNames does, has to look the name up itself.
TADOConnection* FindConnection(const AnsiString& name) {
    return dynamic_cast<TADOConnection*>(KXFindComponent(KXDialogForm, name));
}

// Three bytes at the end of a table's or query's data: a version word and the location.
// ReadCursorSection takes them in the same order.
void WriteCursorSection(TStream& stream, TCursorLocation location) {
    KXWriteWord(stream, ADOSectionVersion);
    KXWriteByte(stream, uint8_t(location));
}

// The version word is read just to move past it. The byte goes through CursorLocationOf, so a
// value such as 7 comes back as clUseClient.
TCursorLocation ReadCursorSection(TStream& stream) {
    KXReadWord(stream);
    return CursorLocationOf(KXReadByte(stream));
}

} // namespace

// The connection brings a property table of its own; the table and the query pass nullptr, as
// their properties are declared by TKXDTable and TKXDQuery.
KX_DEFINE_CLASS(TKXDADODatabase, TKXDialogComponent, DatabaseProperties, CreateInstance<TKXDADODatabase>)
KX_DEFINE_CLASS(TKXDADOTable, TKXDTable, nullptr, CreateInstance<TKXDADOTable>)
KX_DEFINE_CLASS(TKXDADOQuery, TKXDQuery, nullptr, CreateInstance<TKXDADOQuery>)

// --- TKXDADODatabase -------------------------------------------------------------------------

TKXDADODatabase::TKXDADODatabase() : TKXDConnectionOf(new TADOConnection(KXDialogForm)) {
    BaseName = "ADODatabase";
    BitmapName = "KXD_ADODB";
}

AnsiString TKXDADODatabase::GetConnectionString() const {
    return FConnection->ConnectionString();
}

void TKXDADODatabase::SetConnectionString(const AnsiString& value) {
    FConnection->SetConnectionString(value);
}

int TKXDADODatabase::GetCursorLocation() const {
    return FConnection->CursorLocation();
}

void TKXDADODatabase::SetCursorLocation(int value) {
    FConnection->SetCursorLocation(CursorLocationOf(value));
}

// The dialog works on a copy, so a cancel leaves the connection as it was. After OK the connection
// is closed and gets the new string; nothing here opens it again. The designer calls bracket the
// change and are skipped when there is no designer.
void TKXDADODatabase::ShowEditor() {
    AnsiString text = GetConnectionString();
    if (!TKXDFormADOConnEdit().Execute(text)) return;
    TKXViewDesigner* designer = OpenDesigner();
    if (designer) designer->BeforeChange();
    FConnection->SetConnected(false);
    FConnection->SetConnectionString(text);
    if (designer) designer->AfterChange();
}

// The connected flag goes last, because LoadFromStream needs the string, the login prompt flag and
// the cursor location in place before it connects.
void TKXDADODatabase::SaveToStream(TStream& stream) {
    TKXDialogComponent::SaveToStream(stream);
    KXWriteWord(stream, ADOSectionVersion);
    KXWriteString(stream, GetConnectionString());
    KXWriteBoolean(stream, GetLoginPrompt());
    KXWriteByte(stream, uint8_t(GetCursorLocation()));
    KXWriteBoolean(stream, GetConnected());
}

// A connection stored connected connects while it is read. When that fails the object stays,
// disconnected, with its settings: the report's reader would drop an object whose reading
// raised, and the layout would lose its connection at the next save. The datasets over it then
// fail when they open.
void TKXDADODatabase::LoadFromStream(TStream& stream) {
    TKXDialogComponent::LoadFromStream(stream);
    KXReadWord(stream);
    SetConnectionString(KXReadString(stream));
    SetLoginPrompt(KXReadBoolean(stream));
    SetCursorLocation(KXReadByte(stream));
    if (!KXReadBoolean(stream)) return;
    // Just EDatabaseError is caught; an exception of another kind still reaches the report's
    // reader.
    try {
        SetConnected(true);
    } catch (const EDatabaseError&) {
    }
}

// --- TKXDADOTable ----------------------------------------------------------------------------

TKXDADOTable::TKXDADOTable() : TKXDTableOf(new TADOTable(KXDialogForm)) {
    BaseName = "ADOTable";
    BitmapName = "KXD_ADOTABLE";
}

AnsiString TKXDADOTable::GetTableName() const {
    return FData->TableName();
}

void TKXDADOTable::SetTableName(const AnsiString& name) {
    FData->SetTableName(name);
}

// Gives a name in the form SetDatabaseName takes: plain for a connection on the dialog form, with
// the owner's name in front for one elsewhere.
AnsiString TKXDADOTable::GetDatabaseName() const {
    return KXDComponentPath(FData->Connection());
}

// Closes the table before the connection is swapped. An unknown name hands over null, so the table
// does not stay on the old connection.
void TKXDADOTable::SetDatabaseName(const AnsiString& name) {
    FData->Close();
    FData->SetConnection(FindConnection(name));
}

// Names are collected in a local list first, so an error while reading them adds nothing to the
// caller's list. Entries are appended, not replaced, and blank names are left out.
void TKXDADOTable::GetIndexNames(TStrings& list) {
    if (FData->TableName().empty()) return;
    try {
        TStringList names;
        FData->GetIndexNames(names);
        for (int i = 0; i < names.Count(); ++i)
            if (!names.Strings(i).empty()) list.Add(names.Strings(i));
    } catch (const std::exception&) {
    }
}

void TKXDADOTable::SaveToStream(TStream& stream) {
    TKXDTable::SaveToStream(stream);
    WriteCursorSection(stream, FData->CursorLocation());
}

// The cursor location is set at once, while the settings read by TKXDTable wait in the deferred
// values until AfterLoad.
void TKXDADOTable::LoadFromStream(TStream& stream) {
    TKXDTable::LoadFromStream(stream);
    FData->SetCursorLocation(ReadCursorSection(stream));
}

// --- TKXDADOQuery ----------------------------------------------------------------------------

TKXDADOQuery::TKXDADOQuery() : FQuery(new TADOQuery(KXDialogForm)) {
    BaseName = "ADOQuery";
    BitmapName = "KXD_ADOQUERY";
    // Attached here and not in the TKXDDataSet constructor: while that one runs, the cast to
    // TKXDQuery in AttachDataSet would give null and the parameter hook would not be installed.
    AttachDataSet(FQuery);
    WrappedComponent = FQuery;
}

AnsiString TKXDADOQuery::GetDatabaseName() const {
    return KXDComponentPath(FQuery->Connection());
}

void TKXDADOQuery::SetDatabaseName(const AnsiString& name) {
    FQuery->Close();
    FQuery->SetConnection(FindConnection(name));
}

AnsiString TKXDADOQuery::GetFilter() const {
    return FQuery->Filter();
}

void TKXDADOQuery::SetFilter(const AnsiString& text) {
    KXDSetFilterText(*FQuery, text);
}

// Answers the name of the master dataset, not of the data source between the two. SetDataSource
// goes the other way, from a dataset's name to a data source that shows it.
AnsiString TKXDADOQuery::GetDataSource() const {
    return KXDDataSetPath(KXDialogForm, FQuery->DataSource());
}

// A name that leads to no dataset, or to one without a data source, clears the link.
void TKXDADOQuery::SetDataSource(const AnsiString& name) {
    FQuery->SetDataSource(KXDMasterDataSource(name));
}

void TKXDADOQuery::GetDatabaseNames(TStrings& list) {
    TStringList names;
    KXGetComponentNames(KXDialogForm, TADOConnection::StaticClassInfo(), names, nullptr);
    names.Sort();
    list.Assign(&names);
}

int TKXDADOQuery::GetParamCount() const {
    return FQuery->Parameters().Count();
}

AnsiString TKXDADOQuery::GetSQL() const {
    return FQuery->SQL().Text();
}

// The component derives its parameters from this text, so it has to be set before anything that
// addresses parameters by index.
void TKXDADOQuery::SetSQL(const AnsiString& text) {
    FQuery->SQL().SetText(text);
}

AnsiString TKXDADOQuery::GetParamName(int index) const {
    return FQuery->Parameters().Items(index).Name;
}

TFieldType TKXDADOQuery::GetParamType(int index) const {
    return FQuery->Parameters().Items(index).DataType;
}

void TKXDADOQuery::SetParamType(int index, TFieldType type) {
    FQuery->Parameters().Items(index).DataType = type;
}

// The kind has no field of its own: a parameter marked paNullable counts as a value parameter, and
// one without the mark is filled from the master. Code that changes Attributes for another reason
// changes the kind too.
int TKXDADOQuery::GetParamKind(int index) const {
    return InSet(FQuery->Parameters().Items(index).Attributes, paNullable) ? kxpkValue : kxpkAssignFromMaster;
}

// Switching the kind also resets the text: a value parameter starts with an empty one, and a
// master parameter loses its entry. Set the kind first and the text after it, as
// TKXDQuery::AfterLoad does. Setting kxpkValue again on a value parameter empties its text as
// well.
void TKXDADOQuery::SetParamKind(int index, int kind) {
    TParameter& parameter = FQuery->Parameters().Items(index);
    if (kind == kxpkAssignFromMaster) {
        parameter.Attributes = 0;
        ParamTexts().Delete(ParamTexts().IndexOf(parameter.Name));
    } else {
        parameter.Attributes = SetMember(paNullable);
        ParamTexts().SetValue(parameter.Name, Variant(AnsiString()));
    }
}

AnsiString TKXDADOQuery::GetParamText(int index) const {
    if (GetParamKind(index) == kxpkAssignFromMaster) return {};
    return VarToStr(ParamTexts().GetValue(GetParamName(index)));
}

// Texts are keyed by parameter name, so two parameters of the same name share one text. A master
// parameter has none, and the call is then ignored.
void TKXDADOQuery::SetParamText(int index, const AnsiString& text) {
    if (GetParamKind(index) == kxpkAssignFromMaster) return;
    ParamTexts().SetValue(GetParamName(index), Variant(text));
}

Variant TKXDADOQuery::GetParamValue(int index) const {
    return FQuery->Parameters().Items(index).Value;
}

void TKXDADOQuery::SetParamValue(int index, const Variant& value) {
    FQuery->Parameters().Items(index).Value = value;
}

void TKXDADOQuery::GetTableNames(const AnsiString& connection, TStrings& list) {
    TADOConnection* found = FindConnection(connection);
    if (!found) return;
    try {
        TStringList names;
        // The false leaves system tables out of the result.
        found->GetTableNames(names, false);
        list.Assign(&names);
    } catch (const std::exception&) {
    }
}

void TKXDADOQuery::GetTableFieldNames(const AnsiString& connection, const AnsiString& table, TStrings& list) {
    TComponent* found = KXFindComponent(KXDialogForm, connection);
    auto* adoConnection = dynamic_cast<TADOConnection*>(found);
    if (found && !adoConnection) throw EInvalidCast(KXRtlText(rtltext::InvalidCast));
    // A table made just for this call, so no dataset of the report has its connection or field
    // definitions changed. An unknown connection name gets this far with a null connection.
    TADOTable temporary(KXDialogForm);
    temporary.SetConnection(adoConnection);
    temporary.SetTableName(table);
    try {
        temporary.FieldDefs().Update();
    } catch (const std::exception&) {
    }
    // After a failed update the loop lists whatever definitions are there, so the caller's list is
    // still replaced, perhaps with an empty one.
    TStringList names;
    for (int i = 0; i < temporary.FieldDefs().Count(); ++i)
        names.Add(temporary.FieldDefs().Items(i).Name);
    names.Sort();
    list.Assign(&names);
}

// The BeforeOpen hook set by AttachDataSet serves opening a result; a plain execution has to fill
// the value parameters itself before it runs.
void TKXDADOQuery::ExecSql() {
    FillParamsBeforeOpen();
    FQuery->ExecSQL();
}

void TKXDADOQuery::SaveToStream(TStream& stream) {
    TKXDQuery::SaveToStream(stream);
    WriteCursorSection(stream, FQuery->CursorLocation());
}

void TKXDADOQuery::LoadFromStream(TStream& stream) {
    TKXDQuery::LoadFromStream(stream);
    FQuery->SetCursorLocation(ReadCursorSection(stream));
}

// --- registration ----------------------------------------------------------------------------

void KXRegisterADOComponents() {
    // Classes, bitmaps and texts run in parallel: the second bitmap and the second text, 47471,
    // belong to the table. The bitmap names match the BitmapName each constructor sets.
    KXRegisterAddInObjectGroup("ADO", "KXD_ADOPATH", kxAddInDialogControl,
                               {&TKXDADODatabase::StaticClassInfo(), &TKXDADOTable::StaticClassInfo(),
                                &TKXDADOQuery::StaticClassInfo()},
                               {"KXD_ADODB", "KXD_ADOTABLE", "KXD_ADOQUERY"},
                               {KXLoadText(47470), KXLoadText(47471), KXLoadText(47472)});
    script::Adapter& adapter = script::GlobalAdapter();
    adapter.AddClass("KXD_ADO", TKXDADODatabase::StaticClassInfo(), "TKXDADODataset");
    adapter.AddClass("KXD_ADO", TKXDADOTable::StaticClassInfo(), "TKXDADOTable");
    adapter.AddClass("KXD_ADO", TKXDADOQuery::StaticClassInfo(), "TKXDADOQuery");
    // Takes no arguments and leaves the result variant untouched. An object of another class
    // raises EInvalidCast instead of being called through a null pointer.
    adapter.AddGet(TKXDADOQuery::StaticClassInfo(), "ExecSql", 0, [](Variant&, script::ScriptArgs& args) {
        auto* query = dynamic_cast<TKXDADOQuery*>(args.Object());
        if (!query) throw EInvalidCast(KXRtlText(rtltext::InvalidCast));
        query->ExecSql();
    });
}
