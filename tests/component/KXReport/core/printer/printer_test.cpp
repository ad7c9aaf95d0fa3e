/*
 * Drives TKXPrinter through unit conversion, paper choice, settings records and whole print jobs.
 * A test installs a print system, selects a printer by its list index, sets paper, bin and
 * orientation with SetPrinterInfo, then reads the page geometry or the record from GetDevMode. A
 * job runs through BeginDoc, NewPage, drawing on the canvas, EndPage and EndDoc. The PrinterTest
 * cases use fake printers that keep their jobs for inspection; the PdfPrinterTest cases write real
 * files and queue answers for the dialogs that BeginDoc opens.
 */
#include "core/printer/printer.h"

#include "core/base/resource_manager.h"
#include "platform/printing/pdf_reader.h"
#include "platform/printing/qt_print_system.h"
#include "printer_fixture.h"
#include "support/expect_raises.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>

namespace {

// A printer with three papers and two bins. It keeps the fake's resolution, 600 per inch in the
// expected sizes below. The left and top offsets differ, so mixing them up would show in the page
// info.
FakePrinter Office() {
    FakePrinter printer =
        FakePrintersTest::Printer("Office", {9, 11, 1}, {{2100, 2970}, {1480, 2100}, {2159, 2794}});
    printer.Capabilities.BinNames = {"Tray 1", "Tray 2"};
    printer.Capabilities.Bins = {1, 2};
    printer.OffsetLeft = 100;
    printer.OffsetTop = 120;
    printer.OffsetRight = 90;
    printer.OffsetBottom = 80;
    return printer;
}

// Lacks paper 9 but has paper 1000, only a tenth of a millimetre wider than A4, which gives a near
// match when a paper size is carried over from another printer.
FakePrinter Draft() {
    FakePrinter printer = FakePrintersTest::Printer("Draft", {11, 1000}, {{1480, 2100}, {2101, 2970}});
    printer.PixelsPerInchX = printer.PixelsPerInchY = 300;
    return printer;
}

// Installed printers follow the two built-in entries in the order they are passed to Install, so
// tests using these constants must install Office first and Draft second.
constexpr int OfficeIndex = 2;
constexpr int DraftIndex = 3;

TEST(UnitConversion, PrinterDotsWithoutPrinterAreScreenPixels) {
    // 25400 units make an inch, which is 96 screen pixels. 265 units are 1.002 pixels and round to
    // 1; one pixel is 264.58 units and comes back as 265.
    EXPECT_EQ(KXToPrinterPixels(25400, false, nullptr), 96);
    EXPECT_EQ(KXToPrinterPixels(265, true, nullptr), 1);
    EXPECT_FLOAT_EQ(KXFromPrinterPixels(96, false, nullptr), 25400.0f);
    EXPECT_FLOAT_EQ(KXFromPrinterPixels(1, true, nullptr), 265.0f);
    EXPECT_FLOAT_EQ(KXFromPrinterPixels(0, true, nullptr), 0.0f);
}

} // namespace

using PrinterTest = FakePrintersTest;

