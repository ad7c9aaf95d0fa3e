// A memo above the page's top (on no band) whose OnBeforePrint, a procedure of the report's
// script written in the band designer's script page, adds to its first line: previewed and
// printed from the host in two passes over 81 sheets with the page count in the page header and
// footer, the memo prints once, on the first sheet, with the suffix once.
#include "host_fixture.h"

#include "component/KXReport/core/engine/build_harness.h"
#include "component/KXReport/designer/band/band_binding_support.h"

#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "core/report/report.h"

#include "designer/band/designer_window.h"
#include "designer/controls/tab_control.h"
#include "designer/insp/insp_form.h"
#include "designer/insp/prop_grid.h"
#include "designer/script/syn_editor.h"
#include "output/print/page_setup.h"

#include "platform/db/ado.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>

using namespace kxtest;

namespace {

// The designed rows are 6350 high: 40 fill an A4 sheet between the page header and footer, and
// 3240 rows take 81 sheets.
constexpr int Rows = 3240;

class FreeMemoScriptHostTest : public BandDesignerHostFixture {
  protected:
    void SetUp() override {
        BandDesignerHostFixture::SetUp();
        FItems.SetConnection(&FHost->Business);
        for (const AnsiString& sql :
             {AnsiString("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20))"),
              "INSERT INTO items (id, name) WITH RECURSIVE t(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM t "
              "WHERE "
              "id < " +
                  IntToStr(Rows) + ") SELECT id, 'item ' || id FROM t"}) {
            FItems.SQL().SetText(sql);
            FItems.ExecSQL();
        }
        FItems.SQL().SetText("SELECT * FROM items ORDER BY id");
        FItems.Open();
    }
    void TearDown() override {
        FItems.Close();
        BandDesignerHostFixture::TearDown();
    }
    // The count of the script's suffix in the dump of the pages.
    static size_t Suffixes(const std::string& pages) {
        const std::string suffix = "(脚本)";
        size_t count = 0;
        for (size_t at = pages.find(suffix); at != std::string::npos; at = pages.find(suffix, at + 1))
            ++count;
        return count;
    }
    TADOQuery FItems;
};

// Designed as a user does in the band designer: a page header and footer with the
// page count, the rows bound to the host's data, a memo drawn and dragged above the page's top
// with the mouse, its OnBeforePrint made from the inspector's events and written in the script
// page, two passes set in the page setup; saved with Ctrl+S, then previewed and printed from the
// host.
TEST_F(FreeMemoScriptHostTest, DesignedInTheBandDesignerShowsTheSuffixOnce) {
    const QPoint empty{560, 20};
    EXPECT_FALSE(DesignInBandDesigner(
        *FHost, "books",
        [&](TKXDesignerForm& form) {
            QTest::mouseClick(form.Button("btnFileNew"), Qt::LeftButton);
            TKXCustomPage& page = *form.Report->Pages().Pages(0);
            InsertBand(form, kxbtPageHeader, 40);
            DrawMemo(form, page, QRect(40, BandTop(page, kxbtPageHeader) + 3, 200, 18),
                     "[_KX_Page] / [_KX_TotalPages]", empty);
            InsertBand(form, kxbtMasterData, 110);
            BindBand(form, page, kxbtMasterData, "KxdsMaster", empty);
            DrawFieldMemo(form, page, QRect(40, BandTop(page, kxbtMasterData) + 3, 150, 18), "name", empty);
            InsertBand(form, kxbtPageFooter, 200);
            DrawMemo(form, page, QRect(40, BandTop(page, kxbtPageFooter) + 3, 200, 18),
                     "[_KX_Page] / [_KX_TotalPages]", empty);
            TKXView* title = DrawMemo(form, page, QRect(300, 300, 160, 18), "Title", empty);
            ASSERT_NE(title, nullptr);
            // Dragged by its middle to 12 pixels above the page's top.
            const QPoint from = ViewCenter(title);
            MouseDrag(form.Area(), from, from - QPoint(0, title->GetZoomedCoord(kxciTop) + 12));
            EXPECT_LT(title->mmTop, 0);
            MouseClickAt(form.Area(), ViewCenter(title));
            // The inspector's events: a double click on OnBeforePrint makes the procedure and
            // opens the script page at its body.
            TKXInspForm& insp = *form.InspForm;
            QTest::mouseClick(insp.Tabs(), Qt::LeftButton, {}, insp.Tabs()->tabRect(1).center());
            TELPropertyInspector& grid = *insp.Grid();
            TELPropsPageItem* row = grid.FindRow("OnBeforePrint");
            ASSERT_NE(row, nullptr);
            const QRect name = grid.NameRect(row->RowIndex);
            QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(name.right() - 8, name.center().y()));
            QTest::mouseDClick(grid.InplaceLineEdit(), Qt::LeftButton);
            const std::string memo = cp936::ToUtf8(title->Name());
            EXPECT_EQ(title->GetScriptEvents().GetValue("OnBeforePrint").AsString(),
                      title->Name() + "OnBeforePrint");
            EXPECT_EQ(form.PageTabs->currentIndex(), 0);
            form.ScriptEditor->setFocus();
            QTest::keyClicks(form.ScriptEditor,
                             QString::fromStdString("  " + memo + ".Memo[0] := " + memo + ".Memo[0] + '("));
            // The Chinese words come from the input method.
            QInputMethodEvent typed;
            typed.setCommitString(QString::fromUtf8("脚本"));
            QApplication::sendEvent(form.ScriptEditor, &typed);
            QTest::keyClicks(form.ScriptEditor, ")';");
            QTest::mouseClick(form.PageTabs, Qt::LeftButton, {}, form.PageTabs->tabRect(1).center());
            EXPECT_EQ(form.PageTabs->currentIndex(), 1);
            PushModalAnswer([](QDialog& dialog) {
                auto* setup = dynamic_cast<TKXPageSetupForm*>(&dialog);
                if (!setup) {
                    ADD_FAILURE() << "not the page setup: " << dialog.objectName().toStdString();
                    return mrCancel;
                }
                QTabBar* tabs = setup->PageControl1->tabBar();
                const int options = setup->PageControl1->indexOf(setup->TabSheet3);
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(options).center());
                QTest::mouseClick(setup->chkDoublePass, Qt::LeftButton, {},
                                  QPoint(6, setup->chkDoublePass->height() / 2));
                EXPECT_TRUE(setup->chkDoublePass->isChecked());
                QTest::mouseClick(setup->btnOK, Qt::LeftButton);
                return mrOk;
            });
            QTest::mouseClick(form.Button("btnPageSetup"), Qt::LeftButton);
            EXPECT_EQ(PendingModalAnswers(), 0);
            EXPECT_TRUE(form.Report->DoublePass);
            QApplication::setActiveWindow(&form);
            QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(form.GetModified());
            QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
        },
        [](QDialog& dialog) {
            Press(dialog, Qt::Key_F2);
            TypeIntoGrid(dialog, 0, 1, "list");
        },
        &FItems));
    const std::string pages = PreviewedPagesDump(*FHost, "books", &FItems);
    EXPECT_NE(pages.find("page 81 "), std::string::npos);
    EXPECT_EQ(pages.find("page 82 "), std::string::npos);
    EXPECT_NE(pages.find(",-3175 41275x4233 Title(脚本)\n"), std::string::npos) << pages.substr(0, 300);
    EXPECT_EQ(Suffixes(pages), 1u);
    // Printed from the host to the PDF printer, without the print dialog.
    QTemporaryDir folder;
    const QString pdf = folder.filePath("list.pdf");
    KXPrinter().SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
    KXPrinter().FileName = cp936::FromUnicode(pdf);
    FHost->User.PrintWithoutDialog = true;
    EXPECT_TRUE(
        FHost->AutoPrintByName(nullptr, "books", "list", &FItems, nullptr, nullptr, nullptr, nullptr, false));
    KXPrinter().FileName.clear();
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    text.waitForFinished(60000);
    const std::string printed = text.readAllStandardOutput().toStdString();
    EXPECT_EQ(Suffixes(printed), 1u);
    EXPECT_TRUE(FErrors.empty()) << FErrors.front();
}

} // namespace
