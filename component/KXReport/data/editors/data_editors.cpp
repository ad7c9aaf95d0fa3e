/*
 * Supplies the inspector's property editors for datasets, queries and connections, and registers
 * them by class and property name. An editor finds its object through Inspected, then either fills
 * a list of choices or opens a dialog. The dialogs for master fields, SQL and parameters must be
 * confirmed before the current designer, if there is one, is notified and Modified is called.
 * Registration also sets the hooks through which dataset objects and the query builder reach the
 * fields, preview and parameter dialogs.
 */
#include "data/editors/data_editors.h"

#include "core/base/application.h"
#include "core/datasource/component_lookup.h"
#include "core/export/report_designer.h"
#include "data/ado/ado_components.h"
#include "data/editors/data_preview.h"
#include "data/editors/fields_editor.h"
#include "data/editors/link_editor.h"
#include "data/editors/params_editor.h"
#include "data/query/query_designer.h"
#include "data/remote/remote_components.h"
#include "designer/insp/insp_form.h"
#include "designer/insp/strings_editor.h"
#include "output/controls/dialog_support.h"
#include "platform/db/ado.h"
#include "platform/db/remote_data.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"

namespace {

constexpr TELPropEditorAttrs SortedList = Attr(peaValueList) | Attr(peaSortList);  // 17
constexpr TELPropEditorAttrs ReadOnlyDialog = Attr(peaDialog) | Attr(peaReadOnly); // 36

// Looks at the first inspected instance only and gives null when it is of another class, so
// callers must test the result.
template <class T> T* Inspected(const TELPropEditor& editor) {
    return dynamic_cast<T*>(editor.GetInstance(0));
}

// The names are sorted in a list of their own before being appended, so entries already in the
// caller's list keep their order.
void ComponentNames(const TClassInfo& aClass, TStrings& values, const TComponent* excluded = nullptr) {
    TStringList names;
    KXGetComponentNames(KXDialogForm, aClass, names, excluded);
    names.Sort();
    values.AddStrings(names);
}

// An editor is keyed by property type as well as by class and name. The default suits plain string
// properties; one of another type must pass its own, as ConnectionString does.
void Register(const TClassInfo& objectClass, const char* propName, TELPropEditorClass editor,
              const TTypeInfo& type = TypeInfo::String()) {
    KXRegisterPropEditor(&type, &objectClass, propName, editor);
}

} // namespace

// --- dataset editors -------------------------------------------------------------------------

TELPropEditorAttrs TDataSourceEditor::GetAttributes() {
    return SortedList;
}

void TDataSourceEditor::GetValues(TStrings& values) {
    auto* object = Inspected<TKXDDataSet>(*this);
    // The object's own live dataset is passed as the exclusion, so that a dataset is not offered
    // as its own master.
    ComponentNames(TDataSet::StaticClassInfo(), values, object ? object->DataSet() : nullptr);
}

TELPropEditorAttrs TMasterFieldsEditor::GetAttributes() {
    return ReadOnlyDialog;
}

void TMasterFieldsEditor::Edit() {
    auto* table = Inspected<TKXDTable>(*this);
    if (!table || !table->DataSet()) return;
    // The master's name is resolved from the live dataset's owner. The dialog needs the fields of
    // both sides, so nothing opens until MasterSource leads to a dataset.
    auto* master =
        dynamic_cast<TDataSet*>(KXFindComponent(table->DataSet()->Owner(), table->GetMasterSource()));
    if (!master) return;
    TKXDFieldsLinkForm form(*master, *table);
    if (!form.Execute()) return;
    // Both notices go out before the first setter, while the table still holds its old link, and
    // AfterChange follows once both halves are set.
    BeforeWrite();
    if (KXCurrentDesigner) KXCurrentDesigner->BeforeChange();
    // The two lists belong together by position: linking detail field CustNo to master field ID
    // stores CustNo in IndexFieldNames and ID in MasterFields.
    table->SetIndexFieldNames(form.Link().DetailFields);
    table->SetMasterFields(form.Link().MasterFields);
    if (KXCurrentDesigner) KXCurrentDesigner->AfterChange();
    Modified();
}

