/*
 * Drives the print dialog against fake printers and checks its printer list, status line, page
 * text, offsets, scaling and the settings it returns. The form works on the shared printer through
 * a pointer, so choosing a printer takes effect at once and Cancel has to restore the old one.
 * Most tests show the form directly; those using KXExecutePrintDialog with the dialog shown queue
 * their answer beforehand. The last test swaps the fakes for the machine's own print system and
 * writes a real PDF file.
 */
#include "output/print/print_dialog.h"

#include "component/KXReport/output/dialog_fixture.h"
#include "core/base/resource_manager.h"

#include "platform/printing/qt_print_system.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives a numbered text resource as Unicode, converted from its code page 936 bytes, so it can be
// compared with what the widgets show.
QString Text(int number) {
    return cp936::ToUnicode(KXLoadText(number));
}

// The form is constructed before the fake printers exist, so its Printer pointer is set only after
// they are installed. It must be set before the form is shown.
class PrintDialogTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        InstallOfficeAndDraft();
        Form.Printer = &KXPrinter();
    }

    TKXPrintDialogForm Form;
};

TEST_F(PrintDialogTest, OffersTheDefaultAndInstalledPrintersButNeverTheVirtualOne) {
    // Chosen before the form is shown, since that is the index the dialog remembers for Cancel.
    KXPrinter().SetPrinterIndex(3); // Draft
    ShowActive(Form);
    Grab(Form, "print_dialog");
    // The virtual printer has an index but no row, so rows and indexes differ: row 0 is index 0,
    // Office in row 1 is index 2, and Draft in row 2 is index 3.
    ASSERT_EQ(Form.cmbPrinters->count(), 3);
    EXPECT_EQ(Form.cmbPrinters->itemText(0), Text(47007));
    EXPECT_EQ(Form.cmbPrinters->itemText(1), "Office");
    EXPECT_EQ(Form.cmbPrinters->currentIndex(), 2);
    EXPECT_EQ(Form.SavedPrinterIndex, 3);
    EXPECT_EQ(Form.windowTitle(), Text(45040));
    ExpectCaptionsFit(Form);

    // Choosing another printer acts on the printer at once; Cancel takes it back.
    QTest::keyClick(Form.cmbPrinters, Qt::Key_Up);
    EXPECT_EQ(KXPrinter().PrinterIndex, 2);
    EXPECT_EQ(Form.lblType->text(), "Fake driver");
    QTest::mouseClick(Form.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.result(), mrCancel);
    EXPECT_EQ(KXPrinter().PrinterIndex, 3);
}

TEST_F(PrintDialogTest, OnePrinterGivesTwoItemsAndTheVirtualPrinterFallsBackToTheDefault) {
    // The printer unit is stopped before another set of printers is installed, and the form's
    // pointer is then taken afresh.
    KXStopPrinterUnit();
    Install({Printer("Only", {9}, {{2100, 2970}})}, "Only");
    Form.Printer = &KXPrinter();
    // This index has no row to select, so the dialog goes to row 0 and moves the printer itself to
    // index 0 as well.
    KXPrinter().SetPrinterIndex(KXVirtualPrinterIndex);
    ShowActive(Form);
    EXPECT_EQ(Form.cmbPrinters->count(), 2);
    EXPECT_EQ(Form.cmbPrinters->currentIndex(), 0);
    EXPECT_EQ(KXPrinter().PrinterIndex, 0);
}

