// Preview and print: ShowReport, PrintReport and the per-page print loop of PrintPreparedReport.
#include "core/report/report_operations.h"

#include "core/base/resource_manager.h"
#include "core/printer/page_ranges.h"
#include "core/export/export_filter.h"
#include "core/export/prepared_export.h"
#include "core/objects/picture_drawing.h"
#include "core/printer/paper.h"
#include "core/report/report.h"
#include "platform/graphics/picture.h"
#include "platform/printing/print_system.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/message_loop.h"

#include <QTimer>

#include <cmath>
#include <utility>

// Raised by the preview when no preview window was installed.
constexpr int NoPreviewWindowText = 48405;

namespace {

constexpr int UntitledText = 47209;
constexpr int PreparingText = 47203;
constexpr int PrintingPageText = 47208;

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

// The progress window of a print, unless the report reports progress itself or shows none.
std::unique_ptr<TKXProgressWindow> OpenPrintProgress(TKXReport& report) {
    if (report.OnProgress || !report.ShowProgress) return nullptr;
    std::unique_ptr<TKXProgressWindow> window = KXCreateProgressWindow(report);
    if (!window) return nullptr;
    AnsiString caption = KXLoadText(PreparingText);
    if (!report.ReportInfo.Title.empty()) caption += " - " + report.ReportInfo.Title;
    window->Start(caption, KXLoadText(PrintingPageText), KXLoadText(PrintingPageText));
    return window;
}

// A printer that writes files asks for a file at every job: the whole document stays one job
// there, and a change of paper only applies from the next page.
bool WritesFiles(TKXPrinter& printer) {
    TKXPrinterInfo* info = printer.GetPrinterInfo();
    return info && !CurrentPrintSystem().FileExtension(info->Device).empty();
}

// The paper a prepared page goes on: its own, or the paper every page is scaled to, turned as
// the page is.
struct Paper {
    int Size, Width, Height; // tenths of a millimetre, as oriented
    double ScaleX = 1, ScaleY = 1;
};

Paper PaperFor(const TKXReport& report, const TKXEndPage& page) {
    const TKXPreviewPrintSettings& print = report.Print;
    if (print.FitPaperSize < 0) return {page.PageSize, page.PageWidth, page.PageHeight};
    Paper paper{print.FitPaperSize, print.FitPaperWidth, print.FitPaperHeight};
    if (page.PageOrientation == kxpoLandscape) std::swap(paper.Width, paper.Height);
    if (page.PageWidth > 0) paper.ScaleX = double(paper.Width) / page.PageWidth;
    if (page.PageHeight > 0) paper.ScaleY = double(paper.Height) / page.PageHeight;
    return paper;
}

// The printer takes new paper settings only between jobs; inside a job that must stay one, the
// next page gets them through the settings record, which applies from the next page.
void ChangePaperInJob(TKXPrinter& printer, const TKXEndPage& page, const Paper& paper) {
    std::optional<TDeviceMode> mode = printer.GetDevMode();
    if (!mode) return;
    const bool landscape = page.PageOrientation == kxpoLandscape;
    mode->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    mode->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode->dmPaperSize = int16_t(paper.Size);
    mode->dmPaperWidth = int16_t(landscape ? paper.Height : paper.Width);
    mode->dmPaperLength = int16_t(landscape ? paper.Width : paper.Height);
    printer.SetDevMode(&*mode);
    printer.PaperSize = paper.Size;
    printer.Orientation = TKXPrinterOrientation(page.PageOrientation);
    printer.Bin = page.PageBin;
}

int Rounded(double value) {
    return int(std::lround(value));
}

class PrintJob {
  public:
    PrintJob(TKXReport& report, const AnsiString& pageNumbers, int pageSet, TKXProgressWindow* progress)
        : R(report), FPrinter(report.ReportPrinter()),
          FPages(KXPageNumbers(pageNumbers, report.EndPages().Count())), FPageSet(pageSet),
          FOneJob(WritesFiles(FPrinter)), FProgress(progress) {}
    // False when the print was cancelled.
    bool Run(int copies, bool collate);

  private:
    TKXReport& R;
    TKXPrinter& FPrinter;
    TKXPageList FPages;
    int FPageSet;
    bool FOneJob;
    TKXProgressWindow* FProgress;
    bool FStarted = false;
    int FLastPosition = -1;