TELPropEditorAttrs TSQLBuilderEditor::GetAttributes() {
    return ReadOnlyDialog;
}

void TSQLBuilderEditor::Edit() {
    auto* query = Inspected<TKXDQuery>(*this);
    if (!query) return;
    TKXDQueryDesignerForm designer;
    // The form works on the query object it is given; nothing is copied back here after it is
    // confirmed.
    designer.SetQuery(*query);
    if (!designer.Execute()) return;
    BeforeWrite();
    if (KXCurrentDesigner) KXCurrentDesigner->BeforeChange();
    Modified();
}

TELPropEditorAttrs TQueryParamsEditor::GetAttributes() {
    return ReadOnlyDialog;
}

namespace {

// The parameter editor on the query, titled with its name; true when confirmed.
bool EditQueryParams(TKXDQuery& query) {
    TKXDParamsForm form(query);
    // Component names are held as code page 936 bytes and must be converted for the Unicode window
    // title.
    form.setWindowTitle(cp936::ToUnicode(query.Name()) + " " + KXText(47301));
    return form.Execute();
}

} // namespace

void TQueryParamsEditor::Edit() {
    auto* query = Inspected<TKXDQuery>(*this);
    // The tests run left to right, so the dialog opens only for a query that has parameters, and
    // only a confirmed dialog reaches the notices below.
    if (!query || query->GetParamCount() == 0 || !EditQueryParams(*query)) return;
    if (KXCurrentDesigner) KXCurrentDesigner->BeforeChange();
    Modified();
}

// --- ADO editors -----------------------------------------------------------------------------

TELPropEditorAttrs TConnectionStringEditor::GetAttributes() {
    return Attr(peaDialog);
}

void TConnectionStringEditor::Edit() {
    if (auto* database = Inspected<TKXDADODatabase>(*this)) {
        // The dialog belongs to the database object and reports no outcome here, so Modified
        // follows however it was closed.
        database->ShowEditor();
        Modified();
    }
}

TELPropEditorAttrs TKXDValueListEditor::GetAttributes() {
    return SortedList;
}

void TDatabaseEditor::GetValues(TStrings& values) {
    ComponentNames(TADOConnection::StaticClassInfo(), values);
}

void TIndexNameEditor::GetValues(TStrings& values) {
    if (auto* table = Inspected<TKXDADOTable>(*this)) table->GetIndexNames(values);
}

void TTableNameEditor::GetValues(TStrings& values) {
    auto* table = Inspected<TKXDADOTable>(*this);
    // Table names come from the live connection, so the list stays empty until the table has one.
    if (!table || !table->Table().Connection()) return;
    // Asking the database can fail, for instance when it cannot be reached. The error is dropped
    // so that opening the drop-down list does not interrupt the designer; false leaves out system
    // tables.
    try {
        table->Table().Connection()->GetTableNames(values, false);
    } catch (const std::exception&) {
    }
}

// --- remote-data editors ---------------------------------------------------------------------

void TKXDDComConnection_ServerNameEditor::GetValues(TStrings&) {}

void TKXDDComConnection_ObjectBrokerEditor::GetValues(TStrings& values) {
    ComponentNames(TCustomObjectBroker::StaticClassInfo(), values);
}

void TKXDSocketConnection_ServerNameEditor::GetValues(TStrings& values) {
    auto* socket = Inspected<TKXDSocketConnection>(*this);
    if (!socket) return;
    try {
        const Variant list = socket->SocketConnection()->GetServerList();
        // The reply is a Variant that need not hold an array; anything else adds no names.
        if (list.IsArray())
            for (const Variant& name : list.Elements())
                values.Add(VarToStr(name));
    } catch (const std::exception&) {
    }
}

// Searching by the common base class lets connections of different kinds appear in one list.
void TKXDClientDataSet_RemoteServerEditor::GetValues(TStrings& values) {
    ComponentNames(TCustomRemoteServer::StaticClassInfo(), values);
}

