/*
 * Runs SQL statements through QtSql and hands their rows to the dataset base class in batches.
 * Reading the field definitions runs the statement and parks it in FPending; InternalOpen moves it
 * into a Reading, and InternalFetch converts and keeps rows until the result ends. The
 * connection's FReaders list ties the datasets together: a dataset is listed while it holds a
 * statement, and Database() makes the listed ones finish or drop theirs before another runs.
 * Names, statements and messages are code page 936 in the program and Unicode in Qt, so they are
 * converted on the way in and out.
 */
#include "platform/db/ado.h"

#include "platform/db/db_texts.h"
#include "platform/db/sql_text.h"
#include "platform/db/sql_values.h"
#include "platform/db/sqlite_rows.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <map>
#include <utility>

KX_DEFINE_CLASS(TADOConnection, TComponent)
KX_DEFINE_CLASS(TCustomADODataSet, TDataSet)
KX_DEFINE_CLASS(TADOQuery, TCustomADODataSet)
KX_DEFINE_CLASS(TADOTable, TCustomADODataSet)

namespace {

[[noreturn]] void RaiseSqlError(const QSqlError& error, const QSqlDatabase& db) {
    throw EDatabaseError(SqlErrorText(error, db.databaseName()));
}

// A result whose rows ran out because the driver failed (a value it could not compute, a
// connection that dropped) ends with an error; one read to its end has none.
void CheckReadToEnd(const QSqlQuery& query, const QSqlDatabase& db) {
    if (query.lastError().type() != QSqlError::NoError) RaiseSqlError(query.lastError(), db);
}

// SQLite creates a missing database file unless told not to, and a misspelt name would then
// read as an empty database; so an existing file is opened through a URI that forbids
// creating. A "file:" URI of the caller's own (which may ask to create) and ":memory:" are
// passed on as they are.
QString SqliteDatabaseName(const ConnectionSettings& settings) {
    const QString& name = settings.DatabaseName;
    if (name == ":memory:" || name.startsWith("file:", Qt::CaseInsensitive)) return name;
    // A directory is refused here as well as a missing file, before the driver sees the name.
    if (!QFileInfo(name).isFile())
        throw EDatabaseError(KXRtlText(rtltext::DbNoFile, {cp936::FromUnicode(name)}));
    QUrl uri = QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath());
    uri.setQuery(settings.ReadOnly ? "mode=ro" : "mode=rw");
    return uri.toString(QUrl::FullyEncoded);
}

// The Debian package that holds each Qt driver the connection strings lead to.
const char* DriverPackage(const QString& driver) {
    if (driver == "QSQLITE") return "libqt6sql6-sqlite";
    if (driver == "QPSQL") return "libqt6sql6-psql";
    if (driver == "QODBC") return "libqt6sql6-odbc";
    return "qt6-base-dev";
}

// A connection string's provider as its author wrote it; the driver for one that names none.
AnsiString ProviderOf(const AnsiString& connectionString, const QString& driver) {
    const AnsiString provider = ConnectionStringKeys(connectionString)["PROVIDER"];
    return provider.empty() ? cp936::FromUnicode(driver) : KXCleanDetail(provider);
}

// Which component a missing connection leaves without data: its name, else its statement's
// first line (cut short) or its table.
AnsiString WhichDataSet(const TCustomADODataSet& dataSet) {
    if (!dataSet.Name().empty()) return KXRtlText(dbtext::WhichQuery, {dataSet.Name()});
    if (const auto* table = dynamic_cast<const TADOTable*>(&dataSet))
        return KXRtlText(dbtext::WhichTable, {table->TableName()});
    // SQL() has no const form, hence the cast; the text is only read.
    const auto* query = dynamic_cast<const TADOQuery*>(&dataSet);
    if (!query) return {};
    // One line, each run of blanks and line ends one blank.
    AnsiString statement =
        cp936::FromUnicode(cp936::ToUnicode(const_cast<TADOQuery*>(query)->SQL().Text()).simplified());
    // Lengths are in bytes. The cut advances by whole characters until it reaches 77 or more, so a
    // two-byte character is not split: single-byte text gives 77 + 3 = 80 bytes, while a two-byte
    // character starting at 76 moves the cut to 78 and gives 81. The minimum step of 1 keeps the
    // loop from standing still.
    if (statement.size() > 80) {
        size_t cut = 0;
        while (cut < 77)
            cut += size_t(std::max(1, CharLengthAt(statement, cut)));
        statement = statement.substr(0, cut) + "...";
    }
    return KXRtlText(dbtext::WhichQuery, {statement});
}

