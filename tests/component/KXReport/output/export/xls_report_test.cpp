// Reports built by the report itself from an SQLite file and exported to .xls through the
// report's own export: the workbooks are read back with xlrd and converted by LibreOffice, and
// the export's progress window is watched and cancelled with the mouse.
#include "output/export/xls_export.h"

#include "output/export/text_export.h"

#include "component/KXReport/core/engine/build_harness.h"
#include "core/engine/script_binding.h"
#include "core/report/report.h"
#include "output/print/progress_window.h"
#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"
#include "platform/script/adapter.h"
#include "platform/shell/shell.h"
#include "support/sqlite_file.h"
#include "xls_readback.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <map>

namespace {

constexpr int32_t H = 10000; // one band, 10 mm

const char* const Customers[] = {"北京商行", "上海工厂", "广州贸易"};

// A grouped list of orders: a page header, a framed customer header over the three columns,
// one line per order (the quantity with a number format, the amount exported as a number), a
// subtotal line per customer and a page footer.
class XlsReportTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        ASSERT_TRUE(FDir.isValid());
        static const bool bound = [] {
            KXRegisterScriptBinding(script::GlobalAdapter());
            return true;
        }();
        (void)bound;
        Report->OnShowError = [](const AnsiString& text) { ADD_FAILURE() << cp936::ToUtf8(text); };
        filter.ShowDialog = false;
        filter.ShowAfterExport = false;
    }
    void TearDown() override {
        BuildTest::TearDown();
        Source.reset();
        Query.reset();
        Connection.reset();
    }

    QString Path(const QString& name) const { return FDir.filePath(name); }
    AnsiString AnsiPath(const QString& name) const { return cp936::FromUnicode(Path(name)); }

    // `perCustomer` orders of each customer; answers the sum of their amounts.
    double MakeOrders(int perCustomer) {
        double total = 0;
        const bool written = WriteSqliteFile(
            Path("orders.db"), "CREATE TABLE orders (customer TEXT, item TEXT, qty INTEGER, amount REAL)",
            "INSERT INTO orders VALUES (?, ?, ?, ?)", 3 * perCustomer, [&](int row) {
                const int c = row / perCustomer, i = row % perCustomer;
                const double amount = (c * perCustomer + i) * 1.25 + 0.5;
                total += amount;
                return QVariantList{QString::fromUtf8(Customers[c]),
                                    QString::fromUtf8("货品 %1").arg(c * 1000 + i), i + 1, amount};
            });
        EXPECT_TRUE(written);
        Connection = std::make_unique<TADOConnection>();
        Connection->SetConnectionString("Provider=SQLite;Data Source=" + AnsiPath("orders.db"));
        Query = std::make_unique<TADOQuery>();
        Query->SetConnection(Connection.get());
        Query->SQL().SetText("SELECT customer, item, qty, amount FROM orders ORDER BY customer, item");
        Query->Open();
        Source = std::make_unique<TKXDBDataSet>();
        Source->SetName("Orders");
        Source->SetDataSet(Query.get());
        Report->Datasets.push_back(Source.get());
        return total;
    }

    TKXMemoView* Framed(const AnsiString& name, int32_t left, int32_t top, int32_t width,
                        const std::string& text) {
        TKXMemoView* memo = AddMemo(name, left, top, width, H, text);
        memo->SetFrameVisible(true);
        return memo;
    }

    void BuildGroupedList(int perCustomer, double& total) {
        total = MakeOrders(perCustomer);
        AddBand<TKXBandPageHeader>("PageHeader1", 0, H)->SetBandFlag(kxflPrintOnFirstPage, true);
        AddMemo("Title", 0, 0, 150000, H, KX_ANSI("订单清单"));
        AddBand<TKXBandGroupHeader>("GroupHeader1", 10000, H)->SetPrintCondition("[Orders.customer]");
        Framed("Customer", 0, 10000, 150000, "[Orders.customer]")->Font().SetStyle({fsBold});
        AddBand<TKXBandMasterData>("Data", 20000, H)->SetDataSetName("Orders");
        Framed("Item", 0, 20000, 50000, "[Orders.item]");
        Framed("Qty", 50000, 20000, 50000, "[Orders.qty]")->FormatRecord.Kind = kxfkNumber;
        Framed("Amount", 100000, 20000, 50000, "[Orders.amount]")->SetExportAsNumber(true);
        AddBand<TKXBandGroupFooter>("GroupFooter1", 30000, H);
        Framed("Subtotal", 0, 30000, 100000, KX_ANSI("小计"))->FillColor = 0xE0E0E0;
        Framed("Sum", 100000, 30000, 50000, "[SUM([Orders.amount])]")->SetExportAsNumber(true);
        auto* footer = AddBand<TKXBandPageFooter>("PageFooter1", 90000, H);
        footer->SetBandFlag(kxflPrintOnFirstPage, true);
        footer->SetBandFlag(kxflPrintOnLastPage, true);
        AddMemo("PageNo", 0, 90000, 50000, H, "page [_KX_Page]");
        ASSERT_TRUE(Report->PrepareReport()) << cp936::ToUtf8(Report->ErrorText);
    }

    void Export(const QString& name) { Report->ExportTo(&filter, AnsiPath(name)); }

    std::unique_ptr<TADOConnection> Connection;
    std::unique_ptr<TADOQuery> Query;
    std::unique_ptr<TKXDBDataSet> Source;
    TKXXLSExport filter;

  private:
    QTemporaryDir FDir;
};