    bool Passes(int index) const;
    void Begin();
    void PrintPages(int copies, bool collate);
    void PrintPage(int index);
    void StartSheet(TKXEndPage& page, const Paper& paper);
    void SetPaper(TKXEndPage& page, const Paper& paper);
    void DrawBackground(TKXEndPage& page, const Paper& paper);
    void EndPrintPage(int& index);
};

// An end-of-page handler may move the loop before the first page: those indexes name no page.
bool PrintJob::Passes(int index) const {
    if (index < 0) return false;
    const int number = index + 1;
    if (!FPages.All && !FPages.Contains(number)) return false;
    // The dialog's list reads "all", "odd", "even": set 1 keeps the odd page numbers.
    if (FPageSet == 1 && number % 2 == 0) return false;
    if (FPageSet == 2 && number % 2 == 1) return false;
    return true;
}

void PrintJob::SetPaper(TKXEndPage& page, const Paper& paper) {
    FPrinter.ColorPrint = R.ColorPrint;
    FPrinter.Duplex = TKXDuplex(page.Duplex);
    FPrinter.SetPrinterInfo(paper.Size, paper.Width, paper.Height, page.PageBin,
                            TKXPrinterOrientation(page.PageOrientation), true);
}

void PrintJob::Begin() {
    AnsiString title = R.ReportInfo.Title;
    if (title.empty()) title = ExtractFileName(R.FileName);
    if (title.empty()) title = KXLoadText(UntitledText);
    FPrinter.Title = title;
    if (R.OnPrintReportEvent) R.OnPrintReportEvent(&R);
    FPrinter.Copies = 1;
    TKXEndPage& first = *R.EndPages().Pages(0);
    const TKXPageInfo saved = first.PageInfo;
    SetPaper(first, PaperFor(R, first));
    FPrinter.FillPageInfo(first.PageInfo);
    first.PageInfo = saved;
    FPrinter.BeginDoc();
}

// A job that fails or is cancelled is aborted, which leaves no file behind; a job that ends
// raises when the device could not take the whole document.
bool PrintJob::Run(int copies, bool collate) {
    Begin();
    try {
        PrintPages(copies, collate);
    } catch (...) {
        try {
            FPrinter.Abort();
        } catch (const std::exception&) {
        }
        throw;
    }
    if (R.Terminated) {
        FPrinter.Abort();
        return false;
    }
    FPrinter.EndDoc();
    return true;
}

void PrintJob::PrintPages(int copies, bool collate) {
    const int count = R.EndPages().Count();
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

void PrintJob::EndPrintPage(int& index) {
    if (!R.OnEndPrintPage) return;
    bool newJob = false;
    R.OnEndPrintPage(index, newJob);
    if (!newJob || FOneJob) return;
    FPrinter.EndDoc();
    FPrinter.BeginDoc();
    FStarted = false;
}

// Closes the previous sheet, and the job too when the page starts a new one or needs other
// paper.
void PrintJob::StartSheet(TKXEndPage& page, const Paper& paper) {
    const auto orientation = TKXPrinterOrientation(page.PageOrientation);
    const bool newJob = page.DesignPagePosition != FLastPosition && page.NewPrintJob;
    const bool samePaper = FPrinter.IsSameSettings(paper.Size, paper.Width, paper.Height, page.PageBin,
                                                   orientation, TKXDuplex(page.Duplex));
    if (FStarted && (newJob || !samePaper)) {
        if (FOneJob) {
            FPrinter.EndPage();
            ChangePaperInJob(FPrinter, page, paper);
        } else {
            FPrinter.EndDoc();
            SetPaper(page, paper);
            FPrinter.BeginDoc();
        }
    } else if (FStarted) {
        FPrinter.EndPage();
    }
}

// The page's background picture, unless the overlay is printed alone.
void PrintJob::DrawBackground(TKXEndPage& page, const Paper& paper) {
    if (!R.Print.PrintAllObjects) return;
    TKXBkPicture* background = R.EndPages().BkPictures(page.BackgroundIndex);
    const TKXPageInfo& info = page.PageInfo;
    if (!background || !background->Picture().Graphic() || info.ScreenWidth <= 0 || info.ScreenHeight <= 0)
        return;
    const double x = double(info.PrinterWidth) / info.ScreenWidth * R.PrintScale / 100 * paper.ScaleX;
    const double y = double(info.PrinterHeight) / info.ScreenHeight * R.PrintScale / 100 * paper.ScaleY;
    const int left = Rounded(background->Left * x) - Rounded(info.PrinterOffsetLeft * paper.ScaleX);
    const int top = Rounded(background->Top * y) - Rounded(info.PrinterOffsetTop * paper.ScaleY);
    const TRect rect{left, top, left + Rounded(background->Width * x), top + Rounded(background->Height * y)};
    KXDrawGraphic(FPrinter.GetCanvas(), rect, *background->Picture().Graphic(), false, false, true);
}

void PrintJob::PrintPage(int index) {
    TKXEndPage& page = *R.EndPages().Pages(index);
    const Paper paper = PaperFor(R, page);
    StartSheet(page, paper);
    const TKXPageInfo saved = page.PageInfo;
    FPrinter.NewPage();
    FPrinter.FillPageInfo(page.PageInfo);
    DrawBackground(page, paper);
    const TKXPageInfo& info = page.PageInfo;
    const int left = -Rounded(info.PrinterOffsetLeft * paper.ScaleX);
    const int top = -Rounded(info.PrinterOffsetTop * paper.ScaleY);
    const TRect rect{left, top, left + Rounded(R.PrintScale * info.PrinterWidth / 100.0 * paper.ScaleX),
                     top + Rounded(R.PrintScale * info.PrinterHeight / 100.0 * paper.ScaleY)};
    page.Draw(FPrinter.GetCanvas(), rect);
    page.FreeObjects();
    page.PageInfo = saved;
    if (FProgress) FProgress->ShowPage(index + 1, 0);
    R.ReportProgress(index + 1, false);
    FStarted = true;
    FLastPosition = page.DesignPagePosition;
}

} // namespace

TKXPrintDialogFunction KXSetPrintDialogFunction(TKXPrintDialogFunction function) {
    return std::exchange(PrintDialog(), std::move(function));
}

TKXPreviewFunction KXSetPreviewFunction(TKXPreviewFunction function) {
    return std::exchange(PreviewWindow(), std::move(function));
}

TKXProgressWindowFunction KXSetProgressWindowFunction(TKXProgressWindowFunction function) {
    return std::exchange(ProgressWindowMaker(), std::move(function));
}

std::unique_ptr<TKXProgressWindow> KXCreateProgressWindow(TKXReport& report) {
    return ProgressWindowMaker() ? ProgressWindowMaker()(report) : nullptr;
}

TKXOwnedWindows::~TKXOwnedWindows() {
    for (QPointer<QWidget>& window : FWindows)
        delete window.data();
}

void TKXOwnedWindows::Add(QWidget* window) {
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
    if (!Preview && !PreviewWindow()) throw Exception(KXLoadText(NoPreviewWindowText));
    if (!ThreadPrepareReport || Preview) {
        struct Restore {
            TKXReport& R;
            bool Thread;
            ~Restore() { R.ThreadPrepareReport = Thread; }
        } restore{*this, std::exchange(ThreadPrepareReport, false)};
        // The pages a failed build left would pass for the report (the build has shown why it
        // failed): nothing is shown, and a host's own preview lets go of the pages it showed.
        if (!PrepareReport()) {
            if (Preview) Preview->Connect(nullptr);
            return;
        }
        ShowPreparedReport();
        return;
    }
    EndPages().Clear();
    if (!FBuildTimer) {
        FBuildTimer = std::make_unique<QTimer>();
        FBuildTimer->setSingleShot(true);
        FBuildTimer->setInterval(BuildTimerInterval);
        QObject::connect(FBuildTimer.get(), &QTimer::timeout,
                         [this] { CallGuarded([this] { StartBackgroundBuild(); }); });
    }
    FBuildTimer->start();
    ShowPreparedReport();
}

// The build timer: the preview window is up (modal windows run this inside their own loop).
// A window closed before the timer fired leaves nothing to build for.
void TKXReport::StartBackgroundBuild() {
    FBuildTimer->stop();
    if (!WorkingPreview) ProcessMessages();
    if (!WorkingPreview) return;
    PrepareReport();
}

void TKXReport::ShowPreparedReport() {
    if (FBuilding) return;
    KXCurrentReport = this;
    Print.PrintAllObjects = true;
    if (!ThreadPrepareReport && EndPages().Count() == 0) return;
    CurBand = nullptr;
    SetCurrentPage(nullptr);
    State = 2;
    if (Preview) {
        WorkingPreview = Preview;
        Preview->ShowReport(this);
        return;
    }
    if (!PreviewWindow()) throw Exception(KXLoadText(NoPreviewWindowText));
    PreviewWindow()(*this);
    ProcessMessages();
}

bool TKXReport::RunPrintDialog(TKXPrintChoice& choice) {
    PrintScale = 100;
    Print.FitPaperSize = -1;
    Print.PrintAllObjects = true;
    if (KXPrinterList().NoPrinters()) return false;
    choice.Copies = DefaultCopies;
    choice.Collate = DefaultCollate;
    choice.Taoda = Taoda;
    choice.ColorPrint = ColorPrint;
    choice.PrintOffsetTop = mmPrintOffsetTop;
    choice.PrintOffsetLeft = mmPrintOffsetLeft;
    if (PrintDialog() && !PrintDialog()(*this, choice, ShowPrintDialog)) return false;
    PrintScale = choice.Scale;
    Print.PrintAllObjects = !choice.Taoda;
    ColorPrint = choice.ColorPrint;
    const bool offsetsChanged =
        choice.PrintOffsetTop != mmPrintOffsetTop || choice.PrintOffsetLeft != mmPrintOffsetLeft;
    mmPrintOffsetTop = choice.PrintOffsetTop;
    mmPrintOffsetLeft = choice.PrintOffsetLeft;
    Print.FitPaperSize = choice.FitPaperSize;
    Print.FitPaperWidth = choice.FitPaperWidth;
    Print.FitPaperHeight = choice.FitPaperHeight;
    if (offsetsChanged) SaveReportSetting();
    return true;
}

void TKXReport::SetPreview(TKXCustomPreview* preview) {
    if (preview == Preview) return;
    if (Preview) Preview->Connect(nullptr);
    Preview = preview;
}

// The host's preview is released while the pages it showed are built again; afterwards it is
// kept, not bound, so it shows none of them. A build that fails (it has shown why) or that the
// user cancelled prints nothing: a document of the pages built so far would pass for the whole
// report. A script that stops the report early (StopReport) still prints what it built.
bool TKXReport::PrintReport() {
    struct Restore {
        TKXReport& R;
        AnsiString Name;
        QPointer<TKXCustomPreview> Preview;
        ~Restore() {
            R.SetPreview(Preview);
            R.SelectPrinter(Name);
        }
    } restore{*this, PrinterName, Preview};
    SetPreview(nullptr);
    Print.PrintAllObjects = true;
    TKXPrintChoice choice;
    // Cancelled in the print dialog, or no printer: nothing was printed.
    if (!RunPrintDialog(choice)) return false;
    // The build reads the saved layout back at its end, which resets the offsets.
    const bool printAll = Print.PrintAllObjects;
    const int32_t top = mmPrintOffsetTop, left = mmPrintOffsetLeft;
    SelectPrinter(ReportPrinter().GetPrinterName());
    const bool built = PrepareReport() && !(Terminated && !DialogStopFlag);
    Print.PrintAllObjects = printAll;
    mmPrintOffsetTop = top;
    mmPrintOffsetLeft = left;
    if (!built || EndPages().Count() == 0) {
        PrintScale = 100;
        Print.FitPaperSize = -1;
        return false;
    }
    return PrintPrepared(choice.PageNumbers, choice.Copies, choice.Collate, choice.PageSet);
}

void TKXReport::PrintPreparedReport(const AnsiString& pageNumbers, int copies, bool collate, int pageSet) {
    PrintPrepared(pageNumbers, copies, collate, pageSet);
}

bool TKXReport::PrintPrepared(const AnsiString& pageNumbers, int copies, bool collate, int pageSet) {
    KXCurrentReport = this;
    if (FPrinting) return false;
    if (EndPages().Count() == 0) {
        PrintScale = 100;
        Print.FitPaperSize = -1;
        return false;
    }
    Terminated = false;
    FPrinting = true;
    struct End {
        TKXReport& R;
        ~End() {
            R.Print.PrintAllObjects = true;
            R.Print.FitPaperSize = -1;
            R.PrintScale = 100;
            R.FPrinting = false;
            R.State = 3;
        }
    } end{*this};
    // Closed before the settings are put back, also on failure.
    const std::unique_ptr<TKXProgressWindow> progress = OpenPrintProgress(*this);
    PrintJob job(*this, pageNumbers, pageSet, progress.get());
    return job.Run(std::max(1, copies), collate);
}

void TKXReport::ExportTo(TKXCustomExportFilter* filter, const AnsiString& fileName) {
    auto* exportFilter = dynamic_cast<TKXExportFilter*>(filter);
    if (!exportFilter) return;
    KXCurrentReport = this;
    TKXEndPagesExport pages(EndPages(), ReportInfo.Title);
    KXExportTo(pages, *exportFilter, fileName);
}

// A page setup confirmed in the preview: the report keeps the title and the switches, changes
// printer when another was chosen, and every report page takes the margins and the paper, so
// that a build of the layout keeps them.
void TKXReport::PageSetupApplied(const TKXPageSetting& setting, int oldPrinter, int newPrinter) {
    if (oldPrinter != newPrinter) ChangePrinter(oldPrinter, newPrinter);
    ReportInfo.Title = setting.Title;
    DoublePass = setting.DoublePass;
    Taoda = setting.Taoda;
    ColorPrint = setting.ColorPrint;
    const std::array<int32_t, 4> margins = setting.MarginsInThousandths();
    for (int i = 0; i < FPages->Count(); ++i) {
        auto* page = dynamic_cast<TKXReportPage*>(FPages->Pages(i));
        if (!page) continue;
        page->MarginLeft = margins[0];
        page->MarginTop = margins[1];
        page->MarginRight = margins[2];
        page->MarginBottom = margins[3];
        page->ChangePaper(setting.PaperSize, setting.PageWidth, setting.PageHeight, setting.Bin,
                          setting.Orientation);
    }
}
