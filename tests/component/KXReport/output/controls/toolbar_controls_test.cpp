/*
 * Checks the toolbar parts of a designer window: docking and floating toolbars, items added to
 * toolbars and menus, and a flat combo box. The docking tests build a window with one dock and
 * three toolbars, and one of them carries the placement through the settings into a second window.
 * The menu and combo box tests compare rendered pictures, because a missing check box or a changed
 * colour shows only in what is drawn.
 */
#include "output/controls/toolbar_controls.h"

#include "platform/rtl/settings.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

const char* const Names[] = {"Standard", "Text", "Border"};

// A designer-like window: a top dock holding three toolbars with a button each.
struct Window {
    QMainWindow form;
    TKXDock* top = new TKXDock(&form, Qt::TopToolBarArea, "Dock971");
    // In the order of Names, so index 0 is Standard, 1 is Text and 2 is Border. The form is their
    // parent; these are plain pointers.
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
    // Only for a docked toolbar: a floating one has no current dock, and this line would
    // dereference null.
    ini.WriteString(section, "DockName", toolbar.CurrentDock()->objectName().toStdString());
    ini.WriteInteger(section, "XPosition", toolbar.DockPos());
    ini.WriteInteger(section, "YPosition", toolbar.DockRow());
}

void Restore(TRegIniFile& ini, Window& window, TToolbar97& toolbar) {
    const AnsiString section = "ToolBar\\" + toolbar.objectName().toStdString();
    TKXDock* dock =
        TKXDock::FindDock(&window.form, QString::fromStdString(ini.ReadString(section, "DockName", "")));
    // A fatal check leaves only this helper, not the test that called it; the check also keeps the
    // next line from using a null dock.
    ASSERT_NE(dock, nullptr);
    dock->DockToolbar(&toolbar, ini.ReadInteger(section, "XPosition", 0),
                      ini.ReadInteger(section, "YPosition", 0));
}

TEST(Docks, ToolbarPlacementSurvivesTheSettings) {
    QTemporaryDir folder;
    // Sends the settings to a temporary folder, so the test neither reads nor changes those of the
    // user. The end of the test sets the folder back, because this one is deleted with the test.
    SetSettingsFolder(folder.path());
    {
        // This window is gone before the second one is built, so the placement can come back only
        // through the settings.
        Window window;
        window.top->DockToolbar(window.toolbars[2], 0, 0);   // Border first in row 0
        window.top->DockToolbar(window.toolbars[0], 0, 1);   // Standard alone in row 1
        window.top->DockToolbar(window.toolbars[1], 300, 0); // Text after Border
        window.form.show();
        EXPECT_EQ(window.toolbars[0]->DockRow(), 1);
        EXPECT_EQ(window.toolbars[2]->DockRow(), 0);
        EXPECT_LT(window.toolbars[2]->DockPos(), window.toolbars[1]->DockPos());
        TRegIniFile ini("Software\\YXO SoftWare\\Kalvex Itronia\\KXReport");
        for (TToolbar97* toolbar : window.toolbars)
            Save(ini, *toolbar);
    }
    Window restored;
    TRegIniFile ini("Software\\YXO SoftWare\\Kalvex Itronia\\KXReport");
    // Restoring follows the order of Names, not the order of docking: Standard returns to row 1
    // while row 0 is still empty, and Text returns before Border, which belongs to its left. The
    // saved rows and positions must hold whatever the order.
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
    // The same toolbar object docks again after floating, without being built anew.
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
    // One action for the separator and one for the edit, whose second AddTo changed nothing.
    EXPECT_EQ(toolbar.actions().size(), 2);
}

TEST(MenuItems, NewItemsCarryTheirSettings) {
    int clicks = 0;
    std::unique_ptr<TKXMenuItem> item(KXNewMenuItem(
        "Open", QKeySequence("Ctrl+O"), true, false, [&](QObject*) { ++clicks; }, 7, "ignored", 3));
    EXPECT_EQ(item->text(), "Open");
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(item->Tag, 3);
    // The text "ignored" passed above does not end up as the object name.
    EXPECT_TRUE(item->objectName().isEmpty());
    item->setEnabled(true);
    item->trigger();
    EXPECT_EQ(clicks, 1);
    std::unique_ptr<TKXSeparatorMenuItem> separator(KXNewSeparatorItem());
    EXPECT_TRUE(separator->isSeparator());
    TKXSubMenuItem parent(nullptr);
    item->AddToItem(&parent);
    EXPECT_EQ(parent.menu()->actions().size(), 1);
}

