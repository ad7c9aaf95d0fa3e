// The spreadsheet export over prepared pages placed by hand: every workbook is read back by an
// independent reader (xlrd; LibreOffice where the file goes through it), and the programs the
// export hands files to are stand-ins that record their arguments.
#include "output/export/xls_export.h"

#include "component/KXReport/core/export/export_doubles.h"
#include "output/export/xls_export_dialog.h"
#include "output/export/xls_export_mail.h"
#include "output/workbook/workbook_model.h"
#include "core/base/resource_manager.h"
#include "platform/db/ado.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/number_format.h"
#include "platform/shell/shell.h"
#include "platform/shell/stand_in_program.h"
#include "support/sqlite_file.h"
#include "xls_readback.h"
#include "platform/rtl/codepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A page of a chosen paper and orientation.
class PaperPageDouble : public ExportPageDouble {
  public:
    // The test that uses this page builds it directly, not through AddPage, and hands it to
    // ExportPageContent itself; the two overrides then answer the numbers given here.
    PaperPageDouble(FakeReport* report, int paper, uint8_t orientation)
        : ExportPageDouble(report), Paper(paper), Turned(orientation) {}
    int PaperSize() const override { return Paper; }
    uint8_t Orientation() const override { return Turned; }
    int Paper;
    uint8_t Turned;
};

// Holds one report and one filter per test, and swaps the program names shared by the whole
// process for small recorders in a temporary directory. A test fills the report, calls Export,
// then reads the file back with Dump or asks Args what a program was called with.
class XlsExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FPrograms = KXShellPrograms();
        KXShellPrograms().Open = StandIn("open", 0);
        KXShellPrograms().Mail = StandIn("mail", 0);
        // Exit code 1 makes the re-save fail, so a test that sets CompressFile must expect an
        // EOleError or install a working program first.
        KXShellPrograms().Spreadsheet = StandIn("spreadsheet", 1);
        filter.ShowDialog = false;
        filter.ShowAfterExport = false;
        // A global, not a member of the filter: a new filter does not reset it, so it is cleared
        // both before and after each test.
        KXXLSSendByMail = false;
    }
    // Undoes what outlives the fixture. Answers still queued for dialogs are dropped here too; the
    // test of the writer chosen by name leaves one unused on purpose, and it must not answer a
    // dialog of the next test.
    void TearDown() override {
        KXShellPrograms() = FPrograms;
        KXXLSSendByMail = false;
        KXSetXLSMailSource(nullptr);
        ClearModalAnswers();
    }

    QString Path(const QString& name) const { return FDir.filePath(name); }
    AnsiString AnsiPath(const QString& name) const { return cp936::FromUnicode(Path(name)); }
    // Can be called repeatedly in one test, also with the same name. The report keeps its pages
    // between calls, so a test that wants other pages clears them first.
    void Export(const QString& name) { KXExportTo(report, filter, AnsiPath(name)); }

    // Writes the program into the test's directory and answers its path in code page 936, the form
    // the program settings take. The name given here is also the one Args looks up.
    AnsiString StandIn(const QString& name, int code) {
        WriteStandInProgram(Path(name), code);
        return AnsiPath(name);
    }
    // Empty when the program has not run. The record lies in a file beside the program, name plus
    // ".args", and stays until it is removed, so a test with several exports deletes it in between
    // to see just the latest call.
    QString Args(const QString& name) const { return StandInArguments(Path(name)); }

    // One memo per page, 20 pixels high, at the top of a 40-pixel page.
    void Pages(int count) {
        // Numbered from 1, as the sheets are. The memo starts at 10, 20, so the space to its left
        // and above it forms column 0 and row 0, and its text is found in cell "1,1".
        for (int p = 1; p <= count; ++p)
            report.AddPage().Memo("M" + IntToStr(p), 10, 20, 200, 20, "Page " + IntToStr(p));
    }

    QTemporaryDir FDir;
    TKXShellPrograms FPrograms;
    ExportReportDouble report;
    TKXXLSExport filter;
};

// Memos of every kind of value on a grid of 100 by 20 pixel cells.
void BuildCells(ExportPageDouble& page) {
    // The same text twice: marked as a number it is read back as 12.5 with cell type 2, unmarked
    // it stays the text "12.50" in the cell beside it.
    page.Memo("Num", 0, 0, 100, 20, "12.50").SetExportAsNumber(true);
    page.Memo("Txt", 100, 0, 100, 20, "12.50");
    page.Memo("Comma", 200, 0, 100, 20, "12,50").FormatRecord.Kind = kxfkNumber;
    // 40 pixels high beside memos of 20, so it spans the rows 1 and 2 and has to come back as the
    // merge [1,3,0,1].
    page.Memo("Lines", 0, 20, 100, 40, "a\r\nb\r\n");
    // The "m~2|" in the text is written as the single character "㎡", so the cell reads "面积 12㎡".
    page.Memo("Square", 100, 20, 100, 20, Ansi("面积 12m~2|"));
    // No text, but a frame and a fill: the cell is written with one blank so that both have a cell
    // to sit in.
    TKXMemoView& empty = page.Memo("Empty", 200, 20, 100, 20, "");
    empty.SetFrameVisible(true);
    // Red is the lowest byte: 0xCCFFFF comes back as red 255, green 255, blue 204.
    empty.FillColor = 0xCCFFFF;
    // White is the paper's own colour and is written as no fill; the expected value is pattern 0,
    // not a white one.
    page.Memo("White", 100, 40, 100, 20, "w").FillColor = 0xFFFFFF;
    TKXMemoView& dashed = page.Memo("Dashed", 200, 40, 100, 20, "d");
    dashed.SetFrameVisible(true);
    // A different pen on each side, so that a mix-up of sides shows: left, top, right and bottom
    // must come back as the line styles 3, 4, 9 and 11.
    dashed.LeftFrame().SetStyle(psDash);
    dashed.TopFrame().SetStyle(psDot);
    dashed.RightFrame().SetStyle(psDashDot);
    dashed.BottomFrame().SetStyle(psDashDotDot);
    // 300 pixels wide, the three columns of the rows above, hence the merge [3,4,0,3].
    TKXMemoView& total = page.Memo("Total", 0, 60, 300, 20, Ansi("合计 金额"));
    total.SetHAlign(kxhRight);
    total.SetVAlign(kxvCenter);
    total.Font().SetName(Ansi("宋体"));
    page.Memo("EmptyLast", 0, 80, 100, 20, "a\r\nb\r\n\r\n");
    // Once the empty lines at the end are gone a single line is left, and the cell is not wrapped;
    // "EmptyLast" beside it keeps two lines and stays wrapped.
    page.Memo("OneLine", 100, 80, 100, 20, "x\r\n\r\n");
}

} // namespace

