#include "output/print/progress_window.h"

#include "core/base/persistent.h"
#include "core/base/resource_manager.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

// Counts the paints of a progress bar and keeps the value the last one showed.
struct BarPaints : QObject {
    explicit BarPaints(QProgressBar* bar) : Bar(bar) { bar->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Count, Shown = Bar->value();
        return false;
    }
    QProgressBar* Bar;
    int Count = 0;
    int Shown = -1;
};

TEST(ProgressWindowTest, ShowsThePageAndCancelAsksTheReportToStop) {
    TKXCustomReport report;
    TKXProgressForm form;
    form.Label2->setText("left from before");
    form.Init(&report, false);
    form.setWindowTitle(Text(47203));
    form.Prefix = KXLoadText(47205);
    form.show();
    EXPECT_TRUE(form.Label2->text().isEmpty());
    EXPECT_FALSE(form.ProgressBar1->isVisible());
    EXPECT_EQ(form.btnCancel->text(), Text(47001));

    form.ShowPage(3);
    EXPECT_EQ(form.Label1->text(), Text(47205) + "  3");
    form.ShowPage(4, 12);
    EXPECT_EQ(form.Label1->text(), Text(47205) + "  4 " + Text(47199) + " 12");
    form.SetScriptLine(KX_ANSI("汇总中"));
    EXPECT_EQ(form.Label2->text(), QString::fromUtf8("汇总中"));
    if (!qEnvironmentVariableIsEmpty("KX_GRAB_DIR"))
        form.grab().save(QDir(qEnvironmentVariable("KX_GRAB_DIR")).filePath("progress.png"));

    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    EXPECT_TRUE(report.Terminated);
    EXPECT_EQ(form.result(), 2);   // Cancel
    EXPECT_TRUE(form.isVisible()); // it stays until the report frees it

    report.Terminated = false;
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(report.Terminated);
    EXPECT_TRUE(form.isVisible());
}

TEST(ProgressWindowTest, ShowsTheBarOnlyWhenAsked) {
    TKXProgressForm form;
    form.Init(nullptr, true);
    form.show();
    EXPECT_TRUE(form.ProgressBar1->isVisible());
    QTest::mouseClick(form.btnCancel, Qt::LeftButton); // no report: nothing to stop, no crash
    EXPECT_TRUE(form.isVisible());
}

// Stepped as fast as an export steps it, the bar keeps every step, but the window paints once
// per interval (the held-back paint may come with the update that letting painting through
// schedules, so two); the last steps show once the interval is over.
TEST(ProgressWindowTest, PaintsAtMostOncePerIntervalAndShowsTheLastStep) {
    TKXProgressForm form;
    form.Init(nullptr, false);
    form.show();
    form.StartBar(20000, "Exporting Cells");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    BarPaints paints(form.ProgressBar1);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 20000; ++i) {
        form.StepBar();
        ProcessMessages();
    }
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(form.ProgressBar1->value(), 20000);
    EXPECT_LE(paints.Count, 2 * (1 + elapsed / TKXPaintPacer::Interval)) << elapsed << " ms";
    EXPECT_GT(paints.Count, 0) << "the window paints while the bar is stepped";
    QTest::qWait(3 * TKXPaintPacer::Interval);
    EXPECT_EQ(paints.Shown, 20000) << "the last step is painted";
}

} // namespace
