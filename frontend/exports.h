#pragma once
// The library's way in for the host: the exported functions, with C linkage. Objects pass as
// pointers to the classes the host and the library share (one platform library) and are only
// borrowed; strings are NUL-terminated code page 936 text, null for empty, copied on entry.
// Exceptions are not caught: they reach a Qt host after the dialog has been destroyed.
//
// The library starts the engine when it is loaded into a program whose application object
// exists, else on the first call, and stops it when it is unloaded. A host that is no Qt
// program (a C program, say) has no application object: on the first call the library makes a
// QApplication on the calling thread, on the display DISPLAY or WAYLAND_DISPLAY names or the
// platform QT_QPA_PLATFORM names ("offscreen" for none), keeps it and stays loaded for the rest
// of the process. Such a host can catch no C++ exception, so the library reports errors itself
// (in an error box, or on standard error where no one can answer one) and the export answers
// false. The host's connections, user and main window (platform/hostlib/host_services.h) come
// from the host maker's packages, which are C++.
#include <QObject>

class TDBGrid;
class TDataSet;

extern "C" {
bool PrintForReturn(QObject* hostScreen, const char* groupCode, TDataSet* master, TDataSet* detail1,
                    TDataSet* detail2, TDataSet* detail3, TDataSet* printInfo);
bool AutoPrintByName(QObject* hostScreen, const char* groupCode, const char* reportName, TDataSet* master,
                     TDataSet* detail1, TDataSet* detail2, TDataSet* detail3, TDataSet* printInfo,
                     bool previewOnly);
bool PrintForGrid(QObject* hostScreen, const char* groupCode, const char* condition, TDBGrid* grid,
                  TDataSet* printInfo, bool directGridPrint);
}

// The function types a host looks up with dlsym.
using TPrintForReturn = decltype(&PrintForReturn);
using TAutoPrintByName = decltype(&AutoPrintByName);
using TPrintForGrid = decltype(&PrintForGrid);