TEST_F(XlsExportTest, RegistersAsTheSpreadsheetExport) {
    // Stays -1 when the filter is not found, and the ASSERT_GE below then ends the test before the
    // index is used.
    int index = -1;
    // Searched by address, since other filters may be registered before this one and its position
    // is not fixed.
    for (int i = 0; i < KXExportFilterCount(); ++i)
        if (KXGetExportFilterInfo(i).Filter == &filter) index = i;
    ASSERT_GE(index, 0);
    EXPECT_EQ(KXGetExportFilterInfo(index).FilterDesc, Ansi("Excel 文件 (*.xls)"));
    EXPECT_EQ(KXGetExportFilterInfo(index).FilterExt, "*.xls");
    // From here on the values are the filter's own defaults; the fixture changes none of these
    // fields.
    EXPECT_EQ(filter.SubclassFlag, 1);
    EXPECT_EQ(filter.CreateFile, 0);
    EXPECT_EQ(filter.ExportImageFormat, ifBMP);
    EXPECT_EQ(filter.PagesOfSheet, 1);
}

TEST_F(XlsExportTest, CellsKeepTheirValuesFramesAndMerges) {
    BuildCells(report.AddPage());
    Export("cells.xls");
    const QJsonArray sheets = Dump(Path("cells.xls"));
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject sheet = sheets[0].toObject();
    EXPECT_EQ(sheet["name"].toString(), "Sheet1");
    // Each merge is first row, row after the last, first column, column after the last, counted
    // from 0: [1,3,0,1] is column 0 of the rows 1 and 2.
    EXPECT_EQ(Compact(sheet["merged"]), "[[1,3,0,1],[3,4,0,3]]");
    const QJsonObject cells = sheet["cells"].toObject();
    // One property of one cell. The cell is named "row,column" counted from 0, and the field is a
    // key of the reader's JSON.
    struct Case {
        const char* Cell;
        const char* Field;
        std::string Expected;
    };
    const Case cases[] = {
        {"0,0", "type", "2"}, // a number
        {"0,0", "value", "12.5"},
        {"0,1", "value", "12.50"},
        {"0,1", "type", "1"},
        {"0,2", "value", "12,50"}, // not a number under a point separator
        {"1,0", "value", "a\nb"},
        {"1,0", "align", "[1,0,1]"},
        {"0,0", "align", "[1,0,0]"},
        {"1,1", "value", "面积 12㎡"},
        {"1,2", "value", " "},
        {"1,2", "borders", "[1,1,1,1]"},
        {"1,2", "fill", "[1,[255,255,204]]"},
        {"2,1", "fill", "[0,[0,0,0]]"},
        {"2,1", "borders", "[0,0,0,0]"},
        {"2,2", "borders", "[3,4,9,11]"},
        {"3,0", "value", "合计 金额"},
        {"3,0", "font", "宋体"},
        {"3,0", "align", "[3,1,0]"},
        // An empty last line takes the line feed before it along.
        {"4,0", "value", "a\nb"},
        {"4,0", "align", "[1,0,1]"},
        {"4,1", "value", "x"},
        {"4,1", "align", "[1,0,0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Cell) + " " + c.Field);
        const QJsonValue value = cells[c.Cell].toObject()[c.Field];
        // Text is compared as it is, anything else in its compact JSON form, so that numbers and
        // arrays fit the same table. A cell that is missing gives an undefined value and fails
        // too.
        EXPECT_EQ(value.isString() ? value.toString().toStdString() : Compact(value), c.Expected);
    }
}

TEST_F(XlsExportTest, PagesOfSheetGroupsPagesWithBreaksBetweenThem) {
    // The sheets are summed up in one string, so that a wrong number of sheets, a wrong name and a
    // wrong break all show in a single comparison.
    struct Case {
        int Pages, PagesOfSheet;
        const char* Sheets; // name: breaks
    };
    const Case cases[] = {
        {3, 1, "Sheet1:[] Sheet2:[] Sheet3:[] "},
        // A sheet of fewer pages also ends with a break below its last page.
        {7, 3, "Sheet1:[2,4] Sheet2:[2,4] Sheet3:[2] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.PagesOfSheet);
        // Pages() appends. Without the clear the second case would export ten pages instead of
        // seven.
        report.Pages.clear();
        Pages(c.Pages);
        filter.PagesOfSheet = c.PagesOfSheet;
        Export("pages.xls");
        std::string seen;
        const QJsonArray sheets = Dump(Path("pages.xls"));
        for (const QJsonValue& sheet : sheets)
            seen += sheet["name"].toString().toStdString() + ":" + Compact(sheet["breaks"]) + " ";
        EXPECT_EQ(seen, c.Sheets);
        ASSERT_FALSE(sheets.isEmpty());
        // The second sheet, or the first if there is just one. It begins with page 2 at one page a
        // sheet and with page 4 at three, which shows that the grouping keeps the order of the
        // pages. The assertion above also keeps the remainder from dividing by zero.
        const QJsonObject cells = sheets[1 % sheets.size()].toObject()["cells"].toObject();
        EXPECT_EQ(cells["1,1"].toObject()["value"].toString(), c.PagesOfSheet == 1 ? "Page 2" : "Page 4");
    }
}

// A title dragged above and left of the page's origin lies in the margin, on the paper: it keeps
// a cell of its own at the sheet's top left, the memo under it the cell below, and the page
// break stays under the first page.
TEST_F(XlsExportTest, ObjectsInTheMarginKeepTheirCells) {
    // Both pages share one set of columns. Their edges lie at -4, 0, 10, 210, 676, 680, 700 and
    // 750 pixels, so "Small" at 700 is in column 6 and "Next" at 10 in column 2. The rows of the
    // second page follow those of the first: four rows, then the 20 empty pixels as row 4, then
    // "Next" in row 5.
    ExportPageDouble& first = report.AddPage();
    first.Memo("Title", -4, -28, 680, 30, Ansi("图书清单"));
    first.Memo("Head", 0, 2, 680, 30, Ansi("书名"));
    first.Memo("Small", 700, 10, 50, 10, "s");
    report.AddPage().Memo("Next", 10, 20, 200, 20, "Page 2");
    // Puts both pages on one sheet, which is what makes the page break and the shared columns
    // visible.
    filter.PagesOfSheet = 2;
    Export("margin.xls");
    const QJsonArray sheets = Dump(Path("margin.xls"));
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject sheet = sheets[0].toObject(), cells = sheet["cells"].toObject();
    EXPECT_EQ(cells["0,0"].toObject()["value"].toString(), "图书清单");
    EXPECT_EQ(cells["1,1"].toObject()["value"].toString(), "书名");
    EXPECT_EQ(cells["2,6"].toObject()["value"].toString(), "s");
    EXPECT_EQ(cells["5,2"].toObject()["value"].toString(), "Page 2");
    // Rows end at 2, 10, 20 and 32 pixels on the first page, its last row being the fourth.
    EXPECT_EQ(Compact(sheet["breaks"]), "[4]");
}

// An empty picture cell printed a pixel above a memo (two bands of a grid meeting there) draws
// nothing over the memo's text on the page: the text keeps its cell. A picture with a graphic
// is drawn over the memo beside it and takes that cell.
TEST_F(XlsExportTest, AnEmptyPictureOverATextLeavesItsCell) {
    ExportPageDouble& page = report.AddPage();
    // The memo starts one pixel below the picture placed over it, so the strip from 0 to 1 is row
    // 0 and the memo's text belongs in row 1.
    page.Memo("Title", 0, 1, 65, 26, Ansi("书名"));
    // Framed but without a graphic: the frame alone does not let the picture take the memo's cell.
    page.Place<TKXPictureView>("Empty", 0, 0, 65, 26).SetFrameVisible(true);
    page.Memo("Under", 65, 1, 65, 26, "fn");
    page.Place<TKXPictureView>("Logo", 65, 0, 65, 26).SetPicture(QuarterPicture(65, 26).get());
    Export("pictures.xls");
    const QJsonArray sheets = Dump(Path("pictures.xls"));
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject cells = sheets[0].toObject()["cells"].toObject();
    EXPECT_EQ(cells["1,0"].toObject()["value"].toString(), "书名");
    // "Under" has lost its cell to the logo, and the reader reports nothing there.
    EXPECT_FALSE(cells.contains("1,1")) << Compact(cells["1,1"]);
}

// The sheet's page setup follows the page that closed it.
TEST_F(XlsExportTest, PageSetupOfTheSheet) {
    struct Case {
        int Paper;
        uint8_t Orientation;
        int SheetPaper, SheetOrientation;
    };
    // Papers 8 and 65 go through as they are, while 66 and 256 are both replaced by paper 9.
    // Orientation 2 comes out as 1.
    const Case cases[] = {{8, 0, 8, 0}, {65, 1, 65, 1}, {66, 0, 9, 0}, {256, 2, 9, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Paper);
        PaperPageDouble page(&report, c.Paper, c.Orientation);
        page.Memo("M", 10, 20, 200, 20, "x");
        // The export is driven step by step instead of through KXExportTo, so that the workbook
        // can be examined in memory. The order matters: the report is set first, then the export
        // is begun, then the page, and the page's content comes last.
        filter.Report = &report;
        filter.BeginExport();
        filter.BeginExportPage();
        filter.ExportPageContent(page);
        // With one page to a sheet, the default, this page already closes its sheet, and the page
        // setup has been filled in.
        ASSERT_EQ(filter.Workbook()->SheetCount(), 1);
        const TvynXLSWorksheet& sheet = *filter.Workbook()->Sheets(0);
        const TvynXLSPageSetup& setup = sheet.PageSetup();
        EXPECT_EQ(setup.PaperSize, c.SheetPaper);
        EXPECT_EQ(setup.Orientation, c.SheetOrientation);
        // 38 pixels are 0.40 inches.
        EXPECT_DOUBLE_EQ(setup.LeftMargin, 0.40 - 0.18);
        EXPECT_DOUBLE_EQ(setup.RightMargin, 0.40 - 0.18);
        EXPECT_DOUBLE_EQ(setup.TopMargin, 0.40);
        EXPECT_DOUBLE_EQ(setup.BottomMargin, 0.40);
        EXPECT_EQ(setup.HeaderMargin, 0);
        // Rows: 20 pixels above the memo, then the memo's 20.
        EXPECT_EQ(sheet.Rows(1)->HeightPixels(), 20);
        // The filter is used again for the next case, so a handler left from this one is dropped.
        filter.OnAfterExport = {};
    }
}

TEST_F(XlsExportTest, TheNameChoosesTheWriter) {
    Pages(1);
    // Asks for the written workbook to be saved once more by the spreadsheet program, which makes
    // that program's record tell whether the file was taken for an Excel file.
    filter.CompressFile = true;
    // The extension in capitals still selects the Excel writer. The file is complete before the
    // re-save fails, which is why it can be read on the next line.
    EXPECT_THROW(Export("upper.XLS"), EOleError) << "the stand-in spreadsheet program fails";
    EXPECT_TRUE(ReadFile(Path("upper.XLS")).startsWith("\xD0\xCF\x11\xE0")) << "a compound file";
    EXPECT_NE(Args("spreadsheet"), "") << "re-saved";
    // Forgets the call made for the workbook; otherwise the last check would find it and blame the
    // HTML export.
    QFile::remove(Path("spreadsheet.args"));
    filter.ShowDialog = true;
    PushModalAnswer(CancelDialog()); // stays unused: the direct export shows no dialog
    KXExportToExcel(report, filter, AnsiPath("report.html"));
    // The answer is still queued, so no dialog was opened, and ShowDialog is on again afterwards
    // although the direct export went without it.
    EXPECT_EQ(PendingModalAnswers(), 1);
    EXPECT_TRUE(filter.ShowDialog);
    const QByteArray html = ReadFile(Path("report.html"));
    EXPECT_TRUE(html.toLower().contains("<html")) << html.left(200).toStdString();
    EXPECT_TRUE(QDir(Path("report_files")).exists());
    EXPECT_EQ(Args("spreadsheet"), "") << "only Excel files are re-saved";
}

// LibreOffice opens the exported workbook, re-saves it over itself, and converts it again.
TEST_F(XlsExportTest, LibreOfficeReadsAndResavesTheWorkbook) {
    const QString soffice = RequireProgram("soffice", "libreoffice-calc-nogui");
    // An empty path means the program is not there to run, and nothing further can be tested.
    if (soffice.isEmpty()) return;
    KXShellPrograms().Spreadsheet = "soffice";
    BuildCells(report.AddPage());
    filter.CompressFile = true;
    Export("中文.xls");
    const QJsonArray sheets = Dump(Path("中文.xls"));
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject cells = sheets[0].toObject()["cells"].toObject();
    EXPECT_EQ(cells["3,0"].toObject()["value"].toString(), QString::fromUtf8("合计 金额"));
    EXPECT_EQ(cells["0,0"].toObject()["value"].toDouble(), 12.5);
    // 44 and 34 are the character codes of the comma and the double quote, the separator and the
    // quote mark expected in the first line below.
    const QString csv = "csv:Text - txt - csv (StarCalc):44,34,76";
    // A user profile inside the test's directory keeps the run apart from the settings, and from
    // an open window, of whoever runs the tests.
    const ReaderResult result =
        RunReader(soffice, {"-env:UserInstallation=file://" + Path("profile"), "--headless", "--convert-to",
                            csv, "--outdir", Path("csv"), Path("中文.xls")});
    EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    const QString text = QString::fromUtf8(ReadFile(Path("csv/中文.csv")));
    // The three kinds of value stay apart: the number loses its final zero, the text "12.50" keeps
    // it, and "12,50" is quoted because it contains the separator.
    EXPECT_TRUE(text.startsWith("12.5,12.50,\"12,50\"\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("面积 12㎡"))) << text.toStdString();
}

// gnumeric reads the same workbook without reporting damage.
TEST_F(XlsExportTest, GnumericReadsTheWorkbook) {
    const QString ssconvert = RequireProgram("ssconvert", "gnumeric");
    if (ssconvert.isEmpty()) return;
    BuildCells(report.AddPage());
    Export("gnumeric.xls");
    const ReaderResult result = RunReader(ssconvert, {Path("gnumeric.xls"), Path("gnumeric.csv")});
    EXPECT_EQ(result.ExitCode, 0);
    // The exit code alone is not enough: a complaint on the error output fails the test even when
    // the conversion succeeds.
    EXPECT_EQ(result.Err.toStdString(), "");
    const QString text = QString::fromUtf8(ReadFile(Path("gnumeric.csv")));
    EXPECT_TRUE(text.startsWith("12.5,12.50,\"12,50\"\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("合计 金额"))) << text.toStdString();
}

// What goes wrong outside the export is reported with a message and leaves no half file.
TEST_F(XlsExportTest, FilesThatCannotBeWritten) {
    Pages(1);
    // An ordinary file, so that "plain/a.xls" leads through something that is not a directory.
    QFile plain(Path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        QString Name;
    };
    // A path through a file, a directory that does not exist, a name longer than common file
    // systems take, and the first of these again for the HTML writer.
    const Case cases[] = {{"plain/a.xls"}, {"missing/a.xls"}, {QString(300, 'n') + ".xls"}, {"plain/a.htm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name.left(20).toStdString());
        try {
            Export(c.Name);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            // The whole message is compared, built from the same text resource with the full path
            // filled in, so the user is told which file failed.
            EXPECT_EQ(error.Message(), Format(KXLoadText(47510), {AnsiPath(c.Name)}));
        }
        EXPECT_FALSE(QFile::exists(Path(c.Name)));
        // Checked after the exception: the report must have let go of the filter on this path too,
        // or the next round would start from a report still exporting.
        EXPECT_EQ(report.Filter, nullptr) << "the report left its exporting state";
    }
}

TEST_F(XlsExportTest, AFailedResaveKeepsTheExportedFile) {
    Pages(2);
    filter.CompressFile = true;
    try {
        Export("kept.xls");
        ADD_FAILURE() << "no error";
    } catch (const EOleError& error) {
        // A fragment of the message is enough here. An exception of another type is not caught and
        // fails the test.
        EXPECT_NE(error.Message().find(KX_ANSI("无法重新保存")), AnsiString::npos) << error.Message();
    }
    const QJsonArray sheets = Dump(Path("kept.xls"));
    // Both sheets and the second page's text are there, so the re-save failed without touching
    // what the export had written.
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[1].toObject()["cells"].toObject()["1,1"].toObject()["value"].toString(), "Page 2");
}

TEST_F(XlsExportTest, ShownAfterExportByTheOpenProgram) {
    Pages(1);
    filter.ShowAfterExport = true;
    Export("shown.xls");
    // The program runs beside the test and may write its record later than Export returns, so the
    // record is polled for up to 100 times 20 ms, two seconds.
    for (int i = 0; i < 100 && Args("open").isEmpty(); ++i)
        QTest::qWait(20);
    EXPECT_EQ(Args("open"), Path("shown.xls") + "\n");
    EXPECT_EQ(Args("mail"), "");
}

namespace {

// The print-format dialog as the mail step sees it, over an SQLite business database.
class MailSourceDouble : public TKXXLSMailSource {
  public:
    MailSourceDouble(const QString& dbFile, const AnsiString& masterSelect) {
        FConnection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(dbFile));
        FMaster.SetConnection(&FConnection);
        FMaster.SQL().SetText(masterSelect);
        FMaster.Open();
        FQuery.SetConnection(&FConnection);
    }
    AnsiString LayoutName() override { return Ansi("销售单"); }
    TDataSet* MasterDataSet() override { return &FMaster; }
    // The code is bound as the parameter "code" and not written into the SQL, so the query text
    // has to name that parameter. The dataset answered belongs to this object and holds its rows
    // until the next call, which closes it first.
    TDataSet* OpenBusinessQuery(const AnsiString& sql, const AnsiString& code) override {
        FQuery.Close();
        FQuery.SQL().SetText(sql);
        FQuery.Parameters().ParamByName("code").Value = Variant(code);
        FQuery.Open();
        return &FQuery;
    }

  private:
    // Declared before the queries that use it, so it is destroyed after them.
    TADOConnection FConnection;
    TADOQuery FMaster, FQuery;
};

// Creates the two address tables, customers in kf and suppliers in gys. One customer code contains
// quotes, which a lookup must treat as part of the code.
void MakeBusinessDatabase(const QString& file) {
    {
        // The inner block ends the lives of the connection object and the query before
        // removeDatabase below; Qt warns about a connection still in use when it is removed while
        // either exists.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "xls_mail_setup");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const char* sql :
             {"CREATE TABLE kf (kf_code TEXT, kf_j_name TEXT, email TEXT)",
              "INSERT INTO kf VALUES ('K01', '北京商行', 'buyer@example.com')",
              "INSERT INTO kf VALUES ('K02'' OR ''1''=''1', 'injected', 'evil@example.com')",
              "CREATE TABLE gys (gys_code TEXT, gys_j_name TEXT, email TEXT)",
              "INSERT INTO gys VALUES ('G07', '上海工厂', 'factory@example.com')"})
            ASSERT_TRUE(query.exec(sql)) << sql;
    }
    QSqlDatabase::removeDatabase("xls_mail_setup");
}

} // namespace

TEST_F(XlsExportTest, MailedToTheCustomerOrSupplierOfTheDocument) {
    MakeBusinessDatabase(Path("business.db"));
    // Each master record is a SELECT of constants, so a case also decides which columns the record
    // has at all.
    struct Case {
        const char* Master;
        const char* Subject;
        const char* Recipient; // the last argument, when there is one
    };
    // The subject takes zdyj where the record has it, "Z9" in the first case although dh is there
    // too, and dh otherwise. kf_code leads to the kf table, gys_code to gys. Doubled quotes are
    // SQL for one quote: the third code is K02' OR '1'='1, which finds its own row and no other.
    // The fourth finds none, and a record with no code has nothing to look up; both are mailed
    // without a recipient.
    const Case cases[] = {
        {"SELECT 'Z9' AS zdyj, 'D001' AS dh, 'K01' AS kf_code", "销售单 Z9", "buyer@example.com"},
        {"SELECT 'D002' AS dh, 'G07' AS gys_code", "销售单 D002", "factory@example.com"},
        {"SELECT 'D003' AS dh, 'K02'' OR ''1''=''1' AS kf_code", "销售单 D003", "evil@example.com"},
        {"SELECT 'D004' AS dh, 'nobody'' OR 1=1 --' AS kf_code", "销售单 D004", ""},
        {"SELECT 'D005' AS dh", "销售单 D005", ""},
    };
    Pages(1);
    filter.ShowAfterExport = true;
    // Sending takes effect together with ShowAfterExport: the file goes to the mail program in
    // place of the open program.
    KXXLSSendByMail = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Master);
        MailSourceDouble source(Path("business.db"), Ansi(c.Master));
        // The source lives for one round of the loop. The next round registers its own before
        // exporting, and the pointer is cleared after the loop.
        KXSetXLSMailSource(&source);
        // Without this a round that sent no mail would be judged by the record of the round
        // before.
        QFile::remove(Path("mail.args"));
        Export("mailed.xls");
        QString expected = QString::fromUtf8("--utf8\n--subject\n%1\n--body\nAsubject\n--attach\n%2\n")
                               .arg(QString::fromUtf8(c.Subject), Path("mailed.xls"));
        if (*c.Recipient) expected += QString(c.Recipient) + "\n";
        EXPECT_EQ(Args("mail"), expected);
        EXPECT_EQ(Args("open"), "") << "mailed instead of opened";
    }
    KXSetXLSMailSource(nullptr);
    QFile::remove(Path("mail.args"));
    // With no source to ask there is neither layout name nor record, and the subject falls back to
    // the file's name without its directory.
    Export("mailed.xls");
    EXPECT_EQ(Args("mail"),
              "--utf8\n--subject\nmailed.xls\n--body\nAsubject\n--attach\n" + Path("mailed.xls") + "\n")
        << "without a print-format dialog";
}

TEST_F(XlsExportTest, AMissingMailProgramIsReported) {
    Pages(1);
    filter.ShowAfterExport = true;
    KXXLSSendByMail = true;
    KXShellPrograms().Mail = "kx-no-such-mail-program";
    QString shown;
    // Queued before the export because the message box is modal: it opens inside Export, and the
    // text can be read just while it is up.
    PushModalAnswer([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) shown = box->text();
        return mrOk;
    });
    Export("unsent.xls");
    // -1 is the code reported when the program could not be started; its name follows in the
    // message so that the setting can be corrected.
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("没有发送成功 (-1)."))) << shown.toStdString();
    EXPECT_TRUE(shown.contains("kx-no-such-mail-program")) << shown.toStdString();
    EXPECT_EQ(Dump(Path("unsent.xls")).size(), 1) << "the file stays whole";
}

