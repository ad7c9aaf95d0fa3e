// ShowReport with the preview window open while the report is built from an SQLite file: the
// first page is on screen while later pages are still being formed, the window's cancel and
// close stop the build, the progress window's Cancel stops a build without a preview, and the
// report builds completely again afterwards.
#include "component/KXReport/output/dialog_fixture.h"
#include "output/print/page_setup.h"
#include "output/preview/preview_form.h"
#include "output/print/progress_window.h"
#include "output/preview/report_windows.h"

#include "core/engine/startup.h"
#include "core/datasource/dataset.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/report/report.h"
#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"
#include "support/band_layouts.h"
#include "support/sqlite_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int Rows = 3000;

void MakeDatabase(const QString& file) {
    const bool written = WriteSqliteFile(
        file, "CREATE TABLE books (id INTEGER PRIMARY KEY, title TEXT, shelf TEXT)",
        "INSERT INTO books (title, shelf) VALUES (?, ?)", Rows, [](int i) {
            return QVariantList{QString::fromUtf8("书名 %1").arg(i + 1), QString("S%1").arg((i + 1) % 40)};
        });
    ASSERT_TRUE(written);
}

TKXPreviewForm* OpenPreviewForm() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TKXPreviewForm*>(widget); form && form->isVisible()) return form;
    return nullptr;
}

// Page 1 on screen: a white sheet with dark text on the grey background.
bool FirstPageShown(TKXPreview& preview) {
    const std::vector<int>& visible = preview.DrawPanel()->VisiblePages;
    if (std::find(visible.begin(), visible.end(), 0) == visible.end()) return false;
    const QImage image = preview.DrawPanel()->grab().toImage();
    if (!qEnvironmentVariableIsEmpty("KX_GRAB_DIR"))
        image.save(QDir(qEnvironmentVariable("KX_GRAB_DIR")).filePath("background_first_page.png"));
    const TRect r = preview.EndPages()->Pages(0)->PageRect;
    int white = 0, dark = 0;
    for (int y = r.Top + preview.OffsetY + 2; y < std::min(image.height(), r.Bottom + preview.OffsetY - 2);
         y += 2)
        for (int x = r.Left + preview.OffsetX + 2; x < std::min(image.width(), r.Right + preview.OffsetX - 2);
             x += 2) {
            const int gray = qGray(image.pixel(x, y));
            white += gray > 250;
            dark += gray < 100;
        }
    return white > 1000 && dark > 20;
}

class BackgroundBuildTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        KXClassStartup();
        KXInstallReportWindows();
    }

    BackgroundBuildTest() {
        const QString file = dir.filePath("library.db");
        MakeDatabase(file);
        connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
        query.SetConnection(&connection);
        query.SQL().SetText("SELECT title, shelf FROM books ORDER BY id");
        query.Open();
        source.SetName("Books");
        source.SetDataSet(&query);
        report.Datasets.push_back(&source);
        report.ReportInfo.Title = KX_ANSI("馆藏清单");
        report.OnShowError = [this](const AnsiString& text) { errors.push_back(text); };
        TKXReportPage& page = *report.Pages().AddReportPage();
        page.SetName("Page1");
        AddBand<TKXBandMasterData>(page, "Data", 10000)->SetDataSetName("Books");
        AddMemo(page, 0, 10000, "[Books.title]", 60000);
        AddMemo(page, 60000, 10000, "[Books.shelf]", 60000);
        auto* footer = AddBand<TKXBandPageFooter>(page, "PageFooter1", 40000);
        footer->SetBandFlag(kxflPrintOnFirstPage, true);
        footer->SetBandFlag(kxflPrintOnLastPage, true);
        AddMemo(page, 0, 40000, "page [_KX_Page]", 60000);
        // What a complete build makes, from the layout as every build leaves it.
        report.ThreadPrepareReport = false;
        report.OnProgress = [](int) {}; // no progress window
        EXPECT_TRUE(report.PrepareReport());
        full = report.EndPages().Count();
        report.OnProgress = nullptr;
        report.ThreadPrepareReport = true;
    }

    // The page's end-of-page event, on the layout the next build starts from.
    void OnEndPage(std::function<void(int pageNo)> handler) {
        static_cast<TKXReportPage*>(report.GetPage(0))->OnEndPage = std::move(handler);
    }

    // A modeless preview of the report, built in the background to its end.
    TKXPreviewForm* ShowModeless() {
        report.SetModalPreview(false);
        report.ShowReport();
        TKXPreviewForm* form = OpenPreviewForm();
        if (!form) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !report.Building() && report.EndPages().Count() > 0; }, 60000));
        return form;
    }

    QTemporaryDir dir;
    TADOConnection connection;
    TADOQuery query;
    TKXDBDataSet source;
    TKXReport report;
    std::vector<AnsiString> errors;
    int full = 0;
};

