// A band layout designed from nothing as the host's user designs one: in the print-format dialog
// 编辑F9, a new row named with the keys, 设计F5, and in the band designer (1280 x 1024, the
// inspector docked) a title band with a memo, a master data band bound to the host's master data
// set in the band's data-source dialog, three memos bound to its fields from the drop-down field
// list, and a page footer with the page number, drawn with the mouse and keys. Ctrl+S saves it
// into the row; the dialog opened again previews the stored layout, whose prepared pages are
// compared with their golden dump.
#include "host_fixture.h"

#include "component/KXReport/core/engine/build_harness.h"
#include "component/KXReport/designer/band/band_binding_support.h"

#include "designer/band/designer_window.h"
#include "designer/insp/insp_form.h"

#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"

#include <QApplication>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kxtest;

namespace {

class DesignedBandLayoutTest : public BandDesignerHostFixture {
  protected:
    void SetUp() override {
        BandDesignerHostFixture::SetUp();
        FStock.SetConnection(&FHost->Business);
        for (const char* sql :
             {"CREATE TABLE stock (name VARCHAR(20), spec VARCHAR(20), qty INTEGER, price REAL, amount REAL)",
              "INSERT INTO stock VALUES ('螺丝', 'M4', 10, 0.5, 5)",
              "INSERT INTO stock VALUES ('螺母', 'M5', 20, 1.5, 30)",
              "INSERT INTO stock VALUES ('垫片', 'M6', 30, 2.5, 75)"}) {
            FStock.SQL().SetText(cp936::FromUtf8(sql));
            FStock.ExecSQL();
        }
        FStock.SQL().SetText("SELECT * FROM stock");
        FStock.Open();
    }
    void TearDown() override {
        FStock.Close();
        BandDesignerHostFixture::TearDown();
    }

    static void ClickButton(TKXDesignerForm& form, const char* name) {
        QToolButton* button = form.Button(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void Design(TKXDesignerForm& form) {
        ClickButton(form, "btnFileNew");
        ASSERT_EQ(form.Report->Pages().Count(), 1);
        TKXCustomPage& page = *form.Report->Pages().Pages(0);
        ASSERT_TRUE(page.ViewObjects().empty());
        InsertBand(form, kxbtReportTitle, 40);
        const int title = BandTop(page, kxbtReportTitle);
        DrawMemo(form, page, QRect(40, title + 4, 240, 18), "Stock list", FreePlace);
        InsertBand(form, kxbtMasterData, 110);
        BindBand(form, page, kxbtMasterData, "KxdsMaster", FreePlace);
        const int data = BandTop(page, kxbtMasterData);
        DrawFieldMemo(form, page, QRect(40, data + 3, 150, 18), "name", FreePlace);
        DrawFieldMemo(form, page, QRect(200, data + 3, 100, 18), "qty", FreePlace);
        DrawFieldMemo(form, page, QRect(310, data + 3, 100, 18), "amount", FreePlace);
        InsertBand(form, kxbtPageFooter, 200);
        const int footer = BandTop(page, kxbtPageFooter);
        DrawMemo(form, page, QRect(40, footer + 4, 160, 18), "Page [_KX_Page]", FreePlace);
    }

    // An empty place of the work area, right of every object drawn.
    const QPoint FreePlace{560, 20};
    TADOQuery FStock;
};

TEST_F(DesignedBandLayoutTest, IsDesignedSavedIntoItsRowAndPreviewedFromIt) {
    const auto newRow = [](QDialog& dialog) {
        Press(dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 0, 1, "stock");
    };
    EXPECT_FALSE(DesignInBandDesigner(
        *FHost, "books",
        [&](TKXDesignerForm& form) {
            EXPECT_EQ(form.frameGeometry().size(), QSize(1280, 1024));
            EXPECT_TRUE(form.InspForm->isVisible());
            Design(form);
            if (const QString shots = qEnvironmentVariable("KX_SHOTS"); !shots.isEmpty())
                form.grab().save(shots + "/band-designed-layout.png");
            // The window is active again after the dialogs, as the user's next click makes it.
            QApplication::setActiveWindow(&form);
            QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(form.GetModified());
            QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
            EXPECT_FALSE(form.isVisible());
        },
        newRow, &FStock));
    EXPECT_EQ(FHost->Rows("SELECT group_code, xh, report_name, rpttype FROM report_module_kx"),
              std::vector<std::string>{"books|1|stock|标准式"});

    const std::string pages = PreviewedPagesDump(*FHost, "books", &FStock);
    ExpectGoldenFile(std::string(KX_TEST_FIXTURES) + "/engine/band_designed_report.txt", pages);
    EXPECT_TRUE(FErrors.empty()) << FErrors.front();
}

} // namespace
