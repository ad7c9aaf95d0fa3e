// Built reports printed to the built-in PDF printer: the pages, copies, collation, page lists
// and page sets that reach the file, and one file per document even when the paper changes.
#include "component/KXReport/core/engine/build_harness.h"
#include "support/idle_windows.h"
#include "support/report_windows_scope.h"

#include "../bench/layout_builders.h"

#include "../printer/printer_fixture.h"
#include "core/report/report_operations.h"
#include "core/printer/printer.h"
#include "output/print/page_setup.h"
#include "output/preview/preview_form.h"
#include "output/print/print_dialog.h"
#include "output/print/progress_window.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/printing/pdf_reader.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"
#include "platform/script/script_texts.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int32_t H = 10000;
constexpr int32_t W = 50000;
const std::pair<int, int> A4{595, 842}, A5{420, 595};
constexpr int A5Paper = 11;

// The smallest rectangle holding every dark pixel of the page; empty when there is none.
QRect DarkBounds(const QImage& page) {
    QRect bounds;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb pixel = page.pixel(x, y);
            if (qRed(pixel) < 128 && qGreen(pixel) < 128 && qBlue(pixel) < 128) bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

// Pixels at 96 per inch of a length in thousandths of a millimetre.
int Px(double thousandths) {
    return qRound(thousandths / 25400.0 * 96);
}

class PrintTest : public BuildTest {
  protected:
    void SetUp() override {
        KXStopPrinterUnit();
        FPrevious = SetPrintSystem(std::make_unique<QtPrintSystem>());
        KXStartPrinterUnit();
        BuildTest::SetUp();
        Report->OnShowError = [](const AnsiString& text) { ADD_FAILURE() << text; };
        Report->PrinterName = PdfPrinterName();
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= 25; ++i)
            rows.push_back({Variant("Item" + std::to_string(i))});
        AddTable("Items", {"Name"}, rows);
        AddBand<TKXBandMasterData>("Data", 0, H)->SetDataSetName("Items");
        AddMemo("Name", 0, 0, W, H, "[Items.Name]");
    }
    void TearDown() override {
        BuildTest::TearDown();
        KXStopPrinterUnit();
        SetPrintSystem(std::move(FPrevious));
    }
    // The file the next job on the report's printer writes. Once a thread of the engine has
    // run in this process the report prints on a printer of its own, not on the process's.
    void PrintTo(const char* name) {
        Report->ReportPrinter().FileName = cp936::FromUnicode(Dir.filePath(name));
    }
    std::vector<std::pair<int, int>> Print(const char* name, const AnsiString& pages, int copies,
                                           bool collate, int pageSet) {
        PrintTo(name);
        Report->PrintPreparedReport(pages, copies, collate, pageSet);
        return PdfPageSizes(Dir.filePath(name));
    }
    // A black box 50 mm by 20 mm at (100 mm, 100 mm) on an A4 page of its own.
    void BoxOnlyLayout() {
        Report->Pages().Clear();
        Page = Report->Pages().AddReportPage();
        Page->SetName("Page1");
        Page->ChangePaper(9, 0, 0, 0xFFFF, 0);
        Page->MarginLeft = Page->MarginTop = 0;
        AddBand<TKXBandReportTitle>("Title", 0, 150000);
        AddMemo("Box", 100000, 100000, 50000, 20000, "")->SetFillColor(0);
    }
    QTemporaryDir Dir;

  private:
    std::unique_ptr<PrintSystem> FPrevious;
};

} // namespace

// 25 rows of 10 mm on a 297 mm page: 3 pages.
TEST_F(PrintTest, PageListsCopiesAndSets) {
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 3);
    struct Case {
        const char* Name;
        AnsiString Pages;
        int Copies;
        bool Collate;
        int PageSet;
        size_t Expected;
    };
    const Case cases[] = {
        {"all.pdf", "", 1, false, 0, 3},          {"from2.pdf", "2-", 2, true, 0, 4},
        {"uncollated.pdf", "2-", 2, false, 0, 4}, {"list.pdf", "1,3", 1, false, 0, 2},
        {"odd.pdf", "", 1, false, 1, 2},          {"even.pdf", "", 1, false, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto sizes = Print(c.Name, c.Pages, c.Copies, c.Collate, c.PageSet);
        EXPECT_EQ(sizes.size(), c.Expected);
        for (const auto& size : sizes)
            EXPECT_EQ(size, A4);
        EXPECT_EQ(Report->State, 3);
    }
}