// The modal window opens at once with no pages; the build starts inside its loop, page 1 is
// painted while page 3 is being formed, the toolbar's cancel stops the build there, and the
// window closes once the build has ended. The report then builds completely again.
TEST_F(BackgroundBuildTest, ModalPreviewShowsPagesWhileBuildingAndCancels) {
    ASSERT_GT(full, 20);
    QPointer<TKXPreviewForm> form;
    bool buildingSeen = false, firstPageSeen = false;
    QString closeText, status;
    OnEndPage([&](int pageNo) {
        if (pageNo != 2 || form) return;
        form = OpenPreviewForm();
        ASSERT_TRUE(form);
        TKXPreview& preview = *form->Preview();
        buildingSeen = preview.Building && report.Building();
        firstPageSeen = FirstPageShown(preview);
        closeText = preview.Button(ptClose)->text();
        status = preview.StatusText(0);
        // Wide enough for the whole toolbar, so that the button is not in its overflow menu.
        form->resize(1600, 800);
        QCoreApplication::processEvents();
        EXPECT_TRUE(preview.Button(ptClose)->isVisible());
        QTest::mouseClick(preview.Button(ptClose), Qt::LeftButton);
    });
    report.OnEndDoc = [&](TKXReport*) {
        // Closed from the window's loop once the build has told the window it ended.
        QTimer::singleShot(0, [] {
            if (TKXPreviewForm* open = OpenPreviewForm())
                QTest::keyClick(open->Preview()->ScrollBox(), Qt::Key_Escape);
        });
    };
    report.SetModalPreview(true);
    report.ShowReport();
    EXPECT_TRUE(buildingSeen);
    EXPECT_TRUE(firstPageSeen);
    EXPECT_EQ(closeText, QString::fromUtf8("取消"));
    EXPECT_EQ(status, QString::fromUtf8("页 1/2"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form; })); // closed and freed
    EXPECT_TRUE(errors.empty());
    EXPECT_GE(report.EndPages().Count(), 3);
    EXPECT_LE(report.EndPages().Count(), 4);
    EXPECT_FALSE(report.WorkingPreview);

    report.OnEndDoc = nullptr;
    TKXPreviewForm* again = ShowModeless();
    ASSERT_TRUE(again);
    EXPECT_EQ(report.EndPages().Count(), full);
    again->close();
}

// A modeless window: ShowReport returns with the window up, the pages arrive, the status and
// toolbar come back when the build ends, keys scroll through the report and Esc closes it.
TEST_F(BackgroundBuildTest, ModelessPreviewFillsAndScrolls) {
    QPointer<TKXPreviewForm> form = ShowModeless();
    ASSERT_TRUE(form);
    TKXPreview& preview = *form->Preview();
    EXPECT_EQ(report.EndPages().Count(), full);
    EXPECT_EQ(preview.PageCount, full);
    EXPECT_FALSE(preview.Building);
    EXPECT_TRUE(preview.Button(ptClose)->text().isEmpty()); // its glyph again
    EXPECT_FALSE(preview.Button(ptClose)->icon().isNull());
    EXPECT_TRUE(preview.Button(ptFind)->isEnabled());
    EXPECT_EQ(preview.StatusText(0), QString::fromUtf8("页 1/%1").arg(full));
    EXPECT_TRUE(FirstPageShown(preview));

    QTest::keyClick(preview.ScrollBox(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.CurrentPage == full; }));
    QTest::keyClick(preview.ScrollBox(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.CurrentPage == 1; }));
    QTest::keyClick(preview.ScrollBox(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.CurrentPage == 2; }));
    QTest::keyClick(preview.ScrollBox(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form; }));
}

