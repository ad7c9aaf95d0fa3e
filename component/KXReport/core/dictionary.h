#pragma once
// The report's dictionary: named variables grouped under category headings, the aliases that
// give data sources and fields the names the designers show, the data sources the designers
// leave out, and the caches of resolved names and converted expressions; stored as a record
// of the report stream and as a dictionary file.
#include "core/dataset.h"
#include "core/variables.h"
#include "platform/rtl/string_list.h"

#include <map>

class TKXCustomReport;
class TStream;

struct TKXCacheItem {
    TKXDataset* DataSet = nullptr; // none in the expression cache
    AnsiString Text;               // the real field name, or the postfix form
};

class TKXDictionary : public TObject {
    KX_CLASS(TKXDictionary)
  public:
    explicit TKXDictionary(TKXCustomReport* report);
    ~TKXDictionary() override;
    TKXDictionary(const TKXDictionary&) = delete;
    TKXDictionary& operator=(const TKXDictionary&) = delete;

    TKXVariables& Variables() { return *FVariables; }
    TKXVariables& FieldAliases() { return *FFieldAliases; }
    TStringList& DisabledDataSets() { return *FDisabledDataSets; }

    void Clear();
    void ClearCaches();
    void AddFieldCache(const AnsiString& name, TKXDataset* dataSet, const AnsiString& fieldName);
    void AddExpressionCache(const AnsiString& expression, const AnsiString& postfix);
    // The cached item of a name or expression; null when there is none.
    const TKXCacheItem* FindFieldCache(const AnsiString& name) const;
    const TKXCacheItem* FindExpressionCache(const AnsiString& expression) const;

    void SaveToStream(TStream& stream) const;
    void LoadFromStream(TStream& stream);
    // A record with another magic shows an error box and reads nothing more.
    void MergeFromStream(TStream& stream);
    void SaveToFile(const AnsiString& fileName) const;
    void LoadFromFile(const AnsiString& fileName);
    void MergeFromFile(const AnsiString& fileName);

    bool FieldIsNull(const AnsiString& name);
    // A field reference read through the field cache, or a dictionary variable's stored value
    // (a text in single quotes gives the text between them); Null otherwise.
    Variant GetValue(const AnsiString& name);

    static void SplitFieldName(const AnsiString& text, AnsiString& dataSetPart, AnsiString& fieldPart);
    AnsiString GetRealDataSetName(const AnsiString& alias) const;
    AnsiString GetRealFieldName(const AnsiString& alias) const;
    void GetCategoryList(TStrings& list);
    void GetVariablesList(const AnsiString& category, TStrings& list) const;
    bool IsDataSetEnabled(const AnsiString& name) const;
    TKXDataset* FindDataSet(const AnsiString& name, TComponent* owner, AnsiString& shownName) const;

  private:
    TKXCustomReport* FReport;
    // Sorted by name ignoring case, as a sorted string list keeps them.
    struct CacheOrder {
        bool operator()(const AnsiString& a, const AnsiString& b) const { return AnsiCompareText(a, b) < 0; }
    };
    std::map<AnsiString, TKXCacheItem, CacheOrder> FFieldCache;
    std::map<AnsiString, TKXCacheItem, CacheOrder> FExpressionCache;
    std::unique_ptr<TKXVariables> FVariables;
    std::unique_ptr<TKXVariables> FFieldAliases;
    std::unique_ptr<TStringList> FDisabledDataSets;
};

// The magic text of the dictionary record, its final 0x1A included.
AnsiString KXDictionaryMagic();
