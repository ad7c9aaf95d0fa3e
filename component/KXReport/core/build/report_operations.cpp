// Preview and print: ShowReport, PrintReport and the per-page print loop of PrintPreparedReport.
#include "core/build/report_operations.h"

#include "core/base/resource_manager.h"
#include "core/build/page_list.h"
#include "core/export/export_filter.h"
#include "core/export/prepared_export.h"
#include "core/printer/paper.h"
#include "core/storage/report.h"
#include "platform/printing/print_system.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/message_loop.h"

#include <QTimer>

#include <cmath>
#include <utility>

const char* const KXNoPreviewWindow = "No preview window is installed";

namespace {

constexpr int UntitledText = 47209;

// The function sits inside a local static, built on first use, so it can be installed even while
// other globals are still being initialised. The two holders below work the same way.
TKXPrintDialogFunction& PrintDialog() {
    static TKXPrintDialogFunction function;
    return function;
}

TKXPreviewFunction& PreviewWindow() {
    static TKXPreviewFunction function;
    return function;
}

TKXProgressWindowFunction& ProgressWindowMaker() {
    static TKXProgressWindowFunction function;
    return function;
}

constexpr int BuildTimerInterval = 10; // ms

// A printer that writes files asks for a file at every job: the whole document stays one job
// there, and a change of paper only applies from the next page.
bool WritesFiles(TKXPrinter& printer) {
    TKXPrinterInfo* info = printer.GetPrinterInfo();
    return info && !CurrentPrintSystem().FileExtension(info->Device).empty();
}

// The printer takes new paper settings only between jobs; inside a job that must stay one, the
// next page gets them through the settings record, which applies from the next page.
void ChangePaperInJob(TKXPrinter& printer, const TKXEndPage& page) {
    std::optional<TDeviceMode> mode = printer.GetDevMode();
    // Without a settings record there is nothing to change, and the page prints on the current
    // paper.
    if (!mode) return;
    const bool landscape = page.PageOrientation == kxpoLandscape;
    // The flags tell the driver which fields of the record to honour; a value without its flag may
    // be ignored.
    mode->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    mode->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode->dmPaperSize = int16_t(page.PageSize);
    // The record describes the sheet unrotated, so a landscape page swaps its sides: 2970 wide and
    // 2100 high goes in as width 2100 and length 2970.
    mode->dmPaperWidth = int16_t(landscape ? page.PageHeight : page.PageWidth);
    mode->dmPaperLength = int16_t(landscape ? page.PageWidth : page.PageHeight);
    printer.SetDevMode(&*mode);
    // The printer object's own paper and orientation are kept in step with the record just handed
    // over; the bin is set only here.
    printer.PaperSize = page.PageSize;
    printer.Orientation = TKXPrinterOrientation(page.PageOrientation);
    printer.Bin = page.PageBin;
}

// One run of prepared pages through the printer. Begin opens the document, Run chooses pages and
// copies, PrintPage prints one sheet and EndPrintPage lets the event split the job. A page stays
// open after PrintPage, and whatever comes next closes it.
class PrintJob {
  public:
    // Members are initialised in the order of their declaration, so FOneJob must stay declared
    // after FPrinter, which it reads.
    PrintJob(TKXReport& report, const AnsiString& pageNumbers, int pageSet)
        : R(report), FPrinter(report.ReportPrinter()),
          FPages(KXPageNumbers(pageNumbers, report.EndPages().Count())), FPageSet(pageSet),
          FOneJob(WritesFiles(FPrinter)) {}
    void Run(int copies, bool collate);

  private:
    TKXReport& R;
    TKXPrinter& FPrinter;
    TKXPageList FPages;
    int FPageSet;
    bool FOneJob;
    // True while the current document has a page open that must be ended before the next one
    // starts.
    bool FStarted = false;
    // The design page position of the sheet printed last; -1 before the first.
    int FLastPosition = -1;

