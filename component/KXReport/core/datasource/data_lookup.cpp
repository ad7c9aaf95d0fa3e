#include "core/datasource/data_lookup.h"

#include "core/base/bracket_scanner.h"
#include "core/base/registries.h"
#include "core/base/text_helpers.h"
#include "core/datasource/component_lookup.h"
#include "core/datasource/dataset.h"
#include "platform/rtl/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/object.h"
#include "platform/rtl/string_list.h"

#include <memory>

namespace {

TKXDataset* findDataset(const TComponent* owner, std::string_view name) {
    return dynamic_cast<TKXDataset*>(KXFindComponent(owner, name));
}

// An empty name would match every data source without an alias, so it names none.
TKXDataset* visibleDatasetByAlias(std::string_view alias) {
    if (alias.empty()) return nullptr;
    for (TKXDataset* source : KXDatasetList())
        if (source->Visible() && KXSameText(source->AliasName(), alias)) return source;
    return nullptr;
}

// The dataset named by the parts before the field; the parts are 2 to 4. A name alone may also
// be a data source the host gave the report rather than a component of the report's owner.
TKXDataset* namedDataset(TKXLookupReport& report, const std::vector<AnsiString>& parts) {
    if (parts.size() == 2) {
        if (TKXDataset* found = findDataset(report.LookupOwner(), parts[0])) return found;
        if (TKXDataset* found = visibleDatasetByAlias(parts[0])) return found;
        return report.FindDictionaryDataset(parts[0]);
    }
    TComponent* form = FindGlobalComponent(parts[0]);
    if (!form) return nullptr;
    if (parts.size() == 3) return findDataset(form, parts[1]);
    TComponent* component = form->FindComponent(parts[1]);
    return component ? findDataset(component, parts[2]) : nullptr;
}

// The name of the first "field=display name" line whose display name is `alias`.
bool aliasFieldName(const TKXDataset& dataset, const AnsiString& alias, AnsiString& fieldName) {
    const TStrings& lines = *dataset.FieldAlias();
    for (int i = 0; i < lines.Count(); ++i) {
        if (KXSameText(lines.ValueFromIndex(i), alias)) {
            fieldName = lines.Names(i);
            return true;
        }
    }
    return false;
}

AnsiString realFieldName(TKXLookupReport& report, TKXDataset& dataset, const AnsiString& part) {
    AnsiString fieldName;
    if (!dataset.DictionaryKey().empty() &&
        report.DictionaryFieldName(dataset.DictionaryKey(), part, fieldName))
        return fieldName;
    if (aliasFieldName(dataset, part, fieldName)) return fieldName;
    TStringList fields;
    dataset.GetFieldsList(fields);
    return fields.IndexOf(part) >= 0 ? part : AnsiString();
}

std::unique_ptr<TKXDataset> countDataset(const AnsiString& count) {
    auto dataset = std::make_unique<TKXUserDataset>();
    dataset->SetRangeEnd(kxreCount);
    dataset->SetRangeEndCount(StrToInt(count));
    return dataset;
}

} // namespace

std::vector<AnsiString> KXSplitDatasetAndField(std::string_view text) {
    std::vector<AnsiString> parts;
    while (true) {
        const size_t stop = text.find_first_of(".\"");
        if (stop == std::string_view::npos || text[stop] == '"') break;
        parts.emplace_back(text.substr(0, stop));
        text.remove_prefix(stop + 1);
    }
    parts.emplace_back(text);
    return parts;
}

AnsiString KXExtractFieldName(std::string_view bracketedText) {
    if (bracketedText.size() <= 1) return {};
    const std::string_view inner = bracketedText.substr(1, bracketedText.size() - 2);
    return KXUnquote(KXSplitDatasetAndField(inner).back());
}

void KXFreeListObjects(std::vector<TObject*>* list) {
    if (!list) return;
    for (TObject* object : *list)
        delete object;
    list->clear();
}

TKXDataset* KXGetBandDataset(const TKXLookupReport& report) {
    const int bandType = report.CurrentBandType();
    if (bandType < 0 || !report.CurrentPageIsReportPage()) return nullptr;
    switch (bandType) {
    case 0:
    case 1:
    case 2:
    case 3: // report title and summary, page header and footer
    case 9:
    case 10:
    case 11:
    case 12: // column and group headers and footers
        return report.FirstMasterDataDataset();
    case 6:
    case 7: // master and detail data
        return report.CurrentBandDataset();
    case 14:
    case 15: // cross data and cross footer
        return report.FirstCrossDataDataset();
    default:
        return report.ReportDataset();
    }
}

void KXGetDatasetAndField(TKXLookupReport& report, const AnsiString& text, TKXDataset*& dataset,
                          AnsiString& field) {
    field.clear();
    const std::vector<AnsiString> parts = KXSplitDatasetAndField(text);
    if (parts.size() > 4) return;
    if (parts.size() > 1) dataset = namedDataset(report, parts);
    if (dataset) field = realFieldName(report, *dataset, KXUnquote(parts.back()));
}

void KXGetDataset(TKXLookupReport& report, const AnsiString& name, bool isCount, TKXDataset*& dataset) {
    if (name.empty()) return;
    std::unique_ptr<TKXDataset> created;
    if (isCount) created = countDataset(name);
    TKXDataset* found = isCount ? created.get() : report.FindDictionaryDataset(name);
    if (found) {
        try {
            found->Init();
        } catch (const Exception& e) {
            report.SetBuildError(e.Message());
        }
    }
    created.release(); // a count dataset now belongs to the caller
    dataset = found;
}
