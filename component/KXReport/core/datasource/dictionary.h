#pragma once
// The report's dictionary: named variables grouped under category headings, the aliases that
// give data sources and fields the names the designers show, the data sources the designers
// leave out, and the caches of resolved names and converted expressions; stored as a record
// of the report stream and as a dictionary file. Also the component that translates field
// names to display names through a database table.
#include "core/base/variables.h"
#include "core/datasource/data_lookup.h"
#include "core/datasource/dataset.h"
#include "platform/rtl/string_list.h"

#include <cstdint>
#include <set>
#include <unordered_map>

class TDataSet;
class TKXDataDictionary;
class TKXParser;
class TStream;

// The column names of a translation table and the database dataset that holds it.
class TKXFieldFieldNames : public TPersistent {
    KX_CLASS(TKXFieldFieldNames)
  public:
    // `owner` is told when the dataset is destroyed.
    explicit TKXFieldFieldNames(TComponent* owner = nullptr) : FOwner(owner) {}
    void Assign(const TPersistent* source) override;

    AnsiString TableName = "TableName";
    AnsiString FieldName = "FieldName";
    AnsiString FieldAlias = "FieldAlias";
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* value);

  private:
    TComponent* FOwner;
    TDataSet* FDataSet = nullptr;
};

// Translates field names to display names and back through a database table.
class TKXDataDictionary : public TComponent {
    KX_CLASS(TKXDataDictionary)
  public:
    explicit TKXDataDictionary(TComponent* AOwner = nullptr);
    TKXFieldFieldNames* FieldFieldNames() const { return FFieldFieldNames.get(); }
    void SetFieldFieldNames(TKXFieldFieldNames* value) { FFieldFieldNames->Assign(value); }

    // The field name of the row of table `key` whose alias is `alias` (both ignoring case).
    bool AliasToFieldName(const AnsiString& key, const AnsiString& alias, AnsiString& fieldName);
    // Replaces every entry of `list` that is a field name of table `key` by its alias.
    void FieldNamesToAliases(const AnsiString& key, TStrings& list);

  protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

  private:
    std::unique_ptr<TKXFieldFieldNames> FFieldFieldNames;
};

// What the dictionary asks of its report beyond the data lookups; the report implements it.
class TKXDictionaryReport : public TKXLookupReport {
  public:
    // The report's ConvertNulls: data sources hand out empty values instead of Null.
    virtual bool ConvertsNulls() const = 0;
    // The report's own variables, asked after the dictionary's and the process-wide ones.
    virtual TKXVariables& ReportVariables() = 0;
    // The parser whose events resolve names and calls as the report does.
    virtual TKXParser& ExpressionParser() = 0;
    // Set while a dictionary variable is evaluated; the report's name resolution reads it.
    virtual bool DictionaryExpression() const = 0;
    virtual void SetDictionaryExpression(bool value) = 0;
    // The report's DataDictionary component; null when it has none.
    virtual TKXDataDictionary* DataDictionary() const = 0;
};

struct TKXCacheItem {
    TKXDataset* DataSet = nullptr; // none in the expression cache
    AnsiString Text;               // the real field name, or the postfix form
};

class TKXDictionary : public TObject {
    KX_CLASS(TKXDictionary)
  public:
    explicit TKXDictionary(TKXDictionaryReport* report);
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
    // A stamp that changes whenever field cache items may go, and that no other dictionary has
    // had: an item found under it stays in place while the stamp does.
    uint64_t FieldCacheRevision() const { return FFieldCacheRevision; }
    const TKXCacheItem* FindExpressionCache(const AnsiString& expression) const;

    void SaveToStream(TStream& stream) const;
    // Both read the whole record before they change anything: a cut record raises EReadError and
    // a value text its type code cannot take raises EConvertError, leaving the dictionary as it
    // was. A record with another magic shows an error box and reads nothing more (loading
    // still empties the dictionary).
    void LoadFromStream(TStream& stream);
    void MergeFromStream(TStream& stream);
    void SaveToFile(const AnsiString& fileName) const;
    void LoadFromFile(const AnsiString& fileName);
    void MergeFromFile(const AnsiString& fileName);

    // Whether the name is a dictionary variable or resolves to a data-source field; a field
    // found is added to the field cache under the name.
    bool IsName(const AnsiString& name);
    bool FieldIsNull(const AnsiString& name);
    // A field read through the field cache; else a dictionary variable, a text stored by name
    // being evaluated as an expression (a text in single quotes gives the text between them);
    // else a process-wide variable, else one of the report's variables; Null otherwise.
    Variant GetValue(const AnsiString& name);
    // The value of a field found in the field cache.
    Variant CachedFieldValue(const TKXCacheItem& item);

    static void SplitFieldName(const AnsiString& text, AnsiString& dataSetPart, AnsiString& fieldPart);
    AnsiString GetRealDataSetName(const AnsiString& alias) const;
    AnsiString GetRealFieldName(const AnsiString& alias) const;
    // The real field name behind a field alias of the data source; the alias itself when none.
    AnsiString AliasedFieldName(const AnsiString& dataSetName, const AnsiString& alias) const;
    void GetCategoryList(TStrings& list);
    void GetVariablesList(const AnsiString& category, TStrings& list) const;
    bool IsDataSetEnabled(const AnsiString& name) const;
    TKXDataset* FindDataSet(const AnsiString& name, TComponent* owner, AnsiString& shownName) const;
    // The sorted names of the enabled data sources under the report's owner; with a non-empty
    // alias list only the sources it names, shown by their alias when it has one.
    void GetDataSetList(TStrings& list);
    void GetDataSetListByAliases(TStrings& list, const TKXVariables& aliases);
    // The sorted display names of a data source's fields.
    void GetFieldList(const AnsiString& dataSetName, TStrings& list);
    void GetFieldListByAliases(AnsiString dataSetName, TStrings& list, const TKXVariables& aliases);
    // Removes the alias entries whose data source (or, for a hidden field, field) is gone.
    void Pack(TKXVariables& list);

  private:
    void ReadRecord(TStream& stream, bool replace);
    bool ResolveField(const AnsiString& name, const AnsiString& text, TKXDataset* dataSet = nullptr);
    Variant EvaluateVariable(const AnsiString& name, const AnsiString& text);
    Variant Evaluate(const AnsiString& text);
    TComponent* Owner() const;

    TKXDictionaryReport* FReport;
    // Names equal ignoring case (AnsiSameText) share one entry. Hashed, and without making an
    // upper-cased copy, since a build looks names up for every record.
    struct CacheHash {
        size_t operator()(const AnsiString& name) const;
    };
    struct CacheEqual {
        bool operator()(const AnsiString& a, const AnsiString& b) const { return AnsiSameText(a, b); }
    };
    std::unordered_map<AnsiString, TKXCacheItem, CacheHash, CacheEqual> FFieldCache;
    uint64_t FFieldCacheRevision = 0;
    void FieldCacheChanged();
    std::unordered_map<AnsiString, TKXCacheItem, CacheHash, CacheEqual> FExpressionCache;
    // The variables whose expressions are being evaluated, to stop one that refers to itself.
    struct CacheOrder {
        bool operator()(const AnsiString& a, const AnsiString& b) const { return AnsiCompareText(a, b) < 0; }
    };
    std::set<AnsiString, CacheOrder> FEvaluating;
    std::unique_ptr<TKXVariables> FVariables;
    std::unique_ptr<TKXVariables> FFieldAliases;
    std::unique_ptr<TStringList> FDisabledDataSets;
};

// The magic text of the dictionary record, its final 0x1A included.
AnsiString KXDictionaryMagic();
