#include "platform/db/sqlite_rows.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QString>

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <sqlite3.h>
#include <string>

namespace {

// The driver holds the statement of its own SQLite library. This library's functions may
// touch it only when that is the same library: when the driver's plugin finds sqlite3_step
// where this library does (a driver built with SQLite inside it finds its own or none).
bool SharesSqlite(const QSqlDriver* driver) {
    Dl_info info{};
    const void* table = *reinterpret_cast<void* const*>(driver); // the driver's virtual table
    if (!dladdr(table, &info) || !info.dli_fname) return false;
    static QMutex mutex;
    static std::map<std::string, bool> known;
    QMutexLocker lock(&mutex);
    auto [at, added] = known.try_emplace(info.dli_fname, false);
    if (added) {
        if (void* plugin = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) {
            at->second = dlsym(plugin, "sqlite3_step") == reinterpret_cast<void*>(&sqlite3_step);
            dlclose(plugin);
        }
    }
    return at->second;
}

bool Ascii(const unsigned char* text, int size) {
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < size; ++i)
        if (text[i] >= 0x80) return false;
    return true;
}

} // namespace

namespace {

sqlite3_stmt* StatementOf(const QSqlQuery& query) {
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0) return nullptr;
    return *static_cast<sqlite3_stmt* const*>(handle.constData());
}

} // namespace

std::unique_ptr<TSqliteRows> TSqliteRows::For(QSqlQuery& query, const std::vector<ColumnReader>& readers) {
    const QSqlDriver* driver = query.driver();
    if (!driver || driver->dbmsType() != QSqlDriver::SQLite || !query.isActive() || !query.isSelect() ||
        query.at() != QSql::BeforeFirstRow || query.numericalPrecisionPolicy() != QSql::LowPrecisionDouble)
        return nullptr;
    sqlite3_stmt* statement = StatementOf(query);
    if (!statement || !SharesSqlite(driver) || sqlite3_column_count(statement) != int(readers.size()))
        return nullptr;
    // Running the statement, the driver stepped onto its first row; a statement that is no
    // longer busy had none (the driver reset it, and stepping it would run it again).
    return std::unique_ptr<TSqliteRows>(
        new TSqliteRows(statement, readers, sqlite3_stmt_busy(statement) != 0));
}

TSqliteRows::TSqliteRows(sqlite3_stmt* statement, const std::vector<ColumnReader>& readers, bool onFirstRow)
    : FStatement(statement), FReaders(readers), FOnFirstRow(onFirstRow), FEnded(!onFirstRow) {
    for (ColumnReader reader : readers)
        FKinds.push_back(KindOf(reader));
}

bool TSqliteRows::HeldBy(const QSqlQuery& query) const {
    return query.driver() && query.driver()->isOpen() && StatementOf(query) == FStatement;
}

bool TSqliteRows::Next(std::vector<Variant>& row) {
    if (FEnded) return false;
    if (FOnFirstRow) {
        FOnFirstRow = false;
    } else {
        const int result = sqlite3_step(FStatement);
        if (result != SQLITE_ROW) {
            FEnded = true;
            if (result != SQLITE_DONE)
                // As the driver words it: SQLite's message, then its own.
                FError = QSqlError(
                    QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                    QString(reinterpret_cast<const QChar*>(sqlite3_errmsg16(sqlite3_db_handle(FStatement)))),
                    QSqlError::ConnectionError, QString::number(result));
            sqlite3_reset(FStatement);
            return false;
        }
    }
    row.clear();
    row.reserve(FReaders.size());
    for (FColumn = 0; FColumn < int(FReaders.size()); ++FColumn)
        AppendValue(row, FColumn);
    return true;
}

// The short ways give what the column's reader gives for the driver's QVariant; the rest go
// through that QVariant, made as the driver makes it.
void TSqliteRows::AppendValue(std::vector<Variant>& row, int column) const {
    // The column's value is looked up once and read through the value functions, which are
    // what the column functions call after that look-up. The value is read at once, on the
    // thread that steps the statement (a connection is used from one thread only).
    sqlite3_value* value = sqlite3_column_value(FStatement, column);
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) {
        row.push_back(Variant::Null()); // every reader keeps Null
        return;
    }
    switch (FKinds[column]) {
    case ColumnKind::Text:
        if (type == SQLITE_TEXT) {
            const unsigned char* text = sqlite3_value_text(value);
            const int size = sqlite3_value_bytes(value);
            if (text && Ascii(text, size)) {
                row.emplace_back(std::string_view(reinterpret_cast<const char*>(text), size_t(size)));
                return;
            }
        }
        break;
    case ColumnKind::Integer:
        if (type == SQLITE_INTEGER) {
            row.push_back(IntegerValue(sqlite3_value_int64(value)));
            return;
        }
        break;
    case ColumnKind::Largeint:
        if (type == SQLITE_INTEGER) {
            row.emplace_back(int64_t(sqlite3_value_int64(value)));
            return;
        }
        break;
    case ColumnKind::Float:
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
            row.emplace_back(type == SQLITE_FLOAT ? sqlite3_value_double(value)
                                                  : double(sqlite3_value_int64(value)));
            return;
        }
        break;
    case ColumnKind::BCD:
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
            row.push_back(BCDFromDouble(type == SQLITE_FLOAT ? sqlite3_value_double(value)
                                                             : double(sqlite3_value_int64(value))));
            return;
        }
        break;
    case ColumnKind::Other:
        break;
    }
    row.push_back(DriverValue(column, type));
}

// The value as the driver makes it, through the column's reader.
Variant TSqliteRows::DriverValue(int column, int type) const {
    QVariant value;
    switch (type) {
    case SQLITE_BLOB:
        value = QByteArray(static_cast<const char*>(sqlite3_column_blob(FStatement, column)),
                           sqlite3_column_bytes(FStatement, column));
        break;
    case SQLITE_INTEGER:
        value = qlonglong(sqlite3_column_int64(FStatement, column));
        break;
    case SQLITE_FLOAT:
        value = sqlite3_column_double(FStatement, column);
        break;
    default:
        value = QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(FStatement, column)),
                        sqlite3_column_bytes16(FStatement, column) / qsizetype(sizeof(QChar)));
        break;
    }
    return FReaders[column](value);
}
