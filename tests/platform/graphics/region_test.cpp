// Regions: combination, kinds and hit tests with right and bottom edges exclusive.
#include "platform/graphics/region.h"

#include <gtest/gtest.h>

TEST(RegionCombine, ModesOfTwoOverlappingRectangles) {
    const TRegion a(0, 0, 10, 10);
    const TRegion b(5, 5, 15, 15);
    struct Case {
        int Mode;
        int Kind;
        TRect Bounds;
        bool HasCentre; // (7, 7) lies in both rectangles
        bool HasCorner; // (2, 2) lies in a only
    };
    // AND leaves the shared square from 5 to 10, a single rectangle and so SIMPLEREGION. OR, XOR
    // and DIFF leave shapes that one rectangle cannot describe, so their bounds cover points
    // outside the region: DIFF keeps the bounds of a although (7, 7) is gone. COPY takes a and
    // ignores b.
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, Rect(5, 5, 10, 10), true, false},
        {RGN_OR, COMPLEXREGION, Rect(0, 0, 15, 15), true, true},
        {RGN_XOR, COMPLEXREGION, Rect(0, 0, 15, 15), false, true},
        {RGN_DIFF, COMPLEXREGION, Rect(0, 0, 10, 10), false, true},
        {RGN_COPY, SIMPLEREGION, Rect(0, 0, 10, 10), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mode);
        TRegion result;
        EXPECT_EQ(result.Combine(a, b, c.Mode), c.Kind);
        EXPECT_EQ(result.BoundsRect(), c.Bounds);
        EXPECT_EQ(result.PtInRegion(7, 7), c.HasCentre);
        EXPECT_EQ(result.PtInRegion(2, 2), c.HasCorner);
    }
    TRegion result;
    EXPECT_EQ(result.Combine(a, b, 99), RGN_ERROR);
}

TEST(RegionTests, EdgesAndEmptyRegions) {
    TRegion region(2, 3, 6, 8);
    EXPECT_TRUE(region.PtInRegion(2, 3));
    EXPECT_FALSE(region.PtInRegion(6, 3));
    EXPECT_FALSE(region.PtInRegion(2, 8));
    // The two share the single pixel (5, 7); the next rectangle starts at x = 6, the excluded
    // right edge, and touches without overlapping.
    EXPECT_TRUE(region.RectInRegion(Rect(5, 7, 9, 9)));
    EXPECT_FALSE(region.RectInRegion(Rect(6, 0, 9, 9)));
    region.Offset(10, 0);
    EXPECT_EQ(region.BoundsRect(), Rect(12, 3, 16, 8));

    // Swapped edges are not put in order: left 6 beyond right 2 gives an empty region.
    const TRegion inverted(6, 8, 2, 3);
    EXPECT_TRUE(inverted.IsEmpty());
    EXPECT_EQ(inverted.Kind(), NULLREGION);
    TRegion nothing;
    // The rectangles meet at x = 4, which belongs to the second alone.
    EXPECT_EQ(nothing.Combine(TRegion(0, 0, 4, 4), TRegion(4, 0, 8, 4), RGN_AND), NULLREGION);
    EXPECT_EQ(nothing.BoundsRect(), TRect{});
}
