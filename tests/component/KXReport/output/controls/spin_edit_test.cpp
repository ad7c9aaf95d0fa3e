/*
 * Exercises a numeric edit with up and down arrows: how its text becomes a value, how values are
 * limited and formatted, and which keys and clicks may change it. Tests of parsing and typing work
 * on a bare edit, while those that click the arrows use an edit on a shown, active form, because
 * focus is part of the behaviour. The text is the state that the tests watch: steps, limits and
 * type changes all end in a new text, and event counts show whether it really changed.
 */
#include "output/controls/spin_edit.h"

#include "component/KXReport/output/key_input.h"
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A spin edit on a shown form, stepped by clicking its arrows.
struct ShownEdit {
    QWidget form;
    TKXSpinEdit* edit = new TKXSpinEdit(&form);
    ShownEdit() {
        form.resize(120, 40);
        edit->setGeometry(4, 4, 80, 22);
        form.show();
        // Qt gives a widget the keyboard focus only in the active window, and a test below checks
        // that the arrows pass the focus to the edit.
        QApplication::setActiveWindow(&form);
    }
    // The two arrows share one button widget, so the height of the click selects the arrow: a
    // quarter of the way down is the upper one, three quarters the lower one.
    void ClickUp() { Click(edit->Button()->height() / 4); }
    void ClickDown() { Click(edit->Button()->height() * 3 / 4); }

  private:
    void Click(int y) {
        QTest::mouseClick(edit->Button(), Qt::LeftButton, {}, QPoint(edit->Button()->width() / 2, y));
    }
};

struct Counter {
    int changes = 0, tops = 0, bottoms = 0;
    void Attach(TKXSpinEdit& edit) {
        edit.OnChange = [this](QObject*) { ++changes; };
        edit.OnTopClick = [this](QObject*) { ++tops; };
        edit.OnBottomClick = [this](QObject*) { ++bottoms; };
    }
};