TEST_F(PrinterTest, PageGeometryForPapersAndOrientations) {
    struct Case {
        const char* name;
        int printerIndex;
        int paper;
        int width, height;
        TKXPrinterOrientation orientation;
        TKXPageInfo expected;
    };
    // A width and height of 0 stand for the paper's own size. A4 is 2100 / 254 * 600 = 4960.6, so
    // 4961 printer pixels wide, and 793.7, so 794 on the 96-per-inch screen. Landscape swaps the
    // page sides but leaves the offsets at 100 and 120.
    std::vector<Case> cases = {
        {"A4 portrait", OfficeIndex, 9, 0, 0, kxpoPortrait, {4961, 7016, 794, 1123, 100, 120}},
        {"A4 landscape", OfficeIndex, 9, 0, 0, kxpoLandscape, {7016, 4961, 1123, 794, 100, 120}},
        {"Letter", OfficeIndex, 1, 0, 0, kxpoPortrait, {5100, 6600, 816, 1056, 100, 120}},
        {"A5 at 300 per inch", DraftIndex, 11, 0, 0, kxpoPortrait, {1748, 2480, 559, 794, 0, 0}},
        {"custom size", OfficeIndex, 256, 1000, 1500, kxpoPortrait, {2362, 3543, 378, 567, 100, 120}},
    };
    Install({Office(), Draft()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TKXPrinter printer;
        printer.SetPrinterIndex(c.printerIndex);
        printer.SetPrinterInfo(c.paper, c.width, c.height, KXDefaultBin, c.orientation, true);
        TKXPageInfo info;
        printer.FillPageInfo(info);
        EXPECT_EQ(info.PrinterWidth, c.expected.PrinterWidth);
        EXPECT_EQ(info.PrinterHeight, c.expected.PrinterHeight);
        EXPECT_EQ(info.ScreenWidth, c.expected.ScreenWidth);
        EXPECT_EQ(info.ScreenHeight, c.expected.ScreenHeight);
        EXPECT_EQ(info.PrinterOffsetLeft, c.expected.PrinterOffsetLeft);
        EXPECT_EQ(info.PrinterOffsetTop, c.expected.PrinterOffsetTop);
        // The scale is the ratio of the two rounded sizes, not of the resolutions: 4961 / 794 is
        // about 6.248, where 600 / 96 would be 6.25.
        EXPECT_DOUBLE_EQ(printer.ScaleX, double(c.expected.PrinterWidth) / c.expected.ScreenWidth);
        EXPECT_DOUBLE_EQ(printer.ScaleY, double(c.expected.PrinterHeight) / c.expected.ScreenHeight);
    }
}

TEST_F(PrinterTest, VirtualPrinterGivesScreenSizesOnly) {
    Install({Office()});
    TKXPrinter printer;
    printer.SetPrinterIndex(KXVirtualPrinterIndex);
    printer.SetPrinterInfo(9, 0, 0, KXDefaultBin, kxpoLandscape, true);
    // Printer sizes and offsets already in the page info must survive, because the virtual printer
    // fills in only the screen sizes. An empty page info gets the screen size as its printer size
    // too, which makes the scale 1.
    TKXPageInfo kept{5000, 6000, 0, 0, 7, 8};
    printer.FillPageInfo(kept);
    EXPECT_EQ(kept.ScreenWidth, 1123);
    EXPECT_EQ(kept.ScreenHeight, 794);
    EXPECT_EQ(kept.PrinterWidth, 5000);
    EXPECT_EQ(kept.PrinterOffsetTop, 8);
    TKXPageInfo empty;
    printer.FillPageInfo(empty);
    EXPECT_EQ(empty.PrinterWidth, 1123);
    EXPECT_DOUBLE_EQ(printer.ScaleX, 1);
    // The virtual printer must answer without opening a device context, even with a real printer
    // in the list.
    EXPECT_EQ(Fake().DeviceContextsCreated, 0);
    EXPECT_EQ(printer.GetPixelsPerInch(), (TPoint{96, 96}));
    EXPECT_EQ(printer.GetUnprintableMargins(), (TRect{0, 0, 0, 0}));
}

TEST_F(PrinterTest, ChangingPrinterKeepsThePaperSizeWhenItExists) {
    FakePrinter letterOnly = Printer("Letter only", {1}, {{2159, 2794}});
    Install({Office(), Draft(), letterOnly});
    TKXPrinter printer;
    printer.SetPrinterIndex(OfficeIndex);
    printer.SetPrinterInfo(9, 0, 0, KXDefaultBin, kxpoPortrait, true);
    printer.SetPrinterIndex(DraftIndex);
    EXPECT_EQ(printer.PaperSize, 1000); // 2101 x 2970 is within a tenth of a millimetre of A4
    EXPECT_EQ(printer.GetPrinterName(), "Draft");
    // This printer has only Letter, too far from the carried-over size, so the paper turns custom.
    printer.SetPrinterIndex(4);
    EXPECT_EQ(printer.PaperSize, KXCustomPaperId);
    // There is no entry 9, so the call is ignored and the printer stays at 4.
    printer.SetPrinterIndex(9);
    EXPECT_EQ(printer.PrinterIndex, 4);
}

// Sizes from damaged files reach the printer unchecked: they pick the custom paper and their
// pixel sizes clamp, with no arithmetic overflow on the way (the sanitizers watch).
TEST_F(PrinterTest, AbsurdPaperSizesGoCustomWithoutOverflow) {
    Install({Office()});
    // With INT_MIN a plain int difference from the paper's 2100 would already overflow, and with
    // INT_MAX so would scaling by 600.
    for (int side : {INT_MIN, -1, INT_MAX}) {
        SCOPED_TRACE(side);
        TKXPrinter printer;
        printer.SetPrinterIndex(OfficeIndex);
        // Printer Office does have paper 9, but the size given with it disagrees and wins, so the
        // custom paper is picked.
        printer.SetPrinterInfo(9, side, side, KXDefaultBin, kxpoPortrait, true);
        EXPECT_EQ(printer.PaperSize, 256);
    }
}

TEST_F(PrinterTest, SetPrinterInfoChoosesPaperAndWritesTheSettingsRecord) {
    struct Case {
        const char* name;
        int paper, width, height;
        TKXPrinterOrientation orientation;
        int expectedPaper;
        uint32_t expectedFields;
        int dmWidth, dmLength; // portrait size written for papers that are not the driver's
    };
    constexpr uint32_t Base = 0x1903;
    // A given size may differ from the named paper by one tenth of a millimetre: 2101 still is
    // paper 9, 2102 is not. Landscape sizes are compared sideways, so 2970 x 2100 is also paper 9.
    // Extra size 800 keeps its id, yet its 1840 x 2600 is written out because the driver does not
    // know it.
    std::vector<Case> cases = {
        {"driver paper", 9, 2100, 2970, kxpoPortrait, 9, Base, 0, 0},
        {"one tenth off keeps the paper", 9, 2101, 2970, kxpoPortrait, 9, Base, 0, 0},
        {"two tenths off goes custom", 9, 2102, 2970, kxpoPortrait, 256, Base | 0x0C, 2102, 2970},
        {"missing paper goes custom", 48, 1000, 1500, kxpoPortrait, 256, Base | 0x0C, 1000, 1500},
        {"landscape driver paper", 9, 2970, 2100, kxpoLandscape, 9, Base, 0, 0},
        {"landscape custom stored portrait", 256, 1500, 1000, kxpoLandscape, 256, Base | 0x0C, 1000, 1500},
        {"extra size", 800, 0, 0, kxpoPortrait, 800, Base | 0x0C, 1840, 2600},
    };
    Install({Office()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TKXPrinter printer;
        printer.SetPrinterIndex(OfficeIndex);
        printer.SetPrinterInfo(c.paper, c.width, c.height, KXDefaultBin, c.orientation, true);
        EXPECT_EQ(printer.PaperSize, c.expectedPaper);
        auto mode = printer.GetDevMode();
        ASSERT_TRUE(mode);
        // The source flag depends on the bin and is tested on its own below. The 0x0C bits are
        // expected in just those cases that write a width and length into the record.
        EXPECT_EQ(mode->dmFields & ~DM_DEFAULTSOURCE, c.expectedFields);
        EXPECT_EQ(mode->dmPaperSize, c.expectedPaper);
        EXPECT_EQ(mode->dmOrientation, c.orientation == kxpoLandscape ? 2 : 1);
        // A zero width marks a paper the driver knows by id, for which no size or form name is
        // checked.
        if (c.dmWidth) {
            EXPECT_EQ(mode->dmPaperWidth, c.dmWidth);
            EXPECT_EQ(mode->dmPaperLength, c.dmLength);
            EXPECT_EQ(mode->dmFormName, "Custom");
        }
        // The custom size is also stored in the printer info's custom entry, upright, while the
        // printer itself reports the width as given. For 1500 x 1000 in landscape that is 1000 in
        // the entry and 1500 from the printer.
        if (c.expectedPaper == 256) {
            TKXPrinterInfo* info = printer.GetPrinterInfo();
            EXPECT_EQ(info->GetPaperWidth(info->CustomPaperIndex()), c.dmWidth);
            EXPECT_EQ(printer.GetPaperWidth(), c.width);
        }
    }
}

TEST_F(PrinterTest, BinsCopiesColourAndDuplexReachTheSettingsRecord) {
    FakePrinter office = Office();
    office.DefaultMode->dmDefaultSource = 7;
    Install({office});
    TKXPrinter printer;
    printer.SetPrinterIndex(OfficeIndex);
    // Copies, colour and duplex are plain fields, whereas paper, bin and orientation go through
    // SetPrinterInfo; GetDevMode brings both together in one record.
    printer.Copies = 3;
    printer.ColorPrint = true;
    printer.Duplex = kxdpHorizontal;
    printer.SetPrinterInfo(9, 0, 0, 2, kxpoPortrait, true);
    auto mode = printer.GetDevMode();
    EXPECT_EQ(mode->dmDefaultSource, 2);
    EXPECT_TRUE(mode->dmFields & DM_DEFAULTSOURCE);
    EXPECT_EQ(mode->dmCopies, 3);
    EXPECT_EQ(mode->dmColor, DMCOLOR_COLOR);
    EXPECT_EQ(mode->dmDuplex, DMDUP_HORIZONTAL);
    // A bin of -1 matches the chosen bin 2, but bin 1 does not. Sizes may differ by three tenths
    // here, so 2103 x 2967 is the same and 2104 is not; this is wider than the single tenth
    // allowed when a paper is chosen.
    EXPECT_TRUE(printer.IsSameSettings(9, 2100, 2970, -1, kxpoPortrait, kxdpHorizontal));
    EXPECT_TRUE(printer.IsSameSettings(9, 2103, 2967, 2, kxpoPortrait, kxdpHorizontal));
    EXPECT_FALSE(printer.IsSameSettings(9, 2104, 2970, 2, kxpoPortrait, kxdpHorizontal));
    EXPECT_FALSE(printer.IsSameSettings(9, 2100, 2970, 1, kxpoPortrait, kxdpHorizontal));

    printer.SetPrinterInfo(9, 0, 0, KXDefaultBin, kxpoPortrait, true);
    EXPECT_EQ(printer.GetDevMode()->dmDefaultSource, 7); // the driver's default source
    printer.SetPrinterInfo(9, 0, 0, 5, kxpoPortrait, true);
    EXPECT_FALSE(printer.GetDevMode()->dmFields & DM_DEFAULTSOURCE); // a bin the printer lacks
}

TEST_F(PrinterTest, ReadDevModeTakesTheDriverDefaults) {
    FakePrinter office = Office();
    office.DefaultMode->dmPaperSize = 1;
    office.DefaultMode->dmOrientation = DMORIENT_LANDSCAPE;
    office.DefaultMode->dmDefaultSource = 2;
    FakePrinter refused = Printer("Refused", {11}, {{1480, 2100}});
    // Without a default record the driver has nothing to read, and ReadDevMode must fall back to
    // upright A4.
    refused.DefaultMode.reset();
    Install({office, refused}, "Office");

    // The shared printer opens on the system's default, Office, with no index set here, and
    // already holds the driver's defaults.
    TKXPrinter& printer = KXPrinter();
    EXPECT_EQ(printer.PaperSize, 1);
    EXPECT_EQ(printer.Orientation, kxpoLandscape);
    EXPECT_EQ(printer.Bin, 2);
    EXPECT_EQ(printer.DefaultPaperSize, 1);
    // Letter is 2159 x 2794 upright; the default sides are turned with the driver's landscape
    // orientation.
    EXPECT_EQ(printer.DefaultPaperWidth, 2794);
    EXPECT_EQ(printer.DefaultPaperHeight, 2159);
    EXPECT_EQ(printer.DefaultOrientation, kxpoLandscape);

    TKXPrinter other;
    other.SetPrinterIndex(3);
    other.ReadDevMode();
    EXPECT_EQ(other.DefaultPaperSize, 9);
    EXPECT_EQ(other.DefaultPaperWidth, 2100); // A4 from the built-in table: the printer lacks it
    EXPECT_EQ(other.DefaultPaperHeight, 2970);
}

TEST_F(PrinterTest, JobAppliesANewSettingsRecordAtTheNextPage) {
    Install({Office()});
    TKXPrinter printer;
    printer.SetPrinterIndex(OfficeIndex);
    printer.SetPrinterInfo(9, 0, 0, KXDefaultBin, kxpoPortrait, true);
    printer.Title = "report";
    printer.BeginDoc();
    printer.NewPage();
    printer.GetCanvas().TextOut(10, 10, "first");
    printer.EndPage();
    // The record is changed between pages, after EndPage and before the next NewPage, so the first
    // page keeps paper 9 and the second starts on paper 11.
    auto mode = printer.GetDevMode();
    mode->dmPaperSize = 11;
    printer.SetDevMode(&*mode);
    // If this call took effect during the job, the second page would be recorded with paper 1
    // instead of 11.
    printer.SetPrinterInfo(1, 0, 0, KXDefaultBin, kxpoPortrait, true); // ignored while printing
    printer.SetPrinterIndex(1);                                        // ignored too
    printer.NewPage();
    EXPECT_EQ(printer.PageNumber, 2);
    printer.EndPage();
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing);
    EXPECT_EQ(printer.PageNumber, 0);
    EXPECT_EQ(printer.PrinterIndex, OfficeIndex);

    ASSERT_EQ(Fake().Jobs.size(), 1u);
    const FakePrintJob& job = *Fake().Jobs[0];
    EXPECT_EQ(job.Title, "report");
    EXPECT_TRUE(job.Ended);
    ASSERT_EQ(job.Pages.size(), 2u);
    EXPECT_EQ(job.Pages[0]->Mode.dmPaperSize, 9);
    EXPECT_EQ(job.Pages[1]->Mode.dmPaperSize, 11);
    // Paper 11 is 1480 wide: 1480 / 254 * 600 = 3496 pixels, so the page really was laid out anew
    // and not just relabelled.
    EXPECT_EQ(job.Pages[1]->Metrics.PhysicalWidth, 3496);
    EXPECT_GT(job.Pages[0]->Picture.size(), 0u);
}

TEST_F(PrinterTest, AbortEndsTheJob) {
    Install({Office()});
    TKXPrinter printer;
    printer.SetPrinterIndex(OfficeIndex);
    printer.BeginDoc();
    printer.NewPage();
    printer.Abort();
    EXPECT_FALSE(printer.Printing);
    // The abort is recorded on the job, while the printer's own flag reads false once Abort has
    // returned. A start that fails leaves that flag true instead, as the next test shows.
    EXPECT_FALSE(printer.Aborted);
    ASSERT_EQ(Fake().Jobs.size(), 1u);
    EXPECT_TRUE(Fake().Jobs[0]->Aborted);
}

TEST_F(PrinterTest, RefusedDocumentEndsTheJobAbortedWithAnError) {
    FakePrinter office = Office();
    office.RefusesJobs = true;
    Install({office});
    TKXPrinter printer;
    printer.SetPrinterIndex(OfficeIndex);
    // The message is the program's own text with the printer name, followed by the reason the
    // print system gave.
    ExpectRaises<EPrinter>([&] { printer.BeginDoc(); }, Format(KXLoadText(47835), {"Office"}) + " Refused.");
    EXPECT_FALSE(printer.Printing);
    // EndDoc after a failed start must be harmless and keep the aborted state, since a caller may
    // still run its closing steps.
    printer.EndDoc();
    EXPECT_TRUE(printer.Aborted);
    EXPECT_TRUE(Fake().Jobs.empty());
}

TEST_F(PrinterTest, CanvasKeepsPointSizeAndPrintsColourBlackOnMonochrome) {
    FakePrinter mono = Office();
    mono.Color = false;
    Install({mono});
    TKXPrinter printer;
    printer.SetPrinterIndex(OfficeIndex);
    TKXPrinterCanvas& canvas = printer.GetCanvas();
    canvas.Font().SetSize(10);
    canvas.Font().SetColor(0x808080);
    // Drawing is what settles the font: by then it has the printer's 600 per inch, still at 10
    // points, and on a printer without colour the grey has turned black. White stays white, so
    // light text on a dark ground remains readable.
    canvas.TextOut(0, 0, "x");
    EXPECT_EQ(canvas.Font().PixelsPerInch(), 600);
    EXPECT_EQ(canvas.Font().Size(), 10);
    EXPECT_EQ(canvas.Font().Color(), clBlack);
    canvas.Font().SetColor(clWhite);
    canvas.TextOut(0, 0, "x");
    EXPECT_EQ(canvas.Font().Color(), clWhite);
}

TEST_F(PrinterTest, UnusablePrinterFallsBackToScreenMetrics) {
    FakePrinter broken = Office();
    // With no device context to ask, the resolution falls back to the screen's 96 and the margins
    // to zero, although this printer has offsets set.
    broken.CanCreateDC = false;
    Install({broken});
    TKXPrinter printer;
    printer.SetPrinterIndex(OfficeIndex);
    EXPECT_EQ(printer.GetPixelsPerInch(), (TPoint{96, 96}));
    EXPECT_FALSE(printer.GetPrinterInfo()->Valid);
    EXPECT_EQ(printer.GetUnprintableMargins(), (TRect{0, 0, 0, 0}));
}

// The built-in PDF printer of the machine's print system, selected on a printer of its own.
class PdfPrinterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXStopPrinterUnit();
        FPrevious = SetPrintSystem(std::make_unique<QtPrintSystem>());
        KXStartPrinterUnit();
        const int index = KXPrinterList().Printers.IndexOf(PdfPrinterName());
        // IndexOf gives -1 for a missing name, and 0 and 1 are the built-in entries. A failure
        // here skips the test body, which would otherwise use an empty printer pointer.
        ASSERT_GE(index, 2);
        printer = std::make_unique<TKXPrinter>();
        printer->SetPrinterIndex(index);
        printer->SetPrinterInfo(9, 0, 0, KXDefaultBin, kxpoPortrait, true);
    }

    // The order matters: leftover answers must not reach the next test, and the printer goes
    // before the unit and the print system it was working on.
    void TearDown() override {
        ClearModalAnswers();
        printer.reset();
        KXStopPrinterUnit();
        SetPrintSystem(std::move(FPrevious));
    }

    // FileName holds a cp936 string while Qt works in Unicode, so paths are converted on the way
    // in and back again on the way out.
    AnsiString Path(const char* name) const {
        return cp936::FromUnicode(dir.filePath(QString::fromUtf8(name)));
    }

    // A one-page job with a black square on its page.
    void PrintOnePage() {
        printer->BeginDoc();
        printer->NewPage();
        TKXPrinterCanvas& canvas = printer->GetCanvas();
        canvas.Brush().SetColor(clBlack);
        canvas.FillRect(TRect{600, 600, 1200, 1200});
        printer->EndPage();
        printer->EndDoc();
    }

    std::unique_ptr<TKXPrinter> printer;
    QTemporaryDir dir;

  private:
    std::unique_ptr<PrintSystem> FPrevious;
};

