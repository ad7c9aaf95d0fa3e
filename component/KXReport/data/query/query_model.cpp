/*
 * Holds the editing rules of the query builder's model and converts the model to design text and
 * back. Links refer to boxes by table name and to fields by position, while chosen fields, groups
 * and sorts carry ready "alias.field" strings, so a changed alias has to be rewritten in them.
 * Adding and removing links also maintains the check marks of the boxes. The reader rebuilds boxes
 * and links through the same AddTable and AddLink that editing uses, so duplicates and bad
 * positions are caught there too, and it needs the tables before the links.
 */
#include "data/query/query_model.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/rtl_texts.h"
#include "core/base/resource_manager.h"

#include <algorithm>

// Indexed by TKXQBLinkItem::Operator, and the index is saved in design text, so a reordering would
// change the meaning of stored links.
const char* const KXQBOperators[6] = {"=", "<", ">", "<=", ">=", "<>"};
// The first five are the aggregates: the SQL generator tests just those, so "Expression" has to
// stay last.
const char* const KXQBFunctions[6] = {"Sum", "Count", "Avg", "Max", "Min", "Expression"};

// "orders.db" gives "orders"; without a "." find returns npos and substr keeps the whole name.
AnsiString KXQBDefaultAlias(const AnsiString& tableName) {
    return tableName.substr(0, tableName.find('.'));
}

// The pointer goes into Tables, so adding, removing or reordering boxes makes it stale.
TKXQBTableBox* TKXQBModel::FindTable(const AnsiString& name) {
    for (TKXQBTableBox& box : Tables)
        if (box.Name == name) return &box;
    return nullptr;
}

const TKXQBTableBox* TKXQBModel::FindTable(const AnsiString& name) const {
    return const_cast<TKXQBModel*>(this)->FindTable(name);
}

bool TKXQBModel::AddTable(const AnsiString& name, int left, int top, const std::vector<AnsiString>& fields) {
    if (FindTable(name)) return false;
    // "*" takes position 0, so the table's own fields start at 1: "id" and "name" become "*",
    // "id", "name" with three marks. Link positions count this way, and Marks must stay as long as
    // Fields.
    TKXQBTableBox box{name, KXQBDefaultAlias(name), left, top, {"*"}, {}};
    box.Fields.insert(box.Fields.end(), fields.begin(), fields.end());
    box.Marks.assign(box.Fields.size(), false);
    Tables.push_back(std::move(box));
    return true;
}

void TKXQBModel::RemoveTable(const AnsiString& name) {
    // Goes through RemoveLink so that the boxes at the other ends lose the marks that only these
    // links held.
    RemoveLinksOf(name);
    std::erase_if(Tables, [&](const TKXQBTableBox& box) { return box.Name == name; });
}

void TKXQBModel::BringToFront(const AnsiString& name) {
    auto found = std::find_if(Tables.begin(), Tables.end(),
                              [&](const TKXQBTableBox& box) { return box.Name == name; });
    // Rotating keeps the order of the other boxes: bringing A forward in A, B, C gives B, C, A.
    if (found != Tables.end()) std::rotate(found, found + 1, Tables.end());
}

namespace {

void CheckFieldIndex(const TKXQBTableBox& box, int field) {
    if (field < 0 || field >= int(box.Fields.size()))
        throw EListError(KXRtlText(rtltext::ListIndex, {field}));
}

// Operator and join type are left out on purpose of the comparison: a second link between the same
// two fields counts as a repeat even when it compares them differently.
bool SameFields(const TKXQBLinkItem& a, const TKXQBLinkItem& b) {
    return (a.Table1 == b.Table1 && a.Field1 == b.Field1 && a.Table2 == b.Table2 && a.Field2 == b.Field2) ||
           (a.Table1 == b.Table2 && a.Field1 == b.Field2 && a.Table2 == b.Table1 && a.Field2 == b.Field1);
}

} // namespace

bool TKXQBModel::AddLink(const TKXQBLinkItem& link) {
    TKXQBTableBox* box1 = FindTable(link.Table1);
    TKXQBTableBox* box2 = FindTable(link.Table2);
    if (!box1 || !box2) return false;
    // Both positions are checked before anything is changed, so a raised EListError leaves marks
    // and links as they were.
    CheckFieldIndex(*box1, link.Field1);
    CheckFieldIndex(*box2, link.Field2);
    for (const TKXQBLinkItem& other : Links)
        if (SameFields(other, link)) return false;
    box1->Marks[link.Field1] = true;
    box2->Marks[link.Field2] = true;
    Links.push_back(link);
    return true;
}

