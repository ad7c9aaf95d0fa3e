/*
 * Runs print jobs on the selected printer and keeps its paper, bin and orientation in step with
 * the driver's device mode. A job goes BeginDoc, then NewPage and EndPage for its pages, then
 * EndDoc or Abort; drawing goes through a canvas that attaches to the device context when it needs
 * a handle. The device context, the device mode and the printer entry are fetched on demand and
 * dropped when the printer or the settings change. Public methods take the printer's lock and call
 * one another while holding it, so the lock has to be re-entrant. The printer list and the printer
 * are single process-wide objects, created on first use.
 */
#include "core/printer/printer.h"

#include "core/base/resource_manager.h"
#include "core/base/units.h"

#include "platform/forms/common_dialogs.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/paint_queue.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int ScreenPixelsPerInch = 96;
constexpr int ConfirmCaptionText = 47006;
constexpr int CannotCreateFileText = 47510;
constexpr int ExistsAndNoOneToAskText = 47833;
constexpr int NoOneToChooseFileText = 47834;
constexpr int PrinterRefusedText = 47835;
constexpr int FileNotWrittenText = 47840;

// True when nothing is at that name or the user agrees to replace it. Where no one can answer
// the question the job fails rather than wait for an answer.
bool ConfirmReplace(const AnsiString& fileName) {
    if (!FileExists(fileName)) return true;
    if (NoOneCanAnswer()) throw EFCreateError(Format(KXLoadText(ExistsAndNoOneToAskText), {fileName}));
    return AskYesNo(KXLoadText(ConfirmCaptionText),
                    Format(KX_ANSI("文件 \"%s\" 已存在。\n要替换它吗?"), {fileName}));
}

// Rounds to nearest; values beyond int's range (paper sizes read from damaged files) clamp
// instead of overflowing.
int Nearest(long double value) {
    // Clamping comes before the conversion because converting an out-of-range value to int is
    // undefined. Under the default rounding mode a tie goes to the even number, so 2.5 gives 2.
    return int(std::clamp(std::nearbyintl(value), (long double)INT_MIN, (long double)INT_MAX));
}

int TenthsToPrinterPixels(int tenths, int pixelsPerInch) {
    // The first factor is widened so that the product cannot overflow int. For 2100 tenths at 600
    // dpi the result is 2100 * 600 / 254 = 4960.6, rounded to 4961.
    return Nearest((long double)tenths * pixelsPerInch * (long double)KXInchesPerMillimetre / 10);
}

// Holds the list for KXPrinterList, which creates it, and for KXStopPrinterUnit, which destroys it
// at a chosen moment instead of at static destruction.
std::unique_ptr<TKXPrinterList>& PrinterListInstance() {
    static std::unique_ptr<TKXPrinterList> list;
    return list;
}

std::unique_ptr<TKXPrinter>& PrinterInstance() {
    static std::unique_ptr<TKXPrinter> printer;
    return printer;
}

// A value outside the enumeration prints on one side, like kxdpNone.
int16_t DuplexCode(TKXDuplex duplex) {
    switch (duplex) {
    case kxdpHorizontal:
        return DMDUP_HORIZONTAL;
    case kxdpVertical:
        return DMDUP_VERTICAL;
    default:
        return DMDUP_SIMPLEX;
    }
}

// The first paper of `info` whose size is within a tenth of a millimetre of the one given;
// the custom id when none is.
int PaperOfSize(TKXPrinterInfo& info, int width, int height) {
    for (int i = 0; i < info.GetPaperCount(); ++i) {
        // An entry whose numbers cannot be read is passed over, so one bad paper does not end the
        // search. The tolerance lets 2101 x 2794 match 2100 x 2794. Where several papers share a
        // size, as ids 9 and 10 do in the built-in table, the earlier one wins.
        try {
            if (std::abs(info.GetPaperWidth(i) - width) <= 1 &&
                std::abs(info.GetPaperHeight(i) - height) <= 1)
                return info.GetPaperId(i);
        } catch (const Exception&) {
        }
    }
    return KXCustomPaperId;
}

} // namespace

// --- TKXPrinterCanvas ---------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXPrinterCanvas, TCanvas)

TKXPrinterCanvas::TKXPrinterCanvas(TKXCustomPrinter* printer) : FPrinter(printer) {}