// Types the whole name into the save dialog's name field, as a user may.
TModalAnswer SaveAs(const QString& file, QString* suggested = nullptr) {
    return AcceptWith([file, suggested](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        // Read before the name is typed over, so this is the dialog's own proposal. The string is
        // written only when the dialog runs and must still exist then.
        if (suggested) *suggested = files.selectedFiles().value(0);
        // The field is found by the object name it has in Qt's own file dialog; a native system
        // dialog has no such child.
        QLineEdit* name = files.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(file);
    });
}

TModalAnswer AnswerQuestion(TModalResult answer, QString* text = nullptr, QString* caption = nullptr) {
    // Captured by value because the answer runs long after this function has returned. The two
    // strings belong to the caller and must outlive it. A dialog of another kind makes the cast
    // throw, so an unexpected question does not pass unnoticed.
    return [=](QDialog& dialog) {
        auto& box = dynamic_cast<QMessageBox&>(dialog);
        if (text) *text = box.text();
        if (caption) *caption = box.windowTitle();
        return answer;
    };
}

// True only if the file opened and took all the bytes, so a test never starts from a half-written
// file.
bool WriteBytes(const AnsiString& file, const QByteArray& bytes) {
    QFile out(cp936::ToUnicode(file));
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so a comparison with known contents also fails when
// the file is gone.
QByteArray Contents(const AnsiString& file) {
    QFile f(cp936::ToUnicode(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(PdfPrinterTest, TwoPageJobWithPaperChangeDrawsEachPage) {
    TKXPageInfo info;
    printer->FillPageInfo(info);
    EXPECT_EQ(info.PrinterWidth, 4961);
    EXPECT_EQ(info.ScreenWidth, 794);
    printer->FileName = Path("report.pdf");
    // A square of an inch at (1, 1) inches on the A4 page, at (3, 1) inches on the A5 one
    // (600 printer pixels per inch); the text shows that text reaches the page as well.
    printer->BeginDoc();
    printer->NewPage();
    printer->GetCanvas().Brush().SetColor(clBlack);
    printer->GetCanvas().FillRect(TRect{600, 600, 1200, 1200});
    printer->EndPage();
    // The second page is A5 on its side. Changing the record between pages must alter the paper
    // inside one PDF file, just as it does in a job on a fake printer.
    auto mode = printer->GetDevMode();
    ASSERT_TRUE(mode);
    mode->dmPaperSize = 11;
    mode->dmOrientation = DMORIENT_LANDSCAPE;
    printer->SetDevMode(&*mode);
    printer->NewPage();
    printer->GetCanvas().Brush().SetColor(clBlack);
    printer->GetCanvas().FillRect(TRect{1800, 600, 2400, 1200});
    printer->GetCanvas().Font().SetSize(36);
    printer->GetCanvas().TextOut(600, 2000, "page two");
    printer->EndPage();
    printer->EndDoc();

    const QString file = cp936::ToUnicode(printer->FileName);
    auto sizes = PdfPageSizes(file);
    ASSERT_EQ(sizes.size(), 2u);
    // Page sizes are in points, 72 to the inch: A4 is 595 x 842, and A5 on its side is 2100 by
    // 1480 tenths, giving 595 x 420.
    EXPECT_EQ(sizes[0], std::make_pair(595, 842));
    EXPECT_EQ(sizes[1], std::make_pair(595, 420));
    // Drawn at 72 per inch: an inch is 72 pixels.
    auto pages = RasterisePdf(file, 72);
    ASSERT_EQ(pages.size(), 2u);
    // The squares start at 600 / 600 * 72 = 72 and 1800 / 600 * 72 = 216. Four pixels are left off
    // each side, so blurred edges do not lower the dark share.
    const QRect first(72 + 4, 72 + 4, 64, 64), second(216 + 4, 72 + 4, 64, 64);
    EXPECT_GT(DarkShare(pages[0], first), 0.99);
    // Each page must lack the other's square, which shows that drawing does not carry over from
    // page to page.
    EXPECT_EQ(DarkShare(pages[0], second), 0);
    EXPECT_EQ(DarkShare(pages[1], first), 0);
    EXPECT_GT(DarkShare(pages[1], second), 0.99);
    // The text starts at 2000 / 600 * 72 = 240 pixels down, just inside this area. The bounds ask
    // for some ink without a solid block, as letters give, and do not depend on the exact font.
    const double text = DarkShare(pages[1], QRect(72, 236, 216, 48));
    EXPECT_GT(text, 0.02);
    EXPECT_LT(text, 0.6);
}

TEST_F(PdfPrinterTest, JobWithoutFileNameAsksWhereToSaveEveryTime) {
    printer->Title = KX_ANSI("月报/三月");
    QString suggested;
    // The answer must be queued before the job starts, because BeginDoc opens the dialog and uses
    // it up at once.
    PushModalAnswer(SaveAs(dir.filePath("first"), &suggested));
    PrintOnePage();
    // The proposal comes from the title, with the slash, which cannot stand in a file name, turned
    // into an underscore.
    EXPECT_EQ(QFileInfo(suggested).fileName(), QString::fromUtf8("月报_三月.pdf"));
    // A second job of the same title asks again rather than reusing a name.
    PushModalAnswer(SaveAs(dir.filePath("second.pdf")));
    PrintOnePage();
    EXPECT_EQ(PendingModalAnswers(), 0);
    // The chosen name is not written back to FileName; if it were, the second job would not ask.
    // The name typed as "first" was also given its ".pdf" ending.
    EXPECT_TRUE(printer->FileName.empty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"first.pdf", "second.pdf"}));
    EXPECT_EQ(PdfPageSizes(dir.filePath("first.pdf")).size(), 1u);
    EXPECT_EQ(PdfPageSizes(dir.filePath("second.pdf")).size(), 1u);
}

TEST_F(PdfPrinterTest, CancellingTheSaveDialogAbortsTheJobSilently) {
    PushModalAnswer(CancelDialog());
    EXPECT_THROW(printer->BeginDoc(), EAbort);
    EXPECT_TRUE(printer->Aborted);
    EXPECT_FALSE(printer->Printing);
    // After the cancelled start these calls must do nothing: no page is counted, no file appears
    // and the job stays aborted.
    printer->NewPage();
    printer->EndDoc();
    EXPECT_TRUE(printer->Aborted);
    EXPECT_EQ(printer->PageNumber, 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(PdfPrinterTest, ExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    const AnsiString given = Path("given.pdf");
    ASSERT_TRUE(WriteBytes(given, "keep me"));

    // A job given the file: "No" aborts and keeps the file.
    printer->FileName = given;
    QString question, caption;
    PushModalAnswer(AnswerQuestion(mrNo, &question, &caption));
    // BeginDoc is called by itself here because the refusal leaves it as EAbort, before there is a
    // page to draw.
    EXPECT_THROW(printer->BeginDoc(), EAbort);
    EXPECT_TRUE(printer->Aborted);
    EXPECT_EQ(caption, QString::fromUtf8("确认"));
    EXPECT_TRUE(question.contains(cp936::ToUnicode(given)));
    EXPECT_EQ(Contents(given), "keep me");

    // "Yes" replaces it.
    PushModalAnswer(AnswerQuestion(mrYes));
    PrintOnePage();
    EXPECT_EQ(PdfPageSizes(cp936::ToUnicode(given)).size(), 1u);

    // A file chosen in the dialog: "No" goes back to the dialog for another name.
    printer->FileName.clear();
    // The three answers are used in the order queued: choose the existing file, decline to replace
    // it, choose another name.
    PushModalAnswer(SaveAs(cp936::ToUnicode(given)));
    PushModalAnswer(AnswerQuestion(mrNo));
    PushModalAnswer(SaveAs(dir.filePath("other.pdf")));
    // Taken only now because the "Yes" job above has already replaced "keep me" with a PDF.
    const QByteArray before = Contents(given);
    PrintOnePage();
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_EQ(Contents(given), before);
    EXPECT_EQ(PdfPageSizes(dir.filePath("other.pdf")).size(), 1u);
}

// Offscreen, with no answer queued, no one can answer a question: a job that would ask fails
// with the reason and keeps the file that is there.
TEST_F(PdfPrinterTest, AJobNoOneCanAnswerForFailsInsteadOfWaiting) {
    const AnsiString given = Path("given.pdf");
    ASSERT_TRUE(WriteBytes(given, "keep me"));
    // The test rests on an empty queue: an answer left there would let the dialog be answered and
    // the job go on.
    ASSERT_EQ(PendingModalAnswers(), 0);
    printer->FileName = given;
    // The two failures give different reasons: this one names the file that would be replaced, the
    // later one the printer that has no file name to print to.
    ExpectRaises<EFCreateError>([&] { printer->BeginDoc(); }, Format(KXLoadText(47833), {given}));
    EXPECT_FALSE(printer->Printing);
    EXPECT_EQ(Contents(given), "keep me");
    printer->FileName.clear();
    ExpectRaises<EFCreateError>([&] { printer->BeginDoc(); },
                                Format(KXLoadText(47834), {printer->GetPrinterName()}));
    EXPECT_FALSE(printer->Printing);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"given.pdf"});
}

TEST_F(PdfPrinterTest, FileThatCannotBeWrittenEndsTheJobAbortedWithAnError) {
    // The folder does not exist, so the file cannot be created. The job must fail with the file's
    // name in the message and must not create the folder.
    printer->FileName = Path("missing/report.pdf");
    ExpectRaises<EFCreateError>([&] { printer->BeginDoc(); }, Format(KXLoadText(47510), {printer->FileName}));
    EXPECT_FALSE(printer->Printing);
    // The remaining calls of a normal job must pass without effect after the failed start, and
    // EndDoc must leave Aborted set.
    printer->NewPage();
    printer->EndPage();
    printer->EndDoc();
    EXPECT_TRUE(printer->Aborted);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}