// A second design page on A5 that asks for a new job still lands in the same file: the PDF
// printer would otherwise ask for a second file name in the middle of the document.
TEST_F(PrintTest, PaperChangeKeepsOneFile) {
    TKXReportPage* second = Report->Pages().AddReportPage();
    second->SetName("Page2");
    second->ChangePaper(11, 0, 0, 0xFFFF, 0);
    second->NewPrintJob = true;
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 4);
    EXPECT_EQ(Report->EndPages().Pages(3)->PageSize, 11);
    const auto sizes = Print("mixed.pdf", "", 1, false, 0);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{A4, A4, A4, A5}));
}

// Scaling in percent draws the page smaller from the paper's corner; a paper to fit to puts
// every page on that paper, scaled by the papers' widths and heights.
TEST_F(PrintTest, ScaledAndFitToPaper) {
    BoxOnlyLayout();
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 1);
    struct Case {
        const char* Name;
        int Scale, Paper;
        std::pair<int, int> Size;
        double ScaleX, ScaleY;
    };
    const Case cases[] = {
        {"half.pdf", 50, -1, A4, 0.5, 0.5},
        {"a5.pdf", 100, A5Paper, A5, 1480.0 / 2100, 2100.0 / 2970},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Report->PrintScale = c.Scale;
        Report->Print.FitPaperSize = c.Paper;
        Report->Print.FitPaperWidth = 1480;
        Report->Print.FitPaperHeight = 2100;
        ASSERT_EQ(Print(c.Name, "", 1, false, 0), std::vector{c.Size});
        EXPECT_EQ(Report->PrintScale, 100);
        EXPECT_EQ(Report->Print.FitPaperSize, -1);
        const std::vector<QImage> pages = RasterisePdf(Dir.filePath(c.Name), 96);
        ASSERT_EQ(pages.size(), 1u);
        pages[0].save(QDir::temp().filePath(QString("kx_scaled_%1.png").arg(c.Name)));
        const QRect box = DarkBounds(pages[0]);
        EXPECT_NEAR(box.left(), Px(100000 * c.ScaleX), 1);
        EXPECT_NEAR(box.top(), Px(100000 * c.ScaleY), 1);
        EXPECT_NEAR(box.width(), Px(50000 * c.ScaleX), 2);
        EXPECT_NEAR(box.height(), Px(20000 * c.ScaleY), 2);
    }
}

// The report's print routine through its print dialog, driven as a person would: the scale
// paper list chooses A5, OK prints every page on A5.
TEST_F(PrintTest, PrintDialogPaperReachesThePrint) {
    ReportWindowsScope windows;
    PrintTo("dialog.pdf");
    PushModalAnswer([](QDialog& dialog) {
        auto& form = dynamic_cast<TKXPrintDialogForm&>(dialog);
        const int a5 = form.cmbScalePapers->findText("A5");
        EXPECT_GT(a5, 0);
        form.cmbScalePapers->setFocus();
        for (int i = 0; i < a5; ++i)
            QTest::keyClick(form.cmbScalePapers, Qt::Key_Down);
        EXPECT_EQ(form.cmbScalePapers->currentIndex(), a5);
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        return dialog.result();
    });
    Report->PrintReport();
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_EQ(PdfPageSizes(Dir.filePath("dialog.pdf")), (std::vector<std::pair<int, int>>{A5, A5, A5}));
    EXPECT_EQ(Report->Print.FitPaperSize, -1);
}