    bool Passes(int index) const;
    void Begin();
    void PrintPage(int index);
    void SetPaper(TKXEndPage& page);
    void EndPrintPage(int& index);
};

bool PrintJob::Passes(int index) const {
    // Page lists count from 1, the prepared pages from 0: index 2 is page 3, which set 1 keeps and
    // set 2 drops.
    const int number = index + 1;
    if (!FPages.All && !FPages.Contains(number)) return false;
    // The dialog's list reads "all", "odd", "even": set 1 keeps the odd page numbers.
    if (FPageSet == 1 && number % 2 == 0) return false;
    if (FPageSet == 2 && number % 2 == 1) return false;
    return true;
}

void PrintJob::SetPaper(TKXEndPage& page) {
    FPrinter.ColorPrint = R.ColorPrint;
    FPrinter.Duplex = TKXDuplex(page.Duplex);
    FPrinter.SetPrinterInfo(page.PageSize, page.PageWidth, page.PageHeight, page.PageBin,
                            TKXPrinterOrientation(page.PageOrientation), true);
}

// Expects at least one prepared page, which PrintPreparedReport checks before the job is made. The
// event runs after the title is set and before the paper is chosen and the document opened.
void PrintJob::Begin() {
    AnsiString title = R.ReportInfo.Title;
    if (title.empty()) title = ExtractFileName(R.FileName);
    if (title.empty()) title = KXLoadText(UntitledText);
    FPrinter.Title = title;
    if (R.OnPrintReportEvent) R.OnPrintReportEvent(&R);
    // Run makes the copies by printing pages repeatedly. If the printer multiplied as well, 3
    // copies would come out as 9.
    FPrinter.Copies = 1;
    TKXEndPage& first = *R.EndPages().Pages(0);
    // FillPageInfo overwrites the page's measures with the printer's, so the prepared page gets
    // its own back.
    const TKXPageInfo saved = first.PageInfo;
    SetPaper(first);
    FPrinter.FillPageInfo(first.PageInfo);
    first.PageInfo = saved;
    FPrinter.BeginDoc();
}

void PrintJob::Run(int copies, bool collate) {
    Begin();
    // Declared after Begin, so it closes only a document that was opened, and it does so on a
    // normal end, a stop or an exception alike. An exception leaving the destructor would end the
    // program, hence the catch.
    struct Finish {
        PrintJob& Job;
        ~Finish() {
            try {
                if (Job.R.Terminated) Job.FPrinter.Abort();
                Job.FPrinter.EndDoc();
            } catch (const std::exception&) {
            }
        }
    } finish{*this};
    const int count = R.EndPages().Count();
    // Two copies of pages 1 and 2 come out as 1, 2, 1, 2 when collated and as 1, 1, 2, 2
    // otherwise. The end-of-page event follows each sheet in the first case, but only the last
    // copy of a page in the second.
    if (collate) {
        for (int copy = 1; copy <= copies && !R.Terminated; ++copy)
            for (int i = 0; i < count && !R.Terminated; ++i) {
                if (!Passes(i)) continue;
                PrintPage(i);
                EndPrintPage(i);
            }
        return;
    }
    for (int i = 0; i < count && !R.Terminated; ++i) {
        if (!Passes(i)) continue;
        for (int copy = 1; copy <= copies && !R.Terminated; ++copy)
            PrintPage(i);
        EndPrintPage(i);
    }
}

// `index` is Run's own loop counter, so changing it here would change which page comes next.
void PrintJob::EndPrintPage(int& index) {
    if (!R.OnEndPrintPage) return;
    bool newJob = false;
    R.OnEndPrintPage(index, newJob);
    if (!newJob || FOneJob) return;
    FPrinter.EndDoc();
    FPrinter.BeginDoc();
    // The new document has no open page yet, so the next PrintPage must not end one.
    FStarted = false;
}

void PrintJob::PrintPage(int index) {
    TKXEndPage& page = *R.EndPages().Pages(index);
    const auto orientation = TKXPrinterOrientation(page.PageOrientation);
    // Only the first sheet of a run from the same design page can ask for a new job. With
    // positions 0, 0, 1, 1 and the option set on all of them, the third sheet starts one and the
    // fourth does not; repeated copies of a sheet do not either.
    const bool newJob = page.DesignPagePosition != FLastPosition && page.NewPrintJob;
    const bool samePaper = FPrinter.IsSameSettings(page.PageSize, page.PageWidth, page.PageHeight,
                                                   page.PageBin, orientation, TKXDuplex(page.Duplex));
    // Before the first sheet of a document there is nothing to close. Later a new job or other
    // paper either changes the settings between two pages of the same job or closes the document
    // and opens another.
    if (FStarted && (newJob || !samePaper)) {
        if (FOneJob) {
            FPrinter.EndPage();
            ChangePaperInJob(FPrinter, page);
        } else {
            FPrinter.EndDoc();
            SetPaper(page);
            FPrinter.BeginDoc();
        }
    } else if (FStarted) {
        // Same paper and same job: only the previous page is closed. The last page of a document
        // gets no EndPage of its own, as EndDoc follows it.
        FPrinter.EndPage();
    }
    // The page is drawn with the printer's measures and afterwards gets back those it was prepared
    // with.
    const TKXPageInfo saved = page.PageInfo;
    FPrinter.NewPage();
    FPrinter.FillPageInfo(page.PageInfo);
    const TKXPageInfo& info = page.PageInfo;
    // PrintScale is a percentage: a PrinterWidth of 2000 at 50 gives 1000. The offsets are not
    // scaled, so with a left offset of 40 the rectangle runs from -40 to 960.
    const int width = int(std::lround(R.PrintScale * info.PrinterWidth / 100.0));
    const int height = int(std::lround(R.PrintScale * info.PrinterHeight / 100.0));
    const TRect rect{-info.PrinterOffsetLeft, -info.PrinterOffsetTop, width - info.PrinterOffsetLeft,
                     height - info.PrinterOffsetTop};
    page.Draw(FPrinter.GetCanvas(), rect);
    // Uncollated copies draw the same page again straight after this, so Draw has to work on a
    // page whose objects were freed.
    page.FreeObjects();
    page.PageInfo = saved;
    // Reports the page's number in the report, not a count of sheets: printing only pages 3 and 5
    // reports 3 and then 5.
    R.ReportProgress(index + 1, false);
    FStarted = true;
    FLastPosition = page.DesignPagePosition;
}

} // namespace

