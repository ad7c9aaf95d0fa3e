/*
 * Keeps the variables of a report and the aliases of its data sources and fields, and turns names
 * into values. IsName decides whether a name is known and, when it stands for a data field, enters
 * that field in a cache; GetValue and FieldIsNull read fields through the cache, so for a field
 * name IsName has to come first. The alias table holds real names, such as Orders or
 * Orders."Total", with the shown name as the value, and serves both the lookups and the lists of
 * names. Variables and aliases are stored together as one stream record. TKXDataDictionary works
 * apart from this and translates field names through the rows of a database table.
 */
#include "core/datasource/dictionary.h"
#include "core/base/file_names.h"

#include "core/base/application.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/text_helpers.h"
#include "core/datasource/component_lookup.h"
#include "core/expr/parser.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/typinfo.h"

#include <QMessageBox>
#include <atomic>

namespace {

// Built once, on first use. An object of another class given as DataSet becomes null in the cast,
// which clears the link.
const TPropTable& FieldFieldNamesProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXFieldFieldNames>()
            .Property("TableName", TypeInfo::String(), &TKXFieldFieldNames::TableName,
                      [](TKXFieldFieldNames& f, const AnsiString& v) { f.TableName = v; })
            .Property("FieldName", TypeInfo::String(), &TKXFieldFieldNames::FieldName,
                      [](TKXFieldFieldNames& f, const AnsiString& v) { f.FieldName = v; })
            .Property("FieldAlias", TypeInfo::String(), &TKXFieldFieldNames::FieldAlias,
                      [](TKXFieldFieldNames& f, const AnsiString& v) { f.FieldAlias = v; })
            .Object("DataSet", &TKXFieldFieldNames::DataSet,
                    [](TKXFieldFieldNames& f, TObject* v) { f.SetDataSet(dynamic_cast<TDataSet*>(v)); })
            .Build();
    return table;
}

const TPropTable& DataDictionaryProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXDataDictionary>()
            .Object("FieldFieldNames", &TKXDataDictionary::FieldFieldNames,
                    [](TKXDataDictionary& d, TObject* v) {
                        d.SetFieldFieldNames(dynamic_cast<TKXFieldFieldNames*>(v));
                    })
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXFieldFieldNames, TPersistent, FieldFieldNamesProperties)
KX_DEFINE_CLASS(TKXDataDictionary, TComponent, DataDictionaryProperties)
KX_DEFINE_CLASS(TKXDictionary, TObject)

namespace {

constexpr uint16_t DictionaryVersion = 64;
// Records up to this version carry no type code, and their values are read as strings.
constexpr uint16_t LastUntypedVersion = 60;
constexpr int NotADictionaryText = 47500;
constexpr int ErrorCaptionText = 47206;

// The resource texts are in code page 936, while Qt takes Unicode, hence the conversions.
void ShowNotADictionary() {
    QMessageBox box(QMessageBox::Critical, cp936::ToUnicode(KXLoadText(ErrorCaptionText)),
                    cp936::ToUnicode(KXLoadText(NotADictionaryText)), QMessageBox::Ok);
    ShowModalDialog(box);
}

// A date is written as its day number, so that it reads back as that number.
AnsiString ValueText(const Variant& value) {
    if (value.VarType() == varDate) return FloatToStr(value.AsDouble());
    return VarToStr(value);
}

// The reverse of ValueText, for the type codes that need one. The other codes fall to the default:
// an integer, for example, comes back as a string holding its digits. A number text that cannot be
// parsed raises, which ReadEntries counts on to fail the load early.
Variant ValueOfText(const AnsiString& text, uint16_t typeCode) {
    switch (typeCode) {
    case varSingle:
    case varDouble:
        return Variant(StrToFloat(text));
    case varCurrency:
        return Variant(StrToCurr(text));
    case varDate:
        return Variant::FromDate(StrToFloat(text));
    default:
        return Variant(text);
    }
}

// The table is a 32-bit count, then for each entry the name, the type code and the value as text.
// ReadEntries depends on this order, and a change to it needs a new DictionaryVersion for the
// reader to test.
void WriteEntries(TStream& stream, TKXVariables& entries) {
    KXWriteLongWord(stream, uint32_t(entries.Count()));
    for (int i = 0; i < entries.Count(); ++i) {
        Variant value = entries.ValueAt(i);
        KXWriteString(stream, entries.NameAt(i));
        KXWriteWord(stream, value.VarType());
        KXWriteString(stream, ValueText(value));
    }
}

struct StoredEntry {
    AnsiString Name;
    Variant Value;
};
using StoredEntries = std::vector<StoredEntry>;

// Reads a whole entry table before anything is stored, so that a cut record or a value text
// that its type code cannot take (a number written under another locale) fails the load
// without leaving half of it behind. The count is checked against the bytes left before any
// entry is read.
StoredEntries ReadEntries(TStream& stream, uint16_t version) {
    const bool typed = version > LastUntypedVersion;
    const uint32_t count = KXReadLongWord(stream);
    // Stops a damaged count before it reaches reserve: 1000 typed entries need at least 6000 bytes
    // to be left. The product is taken in 64 bits because 800 million entries times 6 is 4.8
    // billion, which would wrap in 32 bits and pass as a small number.
    KXRequireBytes(stream, int64_t(count) * (typed ? 6 : 4)); // the lengths and the type code
    StoredEntries entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        AnsiString name = KXReadString(stream);
        const uint16_t typeCode = typed ? KXReadWord(stream) : uint16_t(varString);
        entries.push_back({std::move(name), ValueOfText(KXReadString(stream), typeCode)});
    }
    return entries;
}

