/*
 * Checks that a rotated font is a separate object which carries over name, height, weight and
 * colour and takes angle and width into its logical font.
 */
#include "core/base/rotated_font.h"

#include "platform/graphics/gdi_objects.h"

#include <gtest/gtest.h>

namespace {

TEST(RotatedFont, TurnsAndCondensesACopy) {
    TFont font;
    font.SetName("Arial");
    font.SetHeight(-16);
    font.SetStyle({fsBold});
    font.SetColor(clRed);
    struct Case {
        int angle, width, expectedWidth;
    };
    // A negative width becomes 0, which leaves the choice of width to GDI. A negative angle is
    // kept and not brought into the range 0 to 359.
    for (const Case& c : {Case{90, 0, 0}, Case{270, 5, 5}, Case{-45, -3, 0}}) {
        SCOPED_TRACE(c.angle);
        const auto rotated = KXCreateRotatedFont(font, c.angle, c.width);
        const TLogFont logFont = rotated->GetLogFont();
        // Angles come in degrees and GDI wants tenths, so 90 becomes 900 and -45 becomes -450.
        EXPECT_EQ(logFont.lfEscapement, c.angle * 10);
        EXPECT_EQ(logFont.lfOrientation, c.angle * 10);
        EXPECT_EQ(logFont.lfWidth, c.expectedWidth);
        EXPECT_EQ(logFont.lfFaceName, "Arial");
        EXPECT_EQ(logFont.lfHeight, -16);
        EXPECT_EQ(logFont.lfWeight, FW_BOLD);
        EXPECT_EQ(rotated->Color(), clRed);
    }
    EXPECT_EQ(font.GetLogFont().lfEscapement, 0); // the original stays upright
}

} // namespace
