// Charts built into prepared pages and printed to PDF: sums per group from printed objects, a
// data set reduced to its first five with a rest item, fixed lists; database charts bound to an
// SQLite table; and a chart filled by the report's script through the "TeeChart" unit.
#include "../pdf_build_test.h"
#include "addins/chart/chart_view.h"
#include "addins/chart/dbchart_view.h"
#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "output/preview/preview_form.h"
#include "output/preview/report_windows.h"
#include "platform/db/ado.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/printing/pdf_reader.h"
#include "platform/rtl/codepage.h"
#include "support/sqlite_file.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <sstream>
#include <gtest/gtest.h>

namespace {

constexpr int32_t Row = 4000;

// The share of pixels in `area` that are not white.
double InkShare(const QImage& page, const QRect& area) {
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += QColor(page.pixel(x, y)).lightness() < 230;
    return double(ink) / (area.width() * area.height());
}

class ChartBuildTest : public AddInPdfBuildTest {
  protected:
    template <class T>
    T* AddChart(const AnsiString& name, int32_t left, int32_t top, int32_t width, int32_t height) {
        return static_cast<T*>(Adopt(std::make_unique<T>(), name, left, top, width, height));
    }

    // Prints the prepared report to PDF; answers the file.
    QString PrintToPdf(const char* name) {
        const QString file = Dir.filePath(name);
        KXPrinter().FileName = cp936::FromUnicode(file);
        Report->PrintPreparedReport("", 1, false, 0);
        return file;
    }

    // The memo lines of every chart object on the prepared page, by object.
    std::vector<std::vector<std::string>> PreparedChartLines(int pageIndex) {
        std::vector<std::vector<std::string>> charts;
        TKXEndPage& page = *Report->EndPages().Pages(pageIndex);
        page.StreamToObjects(false);
        TKXPreparedPage& decoded = *page.DecodedPage();
        for (int i = 0; i < decoded.Count(); ++i) {
            if (decoded.Objects(i)->ClassName() != "TKXChartView") continue;
            std::vector<std::string> lines;
            for (int k = 0; k < decoded.Objects(i)->Memo().Count(); ++k)
                lines.push_back(decoded.Objects(i)->Memo().Strings(k));
            charts.push_back(lines);
        }
        page.FreeObjects();
        return charts;
    }