void StoreEntries(const StoredEntries& entries, TKXVariables& target) {
    for (const StoredEntry& entry : entries)
        target.SetValue(entry.Name, entry.Value);
}

// The variable list is flat, and a leading space marks a category: " Sales" opens the category
// Sales, and the names after it belong to it until the next heading or an empty name.
bool IsHeading(const AnsiString& name) {
    return !name.empty() && name[0] == ' ';
}

// "book" becomes "book.kxd", while "book.txt" stays as it is.
AnsiString WithExtension(const AnsiString& fileName) {
    return ExtractFileExt(fileName).empty() ? fileName + ".kxd" : fileName;
}

// Raised when a variable is read again while its own expression is evaluated.
class CircularReference : public Exception {
  public:
    using Exception::Exception;
};

// The size test keeps a single quote character from counting as both the opening and the closing
// quote.
bool IsQuotedText(const AnsiString& text) {
    return text.size() > 1 && text.front() == '\'' && text.back() == '\'';
}

// Sets the report's dictionary-expression flag for the life of the object, restoring the
// previous state so that nested dictionary variables leave it as they found it.
class DictionaryExpressionScope {
  public:
    explicit DictionaryExpressionScope(TKXDictionaryReport* report)
        : FReport(report), FOld(report && report->DictionaryExpression()) {
        if (FReport) FReport->SetDictionaryExpression(true);
    }
    ~DictionaryExpressionScope() {
        if (FReport) FReport->SetDictionaryExpression(FOld);
    }
    // A copy would restore the flag a second time, at the end of its own life, so copying is ruled
    // out.
    DictionaryExpressionScope(const DictionaryExpressionScope&) = delete;
    DictionaryExpressionScope& operator=(const DictionaryExpressionScope&) = delete;

  private:
    TKXDictionaryReport* FReport;
    bool FOld;
};

// Sorts the source itself, then appends to the list without clearing it, so callers clear the list
// first.
void CopySorted(TStringList& source, TStrings& list) {
    source.Sort();
    list.AddStrings(source);
}

} // namespace

AnsiString KXDictionaryMagic() {
    return AnsiString("Kalvexitronia Dictionary File 30") + '\x1A';
}

TKXDictionary::TKXDictionary(TKXDictionaryReport* report)
    : FReport(report), FVariables(std::make_unique<TKXVariables>()),
      FFieldAliases(std::make_unique<TKXVariables>()), FDisabledDataSets(std::make_unique<TStringList>()) {
    FieldCacheChanged();
}

