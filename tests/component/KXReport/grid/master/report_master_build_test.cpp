// Column trees over an SQLite table built into prepared pages: headings merged over their
// columns, leaves printing their fields; and the "Simple Report" wizard run from the grid
// designer's new-report dialog to a previewed report.
#include "../grid_build_support.h"
#include "master_support.h"

#include "core/base/ui_helpers.h"
#include "core/datasource/dataset.h"
#include "core/report/report_operations.h"
#include "designer/editors/new_report_dialog.h"
#include "grid/master/grid_report_master.h"
#include "grid/master/report_master_editor.h"
#include "grid/master/simple_wizard.h"
#include "output/preview/preview_form.h"
#include "output/preview/report_windows.h"
#include "platform/forms/modal_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

class MasterBuildTest : public GridBuildTest {
  protected:
    void SetUp() override {
        GridBuildTest::SetUp();
        MakeStockFile(Dir.filePath("stock.db"), 3);
        Stock = std::make_unique<StockTable>(Dir.filePath("stock.db"));
        Module = std::make_unique<TDataModule>();
        Module->SetName("Data");
        Source = new TKXDBDataSet(Module.get());
        Source->SetName("Stock");
        Source->SetDataSet(&Stock->Table);
    }
    void TearDown() override {
        GridBuildTest::TearDown();
        Module.reset();
        Stock.reset();
    }
    // The master's report, read into the test's report through a stream as the designer reads it.
    void TakeReport(TKXReport& made) {
        TMemoryStream stream;
        made.SaveToStream(stream);
        stream.SetPosition(0);
        Report->LoadFromStream(stream);
    }
    std::unique_ptr<StockTable> Stock;
    std::unique_ptr<TDataModule> Module;
    TKXDBDataSet* Source = nullptr;
};

void ClickEntry(QListWidget* list, const QString& caption, bool twice = false) {
    const QList<QListWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << caption.toStdString();
    const QPoint at = list->visualItemRect(found.front()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Key presses that each type one character, Chinese ones included.
void TypeText(QWidget* widget, const char* utf8) {
    for (const QChar c : QString::fromUtf8(utf8))
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Replaces the title box's text by typing, and stores it with Enter.
void TypeTitle(TKXFormReportMaster& form, const char* utf8) {
    form.edTitle->selectAll();
    TypeText(form.edTitle, utf8);
    QTest::keyClick(form.edTitle, Qt::Key_Return);
}

void TypeField(TKXFormReportMaster& form, const char* field) {
    form.edField->selectAll();
    QTest::keyClicks(form.edField, field);
}

// The preview window and print dialog of the output layer, for one test.
struct ReportWindows {
    TKXPreviewFunction PreviousPreview = KXSetPreviewFunction({});
    TKXPrintDialogFunction PreviousDialog = KXSetPrintDialogFunction({});
    ReportWindows() { KXInstallReportWindows(); }
    ~ReportWindows() {
        KXSetPreviewFunction(PreviousPreview);
        KXSetPrintDialogFunction(PreviousDialog);
    }
};

} // namespace

// Three heading levels over the stock table: "库存明细" spans three columns, "品名" two of them,
// "金额" reaches down through all three heading rows; every record prints its four fields.
TEST_F(MasterBuildTest, ThreeLevelTreeBuildsOverTheTable) {
    TKXGridReportMaster master;
    master.SetDataSet(Source);
    TKXTreeNode* stock = AddColumn(master.Tree(), nullptr, "库存明细");
    TKXTreeNode* goods = AddColumn(master.Tree(), stock, "品名");
    AddColumn(master.Tree(), goods, "名称", "name", 110);
    AddColumn(master.Tree(), goods, "规格", "spec");
    AddColumn(master.Tree(), stock, "数量", "qty", 70);
    AddColumn(master.Tree(), nullptr, "金额", "amount", 90);
    ASSERT_TRUE(master.MakeReport());
    EXPECT_EQ(master.DataSetPath(), "Data.Stock");
    auto& page = dynamic_cast<TKXGridReportPage&>(*master.GridReport().Pages().Pages(0));
    EXPECT_EQ(
        Ranges(page.Grid()),
        (std::vector<std::string>{"A1:C1=库存明细", "A2:B2=品名", "A3=名称", "A4=[Data.Stock.\"name\"]",
                                  "B3=规格", "B4=[Data.Stock.\"spec\"]", "C2:C3=数量",
                                  "C4=[Data.Stock.\"qty\"]", "D1:D3=金额", "D4=[Data.Stock.\"amount\"]"}));
    // Width 0: as wide as the letters the dataset gives the field.
    const int letters = Source->GetFieldWidth("spec");
    ASSERT_GT(letters, 0);
    EXPECT_EQ(page.Grid().GetColWidth(2),
              KXTextWidth(AnsiString(size_t(letters), 'a'),
                          master.Tree().Items(0)->Items(0)->Items(1)->Info().DataFont()));

    TakeReport(master.GridReport());
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 1);
    ExpectGolden("report_master_stock");
    const std::vector<QImage> pages = RasterisePdf(PrintToPdf("master.pdf"), 96);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].save("/tmp/report_master_page.png"));
}