// The preview's spreadsheet command: the dialog chooses the file and the pages; the export
// itself asks nothing more and exports every page.
TEST_F(XlsExportTest, OneStepExportThroughTheDialog) {
    {
        // The filter has worked for this report, which is destroyed at the end of the block. The
        // export below must take its pages from the new report and not from a pointer kept from
        // here.
        ExportReportDouble earlier; // gone before the one-step export asks for the current page
        earlier.AddPage().Memo("M", 10, 20, 200, 20, "earlier");
        KXExportTo(earlier, filter, AnsiPath("earlier.xls"));
    }
    Pages(3);
    filter.ShowDialog = true;
    report.PreviewPage = 2;
    bool refused = false;
    PushModalAnswer([&](QDialog& dialog) {
        auto& form = static_cast<TKXXLSExportForm&>(dialog);
        // The dialog proposes 100 pages a sheet whatever the filter holds, here still 1; OK then
        // stores the 100 checked below.
        EXPECT_EQ(form.edPages->text(), "100");
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8("XLS 导出选项"));
        // OK with an empty name must leave the dialog open. Its visibility is noted here and
        // checked after the export, before the name is typed and OK is pressed again.
        form.edtExportFileName->clear();
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        refused = form.isVisible();
        // The choice of the current page does not narrow this export: the breaks checked at the
        // end show three pages on the sheet.
        QTest::mouseClick(form.rbdPrintCurPage, Qt::LeftButton);
        QTest::mouseClick(form.cbxEmail, Qt::LeftButton);
        form.edtExportFileName->setFocus();
        QTest::keyClicks(form.edtExportFileName, Path("one step.xls"));
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        return mrOk;
    });
    // No filter is passed: the command finds the registered one, whose fields are therefore the
    // ones to check afterwards.
    EXPECT_TRUE(KXExportToSpreadsheet(report));
    EXPECT_TRUE(refused) << "no file name, no OK";
    EXPECT_TRUE(filter.ShowDialog) << "restored";
    EXPECT_TRUE(KXXLSSendByMail);
    EXPECT_EQ(filter.PagesOfSheet, 100);
    const QJsonArray sheets = Dump(Path("one step.xls"));
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(Compact(sheets[0].toObject()["breaks"]), "[2,4,6]") << "all three pages on one sheet";
}

