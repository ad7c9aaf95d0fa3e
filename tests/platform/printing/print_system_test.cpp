/*
 * Drives the printing interface through two implementations: the Qt one, whose PDF output is read
 * back from disk, and a recording fake, whose jobs are inspected in memory. A job runs from
 * CreateDC with a device mode through StartDoc to pairs of StartPage and EndPage, then EndDoc;
 * Reset goes between pages and changes the paper of those that follow. A refused StartDoc must
 * leave the context without a page or a painter. The properties dialog is modal, so its answer is
 * queued before the call that opens it.
 */
#include "platform/printing/fake_print_system.h"
#include "platform/printing/qt_print_system.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/printing/pdf_reader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPageSize>
#include <QSpinBox>
#include <QTest>

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// dmFields names the members that are set, so a caller that adds a custom size must add the flags
// for its length and width as well.
TDeviceMode PaperMode(int16_t paper, int16_t orientation = DMORIENT_PORTRAIT) {
    TDeviceMode mode;
    mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    mode.dmPaperSize = paper;
    mode.dmOrientation = orientation;
    return mode;
}

} // namespace

TEST(QtPrintSystemTest, PdfPrinterIsAlwaysListedAndIsTheFallbackDefault) {
    QtPrintSystem system;
    auto printers = system.EnumPrinters();
    ASSERT_TRUE(printers);
    EXPECT_EQ(printers->back(), PdfPrinterName());
    EXPECT_FALSE(system.DefaultPrinter().empty());
    auto capabilities = system.DeviceCapabilities(PdfPrinterName());
    ASSERT_FALSE(capabilities.Papers.empty());
    EXPECT_EQ(capabilities.Papers[0], 9);
    // Paper sizes are in tenths of a millimetre and share their index with Papers and PaperNames.
    EXPECT_EQ(capabilities.PaperSizes[0], std::make_pair(2100, 2970));
    EXPECT_EQ(capabilities.Papers.size(), capabilities.PaperNames.size());
}

TEST(QtPrintSystemTest, PdfJobChangesPaperBetweenPages) {
    QTemporaryDir dir;
    QString file = dir.filePath("job.pdf");
    QtPrintSystem system;
    TDeviceMode a4 = PaperMode(DMPAPER_A4);
    auto dc = system.CreateDC(PdfPrinterName(), &a4, false);
    ASSERT_TRUE(dc);
    TPrinterMetrics metrics = dc->Metrics();
    EXPECT_EQ(metrics.LogPixelsX, 600);
    EXPECT_EQ(metrics.PhysicalWidth, 4958); // A4 is 595 points wide in PDF: 595 / 72 x 600
    ASSERT_TRUE(dc->StartDoc("two pages", file.toStdString()));
    ASSERT_TRUE(dc->StartPage());
    ASSERT_NE(dc->Painter(), nullptr);
    dc->Painter()->fillRect(600, 600, 600, 600, Qt::black); // an inch square, an inch in
    dc->EndPage();

    // Width and length are given for the upright sheet and landscape swaps them: 1000 by 1500
    // becomes a page 150 mm wide, which is 150 / 25.4 x 72 = 425 points.
    TDeviceMode custom = PaperMode(256, DMORIENT_LANDSCAPE);
    custom.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    custom.dmPaperWidth = 1000;
    custom.dmPaperLength = 1500;
    ASSERT_TRUE(dc->Reset(custom));
    ASSERT_TRUE(dc->StartPage());
    dc->Painter()->fillRect(1200, 600, 600, 600, Qt::black); // two inches in
    dc->EndPage();
    ASSERT_TRUE(dc->EndDoc());

    auto sizes = PdfPageSizes(file);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], std::make_pair(595, 842));
    EXPECT_EQ(sizes[1], std::make_pair(425, 283)); // 150 x 100 mm
    auto pages = RasterisePdf(file, 72);
    ASSERT_EQ(pages.size(), 2u);
    // At 72 pixels per inch the squares start at 72 and 144 and are 72 wide; the probes stay 4
    // pixels inside, clear of softened edges. The zero shares below show that neither page carries
    // the other's square.
    const QRect oneInchIn(76, 76, 64, 64), twoInchesIn(148, 76, 64, 64);
    EXPECT_GT(DarkShare(pages[0], oneInchIn), 0.99);
    EXPECT_EQ(DarkShare(pages[0], twoInchesIn), 0);
    EXPECT_EQ(DarkShare(pages[1], oneInchIn), 0);
    EXPECT_GT(DarkShare(pages[1], twoInchesIn), 0.99);
}

