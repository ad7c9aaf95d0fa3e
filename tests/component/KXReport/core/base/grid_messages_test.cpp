/*
 * Checks the caption and band message objects of a grid report: their starting fonts, deep copying
 * through Assign, and access to their parts by published name. The caption holds a title font, a
 * title text and a nested band message with its own font and three texts, so copying and name
 * lookup both have to reach down into that nested object. Property access goes in two steps, first
 * resolving the dotted path and then reading the property it ends in.
 */
#include "core/base/grid_messages.h"

#include "core/base/font_sizes.h"
#include "core/base/prop_access.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/typinfo.h"

#include <gtest/gtest.h>

namespace {

void ExpectMessageFont(const TFont& font) {
    EXPECT_EQ(font.Name(), KXDefaultFontName());
    EXPECT_EQ(font.Size(), 10);
    EXPECT_EQ(font.Charset(), GB2312_CHARSET);
}

TEST(GridMessages, FontsStartFromTheInterfaceDefaults) {
    TKXPageCaptionMsg caption;
    ExpectMessageFont(*caption.TitleFont());
    ExpectMessageFont(*caption.CaptionMsg()->Font());
    EXPECT_EQ(caption.TitleMemo()->Count(), 0);
}

TEST(GridMessages, AssignCopiesEverythingDeeply) {
    TKXPageCaptionMsg source;
    source.TitleFont()->SetSize(16);
    source.TitleMemo()->Add("Title");
    source.CaptionMsg()->Font()->SetName("Arial");
    source.CaptionMsg()->LeftMemo()->Add("L");
    source.CaptionMsg()->CenterMemo()->Add("C");
    source.CaptionMsg()->RightMemo()->Add("R");

    TKXPageCaptionMsg copy;
    copy.Assign(&source);
    // Changing the source after the copy shows that the copy holds its own lines; with a shared
    // list, LeftMemo of the copy would be empty below.
    source.CaptionMsg()->LeftMemo()->Clear();

    EXPECT_EQ(copy.TitleFont()->Size(), 16);
    // Text closes the last line with CR LF as well, so the single line "Title" reads back two
    // characters longer.
    EXPECT_EQ(copy.TitleMemo()->Text(), "Title\r\n");
    EXPECT_EQ(copy.CaptionMsg()->Font()->Name(), "Arial");
    EXPECT_EQ(copy.CaptionMsg()->LeftMemo()->Text(), "L\r\n");
    EXPECT_EQ(copy.CaptionMsg()->CenterMemo()->Text(), "C\r\n");
    EXPECT_EQ(copy.CaptionMsg()->RightMemo()->Text(), "R\r\n");
    EXPECT_NE(copy.CaptionMsg(), source.CaptionMsg());
}

TEST(GridMessages, AssignFromAnotherClassRaises) {
    TKXBandMsg message;
    TKXPageCaptionMsg caption;
    // A source of an unsuitable class is refused with an exception instead of being skipped
    // silently.
    EXPECT_THROW(message.Assign(&caption), EConvertError);
}

TEST(GridMessages, PublishedInTheirOrderAndReachableByPath) {
    TKXPageCaptionMsg caption;
    caption.CaptionMsg()->Font()->SetSize(12);
    TObject* object = &caption;
    AnsiString name = "CaptionMsg.Font.Size";
    // Both arguments are changed by the call: object moves on to the font and name shrinks to
    // "Size", which is what the read below needs.
    ASSERT_TRUE(KXResolvePropPath(object, name));
    Variant value;
    ASSERT_TRUE(KXGetPropValue(object, name, value));
    EXPECT_EQ(value.AsInteger(), 12);

    const TPropList props = GetPropList(caption, tkAny, false);
    ASSERT_EQ(props.size(), 3u);
    EXPECT_EQ(props[0]->Name, "CaptionMsg");
    EXPECT_EQ(props[1]->Name, "TitleFont");
    EXPECT_EQ(props[2]->Name, "TitleMemo");
}

} // namespace
