/*
 * Holds the one print system of the process, building the Qt one when first asked for, and reads
 * custom paper sizes from settings records.
 */
#include "platform/printing/print_system.h"

#include "platform/printing/qt_print_system.h"

namespace {

std::unique_ptr<PrintSystem>& InstalledPrintSystem() {
    static std::unique_ptr<PrintSystem> system;
    return system;
}

} // namespace

std::optional<std::pair<int, int>> TDeviceMode::CustomPaperSize() const {
    if ((dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != (DM_PAPERLENGTH | DM_PAPERWIDTH))
        return std::nullopt;
    if (dmPaperWidth <= 0 || dmPaperLength <= 0) return std::nullopt;
    return std::pair<int, int>(dmPaperWidth, dmPaperLength);
}

PrintSystem& CurrentPrintSystem() {
    auto& system = InstalledPrintSystem();
    if (!system) system = std::make_unique<QtPrintSystem>();
    return *system;
}

std::unique_ptr<PrintSystem> SetPrintSystem(std::unique_ptr<PrintSystem> system) {
    // Moving out leaves null behind; after a null `system`, the next CurrentPrintSystem call
    // builds a new Qt one.
    auto previous = std::move(InstalledPrintSystem());
    InstalledPrintSystem() = std::move(system);
    return previous;
}