TKXDictionary::~TKXDictionary() = default;

// The caches go as well, since their entries were worked out from the variables and aliases
// removed here. The disabled data sources are kept.
void TKXDictionary::Clear() {
    FVariables->Clear();
    FFieldAliases->Clear();
    ClearCaches();
}

// One counter serves all dictionaries, so no two of them get the same revision and a new
// dictionary cannot be mistaken for an earlier one. Whatever changes FFieldCache has to call this
// afterwards.
void TKXDictionary::FieldCacheChanged() {
    static std::atomic<uint64_t> next{0};
    FFieldCacheRevision = ++next;
}

void TKXDictionary::ClearCaches() {
    FFieldCache.clear();
    FieldCacheChanged();
    FExpressionCache.clear();
}

// Every ASCII letter folds, trail bytes included: names that AnsiSameText finds equal have equal
// upper-cased bytes and so hash alike, and the rare trail byte that folds only costs a compare.
size_t TKXDictionary::CacheHash::operator()(const AnsiString& name) const {
    // This is the 64-bit FNV-1a hash: xor the byte in, then multiply by the prime. Subtracting 32
    // turns 'a' (97) into 'A' (65), so "Total" and "TOTAL" get the same hash.
    size_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        hash *= 1099511628211ull;
    }
    return hash;
}

void TKXDictionary::AddFieldCache(const AnsiString& name, TKXDataset* dataSet, const AnsiString& fieldName) {
    FFieldCache[name] = {dataSet, fieldName};
    FieldCacheChanged();
}

void TKXDictionary::AddExpressionCache(const AnsiString& expression, const AnsiString& postfix) {
    // Expression entries share the item type of the field cache: Text holds the postfix form and
    // the data source stays null.
    FExpressionCache[expression] = {nullptr, postfix};
}

// The result points into the cache and must not be kept past ClearCaches.
const TKXCacheItem* TKXDictionary::FindFieldCache(const AnsiString& name) const {
    auto found = FFieldCache.find(name);
    return found == FFieldCache.end() ? nullptr : &found->second;
}

const TKXCacheItem* TKXDictionary::FindExpressionCache(const AnsiString& expression) const {
    auto found = FExpressionCache.find(expression);
    return found == FExpressionCache.end() ? nullptr : &found->second;
}

// --- storing ---------------------------------------------------------------------------------

void TKXDictionary::SaveToStream(TStream& stream) const {
    // The version stands before the signature, so ReadRecord has to read it before it can tell
    // whether the stream is a dictionary.
    KXWriteWord(stream, DictionaryVersion);
    KXWriteString(stream, KXDictionaryMagic());
    WriteEntries(stream, *FVariables);
    WriteEntries(stream, *FFieldAliases);
}

void TKXDictionary::LoadFromStream(TStream& stream) {
    ReadRecord(stream, true);
}

void TKXDictionary::MergeFromStream(TStream& stream) {
    ReadRecord(stream, false);
}

// Nothing changes until the whole record has been read: a record that fails to load, or a file
// that is no dictionary at all, leaves the dictionary as it was.
void TKXDictionary::ReadRecord(TStream& stream, bool replace) {
    const uint16_t version = KXReadWord(stream);
    if (KXReadString(stream) != KXDictionaryMagic()) {
        ShowNotADictionary();
        return;
    }
    const StoredEntries variables = ReadEntries(stream, version);
    const StoredEntries aliases = ReadEntries(stream, version);
    // Loading replaces the content, merging adds to it; both come here only after the two tables
    // have been read in full.
    if (replace) Clear();
    StoreEntries(variables, *FVariables);
    StoreEntries(aliases, *FFieldAliases);
}

void TKXDictionary::SaveToFile(const AnsiString& fileName) const {
    KXWriteWholeStream(WithExtension(fileName), [this](TStream& file) { SaveToStream(file); });
}

// An empty name or a file that does not exist is passed over silently, and the dictionary stays as
// it was.
void TKXDictionary::LoadFromFile(const AnsiString& fileName) {
    if (fileName.empty()) return;
    AnsiString name = WithExtension(fileName);
    if (!FileExists(name)) return;
    TFileStream file(name, fmOpenRead);
    LoadFromStream(file);
}

