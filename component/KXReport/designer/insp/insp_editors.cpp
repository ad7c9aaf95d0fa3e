/*
 * Connects the property grid to the dialogs and drop-down lists that suit the report engine's
 * properties. The table at the end ties a property's type, owner class and name to an editor
 * class, whose Edit or GetValues then does the work. Edit methods store or report a change only
 * after the dialog was accepted: through Modified where the dialog was handed the object, through
 * a setter where it gave back a value. The lists of bands and views are filtered from the objects
 * of the designer's page, so they stay empty without a designer. The events editor keeps procedure
 * names in the object's script event bindings instead.
 */
#include "designer/insp/insp_editors.h"

#include "core/base/styles.h"
#include "core/export/report_designer.h"
#include "core/objects/calc_memo_view.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/dialogs/band_editor.h"
#include "designer/dialogs/calc_memo_editor.h"
#include "designer/dialogs/cross_band_editor.h"
#include "designer/dialogs/display_format_editor.h"
#include "designer/dialogs/group_editor.h"
#include "designer/dialogs/highlight_editor.h"
#include "designer/dialogs/picture_editor.h"
#include "designer/editors/expression_builder.h"
#include "designer/editors/memo_editor.h"
#include "designer/insp/prop_grid.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/string_list.h"

#include <functional>

namespace {

// Returns a copy of the designer's list, or an empty one when there is no designer or no list, so
// callers can loop without null checks. The views themselves are not copied and stay owned
// elsewhere.
std::vector<TKXView*> PageObjects() {
    std::vector<TKXView*>* objects = KXCurrentDesigner ? KXCurrentDesigner->PageObjects() : nullptr;
    return objects ? *objects : std::vector<TKXView*>();
}

// Names of the page's objects that pass `keep`, leaving out the edited object.
void AddNames(TStrings& values, const TObject* edited, const std::function<bool(TKXView&)>& keep) {
    // A null `edited` leaves nothing out.
    for (TKXView* view : PageObjects())
        if (view != edited && keep(*view)) values.Add(view->Name());
}

// Builds a filter for AddNames that passes bands of the given types and rejects views that are not
// bands. The types are copied into a vector held by the lambda, because the array behind an
// initializer_list may be gone by the time the filter runs.
std::function<bool(TKXView&)> BandOfTypes(std::initializer_list<TKXBandType> types) {
    std::vector<TKXBandType> wanted(types);
    return [wanted](TKXView& view) {
        auto* band = dynamic_cast<TKXCustomBandView*>(&view);
        return band && std::find(wanted.begin(), wanted.end(), band->BandType) != wanted.end();
    };
}

// Looks at the first selected object only; null when that object is not a view.
TKXView* EditedView(const TELPropEditor& editor) {
    return dynamic_cast<TKXView*>(editor.GetInstance(0));
}

} // namespace

AnsiString KXBracketExpression(const AnsiString& expression) {
    if (expression.empty()) return expression;
    // The search from index 1 tells one term from several: "[A]" has no second '[' and is kept,
    // while "[A]+[B]" also starts and ends with brackets but has one at index 4, so it becomes
    // "[[A]+[B]]". A plain A becomes "[A]".
    const bool oneTerm = expression.size() >= 2 && expression.front() == '[' && expression.back() == ']' &&
                         expression.find('[', 1) == AnsiString::npos;
    return oneTerm ? expression : "[" + expression + "]";
}

// --- editors that open dialogs ---

void TStringsPropEditor::Edit() {
    auto* lines = dynamic_cast<TStrings*>(GetObjectValue());
    if (!lines) return;
    // Owns the form only when the designer supplies none. It is declared outside the branch so
    // that `form` stays valid until the end of the method; the designer's form is borrowed and
    // must not be deleted here.
    std::unique_ptr<TKXEditorForm> own;
    auto* form =
        KXCurrentDesigner ? dynamic_cast<TKXEditorForm*>(KXCurrentDesigner->MemoEditorForm()) : nullptr;
    if (!form) {
        own = std::make_unique<TKXEditorForm>();
        form = own.get();
    }
    form->SetText(lines->Text());
    if (!form->Execute()) return;
    // The new text goes through a temporary list that dies on return, so SetObjectValue has to
    // take over the contents, not the pointer.
    TStringList edited;
    edited.SetText(form->Text());
    SetObjectValue(&edited);
}