TEST(SpinEdit, ValueReadsTheText) {
    struct Case {
        const char* text;
        TKXValueType type;
        double min;
        double expected;
    };
    // An empty text or a lone "-" reads as 0 even below the minimum of 5, as a number not yet
    // typed. Other text that does not parse reads as the minimum, cut to a whole number for
    // integers: 1.7 gives 1. "1.5" is no integer, so it gives the minimum 3.
    const Case cases[] = {
        {"", kxvtInteger, 5, 0},      {"-", kxvtInteger, 5, 0},   {"abc", kxvtInteger, 1, 1},
        {"abc", kxvtInteger, 1.7, 1}, {"1.5", kxvtInteger, 3, 3}, {"-12", kxvtInteger, -20, -12},
        {"2.25", kxvtFloat, 0, 2.25}, {"1e2", kxvtFloat, 0, 100}, {"x", kxvtFloat, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TKXSpinEdit edit;
        edit.SetValueType(c.type);
        edit.SetMinValue(c.min);
        edit.setText(c.text);
        EXPECT_DOUBLE_EQ(edit.Value(), c.expected);
    }
}

TEST(SpinEdit, ValueIsClampedUnlessMinEqualsMax) {
    TKXSpinEdit edit;
    edit.SetMinValue(1);
    edit.SetMaxValue(1);
    // Equal limits mean no limits, so 25 stays although both are 1.
    edit.SetValue(25);
    EXPECT_EQ(edit.text(), "25");
    edit.SetMaxValue(10);
    edit.SetValue(25);
    EXPECT_EQ(edit.text(), "10");
    edit.SetValue(-3);
    EXPECT_EQ(edit.text(), "1");
    edit.SetValue(2.5); // integers show the value rounded half to even
    EXPECT_EQ(edit.text(), "2");
}

TEST(SpinEdit, FloatStepsShowDecimalsAndRaiseEventsOnce) {
    ShownEdit shown;
    TKXSpinEdit& edit = *shown.edit;
    Counter counter;
    edit.SetValueType(kxvtFloat);
    edit.SetDecimal(1);
    edit.SetIncrement(0.1);
    // Attached after the setup, so that the setters' own text changes cannot enter the counts.
    counter.Attach(edit);
    shown.ClickUp();
    EXPECT_EQ(edit.text(), "0.1");
    EXPECT_TRUE(edit.hasFocus()); // the arrows hand the focus to the edit
    shown.ClickUp();
    EXPECT_EQ(edit.text(), "0.2");
    EXPECT_EQ(counter.changes, 2);
    EXPECT_EQ(counter.tops, 2);
    EXPECT_TRUE(edit.isModified());
    shown.ClickDown();
    shown.ClickDown();
    shown.ClickDown(); // at the minimum: the text stays, so no change but still the click
    EXPECT_EQ(edit.text(), "0.0");
    // Two steps up and two down changed the text; the third click down did not.
    EXPECT_EQ(counter.changes, 4);
    EXPECT_EQ(counter.bottoms, 3);
}

TEST(SpinEdit, ReadOnlyEditDoesNotStep) {
    ShownEdit shown;
    Counter counter;
    counter.Attach(*shown.edit);
    shown.edit->setReadOnly(true);
    shown.ClickUp();
    EXPECT_EQ(shown.edit->text(), "0");
    // Unlike a click at the minimum, a click on a read-only edit does not even raise the click
    // event.
    EXPECT_EQ(counter.tops, 0);
}

TEST(SpinEdit, SwitchingToIntegerRoundsIncrementAndKeepsTheValue) {
    TKXSpinEdit edit;
    edit.SetValueType(kxvtFloat);
    edit.SetIncrement(0.1);
    edit.SetValue(12.5);
    edit.SetValueType(kxvtInteger);
    // 0.1 would round to 0, which could not step at all, so the increment becomes 1. Below, 2.6
    // rounds to 3 as usual.
    EXPECT_EQ(edit.Increment(), 1);
    EXPECT_EQ(edit.text(), "12");
    edit.SetValueType(kxvtFloat);
    edit.SetIncrement(2.6);
    edit.SetValueType(kxvtInteger);
    EXPECT_EQ(edit.Increment(), 3);
}

TEST(SpinEdit, TypedCharactersAreFiltered) {
    struct Case {
        TKXValueType type;
        const char* start;
        const char* typed;
        const char* expected;
    };
    // The filter judges single characters, not the whole number. Integers refuse "." and "e";
    // floats take one "." and one exponent letter, so the "E" after "e" is dropped. Signs pass
    // anywhere, which is why "-+7" stays although it is no number.
    const Case cases[] = {
        {kxvtInteger, "", "12a.5", "125"}, {kxvtFloat, "", "1.2.3", "1.23"}, {kxvtFloat, "", "1e5E", "1e5"},
        {kxvtInteger, "", "-+7", "-+7"},   {kxvtInteger, "", "1e", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TKXSpinEdit edit;
        edit.SetValueType(c.type);
        edit.setText(c.start);
        TypeText(&edit, c.typed);
        EXPECT_EQ(edit.text(), c.expected);
    }
}

TEST(SpinEdit, LockedEditorRefusesTypingCutAndPasteButArrowsStep) {
    ShownEdit shown;
    TKXSpinEdit& edit = *shown.edit;
    edit.SetEditorEnabled(false);
    // The lock concerns the user's editing only; setting the text from code still works.
    edit.setText("5");
    TypeText(&edit, "7");
    PressKey(&edit, Qt::Key_Backspace);
    edit.selectAll();
    PressKey(&edit, Qt::Key_X, Qt::ControlModifier, "\x18");
    EXPECT_EQ(edit.text(), "5");
    PressKey(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.text(), "6");
    shown.ClickDown();
    EXPECT_EQ(edit.text(), "5");
}

TEST(SpinEdit, ArrowKeysStepOnlyWhenEnabled) {
    TKXSpinEdit edit;
    PressKey(&edit, Qt::Key_Up);
    PressKey(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.text(), "2");
    edit.SetArrowKeys(false);
    PressKey(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.text(), "2");
}

TEST(SpinEdit, LeavingTheEditWritesTheClampedValueBack) {
    QDialog dialog;
    auto* edit = new TKXSpinEdit(&dialog);
    auto* other = new QPushButton("x", &dialog);
    other->move(0, 40);
    edit->SetMinValue(1);
    edit->SetMaxValue(10);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    edit->setFocus();
    // Text set directly may lie outside the limits; it is clamped only when the focus leaves.
    edit->setText("25");
    other->setFocus();
    EXPECT_EQ(edit->text(), "10");
}

TEST(SpinEdit, EnterReachesTheDialogsDefaultButton) {
    QDialog dialog;
    auto* edit = new TKXSpinEdit(&dialog);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    // The edit has to let Return through to the dialog, which then clicks its default button.
    PressKey(edit, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(SpinEdit, ArrowsFollowTheEnabledStateAndStayNarrow) {
    TKXSpinEdit edit;
    edit.resize(80, 22);
    edit.show();
    EXPECT_LE(edit.Button()->width(), 15);
    // QRect::right() is the last column inside, so in an edit 80 wide the arrows end at column 78
    // and column 79 stays free for the border.
    EXPECT_EQ(edit.Button()->geometry().right(), edit.width() - 2);
    edit.setEnabled(false);
    EXPECT_FALSE(edit.Button()->isEnabled());
}

} // namespace