// In a two-pass build the window lays out no page while the first pass runs; its status counts
// the pages of that pass. The final pass shows the pages.
TEST_F(BackgroundBuildTest, TwoPassBuildShowsPagesOnlyInTheFinalPass) {
    report.DoublePass = true;
    QString firstPassStatus;
    int firstPassPageCount = -1;
    OnEndPage([&](int pageNo) {
        if (pageNo != 2 || !report.InFirstPass() || !report.WorkingPreview) return;
        auto& preview = static_cast<TKXPreview&>(*report.WorkingPreview);
        firstPassStatus = preview.StatusText(0);
        firstPassPageCount = preview.PageCount;
    });
    QPointer<TKXPreviewForm> form = ShowModeless();
    ASSERT_TRUE(form);
    EXPECT_EQ(firstPassStatus, QString::fromUtf8("第一次处理: 2"));
    EXPECT_EQ(firstPassPageCount, 0);
    EXPECT_EQ(form->Preview()->PageCount, full);
    form->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form; }));
}

// A preview the host placed itself: ShowReport builds first, even with background builds on,
// and then shows every page there; no window opens.
TEST_F(BackgroundBuildTest, HostPreviewIsShownTheBuiltPages) {
    TKXPreview hostPreview;
    hostPreview.resize(900, 700);
    hostPreview.show();
    report.Preview = &hostPreview;
    bool buildingSeen = false;
    OnEndPage([&](int) { buildingSeen = buildingSeen || hostPreview.Building; });
    report.ShowReport();
    EXPECT_FALSE(buildingSeen);
    EXPECT_EQ(OpenPreviewForm(), nullptr);
    EXPECT_TRUE(report.ThreadPrepareReport);
    EXPECT_EQ(hostPreview.PageCount, full);
    EXPECT_EQ(hostPreview.StatusText(0), QString::fromUtf8("页 1/%1").arg(full));
    hostPreview.Connect(nullptr);
}

// Showing the report again while it builds opens no second window and leaves the build alone.
TEST_F(BackgroundBuildTest, ShowReportDuringTheBuildDoesNothing) {
    int windows = -1;
    OnEndPage([&](int pageNo) {
        if (pageNo != 1) return;
        report.ShowReport();
        report.ShowPreparedReport();
        windows = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            windows += dynamic_cast<TKXPreviewForm*>(widget) && widget->isVisible();
    });
    QPointer<TKXPreviewForm> form = ShowModeless();
    ASSERT_TRUE(form);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(report.EndPages().Count(), full);
    EXPECT_FALSE(form->Preview()->Building);
    form->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form; }));
}

// Closing the window during the build only stops the build; the window stays until it is
// closed again. A window destroyed by its host during the build leaves the build running to
// its end without touching it.
TEST_F(BackgroundBuildTest, ClosingOrDestroyingTheWindowDuringTheBuild) {
    QPointer<TKXPreviewForm> form;
    bool stayed = false;
    OnEndPage([&](int pageNo) {
        if (pageNo != 1 || form) return;
        form = OpenPreviewForm();
        ASSERT_TRUE(form);
        form->close();
        stayed = form && form->isVisible() && report.Terminated;
    });
    report.SetModalPreview(false);
    report.ShowReport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form && !form->Preview()->Building; }, 60000));
    EXPECT_TRUE(stayed);
    EXPECT_LE(report.EndPages().Count(), 3);
    form->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form; }));

    OnEndPage([&](int pageNo) {
        if (pageNo != 1 || form) return;
        form = OpenPreviewForm();
        delete form.data();
    });
    report.ShowReport();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !report.Building() && report.EndPages().Count() == full; }, 60000));
    EXPECT_FALSE(form);
    EXPECT_FALSE(report.WorkingPreview);
    EXPECT_TRUE(errors.empty());
}

// A dialog page that stops the report (as one closed without OK does) ends the background
// build before any page, and the preview window opened for it closes with it.
TEST_F(BackgroundBuildTest, CancelledDialogPageClosesThePreviewWindow) {
    TKXDialogPage* dialog = report.Pages().AddDialogPage();
    dialog->SetName("Ask");
    QPointer<TKXPreviewForm> form;
    bool shownWhenAsked = false;
    dialog->OnActivate = [&](TObject*) {
        form = OpenPreviewForm();
        shownWhenAsked = form;
        report.RequestStop();
    };
    report.SetModalPreview(false);
    report.ShowReport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownWhenAsked; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form; }, 60000));
    EXPECT_FALSE(report.Building());
    EXPECT_EQ(report.EndPages().Count(), 0);
    EXPECT_TRUE(errors.empty());
}