void TKXDClientDataSet_ProviderNameEditor::GetValues(TStrings& values) {
    auto* client = Inspected<TKXDClientDataSet>(*this);
    // Providers are known only to the remote server, so RemoteServer has to be set before this
    // list can offer anything.
    if (!client || !client->Client().RemoteServer()) return;
    try {
        client->Client().RemoteServer()->GetProviderNames(values);
    } catch (const std::exception&) {
    }
}

// --- registration ----------------------------------------------------------------------------

void KXRegisterDataEditors() {
    // Each call builds a fresh form and returns whether it was confirmed, which is the answer the
    // hook's caller expects.
    KXDDataSetDialogs().FieldsEditor = [](TDataSet& dataSet) {
        return TKXDFieldsEditorForm(dataSet).Execute();
    };
    KXDDataSetDialogs().Preview = [](TDataSource& dataSource) { TKXDFormPreviewData(dataSource).Execute(); };
    // The query builder's Fields and Parameters buttons.
    KXQueryFieldsEditorHook = [](TKXDQuery& query) { query.ShowEditor(); };
    // Calls the dialog directly and drops its answer, so edits made from the query builder send
    // none of the notices that TQueryParamsEditor::Edit does.
    KXQueryParamsEditorHook = [](TKXDQuery& query) { EditQueryParams(query); };
    // These five are tied to the shared dataset, table and query classes, not to one back end. A
    // table's master is chosen under MasterSource, a query's under Datasource.
    Register(TKXDDataSet::StaticClassInfo(), "MasterSource", KX_EDITOR_CLASS(TDataSourceEditor));
    Register(TKXDTable::StaticClassInfo(), "MasterFields", KX_EDITOR_CLASS(TMasterFieldsEditor));
    Register(TKXDQuery::StaticClassInfo(), "Datasource", KX_EDITOR_CLASS(TKXDQuery_DataSourceEditor));
    Register(TKXDQuery::StaticClassInfo(), "SQL", KX_EDITOR_CLASS(TSQLBuilderEditor));
    Register(TKXDQuery::StaticClassInfo(), "Parameters", KX_EDITOR_CLASS(TQueryParamsEditor));
}

void KXRegisterADOEditors() {
    // This property is a wide string, so the default type of Register would not match it.
    Register(TKXDADODatabase::StaticClassInfo(), "ConnectionString", KX_EDITOR_CLASS(TConnectionStringEditor),
             TypeInfo::WideString());
    Register(TKXDADOTable::StaticClassInfo(), "DatabaseName", KX_EDITOR_CLASS(TDatabaseEditor));
    Register(TKXDADOTable::StaticClassInfo(), "IndexName", KX_EDITOR_CLASS(TIndexNameEditor));
    Register(TKXDADOTable::StaticClassInfo(), "TableName", KX_EDITOR_CLASS(TTableNameEditor));
    Register(TKXDADOQuery::StaticClassInfo(), "DatabaseName", KX_EDITOR_CLASS(TDatabaseEditor));
}

void KXRegisterRemoteEditors() {
    Register(TKXDDCOMConnection::StaticClassInfo(), "ServerName",
             KX_EDITOR_CLASS(TKXDDComConnection_ServerNameEditor));
    Register(TKXDDCOMConnection::StaticClassInfo(), "ObjectBroker",
             KX_EDITOR_CLASS(TKXDDComConnection_ObjectBrokerEditor));
    // Socket connections reuse the broker editor of the DCOM ones, since both choose from the same
    // components. Their server name editors differ: the socket one asks for a server list, the
    // DCOM one offers no values.
    Register(TKXDSocketConnection::StaticClassInfo(), "ObjectBroker",
             KX_EDITOR_CLASS(TKXDDComConnection_ObjectBrokerEditor));
    Register(TKXDSocketConnection::StaticClassInfo(), "ServerName",
             KX_EDITOR_CLASS(TKXDSocketConnection_ServerNameEditor));
    Register(TKXDClientDataSet::StaticClassInfo(), "RemoteServer",
             KX_EDITOR_CLASS(TKXDClientDataSet_RemoteServerEditor));
    Register(TKXDClientDataSet::StaticClassInfo(), "ProviderName",
             KX_EDITOR_CLASS(TKXDClientDataSet_ProviderNameEditor));
}
