#pragma once
// What the report lets a descendant report class change: the pages it can create beyond the
// core's two page classes, its kind and kind name, the magic text of its stream, and the
// page-setup notification that a wrapping component installs. The band report answers nil,
// 1, "Report" and "Kalvexitronia Report File 3.0"; the grid report its own page class, 2,
// "GridReport" and "Kalvexitronia GridReport File 3.0".
#include "platform/rtl/ansi_string.h"

#include <functional>
#include <memory>

class TKXCustomPrinter;
class TKXPageSetting;
class TKXPersistent;

// Called by the preview's page-setup command with the new page setting.
using TKXPageSetupNotification = std::function<void(TKXPageSetting& setting)>;

constexpr const char* KXReportMagicText = "Kalvexitronia Report File 3.0";
constexpr const char* KXGridReportMagicText = "Kalvexitronia GridReport File 3.0";

class TKXReportHooks {
  public:
    virtual ~TKXReportHooks() = default;

    // A new page of a class the page factory does not know; null when the report knows none.
    virtual std::unique_ptr<TKXPersistent> CreatePageByClassName(const AnsiString& className) = 0;
    virtual int ReportKind() const = 0;
    virtual AnsiString ReportKindName() const = 0;
    // Written before the pages, followed by the byte 26; a stream must start with it.
    virtual AnsiString MagicText() const = 0;
    // The printer whose current paper new report pages take.
    virtual TKXCustomPrinter& ReportPrinter() = 0;

    // Not stored; the report hands it to every preview window it opens.
    TKXPageSetupNotification OnPageSetup;
};