void TDataSetEditor::Edit() {
    auto* band = dynamic_cast<TKXCustomBandView*>(EditedView(*this));
    if (!band) return;
    TKXBandEditorForm form;
    if (form.ShowEditor(band) != mrOk) return;
    // The dialog was given the first band alone. For a single selection a change notice is enough;
    // for several, the name now in the first band is written through the property setter.
    if (PropCount() == 1)
        Modified();
    else
        SetStrValue(band->DataSetName());
}

void TCrossDataBandDataSourceEditor::Edit() {
    TKXVBandEditorForm form;
    if (form.ShowEditor(EditedView(*this)) == mrOk) Modified();
}

void TGroupConditionEditor::Edit() {
    auto* band = dynamic_cast<TKXCustomBandView*>(EditedView(*this));
    if (!band) return;
    TKXGroupEditorForm form;
    if (form.Execute(band)) Modified();
}

// The builder works on a local copy, so cancelling leaves the property as it was. Accepting an
// empty text stores an empty value, because KXBracketExpression adds no brackets to it.
void TExpressionEditor::Edit() {
    AnsiString expression = GetValue();
    if (!KXGetExpression({}, expression, nullptr, 0)) return;
    SetStrValue(KXBracketExpression(expression));
}

void TCalcOptionsEditor::Edit() {
    TKXCalcMemoEditorForm form;
    if (form.ShowEditor(EditedView(*this)) == mrOk) Modified();
}

void THighlightEditor::Edit() {
    TKXHilightForm form;
    if (form.ShowEditor(EditedView(*this)) == mrOk) Modified();
}

void TPictureView_PictureEditor::Edit() {
    TKXPictureEditorForm form;
    if (form.ShowEditor(EditedView(*this)) == mrOk) Modified();
}

void TPageBackPictureEditor::Edit() {
    // The edited object is a page, not a view, so EditedView would give null here.
    auto* page = dynamic_cast<TKXCustomPage*>(GetInstance(0));
    if (!page) return;
    TKXPictureEditorForm form;
    if (form.EditPageBackground(page) == mrOk) Modified();
}

void TDataFieldEditor::Edit() {
    if (!KXCurrentDesigner) return;
    AnsiString field;
    KXCurrentDesigner->InsertDBField(EditedView(*this), field);
    // An empty field counts as no choice, so this editor never blanks the property.
    if (!field.empty()) SetStrValue(field);
}

void TDisplayFormatEditor::Edit() {
    auto* memo = dynamic_cast<TKXCustomMemoView*>(EditedView(*this));
    if (!memo) return;
    TKXDisplayFormatForm form;
    if (form.ShowEditor(memo) == mrOk) Modified();
}

// Edits the property's value without needing the view that holds it, which lets the editor serve a
// Picture property of any class. The result belongs to the form, so SetObjectValue must take its
// contents before the form is destroyed on return.
void TPicturePropEditor::Edit() {
    TKXPictureEditorForm form;
    form.SetPicture(dynamic_cast<TPicture*>(GetObjectValue()));
    if (form.ShowModal() != mrOk) return;
    SetObjectValue(&form.Picture());
}

void TBitmapPropEditor::Edit() {
    TKXPictureEditorForm form;
    form.FileFilter = " (*.bmp)|*.bmp";
    TPicture picture;
    // The form edits a TPicture, so the bitmap is wrapped on the way in and taken out again on the
    // way back. Without a bitmap the form starts with an empty picture.
    if (auto* bitmap = dynamic_cast<TBitmap*>(GetObjectValue())) picture.SetBitmap(bitmap);
    form.SetPicture(&picture);
    if (form.ShowModal() != mrOk) return;
    SetObjectValue(form.Picture().Bitmap());
}

// --- editors that list names ---

void TChildBandEditor::GetValues(TStrings& values) {
    // AddNames leaves out the edited band, so a band is not offered as its own child.
    AddNames(values, GetInstance(0), BandOfTypes({kxbtChild}));
}

// Also serves the master of a detail band, which may therefore be a master band or another detail
// band, but not itself.
void TGroupHeaderBandEditor::GetValues(TStrings& values) {
    AddNames(values, GetInstance(0), BandOfTypes({kxbtMasterData, kxbtDetailData}));
}

