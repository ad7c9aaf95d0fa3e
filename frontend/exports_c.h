#ifndef KXDLL_EXPORTS_C_H
#define KXDLL_EXPORTS_C_H
/* The library's three exports for a host written in C (or any language that calls C
 * functions). frontend/exports.h declares the same functions for C++ hosts and says what each
 * call does and answers; this header needs neither Qt nor C++.
 *
 * The object arguments are C++ objects of the platform library (hostScreen a QObject, the data
 * sets TDataSet, grid a TDBGrid), borrowed for the call: a C program passes null for them, or
 * pointers that a host package written in C++ made. Such a package makes nothing of Qt's that
 * needs the application object (a widget, a pixmap, a font, a printer) before the first call,
 * which makes that object: a QPrinter made first aborts the process with Qt's own message, in
 * English. The strings are NUL-terminated code page 936 text; null is the empty string.
 *
 * What a C host gets: every failure answers false, after the library has said why, in an error
 * box where a person can answer one, else on standard error (the offscreen and minimal
 * platforms). No exception leaves a call. The calls must all come from the thread of the first
 * call, which makes the process's Qt application object (on DISPLAY, WAYLAND_DISPLAY or the
 * platform QT_QPA_PLATFORM names: "offscreen" where no one is at a screen); a call from another
 * thread is refused in the same way. The library then stays loaded until the process ends, and
 * no thread of its own runs once a call has returned, so the process may end at any time
 * between calls. */
#ifdef __cplusplus
#error "C++ hosts include frontend/exports.h, which declares these functions with their C++ types"
#endif

#include <stdbool.h>

bool PrintForReturn(void* hostScreen, const char* groupCode, void* master, void* detail1, void* detail2,
                    void* detail3, void* printInfo);
bool AutoPrintByName(void* hostScreen, const char* groupCode, const char* reportName, void* master,
                     void* detail1, void* detail2, void* detail3, void* printInfo, bool previewOnly);
bool PrintForGrid(void* hostScreen, const char* groupCode, const char* condition, void* grid, void* printInfo,
                  bool directGridPrint);

/* The function types a host looks up with dlsym in libKXDLL.so. */
typedef bool (*TPrintForReturn)(void*, const char*, void*, void*, void*, void*, void*);
typedef bool (*TAutoPrintByName)(void*, const char*, const char*, void*, void*, void*, void*, void*, bool);
typedef bool (*TPrintForGrid)(void*, const char*, const char*, void*, void*, bool);

#endif
