// A grid report designed from nothing with the mouse and keys: a merged title row, merged
// heading cells, a data row whose fields come from the drop-down field list of its band's
// SQLite data set, and a sum row. Saved to a file and read back, previewed from the designer,
// and its prepared pages compared with their golden dump.
#include "component/KXReport/grid/grid_build_support.h"
#include "core/datasource/dataset.h"
#include "core/export/report_designer.h"
#include "designer/grid/grid_designer.h"
#include "grid_designer_support.h"
#include "output/controls/spin_edit.h"
#include "output/controls/toolbar_controls.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class DesignedGridReportTest : public GridBuildTest {
  protected:
    void SetUp() override {
        GridBuildTest::SetUp();
        ClearModalAnswers();
        KXRegisterGridDesigner();
        MakeStockFile(Dir.filePath("stock.db"), 3);
        Host = std::make_unique<HostStock>(Dir.filePath("stock.db"));
    }
    void TearDown() override {
        Close();
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        KXGridDesignerClass = nullptr;
        GridBuildTest::TearDown();
        Host.reset();
    }
    void Open() { Form = ShowGridDesigner(*Report, QSize(1100, 700)); }
    void Close() { CloseGridDesigner(Form); }
    TKXGridEx& Grid() const { return *Form->Grid(); }
    void Click(int col, int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, mods, Grid().GetCellRect(col, row).center());
    }
    void Select(int col1, int row1, int col2, int row2) {
        Click(col1, row1);
        Click(col2, row2, Qt::ShiftModifier);
    }
    // Typing starts the cell's editor; Down writes the text and moves on.
    void Type(int col, int row, const QString& text) {
        QApplication::setActiveWindow(Form.get());
        Click(col, row);
        QTest::keyClicks(&Grid(), text.left(1));
        const auto focused = [this]() -> QWidget* {
            return QApplication::focusWidget() ? QApplication::focusWidget() : &Grid();
        };
        QTest::keyClicks(focused(), text.mid(1));
        QTest::keyClick(focused(), Qt::Key_Down);
    }
    // Selects the rows' cells and inserts a band of that type from the band button's menu.
    void Band(int type, int firstRow, int lastRow) {
        Select(1, firstRow, Grid().ColCount() - 1, lastRow);
        Form->Action("Band" + std::to_string(type))->trigger();
    }
    // The field chosen from the list that the drop-down button of the cell opens.
    void ChooseField(int col, int row, const QString& field) {
        Click(col, row);
        const QRect cell = Grid().GetCellRect(col, row);
        const QPoint button(cell.right() - 6, cell.top() + 6);
        QTest::mouseMove(Grid().viewport(), button);
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, button);
        QListWidget& list = *Form->FieldList;
        ASSERT_TRUE(list.isVisible()) << field.toStdString();
        const QList<QListWidgetItem*> items = list.findItems(field, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << field.toStdString();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(items.front()).center());
        EXPECT_FALSE(list.isVisible());
    }

    void Design() {
        // Three columns; a title row, two heading rows, a data row and a sum row.
        PushModalAnswer([](QDialog& dialog) {
            for (const auto& [name, value] : {std::pair{"RowsEdit", "6"}, std::pair{"ColumnsEdit", "4"}}) {
                auto* edit = dialog.findChild<TKXSpinEdit*>(name);
                edit->selectAll();
                QTest::keyClicks(edit, value);
            }
            QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
            return mrOk;
        });
        Form->Action("TableSize")->trigger();
        ASSERT_EQ(Grid().RowCount(), 6);
        ASSERT_EQ(Grid().ColCount(), 4);
        const auto merge = [this](int c1, int r1, int c2, int r2) {
            Select(c1, r1, c2, r2);
            Form->Action("Merge")->trigger();
        };
        merge(1, 1, 3, 1);
        merge(1, 2, 1, 3);
        merge(2, 2, 3, 2);
        Type(1, 1, "Stock list");
        Type(1, 2, "Name");
        Type(2, 2, "Stock");
        Type(2, 3, "Qty");
        Type(3, 3, "Amount");
        Type(1, 5, "Total");
        Type(2, 5, "[Sum([HostForm.Stock.\"qty\"])]");
        Type(3, 5, "[Sum([HostForm.Stock.\"amount\"])]");
        Band(kxbtReportTitle, 1, 1);
        Band(kxbtColumnHeader, 2, 3);
        PushModalAnswer([](QDialog& dialog) {
            auto* sources = dialog.findChild<QListWidget*>();
            const QList<QListWidgetItem*> stock = sources->findItems("Stock", Qt::MatchContains);
            if (!stock.isEmpty()) sources->setCurrentItem(stock.front());
            QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
            return mrOk;
        });
        Band(kxbtMasterData, 4, 4);
        Band(kxbtReportSummary, 5, 5);
        ChooseField(1, 4, "name");
        ChooseField(2, 4, "qty");
        ChooseField(3, 4, "amount");
        Select(1, 1, 3, 5);
        QTest::mouseClick(
            qobject_cast<QToolButton*>(Form->ToolbarBorder->widgetForAction(Form->Action("AllLines"))),
            Qt::LeftButton);
        Click(1, 4);
    }

    std::unique_ptr<HostStock> Host;
    std::unique_ptr<TKXGridReportDesignerForm> Form;
    PreviewWindowScope PreviewWindow;
};

TEST_F(DesignedGridReportTest, IsDesignedByHandBuiltAndPreviewed) {
    Report->OnShowError = [](const AnsiString& text) { ADD_FAILURE() << cp936::ToUtf8(text); };
    Open();
    Design();
    auto* page = dynamic_cast<TKXGridReportPage*>(Report->Pages().Pages(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Count(), 4);
    EXPECT_EQ(Grid().Cells(1, 4)->GetText(), "[HostForm.Stock.\"name\"]");
    Form->grab().save("/tmp/grid_designed_report.png");
    // Saved through the designer's Save as, and read back from the file.
    QTemporaryDir folder;
    const QString file = folder.filePath("stock.rls");
    PushModalAnswer(AcceptWith([&](QDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(file);
    }));
    Form->Action("SaveAs")->trigger();
    EXPECT_FALSE(Form->GetModified());
    Close();
    ASSERT_TRUE(Report->LoadFromFile(cp936::FromUnicode(file)));
    Report->ThreadPrepareReport = false;
    Open();
    bool previewed = false;
    QTimer shooter;
    shooter.setInterval(50);
    QObject::connect(&shooter, &QTimer::timeout, [&] {
        QWidget* preview = QApplication::activeModalWidget();
        if (!preview || preview == Form.get() || Report->EndPages().Count() == 0) return;
        QTest::qWait(200);
        preview->grab().save("/tmp/grid_designed_preview.png");
        previewed = true;
        preview->close();
    });
    shooter.start();
    auto* button =
        qobject_cast<QToolButton*>(Form->ToolbarStandard->widgetForAction(Form->Action("Preview")));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    shooter.stop();
    EXPECT_TRUE(previewed);
    ExpectGolden("grid_designed_report");
    // The designer shows the page again, with its grid bound.
    EXPECT_NE(Form->Grid(), nullptr);
}

} // namespace
