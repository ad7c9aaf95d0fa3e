#pragma once
// A dialog control for tests: a line edit whose text scripts and expressions read as "Text".
// Registered as a dialog control, so that layouts holding one are written and read back.
#include "core/objects/dialog_views.h"

#include <QLineEdit>

class TTestEditControl : public TKXDialogControl {
    KX_CLASS(TTestEditControl)
  public:
    TTestEditControl();
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(Control()); }
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;
};

// Safe to call again.
void RegisterTestEditControl();
