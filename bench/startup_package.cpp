// The work of startup_probe's runs, as a host maker's package (C++, linked with the engine)
// holds it: the probe loads libKXDLL.so first, as a host does, then this package, and calls it
// through the C functions below.
#include "fresh_process.h"
#include "preview_window_setup.h"
#include "workbook_rows.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>

extern "C" {

// Writes a workbook of two rows (one in each of two sheets) to the file.
__attribute__((visibility("default"))) void kx_probe_write_workbook(const char* file) {
    WriteBenchWorkbook(2, file);
}

// Shows B1 over the items of the SQLite file in `passes` passes (1 or 2) in a modeless preview
// window; once page 1 is painted, cancels the build and closes the window. Answers false when
// page 1 was never painted; else the milliseconds from the parent's fork and from the
// ShowReport call to page 1 painted.
__attribute__((visibility("default"))) bool kx_probe_first_page(const char* items, int passes,
                                                                double* fromFork, double* fromShowReport) {
    if (!KXClassStarted()) KXClassStartup();
    KXInstallReportWindows();
    ItemsConnection connection(QString::fromLocal8Bit(items));
    TKXReport report;
    report.Datasets.push_back(&connection.Source);
    report.SetModalPreview(false);
    BuildGroupedList(report);
    report.DoublePass = passes == 2;
    int64_t firstPage = -1;
    int64_t showReport = 0;
    report.OnProgress = [&](int) {
        if (firstPage >= 0 || report.InFirstPass() || !PageOnePainted(report)) return;
        firstPage = NsSinceFork();
        report.Terminated = true;
    };
    showReport = NsSinceFork();
    ShowInPreview(report);
    while (report.Building() || (firstPage < 0 && report.WorkingPreview))
        QCoreApplication::processEvents();
    report.OnProgress = nullptr;
    ClosePreview(report);
    report.EndPages().Clear();
    if (firstPage < 0) {
        std::fprintf(stderr, "startup_probe: page 1 was not painted during the build\n");
        return false;
    }
    *fromFork = double(firstPage) / 1e6;
    *fromShowReport = double(firstPage - showReport) / 1e6;
    return true;
}
}
