#include "platform/db/ado.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <map>

KX_DEFINE_CLASS(TADOConnection, TComponent)
KX_DEFINE_CLASS(TCustomADODataSet, TDataSet)
KX_DEFINE_CLASS(TADOQuery, TCustomADODataSet)
KX_DEFINE_CLASS(TADOTable, TCustomADODataSet)

namespace {

// --- connection strings ----------------------------------------------------------------------

struct ConnectionSettings {
    QString Driver;
    QString DatabaseName;
    QString Host;
    QString User;
    QString Password;
    int Port = -1;
};

std::map<AnsiString, AnsiString> ConnectionKeys(std::string_view text) {
    std::map<AnsiString, AnsiString> keys;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.find(';', start), text.size());
        std::string_view pair = text.substr(start, end - start);
        size_t equals = pair.find('=');
        if (equals != std::string_view::npos)
            keys[UpperCase(Trim(pair.substr(0, equals)))] = Trim(pair.substr(equals + 1));
        start = end + 1;
    }
    return keys;
}

bool Contains(std::string_view text, std::string_view part) {
    return UpperCase(text).find(UpperCase(part)) != AnsiString::npos;
}

ConnectionSettings ParseConnectionString(const AnsiString& text) {
    ConnectionSettings settings;
    if (text.find('=') == AnsiString::npos) {
        settings.Driver = "QSQLITE";
        settings.DatabaseName = cp936::ToUnicode(Trim(text));
        return settings;
    }
    auto keys = ConnectionKeys(text);
    const AnsiString& provider = keys["PROVIDER"];
    if (Contains(provider, "MSDASQL") || keys.count("DSN") || keys.count("DRIVER")) {
        settings.Driver = "QODBC";
        settings.DatabaseName = cp936::ToUnicode(text);
    } else if (provider.empty() || Contains(provider, "SQLITE")) {
        settings.Driver = "QSQLITE";
        settings.DatabaseName = cp936::ToUnicode(keys["DATA SOURCE"]);
    } else if (Contains(provider, "POSTGRES") || Contains(provider, "PGNP") || Contains(provider, "NPGSQL")) {
        settings.Driver = "QPSQL";
        settings.Host = cp936::ToUnicode(keys["DATA SOURCE"]);
        settings.DatabaseName = cp936::ToUnicode(keys["INITIAL CATALOG"]);
        settings.User = cp936::ToUnicode(keys["USER ID"]);
        settings.Password = cp936::ToUnicode(keys["PASSWORD"]);
        if (!keys["PORT"].empty()) settings.Port = StrToInt(keys["PORT"]);
    } else {
        throw EDatabaseError("Provider cannot be found. It may not be properly installed.");
    }
    return settings;
}

[[noreturn]] void RaiseSqlError(const QSqlError& error) {
    throw EDatabaseError(cp936::FromUnicode(error.text().trimmed()));
}

// --- statements and parameters ---------------------------------------------------------------

bool IsNameByte(char c) {
    auto b = static_cast<unsigned char>(c);
    return std::isalnum(b) || c == '_' || b >= 0x80;
}

// Walks a statement, giving each ":name" placeholder (outside quoted text and comments, and
// not a "::" cast) to `onName`, and everything else to `onText`.
template <class OnText, class OnName> void ScanStatement(std::string_view sql, OnText onText, OnName onName) {
    size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        size_t end = i + 1;
        if (c == '\'' || c == '"') {
            end = sql.find(c, i + 1);
            end = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (c == '-' && sql.substr(i, 2) == "--") {
            end = std::min(sql.find('\n', i), sql.size());
        } else if (c == '/' && sql.substr(i, 2) == "/*") {
            end = sql.find("*/", i + 2);
            end = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == ':' && sql.substr(i, 2) == "::") {
            end = i + 2;
        } else if (c == ':' && i + 1 < sql.size() && IsNameByte(sql[i + 1])) {
            while (end < sql.size() && IsNameByte(sql[end]))
                ++end;
            onName(sql.substr(i + 1, end - i - 1));
            i = end;
            continue;
        }
        onText(sql.substr(i, end - i));
        i = end;
    }
}

