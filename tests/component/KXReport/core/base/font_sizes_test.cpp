/*
 * Checks the font size list and its combo box, where Chinese size names come first and plain
 * numbers follow. Named sizes are handled as negative values and numeric ones as positive, and the
 * tests go both ways between value and list position.
 */
#include "core/base/font_sizes.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

// Adds the names in list order, so a box index equals a position in the size table.
void fillSizes(QComboBox& box) {
    for (const AnsiString& name : KXFontSizeNames())
        box.addItem(cp936::ToUnicode(name));
}

TEST(FontSizes, TablesAndChineseMode) {
    EXPECT_TRUE(KXChineseUI());
    EXPECT_EQ(KXDefaultFontName(), KX_ANSI("宋体"));
    EXPECT_EQ(KXFontSizeNames()[9], KX_ANSI("小四"));
    EXPECT_EQ(KXFontSizeNames()[13], "5");
    EXPECT_EQ(KXFontSizeNames()[31], "72");
}

TEST(FontSizes, ShowAndSelect) {
    QComboBox box;
    box.setEditable(true);
    fillSizes(box);
    KXShowFontSize(box, -16, 12);
    EXPECT_EQ(box.currentText(), QString::fromUtf8("小四"));
    KXShowFontSize(box, -15, 11);
    EXPECT_EQ(box.currentText(), "11");
    KXShowFontSize(box, -15, 13);
    EXPECT_EQ(box.currentText(), "13"); // not in the list, shown as typed

    box.setCurrentIndex(20);
    // No named size has the value -15, so the selection stays where it was.
    KXSelectFontSize(box, -15);
    EXPECT_EQ(box.currentIndex(), 20);
    KXSelectFontSize(box, -24);
    EXPECT_EQ(box.currentIndex(), 5);
}

TEST(FontSizes, SizeFromTheControl) {
    QComboBox box;
    box.setEditable(true);
    fillSizes(box);
    box.setCurrentIndex(5);
    EXPECT_EQ(KXGetFontSize(box), -24);
    box.setCurrentIndex(20); // "12"
    EXPECT_EQ(KXGetFontSize(box), 12);
    box.setEditText("15");
    EXPECT_EQ(KXGetFontSize(box), 15);
    box.setEditText("big");
    EXPECT_EQ(KXGetFontSize(box), 0);
}

// Items 0 to 12 take their value from the table and ignore the text; later items convert it and
// throw if it is no number. Index -1 means typed text, where anything but a whole number gives 0.
TEST(FontSizes, SizeOfItem) {
    EXPECT_EQ(KXFontSizeOfItem(0, "ignored"), -56);
    EXPECT_EQ(KXFontSizeOfItem(12, "ignored"), -10);
    EXPECT_EQ(KXFontSizeOfItem(13, "5"), 5);
    EXPECT_EQ(KXFontSizeOfItem(-1, "9"), 9);
    EXPECT_EQ(KXFontSizeOfItem(-1, "9.5"), 0);
    EXPECT_THROW(KXFontSizeOfItem(14, "x"), EConvertError);
}

} // namespace