[[noreturn]] void RaiseNoConnection(const TCustomADODataSet& dataSet) {
    const AnsiString which = WhichDataSet(dataSet);
    throw EDatabaseError(KXRtlText(rtltext::DbNoConnection) + (which.empty() ? AnsiString() : "\n" + which));
}

void Configure(QSqlDatabase& db, const ConnectionSettings& settings) {
    if (settings.Driver == "QSQLITE") {
        db.setDatabaseName(SqliteDatabaseName(settings));
        // QSQLITE_OPEN_URI makes SQLite read the name as a URI; without it the whole text, mode
        // included, would be taken as a file name. The read-only option also covers the names
        // passed on as they are, which had no "mode=ro" added.
        db.setConnectOptions(settings.ReadOnly ? "QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"
                                               : "QSQLITE_OPEN_URI");
        return;
    }
    db.setDatabaseName(settings.DatabaseName);
    db.setHostName(settings.Host);
    db.setUserName(settings.User);
    db.setPassword(settings.Password);
    db.setPort(settings.Port);
    // Without a limit, a server that accepts the connection and never answers hangs the caller.
    if (settings.Driver == "QPSQL" && settings.ConnectTimeout > 0)
        db.setConnectOptions("connect_timeout=" + QString::number(settings.ConnectTimeout));
}

// SQLite reports only its storage classes; the declared column types, which name dates,
// money and sizes, come from the table's description, read once per table.
class SqliteDeclaredTypes {
  public:
    explicit SqliteDeclaredTypes(QSqlDatabase& db) : FDb(db) {}
    // Answers nothing for other drivers, for a result column without a source table (such as an
    // expression) and for a name the table's description lacks; the caller then falls back on the
    // driver's own field type. Names are lower-cased both here and in Read, so that the case used
    // in the statement does not matter.
    std::optional<ColumnType> Of(const QSqlField& field) {
        if (FDb.driverName() != "QSQLITE" || field.tableName().isEmpty()) return std::nullopt;
        auto table = FTables.find(field.tableName());
        if (table == FTables.end()) table = FTables.emplace(field.tableName(), Read(field.tableName())).first;
        auto declared = table->second.find(field.name().toLower());
        if (declared == table->second.end()) return std::nullopt;
        return TypeOfDeclared(cp936::FromUnicode(declared->second));
    }

  private:
    std::map<QString, QString> Read(const QString& table) {
        std::map<QString, QString> columns;
        // The query uses the open handle directly. Going through Database() would release the
        // connection's readers, among them the pending statement whose columns are being typed
        // here.
        QSqlQuery info(FDb);
        info.setForwardOnly(true);
        if (!info.exec("PRAGMA table_info(" + FDb.driver()->escapeIdentifier(table, QSqlDriver::TableName) +
                       ")"))
            return columns;
        // In a table_info row, value 1 is the column's name and value 2 its declared type.
        while (info.next())
            columns.emplace(info.value(1).toString().toLower(), info.value(2).toString());
        CheckReadToEnd(info, FDb);
        return columns;
    }

    QSqlDatabase& FDb;
    std::map<QString, std::map<QString, QString>> FTables;
};

// Numbers the QtSql connection names across the process; atomic, so that two threads creating
// connections at once cannot get the same name.
std::atomic<int> connectionCounter{0};

// The static inside the function is made on first use, so a prompt can be installed even while
// other globals are being initialised. It is empty until then, and the reference lets
// SetLoginDialogProc replace it in place.
TLoginDialogProc& LoginDialog() {
    static TLoginDialogProc proc;
    return proc;
}

