#pragma once
// Resolving "Dataset.Field" texts. The report-bound lookups (the dataset of a bare field name,
// the dataset and real field name of a text, a band's data source) follow with the report
// class; what is here needs no report.
#include "platform/rtl/ansi_string.h"

#include <vector>

class TObject;

// The text cut at every "." into parts; a double quote ends the cutting, the rest of the text
// from the quote on being the last part ('Dataset."Field.Name"' gives two parts).
std::vector<AnsiString> KXSplitDatasetAndField(std::string_view text);
// The field name of a bracketed text: the brackets dropped, the last part of the cut text
// with its surrounding double quotes removed; empty for a text of one character or less.
AnsiString KXExtractFieldName(std::string_view bracketedText);
// Frees every object of the list and clears it; a null list is ignored.
void KXFreeListObjects(std::vector<TObject*>* list);