TEST_F(XlsExportTest, DialogFillsFromTheFilterAndEnablesJpegQuality) {
    filter.FileName = "a.xls";
    // 10 is shown as an unticked chkWYB. The box is ticked below and the dialog cancelled, so the
    // value still being 10 proves that the tick was not stored.
    filter.ExportPrecision = 10;
    filter.ExportImageFormat = ifJPG;
    filter.JPEGQuality = 60;
    PushModalAnswer([&](QDialog& dialog) {
        auto& form = static_cast<TKXXLSExportForm&>(dialog);
        EXPECT_EQ(form.edtExportFileName->text(), "a.xls");
        EXPECT_FALSE(form.chkWYB->isChecked());
        EXPECT_EQ(form.edJPEGQuality->text(), "60");
        EXPECT_TRUE(form.edJPEGQuality->isEnabled());
        // The number shows once, in the edit: its up-down is a pair of arrows.
        for (QSpinBox* arrows : {form.UpDown1, form.UpDown2}) {
            EXPECT_LE(arrows->width(), 30);
            EXPECT_FALSE(arrows->findChild<QLineEdit*>()->isVisible());
        }
        // Three pixels from the top lies on the upper arrow, which raises the 60 in the edit to
        // 61.
        QTest::mouseClick(form.UpDown1, Qt::LeftButton, {}, QPoint(form.UpDown1->width() / 2, 3));
        EXPECT_EQ(form.edJPEGQuality->text(), "61");
        // Saves a picture of the dialog for a look by eye when the variable names a directory; the
        // test itself does not depend on it.
        if (const QString keep = qEnvironmentVariable("KX_GRAB_DIR"); !keep.isEmpty())
            form.grab().save(QDir(keep).filePath("xls_export_dialog.png"));
        // Unticks the export of pictures, which disables the settings that matter for pictures
        // alone.
        QTest::mouseClick(form.chkExportImages, Qt::LeftButton);
        EXPECT_FALSE(form.edJPEGQuality->isEnabled());
        EXPECT_FALSE(form.cmbPixelFormat->isEnabled());
        QTest::mouseClick(form.chkWYB, Qt::LeftButton);
        QTest::mouseClick(form.btnCancel, Qt::LeftButton);
        return mrCancel;
    });
    filter.ShowDialog = true;
    // 2 is the result for a cancelled dialog, 1 the one for OK.
    EXPECT_EQ(filter.ShowExportDialog(), 2);
    EXPECT_EQ(filter.ExportPrecision, 10) << "cancel changes nothing";
}

