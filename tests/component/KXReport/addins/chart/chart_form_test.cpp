// The chart editors driven with the mouse and keyboard: adding, typing and choosing the data of
// a series, OK and Cancel back to the object, and the controls stored chart settings hide.
#include "addins/chart/chart_form.h"
#include "addins/chart/chart_view.h"
#include "addins/chart/dbchart_view.h"
#include "core/base/resource_manager.h"
#include "output/controls/popup_window.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

void ClickTab(TKXChartEditor& form, int textNumber) {
    QTabBar* bar = form.Pages()->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == Text(textNumber)) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            return;
        }
    ADD_FAILURE() << "no page " << textNumber;
}

void ClickRow(QListWidget& list, int row) {
    list.scrollToItem(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
}

void Click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    // Near the left edge: check marks and radio buttons take clicks on their mark and text.
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

// The right click's context-menu event on the series list, over its selected row.
void RightClickList(TKXChartEditor& form) {
    QWidget* viewport = form.SeriesList()->viewport();
    const QListWidgetItem* item = form.SeriesList()->currentItem();
    const QPoint at = item ? form.SeriesList()->visualItemRect(item).center() : QPoint(5, 5);
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &event);
}

// Opens the list's pop-up menu and clicks its entry of that text.
void ChooseFromPopup(TKXChartEditor& form, int textNumber) {
    RightClickList(form);
    QMenu* menu = form.PopupMenu();
    ASSERT_TRUE(menu->isVisible());
    for (QAction* action : menu->actions())
        if (action->text() == Text(textNumber)) {
            ASSERT_TRUE(action->isEnabled()) << textNumber;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    ADD_FAILURE() << "no menu entry " << textNumber;
}

void TypeInto(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

TModalResult ClickOk(TKXChartEditor& form) {
    Click(form.OkButton());
    return form.result() == QDialog::Accepted ? mrOk : mrCancel;
}

class ChartFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearModalAnswers();
        View.AddSeries()->Title = "Sales";
    }
    void TearDown() override { ClearModalAnswers(); }

    TKXChartView View;
};

} // namespace

// A second series is added from the pop-up menu, given fixed data, a top-N reduction, the pie
// type and marks; the first keeps what it had. OK brings both back to the object.
TEST_F(ChartFormTest, AddAndFillASeries) {
    PushModalAnswer([](QDialog& dialog) {
        auto& form = dynamic_cast<TKXChartForm&>(dialog);
        EXPECT_EQ(form.SeriesList()->count(), 1);
        EXPECT_FALSE(form.ChartButton()->isVisible());
        ChooseFromPopup(form, 45616);
        EXPECT_EQ(form.SeriesList()->currentItem()->text(), "Series1");
        ClickTab(form, 45597);
        Click(form.SourceGroup()->button(kxdtFixedData));
        Click(form.SortGroup()->button(kxsoDescending));
        ClickTab(form, 45592);
        EXPECT_TRUE(form.XListEdit()->isVisible());
        EXPECT_FALSE(form.XObjectBox()->isVisible());
        TypeInto(form.XListEdit(), "a;b;c");
        TypeInto(form.YListEdit(), "1;2;3");
        TypeInto(form.TopNumEdit(), "2");
        TypeInto(form.TopLabelEdit(), "Rest");
        ClickTab(form, 45591);
        ClickRow(*form.TypeList(), 5);
        Click(form.ShowMarks());
        Click(form.Colored());
        EXPECT_FALSE(form.ColorButton()->isEnabled());
        ClickTab(form, 45604);
        Click(form.MarksStyleButton(3));
        form.grab().save("/tmp/kx_chart_form.png");
        // Back to the first series and again to the second: the controls were stored.
        ClickRow(*form.SeriesList(), 0);
        EXPECT_FALSE(form.ShowMarks()->isChecked());
        ClickRow(*form.SeriesList(), 1);
        EXPECT_EQ(form.TypeList()->currentRow(), 5);
        return ClickOk(form);
    });
    TKXChartForm form;
    ASSERT_TRUE(form.ShowEditor(View));
    ASSERT_EQ(View.SeriesCount(), 2);
    EXPECT_EQ(View.Series(0)->Title, "Sales");
    EXPECT_EQ(View.Series(0)->DataType, kxdtBandData);
    const TKXChartSeries& added = *View.Series(1);
    EXPECT_EQ(added.Title, "Series1");
    EXPECT_EQ(added.DataType, kxdtFixedData);
    EXPECT_EQ(added.SortOrder, kxsoDescending);
    EXPECT_EQ(added.XObject, "a;b;c");
    EXPECT_EQ(added.YObject, "1;2;3");
    EXPECT_EQ(added.Top10Num, 2);
    EXPECT_EQ(added.Top10Label, "Rest");
    EXPECT_EQ(added.ChartType, 5);
    EXPECT_TRUE(added.ShowMarks);
    EXPECT_TRUE(added.Colored);
    EXPECT_EQ(added.MarksStyle, 3);
}

