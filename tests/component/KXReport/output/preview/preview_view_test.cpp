#include "output/preview/preview_search.h"
#include "output/preview/preview_view.h"
#include "component/KXReport/output/preview_doubles.h"

#include "platform/forms/modal_dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

struct ShownPreview {
    PreviewReport report;
    TKXVirtualPreview view;
    explicit ShownPreview(int pages = 3, int width = 1000, int height = 800) {
        for (int i = 0; i < pages; ++i) {
            TKXEndPage& page = report.AddPage();
            report.AddMemo(page, 20, 20, 400, 30, {"Page " + std::to_string(i + 1)});
        }
        view.resize(width, height);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.Connect(&report);
        QCoreApplication::processEvents();
    }
    TRect Rect(int index) { return report.Pages.Pages(index)->PageRect; }
};

TEST(PreviewLayout, ZoomModesAndColumns) {
    struct Case {
        const char* name;
        std::function<void(TKXVirtualPreview&)> zoom;
        int columns;
    };
    const Case cases[] = {
        {"100 percent: one page fits a row", [](TKXVirtualPreview& v) { v.SetZoom(100); }, 1},
        {"25 percent: several pages a row", [](TKXVirtualPreview& v) { v.SetZoom(25); }, 3},
        {"whole page", [](TKXVirtualPreview& v) { v.ZoomOnePage(); }, 1},
        {"two pages even when they do not fit",
         [](TKXVirtualPreview& v) { v.SetZoom(200), v.ZoomTwoPages(); }, 2},
        {"page width", [](TKXVirtualPreview& v) { v.ZoomPageWidth(); }, 1},
    };
    ShownPreview shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.zoom(shown.view);
        EXPECT_EQ(shown.view.Columns, c.columns);
        EXPECT_TRUE(shown.view.LayoutValid);
    }
}

TEST(PreviewLayout, OneColumnCentresANarrowPageAndPutsAWideOneAtTen) {
    ShownPreview shown;
    const int W = shown.view.DrawPanel()->width();
    shown.view.SetZoom(100);
    const TRect r = shown.Rect(0);
    EXPECT_EQ(r.Left, (W - (r.Right - r.Left)) / 2);
    EXPECT_EQ(r.Right - r.Left, 794);
    shown.view.SetZoom(200);
    EXPECT_EQ(shown.Rect(0).Left, 10);
    EXPECT_EQ(shown.Rect(0).Right - shown.Rect(0).Left, 1588);
    // Rows follow each other 10 pixels apart.
    EXPECT_EQ(shown.Rect(1).Top, shown.Rect(0).Bottom + 10);
}

TEST(PreviewLayout, PageWidthAndWholePageScales) {
    ShownPreview shown;
    const int W = shown.view.DrawPanel()->width(), H = shown.view.DrawPanel()->height();
    shown.view.ZoomPageWidth();
    EXPECT_DOUBLE_EQ(shown.view.Scale, (W - 20) / 794.0);
    shown.view.ZoomOnePage();
    EXPECT_DOUBLE_EQ(shown.view.Scale, (H - 20) / 1123.0);
    shown.view.ZoomTwoPages();
    EXPECT_DOUBLE_EQ(shown.view.Scale, (W - 30) / (2 * 794.0));
}

TEST(PreviewNavigation, GotoClampsAndTheStatusFollows) {
    ShownPreview shown(5);
    TKXVirtualPreview& view = shown.view;
    int changes = 0;
    view.OnPageChanged = [&](TObject*) { ++changes; };
    view.GotoPage(3);
    EXPECT_EQ(view.CurrentPage, 3);
    EXPECT_EQ(view.ScrollBox()->VertScrollBar().Position(), shown.Rect(2).Top - 10);
    EXPECT_EQ(shown.report.Pages.CurPage, 3);
    view.GotoPage(99);
    EXPECT_EQ(view.CurrentPage, 5);
    view.GotoPage(-4);
    EXPECT_EQ(view.CurrentPage, 1);
    EXPECT_GT(changes, 0);
    view.LastPage();
    view.UpdateStatus();
    EXPECT_EQ(view.StatusText(0), QString::fromUtf8("页 5/5"));
}

