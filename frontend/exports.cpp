#include "frontend/exports.h"

#include "frontend/grid_print_dialog.h"
#include "frontend/print_dialog.h"

#include "addins/addins.h"
#include "core/base/application.h"
#include "core/engine/startup.h"
#include "data/data.h"
#include "designer/band/designer_window.h"
#include "designer/grid/grid_designer.h"
#include "grid/control_printers.h"
#include "grid/grid_report.h"
#include "designer/grid/simple_wizard.h"
#include "output/preview/report_windows.h"

#include "core/base/resource_manager.h"
#include "platform/forms/login_dialog.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/font_warmup.h"
#include "platform/hostlib/host_services.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"

#include "platform/rtl/number_format.h"

#include <QApplication>
#include <QThread>
#include <dlfcn.h>

namespace {

constexpr int ErrorCaptionText = 47206;
constexpr int WindowlessApplicationText = 47830;
constexpr int NoDisplayText = 47831;
constexpr int NoOneToAnswerText = 47841;
constexpr int OtherThreadText = 47842;

// Started once per load, unless the host started the engine itself: the registries, the hidden
// form and the global values need the application object, so the start waits for it. The stop
// at unloading undoes only the library's own start.
bool& Started() {
    static bool started = false;
    return started;
}

// Set once the library made the application object itself: the host is no Qt program (a C
// program, say), which can neither make one nor catch the library's exceptions.
bool& HostWithoutQt() {
    static bool withoutQt = false;
    return withoutQt;
}

// The engine's start makes widgets (the hidden dialog form, among others), which only a GUI
// application may hold: a program with a QCoreApplication is refused at its first call instead.
void StartLibrary() {
    if (Started() || KXClassStarted() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    KXClassStartup();
    // The grid units come after the class unit, whose script adapters they extend.
    KXRegisterGridReportScript();
    KXRegisterAddIns();
    KXRegisterDataComponents();
    KXRegisterControlPrinters();
    KXRegisterGridSimpleWizard();
    KXInstallReportWindows();
    KXInstallLoginDialog();
    KXRegisterBandDesigner();
    KXRegisterGridDesigner();
    KXLibraryGridDesigner();
    StartFontWarmUp();
    Started() = true;
}

// A calling process without an application object gets one, made on the calling thread on the
// host's display or on the platform QT_QPA_PLATFORM names, and kept for the rest of the process;
// the library then stays loaded, as the application's windows run on its code. Errors go to an
// error box, or to standard error where no one can see one.
void MakeApplication() {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        if (!qobject_cast<QApplication*>(application)) throw Exception(KXLoadText(WindowlessApplicationText));
        return;
    }
    HostWithoutQt() = true;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        throw Exception(KXLoadText(NoDisplayText));
    static int argc = 1;
    static char name[] = "KXDLL";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&MakeApplication), &self) && self.dli_fname)
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    InstallErrorBox(KXLoadText(ErrorCaptionText));
}

// Widgets, timers and the host's connections belong to the thread that made the application
// object: a call from any other thread is refused before anything is made. A host without Qt
// hears why on standard error (an error box would be a widget of the wrong thread).
bool RefusedOnThisThread(const char* exportName) {
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) return false;
    const AnsiString text = Format(KXLoadText(OtherThreadText), {AnsiString(exportName)});
    if (!HostWithoutQt()) throw Exception(text);
    ReportUnseenMessage(KXLoadText(ErrorCaptionText), text);
    return true;
}

// No thread of the library's outlives a call: a host may end its process as soon as the call
// returns, and a thread still running then would meet Qt's statics being destroyed under it
// (a host without Qt never destroys the application object whose end would wait for it).
class TCallEnd {
  public:
    TCallEnd() = default;
    ~TCallEnd() { WaitForFontWarmUp(); }
    TCallEnd(const TCallEnd&) = delete;
    TCallEnd& operator=(const TCallEnd&) = delete;
};

