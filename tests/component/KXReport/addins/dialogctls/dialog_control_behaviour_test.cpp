// What the control classes do themselves: new controls' sizes and texts, the label that sizes
// itself, the lookup combo box, the transparent image, containers that hand their controls on,
// and the script names that give the live control.
#include "core/base/application.h"
#include "core/base/object_factory.h"
#include "dialog_controls_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/picture.h"
#include "platform/script/adapter.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// The object drawn on a canvas as the designer draws it, at its place on a 300 x 200 image.
QImage Drawn(TKXView& view) {
    // Drawing uses the object's own coordinates as image coordinates, so a control placed at (10,
    // 10) has its inner point (10, 10) at pixel (20, 20). The white fill gives untouched pixels a
    // known colour, and drawing can also change the object, as the label test relies on.
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    view.Draw(canvas);
    return image;
}

} // namespace

TEST_F(DialogControlsTest, NewControlsTakeTheirSizeAndText) {
    // Text is what a new control shows before anyone sets it. It is usually the base name, but the
    // BitBtn row differs (base name "BitBtn", text "Button"), and an empty string means that the
    // control starts without a text.
    struct Case {
        const char* ClassName;
        int Width, Height;
        const char* BaseName;
        const char* Text;
    };
    const Case cases[] = {
        {"TKXLabelControl", 65, 17, "Label", "Label"},
        {"TKXEditControl", 121, 21, "Edit", "Edit"},
        {"TKXMaskEditControl", 121, 21, "MaskEdit", "MaskEdit"},
        {"TKXMemoControl", 185, 89, "Memo", "Memo"},
        {"TKXButtonControl", 75, 25, "Button", "Button"},
        {"TKXCheckBoxControl", 97, 17, "CheckBox", "CheckBox"},
        {"TKXRadioButtonControl", 113, 17, "RadioButton", "RadioButton"},
        {"TKXListBoxControl", 121, 97, "ListBox", ""},
        {"TKXComboBoxControl", 145, 21, "ComboBox", ""},
        {"TKXDateEditControl", 186, 21, "DateEdit", ""},
        {"TKXCheckListBoxControl", 121, 97, "CheckListBox", ""},
        {"TKXPanelControl", 185, 41, "Panel", ""},
        {"TKXGroupBoxControl", 185, 105, "GroupBox", ""},
        {"TKXImageControl", 105, 105, "Image", ""},
        {"TKXBevelControl", 50, 50, "Bevel", ""},
        {"TKXSpeedButtonControl", 23, 22, "SpeedButton", ""},
        {"TKXBitBtnControl", 75, 25, "BitBtn", "Button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ClassName);
        // The unique_ptr owns the object and the cast pointer only borrows it, so each control is
        // gone before the next row. A class name that is not registered or is no dialog control
        // ends the whole test at the assertion, not just its row.
        const std::unique_ptr<TKXCustomView> created = KXCreateObject(100, c.ClassName);
        auto* control = dynamic_cast<TKXCustomControl*>(created.get());
        ASSERT_TRUE(control);
        int w = 0, h = 0;
        control->GetDefaultSize(w, h);
        EXPECT_EQ(w, c.Width);
        EXPECT_EQ(h, c.Height);
        EXPECT_EQ(control->BaseName, c.BaseName);
        // A memo keeps its text in lines, so its first line is compared instead of the caption.
        // The std::string makes this a comparison of characters; two plain char pointers would
        // compare addresses.
        const AnsiString text = c.ClassName == std::string("TKXMemoControl")
                                    ? static_cast<TKXMemoControl*>(control)->Ctl().Lines()->Strings(0)
                                    : control->Live()->Caption();
        EXPECT_EQ(text, c.Text);
        // A control made without a page still has a parent widget, the shared dialog form, and
        // holds -1 as its tab order until one is set.
        EXPECT_EQ(control->Control()->parentWidget(), KXDialogForm->Widget());
        EXPECT_EQ(control->TabOrder, -1);
    }
}

TEST_F(DialogControlsTest, LabelSizesItselfOnlyWithAutoSize) {
    TKXLabelControl label;
    label.SetspBounds(10, 10, 65, 17);
    label.Ctl().SetCaption("A much longer caption");
    // The hint is taken after the caption changes, so it measures the long text and not the
    // initial "Label" at width 65.
    const QSize natural = label.Control()->sizeHint();
    // The returned image is dropped. The call is made for its side effect, since the object's
    // width is checked only after a drawing.
    Drawn(label);
    EXPECT_EQ(label.GetspCoord(kxciWidth), natural.width());
    // Widening the object in the designer does not last: the next drawing sizes it again.
    label.SetspCoord(kxciWidth, 250);
    Drawn(label);
    EXPECT_EQ(label.GetspCoord(kxciWidth), natural.width());

    // With automatic sizing off the direction turns round: the object keeps the bounds it was
    // given, and the live widget has taken them, 250 x 40, once it is drawn.
    label.Ctl().SetAutoSize(false);
    label.SetspBounds(10, 10, 250, 40);
    Drawn(label);
    EXPECT_EQ(label.GetspCoord(kxciWidth), 250);
    EXPECT_EQ(label.Control()->size(), QSize(250, 40));
}

TEST_F(DialogControlsTest, LookupComboTextIsTheValuePart) {
    struct Case {
        TKXComboBoxStyle Style;
        const char* Item;
        const char* Text;
    };
    // Only the first semicolon splits an item, so "a;b;c" gives "b;c", and blanks around the value
    // go, so "a; b " gives "b". An item without a semicolon is its own value. The two other styles
    // return the item whole, semicolon included.
    const Case cases[] = {
        {kxcsLookup, "Beijing;010", "010"},
        {kxcsLookup, "a; b ", "b"},
        {kxcsLookup, "a;b;c", "b;c"},
        {kxcsLookup, "Plain", "Plain"},
        {kxcsDropDown, "Beijing;010", "Beijing;010"},
        {kxcsDropDownList, "Beijing;010", "Beijing;010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Item);
        TKXComboBoxControl combo;
        combo.Ctl().Items()->Add(c.Item);
        combo.SetStyle(c.Style);
        combo.Ctl().SetItemIndex(0);
        EXPECT_EQ(combo.GetText(), c.Text);
        // The published property must agree with the direct getter, because scripts read the text
        // by this name.
        EXPECT_EQ(GetPropValue(combo, "Text").AsString(), c.Text);
    }
}

// Delete and Backspace clear a lookup box's choice; in an editable box they edit the text.
TEST_F(DialogControlsTest, DeleteKeysClearOnlyALookupChoice) {
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        SCOPED_TRACE(key);
        TKXComboBoxControl lookup;
        lookup.Ctl().Items()->SetText("Beijing;010\r\nShanghai;021");
        lookup.SetStyle(kxcsLookup);
        // The second item is chosen, so the text is "021" before the key. The key must take away
        // both the index and the text.
        lookup.Ctl().SetItemIndex(1);
        QTest::keyClick(lookup.Control(), key);
        EXPECT_EQ(lookup.Ctl().ItemIndex(), -1);
        EXPECT_EQ(lookup.GetText(), "");

        // A new combo box has to be in an editable style here, because Qt's lineEdit() returns
        // null for a box that cannot be edited.
        TKXComboBoxControl dropDown;
        dropDown.Ctl().Items()->SetText("Beijing;010");
        dropDown.Ctl().SetItemIndex(0);
        QLineEdit* edit = static_cast<QComboBox*>(dropDown.Control())->lineEdit();
        // The cursor goes where the key has a character to remove. "Beijing;010" has 11
        // characters: Delete at 0 takes the "B", Backspace at 11 takes the last "0".
        edit->setCursorPosition(key == Qt::Key_Delete ? 0 : 11);
        QTest::keyClick(edit, key);
        EXPECT_EQ(dropDown.GetText(), key == Qt::Key_Delete ? "eijing;010" : "Beijing;01");
    }
}

// The bitmap's bottom-left colour (white) lets the background show through a transparent image.
TEST_F(DialogControlsTest, TransparentImageKeepsItsSettingAndShowsTheBackground) {
    // A red square covers pixels 5 to 14 in both directions and leaves a white border 5 pixels
    // wide, which includes the bottom-left corner.
    QImage pixels(20, 20, QImage::Format_RGB32);
    pixels.fill(Qt::white);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            pixels.setPixel(x, y, qRgb(255, 0, 0));
    TBitmap bitmap;
    bitmap.SetImage(pixels);
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        // The setting and the picture travel through the saved bytes into a second control, so the
        // drawing below tests what was stored and not what was set.
        TKXImageControl source;
        source.Ctl().Picture()->SetBitmap(&bitmap);
        SetPropValue(source, "Transparent", Variant(transparent));
        TKXImageControl image;
        LoadBytes(image, SavedBytes(source));
        EXPECT_EQ(GetPropValue(image, "Transparent").AsBoolean(), transparent);
        // The bounds equal the bitmap's size, so pixels map one to one: canvas (20, 20) is bitmap
        // (10, 10), inside the red square, and canvas (11, 11) is bitmap (1, 1), on the white
        // border.
        image.SetspBounds(10, 10, 20, 20);
        const QImage drawn = Drawn(image);
        EXPECT_EQ(drawn.pixelColor(20, 20), QColor(Qt::red));
        // The background expected behind a transparent image is the button-face colour, not the
        // canvas's white. That difference is what tells the transparent case from the opaque one.
        EXPECT_EQ(drawn.pixelColor(11, 11), transparent ? ColorToQColor(clBtnFace) : QColor(Qt::white));
    }
}

