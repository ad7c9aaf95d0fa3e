/*
 * Loads .ico data into TIcon and checks the size it reports, the bytes it saves and the pixels it
 * draws. The damaged inputs are copies of one good fixture with a byte changed or the end cut off.
 * A load that fails must leave the earlier icon in place, and a damaged file that still loads must
 * survive being drawn.
 */
#include "platform/graphics/icon.h"

#include "picture_fixtures.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

using namespace picture_fixtures;

TEST(IconImage, KeepsTheBytesAndDrawsTheStandardSizeWithItsMask) {
    AnsiString bytes = FixtureBytes("two_images.ico");
    TIcon icon;
    LoadBytes(icon, bytes);
    EXPECT_EQ(icon.Width(), 32); // of a 16 x 16 and a 32 x 32 image
    EXPECT_EQ(icon.Height(), 32);
    EXPECT_TRUE(icon.Transparent());
    EXPECT_EQ(SavedBytes(icon), bytes);

    QImage image = Drawn(icon, 70, 70, Rect(2, 2, 66, 66)); // twice the size
    // Drawn point x shows icon column (x - 2) / 2, and rows work alike: y 17 is icon row 7 and y
    // 18 is row 8, where red begins. The point at x 66 lies just past the rectangle.
    struct Case {
        int X, Y;
        TColor Color;
    } cases[] = {{2, 2, clWhite}, {40, 17, clWhite}, {2, 18, clRed},
                 {33, 18, clRed}, {34, 65, clBlue},  {66, 40, clWhite}};
    for (const Case& c : cases)
        EXPECT_EQ(PixelAt(image, c.X, c.Y), c.Color) << c.X << "," << c.Y;
}

TEST(IconImage, BadDataRaisesAndLeavesTheIconAsItWas) {
    AnsiString good = FixtureBytes("two_images.ico");
    auto with = [&](size_t at, char value) {
        AnsiString bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // ReadError is true where the data ends too early and false where the bytes are present but
    // wrong.
    struct Case {
        const char* Name;
        AnsiString Bytes;
        bool ReadError;
    } cases[] = {
        {"a cursor", with(2, 2), false},
        {"no images", with(4, 0), false},
        {"directory cut short", good.substr(0, 20), true},
        {"image beyond the data", with(37, 0x7F), true},
        {"image header damaged", with(le::U32(good, 34), 99), false},
        {"mask cut short", good.substr(0, good.size() - 10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIcon icon;
        ExpectLoadFails(icon, good, c.Bytes, c.ReadError);
        // The width is that of the good icon, so the failed load replaced nothing.
        EXPECT_EQ(icon.Width(), 32);
    }
}

TEST(IconImage, DamagedFilesNeverReadOutsideTheData) {
    ForEachDamagedThatLoads<TIcon>(FixtureBytes("two_images.ico"),
                                   [](TIcon& icon) { Drawn(icon, 8, 8, Rect(0, 0, 8, 8)); });
}