// Attaches the canvas to one of three targets: the job's paint queue, the device context's own
// painter, or a small image for measuring. The choice holds until the handle is released, which is
// why the printer releases it whenever a page or the device context changes.
void TKXPrinterCanvas::CreateHandle() {
    UpdateFont();
    PrinterDeviceContext* dc = FPrinter->GetDeviceContext();
    TPoint ppi = FPrinter->GetPixelsPerInch();
    if (TPaintQueue* queue = dc ? dc->PaintQueue() : nullptr) {
        SetPainter(&queue->Painter(), ppi.X, ppi.Y, queue);
        return;
    }
    if (dc && dc->Painter()) {
        SetPainter(dc->Painter(), ppi.X, ppi.Y);
        return;
    }
    // Outside a page the canvas measures like an information context: on a surface at the
    // printer's resolution where nothing drawn is kept.
    FMeasureSurface = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
    // An image keeps its resolution in dots per metre, hence the division by 0.0254 m per inch:
    // 600 dpi becomes 23622. Text measured here then agrees with the printer's resolution.
    FMeasureSurface.setDotsPerMeterX(Nearest(ppi.X / 0.0254L));
    FMeasureSurface.setDotsPerMeterY(Nearest(ppi.Y / 0.0254L));
    SetDevice(&FMeasureSurface, ppi.X, ppi.Y);
}

void TKXPrinterCanvas::Changing() {
    UpdateFont();
    TCanvas::Changing();
}

// Adapts the font to the device. It runs before a handle is made and on later canvas changes,
// because the printer, and with it the resolution, can change while the canvas lives on.
void TKXPrinterCanvas::UpdateFont() {
    int pixelsPerInch = FPrinter->GetPixelsPerInch().Y;
    if (Font().PixelsPerInch() != pixelsPerInch) {
        // The point size is read before the resolution changes and set again afterwards, so the
        // text keeps its physical size at the new resolution.
        int size = Font().Size();
        Font().SetPixelsPerInch(pixelsPerInch);
        Font().SetSize(size);
    }
    TColor color = Font().Color();
    // On a device without colour, coloured text is set to black. White is kept, so that white text
    // on a dark ground stays readable.
    if (!FPrinter->IsColorDevice() && color != clBlack && color != clWhite) Font().SetColor(clBlack);
}

// --- TKXCustomPrinter ---------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXCustomPrinter, TObject)

TKXCustomPrinter::TKXCustomPrinter() = default;

TKXCustomPrinter::~TKXCustomPrinter() {
    // This does nothing while a job is open, so the canvas handle and the device context are
    // released separately below, the handle first because it may paint on that context.
    FreeResources();
    // A job still open when the printer goes ends without reaching the spooler.
    if (FCanvas) FCanvas->ReleaseHandle();
    FDC.reset();
}

void TKXCustomPrinter::BeginDoc() {
    CriticalSectionGuard guard(Lock);
    if (Printing) return;
    Aborted = false;
    // The file is settled before any job state is set. If the user cancels or the question cannot
    // be asked, the exception leaves the printer idle.
    const AnsiString outputFile = JobOutputFile();
    Printing = true;
    PageNumber = 0;
    PageStarted = false;
    // A context made while idle was created with a different flag (see GetDeviceContext) and
    // cannot carry the job. ApplyDevMode then makes a new one, and needs Printing to be true
    // already, or it returns at once.
    FreeDC();
    ApplyDevMode();
    // Without a device context nothing can print (the virtual printer): the job runs empty.
    if (!FDC) {
        // Printing stays true, so the caller's page loop runs and counts pages as usual, while the
        // Aborted flag keeps calls away from the device.
        Aborted = true;
        return;
    }
    if (!FDC->StartDoc(Title, outputFile)) FailJob(outputFile, FDC->ErrorText());
    FJobFile = outputFile;
}

