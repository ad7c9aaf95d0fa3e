/*
 * Exercises docked toolbars, toolbar items and menu items on real Qt windows. The placement test
 * writes each toolbar's dock, position and row through Save, then rebuilds them in a second window
 * through Restore, so both helpers must agree on section and key names. The remaining tests cover
 * floating, repeated adding and menu item settings.
 */
#include "output/toolbar_controls.h"

#include "platform/rtl/settings.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The tests index Window::toolbars in this order: 0 is Standard, 1 is Text, 2 is Border.
const char* const Names[] = {"Standard", "Text", "Border"};

// A designer-like window: a top dock holding three toolbars with a button each.
struct Window {
    // Declared before top, whose initializer takes this form's address.
    QMainWindow form;
    TKXDock* top = new TKXDock(&form, Qt::TopToolBarArea, "Dock971");
    std::vector<TToolbar97*> toolbars;
    Window() {
        form.resize(600, 300);
        for (const char* name : Names) {
            auto* toolbar = new TToolbar97(&form, name);
            auto* button = new TKXToolbarButton;
            button->setText(name);
            button->AddTo(toolbar);
            toolbars.push_back(toolbar);
        }
    }
};

// What the designers keep for a toolbar: dock name, row and position.
void Save(TRegIniFile& ini, const TToolbar97& toolbar) {
    const AnsiString section = "ToolBar\\" + toolbar.objectName().toStdString();
    // The toolbar must be docked here, since CurrentDock() is null while it floats.
    ini.WriteString(section, "DockName", toolbar.CurrentDock()->objectName().toStdString());
    ini.WriteInteger(section, "XPosition", toolbar.DockPos());
    ini.WriteInteger(section, "YPosition", toolbar.DockRow());
}

void Restore(TRegIniFile& ini, Window& window, TToolbar97& toolbar) {
    const AnsiString section = "ToolBar\\" + toolbar.objectName().toStdString();
    TKXDock* dock =
        TKXDock::FindDock(&window.form, QString::fromStdString(ini.ReadString(section, "DockName", "")));
    // A failed ASSERT leaves only this function, so the calling test goes on with that toolbar not
    // restored.
    ASSERT_NE(dock, nullptr);
    dock->DockToolbar(&toolbar, ini.ReadInteger(section, "XPosition", 0),
                      ini.ReadInteger(section, "YPosition", 0));
}

TEST(Docks, ToolbarPlacementSurvivesTheSettings) {
    QTemporaryDir folder;
    SetSettingsFolder(folder.path());
    {
        // This scope destroys the first window before the second is built, so the placement can
        // only come back through the settings.
        Window window;
        window.top->DockToolbar(window.toolbars[2], 0, 0);   // Border first in row 0
        window.top->DockToolbar(window.toolbars[0], 0, 1);   // Standard alone in row 1
        window.top->DockToolbar(window.toolbars[1], 300, 0); // Text after Border
        window.form.show();
        EXPECT_EQ(window.toolbars[0]->DockRow(), 1);
        EXPECT_EQ(window.toolbars[2]->DockRow(), 0);
        // Only the left-to-right order is compared, so the toolbar need not land exactly on the
        // requested 300.
        EXPECT_LT(window.toolbars[2]->DockPos(), window.toolbars[1]->DockPos());
        TRegIniFile ini("Software\\YXO SoftWare\\Kalvex Itronia\\KXReport");
        for (TToolbar97* toolbar : window.toolbars)
            Save(ini, *toolbar);
    }
    Window restored;
    TRegIniFile ini("Software\\YXO SoftWare\\Kalvex Itronia\\KXReport");
    // Restores Standard, Text, Border, unlike the docking order above: row 1 is requested before
    // row 0, and Text before the Border that precedes it.
    for (TToolbar97* toolbar : restored.toolbars)
        Restore(ini, restored, *toolbar);
    restored.form.show();
    EXPECT_EQ(restored.toolbars[0]->DockRow(), 1);
    EXPECT_EQ(restored.toolbars[1]->DockRow(), 0);
    EXPECT_EQ(restored.toolbars[2]->DockRow(), 0);
    EXPECT_LT(restored.toolbars[2]->DockPos(), restored.toolbars[1]->DockPos());
    EXPECT_EQ(restored.toolbars[1]->CurrentDock(), restored.top);
    SetSettingsFolder({});
}

TEST(Docks, FloatingToolbarHasNoDockAndDocksAgain) {
    Window window;
    window.top->DockToolbar(window.toolbars[0], 0, 0);
    window.form.show();
    window.toolbars[0]->Float(QPoint(50, 60));
    EXPECT_EQ(window.toolbars[0]->CurrentDock(), nullptr);
    window.top->DockToolbar(window.toolbars[0], 0, 0);
    EXPECT_EQ(window.toolbars[0]->CurrentDock(), window.top);
}

TEST(ToolbarItems, AddToAppendsOnlyOnce) {
    QMainWindow form;
    TToolbar97 toolbar(&form, "T");
    TKXToolbarSep sep(&toolbar);
    sep.AddTo(&toolbar);
    auto* edit = new TKXEdit;
    edit->AddTo(&toolbar);
    edit->AddTo(&toolbar);
    // Three AddTo calls leave two actions, one separator and one edit, because the second call for
    // the edit adds nothing.
    EXPECT_EQ(toolbar.actions().size(), 2);
}

TEST(MenuItems, NewItemsCarryTheirSettings) {
    int clicks = 0;
    std::unique_ptr<TKXMenuItem> item(KXNewMenuItem(
        "Open", QKeySequence("Ctrl+O"), true, false, [&](QObject*) { ++clicks; }, 7, "ignored", 3));
    EXPECT_EQ(item->text(), "Open");
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(item->isEnabled());
    // The tag comes from the last argument, 3, and not from the 7.
    EXPECT_EQ(item->Tag, 3);
    EXPECT_TRUE(item->objectName().isEmpty());
    // Triggering a disabled action does nothing, so the item is enabled before the click is
    // counted.
    item->setEnabled(true);
    item->trigger();
    EXPECT_EQ(clicks, 1);
    std::unique_ptr<TKXSeparatorMenuItem> separator(KXNewSeparatorItem());
    EXPECT_TRUE(separator->isSeparator());
    TKXSubMenuItem parent(nullptr);
    item->AddToItem(&parent);
    EXPECT_EQ(parent.menu()->actions().size(), 1);
}

} // namespace
