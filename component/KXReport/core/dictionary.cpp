/*
 * Keeps a report's named variables, its data-source and field aliases, and two name-keyed caches,
 * and moves the variables and aliases to and from a binary record. Saving writes a version word,
 * the magic text, then the variables and the aliases as two lists of the same form; loading reads
 * them back in that order. A value lookup goes from the field cache to the dictionary's variables
 * and then to the process-wide ones. Name lookups work backwards through the aliases, where the
 * entry's name is the real name and its value is the alias shown.
 */
#include "core/dictionary.h"

#include "core/application.h"
#include "core/component_lookup.h"
#include "core/registries.h"
#include "core/resource_manager.h"
#include "core/stream_io.h"
#include "core/text_helpers.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"

#include <QMessageBox>

KX_DEFINE_CLASS(TKXDictionary, TObject)

namespace {

constexpr uint16_t DictionaryVersion = 64;
// Records up to this version hold no type word per entry, so their values are all read as text.
constexpr uint16_t LastUntypedVersion = 60;
constexpr int NotADictionaryText = 47500;
constexpr int ErrorCaptionText = 47206;

// The resource texts are code page 936 bytes and must be converted to Unicode before Qt can show
// them.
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

// Undoes ValueText by the stored type code. A single comes back as a double, and a code without a
// case of its own leaves the value as text: an integer 5 returns as the string "5".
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

// The count comes first as four raw bytes, then name, type word and value text for each entry.
// ReadEntries depends on exactly this order.
void WriteEntries(TStream& stream, TKXVariables& entries) {
    uint32_t count = uint32_t(entries.Count());
    stream.WriteBuffer(&count, 4);
    for (int i = 0; i < entries.Count(); ++i) {
        Variant value = entries.ValueAt(i);
        KXWriteString(stream, entries.NameAt(i));
        KXWriteWord(stream, value.VarType());
        KXWriteString(stream, ValueText(value));
    }
}

void ReadEntries(TStream& stream, TKXVariables& entries, uint16_t version) {
    uint32_t count = 0;
    stream.ReadBuffer(&count, 4);
    for (uint32_t i = 0; i < count; ++i) {
        AnsiString name = KXReadString(stream);
        // The type word lies between name and value, so it has to be read before the value text on
        // the next line.
        uint16_t typeCode = version > LastUntypedVersion ? KXReadWord(stream) : uint16_t(varString);
        entries.SetValue(name, ValueOfText(KXReadString(stream), typeCode));
    }
}

// A category heading is stored among the variables as an entry whose name starts with a space; the
// variables after it belong to it.
bool IsHeading(const AnsiString& name) {
    return !name.empty() && name[0] == ' ';
}

AnsiString WithExtension(const AnsiString& fileName) {
    return ExtractFileExt(fileName).empty() ? fileName + ".kxd" : fileName;
}

} // namespace

// Written by SaveToStream and compared whole by MergeFromStream, so any change here makes existing
// dictionary files unreadable.
AnsiString KXDictionaryMagic() {
    return AnsiString("Kalvexitronia Dictionary File 30") + '\x1A';
}

// The report is kept as a plain pointer and not owned; GetValue allows for it being null.
TKXDictionary::TKXDictionary(TKXCustomReport* report)
    : FReport(report), FVariables(std::make_unique<TKXVariables>()),
      FFieldAliases(std::make_unique<TKXVariables>()), FDisabledDataSets(std::make_unique<TStringList>()) {}

TKXDictionary::~TKXDictionary() = default;

// The list of disabled data sources is kept, as it is not part of the stored record either.
void TKXDictionary::Clear() {
    FVariables->Clear();
    FFieldAliases->Clear();
    ClearCaches();
}

void TKXDictionary::ClearCaches() {
    FFieldCache.clear();
    FExpressionCache.clear();
}

// An existing entry of the same name, ignoring case, is overwritten. The data set must not be
// null, because FieldIsNull and GetValue use it unchecked.
void TKXDictionary::AddFieldCache(const AnsiString& name, TKXDataset* dataSet, const AnsiString& fieldName) {
    FFieldCache[name] = {dataSet, fieldName};
}

void TKXDictionary::AddExpressionCache(const AnsiString& expression, const AnsiString& postfix) {
    FExpressionCache[expression] = {nullptr, postfix};
}

// The pointer leads into the map itself: it survives later additions but not ClearCaches or Clear.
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
    KXWriteWord(stream, DictionaryVersion);
    KXWriteString(stream, KXDictionaryMagic());
    WriteEntries(stream, *FVariables);
    WriteEntries(stream, *FFieldAliases);
}

// Clearing comes before the magic is checked, so a record that is refused leaves no variables or
// aliases.
void TKXDictionary::LoadFromStream(TStream& stream) {
    Clear();
    MergeFromStream(stream);
}

void TKXDictionary::MergeFromStream(TStream& stream) {
    uint16_t version = KXReadWord(stream);
    if (KXReadString(stream) != KXDictionaryMagic()) {
        ShowNotADictionary();
        return;
    }
    ReadEntries(stream, *FVariables, version);
    ReadEntries(stream, *FFieldAliases, version);
}

