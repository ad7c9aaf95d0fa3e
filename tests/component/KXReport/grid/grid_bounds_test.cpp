// Grid layouts with row heights and column widths that no paper holds: reading limits them and
// notes it, building sums their extents without overflow, and painting a range far larger than
// the window makes an image of the window's part only.
#include "core/base/load_damage.h"
#include "core/base/object_factory.h"
#include "core/objects/shape_view.h"
#include "grid/grid_report.h"
#include "grid_support.h"

#include <climits>

namespace {

struct GridBounds : ::testing::Test {
    void SetUp() override { RegisterGridObjectClasses(); }
};

// The grid block of `grid` with the sizes of column 2 and row 3 replaced by `stored`.
std::string BlockWithSizes(TKXGridEx& grid, int32_t stored) {
    TMemoryStream stream;
    grid.SaveToStream(stream);
    std::string bytes(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    const size_t widths = 2 + 4 + 4; // version, ColCount, RowCount
    const size_t heights = widths + 4 * size_t(grid.ColCount() - 1);
    bytes.replace(widths + 4, 4, reinterpret_cast<const char*>(&stored), 4);     // column 2
    bytes.replace(heights + 2 * 4, 4, reinterpret_cast<const char*>(&stored), 4); // row 3
    return bytes;
}

TEST_F(GridBounds, SizesBeyondAnyPaperAreLimitedOnLoadAndNoted) {
    TKXGridEx source;
    for (const int32_t stored : {INT32_MAX, KXMaxGridLineSize + 1}) {
        SCOPED_TRACE(stored);
        const std::string bytes = BlockWithSizes(source, stored);
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        stream.SetPosition(0);
        TKXLoadNotes notes;
        TKXGridEx grid;
        grid.LoadFromStream(stream, "Page1");
        EXPECT_EQ(grid.GetColWidth(2), KXMaxGridLineSize);
        EXPECT_EQ(grid.GetRowHeight(3), KXMaxGridLineSize);
        EXPECT_EQ(grid.GetColWidth(1), source.GetColWidth(1));
        EXPECT_EQ(notes.Text(), KX_ANSI("Page1: 尺寸超出范围，已限制在允许的范围内\r"));
    }
}

// Heights a script may set are not limited; the band built over the rows still gets a sound
// place and height (the sanitizer build stops at an overflowing sum).
TEST_F(GridBounds, ExtentsOfManyLargeRowsDoNotOverflow) {
    TKXGridReport report;
    TKXGridReportPage& page = *report.AddGridPage();
    TKXGridEx& grid = page.Grid();
    grid.SetRowCount(400);
    for (int r = 1; r < grid.RowCount(); ++r)
        grid.SetRowHeight(r, INT32_MAX / 2);
    std::unique_ptr<TKXCustomView> created = KXCreateBand(kxbtMasterData);
    auto* band = static_cast<TKXView*>(created.release());
    band->SetParentPage(&page);
    band->SetName("Band1");
    for (int r = 200; r < grid.RowCount(); ++r)
        page.SetRowBandView(r, band);
    page.CreateObjects();
    EXPECT_GT(band->GetspCoord(kxciTop), 0);
    EXPECT_GT(band->GetspCoord(kxciHeight), 0);
}

// The view of a range wider and taller than any window is drawn into an image of the window's
// part: the render stays quick and small.
TEST_F(GridBounds, AHugeRangePaintsOnlyWhatShows) {
    TKXGridEx grid;
    grid.DrawViews = true;
    grid.Cells(1, 1)->ReCreateView(6, {});
    auto& shape = dynamic_cast<TKXShapeView&>(*grid.Cells(1, 1)->View());
    shape.Brush().SetColor(0x0000FF);
    shape.LeftFrame().Visible = true;
    shape.LeftFrame().mmWidth = KXMaxDesignLength;
    grid.MergeCell(1, 1, 5, 4);
    for (int c = 1; c <= 5; ++c)
        grid.SetColWidth(c, KXMaxGridLineSize);
    for (int r = 1; r <= 4; ++r)
        grid.SetRowHeight(r, KXMaxGridLineSize);
    grid.resize(300, 200);
    const QImage image = grid.Render(300, 200);
    const QRect range = grid.GetCellRect(1, 1);
    EXPECT_GT(range.width(), 60000);
    const QPoint inside(std::min(range.left() + 150, 299), std::min(range.top() + 100, 199));
    EXPECT_EQ(image.pixelColor(inside), QColor(0xFF, 0, 0)) << "the shape's fill shows";
}

} // namespace
