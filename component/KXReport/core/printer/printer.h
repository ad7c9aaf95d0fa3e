#pragma once
// The printer objects: one selects an entry of the printer list, keeps its settings record and
// device context, runs print jobs page by page and computes a page's geometry in printer and
// screen pixels. The process-wide KXPrinter serves the designers, the page setup and the
// preview; a report may own a printer of its own.
//
// Locks: every public operation takes the object's own critical section. A printer holds its
// lock while it calls the list and an entry, so the order is printer, then list, then entry.
#include "core/printer/paper.h"
#include "platform/graphics/canvas.h"
#include "platform/printing/print_system.h"

#include <QImage>
#include <memory>
#include <optional>

class TKXCustomPrinter;

// A page's size in printer pixels and in screen pixels at 96 per inch, and the unprintable
// left and top margins in printer pixels.
struct TKXPageInfo {
    int32_t PrinterWidth = 0;
    int32_t PrinterHeight = 0;
    int32_t ScreenWidth = 0;
    int32_t ScreenHeight = 0;
    int32_t PrinterOffsetLeft = 0;
    int32_t PrinterOffsetTop = 0;
};

// The canvas of a printer: it draws on the open page of a job, and otherwise measures on a
// small surface at the printer's resolution. Fonts keep their point size at the printer's
// resolution, and a monochrome device prints coloured text black.
class TKXPrinterCanvas : public TCanvas {
    KX_CLASS(TKXPrinterCanvas)
  public:
    explicit TKXPrinterCanvas(TKXCustomPrinter* printer);

  protected:
    void CreateHandle() override;
    void Changing() override;

  private:
    void UpdateFont();

    TKXCustomPrinter* FPrinter;
    QImage FMeasureSurface;
};

class TKXCustomPrinter : public TObject {
    KX_CLASS(TKXCustomPrinter)
  public:
    TKXCustomPrinter();
    // Frees the resources unless a job runs.
    ~TKXCustomPrinter() override;
    TKXCustomPrinter(const TKXCustomPrinter&) = delete;
    TKXCustomPrinter& operator=(const TKXCustomPrinter&) = delete;

    bool Aborted = false;
    bool IsColor = true;
    int DefaultSource = 0;
    AnsiString Title;
    AnsiString FileName; // the job's output file; empty prints to the device
    int PageNumber = 0;
    bool Printing = false;
    int PrinterIndex = 0;
    bool DevModeChanged = false;
    bool PageStarted = false;
    int OffsetLeft = 0;
    int OffsetTop = 0;
    int OffsetRight = 0;
    int OffsetBottom = 0;
    int PixelsPerInchX = 96;
    int PixelsPerInchY = 96;
    int PhysicalWidth = 0;
    int PhysicalHeight = 0;
    int PrintableHeight = 0;
    int PrintableWidth = 0;
    int DefaultPaperWidth = 0;
    int DefaultPaperHeight = 0;
    TKXPrinterOrientation DefaultOrientation = kxpoPortrait;
    double ScaleX = 1;
    double ScaleY = 1;
    int CustomWidth = 0;
    int CustomHeight = 0;
    bool ColorPrint = false;
    TKXDuplex Duplex = kxdpNone;
    TCriticalSection Lock;
    int PaperSize = 0;
    TKXPrinterOrientation Orientation = kxpoPortrait;
    int Bin = KXDefaultBin;
    int DefaultPaperSize = 0;

    // --- the job ---
    // Starts a job. Its output goes to FileName when that is set; a printer that writes files
    // asks for one with the save dialog otherwise. An existing file is replaced only when the
    // user agrees. Declining either question aborts silently (EAbort); a document the printer
    // refuses raises EFCreateError (a file that cannot be written) or EPrinter. Either way
    // the printer is left idle with Aborted set.
    void BeginDoc();
    void NewPage();
    void EndPage();
    // Ends the job. A document the device could not take whole (a file that could not be written
    // completely: a full disk, say) raises EWriteError naming the file, which is not left
    // behind, or EPrinter; the printer is idle afterwards either way.
    void EndDoc();
    // Ends the job without finishing it: a file it was writing is not left behind.
    void Abort();

