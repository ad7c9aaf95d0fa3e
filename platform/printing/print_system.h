#pragma once
// The print spooler: the installed printers, what each driver offers (papers, bins), its
// settings record, and device contexts that answer metrics or run a print job page by page.
// The engine talks to one process-wide PrintSystem: over Qt and CUPS normally, a fake printer
// set in tests.
#include "platform/rtl/ansi_string.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class TPaintQueue;

// Bits of TDeviceMode::dmFields: which fields the record sets.
constexpr uint32_t DM_ORIENTATION = 0x00000001;
constexpr uint32_t DM_PAPERSIZE = 0x00000002;
constexpr uint32_t DM_PAPERLENGTH = 0x00000004;
constexpr uint32_t DM_PAPERWIDTH = 0x00000008;
constexpr uint32_t DM_COPIES = 0x00000100;
constexpr uint32_t DM_DEFAULTSOURCE = 0x00000200;
constexpr uint32_t DM_COLOR = 0x00000800;
constexpr uint32_t DM_DUPLEX = 0x00001000;
constexpr uint32_t DM_FORMNAME = 0x00010000;

constexpr int16_t DMORIENT_PORTRAIT = 1;
constexpr int16_t DMORIENT_LANDSCAPE = 2;
constexpr int16_t DMCOLOR_MONOCHROME = 1;
constexpr int16_t DMCOLOR_COLOR = 2;
constexpr int16_t DMDUP_SIMPLEX = 1;
constexpr int16_t DMDUP_VERTICAL = 2;
constexpr int16_t DMDUP_HORIZONTAL = 3;
constexpr int16_t DMPAPER_A4 = 9;
constexpr int16_t DMBIN_AUTO = 7;

// A printer's settings as a value: paper (a Windows paper id; width and length in tenths of a
// millimetre, portrait, when the paper is custom), orientation, bin, copies, colour and duplex.
struct TDeviceMode {
    uint32_t dmFields = 0;
    int16_t dmOrientation = DMORIENT_PORTRAIT;
    int16_t dmPaperSize = DMPAPER_A4;
    int16_t dmPaperLength = 0;
    int16_t dmPaperWidth = 0;
    int16_t dmCopies = 1;
    int16_t dmDefaultSource = DMBIN_AUTO;
    int16_t dmColor = DMCOLOR_COLOR;
    int16_t dmDuplex = DMDUP_SIMPLEX;
    AnsiString dmFormName;

    bool operator==(const TDeviceMode&) const = default;
    // The paper's portrait size when the record carries one (both length bits set and
    // positive), else nothing.
    std::optional<std::pair<int, int>> CustomPaperSize() const;
};

// What a driver reports, list by list, as the driver gave them: the lists need not agree in
// length (the engine repairs them).
struct TPrinterCapabilities {
    std::vector<AnsiString> PaperNames;
    std::vector<int> Papers;                     // Windows paper ids
    std::vector<std::pair<int, int>> PaperSizes; // width, height in tenths of a millimetre, portrait
    std::vector<AnsiString> BinNames;
    std::vector<int> Bins;
};

// Device metrics in printer pixels, as a printer device context reports them.
struct TPrinterMetrics {
    int LogPixelsX = 96;
    int LogPixelsY = 96;
    int PhysicalWidth = 0;
    int PhysicalHeight = 0;
    int HorzRes = 0; // printable width
    int VertRes = 0; // printable height
    int PhysicalOffsetX = 0;
    int PhysicalOffsetY = 0;
    bool Color = true;
};

// A device context on one printer with one settings record. An information context answers
// metrics only; a printing context also runs one document. Drawing coordinates start at the
// printable area's top-left corner.
class PrinterDeviceContext {
  public:
    virtual ~PrinterDeviceContext() = default;
    virtual TPrinterMetrics Metrics() const = 0;
    // New settings; inside a document they apply from the next page. False when refused.
    virtual bool Reset(const TDeviceMode& mode) = 0;
    // Output goes to the file when one is named, else to the device. False when the document
    // cannot start; ErrorText then says why.
    virtual bool StartDoc(const AnsiString& title, const AnsiString& outputFile) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
    virtual bool AbortDoc() = 0;
    // The painter of the open page, ready for painting at once (what was queued before is
    // painted first); null outside a page and on an information context.
    virtual QPainter* Painter() = 0;
    // The queue that paints the open page from a thread of its own, when the context has one:
    // a canvas bound to it hands it its operations (TCanvas::SetPainter).
    virtual TPaintQueue* PaintQueue() { return nullptr; }
    // The system's reason for the last refused operation; empty when it gave none.
    virtual AnsiString ErrorText() const { return {}; }
};

// What the spooler tells about one printer: its driver, port (where it prints) and comment, its
// status as the PRINTER_STATUS_* bits the engine shows, and the number of queued jobs.
struct TPrinterStatus {
    AnsiString DriverName;
    AnsiString PortName;
    AnsiString Comment;
    uint32_t Status = 0;
    int Jobs = 0;
};

class PrintSystem {
  public:
    virtual ~PrintSystem() = default;
    // The installed printers' names; nothing when the enumeration fails.
    virtual std::optional<std::vector<AnsiString>> EnumPrinters() = 0;
    // The system's default printer; empty when there is none.
    virtual AnsiString DefaultPrinter() = 0;
    virtual TPrinterCapabilities DeviceCapabilities(const AnsiString& device) = 0;
    // The extension of the files a printer writes when it prints to files only ("pdf"); empty
    // for a printer that prints on paper. Such a printer needs an output file for every job.
    virtual AnsiString FileExtension(const AnsiString& device) = 0;
    // The driver's default settings; nothing when the spooler refuses the printer.
    virtual std::optional<TDeviceMode> DocumentProperties(const AnsiString& device) = 0;
    // Null when no context can be made for the printer.
    virtual std::unique_ptr<PrinterDeviceContext> CreateDC(const AnsiString& device, const TDeviceMode* mode,
                                                           bool informationOnly) = 0;
    // The driver's settings dialog on `mode`; true (and `mode` changed) when confirmed.
    virtual bool PropertiesDialog(const AnsiString& device, TDeviceMode& mode) = 0;
    // The spooler's description of the printer; nothing when it cannot be read (the printer
    // is gone, or the system keeps no such information).
    virtual std::optional<TPrinterStatus> PrinterStatus(const AnsiString& /*device*/) { return std::nullopt; }
};

// The process-wide print system, the Qt one unless another was set.
PrintSystem& CurrentPrintSystem();
// Installs `system` (null brings back the Qt one) and gives back the one it replaces.
std::unique_ptr<PrintSystem> SetPrintSystem(std::unique_ptr<PrintSystem> system);