// Unlike SameFields, this does not match a link stored in the opposite direction; operator and
// join type are not compared either.
int TKXQBModel::IndexOfLink(const TKXQBLinkItem& link) const {
    for (size_t i = 0; i < Links.size(); ++i)
        if (Links[i].Table1 == link.Table1 && Links[i].Field1 == link.Field1 &&
            Links[i].Table2 == link.Table2 && Links[i].Field2 == link.Field2)
            return int(i);
    return -1;
}

bool TKXQBModel::FieldLinked(const AnsiString& table, int field) const {
    return std::any_of(Links.begin(), Links.end(), [&](const TKXQBLinkItem& link) {
        return (link.Table1 == table && link.Field1 == field) ||
               (link.Table2 == table && link.Field2 == field);
    });
}

void TKXQBModel::RemoveLink(int index) {
    // A copy, because the erase destroys the element while its names and positions are still
    // needed. A bad index makes at() throw before any change.
    const TKXQBLinkItem link = Links.at(index);
    Links.erase(Links.begin() + index);
    // The link is already out of the list, so FieldLinked sees only the others. With links a.1-b.1
    // and a.1-c.2, removing the first unmarks b.1 but keeps a.1 marked.
    if (TKXQBTableBox* box = FindTable(link.Table1); box && !FieldLinked(link.Table1, link.Field1))
        box->Marks[link.Field1] = false;
    if (TKXQBTableBox* box = FindTable(link.Table2); box && !FieldLinked(link.Table2, link.Field2))
        box->Marks[link.Field2] = false;
}

void TKXQBModel::RemoveLinksOf(const AnsiString& table) {
    // Runs backwards because RemoveLink erases: only entries already visited shift down, so none
    // is skipped.
    for (int i = int(Links.size()) - 1; i >= 0; --i)
        if (Links[i].Table1 == table || Links[i].Table2 == table) RemoveLink(i);
}

namespace {

void ReplaceOnce(AnsiString& text, const AnsiString& from, const AnsiString& to) {
    const size_t at = text.find(from);
    if (at != AnsiString::npos) text.replace(at, from.size(), to);
}

} // namespace

void TKXQBModel::RenameAlias(const AnsiString& table, const AnsiString& alias) {
    TKXQBTableBox* box = FindTable(table);
    if (!box || alias.empty() || alias == box->Alias) return;
    const AnsiString from = box->Alias + ".";
    const AnsiString to = alias + ".";
    for (TKXQBSelectedField& field : Fields)
        ReplaceOnce(field.SqlName, from, to);
    for (TKXQBCalcField& field : CalcFields)
        ReplaceOnce(field.SqlName, from, to);
    for (AnsiString& group : Groups)
        ReplaceOnce(group, from, to);
    for (TKXQBSortItem& sort : Sorts)
        ReplaceOnce(sort.Name, from, to);
    box->Alias = alias;
}

// The SQL name is the identity: field "id" of a box with alias "o" is stored as "id" and "o.id".
// While the alias still equals the field name, the SQL generator writes no column alias.
void TKXQBModel::ChooseField(const TKXQBTableBox& box, int field) {
    const AnsiString sqlName = box.Alias + "." + box.Fields.at(field);
    for (const TKXQBSelectedField& chosen : Fields)
        if (chosen.SqlName == sqlName) return;
    Fields.push_back({box.Fields.at(field), sqlName});
}

void TKXQBModel::UnchooseField(const TKXQBTableBox& box, int field) {
    const AnsiString sqlName = box.Alias + "." + box.Fields.at(field);
    auto found = std::find_if(Fields.begin(), Fields.end(),
                              [&](const TKXQBSelectedField& chosen) { return chosen.SqlName == sqlName; });
    if (found != Fields.end()) Fields.erase(found);
}

// No check for repeats, so one field can be calculated several ways, such as a sum and a maximum.
// Function keeps its default "Sum" until changed.
void TKXQBModel::AddCalcField(const TKXQBTableBox& box, int field) {
    TKXQBCalcField calc;
    calc.Alias = box.Fields.at(field);
    calc.SqlName = box.Alias + "." + box.Fields.at(field);
    calc.TableAlias = box.Alias;
    CalcFields.push_back(calc);
}

