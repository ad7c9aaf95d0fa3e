/*
 * Keeps ordered lines of text, with an object pointer beside a line where the list supports it,
 * and converts them to and from CR LF text, delimited text, name=value pairs and streams. The base
 * class builds this on virtual primitives such as Get, Insert and Delete; the in-memory list
 * overrides them over one vector and adds sorting, binary search and duplicate handling. Text
 * setters parse into a separate vector, then refill the list inside one update. Nested updates
 * share a counter, and the in-memory list holds its events back while it is above zero. A sorted
 * list must stay in CompareStrings order, because its lookups depend on it.
 */
#include "platform/rtl/string_list.h"
#include "platform/rtl/file_utils.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>
#include <numeric>
#include <typeinfo>
#include <utility>

namespace {

// The cast matters where char is signed: a byte such as 0x81 would be negative there and count as
// blank, which would cut double-byte characters apart.
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Runs `change` inside BeginUpdate/EndUpdate. Not a guard object: EndUpdate fires OnChange,
// whose handler may raise, and a destructor must not.
template <class Change> void inUpdate(TStrings& strings, Change change) {
    // Stays outside the try: if the opening notification raises, the counter has not been raised
    // yet, so there is nothing to undo.
    strings.BeginUpdate();
    try {
        change();
    } catch (...) {
        // The counter must come down on failure too, or the list would stay silent for good.
        strings.EndUpdate();
        throw;
    }
    strings.EndUpdate();
}

// CR LF counts as one break, so "a\r\n\r\nb" gives "a", "" and "b". Empty text gives no lines at
// all.
std::vector<AnsiString> splitLines(std::string_view text) {
    std::vector<AnsiString> lines;
    size_t i = 0;
    while (i < text.size()) {
        // Without a further break find_first_of answers npos, and min turns that into the end of
        // the text.
        const size_t end = std::min(text.find_first_of("\r\n", i), text.size());
        lines.emplace_back(text.substr(i, end - i));
        i = end;
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
    }
    return lines;
}

// Steps by whole characters, so the second byte of a double-byte character is not mistaken for the
// delimiter or the quote. An empty line needs no quotes: "a", "", "b" joins to a,,b.
bool needsQuotes(std::string_view s, char delimiter, char quote) {
    for (size_t i = 0; i < s.size(); i += size_t(CharLengthAt(s, i)))
        if (CharLengthAt(s, i) == 1 && (isBlank(s[i]) || s[i] == quote || s[i] == delimiter)) return true;
    return false;
}

AnsiString joinDelimited(const TStrings& strings, char delimiter, char quote) {
    // A single empty line would otherwise join to empty text, which reads back as a list without
    // lines.
    if (strings.Count() == 1 && strings.Strings(0).empty()) return AnsiString(2, quote);
    AnsiString text;
    for (int i = 0; i < strings.Count(); ++i) {
        const AnsiString s = strings.Strings(i);
        if (i > 0) text += delimiter;
        text += needsQuotes(s, delimiter, quote) ? AnsiQuotedStr(s, quote) : s;
    }
    return text;
}

// Reads a quoted item starting at the opening quote at `i`: doubled quotes stand for one, and
// an item without its closing quote runs to the end. Leaves `i` after the item.
AnsiString extractQuoted(std::string_view text, size_t& i, char quote) {
    AnsiString item;
    ++i;
    while (i < text.size()) {
        const int len = CharLengthAt(text, i);
        if (len == 1 && text[i] == quote) {
            // With "a""b" the step past the first inner quote lands on the second; that one falls
            // through to the append below, giving a"b. Any other byte here, or the end of the
            // text, closes the item.
            ++i;
            if (i >= text.size() || text[i] != quote) return item;
        }
        item.append(text.substr(i, size_t(len)));
        i += size_t(len);
    }
    return item;
}

size_t skipBlanks(std::string_view text, size_t i) {
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

// Leaves `i` on the blank or delimiter that ended the item. When the text starts with the
// delimiter the item is empty and `i` does not move; the caller then steps over the delimiter, so
// its loop still advances.
AnsiString extractPlain(std::string_view text, size_t& i, char delimiter) {
    const size_t start = i;
    while (i < text.size() && !isBlank(text[i]) && text[i] != delimiter)
        i += size_t(CharLengthAt(text, i));
    return AnsiString(text.substr(start, i - start));
}

// Blanks separate items as the delimiter does, unless quoted; a delimiter at the very end
// stands for one more, empty, item.
std::vector<AnsiString> splitDelimited(std::string_view text, char delimiter, char quote) {
    std::vector<AnsiString> items;
    size_t i = skipBlanks(text, 0);
    // For a, "b c", the passes yield a, then b c, and the final delimiter adds an empty item. In
    // a,,b the second pass starts on a delimiter and yields the empty item between the two.
    while (i < text.size()) {
        items.push_back(text[i] == quote ? extractQuoted(text, i, quote) : extractPlain(text, i, delimiter));
        i = skipBlanks(text, i);
        if (i < text.size() && text[i] == delimiter) {
            if (i + 1 == text.size()) items.emplace_back();
            i = skipBlanks(text, i + 1);
        }
    }
    return items;
}

// The position counts from 1, and 0 means the line has no separator. For "a=b" it is 2, so the
// name is the first p - 1 bytes and the value starts at offset p.
int separatorPos(std::string_view line, char separator) {
    return AnsiPos(std::string_view(&separator, 1), line);
}

} // namespace

// --- TStrings --------------------------------------------------------------------------------

KX_DEFINE_CLASS(TStrings, TPersistent)

int TStrings::Add(const AnsiString& s) {
    return AddObject(s, nullptr);
}

// Appends at the old Count. Add and the bulk setters come through this virtual method, which is
// how a sorted list gets to place their lines itself.
int TStrings::AddObject(const AnsiString& s, TObject* object) {
    const int index = Count();
    InsertObject(index, s, object);
    return index;
}

void TStrings::AddStrings(const TStrings& strings) {
    // A copy first, so that a list can add itself.
    std::vector<std::pair<AnsiString, TObject*>> lines;
    for (int i = 0; i < strings.Count(); ++i)
        lines.emplace_back(strings.Get(i), strings.GetObject(i));
    inUpdate(*this, [&] {
        for (const auto& [s, object] : lines)
            AddObject(s, object);
    });
}

// Relies on Insert, so a class whose Insert calls InsertObject must override this one as well, or
// the two would call each other without end. Where PutObject is the empty default, the object is
// dropped.
void TStrings::InsertObject(int index, const AnsiString& s, TObject* object) {
    inUpdate(*this, [&] {
        Insert(index, s);
        PutObject(index, object);
    });
}

// Both lines are read before the first Put, so an index that Get refuses raises before anything
// changes. The objects are set after the text because the inherited Put carries the old object
// over.
void TStrings::Exchange(int index1, int index2) {
    inUpdate(*this, [&] {
        const AnsiString s = Get(index1);
        TObject* object = GetObject(index1);
        Put(index1, Get(index2));
        PutObject(index1, GetObject(index2));
        Put(index2, s);
        PutObject(index2, object);
    });
}

// `newIndex` is the line's place after the move: with a, b, c, d, Move(0, 2) deletes a and inserts
// it at 2 of b, c, d, giving b, c, a, d.
void TStrings::Move(int curIndex, int newIndex) {
    // Both indexes are checked before the line is taken out, so a bad target loses nothing.
    for (int index : {curIndex, newIndex})
        if (index < 0 || index >= Count()) IndexError(index);
    if (curIndex == newIndex) return;
    inUpdate(*this, [&] {
        const AnsiString s = Get(curIndex);
        TObject* object = GetObject(curIndex);
        Delete(curIndex);
        InsertObject(newIndex, s, object);
    });
}

int TStrings::IndexOf(const AnsiString& s) const {
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

int TStrings::IndexOfName(const AnsiString& name) const {
    for (int i = 0; i < Count(); ++i) {
        const AnsiString line = Get(i);
        const int p = separatorPos(line, FNameValueSeparator);
        // "Name=x" has p = 5 and compares its first 4 bytes. A line "=x" has p = 1 and matches an
        // empty name; a line without the separator matches no name.
        if (p > 0 && CompareStrings(std::string_view(line).substr(0, size_t(p - 1)), name) == 0) return i;
    }
    return -1;
}

// Passing null finds the first line that carries no object.
int TStrings::IndexOfObject(const TObject* object) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

bool TStrings::Equals(const TStrings& strings) const {
    if (Count() != strings.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != strings.Get(i)) return false;
    return true;
}

void TStrings::Assign(const TPersistent* source) {
    const auto* strings = dynamic_cast<const TStrings*>(source);
    if (!strings) {
        TPersistent::Assign(source);
        return;
    }
    // Clear would empty the source as well if the list were assigned to itself.
    if (strings == this) return;
    inUpdate(*this, [&] {
        Clear();
        FDelimiter = strings->FDelimiter;
        FQuoteChar = strings->FQuoteChar;
        FNameValueSeparator = strings->FNameValueSeparator;
        AddStrings(*strings);
    });
}

AnsiString TStrings::Text() const {
    AnsiString text;
    for (int i = 0; i < Count(); ++i)
        text.append(Get(i)).append("\r\n");
    return text;
}

void TStrings::SetText(std::string_view text) {
    // The lines are copied out before Clear, so `text` is no longer read once the list starts to
    // change.
    const std::vector<AnsiString> lines = splitLines(text);
    inUpdate(*this, [&] {
        Clear();
        for (const AnsiString& line : lines)
            Add(line);
    });
}

AnsiString TStrings::DelimitedText() const {
    return joinDelimited(*this, FDelimiter, FQuoteChar);
}

void TStrings::SetDelimitedText(std::string_view text) {
    const std::vector<AnsiString> items = splitDelimited(text, FDelimiter, FQuoteChar);
    inUpdate(*this, [&] {
        Clear();
        for (const AnsiString& item : items)
            Add(item);
    });
}

AnsiString TStrings::CommaText() const {
    return joinDelimited(*this, ',', '"');
}

// SetDelimitedText reads the two characters from the fields, so they are swapped for the call and
// put back on both ways out. An OnChange handler fired by the call still sees the comma and the
// double quote.
void TStrings::SetCommaText(std::string_view text) {
    const char delimiter = std::exchange(FDelimiter, ',');
    const char quote = std::exchange(FQuoteChar, '"');
    try {
        SetDelimitedText(text);
    } catch (...) {
        FDelimiter = delimiter;
        FQuoteChar = quote;
        throw;
    }
    FDelimiter = delimiter;
    FQuoteChar = quote;
}

AnsiString TStrings::Names(int index) const {
    const AnsiString line = Get(index);
    const int p = separatorPos(line, FNameValueSeparator);
    return p > 0 ? line.substr(0, size_t(p - 1)) : AnsiString();
}

// A missing name and an empty value both answer an empty string; IndexOfName tells them apart.
AnsiString TStrings::Values(const AnsiString& name) const {
    const int index = IndexOfName(name);
    return index >= 0 ? ValueFromIndex(index) : AnsiString();
}

void TStrings::SetValues(const AnsiString& name, const AnsiString& value) {
    const int index = IndexOfName(name);
    if (value.empty()) {
        if (index >= 0) Delete(index);
    } else if (index < 0) {
        Add(name + FNameValueSeparator + value);
    } else {
        // The name is written as passed, so setting "color" over "Color=1" also changes its case.
        // On a sorted TStringList this Put raises, while adding and deleting still work.
        Put(index, name + FNameValueSeparator + value);
    }
}

AnsiString TStrings::ValueFromIndex(int index) const {
    const AnsiString line = Get(index);
    const int p = separatorPos(line, FNameValueSeparator);
    // Only the first separator splits the line: "a=b=c" has the value "b=c".
    return p > 0 ? line.substr(size_t(p)) : AnsiString();
}

// Reads until the stream gives no more, rather than trusting Size, which not every stream
// can tell.
void TStrings::LoadFromStream(TStream& stream) {
    AnsiString text;
    char buffer[0x4000];
    // The blocks are gathered before splitting because a CR LF pair or a double-byte character may
    // straddle two of them. If Read raises, the list keeps its old lines.
    for (int64_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const {
    const AnsiString text = Text();
    stream.WriteBuffer(text.data(), int64_t(text.size()));
}

void TStrings::LoadFromFile(const AnsiString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TStrings::SaveToFile(const AnsiString& fileName) const {
    // Goes through the virtual SaveToStream, so a class that overrides the stream format gets it
    // in its files too.
    WriteStreamSafely(fileName, [this](TStream& file) { SaveToStream(file); });
}

void TStrings::BeginUpdate() {
    // SetUpdateState runs while the counter is still 0, because TStringList fires its events only
    // at 0. EndUpdate lowers the counter first for the same reason.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    --FUpdateCount;
    if (FUpdateCount == 0) SetUpdateState(false);
}

// Default for lists that cannot replace a line in place; the object is fetched first, since Delete
// takes it away with the line.
void TStrings::Put(int index, const AnsiString& s) {
    inUpdate(*this, [&] {
        TObject* object = GetObject(index);
        Delete(index);
        InsertObject(index, s, object);
    });
}

TObject* TStrings::GetObject(int) const {
    return nullptr;
}

void TStrings::PutObject(int, TObject*) {}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(std::string_view s1, std::string_view s2) const {
    return AnsiCompareText(s1, s2);
}

void TStrings::IndexError(int index) {
    throw EStringListError(KXRtlText(rtltext::ListIndex, {index}));
}

// --- TStringList -----------------------------------------------------------------------------

KX_DEFINE_CLASS(TStringList, TStrings)

int TStringList::AddObject(const AnsiString& s, TObject* object) {
    int index = Count();
    // Find sets `index` even when it answers false, so a new line goes where the order wants it.
    // With dupAccept an equal line goes in before those already there.
    if (FSorted && Find(s, index)) {
        // The object passed in is dropped; the line already there keeps its own.
        if (FDuplicates == dupIgnore) return index;
        if (FDuplicates == dupError) throw EStringListError(KXRtlText(rtltext::ListDuplicate));
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Assign(const TPersistent* source) {
    const auto* list = dynamic_cast<const TStringList*>(source);
    // The direct copy bypasses AddObject, so the target must be unsorted and exactly this class; a
    // derived class may add behaviour there. Sorted, Duplicates, CaseSensitive and the events of
    // the target stay as they were.
    const bool plain = typeid(*this) == typeid(TStringList) && !FSorted;
    if (!list || list == this || !plain) {
        TStrings::Assign(source);
        return;
    }
    inUpdate(*this, [&] {
        Changing();
        FList = list->FList;
        SetDelimiter(list->Delimiter());
        SetQuoteChar(list->QuoteChar());
        SetNameValueSeparator(list->NameValueSeparator());
        Changed();
    });
}

void TStringList::Insert(int index, const AnsiString& s) {
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const AnsiString& s, TObject* object) {
    CheckUnsorted();
    // Count() + 1 admits an index equal to Count, which appends.
    CheckIndex(index, Count() + 1);
    InsertItem(index, s, object);
}

void TStringList::Delete(int index) {
    // Checked before Changing, so a refused call fires no event. Sorted lists are allowed here
    // because removing a line keeps the rest in order.
    CheckIndex(index, Count());
    Changing();
    FList.erase(FList.begin() + index);
    Changed();
}

void TStringList::Clear() {
    if (FList.empty()) return;
    Changing();
    FList.clear();
    Changed();
}

// Refused on a sorted list, where it would break the order that Find relies on.
void TStringList::Exchange(int index1, int index2) {
    CheckUnsorted();
    CheckIndex(index1, Count());
    CheckIndex(index2, Count());
    Changing();
    std::swap(FList[size_t(index1)], FList[size_t(index2)]);
    Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
    CheckUnsorted();
    CheckIndex(curIndex, Count());
    CheckIndex(newIndex, Count());
    if (curIndex == newIndex) return;
    Changing();
    const auto from = FList.begin() + curIndex;
    const auto to = FList.begin() + newIndex;
    // With a, b, c, d, Move(0, 2) rotates the first three items left by one to b, c, a, d; Move(2,
    // 0) rotates them right to c, a, b, d.
    if (curIndex < newIndex)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
    Changed();
}

int TStringList::IndexOf(const AnsiString& s) const {
    if (!FSorted) return TStrings::IndexOf(s);
    int index = 0;
    return Find(s, index) ? index : -1;
}

// The list must already be in CompareStrings order. In "a", "c" a search for "b" answers false
// with index 1; when every line sorts before `s`, index is Count. Among equal lines it gives the
// first.
bool TStringList::Find(const AnsiString& s, int& index) const {
    const auto at =
        std::lower_bound(FList.begin(), FList.end(), s, [this](const Item& item, const AnsiString& key) {
            return CompareStrings(item.String, key) < 0;
        });
    index = int(at - FList.begin());
    return at != FList.end() && CompareStrings(at->String, s) == 0;
}

void TStringList::Sort() {
    CustomSort([](TStringList* list, int index1, int index2) {
        return list->CompareStrings(list->FList[size_t(index1)].String, list->FList[size_t(index2)].String);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    if (FSorted || Count() < 2) return;
    Changing();
    SortItems(compare);
    Changed();
}

void TStringList::SetSorted(bool sorted) {
    // Sort must run before the flag is set, because CustomSort returns at once on a sorted list.
    // Equal lines already present are kept, whatever Duplicates says.
    if (sorted && !FSorted) Sort();
    FSorted = sorted;
}

// A sorted list is sorted again under the new comparison, or Find would miss lines.
void TStringList::SetCaseSensitive(bool caseSensitive) {
    if (caseSensitive == FCaseSensitive) return;
    FCaseSensitive = caseSensitive;
    if (FSorted && Count() > 1) {
        // Cleared for the moment so that CustomSort does not turn the call away.
        FSorted = false;
        Sort();
        FSorted = true;
    }
}

AnsiString TStringList::Get(int index) const {
    CheckIndex(index, Count());
    return FList[size_t(index)].String;
}

void TStringList::Put(int index, const AnsiString& s) {
    CheckUnsorted();
    CheckIndex(index, Count());
    Changing();
    FList[size_t(index)].String = s;
    Changed();
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index, Count());
    return FList[size_t(index)].Object;
}

// Allowed on a sorted list, since objects play no part in the order.
void TStringList::PutObject(int index, TObject* object) {
    CheckIndex(index, Count());
    Changing();
    FList[size_t(index)].Object = object;
    Changed();
}

void TStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(std::string_view s1, std::string_view s2) const {
    return FCaseSensitive ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && FOnChanging) FOnChanging(this);
}

// Runs after the change is made, so an exception from the handler reaches the caller with the
// change in place.
void TStringList::Changed() {
    if (UpdateCount() == 0 && FOnChange) FOnChange(this);
}

void TStringList::CheckIndex(int index, int count) const {
    if (index < 0 || index >= count) IndexError(index);
}

void TStringList::CheckUnsorted() const {
    if (FSorted) throw EStringListError(KXRtlText(rtltext::ListSorted));
}

// Checks neither index nor order; callers pass an index from 0 to Count. It was worked out before
// Changing fires, so an OnChanging handler must not add or remove lines.
void TStringList::InsertItem(int index, const AnsiString& s, TObject* object) {
    Changing();
    FList.insert(FList.begin() + index, Item{s, object});
    Changed();
}

// The compare function is given indexes into the list as it was before sorting, so the lines
// are reordered only once the order is known.
void TStringList::SortItems(const TStringListSortCompare& compare) {
    // Sorts indexes instead of lines: c, a, b gives the order 1, 2, 0. If the compare function
    // raises, FList is still untouched.
    std::vector<int> order(FList.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(FList.size());
    for (int index : order)
        sorted.push_back(std::move(FList[size_t(index)]));
    FList = std::move(sorted);
}
