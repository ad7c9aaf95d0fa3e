/*
 * Drives the page setup dialog with simulated clicks and keys, then checks what reached its
 * setting, the shared printer and the caller. The fixture gives a form an A4 setting and fake
 * printers, and most tests show that form directly and work on it step by step. Tests that go
 * through Execute or KXExecutePageSetup must queue a callback with PushModalAnswer first, because
 * those calls return only when the dialog has closed. Message boxes are likewise answered ahead
 * with AnswerMessage and collected in Messages. The page picture is tested apart, by comparing
 * pixels.
 */
#include "output/print/page_setup.h"

#include "core/base/resource_manager.h"
#include "component/KXReport/output/dialog_fixture.h"
#include "output/print/page_image.h"
#include "platform/graphics/colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Clicks the middle of the page's tab, as a user would, so the edit in use is left on the way. A
// failed ASSERT returns from this helper only and the calling test goes on, which is why the
// function must be void.
void ShowTab(QTabWidget* tabs, QWidget* page) {
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
    ASSERT_EQ(tabs->currentWidget(), page);
}

// The form is a member, so it is constructed before SetUp installs the printers. SetUp then fills
// in the form's setting, which a test may still change before it calls Show.
class PageSetupTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        InstallOfficeAndDraft();
        TKXPageSetting& setting = *Form.Setting;
        // Paper sizes are in tenths of a millimetre, so A4 is 2100 x 2970, while margins are in
        // whole millimetres.
        setting.PaperSize = 9;
        setting.PageWidth = 2100;
        setting.PageHeight = 2970;
        setting.MarginLeft = setting.MarginTop = setting.MarginRight = setting.MarginBottom = 10;
        setting.ColumnCount = 1;
        setting.Title = "Sales";
    }

    // What Execute does before it shows the dialog, with the dialog shown offscreen instead.
    void Show() {
        Form.chkTaoda->setChecked(Form.Setting->Taoda);
        // The edits work in centimetres: a margin of 10 mm shows as 1. A test that wants other
        // margins or columns must set them before this point.
        Form.LeftEdit->SetValue(Form.Setting->MarginLeft / 10);
        Form.TopEdit->SetValue(Form.Setting->MarginTop / 10);
        Form.RightEdit->SetValue(Form.Setting->MarginRight / 10);
        Form.BottomEdit->SetValue(Form.Setting->MarginBottom / 10);
        Form.ColumnCountEdit->SetValue(Form.Setting->ColumnCount);
        ShowActive(Form);
    }

    TKXPageSetupForm Form;
};

TEST_F(PageSetupTest, PapersSetTheSizeAndOnlyTheCustomSizeIsEditable) {
    Show();
    Grab(Form, "page_setup");
    EXPECT_EQ(Form.windowTitle(), cp936::ToUnicode(KXLoadText(45390)));
    EXPECT_EQ(Form.cmbPrinterNames->count(), 4); // the default and virtual printers included
    EXPECT_EQ(Form.cmbPaperNames->currentIndex(), 0);
    EXPECT_FALSE(Form.WidthEdit->isEnabled());
    EXPECT_EQ(Form.WidthEdit->text(), "21.00");
    ExpectCaptionsFit(Form);

    // One step down from A4 at index 0. Paper 11 is 148 x 210 mm, shown as 14.80 and 21.00.
    QTest::keyClick(Form.cmbPaperNames, Qt::Key_Down); // A5
    EXPECT_EQ(Form.Setting->PaperSize, 11);
    EXPECT_EQ(Form.WidthEdit->text(), "14.80");
    EXPECT_EQ(Form.HeightEdit->text(), "21.00");

    // Turning the page swaps the two sizes shown, and turning it back must restore them exactly.
    ClickBox(Form.rdbLandscape);
    EXPECT_EQ(Form.WidthEdit->text(), "21.00");
    EXPECT_EQ(Form.HeightEdit->text(), "14.80");
    EXPECT_TRUE(Form.imgLandScape->isVisible());
    EXPECT_FALSE(Form.imgPortrait->isVisible());
    ClickBox(Form.rdbPortrait);
    EXPECT_EQ(Form.WidthEdit->text(), "14.80");
    EXPECT_EQ(Form.HeightEdit->text(), "21.00");

    // The custom size keeps the size until it is typed.
    QTest::keyClick(Form.cmbPaperNames, Qt::Key_End);
    EXPECT_EQ(Form.Setting->PaperSize, KXCustomPaperId);
    EXPECT_TRUE(Form.WidthEdit->isEnabled());
    // Still the A5 width: choosing the custom entry only unlocks the edits.
    EXPECT_EQ(Form.Setting->PageWidth, 1480);
    Retype(Form.WidthEdit, "20.5");
    QTest::mouseClick(Form.edtTitle, Qt::LeftButton); // leaving the edit stores the size
    // 20.5 cm is stored as 2050, and the height that was not touched stays at 2100.
    EXPECT_EQ(Form.Setting->PageWidth, 2050);
    EXPECT_EQ(Form.Setting->PageHeight, 2100);
    Grab(Form, "page_setup_custom");
}