// The login prompt's answer replaces the connection string's user and password.
void AskLogin(ConnectionSettings& settings) {
    const TLoginDialogProc& ask = LoginDialog();
    if (!ask) return;
    AnsiString user = cp936::FromUnicode(settings.User);
    // Starts empty: the prompt is shown the connection string's user but not its password.
    AnsiString password;
    if (!ask(cp936::FromUnicode(settings.DatabaseName), user, password))
        throw EAbort(KXRtlText(rtltext::Aborted));
    settings.User = cp936::ToUnicode(user);
    settings.Password = cp936::ToUnicode(password);
}

} // namespace

TLoginDialogProc SetLoginDialogProc(TLoginDialogProc proc) {
    return std::exchange(LoginDialog(), std::move(proc));
}

// --- TADOConnection --------------------------------------------------------------------------

TADOConnection::TADOConnection(TComponent* AOwner)
    : TComponent(AOwner), FConnectionName("kx_ado_" + IntToStr(++connectionCounter)) {}

TADOConnection::~TADOConnection() {
    SetConnected(false);
    for (TCustomADODataSet* reader : std::vector<TCustomADODataSet*>(FReaders))
        reader->ReleaseStatement();
    QSqlDatabase::removeDatabase(QString::fromStdString(FConnectionName));
}

// Disconnecting first lets the datasets finish their rows from the old database. The new string is
// not checked here; mistakes in it show at the next connect.
void TADOConnection::SetConnectionString(const AnsiString& value) {
    SetConnected(false);
    FConnectionString = value;
}

bool TADOConnection::Connected() const {
    QString name = QString::fromStdString(FConnectionName);
    // The false argument keeps QtSql from opening the connection merely because it was asked for.
    return QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen();
}

