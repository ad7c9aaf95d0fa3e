// The chart objects' stream sections: written and read back byte for byte, older versions
// read with their defaults, damaged sections refused, and chart blocks of our own and of
// another chart component.
#include "../addin_support.h"
#include "addins/chart/chart_view.h"
#include "addins/chart/dbchart_view.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

namespace {

// Every fixture reads and writes back unchanged; the read fields are checked where they show
// the field order.
TEST(ChartStream, SectionsComeBackByteForByte) {
    for (const char* fixture : {"chart_v2.bin", "dbchart_v0.bin"}) {
        SCOPED_TRACE(fixture);
        std::unique_ptr<TKXReportView> view;
        if (std::string(fixture).starts_with("db"))
            view = std::make_unique<TKXDBChartView>();
        else
            view = std::make_unique<TKXChartView>();
        const std::string bytes = RecordWithSection(*view, fixture);
        LoadBytes(*view, bytes);
        EXPECT_EQ(SavedBytes(*view), bytes);
    }
}

TEST(ChartStream, FieldsOfTheCurrentVersion) {
    TKXChartView view;
    LoadBytes(view, RecordWithSection(view, "chart_v2.bin"));
    EXPECT_TRUE(view.ChartDim3D);
    EXPECT_FALSE(view.ChartShowLegend);
    EXPECT_TRUE(view.ChartShowAxis);
    EXPECT_EQ(view.PrintType, kxptBitmap);
    ASSERT_EQ(view.SeriesCount(), 2);
    const TKXChartSeries& sales = *view.Series(0);
    EXPECT_EQ(sales.XObject, "Memo1");
    EXPECT_EQ(sales.YObject, "Memo2");
    EXPECT_EQ(sales.Top10Label, "Other");
    EXPECT_EQ(sales.Title, "Sales");
    EXPECT_EQ(sales.Color, TColor(0x0000FF));
    EXPECT_EQ(sales.ChartType, 3);
    EXPECT_TRUE(sales.ShowMarks);
    EXPECT_FALSE(sales.Colored);
    EXPECT_EQ(sales.MarksStyle, 4);
    EXPECT_EQ(sales.Top10Num, 5);
    EXPECT_EQ(sales.SortOrder, kxsoDescending);
    const TKXChartSeries& mix = *view.Series(1);
    EXPECT_EQ(mix.DataType, kxdtFixedData);
    EXPECT_EQ(mix.Color, clTeeColor);
    EXPECT_TRUE(mix.Colored);
}

// Versions 0 and 1 carry a string after YObject that is dropped; version 0 has no data type,
// sort order or data set.
TEST(ChartStream, OlderVersionsReadWithDefaults) {
    TKXChartView view;
    LoadBytes(view, RecordWithSection(view, "chart_v1.bin"));
    ASSERT_EQ(view.SeriesCount(), 1);
    EXPECT_EQ(view.Series(0)->Title, "Stock");
    EXPECT_EQ(view.Series(0)->DataType, kxdtDBData);
    EXPECT_EQ(view.Series(0)->SortOrder, kxsoAscending);
    EXPECT_EQ(view.Series(0)->DataSet, "Items");

    LoadBytes(view, RecordWithSection(view, "chart_v0.bin"));
    ASSERT_EQ(view.SeriesCount(), 1);
    const TKXChartSeries& old = *view.Series(0);
    EXPECT_EQ(old.YObject, "Memo2");
    EXPECT_EQ(old.Title, "Old");
    EXPECT_EQ(old.Color, TColor(0x000080));
    EXPECT_EQ(old.ChartType, 2);
    EXPECT_EQ(old.DataType, kxdtBandData);
    EXPECT_EQ(old.SortOrder, kxsoNone);
    EXPECT_EQ(old.DataSet, "");
}

TEST(ChartStream, DatabaseChartFields) {
    TKXDBChartView view;
    LoadBytes(view, RecordWithSection(view, "dbchart_v0.bin"));
    ASSERT_EQ(view.SeriesCount(), 2);
    const TKXDBChartSeries& stock = *view.Series(0);
    EXPECT_EQ(stock.DataSet, "Items");
    EXPECT_EQ(stock.XValues, "Qty");
    EXPECT_EQ(stock.YValues, "Amount");
    EXPECT_EQ(stock.Labels, "Name");
    EXPECT_EQ(stock.Title, "Stock");
    EXPECT_EQ(stock.Color, TColor(0x00FF00));
    EXPECT_EQ(stock.ChartType, 1);
    EXPECT_TRUE(stock.ShowMarks);
    EXPECT_EQ(stock.MarksStyle, 2);
    const TKXDBChartSeries& counts = *view.Series(1);
    EXPECT_EQ(counts.XValues, "");
    EXPECT_EQ(counts.YValues, "Count");
    EXPECT_EQ(counts.ChartType, 4);
    EXPECT_TRUE(counts.Colored);
    EXPECT_TRUE(view.Bound());
}

// A section cut anywhere, or a block size past the end, raises the read error.
TEST(ChartStream, DamagedSectionsRaiseReadErrors) {
    for (const char* fixture : {"chart_v2.bin", "dbchart_v0.bin", "chart_foreign.bin"}) {
        SCOPED_TRACE(fixture);
        TKXChartView chart;
        TKXDBChartView db;
        TKXReportView& view =
            std::string(fixture).starts_with("db") ? static_cast<TKXReportView&>(db) : chart;
        const std::string bytes = RecordWithSection(view, fixture);
        const std::string section = ReadFixture(fixture);
        const size_t record = bytes.size() - section.size();
        for (size_t cut : {record + 3, record + 12, bytes.size() - 1}) {
            TMemoryStream stream;
            stream.Write(bytes.data(), int64_t(cut));
            stream.SetPosition(0);
            EXPECT_THROW(view.LoadFromStream(stream), EReadError) << "cut at " << cut;
        }
    }
    TKXChartView view;
    std::string bytes = RecordWithSection(view, "chart_foreign.bin");
    bytes[bytes.size() - 15] = char(0x7F); // the chart block's size
    TMemoryStream stream;
    stream.Write(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    EXPECT_THROW(view.LoadFromStream(stream), EReadError);
}

// A chart block that another chart component wrote is skipped: the object keeps its other
// settings and its chart stays at the defaults.
TEST(ChartStream, ForeignChartBlockLeavesTheDefaults) {
    TKXChartView view;
    view.SetUseChartSetting(true);
    LoadBytes(view, RecordWithSection(view, "chart_foreign.bin"));
    EXPECT_EQ(view.SeriesCount(), 1);
    EXPECT_EQ(view.Chart().SeriesCount(), 0);
    EXPECT_EQ(view.Chart().Elevation, TChart().Elevation);
}

// With UseChartSetting the chart's own settings and series are stored in our block and come
// back; the bytes written again are the same.
TEST(ChartStream, OwnChartBlockRoundTrip) {
    TKXChartView view;
    view.SetUseChartSetting(true);
    view.AddSeries();
    view.Chart().Rotation = 20;
    auto* bars = new TBarSeries(&view.Chart());
    bars->Title = "Stored";
    bars->Add(4, "Q1", 0x0000FF);
    bars->AddXY(2.5, -1, {});
    view.Chart().AddSeries(bars);
    view.Chart().AddSeries(new TPieSeries(&view.Chart()));
    const std::string bytes = SavedBytes(view);

    TKXChartView read;
    LoadBytes(read, bytes);
    ASSERT_EQ(read.Chart().SeriesCount(), 2);
    EXPECT_EQ(read.Chart().Rotation, 20);
    const TChartSeries& series = *read.Chart().Series(0);
    EXPECT_EQ(series.Kind(), ckBar);
    EXPECT_EQ(series.Title, "Stored");
    ASSERT_EQ(series.Count(), 2);
    EXPECT_EQ(series.Points[0].Label, "Q1");
    EXPECT_EQ(series.Points[0].Color, TColor(0x0000FF));
    EXPECT_EQ(series.Points[1].X, 2.5);
    EXPECT_EQ(read.Chart().Series(1)->Kind(), ckPie);
    EXPECT_EQ(SavedBytes(read), bytes);
}

// Without definitions and memo lines the chart is stored as a Windows metafile picture, which
// reads back as the cached picture.
TEST(ChartStream, EmptyChartKeepsAPicture) {
    TKXChartView view;
    view.SetspBounds(0, 0, 120, 80);
    const std::string bytes = SavedBytes(view);
    TKXChartView read;
    LoadBytes(read, bytes);
    EXPECT_FALSE(read.Picture().Empty());
    EXPECT_FALSE(read.Picture().Enhanced());
    EXPECT_EQ(SavedBytes(read).size(), bytes.size());
}

} // namespace