TEST_F(PageSetupTest, PrinterWithoutTheSizeChoosesItsCustomEntry) {
    // 250 x 250 mm matches no paper of the default printer, so the last entry, the custom one,
    // must be chosen.
    Form.Setting->PageWidth = Form.Setting->PageHeight = 2500;
    Show();
    EXPECT_EQ(Form.cmbPaperNames->currentIndex(), Form.cmbPaperNames->count() - 1);
    EXPECT_EQ(Form.Setting->PaperSize, KXCustomPaperId);
    // The setting is changed behind the form's back. Choosing another printer matches the size
    // against the new paper list, and 200 x 200 mm is found there as paper 1000, which locks the
    // size edits again.
    Form.Setting->PageWidth = Form.Setting->PageHeight = 2000;
    QTest::keyClick(Form.cmbPrinterNames, Qt::Key_End); // Draft has a paper of that size
    EXPECT_EQ(Form.Setting->PaperSize, 1000);
    EXPECT_FALSE(Form.WidthEdit->isEnabled());
}

TEST_F(PageSetupTest, TitleBinAndOptionsReachTheSetting) {
    Show();
    Retype(Form.edtTitle, "Stock");
    ShowTab(Form.PageControl1, Form.TabSheet4);
    // No OK yet: leaving the edit for another tab is enough to store the title.
    EXPECT_EQ(Form.Setting->Title, "Stock");
    QListWidget* bins = Form.lstBinNames;
    ASSERT_EQ(bins->count(), 3); // the default bin, Upper, Lower
    // An item view takes its mouse events on the viewport, and visualItemRect is in the viewport's
    // coordinates, so the click goes there and not to the list itself.
    QTest::mouseClick(bins->viewport(), Qt::LeftButton, {}, bins->visualItemRect(bins->item(2)).center());
    EXPECT_EQ(Form.Setting->Bin, 2);
    Grab(Form, "page_setup_bins");
    ShowTab(Form.PageControl1, Form.TabSheet3);
    Grab(Form, "page_setup_options");
    ExpectCaptionsFit(Form);
    ClickBox(Form.chkTaoda);
    ClickBox(Form.chkDoublePass);
    QTest::mouseClick(Form.btnOK, Qt::LeftButton);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(Form.Setting->Taoda);
    EXPECT_TRUE(Form.Setting->DoublePass);
    // OK also hands the bin on to the shared printer.
    EXPECT_EQ(KXPrinter().Bin, 2);
}

TEST_F(PageSetupTest, ClickingTheShownBinChoosesIt) {
    Form.Setting->Bin = 99; // not a bin of the printer: the first row stands for it
    Show();
    ShowTab(Form.PageControl1, Form.TabSheet4);
    QListWidget* bins = Form.lstBinNames;
    ASSERT_EQ(bins->currentRow(), 0);
    // Row 0 is current already, so this click changes no row. The bin must be stored all the same,
    // or the setting would keep 99.
    QTest::mouseClick(bins->viewport(), Qt::LeftButton, {}, bins->visualItemRect(bins->item(0)).center());
    EXPECT_EQ(Form.Setting->Bin, KXPrinterList().GetPrinterInfo(0)->GetBinId(0));
}

