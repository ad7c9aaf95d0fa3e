#pragma once
// What the field lists of the designers offer: the data sets of a report's dictionary, then
// its variable categories, then the system variables; and the text that names a chosen entry.
#include "core/base/variables.h"
#include "platform/rtl/ansi_string.h"

#include <vector>

class TKXDictionary;


// The upper list: data sets (the first DataSetCount entries), categories, "系统变量".
struct TKXFieldSources {
    std::vector<AnsiString> Entries;
    int DataSetCount = 0;
    bool IsDataSet(int index) const { return index >= 0 && index < DataSetCount; }
    bool IsSystem(int index) const { return index >= 0 && index == int(Entries.size()) - 1; }
    // The index of the entry of that name, else 0 (-1 when there are none).
    int IndexOf(const AnsiString& name) const;
};
TKXFieldSources KXFieldSources(TKXDictionary& dictionary);

// One entry of the lower list; Plain marks a field named without its data set.
struct TKXFieldItem {
    AnsiString Text;
    bool Plain = false;
};
// The fields of a data set, the variables of a category, or the system variables (their ten
// captions, then the global variables' names when `withGlobals`).
std::vector<TKXFieldItem> KXFieldItems(TKXDictionary& dictionary, const TKXFieldSources& sources, int upper,
                                       bool withGlobals);

// The text that names entry `lower` of the lower list: Dataset."Field" (or "Field" alone without
// the table name, or the field alone when it is plain), a variable's name, or a system
// variable's inserted name.
AnsiString KXFieldText(const TKXFieldSources& sources, int upper, int lower, const TKXFieldItem& item,
                       bool useTableName);