// Does nothing when asked to open an open connection. Closing releases the readers before the
// handle closes, since their remaining rows can no longer be fetched afterwards.
void TADOConnection::SetConnected(bool value) {
    QString name = QString::fromStdString(FConnectionName);
    if (!value) {
        // The datasets keep the rows they were reading, as if read when they opened.
        ReleaseReaders();
        if (QSqlDatabase::contains(name)) QSqlDatabase::database(name, false).close();
        return;
    }
    if (Connected()) return;
    if (FConnectionString.empty())
        throw EDatabaseError(
            KXRtlText(rtltext::DbNoConnection) +
            (Name().empty() ? AnsiString() : "\n" + KXRtlText(dbtext::WhichConnection, {Name()})));
    const AnsiString resolved = ResolveDataLink(FConnectionString);
    ConnectionSettings settings = ParseConnectionString(resolved);
    // The answer goes into the local settings, so FConnectionString stays as it was and the next
    // connect asks again.
    if (FLoginPrompt) AskLogin(settings);
    // An earlier connection, closed or failed, may still be registered under this name with
    // another driver or other options. It is removed so that the new one starts without them.
    if (QSqlDatabase::contains(name)) QSqlDatabase::removeDatabase(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(settings.Driver, name);
    if (!db.isValid())
        throw EDatabaseError(KXRtlText(rtltext::DbNoDriver) + "\n" +
                             KXRtlText(dbtext::DriverMissing, {ProviderOf(resolved, settings.Driver),
                                                               cp936::FromUnicode(settings.Driver),
                                                               AnsiString(DriverPackage(settings.Driver))}));
    Configure(db, settings);
    // After a failure the name stays registered but closed: Connected() answers false, and the
    // next attempt replaces the entry.
    if (!db.open()) RaiseSqlError(db.lastError(), db);
}

// Each call releases the readers, even when the connection was already open. That includes the
// calling dataset's own statement, so a caller must take the handle before it runs a statement,
// not while it still needs one.
QSqlDatabase TADOConnection::Database() {
    SetConnected(true);
    ReleaseReaders();
    return QSqlDatabase::database(QString::fromStdString(FConnectionName), false);
}

void TADOConnection::ReleaseReaders() {
    // Loops over a copy, because ReleaseStatement can take a dataset out of FReaders and would
    // invalidate the iterators of a loop over the list itself.
    for (TCustomADODataSet* reader : std::vector<TCustomADODataSet*>(FReaders))
        reader->ReleaseStatement();
}

void TADOConnection::GetTableNames(TStrings& list, bool systemTables) {
    QSqlDatabase db = Database();
    QStringList names = db.tables(QSql::Tables);
    if (systemTables) names += db.tables(QSql::SystemTables);
    names.sort(Qt::CaseInsensitive);
    // The caller's list is cleared only after the catalogue has been read, so a failed connection
    // leaves it unchanged.
    list.Clear();
    for (const QString& name : names)
        list.Add(cp936::FromUnicode(name));
}

// --- TParameters -----------------------------------------------------------------------------

TParameter& TParameters::Items(int index) {
    if (index < 0 || index >= Count()) throw EListError(KXRtlText(rtltext::ListIndex, {index}));
    return FItems[size_t(index)];
}

TParameter* TParameters::FindParam(std::string_view name) {
    for (TParameter& parameter : FItems)
        if (AnsiSameText(parameter.Name, name)) return &parameter;
    return nullptr;
}

TParameter& TParameters::ParamByName(std::string_view name) {
    TParameter* parameter = FindParam(name);
    if (!parameter) throw EDatabaseError(KXRtlText(rtltext::DbParameterMissing, {AnsiString(name)}));
    return *parameter;
}

// Builds a new list in order of first appearance, one entry per name, ignoring case. A known
// parameter is copied whole, with its type and value, and one the statement no longer names is
// dropped. With id = 5 held, the names ID, x, id give two entries: id, still 5, and a new x
// without a value. References obtained from the old list are invalid afterwards.
void TParameters::ParseSQL(std::string_view sql) {
    std::vector<TParameter> items;
    for (const AnsiString& name : RewriteStatement(sql).Names) {
        auto known = [&](const TParameter& item) { return AnsiSameText(item.Name, name); };
        if (std::any_of(items.begin(), items.end(), known)) continue;
        TParameter parameter;
        parameter.Name = name;
        TParameter* old = FindParam(name);
        items.push_back(old ? *old : parameter);
    }
    FItems = std::move(items);
}

// --- TCustomADODataSet -----------------------------------------------------------------------

TCustomADODataSet::TCustomADODataSet(TComponent* AOwner) : TDataSet(AOwner) {}

// The rows of one statement as they are read, and how each column's values are kept.
struct TCustomADODataSet::Reading {
    // Declared before the SQLite reader, and so destroyed after it: that reader works on this
    // query.
    std::unique_ptr<QSqlQuery> Query;
    std::vector<ColumnReader> Readers;
    std::unique_ptr<TSqliteRows> Sqlite; // reads the query's rows when SQLite runs it
    // Rows kept so far; a fetch error reports this number.
    int Rows = 0;
};

// Dropping both statements makes HoldsStatement take this dataset off the connection's list, which
// would otherwise keep a pointer to a destroyed object.
TCustomADODataSet::~TCustomADODataSet() {
    FPending.reset();
    FReading.reset();
    HoldsStatement();
}

void TCustomADODataSet::SetConnection(TADOConnection* value) {
    // Closes while FConnection is still the old one, because HoldsStatement finds the list to
    // leave through it.
    Close();
    FConnection = value;
    if (value) value->FreeNotification(this);
}

void TCustomADODataSet::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent == FConnection) {
        FPending.reset();
        FReading.reset();
        HoldsStatement();
        FConnection = nullptr;
    }
    TDataSet::Notification(AComponent, Operation);
}

// Returns a query that has run but stands before its first row, owned by the caller. Taking the
// database first makes the other datasets on the connection, and this one, give up the statements
// they hold.
std::unique_ptr<QSqlQuery> TCustomADODataSet::RunStatement() {
    if (!FConnection) RaiseNoConnection(*this);
    QSqlDatabase db = FConnection->Database();
    // The text is built before the query exists, since a table may have to ask the catalogue for
    // its index fields and so run statements of its own.
    DriverStatement statement = RewriteStatement(CommandText());
    auto query = std::make_unique<QSqlQuery>(db);
    // Must be set before the statement runs. The driver then need not keep rows already passed,
    // which is enough here because the dataset caches them itself.
    query->setForwardOnly(true);
    if (!statement.Prepared()) {
        if (!query->exec(cp936::ToUnicode(statement.Text))) RaiseSqlError(query->lastError(), db);
        return query;
    }
    if (!query->prepare(cp936::ToUnicode(statement.Text))) RaiseSqlError(query->lastError(), db);
    bool datesAsText = db.driverName() != "QODBC";
    TParameters* parameters = CommandParameters();
    // Values are bound by position, so the order of Names has to match the placeholders in the
    // rewritten text; a name listed twice is bound twice.
    for (const AnsiString& name : statement.Names) {
        if (!parameters) throw EDatabaseError(KXRtlText(rtltext::DbParameterMissing, {name}));
        const TParameter& parameter = parameters->ParamByName(name);
        query->addBindValue(ToDriverValue(parameter.Value, parameter.DataType, datesAsText));
    }
    if (!query->exec()) RaiseSqlError(query->lastError(), db);
    return query;
}

