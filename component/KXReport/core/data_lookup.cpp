/*
 * Cuts dotted dataset texts into parts, takes a field name out of its brackets by way of that
 * cutting, and empties lists of owned objects.
 */
#include "core/data_lookup.h"

#include "core/text_helpers.h"
#include "platform/rtl/object.h"

std::vector<AnsiString> KXSplitDatasetAndField(std::string_view text) {
    std::vector<AnsiString> parts;
    while (true) {
        const size_t stop = text.find_first_of(".\"");
        if (stop == std::string_view::npos || text[stop] == '"') break;
        parts.emplace_back(text.substr(0, stop));
        text.remove_prefix(stop + 1);
    }
    // Runs for an empty text too, so the result has at least one part and callers may use back().
    parts.emplace_back(text);
    return parts;
}

AnsiString KXExtractFieldName(std::string_view bracketedText) {
    if (bracketedText.size() <= 1) return {};
    const std::string_view inner = bracketedText.substr(1, bracketedText.size() - 2);
    return KXUnquote(KXSplitDatasetAndField(inner).back());
}

void KXFreeListObjects(std::vector<TObject*>* list) {
    if (!list) return;
    for (TObject* object : *list)
        delete object;
    list->clear();
}
