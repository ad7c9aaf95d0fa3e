// The dialog-page controls on the palette and in the script interpreter.
#include "addins/dialogctls/dialog_controls.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "platform/script/adapter.h"
#include "platform/rtl/rtl_texts.h"

namespace {

using script::Adapter;
using script::ScriptArgs;

// Gives the object a script call was made on as a T. The cast yields null both for a missing
// object and for one of another class, so either ends in EInvalidCast before a handler touches it.
template <class T> T& Self(const ScriptArgs& args) {
    auto* object = dynamic_cast<T*>(args.Object());
    if (!object) throw EInvalidCast(KXRtlText(rtltext::InvalidCast));
    return *object;
}

void RegisterPalette() {
    const std::pair<const TClassInfo*, const char*> controls[] = {
        {&TKXLabelControl::StaticClassInfo(), "KX_LABELCONTROL"},
        {&TKXEditControl::StaticClassInfo(), "KX_EDITCONTROL"},
        {&TKXMemoControl::StaticClassInfo(), "KX_MEMOCONTROL"},
        {&TKXButtonControl::StaticClassInfo(), "KX_BUTTONCONTROL"},
        {&TKXCheckBoxControl::StaticClassInfo(), "KX_CHECKBOXCONTROL"},
        {&TKXRadioButtonControl::StaticClassInfo(), "KX_RADIOBUTTONCONTROL"},
        {&TKXListBoxControl::StaticClassInfo(), "KX_LISTBOXCONTROL"},
        {&TKXComboBoxControl::StaticClassInfo(), "KX_COMBOBOXCONTROL"},
    };
    // The row order of the table counts: the display texts are taken by running number, so the
    // label gets 47450 and the combo box, the eighth row, 47457. A row put in the middle shifts
    // the texts of the rows after it.
    int text = 47450;
    for (const auto& [control, bitmap] : controls)
        KXRegisterDialogControl(*control, bitmap, KXLoadText(text++));
    KXRegisterDialogControl(TKXPanelControl::StaticClassInfo(), "KX_PanelControl", "Panel");
    KXRegisterDialogControl(TKXGroupBoxControl::StaticClassInfo(), "KX_GroupBoxControl", "GroupBox");

    // Classes, bitmaps and names are three parallel lists of seven entries. The check-list box is
    // second in each and takes text 47459; the date edit is third and takes 47458.
    KXRegisterAddInObjectGroup(
        "DialogPage Additional", "KX_OtherComponent", kxAddInDialogControl,
        {&TKXMaskEditControl::StaticClassInfo(), &TKXCheckListBoxControl::StaticClassInfo(),
         &TKXDateEditControl::StaticClassInfo(), &TKXImageControl::StaticClassInfo(),
         &TKXBevelControl::StaticClassInfo(), &TKXSpeedButtonControl::StaticClassInfo(),
         &TKXBitBtnControl::StaticClassInfo()},
        {"KX_MASKEDITCONTROL", "KX_CHECKLISTBOXCONTROL", "KX_DATEEDITCONTROL", "KX_IMAGECONTROL",
         "KX_BevelControl", "KX_SpeedButtonControl", "KX_BitbtnControl"},
        {"MaskEdit", KXLoadText(47459), KXLoadText(47458), "Image", "Bevel", "SpeedButton", "BitBtn"});
}

// The indexed Checked of a check-list box, on the live list and on the report object.
void AddChecked(Adapter& adapter, const TClassInfo& aClass, TCheckListBox& (*list)(const ScriptArgs&)) {
    // The lambda holds its own copy of the function pointer, since it is called after this
    // function has returned. Which list is meant is found anew at each call, from the object the
    // script names.
    adapter.AddIGet(aClass, "Checked", 1, [list](Variant& result, ScriptArgs& args) {
        result = list(args).Checked(args.Arg(0).AsInteger());
    });
    adapter.AddISet(aClass, "Checked", 1, [list](const Variant& value, ScriptArgs& args) {
        list(args).SetChecked(args.Arg(0).AsInteger(), value.AsBoolean());
    });
}

// The class library's controls units as far as the dialog pages use them: the live controls'
// classes, their published properties reached through the object model, and focusing.
void RegisterControlsUnits(Adapter& adapter) {
    adapter.AddClass("Controls", TControl::StaticClassInfo());
    // Registered as a getter without arguments although it acts: the result stays untouched, and a
    // control without a widget is passed over silently.
    adapter.AddGet(TControl::StaticClassInfo(), "SetFocus", 0, [](Variant&, ScriptArgs& args) {
        if (QWidget* widget = Self<TControl>(args).Widget()) widget->setFocus();
    });
    for (const TClassInfo* aClass :
         {&TLabel::StaticClassInfo(), &TEdit::StaticClassInfo(), &TMemo::StaticClassInfo(),
          &TButton::StaticClassInfo(), &TCheckBox::StaticClassInfo(), &TRadioButton::StaticClassInfo(),
          &TListBox::StaticClassInfo(), &TComboBox::StaticClassInfo(), &TGroupBox::StaticClassInfo()})
        adapter.AddClass("StdCtrls", *aClass);
}

} // namespace

