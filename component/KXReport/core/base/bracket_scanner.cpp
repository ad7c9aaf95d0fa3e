/*
 * Finds the matching close of a bracketed expression in one pass that tracks nesting depth and
 * quote state, and compares names without regard to case.
 */
#include "core/base/bracket_scanner.h"

#include <algorithm>

bool KXSameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AnsiSameText(a, b);
}

void KXGetBracketText(std::string_view text, int& start, int& end, AnsiString& inner) {
    end = start;
    inner.clear();
    const int length = int(text.size());
    if (start < 1 || start >= length) return;

    int depth = 0;
    bool outsideDouble = true;
    bool outsideSingle = true;
    int i = start;
    // For "[a[1]]" with start 1 the depth runs 1, 2, 1, 0, so end becomes 6 and inner "a[1]".
    do {
        const char c = text[size_t(i - 1)];
        if (IsLeadByte(c)) {
            i += 2; // a trail byte may look like "[" or "]" but never is one
            continue;
        }
        if (outsideDouble && outsideSingle) {
            if (c == '[') {
                if (depth == 0) start = i;
                ++depth;
            } else if (c == ']') {
                --depth;
            }
        }
        if (c == '"' && outsideSingle)
            outsideDouble = !outsideDouble;
        else if (c == '\'' && outsideDouble)
            outsideSingle = !outsideSingle;
        ++i;
    } while (depth > 0 && i <= length);

    // A lead byte in the last place steps i to length + 2, hence the clamp.
    end = std::min(i - 1, length);
    if (end > start + 1) inner = AnsiString(text.substr(size_t(start), size_t(end - start - 1)));
}
