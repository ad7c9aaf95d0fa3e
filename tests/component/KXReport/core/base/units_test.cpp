/*
 * Checks the conversions between stored lengths, which are whole thousandths of a millimetre, and
 * values in screen pixels, inches, millimetres or thousandths. Case tables cover a length to a
 * unit, a value to a length, and a value to whole pixels by way of the rounded length. The last
 * test repeats the screen-pixel conversions with many other arguments in between, because a
 * remembered answer must equal the computed one.
 */
#include "core/base/units.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <vector>

namespace {

TEST(UnitConversion, StoredLengthInEveryUnit) {
    struct Case {
        int32_t length;
        double pixels, inches, millimetres;
    };
    // Pixels come back with two decimals and inches with four: 1000 thousandths are 3.7795 pixels,
    // given as 3.78, and 0.03937 inches, given as 0.0394.
    const Case cases[] = {
        {0, 0, 0, 0},
        {25400, 96.0, 1.0, 25.4},
        {1000, 3.78, 0.0394, 1.0},
        {265, 1.0, 0.0104, 0.265},
        {132, 0.5, 0.0052, 0.132},
        {-25400, -96.0, -1.0, -25.4},
        // The single-precision factor gives 20.00 where 1/25.4 would give 20.01.
        {5293, 20.0, 0.2084, 5.293},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_DOUBLE_EQ(KXToUnits(c.length, kxutScreenPixels), c.pixels);
        EXPECT_DOUBLE_EQ(KXToUnits(c.length, kxutInches), c.inches);
        EXPECT_DOUBLE_EQ(KXToUnits(c.length, kxutMillimeters), c.millimetres);
        EXPECT_DOUBLE_EQ(KXToUnits(c.length, kxutMMThousandths), c.length);
    }
}

TEST(UnitConversion, ValueToStoredLength) {
    struct Case {
        TKXUnitType unit;
        double value;
        int32_t length;
    };
    // One pixel is 25400 / 96 = 264.58 thousandths, so 1 gives 265 and 4 gives 1058. Unit numbers
    // outside the enumeration, such as 7 and -1, give 0.
    const Case cases[] = {
        {kxutScreenPixels, 96, 25400}, {kxutScreenPixels, 1, 265},
        {kxutScreenPixels, 4, 1058},   {kxutScreenPixels, 18, 4763},
        {kxutScreenPixels, 1.5, 397},  {kxutScreenPixels, 42, 11113}, // 11112 with 1/25.4
        {kxutScreenPixels, 0, 0},      {kxutInches, 1, 25400},
        {kxutInches, 0.5, 12700},      {kxutMillimeters, 25.4, 25400},
        {kxutMMThousandths, 2.5, 2}, // ties go to the even neighbour
        {kxutMMThousandths, 3.5, 4},   {kxutMMThousandths, -2.5, -2},
        {TKXUnitType(7), 10, 0},       {TKXUnitType(-1), 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " value " << c.value);
        EXPECT_EQ(KXFromUnits(c.unit, c.value), c.length);
    }
}

TEST(UnitConversion, UnitsToWholePixelsRoundTiesToEven) {
    struct Case {
        TKXUnitType unit;
        double value;
        int32_t pixels;
    };
    // Rounding happens in stages: 0.5 pixels become 132 thousandths, which read back as 0.50
    // pixels, and that tie goes to the even 0.
    const Case cases[] = {
        {kxutScreenPixels, 1.5, 2}, // 397 thousandths, 1.50 pixels
        {kxutScreenPixels, 2.5, 2}, // 661 thousandths, 2.50 pixels
        {kxutScreenPixels, 0.5, 0},  {kxutInches, 1, 96},
        {kxutMillimeters, 0.265, 1}, {kxutMMThousandths, 265, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " value " << c.value);
        EXPECT_EQ(KXUnitsToPixels(c.unit, c.value), c.pixels);
    }
    EXPECT_DOUBLE_EQ(KXPixelsToUnits(96, kxutInches), 1.0);
    EXPECT_DOUBLE_EQ(KXPixelsToUnits(1, kxutMMThousandths), 265);
    // 18 pixels show the detour through the stored length: 4763 thousandths, hence 4.763 and not
    // 4.7625.
    EXPECT_DOUBLE_EQ(KXPixelsToUnits(18, kxutMillimeters), 4.763);
}

// The screen-pixel conversions remember their answers: an answer given again (also after other
// lengths took its place) is the one computed first, for negative and extreme values as well.
TEST(UnitConversion, ScreenPixelConversionsAnswerTheSameWhenAskedAgain) {
    const int32_t lengths[] = {0, 1, -1, 265, -265, 5293, -25400, 123456789, -123456789, INT32_MAX, INT32_MIN};
    const double pixels[] = {0, 1, -1, 1.5, -2.5, 42, -42, 2e9, -2e9, 1e12, -1e12, 0.1};
    std::vector<double> first;
    std::vector<int32_t> firstLengths;
    for (int32_t length : lengths)
        first.push_back(KXToUnits(length, kxutScreenPixels));
    for (double value : pixels)
        firstLengths.push_back(KXFromUnits(kxutScreenPixels, value));
    // The first round asks again soon after the first answers, the second after the loop below has
    // asked for some 85,000 other lengths.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(lengths); ++i) {
            SCOPED_TRACE(lengths[i]);
            EXPECT_EQ(KXToUnits(lengths[i], kxutScreenPixels), first[i]);
        }
        for (size_t i = 0; i < std::size(pixels); ++i) {
            SCOPED_TRACE(pixels[i]);
            EXPECT_EQ(KXFromUnits(kxutScreenPixels, pixels[i]), firstLengths[i]);
        }
        // Other lengths take the places the ones above were kept in.
        for (int32_t other = -300000; other < 300000; other += 7) {
            KXToUnits(other, kxutScreenPixels);
            // The integer division makes about 14 neighbouring steps ask for the same pixel value,
            // from -3000 to 2999.
            KXFromUnits(kxutScreenPixels, other / 100);
        }
    }
    EXPECT_LT(KXToUnits(-25400, kxutScreenPixels), 0);
    // Fixed numbers are needed too, since the comparisons above would pass if every answer were
    // wrong in the same way.
    EXPECT_EQ(KXToUnits(-25400, kxutScreenPixels), -96.0);
    EXPECT_EQ(KXFromUnits(kxutScreenPixels, -96), -25400);
}

} // namespace
