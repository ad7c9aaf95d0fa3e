// Shaping a series' values (equal length, sorting, first N with a rest item), the default
// titles, and the chart series that drawing builds from the prepared data lines.
#include "addins/chart/chart_view.h"
#include "addins/chart/dbchart_view.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

namespace {

struct Pairs {
    std::vector<AnsiString> Labels;
    std::vector<double> Values;
    bool operator==(const Pairs&) const = default;
};

void PrintTo(const Pairs& pairs, std::ostream* out) {
    for (size_t i = 0; i < pairs.Labels.size(); ++i)
        *out << "(" << pairs.Labels[i] << "," << (i < pairs.Values.size() ? pairs.Values[i] : -999) << ")";
}

Pairs Shaped(const char* labels, const char* values, TKXChartSeriesSortOrder sort = kxsoNone, int top = 0,
             const char* rest = "") {
    TKXChartSeries series;
    series.DataType = kxdtFixedData;
    series.XObject = labels;
    series.YObject = values;
    series.SortOrder = sort;
    series.Top10Num = top;
    series.Top10Label = rest;
    KXBuildChartSeriesData(series, nullptr);
    return {series.Labels, series.Values};
}

TEST(ChartData, FixedDataIsShaped) {
    struct Case {
        const char* Name;
        Pairs Got;
        Pairs Expected;
    };
    const Case cases[] = {
        {"more labels", Shaped("a;b;c", "1;2"), {{"a", "b"}, {1, 2}}},
        {"more values", Shaped("a", "1;2;3"), {{"a"}, {1}}},
        {"trailing separator", Shaped("a;b;", "1;2;"), {{"a", "b"}, {1, 2}}},
        {"empty item", Shaped("a;;b", "1;2;3"), {{"a", "", "b"}, {1, 2, 3}}},
        {"tolerant numbers", Shaped("a;b", "12abc;x"), {{"a", "b"}, {12, 0}}},
        {"descending", Shaped("a;b;c", "1.004;3;2", kxsoDescending), {{"b", "c", "a"}, {3, 2, 1}}},
        {"ascending", Shaped("a;b;c", "1.004;3;2", kxsoAscending), {{"a", "c", "b"}, {1, 2, 3}}},
        {"negatives sort by value",
         Shaped("a;b;c", "-5;3;-10", kxsoAscending),
         {{"c", "a", "b"}, {-10, -5, 3}}},
        {"ties by label", Shaped("b;A;c", "1;1;0", kxsoAscending), {{"c", "A", "b"}, {0, 1, 1}}},
        {"top 3", Shaped("a;b;c;d;e", "5;4;3;2;1", kxsoNone, 3, "Other"), {{"a", "b", "Other"}, {5, 4, 6}}},
        {"top 5 of 5",
         Shaped("a;b;c;d;e", "5;4;3;2;1", kxsoNone, 5, "Other"),
         {{"a", "b", "c", "d", "e"}, {5, 4, 3, 2, 1}}},
        {"no rest label",
         Shaped("a;b;c;d;e", "5;4;3;2;1", kxsoNone, 3, ""),
         {{"a", "b", "c", "d", "e"}, {5, 4, 3, 2, 1}}},
        {"sorted then top", Shaped("a;b;c;d", "1;4;2;3", kxsoDescending, 2, "Rest"), {{"b", "Rest"}, {4, 6}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Got, c.Expected) << c.Name;
}

TEST(ChartData, DefaultTitlesTakeTheSmallestFreeNumber) {
    TKXChartView view;
    EXPECT_EQ(view.AddSeries()->Title, "Series1");
    view.AddSeries()->Title = "series3"; // compared without regard to case
    view.Series(0)->Title = "Series1";
    EXPECT_EQ(view.AddSeries()->Title, "Series2");
    EXPECT_EQ(view.AddSeries()->Title, "Series4");
    view.DeleteSeries(7); // out of range: nothing
    EXPECT_EQ(view.SeriesCount(), 4);
    EXPECT_EQ(view.Series(9), nullptr);
    TKXDBChartView db;
    EXPECT_EQ(db.AddSeries()->Title, "Series1");
}

// Drawing turns the memo's line pairs into chart series: numeric label lines give x values,
// others labelled points; value items are read strictly and to three decimals.
TEST(ChartData, DrawingBuildsSeriesFromTheDataLines) {
    TKXChartView view;
    view.SetspBounds(0, 0, 200, 120);
    TKXChartSeries* xy = view.AddSeries();
    xy->ChartType = 0;
    TKXChartSeries* labelled = view.AddSeries();
    labelled->ChartType = 5;
    labelled->Colored = true;
    view.Memo().SetText("1;2;3\r\n3.14159;12abc;4\r\nQ1;Q2\r\n5;6\r\n");
    TBitmap bitmap;
    bitmap.SetWidth(200);
    bitmap.SetHeight(120);
    view.Draw(*bitmap.Canvas());

    ASSERT_EQ(view.Chart().SeriesCount(), 2);
    const TChartSeries& first = *view.Chart().Series(0);
    EXPECT_EQ(first.Kind(), ckLine);
    ASSERT_EQ(first.Count(), 3);
    EXPECT_EQ(first.Points[0].X, 1);
    EXPECT_EQ(first.Points[2].X, 3);
    EXPECT_DOUBLE_EQ(first.Points[0].Y, 3.142);
    EXPECT_EQ(first.Points[1].Y, 0);
    EXPECT_FALSE(first.HasLabels());
    const TChartSeries& second = *view.Chart().Series(1);
    EXPECT_EQ(second.Kind(), ckPie);
    ASSERT_EQ(second.Count(), 2);
    EXPECT_EQ(second.Points[1].Label, "Q2");
    EXPECT_EQ(second.Points[1].Color, clTeeColor);
    // The last definition decides: a pie switches the walls off.
    EXPECT_FALSE(view.Chart().View3DWalls);
    EXPECT_EQ(view.Chart().Elevation, 315);

    // Fewer lines than two per definition: no series.
    view.Memo().SetText("Q1;Q2\r\n");
    view.Draw(*bitmap.Canvas());
    EXPECT_EQ(view.Chart().SeriesCount(), 0);
}

// With stored chart settings the chart's own series are filled in order, and definitions
// beyond them add series of their own type.
TEST(ChartData, StoredSeriesAreFilledFirst) {
    TKXChartView view;
    view.SetspBounds(0, 0, 200, 120);
    view.SetUseChartSetting(true);
    for (int i = 0; i < 2; ++i)
        view.Chart().AddSeries(new TAreaSeries(&view.Chart()));
    view.Chart().Series(0)->Add(99);
    for (int i = 0; i < 3; ++i)
        view.AddSeries()->ChartType = 3;
    view.Memo().SetText("a;b\r\n1;2\r\nc\r\n3\r\nd\r\n4\r\n");
    TBitmap bitmap;
    bitmap.SetWidth(200);
    bitmap.SetHeight(120);
    view.Draw(*bitmap.Canvas());
    ASSERT_EQ(view.Chart().SeriesCount(), 3);
    EXPECT_EQ(view.Chart().Series(0)->Kind(), ckArea);
    EXPECT_EQ(view.Chart().Series(0)->Count(), 2);
    EXPECT_EQ(view.Chart().Series(1)->Kind(), ckArea);
    EXPECT_EQ(view.Chart().Series(2)->Kind(), ckBar);
    EXPECT_EQ(view.Chart().Series(2)->Points[0].Label, "d");
}

} // namespace
