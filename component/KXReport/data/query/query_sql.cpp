#include "data/query/query_sql.h"

#include "platform/rtl/string_list.h"

#include <algorithm>
#include <cctype>

namespace {

const char* const JoinTexts[4] = {"", " LEFT OUTER JOIN ", " RIGHT OUTER JOIN ", " FULL OUTER JOIN "};
const char* const ReservedNames[] = {"size", "option", "position", "level", "date"};

bool HasBlank(const AnsiString& text) {
    return text.find(' ') != AnsiString::npos;
}

// Words the databases take for SQL itself where a bare name stands.
const char* const Keywords[] = {
    "all",      "and",     "any",    "as",         "asc",    "between", "by",         "case",   "cast",
    "check",    "collate", "column", "constraint", "create", "cross",   "default",    "delete", "desc",
    "distinct", "drop",    "else",   "end",        "except", "exists",  "false",      "fetch",  "for",
    "foreign",  "from",    "full",   "group",      "having", "in",      "inner",      "insert", "intersect",
    "into",     "is",      "join",   "left",       "like",   "limit",   "natural",    "not",    "null",
    "offset",   "on",      "or",     "order",      "outer",  "primary", "references", "right",  "select",
    "set",      "some",    "table",  "then",       "to",     "true",    "union",      "unique", "update",
    "user",     "using",   "values", "when",       "where",  "with"};

bool IsKeyword(const AnsiString& name) {
    return std::any_of(std::begin(Keywords), std::end(Keywords),
                       [&](const char* word) { return SameText(name, word); });
}

// A name the databases read as one identifier without quotes: letters, digits and "_" (double
// byte characters among them), not starting with a digit, and no keyword.
bool IsPlainName(const AnsiString& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || IsKeyword(name)) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || std::isalnum(byte) || c == '_';
    });
}

// A quoted identifier; a double quote inside it is doubled.
AnsiString Quoted(const AnsiString& name) {
    AnsiString result = "\"";
    for (char c : name)
        result += c == '"' ? AnsiString("\"\"") : AnsiString(1, c);
    return result + "\"";
}

// A table or alias with a blank can only stand in SQL as a quoted identifier.
AnsiString QuotedIfBlank(const AnsiString& name) {
    return HasBlank(name) ? Quoted(name) : name;
}

// A column alias as the databases read it back: quoted unless it is a plain name.
AnsiString AliasText(const AnsiString& alias) {
    return IsPlainName(alias) ? alias : Quoted(alias);
}

// "alias.field" with either part quoted when it holds a blank.
AnsiString QualifiedName(const AnsiString& name) {
    const size_t dot = name.find('.');
    if (dot == AnsiString::npos) return QuotedIfBlank(name);
    return QuotedIfBlank(name.substr(0, dot)) + "." + QuotedIfBlank(name.substr(dot + 1));
}

bool IsReserved(const AnsiString& field) {
    return std::any_of(std::begin(ReservedNames), std::end(ReservedNames),
                       [&](const char* name) { return SameText(field, name); });
}

bool IsAggregate(const AnsiString& function) {
    return std::any_of(KXQBFunctions, KXQBFunctions + 5,
                       [&](const char* name) { return SameText(function, name); });
}

const TKXQBTableBox& BoxOf(const TKXQBModel& model, const AnsiString& name) {
    return *model.FindTable(name);
}

// A field that more than one table of the model has needs its table to name it.
bool IsAmbiguous(const TKXQBModel& model, const AnsiString& field) {
    if (field == "*") return false;
    int tables = 0;
    for (const TKXQBTableBox& box : model.Tables)
        if (std::any_of(box.Fields.begin() + 1, box.Fields.end(),
                        [&](const AnsiString& name) { return SameText(name, field); }))
            ++tables;
    return tables > 1;
}

// The group item is the alias of a calculated field that sums up rows: no database groups by it.
bool IsAggregateAlias(const TKXQBModel& model, const AnsiString& item) {
    return std::any_of(model.CalcFields.begin(), model.CalcFields.end(), [&](const TKXQBCalcField& field) {
        return field.Alias == item && IsAggregate(field.Function);
    });
}

// One FROM entry made of outer joins, with the tables it joins.
struct JoinEntry {
    AnsiString Text;
    std::vector<AnsiString> Tables;
    bool Has(const AnsiString& table) const {
        return std::any_of(Tables.begin(), Tables.end(),
                           [&](const AnsiString& name) { return SameText(name, table); });
    }
};

AnsiString TableText(const TKXQBTableBox& box) {
    return AnsiLowerCase(QuotedIfBlank(box.Name) + " " + QuotedIfBlank(box.Alias));
}

AnsiString JoinCondition(const TKXQBTableBox& box1, const TKXQBTableBox& box2, const TKXQBLinkItem& link) {
    return AnsiLowerCase(QualifiedName(box1.Alias + "." + box1.Fields[link.Field1]) +
                         KXQBOperators[link.Operator] +
                         QualifiedName(box2.Alias + "." + box2.Fields[link.Field2]));
}

// The join seen from the second table: a left join of a to b is a right join of b to a.
int MirroredJoin(int joinType) {
    return joinType == 1 ? 2 : joinType == 2 ? 1 : joinType;
}

