#pragma once
// SQL datasets over QtSql, under the names of the ADO classes that layouts and the host use:
// a connection, a query with parameters and a table. A connection string chooses the driver:
// an SQLite file by default, PostgreSQL or ODBC when the string names them. A dataset reads its
// rows as its users ask for them (dataset.h); text arrives as UTF-8 and is kept as code page 936.
// Values always travel as bound parameters, never inside the statement text.
//
// A connection runs one statement's rows at a time on some servers (a PostgreSQL connection
// drops the rows of a result still being read when it runs another statement), and a result
// being read holds the database's read lock. So whoever takes the connection's database to run
// a statement (Database()), and closing the connection, first lets every dataset still reading
// over it read its remaining rows.
#include "platform/db/dataset.h"
#include "platform/rtl/string_list.h"

#include <functional>
#include <memory>

class QSqlDatabase;
class QSqlQuery;
class TCustomADODataSet;

// Where the rows of a result are kept. Rows are always cached here; the setting is kept for
// the layouts and programs that store it.
enum TCursorLocation { clUseServer, clUseClient };

// Asks for the user name and password before a connection whose LoginPrompt is set opens:
// `userName` comes in as the connection string gives it; false means the user cancelled.
using TLoginDialogProc =
    std::function<bool(const AnsiString& databaseName, AnsiString& userName, AnsiString& password)>;
// Installs the process-wide prompt (the forms layer installs its dialog); answers the one it
// replaces. Without one, connections open with what their connection strings hold.
TLoginDialogProc SetLoginDialogProc(TLoginDialogProc proc);

class TADOConnection : public TComponent {
    KX_CLASS(TADOConnection)
  public:
    explicit TADOConnection(TComponent* AOwner = nullptr);
    ~TADOConnection() override;

    // The forms ParseConnectionString reads (sql_text.h). Values may be quoted to hold ";".
    // "Connect Timeout=<seconds>" limits the wait for a server (5 by default). An SQLite file
    // must exist: it is opened, never created ("Mode=Read" opens it read-only); a "file:" URI
    // as the data source is handed to SQLite as it stands, e.g. to create a database.
    // Setting it disconnects.
    const AnsiString& ConnectionString() const { return FConnectionString; }
    void SetConnectionString(const AnsiString& value);
    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool value) { FLoginPrompt = value; }
    TCursorLocation CursorLocation() const { return FCursorLocation; }
    void SetCursorLocation(TCursorLocation value) { FCursorLocation = value; }

    // Raises EDatabaseError with the driver's message when the connection fails or the
    // provider is unknown, and the silent EAbort when the user cancels the login prompt. The
    // password typed there is handed to the driver and kept nowhere else.
    bool Connected() const;
    void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // The user tables (and, when asked, the system tables), sorted.
    void GetTableNames(TStrings& list, bool systemTables = false);

    // For the datasets over this connection: the open database, connecting first. Datasets
    // still reading over it read their remaining rows first.
    QSqlDatabase Database();

  private:
    friend class TCustomADODataSet;
    // The datasets holding a statement on this connection, which read their rows before
    // another statement runs.
    std::vector<TCustomADODataSet*> FReaders;
    void ReleaseReaders();

    AnsiString FConnectionString;
    AnsiString FConnectionName; // unique per object: QtSql keeps connections by name
    bool FLoginPrompt = false;
    TCursorLocation FCursorLocation = clUseClient;
};

enum TParameterAttribute { paSigned, paNullable, paLong };

struct TParameter {
    AnsiString Name;
    TFieldType DataType = ftUnknown; // ftUnknown: taken from the value
    Variant Value;
    uint32_t Attributes = SetMember(paNullable);
};

class TParameters {
  public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TParameter& Items(int index);
    TParameter* FindParam(std::string_view name); // ignoring case; null when absent
    // Raises EDatabaseError "Parameter '<name>' not found".
    TParameter& ParamByName(std::string_view name);
    // Reads the ":name" placeholders of a statement (quoted text, comments and "::" casts are
    // skipped); parameters already known keep their values.
    void ParseSQL(std::string_view sql);