void TGroupFooterBandEditor::GetValues(TStrings& values) {
    AddNames(values, GetInstance(0), BandOfTypes({kxbtGroupHeader}));
}

void TShiftWithEditor::GetValues(TStrings& values) {
    TKXView* edited = EditedView(*this);
    if (!edited) return;
    const int top = edited->GetspCoord(1), bottom = edited->GetspCoord(5);
    const std::vector<TKXView*> objects = PageObjects();
    // Finds the first object in page order whose vertical extent encloses the edited one, with
    // coordinate 1 read as the top and 5 as the bottom. The order matters: the edited object
    // encloses itself, so a band is found only if it comes earlier in the list.
    const auto holder = std::find_if(objects.begin(), objects.end(), [&](TKXView* view) {
        return view->GetspCoord(1) <= top && view->GetspCoord(5) >= bottom;
    });
    // Since the edited object passes the test itself, this happens only when it is not in the
    // page's list, for instance without a designer.
    if (holder == objects.end()) return;
    const int low = (*holder)->GetspCoord(1), high = (*holder)->GetspCoord(5);
    // Offers stretched views lying wholly within the holder. With a holder from 100 to 200, a
    // stretched memo from 120 to 140 is listed and one from 150 to 210 is not.
    AddNames(values, edited, [&](TKXView& view) {
        auto* stretchable = dynamic_cast<TKXStretcheableView*>(&view);
        return stretchable && stretchable->GetStretched() && view.GetspCoord(1) >= low &&
               view.GetspCoord(5) <= high;
    });
}

void TMasterMemoViewEditor::GetValues(TStrings& values) {
    // No object is left out here: each memo on the page is offered.
    AddNames(values, nullptr,
             [](TKXView& view) { return dynamic_cast<TKXCustomMemoView*>(&view) != nullptr; });
}

void TReportView_SubReportEditor::GetValues(TStrings& values) {
    AddNames(values, nullptr, [](TKXView& view) {
        auto* subReport = dynamic_cast<TKXSubReportView*>(&view);
        return subReport && subReport->SubReportType == kxstChild;
    });
}

// Lists the text styles of the report that owns the view, in their stored order. A view whose
// report is not a TKXReport gets an empty list.
void TStyleNameEditor::GetValues(TStrings& values) {
    TKXView* edited = EditedView(*this);
    auto* report = edited ? dynamic_cast<TKXReport*>(edited->Report()) : nullptr;
    if (!report) return;
    for (int i = 0; i < report->TextStyles().Count(); ++i)
        values.Add(report->TextStyles().GetItem(i)->StyleName);
}

// --- events ---

namespace {

// Size of the parameter arrays that callers keep on the stack; EventParams ignores parameters
// beyond it.
constexpr int MaxEventParams = 33;

TKXPersistent* ScriptEventsOwner(TObject* instance) {
    return dynamic_cast<TKXPersistent*>(instance);
}

// Translates an event type's parameter list into the records the designer's script calls take.
// Returns how many were filled; entries from that index on hold nothing from the event. Taking the
// array by reference makes the compiler check its size.
int EventParams(const TTypeInfo& type, TKXParamRec (&params)[MaxEventParams]) {
    int count = 0;
    for (const TParamInfo& param : type.ParamList) {
        if (count == MaxEventParams) break;
        TKXParamRec& rec = params[count++];
        rec.IsVar = InSet(param.Flags, pfVar);
        rec.IsConst = InSet(param.Flags, pfConst);
        rec.IsArray = InSet(param.Flags, pfArray);
        rec.Name = param.ParamName;
        rec.TypeName = param.TypeName;
    }
    return count;
}

// Tries the engine's own base class first, then TComponent. An object that is neither has no name,
// and Edit then proposes the event's name alone.
AnsiString InstanceName(TObject* instance) {
    if (auto* persistent = dynamic_cast<TKXPersistent*>(instance)) return persistent->Name();
    if (auto* component = dynamic_cast<TComponent*>(instance)) return component->Name();
    return {};
}

} // namespace

TELPropEditorAttrs TMethodEditor::GetAttributes() {
    return Attr(peaValueList) | Attr(peaMultiSelect) | Attr(peaSortList) | Attr(peaDblClickEdit);
}