// Hands back the function installed before, so a caller can put it back later. An empty function
// removes the dialog, and PrintReport then prints with the report's defaults. The two setters
// below exchange theirs in the same way.
TKXPrintDialogFunction KXSetPrintDialogFunction(TKXPrintDialogFunction function) {
    return std::exchange(PrintDialog(), std::move(function));
}

TKXPreviewFunction KXSetPreviewFunction(TKXPreviewFunction function) {
    return std::exchange(PreviewWindow(), std::move(function));
}

TKXProgressWindowFunction KXSetProgressWindowFunction(TKXProgressWindowFunction function) {
    return std::exchange(ProgressWindowMaker(), std::move(function));
}

// Null when no maker is installed, so callers must be able to go on without a window.
std::unique_ptr<TKXProgressWindow> KXCreateProgressWindow(TKXReport& report) {
    return ProgressWindowMaker() ? ProgressWindowMaker()(report) : nullptr;
}

// A QPointer turns null when its widget is destroyed elsewhere, for instance along with a parent
// deleted earlier in this loop, and deleting null does nothing.
TKXOwnedWindows::~TKXOwnedWindows() {
    for (QPointer<QWidget>& window : FWindows)
        delete window.data();
}

void TKXOwnedWindows::Add(QWidget* window) {
    // Entries of windows already destroyed are dropped on each addition, so the list does not grow
    // with every window ever opened.
    std::erase_if(FWindows, [](const QPointer<QWidget>& open) { return !open; });
    FWindows.emplace_back(window);
}

// --- the report's operations -------------------------------------------------------------------

// A call while the report builds (from a window or event during the build) does nothing: the
// pages and the preview under construction stay the build's.
void TKXReport::ShowReport() {
    if (FBuilding) return;
    KXCurrentReport = this;
    WorkingPreview = nullptr;
    // Checked before the build, so a long build is not spent on pages that nothing can show.
    if (!Preview && !PreviewWindow()) throw Exception(KXNoPreviewWindow);
    if (!ThreadPrepareReport || Preview) {
        // A preview control gets its pages built in the foreground even if background building is
        // switched on. The switch is off for the build and the display, and its old value returns
        // even when one of them throws.
        struct Restore {
            TKXReport& R;
            bool Thread;
            ~Restore() { R.ThreadPrepareReport = Thread; }
        } restore{*this, std::exchange(ThreadPrepareReport, false)};
        PrepareReport();
        ShowPreparedReport();
        return;
    }
    // Pages of an earlier build must not show in the window that opens before the new ones exist.
    EndPages().Clear();
    if (!FBuildTimer) {
        FBuildTimer = std::make_unique<QTimer>();
        FBuildTimer->setSingleShot(true);
        FBuildTimer->setInterval(BuildTimerInterval);
        // Qt does not support exceptions leaving a slot, so the build runs through CallGuarded.
        // The report owns the timer, so the connection ends with it and `this` cannot outlive the
        // report here.
        QObject::connect(FBuildTimer.get(), &QTimer::timeout,
                         [this] { CallGuarded([this] { StartBackgroundBuild(); }); });
    }
    // Must come before the window opens: a modal preview returns only when closed, and the build
    // has to start while it is up.
    FBuildTimer->start();
    ShowPreparedReport();
}