    // --- resources, each made on first use ---
    // True when the spooler opened the selected printer.
    bool GetPrinterHandle();
    // The printer's settings record; null when the spooler has none for it.
    TDeviceMode* GetDevModeHandle();
    std::optional<TDeviceMode> GetDevMode();
    // Takes a copy; while printing it applies from the next page.
    void SetDevMode(const TDeviceMode* mode);
    PrinterDeviceContext* GetDeviceContext();
    TKXPrinterCanvas& GetCanvas();
    // The list entry at PrinterIndex, its lists loaded; null when there is none.
    TKXPrinterInfo* GetPrinterInfo();
    void FreeResources();

    // --- selection ---
    void SetPrinterIndex(int index);
    AnsiString GetPrinterName();

    // --- metrics ---
    // Tenths of a millimetre, as oriented.
    int GetPaperWidth();
    int GetPaperHeight();
    // The four unprintable margins in printer pixels; all 0 without a device context.
    TRect GetUnprintableMargins();
    // The screen's 96 for both without a device context.
    TPoint GetPixelsPerInch();
    bool IsColorDevice();

  protected:
    // The borrowed entry whose resources are open.
    TKXPrinterInfo* PrinterInfo = nullptr;
    std::optional<TDeviceMode> DevMode;

    // While printing: the pending settings record replaces the device context's.
    void ApplyDevMode();

  private:
    friend class TKXPrinterCanvas;

    AnsiString JobOutputFile();
    AnsiString SuggestedFileName(const AnsiString& extension) const;
    [[noreturn]] void AbortJob();
    [[noreturn]] void FailJob(const AnsiString& outputFile, const AnsiString& reason);
    int CurrentPaperSize(bool height);
    void FreeDC();
    void ReadMetrics();

    std::unique_ptr<TKXPrinterCanvas> FCanvas;
    std::unique_ptr<PrinterDeviceContext> FDC;
    AnsiString FJobFile; // the open job's output file
    bool FPrinterHandle = false;
    bool FDevModeRead = false;
};

class TKXPrinter : public TKXCustomPrinter {
    KX_CLASS(TKXPrinter)
  public:
    // Starts with one copy on A4.
    TKXPrinter();

    int Copies = 1;

    void FillPageInfo(TKXPageInfo& info);
    // Paper, bin and orientation from the driver's settings.
    void ReadDevMode();
    // The settings of the next page; width and height in tenths of a millimetre as oriented
    // (0 takes them from the paper list).
    void SetPrinterInfo(int paperSize, int width, int height, int bin, TKXPrinterOrientation orientation,
                        bool force);
    bool IsSameSettings(int paperSize, int width, int height, int bin, TKXPrinterOrientation orientation,
                        TKXDuplex duplex);
    void UpdateDevMode(int width, int height);
    // The driver's settings dialog; true when confirmed.
    bool PropertiesDialog();
};

// Whole dots of the printer's vertical or horizontal resolution; 96 per inch without a printer.
int32_t KXToPrinterPixels(int32_t length, bool vertical, TKXCustomPrinter* printer);
// Whole thousandths of a millimetre, handed back in single precision.
float KXFromPrinterPixels(int32_t pixels, bool vertical, TKXCustomPrinter* printer);

// The process-wide printer list and printer, created on first use.
TKXPrinterList& KXPrinterList();
TKXPrinter& KXPrinter();
// The printer unit's start: paper names and the language hook.
void KXStartPrinterUnit();
// Its stop: frees KXPrinter, then the list, and releases the paper names. The next request
// creates them again (from the print system then installed).
void KXStopPrinterUnit();
