#pragma once
// The report's ADO objects: a connection, a table and a query over the SQL datasets of the
// platform (SQLite, PostgreSQL and ODBC through QtSql). Each wraps one live ADO component of
// the hidden dialog form named like the object, so tables and queries find their connection
// by name. Values always reach the database as bound parameters.
#include "data/components/wrapped_components.h"
#include "platform/db/ado.h"

class TADOQuery;

class TKXDADODatabase : public TKXDConnectionOf<TADOConnection> {
    KX_CLASS(TKXDADODatabase)
  public:
    TKXDADODatabase();

    TADOConnection* Database() const { return FConnection; }
    AnsiString GetConnectionString() const;
    // Disconnects first.
    void SetConnectionString(const AnsiString& value);
    int GetCursorLocation() const;
    void SetCursorLocation(int value);

    // The connection-source dialog on the connection string.
    void ShowEditor() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

class TKXDADOTable : public TKXDTableOf<TADOTable> {
    KX_CLASS(TKXDADOTable)
  public:
    TKXDADOTable();
    TADOTable& Table() const { return *FData; }

    AnsiString GetTableName() const override;
    void SetTableName(const AnsiString& name) override;
    AnsiString GetDatabaseName() const override;
    void SetDatabaseName(const AnsiString& name) override;
    // Database errors are swallowed.
    void GetIndexNames(TStrings& list) override;

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

class TKXDADOQuery : public TKXDQuery {
    KX_CLASS(TKXDADOQuery)
  public:
    TKXDADOQuery();
    TADOQuery& Query() const { return *FQuery; }

    AnsiString GetTableName() const override { return {}; }
    AnsiString GetDatabaseName() const override;
    void SetDatabaseName(const AnsiString& name) override;
    AnsiString GetFilter() const override;
    void SetFilter(const AnsiString& text) override;
    AnsiString GetDataSource() const override;
    void SetDataSource(const AnsiString& name) override;
    void GetDatabaseNames(TStrings& list) override;
    int GetParamCount() const override;
    AnsiString GetSQL() const override;
    void SetSQL(const AnsiString& text) override;
    AnsiString GetParamName(int index) const override;
    TFieldType GetParamType(int index) const override;
    void SetParamType(int index, TFieldType type) override;
    int GetParamKind(int index) const override;
    void SetParamKind(int index, int kind) override;
    AnsiString GetParamText(int index) const override;
    void SetParamText(int index, const AnsiString& text) override;
    Variant GetParamValue(int index) const override;
    void SetParamValue(int index, const Variant& value) override;
    // Database errors are swallowed and leave the list as it was.
    void GetTableNames(const AnsiString& connection, TStrings& list) override;
    // A connection name of a component of another class raises EInvalidCast.
    void GetTableFieldNames(const AnsiString& connection, const AnsiString& table, TStrings& list) override;

    // Fills the value parameters as an open does, then runs the statement without a result.
    void ExecSql();

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

  private:
    TADOQuery* FQuery;
};

// The palette group "ADO", the inspector editors and the script unit "KXD_ADO".
void KXRegisterADOComponents();
