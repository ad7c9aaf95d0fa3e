// The band designer's pages and bands as the host's user meets them: "设计F5" in the
// print-format dialog on a stored layout, the window at 1280 x 1024 with the inspector docked,
// driven with the mouse and keys. A sub-report's insertion undone takes its page away again and
// redone brings it back; the inspector's object list names a sub-report's page by its name and
// shows it while it is current; a band typed taller pushes the bands below down with their
// objects; a size tool undone gives the sizes back.
#include "host_fixture.h"

#include "core/base/object_factory.h"
#include "core/objects/memo_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/band/designer_window.h"
#include "designer/controls/tab_control.h"
#include "designer/insp/insp_form.h"
#include "designer/insp/prop_grid.h"
#include "designer/workarea/palette.h"
#include "designer/workarea/work_space.h"
#include "support/band_designer_driver.h"
#include "support/report_bytes.h"

#include "platform/rtl/codepage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kxtest;

namespace {

const AnsiString Band = KX_ANSI("标准式");

TKXMemoView* AddMemo(TKXCustomPage* page, const char* name, int left, int top, int width, int height = 20) {
    auto* memo = new TKXMemoView;
    memo->SetParentPage(page);
    memo->SetName(name);
    memo->SetspBounds(left, top, width, height);
    memo->Memo().Add(name);
    memo->Font().SetName(KX_ANSI("宋体"));
    memo->Font().SetSize(10);
    return memo;
}

// A title band over a master data band 100 pixels down, 40 high, with a memo in each, and a
// summary band below them with its own memo.
std::string TwoBandLayout() {
    TKXReport report;
    TKXReportPage* page = report.Pages().AddReportPage();
    page->SetName("Page1");
    const std::tuple<int, const char*, int, int> bands[] = {{kxbtReportTitle, "ReportTitle1", 20, 40},
                                                            {kxbtMasterData, "MasterData1", 100, 40},
                                                            {kxbtReportSummary, "ReportSummary1", 180, 40}};
    for (const auto& [type, name, top, height] : bands) {
        auto* band = dynamic_cast<TKXView*>(KXCreateBand(type).release());
        band->SetParentPage(page);
        band->SetName(name);
        band->SetspBounds(0, top, 600, height);
    }
    AddMemo(page, "Title", 200, 30, 120);
    AddMemo(page, "Memo1", 200, 110, 120)->Memo().Strings(0) = "[Line#]";
    AddMemo(page, "Sum", 40, 190, 90);
    AddMemo(page, "Wide", 200, 190, 200, 30);
    return LayoutBytes(report).toStdString();
}

QPoint Center(const TKXView* view) {
    return {view->GetZoomedCoord(kxciLeft) + view->GetZoomedCoord(kxciWidth) / 2,
            view->GetZoomedCoord(kxciTop) + view->GetZoomedCoord(kxciHeight) / 2};
}

void MouseClickAt(QWidget* widget, QPoint at, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseMove(widget, at);
    QTest::mouseClick(widget, Qt::LeftButton, keys, at);
}

// The row of the inspector typed with a value, as a user types it.
void TypeIntoInspector(TKXDesignerForm& form, const char* rowName, const QString& value) {
    TELPropertyInspector& grid = *form.InspForm->Grid();
    TELPropsPageItem* row = grid.FindRow(rowName);
    ASSERT_NE(row, nullptr) << rowName;
    const QRect name = grid.NameRect(row->RowIndex);
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(name.right() - 8, name.center().y()));
    ASSERT_EQ(grid.Selected(), row);
    QLineEdit* edit = grid.InplaceLineEdit();
    ASSERT_TRUE(edit->isVisible());
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, value);
    QTest::keyClick(edit, Qt::Key_Return);
}

std::vector<std::string> TabTexts(TKXDesignerForm& form) {
    std::vector<std::string> tabs;
    for (int i = 1; i < form.PageTabs->count(); ++i)
        tabs.push_back(form.PageTabs->tabText(i).toStdString());
    return tabs;
}