// Runs an export's work. A Qt host gets the exceptions, as it always has; a host without Qt
// cannot catch them, so they are reported here and the export answers false. A window that
// no one could answer is refused rather than waited on for ever.
template <class Work> bool RunForHost(const char* exportName, Work work) {
    if (RefusedOnThisThread(exportName)) return false;
    const auto run = [&] {
        const TCallEnd end;
        MakeApplication();
        StartLibrary();
        const TRefuseUnansweredWindows unanswered(KXLoadText(NoOneToAnswerText));
        return work();
    };
    if (HostWithoutQt() || !QCoreApplication::instance()) {
        try {
            return run();
        } catch (const std::exception& e) {
            HandleException(e);
            return false;
        }
    }
    return run();
}

__attribute__((constructor)) void LoadLibrary() {
    StartLibrary();
}

__attribute__((destructor)) void UnloadLibrary() {
    // At the process's exit the application object may be gone, and its widgets with it. A
    // library that made the application stays loaded until the exit, when the engine's own
    // values are already gone.
    if (!Started() || !QApplication::instance() || HostWithoutQt()) return;
    KXFreeFormReportObjects();
    KXFreeLibraryGridDesigner();
    KXClassShutdown();
    Started() = false;
}

AnsiString TextOf(const char* text) {
    return text ? AnsiString(text) : AnsiString();
}

// Steps shared by both exports: the dialog, the host's screen, datasets and connections.
std::unique_ptr<TFrmKXPrintdlg> OpenDialog(QObject* hostScreen, const char* groupCode, TDataSet* master,
                                           TDataSet* detail1, TDataSet* detail2, TDataSet* detail3,
                                           TDataSet* printInfo) {
    auto dialog = std::make_unique<TFrmKXPrintdlg>(GHostMainForm);
    FrmKXPrintdlg = dialog.get();
    dialog->GroupCode = TextOf(groupCode);
    KXScreen = hostScreen;
    dialog->BindDataSets(master, detail1, detail2, detail3, printInfo);
    dialog->ConnectToHost();
    return dialog;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) bool PrintForReturn(QObject* hostScreen, const char* groupCode,
                                                           TDataSet* master, TDataSet* detail1,
                                                           TDataSet* detail2, TDataSet* detail3,
                                                           TDataSet* printInfo) {
    return RunForHost("PrintForReturn", [&] {
        std::unique_ptr<TFrmKXPrintdlg> dialog =
            OpenDialog(hostScreen, groupCode, master, detail1, detail2, detail3, printInfo);
        dialog->ShowForGroup();
        return dialog->Printed;
    });
}

__attribute__((visibility("default"))) bool AutoPrintByName(QObject* hostScreen, const char* groupCode,
                                                            const char* reportName, TDataSet* master,
                                                            TDataSet* detail1, TDataSet* detail2,
                                                            TDataSet* detail3, TDataSet* printInfo,
                                                            bool previewOnly) {
    return RunForHost("AutoPrintByName", [&] {
        const AnsiString name = TextOf(reportName);
        std::unique_ptr<TFrmKXPrintdlg> dialog =
            OpenDialog(hostScreen, groupCode, master, detail1, detail2, detail3, printInfo);
        if (!previewOnly && curruser && curruser->PrintWithoutDialog) dialog->SetShowPrintDialog(false);
        dialog->PrintByName(name, previewOnly);
        return dialog->Printed;
    });
}

__attribute__((visibility("default"))) bool PrintForGrid(QObject* hostScreen, const char* groupCode,
                                                         const char* condition, TDBGrid* grid,
                                                         TDataSet* printInfo, bool directGridPrint) {
    return RunForHost("PrintForGrid", [&] {
        const AnsiString conditionText = TextOf(condition);
        auto dialog = std::make_unique<TFrmKXPrintdlgForGrid>(GHostMainForm);
        dialog->GroupCode = TextOf(groupCode);
        dialog->SetGrid(grid, conditionText, curruser ? curruser->Name : AnsiString());
        KXScreen = hostScreen;
        dialog->BindDataSets(printInfo);
        dialog->Run(directGridPrint);
        return dialog->Printed;
    });
}

} // extern "C"