  private:
    std::vector<TParameter> FItems;
};

// The common part of the table and the query: a statement run over a connection.
class TCustomADODataSet : public TDataSet {
    KX_CLASS(TCustomADODataSet)
  public:
    explicit TCustomADODataSet(TComponent* AOwner = nullptr);
    ~TCustomADODataSet() override;
    TADOConnection* Connection() const { return FConnection; }
    void SetConnection(TADOConnection* value);
    TCursorLocation CursorLocation() const { return FCursorLocation; }
    void SetCursorLocation(TCursorLocation value) { FCursorLocation = value; }

  protected:
    // The statement with ":name" placeholders, and the parameters it reads.
    virtual AnsiString CommandText() const = 0;
    virtual TParameters* CommandParameters() { return nullptr; }

    void InternalInitFieldDefs() override;
    void InternalOpen() override;
    bool InternalFetch(int count) override;
    void InternalClose() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Prepares the statement, binds the parameters and runs it; raises with the driver's text.
    std::unique_ptr<QSqlQuery> RunStatement();

  private:
    friend class TADOConnection;
    struct Reading;

    TADOConnection* FConnection = nullptr;
    TCursorLocation FCursorLocation = clUseClient;
    // Run while the field definitions were read, so that opening doesn't run it twice.
    std::unique_ptr<QSqlQuery> FPending;
    // The statement whose rows are being read, while some are still to come.
    std::unique_ptr<Reading> FReading;
    // Another statement is about to run on the connection: the statement held is read to its
    // end, or dropped when it was only run for the field definitions.
    void ReleaseStatement();
    void EndReading();
    void HoldsStatement();
};

class TADOQuery : public TCustomADODataSet {
    KX_CLASS(TADOQuery)
  public:
    explicit TADOQuery(TComponent* AOwner = nullptr);
    // Changing the statement closes the query and reads its parameters again.
    TStrings& SQL() { return FSQL; }
    TParameters& Parameters() { return FParameters; }
    // A statement that returns no rows; answers the rows affected.
    int ExecSQL();
    // The master: its current record fills the parameters, and the query opens again as the
    // master moves. A parameter takes the master field of its own name unless MasterParams
    // names another: one "parameter=field" a line, e.g. "order_id=id" fills :order_id from the
    // master's id. A named field the master lacks raises EDatabaseError when the query opens.
    TDataSource* DataSource() const { return MasterSource(); }
    void SetDataSource(TDataSource* value) { SetMasterSource(value); }
    TStrings& MasterParams() { return FMasterParams; }

  protected:
    AnsiString CommandText() const override { return FSQL.Text(); }
    TParameters* CommandParameters() override { return &FParameters; }
    void MasterChanged() override;

    void InternalInitFieldDefs() override;

  private:
    TStringList FSQL;
    TParameters FParameters;
    TStringList FMasterParams;
};

class TADOTable : public TCustomADODataSet {
    KX_CLASS(TADOTable)
  public:
    using TCustomADODataSet::TCustomADODataSet;
    const AnsiString& TableName() const { return FTableName; }
    void SetTableName(const AnsiString& value);
    // An index of the table whose fields order the rows while IndexFieldNames is empty.
    // Setting it closes the table.
    const AnsiString& IndexName() const { return FIndexName; }
    void SetIndexName(const AnsiString& value);
    // The names of the table's indexes as the database's catalogue lists them, sorted.
    void GetIndexNames(TStrings& list);
    // The fields of one of them, separated by ";"; empty for an unknown name.
    AnsiString IndexFields(const AnsiString& indexName);

  protected:
    // All rows of the table, ordered by IndexFieldNames, else by the fields of IndexName.
    AnsiString CommandText() const override;

  private:
    AnsiString FTableName;
    AnsiString FIndexName;
};