// A build that fails part way (the page's end raises here, as a data set whose rows stop
// coming does) says why once, and its window, which showed the pages as they came, closes
// then: the pages would pass for the report. In one pass and in two.
TEST_F(BackgroundBuildTest, AFailedBuildClosesItsPreviewWindow) {
    for (bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        report.DoublePass = twoPasses;
        errors.clear();
        QPointer<TKXPreviewForm> form;
        bool shown = false;
        OnEndPage([&](int pageNo) {
            if (pageNo == 1 && !shown) shown = form = OpenPreviewForm();
            if (pageNo == 3) throw Exception("the rows stopped coming");
        });
        report.SetModalPreview(false);
        report.ShowReport();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, 60000));
        EXPECT_TRUE(shown);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form; })) << "the window still shows the pages";
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("the rows stopped coming", 0), 0u) << errors[0];
        EXPECT_TRUE(report.ErrorFlag);
        if (form) form->close();
    }
    // The same report built whole previews as before.
    OnEndPage({});
    report.DoublePass = false;
    QPointer<TKXPreviewForm> form = ShowModeless();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Preview()->PageCount, full);
    form->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form; }));
}

// Without a background build the report is built before any window opens: after a failure
// none opens, and a host's own preview lets go of the pages it showed before.
TEST_F(BackgroundBuildTest, AFailedBuildIsNotShownAfterwards) {
    report.SetModalPreview(false);
    report.ThreadPrepareReport = false;
    OnEndPage([](int pageNo) {
        if (pageNo == 3) throw Exception("the rows stopped coming");
    });
    report.ShowReport();
    EXPECT_EQ(errors.size(), 1u);
    QPointer<TKXPreviewForm> form = OpenPreviewForm();
    EXPECT_FALSE(form) << "a window shows the pages of the failed build";
    if (form) form->close();

    TKXPreview hostPreview;
    hostPreview.resize(900, 700);
    hostPreview.show();
    report.Preview = &hostPreview;
    OnEndPage({});
    report.ShowReport();
    EXPECT_EQ(hostPreview.PageCount, full);
    OnEndPage([](int pageNo) {
        if (pageNo == 3) throw Exception("the rows stopped coming");
    });
    report.ShowReport();
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(hostPreview.Report(), nullptr);
    EXPECT_EQ(hostPreview.PageCount, 0);
    report.Preview = nullptr;
}

// The window's page setup builds the report again; when that build fails the window closes.
TEST_F(BackgroundBuildTest, AFailedBuildAfterPageSetupClosesThePreviewWindow) {
    QPointer<TKXPreviewForm> form = ShowModeless();
    ASSERT_TRUE(form);
    form->resize(1600, 800); // the whole toolbar, no overflow menu
    QApplication::processEvents();
    OnEndPage([](int pageNo) {
        if (pageNo == 3) throw Exception("the rows stopped coming");
    });
    PushModalAnswer(AcceptWith()); // the page setup as it is
    QTest::mouseClick(form->Preview()->Button(ptPageSetup), Qt::LeftButton);
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form; })) << "the window still shows the pages";
    if (form) form->close();
}

