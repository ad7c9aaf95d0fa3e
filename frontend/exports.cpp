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

#include "platform/forms/login_dialog.h"
#include "platform/hostlib/host_services.h"

#include <QApplication>

namespace {

// Started once per load, unless the host started the engine itself: the registries, the hidden
// form and the global values need the application object, so the start waits for it. The stop
// at unloading undoes only the library's own start.
bool& Started() {
    static bool started = false;
    return started;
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

__attribute__((constructor)) void LoadLibrary() {
    StartLibrary();
}

__attribute__((destructor)) void UnloadLibrary() {
    // At the process's exit the application object may be gone, and its widgets with it.
    if (!Started() || !QApplication::instance()) return;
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
    StartLibrary();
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
    std::unique_ptr<TFrmKXPrintdlg> dialog =
        OpenDialog(hostScreen, groupCode, master, detail1, detail2, detail3, printInfo);
    dialog->ShowForGroup();
    return dialog->Printed;
}

__attribute__((visibility("default"))) bool AutoPrintByName(QObject* hostScreen, const char* groupCode,
                                                            const char* reportName, TDataSet* master,
                                                            TDataSet* detail1, TDataSet* detail2,
                                                            TDataSet* detail3, TDataSet* printInfo,
                                                            bool previewOnly) {
    const AnsiString name = TextOf(reportName);
    std::unique_ptr<TFrmKXPrintdlg> dialog =
        OpenDialog(hostScreen, groupCode, master, detail1, detail2, detail3, printInfo);
    if (!previewOnly && curruser && curruser->PrintWithoutDialog) dialog->SetShowPrintDialog(false);
    dialog->PrintByName(name, previewOnly);
    return dialog->Printed;
}

__attribute__((visibility("default"))) bool PrintForGrid(QObject* hostScreen, const char* groupCode,
                                                         const char* condition, TDBGrid* grid,
                                                         TDataSet* printInfo, bool directGridPrint) {
    StartLibrary();
    const AnsiString conditionText = TextOf(condition);
    auto dialog = std::make_unique<TFrmKXPrintdlgForGrid>(GHostMainForm);
    dialog->GroupCode = TextOf(groupCode);
    dialog->SetGrid(grid, conditionText, curruser ? curruser->Name : AnsiString());
    KXScreen = hostScreen;
    dialog->BindDataSets(printInfo);
    dialog->Run(directGridPrint);
    return dialog->Printed;
}

} // extern "C"
