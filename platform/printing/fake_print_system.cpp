/*
 * Stands in for a spooler with printers held in memory: calls look a printer up by name, and a
 * device context made for it records what is printed. The context works from its own copy of the
 * printer. A job runs through StartDoc, then StartPage, drawing and EndPage for each page, then
 * EndDoc; StartPage needs an open job and no open page. Jobs and pages belong to the print system,
 * so they outlive the context.
 */
#include "platform/printing/fake_print_system.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The portrait size of the paper a record asks for, from the record or the printer's list; A4
// when neither knows it.
std::pair<int, int> PaperSizeOf(const FakePrinter& printer, const TDeviceMode& mode) {
    if (auto custom = mode.CustomPaperSize()) return *custom;
    const auto& papers = printer.Capabilities.Papers;
    auto found = std::find(papers.begin(), papers.end(), int(mode.dmPaperSize));
    size_t index = size_t(found - papers.begin());
    // The lists may differ in length, so a paper found in Papers can still lack a size; it then
    // gets A4, like an unknown id.
    if (found != papers.end() && index < printer.Capabilities.PaperSizes.size())
        return printer.Capabilities.PaperSizes[index];
    return {2100, 2970};
}

// An inch is 254 tenths of a millimetre: the A4 width 2100 at 600 pixels per inch gives 4960.6,
// rounded to 4961.
int TenthsToPixels(int tenths, int pixelsPerInch) {
    return int(std::lround(tenths * pixelsPerInch / 254.0));
}

class FakeDeviceContext : public PrinterDeviceContext {
  public:
    FakeDeviceContext(FakePrintSystem& system, const FakePrinter& printer, const TDeviceMode& mode)
        : FSystem(system), FPrinter(printer), FMode(mode) {}
    ~FakeDeviceContext() override {
        if (FPainter.isActive()) FPainter.end();
    }

    TPrinterMetrics Metrics() const override {
        auto [width, height] = PaperSizeOf(FPrinter, FMode);
        // Swapped before scaling, so each side is converted with the resolution of the axis it
        // ends up on. The margins below do not turn with the paper.
        if (FMode.dmOrientation == DMORIENT_LANDSCAPE) std::swap(width, height);
        TPrinterMetrics metrics;
        metrics.LogPixelsX = FPrinter.PixelsPerInchX;
        metrics.LogPixelsY = FPrinter.PixelsPerInchY;
        metrics.PhysicalWidth = TenthsToPixels(width, FPrinter.PixelsPerInchX);
        metrics.PhysicalHeight = TenthsToPixels(height, FPrinter.PixelsPerInchY);
        metrics.PhysicalOffsetX = FPrinter.OffsetLeft;
        metrics.PhysicalOffsetY = FPrinter.OffsetTop;
        metrics.HorzRes = metrics.PhysicalWidth - FPrinter.OffsetLeft - FPrinter.OffsetRight;
        metrics.VertRes = metrics.PhysicalHeight - FPrinter.OffsetTop - FPrinter.OffsetBottom;
        metrics.Color = FPrinter.Color;
        return metrics;
    }

    bool Reset(const TDeviceMode& mode) override {
        FMode = mode;
        return true;
    }

    bool StartDoc(const AnsiString& title, const AnsiString& outputFile) override {
        if (FPrinter.RefusesJobs || (!FPrinter.FileExtension.empty() && outputFile.empty())) return false;
        auto job = std::make_unique<FakePrintJob>();
        job->Device = FPrinter.Name;
        job->Title = title;
        job->OutputFile = outputFile;
        // The raw pointer stays good when Jobs grows, since the vector moves only the unique_ptr;
        // removing the job while it is open would leave it dangling.
        FJob = job.get();
        FSystem.Jobs.push_back(std::move(job));
        return true;
    }

    bool StartPage() override {
        if (!FJob || FPage) return false;
        auto page = std::make_unique<FakePrintedPage>();
        // A copy of the settings, so a later Reset affects the next page and leaves this one's
        // record as it was.
        page->Mode = FMode;
        page->Metrics = Metrics();
        FPage = page.get();
        FJob->Pages.push_back(std::move(page));
        return FPainter.begin(&FPage->Picture);
    }

    bool EndPage() override {
        if (!FPage) return false;
        // The picture is complete only once the painter has ended, and the painter must be free
        // before it can begin the next page.
        FPainter.end();
        FPage = nullptr;
        return true;
    }

    bool EndDoc() override {
        if (!FJob) return false;
        EndPage();
        FJob->Ended = true;
        FJob = nullptr;
        return true;
    }

    bool AbortDoc() override {
        if (!FJob) return false;
        FJob->Aborted = true;
        // Goes through EndDoc, so an aborted job has both Aborted and Ended set and keeps its
        // pages.
        return EndDoc();
    }

    QPainter* Painter() override { return FPage ? &FPainter : nullptr; }
    AnsiString ErrorText() const override { return FJob ? AnsiString() : AnsiString("Refused."); }

  private:
    FakePrintSystem& FSystem;
    FakePrinter FPrinter;
    TDeviceMode FMode;
    FakePrintJob* FJob = nullptr;
    FakePrintedPage* FPage = nullptr;
    QPainter FPainter;
};

} // namespace

// Gives the first printer of that name, as a pointer into Printers that may dangle once the list
// changes.
const FakePrinter* FakePrintSystem::Find(const AnsiString& device) const {
    auto found =
        std::find_if(Printers.begin(), Printers.end(), [&](const auto& p) { return p.Name == device; });
    return found == Printers.end() ? nullptr : &*found;
}

std::optional<std::vector<AnsiString>> FakePrintSystem::EnumPrinters() {
    if (EnumerationFails) return std::nullopt;
    std::vector<AnsiString> names;
    for (const auto& printer : Printers)
        names.push_back(printer.Name);
    return names;
}

TPrinterCapabilities FakePrintSystem::DeviceCapabilities(const AnsiString& device) {
    const FakePrinter* printer = Find(device);
    return printer ? printer->Capabilities : TPrinterCapabilities();
}

AnsiString FakePrintSystem::FileExtension(const AnsiString& device) {
    const FakePrinter* printer = Find(device);
    return printer ? printer->FileExtension : AnsiString();
}

std::optional<TDeviceMode> FakePrintSystem::DocumentProperties(const AnsiString& device) {
    const FakePrinter* printer = Find(device);
    return printer ? printer->DefaultMode : std::nullopt;
}

std::unique_ptr<PrinterDeviceContext>
FakePrintSystem::CreateDC(const AnsiString& device, const TDeviceMode* mode, bool /*informationOnly*/) {
    const FakePrinter* printer = Find(device);
    if (!printer || !printer->CanCreateDC) return nullptr;
    ++DeviceContextsCreated;
    TDeviceMode used = mode ? *mode : printer->DefaultMode.value_or(TDeviceMode());
    return std::make_unique<FakeDeviceContext>(*this, *printer, used);
}

bool FakePrintSystem::PropertiesDialog(const AnsiString& /*device*/, TDeviceMode& mode) {
    if (!PropertiesDialogPaper) return false;
    mode.dmPaperSize = int16_t(*PropertiesDialogPaper);
    return true;
}

std::optional<TPrinterStatus> FakePrintSystem::PrinterStatus(const AnsiString& device) {
    // Checked first, so an entry in Statuses for a name not in Printers is never reported.
    if (!Find(device)) return std::nullopt;
    auto found = Statuses.find(device);
    if (found != Statuses.end()) return found->second;
    return TPrinterStatus{"Fake driver", "FAKE:", {}, 0, 0};
}
