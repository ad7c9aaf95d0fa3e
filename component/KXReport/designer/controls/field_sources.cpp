/*
 * Field choice works with a pair of indexes. KXFieldSources builds the upper list, KXFieldItems
 * fills the lower list for a chosen upper index, and KXFieldText turns both choices into the text
 * to insert. The kind of an upper entry follows from its position alone, so the order in which the
 * list is built matters.
 */
#include "designer/controls/field_sources.h"

#include "core/base/application.h"
#include "core/base/resource_manager.h"
#include "core/base/variables.h"
#include "core/datasource/dictionary.h"
#include "platform/rtl/string_list.h"

namespace {

constexpr int SystemVariablesText = 47075;

std::vector<AnsiString> Lines(const TStrings& list) {
    std::vector<AnsiString> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Strings(i));
    return lines;
}

} // namespace

int TKXFieldSources::IndexOf(const AnsiString& name) const {
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i] == name) return int(i);
    return Entries.empty() ? -1 : 0;
}

TKXFieldSources KXFieldSources(TKXDictionary& dictionary) {
    TKXFieldSources sources;
    TStringList list;
    dictionary.GetDataSetList(list);
    sources.Entries = Lines(list);
    // Counted before the categories are added, because IsDataSet treats the indexes below this
    // count as data sets.
    sources.DataSetCount = int(sources.Entries.size());
    list.Clear();
    dictionary.GetCategoryList(list);
    for (const AnsiString& category : Lines(list))
        sources.Entries.push_back(category);
    // Has to stay the last entry: IsSystem recognises it by that position.
    sources.Entries.push_back(KXLoadText(SystemVariablesText));
    return sources;
}

std::vector<TKXFieldItem> KXFieldItems(TKXDictionary& dictionary, const TKXFieldSources& sources, int upper,
                                       bool withGlobals) {
    std::vector<TKXFieldItem> items;
    // Covers the -1 that IndexOf gives for an empty list.
    if (upper < 0 || upper >= int(sources.Entries.size())) return items;
    if (sources.IsSystem(upper)) {
        for (const TKXSystemVariable& variable : KXSystemVariables)
            items.push_back({KXLoadText(variable.Caption)});
        for (int i = 0; withGlobals && KXGlobalVariables && i < KXGlobalVariables->Count(); ++i)
            items.push_back({KXGlobalVariables->NameAt(i)});
        return items;
    }
    TStringList list;
    if (sources.IsDataSet(upper))
        dictionary.GetFieldList(sources.Entries[size_t(upper)], list);
    else
        dictionary.GetVariablesList(sources.Entries[size_t(upper)], list);
    // The dictionary's list marks a plain field with the value 1 in its object slot; it is a flag
    // and not a pointer to follow.
    for (int i = 0; i < list.Count(); ++i)
        items.push_back({list.Strings(i), list.Objects(i) == reinterpret_cast<TObject*>(1)});
    return items;
}

AnsiString KXFieldText(const TKXFieldSources& sources, int upper, int lower, const TKXFieldItem& item,
                       bool useTableName) {
    if (sources.IsDataSet(upper)) {
        if (item.Plain) return item.Text;
        const AnsiString quoted = "\"" + item.Text + "\"";
        // Field Name of data set Orders gives Orders."Name", or "Name" without the table name.
        return useTableName ? sources.Entries[size_t(upper)] + "." + quoted : quoted;
    }
    // The first ten system entries show a caption but insert the variable's name. From index 10 on
    // they are global variables, whose text is already the name.
    if (sources.IsSystem(upper) && lower >= 0 && lower < 10) return KXSystemVariables[lower].Name;
    return item.Text;
}