// Gives the file the job is to be written to, or an empty string for a printer that writes none. A
// FileName set by the caller takes precedence over asking.
AnsiString TKXCustomPrinter::JobOutputFile() {
    if (!FileName.empty()) {
        if (!ConfirmReplace(FileName)) AbortJob();
        return FileName;
    }
    TKXPrinterInfo* info = GetPrinterInfo();
    const AnsiString extension = info ? CurrentPrintSystem().FileExtension(info->Device) : AnsiString();
    if (extension.empty()) return {};
    // A printer that writes files asks for each job's file, so no job lands where the user
    // did not choose and no two jobs share a name by chance.
    AnsiString chosen = SuggestedFileName(extension);
    if (NoOneCanAnswer()) throw EFCreateError(Format(KXLoadText(NoOneToChooseFileText), {GetPrinterName()}));
    // For the extension pdf the filter reads "PDF (*.pdf)".
    const AnsiString filter = UpperCase(extension) + " (*." + extension + ")";
    // Cancelling the file dialog ends the job, but declining to replace a file only asks again,
    // starting from the name chosen last.
    for (;;) {
        if (!AskSaveFileName({}, filter, extension, chosen)) AbortJob();
        if (ConfirmReplace(chosen)) return chosen;
    }
}

AnsiString TKXCustomPrinter::SuggestedFileName(const AnsiString& extension) const {
    AnsiString name = Title;
    // A path separator in the title would be taken as a folder, so "a/b" becomes "a_b" where the
    // separator is a slash. An empty title suggests no name at all, not a bare extension.
    std::replace(name.begin(), name.end(), PathDelim, '_');
    return name.empty() ? name : name + "." + extension;
}

// Calls the global Abort, not the method of the same name. JobOutputFile relies on leaving by an
// exception here, since its next statements would go on with the refused file.
void TKXCustomPrinter::AbortJob() {
    Aborted = true;
    ::Abort();
}

// Puts the printer back to idle before it throws, so a later EndDoc or Abort finds no job and
// returns. When the job had an output file the message names that file, and the device's reason is
// left out.
void TKXCustomPrinter::FailJob(const AnsiString& outputFile, const AnsiString& reason) {
    FreeDC();
    Printing = false;
    PageStarted = false;
    PageNumber = 0;
    Aborted = true;
    const AnsiString because = reason.empty() ? AnsiString() : " " + reason;
    if (!outputFile.empty()) throw EFCreateError(Format(KXLoadText(CannotCreateFileText), {outputFile}));
    throw EPrinter(Format(KXLoadText(PrinterRefusedText), {GetPrinterName()}) + because);
}

void TKXCustomPrinter::NewPage() {
    CriticalSectionGuard guard(Lock);
    // A page that is still open must be ended first; a second call before EndPage has no effect
    // and does not count.
    if (!Printing || PageStarted) return;
    PageStarted = true;
    // Settings changed during the job take effect here, between pages, because the device context
    // cannot be reset while a page is open.
    if (DevModeChanged) ApplyDevMode();
    if (FDC && !Aborted) FDC->StartPage();
    ++PageNumber;
    // The next drawing call then makes a fresh handle on the new page.
    if (FCanvas) FCanvas->ReleaseHandle();
}

void TKXCustomPrinter::EndPage() {
    CriticalSectionGuard guard(Lock);
    if (!PageStarted) return;
    PageStarted = false;
    // The canvas lets go of the page before the device closes it. PageStarted is cleared earlier
    // still, so an exception from the device does not leave the page marked as open.
    if (FCanvas) FCanvas->ReleaseHandle();
    if (FDC && !Aborted) FDC->EndPage();
}

void TKXCustomPrinter::EndDoc() {
    CriticalSectionGuard guard(Lock);
    if (!Printing) return;
    // Its destructor returns the printer to idle on each way out, including the exceptions below.
    // It runs after a message has been built, so FJobFile and the device context are still there
    // to be read.
    struct Idle {
        TKXCustomPrinter& P;
        ~Idle() {
            P.FreeDC();
            P.Printing = false;
            P.PageStarted = false;
            P.Aborted = false;
            P.PageNumber = 0;
            P.FJobFile.clear();
        }
    } idle{*this};
    EndPage();
    // The order of the tests matters: the device's EndDoc is called only for a live job that was
    // not aborted, and true from it means success.
    if (!FDC || Aborted || FDC->EndDoc()) return;
    const AnsiString reason = FDC->ErrorText();
    if (!FJobFile.empty()) throw EWriteError(Format(KXLoadText(FileNotWrittenText), {FJobFile}));
    throw EPrinter(Format(KXLoadText(PrinterRefusedText), {GetPrinterName()}) + (reason.empty() ? "" : " " + reason));
}