// Escape and the close box cancel as the Cancel button does; entering the page list chooses it.
TEST_F(XlsExportTest, DialogCancelsByButtonEscapeOrCloseBox) {
    // A way to leave the dialog without OK, applied to the open form.
    struct Case {
        const char* Name;
        std::function<void(TKXXLSExportForm&)> Close;
    };
    const Case cases[] = {
        {"button", [](TKXXLSExportForm& form) { QTest::mouseClick(form.btnCancel, Qt::LeftButton); }},
        {"escape", [](TKXXLSExportForm& form) { QTest::keyClick(form.edtPages, Qt::Key_Escape); }},
        {"close box", [](TKXXLSExportForm& form) { form.close(); }},
    };
    filter.ShowDialog = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PushModalAnswer([&](QDialog& dialog) {
            auto& form = static_cast<TKXXLSExportForm&>(dialog);
            // Checked in every round: the page list chosen before the last cancel must not come
            // back when the dialog opens again.
            EXPECT_TRUE(form.rdbPrintAll->isChecked());
            QTest::mouseClick(form.edtPages, Qt::LeftButton);
            EXPECT_TRUE(form.edtPages->hasFocus());
            EXPECT_TRUE(form.rbdPrintPages->isChecked());
            c.Close(form);
            return mrOk; // only when the dialog is still open
        });
        // Had the dialog ignored the attempt to close it, the answer's mrOk would be the result
        // and this comparison would fail.
        EXPECT_EQ(filter.ShowExportDialog(), 2);
    }
}

