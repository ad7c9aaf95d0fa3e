// The grid designer's settings: the window's switches, the inspector's and the insert-fields
// window's splits, the recent files, and the placements of the tool windows, the window and
// its toolbars, read when the window shows and written when it goes.
#include "designer/grid/grid_designer_settings.h"

#include "core/base/application.h"
#include "core/base/ui_helpers.h"
#include "designer/controls/tool_window.h"
#include "designer/grid/grid_designer.h"
#include "designer/insp/insp_form.h"
#include "designer/workarea/insert_fields.h"
#include "platform/rtl/settings.h"

namespace {

const AnsiString FormSection = "Form\\KXGridReportDesignerForm";
const AnsiString RecentSection = "Last Open Files";

// Opens the store afresh on each call, so LoadSettings, LoadRecentFiles and SaveSettings each work
// through their own object on the same key.
TRegIniFile Settings() {
    return TRegIniFile(KXRegistryRoot() + KXGridReportSettingsKey);
}

// Reading and writing both build the section name here from PlacementName; a window whose
// PlacementName changes no longer finds its stored splits and gets the defaults.
AnsiString SectionOf(const TKXResizeableToolWindow& window) {
    return "Form\\" + window.PlacementName();
}

} // namespace

bool KXBandDesignerShowsBandTitles() {
    // Reads below "\KXReport", the band designer's key, not below the key Settings() opens.
    TRegIniFile band(KXRegistryRoot() + "\\KXReport");
    return band.ReadBool("Form\\KXDesignerForm", "BandTitles", true);
}

void TKXGridReportDesignerForm::LoadRecentFiles() {
    TRegIniFile ini = Settings();
    AutoOpenLastFile = ini.ReadBool(FormSection, "AutoOpenLastFile", false);
    if (!EditPreparedMode) {
        RecentFiles.clear();
        for (int i = 1; i <= 9; ++i) {
            const AnsiString name = ini.ReadString(RecentSection, "File" + std::to_string(i), "");
            // The first missing or empty name ends the list, so the numbering must have no gaps:
            // with File1, File2 and File4 stored, only two names are read.
            if (name.empty()) break;
            RecentFiles.push_back(name);
        }
    }
    UpdateRecentFiles({});
}

void TKXGridReportDesignerForm::LoadSettings() {
    // Marks that the stored values have been taken over. SaveSettings writes nothing without this
    // mark, so a window that never read its settings cannot replace them with its initial values.
    FSettingsRead = true;
    const std::vector<TToolbar97*> toolbars = {ToolbarBorder, ToolbarStandard, ToolbarEdit, ToolbarGrid,
                                               ToolbarCellEdit};
    setUpdatesEnabled(false);
    TRegIniFile ini = Settings();
    // The value in force is the fallback, so an entry that was never stored changes nothing.
    KXLocalizedPropertyNames = ini.ReadBool(FormSection, "LocalPropNames", KXLocalizedPropertyNames);
    UseTableName = ini.ReadBool(FormSection, "UseTableName", true);
    // Clamped before the cast, so a stored number outside the range still gives a unit from 0 to
    // 3: 7 becomes 3 and -1 becomes 0.
    KXGridDesignerUnits = TKXUnitType(std::clamp(ini.ReadInteger(FormSection, "Units", 0), 0, 3));
    KXShowDropDownField = ini.ReadBool(FormSection, "ShowDropDownField", true);
    if (Inspector) {
        KXRestoreToolWindowPlacement(KXGridReportSettingsKey, *Inspector);
        Inspector->SetSplitPos(ini.ReadInteger(SectionOf(*Inspector), "SplitPos", 75));
        // "SplitPos1" holds the grid's height; with nothing stored the inspector is given back the
        // height it has now.
        Inspector->SetGridHeight(
            ini.ReadInteger(SectionOf(*Inspector), "SplitPos1", Inspector->GetGridHeight()));
    }
    if (InsFieldsForm) {
        KXRestoreToolWindowPlacement(KXGridReportSettingsKey, *InsFieldsForm);
        InsFieldsForm->SetSplitPos(ini.ReadInteger(SectionOf(*InsFieldsForm), "SplitPos", 75));
    }
    KXRestoreFormPosition(KXGridReportSettingsKey, *this);
    KXRestoreToolbarsPlacement(KXGridReportSettingsKey, toolbars);
    setUpdatesEnabled(true);
    LoadRecentFiles();
}

// Once, while the window and its tool windows are still shown: when it closes, or when it goes
// without closing.
void TKXGridReportDesignerForm::SaveSettings() {
    // Reads and clears the mark in one step, so a second call from the other closing path returns
    // here, until LoadSettings sets the mark again.
    if (!std::exchange(FSettingsRead, false)) return;
    TRegIniFile ini = Settings();
    ini.WriteBool(FormSection, "AutoOpenLastFile", AutoOpenLastFile);
    ini.WriteBool(FormSection, "UseTableName", UseTableName);
    ini.WriteInteger(FormSection, "Units", int(KXGridDesignerUnits));
    ini.WriteBool(FormSection, "LocalPropNames", KXLocalizedPropertyNames);
    ini.WriteBool(FormSection, "ShowDropDownField", KXShowDropDownField);
    if (Inspector) {
        ini.WriteInteger(SectionOf(*Inspector), "SplitPos", Inspector->GetSplitPos());
        ini.WriteInteger(SectionOf(*Inspector), "SplitPos1", Inspector->GetGridHeight());
    }
    if (InsFieldsForm) ini.WriteInteger(SectionOf(*InsFieldsForm), "SplitPos", InsFieldsForm->GetSplitPos());
    // Erased first because a shorter list would leave old entries behind: going from five files to
    // three, File4 and File5 would stay and be read back next time.
    ini.EraseSection(RecentSection);
    // Numbered from 1 without gaps, as LoadRecentFiles expects; it reads no further than File9.
    for (size_t i = 0; i < RecentFiles.size(); ++i)
        ini.WriteString(RecentSection, "File" + std::to_string(i + 1), RecentFiles[i]);
    if (Inspector) KXSaveToolWindowPlacement(KXGridReportSettingsKey, *Inspector);
    if (InsFieldsForm) KXSaveToolWindowPlacement(KXGridReportSettingsKey, *InsFieldsForm);
    KXSaveFormPosition(KXGridReportSettingsKey, *this);
    KXSaveToolbarsPlacement(KXGridReportSettingsKey,
                            {ToolbarBorder, ToolbarStandard, ToolbarEdit, ToolbarGrid, ToolbarCellEdit});
}
