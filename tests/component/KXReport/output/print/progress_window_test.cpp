#include "output/print/progress_window.h"

#include "core/base/persistent.h"
#include "core/base/resource_manager.h"
#include "platform/rtl/codepage.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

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

} // namespace