// The SQL generator tells the two kinds apart by the ".": a name without one is taken as a
// calculated field's alias.
std::vector<AnsiString> TKXQBModel::GroupableNames() const {
    std::vector<AnsiString> names;
    for (const TKXQBSelectedField& field : Fields)
        names.push_back(field.SqlName);
    for (const TKXQBCalcField& field : CalcFields)
        names.push_back(field.Alias);
    return names;
}

// --- design text -------------------------------------------------------------------------------

namespace {

// Written in this order; "[Tables]" must precede "[Links]" because the reader looks up both boxes
// while it reads a link. TDesignReader::Read repeats these names and has to change with them.
const char* const Sections[] = {"[Tables]", "[Links]", "[Fields]", "[Calc Fields]", "[Groups]", "[Sorts]"};

// A quote matters only at the start, where TakeValue looks for it: a"b stays as it is, while a,b
// becomes "a,b".
AnsiString DesignValue(const AnsiString& value) {
    if (value.find_first_of(",;") == AnsiString::npos && (value.empty() || value[0] != '"')) return value;
    AnsiString quoted = "\"";
    for (char c : value)
        quoted += c == '"' ? AnsiString("\"\"") : AnsiString(1, c);
    return quoted + "\"";
}

AnsiString DesignLine(const std::vector<AnsiString>& values) {
    AnsiString line;
    for (const AnsiString& value : values)
        line += (line.empty() ? "" : ",") + DesignValue(value);
    return line + ";";
}

} // namespace

void KXWriteQueryDesign(const TKXQBModel& model, TStrings& lines) {
    lines.Clear();
    lines.Add(Sections[0]);
    for (const TKXQBTableBox& box : model.Tables) {
        // Top comes before Left, as ReadTable expects. A box at top 40, left 120 with "*", "id",
        // "name" and "id" marked gives "orders,40,120,0,1,0;". Field names are not written;
        // reading asks the field source for them.
        std::vector<AnsiString> values{box.Name, std::to_string(box.Top), std::to_string(box.Left)};
        for (bool mark : box.Marks)
            values.push_back(mark ? "1" : "0");
        lines.Add(DesignLine(values));
    }
    lines.Add(Sections[1]);
    for (const TKXQBLinkItem& link : model.Links)
        lines.Add(
            DesignLine({link.Table1, std::to_string(link.Field1), link.Table2, std::to_string(link.Field2),
                        std::to_string(link.Operator), std::to_string(link.JoinType)}));
    lines.Add(Sections[2]);
    for (const TKXQBSelectedField& field : model.Fields)
        lines.Add(DesignLine({field.Alias, field.SqlName}));
    lines.Add(Sections[3]);
    for (const TKXQBCalcField& field : model.CalcFields)
        lines.Add(
            DesignLine({field.Alias, field.SqlName, field.TableAlias, field.Function, field.Expression}));
    lines.Add(Sections[4]);
    for (const AnsiString& group : model.Groups)
        lines.Add(DesignLine({group}));
    lines.Add(Sections[5]);
    for (const TKXQBSortItem& sort : model.Sorts)
        lines.Add(DesignLine({sort.Name, sort.Order}));
}

namespace {

// Takes the next value from the front of the line: up to the next ",", or up to the next ";"
// when no "," is left; a value in double quotes runs to its closing quote.
AnsiString TakeValue(AnsiString& line) {
    // For "a""b,c",x; the value is a"b,c and x; stays in the line. Without a closing quote the
    // value takes the rest of the line.
    if (!line.empty() && line[0] == '"') {
        AnsiString value;
        size_t i = 1;
        for (; i < line.size(); ++i) {
            if (line[i] != '"') {
                value += line[i];
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                value += '"';
                ++i;
            } else {
                break;
            }
        }
        line.erase(0, std::min(line.size(), i + 2)); // the closing quote and its delimiter
        return value;
    }
    // "12,34;" yields 12, then 34, then empty values once the line is used up.
    size_t end = line.find(',');
    if (end == AnsiString::npos) end = line.find(';');
    AnsiString value = line.substr(0, end);
    line.erase(0, end == AnsiString::npos ? line.size() : end + 1);
    return value;
}

int TakeInt(AnsiString& line) {
    return StrToInt(TakeValue(line));
}

bool IsSection(const AnsiString& line) {
    return std::any_of(std::begin(Sections), std::end(Sections), [&](const char* s) { return line == s; });
}

class TDesignReader {
  public:
    TDesignReader(const TKXQBFieldSource& fields, const std::function<void()>& duplicateLink)
        : FFields(fields), FDuplicateLink(duplicateLink) {}

