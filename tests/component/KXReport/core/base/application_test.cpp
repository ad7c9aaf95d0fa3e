/*
 * Starts the report's process-wide objects and checks that the globals and the application
 * object's properties show one shared state. The fixture brackets each of its tests with
 * KXClassStartup and KXClassShutdown, and the tests then write through properties looked up by
 * name and read the matching global back. Objects handed in as property values are copied, so the
 * caller keeps its own.
 */
#include "core/base/application.h"

#include "core/base/styles.h"
#include "core/base/variables.h"

#include "platform/rtl/file_utils.h"
#include "platform/rtl/typinfo.h"
#include "core/engine/startup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class ProcessValues : public ::testing::Test {
  protected:
    void SetUp() override { KXClassStartup(); }
    void TearDown() override { KXClassShutdown(); }
};

TEST_F(ProcessValues, StartupCreatesTheValues) {
    ASSERT_NE(KXApplicationInstance, nullptr);
    ASSERT_NE(KXGlobalVariables, nullptr);
    ASSERT_NE(KXDialogForm, nullptr);
    EXPECT_EQ(KXExtendFormPath, ApplicationFolder());
    EXPECT_EQ(KXExtendFormPath.back(), '/');
    EXPECT_FALSE(KXLocalizedPropertyNames);
    EXPECT_TRUE(KXShowDropDownField);
    EXPECT_EQ(KXDesignerUnits, kxutScreenPixels);
    EXPECT_EQ(KXScreen, QGuiApplication::primaryScreen());
    TKXApplication* before = KXApplicationInstance;
    KXClassStartup(); // a second start changes nothing
    EXPECT_EQ(KXApplicationInstance, before);
}

// The form is parked off screen at 1 by 1 pixel and not shown, yet lookup by name finds it
// whatever the letter case. A component created with the form as owner can be found through it.
TEST_F(ProcessValues, HiddenDialogFormIsAGlobalForm) {
    EXPECT_EQ(FindGlobalComponent("KXDialogForm"), KXDialogForm);
    QWidget* widget = KXDialogForm->Widget();
    EXPECT_EQ(widget->geometry(), QRect(-1000, -1000, 1, 1));
    EXPECT_FALSE(widget->isVisible());
    auto* owned = new TComponent(KXDialogForm);
    owned->SetName("_DSQuery");
    EXPECT_EQ(FindGlobalComponent("kxdialogform")->FindComponent("_DSQuery"), owned);
}

TEST_F(ProcessValues, ApplicationPropertiesReachTheProcessValues) {
    TKXApplication& app = *KXApplicationInstance;
    SetPropValue(app, "KXLocalizedPropertyNames", Variant(true));
    EXPECT_TRUE(KXLocalizedPropertyNames);
    SetStrProp(app, "KXExtendFormPath", "/opt/host/");
    EXPECT_EQ(KXExtendFormPath, "/opt/host/");

    EXPECT_EQ(GetObjectProp(app, "KXVariables"), KXGlobalVariables);
    TKXVariables other;
    other.SetValue("Total", Variant(5));
    // The variable list's contents are copied: Total arrives in the global list while that list
    // stays the same object, so a local may be passed.
    SetObjectProp(app, "KXVariables", &other);
    EXPECT_EQ(KXGlobalVariables->GetValue("total").AsInteger(), 5);
    EXPECT_EQ(GetObjectProp(app, "KXVariables"), KXGlobalVariables); // still the global list
}

// Uses its own suite name because GoogleTest does not allow TEST and TEST_F in one suite. Without
// the fixture, the globals can be inspected after the shutdown.
TEST(ProcessValuesLifecycle, ShutdownFreesEverything) {
    KXClassStartup();
    KXClassShutdown();
    EXPECT_EQ(KXApplicationInstance, nullptr);
    EXPECT_EQ(KXGlobalVariables, nullptr);
    EXPECT_EQ(KXDialogForm, nullptr);
    EXPECT_EQ(FindGlobalComponent("KXDialogForm"), nullptr);
    EXPECT_TRUE(KXExtendFormPath.empty());
}

TEST_F(ProcessValues, GlobalTextStylesAreCopiedIn) {
    TKXApplication& app = *KXApplicationInstance;
    ASSERT_NE(app.TextStyles(), nullptr);
    EXPECT_EQ(app.TextStyles()->Count(), 0);
    TKXTextStyles styles;
    styles.Add()->StyleName = "Title";
    SetObjectProp(app, "TextStyles", &styles);
    ASSERT_EQ(app.TextStyles()->Count(), 1);
    EXPECT_EQ(app.TextStyles()->FindStyle("title")->StyleName, "Title");
    // The application holds its own collection, so the local styles may go out of scope.
    EXPECT_NE(GetObjectProp(app, "TextStyles"), &styles);
}

} // namespace