void TKXCustomPrinter::Abort() {
    CriticalSectionGuard guard(Lock);
    if (!Printing) return;
    if (FCanvas) FCanvas->ReleaseHandle();
    // The job ends also when the device fails to abort it.
    struct End {
        TKXCustomPrinter& P;
        ~End() {
            P.Aborted = true;
            P.EndDoc();
        }
    } end{*this};
    if (FDC && !Aborted) FDC->AbortDoc();
}

// The handle is only a flag that says PrinterInfo has been looked up. FreeResources clears both,
// and the next call looks the printer up again.
bool TKXCustomPrinter::GetPrinterHandle() {
    CriticalSectionGuard guard(Lock);
    if (!FPrinterHandle) {
        PrinterInfo = GetPrinterInfo();
        FPrinterHandle = PrinterInfo != nullptr;
    }
    return FPrinterHandle;
}

TDeviceMode* TKXCustomPrinter::GetDevModeHandle() {
    CriticalSectionGuard guard(Lock);
    if (!FDevModeRead && GetPrinterHandle()) {
        // Set before the driver is asked, so a driver that gives no mode is not asked again until
        // FreeResources clears the flag.
        FDevModeRead = true;
        DevMode = CurrentPrintSystem().DocumentProperties(PrinterInfo->Device);
        // The driver's own source is remembered because UpdateDevMode needs it again when the
        // default bin is chosen, after the mode may have been overwritten.
        if (DevMode) DefaultSource = DevMode->dmDefaultSource;
    }
    return DevMode ? &*DevMode : nullptr;
}

// Returns a copy. Changes to it have no effect until they are handed to SetDevMode.
std::optional<TDeviceMode> TKXCustomPrinter::GetDevMode() {
    CriticalSectionGuard guard(Lock);
    TDeviceMode* mode = GetDevModeHandle();
    return mode ? std::optional<TDeviceMode>(*mode) : std::nullopt;
}

void TKXCustomPrinter::SetDevMode(const TDeviceMode* mode) {
    CriticalSectionGuard guard(Lock);
    // During a job the context is in use, so the change waits for NewPage. Otherwise the context
    // is dropped, and the next one is created with the new mode.
    if (Printing)
        DevModeChanged = true;
    else
        FreeDC();
    DevMode = mode ? std::optional<TDeviceMode>(*mode) : std::nullopt;
    // Marks the mode as read even when it is null; otherwise GetDevModeHandle would fetch the
    // driver's mode and replace what was set here.
    FDevModeRead = true;
}

// Creates the context on first need and reads its metrics at once, so the resolution, offset and
// colour fields are current whenever this returns a context. The last argument of CreateDC tells
// whether the context is only for measuring.
PrinterDeviceContext* TKXCustomPrinter::GetDeviceContext() {
    CriticalSectionGuard guard(Lock);
    if (FDC) return FDC.get();
    TKXPrinterInfo* info = GetPrinterInfo();
    if (!info || !info->Valid) return nullptr;
    TDeviceMode* mode = GetDevModeHandle();
    FDC = CurrentPrintSystem().CreateDC(info->Device, mode, !Printing);
    // A printer whose context could not be created is marked invalid in the shared list, so later
    // calls return null without trying it again.
    info->Valid = FDC != nullptr;
    if (FDC) {
        // The canvas may still be attached to the measuring image from the time without a context.
        if (FCanvas) FCanvas->ReleaseHandle();
        ReadMetrics();
    }
    return FDC.get();
}

TKXPrinterCanvas& TKXCustomPrinter::GetCanvas() {
    CriticalSectionGuard guard(Lock);
    if (!FCanvas) FCanvas = std::make_unique<TKXPrinterCanvas>(this);
    return *FCanvas;
}

TKXPrinterInfo* TKXCustomPrinter::GetPrinterInfo() {
    CriticalSectionGuard guard(Lock);
    return KXPrinterList().GetPrinterInfo(PrinterIndex);
}

void TKXCustomPrinter::FreeResources() {
    CriticalSectionGuard guard(Lock);
    // The job still uses these resources, so the call is ignored until it has ended.
    if (Printing) return;
    FreeDC();
    DevMode.reset();
    FDevModeRead = false;
    FPrinterHandle = false;
    PrinterInfo = nullptr;
}

