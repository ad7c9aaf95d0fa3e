/*
 * Pins the colour and special-name tables by position, since a moved entry would change what an
 * index means. Values carry red in the low byte, so clRed is 0x000000FF and clBlue 0x00FF0000.
 */
#include "core/base/constants.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ColorNames, FixedColoursThenSystemColoursInIndexOrder) {
    const auto& colors = KXColorNames();
    struct Case {
        int Index;
        const char* Name;
        uint32_t Value;
    } cases[] = {
        {0, "clWhite", 0x00FFFFFF},        {1, "clBlack", 0x00000000},      {2, "clMaroon", 0x00000080},
        {10, "clRed", 0x000000FF},         {13, "clBlue", 0x00FF0000},      {15, "clAqua", 0x00FFFF00},
        {16, "clTransparent", 0x1FFFFFFF}, {17, "clScrollBar", 0xFF000000}, {32, "clBtnFace", 0xFF00000F},
        {41, "clInfoBk", 0xFF000018},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_STREQ(colors[size_t(c.Index)].Name, c.Name);
        EXPECT_EQ(uint32_t(colors[size_t(c.Index)].Color), c.Value);
    }
    // From index 17 on, a colour is 0xFF000000 plus its distance from 17: clBtnFace at 32 gives
    // 15, hence 0xFF00000F.
    for (int i = 17; i < KXColorCount; ++i)
        EXPECT_EQ(uint32_t(colors[size_t(i)].Color), 0xFF000000u + uint32_t(i - 17))
            << colors[size_t(i)].Name;
    std::set<std::string> names;
    for (const TKXColorName& color : colors)
        names.insert(color.Name);
    // The set compares the text of the names, so a duplicate would make it smaller than the table.
    EXPECT_EQ(names.size(), size_t(KXColorCount));
}

TEST(SpecialNames, InTheOrderTheReportKnowsThem) {
    const auto& names = KXSpecialNames();
    EXPECT_STREQ(names.front(), "_KX_Page");
    EXPECT_STREQ(names[6], "_KX_LineThough");
    EXPECT_STREQ(names.back(), "_KX_TotalPages");
}

} // namespace
