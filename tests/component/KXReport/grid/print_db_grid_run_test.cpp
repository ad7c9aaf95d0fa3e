// A data grid over an SQLite table printed through TKXPrintDBGrid: the prepared pages built
// from its visible columns, and the run's preview, print and design actions.
#include "grid_build_support.h"
#include "support/idle_windows.h"

#include "core/base/application.h"
#include "core/report/report_operations.h"
#include "core/export/report_designer.h"
#include "grid/print_db_grid.h"
#include "output/preview/preview_form.h"
#include "output/preview/report_windows.h"
#include "core/engine/startup.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class DBGridPrintTest : public GridBuildTest {
  protected:
    void SetUp() override {
        GridBuildTest::SetUp();
        KXClassStartup();
        Report.reset(); // the printer's engine report takes its place
    }
    void TearDown() override {
        Report.release();
        Printer.reset();
        Grid.reset();
        Source.SetDataSet(nullptr);
        Stock.reset();
        Report = std::make_unique<TKXReport>();
        GridBuildTest::TearDown();
    }
    // Name, a hidden spec column, quantity, price and amount, with Chinese titles; the printer
    // prints on the PDF printer without asking.
    void MakeGrid(int rows) {
        MakeStockFile(Dir.filePath("stock.db"), rows);
        Stock = std::make_unique<StockTable>(Dir.filePath("stock.db"));
        Source.SetDataSet(&Stock->Table);
        Grid = std::make_unique<TDBGrid>();
        Grid->SetDataSource(&Source);
        const char* titles[] = {"名称", "规格", "数量", "单价", "金额"};
        for (int i = 0; i < 5; ++i)
            Grid->Columns().Items(i)->Title().SetCaption(cp936::FromUtf8(titles[i]));
        Grid->Columns().Items(0)->SetWidth(110);
        Grid->Columns().Items(1)->SetVisible(false);
        Printer = std::make_unique<TKXPrintDBGrid>();
        Printer->SetDBGrid(Grid.get());
        Printer->PlusZnKXVar().SetValue(cp936::FromUtf8("查询条件"), Variant(cp936::FromUtf8("'全部'")));
        Printer->PrintInfo_TitleRow = cp936::FromUtf8("库存清单");
        Printer->PrintInfo_FooterRow = cp936::FromUtf8("制表：仓库");
        Printer->PageLayout().PrinterName = PdfPrinterName();
        Printer->ReportSettings().ShowPrintDialog = false;
        Report.reset(&Printer->GetReport());
        Report->OnShowError = [](const AnsiString& text) { ADD_FAILURE() << cp936::ToUtf8(text); };
    }
    std::unique_ptr<StockTable> Stock;
    TDataSource Source;
    std::unique_ptr<TDBGrid> Grid;
    std::unique_ptr<TKXPrintDBGrid> Printer;
};

// The output layer's preview window and print dialog, for one test.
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

// The visible columns with their titles and widths, the count under the first and sums under
// the quantity and amount (not the price), the title line above and the footer line below.
TEST_F(DBGridPrintTest, VisibleColumnsSumsAndLinesReachThePages) {
    MakeGrid(3);
    Printer->ReportOptions |= kxgoGridNumber;
    Printer->BuildReport();
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 1);
    ExpectGolden("print_db_grid_stock");
}

// More records than a page holds: the column titles start every page, the title lines only the
// first, the sums and the footer line follow the last record; the footer message ends every page.
TEST_F(DBGridPrintTest, ColumnTitlesRepeatOnEveryPage) {
    MakeGrid(80);
    Printer->PageFooterMsg().CenterMemo()->Add(cp936::FromUtf8("第 [_KX_Page] 页"));
    Printer->BuildReport();
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 3);
    ExpectGolden("print_db_grid_three_pages");
}

// Print builds and, through the print dialog's settings taken unseen, writes every page to the
// printer's PDF file.
TEST_F(DBGridPrintTest, PrintActionWritesThePdf) {
    MakeGrid(80);
    const ReportWindows windows;
    const QString pdf = Dir.filePath("grid.pdf");
    KXPrinter().FileName = cp936::FromUnicode(pdf);
    Printer->Run(2);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(PdfPageSizes(pdf), (std::vector<std::pair<int, int>>(3, {595, 842})));
    const std::vector<QImage> pages = RasterisePdf(pdf, 96);
    ASSERT_EQ(pages.size(), 3u);
    pages[1].save("/tmp/print_db_grid_page2.png");
    // The second page opens with the column titles.
    EXPECT_GT(DarkShare(pages[1], QRect(57, 57, 300, 26)), 0.01);
}