// Enter closes the dialog through its default button while the typing is still in the edit.
TEST_F(PageSetupTest, EnterKeepsWhatWasJustTyped) {
    struct Case {
        const char* name;
        // Picks the edit from the form at hand, since each case builds its own. The lambdas
        // capture nothing and so convert to plain function pointers.
        QLineEdit* (*edit)(TKXPageSetupForm&);
        const char* text;
        const char* title;
        int width;
    };
    // Each case types into one edit and expects the other value unchanged: the title case keeps
    // the width of 2500, the width case keeps the title "Sales".
    const Case cases[] = {
        {"title", [](TKXPageSetupForm& form) -> QLineEdit* { return form.edtTitle; }, "Stock", "Stock", 2500},
        {"width", [](TKXPageSetupForm& form) -> QLineEdit* { return form.WidthEdit; }, "20.5", "Sales", 2050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKXPageSetupForm form;
        *form.Setting = *Form.Setting;
        form.Setting->PageWidth = form.Setting->PageHeight = 2500; // only the custom size fits
        PushModalAnswer(AcceptWith([&c](QDialog& dialog) {
            // Keys reach an edit reliably only in an active window, so the dialog is activated and
            // waited for before typing.
            dialog.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            auto& shown = static_cast<TKXPageSetupForm&>(dialog);
            Retype(c.edit(shown), c.text);
            // The key goes to the edit and not to the button, so focus never leaves the edit
            // before the dialog accepts.
            QTest::keyClick(c.edit(shown), Qt::Key_Return);
            EXPECT_FALSE(shown.isVisible());
        }));
        EXPECT_TRUE(form.Execute());
        EXPECT_EQ(form.Setting->Title, c.title);
        EXPECT_EQ(form.Setting->PageWidth, c.width);
        EXPECT_EQ(KXPrinter().GetPaperWidth(), c.width); // the printer is given the size typed
    }
}

TEST_F(PageSetupTest, MarginsOutsideThePrintableAreaAreMovedOnYes) {
    // The margins expected after the answer, in millimetres. The left one starts at 2, inside the
    // 4.2 mm strip: Yes moves it to 6.7 and No leaves it at 2. The top one, at 10, clears its 2.5
    // mm and stays put either way.
    struct Case {
        TModalResult answer;
        double left, top;
    };
    // Office cannot print the left 4.2 mm and 2.5 mm at the other edges.
    for (const Case& c : {Case{mrYes, 6.7, 10}, Case{mrNo, 2, 10}}) {
        SCOPED_TRACE(c.answer);
        TKXPageSetupForm form;
        form.Setting->PageWidth = 2100;
        form.Setting->PageHeight = 2970;
        form.Setting->MarginTop = form.Setting->MarginRight = form.Setting->MarginBottom = 10;
        form.Setting->MarginLeft = 2;
        Messages.clear();
        PushModalAnswer(AcceptWith([](QDialog& dialog) {
            QTest::mouseClick(static_cast<TKXPageSetupForm&>(dialog).btnOK, Qt::LeftButton);
        }));
        // Queued before Execute, because the question comes up while Execute is still running.
        // Both answers let the dialog close with success.
        AnswerMessage(c.answer);
        EXPECT_TRUE(form.Execute());
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0], cp936::ToUnicode(KXLoadText(45213)));
        EXPECT_NEAR(form.Setting->MarginLeft, c.left, 1e-9);
        EXPECT_NEAR(form.Setting->MarginTop, c.top, 1e-9);
        EXPECT_EQ(KXPrinter().PaperSize, 9);
    }
}

// A column count of 0 never reaches the setting: the edit brings it back to its minimum when
// it is left.
TEST_F(PageSetupTest, NegativeMarginsAndNoColumnsAreIgnored) {
    Form.Setting->ColumnCount = 2;
    Show();
    ShowTab(Form.PageControl1, Form.TabSheet2);
    Grab(Form, "page_setup_margins");
    ExpectCaptionsFit(Form);
    // A negative margin is dropped and the setting keeps its 10 mm, while the 1.5 cm typed next is
    // stored as 15 mm.
    Retype(Form.TopEdit, "-1");
    Retype(Form.LeftEdit, "1.5");
    Retype(Form.ColumnCountEdit, "0");
    QTest::mouseClick(Form.btnOK, Qt::LeftButton);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.Setting->MarginTop, 10);
    EXPECT_EQ(Form.Setting->MarginLeft, 15);
    EXPECT_EQ(Form.ColumnCountEdit->text(), "1");
    EXPECT_EQ(Form.Setting->ColumnCount, 1);
}

TEST_F(PageSetupTest, MarginsWiderThanThePaperKeepTheDialogOpen) {
    Show();
    ShowTab(Form.PageControl1, Form.TabSheet2);
    // 12 + 10 = 22 cm of margins on a 21 cm page brings up the message. With 1 cm on the right the
    // sum is 13, and the second OK closes the dialog without another message.
    Retype(Form.LeftEdit, "12");
    Retype(Form.RightEdit, "10");
    AnswerMessage(mrOk);
    QTest::mouseClick(Form.btnOK, Qt::LeftButton);
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Messages.size(), 1u);
    Retype(Form.RightEdit, "1");
    QTest::mouseClick(Form.btnOK, Qt::LeftButton);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.Setting->MarginLeft, 120);
}