void TKXCustomPrinter::ApplyDevMode() {
    if (!Printing) return;
    DevModeChanged = false;
    if (FCanvas) FCanvas->ReleaseHandle();
    if (!GetDeviceContext()) return;
    // A context created just now already has the mode; one that lived through the previous pages
    // gets it only through this reset.
    if (DevMode) FDC->Reset(*DevMode);
    ReadMetrics();
}

void TKXCustomPrinter::FreeDC() {
    if (FCanvas) FCanvas->ReleaseHandle();
    FDC.reset();
}

void TKXCustomPrinter::ReadMetrics() {
    TPrinterMetrics metrics = FDC->Metrics();
    PixelsPerInchX = metrics.LogPixelsX;
    PixelsPerInchY = metrics.LogPixelsY;
    PhysicalWidth = metrics.PhysicalWidth;
    PhysicalHeight = metrics.PhysicalHeight;
    PrintableWidth = metrics.HorzRes;
    PrintableHeight = metrics.VertRes;
    OffsetLeft = metrics.PhysicalOffsetX;
    OffsetTop = metrics.PhysicalOffsetY;
    // The right and bottom margins are not reported but are what remains: a physical width of 4960
    // with 100 on the left and 4760 printable leaves 100.
    OffsetRight = PhysicalWidth - OffsetLeft - PrintableWidth;
    OffsetBottom = PhysicalHeight - OffsetTop - PrintableHeight;
    IsColor = metrics.Color;
}

// Selects a printer and tries to keep the paper by its size, since the same id can mean another
// size, or nothing, on the new driver. It is ignored during a job and for a negative index, and an
// index outside the list leaves the selection as it was.
void TKXCustomPrinter::SetPrinterIndex(int index) {
    CriticalSectionGuard guard(Lock);
    if (Printing || index < 0 || index == PrinterIndex) return;
    FreeDC();
    TKXPrinterInfo* info = KXPrinterList().GetPrinterInfo(index);
    if (info) PrinterIndex = index;
    // Two indexes can lead to the same entry, index 0 and the default printer's own one. The index
    // is taken over then, but the device mode stays.
    if (!info || info == PrinterInfo) return;
    int width = -1;
    int height = -1;
    if (PrinterInfo) {
        try {
            // The old paper has to be read before FreeResources clears PrinterInfo. If its size
            // cannot be read or is zero, PaperSize keeps its id.
            int paper = PrinterInfo->GetPaperIndex(PaperSize);
            width = PrinterInfo->GetPaperWidth(paper);
            height = PrinterInfo->GetPaperHeight(paper);
        } catch (const Exception&) {
            width = height = -1;
        }
    }
    FreeResources();
    PrinterInfo = info;
    if (width > 0 && height > 0) PaperSize = PaperOfSize(*info, width, height);
}

AnsiString TKXCustomPrinter::GetPrinterName() {
    CriticalSectionGuard guard(Lock);
    TKXPrinterList& list = KXPrinterList();
    // Held over both the range check and the read, so the list cannot shrink in between. The order
    // is the printer's lock first, then the list's.
    CriticalSectionGuard listGuard(list.Lock);
    return PrinterIndex >= 0 && PrinterIndex < list.Printers.Count() ? list.Printers.Strings(PrinterIndex)
                                                                     : AnsiString();
}

int TKXCustomPrinter::CurrentPaperSize(bool height) {
    CriticalSectionGuard guard(Lock);
    GetDeviceContext();
    TKXPrinterInfo* info = GetPrinterInfo();
    if (!info) return 0;
    int index = info->GetPaperIndex(PaperSize);
    // The lists hold portrait sizes, so landscape exchanges the two sides: for A4 in landscape the
    // width asked for is the stored height, 2970.
    bool takeHeight = height != (Orientation == kxpoLandscape);
    int value = takeHeight ? info->GetPaperHeight(index) : info->GetPaperWidth(index);
    // A zero in the list falls back to the built-in size of the id. The custom entry is zero there
    // too and ends with the default size that ReadDevMode measured.
    if (value == 0) {
        auto [standardWidth, standardHeight] = KXStandardPaperSize(PaperSize);
        value = takeHeight ? standardHeight : standardWidth;
    }
    if (value == 0 && index == info->CustomPaperIndex())
        value = height ? DefaultPaperHeight : DefaultPaperWidth;
    return value;
}

int TKXCustomPrinter::GetPaperWidth() {
    return CurrentPaperSize(false);
}

