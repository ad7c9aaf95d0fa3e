/*
 * Creates the temporary report through the class's own factory, then the fallback, then as a plain
 * TKXReport, and puts KXCurrentReport back at the end.
 */
#include "designer/contract/scratch_report.h"

namespace {

std::unique_ptr<TObject> NewLike(const TKXReport& like, TKXReportMaker fallback) {
    std::unique_ptr<TObject> made(like.ClassInfo().Create ? like.ClassInfo().Create() : nullptr);
    if (dynamic_cast<TKXReport*>(made.get())) return made;
    made.reset(fallback ? fallback(like) : nullptr);
    if (!made) made = std::make_unique<TKXReport>();
    return made;
}

} // namespace

// FCurrent is declared first, so the current report is remembered before the new one is
// constructed.
TKXScratchReport::TKXScratchReport(const TKXReport& like, TKXReportMaker fallback)
    : FCurrent(KXCurrentReport), FObject(NewLike(like, fallback)),
      FReport(static_cast<TKXReport*>(FObject.get())) {
    FReport->OnShowError = like.OnShowError;
}

TKXScratchReport::~TKXScratchReport() {
    // The report must go first, so that the restored pointer is the last value written.
    FObject.reset();
    KXCurrentReport = FCurrent;
}