// Adds the outer link to the entries. A table names one place in FROM: a link to a table that an
// entry joins already continues that entry, and a link between two entries joins them into one.
void AddOuterJoin(std::vector<JoinEntry>& entries, const TKXQBTableBox& box1, const TKXQBTableBox& box2,
                  const TKXQBLinkItem& link) {
    const AnsiString on = " ON " + JoinCondition(box1, box2, link);
    auto find = [&](const TKXQBTableBox& box) {
        return std::find_if(entries.begin(), entries.end(),
                            [&](const JoinEntry& e) { return e.Has(box.Name); });
    };
    auto entry1 = find(box1), entry2 = find(box2);
    if (entry1 == entries.end() && entry2 == entries.end()) {
        entries.push_back(
            {TableText(box1) + JoinTexts[link.JoinType] + TableText(box2) + on, {box1.Name, box2.Name}});
    } else if (entry1 == entry2) {
        entry1->Text += " AND" + on.substr(3);
    } else if (entry2 == entries.end()) {
        entry1->Text += JoinTexts[link.JoinType] + TableText(box2) + on;
        entry1->Tables.push_back(box2.Name);
    } else if (entry1 == entries.end()) {
        entry2->Text += JoinTexts[MirroredJoin(link.JoinType)] + TableText(box1) + on;
        entry2->Tables.push_back(box1.Name);
    } else {
        entry1->Text += AnsiString(JoinTexts[link.JoinType]) + "(" + entry2->Text + ")" + on;
        entry1->Tables.insert(entry1->Tables.end(), entry2->Tables.begin(), entry2->Tables.end());
        entries.erase(entry2);
    }
}

} // namespace

AnsiString TKXSQL::QuoteName(const AnsiString& name) const {
    const size_t dot = name.find('.');
    // A bare name is a calculated field's alias, written as SELECT writes it; quoting a plain
    // one would make it another name on servers that fold unquoted names.
    if (dot == AnsiString::npos) return IsReserved(name) ? Quoted(name) : AliasText(name);
    const AnsiString prefix = name.substr(0, dot);
    const AnsiString field = name.substr(dot + 1);
    if (From.size() == 1 && !HasBlank(name) && !IsReserved(field) && !IsAmbiguous(FModel, field))
        return field;
    if (field == "*") return QuotedIfBlank(prefix) + ".*";
    return QuotedIfBlank(prefix) + "." + Quoted(field);
}

void TKXSQL::BuildFrom() {
    std::vector<JoinEntry> joins;
    for (const TKXQBLinkItem& link : FModel.Links)
        if (link.JoinType >= 1 && link.JoinType <= 3)
            AddOuterJoin(joins, BoxOf(FModel, link.Table1), BoxOf(FModel, link.Table2), link);
    for (const JoinEntry& entry : joins) {
        From.push_back(entry.Text);
        FromAliases.push_back({});
    }
    for (const TKXQBTableBox& box : FModel.Tables) {
        if (std::any_of(joins.begin(), joins.end(),
                        [&](const JoinEntry& entry) { return entry.Has(box.Name); }))
            continue;
        From.push_back(box.Name);
        FromAliases.push_back(box.Alias);
    }
}

void TKXSQL::BuildSelect() {
    for (const TKXQBSelectedField& field : FModel.Fields) {
        const size_t dot = field.SqlName.find('.');
        const AnsiString fieldName = dot == AnsiString::npos ? field.SqlName : field.SqlName.substr(dot + 1);
        AnsiString item = QuoteName(field.SqlName);
        if (field.Alias != fieldName) item += " " + AliasText(field.Alias);
        Select.push_back(item);
    }
    for (const TKXQBCalcField& field : FModel.CalcFields) {
        AnsiString name = QualifiedName(field.SqlName);
        // Counting a table's "*" counts its rows; no database takes "alias.*" as an argument.
        if (SameText(field.Function, "Count") && name.ends_with(".*")) name = "*";
        if (IsAggregate(field.Function))
            Select.push_back(field.Function + "(" + name + ") " + AliasText(field.Alias));
        else
            Select.push_back(name + " " + AliasText(field.Alias));
    }
}

void TKXSQL::BuildWhere() {
    for (const TKXQBLinkItem& link : FModel.Links) {
        if (link.JoinType != 0) continue;
        const TKXQBTableBox& box1 = BoxOf(FModel, link.Table1);
        const TKXQBTableBox& box2 = BoxOf(FModel, link.Table2);
        Where.push_back(AnsiLowerCase(QuoteName(box1.Alias + "." + box1.Fields[link.Field1]) +
                                      KXQBOperators[link.Operator] +
                                      QuoteName(box2.Alias + "." + box2.Fields[link.Field2])));
    }
}

void TKXSQL::WriteClause(TStrings& lines, const char* head, const std::vector<AnsiString>& items,
                         const char* separator) const {
    AnsiString line = head;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) line += separator;
        line += items[i];
        const bool last = i + 1 == items.size();
        if (line.size() > 60 || last) {
            lines.Add(line);
            line = "    ";
        }
    }
}

void TKXSQL::Generate(TStrings& lines) {
    From.clear(), FromAliases.clear(), Select.clear(), GroupBy.clear(), OrderBy.clear(), Where.clear();
    BuildFrom();
    BuildSelect();
    BuildWhere();
    for (const AnsiString& group : FModel.Groups)
        if (!IsAggregateAlias(FModel, group)) GroupBy.push_back(QuoteName(group));
    for (const TKXQBSortItem& sort : FModel.Sorts)
        OrderBy.push_back(QuoteName(sort.Name) + (sort.Order.empty() ? "" : " DESC"));

    std::vector<AnsiString> fromItems;
    for (size_t i = 0; i < From.size(); ++i)
        fromItems.push_back(
            FromAliases[i].empty() ? From[i] : QuotedIfBlank(From[i]) + " " + QuotedIfBlank(FromAliases[i]));
    lines.Clear();
    WriteClause(lines, "SELECT ", Select, ", ");
    WriteClause(lines, "FROM ", fromItems, ", ");
    WriteClause(lines, "WHERE ", Where, " AND ");
    WriteClause(lines, "GROUP BY ", GroupBy, ", ");
    WriteClause(lines, "ORDER BY ", OrderBy, ", ");
}
