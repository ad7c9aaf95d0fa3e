#include "platform/hostlib/host_services.h"

#include "platform/db/sql_values.h"
#include "platform/forms/common_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

KX_DEFINE_CLASS(TZNAdoQuery, TADOQuery)
KX_DEFINE_CLASS(TZNForm, TComponent)

TADOConnection* GConnect_SYS = nullptr;
TADOConnection* GConnect_data = nullptr;
TZNUser* curruser = nullptr;
QWidget* GHostMainForm = nullptr;

int ZNMsginfo(const AnsiString& text, const AnsiString& detail, int kind) {
    static constexpr int icons[] = {0x40, 0x30, 0x10};
    AnsiString shown = detail.empty() ? text : text + "\n" + detail;
    return ShowMessageBox(shown, KXRtlText(rtltext::HintCaption), icons[kind >= 0 && kind <= 2 ? kind : 0]);
}

namespace {

// Identifiers come from the database's own column list and the statement's FROM clause; the
// quotes keep a name that is also a keyword usable.
QString Quoted(const AnsiString& identifier) {
    QString name = cp936::ToUnicode(identifier);
    return '"' + name.replace('"', "\"\"") + '"';
}

[[noreturn]] void RaiseSqlError(const QSqlError& error) {
    throw EDatabaseError(SqlErrorText(error));
}

void Run(QSqlQuery& query, const QString& text, const QVariantList& values) {
    if (!query.prepare(text)) RaiseSqlError(query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) RaiseSqlError(query.lastError());
}

// An update or delete of one row that found no row: someone removed it after it was read.
void RunOnRow(QSqlQuery& query, const QString& text, const QVariantList& values) {
    Run(query, text, values);
    if (query.numRowsAffected() == 0)
        throw EDatabaseError(
            KXRtlText(rtltext::DbRowChanged));
}

} // namespace

TZNAdoQuery::TZNAdoQuery(TComponent* AOwner) : TADOQuery(AOwner) {}

void TZNAdoQuery::SetSort(const AnsiString& value) {
    // The sort text becomes part of the statement, so it may only name columns and directions.
    static const QRegularExpression shape(R"(^\s*(\w+(\s+(ASC|DESC))?\s*(,\s*\w+(\s+(ASC|DESC))?\s*)*)?$)",
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::UseUnicodePropertiesOption);
    if (!shape.match(cp936::ToUnicode(value)).hasMatch())
        throw EDatabaseError(KXRtlText(rtltext::DbBadSortOrder, {value}));
    FSort = value;
    if (Active()) {
        Close();
        Open();
    }
}

AnsiString TZNAdoQuery::CommandText() const {
    AnsiString text = TADOQuery::CommandText();
    QString sort = cp936::ToUnicode(FSort).trimmed();
    if (sort.isEmpty()) return text;
    return "SELECT * FROM (" + text + ") AS sorted_rows ORDER BY " + cp936::FromUnicode(sort);
}

AnsiString TZNAdoQuery::UpdateTable() const {
    static const QRegularExpression from(R"(\bFROM\s+("?)(\w+)\1)",
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatch match = from.match(cp936::ToUnicode(TADOQuery::CommandText()));
    if (!match.hasMatch()) throw EDatabaseError(KXRtlText(rtltext::DbReadOnly));
    return cp936::FromUnicode(match.captured(2));
}

int TZNAdoQuery::KeyIndex() const {
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i)->FieldName() == "id") return i;
    throw EDatabaseError(KXRtlText(rtltext::DbNoIdColumn));
}

void TZNAdoQuery::InternalPost(const std::vector<Variant>& values, bool inserting) {
    const int key = KeyIndex();
    QSqlDatabase db = Connection()->Database();
    QSqlQuery query(db);
    const QString table = Quoted(UpdateTable());
    // A new row without an id gets the database's next one.
    const bool newKey = inserting && values[size_t(key)].IsNull();
    QStringList columns, marks;
    QVariantList bound;
    for (int i = 0; i < FieldCount(); ++i) {
        if (newKey && i == key) continue;
        columns << Quoted(Fields(i)->FieldName());
        marks << "?";
        bound << ToDriverValue(values[size_t(i)], Fields(i)->DataType(), true);
    }
    if (!inserting) {
        QStringList assignments;
        for (const QString& column : columns)
            assignments << column + " = ?";
        bound << ToDriverValue(values[size_t(key)], ftLargeint, true);
        RunOnRow(query, "UPDATE " + table + " SET " + assignments.join(", ") + " WHERE id = ?", bound);
        return;
    }
    const bool postgres = db.driverName() == "QPSQL";
    Run(query,
        "INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")" +
            (newKey && postgres ? " RETURNING id" : ""),
        bound);
    if (!newKey) return;
    // The server's answer is the new id; an answer that failed to come leaves the row unnamed.
    if (postgres && !query.next()) RaiseSqlError(query.lastError());
    const QVariant id = postgres ? query.value(0) : query.lastInsertId();
    // The id belongs in the row the dataset is about to keep, which is this buffer.
    const_cast<std::vector<Variant>&>(values)[size_t(key)] = Variant(static_cast<int64_t>(id.toLongLong()));
}

void TZNAdoQuery::InternalDelete(const std::vector<Variant>& values) {
    QSqlQuery query(Connection()->Database());
    const QString table = Quoted(UpdateTable());
    if (FindField("id")) {
        RunOnRow(query, "DELETE FROM " + table + " WHERE id = ?",
                 {ToDriverValue(values[size_t(KeyIndex())], ftLargeint, true)});
        return;
    }
    // A table without an id (a site's own list of keys) names the row by all its plain values.
    QStringList conditions;
    QVariantList bound;
    for (int i = 0; i < FieldCount(); ++i) {
        if (Fields(i)->IsBlob()) continue;
        if (values[size_t(i)].IsNull()) {
            conditions << Quoted(Fields(i)->FieldName()) + " IS NULL";
            continue;
        }
        conditions << Quoted(Fields(i)->FieldName()) + " = ?";
        bound << ToDriverValue(values[size_t(i)], Fields(i)->DataType(), true);
    }
    RunOnRow(query, "DELETE FROM " + table + " WHERE " + conditions.join(" AND "), bound);
}

TZNForm::TZNForm(TComponent* AOwner) : TComponent(AOwner) {
    AddGlobalForm(this);
}

TZNForm::~TZNForm() {
    RemoveGlobalForm(this);
}