// The pages of the built list as sheets: values and numbers, merged customer headers, frames,
// fills and page breaks, for one page a sheet and three pages a sheet.
TEST_F(XlsReportTest, GroupedListBuiltFromSQLite) {
    double total = 0;
    BuildGroupedList(8, total);
    const int pages = Report->EndPages().Count();
    ASSERT_EQ(pages, 4);
    const QStringList customers = QString::fromUtf8("北京商行 上海工厂 广州贸易").split(' ');
    struct Case {
        int PagesOfSheet;
        const char* Breaks; // per sheet
    };
    for (const Case c : {Case{1, "[] [] [] [] "}, Case{3, "[11,22] [9] "}}) {
        SCOPED_TRACE(c.PagesOfSheet);
        filter.PagesOfSheet = c.PagesOfSheet;
        Export("orders.xls");
        const QJsonArray sheets = ::Dump(Path("orders.xls"));
        std::string breaks;
        double amounts = 0;
        int headers = 0, subtotals = 0, quantities = 0, titles = 0;
        for (const QJsonValue& sheet : sheets) {
            breaks += Compact(sheet["breaks"]) + " ";
            const QJsonObject cells = sheet["cells"].toObject();
            const QString merged = QString::fromStdString(Compact(sheet["merged"]));
            for (auto cell = cells.begin(); cell != cells.end(); ++cell) {
                const QJsonObject value = cell.value().toObject();
                const QString text = value["value"].toString();
                const QStringList at = cell.key().split(',');
                SCOPED_TRACE(cell.key().toStdString() + " " + text.toStdString());
                if (value["type"].toInt() == 2) { // a number
                    EXPECT_EQ(value["format"].toString(), "General");
                    EXPECT_EQ(Compact(value["borders"]), "[1,1,1,1]");
                    if (at[1] == "2") amounts += value["value"].toDouble();
                }
                if (at[1] == "1" && !at[0].isEmpty() && value["type"].toInt() == 1 && text.toInt() > 0)
                    ++quantities;
                if (text == QString::fromUtf8("订单清单")) ++titles;
                if (customers.contains(text)) {
                    ++headers;
                    EXPECT_TRUE(merged.contains(QString("[%1,%2,0,3]").arg(at[0]).arg(at[0].toInt() + 1)))
                        << merged.toStdString();
                    EXPECT_EQ(Compact(value["borders"]), "[1,1,1,1]");
                }
                if (text == QString::fromUtf8("小计")) {
                    ++subtotals;
                    EXPECT_EQ(Compact(value["fill"]), "[1,[224,224,224]]");
                    EXPECT_TRUE(merged.contains(QString("[%1,%2,0,2]").arg(at[0]).arg(at[0].toInt() + 1)))
                        << merged.toStdString();
                }
            }
        }
        EXPECT_EQ(sheets.size(), (pages + c.PagesOfSheet - 1) / c.PagesOfSheet);
        EXPECT_EQ(breaks, c.Breaks);
        EXPECT_NEAR(amounts, 2 * total, 1e-6) << "every order and every subtotal, as numbers";
        // Prepared pages keep no display format, so only ExportAsNumber makes numbers of them.
        EXPECT_EQ(quantities, 24) << "every quantity, as text";
        EXPECT_EQ(headers, 3);
        EXPECT_EQ(subtotals, 3);
        EXPECT_EQ(titles, pages);
    }
}