// The build timer: the preview window is up (modal windows run this inside their own loop).
// A window closed before the timer fired leaves nothing to build for.
void TKXReport::StartBackgroundBuild() {
    FBuildTimer->stop();
    // ShowReport cleared WorkingPreview. If it is still null, pending events get one round before
    // the build is given up.
    if (!WorkingPreview) ProcessMessages();
    if (!WorkingPreview) return;
    PrepareReport();
}

void TKXReport::ShowPreparedReport() {
    if (FBuilding) return;
    KXCurrentReport = this;
    // An empty report has nothing to show, except with background building, where the pages arrive
    // after the window opens.
    if (!ThreadPrepareReport && EndPages().Count() == 0) return;
    // No band or page is current once the build is over; a script reading _KX_Line now gets 0.
    CurBand = nullptr;
    SetCurrentPage(nullptr);
    State = 2;
    if (Preview) {
        WorkingPreview = Preview;
        Preview->ShowReport(this);
        return;
    }
    if (!PreviewWindow()) throw Exception(KXNoPreviewWindow);
    PreviewWindow()(*this);
    ProcessMessages();
}

void TKXReport::PrintReport() {
    const AnsiString printerName = PrinterName;
    // The printer selected at the start comes back on every way out: after printing, on a
    // cancelled dialog and on an exception.
    struct Restore {
        TKXReport& R;
        AnsiString Name;
        ~Restore() { R.SelectPrinter(Name); }
    } restore{*this, printerName};
    PrintScale = 100;
    TKXPrintChoice choice;
    choice.Copies = DefaultCopies;
    choice.Collate = DefaultCollate;
    choice.Taoda = Taoda;
    choice.ColorPrint = ColorPrint;
    choice.PrintOffsetTop = mmPrintOffsetTop;
    choice.PrintOffsetLeft = mmPrintOffsetLeft;
    // The dialog function also receives ShowPrintDialog and is called whatever that says. A false
    // answer cancels before anything is built and before the choices reach the report.
    if (PrintDialog() && !PrintDialog()(*this, choice, ShowPrintDialog)) return;
    ColorPrint = choice.ColorPrint;
    // The offsets are written only after the build, so the choice holds whatever the build leaves
    // in those fields.
    const int32_t top = choice.PrintOffsetTop, left = choice.PrintOffsetLeft;
    PrepareReport();
    mmPrintOffsetTop = top;
    mmPrintOffsetLeft = left;
    PrintPreparedReport(choice.PageNumbers, choice.Copies, choice.Collate, choice.PageSet);
}

void TKXReport::PrintPreparedReport(const AnsiString& pageNumbers, int copies, bool collate, int pageSet) {
    KXCurrentReport = this;
    // Events raised while printing can call back into the report; a second print then returns
    // without touching the running job.
    if (FPrinting) return;
    if (EndPages().Count() == 0) {
        PrintScale = 100;
        return;
    }
    // A stop left over from the build or an earlier print would otherwise end Run's loops before
    // the first page.
    Terminated = false;
    FPrinting = true;
    // Runs after Run has closed the document, so the report counts as printing until the printer
    // is done, and the scale returns to 100 even after an exception.
    struct End {
        TKXReport& R;
        ~End() {
            R.PrintScale = 100;
            R.FPrinting = false;
            R.State = 3;
        }
    } end{*this};
    PrintJob job(*this, pageNumbers, pageSet);
    // Zero or negative copies print one.
    job.Run(std::max(1, copies), collate);
}

void TKXReport::ExportTo(TKXCustomExportFilter* filter, const AnsiString& fileName) {
    // A null filter or one of another kind ends the export here without an error.
    auto* exportFilter = dynamic_cast<TKXExportFilter*>(filter);
    if (!exportFilter) return;
    KXCurrentReport = this;
    // The page source lives only for this call, so the export has to finish with it before
    // KXExportTo returns.
    TKXEndPagesExport pages(EndPages(), ReportInfo.Title);
    KXExportTo(pages, *exportFilter, fileName);
}

// A page setup confirmed in the preview: the report keeps the title and the switches; the
// printer follows a changed choice.
void TKXReport::PageSetupApplied(const TKXPageSetting& setting, int oldPrinter, int newPrinter) {
    ReportInfo.Title = setting.Title;
    Taoda = setting.Taoda;
    // An unchanged choice does not select the printer again.
    if (oldPrinter != newPrinter) ReportPrinter().SetPrinterIndex(newPrinter);
}