// Registers with the connection while a statement is held, and leaves when none is.
void TCustomADODataSet::HoldsStatement() {
    if (!FConnection) return;
    std::vector<TCustomADODataSet*>& readers = FConnection->FReaders;
    // Safe to repeat: a dataset is added once and removed once. It has to follow a change to
    // FPending or FReading, or the list goes stale and the connection misses a statement it should
    // end.
    const bool holds = FPending || FReading;
    const bool listed = std::find(readers.begin(), readers.end(), this) != readers.end();
    if (holds && !listed) readers.push_back(this);
    if (!holds && listed) std::erase(readers, this);
}

void TCustomADODataSet::ReleaseStatement() {
    // No row has been taken from a pending result, so it can simply be dropped; InternalOpen runs
    // the statement again when it finds none.
    FPending.reset();
    if (FReading) ReadRemainingRows();
    // A reading that could not end now (the dataset is in the middle of reading) is dropped
    // by its own end.
    if (!FReading) HoldsStatement();
}

void TCustomADODataSet::EndReading() {
    FReading.reset();
    HoldsStatement();
}

void TCustomADODataSet::InternalInitFieldDefs() {
    FPending.reset();
    HoldsStatement();
    FieldDefs().Clear();
    if (!FConnection) RaiseNoConnection(*this);
    // Taken before the statement runs, because a call to Database() afterwards would drop the
    // result stored in FPending.
    QSqlDatabase db = FConnection->Database();
    FPending = RunStatement();
    // Registers the pending result at once, so that another dataset using the connection before
    // this one opens can have it dropped.
    HoldsStatement();
    QSqlRecord record = FPending->record();
    SqliteDeclaredTypes declared(db);
    for (int i = 0; i < record.count(); ++i) {
        QSqlField field = record.field(i);
        // The declared SQLite type wins; the driver's metadata serves where there is none.
        ColumnType type = declared.Of(field).value_or(TypeOfMeta(field));
        FieldDefs().Add(cp936::FromUnicode(field.name()), type.Type, type.Size);
    }
}

void TCustomADODataSet::InternalOpen() {
    auto reading = std::make_unique<Reading>();
    reading->Query = std::move(FPending);
    // The pending result may be gone, for example because another dataset ran a statement in
    // between.
    if (!reading->Query) reading->Query = RunStatement();
    ClearCachedRows();
    // Converters are matched to result columns by position, so the field definitions must be in
    // the order of the statement's columns.
    for (int i = 0; i < FieldDefs().Count(); ++i)
        reading->Readers.push_back(ReaderFor(FieldDefs().Items(i).DataType));
    reading->Sqlite = TSqliteRows::For(*reading->Query, reading->Readers);
    // Set only when the reading is complete, so an exception above leaves no half-built one
    // behind.
    FReading = std::move(reading);
    HoldsStatement();
}