TEST_F(PageSetupTest, CancelLeavesThePrinterAndTheCallersSettingAlone) {
    TKXPageSetting setting;
    setting.PageWidth = 2100;
    setting.PageHeight = 2970;
    setting.Title = "Kept";
    // -1 is no printer's index, so finding it unchanged afterwards shows that Cancel wrote nothing
    // back.
    int printer = -1;
    bool pageMode = true;
    PushModalAnswer([](QDialog& dialog) {
        auto& form = static_cast<TKXPageSetupForm&>(dialog);
        QTest::keyClick(form.cmbPrinterNames, Qt::Key_End);
        Retype(form.edtTitle, "Changed");
        QTest::mouseClick(form.btnCancel, Qt::LeftButton);
        return mrCancel;
    });
    EXPECT_FALSE(KXExecutePageSetup(setting, printer, pageMode));
    EXPECT_EQ(setting.Title, "Kept");
    EXPECT_EQ(printer, -1);
    // Draft was chosen in the dialog, yet the shared printer is back at the default, index 0.
    EXPECT_EQ(KXPrinter().PrinterIndex, 0);
}

TEST_F(PageSetupTest, PreviewHasNoColumnsAndReturnsPrinterAndPageOrder) {
    TKXPageSetting setting;
    setting.PageWidth = 2100;
    setting.PageHeight = 2970;
    setting.MarginLeft = setting.MarginTop = setting.MarginRight = setting.MarginBottom = 10;
    int printer = -1;
    bool pageMode = true;
    PushModalAnswer([](QDialog& dialog) {
        auto& form = static_cast<TKXPageSetupForm&>(dialog);
        EXPECT_FALSE(form.ColumnCountEdit->isEnabled());
        EXPECT_FALSE(form.ColumnGapEdit->isEnabled());
        EXPECT_FALSE(form.chkUnlimitedHeight->isVisible());
        EXPECT_TRUE(form.chkPageMode->isChecked());
        QTest::keyClick(form.cmbPrinterNames, Qt::Key_End); // Draft
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        return mrOk;
    });
    // The last argument asks for the preview's form of the dialog, which locks the column edits.
    // The printer chosen comes back through the second argument and is also set on the shared
    // printer.
    EXPECT_TRUE(KXExecutePageSetup(setting, printer, pageMode, true));
    EXPECT_EQ(printer, 3);
    EXPECT_TRUE(pageMode);
    EXPECT_EQ(KXPrinter().PrinterIndex, 3);
}

// Needs no printers and no dialog, so it uses no fixture. Redraw takes the paper size in tenths of
// a millimetre but the margins in centimetres.
TEST(PageImageTest, DrawsThePageItsShadowAndThePrintableArea) {
    TKXPageImage image;
    image.resize(187, 126);
    image.Redraw(2970, 2100, 1, 1, 1, 1); // A4 landscape, 1 cm margins
    const QImage& bitmap = image.Bitmap();
    const QColor face = ColorToQColor(clBtnFace), window = ColorToQColor(clWindow);
    // The corner pixel lies outside the page and shows the background; (93, 63) is the middle of
    // the 187 x 126 picture.
    EXPECT_EQ(bitmap.pixelColor(1, 1), face);
    EXPECT_EQ(bitmap.pixelColor(93, 63), window); // inside the printable area
    // A deep copy, so the next Redraw cannot touch the pixels it is compared with.
    const QImage before = bitmap.copy();
    image.Redraw(2100, 0, 1, 1, 1, 1); // no height: left as it was
    EXPECT_EQ(image.Bitmap(), before);

    // Margins wider than the paper leave the page blank, with no area turned inside out.
    image.Redraw(2100, 2970, 12, 12, 12, 12);
    // Margins of 12 cm on both sides need 24 cm of a 21 cm page, which would give the area a width
    // of -3. Black pixels are counted across the middle of the picture, where its outline could
    // show up.
    int dark = 0;
    for (int x = 80; x < 107; ++x)
        dark += image.Bitmap().pixelColor(x, 60) == QColor(Qt::black);
    EXPECT_EQ(dark, 0);
}

} // namespace