void KXRegisterDialogControlsScriptAdapter(Adapter& adapter) {
    const TClassInfo& checkList = TCheckListBox::StaticClassInfo();
    adapter.AddClass("CheckLst", checkList);
    adapter.AddClassGet(checkList, "Create", 1, [](Variant& result, ScriptArgs& args) {
        // An argument that is no object, or an object that is no TComponent, gives a null owner
        // instead of an error.
        auto* owner = args.Arg(0).IsObject() ? dynamic_cast<TComponent*>(args.Arg(0).AsObject()) : nullptr;
        auto* created = new TCheckListBox(owner);
        // ~TControl deletes its widget only when the control owns it, and no window has taken this
        // new widget as a child.
        created->OwnWidget();
        result = Variant::FromObject(created);
    });
    AddChecked(adapter, checkList,
               [](const ScriptArgs& args) -> TCheckListBox& { return Self<TCheckListBox>(args); });

    for (const TClassInfo* aClass :
         {&TKXCustomControl::StaticClassInfo(), &TKXLabelControl::StaticClassInfo(),
          &TKXEditControl::StaticClassInfo(), &TKXMemoControl::StaticClassInfo(),
          &TKXButtonControl::StaticClassInfo(), &TKXCheckBoxControl::StaticClassInfo(),
          &TKXRadioButtonControl::StaticClassInfo(), &TKXListBoxControl::StaticClassInfo(),
          &TKXDateEditControl::StaticClassInfo(), &TKXCheckListBoxControl::StaticClassInfo(),
          &TKXPanelControl::StaticClassInfo(), &TKXGroupBoxControl::StaticClassInfo(),
          &TKXImageControl::StaticClassInfo(), &TKXBevelControl::StaticClassInfo(),
          &TKXSpeedButtonControl::StaticClassInfo(), &TKXBitBtnControl::StaticClassInfo()})
        adapter.AddClass("KX_DialogCtls", *aClass);
    // The report object is no list itself; its live list is reached through Ctl(), so the same two
    // accessors serve both classes. Neither lambda captures anything, as AddChecked takes a plain
    // function pointer.
    AddChecked(
        adapter, TKXCheckListBoxControl::StaticClassInfo(),
        [](const ScriptArgs& args) -> TCheckListBox& { return Self<TKXCheckListBoxControl>(args).Ctl(); });
    RegisterClass(checkList);
}

// The script part takes its adapter as a parameter and can fill another one too, while the
// controls units are registered on the global adapter alone.
void KXRegisterDialogControls() {
    RegisterPalette();
    KXRegisterDialogControlsScriptAdapter(script::GlobalAdapter());
    RegisterControlsUnits(script::GlobalAdapter());
}
