/*
 * Drives the colour picker button and the plain popup button through real clicks and checks the
 * state they leave behind. The picker tests share a fixture whose counter records colour change
 * notifications, so a choice can be told from a cancelled dialog. Dialog answers are queued before
 * the click that opens the dialog. The last test checks where a panel opens near the screen edges.
 */
#include "output/popup_window.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QColorDialog>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

class ColorPicker : public ::testing::Test {
  protected:
    void SetUp() override {
        picker.OnColorChange = [this](QObject*) { ++changes; };
        picker.resize(40, 22);
        picker.show();
    }
    // Drops answers a failed test left queued, so that they cannot reach a dialog in a later test.
    void TearDown() override { ClearModalAnswers(); }
    TKXColorPickerButton picker;
    int changes = 0;
};

TEST_F(ColorPicker, StartsAsFillPickerWithTransparentCaption) {
    EXPECT_EQ(picker.CurrentColor(), clDefault);
    EXPECT_EQ(picker.ColorType(), kxptFill);
    EXPECT_EQ(picker.AutoCaption(), KX_ANSI("透明"));
    struct Case {
        TKXColorType type;
        TColor automatic;
        const char* caption;
    };
    const Case cases[] = {{kxptFont, clWindowText, "自动"},
                          {kxptLine, clBlack, "自动"},
                          {kxptFill, clNone, "透明"},
                          {kxptHighlight, clWindow, "自动"}};
    for (const Case& c : cases) {
        picker.SetColorType(c.type);
        EXPECT_EQ(picker.AutoColor(), c.automatic);
        EXPECT_EQ(picker.AutoCaption(), KX_ANSI(c.caption));
    }
    // The loop leaves the highlight type's clWindow in place; the custom type must show clWindow
    // too, but keep the caption set here.
    picker.SetAutoCaption("x");
    picker.SetColorType(kxptCustom);
    EXPECT_EQ(picker.AutoColor(), clWindow);
    EXPECT_EQ(picker.AutoCaption(), "x");
}

TEST_F(ColorPicker, PaletteCellChoosesItsColour) {
    picker.Click();
    ASSERT_NE(picker.Palette(), nullptr);
    EXPECT_TRUE(picker.Palette()->isVisible());
    EXPECT_TRUE(picker.PaletteButton(41)->isChecked()); // clDefault is the automatic colour
    EXPECT_EQ(picker.Palette()->width(), 18 * 8 + 14);
    // Eight cells of 18 pixels make a row, so tag 9 is row 1, column 1: x is 7 + 18 = 25 and y is
    // 28 + 18 = 46.
    EXPECT_EQ(picker.PaletteButton(9)->geometry(), QRect(7 + 18, 2 + 22 + 4 + 18, 18, 18));
    picker.PaletteButton(13)->click();
    // TColor keeps blue in the high byte, so this is pure blue.
    EXPECT_EQ(picker.CurrentColor(), 0xFF0000);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(picker.Palette()->isVisible());
    EXPECT_FALSE(picker.Dropped());
    picker.Click();
    EXPECT_TRUE(picker.PaletteButton(13)->isChecked());
    EXPECT_FALSE(picker.PaletteButton(41)->isChecked());
}

TEST_F(ColorPicker, ColourOutsideThePaletteMarksNoCell) {
    picker.SetCurrentColor(0x123456);
    picker.Click();
    for (int tag = 0; tag < 40; ++tag)
        EXPECT_FALSE(picker.PaletteButton(tag)->isChecked());
    EXPECT_FALSE(picker.PaletteButton(41)->isChecked());
}

TEST_F(ColorPicker, OtherButtonUsesTheColourDialog) {
    picker.Click();
    PushModalAnswer(
        AcceptWith([](QDialog& d) { static_cast<QColorDialog&>(d).setCurrentColor(QColor(1, 2, 3)); }));
    picker.PaletteButton(42)->click();
    EXPECT_EQ(picker.CurrentColor(), RGB(1, 2, 3));
    EXPECT_EQ(changes, 1);
    picker.Click();
    PushModalAnswer(CancelDialog());
    picker.PaletteButton(42)->click();
    EXPECT_EQ(picker.CurrentColor(), RGB(1, 2, 3));
    EXPECT_EQ(changes, 1);
}

TEST(PopupWindow, OpensBelowOrAboveAndAlignedToTheButton) {
    QWidget form;
    form.setGeometry(0, 0, 100, 100);
    // Declared after its parent, the button is destroyed first and leaves the form's child list,
    // so the form does not delete a stack object.
    TKXPopupWindowButton button(&form);
    TKXPopupWindow panel;
    panel.resize(120, 80);
    button.SetDropDownPanel(&panel);
    const QRect screen = form.screen()->availableGeometry();
    struct Case {
        QPoint formAt;
        bool right, above;
    };
    // In the second case the button starts about 55 pixels from the right edge, too few for the
    // 120 wide panel, so right edges align. In the third about 35 remain below it, too few for 80.
    const Case cases[] = {{{10, 10}, false, false},
                          {{screen.right() - 60, 10}, true, false},
                          {{10, screen.bottom() - 60}, false, true}};
    for (const Case& c : cases) {
        form.move(c.formAt);
        form.show();
        button.setGeometry(5, 5, 30, 20);
        button.Click();
        const QRect b(button.mapToGlobal(QPoint(0, 0)), button.size());
        // QRect::right() is left + width - 1, hence the + 1.
        EXPECT_EQ(panel.x(), c.right ? b.right() + 1 - 120 : b.left());
        EXPECT_EQ(panel.y(), c.above ? b.top() - 80 : b.bottom() + 1);
        EXPECT_TRUE(button.isDown());
        panel.ClosePopup();
        EXPECT_FALSE(button.isDown());
    }
}

} // namespace