TEST_F(PrintDialogTest, StatusLineFromTheSpooler) {
    struct Case {
        // Bit flags as the spooler reports them. A text is found for a single flag, and waiting
        // jobs are added after a colon.
        uint32_t status;
        int jobs;
        QString expected;
    };
    const QString waiting2 = Text(46856).replace("%d", "2");
    const Case cases[] = {
        {0, 0, Text(46865)},
        {0x8, 0, Text(46845)},                  // paper jam
        {0x1, 2, Text(46848) + ":" + waiting2}, // paused with two jobs
        {0x1 | 0x8, 0, Text(46865)},            // combined flags keep the start text
        {0, 1, Text(46864) + ":" + Text(46856).replace("%d", "1")},
        {0x400000, 0, "打印机门已打开"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Values in order: driver, location, comment, status and jobs; the first three go to the
        // type, position and common labels. The form need not be shown, as ShowPrinterInfo asks
        // the print system on each call.
        Fake().Statuses["Office"] = TPrinterStatus{"HP LaserJet", "Room 2", "by the door", c.status, c.jobs};
        Form.ShowPrinterInfo();
        EXPECT_EQ(Form.lblStatus->text(), c.expected);
        EXPECT_EQ(Form.lblType->text(), "HP LaserJet");
        EXPECT_EQ(Form.lblPosition->text(), "Room 2");
        EXPECT_EQ(Form.lblCommon->text(), "by the door");
    }
}

TEST_F(PrintDialogTest, PageTextDecidesWhetherOkCloses) {
    struct Case {
        const char* typed;
        // Together these give three outcomes: the dialog closes, it stays open without a word (as
        // for "0,1"), or it stays open after a message (as for "25").
        bool closes;
        bool message;
        const char* kept; // the text after the test, trimmed
    };
    const Case cases[] = {
        {"1,3,5-12", true, false, "1,3,5-12"},
        {"  3-  ", true, false, "3-"},
        {"", true, false, ""},
        {"0,1", false, false, "0,1"},
        {",1", false, false, ",1"},
        {"a", false, false, "a"},
        {"1;3", false, true, "1;3"},
        {"1 3", false, true, "1 3"},
        {"12-5", false, true, "12-5"}, // names no page of the 20
        {"25", false, true, "25"},     // past the end
        {"1-2-3", false, true, "1-2-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TKXPrintDialogForm form;
        form.Printer = &KXPrinter();
        TKXPrintSettings settings;
        // Page texts are judged against this count, which puts "25" past the end.
        settings.PageCount = 20;
        form.LoadSettings(settings);
        ShowActive(form);
        QTest::mouseClick(form.edtPages, Qt::LeftButton);
        EXPECT_TRUE(form.rbdPrintPapges->isChecked()); // entering the edit chooses the page list
        QTest::keyClicks(form.edtPages, c.typed);
        Messages.clear();
        // Queued only where a message is due, and before the click that brings it up.
        if (c.message) AnswerMessage(mrOk);
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        EXPECT_EQ(!form.isVisible(), c.closes);
        EXPECT_EQ(form.edtPages->text(), c.kept);
        if (c.message) {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0], Text(48501));
        }
        if (!c.closes) {
            // After a refusal the cursor is back in the page text, ready for correction.
            EXPECT_EQ(form.focusWidget(), form.edtPages);
            // A refused form is still open, so it is closed here before it goes out of scope.
            form.done(mrCancel);
        }
    }
}

TEST_F(PrintDialogTest, OffsetsShowInCentimetresAndStoreThousandthsOfAMillimetre) {
    // 5000 thousandths of a millimetre are 5 mm, shown as 0.5 cm. The other way round, 1.2 cm is
    // stored as 12000. Negative offsets are allowed.
    Form.PrintOffsetTop = 5000;
    Form.PrintOffsetLeft = -2500;
    ShowActive(Form);
    EXPECT_DOUBLE_EQ(Form.OffsetTopEdit->Value(), 0.5);
    EXPECT_DOUBLE_EQ(Form.OffsetLeftEdit->Value(), -0.25);
    Retype(Form.OffsetTopEdit, "1.2");
    Retype(Form.OffsetLeftEdit, "0.3");
    // Read straight after typing: the fields follow the edits without OK.
    EXPECT_EQ(Form.PrintOffsetTop, 12000);
    EXPECT_EQ(Form.PrintOffsetLeft, 3000);
}