    QTemporaryDir Dir;
};

// Sums per region collected from the printed footers, a fruit table reduced to its top five
// with a rest item, and fixed monthly values: the prepared lines follow the shaping rules, and
// the printed PDF holds the labels as text.
TEST_F(ChartBuildTest, ThreeSourcesBuildAndPrint) {
    AddTable("Sales", {"Region", "Amount"},
             {{Variant("North"), Variant(10.0)},
              {Variant("North"), Variant(20.0)},
              {Variant("South"), Variant(5.0)},
              {Variant("South"), Variant(7.5)},
              {Variant("West"), Variant(30.0)}});
    AddTable("Fruit", {"Name", "Qty"},
             {{Variant("Fig"), Variant(5.0)},
              {Variant("Apple"), Variant(50.0)},
              {Variant("Date"), Variant(20.0)},
              {Variant("Banana"), Variant(40.0)},
              {Variant("Grape"), Variant(1.0)},
              {Variant("Cherry"), Variant(30.0)},
              {Variant("Elder"), Variant(10.0)}});
    AddBand<TKXBandGroupHeader>("RegionHeader", 0, Row)->SetPrintCondition("[Sales.Region]");
    AddBandWithMemo<TKXBandMasterData>("Data", 10000, Row, "Amount", "[Sales.Amount]")
        ->SetDataSetName("Sales");
    AddBandWithMemo<TKXBandGroupFooter>("RegionFooter", 20000, Row, "RegionName", "[Sales.Region]");
    AddMemo("RegionSum", 60000, 20000, 30000, Row, "[SUM([Sales.Amount])]");
    AddBand<TKXBandReportSummary>("Summary", 40000, 55000);

    auto* bars = AddChart<TKXChartView>("Chart1", 0, 40000, 65000, 55000);
    TKXChartSeries* sums = bars->AddSeries();
    sums->XObject = "RegionName";
    sums->YObject = "regionsum";
    sums->ChartType = 3;
    sums->ShowMarks = true;
    bars->ChartShowAxis = true;
    auto* pie = AddChart<TKXChartView>("Chart2", 68000, 40000, 65000, 55000);
    TKXChartSeries* fruit = pie->AddSeries();
    fruit->DataType = kxdtDBData;
    fruit->DataSet = "Fruit";
    fruit->XObject = "Name";
    fruit->YObject = "Qty";
    fruit->SortOrder = kxsoDescending;
    fruit->Top10Num = 5;
    fruit->Top10Label = "Other";
    fruit->ChartType = 5;
    fruit->Colored = true;
    auto* line = AddChart<TKXChartView>("Chart3", 136000, 40000, 65000, 55000);
    TKXChartSeries* months = line->AddSeries();
    months->DataType = kxdtFixedData;
    months->XObject = "Jan;Feb;Mar;Apr";
    months->YObject = "3;5;2;6";
    months->Color = 0x0000C0;
    line->ChartShowAxis = true;
    line->ChartShowLegend = false;

    Build();
    ASSERT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
    const int last = Report->EndPages().Count() - 1;
    using Lines = std::vector<std::string>;
    EXPECT_EQ(PreparedChartLines(last),
              (std::vector<Lines>{{"North;South;West", "30;12.5;30"},
                                  {"Apple;Banana;Cherry;Date;Other", "50;40;30;20;16"},
                                  {"Jan;Feb;Mar;Apr", "3;5;2;6"}}));

    const QString pdf = PrintToPdf("charts.pdf");
    const QString text =
        QString::fromUtf8(RunPdfTool("pdftotext", {"-f", QString::number(last + 1), pdf, "-"}));
    for (const char* label : {"North", "West", "Apple", "Other", "Jan", "Apr", "Series1"})
        EXPECT_TRUE(text.contains(label)) << label << " is not text in the PDF";
    const std::vector<QImage> pages = RasterisePdf(pdf, 96);
    ASSERT_EQ(int(pages.size()), last + 1);
    pages.back().save("/tmp/kx_charts_page.png");
    // The summary follows the groups: each chart draws in its third below them.
    for (int left : {0, 68000, 136000}) {
        const int x = left * 96 / 25400;
        EXPECT_GT(InkShare(pages.back(), QRect(x + 10, 180, 220, 180)), 0.05) << left;
    }
}

// One chart of each of the six types from fixed lists on one page: every one prints, with its
// labels as text of the PDF.
TEST_F(ChartBuildTest, EveryTypePrints) {
    AddBand<TKXBandReportTitle>("Title", 0, PageHeightMM);
    const char* labels[] = {"Line", "Area", "Point", "Bar", "HBar", "Pie"};
    for (int type = 0; type < 6; ++type) {
        auto* chart = AddChart<TKXChartView>("Chart" + std::to_string(type + 1), type % 3 * 67000,
                                             type / 3 * 50000, 65000, 48000);
        chart->ChartShowAxis = true;
        TKXChartSeries* series = chart->AddSeries();
        series->DataType = kxdtFixedData;
        series->XObject = AnsiString(labels[type]) + "A;" + labels[type] + "B;" + labels[type] + "C";
        series->YObject = "4;9;6";
        series->ChartType = uint8_t(type);
        series->ShowMarks = type == 3;
    }
    Build();
    ASSERT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
    const QString pdf = PrintToPdf("types.pdf");
    const QString text = QString::fromUtf8(RunPdfTool("pdftotext", {pdf, "-"}));
    const std::vector<QImage> pages = RasterisePdf(pdf, 96);
    ASSERT_EQ(pages.size(), 1u);
    pages[0].save("/tmp/kx_chart_types.png");
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(labels[type]);
        EXPECT_TRUE(text.contains(QString(labels[type]) + "B"));
        const QRect area(type % 3 * 67000 * 96 / 25400 + 30, type / 3 * 50000 * 96 / 25400 + 10, 150, 140);
        EXPECT_GT(InkShare(pages[0], area), 0.02);
    }

