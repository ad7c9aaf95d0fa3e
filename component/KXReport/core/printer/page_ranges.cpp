/*
 * Checks a typed page list and turns it into sorted page numbers. The check looks at characters
 * alone, while KXPageNumbers splits the text at commas, expands each part and can still raise on a
 * text the check accepted, such as "3-4-5".
 */
#include "core/printer/page_ranges.h"

#include "platform/rtl/number_format.h"

#include <algorithm>
#include <climits>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The cast to unsigned keeps bytes above 127 from counting as negative and being trimmed.
AnsiString Trimmed(const AnsiString& text) {
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

bool AllDigits(const AnsiString& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A page number; a number too long for an integer stands for "past any report".
int PageNumber(const AnsiString& text) {
    if (!AllDigits(text)) return StrToInt(text);
    long long value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        // Tested after each digit, so the value cannot overflow however long the text is.
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

void AddPart(const AnsiString& part, int pageCount, std::vector<int>& pages) {
    if (part.empty()) return;
    const size_t dash = part.find('-');
    const int first = PageNumber(dash == AnsiString::npos ? part : part.substr(0, dash));
    const int last = dash == AnsiString::npos ? first : PageNumber(part.substr(dash + 1));
    // Clamping both ends bounds the loop: "8-20" in 10 pages adds 8, 9 and 10.
    for (int page = std::max(first, 1); page <= std::min(last, pageCount); ++page)
        pages.push_back(page);
}

} // namespace

TKXPageTextCheck KXCheckPageText(const AnsiString& text) {
    const AnsiString trimmed = Trimmed(text);
    if (trimmed.empty()) return TKXPageTextCheck::Accepted;
    if (trimmed[0] < '1' || trimmed[0] > '9') return TKXPageTextCheck::Refused;
    for (char c : trimmed)
        if (!(c >= '0' && c <= '9') && c != ',' && c != '-') return TKXPageTextCheck::Malformed;
    return TKXPageTextCheck::Accepted;
}

bool TKXPageList::Contains(int number) const {
    // The binary search needs Pages in ascending order.
    return All || std::binary_search(Pages.begin(), Pages.end(), number);
}

TKXPageList KXPageNumbers(const AnsiString& text, int pageCount) {
    AnsiString compact;
    for (char c : text)
        if (!IsBlank(c)) compact += c;
    TKXPageList list;
    if (compact.empty()) return list;
    // Stays false even if no page matches, so "50" in a 10-page report selects nothing rather than
    // everything.
    list.All = false;
    // With 9 pages "4-" becomes "4-9".
    if (compact.back() == '-') compact += IntToStr(pageCount);
    size_t start = 0;
    // After a trailing comma the last turn yields an empty part, which AddPart skips.
    while (start <= compact.size()) {
        size_t comma = compact.find(',', start);
        if (comma == AnsiString::npos) comma = compact.size();
        AddPart(compact.substr(start, comma - start), pageCount, list.Pages);
        start = comma + 1;
    }
    // Sorting must come first, as unique drops adjacent duplicates only: "5-7,6,2" gives 2, 5, 6,
    // 7.
    std::sort(list.Pages.begin(), list.Pages.end());
    list.Pages.erase(std::unique(list.Pages.begin(), list.Pages.end()), list.Pages.end());
    return list;
}
