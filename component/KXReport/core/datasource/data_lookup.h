#pragma once
// Resolving "Dataset.Field" texts: the dataset of a bare field name, the dataset and real field
// name of a text, and a band's data source. The report-bound lookups see the report only through
// TKXLookupReport, which the report class implements.
#include "platform/rtl/ansi_string.h"

#include <vector>

class TComponent;
class TKXDataset;
class TObject;

// What the data lookups ask of the report.
class TKXLookupReport {
  public:
    virtual ~TKXLookupReport() = default;
    // The report's owner, from which component names are looked up.
    virtual TComponent* LookupOwner() const = 0;
    // The type of the report's current band (kxbtReportTitle 0 to kxbtChild 16); -1 when there
    // is no current band.
    virtual int CurrentBandType() const = 0;
    virtual TKXDataset* CurrentBandDataset() const = 0;
    // Whether there is a current page and it is a report page (not a dialog page).
    virtual bool CurrentPageIsReportPage() const = 0;
    // The datasets of the current page's first master-data and first cross-data bands; null
    // when the page has no such band.
    virtual TKXDataset* FirstMasterDataDataset() const = 0;
    virtual TKXDataset* FirstCrossDataDataset() const = 0;
    // The report's Dataset property.
    virtual TKXDataset* ReportDataset() const = 0;
    // The DataDictionary's field name for (table key, display name); false when the report has
    // no DataDictionary or it has no such row.
    virtual bool DictionaryFieldName(const AnsiString& key, const AnsiString& alias,
                                     AnsiString& fieldName) = 0;
    // The dictionary's data-source lookup by name (component, dictionary alias or AliasName).
    virtual TKXDataset* FindDictionaryDataset(const AnsiString& name) = 0;
    // Records a build error: sets the error flag and text and the stop flag.
    virtual void SetBuildError(const AnsiString& text) = 0;
};

// The text cut at every "." into parts; a double quote ends the cutting, the rest of the text
// from the quote on being the last part ('Dataset."Field.Name"' gives two parts).
std::vector<AnsiString> KXSplitDatasetAndField(std::string_view text);
// The field name of a bracketed text: the brackets dropped, the last part of the cut text
// with its surrounding double quotes removed; empty for a text of one character or less.
AnsiString KXExtractFieldName(std::string_view bracketedText);
// Frees every object of the list and clears it; a null list is ignored.
void KXFreeListObjects(std::vector<TObject*>* list);

// The dataset a bare field name refers to in the report's current band; null without a current
// band or when the current page is not a report page.
TKXDataset* KXGetBandDataset(const TKXLookupReport& report);
// Resolves "[Form.[Component.]]Dataset.Field" (or a bare field of `dataset`): `dataset` becomes
// the named dataset (null when not found) and `field` the real field name, empty when the field
// is not known to the dataset or the text has more than three points.
void KXGetDatasetAndField(TKXLookupReport& report, const AnsiString& text, TKXDataset*& dataset,
                          AnsiString& field);
// Binds a band's data source by name and initialises it. With `isCount` the name is a record
// count and a new TKXUserDataset of that many records is handed out, owned by the caller
// (EConvertError when the name is no number). An empty name leaves `dataset` as it is. An
// Exception raised by Init is recorded as the report's build error; anything else propagates.
void KXGetDataset(TKXLookupReport& report, const AnsiString& name, bool isCount, TKXDataset*& dataset);
