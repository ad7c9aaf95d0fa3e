/*
 * Publishes engine-wide values as properties of one component and keeps a tiny widget behind
 * another. The globals start out null or at defaults, and the property getters and setters go
 * straight to them, except for the text styles, which the application object owns itself. The
 * dialog form enters the global form list when it is built and leaves it before its parts are torn
 * down.
 */
#include "core/base/application.h"

#include "core/base/styles.h"
#include "core/base/variables.h"

#include "platform/rtl/typinfo.h"

#include <QWidget>

QObject* KXScreen = nullptr;
AnsiString KXExtendFormPath;
bool KXLocalizedPropertyNames = false;
bool KXShowDropDownField = true;
TKXUnitType KXDesignerUnits = kxutScreenPixels;
TKXApplication* KXApplicationInstance = nullptr;
TKXVariables* KXGlobalVariables = nullptr;
TKXDialogForm* KXDialogForm = nullptr;

namespace {

const TPropTable& applicationProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXApplication>()
            .Property("KXExtendFormPath", TypeInfo::String(), &TKXApplication::KXExtendFormPath,
                      &TKXApplication::SetKXExtendFormPath)
            .Property("KXLocalizedPropertyNames", TypeInfo::Boolean(),
                      &TKXApplication::KXLocalizedPropertyNames, &TKXApplication::SetKXLocalizedPropertyNames)
            .Object("KXVariables", &TKXApplication::KXVariables, &TKXApplication::SetKXVariables)
            .Object("TextStyles", &TKXApplication::TextStyles, &TKXApplication::SetTextStyles)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXApplication, TComponent, applicationProperties)
KX_DEFINE_CLASS(TKXDialogForm, TComponent)

TKXApplication::TKXApplication() : TComponent(nullptr), FTextStyles(std::make_unique<TKXTextStyles>()) {}

// Defined here, where TKXTextStyles is complete, because the unique_ptr must be able to delete it.
TKXApplication::~TKXApplication() = default;

void TKXApplication::SetTextStyles(TKXTextStyles* value) {
    if (value && value != FTextStyles.get()) FTextStyles->Assign(value);
}

AnsiString TKXApplication::KXExtendFormPath() const {
    // The :: is needed: inside the class the plain name means this method, not the global.
    return ::KXExtendFormPath;
}
void TKXApplication::SetKXExtendFormPath(const AnsiString& value) {
    ::KXExtendFormPath = value;
}
bool TKXApplication::KXLocalizedPropertyNames() const {
    return ::KXLocalizedPropertyNames;
}
void TKXApplication::SetKXLocalizedPropertyNames(bool value) {
    ::KXLocalizedPropertyNames = value;
}
TKXVariables* TKXApplication::KXVariables() const {
    return KXGlobalVariables;
}

void TKXApplication::SetKXVariables(TKXVariables* value) {
    // Copies into the existing list, so pointers to it stay valid; null, the list itself or a
    // missing global list changes nothing.
    if (KXGlobalVariables && value && value != KXGlobalVariables) KXGlobalVariables->Assign(*value);
}

TKXDialogForm::TKXDialogForm() : TComponent(nullptr), FWidget(std::make_unique<QWidget>()) {
    SetName("KXDialogForm");
    FWidget->setObjectName("KXDialogForm");
    FWidget->setGeometry(-1000, -1000, 1, 1);
    AddGlobalForm(this);
}

// Members die after this body but before the TComponent base, so leaving the owned components to
// the base destructor would be too late.
TKXDialogForm::~TKXDialogForm() {
    RemoveGlobalForm(this);
    DestroyComponents(); // owned platform components go while the widget still exists
}