// Deleting and moving work on the copy only: Cancel leaves the object as it was.
TEST_F(ChartFormTest, CancelKeepsTheObject) {
    View.AddSeries();
    PushModalAnswer([](QDialog& dialog) {
        auto& form = dynamic_cast<TKXChartForm&>(dialog);
        ClickRow(*form.SeriesList(), 1);
        ChooseFromPopup(form, 45619); // move up
        EXPECT_EQ(form.SeriesList()->item(0)->text(), "Series1");
        ChooseFromPopup(form, 45617); // delete
        EXPECT_EQ(form.SeriesList()->count(), 1);
        QTest::keyClick(&form, Qt::Key_Escape);
        return mrCancel;
    });
    TKXChartForm form;
    EXPECT_FALSE(form.ShowEditor(View));
    ASSERT_EQ(View.SeriesCount(), 2);
    EXPECT_EQ(View.Series(0)->Title, "Sales");
}

// With stored chart settings the chart button shows, the type and marks pages hide, and the
// menu cannot add; the chart button matches the definitions to the chart's series.
TEST_F(ChartFormTest, StoredChartSettings) {
    View.SetUseChartSetting(true);
    for (int i = 0; i < 3; ++i)
        View.Chart().AddSeries(new TBarSeries(&View.Chart()));
    PushModalAnswer([](QDialog& dialog) {
        auto& form = dynamic_cast<TKXChartForm&>(dialog);
        EXPECT_TRUE(form.ChartButton()->isVisible());
        QTabBar* bar = form.Pages()->tabBar();
        int shown = 0;
        for (int i = 0; i < bar->count(); ++i)
            shown += bar->isTabVisible(i);
        EXPECT_EQ(shown, 2);
        RightClickList(form);
        EXPECT_FALSE(form.PopupMenu()->actions().first()->isEnabled());
        form.PopupMenu()->close();
        Click(form.ChartButton());
        EXPECT_EQ(form.SeriesList()->count(), 3);
        return ClickOk(form);
    });
    TKXChartForm form;
    ASSERT_TRUE(form.ShowEditor(View));
    EXPECT_EQ(View.SeriesCount(), 3);
}

// The database chart's editor stores the field lists' texts and the series' look.
TEST(DBChartFormTest, StoresFieldsAndLook) {
    ClearModalAnswers();
    TKXDBChartView view;
    view.AddSeries();
    PushModalAnswer([](QDialog& dialog) {
        auto& form = dynamic_cast<TKXDBChartForm&>(dialog);
        EXPECT_EQ(form.DataSetBox()->currentText(), Text(47076));
        ClickTab(form, 45591);
        ClickRow(*form.TypeList(), 4);
        ClickTab(form, 45597);
        Click(form.Legend());
        return ClickOk(form);
    });
    TKXDBChartForm form;
    ASSERT_TRUE(form.ShowEditor(view));
    EXPECT_EQ(view.Series(0)->ChartType, 4);
    EXPECT_EQ(view.Series(0)->DataSet, cp936::FromUnicode(Text(47076)));
    EXPECT_FALSE(view.ChartShowLegend);
    ClearModalAnswers();
}

// Both editors show the six type names whole beside their pictures, and a field list's
// drop-down is wide enough for its picture and its longest name.
TEST(ChartFormLists, TypeAndFieldNamesShowWhole) {
    ClearModalAnswers();
    TKXChartView chart;
    chart.AddSeries();
    TKXDBChartView dbChart;
    dbChart.AddSeries();
    auto check = [](TKXChartEditor& form, const char* shot) -> int {
        ClickTab(form, 45591);
        QListWidget& types = *form.TypeList();
        form.grab().save(QString("kx_%1.png").arg(shot)); // in the build folder, to look at
        EXPECT_EQ(types.count(), 6);
        for (int row = 0; row < types.count(); ++row) {
            SCOPED_TRACE(row);
            // The picture 4 pixels from the left and 24 wide, the text 10 pixels after it.
            const QString name = types.item(row)->text();
            const int needed = 4 + 24 + 10 + types.fontMetrics().horizontalAdvance(name);
            EXPECT_GE(types.viewport()->width(), needed) << name.toStdString();
            EXPECT_GE(types.visualRect(types.model()->index(row, 0)).width(), needed);
        }
        return ClickOk(form);
    };
    PushModalAnswer([&](QDialog& dialog) { return check(dynamic_cast<TKXChartEditor&>(dialog), "chart_types"); });
    TKXChartForm form;
    ASSERT_TRUE(form.ShowEditor(chart));
    PushModalAnswer([&](QDialog& dialog) { return check(dynamic_cast<TKXChartEditor&>(dialog), "dbchart_types"); });
    TKXDBChartForm dbForm;
    ASSERT_TRUE(dbForm.ShowEditor(dbChart));

    QComboBox fields;
    KXSetFieldListDelegate(fields, false);
    fields.addItems({"id", QString::fromUtf8("图书馆藏书的完整题名与副题名"), "isbn"});
    fields.resize(80, fields.height());
    fields.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fields));
    QTest::mouseClick(&fields, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fields.view()->isVisible(); }));
    EXPECT_GE(fields.view()->viewport()->width(), fields.view()->sizeHintForColumn(0));
    fields.hidePopup();
    ClearModalAnswers();
}
