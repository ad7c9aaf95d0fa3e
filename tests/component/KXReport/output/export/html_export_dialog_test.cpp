/*
 * Works the HTML export's options dialog with simulated mouse and key events and checks how its
 * controls depend on each other and what reaches the filter. RunDialog queues an action, then
 * ShowExportDialog opens the form and the action runs on it. Expectations inside the action see
 * the live form, while those after RunDialog see what the filter holds once the dialog has closed.
 * Controls on the second tab need ShowTab first, because the clicks are real mouse events.
 */
#include "output/export/html_export_dialog.h"

#include "output/export/html_export.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/codepage.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// On the box's indicator: the middle of a wide box lies past its caption.
void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// A real click on the tab, so that the page's controls can be clicked.
void ShowTab(TKXHTMLExportForm& form, int index) {
    QTabBar* bar = form.Pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    // A failed ASSERT leaves only this helper; the calling test carries on with the wrong tab in
    // front.
    ASSERT_EQ(form.Pages->currentIndex(), index);
}

// Shows the filter's dialog, lets `act` work on it, and answers what the dialog returned.
int RunDialog(TKXHTMExport& filter, std::function<void(TKXHTMLExportForm&)> act) {
    // The answer has to be queued before ShowExportDialog, which returns only when the dialog is
    // closed. The cast is unchecked, so the first modal dialog to open must be the export form.
    PushModalAnswer([act](QDialog& dialog) {
        act(static_cast<TKXHTMLExportForm&>(dialog));
        return mrCancel; // unless the action pressed a button itself
    });
    return filter.ShowExportDialog();
}

TEST(HtmlExportDialog, QualityFollowsTheImageFormat) {
    TKXHTMExport filter;
    filter.ShowDialog = true;
    RunDialog(filter, [](TKXHTMLExportForm& form) {
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Html 导出选项"));
        EXPECT_EQ(form.Pages->currentIndex(), 0);
        EXPECT_EQ(form.cmbImageFormat->currentText(), "JPG");
        EXPECT_TRUE(form.edJPEGQuality->isEnabled());
        form.cmbImageFormat->setFocus();
        // One step down from JPG must land on BMP, so the check also fixes the order of the combo
        // box. Quality is enabled for JPG alone of the two.
        QTest::keyClick(form.cmbImageFormat, Qt::Key_Down);
        EXPECT_EQ(form.cmbImageFormat->currentText(), "BMP");
        EXPECT_FALSE(form.edJPEGQuality->isEnabled());
        QTest::keyClick(form.cmbImageFormat, Qt::Key_Up);
        EXPECT_TRUE(form.edJPEGQuality->isEnabled());
        // Without picture export neither the format nor the quality matters, so both are disabled
        // although JPG is still selected.
        Click(form.chkExportImages);
        EXPECT_FALSE(form.edJPEGQuality->isEnabled());
        EXPECT_FALSE(form.cmbImageFormat->isEnabled());
        QTest::keyClicks(form.edJPEGQuality, "x");
    });
    EXPECT_TRUE(filter.ExportImages) << "Cancel writes nothing back";
}

// The quality edit and its arrows follow each other: a typed value is where the arrows go on.
TEST(HtmlExportDialog, QualityEditAndArrowsFollowEachOther) {
    TKXHTMExport filter;
    filter.ShowDialog = true;
    filter.JPEGQuality = 90;
    RunDialog(filter, [](TKXHTMLExportForm& form) {
        form.edJPEGQuality->setFocus();
        // Selecting everything makes the typed digits replace the old 90 instead of joining it.
        form.edJPEGQuality->selectAll();
        QTest::keyClicks(form.edJPEGQuality, "50");
        EXPECT_EQ(form.UpDown1->value(), 50);
        form.UpDown1->setFocus();
        // The step starts from the typed value, 50 + 1 = 51, not from the 90 the dialog opened
        // with.
        QTest::keyClick(form.UpDown1, Qt::Key_Up);
        EXPECT_EQ(form.edJPEGQuality->text(), "51");
        form.edJPEGQuality->selectAll();
        QTest::keyClicks(form.edJPEGQuality, "0"); // out of the arrows' range: they stay
        EXPECT_EQ(form.edJPEGQuality->text(), "0");
        EXPECT_EQ(form.UpDown1->value(), 51);
    });
}

