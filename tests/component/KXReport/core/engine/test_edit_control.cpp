#include "test_edit_control.h"

#include "core/base/registries.h"
#include "platform/rtl/codepage.h"

KX_DEFINE_CLASS(TTestEditControl, TKXDialogControl, nullptr, &CreateInstance<TTestEditControl>)

TTestEditControl::TTestEditControl() {
    SetControl(new QLineEdit);
}

bool TTestEditControl::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                                    Variant& value) {
    if (name != "TEXT") return TKXDialogControl::GetPropValue(object, name, args, value);
    value = Variant(Edit() ? cp936::FromUnicode(Edit()->text()) : AnsiString());
    return true;
}

void RegisterTestEditControl() {
    static bool registered = false;
    if (!registered) KXRegisterDialogControl(TTestEditControl::StaticClassInfo(), "", "Test edit");
    registered = true;
}