void TKXDictionary::MergeFromFile(const AnsiString& fileName) {
    if (fileName.empty()) return;
    AnsiString name = fileName;
    // The name is tried as given before ".kxd" is added, so a file called "base" can be merged.
    // LoadFromFile adds the extension at once and would look for "base.kxd" only.
    if (!FileExists(name) && ExtractFileExt(name).empty()) name += ".kxd";
    if (!FileExists(name)) return;
    TFileStream file(name, fmOpenRead);
    MergeFromStream(file);
}

// --- values ----------------------------------------------------------------------------------

bool TKXDictionary::FieldIsNull(const AnsiString& name) {
    // A name that is not in the field cache counts as not null, even if it is a variable holding
    // null.
    const TKXCacheItem* item = FindFieldCache(name);
    return item && item->DataSet->FieldIsNull(item->Text);
}

// The first match wins, in the order field cache, own variables, global variables, report
// variables. A name found nowhere gives null, the same as a variable that holds null, so IsName is
// the way to ask whether a name is known.
Variant TKXDictionary::GetValue(const AnsiString& name) {
    if (const TKXCacheItem* item = FindFieldCache(name)) return CachedFieldValue(*item);
    Variant value = Variant::Null();
    int index = FVariables->IndexOf(name);
    if (index >= 0) {
        value = FVariables->ValueAt(index);
        // Only a non-empty string in an entry flagged StoredByName is taken as an expression.
        // Numbers, dates and the strings of other entries are returned as they stand.
        if (FVariables->VariableAt(index)->StoredByName && value.IsString() && !value.AsString().empty())
            value = EvaluateVariable(name, value.AsString());
        return value;
    }
    if (KXGlobalVariables && KXGlobalVariables->IndexOf(name) >= 0) return KXGlobalVariables->GetValue(name);
    if (FReport && FReport->ReportVariables().IndexOf(name) >= 0)
        return FReport->ReportVariables().GetValue(name);
    return value;
}

Variant TKXDictionary::CachedFieldValue(const TKXCacheItem& item) {
    Variant value = Variant::Null();
    // A data source is opened at the first read of one of its fields, so callers need not open it
    // beforehand.
    if (!item.DataSet->Active()) item.DataSet->Open();
    item.DataSet->GetFieldValue(item.Text, FReport && FReport->ConvertsNulls(), value);
    return value;
}

// A variable read again while its own expression is evaluated would recurse without end; the
// error raised instead unwinds every variable of the cycle, and the outermost keeps its stored
// text.
Variant TKXDictionary::EvaluateVariable(const AnsiString& name, const AnsiString& text) {
    // Thrown before the try block on purpose: the name in the set belongs to the outer evaluation
    // still running, and the handler below would erase it.
    if (!FEvaluating.insert(name).second) throw CircularReference(Format(KXLoadText(48301), {name}));
    try {
        Variant value = Evaluate(text);
        FEvaluating.erase(name);
        return value;
    } catch (...) {
        FEvaluating.erase(name);
        throw;
    }
}

// An expression error leaves the stored text as the value.
Variant TKXDictionary::Evaluate(const AnsiString& text) {
    DictionaryExpressionScope scope(FReport);
    // Serves only when there is no report; otherwise the report's own parser does the work.
    TKXParser ownParser;
    TKXParser& parser = FReport ? FReport->ExpressionParser() : ownParser;
    // The value starts as the stored text, so an error swallowed below returns the text unchanged.
    Variant value(text);
    try {
        if (const TKXCacheItem* item = FindExpressionCache(text)) return parser.EvalPostfix(item->Text);
        // Text in quotes needs no parser: 'abc' gives abc.
        if (IsQuotedText(text)) return Variant(text.substr(1, text.size() - 2));
        AnsiString postfix = parser.ToPostfix(text);
        // Postfix equal to the text, apart from a trailing space, means the conversion changed
        // nothing, and such text is not cached.
        if (postfix != text && postfix != text + " ") AddExpressionCache(text, postfix);
        value = parser.EvalPostfix(postfix);
    } catch (const CircularReference&) {
        // Take A defined through B and B through A. The second read of A throws while the set
        // holds both names, so the evaluation of B passes the error on and B is erased. At A the
        // set is down to one name, the error ends there, and A yields its stored text.
        if (FEvaluating.size() > 1) throw;
    } catch (const EDataFetchError&) {
        throw; // data that stopped coming is no expression error: the build stops on it
    } catch (const Exception&) {
    }
    return value;
}