    // The preview window draws the same charts.
    QPointer<TKXPreviewForm> form = new TKXPreviewForm;
    form->resize(1000, 760);
    Report->SetModalPreview(false);
    form->ShowReport(Report.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QCoreApplication::processEvents();
    const QImage shown = form->grab().toImage();
    shown.save("/tmp/kx_chart_preview.png");
    EXPECT_GT(InkShare(shown, shown.rect().adjusted(100, 150, -100, -150)), 0.05);
    form->Preview()->Connect(nullptr);
    delete form.data();
}

// A database chart over an SQLite table draws one point per record, labelled from the labels
// field, in preview and print alike; a series over a missing data set stays empty.
TEST_F(ChartBuildTest, DatabaseChartReadsTheBoundTable) {
    const QString file = Dir.filePath("stock.db");
    ASSERT_TRUE(WriteSqliteFile(file, "CREATE TABLE stock (name VARCHAR(20), qty INTEGER)",
                                "INSERT INTO stock VALUES (?, ?)", 3, [](int i) {
                                    return QVariantList{QString("Part%1").arg(i + 1), 10 * (i + 1)};
                                }));
    TADOConnection connection;
    connection.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
    TADOTable table;
    table.SetConnection(&connection);
    table.SetTableName("stock");
    table.Open();
    auto source = std::make_unique<TKXDBDataSet>();
    source->SetName("Stock");
    source->SetDataSet(&table);
    Report->Datasets.push_back(source.get());
    Sources.push_back(std::move(source));

    AddBand<TKXBandReportTitle>("Title", 0, 60000);
    auto* chart = AddChart<TKXDBChartView>("DBChart1", 0, 0, 100000, 60000);
    TKXDBChartSeries* bound = chart->AddSeries();
    bound->DataSet = "Stock";
    bound->YValues = "qty";
    bound->Labels = "name";
    bound->ChartType = 3;
    TKXDBChartSeries* missing = chart->AddSeries();
    missing->DataSet = "Nowhere";
    missing->YValues = "qty";
    chart->ChartShowAxis = true;

    TBitmap preview;
    preview.SetWidth(378);
    preview.SetHeight(227);
    chart->SetspBounds(0, 0, 378, 227);
    chart->Draw(*preview.Canvas());
    ASSERT_EQ(chart->Chart().SeriesCount(), 2);
    const TChartSeries& series = *chart->Chart().Series(0);
    ASSERT_EQ(series.Count(), 3);
    EXPECT_EQ(series.Points[2].Label, "Part3");
    EXPECT_EQ(series.Points[2].Y, 30);
    EXPECT_EQ(chart->Chart().Series(1)->Count(), 0);
    EXPECT_EQ(missing->YValues, "qty") << "a missing data set does not unbind the series";

    Build();
    ASSERT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
    const QString pdf = PrintToPdf("dbchart.pdf");
    const QString text = QString::fromUtf8(RunPdfTool("pdftotext", {pdf, "-"}));
    for (const char* label : {"Part1", "Part2", "Part3"})
        EXPECT_TRUE(text.contains(label)) << label;
    const std::vector<QImage> pages = RasterisePdf(pdf, 96);
    ASSERT_FALSE(pages.empty());
    pages[0].save("/tmp/kx_dbchart_page.png");

    // A field the table lacks unbinds the definition when it is drawn.
    bound->Labels = "colour";
    chart->Draw(*preview.Canvas());
    EXPECT_EQ(bound->YValues, "");
    EXPECT_EQ(bound->Labels, "");
}

// The report's script builds a pie on the chart object's hidden chart through the "TeeChart"
// unit's classes and constants.
TEST_F(ChartBuildTest, ScriptFillsAChart) {
    BindScripts();
    AddBand<TKXBandReportTitle>("Title", 0, 50000);
    // The memo prints first, so its event fills the chart before the chart is placed.
    AddMemo("Memo1", 90000, 0, 40000, 5000, "x")
        ->GetScriptEvents()
        .SetValue("OnBeforePrint", Variant("ChartBefore"));
    AddChart<TKXChartView>("Chart1", 0, 0, 80000, 50000)->SetUseChartSetting(true);
    SetScript({"procedure ChartBefore(Sender: TObject);", "var s: TPieSeries; c: TChart;", "begin",
               "  c := Chart1.Chart;", "  c.FreeAllSeries;", "  c.LoadFromFile('missing.tee');",
               "  s := TPieSeries.Create(c);", "  c.AddSeries(s);", "  s.Add(3, 'Tea', $20000000);",
               "  s.Add(1, 'Milk', clRed);", "  s.AddY(aBottomAxis + bsRectGradient, 'Sugar');",
               "  if (c.SeriesCount = 1) and (s.Count = 3) then Memo1.Memo := s.MarkPercent(2, True);",
               "end;", "begin", "end."});
    Report->OnShowError = [](const AnsiString& text) { ADD_FAILURE() << cp936::ToUtf8(text); };
    ASSERT_TRUE(Report->PrepareReport()) << cp936::ToUtf8(Report->ErrorText);

    // The chart object's prepared copy carries the stored chart with the script's series.
    TKXEndPage& page = *Report->EndPages().Pages(0);
    page.StreamToObjects(false);
    std::vector<double> values;
    AnsiString memo;
    for (int i = 0; i < page.DecodedPage()->Count(); ++i) {
        TKXView* view = page.DecodedPage()->Objects(i);
        if (auto* prepared = dynamic_cast<TKXChartView*>(view);
            prepared && prepared->Chart().SeriesCount() == 1)
            for (const TChartPoint& point : prepared->Chart().Series(0)->Points)
                values.push_back(point.Y);
        if (view->Name() == "Memo1") memo = view->Memo().Text();
    }
    page.FreeObjects();
    EXPECT_EQ(values, (std::vector<double>{3, 1, 7}));
    EXPECT_EQ(memo, "63.64 % of 11\r\n");
    const QString pdf = PrintToPdf("script.pdf");
    const QString text = QString::fromUtf8(RunPdfTool("pdftotext", {pdf, "-"}));
    for (const char* label : {"Tea", "Milk", "Sugar"})
        EXPECT_TRUE(text.contains(label)) << label;
}

// The script's GetOriginPos asks the chart where a bar starts: with values 5 and -3 the value 0
// lies inside the chart, about three fifths down; an area starts at the plot's bottom.
TEST_F(ChartBuildTest, ScriptAsksTheChartForOrigins) {
    BindScripts();
    AddBand<TKXBandReportTitle>("Title", 0, 50000);
    AddMemo("Memo1", 90000, 0, 40000, 5000, "x")
        ->GetScriptEvents()
        .SetValue("OnBeforePrint", Variant("ChartBefore"));
    AddChart<TKXChartView>("Chart1", 0, 0, 80000, 50000)->SetUseChartSetting(true);
    SetScript({"procedure ChartBefore(Sender: TObject);", "var b: TBarSeries; a: TAreaSeries; c: TChart;",
               "begin", "  c := Chart1.Chart;", "  c.FreeAllSeries;", "  b := TBarSeries.Create(c);",
               "  c.AddSeries(b);", "  b.Add(5, 'Up');", "  b.Add(-3, 'Down');", "  a := TAreaSeries.Create(c);",
               "  Memo1.Memo := IntToStr(b.GetOriginPos(0)) + ';' + IntToStr(a.GetOriginPos(0));",
               "  c.AddSeries(a);", "  a.Add(2, 'Up');",
               "  Memo1.Memo := Memo1.Memo + ';' + IntToStr(a.GetOriginPos(0));", "end;", "begin", "end."});
    Report->OnShowError = [](const AnsiString& text) { ADD_FAILURE() << cp936::ToUtf8(text); };
    ASSERT_TRUE(Report->PrepareReport()) << cp936::ToUtf8(Report->ErrorText);
    TKXEndPage& page = *Report->EndPages().Pages(0);
    page.StreamToObjects(false);
    AnsiString memo;
    for (int i = 0; i < page.DecodedPage()->Count(); ++i)
        if (page.DecodedPage()->Objects(i)->Name() == "Memo1") memo = page.DecodedPage()->Objects(i)->Memo().Text();
    page.FreeObjects();
    const QStringList values = QString::fromStdString(memo).trimmed().split(';');
    ASSERT_EQ(values.size(), 3) << memo;
    const int bar = values[0].toInt(), outside = values[1].toInt(), area = values[2].toInt();
    // The layout of a chart not yet drawn: 400 x 250 pixels.
    EXPECT_GT(bar, 250 * 0.35);
    EXPECT_LT(bar, 250 * 0.85);
    EXPECT_EQ(outside, 0) << "a series on no chart";
    EXPECT_GT(area, bar);
    EXPECT_LT(area, 250);
}

// How many prepared lines read exactly " Book<n>", for each n from 1 to `rows`: one each when no
// row was lost or repeated.
std::vector<int> BookLines(const std::string& dump, int rows) {
    std::vector<int> counts(size_t(rows), 0);
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.rfind(" Book");
        if (at == std::string::npos) continue;
        const int n = std::atoi(line.c_str() + at + 5);
        if (n >= 1 && n <= rows && line.substr(at + 5) == std::to_string(n)) ++counts[size_t(n - 1)];
    }
    return counts;
}

