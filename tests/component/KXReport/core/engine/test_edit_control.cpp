/*
 * Gives report scripts a line edit whose content they can read. The constructor hands a new
 * QLineEdit to the base control, and the property getter answers for its text and leaves other
 * names to the base.
 */
#include "test_edit_control.h"

#include "core/base/registries.h"
#include "platform/rtl/codepage.h"

KX_DEFINE_CLASS(TTestEditControl, TKXDialogControl, nullptr, &CreateInstance<TTestEditControl>)

TTestEditControl::TTestEditControl() {
    SetControl(new QLineEdit);
}

bool TTestEditControl::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                                    Variant& value) {
    // The comparison is exact, so the name has to arrive in capitals.
    if (name != "TEXT") return TKXDialogControl::GetPropValue(object, name, args, value);
    value = Variant(Edit() ? cp936::FromUnicode(Edit()->text()) : AnsiString());
    return true;
}

// Looked up each time: the engine's stop, and tests of the registries, empty the registries.
void RegisterTestEditControl() {
    for (int i = 0; i < KXAddInObjectCount(); ++i)
        if (KXGetAddInObjectInfo(i).ClassRef == &TTestEditControl::StaticClassInfo()) return;
    KXRegisterDialogControl(TTestEditControl::StaticClassInfo(), "", "Test edit");
}
