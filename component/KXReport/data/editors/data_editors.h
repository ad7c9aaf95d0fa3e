#pragma once
// The inspector's editors of the data components' properties: value lists of connections,
// datasets, tables, indexes, servers and providers, and the dialogs behind the connection
// string and the SQL text. Registered with the inspector's editor registry at library start.
#include "designer/insp/prop_editors.h"

// Values: the datasets seen from the hidden form, without the object's own live dataset.
class TDataSourceEditor : public TELStringPropEditor {
  public:
    using TELStringPropEditor::TELStringPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    void GetValues(TStrings& values) override;
};

class TKXDQuery_DataSourceEditor : public TDataSourceEditor {
  public:
    using TDataSourceEditor::TDataSourceEditor;
};

// The field link designer on the master dataset; nothing when the master cannot be found.
class TMasterFieldsEditor : public TELStringPropEditor {
  public:
    using TELStringPropEditor::TELStringPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    void Edit() override;
};

// The SQL text in a text editor (the visual query builder takes its place once it exists); OK
// marks the report changed.
class TSQLBuilderEditor : public TELStringPropEditor {
  public:
    using TELStringPropEditor::TELStringPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    void Edit() override;
};

// The parameter dialog, for a query with parameters.
class TQueryParamsEditor : public TELStringPropEditor {
  public:
    using TELStringPropEditor::TELStringPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    void Edit() override;
};

// The connection object's connection-source dialog.
class TConnectionStringEditor : public TELStringPropEditor {
  public:
    using TELStringPropEditor::TELStringPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    void Edit() override;
};

// A sorted value list; the descendants fill it.
class TKXDValueListEditor : public TELStringPropEditor {
  public:
    using TELStringPropEditor::TELStringPropEditor;
    TELPropEditorAttrs GetAttributes() override;
};

// The ADO connections seen from the hidden form.
class TDatabaseEditor : public TKXDValueListEditor {
  public:
    using TKXDValueListEditor::TKXDValueListEditor;
    void GetValues(TStrings& values) override;
};

// The table's index names.
class TIndexNameEditor : public TKXDValueListEditor {
  public:
    using TKXDValueListEditor::TKXDValueListEditor;
    void GetValues(TStrings& values) override;
};

// The table names of the table's connection; none without one.
class TTableNameEditor : public TKXDValueListEditor {
  public:
    using TKXDValueListEditor::TKXDValueListEditor;
    void GetValues(TStrings& values) override;
};

// The application servers registered on the machine: none on this system.
class TKXDDComConnection_ServerNameEditor : public TKXDValueListEditor {
  public:
    using TKXDValueListEditor::TKXDValueListEditor;
    void GetValues(TStrings& values) override;
};

// The object brokers seen from the hidden form.
class TKXDDComConnection_ObjectBrokerEditor : public TKXDValueListEditor {
  public:
    using TKXDValueListEditor::TKXDValueListEditor;
    void GetValues(TStrings& values) override;
};

// The servers the socket connection's host lists; none when it answers Null.
class TKXDSocketConnection_ServerNameEditor : public TKXDValueListEditor {
  public:
    using TKXDValueListEditor::TKXDValueListEditor;
    void GetValues(TStrings& values) override;
};

// The DCOM and socket connections seen from the hidden form.
class TKXDClientDataSet_RemoteServerEditor : public TKXDValueListEditor {
  public:
    using TKXDValueListEditor::TKXDValueListEditor;
    void GetValues(TStrings& values) override;
};

// The providers of the dataset's remote server; none without one.
class TKXDClientDataSet_ProviderNameEditor : public TKXDValueListEditor {
  public:
    using TKXDValueListEditor::TKXDValueListEditor;
    void GetValues(TStrings& values) override;
};

void KXRegisterDataEditors();
void KXRegisterADOEditors();
void KXRegisterRemoteEditors();
