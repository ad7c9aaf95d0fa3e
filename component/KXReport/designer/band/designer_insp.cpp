// The band designer's object inspector and the dialogs the window opens on the selected
// objects: fonts, display formats, pictures, calculated memos and bands.
#include "core/objects/calc_memo_view.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/band/designer_component.h"
#include "designer/band/designer_window.h"
#include "designer/contract/dialog_design_form.h"
#include "designer/controls/tab_control.h"
#include "designer/dialogs/band_editor.h"
#include "designer/dialogs/calc_memo_editor.h"
#include "designer/dialogs/cross_band_editor.h"
#include "designer/dialogs/display_format_editor.h"
#include "designer/dialogs/group_editor.h"
#include "designer/dialogs/picture_editor.h"
#include "designer/insp/insp_form.h"
#include "designer/workarea/insert_fields.h"
#include "designer/workarea/work_space.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"

#include <QFontDialog>
#include <QStatusBar>

// Searches from the end of the page's list, so the selected object latest in that list wins, not
// the one clicked last. With nothing selected it returns the first object, and null only without a
// page or on an empty one. A result is therefore no proof of a selection; callers that need one
// check SelNum first.
TKXView* TKXDesignerForm::LastSelected() const {
    std::vector<TKXView*>* objects = Page ? &Page->ViewObjects() : nullptr;
    if (!objects || objects->empty()) return nullptr;
    for (auto it = objects->rbegin(); it != objects->rend(); ++it)
        if ((*it)->Selected) return *it;
    return objects->front();
}

// --- the inspector -----------------------------------------------------------------------------

void TKXDesignerForm::CreateInspector() {
    if (!InsFieldsForm) {
        auto* fields = new TKXInsFieldsForm(this);
        addDockWidget(Qt::RightDockWidgetArea, fields);
        fields->hide();
    }
    // A second call ends here, so the inspector is created and its callbacks are connected only
    // once.
    if (InspForm) return;
    InspForm = new TKXInspForm(this);
    InspForm->setObjectName("TKXInspForm");
    addDockWidget(Qt::LeftDockWidgetArea, InspForm);
    InspForm->show();
    TELPropertyInspector* grid = InspForm->Grid();
    // These two callbacks bracket each edit in the grid: the first may refuse it or records the
    // undo step, the second brings the page and the window up to date.
    grid->OnBeforeModify = [this](TObject*, const AnsiString& name) { InspectorBeforeModify(name); };
    grid->OnAfterModify = [this](TELPropertyInspector*, const AnsiString& name, const AnsiString&) {
        InspectorAfterModify(name);
    };
    InspForm->OnSelectObject = [this](TKXInspForm*, const AnsiString& name) { InspectorSelectObject(name); };
    InspForm->OnGetObjects = [this](TKXInspForm*, TStrings& list) {
        if (!Report) return;
        if (Page)
            for (TKXView* view : Page->ViewObjects())
                list.Add(view->Name());
        // Pages go by their own names, as the inspector's caption shows them ("SubReportPage1").
        for (int i = 0; i < Report->Pages().Count(); ++i)
            list.Add(Report->Pages().Pages(i)->Name());
    };
}

void TKXDesignerForm::InspectorBeforeModify(const AnsiString& propName) {
    // Abort leaves by an exception, so a refused edit records no undo step and does not reach the
    // code below.
    if (GetDesignerRestrictions() & (1 << kxdrDontModifyObj)) Abort();
    TELPropertyInspector* grid = InspForm->Grid();
    auto* first = grid->ObjectCount() > 0 ? dynamic_cast<TKXView*>(grid->Objects(0)) : nullptr;
    // rfind with position 0 tests only the start of the name. Properties that begin with kxrtDont
    // stay editable on a locked object, so that the lock itself can be taken off again.
    if (first && (first->Restrictions & (1 << kxrtDontModify)) && propName.rfind("kxrtDont", 0) != 0) Abort();
    // Forgets the band of an earlier edit; without this, InspectorAfterModify could push objects
    // down from an outdated bottom.
    FGrowingBand = nullptr;
    if (auto* band = dynamic_cast<TKXCustomBandView*>(first);
        band && !band->IsCrossBand() && SameText(propName, "Height") && Page && grid->ObjectCount() == 1) {
        // A band made taller pushes what lies below it down, so the step holds those objects too.
        FGrowingBand = band;
        // The bottom has to be read before the new height is set, as PushDownBelow measures the
        // growth against it.
        FGrowingBandBottom = band->GetspCoord(kxciBottom);
        std::vector<TKXView*> below;
        for (TKXView* view : Page->ViewObjects())
            if (!view->Selected && LiesBelow(*view, FGrowingBandBottom)) {
                // The flag is raised only for the length of BeforeChange, and SelNum is left as it
                // is.
                view->Selected = true;
                below.push_back(view);
            }
        BeforeChange();
        // `below` holds only objects that were not selected before, so clearing their flags gives
        // back exactly the user's selection.
        for (TKXView* view : below)
            view->Selected = false;
        return;
    }
    BeforeChange();
}