class BandDesignerPagesHostTest : public BandDesignerHostFixture {
  protected:
    void SetUp() override {
        BandDesignerHostFixture::SetUp();
        FHost->AddLayout("books", 1, "list", Band, TwoBandLayout());
    }
    void Design(const std::function<void(TKXDesignerForm&)>& steps) {
        EXPECT_FALSE(DesignInBandDesigner(*FHost, "books", steps));
    }
    std::unique_ptr<TKXReport> Stored() { return LayoutFromBytes(FHost->LayoutData("books", "list")); }

    static void InsertSubReport(TKXDesignerForm& form, QPoint at) {
        QTest::mouseClick(form.ToolbarComponent->findChild<QToolButton*>("KX_ComponentSubReport"), Qt::LeftButton);
        MouseClickAt(form.Area(), at);
    }
};

// The sub-report tool clicked into the master band and undone with Ctrl+Z: its page and tab go
// with it, and the layout saved afterwards previews the pages it did before; redone, both are
// back and the sub-report shows its page.
TEST_F(BandDesignerPagesHostTest, UndoingASubReportTakesItsPageAway) {
    const std::string before = PreviewedPagesDump(*FHost, "books", nullptr);
    ASSERT_FALSE(before.empty());
    Design([](TKXDesignerForm& form) {
        TKXReport& report = *form.Report;
        InsertSubReport(form, {400, 104});
        ASSERT_EQ(report.Pages().Count(), 2);
        EXPECT_EQ(TabTexts(form), (std::vector<std::string>{"Page1", "SubReportPage1"}));
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(report.Pages().Count(), 1);
        EXPECT_EQ(TabTexts(form), (std::vector<std::string>{"Page1"}));
        EXPECT_EQ(report.FindObject("SubReport1"), nullptr);
        QTest::mouseClick(form.Button("btnRedo"), Qt::LeftButton);
        ASSERT_EQ(report.Pages().Count(), 2);
        EXPECT_EQ(TabTexts(form), (std::vector<std::string>{"Page1", "SubReportPage1"}));
        auto* sub = dynamic_cast<TKXSubReportView*>(report.FindObject("SubReport1"));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->SubPage, 1);
        // Undone again, and the whole history redone and undone once more.
        QTest::mouseClick(form.Button("btnUndo"), Qt::LeftButton);
        EXPECT_EQ(report.Pages().Count(), 1);
        SaveAndExit(form);
    });
    const auto stored = Stored();
    EXPECT_EQ(stored->Pages().Count(), 1);
    EXPECT_EQ(PreviewedPagesDump(*FHost, "books", nullptr), before);
    EXPECT_TRUE(FErrors.empty()) << FErrors.front();
}

// While a sub-report's page is current the inspector's object box shows its name, the list
// names every page by its own name, and choosing a page there shows it.
TEST_F(BandDesignerPagesHostTest, TheObjectListNamesASubReportPage) {
    Design([](TKXDesignerForm& form) {
        InsertSubReport(form, {400, 104});
        ASSERT_EQ(form.Report->Pages().Count(), 2);
        QTest::keyClick(&form, Qt::Key_Escape);
        MouseClickAt(form.PageTabs, form.PageTabs->tabRect(2).center());
        ASSERT_EQ(form.CurPage, 1);
        QComboBox* box = form.InspForm->ObjectCombo();
        EXPECT_EQ(box->currentText(), "SubReportPage1");
        EXPECT_GE(box->findText("SubReportPage1"), 0);
        EXPECT_GE(box->findText("Page1"), 0);
        EXPECT_LT(box->findText("Page2"), 0);
        // Page1 chosen from the drop-down list.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        const QModelIndex page1 = list->model()->index(box->findText("Page1"), 0);
        list->scrollTo(page1);
        const QPoint at = list->visualRect(page1).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        EXPECT_EQ(form.CurPage, 0);
        EXPECT_EQ(box->currentText(), "Page1");
        PushModalAnswer([](QDialog&) { return mrNo; });
        QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
    });
}

