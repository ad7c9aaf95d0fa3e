// Column trees over an SQLite table built into prepared pages: headings merged over their
// columns, leaves printing their fields; and the "Simple Report" wizard run from the grid
// designer's new-report dialog to a previewed report.
#include "../grid_build_support.h"
#include "master_support.h"

#include "core/base/ui_helpers.h"
#include "core/datasource/dataset.h"
#include "core/report/report_operations.h"
#include "designer/editors/new_report_dialog.h"
#include "designer/grid/report_master_editor.h"
#include "designer/grid/simple_wizard.h"
#include "grid/master/grid_report_master.h"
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

#include <cstdio>
#include <sstream>

namespace {

class MasterBuildTest : public GridBuildTest {
  protected:
    void SetUp() override {
        GridBuildTest::SetUp();
        KXRegisterReportMasterEditor();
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

// Columns of width 0 over a table whose text fields hold hundreds of letters: the widths taken
// from the fields share the paper's printable width, so every column and its heading print on
// the page; a column of a given width keeps it.
TEST_F(MasterBuildTest, AutomaticWidthsFitThePage) {
    const bool written = WriteSqliteFile(
        Dir.filePath("books.db"),
        "CREATE TABLE books (code VARCHAR(20), title VARCHAR(255), author VARCHAR(100), category VARCHAR(40), "
        "price REAL)",
        "INSERT INTO books VALUES (?, ?, ?, ?, ?)", 3, [](int i) {
            return QVariantList{QString("B%1").arg(1001 + i), QString::fromUtf8("书名%1").arg(i),
                                QString::fromUtf8("作者%1").arg(i), "novel", 10.5 + i};
        });
    ASSERT_TRUE(written);
    TADOConnection connection;
    connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(Dir.filePath("books.db")));
    TADOTable books;
    books.SetConnection(&connection);
    books.SetTableName("books");
    books.Open();
    Source->SetDataSet(&books);
    TKXGridReportMaster master;
    master.SetDataSet(Source);
    TKXTreeNode* info = AddColumn(master.Tree(), nullptr, "图书信息");
    AddColumn(master.Tree(), info, "书号", "code");
    AddColumn(master.Tree(), info, "书名", "title");
    TKXTreeNode* publishing = AddColumn(master.Tree(), nullptr, "出版信息");
    AddColumn(master.Tree(), publishing, "作者", "author");
    AddColumn(master.Tree(), publishing, "分类", "category", 60);
    AddColumn(master.Tree(), nullptr, "定价", "price");
    ASSERT_TRUE(master.MakeReport());
    auto& page = dynamic_cast<TKXGridReportPage&>(*master.GridReport().Pages().Pages(0));
    const int printable = page.PagePixelWidth() - page.GetspValue(kxpmMarginLeft) - page.GetspValue(kxpmMarginRight);
    int total = 0;
    for (int col = 1; col < page.Grid().ColCount(); ++col)
        total += page.Grid().GetColWidth(col) + 1;
    EXPECT_LE(total, printable);
    EXPECT_EQ(page.Grid().GetColWidth(4), 60);
    // The title column, the widest field, stays the widest column.
    for (int col : {1, 3, 5})
        EXPECT_GT(page.Grid().GetColWidth(2), page.Grid().GetColWidth(col)) << col;

    TakeReport(master.GridReport());
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_GE(Report->EndPages().Count(), 1);
    // Every printed object lies inside the paper ("page 1 paper <width>x<height> ...", then
    // "  <class> <left>,<top> <width>x<height> <text>", positions in thousandths of a millimetre).
    const std::string dump = Dump();
    std::istringstream lines(dump);
    std::string line;
    long paper = 0;
    int objects = 0;
    while (std::getline(lines, line)) {
        long width = 0, height = 0, left = 0, top = 0, w = 0, h = 0;
        if (std::sscanf(line.c_str(), "page %*d paper %ldx%ld", &width, &height) == 2) paper = width * 100;
        char name[64] = {};
        if (std::sscanf(line.c_str(), "  %63s %ld,%ld %ldx%ld", name, &left, &top, &w, &h) == 5) {
            ++objects;
            EXPECT_LE(left + w, paper) << line;
        }
    }
    EXPECT_GT(objects, 5);
    Source->SetDataSet(&Stock->Table);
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
