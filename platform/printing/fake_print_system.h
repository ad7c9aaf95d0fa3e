#pragma once
// A printer set given in code, for tests: printers with chosen papers, bins, resolution and
// unprintable margins; every job is recorded page by page with the settings each page had.
#include "platform/printing/print_system.h"

#include <QPicture>
#include <map>

struct FakePrinter {
    AnsiString Name;
    TPrinterCapabilities Capabilities;
    // The driver's settings; nothing makes the spooler refuse the printer.
    std::optional<TDeviceMode> DefaultMode = TDeviceMode();
    int PixelsPerInchX = 600;
    int PixelsPerInchY = 600;
    // Unprintable margins in printer pixels.
    int OffsetLeft = 0;
    int OffsetTop = 0;
    int OffsetRight = 0;
    int OffsetBottom = 0;
    bool Color = true;
    // False: no device context can be made.
    bool CanCreateDC = true;
    // Not empty: the printer writes files of this extension and refuses a job without one.
    AnsiString FileExtension;
    // True: every document is refused.
    bool RefusesJobs = false;
};

struct FakePrintedPage {
    TDeviceMode Mode;
    TPrinterMetrics Metrics;
    QPicture Picture; // what was drawn
};

struct FakePrintJob {
    AnsiString Device;
    AnsiString Title;
    AnsiString OutputFile;
    std::vector<std::unique_ptr<FakePrintedPage>> Pages;
    bool Ended = false;
    bool Aborted = false;
};

class FakePrintSystem : public PrintSystem {
  public:
    std::vector<FakePrinter> Printers;
    AnsiString Default;
    bool EnumerationFails = false;
    // What the properties dialog does: confirm with this paper id, or cancel when nothing.
    std::optional<int> PropertiesDialogPaper;
    // What the spooler tells about each printer; a printer without an entry reports an idle
    // "Fake driver" on port "FAKE:", a name that is no printer nothing.
    std::map<AnsiString, TPrinterStatus> Statuses;
    std::vector<std::unique_ptr<FakePrintJob>> Jobs;
    int DeviceContextsCreated = 0;

    std::optional<std::vector<AnsiString>> EnumPrinters() override;
    AnsiString DefaultPrinter() override { return Default; }
    TPrinterCapabilities DeviceCapabilities(const AnsiString& device) override;
    AnsiString FileExtension(const AnsiString& device) override;
    std::optional<TDeviceMode> DocumentProperties(const AnsiString& device) override;
    std::unique_ptr<PrinterDeviceContext> CreateDC(const AnsiString& device, const TDeviceMode* mode,
                                                   bool informationOnly) override;
    bool PropertiesDialog(const AnsiString& device, TDeviceMode& mode) override;
    std::optional<TPrinterStatus> PrinterStatus(const AnsiString& device) override;

    const FakePrinter* Find(const AnsiString& device) const;
};