// A picture object far larger than its page (9.8 m a side, the largest a layout holds) is drawn
// only where it lies on the page, at the page's resolution: the sheet's picture is the part from
// the object's corner to the page's edge, anchored at the object's cell.
TEST_F(XlsExportTest, APictureLargerThanThePageIsDrawnOnlyOnThePage) {
    ExportPageDouble& page = report.AddPage();
    page.Memo("Head", 0, 0, 100, 20, "x");
    // The picture starts at 100, 20, the corner of cell 1, 1 after the memo. Drawn whole it would
    // need a bitmap of 37039 by 37039 pixels, far more than the page shows.
    page.Place<TKXPictureView>("Huge", 100, 20, 37039, 37039).SetPicture(QuarterPicture(80, 60).get());
    filter.Report = &report;
    filter.BeginExport();
    filter.BeginExportPage();
    filter.ExportPageContent(page);
    const TvynXLSWorksheet& sheet = *filter.Workbook()->Sheets(0);
    ASSERT_EQ(sheet.Images().Count(), 1);
    const TvynImage& image = *sheet.Images().Items(0);
    EXPECT_EQ(std::vector<int>({image.Left, image.Top}), std::vector<int>({1, 1}));
    ASSERT_NE(image.Picture()->Graphic(), nullptr);
    // From the object's left edge to the page's right edge, plus the one pixel by which an
    // 80-pixel picture also comes out 81 wide in the test below.
    EXPECT_EQ(image.Picture()->Graphic()->Width(), page.ScreenWidth() - 100 + 1);
    EXPECT_EQ(image.Picture()->Graphic()->Height(), page.ScreenHeight() - 20 + 1);
}