// More than a test: a name that leads to a data field is entered in the field cache, from where
// GetValue reads it. The order is cache, variables, names with a dot, then fields of the current
// band's data source. The last step needs a report and a band with data.
bool TKXDictionary::IsName(const AnsiString& name) {
    if (FindFieldCache(name)) return true;
    int index = FVariables->IndexOf(name);
    if (index >= 0) {
        Variant value = FVariables->ValueAt(index);
        // A variable whose text contains a reference such as Orders."Total" is tried as a field.
        // If that succeeds, its name is cached and GetValue reads the field instead of the
        // variable's text. If not, the name still counts as known, and GetValue treats it as a
        // variable.
        if (!value.IsNull() && VarToStr(value).find(".\"") != AnsiString::npos)
            ResolveField(name, VarToStr(value));
        return true;
    }
    if (name.find('.') != AnsiString::npos) {
        AnsiString dataSetPart, fieldPart;
        SplitFieldName(name, dataSetPart, fieldPart);
        // Both parts may be aliases. With the entries Orders = Sales and Orders."Total" = Net Sum,
        // the name Sales."Net Sum" splits into Sales and Net Sum, the first becomes Orders, the
        // second Total, and Orders."Total" is resolved. The data source comes first because the
        // field alias is looked up under its real name.
        dataSetPart = GetRealDataSetName(dataSetPart);
        return ResolveField(name, dataSetPart + ".\"" + AliasedFieldName(dataSetPart, fieldPart) + "\"");
    }
    TKXDataset* bandDataSet = FReport ? KXGetBandDataset(*FReport) : nullptr;
    if (!bandDataSet) return false;
    return ResolveField(name, AliasedFieldName(bandDataSet->Name(), KXUnquote(name)), bandDataSet);
}

// The data source passed in is a starting point that the lookup may replace. Only a complete
// result, source and field, is cached, and always under the name as the caller wrote it. A failure
// is not remembered, so the next IsName tries again.
bool TKXDictionary::ResolveField(const AnsiString& name, const AnsiString& text, TKXDataset* dataSet) {
    if (!FReport) return false;
    AnsiString field;
    KXGetDatasetAndField(*FReport, text, dataSet, field);
    if (!dataSet || field.empty()) return false;
    AddFieldCache(name, dataSet, field);
    return true;
}

// The real field name behind a field alias of the data source; the alias itself when none.
// A data source's own alias entry has no field part and is passed over.
AnsiString TKXDictionary::AliasedFieldName(const AnsiString& dataSetName, const AnsiString& alias) const {
    AnsiString prefix = AnsiUpperCase(dataSetName);
    for (int i = 0; i < FFieldAliases->Count(); ++i) {
        AnsiString entry = FFieldAliases->NameAt(i);
        // The first entry that passes all the tests wins, so two fields of one data source with
        // the same alias resolve to the earlier one.
        if (!AnsiSameText(VarToStr(FFieldAliases->ValueAt(i)), alias)) continue;
        if (AnsiUpperCase(entry).compare(0, prefix.size(), prefix) != 0) continue;
        AnsiString dataSetPart, fieldPart;
        SplitFieldName(entry, dataSetPart, fieldPart);
        if (!fieldPart.empty()) return fieldPart;
    }
    return alias;
}

// --- names -----------------------------------------------------------------------------------