// An object that a band growing down from `bottom` pushes along: whatever starts at or below it,
// but the cross bands, which run down the whole page.
bool TKXDesignerForm::LiesBelow(const TKXView& view, int bottom) const {
    auto* band = dynamic_cast<const TKXCustomBandView*>(&view);
    if (band && band->IsCrossBand()) return false;
    // An object that starts exactly at the bottom counts as below: with a bottom of 200, a top of
    // 200 moves and a top of 199 stays.
    return view.GetspCoord(kxciTop) >= bottom;
}

// The bands below a band made taller move down by as much, with their objects, so that no band
// lies over another.
void TKXDesignerForm::PushDownBelow(TKXView& band, int oldBottom) {
    // A band that got shorter, or kept its height, gives zero or less and moves nothing; objects
    // are never pulled up.
    const int grown = band.GetspCoord(kxciBottom) - oldBottom;
    if (grown <= 0 || !Page) return;
    // Each object is tested against the old bottom at the place it still has. If the bottom went
    // from 100 to 130, an object at 120 moves to 150, while one at 90, inside the band, stays.
    for (TKXView* view : Page->ViewObjects())
        if (view != &band && LiesBelow(*view, oldBottom)) view->SetspCoord(kxciTop, view->GetspCoord(kxciTop) + grown);
}

void TKXDesignerForm::InspectorAfterModify(const AnsiString& propName) {
    TELPropertyInspector* grid = InspForm->Grid();
    TObject* first = grid->ObjectCount() > 0 ? grid->Objects(0) : nullptr;
    if (DialogForm()) DialogForm()->Bind();
    auto* view = dynamic_cast<TKXView*>(first);
    if (view && view->BandMark && SameText(propName, "Height")) {
        // Only the band noted by InspectorBeforeModify pushes. This must come before ArrangeBands,
        // because the test compares the objects' old positions with the old bottom. Clearing the
        // pointer afterwards keeps the push to one per edit.
        if (view == FGrowingBand) PushDownBelow(*view, FGrowingBandBottom);
        FGrowingBand = nullptr;
        Page->ArrangeBands();
        Area()->RedrawRegion();
    }
    // The inspector's caption was set from the old name, so a rename has to pass the new one on.
    if (view && SameText(propName, "Name")) InspForm->SetCurrentObject(view->ClassInfo().Name, view->Name());
    SetModified(true);
    Area()->RedrawRegion();
    UpdatePageTabs();
    StatusBar1->update();
    PBox1->update();
    SelectionChanged(false);
    if (InsFieldsForm && InsFieldsForm->isVisible()) InsFieldsForm->RefreshList();
}

// Looks for an object on the current page first and only then for a page of the report, so an
// object wins over a page of the same name. A name that matches neither changes no selection.
void TKXDesignerForm::InspectorSelectObject(const AnsiString& name) {
    TKXView* found = Page ? Page->FindObject(name) : nullptr;
    if (found) {
        UnselectAll();
        found->Selected = true;
        // UnselectAll has cleared the other flags, so the count is set by hand to match the one
        // flag raised above.
        SelNum = 1;
        SelectionChanged(true);
        Area()->RedrawRegion();
    } else if (Report) {
        for (int i = 0; i < Report->Pages().Count(); ++i)
            if (SameText(Report->Pages().Pages(i)->Name(), name)) {
                SetCurPage(i);
                break;
            }
    }
    if (PageTabs->currentIndex() == 0) RefreshInspector();
}

// The inspector shows the selection, or the page when nothing is selected.
void TKXDesignerForm::RefreshInspector() {
    if (!InspForm || InspForm->isHidden() || FInspectorSuppressed || !Page) return;
    TELPropertyInspector* grid = InspForm->Grid();
    TKXView* last = SelNum > 0 ? LastSelected() : nullptr;
    // When the grid already shows this one object, only its values are read again; clearing and
    // refilling is kept for a real change of selection.
    if (SelNum == 1 && grid->ObjectCount() == 1 && grid->Objects(0) == last) {
        grid->UpdateItems();
        return;
    }
    InspForm->BeginUpdate();
    InspForm->Clear();
    // Undoes the read-only state that an earlier multiple selection may have left on the grid.
    grid->SetReadOnly(false);
    if (!last) {
        InspForm->Add(Page);
        InspForm->SetCurrentObject(Page->ClassInfo().Name, Page->Name());
    } else {
        // The last selected object goes in first, because the modify callbacks treat the grid's
        // object 0 as the one being edited.
        std::vector<TObject*> objects{last};
        // Several objects make the grid read-only when the designer forbids changes or when one of
        // the others is locked. The first object's own lock, and the case of a single object, are
        // checked by InspectorBeforeModify at the time of the edit.
        bool readOnly = SelNum >= 2 && (GetDesignerRestrictions() & (1 << kxdrDontModifyObj));
        for (TKXView* view : Page->ViewObjects())
            if (view->Selected && view != last) {
                objects.push_back(view);
                readOnly = readOnly || (view->Restrictions & (1 << kxrtDontModify));
            }
        InspForm->AddObjects(objects);
        grid->SetReadOnly(readOnly);
        InspForm->SetCurrentObject(last->ClassInfo().Name, last->Name());
    }
    InspForm->EndUpdate();
}

