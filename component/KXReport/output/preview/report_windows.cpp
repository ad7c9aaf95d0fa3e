/*
 * Supplies the windows the report core asks for: a print dialog, a preview window and a progress
 * window. KXInstallReportWindows registers one function for each, and the core reaches the windows
 * through them. The functions keep no state between calls; what they need comes from the report,
 * the print choice and the string table.
 */
#include "output/preview/report_windows.h"

#include "core/base/resource_manager.h"
#include "core/report/report_operations.h"
#include "core/report/report.h"
#include "output/preview/preview_form.h"
#include "output/print/print_dialog.h"
#include "output/print/progress_window.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/forms/qt_translations.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"

#include <QLabel>
#include <QString>

namespace {

// Copies the choice into the dialog's settings and back again, but back only when the dialog
// returns true, so a cancelled dialog leaves the choice as it was. Page set, scale and paper
// fitting are not handed in; they only come back.
bool RunPrintDialog(TKXReport& report, TKXPrintChoice& choice, bool show) {
    TKXPrintSettings settings;
    settings.Copies = choice.Copies;
    settings.Collate = choice.Collate;
    settings.Taoda = choice.Taoda;
    settings.ColorPrint = choice.ColorPrint;
    settings.PrintOffsetTop = choice.PrintOffsetTop;
    settings.PrintOffsetLeft = choice.PrintOffsetLeft;
    // The choice could not carry a current page back: anything but a page list returns as empty
    // PageNumbers.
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
    choice.Scale = settings.Scale;
    choice.FitPaperSize = settings.ScalePaperSize;
    choice.FitPaperWidth = settings.ScalePaperWidth;
    choice.FitPaperHeight = settings.ScalePaperHeight;
    return true;
}

// "预览 - " and the title, else the file name, else "Untitled"; the window frees itself when
// closed, modal or not.
void OpenPreviewWindow(TKXReport& report) {
    AnsiString name = report.ReportInfo.Title;
    if (name.empty()) name = ExtractFileName(report.FileName);
    if (name.empty()) name = KXLoadText(47209);
    auto* form = new TKXPreviewForm();
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowTitle(cp936::ToUnicode(KXLoadText(47207) + " - " + name));
    form->Preview()->InitialDir = report.PreviewInitialDir();
    form->Preview()->OnPageSetting = report.OnPageSetup;
    form->Preview()->SetOptions(&report.PreviewOptions);
    // The report knows the window and its preview before ShowReport starts.
    report.AdoptPreviewWindow(form);
    report.WorkingPreview = form->Preview();
    form->ShowReport(&report);
}

// The caller owns the window, which is already initialised with the report.
std::unique_ptr<TKXProgressWindow> MakeProgressWindow(TKXReport& report) {
    auto form = std::make_unique<TKXProgressForm>();
    form->Init(&report, false);
    return form;
}

} // namespace

void KXInstallReportWindows() {
    // Qt's dialogs speak the language of the string table, told by its font character set.
    KXLoadQtTranslations(KXLanguageOfCharset(StrToIntDef(KXLoadText(DialogFontCharsetText), 0)));
    KXSetPrintDialogFunction(RunPrintDialog);
    KXSetPreviewFunction(OpenPreviewWindow);
    KXSetProgressWindowFunction(MakeProgressWindow);
}
