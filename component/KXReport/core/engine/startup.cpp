/*
 * Brings the engine's global state up and takes it down again. KXClassStartup starts the printer
 * unit, then fills the script adapter and creates the shared objects, and registers the report
 * classes last. KXClassShutdown frees the registries first, then the shared objects, and stops the
 * printer unit last. The Started flag makes a repeated start or stop do nothing.
 */
#include "core/engine/startup.h"

#include "core/base/application.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/base/variables.h"
#include "core/engine/script_binding.h"
#include "core/expr/standard_functions.h"
#include "core/expr/text_tables.h"
#include "core/objects/calc_memo_view.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "core/pages/page.h"
#include "core/printer/printer.h"
#include "platform/rtl/file_utils.h"
#include "platform/script/library_units.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

bool Started = false;

// The class unit's own start: script adapters first, so that everything after may rely on
// them; the function library before the text tables, which recreate it with its texts.
void StartClassUnit() {
    script::RegisterLibraryUnits(script::GlobalAdapter());
    KXRegisterScriptBinding(script::GlobalAdapter());
    // Qt knows its screens only once a QGuiApplication exists, so that has to be created before
    // the startup.
    KXScreen = QGuiApplication::primaryScreen();
    KXApplicationInstance = new TKXApplication();
    KXExtendFormPath = ApplicationFolder();
    KXLocalizedPropertyNames = false;
    KXShowDropDownField = true;
    KXDesignerUnits = kxutScreenPixels;
    KXGlobalVariables = new TKXVariables();
    KXRegisterFunctionLibrary(TKXStdFunctionLibrary::StaticClassInfo());
    KXDialogForm = new TKXDialogForm();
    KXLoadTextTables();
}

void StopClassUnit() {
    // The global is null before the delete runs, so code called from the destructor does not find
    // a half-destroyed object.
    delete std::exchange(KXApplicationInstance, nullptr);
    delete std::exchange(KXGlobalVariables, nullptr);
    KXUnregisterFunctionLibrary(TKXStdFunctionLibrary::StaticClassInfo());
    KXFreeBandBitmaps();
    delete std::exchange(KXDialogForm, nullptr);
    KXFreeResourceManager();
    KXFreeTextTables();
    KXExtendFormPath.clear();
    KXScreen = nullptr;
}

void RegisterReportClasses() {
    KXRegisterMemoView();
    KXRegisterCalcMemoView();
    KXRegisterPictureClasses();
    KXRegisterBandClasses();
    KXRegisterPageClasses();
}

} // namespace

void KXClassStartup() {
    if (Started) return;
    // Set before the work, so a nested call returns at once.
    Started = true;
    KXStartPrinterUnit();
    StartClassUnit();
    RegisterReportClasses();
}

void KXClassShutdown() {
    if (!Started) return;
    Started = false;
    KXFreeRegistries();
    StopClassUnit();
    KXStopPrinterUnit();
}

bool KXClassStarted() {
    return Started;
}
