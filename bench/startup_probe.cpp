// What a fresh process does first, for startup_bench, which runs this program again and again
// and times each run as a whole.
//
//   startup_probe workbook <libKXDLL.so> <file>
//       loads the library with dlopen, as a host does, and writes a workbook of two rows (one in
//       each of two sheets) to the file;
//   startup_probe preview <libKXDLL.so> <items.db>
//       makes the application object, loads the library (which starts the engine), and shows B1
//       in one pass (the grouped list of layout_builders.h over the file's items) in a modeless
//       preview window, offscreen; once page 1 is painted it prints the milliseconds since its
//       parent forked it (KX_BENCH_FORK_NS), cancels the build and ends.
#include "fresh_process.h"
#include "preview_window_setup.h"
#include "workbook_rows.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {

bool LoadLibrary(const char* path) {
    if (dlopen(path, RTLD_NOW)) return true;
    std::fprintf(stderr, "startup_probe: %s\n", dlerror());
    return false;
}

int WriteWorkbook(const char* library, const char* file) {
    if (!LoadLibrary(library)) return 1;
    WriteBenchWorkbook(2, file);
    return 0;
}

int ShowFirstPage(int argc, char** argv, const char* library, const char* items) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!LoadLibrary(library)) return 1;
    if (!KXClassStarted()) KXClassStartup();
    KXInstallReportWindows();
    ItemsConnection connection(QString::fromLocal8Bit(items));
    TKXReport report;
    report.Datasets.push_back(&connection.Source);
    report.SetModalPreview(false);
    BuildGroupedList(report);
    report.DoublePass = false;
    int64_t firstPage = -1;
    report.OnProgress = [&](int) {
        if (firstPage >= 0 || !PageOnePainted(report)) return;
        firstPage = NsSinceFork();
        report.Terminated = true;
    };
    ShowInPreview(report);
    while (report.Building() || (firstPage < 0 && report.WorkingPreview))
        QCoreApplication::processEvents();
    report.OnProgress = nullptr;
    ClosePreview(report);
    report.EndPages().Clear();
    if (firstPage < 0) {
        std::fprintf(stderr, "startup_probe: page 1 was not painted during the build\n");
        return 1;
    }
    std::printf("%.3f\n", double(firstPage) / 1e6);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "workbook") == 0) return WriteWorkbook(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "preview") == 0) return ShowFirstPage(argc, argv, argv[2], argv[3]);
    std::fprintf(stderr, "usage: startup_probe workbook <libKXDLL.so> <file> | preview <libKXDLL.so> <items.db>\n");
    return 2;
}
