#pragma once
// The library's way in for the host: the exported functions, with C linkage. Objects pass as
// pointers to the classes the host and the library share (one platform library) and are only
// borrowed; strings are NUL-terminated code page 936 text, null for empty, copied on entry.
// Exceptions are not caught: they reach the host after the dialog has been destroyed.
//
// The library starts the engine when it is loaded into a program whose application object
// exists, else on the first call, and stops it when it is unloaded.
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