// Reads the first selected object only. Empty text means unbound, whether the object cannot hold
// script events, has none, or has no value for this one.
AnsiString TMethodEditor::GetValue() {
    TKXPersistent* owner = ScriptEventsOwner(GetInstance(0));
    if (!owner || !owner->HasScriptEvents()) return {};
    const Variant value = owner->GetScriptEvents().GetValue(GetName());
    return value.IsEmptyOrNull() ? AnsiString() : value.AsString();
}

void TMethodEditor::SetValue(const AnsiString& value) {
    // BeforeWrite has to come before the first binding changes, and Modified after the last.
    BeforeWrite();
    const AnsiString event = GetName();
    for (int i = 0; i < PropCount(); ++i) {
        TKXPersistent* owner = ScriptEventsOwner(GetInstance(i));
        if (!owner) continue;
        TKXVariables& events = owner->GetScriptEvents();
        // Clearing the value deletes the binding instead of storing an empty name; an event that
        // has no binding is left alone.
        if (!value.empty())
            events.SetValue(event, Variant(value));
        else if (const int index = events.IndexOf(event); index >= 0)
            events.Delete(index);
    }
    Modified();
}

// Bindings are not compared: several selected objects count as different even when they share a
// procedure.
bool TMethodEditor::AllEqual() {
    return PropCount() == 1;
}

void TMethodEditor::GetValues(TStrings& values) {
    if (!KXCurrentDesigner) return;
    TKXParamRec params[MaxEventParams];
    const int count = EventParams(GetPropType(), params);
    KXCurrentDesigner->GetScriptProcedures(values, params, count);
}

void TMethodEditor::Edit() {
    if (!KXCurrentDesigner) return;
    const AnsiString old = GetValue();
    // An unbound event gets a name joined from object and event, so Memo1 and OnEnter give
    // Memo1OnEnter. A bound event keeps its procedure's name.
    const AnsiString name = old.empty() ? InstanceName(GetInstance(0)) + GetName() : old;
    TKXParamRec params[MaxEventParams];
    const int count = EventParams(GetPropType(), params);
    KXCurrentDesigner->AddScriptProcedure(name, params, count);
    // The names differ only when the event was unbound, so opening an existing procedure neither
    // rewrites the binding nor calls Modified.
    if (name != old) SetValue(name);
}

// --- registering ---

