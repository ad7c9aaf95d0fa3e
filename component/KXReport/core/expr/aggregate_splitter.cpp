/*
 * Cuts the bracketed expressions out of memo lines and passes them to the inherited Split, which
 * adds the matching calls to the caller's list.
 */
#include "core/expr/aggregate_splitter.h"

#include "core/base/bracket_scanner.h"
#include "platform/rtl/string_list.h"

TAggregateFunctionsSplitter::TAggregateFunctionsSplitter(TStrings* splitTo, TKXVariables* variables)
    : TKXFunctionSplitter(nullptr, variables, splitTo), FFunctionNames(std::make_unique<TStringList>()) {
    for (const char* name : {"AVG", "COUNT", "MAX", "MIN", "SUM"})
        FFunctionNames->Add(name);
    // The base receives a null match list because the names do not exist until its constructor has
    // run; Split reads the list, so it must be set here.
    FMatchFunctions = FFunctionNames.get();
}

TAggregateFunctionsSplitter::~TAggregateFunctionsSplitter() = default;

void TAggregateFunctionsSplitter::SplitMemo(const TStrings& lines) {
    for (int i = 0; i < lines.Count(); ++i) {
        const AnsiString line = lines.Strings(i);
        int position = 1;
        while (true) {
            // AnsiPos: a "[" that is the second byte of a character does not count.
            const int found = AnsiPos("[", std::string_view(line).substr(size_t(position - 1)));
            if (found == 0) break;
            int start = position + found - 1, end = 0;
            AnsiString inner;
            KXGetBracketText(line, start, end, inner);
            // An unclosed bracket ends the search of this line only.
            if (end <= start || line[size_t(end - 1)] != ']') break;
            // With its brackets back on, the whole inner text is first tried as a variable name.
            Split("[" + inner + "]");
            position = end + 1;
        }
    }
}
