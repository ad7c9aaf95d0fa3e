/*
 * Drives a colour picker button and its drop-down palette with simulated mouse clicks, then checks
 * the chosen colour, the button's down state and the popup's geometry. The fixture shows a form
 * with one picker on it and counts colour changes through the picker's callback. Its tests drop
 * the palette first and then click cells by tag. A cell that opens a dialog gets its answer from a
 * queue, which has to be filled before the click and is emptied after each test. The last test
 * needs no fixture: it moves a plain popup button towards the screen edges to see where its panel
 * opens.
 */
#include "output/controls/popup_window.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QColorDialog>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ColorPicker : public ::testing::Test {
  protected:
    void SetUp() override {
        picker.OnColorChange = [this](QObject*) { ++changes; };
        form.setGeometry(100, 100, 200, 100);
        picker.setGeometry(10, 10, 40, 22);
        form.show();
    }
    // An answer left unused by a failed test would otherwise be handed to a dialog in a later one.
    void TearDown() override { ClearModalAnswers(); }

    // The drop-down arrow is the right end of the button, its face the left.
    QPoint Arrow() const { return QPoint(picker.width() - 3, picker.height() / 2); }
    QPoint Face() const { return QPoint(4, picker.height() / 2); }
    void ClickArrow() { QTest::mouseClick(&picker, Qt::LeftButton, {}, Arrow()); }
    void ClickCell(int tag) { QTest::mouseClick(picker.PaletteButton(tag), Qt::LeftButton); }

    // Declared before the picker, so it is destroyed after it: the picker leaves its parent first,
    // and the form never tries to delete a child that is a member of this fixture.
    QWidget form;
    TKXColorPickerButton picker{&form};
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
    // The four types above each bring their own caption, but the custom type keeps the one already
    // set, so "x" survives the switch.
    picker.SetAutoCaption("x");
    picker.SetColorType(kxptCustom);
    EXPECT_EQ(picker.AutoColor(), clWindow);
    EXPECT_EQ(picker.AutoCaption(), "x");
}

TEST_F(ColorPicker, ArrowAndFaceDropThePaletteUnderTheButton) {
    const QPoint points[] = {Arrow(), Face()};
    for (const QPoint& at : points) {
        // A failure names the point by its x: 37 for the arrow (40 - 3) or 4 for the face.
        SCOPED_TRACE(at.x());
        QTest::mouseClick(&picker, Qt::LeftButton, {}, at);
        ASSERT_NE(picker.Palette(), nullptr);
        EXPECT_TRUE(picker.Palette()->isVisible());
        EXPECT_TRUE(picker.Dropped());
        EXPECT_TRUE(picker.isDown());
        EXPECT_EQ(picker.Palette()->pos(), picker.mapToGlobal(QPoint(0, picker.height())));
        // A click outside the palette closes it and raises the button.
        QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(190, 90));
        EXPECT_FALSE(picker.Palette()->isVisible());
        EXPECT_FALSE(picker.isDown());
    }
    // Opening and closing the palette without choosing a cell is not a colour change.
    EXPECT_EQ(changes, 0);
}

TEST_F(ColorPicker, PaletteIsAFramedPopupOfTheComputedClientSize) {
    ClickArrow();
    TKXPopupWindow* palette = picker.Palette();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->windowFlags() & Qt::Popup);
    // This comes to 158 by 148 pixels.
    EXPECT_EQ(palette->Client()->size(), QSize(18 * 8 + 14, 2 + 4 + 8 + 4 + 5 * (22 + 4)));
    EXPECT_EQ(palette->Client()->pos(), QPoint(3, 3));
    EXPECT_EQ(palette->size(), palette->Client()->size() + QSize(6, 6));
    // With eight cells to a row, tag 9 is the second cell of the second row, so it lies one cell
    // of 18 pixels in from the left and one down: x = 25, y = 46.
    EXPECT_EQ(picker.PaletteButton(9)->geometry(), QRect(7 + 18, 2 + 22 + 4 + 18, 18, 18));
    // The frame is drawn: its edge differs from the face inside it.
    const QImage image = palette->grab().toImage();
    EXPECT_NE(image.pixel(0, 20), image.pixel(2, 20));
    EXPECT_NE(image.pixel(palette->width() - 1, 20), image.pixel(2, 20));
}

