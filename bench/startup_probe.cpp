// What a fresh process does first, for startup_bench and preview_bench, which run this program
// again and again and time each run as a whole. It is built as a Qt host is: it links Qt, not
// the engine, and loads libKXDLL.so with dlopen (which brings in the engine), then the package
// that does the run's work (startup_package.cpp, linked with the engine as a host maker's
// package is) and calls it by name.
//
//   startup_probe workbook <libKXDLL.so> <package.so> <file>
//       writes a workbook of two rows (one in each of two sheets) to the file;
//   startup_probe preview <libKXDLL.so> <package.so> <items.db> <passes>
//       makes the application object, loads the library (which starts the engine) and shows B1
//       in one or two passes (the grouped list of layout_builders.h over the file's items) in a
//       modeless preview window, offscreen; once page 1 is painted it prints the milliseconds
//       since its parent forked it (KX_BENCH_FORK_NS) and since the ShowReport call, cancels
//       the build and ends.
#include <QApplication>
#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

void* Load(const char* path) {
    void* library = dlopen(path, RTLD_NOW);
    if (!library) std::fprintf(stderr, "startup_probe: %s\n", dlerror());
    return library;
}

template <class Function> Function Find(void* library, const char* name) {
    auto* function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function) std::fprintf(stderr, "startup_probe: %s is missing\n", name);
    return function;
}

int WriteWorkbook(const char* library, const char* package, const char* file) {
    if (!Load(library)) return 1;
    void* work = Load(package);
    auto* write = work ? Find<void (*)(const char*)>(work, "kx_probe_write_workbook") : nullptr;
    if (!write) return 1;
    write(file);
    return 0;
}

int ShowFirstPage(int argc, char** argv, const char* library, const char* package, const char* items, int passes) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!Load(library)) return 1;
    void* work = Load(package);
    auto* show = work ? Find<bool (*)(const char*, int, double*, double*)>(work, "kx_probe_first_page") : nullptr;
    double fromFork = 0, fromShowReport = 0;
    if (!show || !show(items, passes, &fromFork, &fromShowReport)) return 1;
    std::printf("%.3f %.3f\n", fromFork, fromShowReport);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "workbook") == 0) return WriteWorkbook(argv[2], argv[3], argv[4]);
    if (argc == 6 && std::strcmp(argv[1], "preview") == 0)
        return ShowFirstPage(argc, argv, argv[2], argv[3], argv[4], std::atoi(argv[5]));
    std::fprintf(stderr, "usage: startup_probe workbook <libKXDLL.so> <package.so> <file>\n"
                         "       startup_probe preview <libKXDLL.so> <package.so> <items.db> <1|2>\n");
    return 2;
}