TEST(MenuItems, ItemBuiltUncheckedCanBeCheckedLaterAndShowsNoBoxUntilThen) {
    // An ordinary action with the same caption gives the reference picture of a menu entry without
    // a check box.
    QAction plain("Wrap");
    std::unique_ptr<TKXMenuItem> item(KXNewMenuItem("Wrap", {}, false, true, {}, 0, "", 0));
    QMenu menu;
    const auto look = [&](QAction* action) {
        // QMenu::clear() deletes only actions that the menu owns. These belong to the test, so
        // they can be shown again and again in the one menu.
        menu.clear();
        menu.addAction(action);
        menu.show();
        return menu.grab().toImage();
    };
    const QImage plainLook = look(&plain);
    EXPECT_EQ(look(item.get()), plainLook);
    item->SetChecked(true);
    EXPECT_TRUE(item->Checked());
    EXPECT_NE(look(item.get()), plainLook);
    item->SetChecked(false);
    EXPECT_FALSE(item->Checked());
    // Unchecking has to take the box away again, not merely empty it; an empty box would still
    // differ from the plain picture.
    EXPECT_EQ(look(item.get()), plainLook);
}

// A toolbar-like strip of its own colour holding an edit and a flat combo box.
struct ComboStrip {
    QWidget form;
    QLineEdit* edit = new QLineEdit(&form);
    TKXComboBox97* combo = new TKXComboBox97(&form);
    const QColor stripColor{0xC0, 0xE0, 0xA0};
    ComboStrip() {
        QPalette strip = form.palette();
        strip.setColor(QPalette::Window, stripColor);
        form.setPalette(strip);
        form.setAutoFillBackground(true);
        form.resize(220, 40);
        edit->setGeometry(2, 8, 60, 24);
        combo->setGeometry(70, 8, 100, 24);
        combo->setEditable(true);
        form.show();
        QApplication::setActiveWindow(&form);
        // The focus starts on the line edit, so the combo box is first seen idle. The edit was
        // created first, so one Tab leads from it to the combo box.
        edit->setFocus();
    }
    QImage Look() const { return combo->grab().toImage(); }
    // Samples the field itself, left of the drop-down arrow. The combo box has no items, so no
    // text covers the point.
    QColor Inside() const { return Look().pixelColor(20, combo->height() / 2); }
};

TEST(FlatComboBox, LightsUpWhileItHasTheFocus) {
    ComboStrip strip;
    const QImage idle = strip.Look();
    EXPECT_FALSE(strip.combo->IsHot());
    QTest::keyClick(strip.edit, Qt::Key_Tab);
    ASSERT_TRUE(strip.combo->hasFocus());
    EXPECT_TRUE(strip.combo->IsHot());
    EXPECT_NE(strip.Look(), idle);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_FALSE(strip.combo->IsHot());
    // The whole picture must match the first one, so no trace of the highlight may remain.
    EXPECT_EQ(strip.Look(), idle);
}

TEST(FlatComboBox, DisabledTakesTheParentsColourAndEnabledGivesItBack) {
    ComboStrip strip;
    const QColor enabled = strip.Inside();
    // If the field already had the strip's colour, the checks below could not tell enabled from
    // disabled.
    ASSERT_NE(enabled, strip.stripColor);
    strip.combo->setEnabled(false);
    EXPECT_EQ(strip.Inside(), strip.stripColor);
    strip.combo->setEnabled(true);
    EXPECT_EQ(strip.Inside(), enabled);

    // A colour of its own comes back too.
    QPalette own = strip.combo->palette();
    own.setColor(QPalette::Base, Qt::yellow);
    // The palette changes after one round of disabling and enabling, so the colour to give back
    // has to be the one in use at the latest disabling. One remembered from the first round would
    // fail the last check.
    strip.combo->setPalette(own);
    strip.combo->setEnabled(false);
    EXPECT_EQ(strip.Inside(), strip.stripColor);
    strip.combo->setEnabled(true);
    EXPECT_EQ(strip.Inside(), QColor(Qt::yellow));
}

} // namespace