TEST_F(ColorPicker, PaletteCellChoosesItsColour) {
    ClickArrow();
    EXPECT_TRUE(picker.PaletteButton(41)->isChecked()); // clDefault is the automatic colour
    ClickCell(13);
    EXPECT_EQ(picker.CurrentColor(), 0xFF0000);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(picker.Palette()->isVisible());
    EXPECT_FALSE(picker.Dropped());
    ClickArrow();
    // The mark is worked out again from the current colour on reopening, so it has moved from the
    // automatic cell to cell 13.
    EXPECT_TRUE(picker.PaletteButton(13)->isChecked());
    EXPECT_FALSE(picker.PaletteButton(41)->isChecked());
    ClickCell(41);
    EXPECT_EQ(picker.CurrentColor(), clDefault); // the automatic colour of a new picker
    EXPECT_EQ(changes, 2);
}

TEST_F(ColorPicker, ColourOutsideThePaletteMarksNoCell) {
    picker.SetCurrentColor(0x123456);
    ClickArrow();
    for (int tag = 0; tag < 40; ++tag)
        EXPECT_FALSE(picker.PaletteButton(tag)->isChecked());
    // The automatic cell is no fallback for a colour that the palette lacks.
    EXPECT_FALSE(picker.PaletteButton(41)->isChecked());
}

TEST_F(ColorPicker, OtherButtonUsesTheColourDialog) {
    ClickArrow();
    // The answer is queued before the click because the dialog is modal: the click does not return
    // until the dialog has closed.
    PushModalAnswer(
        AcceptWith([](QDialog& d) { static_cast<QColorDialog&>(d).setCurrentColor(QColor(1, 2, 3)); }));
    ClickCell(42);
    EXPECT_EQ(picker.CurrentColor(), RGB(1, 2, 3));
    EXPECT_EQ(changes, 1);
    ClickArrow();
    PushModalAnswer(CancelDialog());
    ClickCell(42);
    // Cancelling keeps the earlier colour and raises no event, so the count stays at 1.
    EXPECT_EQ(picker.CurrentColor(), RGB(1, 2, 3));
    EXPECT_EQ(changes, 1);
}

TEST(PopupWindow, OpensBelowOrAboveAndAlignedToTheButton) {
    QWidget form;
    form.setGeometry(0, 0, 100, 100);
    TKXPopupWindowButton button(&form);
    TKXPopupWindow panel;
    panel.resize(120, 80);
    button.SetDropDownPanel(&panel);
    const QRect screen = form.screen()->availableGeometry();
    struct Case {
        QPoint formAt;
        bool right, above;
    };
    // The panel is 120 by 80. In the second case the button starts about 55 pixels from the right
    // screen edge, too few for 120, so the right edges are aligned. In the third about 35 pixels
    // remain below the button, too few for 80, so the panel opens above.
    const Case cases[] = {{{10, 10}, false, false},
                          {{screen.right() - 60, 10}, true, false},
                          {{10, screen.bottom() - 60}, false, true}};
    for (const Case& c : cases) {
        form.move(c.formAt);
        form.show();
        button.setGeometry(5, 5, 30, 20);
        QTest::mouseClick(&button, Qt::LeftButton);
        const QRect b(button.mapToGlobal(QPoint(0, 0)), button.size());
        // QRect::right() and bottom() name the last pixel inside the rectangle, hence the + 1 to
        // reach the edge itself.
        EXPECT_EQ(panel.x(), c.right ? b.right() + 1 - 120 : b.left());
        EXPECT_EQ(panel.y(), c.above ? b.top() - 80 : b.bottom() + 1);
        EXPECT_TRUE(button.isDown());
        panel.ClosePopup();
        EXPECT_FALSE(button.isDown());
    }
}

} // namespace