QDateTime ToQDateTime(TDateTime value) {
    uint16_t y, m, d, h, n, s, ms;
    DecodeDate(value, y, m, d);
    DecodeTime(value, h, n, s, ms);
    return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

QVariant ToQVariant(const Variant& value, TFieldType type) {
    if (value.IsEmptyOrNull()) return QVariant();
    if (value.IsArray()) {
        const std::vector<uint8_t>& bytes = value.Bytes();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    if (IsBlobFieldType(type) && type != ftMemo) {
        AnsiString bytes = value.AsString();
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    switch (value.VarType()) {
    case varBoolean:
        return value.AsBoolean();
    case varDate:
        return type == ftDate ? QVariant(ToQDateTime(value.AsDate()).date())
                              : QVariant(ToQDateTime(value.AsDate()));
    case varSingle:
    case varDouble:
    case varCurrency:
        return value.AsDouble();
    default:
        break;
    }
    if (value.IsOrdinal()) return qlonglong(value.AsInt64());
    return cp936::ToUnicode(value.AsString());
}

// --- column types ----------------------------------------------------------------------------

struct ColumnType {
    TFieldType Type = ftString;
    int Size = 255;
};

int DeclaredSize(const AnsiString& declared) {
    size_t open = declared.find('(');
    if (open == AnsiString::npos) return 255;
    return StrToIntDef(declared.substr(open + 1, declared.find_first_of(",)", open) - open - 1), 255);
}

// The class library's field type for a declared column type; empty when the name says nothing.
std::optional<ColumnType> TypeOfDeclared(const AnsiString& declaredName) {
    AnsiString name = UpperCase(declaredName);
    auto has = [&](const char* part) { return name.find(part) != AnsiString::npos; };
    if (name.empty()) return std::nullopt;
    if (has("DATETIME") || has("TIMESTAMP")) return ColumnType{ftDateTime, 0};
    if (has("DATE")) return ColumnType{ftDate, 0};
    if (has("TIME")) return ColumnType{ftTime, 0};
    if (has("BIGINT") || has("INT8")) return ColumnType{ftLargeint, 0};
    if (has("BOOL") || name == "BIT") return ColumnType{ftBoolean, 0};
    if (has("INT")) return ColumnType{ftInteger, 0};
    if (has("CHAR"))
        return ColumnType{has("NCHAR") || has("NVARCHAR") ? ftWideString : ftString, DeclaredSize(name)};
    if (has("CLOB") || has("MEMO") || has("LONGTEXT")) return ColumnType{ftMemo, 0};
    if (has("TEXT")) return ColumnType{ftString, 255};
    if (has("BLOB") || has("BINARY") || has("IMAGE") || has("BYTEA")) return ColumnType{ftBlob, 0};
    if (has("GRAPHIC") || has("PICTURE")) return ColumnType{ftGraphic, 0};
    if (has("MONEY") || has("CURRENCY")) return ColumnType{ftCurrency, 0};
    if (has("DEC") || has("NUMERIC")) return ColumnType{ftBCD, 0};
    if (has("REAL") || has("FLOA") || has("DOUB")) return ColumnType{ftFloat, 0};
    return std::nullopt;
}

ColumnType TypeOfMeta(const QSqlField& field) {
    switch (field.metaType().id()) {
    case QMetaType::Bool:
        return {ftBoolean, 0};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
        return {ftInteger, 0};
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return {ftLargeint, 0};
    case QMetaType::Double:
    case QMetaType::Float:
        return {ftFloat, 0};
    case QMetaType::QDate:
        return {ftDate, 0};
    case QMetaType::QTime:
        return {ftTime, 0};
    case QMetaType::QDateTime:
        return {ftDateTime, 0};
    case QMetaType::QByteArray:
        return {ftBlob, 0};
    default:
        return {ftString, field.length() > 0 ? field.length() : 255};
    }
}

// SQLite reports only its storage classes; the declared column types, which name dates,
// money and sizes, come from the table's description.
std::optional<ColumnType> SqliteDeclaredType(QSqlDatabase& db, const QSqlField& field) {
    if (db.driverName() != "QSQLITE" || field.tableName().isEmpty()) return std::nullopt;
    QSqlQuery info(db);
    if (!info.exec("PRAGMA table_info(" +
                   db.driver()->escapeIdentifier(field.tableName(), QSqlDriver::TableName) + ")"))
        return std::nullopt;
    while (info.next())
        if (info.value(1).toString().compare(field.name(), Qt::CaseInsensitive) == 0)
            return TypeOfDeclared(cp936::FromUnicode(info.value(2).toString()));
    return std::nullopt;
}

TDateTime FromQDateTime(const QDateTime& value) {
    QDate date = value.date();
    QTime time = value.time();
    TDateTime day = date.isValid() ? EncodeDate(date.year(), date.month(), date.day()) : 0.0;
    TDateTime part =
        time.isValid() ? EncodeTime(time.hour(), time.minute(), time.second(), time.msec()) : 0.0;
    return day < 0 ? day - part : day + part;
}

Variant DateFromQVariant(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return Variant::FromDate(FromQDateTime(value.toDateTime()));
    case QMetaType::QTime:
        return Variant::FromDate(FromQDateTime(QDateTime(QDate(), value.toTime())));
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return Variant::FromDate(value.toDouble());
    default:
        break;
    }
    QString text = value.toString().trimmed();
    QDateTime when = QDateTime::fromString(QString(text).replace(' ', 'T'), Qt::ISODateWithMs);
    if (!when.isValid()) when = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    if (!when.isValid()) when = QDateTime(QDate(), QTime::fromString(text, Qt::ISODateWithMs));
    if (!when.time().isValid())
        throw EConvertError("'" + cp936::FromUnicode(text) + "' is not a valid date and time");
    return Variant::FromDate(FromQDateTime(when));
}

Variant FromQVariant(const QVariant& value, TFieldType type) {
    if (value.isNull()) return Variant::Null();
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return Variant(value.toInt());
    case ftLargeint:
        return Variant(int64_t(value.toLongLong()));
    case ftFloat:
        return Variant(value.toDouble());
    case ftCurrency:
        return Variant(value.toDouble());
    case ftBCD:
    case ftFMTBcd:
        return Variant(Currency::FromDouble(value.toDouble()));
    case ftBoolean:
        return Variant(value.toBool());
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return DateFromQVariant(value);
    default:
        break;
    }
    if (IsBlobFieldType(type) && type != ftMemo) {
        QByteArray bytes = value.toByteArray();
        return Variant(AnsiString(bytes.constData(), size_t(bytes.size())));
    }
    return Variant(cp936::FromUnicode(value.toString()));
}

std::atomic<int> connectionCounter{0};

} // namespace