// A record of two bands' height: a tall framed code beside a name over a quantity and an
// amount. The code's cell spans both rows, the name's both columns; each frame line keeps its
// style.
TEST_F(XlsReportTest, FramesAndMergedCellsOfABuiltReport) {
    MakeOrders(1);
    AddBand<TKXBandMasterData>("Data", 0, 2 * H)->SetDataSetName("Orders");
    Framed("Customer", 0, 0, 50000, "[Orders.customer]")->mmHeight = 2 * H;
    TKXMemoView* item = Framed("Item", 50000, 0, 100000, "[Orders.item]");
    item->LeftFrame().SetStyle(psDash);
    item->TopFrame().SetStyle(psDot);
    item->RightFrame().SetStyle(psDashDot);
    item->BottomFrame().SetStyle(psDashDotDot);
    Framed("Qty", 50000, H, 50000, "[Orders.qty]")->RightFrame().Visible = false;
    Framed("Amount", 100000, H, 50000, "[Orders.amount]")->SetExportAsNumber(true);
    ASSERT_TRUE(Report->PrepareReport());
    Export("frames.xls");
    const QJsonArray sheets = ::Dump(Path("frames.xls"));
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject sheet = sheets[0].toObject();
    EXPECT_EQ(Compact(sheet["merged"]), "[[0,1,1,3],[0,2,0,1],[2,3,1,3],[2,4,0,1],[4,5,1,3],[4,6,0,1]]");
    const QJsonObject cells = sheet["cells"].toObject();
    struct Case {
        const char* Cell;
        const char* Field;
        std::string Expected;
    };
    const Case cases[] = {
        {"0,0", "value", "上海工厂"},  {"0,0", "borders", "[1,1,1,1]"},
        {"0,1", "value", "货品 1000"}, {"0,1", "borders", "[3,4,9,11]"},
        {"1,1", "value", "1"},         {"1,1", "borders", "[1,1,0,1]"},
        {"1,2", "type", "2"},          {"1,2", "value", "1.75"},
        {"3,2", "value", "0.5"},       {"2,0", "value", "北京商行"},
        {"4,0", "value", "广州贸易"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Cell) + " " + c.Field);
        const QJsonValue value = cells[c.Cell].toObject()[c.Field];
        EXPECT_EQ(value.isString() ? value.toString().toStdString() : Compact(value), c.Expected);
    }
}