// Each printed page drawn by the PDF reader matches the same prepared page drawn on a screen
// canvas at 96 per inch within a pixel, on an A4 page and on an A5 landscape page of one
// report.
TEST_F(PrintTest, PrintedPagesMatchTheScreenDrawing) {
    Page->ChangePaper(9, 0, 0, 0xFFFF, 0);
    TKXReportPage* second = Report->Pages().AddReportPage();
    second->SetName("Page2");
    second->ChangePaper(A5Paper, 0, 0, 0xFFFF, 1);
    auto* title = new TKXBandReportTitle;
    title->SetParentPage(second);
    title->SetName("Title2");
    title->mmWidth = 150000;
    title->mmHeight = 30000;
    auto* memo = new TKXMemoView;
    memo->SetParentPage(second);
    memo->mmLeft = 20000;
    memo->mmTop = 5000;
    memo->mmWidth = 120000;
    memo->mmHeight = 20000;
    memo->SetFillColor(0xC0E0FF);
    memo->Memo().Add("Landscape A5");
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 2);
    ASSERT_EQ(Print("match.pdf", "", 1, false, 0), (std::vector<std::pair<int, int>>{A4, {595, 420}}));
    const std::vector<QImage> printed = RasterisePdf(Dir.filePath("match.pdf"), 96);
    ASSERT_EQ(printed.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TKXEndPage& page = *Report->EndPages().Pages(i);
        QImage screen(printed[size_t(i)].size(), QImage::Format_RGB32);
        screen.fill(Qt::white);
        {
            TCanvas canvas(&screen);
            page.Draw(canvas, TRect{0, 0, screen.width(), screen.height()});
        }
        page.FreeObjects();
        screen.save(QDir::temp().filePath(QString("kx_report_screen_%1.png").arg(i)));
        printed[size_t(i)].save(QDir::temp().filePath(QString("kx_report_printed_%1.png").arg(i)));
        EXPECT_EQ(DrawingPixelsWithoutMatch(screen, printed[size_t(i)]), 0);
        EXPECT_EQ(DrawingPixelsWithoutMatch(printed[size_t(i)], screen), 0);
    }
}

// The progress window shows each printed page; its Cancel stops the print after that page.
TEST_F(PrintTest, ProgressWindowCancelStopsThePrint) {
    ReportWindowsScope windows;
    Report->ReportInfo.Title = "Loans";
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 3);
    std::vector<int> printed;
    QString caption, line;
    Report->OnEndPrintPage = [&](int& index, bool&) {
        printed.push_back(index);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TKXProgressForm*>(window); form && form->isVisible()) {
                caption = form->windowTitle();
                line = form->Label1->text();
                QTest::mouseClick(form->btnCancel, Qt::LeftButton);
            }
    };
    PrintTo("cancelled.pdf");
    Report->PrintPreparedReport("", 1, false, 0);
    EXPECT_FALSE(QFile::exists(Dir.filePath("cancelled.pdf"))) << "a cancelled print leaves no file";
    EXPECT_EQ(printed, std::vector<int>{0});
    EXPECT_TRUE(Report->Terminated);
    EXPECT_EQ(caption, QString::fromUtf8("正在准备报表 - Loans"));
    EXPECT_EQ(line, QString::fromUtf8("正在打印页:  1"));
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TKXProgressForm*>(window) && window->isVisible())
            << "the window stays open";
}

// The page's background picture prints with the page, and stays off the paper when only the
// overlay is printed.
TEST_F(PrintTest, BackgroundPictureUnlessOverlayOnly) {
    BoxOnlyLayout();
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    TBitmap bitmap;
    bitmap.SetImage(red);
    TPicture picture;
    picture.SetGraphic(&bitmap);
    Page->SetBackPicture(&picture);
    Page->BackPictureWidth = 200;
    Page->BackPictureHeight = 100;
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().BkPictureCount(), 1);
    const auto redShare = [](const QImage& page) {
        int count = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                count += qRed(page.pixel(x, y)) > 200 && qGreen(page.pixel(x, y)) < 60 &&
                         qBlue(page.pixel(x, y)) < 60;
        return count;
    };
    Print("background.pdf", "", 1, false, 0);
    const std::vector<QImage> with = RasterisePdf(Dir.filePath("background.pdf"), 96);
    ASSERT_EQ(with.size(), 1u);
    EXPECT_NEAR(redShare(with[0]), 200 * 100, 400); // its own size at the page's corner
    Report->Print.PrintAllObjects = false;
    Print("overlay.pdf", "", 1, false, 0);
    const std::vector<QImage> without = RasterisePdf(Dir.filePath("overlay.pdf"), 96);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(redShare(without[0]), 0);
    EXPECT_TRUE(Report->Print.PrintAllObjects); // back to all objects after the print
}