TEST(PreviewNavigation, ScrollingMakesTheTopPageCurrent) {
    ShownPreview shown(4);
    shown.view.ScrollBox()->VertScrollBar().SetPosition(shown.Rect(2).Top + 5);
    EXPECT_EQ(shown.view.CurrentPage, 3);
    EXPECT_EQ(shown.view.OffsetY, -shown.view.ScrollBox()->VertScrollBar().Position());
}

TEST(PreviewNavigation, ConnectNilEmptiesTheView) {
    ShownPreview shown;
    shown.view.Connect(nullptr);
    EXPECT_FALSE(shown.view.LayoutValid);
    EXPECT_TRUE(shown.view.StatusText(0).isEmpty());
    EXPECT_EQ(shown.view.ScrollBox()->VertScrollBar().Range(), 2);
}

TEST(PreviewOutline, LevelsMakeTheTreeAndAClickGoesToThePage) {
    PreviewReport report;
    for (int i = 0; i < 3; ++i)
        report.AddPage();
    for (const char* line : {"A\x01"
                             "0\x01"
                             "0\x01"
                             "0",
                             "A1\x01"
                             "1\x01"
                             "100\x01"
                             "1",
                             "A2\x01"
                             "1\x01"
                             "200\x01"
                             "1",
                             "A2a\x01"
                             "2\x01"
                             "50\x01"
                             "2",
                             "B\x01"
                             "2\x01"
                             "300\x01"
                             "0"})
        report.Pages.Outline.Add(line);
    TKXVirtualPreview view;
    view.resize(900, 700);
    view.show();
    view.Connect(&report);
    QTreeWidget& tree = *view.OutlineTree();
    ASSERT_TRUE(view.OutlineVisible());
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->child(1)->child(0)->text(0), "A2a");
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "B");
    view.OutlineClick(tree.topLevelItem(1));
    EXPECT_EQ(view.CurrentPage, 3);
    // Without outline lines no tree is shown.
    report.Pages.Outline.Clear();
    view.Connect(&report);
    EXPECT_FALSE(view.OutlineVisible());
}

// --- background build ---

namespace {

// The preview on screen, showing the report.
void ShowConnected(TKXVirtualPreview& view, PreviewReport& report) {
    view.resize(900, 700);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.Connect(&report);
}

} // namespace

TEST(PreviewBuild, FirstPageIsShownWhileTheBuildGoesOnAndTheEndLaysOutAll) {
    PreviewReport report;
    TKXVirtualPreview view;
    ShowConnected(view, report);
    FakeBuild build(report, view, 6);
    bool sawFirst = false;
    build.OnPage = [&] {
        if (report.Pages.Count() == 1)
            sawFirst =
                view.PageCount == 1 && view.Building && view.DrawPanel()->VisiblePages == std::vector<int>{0};
    };
    build.Start();
    EXPECT_TRUE(view.Building);
    QTRY_VERIFY_WITH_TIMEOUT(build.Finished(), 10000);
    EXPECT_TRUE(sawFirst);
    EXPECT_FALSE(view.Building);
    EXPECT_EQ(view.PageCount, 6);
    EXPECT_GT(report.Pages.Pages(5)->PageRect.Top, report.Pages.Pages(4)->PageRect.Top);
}

