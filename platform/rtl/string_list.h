#pragma once
// The class library's string lists: TStrings, the abstract list that controls and data
// structures expose, and TStringList, the list held in memory. Lines are code page 936 bytes;
// each line carries a borrowed object pointer that the list never frees.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/object.h"

#include <functional>
#include <utility>
#include <vector>

class TStream;

class TStrings : public TPersistent {
    KX_CLASS(TStrings)
  public:
    int Count() const { return GetCount(); }
    AnsiString Strings(int index) const { return Get(index); }
    void SetStrings(int index, const AnsiString& s) { Put(index, s); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* object) { PutObject(index, object); }

    virtual int Add(const AnsiString& s);
    virtual int AddObject(const AnsiString& s, TObject* object);
    virtual void AddStrings(const TStrings& strings);
    virtual void Insert(int index, const AnsiString& s) = 0;
    virtual void InsertObject(int index, const AnsiString& s, TObject* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);

    // Lookups compare through CompareStrings: without regard to case unless a list says
    // otherwise. Each answers -1 when nothing matches.
    virtual int IndexOf(const AnsiString& s) const;
    int IndexOfName(const AnsiString& name) const;
    int IndexOfObject(const TObject* object) const;

    // Same lines, byte for byte, in the same order; objects are not compared.
    bool Equals(const TStrings& strings) const;
    // Copies the lines, objects and the delimiter, quote and separator characters of another
    // TStrings.
    void Assign(const TPersistent* source) override;

    // Every line followed by CR LF. Setting splits at CR LF, CR or LF; a trailing break adds no
    // empty line.
    AnsiString Text() const;
    void SetText(std::string_view text);
    // The lines joined by Delimiter; a line holding a control character, a blank, the
    // delimiter or the quote is quoted with QuoteChar (embedded quotes doubled). A list of one
    // empty line is two quotes. On reading, blanks separate items unless quoted.
    AnsiString DelimitedText() const;
    void SetDelimitedText(std::string_view text);
    // DelimitedText with "," and '"', whatever Delimiter and QuoteChar are.
    AnsiString CommaText() const;
    void SetCommaText(std::string_view text);
    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(char delimiter) { FDelimiter = delimiter; }
    char QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char quote) { FQuoteChar = quote; }

    // "name=value" lines. A line without the separator has an empty name and value. Setting a
    // value replaces the first line of that name, adds one when there is none, and deletes the
    // line when the value is empty.
    AnsiString Names(int index) const;
    AnsiString Values(const AnsiString& name) const;
    void SetValues(const AnsiString& name, const AnsiString& value);
    AnsiString ValueFromIndex(int index) const;
    char NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(char separator) { FNameValueSeparator = separator; }

    // The bytes as they are: from the stream's position to its end, and Text when saving.
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToStream(TStream& stream) const;
    void LoadFromFile(const AnsiString& fileName);
    void SaveToFile(const AnsiString& fileName) const;

    // Updates nest; only the outermost pair tells the list (SetUpdateState).
    void BeginUpdate();
    void EndUpdate();

  protected:
    virtual int GetCount() const = 0;
    virtual AnsiString Get(int index) const = 0;
    virtual void Put(int index, const AnsiString& s);
    virtual TObject* GetObject(int index) const;
    virtual void PutObject(int index, TObject* object);
    virtual void SetUpdateState(bool updating);
    virtual int CompareStrings(std::string_view s1, std::string_view s2) const;
    int UpdateCount() const { return FUpdateCount; }
    // Raises EStringListError "List index out of bounds (<index>)".
    [[noreturn]] static void IndexError(int index);

  private:
    int FUpdateCount = 0;
    char FDelimiter = ',';
    char FQuoteChar = '"';
    char FNameValueSeparator = '=';
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
using TStringListSortCompare = std::function<int(TStringList* list, int index1, int index2)>;

class TStringList : public TStrings {
    KX_CLASS(TStringList)
  public:
    TStringList() = default;

    // On a sorted list Add places the line in order and applies Duplicates (dupIgnore answers
    // the index of the line already there; dupError raises EStringListError "String list does
    // not allow duplicates"). Insert, Put, Move and Exchange raise EStringListError "Operation
    // not allowed on sorted list" there.
    int AddObject(const AnsiString& s, TObject* object) override;
    // As the lines' Assign; from one plain unsorted list to another it copies them at once.
    void Assign(const TPersistent* source) override;
    void Insert(int index, const AnsiString& s) override;
    void InsertObject(int index, const AnsiString& s, TObject* object) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    void Move(int curIndex, int newIndex) override;
    int IndexOf(const AnsiString& s) const override;

    // Binary search of a sorted list: true when `s` is there; `index` is the first line not
    // before `s`.
    bool Find(const AnsiString& s, int& index) const;
    // Sorting is stable; the compare function sees the lines in their order before the sort.
    // Both leave a sorted list alone.
    void Sort();
    void CustomSort(const TStringListSortCompare& compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates duplicates) { FDuplicates = duplicates; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool caseSensitive);

    // Each fires once per change, or once per outermost BeginUpdate/EndUpdate pair.
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent value) { FOnChange = std::move(value); }
    const TNotifyEvent& OnChanging() const { return FOnChanging; }
    void SetOnChanging(TNotifyEvent value) { FOnChanging = std::move(value); }

  protected:
    int GetCount() const override { return int(FList.size()); }
    AnsiString Get(int index) const override;
    void Put(int index, const AnsiString& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void SetUpdateState(bool updating) override;
    int CompareStrings(std::string_view s1, std::string_view s2) const override;
    virtual void Changing();
    virtual void Changed();

  private:
    struct Item {
        AnsiString String;
        TObject* Object = nullptr;
    };

    void CheckIndex(int index, int count) const;
    void CheckUnsorted() const;
    void InsertItem(int index, const AnsiString& s, TObject* object);
    void SortItems(const TStringListSortCompare& compare);

    std::vector<Item> FList;
    TDuplicates FDuplicates = dupIgnore;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TNotifyEvent FOnChange;
    TNotifyEvent FOnChanging;
};