// --- dialogs on the selected objects ---------------------------------------------------------

// The dialog lists the installed families and sizes in points, so it may show a stored name
// that only an alias resolves (宋体) or a pixel height under another name or size: only what was
// changed in it is taken.
void TKXDesignerForm::FontDialog() {
    auto* memo = dynamic_cast<TKXCustomMemoView*>(LastSelected());
    if (!memo) return;
    const TFont& font = memo->Font();
    QFont preset(cp936::ToUnicode(font.Name()));
    // Qt accepts only point sizes above zero, hence the lower bound of 1.
    preset.setPointSize(std::max(1, font.Size()));
    preset.setBold(font.Style().Contains(fsBold));
    preset.setItalic(font.Style().Contains(fsItalic));
    preset.setUnderline(font.Style().Contains(fsUnderline));
    preset.setStrikeOut(font.Style().Contains(fsStrikeOut));
    QFontDialog dialog(preset, this);
    // Read before the dialog runs, as the baseline for the comparisons below. Comparing with
    // `preset` instead would mistake a substitution made by the dialog for the user's choice.
    const QFont shown = dialog.currentFont();
    if (ShowModalDialog(dialog) != mrOk) return;
    const QFont chosen = dialog.currentFont();
    // Starts as a copy of the memo's font, so whatever the dialog does not change, or cannot show,
    // is carried over.
    TFont result;
    result.Assign(&font);
    if (chosen.family() != shown.family()) result.SetName(cp936::FromUnicode(chosen.family()));
    if (chosen.pointSize() != shown.pointSize() && chosen.pointSize() > 0) result.SetSize(chosen.pointSize());
    TFontStyles style = font.Style();
    const std::pair<TFontStyle, bool (QFont::*)() const> styles[] = {
        {fsBold, &QFont::bold}, {fsItalic, &QFont::italic}, {fsUnderline, &QFont::underline},
        {fsStrikeOut, &QFont::strikeOut}};
    for (const auto& [bit, get] : styles) {
        // A style the user did not touch keeps the memo's value, even if the dialog showed it
        // differently.
        if ((chosen.*get)() == (shown.*get)()) continue;
        if ((chosen.*get)())
            style.Include(bit);
        else
            style.Exclude(bit);
    }
    result.SetStyle(style);
    BeforeChange();
    // The whole font is assigned, not just the differences: every selected memo ends up with the
    // last selected memo's font plus the changes made.
    for (TKXView* view : Page->ViewObjects())
        if (auto* selected = dynamic_cast<TKXCustomMemoView*>(view); selected && view->Selected)
            selected->Font().Assign(&result);
    AfterChange();
}

// Opens the editor that fits the command on the object LastSelected returns. A command that does
// not suit the object, such as a display format on something other than a memo, does nothing.
void TKXDesignerForm::ObjectDialog(TKXDesignerCommand command) {
    TKXView* view = LastSelected();
    if (!view) return;
    switch (command) {
    case TKXDesignerCommand::FormatDialog:
        if (dynamic_cast<TKXCustomMemoView*>(view)) TKXDisplayFormatForm(this).ShowEditor(view);
        break;
    case TKXDesignerCommand::PictureDialog:
        if (TKXPictureEditorForm(this).ShowEditor(view) == mrOk) {
            BeforeChange();
            AfterChange();
        }
        break;
    case TKXDesignerCommand::CalcMemoDialog:
        TKXCalcMemoEditorForm(this).ShowEditor(view);
        break;
    case TKXDesignerCommand::BandDialog: {
        auto* band = dynamic_cast<TKXCustomBandView*>(view);
        if (!band) break;
        // The band's type picks the editor: data bands, group headers and cross data each have
        // their own, and other types open none.
        if (band->BandType == kxbtMasterData || band->BandType == kxbtDetailData)
            TKXBandEditorForm(this).ShowEditor(view);
        else if (band->BandType == kxbtGroupHeader)
            TKXGroupEditorForm(this).Execute(band);
        else if (band->BandType == kxbtCrossData)
            TKXVBandEditorForm(this).ShowEditor(view);
        break;
    }
    default:
        break;
    }
}