// A build lays out only the pages it adds; the places must be those of laying out all pages at
// once, also with rows of several pages and a wide page that starts a row of its own.
TEST(PreviewBuild, PagesLaidOutOneByOneSitWhereAWholeLayoutPutsThem) {
    struct Case {
        const char* name;
        std::function<void(TKXVirtualPreview&)> zoom;
    };
    const Case cases[] = {
        {"100 percent", [](TKXVirtualPreview& v) { v.SetZoom(100); }},
        {"25 percent", [](TKXVirtualPreview& v) { v.SetZoom(25); }},
        {"two pages", [](TKXVirtualPreview& v) { v.ZoomTwoPages(); }},
        {"page width", [](TKXVirtualPreview& v) { v.ZoomPageWidth(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownPreview shown(1);
        c.zoom(shown.view);
        shown.view.BuildStarted(&shown.report);
        shown.report.Pages.Clear();
        for (int i = 0; i < 11; ++i) {
            shown.report.AddPage(i == 6 ? 1600 : 794, i == 4 ? 600 : 1123);
            shown.view.BuildProgress(&shown.report, i + 1);
        }
        std::vector<TRect> built;
        for (int i = 0; i < 11; ++i)
            built.push_back(shown.Rect(i));
        const int columns = shown.view.Columns;
        const int range = shown.view.ScrollBox()->VertScrollBar().Range();
        shown.view.LayoutPages();
        EXPECT_EQ(shown.view.Columns, columns);
        EXPECT_EQ(shown.view.ScrollBox()->VertScrollBar().Range(), range);
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(shown.Rect(i), built[size_t(i)]) << "page " << i + 1;
        shown.view.BuildFinished(&shown.report);
    }
}

// Counts a widget's paints and layout requests, and keeps what the last paint showed.
struct Paints : QObject {
    Paints(QWidget* widget, std::function<QString()> shown) : Shown(std::move(shown)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Count, LastShown = Shown();
        if (event->type() == QEvent::LayoutRequest) ++Layouts;
        return false;
    }
    std::function<QString()> Shown;
    int Count = 0, Layouts = 0;
    QString LastShown;
};

// A build as fast as pages can be made: the status and the vertical bar take every page, but
// paint at their pace (the held-back paint may come with the update that letting painting
// through schedules, so two an interval), the status bar is never laid out again, and once the
// build is over both show its end.
TEST(PreviewBuild, StatusAndBarPaintAtTheirPaceAndShowTheEnd) {
    PreviewReport report;
    TKXVirtualPreview view;
    ShowConnected(view, report);
    QCoreApplication::processEvents();
    QLabel* panel = view.StatusBar()->findChildren<QLabel*>().front();
    QScrollBar* bar = view.ScrollBox()->verticalScrollBar();
    Paints status(panel, [&] { return panel->text(); });
    Paints bars(bar, [&] { return QString::number(bar->maximum()); });
    Paints statusBar(view.StatusBar(), [] { return QString(); });
    FakeBuild build(report, view, 150, 0);
    QElapsedTimer clock;
    clock.start();
    build.Start();
    QTRY_VERIFY_WITH_TIMEOUT(build.Finished(), 60000);
    const qint64 elapsed = clock.elapsed();
    EXPECT_LE(status.Count, 2 * (1 + elapsed / TKXPaintPacer::Interval)) << elapsed << " ms";
    EXPECT_LE(bars.Count, 2 * (1 + elapsed / TKXVirtualPreview::BuildBarInterval)) << elapsed << " ms";
    EXPECT_EQ(statusBar.Layouts, 0);
    QTest::qWait(2 * TKXPaintPacer::Interval);
    EXPECT_EQ(status.LastShown, QString::fromUtf8("页 1/150"));
    EXPECT_EQ(bars.LastShown, QString::number(bar->maximum()));
    EXPECT_GT(bar->maximum(), 149 * 1123);
}

TEST(PreviewBuild, FirstPassOfTwoShowsTheCountAndLaysOutNothing) {
    PreviewReport report;
    TKXVirtualPreview view;
    view.resize(900, 700);
    view.show();
    view.Connect(&report);
    report.FirstPass = true;
    view.BuildStarted(&report);
    report.AddPage();
    report.AddPage();
    view.BuildProgress(&report, 2);
    EXPECT_EQ(view.PageCount, 0);
    EXPECT_EQ(view.StatusText(0), QString::fromUtf8("第一次处理: 2"));
    report.FirstPass = false;
    view.BuildProgress(&report, 2);
    EXPECT_EQ(view.PageCount, 2);
}

// A page reported while the status panel may not paint yet is shown when it may, unless the
// panel was given another text in between: that one stays.
TEST(PreviewBuild, AHeldBackStatusGivesWayToALaterOne) {
    PreviewReport report;
    TKXVirtualPreview view;
    ShowConnected(view, report);
    QLabel* panel = view.StatusBar()->findChildren<QLabel*>().front();
    report.FirstPass = true;
    view.BuildStarted(&report);
    report.AddPage();
    view.BuildProgress(&report, 1);
    EXPECT_EQ(panel->text(), QString::fromUtf8("第一次处理: 1"));
    report.AddPage();
    view.BuildProgress(&report, 2); // within the interval: held back
    EXPECT_EQ(view.StatusText(0), QString::fromUtf8("第一次处理: 2"));
    QTRY_COMPARE_WITH_TIMEOUT(panel->text(), QString::fromUtf8("第一次处理: 2"), 5000);

    report.AddPage();
    view.BuildProgress(&report, 3);
    report.AddPage();
    view.BuildProgress(&report, 4); // right after the one before: held back
    EXPECT_EQ(view.StatusText(0), QString::fromUtf8("第一次处理: 4"));
    report.FirstPass = false;
    view.PageCount = 4;
    view.UpdateStatus();
    const QString later = view.StatusText(0);
    EXPECT_TRUE(later.startsWith(QString::fromUtf8("页 "))) << later.toStdString();
    QTest::qWait(3 * TKXPaintPacer::Interval);
    EXPECT_EQ(panel->text(), later);
    EXPECT_EQ(view.StatusText(0), later);
}

// --- object clicks ---

namespace {

// Shows the report's first page at 100 % and answers the middle of its memo at (20, 20), 200 x 40
// pixels within the margins (10 mm = 38 pixels).
QPoint ShowAtFullSize(TKXVirtualPreview& view, PreviewReport& report) {
    view.resize(1000, 900);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.Connect(&report);
    view.SetZoom(100);
    QCoreApplication::processEvents();
    view.DrawPanel()->repaint();
    const TRect r = report.Pages.Pages(0)->PageRect;
    return {r.Left + view.OffsetX + 38 + 120, r.Top + view.OffsetY + 38 + 40};
}

} // namespace

TEST(PreviewClick, PageLinksJumpAndOtherLinksActLikeAPlainClick) {
    struct Case {
        const char* url;
        int page;
    };
    const Case cases[] = {{"@3", 3}, {"@0", 1}, {"@abc", 1}, {"#top", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        PreviewReport report;
        for (int i = 0; i < 4; ++i)
            report.AddMemo(report.AddPage(), 20, 20, 200, 40, {"link"}, c.url);
        TKXVirtualPreview view;
        const QPoint at = ShowAtFullSize(view, report);
        QTest::mouseMove(view.DrawPanel(), QPoint(1, 1));
        QTest::mouseMove(view.DrawPanel(), at);
        ASSERT_NE(view.DrawPanel()->HoverView, nullptr);
        QTest::mouseClick(view.DrawPanel(), Qt::LeftButton, {}, at);
        EXPECT_EQ(view.CurrentPage, c.page);
    }
}

// Over an object the cursor is the hand with the link in the status bar, else the object's own
// cursor; after a double click the next click is a click again.
TEST(PreviewClick, HoverCursorsAndAClickAfterADoubleClick) {
    struct Case {
        const char* url;
        int16_t cursor;
        Qt::CursorShape shape;
    };
    const Case cases[] = {{"", 0, Qt::ArrowCursor},
                          {"", -4, Qt::IBeamCursor},
                          {"", -21, Qt::PointingHandCursor},
                          {"@3", -4, Qt::PointingHandCursor}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        PreviewReport report;
        for (int i = 0; i < 4; ++i)
            report.AddMemo(report.AddPage(), 20, 20, 200, 40, {"link"}, c.url, false, c.cursor);
        TKXVirtualPreview view;
        const QPoint at = ShowAtFullSize(view, report);
        QTest::mouseMove(view.DrawPanel(), QPoint(1, 1));
        QTest::mouseMove(view.DrawPanel(), at);
        EXPECT_EQ(view.DrawPanel()->cursor().shape(), c.shape);
        EXPECT_EQ(view.StatusText(1), QString(c.url));
        if (*c.url != '@') continue;
        QTest::mouseDClick(view.DrawPanel(), Qt::LeftButton, {}, at + QPoint(0, 200));
        view.GotoPage(1);
        QTest::mouseMove(view.DrawPanel(), at);
        QTest::mouseClick(view.DrawPanel(), Qt::LeftButton, {}, at);
        EXPECT_EQ(view.CurrentPage, 3);
    }
}

// --- text search ---

struct SearchCase {
    const char* text;
    bool caseSensitive, wholeWords;
    bool found;
};

TEST(PreviewSearch, TextMatching) {
    const struct {
        const char* text;
        const char* search;
        bool wholeWords, matches;
    } cases[] = {
        {"xx AB", "AB", true, true},  {"AB yy", "AB", true, true}, {"AB-1", "AB", true, true},
        {"AB\rz", "AB", true, true},  {"ABC", "AB", true, false},  {"XAB z", "AB", true, true},
        {"ABC AB", "AB", true, true}, {"ABC", "AB", false, true},  {"abc", "AB", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KXPreviewTextMatches(c.text, c.search, c.wholeWords), c.matches);
    }
    // A double-byte character after the word ends it.
    EXPECT_TRUE(KXPreviewTextMatches("AB" + Cp936("中文"), "AB", true));
}

// Runs Find through its dialog with the text and options.
void FindThroughDialog(TKXVirtualPreview& view, const QString& text, bool caseSensitive, bool wholeWords,
                       bool fromCursor = false) {
    PushModalAnswer(AcceptWith([&](QDialog& dialog) {
        auto& form = static_cast<TKXPreviewSearchForm&>(dialog);
        form.edtSearchTxt->setText(text);
        form.chkCaseSensitive->setChecked(caseSensitive);
        form.chkWholewords->setChecked(wholeWords);
        (fromCursor ? form.rdbFromCursor : form.rdbFromFirst)->setChecked(true);
    }));
    view.Find();
    EXPECT_EQ(PendingModalAnswers(), 0);
}

struct SearchPreview {
    PreviewReport report;
    TKXVirtualPreview view;
    SearchPreview() {
        TKXEndPage& first = report.AddPage();
        report.AddMemo(first, 20, 20, 400, 30, {"nothing here"});
        TKXEndPage& second = report.AddPage();
        report.AddMemo(second, 20, 20, 400, 30, {"Alpha beta"});
        report.AddMemo(second, 20, 300, 400, 30, {"ALPHABET"});
        TKXEndPage& third = report.AddPage();
        report.AddMemo(third, 20, 500, 400, 30, {"alpha"});
        // Wrapped over two lines: each line is a text run of its own.
        report.AddMemo(third, 20, 700, 90, 60, {"wrapped phrase"}, {}, true);
        view.resize(900, 700);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.Connect(&report);
    }
};

TEST(PreviewSearch, CaseAndWholeWordOptions) {
    const SearchCase cases[] = {
        {"alpha", false, false, true}, // "Alpha beta" on page 2
        {"alpha", true, false, true},  // "alpha" on page 3
        {"ALPHA", true, true, false},  // ALPHABET is no whole word, "Alpha" has other case
        {"beta", false, true, true},   // ends a text
        {"zeta", false, false, false},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.text);
        SearchPreview preview;
        preview.view.GotoPage(1);
        FindThroughDialog(preview.view, c.text, c.caseSensitive, c.wholeWords);
        EXPECT_EQ(preview.view.Found, c.found);
        if (!c.found) {
            EXPECT_EQ(preview.view.CurrentPage, 1);
        }
    }
}

TEST(PreviewSearch, NextHitsGoOnAfterTheLastOneAcrossPages) {
    SearchPreview preview;
    TKXVirtualPreview& view = preview.view;
    FindThroughDialog(view, "alpha", false, false);
    ASSERT_TRUE(view.Found);
    EXPECT_EQ(view.CurrentPage, 2);
    const TRect first = view.FoundRect;
    view.FindNext();
    ASSERT_TRUE(view.Found);
    EXPECT_EQ(view.CurrentPage, 2);
    EXPECT_GT(view.FoundRect.Top, first.Top); // ALPHABET, further down the same page
    view.FindNext();
    ASSERT_TRUE(view.Found);
    EXPECT_EQ(view.CurrentPage, 3);
    view.FindNext();
    EXPECT_FALSE(view.Found);
    EXPECT_EQ(view.CurrentPage, 3);
}

TEST(PreviewSearch, FromTheCurrentPageRestartsThere) {
    SearchPreview preview;
    preview.view.GotoPage(3);
    FindThroughDialog(preview.view, "ALPHA", false, false, true);
    ASSERT_TRUE(preview.view.Found);
    EXPECT_EQ(preview.view.CurrentPage, 3);
}

TEST(PreviewSearch, TextSplitOverLinesIsFoundLineByLine) {
    SearchPreview preview;
    FindThroughDialog(preview.view, "wrapped", false, true);
    EXPECT_TRUE(preview.view.Found); // the first line's text ends after the word
    FindThroughDialog(preview.view, "wrapped phrase", false, false);
    EXPECT_FALSE(preview.view.Found);
    FindThroughDialog(preview.view, "phrase", false, true);
    EXPECT_TRUE(preview.view.Found);
}

TEST(PreviewSearch, TheHitIsHighlightedWhereTheTextIsDrawn) {
    SearchPreview preview;
    TKXVirtualPreview& view = preview.view;
    view.SetZoom(50);
    FindThroughDialog(view, "beta", false, true); // page 2, in the second column at 50 %
    ASSERT_TRUE(view.Found);
    ASSERT_EQ(view.Columns, 2);
    const TRect r = preview.report.Pages.Pages(1)->PageRect;
    const QImage image = view.DrawPanel()->grab().toImage();
    image.save(QDir::temp().filePath("kx-preview-found.png"));
    const int x = r.Left + view.OffsetX + int(std::lround(view.FoundRect.Left * 0.5)) + 1;
    const int y = r.Top + view.OffsetY + int(std::lround(view.FoundRect.Top * 0.5)) + 1;
    ASSERT_TRUE(image.rect().contains(x, y));
    // White page paper inverted to black by the highlight.
    const QColor pixel = image.pixelColor(x, y);
    EXPECT_LT(pixel.lightness(), 128);
}

} // namespace

namespace {

// A rebuild (after a page setup, say) or a new set of pages forgets the last hit: no box is
// drawn where its text was, and the next search starts again on the first page.
TEST(PreviewSearch, ARebuildOrNewPagesForgetTheHit) {
    for (const bool rebuild : {true, false}) {
        SCOPED_TRACE(rebuild ? "rebuild" : "new pages");
        SearchPreview preview;
        TKXVirtualPreview& view = preview.view;
        FindThroughDialog(view, "alpha", false, false);
        view.FindNext(); // ALPHABET, further down page 2
        ASSERT_TRUE(view.Found);
        ASSERT_EQ(view.CurrentPage, 2);
        if (rebuild) {
            view.BuildStarted(&preview.report);
            view.BuildFinished(&preview.report);
        } else {
            view.Connect(&preview.report);
        }
        EXPECT_FALSE(view.Found);
        EXPECT_TRUE(DrawnHitBox(view).isNull());
        view.FindNext();
        ASSERT_TRUE(view.Found);
        EXPECT_EQ(view.CurrentPage, 2);
        EXPECT_LT(view.FoundRect.Top, 100) << "the first hit again, Alpha beta at the page's top";
    }
}

} // namespace

namespace {

// The box over a hit is kept on its page: after another zoom or a scroll it covers the hit's
// text where the page now shows it, and no pixel of the old place stays inverted.
TEST(PreviewSearch, TheHitsBoxFollowsTheZoomAndTheScroll) {
    SearchPreview preview;
    TKXVirtualPreview& view = preview.view;
    view.SetZoom(100);
    FindThroughDialog(view, "ALPHABET", true, false);
    ASSERT_TRUE(view.Found);
    ASSERT_EQ(view.CurrentPage, 2);
    const QRect first = DrawnHitBox(view);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first, ExpectedHitBox(view));
    for (const int zoom : {150, 75, 50}) {
        SCOPED_TRACE(zoom);
        view.SetZoom(zoom);
        QCoreApplication::processEvents();
        const QRect drawn = DrawnHitBox(view);
        ASSERT_FALSE(drawn.isNull()) << "the hit is off the panel";
        EXPECT_EQ(drawn, ExpectedHitBox(view));
        EXPECT_NE(drawn, first);
    }
    TKXScrollBar& bar = view.ScrollBox()->VertScrollBar();
    bar.SetPosition(bar.Position() + 37);
    QCoreApplication::processEvents();
    EXPECT_EQ(DrawnHitBox(view), ExpectedHitBox(view));
}

// In a view of two pages a row, the page asked for is the current one, also when it shares its
// row with the page shown before.
TEST(PreviewNavigation, TwoPagesARowGoToThePageAskedFor) {
    ShownPreview shown(6);
    TKXVirtualPreview& view = shown.view;
    view.ZoomTwoPages();
    ASSERT_EQ(view.Columns, 2);
    for (const int n : {4, 3, 6, 5, 2}) {
        SCOPED_TRACE(n);
        view.GotoPage(n);
        EXPECT_EQ(view.CurrentPage, n);
        EXPECT_EQ(view.StatusText(0), QString::fromUtf8("页 %1/6").arg(n));
        const QRect page(QPoint(shown.Rect(n - 1).Left, shown.Rect(n - 1).Top + view.OffsetY),
                         QPoint(shown.Rect(n - 1).Right, shown.Rect(n - 1).Bottom + view.OffsetY));
        EXPECT_TRUE(page.intersects(view.DrawPanel()->rect())) << "the page is on the panel";
    }
}

} // namespace
