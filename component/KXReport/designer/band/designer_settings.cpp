/*
 * Keeps the band designer's options, window placements and recent files in a registry-backed
 * settings file. Reading takes the options first, then the tool windows if the inspector exists,
 * then the file options. Writing goes through the same section and value names, so a name changed
 * on one side must be changed on the other. While a prepared page is edited, the recent-file list
 * is neither read nor written, and the insert-fields window's placement is not saved.
 */
#include "designer/band/designer_settings.h"

#include "core/base/application.h"
#include "core/base/ui_helpers.h"
#include "designer/band/designer_files.h"
#include "designer/band/designer_window.h"
#include "designer/controls/tool_window.h"
#include "designer/insp/insp_form.h"
#include "designer/workarea/insert_fields.h"
#include "designer/workarea/palette.h"
#include "output/controls/designer_ruler.h"
#include "output/controls/toolbar_controls.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/string_list.h"

#include <QToolButton>

bool KXEditAfterInsert = false;

namespace {

constexpr std::string_view Suffix = "\\KXReport";
const AnsiString RecentSection = "Last Open Files";
constexpr int RecentFileLimit = 9;
constexpr int DefaultSplitPos = 75;
constexpr int DefaultGridSize = 4;
constexpr int SmallestAddinBar = 26;

TRegIniFile OpenSettings() {
    return TRegIniFile(KXRegistryRoot() + AnsiString(Suffix));
}

// Class name Abc, for example, gives the section Form\Abc.
AnsiString FormSection(const AnsiString& className) {
    return "Form\\" + className;
}

AnsiString PaletteValue() {
    return "TKXToolbarComponent_Visible";
}

// The six toolbars whose placement is kept, and the prepared-page toolbar while a prepared page
// is edited.
std::vector<TToolbar97*> Toolbars(const TKXDesignerForm& form, bool withPrepared) {
    // Reading and saving both take the toolbars from this list, so a toolbar added here is covered
    // by both.
    std::vector<TToolbar97*> bars = {form.ToolbarBorder, form.ToolbarStandard,   form.ToolbarEdit,
                                     form.ToolbarAlign,  form.ToolBarAddinTools, form.ToolbarSize};
    if (withPrepared) bars.push_back(form.ToolbarModifyPrepared);
    return bars;
}

void SetUnits(TKXDesignerForm& form, int units) {
    // Clamped before the cast, so a damaged setting cannot produce a value outside the enum's four
    // units: a stored 7 becomes 3.
    KXDesignerUnits = TKXUnitType(std::clamp(units, 0, 3));
    for (TKXDesignerRuler* ruler : {form.HorizontalRuler, form.VerticalRuler})
        ruler->SetUnits(KXDesignerUnits);
}

void ReadOptions(TKXDesignerForm& form, TRegIniFile& settings) {
    const AnsiString section = KXDesignerSettingsSection(form);
    // The current value serves as the default, so a missing entry leaves the switch as it is.
    KXLocalizedPropertyNames = settings.ReadBool(section, "LocalizedPropertyName", KXLocalizedPropertyNames);
    const int gridSize = settings.ReadInteger(section, "GridSize", DefaultGridSize);
    // A stored 0 counts as missing and becomes 4, since zero is no usable grid step.
    form.SetGridSize(gridSize == 0 ? DefaultGridSize : gridSize);
    form.SetGridAlign(settings.ReadBool(section, "GridAlign", true));
    form.SetShowGrid(settings.ReadBool(section, "GridShow", true));
    SetUnits(form, settings.ReadInteger(section, "Units", 0));
    KXEditAfterInsert = settings.ReadBool(section, "EditAfterInsert", false);
    form.Selection = settings.ReadInteger(section, "Selection", 0);
    form.ShowBandTitles = settings.ReadBool(section, "BandTitles", true);
    KXShowDropDownField = settings.ReadBool(section, "ShowDropDownField", true);
    form.UseTableName = settings.ReadBool(section, "UseTableName", true);
}

void ReadToolWindows(TKXDesignerForm& form, TRegIniFile& settings) {
    const AnsiString section = KXDesignerSettingsSection(form);
    // Needs the inspector to exist; KXReadDesignerSettings checks that before calling.
    TKXInspForm& insp = *form.InspForm;
    const AnsiString inspSection = FormSection(insp.PlacementName());
    KXRestoreToolWindowPlacement(Suffix, insp);
    insp.SetSplitPos(settings.ReadInteger(inspSection, "SplitPos", DefaultSplitPos));
    // Despite its name, SplitPos1 holds the grid's height, and WriteOptions stores it the same
    // way. The present height is the default, so a first run keeps it.
    insp.SetGridHeight(settings.ReadInteger(inspSection, "SplitPos1", insp.GetGridHeight()));
    form.WorkSpaceColor = settings.ReadInteger(section, "WorkSpaceColor", 0xFFFFFF);
    form.InspFormColor = settings.ReadInteger(section, "InspFormColor", 0xFFFFFF);
    if (form.ToolbarComponent)
        form.ToolbarComponent->setVisible(settings.ReadBool(section, PaletteValue(), true));
    TKXInsFieldsForm* fields = form.InsFieldsForm;
    if (fields)
        fields->SetSplitPos(
            settings.ReadInteger(FormSection(fields->PlacementName()), "SplitPos", DefaultSplitPos));
    // The prepared-page toolbar is left out here and restored below, only when it is going to be
    // shown.
    KXRestoreToolbarsPlacement(Suffix, Toolbars(form, false));
    // The insert-fields window starts hidden until the settings have held it once.
    if (fields && settings.SectionExists(FormSection(fields->PlacementName()))) {
        KXRestoreToolWindowPlacement(Suffix, *fields);
        // The restored placement may show or hide the window, so the toolbar button is set to
        // match.
        if (QToolButton* button = form.Button("btnInsertFields")) button->setChecked(fields->isVisible());
    }
    if (form.EditPreparedMode) {
        // Has to come after the placement is restored, which could otherwise show the window
        // again.
        if (fields) fields->hide();
        if (form.ShowModifyPreparedToolbar) {
            KXRestoreToolbarsPlacement(Suffix, {form.ToolbarModifyPrepared});
            form.ToolbarModifyPrepared->show();
        }
    }
    TToolbar97* addins = form.ToolBarAddinTools;
    addins->setMinimumSize(SmallestAddinBar, SmallestAddinBar);
    // An add-in bar without actions is hidden, again after the restore that might have made it
    // visible.
    if (addins->actions().isEmpty()) addins->hide();
    KXRestoreFormPosition(Suffix, form);
}

void ReadFileOptions(TKXDesignerForm& form, TRegIniFile& settings) {
    const AnsiString section = KXDesignerSettingsSection(form);
    form.AutoOpenLastFile = settings.ReadBool(section, "AutoOpenLastFile", false);
    form.AutoChangeBandPos = settings.ReadBool(section, "AutoChangeBandPos", false);
    // The option is kept for the settings' sake only: bands are never moved on their own.
    form.AutoChangeBandPos = false;
    // Leaves before the list is cleared, so a window on a prepared page keeps whatever its list
    // holds.
    if (form.EditPreparedMode) return;
    form.RecentFiles->Clear();
    for (int i = 1; i <= RecentFileLimit; ++i) {
        const AnsiString name = settings.ReadString(RecentSection, "File" + std::to_string(i), "");
        // The first missing or empty entry ends the list: with File1 and File3 stored but no
        // File2, only File1 is loaded.
        if (name.empty()) break;
        form.RecentFiles->Add(name);
    }
    KXRebuildRecentMenus(form);
}

void WriteOptions(TKXDesignerForm& form, TRegIniFile& settings) {
    const AnsiString section = KXDesignerSettingsSection(form);
    settings.WriteBool(section, "LocalizedPropertyName", KXLocalizedPropertyNames);
    settings.WriteBool(section, "AutoOpenLastFile", form.AutoOpenLastFile);
    settings.WriteBool(section, "AutoChangeBandPos", false);
    settings.WriteBool(section, "GridShow", form.ShowGrid);
    settings.WriteBool(section, "GridAlign", form.GridAlign);
    settings.WriteInteger(section, "GridSize", form.GridSize);
    settings.WriteInteger(section, "Units", int(KXDesignerUnits));
    settings.WriteBool(section, "EditAfterInsert", KXEditAfterInsert);
    settings.WriteInteger(section, "Selection", form.Selection);
    settings.WriteBool(section, "BandTitles", form.ShowBandTitles);
    settings.WriteBool(section, "ShowDropDownField", KXShowDropDownField);
    const AnsiString inspSection = FormSection(form.InspForm->PlacementName());
    settings.WriteInteger(inspSection, "SplitPos", form.InspForm->GetSplitPos());
    settings.WriteInteger(inspSection, "SplitPos1", form.InspForm->GetGridHeight());
    settings.WriteBool(section, "UseTableName", form.UseTableName);
    settings.WriteInteger(section, "WorkSpaceColor", int(form.WorkSpaceColor));
    settings.WriteInteger(section, "InspFormColor", int(form.InspFormColor));
    // In Qt isVisible is also false while a parent window is not shown, whereas isHidden tells of
    // the palette alone. The user's choice is thus stored correctly even if the designer is
    // already closed.
    if (form.ToolbarComponent)
        settings.WriteBool(section, PaletteValue(), !form.ToolbarComponent->isHidden());
}

void WriteRecentFiles(TKXDesignerForm& form, TRegIniFile& settings) {
    if (form.InsFieldsForm)
        settings.WriteInteger(FormSection(form.InsFieldsForm->PlacementName()), "SplitPos",
                              form.InsFieldsForm->GetSplitPos());
    // Erased first so that a shorter list leaves no old entries behind: going from nine names to
    // four, File5 to File9 would otherwise be read back next time.
    settings.EraseSection(RecentSection);
    for (int i = 0; i < form.RecentFiles->Count(); ++i)
        settings.WriteString(RecentSection, "File" + std::to_string(i + 1), form.RecentFiles->Strings(i));
}

} // namespace

