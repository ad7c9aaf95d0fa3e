#pragma once
// Driving the grid designer window as a person does, for the tests that reach it through the
// host's grid print-format dialog: clicks on cells, typing, keys, menus, the answers its
// message boxes and file dialogs take, and the layout's bytes.
#include "core/report/report.h"
#include "designer/grid/grid_designer.h"
#include "grid/grid.h"
#include "output/controls/toolbar_controls.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace kxtest {

inline void ClickCell(TKXGridEx& grid, int col, int row) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.GetCellRect(col, row).center());
}

// Types a cell's new text into the cell-edit box after a click on the cell.
inline void TypeIntoCell(TKXGridReportDesignerForm& form, int col, int row, const char* text) {
    TKXGridEx& grid = *form.Grid();
    ClickCell(grid, col, row);
    form.CellTextEdit->selectAll();
    QTest::keyClicks(form.CellTextEdit, QString::fromUtf8(text));
    QTest::keyClick(form.CellTextEdit, Qt::Key_Return);
    QApplication::processEvents();
}

// A key on the window's focused control, the window made active first.
inline void Key(TKXGridReportDesignerForm& form, int key, Qt::KeyboardModifiers mods = {}) {
    QApplication::setActiveWindow(&form);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
    QTest::keyClick(target, Qt::Key(key), mods);
    QApplication::processEvents();
}

// Chooses an item of the main menu as a person does: a click on the menu's title in the menu
// bar, then on the item in the menu that drops down.
inline void ChooseMenu(TKXGridReportDesignerForm& form, const char* menuName, const char* item) {
    auto* menu = form.findChild<QMenu*>(menuName);
    ASSERT_NE(menu, nullptr) << menuName;
    QTest::mouseClick(form.MenuBar, Qt::LeftButton, {}, form.MenuBar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000)) << menuName;
    QAction* action = form.Action(item);
    ASSERT_NE(action, nullptr) << item;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QApplication::processEvents();
}

// The message box's answer, keeping its text.
inline TModalAnswer Answer(TModalResult result, std::string* text = nullptr) {
    return [=](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog); box && text) *text = box->text().toStdString();
        return result;
    };
}

// The file dialog's answer: the file `path` chosen.
inline TModalAnswer ChooseFileName(const QString& path) {
    return AcceptWith([path](QDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(path);
    });
}

// The report's layout as it would be stored.
inline std::string LayoutBytes(TKXReport& report) {
    TMemoryStream stream;
    report.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

} // namespace kxtest
