/*
 * Connects the core's print request to the dialog. The installed function copies the core's choice
 * into dialog settings, runs the dialog on the report's own printer and copies the answers back;
 * on Cancel it returns before anything is written.
 */
#include "output/report_windows.h"

#include "core/build/report_operations.h"
#include "core/storage/report.h"
#include "output/print_dialog.h"

namespace {

bool RunPrintDialog(TKXReport& report, TKXPrintChoice& choice, bool show) {
    TKXPrintSettings settings;
    settings.Copies = choice.Copies;
    settings.Collate = choice.Collate;
    settings.Taoda = choice.Taoda;
    settings.ColorPrint = choice.ColorPrint;
    settings.PrintOffsetTop = choice.PrintOffsetTop;
    settings.PrintOffsetLeft = choice.PrintOffsetLeft;
    // PageCount stays 0, so the dialog does not check whether the page list names an existing
    // page.
    settings.AllowCurrentPage = false;
    if (!KXExecutePrintDialog(report.ReportPrinter(), settings, show)) return false;
    choice.PageNumbers = settings.PageChoice == kxpcPageList ? settings.PageText : AnsiString();
    choice.Copies = settings.Copies;
    choice.Collate = settings.Collate;
    choice.PageSet = settings.PageSet;
    choice.Taoda = settings.Taoda;
    choice.ColorPrint = settings.ColorPrint;
    choice.PrintOffsetTop = settings.PrintOffsetTop;
    choice.PrintOffsetLeft = settings.PrintOffsetLeft;
    // The scale is kept on the report, not in the choice.
    report.PrintScale = settings.Scale;
    return true;
}

} // namespace

void KXInstallReportWindows() {
    KXSetPrintDialogFunction(RunPrintDialog);
}