// The section follows the window's object name, so windows with different names keep separate
// options. The name has to be set before reading and be the same when writing.
AnsiString KXDesignerSettingsSection(const TKXDesignerForm& form) {
    return FormSection(cp936::FromUnicode(form.objectName()));
}

void KXReadDesignerSettings(TKXDesignerForm& form) {
    TRegIniFile settings = OpenSettings();
    ReadOptions(form, settings);
    if (form.InspForm) ReadToolWindows(form, settings);
    ReadFileOptions(form, settings);
}

void KXWriteDesignerSettings(TKXDesignerForm& form) {
    // Without an inspector nothing is stored at all, as WriteOptions and the placement call below
    // both dereference it.
    if (!form.InspForm) return;
    TRegIniFile settings = OpenSettings();
    WriteOptions(form, settings);
    if (!form.EditPreparedMode) WriteRecentFiles(form, settings);
    // The prepared-page toolbar is saved only in the mode that uses it, so ordinary sessions do
    // not overwrite its placement.
    KXSaveToolbarsPlacement(Suffix, Toolbars(form, form.EditPreparedMode));
    KXSaveToolWindowPlacement(Suffix, *form.InspForm);
    KXSaveFormPosition(Suffix, form);
    if (!form.EditPreparedMode && form.InsFieldsForm) KXSaveToolWindowPlacement(Suffix, *form.InsFieldsForm);
}