// Without a preview the progress window shows the page reached; its Cancel stops the build
// and the window goes with the build.
TEST_F(BackgroundBuildTest, ProgressWindowCancelStopsABuildWithoutPreview) {
    QString caption, line;
    bool visible = false;
    OnEndPage([&](int pageNo) {
        if (pageNo != 2 || !report.ProgressForm()) return;
        auto* progress = dynamic_cast<TKXProgressForm*>(report.ProgressForm());
        ASSERT_TRUE(progress);
        visible = progress->isVisible();
        caption = progress->windowTitle();
        line = progress->Label1->text();
        if (!qEnvironmentVariableIsEmpty("KX_GRAB_DIR"))
            progress->grab().save(QDir(qEnvironmentVariable("KX_GRAB_DIR")).filePath("build_progress.png"));
        QTest::mouseClick(progress->btnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(report.PrepareReport());
    EXPECT_TRUE(visible);
    EXPECT_EQ(caption, QString::fromUtf8("正在准备报表 - 馆藏清单"));
    EXPECT_EQ(line, QString::fromUtf8("正在处理页:  2"));
    EXPECT_TRUE(report.Terminated);
    EXPECT_LE(report.EndPages().Count(), 4);
    EXPECT_EQ(report.ProgressForm(), nullptr);

    EXPECT_TRUE(report.PrepareReport());
    EXPECT_EQ(report.EndPages().Count(), full);
}

} // namespace

namespace {

// The window takes the report's preview settings: the first seven buttons unless the report
// asks for others, its zoom, its start folder, its save hook and its page-setup notification.
TEST_F(BackgroundBuildTest, PreviewWindowTakesTheReportsPreviewSettings) {
    const AnsiString folder = cp936::FromUnicode(dir.path());
    report.PreviewSettings.PreviewInitialDir = folder;
    report.PreviewSettings.InitialZoom = pzPageWidth;
    TObject* saved = nullptr;
    report.OnPreviewSaveReportEvent = [&](TObject* sender) { saved = sender; };
    report.OnPageSetup = [](TKXPageSetting&) {};
    QPointer<TKXPreviewForm> form = ShowModeless();
    ASSERT_TRUE(form);
    TKXPreview& preview = *form->Preview();
    for (TKXPreviewTool tool : {ptFind, ptOpen, ptSave, ptPrint, ptPageSetup, ptClose})
        EXPECT_TRUE(preview.ToolVisible(tool)) << tool;
    EXPECT_FALSE(preview.ToolVisible(ptDesign));
    EXPECT_FALSE(preview.ToolVisible(ptSpreadsheet));
    EXPECT_EQ(preview.ZoomMode, pzPageWidth);
    EXPECT_TRUE(preview.Button(ptPageWidth)->isChecked());
    EXPECT_EQ(preview.InitialDir, folder);
    EXPECT_TRUE(preview.OnPageSetting);
    QTest::keyClick(preview.ScrollBox(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved, &report);
    form->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form; }));
}

// Margins and orientation set up in the preview reach the report's pages, so the new build
// made at once keeps them, and the report's notification hears of the change.
TEST_F(BackgroundBuildTest, PageSetupInThePreviewIsKeptByTheNewBuild) {
    double noticedLeft = 0;
    report.OnPageSetup = [&](TKXPageSetting& setting) { noticedLeft = setting.MarginLeft; };
    QPointer<TKXPreviewForm> form = ShowModeless();
    ASSERT_TRUE(form);
    bool twoPassShown = true;
    PushModalAnswer([&](QDialog& dialog) {
        auto& setup = static_cast<TKXPageSetupForm&>(dialog);
        twoPassShown = setup.chkDoublePass->isChecked();
        Retype(setup.LeftEdit, "2.5");
        ClickBox(setup.rdbLandscape);
        QTest::mouseClick(setup.btnOK, Qt::LeftButton);
        return mrOk;
    });
    form->Preview()->PageSetup();
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_FALSE(twoPassShown);
    const auto* page = static_cast<TKXReportPage*>(report.GetPage(0));
    EXPECT_EQ(page->MarginLeft, 25000);
    EXPECT_EQ(page->PageOrientation, 1);
    EXPECT_DOUBLE_EQ(noticedLeft, 25);
    ASSERT_GT(report.EndPages().Count(), 0);
    EXPECT_EQ(report.EndPages().Pages(0)->MarginLeft, 25000);
    EXPECT_EQ(report.EndPages().Pages(0)->PageOrientation, 1);
    EXPECT_GT(report.EndPages().Count(), full); // lower pages hold fewer rows
    form->close();
}

} // namespace

namespace {

// A preview the host placed lets go of a report destroyed under it: it paints and takes the
// mouse without it, and its own end leaves nothing to write back.
TEST(HostPreview, OutlivesTheReportItShowed) {
    auto view = std::make_unique<TKXVirtualPreview>();
    auto report = std::make_unique<TKXReport>();
    TKXDesignPagePaper paper;
    paper.PageInfo.ScreenWidth = 794;
    paper.PageInfo.ScreenHeight = 1123;
    report->EndPages().InsertFromPage(0, paper);
    report->Preview = view.get();
    view->resize(600, 500);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->Connect(report.get());
    view->DrawPanel()->repaint();
    report.reset();
    EXPECT_EQ(view->Report(), nullptr);
    EXPECT_EQ(view->PageCount, 0);
    view->DrawPanel()->repaint();
    QTest::mouseMove(view->DrawPanel(), QPoint(100, 100));
    QTest::mouseClick(view->DrawPanel(), Qt::LeftButton, {}, QPoint(100, 100));
    view.reset();
}

} // namespace