void TKXDictionary::SaveToFile(const AnsiString& fileName) const {
    TFileStream file(WithExtension(fileName), fmCreate);
    SaveToStream(file);
}

// An empty name or a missing file returns before anything is cleared, so the present contents
// stay.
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
    // Unlike LoadFromFile, the name is first tried as given, so an existing file without an
    // extension can be merged; only then is ".kxd" added.
    if (!FileExists(name) && ExtractFileExt(name).empty()) name += ".kxd";
    if (!FileExists(name)) return;
    TFileStream file(name, fmOpenRead);
    MergeFromStream(file);
}

// --- values ----------------------------------------------------------------------------------

bool TKXDictionary::FieldIsNull(const AnsiString& name) {
    const TKXCacheItem* item = FindFieldCache(name);
    return item && item->DataSet->FieldIsNull(item->Text);
}

Variant TKXDictionary::GetValue(const AnsiString& name) {
    Variant value = Variant::Null();
    if (const TKXCacheItem* item = FindFieldCache(name)) {
        // A cached field can belong to a data set that is closed, so it is opened before the read.
        if (!item->DataSet->Active()) item->DataSet->Open();
        item->DataSet->GetFieldValue(item->Text, FReport && FReport->ConvertNulls, value);
        return value;
    }
    int index = FVariables->IndexOf(name);
    if (index >= 0) {
        value = FVariables->ValueAt(index);
        TKXVariable* entry = FVariables->VariableAt(index);
        if (entry->StoredByName && value.IsString()) {
            AnsiString text = value.AsString();
            // The size test keeps a lone quote from being taken as both opening and closing one.
            // 'abc' has five characters and gives the three from position 1; two quotes alone give
            // an empty text.
            if (text.size() > 1 && text.front() == '\'' && text.back() == '\'')
                value = Variant(text.substr(1, text.size() - 2));
        }
        return value;
    }
    // Reached only when the dictionary has no such variable, so its own entry hides a process-wide
    // one of the same name.
    if (KXGlobalVariables && KXGlobalVariables->IndexOf(name) >= 0) return KXGlobalVariables->GetValue(name);
    return value;
}

// --- names -----------------------------------------------------------------------------------

void TKXDictionary::SplitFieldName(const AnsiString& text, AnsiString& dataSetPart, AnsiString& fieldPart) {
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
    // A suffix starting with " (" is cut only from the fallback result; the aliases are compared
    // with the full text. With no matching alias, "Orders (main)" gives "Orders".
    size_t paren = alias.find(" (");
    AnsiString result = paren == AnsiString::npos ? alias : alias.substr(0, paren);
    if (result.empty()) return result;
    for (int i = 0; i < FFieldAliases->Count(); ++i) {
        if (AnsiSameText(VarToStr(FFieldAliases->ValueAt(i)), alias)) return FFieldAliases->NameAt(i);
    }
    return result;
}

// Resolves the alias first, then keeps what follows the last dot, without its enclosing quotes: an
// alias standing for Orders."Price" gives Price. A name without a dot is returned whole.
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
    // Variables without any heading could not be reached by category, so a heading is inserted
    // before them. This changes the dictionary itself, not just the list.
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
    // A category has no stored length: it runs until the next heading, an empty name or the end of
    // the list.
    for (int i = index + 1; i < FVariables->Count(); ++i) {
        AnsiString name = FVariables->NameAt(i);
        if (name.empty() || IsHeading(name)) break;
        list.Add(name);
    }
}

bool TKXDictionary::IsDataSetEnabled(const AnsiString& name) const {
    for (int i = 0; i < FDisabledDataSets->Count(); ++i) {
        AnsiString entry = FDisabledDataSets->Strings(i);
        if (!entry.empty() && entry.back() == '*') {
            entry.pop_back();
            // An entry ending in '*' disables by prefix, ignoring case: "Sales*" compares the
            // first five characters, so "SALESTOTAL" is disabled. A lone "*" has an empty prefix
            // and disables every name.
            if (AnsiSameText(name.substr(0, entry.size()), entry)) return false;
        } else if (AnsiSameText(entry, name)) {
            return false;
        }
    }
    return true;
}

TKXDataset* TKXDictionary::FindDataSet(const AnsiString& name, TComponent* owner,
                                       AnsiString& shownName) const {
    shownName = name;
    TComponent* found = KXFindComponent(owner, name);
    // The name as given wins over its meaning as an alias; the global data set list is searched
    // last, and there only visible sources count.
    if (!found) found = KXFindComponent(owner, GetRealDataSetName(name));
    if (!found) {
        for (TKXDataset* source : KXDatasetList()) {
            if (AnsiSameText(source->AliasName(), name) && source->Visible()) {
                found = source;
                break;
            }
        }
    }
    // A component found by name that is not a data set gives null here, and shownName stays the
    // name passed in.
    auto* dataSet = dynamic_cast<TKXDataset*>(found);
    if (dataSet) shownName = dataSet->AliasName().empty() ? dataSet->Name() : dataSet->AliasName();
    return dataSet;
}
