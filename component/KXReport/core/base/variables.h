#pragma once
// Named values of the engine: the report's and the dictionary's variables, the script event
// bindings of objects and the short-lived lists of a build. Names keep their insertion order and
// compare without regard to case; a name that begins with a blank is a category heading.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/object.h"
#include "platform/rtl/variant.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// The record behind one name.
class TKXVariable : public TObject {
    KX_CLASS(TKXVariable)
  public:
    Variant Value;
    // Set whenever a value is stored by name; the dictionary evaluates such a text value as an
    // expression, and a script assignment clears it so the value is taken as it is.
    bool StoredByName = false;
};

class TKXVariables : public TObject {
    KX_CLASS(TKXVariables)
  public:
    TKXVariables() { NamesChanged(); }
    ~TKXVariables() override;
    TKXVariables(const TKXVariables&) = delete;
    TKXVariables& operator=(const TKXVariables&) = delete;

    void Clear();
    // Clear, then every entry of `source` in order through SetValue.
    void Assign(const TKXVariables& source);
    // A heading: the name " " + `name` with an empty text as value.
    void AddCategory(const AnsiString& name);
    // Stores a copy of the value, appending an absent name at the end; sets StoredByName.
    void SetValue(const AnsiString& name, const Variant& value);
    // Stores "'" + text + "'", an expression that yields the text.
    void SetStringValue(const AnsiString& name, const AnsiString& text);
    // Null when the name is absent.
    Variant GetValue(const AnsiString& name) const;
    int IndexOf(const AnsiString& name) const; // -1 when absent

    // Index access; reading out of range gives the integer 0 or an empty name, writing out of
    // range does nothing. SetValueAt leaves StoredByName alone.
    Variant ValueAt(int index) const;
    void SetValueAt(int index, const Variant& value);
    AnsiString NameAt(int index) const;
    void SetNameAt(int index, const AnsiString& name);
    // The record itself, null out of range.
    TKXVariable* VariableAt(int index) const;

    // SetValue(name, 0), then moves that entry to `index` (0..Count). An index outside that
    // range raises EStringListError before anything changes.
    void Insert(int index, const AnsiString& name);
    int Count() const { return int(FEntries.size()); }
    // Nothing out of range.
    void Delete(int index);
    // A stamp that changes whenever the names or their order change, and that no other list
    // has had: what is worked out from the names stays good while the stamp does.
    uint64_t NamesRevision() const { return FNamesRevision; }

  private:
    struct Entry {
        AnsiString Name;
        std::unique_ptr<TKXVariable> Variable;
    };
    bool InRange(int index) const { return index >= 0 && index < Count(); }
    void Reindex() const;
    void NamesChanged();

    std::vector<Entry> FEntries;
    // Upper-cased name -> index of the first entry of that name, so that loading thousands of
    // names stays linear. Appending keeps it up to date; the rarer edits that move or rename
    // entries drop it and the next lookup builds it again.
    mutable std::unordered_map<AnsiString, int> FIndex;
    mutable bool FIndexValid = true;
    uint64_t FNamesRevision = 0;
};

// One system variable of the report: the UI text of the caption the field lists show for it
// and the name it has in expressions. The caption names the variable in expressions too.
struct TKXSystemVariable {
    int Caption;
    const char* Name;
};
extern const TKXSystemVariable KXSystemVariables[10];
// The name of the system variable whose caption is `caption` (ignoring case), else empty.
AnsiString KXSystemVariableOfCaption(const AnsiString& caption);
