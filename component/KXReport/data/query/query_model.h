#pragma once
// The query builder's model: table boxes with their field lists and check marks, links between
// their fields, chosen and calculated fields, grouping and sorting. The builder window shows
// it; the SQL generator and the design text read and rebuild it.
#include "platform/rtl/ansi_string.h"

#include <functional>
#include <vector>

class TStrings;

// The order text of a descending sort item ("降序").
inline const AnsiString KXQBDescending = "\xBD\xB5\xD0\xF2";

struct TKXQBTableBox {
    AnsiString Name;
    AnsiString Alias;
    int Left = 0;
    int Top = 0;
    // "*" first, then the table's field names; one check mark each.
    std::vector<AnsiString> Fields;
    std::vector<bool> Marks;
};

struct TKXQBLinkItem {
    AnsiString Table1;
    int Field1 = 0;
    AnsiString Table2;
    int Field2 = 0;
    int Operator = 0; // 0 "=", 1 "<", 2 ">", 3 "<=", 4 ">=", 5 "<>"
    int JoinType = 0; // 0 inner, 1 left outer, 2 right outer, 3 full outer
};

struct TKXQBSelectedField {
    AnsiString Alias;
    AnsiString SqlName;
};

struct TKXQBCalcField {
    AnsiString Alias;
    AnsiString SqlName;
    AnsiString TableAlias;
    AnsiString Function = "Sum";
    AnsiString Expression;
};

struct TKXQBSortItem {
    AnsiString Name;
    AnsiString Order; // empty ascending, KXQBDescending descending
};

// The alias a new box gets: the name up to its first ".".
AnsiString KXQBDefaultAlias(const AnsiString& tableName);
extern const char* const KXQBOperators[6];
extern const char* const KXQBFunctions[6];

class TKXQBModel {
  public:
    std::vector<TKXQBTableBox> Tables; // in the design area's child order
    std::vector<TKXQBLinkItem> Links;
    std::vector<TKXQBSelectedField> Fields;
    std::vector<TKXQBCalcField> CalcFields;
    std::vector<AnsiString> Groups;
    std::vector<TKXQBSortItem> Sorts;

    void Clear() { *this = TKXQBModel(); }
    // The box of that table name (exact comparison); null when none.
    TKXQBTableBox* FindTable(const AnsiString& name);
    const TKXQBTableBox* FindTable(const AnsiString& name) const;
    // Adds a box with "*" and the fields; false (and nothing added) when the table has one.
    bool AddTable(const AnsiString& name, int left, int top, const std::vector<AnsiString>& fields);
    // Removes the box and its links; chosen fields stay.
    void RemoveTable(const AnsiString& name);
    // Moves the box to the end of the child order, as bringing it to the front does.
    void BringToFront(const AnsiString& name);
    // Links two fields and marks both; false when either box is missing or the two fields are
    // already linked (in either direction). Field indexes out of a box's list raise EListError.
    bool AddLink(const TKXQBLinkItem& link);
    // The index of the link joining the same fields the same way; -1 when none.
    int IndexOfLink(const TKXQBLinkItem& link) const;
    // Removes the link; each of its fields is unmarked unless another link still uses it.
    void RemoveLink(int index);
    void RemoveLinksOf(const AnsiString& table);
    // Renames a box's alias and rewrites "old." to "new." in the chosen and calculated fields'
    // SQL names, the group items and the sort names.
    void RenameAlias(const AnsiString& table, const AnsiString& alias);
    // Adds the field to the chosen fields unless one with its SQL name is there; removes the
    // first one with that SQL name.
    void ChooseField(const TKXQBTableBox& box, int field);
    void UnchooseField(const TKXQBTableBox& box, int field);
    void AddCalcField(const TKXQBTableBox& box, int field);
    // The SQL names of the chosen fields followed by the calculated fields' aliases.
    std::vector<AnsiString> GroupableNames() const;

  private:
    bool FieldLinked(const AnsiString& table, int field) const;
};

// --- design text -------------------------------------------------------------------------------

// Writes the model as design text, one entry a line. A value holding "," or ";" (or starting
// with a double quote) is written in double quotes with inner quotes doubled.
void KXWriteQueryDesign(const TKXQBModel& model, TStrings& lines);
// The field names of a table for the current connection; an empty list when it has none (the
// table is gone).
using TKXQBFieldSource = std::function<std::vector<AnsiString>(const AnsiString& table)>;
// Rebuilds a model from design text; an empty model without "[Tables]". A value that should be
// a number and is not, or a field index out of a box's list, raises EConvertError or EListError
// with the line in the message. `duplicateLink` is told of a repeated link, which is skipped.
TKXQBModel KXReadQueryDesign(const TStrings& lines, const TKXQBFieldSource& fields,
                             const std::function<void()>& duplicateLink = {});
