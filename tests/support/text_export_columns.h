#pragma once
// What the text export's character columns of a memo's box show of one of its lines, as tests
// look for a shown line in the export.
#include "core/export/export_filter.h"
#include "core/objects/memo_view.h"

#include <algorithm>
#include <vector>

// The box covers the columns (6.5 pixels each at ScaleX 1) from its left edge's to the one
// before its right edge's, where an object to its right starts; none when it has no width. A
// longer line shows as the page clips it at the box's edges: its start, its middle or its end as
// it is aligned. A double-byte character takes two columns and shows whole or not at all.
inline AnsiString InCharacterColumns(const TKXCustomMemoView& memo, const AnsiString& line) {
    constexpr double ColumnWidth = 6.5;
    if (memo.GetspCoord(kxciWidth) <= 0) return {};
    const int columns = std::max(KXRoundEven(memo.GetspCoord(kxciRight) / ColumnWidth) -
                                     KXRoundEven(memo.GetspCoord(kxciLeft) / ColumnWidth),
                                 1);
    if (int(line.size()) <= columns) return line;
    std::vector<AnsiString> characters;
    for (size_t at = 0; at < line.size(); at += characters.back().size())
        characters.push_back(line.substr(at, IsLeadByte(line[at]) && at + 1 < line.size() ? 2 : 1));
    size_t first = 0;
    if (memo.HAlign() == kxhRight) {
        // From the end, as many characters as the columns hold.
        size_t width = 0;
        for (first = characters.size(); first > 0 && width + characters[first - 1].size() <= size_t(columns); --first)
            width += characters[first - 1].size();
    } else if (memo.HAlign() == kxhCenter) {
        // Half of what does not fit is clipped on the left.
        for (size_t cut = 0; first < characters.size() && cut < (line.size() - size_t(columns)) / 2; ++first)
            cut += characters[first].size();
    }
    AnsiString shown;
    for (size_t k = first; k < characters.size() && shown.size() + characters[k].size() <= size_t(columns); ++k)
        shown += characters[k];
    return shown;
}