void KXRegisterEngineEditors(TELPropertyInspector& grid) {
    const TTypeInfo* string = &TypeInfo::String();
    const auto classType = [](const TClassInfo& info) { return &ClassTypeInfo(info); };
    // A null ObjectClass leaves the owner open and an empty PropName leaves the name open, as in
    // the VCL's own editor registration. Picture thus has a row for TKXPictureView and a general
    // one after it. The names are plain text the compiler cannot check, so renaming a property
    // means changing its row too.
    const struct {
        const TTypeInfo* Type;
        const TClassInfo* ObjectClass;
        const char* PropName;
        TELPropEditorClass Editor;
    } rows[] = {
        {classType(TStrings::StaticClassInfo()), nullptr, "Memo", KX_EDITOR_CLASS(TStringsPropEditor)},
        {string, &TKXBand::StaticClassInfo(), "ChildBand", KX_EDITOR_CLASS(TChildBandEditor)},
        {string, &TKXBandHeader::StaticClassInfo(), "DataBandName", KX_EDITOR_CLASS(TGroupHeaderBandEditor)},
        {string, &TKXBandFooter::StaticClassInfo(), "DataBandName", KX_EDITOR_CLASS(TGroupHeaderBandEditor)},
        {string, &TKXBandGroupHeader::StaticClassInfo(), "MasterBandName",
         KX_EDITOR_CLASS(TGroupHeaderBandEditor)},
        {string, &TKXBandGroupFooter::StaticClassInfo(), "GroupHeaderBandName",
         KX_EDITOR_CLASS(TGroupFooterBandEditor)},
        {string, &TKXBandDetailData::StaticClassInfo(), "MasterBandName",
         KX_EDITOR_CLASS(TGroupHeaderBandEditor)},
        {string, &TKXCustomBandView::StaticClassInfo(), "DataSetName", KX_EDITOR_CLASS(TDataSetEditor)},
        {string, &TKXBandCrossData::StaticClassInfo(), "DataSource",
         KX_EDITOR_CLASS(TCrossDataBandDataSourceEditor)},
        {string, &TKXBandGroupHeader::StaticClassInfo(), "GroupCondition",
         KX_EDITOR_CLASS(TGroupConditionEditor)},
        {string, &TKXCalcMemoView::StaticClassInfo(), "ResultExpression", KX_EDITOR_CLASS(TExpressionEditor)},
        {string, &TKXBand::StaticClassInfo(), "PrintCondition", KX_EDITOR_CLASS(TExpressionEditor)},
        {string, &TKXBand::StaticClassInfo(), "NewPageCondition", KX_EDITOR_CLASS(TExpressionEditor)},
        {string, &TKXBand::StaticClassInfo(), "OutlineText", KX_EDITOR_CLASS(TExpressionEditor)},
        {classType(TKXHighlight::StaticClassInfo()), &TKXCustomMemoView::StaticClassInfo(), "Highlight",
         KX_EDITOR_CLASS(THighlightEditor)},
        {string, &TKXHighlight::StaticClassInfo(), "Condition", KX_EDITOR_CLASS(TExpressionEditor)},
        {string, &TKXReportView::StaticClassInfo(), "ShiftWith", KX_EDITOR_CLASS(TShiftWithEditor)},
        {string, &TKXReportView::StaticClassInfo(), "StretchWith", KX_EDITOR_CLASS(TShiftWithEditor)},
        {string, &TKXReportView::StaticClassInfo(), "ShiftRelativeTo", KX_EDITOR_CLASS(TShiftWithEditor)},
        {string, &TKXReportView::StaticClassInfo(), "DataField", KX_EDITOR_CLASS(TDataFieldEditor)},
        {string, &TKXRepeatedOptions::StaticClassInfo(), "MasterMemoView",
         KX_EDITOR_CLASS(TMasterMemoViewEditor)},
        {string, nullptr, "DisplayFormat", KX_EDITOR_CLASS(TDisplayFormatEditor)},
        {string, nullptr, "StyleName", KX_EDITOR_CLASS(TStyleNameEditor)},
        {classType(TKXCalcOptions::StaticClassInfo()), &TKXCalcMemoView::StaticClassInfo(), "CalcOptions",
         KX_EDITOR_CLASS(TCalcOptionsEditor)},
        {string, &TKXCalcOptions::StaticClassInfo(), "Filter", KX_EDITOR_CLASS(TExpressionEditor)},
        {string, &TKXCalcOptions::StaticClassInfo(), "IntalizeValue", KX_EDITOR_CLASS(TExpressionEditor)},
        {string, &TKXCalcOptions::StaticClassInfo(), "AggregateValue", KX_EDITOR_CLASS(TExpressionEditor)},
        {string, &TKXCalcOptions::StaticClassInfo(), "AggrBandName", KX_EDITOR_CLASS(TGroupHeaderBandEditor)},
        {string, &TKXCalcOptions::StaticClassInfo(), "ResetGroupName", KX_EDITOR_CLASS(TExpressionEditor)},
        {string, &TKXReportView::StaticClassInfo(), "SubReport",
         KX_EDITOR_CLASS(TReportView_SubReportEditor)},
        {classType(TPicture::StaticClassInfo()), &TKXPictureView::StaticClassInfo(), "Picture",
         KX_EDITOR_CLASS(TPictureView_PictureEditor)},
        {classType(TPicture::StaticClassInfo()), &TKXReportPage::StaticClassInfo(), "BackPicture",
         KX_EDITOR_CLASS(TPageBackPictureEditor)},
        {classType(TPicture::StaticClassInfo()), nullptr, "Picture", KX_EDITOR_CLASS(TPicturePropEditor)},
        {classType(TBitmap::StaticClassInfo()), nullptr, "", KX_EDITOR_CLASS(TBitmapPropEditor)},
    };
    // The update bracket lets the grid treat the whole table as one change; each BeginUpdate needs
    // its EndUpdate.
    grid.BeginUpdate();
    for (const auto& row : rows)
        grid.RegisterPropEditor(row.Type, row.ObjectClass, row.PropName, row.Editor);
    grid.EndUpdate();
}