// Reads up to `count` more rows; true means all of them came, not that more follow. With 120 rows
// and batches of 50, two calls return true and the third keeps 20 and returns false. With exactly
// 100 rows the second still returns true, and the third finds the end without keeping a row. Once
// the reading has ended, further calls return false at once.
bool TCustomADODataSet::InternalFetch(int count) {
    if (!FReading) return false;
    QSqlQuery& query = *FReading->Query;
    const std::vector<ColumnReader>& readers = FReading->Readers;
    // Between two calls the database may have been closed under the query: the driver then
    // says so itself.
    if (FReading->Sqlite && !FReading->Sqlite->HeldBy(query)) FReading->Sqlite.reset();
    std::vector<Variant> row;
    for (int n = 0; n < count; ++n) {
        bool read = false;
        // Declared outside the try block so that the handler can name the field whose value
        // failed.
        size_t column = 0; // the column being read
        try {
            if (FReading->Sqlite) {
                read = FReading->Sqlite->Next(row);
            } else if ((read = query.next())) {
                row.clear();
                row.reserve(readers.size());
                for (column = 0; column < readers.size(); ++column)
                    row.push_back(readers[column](query.value(int(column))));
            }
        } catch (const Exception& e) {
            // A value that is not of its field's kind (a date column holding other text, an
            // amount beyond the money range): the rows stop at it as at a database's failure.
            if (FReading->Sqlite) column = FReading->Sqlite->ReadingColumn();
            // Copied out first, since EndReading destroys the Reading that holds the count. The
            // failing row is not kept; the ones before it already were.
            const int rows = FReading->Rows;
            EndReading();
            throw EDataFetchError(this, Name(), rows, KXCleanDetail(e.Message()),
                                  FieldDefs().Items(int(column)).Name);
        }
        if (!read) {
            // The rows ran out: at their end, or because the driver failed.
            const QSqlError error = FReading->Sqlite ? FReading->Sqlite->Error() : query.lastError();
            const int rows = FReading->Rows;
            // The error was copied above for the same reason as the count: the query it comes from
            // ends here, and `query` and `readers` must not be used after this call.
            EndReading();
            if (error.type() != QSqlError::NoError)
                throw EDataFetchError(this, Name(), rows, KXCleanDetail(cp936::FromUnicode(error.text())));
            return false;
        }
        KeepRow(row);
        ++FReading->Rows;
    }
    return true;
}

// Unread rows are dropped here, not fetched as ReleaseStatement does, because the cache is emptied
// as well.
void TCustomADODataSet::InternalClose() {
    FPending.reset();
    FReading.reset();
    HoldsStatement();
    ClearCachedRows();
}

// --- TADOQuery -------------------------------------------------------------------------------

TADOQuery::TADOQuery(TComponent* AOwner) : TCustomADODataSet(AOwner) {
    // Runs at each change of the list, so text built up line by line is parsed several times. A
    // parameter missing from one of those stages loses its value; set values once the statement is
    // complete.
    FSQL.SetOnChange([this](TObject*) {
        Close();
        FParameters.ParseSQL(FSQL.Text());
    });
}

// Parsing again keeps the values already set. The statement's query is destroyed before returning,
// and the result is -1 when the driver cannot tell the number of rows.
int TADOQuery::ExecSQL() {
    FParameters.ParseSQL(FSQL.Text());
    return RunStatement()->numRowsAffected();
}

void TADOQuery::InternalInitFieldDefs() {
    TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    // With an inactive master the parameters keep the values they last had.
    if (master && master->Active()) {
        for (int i = 0; i < FParameters.Count(); ++i) {
            TParameter& parameter = FParameters.Items(i);
            // A MasterParams entry goes first and its field must exist, whereas a match by the
            // parameter's own name is optional: a parameter the master has no field for keeps the
            // value the program gave it.
            const AnsiString named = FMasterParams.Values(parameter.Name);
            if (!named.empty())
                parameter.Value = master->FieldByName(named)->AsVariant();
            else if (TField* field = master->FindField(parameter.Name))
                parameter.Value = field->AsVariant();
        }
    }
    // Comes last because the base method runs the statement and binds the values filled in above.
    TCustomADODataSet::InternalInitFieldDefs();
}

void TADOQuery::MasterChanged() {
    if (!MasterSource()) return TCustomADODataSet::MasterChanged();
    // Only an open query follows its master; a closed one is not opened by the master's moves.
    if (Active()) {
        Close();
        Open();
    }
}

// --- TADOTable -------------------------------------------------------------------------------

void TADOTable::SetTableName(const AnsiString& value) {
    Close();
    FTableName = value;
}

void TADOTable::SetIndexName(const AnsiString& value) {
    Close();
    FIndexName = value;
}

