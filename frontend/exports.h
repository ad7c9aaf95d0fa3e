#pragma once
// The library's way in for the host: the exported functions, with C linkage. Objects pass as
// pointers to the classes the host and the library share (one platform library) and are only
// borrowed; strings are NUL-terminated code page 936 text, null for empty, copied on entry.
//
// What a host provides before the first call (platform/hostlib/host_services.h): GConnect_SYS,
// the connection to its system database, which holds the layouts; GConnect_data, the business
// database, which layouts' own queries use; curruser, the operator (its name is the grid's
// "当前操作员"; PrintWithoutDialog skips the print dialog of AutoPrintByName); GHostMainForm, the
// window the dialogs are centred on and owned by (null: the primary screen). Without GConnect_SYS
// every call refuses with a message naming the groupCode.
//
// The arguments:
// - hostScreen: the calling screen's object. It is kept for the layouts' scripts only and never
//   read by the library; null is allowed.
// - groupCode: the key of the calling screen. PrintForReturn and AutoPrintByName list and print
//   the rows of the table report_module_kx whose column group_code equals it (a screen is on the
//   auto-print list when tautoprintlist holds a row with groupcode equal to it); PrintForGrid
//   lists the rows of report_print_kx with that group_code. Null is the empty key. New rows the
//   user adds in the dialogs get it.
// - The data sets: a layout reaches the host's data sets under fixed names, as components of
//   the dialog "FrmKXPrintdlg" (band and grid layouts of PrintForReturn and AutoPrintByName):
//   master is "KxdsMaster", detail1 to detail3 are "dsPrnDetail1" to "dsPrnDetail3", printInfo
//   (the account set's details) is "KXdsprintinfo"; a new layout's dictionary calls them 主表,
//   细表, 二级细表, 三级细表 and 账套信息表. In PrintForGrid the dialog is "FrmKXPrintdlgForGrid":
//   "KxdsMaster" is the data set of the grid's data source and "KXdsprintinfo" is printInfo; the
//   variables 查询条件 (condition) and 当前操作员 are in the category 业务变量. A null data set
//   leaves its name unbound: a layout that uses it stops with a message naming it. A layout
//   opens a closed data set and moves the current record of those it prints; it never frees one.
//
// What the answer means: true only when a layout was printed whole while the call ran (built,
// and its output written completely to the printer or file). Every other end answers false:
// the dialog closed without printing, a preview (closed with 确认 or not, printed or exported
// from its own window or not), designing, a print cancelled in the print dialog or in its
// progress window, a build that failed, a row that holds no layout of its kind. In detail:
// - PrintForReturn shows the print-format dialog modally and answers true when 打印F8 printed at
//   least one layout before it closed; with the key on the auto-print list it prints the first
//   stored layout at once, without the dialog, and answers whether that printed.
// - AutoPrintByName takes the first stored layout of the key named reportName: with previewOnly
//   it previews it and always answers false; without, it prints it (through the print dialog
//   unless curruser->PrintWithoutDialog) and answers whether it printed. No such layout: a
//   message naming it, and false.
// - PrintForGrid shows the grid print-format dialog modally and answers true when 打印F8 printed a
//   stored grid layout; with directGridPrint and no grid layout stored for the key, it previews
//   the grid at once (under the screen's caption) and answers false, or, with a null grid, says
//   that no grid was passed and answers false.
//
// Threads: every call must come from the thread that made the process's QApplication (in a
// host without Qt, the thread of the first call, which makes it). A call from another thread is
// refused before anything is made: a Qt host gets the exception, a host without Qt a message on
// standard error and false. The calls are modal and return when their windows have closed.
//
// Errors: exceptions are not caught for a Qt host: they reach it after the dialog has been
// destroyed.
//
// The library starts the engine when it is loaded into a program whose application object
// exists, else on the first call, and stops it when it is unloaded. A host that is no Qt
// program (a C program, say) has no application object: on the first call the library makes a
// QApplication on the calling thread, on the display DISPLAY or WAYLAND_DISPLAY names or the
// platform QT_QPA_PLATFORM names ("offscreen" for none), keeps it and stays loaded for the rest
// of the process. Such a host can catch no C++ exception, so the library reports errors itself
// (in an error box, or on standard error where no one can answer one) and the export answers
// false; so does a window no one could answer there. The host's connections, user and main
// window come from the host maker's packages, which are C++.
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