namespace {

// A host's preview that records what it is bound to.
class RecordingPreview : public TKXIdlePreview {
  public:
    void Connect(TKXCustomReport* report) override { Bound.push_back(report); }
    std::vector<TKXCustomReport*> Bound;
};

// The same report on a printer of paper (not files), whose jobs are recorded page by page.
class PrintJobsTest : public BuildTest {
  protected:
    void SetUp() override {
        KXStopPrinterUnit();
        auto fake = std::make_unique<FakePrintSystem>();
        FakePrinter office = FakePrintersTest::Printer("Office", {9, 11}, {{2100, 2970}, {1480, 2100}});
        FakePrinter draft = FakePrintersTest::Printer("Draft", {9}, {{2100, 2970}});
        fake->Printers = {office, draft};
        fake->Default = "Office";
        Fake = fake.get();
        FPrevious = SetPrintSystem(std::move(fake));
        KXStartPrinterUnit();
        BuildTest::SetUp();
        Report->OnShowError = [](const AnsiString& text) { ADD_FAILURE() << text; };
        AddTable("Items", {"Name"}, {{Variant("a")}, {Variant("b")}, {Variant("c")}, {Variant("d")}});
        AddBand<TKXBandMasterData>("Data", 0, 30000)->SetDataSetName("Items");
        AddMemo("Name", 0, 0, W, H, "[Items.Name]");
        Page->NewPrintJob = true;
        TKXReportPage* second = Report->Pages().AddReportPage();
        second->SetName("Page2");
        second->ChangePaper(A5Paper, 0, 0, 0xFFFF, 0);
    }
    void TearDown() override {
        BuildTest::TearDown();
        KXStopPrinterUnit();
        SetPrintSystem(std::move(FPrevious));
    }
    // Per job the paper id of each page.
    std::vector<std::vector<int>> Jobs() const {
        std::vector<std::vector<int>> jobs;
        for (const auto& job : Fake->Jobs) {
            jobs.emplace_back();
            for (const auto& page : job->Pages)
                jobs.back().push_back(page->Mode.dmPaperSize);
        }
        return jobs;
    }

    FakePrintSystem* Fake = nullptr;

  private:
    std::unique_ptr<PrintSystem> FPrevious;
};

} // namespace

// Pages of one design page stay in one job though it asks for new jobs; a page on other paper,
// or the first page of another design page asking for a new job, starts a new one. Fitting
// every page to one paper leaves only the design pages' own requests.
TEST_F(PrintJobsTest, JobsFollowPaperAndNewJobRequests) {
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 3); // two pages of three and one rows, one A5 page
    Report->PrintPreparedReport({}, 1, false, 0);
    EXPECT_EQ(Jobs(), (std::vector<std::vector<int>>{{9, 9}, {11}}));

    Fake->Jobs.clear();
    Report->Print.FitPaperSize = 9;
    Report->Print.FitPaperWidth = 2100;
    Report->Print.FitPaperHeight = 2970;
    Report->PrintPreparedReport({}, 1, false, 0);
    EXPECT_EQ(Jobs(), (std::vector<std::vector<int>>{{9, 9, 9}}));

    Fake->Jobs.clear();
    // The build reads the layout back at its end: the page is another object now.
    dynamic_cast<TKXReportPage&>(*Report->Pages().Pages(1)).NewPrintJob = true;
    ASSERT_TRUE(Report->PrepareReport());
    const int firstPages = Report->EndPages().Count() - 1;
    Report->Print.FitPaperSize = 9;
    Report->PrintPreparedReport({}, 1, false, 0);
    EXPECT_EQ(Jobs(), (std::vector<std::vector<int>>{std::vector<int>(size_t(firstPages), 9), {9}}));
}

// The end-of-page handler gets the loop's own index and may move it, also before the first
// page, which then prints again.
TEST_F(PrintJobsTest, EndOfPageHandlerMovesTheLoop) {
    ASSERT_TRUE(Report->PrepareReport());
    ASSERT_EQ(Report->EndPages().Count(), 3);
    for (bool collate : {true, false}) {
        SCOPED_TRACE(collate);
        std::vector<int> seen;
        Report->OnEndPrintPage = [&seen](int& index, bool&) {
            seen.push_back(index);
            if (seen.size() == 1) index = -3;
        };
        Fake->Jobs.clear();
        Report->PrintPreparedReport({}, 1, collate, 0);
        EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 2}));
    }
}