    // Takes the line by value since the helpers eat it from the front. Braced initialisers are
    // evaluated left to right, so the two TakeValue calls fill the members in written order.
    void Read(const AnsiString& section, AnsiString line) {
        if (section == "[Tables]")
            ReadTable(line);
        else if (section == "[Links]")
            ReadLink(line);
        else if (section == "[Fields]")
            Model.Fields.push_back({TakeValue(line), TakeValue(line)});
        else if (section == "[Calc Fields]")
            ReadCalcField(line);
        else if (section == "[Groups]")
            Model.Groups.push_back(TakeValue(line));
        else if (section == "[Sorts]")
            Model.Sorts.push_back({TakeValue(line), TakeValue(line)});
    }

    TKXQBModel Model;

  private:
    void ReadTable(AnsiString& line) {
        const AnsiString name = TakeValue(line);
        const int top = TakeInt(line);
        const int left = TakeInt(line);
        const std::vector<AnsiString> fields = FFields ? FFields(name) : std::vector<AnsiString>{};
        // A table without fields or one already read is dropped with its marks; links to a dropped
        // table are skipped later by ReadLink.
        if (fields.empty() || !Model.AddTable(name, left, top, fields)) return;
        TKXQBTableBox& box = Model.Tables.back();
        // Counts by the table's present fields: with three saved marks and five entries now, the
        // last two get empty values and stay unmarked, and surplus saved marks are ignored.
        for (size_t i = 0; i < box.Marks.size(); ++i) {
            const AnsiString value = TakeValue(line);
            if (!value.empty()) box.Marks[i] = StrToInt(value) != 0;
        }
    }

    void ReadLink(AnsiString& line) {
        TKXQBLinkItem link;
        link.Table1 = TakeValue(line);
        link.Field1 = TakeInt(line);
        link.Table2 = TakeValue(line);
        link.Field2 = TakeInt(line);
        // Clamping keeps the codes usable as indexes into the operator and join lists: 9 becomes 5
        // here, and -1 becomes 0.
        link.Operator = std::clamp(TakeInt(line), 0, 5);
        link.JoinType = std::clamp(TakeInt(line), 0, 3);
        // AddLink answers false for a missing box as well as for a repeat; testing the boxes first
        // leaves only repeats to be reported.
        if (!Model.FindTable(link.Table1) || !Model.FindTable(link.Table2)) return;
        if (!Model.AddLink(link) && FDuplicateLink) FDuplicateLink();
    }

    void ReadCalcField(AnsiString& line) {
        TKXQBCalcField field;
        field.Alias = TakeValue(line);
        field.SqlName = TakeValue(line);
        field.TableAlias = TakeValue(line);
        field.Function = TakeValue(line);
        field.Expression = TakeValue(line);
        Model.CalcFields.push_back(field);
    }

    // References, so both functions must outlive the reader.
    const TKXQBFieldSource& FFields;
    const std::function<void()>& FDuplicateLink;
};

} // namespace

TKXQBModel KXReadQueryDesign(const TStrings& lines, const TKXQBFieldSource& fields,
                             const std::function<void()>& duplicateLink) {
    TDesignReader reader(fields, duplicateLink);
    // Text before "[Tables]" is ignored.
    const int start = lines.IndexOf("[Tables]");
    if (start < 0) return {};
    AnsiString section;
    for (int i = start; i < lines.Count(); ++i) {
        const AnsiString line = lines.Strings(i);
        if (IsSection(line)) {
            section = line;
        } else if (!line.empty()) {
            try {
                reader.Read(section, line);
            } catch (Exception& error) {
                // The message gets the line number counted from 1. Catching by reference and
                // rethrowing with a bare throw keeps the exception's own type, so callers can
                // still tell EConvertError from EListError.
                error.SetMessage(Format(KXLoadText(48386), {i + 1, KXCleanDetail(line), error.Message()}));
                throw;
            }
        }
    }
    // A member is not moved implicitly on return; without std::move the whole model would be
    // copied.
    return std::move(reader.Model);
}