int TKXCustomPrinter::GetPaperHeight() {
    return CurrentPaperSize(true);
}

TRect TKXCustomPrinter::GetUnprintableMargins() {
    CriticalSectionGuard guard(Lock);
    // The call is also what fills the offsets, so it must come before they are read. The values
    // are device pixels.
    if (!GetDeviceContext()) return TRect{0, 0, 0, 0};
    return TRect{OffsetLeft, OffsetTop, OffsetRight, OffsetBottom};
}

TPoint TKXCustomPrinter::GetPixelsPerInch() {
    CriticalSectionGuard guard(Lock);
    if (!GetDeviceContext()) return TPoint{ScreenPixelsPerInch, ScreenPixelsPerInch};
    return TPoint{PixelsPerInchX, PixelsPerInchY};
}

bool TKXCustomPrinter::IsColorDevice() {
    CriticalSectionGuard guard(Lock);
    // Called for its effect: it reads the metrics that set IsColor. Without a context IsColor
    // keeps its earlier value.
    GetDeviceContext();
    return IsColor;
}

// --- TKXPrinter ---------------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXPrinter, TKXCustomPrinter)

TKXPrinter::TKXPrinter() {
    PaperSize = DMPAPER_A4;
}

// Fills the page record with the paper's size in screen and printer pixels and derives the scale
// between the two. A real printer is measured through its device context; the virtual one has only
// the paper size.
void TKXPrinter::FillPageInfo(TKXPageInfo& info) {
    CriticalSectionGuard guard(Lock);
    TKXPrinterInfo* entry = GetPrinterInfo();
    if (!entry) return;
    if (PrinterIndex == KXVirtualPrinterIndex || KXPrinterList().NoPrinters()) {
        int index = entry->GetPaperIndex(PaperSize);
        int width = entry->GetPaperWidth(index);
        int height = entry->GetPaperHeight(index);
        // The entry's sizes are portrait and have to be turned here. The other branch uses
        // GetPaperWidth and GetPaperHeight, which take the orientation into account themselves.
        if (Orientation == kxpoLandscape) std::swap(width, height);
        // A tenth of a millimetre is 100 thousandths, so 2100 becomes 210000.
        info.ScreenWidth = KXUnitsToPixels(kxutMMThousandths, double(width) * 100);
        info.ScreenHeight = KXUnitsToPixels(kxutMMThousandths, double(height) * 100);
        // A record that holds no printer page yet gets the screen page: the virtual printer has
        // no device to measure.
        if (info.PrinterWidth == 0 || info.PrinterHeight == 0) {
            info.PrinterWidth = info.ScreenWidth;
            info.PrinterHeight = info.ScreenHeight;
            info.PrinterOffsetLeft = info.PrinterOffsetTop = 0;
        }
    } else {
        int width = GetPaperWidth();
        int height = GetPaperHeight();
        TPoint ppi = GetPixelsPerInch();
        TRect margins = GetUnprintableMargins();
        info.ScreenWidth = KXUnitsToPixels(kxutMMThousandths, double(width) * 100);
        info.ScreenHeight = KXUnitsToPixels(kxutMMThousandths, double(height) * 100);
        info.PrinterWidth = TenthsToPrinterPixels(width, ppi.X);
        info.PrinterHeight = TenthsToPrinterPixels(height, ppi.Y);
        info.PrinterOffsetLeft = margins.Left;
        info.PrinterOffsetTop = margins.Top;
    }
    // Printer pixels per screen pixel; 4961 over 794 gives about 6.25. A page without a size gets
    // the scale 1 instead of a division by zero.
    ScaleX = info.ScreenWidth != 0 ? double(info.PrinterWidth) / info.ScreenWidth : 1;
    ScaleY = info.ScreenHeight != 0 ? double(info.PrinterHeight) / info.ScreenHeight : 1;
}