// Preview opens the preview window on the built pages with the settings' buttons and title;
// Escape closes it.
TEST_F(DBGridPrintTest, PreviewActionShowsThePages) {
    MakeGrid(80);
    const ReportWindows windows;
    Printer->ReportSettings().ReportTitle = cp936::FromUtf8("库存");
    Printer->ReportSettings().PreviewButtons = 127 & ~(1 << pbPrint);
    int shownPages = -1;
    bool printOffered = true;
    QString caption;
    // The build pumps messages before the window opens: wait for the modal window.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* form = dynamic_cast<TKXPreviewForm*>(QApplication::activeModalWidget());
        // The window opens first and the pages are built inside it: wait for the whole report.
        if (!form || form->Preview()->Building) return;
        poll.stop();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        shownPages = form->Preview()->PageCount;
        printOffered = form->Preview()->Button(ptPrint)->isVisible();
        EXPECT_TRUE(form->Preview()->Button(ptClose)->isVisible());
        caption = form->windowTitle();
        form->grab().save("/tmp/print_db_grid_preview.png");
        QTest::keyClick(form->Preview()->ScrollBox(), Qt::Key_Escape);
    });
    poll.start();
    Printer->ShowReport();
    poll.stop();
    EXPECT_EQ(shownPages, 3);
    EXPECT_FALSE(printOffered); // the buttons and the title come from the report settings
    EXPECT_EQ(caption, QString::fromUtf8("预览 - 库存"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

namespace {

// A designer window that notes what it was opened on and closes at once.
class TTestDesigner : public TKXIdleDesigner {
    KX_CLASS(TTestDesigner)
  public:
    static inline TObject* OpenedOn = nullptr;
    static inline int Pages = -1;
    static inline bool WasModal = false;

  protected:
    void showEvent(QShowEvent*) override {
        OpenedOn = Report;
        Pages = static_cast<TKXReport*>(Report)->Pages().Count();
        WasModal = isModal();
        QTimer::singleShot(0, this, &QWidget::close);
    }
};

} // namespace

KX_DEFINE_CLASS(TTestDesigner, TKXReportDesigner, nullptr, &CreateInstance<TTestDesigner>)

// Design opens the designer class's window modally on the built report, which keeps the
// layout afterwards; with no designer installed nothing opens and the layout is still built.
TEST_F(DBGridPrintTest, DesignActionOpensTheDesignerOnTheBuiltLayout) {
    MakeGrid(3);
    ASSERT_EQ(KXGridDesignerClass, nullptr);
    Printer->DesignReport();
    EXPECT_EQ(TTestDesigner::OpenedOn, nullptr);
    EXPECT_EQ(Report->Pages().Count(), 1);
    EXPECT_FALSE(GridReport().DesignReport());

    GridReport().DesignerClass = &TTestDesigner::StaticClassInfo();
    Printer->DesignReport();
    EXPECT_EQ(TTestDesigner::OpenedOn, Report.get());
    EXPECT_EQ(TTestDesigner::Pages, 1);
    EXPECT_TRUE(TTestDesigner::WasModal);
    EXPECT_EQ(Report->Pages().Count(), 1);
    EXPECT_EQ(Report->State, 0);
}

// A title with double quotation marks goes into the cell's expression as it stands; the field
// part is read up to its last quotation mark, so the column still prints its values and sum.
TEST_F(DBGridPrintTest, TitleWithQuotesStillBindsTheColumn) {
    MakeGrid(3);
    Grid->Columns().Items(2)->Title().SetCaption(cp936::FromUtf8("数量\"件\""));
    Printer->BuildReport();
    auto& page = dynamic_cast<TKXGridReportPage&>(*Report->Pages().Pages(0));
    EXPECT_EQ(page.Grid().Cells(2, 4)->GetText(), cp936::FromUtf8("[网格数据表.\"数量\"件\"\"]"));
    ASSERT_TRUE(Report->PrepareReport());
    const std::string dump = Dump();
    EXPECT_NE(dump.find("29633,32279 17463x6879 30\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("29633,39158 17463x6879 60\n"), std::string::npos) << dump; // the sum
}