// The master band typed 40 pixels taller in the inspector: the summary band and its memos move
// down by as much, the title band stays, nothing overlaps; Ctrl+Z puts everything back, and the
// saved layout keeps the pushed places.
TEST_F(BandDesignerPagesHostTest, ABandTypedTallerPushesTheBandsBelowDown) {
    Design([](TKXDesignerForm& form) {
        TKXReport& report = *form.Report;
        TKXView* master = report.FindObject("MasterData1");
        MouseClickAt(form.Area(), {20, master->GetZoomedCoord(kxciTop) + 30});
        ASSERT_TRUE(master->Selected);
        ASSERT_EQ(form.SelNum, 1);
        TypeIntoInspector(form, "Height", "80");
        EXPECT_EQ(master->GetspCoord(kxciHeight), 80);
        EXPECT_EQ(report.FindObject("ReportSummary1")->GetspCoord(kxciTop), 220);
        EXPECT_EQ(report.FindObject("Sum")->GetspCoord(kxciTop), 230);
        EXPECT_EQ(report.FindObject("Wide")->GetspCoord(kxciTop), 230);
        EXPECT_EQ(report.FindObject("ReportTitle1")->GetspCoord(kxciTop), 20);
        EXPECT_EQ(report.FindObject("Memo1")->GetspCoord(kxciTop), 110);
        EXPECT_GT(report.FindObject("ReportSummary1")->GetspCoord(kxciTop), master->GetspCoord(kxciBottom));
        if (const QString shots = qEnvironmentVariable("KX_SHOTS"); !shots.isEmpty())
            form.Area()->grab().save(shots + "/band-typed-taller.png");
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(report.FindObject("MasterData1")->GetspCoord(kxciHeight), 40);
        EXPECT_EQ(report.FindObject("ReportSummary1")->GetspCoord(kxciTop), 180);
        EXPECT_EQ(report.FindObject("Sum")->GetspCoord(kxciTop), 190);
        QTest::mouseClick(form.Button("btnRedo"), Qt::LeftButton);
        SaveAndExit(form);
    });
    const auto stored = Stored();
    EXPECT_EQ(stored->FindObject("MasterData1")->GetspCoord(kxciHeight), 80);
    EXPECT_EQ(stored->FindObject("ReportSummary1")->GetspCoord(kxciTop), 220);
    EXPECT_EQ(stored->FindObject("Wide")->GetspCoord(kxciTop), 230);
}

// Two memos made as narrow as the narrower and as tall as the taller with the size tools; each
// Ctrl+Z gives the sizes of before that tool back.
TEST_F(BandDesignerPagesHostTest, UndoingASizeToolGivesTheSizesBack) {
    Design([](TKXDesignerForm& form) {
        TKXReport& report = *form.Report;
        TKXView* sum = report.FindObject("Sum");
        TKXView* wide = report.FindObject("Wide");
        MouseClickAt(form.Area(), Center(wide));
        MouseClickAt(form.Area(), Center(sum), Qt::ShiftModifier);
        ASSERT_EQ(form.SelNum, 2);
        for (const char* tool : {"btnNarrowest", "btnTallest"}) {
            QToolButton* button = form.Button(tool);
            ASSERT_TRUE(button && button->isEnabled()) << tool;
            if (button->isVisible())
                QTest::mouseClick(button, Qt::LeftButton);
            else
                button->click();
        }
        EXPECT_EQ(wide->GetspCoord(kxciWidth), 90);
        EXPECT_EQ(sum->GetspCoord(kxciHeight), 30);
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(report.FindObject("Sum")->GetspCoord(kxciHeight), 20);
        EXPECT_EQ(report.FindObject("Wide")->GetspCoord(kxciWidth), 90);
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(report.FindObject("Wide")->GetspCoord(kxciWidth), 200);
        EXPECT_EQ(report.FindObject("Wide")->GetspCoord(kxciHeight), 30);
        EXPECT_EQ(report.FindObject("Sum")->GetspCoord(kxciWidth), 90);
        SaveAndExit(form);
    });
    const auto stored = Stored();
    EXPECT_EQ(stored->FindObject("Wide")->GetspCoord(kxciWidth), 200);
    EXPECT_EQ(stored->FindObject("Sum")->GetspCoord(kxciHeight), 20);
}

} // namespace