void TKXDictionary::SplitFieldName(const AnsiString& text, AnsiString& dataSetPart, AnsiString& fieldPart) {
    // Scans from the right for the last dot outside quotes, so a quoted field name may contain
    // dots: Main.Orders."Unit.Price" gives Main.Orders and Unit.Price. Without such a dot neither
    // output is touched, so callers pass empty strings and test for them.
    bool quoted = false;
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == '.' && !quoted) {
            dataSetPart = text.substr(0, i);
            fieldPart = KXUnquote(text.substr(i + 1, 255));
            return;
        }
    }
}

AnsiString TKXDictionary::GetRealDataSetName(const AnsiString& alias) const {
    // The part from " (" on is cut off only for the fallback result, while the alias table is
    // searched with the full text. "Orders (1)" without an entry therefore gives Orders.
    size_t paren = alias.find(" (");
    AnsiString result = paren == AnsiString::npos ? alias : alias.substr(0, paren);
    // Without this return, an empty alias would match the first entry stored with an empty value
    // and yield an unrelated name.
    if (result.empty()) return result;
    for (int i = 0; i < FFieldAliases->Count(); ++i) {
        if (AnsiSameText(VarToStr(FFieldAliases->ValueAt(i)), alias)) return FFieldAliases->NameAt(i);
    }
    return result;
}

// Relies on GetRealDataSetName returning any matching entry, field entries included: the alias of
// Orders."Total" yields that whole name, and the part after the dot loses its quotes, leaving
// Total. A result without a dot is returned as it is.
AnsiString TKXDictionary::GetRealFieldName(const AnsiString& alias) const {
    AnsiString result = GetRealDataSetName(alias);
    size_t dot = result.rfind('.');
    if (dot == AnsiString::npos) return result;
    result = result.substr(dot + 1);
    if (!result.empty() && result.front() == '"') {
        result.erase(0, 1);
        if (!result.empty() && result.back() == '"') result.pop_back();
    }
    return result;
}

void TKXDictionary::GetCategoryList(TStrings& list) {
    list.Clear();
    for (int i = 0; i < FVariables->Count(); ++i)
        if (IsHeading(FVariables->NameAt(i))) list.Add(FVariables->NameAt(i).substr(1));
    // Variables without any heading would belong to no category and GetVariablesList could not
    // reach them. A heading is therefore inserted in front of them, which means that this query
    // can change the dictionary.
    if (list.Count() == 0 && FVariables->Count() > 0) {
        FVariables->Insert(0, " Category1");
        list.Add("Category1");
    }
}

void TKXDictionary::GetVariablesList(const AnsiString& category, TStrings& list) const {
    list.Clear();
    int index = -1;
    for (int i = 0; i < FVariables->Count() && index < 0; ++i)
        if (AnsiSameText(FVariables->NameAt(i), " " + category)) index = i;
    if (index < 0) return;
    for (int i = index + 1; i < FVariables->Count(); ++i) {
        AnsiString name = FVariables->NameAt(i);
        if (name.empty() || IsHeading(name)) break;
        list.Add(name);
    }
}

// Case does not matter. An entry ending in '*' disables by prefix, so "Tmp*" covers TmpOrders, and
// a lone "*" leaves an empty prefix that matches every name.
bool TKXDictionary::IsDataSetEnabled(const AnsiString& name) const {
    for (int i = 0; i < FDisabledDataSets->Count(); ++i) {
        AnsiString entry = FDisabledDataSets->Strings(i);
        if (!entry.empty() && entry.back() == '*') {
            entry.pop_back();
            if (AnsiSameText(name.substr(0, entry.size()), entry)) return false;
        } else if (AnsiSameText(entry, name)) {
            return false;
        }
    }
    return true;
}

TKXDataset* TKXDictionary::FindDataSet(const AnsiString& name, TComponent* owner,
                                       AnsiString& shownName) const {
    // GetFieldListByAliases passes the same string as name and shownName, so name must not be read
    // once shownName has been given its final value.
    shownName = name;
    TComponent* found = KXFindComponent(owner, name);
    if (!found) found = KXFindComponent(owner, GetRealDataSetName(name));
    if (!found) {
        // Last resort: the process-wide list, searched by alias name. Hidden data sources are
        // passed over here, though the two searches by component name do not test for that.
        for (TKXDataset* source : KXDatasetList()) {
            if (AnsiSameText(source->AliasName(), name) && source->Visible()) {
                found = source;
                break;
            }
        }
    }
    auto* dataSet = dynamic_cast<TKXDataset*>(found);
    if (dataSet) shownName = dataSet->AliasName().empty() ? dataSet->Name() : dataSet->AliasName();
    return dataSet;
}

