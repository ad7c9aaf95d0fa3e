/*
 * Keeps an ordered list of named values, with a lookup table from upper-cased name to position
 * beside it. Lookups go through IndexOf, which rebuilds the table first if a rename, move or
 * deletion has made it stale, so those edits only mark it. Storing by name overwrites an existing
 * entry or appends a new one. Edits that touch names or their order also take a fresh stamp, while
 * changes of value alone do not. The last part maps the displayed captions of the system variables
 * to their names in expressions.
 */
#include "core/base/variables.h"

#include "core/base/resource_manager.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>
#include <atomic>

KX_DEFINE_CLASS(TKXVariable, TObject)
KX_DEFINE_CLASS(TKXVariables, TObject)

TKXVariables::~TKXVariables() {
    Clear();
}

// The counter is shared by all lists and atomic, so two lists never draw the same stamp, even on
// different threads. The first stamp is 1, which leaves 0 unused.
void TKXVariables::NamesChanged() {
    static std::atomic<uint64_t> next{0};
    FNamesRevision = ++next;
}

void TKXVariables::Clear() {
    FEntries.clear();
    FIndex.clear();
    FIndexValid = true;
    NamesChanged();
}

void TKXVariables::Assign(const TKXVariables& source) {
    // Without this test Clear would empty the source before it is copied.
    if (&source == this) return;
    Clear();
    for (const Entry& entry : source.FEntries)
        SetValue(entry.Name, entry.Variable->Value);
}

void TKXVariables::AddCategory(const AnsiString& name) {
    SetValue(" " + name, Variant(AnsiString()));
}

void TKXVariables::SetValue(const AnsiString& name, const Variant& value) {
    int index = IndexOf(name);
    if (index < 0) {
        // The record sits behind a pointer, so what VariableAt returned stays valid when the
        // vector grows or entries move. Delete and Clear end its life.
        FEntries.push_back({name, std::make_unique<TKXVariable>()});
        index = Count() - 1;
        if (FIndexValid) FIndex.emplace(AnsiUpperCase(name), index);
        NamesChanged();
    }
    TKXVariable& variable = *FEntries[index].Variable;
    variable.Value = value;
    variable.StoredByName = true;
}

void TKXVariables::SetStringValue(const AnsiString& name, const AnsiString& text) {
    SetValue(name, Variant("'" + text + "'"));
}

Variant TKXVariables::GetValue(const AnsiString& name) const {
    int index = IndexOf(name);
    return index < 0 ? Variant::Null() : FEntries[index].Variable->Value;
}

int TKXVariables::IndexOf(const AnsiString& name) const {
    if (!FIndexValid) Reindex();
    const auto found = FIndex.find(AnsiUpperCase(name));
    return found == FIndex.end() ? -1 : found->second;
}

void TKXVariables::Reindex() const {
    FIndex.clear();
    for (int i = 0; i < Count(); ++i)
        FIndex.emplace(AnsiUpperCase(FEntries[size_t(i)].Name), i); // the first of equal names wins
    FIndexValid = true;
}

Variant TKXVariables::ValueAt(int index) const {
    return InRange(index) ? FEntries[index].Variable->Value : Variant(0);
}

void TKXVariables::SetValueAt(int index, const Variant& value) {
    if (InRange(index)) FEntries[index].Variable->Value = value;
}

AnsiString TKXVariables::NameAt(int index) const {
    return InRange(index) ? FEntries[index].Name : AnsiString();
}

void TKXVariables::SetNameAt(int index, const AnsiString& name) {
    if (!InRange(index)) return;
    FEntries[index].Name = name;
    // Positions stay the same, but the new name may equal another entry's or uncover a later
    // duplicate of the old one, so the table is rebuilt rather than patched.
    FIndexValid = false;
    NamesChanged();
}

TKXVariable* TKXVariables::VariableAt(int index) const {
    return InRange(index) ? FEntries[index].Variable.get() : nullptr;
}

void TKXVariables::Insert(int index, const AnsiString& name) {
    if (index < 0 || index > Count())
        throw EStringListError(KXRtlText(rtltext::ListIndex, {index}));
    SetValue(name, Variant(0));
    int current = IndexOf(name);
    // A name already present is moved, not added, so Count has not grown and an index equal to
    // Count must be pulled back. With A, B, C, Insert(3, "A") gives target 2, and after the erase
    // the order is B, C, A.
    int target = std::min(index, Count() - 1);
    Entry entry = std::move(FEntries[current]);
    FEntries.erase(FEntries.begin() + current);
    FEntries.insert(FEntries.begin() + target, std::move(entry));
    FIndexValid = false;
    NamesChanged();
}

void TKXVariables::Delete(int index) {
    if (!InRange(index)) return;
    FEntries.erase(FEntries.begin() + index);
    FIndexValid = false;
    NamesChanged();
}

const TKXSystemVariable KXSystemVariables[10] = {
    {47110, "_KX_Page"},       {47111, "_KX_ApplicationPath"}, {47112, "_KX_Date"},
    {47113, "_KX_Time"},       {47114, "_KX_DateTime"},        {47115, "_KX_Line"},
    {47116, "_KX_LineThough"}, {47117, "_KX_Column"},          {47118, "_KX_Current"},
    {47119, "_KX_TotalPages"},
};

AnsiString KXSystemVariableOfCaption(const AnsiString& caption) {
    // Every caption holds Chinese characters: the names met in expressions most skip the search.
    if (std::none_of(caption.begin(), caption.end(), [](char c) { return (unsigned char)c >= 0x80; }))
        return {};
    // Blanks around the caption are ignored, and the captions are loaded anew for each search.
    for (const TKXSystemVariable& variable : KXSystemVariables)
        if (AnsiSameText(Trim(caption), KXLoadText(variable.Caption))) return variable.Name;
    return {};
}
