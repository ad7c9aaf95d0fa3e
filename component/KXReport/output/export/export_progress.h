#pragma once
// The progress form shown while a report's prepared pages are exported: the page being
// exported, the bar of the filter's own steps, and Cancel, which stops the export.
#include "core/export/prepared_export.h"

// The window an export run of `report` shows; none when the report shows no progress (it has
// a progress handler or ShowProgress is off) or there is no widget application.
std::unique_ptr<TKXExportProgressWindow> KXMakeExportProgressForm(TKXReport& report, const AnsiString& caption,
                                                                  const AnsiString& prefix);