// A picture lies over its cells from the top left of the first to the corner after the last; it
// makes no range. Without pictures the object leaves an empty cell.
TEST_F(XlsExportTest, PicturesAnchorAtTheirCells) {
    // The same page with pictures and without, to show that the object is either an image with no
    // range or a range with no image.
    for (bool images : {true, false}) {
        SCOPED_TRACE(images);
        ExportPageDouble& page = report.AddPage();
        page.Memo("Head", 0, 0, 100, 20, "x");
        TKXPictureView& logo = page.Place<TKXPictureView>("Logo", 100, 20, 80, 60);
        logo.SetPicture(QuarterPicture(80, 60).get());
        logo.SetFrameVisible(true);
        filter.ExportImages = images;
        filter.Report = &report;
        filter.BeginExport();
        filter.BeginExportPage();
        filter.ExportPageContent(page);
        const TvynXLSWorksheet& sheet = *filter.Workbook()->Sheets(0);
        if (images) {
            ASSERT_EQ(sheet.Images().Count(), 1);
            const TvynImage& image = *sheet.Images().Items(0);
            // Right and bottom name the cell after the last one covered, so 1, 1, 2, 2 is a
            // picture over the single cell 1, 1.
            EXPECT_EQ(std::vector<int>({image.Left, image.Top, image.Right, image.Bottom}),
                      std::vector<int>({1, 1, 2, 2}));
            EXPECT_TRUE(image.OwnsPicture());
            ASSERT_NE(image.Picture()->Graphic(), nullptr);
            EXPECT_EQ(image.Picture()->Graphic()->Width(), 81);
            EXPECT_EQ(sheet.RangeCount(), 1) << "only the memo's";
        } else {
            EXPECT_EQ(sheet.Images().Count(), 0);
            ASSERT_EQ(sheet.RangeCount(), 2);
            // Range 0 is the memo's. The range of the picture ends in its own cell, unlike the
            // image above, whose end lies one further.
            const TvynXLSRange& cell = *sheet.Ranges(1);
            EXPECT_EQ(std::vector<int>({cell.Left, cell.Top, cell.Right, cell.Bottom}),
                      std::vector<int>({1, 1, 1, 1}));
            // Blank like the framed empty memo's cell, and the frame is kept: the border remains
            // although the picture is left out.
            EXPECT_EQ(VarToStr(cell.Value()), " ");
            EXPECT_EQ(cell.Borders().Items(vynbLeft).LineStyle, 1);
        }
        filter.OnAfterExport = {};
        // The second round lays out its own page, so the first one is removed from the shared
        // report.
        report.Pages.clear();
    }
}

namespace {

// A report whose progress window is cancelled after a number of steps.
class StoppingReport : public ExportReportDouble {
  public:
    int Steps = 0, StopAfter = 0;
    void StepProgressBar() override { ++Steps; }
    bool Terminated() const override { return Steps >= StopAfter; }
};

} // namespace

// Cancelling stops the sheet where it is and writes no file, so nothing cut short is opened
// as if it were the whole report; a file of that name stays as it was.
TEST_F(XlsExportTest, CancellingWritesNoFile) {
    StoppingReport stopping;
    for (int p = 1; p <= 2; ++p)
        stopping.AddPage().Memo("M", 10, 20, 200, 20, "Page " + IntToStr(p));
    filter.ShowAfterExport = true;
    struct Case {
        int StopAfter; // steps of the progress bar before the cancel
        bool Earlier;  // a file of that name exists
    };
    // Six steps let the export get well under way before the cancel, one step stops it almost at
    // once. The second case also has a file in place that must survive.
    for (const Case c : {Case{6, false}, Case{1, true}}) {
        SCOPED_TRACE(c.StopAfter);
        QFile::remove(Path("stopped.xls"));
        if (c.Earlier) {
            QFile earlier(Path("stopped.xls"));
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        // The count goes on from the round before otherwise, and the second export would begin
        // already cancelled.
        stopping.Steps = 0;
        stopping.StopAfter = c.StopAfter;
        KXExportTo(stopping, filter, AnsiPath("stopped.xls"));
        EXPECT_EQ(QFile::exists(Path("stopped.xls")), c.Earlier);
        if (c.Earlier) {
            EXPECT_EQ(ReadFile(Path("stopped.xls")), "earlier");
        }
        EXPECT_EQ(Args("open"), "") << "nothing is opened";
        // A cancelled export must also give up the workbook it had begun.
        EXPECT_EQ(filter.Workbook(), nullptr);
    }
}

namespace {

// Orders of six customers in an SQLite file, laid out as a grouped list the way a band report
// prints one: a framed header per customer over three columns, one line per order with the
// amount kept as a number, and a subtotal line; thirty lines a page.
void BuildGroupedList(const QString& dbFile, ExportReportDouble& report, double& total) {
    const char* customers[] = {"北京商行", "上海工厂", "广州贸易", "深圳电子", "天津物流", "重庆食品"};
    ASSERT_TRUE(WriteSqliteFile(dbFile,
                                "CREATE TABLE orders (customer TEXT, item TEXT, qty INTEGER, amount REAL)",
                                "INSERT INTO orders VALUES (?, ?, ?, ?)", 6 * 15, [&](int row) {
                                    // Row 17, for example, is customer 1, order 2: item 102,
                                    // quantity 3, amount 17 * 1.25 + 0.5 = 21.75. The amounts are
                                    // multiples of a quarter, so two decimals hold them exactly.
                                    const int c = row / 15, i = row % 15;
                                    return QVariantList{QString::fromUtf8(customers[c]),
                                                        QString::fromUtf8("货品 %1").arg(c * 100 + i), i + 1,
                                                        (c * 15 + i) * 1.25 + 0.5};
                                }));
    TADOConnection connection;
    connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(dbFile));
    TADOQuery orders;
    orders.SetConnection(&connection);
    // The order by customer is what the group break relies on; unordered rows would give several
    // headers and subtotals for one customer.
    orders.SQL().SetText("SELECT customer, item, qty, amount FROM orders ORDER BY customer, item");
    orders.Open();
    ExportPageDouble* page = nullptr;
    // Starts as a full page, so the first memo placed creates page one.
    int line = 30;
    // Puts a memo on the current line and opens a new page when thirty lines are used up. It does
    // not move to the next line, so the memos of one order stay side by side and are never split
    // between pages.
    auto place = [&](const AnsiString& name, int left, int width, const AnsiString& text) -> TKXMemoView& {
        if (line == 30) page = &report.AddPage(), line = 0;
        TKXMemoView& memo = page->Memo(name, left, 40 + line * 20, width, 20, text);
        memo.SetFrameVisible(true);
        return memo;
    };
    // The amount is the last memo of its line, so this is where the line advances. Header lines
    // have no amount and advance by themselves.
    auto amount = [&](double value) {
        TKXMemoView& memo = place("Amount", 320, 120, FormatFloat("0.00", value));
        memo.SetExportAsNumber(true);
        memo.SetHAlign(kxhRight);
        ++line;
    };
    total = 0;
    AnsiString customer;
    double subtotal = 0;
    auto footer = [&] {
        place("Footer", 40, 280, Ansi("小计")).FillColor = 0xE0E0E0;
        amount(subtotal);
    };
    for (orders.First(); !orders.Eof(); orders.Next()) {
        const AnsiString name = orders.FieldByName("customer")->AsString();
        if (name != customer) {
            // The name is empty before the first customer, when there is no group to close.
            if (!customer.empty()) footer();
            customer = name, subtotal = 0;
            // 400 wide from 40, the combined width of item, quantity and amount, which makes it a
            // merge over three columns in the workbook.
            place("Header", 40, 400, name).Font().SetStyle({fsBold});
            ++line;
        }
        place("Item", 40, 200, orders.FieldByName("item")->AsString());
        place("Qty", 240, 80, orders.FieldByName("qty")->AsString());
        const double value = orders.FieldByName("amount")->AsFloat();
        subtotal += value, total += value;
        amount(value);
    }
    // No change of name follows the last customer, so that subtotal is printed here.
    footer();
}

} // namespace

