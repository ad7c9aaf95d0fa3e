// The print-format dialog owns the add-in placeholders under their fixed names.
#include "frontend/addin_components.h"
#include "frontend/print_dialog.h"

#include "core/engine/startup.h"

#include <gtest/gtest.h>

// Looks up eight component names in one dialog built without an owner, and checks that each
// component found has exactly the listed class.
TEST(AddInComponents, ThePrintDialogHoldsThePlaceholders) {
    KXClassStartup();
    TFrmKXPrintdlg dialog(nullptr);
    struct Case {
        const char* Name;
        // Held by reference because the check compares addresses; a copy would never match.
        const TClassInfo& Class;
    };
    const Case cases[] = {
        {"KXRichObject1", TKXRichObject::StaticClassInfo()},
        {"KXRichObject2", TKXRichObject::StaticClassInfo()},
        {"KXAsBarCodeObject1", TKXAsBarCodeObject::StaticClassInfo()},
        {"KXOLEObject1", TKXOLEObject::StaticClassInfo()},
        {"KXDBChartObject1", TKXDBChartObject::StaticClassInfo()},
        {"KXDADOComponents1", TKXDADOComponents::StaticClassInfo()},
        {"KXDMidasComponents1", TKXDMidasComponents::StaticClassInfo()},
        {"KXPrintChart1", TKXPrintChart::StaticClassInfo()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TComponent* component = dialog.FindComponent(c.Name);
        // Stops the whole test at the first missing name, since the next line dereferences the
        // pointer.
        ASSERT_NE(component, nullptr);
        // Identity of the class-info object, so a descendant with its own class info fails too.
        EXPECT_EQ(&component->ClassInfo(), &c.Class);
    }
}
