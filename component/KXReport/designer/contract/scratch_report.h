#pragma once
// A report of its own for the designers' file commands: a file is tried or templates are
// previewed in it without touching the report being designed.
#include "core/report/report.h"

#include <memory>

// A new report of `like`'s kind for a report class without a virtual constructor; null asks for
// a plain TKXReport.
using TKXReportMaker = TKXReport* (*)(const TKXReport& like);

// A new T for a report that is a T.
template <class T> TKXReport* KXNewReportOfKind(const TKXReport& like) {
    return dynamic_cast<const T*>(&like) ? new T : nullptr;
}

// A report of `like`'s class (made by `fallback` when the class has no virtual constructor),
// showing its errors as `like` does. The engine's current report is the one it was again once
// the scratch report is gone.
class TKXScratchReport {
  public:
    explicit TKXScratchReport(const TKXReport& like, TKXReportMaker fallback = nullptr);
    ~TKXScratchReport();
    TKXScratchReport(const TKXScratchReport&) = delete;
    TKXScratchReport& operator=(const TKXScratchReport&) = delete;
    TKXReport& Report() const { return *FReport; }

  private:
    TKXReport* FCurrent;
    std::unique_ptr<TObject> FObject;
    TKXReport* FReport;
};