TEST(QtPrintSystemTest, PdfPrinterWritesOnlyToAWritableFileItWasGiven) {
    QTemporaryDir dir;
    QtPrintSystem system;
    EXPECT_EQ(system.FileExtension(PdfPrinterName()), "pdf");
    EXPECT_EQ(system.FileExtension("Some CUPS queue"), "");
    TDeviceMode a4 = PaperMode(DMPAPER_A4);
    struct Case {
        const char* name;
        QString file;
    };
    const Case cases[] = {{"no file", ""}, {"missing folder", dir.filePath("missing/job.pdf")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dc = system.CreateDC(PdfPrinterName(), &a4, false);
        ASSERT_TRUE(dc);
        EXPECT_FALSE(dc->StartDoc("job", c.file.toStdString()));
        EXPECT_FALSE(dc->ErrorText().empty());
        // A caller that overlooks the failed StartDoc still gets no page and no painter to draw
        // with.
        EXPECT_FALSE(dc->StartPage());
        EXPECT_EQ(dc->Painter(), nullptr);
    }
    // Neither the file nor its missing folder was created on the way to the refusal.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(FakePrintSystemTest, RecordsPagesWithTheirSettingsAndMetrics) {
    FakePrintSystem system;
    FakePrinter printer;
    printer.Name = "Office";
    printer.Capabilities.Papers = {9, 11};
    printer.Capabilities.PaperSizes = {{2100, 2970}, {1480, 2100}};
    printer.OffsetLeft = 50;
    printer.OffsetRight = 30;
    system.Printers.push_back(printer);

    TDeviceMode a5 = PaperMode(11, DMORIENT_LANDSCAPE);
    auto dc = system.CreateDC("Office", &a5, false);
    ASSERT_TRUE(dc);
    TPrinterMetrics metrics = dc->Metrics();
    // Landscape turns the 1480 by 2100 sheet: 210 mm / 25.4 x 600 = 4961 across and 148 mm gives
    // 3496 down. The printable width then loses both side offsets, 50 + 30.
    EXPECT_EQ(metrics.PhysicalWidth, 4961);
    EXPECT_EQ(metrics.PhysicalHeight, 3496);
    EXPECT_EQ(metrics.HorzRes, 4961 - 80);
    dc->StartDoc("job", "");
    dc->StartPage();
    dc->EndPage();
    dc->Reset(PaperMode(9));
    dc->StartPage();
    dc->EndPage();
    dc->EndDoc();
    ASSERT_EQ(system.Jobs.size(), 1u);
    const auto& job = *system.Jobs[0];
    EXPECT_TRUE(job.Ended);
    ASSERT_EQ(job.Pages.size(), 2u);
    // The first page keeps the mode it was started with, although Reset changed the context
    // afterwards.
    EXPECT_EQ(job.Pages[0]->Mode.dmPaperSize, 11);
    EXPECT_EQ(job.Pages[1]->Metrics.PhysicalHeight, 7016);
    EXPECT_EQ(system.CreateDC("Missing", nullptr, true), nullptr);
}

// The printer properties: a dialog of our own that works for every listed printer, the PDF
// printer included. Its choices, made with the mouse and keys, reach the settings record.
TEST(QtPrintSystemTest, PropertiesDialogChoosesPaperOrientationAndCopies) {
    QtPrintSystem system;
    TDeviceMode mode = PaperMode(DMPAPER_A4);
    mode.dmCopies = 1;
    QStringList papers;
    PushModalAnswer([&](QDialog& dialog) {
        auto* paper = dialog.findChild<QComboBox*>("Paper");
        for (int i = 0; paper && i < paper->count(); ++i)
            papers << paper->itemText(i);
        EXPECT_EQ(paper->currentText(), QPageSize(QPageSize::A4).name());
        paper->setFocus();
        QTest::keyClick(paper, Qt::Key_Down); // A3, the next of the PDF printer's papers
        auto* landscape = dialog.findChild<QCheckBox*>("Landscape");
        // The click lands on the box at the left end; the middle of a stretched check box can lie
        // beyond its label, where Qt ignores clicks.
        QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(5, landscape->height() / 2));
        auto* copies = dialog.findChild<QSpinBox*>("Copies");
        // Selecting first makes the typed 3 replace the 1 already there instead of joining it.
        copies->selectAll();
        QTest::keyClicks(copies, "3");
        return mrOk;
    });
    ASSERT_TRUE(system.PropertiesDialog(PdfPrinterName(), mode));
    // No answer left over proves that the dialog really opened and ran the checks above.
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_EQ(papers.size(), 11);
    EXPECT_EQ(mode.dmPaperSize, 8); // A3
    EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(mode.dmCopies, 3);
    // Cancelled, nothing changes; a printer the system does not know has no dialog.
    PushModalAnswer(CancelDialog());
    EXPECT_FALSE(system.PropertiesDialog(PdfPrinterName(), mode));
    EXPECT_EQ(mode.dmPaperSize, 8); // A3
    EXPECT_FALSE(system.PropertiesDialog("no such printer", mode));
    // An answer left in the queue would be taken by the next dialog, in whichever test opens it.
    ClearModalAnswers();
}