TEST_F(PrintDialogTest, ScaleCopiesAndScalePaper) {
    ShowActive(Form);
    struct Case {
        const char* scale;
        int percent;
    };
    // A scale of 0 is raised to 1 percent, while an empty edit means no scaling, 100 percent.
    for (const Case& c : {Case{"150", 150}, Case{"0", 1}, Case{"", 100}}) {
        SCOPED_TRACE(c.scale);
        Retype(Form.ScaleEdit, c.scale);
        EXPECT_EQ(Form.GetScale(), c.percent);
    }
    // No copies would print nothing and still report a job done.
    Retype(Form.CopiesEdit, "0");
    EXPECT_EQ(Form.GetCopies(), 1);
    Retype(Form.CopiesEdit, "3");
    EXPECT_EQ(Form.GetCopies(), 3);

    // The papers of the printer without its custom size, after "无缩放".
    TKXPrinterInfo* office = KXPrinter().GetPrinterInfo();
    // The counts agree because one entry goes and one comes: the custom size is left out and the
    // "no scaling" row is added in front.
    ASSERT_EQ(Form.cmbScalePapers->count(), office->GetPaperCount());
    EXPECT_EQ(Form.cmbScalePapers->itemText(0), Text(46862));
    int width = 0, height = 0, paper = 0;
    Form.GetScalePaper(width, height, paper);
    // -1 stands for no scaling to a paper. Two steps down reach the second paper, A5, with id 11
    // and 1480 x 2100 tenths of a millimetre.
    EXPECT_EQ(paper, -1);
    QTest::keyClick(Form.cmbScalePapers, Qt::Key_Down);
    QTest::keyClick(Form.cmbScalePapers, Qt::Key_Down);
    Form.GetScalePaper(width, height, paper);
    EXPECT_EQ(paper, 11);
    EXPECT_EQ(width, 1480);
    EXPECT_EQ(height, 2100);
}

TEST_F(PrintDialogTest, PropertiesDialogMarksThePrinterChangedOnlyWhenConfirmed) {
    ShowActive(Form);
    // With no paper set, the fake properties dialog acts as if cancelled, so nothing may be marked
    // as changed.
    QTest::mouseClick(Form.btnPrinterProp, Qt::LeftButton);
    EXPECT_FALSE(Form.PrinterChanged);
    Fake().PropertiesDialogPaper = 11;
    QTest::mouseClick(Form.btnPrinterProp, Qt::LeftButton);
    EXPECT_TRUE(Form.PrinterChanged);
    // The paper confirmed in the properties dialog has reached the printer's device mode.
    EXPECT_EQ(KXPrinter().GetDevMode()->dmPaperSize, 11);
}

TEST_F(PrintDialogTest, PrinterThatDisappearsIsReportedNotPrintedInto) {
    ShowActive(Form);
    QTest::keyClick(Form.cmbPrinters, Qt::Key_Down);
    QTest::keyClick(Form.cmbPrinters, Qt::Key_Down); // Draft
    EXPECT_EQ(KXPrinter().PrinterIndex, 3);
    Fake().Printers.pop_back(); // Draft is removed while the dialog is open
    // The lookup for the missing printer must clear the labels and not leave the old texts
    // standing.
    Form.ShowPrinterInfo();
    EXPECT_TRUE(Form.lblStatus->text().isEmpty());
    EXPECT_TRUE(Form.lblType->text().isEmpty());
    AnswerMessage(mrOk);
    QTest::mouseClick(Form.btnOK, Qt::LeftButton);
    EXPECT_TRUE(Form.isVisible());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], Text(47210));

    // A job that goes to it anyway ends as aborted, not as printed.
    TKXPrinter& printer = KXPrinter();
    printer.FreeResources();
    // With Draft gone, BeginDoc marks the job as aborted. EndDoc must still be callable after
    // that, and no job may be recorded.
    printer.BeginDoc();
    EXPECT_TRUE(printer.Aborted);
    printer.EndDoc();
    EXPECT_TRUE(Fake().Jobs.empty());
}