// The printer chosen in the print dialog takes the job; afterwards the report is back on the
// printer it named. Cancel prints nothing, changes no printer and answers false.
TEST_F(PrintJobsTest, PrinterChosenInTheDialog) {
    ReportWindowsScope windows;
    Report->SelectPrinter("Office");
    const auto choose = [](const char* name, bool ok) {
        PushModalAnswer([name, ok](QDialog& dialog) {
            auto& form = dynamic_cast<TKXPrintDialogForm&>(dialog);
            const int item = form.cmbPrinters->findText(name);
            EXPECT_GT(item, 0);
            form.cmbPrinters->setFocus();
            while (form.cmbPrinters->currentIndex() < item)
                QTest::keyClick(form.cmbPrinters, Qt::Key_Down);
            QTest::mouseClick(ok ? form.btnOK : form.btnCancel, Qt::LeftButton);
            return dialog.result();
        });
    };
    choose("Draft", false);
    EXPECT_FALSE(Report->PrintReport());
    EXPECT_TRUE(Fake->Jobs.empty());
    EXPECT_EQ(Report->ReportPrinter().GetPrinterName(), "Office");

    choose("Draft", true);
    EXPECT_TRUE(Report->PrintReport());
    EXPECT_EQ(PendingModalAnswers(), 0);
    ASSERT_FALSE(Fake->Jobs.empty());
    for (const auto& job : Fake->Jobs)
        EXPECT_EQ(job->Device, "Draft");
    EXPECT_EQ(Report->PrinterName, "Office");
    EXPECT_EQ(Report->ReportPrinter().GetPrinterName(), "Office");
}

// The host's preview is released from the report while the pages are built for the print, and
// kept afterwards; a print that does not happen leaves it released too.
TEST_F(PrintJobsTest, HostPreviewIsReleasedForThePrint) {
    ReportWindowsScope windows;
    RecordingPreview preview;
    Report->Preview = &preview;
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        preview.Bound.clear();
        PushModalAnswer([ok](QDialog& dialog) {
            auto& form = dynamic_cast<TKXPrintDialogForm&>(dialog);
            QTest::mouseClick(ok ? form.btnOK : form.btnCancel, Qt::LeftButton);
            return dialog.result();
        });
        Report->PrintReport();
        EXPECT_EQ(PendingModalAnswers(), 0);
        EXPECT_EQ(preview.Bound, std::vector<TKXCustomReport*>{nullptr});
        EXPECT_EQ(Report->Preview, &preview);
    }
    EXPECT_FALSE(Fake->Jobs.empty());
}

// Showing prepared pages draws every object again, whatever an earlier print left.
// A print without a preview whose script's main block never ends: the progress window is up
// while the main block runs, and its Cancel ends the build; nothing is printed.
TEST_F(PrintJobsTest, ProgressWindowCancelsAMainBlockThatNeverEnds) {
    ReportWindowsScope windows;
    BindScripts();
    SetScript({"begin", "  while True do", "  begin", "  end;", "end."});
    Report->ShowPrintDialog = false;
    std::vector<AnsiString> errors;
    Report->OnShowError = [&](const AnsiString& text) { errors.push_back(text); };
    QString caption;
    QTimer hook;
    QObject::connect(&hook, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TKXProgressForm*>(window); form && form->isVisible()) {
                caption = form->windowTitle();
                QTest::mouseClick(form->btnCancel, Qt::LeftButton);
            }
    });
    hook.start(20);
    Report->PrintReport();
    hook.stop();
    EXPECT_EQ(caption, QString::fromUtf8("正在准备报表"));
    EXPECT_TRUE(Report->Terminated);
    EXPECT_EQ(Report->EndPages().Count(), 0);
    EXPECT_TRUE(Fake->Jobs.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(KXRtlText(scripttext::Cancelled)), AnsiString::npos) << errors[0];
}

TEST_F(PrintJobsTest, ShowingPreparedPagesDrawsEveryObject) {
    Report->ThreadPrepareReport = false;
    Report->Print.PrintAllObjects = false;
    Report->ShowPreparedReport(); // no pages yet: no window
    EXPECT_TRUE(Report->Print.PrintAllObjects);
}