// --- lists -----------------------------------------------------------------------------------

TComponent* TKXDictionary::Owner() const {
    return FReport ? FReport->LookupOwner() : nullptr;
}

void TKXDictionary::GetDataSetList(TStrings& list) {
    GetDataSetListByAliases(list, *FFieldAliases);
}

void TKXDictionary::GetDataSetListByAliases(TStrings& list, const TKXVariables& aliases) {
    list.Clear();
    TStringList names, shown;
    KXGetComponentNames(Owner(), TKXDataset::StaticClassInfo(), names, nullptr);
    for (int i = 0; i < names.Count(); ++i) {
        AnsiString name = names.Strings(i);
        if (!IsDataSetEnabled(name)) continue;
        // A filled alias table also works as a filter: a data source without an entry is left out,
        // and one with an empty alias appears under its own name. With an empty table every
        // enabled source is listed.
        if (aliases.Count() > 0) {
            int index = aliases.IndexOf(name);
            if (index < 0) continue;
            AnsiString alias = VarToStr(aliases.ValueAt(index));
            if (!alias.empty()) name = alias;
        }
        shown.Add(name);
    }
    CopySorted(shown, list);
}

void TKXDictionary::GetFieldList(const AnsiString& dataSetName, TStrings& list) {
    GetFieldListByAliases(dataSetName, list, *FFieldAliases);
}

void TKXDictionary::GetFieldListByAliases(AnsiString dataSetName, TStrings& list,
                                          const TKXVariables& aliases) {
    list.Clear();
    TKXDataset* dataSet = FindDataSet(dataSetName, Owner(), dataSetName);
    if (!dataSet) return;
    TStringList fields;
    dataSet->GetFieldsList(fields);
    TKXDataDictionary* translation = FReport ? FReport->DataDictionary() : nullptr;
    // The translation comes before the aliases, so the alias entries below are matched against the
    // translated names.
    if (!dataSet->DictionaryKey().empty() && translation)
        translation->FieldNamesToAliases(dataSet->DictionaryKey(), fields);
    // Runs parallel to fields: shown[i] is the alias of field i, or empty. Each deletion has to be
    // made in both.
    std::vector<AnsiString> shown(size_t(fields.Count()));
    // Runs backwards so that a deletion does not shift the fields still to be visited. A field
    // without an entry stays, and one whose alias is empty is removed.
    for (int i = fields.Count() - 1; i >= 0 && aliases.Count() > 0; --i) {
        int index = aliases.IndexOf(dataSetName + ".\"" + fields.Strings(i) + "\"");
        if (index < 0) continue;
        AnsiString alias = VarToStr(aliases.ValueAt(index));
        if (alias.empty()) {
            fields.Delete(i);
            shown.erase(shown.begin() + i);
        } else {
            shown[size_t(i)] = alias;
        }
    }
    TStrings* offered = dataSet->FieldAlias();
    // Once the data source has alias lines of its own, only the fields listed there with a display
    // name remain.
    for (int i = fields.Count() - 1; i >= 0 && offered && offered->Count() > 0; --i) {
        int index = offered->IndexOfName(fields.Strings(i));
        AnsiString display = index < 0 ? AnsiString() : Trim(offered->ValueFromIndex(index));
        if (display.empty()) {
            fields.Delete(i);
            shown.erase(shown.begin() + i);
        } else {
            fields.SetStrings(i, display);
        }
    }
    // Aliases are written last because the step above looks fields up by their earlier names, and
    // they take precedence. With the line Total=Sum in the data source, Total is listed as Sum,
    // but with the alias Net Sum it is listed as Net Sum.
    for (int i = 0; i < fields.Count(); ++i)
        if (!shown[size_t(i)].empty()) fields.SetStrings(i, shown[size_t(i)]);
    CopySorted(fields, list);
}