// The wizard is offered for grid reports only; chosen in the new-report dialog it opens the
// master's dialog, where the dataset and a two-level tree are made by mouse and keys; the report
// it writes is read by the designer's report and previewed.
TEST_F(MasterBuildTest, WizardFromTheNewReportDialogToThePreview) {
    KXRegisterGridSimpleWizard();
    TKXTemplForm dialog;
    dialog.Report = Report.get();
    dialog.TemplateMask = "*.rlt";
    dialog.ReportKind = 2;
    PushModalAnswer([&](QDialog&) {
        ClickTab(dialog.Tabs, 1);
        ClickEntry(dialog.WizardList, "Simple Report", true);
        return dialog.result();
    });
    ASSERT_EQ(ShowModalDialog(dialog), mrOk);
    ASSERT_EQ(dialog.ResultKind, 2);
    ASSERT_EQ(dialog.WizardClass, &TKXWizardGridSimple::WizardClass());
    std::unique_ptr<TKXCustomReportWizard> wizard = dialog.WizardClass->Create();

    PushModalAnswer([&](QDialog& shown) {
        auto& form = dynamic_cast<TKXFormReportMaster&>(shown);
        EXPECT_EQ(form.PageControl->currentIndex(), 2); // the data-set tab
        ClickEntry(form.DataSetList, "Data.Stock");
        EXPECT_GT(form.FieldList->count(), 0);
        form.grab().save("/tmp/report_master_dataset_tab.png");
        QTest::mouseClick(form.chkAutoHCenter, Qt::LeftButton, {},
                          QPoint(8, form.chkAutoHCenter->height() / 2));
        EXPECT_TRUE(form.chkAutoHCenter->isChecked());
        ClickTab(form.PageControl, 3);
        QTest::mouseClick(form.btnNewItem, Qt::LeftButton);
        TypeTitle(form, "库存");
        QTest::mouseClick(form.btnNewSubItem, Qt::LeftButton);
        TypeField(form, "name");
        QTest::mouseClick(form.edField, Qt::LeftButton); // the title takes the field's text
        EXPECT_EQ(form.edTitle->text(), "name");
        TypeTitle(form, "名称");
        QTest::mouseClick(form.btnNewItem, Qt::LeftButton);
        TypeTitle(form, "数量");
        TypeField(form, "qty");
        form.grab().save("/tmp/report_master_dialog.png");
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        return form.result();
    });
    ASSERT_TRUE(wizard->Execute());
    TMemoryStream made;
    wizard->SaveToStream(made);
    made.SetPosition(0);
    Report->LoadFromStream(made);
    auto& page = dynamic_cast<TKXGridReportPage&>(*Report->Pages().Pages(0));
    EXPECT_TRUE(page.AutoHCenter);
    EXPECT_EQ(Ranges(page.Grid()),
              (std::vector<std::string>{"A1:B1=库存", "A2=名称", "A3=[Data.Stock.\"name\"]", "B2=数量",
                                        "B3=[Data.Stock.\"qty\"]"}));

    const ReportWindows windows;
    Report->SetModalPreview(true);
    int shownPages = -1;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* form = dynamic_cast<TKXPreviewForm*>(QApplication::activeModalWidget());
        if (!form || form->Preview()->Building) return;
        poll.stop();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        shownPages = form->Preview()->PageCount;
        form->grab().save("/tmp/report_master_preview.png");
        QTest::keyClick(form->Preview()->ScrollBox(), Qt::Key_Escape);
    });
    poll.start();
    Report->ShowReport();
    poll.stop();
    EXPECT_EQ(shownPages, 1);
}

// Cancelled, the wizard makes nothing and says so.
TEST_F(MasterBuildTest, CancelledWizardMakesNoReport) {
    TKXWizardGridSimple wizard;
    PushModalAnswer(CancelDialog());
    EXPECT_FALSE(wizard.Execute());
    TMemoryStream made;
    wizard.SaveToStream(made);
    EXPECT_EQ(made.Size(), 0);
}

// A click on the data-set entry makes its dataset the master's, and its fields are listed;
// Cancel gives the master its dataset back.
TEST_F(MasterBuildTest, CancelGivesTheDataSetBack) {
    TKXGridReportMaster master;
    PushModalAnswer([&](QDialog& shown) {
        auto& form = dynamic_cast<TKXFormReportMaster&>(shown);
        ClickEntry(form.DataSetList, "Data.Stock");
        EXPECT_EQ(master.DataSet(), Source);
        EXPECT_EQ(form.FieldList->count(), 5);
        QTest::mouseClick(form.btnCancel, Qt::LeftButton);
        return form.result();
    });
    EXPECT_FALSE(master.Edit());
    EXPECT_EQ(master.DataSet(), nullptr);
}