// The swatch beside the font button chooses the link font's colour; OK stores it with the font.
TEST(HtmlExportDialog, LinkFontColourIsChosenBesideTheFontButton) {
    TKXHTMExport filter;
    filter.ShowDialog = true;
    const int result = RunDialog(filter, [](TKXHTMLExportForm& form) {
        ShowTab(form, 1);
        EXPECT_EQ(form.shpLinkFontColor->Color(), TColor(0xFF0000));
        // The colour dialog opens inside the click on the swatch, so its answer is queued before
        // that click, from within the running answer of the outer dialog.
        PushModalAnswer([](QDialog& dialog) {
            static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(0x12, 0x34, 0x56));
            return mrOk;
        });
        QTest::mouseClick(form.shpLinkFontColor, Qt::LeftButton);
        // TColor keeps red in the low byte and blue in the high one: red 12, green 34, blue 56
        // becomes 0x563412.
        EXPECT_EQ(form.shpLinkFontColor->Color(), TColor(0x563412));
        EXPECT_EQ(form.edFirst->palette().color(QPalette::Text), QColor(0x12, 0x34, 0x56));
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(filter.LinkFont->Color(), TColor(0x563412));
}

TEST(HtmlExportDialog, SingleFileAndMhtDisableTheirDependents) {
    TKXHTMExport filter;
    filter.ShowDialog = true;
    RunDialog(filter, [](TKXHTMLExportForm& form) {
        ShowTab(form, 1);
        EXPECT_TRUE(form.chkShowNavigator->isEnabled());
        EXPECT_TRUE(form.edFirst->isEnabled());
        Click(form.chkSingleFile);
        EXPECT_FALSE(form.chkShowNavigator->isEnabled());
        EXPECT_FALSE(form.edFirst->isEnabled());
        EXPECT_FALSE(form.rbtnUseGraphicLinks->isEnabled());
        // The second click clears the box again, and the dependents must come back.
        Click(form.chkSingleFile);
        EXPECT_TRUE(form.edFirst->isEnabled());
        Click(form.rbtnUseGraphicLinks);
        EXPECT_EQ(form.pcShowNavigator->currentIndex(), 1);
        // The MHT box and the image folder are on the first tab, which must be in front before
        // they are clicked.
        ShowTab(form, 0);
        EXPECT_TRUE(form.edImageDirectory->isEnabled());
        Click(form.chkCreateMHTFile);
        EXPECT_FALSE(form.edImageDirectory->isEnabled());
        EXPECT_FALSE(form.btnImages->isEnabled());
    });
}

TEST(HtmlExportDialog, OkWritesTheSettingsBack) {
    TKXHTMExport filter;
    filter.ShowDialog = true;
    filter.ExportImageFormat = ifGIF; // not offered: shown as JPG, stored as JPG
    filter.FileName = "/tmp/report.htm";
    const int result = RunDialog(filter, [](TKXHTMLExportForm& form) {
        EXPECT_EQ(form.cmbImageFormat->currentText(), "JPG");
        // The edit is emptied first, so that the result holds typed characters only: "7a5" loses
        // the letter and leaves 75.
        form.edJPEGQuality->clear();
        QTest::keyClicks(form.edJPEGQuality, "7a5");
        EXPECT_EQ(form.edJPEGQuality->text(), "75") << "digits only";
        Click(form.chkCreateMHTFile);
        ShowTab(form, 1);
        Click(form.rbtnUseGraphicLinks);
        form.edNext->setText(QString::fromUtf8("后页"));
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(filter.ExportImageFormat, ifJPG);
    EXPECT_EQ(filter.JPEGQuality, 75);
    EXPECT_TRUE(filter.CreateMHTFile);
    EXPECT_FALSE(filter.UseTextLinks);
    // The filter keeps its link texts in code page 936, so the UTF-8 literal is converted before
    // comparing.
    EXPECT_EQ(filter.LinkTextNext, cp936::FromUtf8("后页"));
    EXPECT_EQ(filter.FileName, "/tmp/report.mht") << "an MHT export gets the .mht extension";
}

} // namespace