// Charts over the data set a master band lists: a database chart in the title, drawn whenever
// the page is drawn, and a chart in the page header that collects the data set while the band
// is halfway through it. Built plainly, in the preview window that repaints the first page
// while later ones form, and with a progress callback that draws the first page, every book is
// listed once and the pages are the same.
TEST_F(ChartBuildTest, ChartsOverTheListedDataSetLoseNoRows) {
    constexpr int Books = 60;
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= Books; ++i)
        rows.push_back({Variant("Book" + std::to_string(i)), Variant(double(i))});
    AddTable("Books", {"Title", "Pages"}, rows);
    Page->PageWidth = PageWidthMM / 100; // the paper that the page's screen size stands for
    Page->PageHeight = PageHeightMM / 100;
    AddBand<TKXBandReportTitle>("Title", 0, 30000);
    auto* db = AddChart<TKXDBChartView>("DBChart1", 0, 0, 100000, 30000);
    TKXDBChartSeries* pages = db->AddSeries();
    pages->DataSet = "Books";
    pages->YValues = "Pages";
    pages->Labels = "Title";
    AddBand<TKXBandPageHeader>("Header", 30000, 10000);
    TKXChartSeries* header = AddChart<TKXChartView>("Chart1", 120000, 30000, 60000, 10000)->AddSeries();
    header->DataType = kxdtDBData;
    header->DataSet = "Books";
    header->XObject = "Title";
    header->YObject = "Pages";
    AddBandWithMemo<TKXBandMasterData>("Data", 40000, Row, "BookTitle", "[Books.Title]")
        ->SetDataSetName("Books");
    Report->ThreadPrepareReport = false;
    Report->OnProgress = [](int) {};
    ASSERT_TRUE(Report->PrepareReport()) << cp936::ToUtf8(Report->ErrorText);
    const std::string plain = Dump();
    EXPECT_EQ(BookLines(plain, Books), std::vector<int>(Books, 1));
    ASSERT_GT(Report->EndPages().Count(), 3);

    // A progress callback that draws the first page as soon as it is there.
    int drawn = 0;
    Report->OnProgress = [&](int) {
        if (Report->EndPages().Count() == 0) return;
        TKXEndPage& first = *Report->EndPages().Pages(0);
        QImage picture(768, 384, QImage::Format_RGB32);
        TCanvas canvas(&picture);
        first.Draw(canvas, TRect{0, 0, picture.width(), picture.height()});
        first.FreeObjects();
        ++drawn;
    };
    ASSERT_TRUE(Report->PrepareReport()) << cp936::ToUtf8(Report->ErrorText);
    EXPECT_GT(drawn, 1);
    EXPECT_EQ(Dump(), plain) << "drawn from the progress callback";

    // The preview window, building while it shows the first page.
    KXInstallReportWindows();
    Report->OnProgress = nullptr;
    Report->ThreadPrepareReport = true;
    Report->SetModalPreview(false);
    Report->ShowReport();
    QPointer<TKXPreviewForm> form;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* shown = dynamic_cast<TKXPreviewForm*>(widget); shown && shown->isVisible()) form = shown;
    ASSERT_TRUE(form);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Report->Building() && Report->EndPages().Count() > 0; }, 60000));
    EXPECT_EQ(Dump(), plain) << "built in the preview window";
    form->Preview()->Connect(nullptr);
    delete form.data();
}

} // namespace