TEST_F(PrintDialogTest, SettingsRoundTripWithAndWithoutShowing) {
    TKXPrintSettings settings;
    settings.Copies = 2;
    settings.Collate = false;
    settings.Taoda = true;
    settings.ColorPrint = false;
    settings.PrintOffsetTop = 5000;
    settings.AllowCurrentPage = false;

    // Unasked, the paper-only printer gives way to the default printer.
    KXPrinter().SetPrinterIndex(KXVirtualPrinterIndex);
    // Works on a copy, so the original settings are still intact for the run with the dialog.
    TKXPrintSettings silent = settings;
    // False means the dialog is not shown, so no modal answer is queued. Values that are not set
    // come back as defaults: scale 100, no scale paper, all pages.
    ASSERT_TRUE(KXExecutePrintDialog(KXPrinter(), silent, false));
    EXPECT_EQ(KXPrinter().PrinterIndex, 0);
    EXPECT_EQ(silent.Copies, 2);
    EXPECT_FALSE(silent.Collate);
    EXPECT_TRUE(silent.Taoda);
    EXPECT_EQ(silent.PrintOffsetTop, 5000);
    EXPECT_EQ(silent.Scale, 100);
    EXPECT_EQ(silent.ScalePaperSize, -1);
    EXPECT_EQ(silent.PageChoice, kxpcAll);

    PushModalAnswer([](QDialog& dialog) {
        auto& form = static_cast<TKXPrintDialogForm&>(dialog);
        EXPECT_FALSE(form.rbdPrintCurPage->isEnabled());
        // The box starts checked from the settings, so this click clears it.
        ClickBox(form.chkTaoda);
        ClickBox(form.rbdPrintPapges);
        QTest::keyClicks(form.edtPages, "2-4");
        // One step down from the first row, which comes back as PageSet 1.
        QTest::keyClick(form.cmbPrintAll, Qt::Key_Down); // odd pages
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        return mrOk;
    });
    ASSERT_TRUE(KXExecutePrintDialog(KXPrinter(), settings));
    EXPECT_FALSE(settings.Taoda);
    EXPECT_EQ(settings.PageChoice, kxpcPageList);
    EXPECT_EQ(settings.PageText, "2-4");
    EXPECT_EQ(settings.PageSet, 1);

    PushModalAnswer(CancelDialog());
    TKXPrintSettings cancelled = settings;
    EXPECT_FALSE(KXExecutePrintDialog(KXPrinter(), cancelled));
    // A cancelled dialog leaves the page text from the earlier run as it was.
    EXPECT_EQ(cancelled.PageText, "2-4");
}

} // namespace

namespace {

// The machine's own print system: whatever CUPS offers, and always the PDF printer.
TEST(PrintDialogPdfTest, TheBuiltInPdfPrinterIsOfferedAndPrints) {
    KXStopPrinterUnit();
    // Passing null selects the machine's own print system and hands back the fake one, which is
    // kept to be restored at the end. The printer unit is stopped before the swap and started
    // after it, so it builds its list from the new system.
    std::unique_ptr<PrintSystem> previous = SetPrintSystem(nullptr);
    KXStartPrinterUnit();
    {
        TKXPrintDialogForm form;
        form.Printer = &KXPrinter();
        form.show();
        const QString pdf = cp936::ToUnicode(PdfPrinterName());
        // At least 1, because row 0 is the default printer's own row; findText gives -1 when there
        // is no match. The loop below relies on this check, as it would never end without such an
        // entry.
        ASSERT_GE(form.cmbPrinters->findText(pdf), 1);
        while (form.cmbPrinters->currentText() != pdf)
            QTest::keyClick(form.cmbPrinters, Qt::Key_Down);
        EXPECT_EQ(form.lblType->text(), "PDF");
        EXPECT_EQ(form.lblPosition->text(), "FILE:");
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());

        QTemporaryDir folder;
        TKXPrinter& printer = KXPrinter();
        // The output path is set before BeginDoc. The file is opened only after EndDoc, when the
        // document is complete, and a PDF file starts with these four characters.
        printer.FileName = cp936::FromUnicode(folder.filePath("job.pdf"));
        printer.BeginDoc();
        printer.NewPage();
        printer.GetCanvas().TextOut(100, 100, "KXReport");
        printer.EndDoc();
        QFile file(folder.filePath("job.pdf"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    }
    // The form has gone with the block above, so nothing still points to the printer when the unit
    // stops and the earlier system is put back.
    KXStopPrinterUnit();
    SetPrintSystem(std::move(previous));
}

} // namespace