// Removes entries whose data source or field can no longer be found. That needs the report's
// lookup, so without a report the list is left alone.
void TKXDictionary::Pack(TKXVariables& list) {
    if (!FReport) return;
    for (int i = list.Count() - 1; i >= 0; --i) {
        AnsiString name = list.NameAt(i);
        TKXDataset* dataSet = nullptr;
        AnsiString field;
        if (VarToStr(list.ValueAt(i)).empty()) {
            // Entries with neither a value nor a dot, such as category headings, name no data and
            // are kept.
            if (name.find('.') == AnsiString::npos) continue;
            KXGetDatasetAndField(*FReport, name, dataSet, field);
            if (!dataSet || field.empty()) list.Delete(i);
        } else {
            // The added field part gives the name the form of a field reference so that its data
            // source can be looked up. The field found is not examined.
            KXGetDatasetAndField(*FReport, name + ".\"aa\"", dataSet, field);
            if (!dataSet) list.Delete(i);
        }
    }
}

// --- the data dictionary component -----------------------------------------------------------

void TKXFieldFieldNames::Assign(const TPersistent* source) {
    auto* names = dynamic_cast<const TKXFieldFieldNames*>(source);
    if (!names) {
        TPersistent::Assign(source);
        return;
    }
    TableName = names->TableName;
    FieldName = names->FieldName;
    FieldAlias = names->FieldAlias;
    // Goes through the setter, not the field, so that this object's owner is registered with the
    // new dataset.
    SetDataSet(names->FDataSet);
}

// Keeps the owner registered for word of the dataset's destruction, which
// TKXDataDictionary::Notification uses to drop the pointer. Without an owner nothing is
// registered, and the caller has to clear the link before the dataset dies. Setting the same
// dataset again does nothing.
void TKXFieldFieldNames::SetDataSet(TDataSet* value) {
    if (FDataSet == value) return;
    if (FDataSet && FOwner) FDataSet->RemoveFreeNotification(FOwner);
    FDataSet = value;
    if (FDataSet && FOwner) FDataSet->FreeNotification(FOwner);
}

TKXDataDictionary::TKXDataDictionary(TComponent* AOwner)
    : TComponent(AOwner), FFieldFieldNames(std::make_unique<TKXFieldFieldNames>(this)) {}

void TKXDataDictionary::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Without this the link would be left pointing at a destroyed dataset.
    if (Operation == opRemove && AComponent == FFieldFieldNames->DataSet())
        FFieldFieldNames->SetDataSet(nullptr);
}

bool TKXDataDictionary::AliasToFieldName(const AnsiString& key, const AnsiString& alias,
                                         AnsiString& fieldName) {
    TKXFieldFieldNames& names = *FFieldFieldNames;
    if (!names.DataSet()) return false;
    // TableName and FieldAlias hold the names of columns, not values, and the two array values
    // follow the order of the columns in the search. Case is ignored. When no row matches,
    // fieldName keeps what the caller put there.
    if (!names.DataSet()->Locate(names.TableName + ";" + names.FieldAlias,
                                 Variant::FromArray({Variant(key), Variant(alias)}), 1u << loCaseInsensitive))
        return false;
    fieldName = names.DataSet()->FieldByName(names.FieldName)->AsString();
    return true;
}

void TKXDataDictionary::FieldNamesToAliases(const AnsiString& key, TStrings& list) {
    TKXFieldFieldNames& names = *FFieldFieldNames;
    TDataSet* table = names.DataSet();
    if (!table) return;
    // Locate needs an open dataset. The table is left open afterwards, and its current record
    // moves with the searches.
    if (!table->Active()) table->Open();
    AnsiString columns = names.TableName + ";" + names.FieldName;
    for (int i = 0; i < list.Count(); ++i) {
        // No options means that, unlike in AliasToFieldName, case counts here. A name without a
        // row stays in the list untranslated.
        if (table->Locate(columns, Variant::FromArray({Variant(key), Variant(list.Strings(i))}), 0))
            list.SetStrings(i, table->FieldByName(names.FieldAlias)->AsString());
    }
}