// At run time the edit's widget lies in the panel's; freeing the panel hands it to the form.
TEST_F(DialogControlsTest, FreeingAContainerKeepsTheControlsInside) {
    for (bool groupBox : {false, true}) {
        SCOPED_TRACE(groupBox);
        std::unique_ptr<TKXCustomControl> container;
        if (groupBox)
            container = std::make_unique<TKXGroupBoxControl>();
        else
            container = std::make_unique<TKXPanelControl>();
        EXPECT_TRUE(container->IsContainer());
        TKXEditControl edit;
        // Qt deletes a widget's children along with it, so the edit's widget would die with the
        // container unless the container hands it on first.
        edit.Control()->setParent(container->Control());
        container.reset();
        // This has to stop the test on failure, as the next line dereferences the widget.
        ASSERT_TRUE(edit.Control());
        EXPECT_EQ(edit.Control()->parentWidget(), KXDialogForm->Widget());
        EXPECT_EQ(edit.Ctl().Caption(), "Edit");
    }
    EXPECT_FALSE(TKXEditControl().IsContainer());
}

TEST_F(DialogControlsTest, ScriptNamesGiveTheLiveControl) {
    TKXComboBoxControl combo;
    TKXLabelControl label;
    TKXPanelControl panel;
    TKXCheckListBoxControl checks;
    struct Case {
        TKXCustomControl* Control;
        const char* Name;
        bool Answered;
    };
    // The rows with false ask a control for the name of another class's live control. The label
    // does answer to "EDITCTL", though it is no edit.
    const Case cases[] = {
        {&combo, "COMBOBOXCTL", true},   {&combo, "CONTROL", true},       {&label, "CONTROL", true},
        {&label, "EDITCTL", true},       {&panel, "PANEL", true},         {&label, "PANEL", false},
        {&checks, "CHECKLISTBOX", true}, {&combo, "CHECKLISTBOX", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Variant value;
        const bool answered = c.Control->GetPropValue(c.Control, c.Name, script::ScriptArgs{}, value);
        // The order matters: the object is read only once the call has answered and the value
        // holds an object. A false row passes when any of the three conditions fails, so it does
        // not require the name to go unanswered.
        EXPECT_EQ(answered && value.IsObject() && value.AsObject() == c.Control->Live(), c.Answered);
    }
    // Other names reach the published properties.
    Variant caption;
    ASSERT_TRUE(label.GetPropValue(&label, "CAPTION", script::ScriptArgs{}, caption));
    EXPECT_EQ(caption.AsString(), "Label");
}
