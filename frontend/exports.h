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
// and its output written completely to the printer or file). Every other end answers false,
// unless it is one of the failures that reach a Qt host as exceptions (see "Failures" below):
// the dialog closed without printing, a preview (closed with 确认 or not, printed or exported
// from its own window or not), designing, a print cancelled in the print dialog or in its
// progress window, a build that failed. In detail:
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
// standard error and false. The calls are modal and return when their windows have closed, and
// no thread of the library's runs on after a call: the host may end its process at any time
// between calls.
//
// Failures: each is told once, in the product's words, and leaves nothing behind (no dialog,
// no partial file, the stored layouts as they were). How it is told depends on the host.
// - A host without Qt (a C program: frontend/exports_c.h declares the calls for it) can catch
//   no C++ exception. Every failure answers false, after the library has shown its message in
//   its error box, or written it on standard error where no one can answer a box (the
//   offscreen and minimal platforms).
// - A Qt host gets the failures found before a layout is built or a window of the library
//   shows as C++ exceptions; they leave the call after the dialog has been destroyed:
//     Exception       the process's application object is a QCoreApplication, which can hold
//                     no window (loading the library makes none either);
//     Exception       a call from another thread than the application object's;
//     EDatabaseError  no system connection (GConnect_SYS null, or with no connection string),
//                     a system database that cannot be opened (a missing SQLite file is
//                     named), a statement on it that fails (a table the dialogs read is
//                     missing, say);
//     Exception       printing or previewing a row without the print-format dialog (a key on
//                     the auto-print list, AutoPrintByName) when the row is empty or holds the
//                     other kind of layout;
//     EReadError      the same paths, when the row's bytes cannot be read whole: bytes that
//                     are no layout, a row cut short or with bytes spliced in, whether the read
//                     breaks off or keeps what it could where no one can be asked whether to go
//                     on with it. The text names the layout (报表“<name>”) and says why, and
//                     nothing is shown before the exception;
//     Exception       a window the library would open first where no one can answer it (the
//                     offscreen and minimal platforms): the print-format dialogs, the preview,
//                     the print dialog;
//     EFCreateError   printing to a file that is there where no one can be asked whether to
//                     replace it.
//   The classes are those of platform/rtl/exceptions.h: EDatabaseError, EReadError and
//   EFCreateError derive from Exception (the last two through EStreamError), Exception from
//   std::exception; ClassName() names the class. Catch
//   const Exception& (or const std::exception&). what() and Message() hold the text in code
//   page 936: cp936::ToUnicode (platform/rtl/codepage.h) or iconv from "GBK" makes Unicode of
//   it. Every other failure answers false after the library has shown it, as for a host
//   without Qt: a build that fails (a data set a layout names that is not bound, a script
//   error, rows that stop coming part way), a print that fails or is cancelled, a file not
//   written whole; AutoPrintByName's layout name that is not stored and PrintForGrid's direct
//   print without a grid are told through the host's message routine (ZNMsginfo). Where a
//   person can answer, a layout read with damage is no failure: the library says what was
//   lost, naming the layout, and asks whether to go on (no: the call answers false).
// - For both hosts, a failure inside one of the library's windows (the print-format dialogs,
//   the preview, the designers) is shown in its error box and the window stays open for
//   another try, but for a preview whose build fails (rows that stop coming part way, say): it
//   closes itself after the error box, so that nothing of the pages built before the failure
//   is printed, saved or exported as the report, and the call goes on as after a preview its
//   user closed (the print-format dialog stays open; AutoPrintByName answers false).
//
// The library starts the engine when it is loaded into a program whose application object
// exists, else on the first call, and stops it when it is unloaded. A host that is no Qt
// program (a C program, say) has no application object: on the first call the library makes a
// QApplication on the calling thread, on the display DISPLAY or WAYLAND_DISPLAY names or the
// platform QT_QPA_PLATFORM names ("offscreen" for none), keeps it and stays loaded for the rest
// of the process. The host's connections, user and main window come from the host maker's
// packages, which are C++; such a package makes nothing of Qt's that needs the application
// object (a widget, a pixmap, a font, a printer) before the first call: a QPrinter made first
// aborts the process with Qt's own message, in English.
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