// LibreOffice converts the workbook of the built report without complaint; gnumeric too.
TEST_F(XlsReportTest, LibreOfficeAndGnumericConvertTheBuiltReport) {
    double total = 0;
    BuildGroupedList(4, total);
    filter.PagesOfSheet = 100;
    Export("orders.xls");
    const QString soffice = RequireProgram("soffice", "libreoffice-calc-nogui");
    if (soffice.isEmpty()) return;
    const QString csv = "csv:Text - txt - csv (StarCalc):44,34,76";
    const ReaderResult office =
        RunReader(soffice, {"-env:UserInstallation=file://" + Path("profile"), "--headless", "--convert-to",
                            csv, "--outdir", Path("csv"), Path("orders.xls")});
    EXPECT_EQ(office.ExitCode, 0) << office.Err.toStdString();
    const QString text = QString::fromUtf8(ReadFile(Path("csv/orders.csv")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("北京商行"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("货品 2003,4,14.25"))) << text.toStdString();
    const QString ssconvert = RequireProgram("ssconvert", "gnumeric");
    if (ssconvert.isEmpty()) return;
    const ReaderResult gnumeric = RunReader(ssconvert, {Path("orders.xls"), Path("gnumeric.csv")});
    EXPECT_EQ(gnumeric.ExitCode, 0);
    EXPECT_EQ(gnumeric.Err.toStdString(), "");
    EXPECT_TRUE(QString::fromUtf8(ReadFile(Path("gnumeric.csv"))).contains(QString::fromUtf8("小计")));
}

TKXProgressForm* ProgressForm() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TKXProgressForm*>(widget); form && form->isVisible()) return form;
    return nullptr;
}

// Records what the progress window shows at each page and clicks its Cancel at one page.
class WatchedExport : public TKXXLSExport {
  public:
    int CancelAt = 0;
    std::vector<std::string> Lines;
    int BarMaximum = 0;
    void BeginExportPage() override {
        TKXXLSExport::BeginExportPage();
        TKXProgressForm* form = ProgressForm();
        if (!form) {
            Lines.push_back("(no window)");
            return;
        }
        Lines.push_back(cp936::ToUtf8(cp936::FromUnicode(form->Label1->text())));
        if (int(Lines.size()) == CancelAt) QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    }
    void EndExportPage() override {
        TKXXLSExport::EndExportPage();
        if (TKXProgressForm* form = ProgressForm(); form && form->ProgressBar1->isVisible())
            BarMaximum = std::max(BarMaximum, form->ProgressBar1->maximum());
    }
};

// A long export shows the page and the sheet's steps in the progress window; its Cancel stops
// the export after the page and no workbook is written. The next export runs whole.
TEST_F(XlsReportTest, ProgressWindowShowsTheExportAndCancelsIt) {
    double total = 0;
    BuildGroupedList(40, total);
    const int pages = Report->EndPages().Count();
    ASSERT_GT(pages, 10);
    WatchedExport watched;
    watched.ShowDialog = false;
    watched.ShowAfterExport = false;
    watched.CancelAt = 3;
    Report->ExportTo(&watched, AnsiPath("cancelled.xls"));
    const std::string of = " 从 " + std::to_string(pages);
    EXPECT_EQ(watched.Lines, (std::vector<std::string>{"正在处理页:  1" + of, "正在处理页:  2" + of,
                                                       "正在处理页:  3" + of}));
    EXPECT_GT(watched.BarMaximum, 0) << "the sheet's rows, columns and cells step the bar";
    EXPECT_FALSE(QFile::exists(Path("cancelled.xls")));
    EXPECT_EQ(ProgressForm(), nullptr) << "the window is gone";

    watched.CancelAt = 0;
    watched.Lines.clear();
    Report->ExportTo(&watched, AnsiPath("whole.xls"));
    EXPECT_EQ(int(watched.Lines.size()), pages);
    EXPECT_EQ(int(::Dump(Path("whole.xls")).size()), pages);
}