TEST_F(XlsExportTest, GroupedListFromAnSQLiteFile) {
    double total = 0;
    BuildGroupedList(Path("orders.db"), report, total);
    // 102 lines at thirty a page: three full pages and one of twelve lines.
    ASSERT_EQ(report.Pages.size(), 4u); // 6 headers, 90 orders and 6 subtotals
    const QStringList customers =
        QString::fromUtf8("北京商行 上海工厂 广州贸易 深圳电子 天津物流 重庆食品").split(' ');
    struct Case {
        int PagesOfSheet;
        int Sheets;
    };
    // Four pages make four sheets at one page each, and two sheets at three pages each, the second
    // with a single page.
    for (const Case c : {Case{1, 4}, Case{3, 2}}) {
        SCOPED_TRACE(c.PagesOfSheet);
        filter.PagesOfSheet = c.PagesOfSheet;
        Export("orders.xls");
        const QJsonArray sheets = Dump(Path("orders.xls"));
        ASSERT_EQ(sheets.size(), c.Sheets);
        double amounts = 0;
        int headers = 0, subtotals = 0;
        for (const QJsonValue& sheet : sheets) {
            const QJsonObject cells = sheet["cells"].toObject();
            const QString merged = QString::fromStdString(Compact(sheet["merged"]));
            for (auto cell = cells.begin(); cell != cells.end(); ++cell) {
                const QJsonObject value = cell.value().toObject();
                const QStringList at = cell.key().split(',');
                if (value["type"].toInt() == 6) continue; // covered by a merge
                // The memos' edges at 40, 240, 320 and 440 make column 0 the left margin, 1 the
                // item, 2 the quantity and 3 the amount. The headers reach over column 3 too, but
                // their covered cells have just been skipped.
                if (at[1] == "3") {
                    EXPECT_EQ(value["type"].toInt(), 2) << cell.key().toStdString() << " is a number";
                    amounts += value["value"].toDouble();
                }
                if (customers.contains(value["value"].toString())) {
                    ++headers;
                    EXPECT_EQ(at[1], "1");
                    // The merge covers the header's own row and the columns 1 to 3; both ends are
                    // given as one past the last.
                    EXPECT_TRUE(merged.contains(QString("[%1,%2,1,4]").arg(at[0]).arg(at[0].toInt() + 1)))
                        << merged.toStdString();
                }
                if (value["value"].toString() == QString::fromUtf8("小计")) {
                    ++subtotals;
                    EXPECT_EQ(Compact(value["fill"]), "[1,[224,224,224]]");
                }
            }
        }
        // Column 3 holds the orders and the subtotals, and the subtotals add up to the orders' sum
        // once more, hence twice the total.
        EXPECT_NEAR(amounts, 2 * total, 1e-6) << "every order and every subtotal";
        EXPECT_EQ(headers, 6);
        EXPECT_EQ(subtotals, 6);
    }
}

// Pages per sheet up to 32767 are taken although the label speaks of 100; the picture choices
// are taken only while pictures are exported.
TEST_F(XlsExportTest, DialogStoresItsChoices) {
    filter.FileName = "a.xls";
    filter.ExportImageFormat = ifBMP;
    filter.JPEGQuality = 100;
    PushModalAnswer([&](QDialog& dialog) {
        auto& form = static_cast<TKXXLSExportForm&>(dialog);
        form.edPages->selectAll();
        // The edit takes digits alone: the "x" is refused and 32767 remains.
        QTest::keyClicks(form.edPages, "32767x");
        QTest::mouseClick(form.chkExportImages, Qt::LeftButton);
        // Chosen after the pictures were switched off, so OK must not store it and the filter
        // keeps ifBMP.
        form.cmbImageFormat->setCurrentIndex(0);
        QTest::mouseClick(form.rbdPrintPages, Qt::LeftButton);
        QTest::keyClicks(form.edtPages, "2-3");
        // Queued from inside the first answer, before the click that needs it: the button opens
        // the file dialog modally, and the click does not return until that dialog is closed.
        PushModalAnswer([&](QDialog& dialog) {
            auto& files = static_cast<QFileDialog&>(dialog);
            EXPECT_TRUE(files.selectedFiles().value(0).endsWith("/a.xls")) << "the edit's name is offered";
            files.findChild<QLineEdit*>("fileNameEdit")->setText(Path("chosen"));
            return mrOk;
        });
        QTest::mouseClick(form.btnFileName, Qt::LeftButton);
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        return mrOk;
    });
    filter.ShowDialog = true;
    EXPECT_EQ(filter.ShowExportDialog(), 1);
    EXPECT_EQ(filter.PagesOfSheet, 32767);
    EXPECT_FALSE(filter.ExportImages);
    EXPECT_EQ(filter.ExportImageFormat, ifBMP);
    EXPECT_EQ(filter.ExportPrecision, 1);
    // The range "2-3" is spelled out as single page numbers, one a line.
    EXPECT_EQ(filter.PageList().Text(), "2\r\n3\r\n");
    EXPECT_EQ(filter.FileName, AnsiPath("chosen.xls")) << "the chosen name with the default extension";
    EXPECT_FALSE(KXXLSSendByMail);
}