// The report's preview window: the buttons, start folder and page-setup notification the report
// hands it; a page setup confirmed there reaches the report's pages, so the pages built again
// keep the new paper and margins.
TEST_F(PrintJobsTest, PreviewWindowTakesTheReportsSettingsAndItsPageSetup) {
    ReportWindowsScope windows;
    Report->SetModalPreview(false);
    Report->ThreadPrepareReport = false;
    Report->PreviewSettings.PreviewInitialDir = "/srv/loans";
    std::vector<int> notified;
    Report->OnPageSetup = [&notified](TKXPageSetting& setting) { notified.push_back(setting.PaperSize); };
    std::vector<TObject*> saved;
    Report->OnPreviewSaveReportEvent = [&saved](TObject* report) { saved.push_back(report); };
    Report->PreviewOptions.RulerVisible = true;
    Report->ShowReport();
    TKXPreviewForm* form = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* open = dynamic_cast<TKXPreviewForm*>(widget); open && open->isVisible()) form = open;
    ASSERT_TRUE(form);
    TKXPreview& preview = *form->Preview();
    EXPECT_EQ(preview.InitialDir, "/srv/loans");
    EXPECT_TRUE(preview.ToolVisible(ptPageSetup));
    EXPECT_FALSE(preview.ToolVisible(ptDesign));
    EXPECT_TRUE(preview.Options()->RulerVisible);
    EXPECT_NE(preview.Options(), &Report->PreviewOptions);
    QTest::mouseClick(preview.Button(ptSave), Qt::LeftButton); // the host's save, not a dialog
    EXPECT_EQ(saved, std::vector<TObject*>{Report.get()});

    PushModalAnswer([](QDialog& dialog) {
        auto& setup = dynamic_cast<TKXPageSetupForm&>(dialog);
        setup.cmbPaperNames->setFocus();
        const int a5 = setup.PrinterInfo->GetPaperIndex(A5Paper);
        while (setup.cmbPaperNames->currentIndex() < a5)
            QTest::keyClick(setup.cmbPaperNames, Qt::Key_Down);
        setup.PageControl1->setCurrentWidget(setup.TabSheet2);
        setup.LeftEdit->setFocus();
        QTest::keyClick(setup.LeftEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(setup.LeftEdit, "3");
        QTest::mouseClick(setup.btnOK, Qt::LeftButton);
        return dialog.result();
    });
    QTest::mouseClick(preview.Button(ptPageSetup), Qt::LeftButton);
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_EQ(notified, std::vector<int>{A5Paper});
    for (int i = 0; i < Report->Pages().Count(); ++i) {
        auto& page = dynamic_cast<TKXReportPage&>(*Report->Pages().Pages(i));
        EXPECT_EQ(page.PageSize, A5Paper) << i;
        EXPECT_EQ(page.MarginLeft, 30000) << i;
    }
    ASSERT_GT(Report->EndPages().Count(), 0);
    for (int i = 0; i < Report->EndPages().Count(); ++i) {
        EXPECT_EQ(Report->EndPages().Pages(i)->PageSize, A5Paper) << i;
        EXPECT_EQ(Report->EndPages().Pages(i)->MarginLeft, 30000) << i;
    }
    form->close();
}

// The grouped list of the build benchmarks, 150 rows in two passes ("page N of M"), printed to
// the PDF printer: its pages, and their text as poppler reads it laid out, stay as they were
// printed when the file was written.
TEST(GroupedListPrintTest, PagesAndTextStayAsPrinted) {
    ReportWindowsScope windows;
    RegisterBuildClasses();
    KXStopPrinterUnit();
    std::unique_ptr<PrintSystem> previous = SetPrintSystem(std::make_unique<QtPrintSystem>());
    KXStartPrinterUnit();
    {
        ItemsSource items(150);
        TKXReport report;
        report.Datasets.push_back(&items.Connection.Source);
        BuildGroupedList(report);
        report.OnShowError = [](const AnsiString& text) { ADD_FAILURE() << text; };
        report.SelectPrinter(PdfPrinterName());
        const QString pdf = items.File.FilePath("grouped_list.pdf");
        report.ReportPrinter().FileName = cp936::FromUnicode(pdf);
        EXPECT_TRUE(report.PrepareReport());
        report.PrintPreparedReport({}, 1, false, 0);
        EXPECT_EQ(PdfPageSizes(pdf), (std::vector<std::pair<int, int>>(4, A4)));
        ExpectGoldenFile(std::string(KX_TEST_FIXTURES) + "/print/grouped_list.txt",
                         RunPdfTool("pdftotext", {"-layout", pdf, "-"}).toStdString());
        report.EndPages().Clear();
    }
    KXStopPrinterUnit();
    SetPrintSystem(std::move(previous));
}
