#pragma once
// The output layer's preview window, print dialog and progress window, installed for the life
// of a scope as the library's start installs them. When the scope ends, the functions that were
// installed before it (often none) are back: a report shown or printed by a later test finds no
// window left over from this one.
#include "core/report/report_operations.h"
#include "output/preview/report_windows.h"

class ReportWindowsScope {
  public:
    ReportWindowsScope() { KXInstallReportWindows(); }
    ~ReportWindowsScope() {
        KXSetPreviewFunction(std::move(FPreview));
        KXSetPrintDialogFunction(std::move(FPrintDialog));
        KXSetProgressWindowFunction(std::move(FProgress));
    }
    ReportWindowsScope(const ReportWindowsScope&) = delete;
    ReportWindowsScope& operator=(const ReportWindowsScope&) = delete;

  private:
    TKXPreviewFunction FPreview = KXSetPreviewFunction({});
    TKXPrintDialogFunction FPrintDialog = KXSetPrintDialogFunction({});
    TKXProgressWindowFunction FProgress = KXSetProgressWindowFunction({});
};