// Takes the paper, bin and orientation from the driver's mode and remembers the defaults. Without
// a mode the default is A4 in portrait, while the default size comes from the paper selected at
// that time.
void TKXPrinter::ReadDevMode() {
    CriticalSectionGuard guard(Lock);
    std::optional<TDeviceMode> mode = GetDevMode();
    if (!mode) {
        DefaultPaperSize = DMPAPER_A4;
        DefaultPaperWidth = GetPaperWidth();
        DefaultPaperHeight = GetPaperHeight();
        DefaultOrientation = kxpoPortrait;
        return;
    }
    PaperSize = mode->dmPaperSize;
    Bin = mode->dmDefaultSource;
    Orientation = mode->dmOrientation == DMORIENT_PORTRAIT ? kxpoPortrait : kxpoLandscape;
    DefaultPaperSize = PaperSize;
    if (GetDeviceContext() && PixelsPerInchX > 0 && PixelsPerInchY > 0) {
        // An inch is 254 tenths of a millimetre, so 4961 pixels at 600 dpi give 2100. The size is
        // as the page is oriented, which is why the orientation is stored with it.
        DefaultPaperWidth = Nearest((long double)PhysicalWidth * 254 / PixelsPerInchX);
        DefaultPaperHeight = Nearest((long double)PhysicalHeight * 254 / PixelsPerInchY);
        DefaultOrientation = Orientation;
    }
}

// Takes the wanted page settings and passes them to the driver's mode. Width and height are as
// oriented; a zero in either means the size the driver lists for that paper. It has no effect
// during a job.
void TKXPrinter::SetPrinterInfo(int paperSize, int width, int height, int bin,
                                TKXPrinterOrientation orientation, bool force) {
    CriticalSectionGuard guard(Lock);
    if (Printing) return;
    TKXPrinterInfo* info = GetPrinterInfo();
    if (!info) return;
    int index = info->GetPaperIndex(paperSize);
    if ((width == 0 || height == 0) && index < info->DevicePaperCount) {
        width = info->GetPaperWidth(index);
        height = info->GetPaperHeight(index);
        if (orientation == kxpoLandscape) std::swap(width, height);
    }
    if (!force && IsSameSettings(paperSize, width, height, bin, orientation, Duplex)) return;
    bool corrected = false;
    if (index < info->DevicePaperCount) {
        int paperWidth = info->GetPaperWidth(index);
        int paperHeight = info->GetPaperHeight(index);
        if (orientation == kxpoLandscape) std::swap(paperWidth, paperHeight);
        // An id whose listed size differs from the wanted one by more than a tenth of a millimetre
        // becomes the custom paper: id 9 with 2100 x 2500 is printed as a custom size. The wider
        // type keeps the subtraction from overflowing.
        if (std::llabs(int64_t(paperWidth) - width) > 1 || std::llabs(int64_t(paperHeight) - height) > 1) {
            index = info->CustomPaperIndex();
            corrected = true;
        }
    }
    // An id the list lacks was mapped to the custom entry by GetPaperIndex, so its id is read back
    // from the list. UpdateDevMode works from these fields, so they are set before it is called.
    if (corrected || index >= info->DevicePaperCount) paperSize = info->GetPaperId(index);
    PaperSize = paperSize;
    Orientation = orientation;
    Bin = bin;
    UpdateDevMode(width, height);
}

bool TKXPrinter::IsSameSettings(int paperSize, int width, int height, int bin,
                                TKXPrinterOrientation orientation, TKXDuplex duplex) {
    CriticalSectionGuard guard(Lock);
    // A bin whose low 16 bits are all set, such as 0xFFFF or -1, stands for the default and
    // matches whatever bin is set. Sizes may differ by 3 tenths of a millimetre, which absorbs
    // rounding.
    return paperSize == PaperSize && orientation == Orientation && (bin == Bin || (bin & 0xFFFF) == 0xFFFF) &&
           duplex == Duplex && std::abs(GetPaperWidth() - width) <= 3 &&
           std::abs(GetPaperHeight() - height) <= 3;
}