// --- TADOConnection --------------------------------------------------------------------------

TADOConnection::TADOConnection(TComponent* AOwner)
    : TComponent(AOwner), FConnectionName("kx_ado_" + IntToStr(++connectionCounter)) {}

TADOConnection::~TADOConnection() {
    SetConnected(false);
    QSqlDatabase::removeDatabase(QString::fromStdString(FConnectionName));
}

void TADOConnection::SetConnectionString(const AnsiString& value) {
    SetConnected(false);
    FConnectionString = value;
}

bool TADOConnection::Connected() const {
    QString name = QString::fromStdString(FConnectionName);
    return QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen();
}

void TADOConnection::SetConnected(bool value) {
    QString name = QString::fromStdString(FConnectionName);
    if (!value) {
        if (QSqlDatabase::contains(name)) QSqlDatabase::database(name, false).close();
        return;
    }
    if (Connected()) return;
    if (FConnectionString.empty()) throw EDatabaseError("Missing Connection or ConnectionString");
    ConnectionSettings settings = ParseConnectionString(FConnectionString);
    if (QSqlDatabase::contains(name)) QSqlDatabase::removeDatabase(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(settings.Driver, name);
    if (!db.isValid()) throw EDatabaseError("Provider cannot be found. It may not be properly installed.");
    db.setDatabaseName(settings.DatabaseName);
    db.setHostName(settings.Host);
    db.setUserName(settings.User);
    db.setPassword(settings.Password);
    db.setPort(settings.Port);
    if (!db.open()) RaiseSqlError(db.lastError());
}

QSqlDatabase TADOConnection::Database() {
    SetConnected(true);
    return QSqlDatabase::database(QString::fromStdString(FConnectionName), false);
}

void TADOConnection::GetTableNames(TStrings& list, bool systemTables) {
    QSqlDatabase db = Database();
    QStringList names = db.tables(QSql::Tables);
    if (systemTables) names += db.tables(QSql::SystemTables);
    names.sort(Qt::CaseInsensitive);
    list.Clear();
    for (const QString& name : names)
        list.Add(cp936::FromUnicode(name));
}

// --- TParameters -----------------------------------------------------------------------------

TParameter& TParameters::Items(int index) {
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return FItems[size_t(index)];
}

TParameter* TParameters::FindParam(std::string_view name) {
    for (TParameter& parameter : FItems)
        if (AnsiSameText(parameter.Name, name)) return &parameter;
    return nullptr;
}

TParameter& TParameters::ParamByName(std::string_view name) {
    TParameter* parameter = FindParam(name);
    if (!parameter) throw EDatabaseError("Parameter '" + AnsiString(name) + "' not found");
    return *parameter;
}

void TParameters::ParseSQL(std::string_view sql) {
    std::vector<TParameter> items;
    ScanStatement(
        sql, [](std::string_view) {},
        [&](std::string_view name) {
            for (const TParameter& known : items)
                if (AnsiSameText(known.Name, name)) return;
            TParameter* old = FindParam(name);
            TParameter parameter;
            parameter.Name = AnsiString(name);
            items.push_back(old ? *old : parameter);
        });
    FItems = std::move(items);
}

// --- TCustomADODataSet -----------------------------------------------------------------------

TCustomADODataSet::TCustomADODataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TCustomADODataSet::~TCustomADODataSet() = default;

void TCustomADODataSet::SetConnection(TADOConnection* value) {
    Close();
    FConnection = value;
    if (value) value->FreeNotification(this);
}

void TCustomADODataSet::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent == FConnection) {
        FPending.reset();
        FConnection = nullptr;
    }
    TDataSet::Notification(AComponent, Operation);
}

