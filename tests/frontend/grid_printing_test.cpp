// PrintForGrid with the engine's grid printing, loaded with dlopen by a test host: a layout is
// built from a data grid over an SQLite table, stored, and printed to the built-in PDF printer;
// the PDF is read back with poppler's tools.
#include "host_fixture.h"

#include "core/base/application.h"
#include "core/export/prepared_export.h"
#include "core/printer/printer.h"
#include "grid/grid_report.h"
#include "grid/print_db_grid.h"
#include "output/preview/preview_form.h"
#include "output/preview/report_windows.h"

#include "platform/db/db_grid.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/streams.h"
#include "core/engine/startup.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kxtest;

namespace {

constexpr int BookCount = 150;

// The output of a poppler tool; an empty text when it failed.
QString Poppler(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(60000);
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

int PdfPages(const QString& file) {
    for (const QString& line : Poppler("pdfinfo", {file}).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return 0;
}

QString PdfText(const QString& file, int page) {
    return Poppler("pdftotext",
                   {"-f", QString::number(page), "-l", QString::number(page), "-layout", file, "-"});
}

class GridPrintingTest : public ::testing::Test {
  protected:
    // The print dialog and the preview window come with the engine's start.
    static void SetUpTestSuite() {
        KXClassStartup();
        KXInstallReportWindows();
    }
    void SetUp() override {
        for (const char* tool : {"pdfinfo", "pdftotext", "pdftoppm"})
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty())
                << tool << " is missing: install poppler-utils (./kx installs it)";
        FPrevious = SetExceptionHandler([this](const std::exception& e) { FErrors.push_back(e.what()); });
        ClearModalAnswers();
        FHost.User.Name = KX_ANSI("张三");
        FillBooks();
        FRows.SetConnection(&FHost.Business);
        FRows.SQL().SetText(
            KX_ANSI("SELECT code AS 书号, title AS 书名, price AS 定价 FROM books ORDER BY code"));
        FRows.Open();
        FSource.SetDataSet(&FRows);
        FGrid.SetDataSource(&FSource);
        for (auto [field, width] : {std::pair{"书号", 70}, {"书名", 200}, {"定价", 70}}) {
            TColumn* column = FGrid.Columns().Add();
            column->SetFieldName(KX_ANSI(field));
            column->SetWidth(width);
        }
        FPdf = FDir.filePath("grid.pdf");
        TKXPrinter& printer = KXPrinter();
        printer.SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
        printer.FileName = cp936::FromUnicode(FPdf);
    }
    void TearDown() override {
        KXPrinter().FileName.clear();
        FGrid.SetDataSource(nullptr);
        SetExceptionHandler(FPrevious);
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        EXPECT_TRUE(FErrors.empty()) << FErrors.front();
    }
    void FillBooks() {
        TADOQuery query;
        query.SetConnection(&FHost.Business);
        query.SQL().SetText(
            "CREATE TABLE books (id INTEGER PRIMARY KEY, code TEXT, title TEXT, price NUMERIC)");
        query.ExecSQL();
        query.SQL().SetText("INSERT INTO books (code, title, price) VALUES (:code, :title, :price)");
        for (int n = 1; n <= BookCount; ++n) {
            query.Parameters().ParamByName("code").Value =
                Variant(AnsiString("B" + std::to_string(1000 + n)));
            query.Parameters().ParamByName("title").Value = Variant(KX_ANSI("图书") + std::to_string(n));
            query.Parameters().ParamByName("price").Value = Variant(10.0 + n % 7);
            query.ExecSQL();
        }
    }
    bool PrintForGrid(const char* condition, bool direct) {
        return FHost.PrintForGrid(nullptr, "books", condition, &FGrid, nullptr, direct);
    }

    QTemporaryDir FDir;
    TestHost FHost;
    TZNAdoQuery FRows;
    TDataSource FSource;
    TDBGrid FGrid;
    QString FPdf;
    std::vector<std::string> FErrors;
    TExceptionHandler FPrevious;
};

// F5 on a new row builds the layout from the grid and stores it (no designer is installed);
// F8 then prints it with the host variables: every row once, the title on the first page, the
// count, the condition and the operator on the last, and no page more.
TEST_F(GridPrintingTest, ALayoutBuiltFromTheGridPrintsEveryRowToPdf) {
    PushModalAnswer(Drive([](QDialog& dialog) {
        QTest::keyClick(&dialog, Qt::Key_F9);
        QTest::keyClick(&dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 0, 1, "Book list");
        QTest::keyClick(&dialog, Qt::Key_F5);
    }));
    EXPECT_FALSE(PrintForGrid("", false));
    const std::vector<std::string> stored = FHost.Rows("SELECT report_data FROM report_print_kx");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_LT(stored[0].find(KXGridReportMagicText), 4u) << "not a grid report stream";

    PushModalAnswer(Drive([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_F8); }));
    PushModalAnswer(AcceptWith()); // the print dialog
    EXPECT_TRUE(PrintForGrid(KX_ANSI("分类 = '小说'").c_str(), false));

    const int pages = PdfPages(FPdf);
    ASSERT_GE(pages, 2) << "no PDF or a single page for " << BookCount << " rows";
    QString all;
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfText(FPdf, page);
        EXPECT_TRUE(text.contains(QRegularExpression("B1\\d\\d\\d"))) << "page " << page << " holds no row";
        all += text;
    }
    for (int n = 1; n <= BookCount; ++n)
        EXPECT_EQ(all.count(QString("B%1").arg(1000 + n)), 1) << "row " << n;
    EXPECT_TRUE(PdfText(FPdf, 1).contains("Book list"));
    const QString last = PdfText(FPdf, pages);
    EXPECT_TRUE(last.contains(QString::fromUtf8("合计：%1").arg(BookCount))) << last.toStdString();
    EXPECT_TRUE(last.contains(QString::fromUtf8("制单人：张三"))) << last.toStdString();
    EXPECT_TRUE(all.contains(QString::fromUtf8("分类 = '小说'"))) << "the condition is not printed as given";