namespace {

// Catalogue questions take the names they ask about as bound values.
QStringList CatalogueColumn(QSqlDatabase db, const QString& statement, const QString& name) {
    QSqlQuery query(db);
    QStringList values;
    if (!query.prepare(statement)) RaiseSqlError(query.lastError(), db);
    query.addBindValue(name);
    if (!query.exec()) RaiseSqlError(query.lastError(), db);
    while (query.next())
        values << query.value(0).toString();
    // Without this check, a failure partway would pass for a shorter but complete list.
    CheckReadToEnd(query, db);
    return values;
}

} // namespace

void TADOTable::GetIndexNames(TStrings& list) {
    // Without a connection or a table name the caller's list is left as it was, not cleared.
    if (!Connection() || FTableName.empty()) return;
    QSqlDatabase db = Connection()->Database();
    const QString table = cp936::ToUnicode(FTableName);
    QStringList names;
    // SQLite and PostgreSQL have their catalogues queried; for other drivers only the primary
    // index is listed, and only if it has a name.
    if (db.driverName() == "QSQLITE")
        names = CatalogueColumn(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?",
                                table);
    else if (db.driverName() == "QPSQL")
        names = CatalogueColumn(db, "SELECT indexname FROM pg_indexes WHERE tablename = ?", table);
    else if (QString primary = db.primaryIndex(table).name(); !primary.isEmpty())
        names << primary;
    names.sort(Qt::CaseInsensitive);
    list.Clear();
    for (const QString& name : names)
        list.Add(cp936::FromUnicode(name));
}

AnsiString TADOTable::IndexFields(const AnsiString& indexName) {
    if (!Connection() || indexName.empty()) return {};
    QSqlDatabase db = Connection()->Database();
    const QString index = cp936::ToUnicode(indexName);
    QStringList fields;
    if (db.driverName() == "QSQLITE") {
        fields = CatalogueColumn(db, "SELECT name FROM pragma_index_info(?) ORDER BY seqno", index);
    } else if (db.driverName() == "QPSQL") {
        // The index's indkey holds table column numbers in index order, but the join returns them
        // in no fixed order, so array_position restores it: for the key "3 1", column 3 comes
        // before column 1. An expression in an index has number 0 there, matches no column and is
        // left out.
        fields =
            CatalogueColumn(db,
                            "SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                            "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
                            "WHERE c.relname = ? ORDER BY array_position(i.indkey::int2[], a.attnum)",
                            index);
    } else {
        // Other drivers only describe the primary index, so a different index name gives an empty
        // result.
        QSqlIndex primary = db.primaryIndex(cp936::ToUnicode(FTableName));
        if (primary.name() == index)
            for (int i = 0; i < primary.count(); ++i)
                fields << primary.fieldName(i);
    }
    return cp936::FromUnicode(fields.join(';'));
}

// Needs an open connection even to build the text, as quoting depends on the driver; Database()
// connects if necessary and releases the readers.
AnsiString TADOTable::CommandText() const {
    if (!Connection()) RaiseNoConnection(*this);
    QSqlDriver* driver = Connection()->Database().driver();
    auto quoted = [&](const AnsiString& name) {
        return cp936::FromUnicode(driver->escapeIdentifier(cp936::ToUnicode(name), QSqlDriver::FieldName));
    };
    AnsiString text =
        "SELECT * FROM " +
        cp936::FromUnicode(driver->escapeIdentifier(cp936::ToUnicode(FTableName), QSqlDriver::TableName));
    AnsiString order;
    // IndexFieldNames wins over IndexName, whose fields are looked up only when the first is empty
    // and an index is named.
    const AnsiString orderFields = !IndexFieldNames().empty() || FIndexName.empty()
                                       ? IndexFieldNames()
                                       : const_cast<TADOTable*>(this)->IndexFields(FIndexName);
    // Takes one name per pass, up to the next ";" or the end, and skips blank entries. For "name;
    // ;id" the passes see "name", a blank and "id", giving ORDER BY with name and id, each quoted
    // by the driver. With no usable name there is no ORDER BY, and the row order is the
    // database's.
    for (std::string_view rest = orderFields; !rest.empty();) {
        size_t end = std::min(rest.find(';'), rest.size());
        AnsiString name = Trim(rest.substr(0, end));
        if (!name.empty()) order += (order.empty() ? " ORDER BY " : ", ") + quoted(name);
        rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
    }
    return text + order;
}