std::unique_ptr<QSqlQuery> TCustomADODataSet::RunStatement() {
    if (!FConnection) throw EDatabaseError("Missing Connection or ConnectionString");
    QSqlDatabase db = FConnection->Database();
    AnsiString statement;
    std::vector<AnsiString> names;
    ScanStatement(
        CommandText(), [&](std::string_view text) { statement += text; },
        [&](std::string_view name) {
            statement += '?';
            names.emplace_back(name);
        });
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(cp936::ToUnicode(statement))) RaiseSqlError(query->lastError());
    TParameters* parameters = CommandParameters();
    for (const AnsiString& name : names) {
        if (!parameters) throw EDatabaseError("Parameter '" + name + "' not found");
        const TParameter& parameter = parameters->ParamByName(name);
        query->addBindValue(ToQVariant(parameter.Value, parameter.DataType));
    }
    if (!query->exec()) RaiseSqlError(query->lastError());
    return query;
}

void TCustomADODataSet::InternalInitFieldDefs() {
    FPending.reset();
    FieldDefs().Clear();
    FPending = RunStatement();
    QSqlRecord record = FPending->record();
    QSqlDatabase db = FConnection->Database();
    for (int i = 0; i < record.count(); ++i) {
        QSqlField field = record.field(i);
        ColumnType type = SqliteDeclaredType(db, field).value_or(TypeOfMeta(field));
        FieldDefs().Add(cp936::FromUnicode(field.name()), type.Type, type.Size);
    }
}

void TCustomADODataSet::InternalOpen() {
    std::unique_ptr<QSqlQuery> query = std::move(FPending);
    if (!query) query = RunStatement();
    ClearCachedRows();
    while (query->next()) {
        std::vector<Variant> row;
        for (int i = 0; i < FieldDefs().Count(); ++i)
            row.push_back(FromQVariant(query->value(i), FieldDefs().Items(i).DataType));
        AddCachedRow(std::move(row));
    }
}

void TCustomADODataSet::InternalClose() {
    FPending.reset();
    ClearCachedRows();
}

// --- TADOQuery -------------------------------------------------------------------------------

TADOQuery::TADOQuery(TComponent* AOwner) : TCustomADODataSet(AOwner) {
    FSQL.SetOnChange([this](TObject*) {
        Close();
        FParameters.ParseSQL(FSQL.Text());
    });
}

int TADOQuery::ExecSQL() {
    FParameters.ParseSQL(FSQL.Text());
    return RunStatement()->numRowsAffected();
}

void TADOQuery::InternalInitFieldDefs() {
    TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    if (master && master->Active()) {
        for (int i = 0; i < FParameters.Count(); ++i) {
            TParameter& parameter = FParameters.Items(i);
            if (TField* field = master->FindField(parameter.Name)) parameter.Value = field->AsVariant();
        }
    }
    TCustomADODataSet::InternalInitFieldDefs();
}

void TADOQuery::MasterChanged() {
    if (!MasterSource()) return TCustomADODataSet::MasterChanged();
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

AnsiString TADOTable::CommandText() const {
    if (!Connection()) throw EDatabaseError("Missing Connection or ConnectionString");
    QSqlDriver* driver = Connection()->Database().driver();
    auto quoted = [&](const AnsiString& name) {
        return cp936::FromUnicode(driver->escapeIdentifier(cp936::ToUnicode(name), QSqlDriver::FieldName));
    };
    AnsiString text =
        "SELECT * FROM " +
        cp936::FromUnicode(driver->escapeIdentifier(cp936::ToUnicode(FTableName), QSqlDriver::TableName));
    AnsiString order;
    for (std::string_view rest = IndexFieldNames(); !rest.empty();) {
        size_t end = std::min(rest.find(';'), rest.size());
        AnsiString name = Trim(rest.substr(0, end));
        if (!name.empty()) order += (order.empty() ? " ORDER BY " : ", ") + quoted(name);
        rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
    }
    return text + order;
}
