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
#include "platform/hostlib/host_services.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"

#include <QApplication>
#include <dlfcn.h>

namespace {

constexpr int ErrorCaptionText = 47206;
constexpr int WindowlessApplicationText = 47830;
constexpr int NoDisplayText = 47831;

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

void StartLibrary() {
    if (Started() || KXClassStarted() || !QApplication::instance()) return;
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

// Runs an export's work. A Qt host gets the exceptions, as it always has; a host without Qt
// cannot catch them, so they are reported here and the export answers false.
template <class Work> bool RunForHost(Work work) {
    if (HostWithoutQt() || !QCoreApplication::instance()) {
        try {
            MakeApplication();
            StartLibrary();
            return work();
        } catch (const std::exception& e) {
            HandleException(e);
            return false;
        }
    }
    MakeApplication();
    StartLibrary();
    return work();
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
    return RunForHost([&] {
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
    return RunForHost([&] {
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
    return RunForHost([&] {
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
