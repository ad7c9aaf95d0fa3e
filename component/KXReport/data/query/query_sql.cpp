#include "data/query/query_sql.h"

#include "platform/rtl/string_list.h"

#include <algorithm>

namespace {

const char* const JoinTexts[4] = {"", " LEFT OUTER JOIN ", " RIGHT OUTER JOIN ", " FULL OUTER JOIN "};
const char* const ReservedNames[] = {"size", "option", "position", "level", "date"};

bool HasBlank(const AnsiString& text) {
    return text.find(' ') != AnsiString::npos;
}

// A table or alias with a blank can only stand in SQL as a quoted identifier.
AnsiString QuotedIfBlank(const AnsiString& name) {
    return HasBlank(name) ? "\"" + name + "\"" : name;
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

} // namespace

AnsiString TKXSQL::QuoteName(const AnsiString& name) const {
    const size_t dot = name.find('.');
    const AnsiString prefix = dot == AnsiString::npos ? AnsiString() : name.substr(0, dot);
    const AnsiString field = dot == AnsiString::npos ? name : name.substr(dot + 1);
    if (From.size() == 1 && !HasBlank(name) && !IsReserved(field)) return field;
    // A bare name is a calculated field's alias, written unquoted in SELECT; quoting it here
    // would make it another name on servers that fold unquoted names.
    if (dot == AnsiString::npos) return HasBlank(name) || IsReserved(name) ? "\"" + name + "\"" : name;
    if (field == "*") return QuotedIfBlank(prefix) + ".*";
    return QuotedIfBlank(prefix) + ".\"" + field + "\"";
}

void TKXSQL::BuildFrom() {
    std::vector<AnsiString> used;
    for (const TKXQBLinkItem& link : FModel.Links) {
        if (link.JoinType < 1 || link.JoinType > 3) continue;
        const TKXQBTableBox& box1 = BoxOf(FModel, link.Table1);
        const TKXQBTableBox& box2 = BoxOf(FModel, link.Table2);
        const AnsiString entry = AnsiLowerCase(QuotedIfBlank(box1.Name) + " " + QuotedIfBlank(box1.Alias)) +
                                 JoinTexts[link.JoinType] +
                                 AnsiLowerCase(QuotedIfBlank(box2.Name) + " " + QuotedIfBlank(box2.Alias)) +
                                 " ON " +
                                 AnsiLowerCase(QualifiedName(box1.Alias + "." + box1.Fields[link.Field1]) +
                                               KXQBOperators[link.Operator] +
                                               QualifiedName(box2.Alias + "." + box2.Fields[link.Field2]));
        From.push_back(entry);
        FromAliases.push_back({});
        used.push_back(box1.Name);
        used.push_back(box2.Name);
    }
    for (const TKXQBTableBox& box : FModel.Tables) {
        if (std::any_of(used.begin(), used.end(),
                        [&](const AnsiString& name) { return SameText(name, box.Name); }))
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
        if (field.Alias != fieldName) item += " " + QuotedIfBlank(field.Alias);
        Select.push_back(item);
    }
    for (const TKXQBCalcField& field : FModel.CalcFields) {
        const AnsiString name = QualifiedName(field.SqlName);
        if (IsAggregate(field.Function))
            Select.push_back(field.Function + "(" + name + ") " + QuotedIfBlank(field.Alias));
        else
            Select.push_back(name + " " + QuotedIfBlank(field.Alias));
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
        GroupBy.push_back(QuoteName(group));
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
