#pragma once
// The process-wide values the engine, the designers and the front end share: the application
// object with the global variables, the hidden form that parents dialog-page controls, and the
// engine-wide options. They exist from the engine's start to its stop (core/engine/startup.h).
#include "core/base/unit_type.h"

#include "platform/rtl/component.h"

#include <memory>

class QObject;
class QWidget;
class TKXTextStyles;
class TKXVariables;

class TKXApplication : public TComponent {
    KX_CLASS(TKXApplication)
  public:
    TKXApplication();
    ~TKXApplication() override;

    // Published; each reads and writes the process-wide value of the same name.
    AnsiString KXExtendFormPath() const;
    void SetKXExtendFormPath(const AnsiString& value);
    bool KXLocalizedPropertyNames() const;
    void SetKXLocalizedPropertyNames(bool value);
    // The global variable list itself; writing copies the given list into it.
    TKXVariables* KXVariables() const;
    void SetKXVariables(TKXVariables* value);
    // The global text styles, created empty with the application object; writing copies.
    TKXTextStyles* TextStyles() const { return FTextStyles.get(); }
    void SetTextStyles(TKXTextStyles* value);

  private:
    std::unique_ptr<TKXTextStyles> FTextStyles;
};

// The hidden form: parent of dialog-page controls while a report is designed or run, and
// owner of the platform components of data components. Findable by its name "KXDialogForm".
class TKXDialogForm : public TComponent {
    KX_CLASS(TKXDialogForm)
  public:
    TKXDialogForm();
    ~TKXDialogForm() override;
    QWidget* Widget() const { return FWidget.get(); }

  private:
    std::unique_ptr<QWidget> FWidget;
};

// The screen object: the library's own at start-up; the exported functions store the host's.
// Nothing in the engine reads it.
extern QObject* KXScreen;
// The host program's folder with its trailing delimiter; script units are read from there.
extern AnsiString KXExtendFormPath;
extern bool KXLocalizedPropertyNames;
extern bool KXShowDropDownField;
extern TKXUnitType KXDesignerUnits;
// Null outside the engine's life.
extern TKXApplication* KXApplicationInstance;
extern TKXVariables* KXGlobalVariables;
extern TKXDialogForm* KXDialogForm;