    // A look at the first page: dark text and lines on a white sheet.
    Poppler("pdftoppm", {"-f", "1", "-l", "1", "-r", "60", "-png", FPdf, FDir.filePath("page")});
    QImage page(FDir.filePath("page-1.png"));
    if (page.isNull()) page.load(FDir.filePath("page-01.png"));
    ASSERT_FALSE(page.isNull());
    page.save(QDir::temp().filePath("kx-grid-printing-page1.png")); // to look at
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, page.width() * page.height() / 100);
}

// Without a stored layout the direct call previews the report built from the grid, titled with
// the caption of the form that owns the grid's dataset (its title row, the preview's caption,
// the name the PDF printer proposes and the PDF's title), and reports nothing printed.
TEST_F(GridPrintingTest, ADirectCallPreviewsTheGridUnderItsFormsCaption) {
    KXPrinter().FileName.clear();
    QString caption, proposed;
    TZNForm form;
    form.SetName("FrmLoans");
    form.Caption = KX_ANSI("借阅记录");
    auto* loans = new TZNAdoQuery(&form);
    loans->SetConnection(&FHost.Business);
    loans->SQL().SetText(FRows.SQL().Text());
    loans->Open();
    FSource.SetDataSet(loans);
    AnsiString title;
    int pages = 0;
    bool design = false, spreadsheet = false;
    PushModalAnswer([&](QDialog& window) {
        auto* print = dynamic_cast<TKXPrintDBGrid*>(
            FindGlobalComponent("FrmKXPrintdlgForGrid")->FindComponent("KXPrintDBGrid"));
        title = print->PrintInfo_TitleRow;
        // The preview builds from its own message loop once the report's short timer fires:
        // the pages are there when that build has run, however fast the window came up.
        TKXGridReport& report = print->GetReport();
        EXPECT_TRUE(WaitForBuild(report));
        pages = report.EndPages().Count();
        TKXPreview& tools = *dynamic_cast<TKXPreviewForm&>(window).Preview();
        design = tools.ToolVisible(ptDesign);
        spreadsheet = tools.ToolVisible(ptSpreadsheet);
        caption = window.windowTitle();
        PushModalAnswer(AcceptWith()); // the print dialog
        PushModalAnswer(SaveFileAs(proposed, FPdf));
        QTest::mouseClick(tools.Button(ptPrint), Qt::LeftButton);
        return mrCancel;
    });
    EXPECT_FALSE(PrintForGrid("", true));
    EXPECT_EQ(title, KX_ANSI("借阅记录"));
    EXPECT_EQ(caption, QString::fromUtf8("预览 - 借阅记录"));
    EXPECT_EQ(proposed, QString::fromUtf8("借阅记录.pdf"));
    EXPECT_EQ(PdfTitle(FPdf), QString::fromUtf8("借阅记录"));
    EXPECT_GE(pages, 2);
    // Every preview command, the spreadsheet export among them.
    EXPECT_TRUE(design);
    EXPECT_TRUE(spreadsheet);
    FSource.SetDataSet(&FRows);
}

} // namespace
