// Dashes and hatches keep the size the screen shows them at on a 600-dpi page: a recording made
// at 96 dpi is replayed on the screen and printed to PDF, and the runs of ink are compared.
#include "platform/graphics/canvas.h"
#include "platform/graphics/device_patterns.h"
#include "platform/graphics/recording.h"
#include "printed_page.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

using namespace printed_page;

namespace {

constexpr double PrintScale = Dpi / 96.0;

// The row (or column) between `from` and `to` with the most ink along [a, b).
int InkLine(const QImage& image, int from, int to, int a, int b, bool rows = true) {
    int best = from, most = -1;
    for (int line = from; line < to; ++line) {
        int ink = 0;
        for (int i = a; i < b; ++i)
            ink += rows ? Dark(image, i, line) : Dark(image, line, i);
        if (ink > most) {
            most = ink;
            best = line;
        }
    }
    return best;
}

// The first `count` runs printed are the screen's runs scaled to 600 dpi, within `slack` dots.
void ExpectScaledRuns(const std::vector<int>& screen, const std::vector<int>& printed, size_t count,
                      double slack) {
    ASSERT_GE(screen.size(), count);
    ASSERT_GE(printed.size(), count);
    for (size_t i = 0; i < count; ++i)
        EXPECT_NEAR(printed[i], screen[i] * PrintScale, slack) << "run " << i;
}

// A dashed line, a dotted line and a horizontal hatch, recorded on the screen.
TCanvasRecording RecordedPatterns() {
    TCanvasRecording recording(200, 100);
    TCanvas canvas;
    canvas.SetRecording(&recording);
    canvas.Pen().SetStyle(psDash);
    canvas.MoveTo(10, 20);
    canvas.LineTo(190, 20);
    canvas.Pen().SetStyle(psDot);
    canvas.MoveTo(10, 30);
    canvas.LineTo(190, 30);
    canvas.Brush().SetColor(clBlack);
    canvas.Brush().SetStyle(bsHorizontal);
    canvas.FillRect(Rect(10, 40, 190, 100));
    canvas.ReleaseHandle();
    return recording;
}

} // namespace

TEST(DevicePatterns, DashesOfPlainPensAreScreenPixelsAndGeometricOnesFollowTheWidth) {
    using device_patterns::DashLengths;
    EXPECT_EQ(DashLengths(psDash, false, 1, 1), (std::vector<double>{18, 6}));
    EXPECT_EQ(DashLengths(psDot, false, 6, 6.25), (std::vector<double>{18.75, 18.75}));
    EXPECT_TRUE(DashLengths(psDash, false, 3, 1).empty()) << "a wide plain pen is solid";
    EXPECT_EQ(DashLengths(psDash, true, 1, 1), (std::vector<double>{3, 1}));
    EXPECT_EQ(DashLengths(psDashDot, true, 6, 6.25), (std::vector<double>{18, 6, 6, 6}));
    EXPECT_TRUE(DashLengths(psSolid, true, 6, 1).empty());
    const QImage tile = device_patterns::HatchTile(bsHorizontal, Qt::black, std::nullopt, 6.25);
    EXPECT_EQ(tile.size(), QSize(50, 50));
}

TEST(DevicePatterns, RecordedDashesAndHatchesPrintAsTheScreenShowsThem) {
    const TCanvasRecording recording = RecordedPatterns();
    QImage screen(200, 100, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        TCanvas canvas(&screen);
        recording.Play(canvas, Rect(0, 0, 200, 100));
    }
    const QImage page =
        Printed(200, 100, [&](TCanvas& canvas) { recording.Play(canvas, Rect(0, 0, 1250, 625)); });
    ASSERT_FALSE(page.isNull());
    const std::vector<int> dashes = Runs(screen, 20, 0, 200);
    EXPECT_EQ(std::vector<int>(dashes.begin(), dashes.begin() + 4), (std::vector<int>{18, 6, 18, 6}));
    if (qEnvironmentVariableIsSet("KX_KEEP_PICTURES")) {
        screen.save("/tmp/kx_patterns_screen.png");
        page.save("/tmp/kx_patterns_page.png");
    }
    ExpectScaledRuns(Runs(screen, 20, 0, 200), Runs(page, InkLine(page, 115, 135, 60, 1190), 0, 1250), 8, 4);
    ExpectScaledRuns(Runs(screen, 30, 0, 200), Runs(page, InkLine(page, 178, 198, 60, 1190), 0, 1250), 8, 4);
    // The hatch's lines are one screen pixel thick, eight apart.
    const std::vector<int> hatch = Runs(screen, 100, 40, 100, false);
    EXPECT_EQ(hatch[0], 1);
    EXPECT_EQ(hatch[1], 7);
    ExpectScaledRuns(hatch, Runs(page, 625, 250, 625, false), 6, 4);
}

TEST(DevicePatterns, HatchesDrawnStraightOnThePrinterGrowWithItsResolution) {
    const QImage page = Printed(200, 100, [](TCanvas& canvas) {
        canvas.Brush().SetColor(clBlack);
        canvas.Brush().SetStyle(bsCross);
        canvas.FillRect(Rect(0, 0, 1250, 625));
    });
    ASSERT_FALSE(page.isNull());
    // Between the horizontal lines a row crosses the vertical ones: a screen pixel wide, every 8
    // screen pixels; at 600 dpi 6 or 7 dots every 50.
    const std::vector<int> runs = Runs(page, 310, 0, 1250);
    ASSERT_GE(runs.size(), 4u);
    EXPECT_NEAR(runs[2], 6.25, 1);
    EXPECT_EQ(runs[2] + runs[3], 50);
}
