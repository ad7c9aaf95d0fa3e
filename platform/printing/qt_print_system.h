#pragma once
// The print system of the machine: the CUPS printers that Qt sees, and one printer of our own
// that writes PDF files, present everywhere so that printing works without any installed
// printer.
#include "platform/printing/print_system.h"

// The display name of the built-in PDF printer.
AnsiString PdfPrinterName();

class QtPrintSystem : public PrintSystem {
  public:
    std::optional<std::vector<AnsiString>> EnumPrinters() override;
    // The system default, or the PDF printer when the system has none.
    AnsiString DefaultPrinter() override;
    // CUPS printers report their papers (Windows paper ids where the paper has one, ids from
    // 1000 up for the others) and no bins: Qt does not expose input slots, so the default bin is
    // the only one.
    TPrinterCapabilities DeviceCapabilities(const AnsiString& device) override;
    // "pdf" for the PDF printer.
    AnsiString FileExtension(const AnsiString& device) override;
    std::optional<TDeviceMode> DocumentProperties(const AnsiString& device) override;
    // The PDF printer writes each job to the job's output file and refuses a job without one.
    std::unique_ptr<PrinterDeviceContext> CreateDC(const AnsiString& device, const TDeviceMode* mode,
                                                   bool informationOnly) override;
    bool PropertiesDialog(const AnsiString& device, TDeviceMode& mode) override;
    // CUPS tells the make and model, the location and the description, and whether the queue
    // is idle, printing or stopped; Qt gives no job count. The PDF printer prints to "FILE:".
    std::optional<TPrinterStatus> PrinterStatus(const AnsiString& device) override;
};