// Writes the current settings into a copy of the driver's mode and hands it to SetDevMode. Width
// and height are as oriented, while the lists and the mode want portrait sizes, so they are turned
// back first.
void TKXPrinter::UpdateDevMode(int width, int height) {
    CriticalSectionGuard guard(Lock);
    TKXPrinterInfo* info = GetPrinterInfo();
    if (!info) return;
    bool landscape = Orientation == kxpoLandscape;
    int portraitWidth = landscape ? height : width;
    int portraitLength = landscape ? width : height;
    int custom = info->CustomPaperIndex();
    // The custom size is stored in the shared printer entry, before the early returns, so that the
    // virtual printer has it too. The id is compared with the entry's own because a driver's
    // custom paper need not have the id 256.
    if (PaperSize == info->GetPaperId(custom)) {
        info->SetPaperWidth(custom, portraitWidth);
        info->SetPaperHeight(custom, portraitLength);
    }
    if (PrinterIndex == KXVirtualPrinterIndex || KXPrinterList().NoPrinters()) return;
    std::optional<TDeviceMode> mode = GetDevMode();
    if (!mode) return;
    int index = info->GetPaperIndex(PaperSize);
    bool ownPaper = index >= info->DevicePaperCount;
    // An extra size has fixed measures, so those from the list replace the ones passed in.
    if (ownPaper && index != custom) {
        portraitWidth = info->GetPaperWidth(index);
        portraitLength = info->GetPaperHeight(index);
    }
    if (ownPaper) mode->dmFormName = "Custom";
    CustomWidth = width;
    CustomHeight = height;
    // An assignment, not an addition: the driver's other flags are dropped, and only the fields
    // named here and below count as set.
    mode->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR | DM_DUPLEX;
    mode->dmPaperSize = int16_t(PaperSize);
    if (ownPaper) {
        // The length and width are sent only for papers the driver does not know by id; its own
        // papers are chosen by the id alone.
        mode->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        mode->dmPaperWidth = int16_t(portraitWidth);
        mode->dmPaperLength = int16_t(portraitLength);
    }
    mode->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode->dmCopies = int16_t(Copies > 0 ? Copies : 1);
    // A bin the printer does not list is not requested, and the source then stays without its
    // flag. The default bin is translated to the source the driver had when its mode was first
    // read.
    if (info->Bins.IndexOf(IntToStr(Bin)) >= 0) {
        mode->dmDefaultSource = int16_t((Bin & 0xFFFF) == 0xFFFF ? DefaultSource : Bin);
        mode->dmFields |= DM_DEFAULTSOURCE;
    }
    mode->dmColor = ColorPrint ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    mode->dmDuplex = DuplexCode(Duplex);
    SetDevMode(&*mode);
}

bool TKXPrinter::PropertiesDialog() {
    CriticalSectionGuard guard(Lock);
    std::optional<TDeviceMode> mode = GetDevMode();
    // PrinterInfo is set as a side effect of reading the mode. The dialog edits a copy, so
    // cancelling leaves the current mode as it was.
    if (!mode || !PrinterInfo) return false;
    if (!CurrentPrintSystem().PropertiesDialog(PrinterInfo->Device, *mode)) return false;
    // Only the mode changes here; PaperSize, Bin and Orientation follow when ReadDevMode is
    // called.
    SetDevMode(&*mode);
    return true;
}

// --- process-wide ------------------------------------------------------------------------------

namespace {

int PrinterDpi(bool vertical, TKXCustomPrinter* printer) {
    // Without a printer the conversion uses screen resolution, the same value GetPixelsPerInch
    // gives when there is no device context.
    if (!printer) return 96;
    const TPoint dpi = printer->GetPixelsPerInch();
    return vertical ? dpi.Y : dpi.X;
}

} // namespace

int32_t KXToPrinterPixels(int32_t length, bool vertical, TKXCustomPrinter* printer) {
    return KXToDots(length, PrinterDpi(vertical, printer));
}

float KXFromPrinterPixels(int32_t pixels, bool vertical, TKXCustomPrinter* printer) {
    return KXFromDots(pixels, PrinterDpi(vertical, printer));
}

TKXPrinterList& KXPrinterList() {
    auto& list = PrinterListInstance();
    if (!list) list = std::make_unique<TKXPrinterList>();
    return *list;
}

TKXPrinter& KXPrinter() {
    auto& printer = PrinterInstance();
    if (!printer) {
        printer = std::make_unique<TKXPrinter>();
        // The printer is selected before its mode is read, since ReadDevMode takes the paper, bin
        // and orientation from the selected printer's driver.
        printer->SetPrinterIndex(0);
        printer->ReadDevMode();
    }
    return *printer;
}

void KXStartPrinterUnit() {
    KXLoadPaperNames();
}

void KXStopPrinterUnit() {
    // The printer goes first because it holds a pointer to an entry the list owns. The names go
    // last, together with the language hook.
    PrinterInstance().reset();
    PrinterListInstance().reset();
    KXReleasePaperNames();
}