// SQLite integers from 0 to beyond the 32-bit limits, in an INTEGER column (a 32-bit field that
// takes a wider value whole): each prints whole from the field; an expression's sum and the
// total (a group of its own) are floats, exact to 2^53 and never cut or wrapped. The text
// export holds the field's digits; the workbook holds the field as a number (the nearest
// double, as a spreadsheet holds numbers).
TEST_F(XlsReportTest, IntegerLimitsFromSQLitePrintWholeAndExportWhole) {
    const int64_t limits[] = {0, INT32_MAX,
                              -int64_t(INT32_MAX),
                              int64_t(INT32_MAX) + 1,
                              int64_t(INT32_MIN) - 1,
                              (int64_t(1) << 53) + 1,
                              -(int64_t(1) << 53) - 1,
                              INT64_MAX,
                              INT64_MIN};
    const int count = int(std::size(limits));
    ASSERT_TRUE(WriteSqliteFile(Path("limits.db"), "CREATE TABLE limits (id INTEGER PRIMARY KEY, n INTEGER)",
                                "INSERT INTO limits (n) VALUES (?)", count,
                                [&](int row) { return QVariantList{qlonglong(limits[row])}; }));
    Connection = std::make_unique<TADOConnection>();
    Connection->SetConnectionString("Provider=SQLite;Data Source=" + AnsiPath("limits.db"));
    Query = std::make_unique<TADOQuery>();
    Query->SetConnection(Connection.get());
    Query->SQL().SetText("SELECT id, n FROM limits ORDER BY id");
    Source = std::make_unique<TKXDBDataSet>();
    Source->SetName("L");
    Source->SetDataSet(Query.get());
    Report->Datasets.push_back(Source.get());
    AddBand<TKXBandGroupHeader>("GroupHeader1", 0, H)->SetPrintCondition("[L.id]");
    AddBand<TKXBandMasterData>("Data", 10000, H)->SetDataSetName("L");
    // HideZeros (on for a new memo) is off: a zero shows as 0 here.
    TKXMemoView* value = AddMemo("Value", 0, 10000, 60000, H, "[L.n]");
    value->SetExportAsNumber(true);
    value->SetHideZeros(false);
    AddMemo("Expr", 60000, 10000, 60000, H, "n=[[L.n] + 0]")->SetHideZeros(false);
    AddBand<TKXBandGroupFooter>("GroupFooter1", 20000, H);
    AddMemo("Total", 0, 20000, 60000, H, "[SUM([L.n])]")->SetHideZeros(false);
    ASSERT_TRUE(Report->PrepareReport()) << cp936::ToUtf8(Report->ErrorText);

    TKXTextExport text;
    text.ShowDialog = false;
    text.PageBreaks = false;
    Report->ExportTo(&text, AnsiPath("limits.txt"));
    QFile file(Path("limits.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<std::string> lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) lines.push_back(line.simplified().toStdString());

    filter.PagesOfSheet = 10; // the pages on one sheet
    Export("limits.xls");
    const QJsonArray sheets = ::Dump(Path("limits.xls"));
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject cells = sheets[0]["cells"].toObject();
    std::map<int, QJsonObject> byRow[2]; // the numbers and the expressions' texts, by row
    for (auto cell = cells.begin(); cell != cells.end(); ++cell) {
        const QJsonObject value = cell.value().toObject();
        const int at = cell.key().split(',')[0].toInt();
        if (value["type"].toInt() == 2)
            byRow[0][at] = value;
        else if (value["value"].toString().startsWith("n="))
            byRow[1][at] = value;
    }
    std::vector<QJsonObject> values, expressions;
    for (const auto& [at, value] : byRow[0])
        values.push_back(value);
    for (const auto& [at, value] : byRow[1])
        expressions.push_back(value);
    ASSERT_EQ(values.size(), size_t(count));
    ASSERT_EQ(expressions.size(), size_t(count));

    std::vector<std::string> expected;
    for (int row = 0; row < count; ++row) {
        const int64_t n = limits[row];
        SCOPED_TRACE(n);
        const std::string digits = IntToStr(n);
        // The expression's sum and the total are floats, shown as floats are.
        const std::string floated = FloatToStr(double(n));
        expected.push_back(digits + " n=" + floated);
        expected.push_back(floated);
        EXPECT_EQ(values[row]["value"].toDouble(), double(n));
        EXPECT_EQ(expressions[row]["value"].toString().toStdString(), "n=" + floated);
    }
    EXPECT_EQ(lines, expected);
}

} // namespace
