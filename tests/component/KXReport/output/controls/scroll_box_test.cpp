/*
 * Checks that a scroll box's own bar settings and the Qt scroll bar stay in step, whichever of
 * them starts the move. Scroll codes enter through the settings and user actions through the Qt
 * bar; either way a real move raises OnChange once.
 */
#include "output/controls/scroll_box.h"

#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

TEST(ScrollBox, ScrollCodesMoveWithinTheRange) {
    TKXScrollBox box;
    std::vector<int> seen;
    box.OnChange = [&](TKXScrollBar* bar, TKXScrollBarKind kind) {
        EXPECT_EQ(kind, kxsbVertical);
        seen.push_back(bar->Position());
    };
    TKXScrollBar& bar = box.VertScrollBar();
    bar.SetPageSize(10);
    bar.SetRange(100);
    bar.ThumbValue = 8;
    struct Case {
        int code, track, expected;
    };
    // The highest position is 100 - 10 = 90. Tracking to 37 gives 32, since ThumbValue 8 rounds
    // down to a multiple: 37 / 8 = 4, and 4 * 8 = 32. The unknown code 99 moves nothing.
    const Case cases[] = {{SB_LINEDOWN, 0, 1}, {SB_PAGEDOWN, 0, 11}, {SB_PAGEUP, 0, 1},
                          {SB_LINEUP, 0, 0},   {SB_LINEUP, 0, 0},    {SB_THUMBTRACK, 37, 32},
                          {SB_BOTTOM, 0, 90},  {SB_TOP, 0, 0},       {99, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        bar.Scroll(c.code, c.track);
        EXPECT_EQ(bar.Position(), c.expected);
        EXPECT_EQ(box.verticalScrollBar()->value(), c.expected);
    }
    // Repeating a position raises nothing.
    EXPECT_EQ(seen, (std::vector<int>{1, 11, 1, 0, 32, 90, 0}));
}

TEST(ScrollBox, PageLargerThanTheRangeEmptiesTheWindowRange) {
    TKXScrollBox box;
    TKXScrollBar& bar = box.HorzScrollBar();
    bar.SetRange(50);
    bar.SetPageSize(80);
    EXPECT_EQ(bar.ScrollInfo().nMax, 0);
    EXPECT_EQ(box.horizontalScrollBar()->maximum(), 0);
    // With no room to scroll, the requested 30 is clamped to 0.
    bar.SetPosition(30);
    EXPECT_EQ(bar.Position(), 0);
}

TEST(ScrollBox, UserStepsOnTheBarGoThroughTheSettings) {
    TKXScrollBox box;
    int changes = 0;
    box.OnChange = [&](TKXScrollBar*, TKXScrollBarKind) { ++changes; };
    box.HorzScrollBar().SetRange(200);
    box.HorzScrollBar().SmallChange = 7;
    box.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(box.HorzScrollBar().Position(), 7);
    EXPECT_EQ(box.horizontalScrollBar()->value(), 7);
    EXPECT_EQ(changes, 1);
}

} // namespace
