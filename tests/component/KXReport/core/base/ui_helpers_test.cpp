/*
 * Exercises the helpers that set texts, measure text, enable controls and keep window placements,
 * using small Qt widgets and one sample object with published properties. The sample's property
 * table is what the text setter searches by name, and the texts come from numbered resources,
 * 45000 to 45003 here. In the widget tests each parent is declared before its children, so the
 * children are destroyed first. The placement test points the settings at a temporary folder
 * before it saves anything.
 */
#include "core/base/ui_helpers.h"

#include "core/base/resource_manager.h"

#include "platform/graphics/colors.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/typinfo.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TCaptioned : public TPersistent {
    KX_CLASS(TCaptioned)
  public:
    AnsiString Caption;
    int Hint = 0; // not a string: never assigned
};

// The static table is built at the first call and shared afterwards. Each entry names the field
// for both reading and writing.
const TPropTable& captionedProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TCaptioned>()
            .Property("Caption", TypeInfo::TCaption(), &TCaptioned::Caption, &TCaptioned::Caption)
            .Property("Hint", TypeInfo::Integer(), &TCaptioned::Hint, &TCaptioned::Hint)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TCaptioned, TPersistent, captionedProperties)

namespace {

TEST(TextProperty, PublishedStringPropertiesOnly) {
    TCaptioned object;
    // The lower-case name still finds "Caption", so property names match without regard to case.
    KXSetTextProperty(&object, "caption", 45000);
    EXPECT_EQ(object.Caption, KX_ANSI("查找文本"));
    KXSetTextProperty(&object, "Caption", 44999); // no such text: unchanged
    EXPECT_EQ(object.Caption, KX_ANSI("查找文本"));
    KXSetTextProperty(&object, "Hint", 45000);
    EXPECT_EQ(object.Hint, 0);
    // An unknown property is ignored; an exception escaping from here would fail the test.
    KXSetTextProperty(&object, "Missing", 45000);
}

TEST(TextProperty, QtWidgets) {
    QWidget window;
    QLabel label(&window);
    QPushButton button(&window);
    QGroupBox group(&window);
    // The same property name reaches a different Qt setter for each kind of widget: window title,
    // label text or group title.
    KXSetTextProperty(&window, "Caption", 45001);
    KXSetTextProperty(&label, "Caption", 45002);
    KXSetTextProperty(&button, "Hint", 45003);
    KXSetTextProperty(&group, "Caption", 45000);
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("待查文本"));
    EXPECT_EQ(label.text(), QString::fromUtf8("选项"));
    EXPECT_EQ(button.toolTip(), QString::fromUtf8("大小写敏感"));
    EXPECT_EQ(group.title(), QString::fromUtf8("查找文本"));
}

TEST(ScreenText, MeasuresAtTheScreenResolution) {
    TFont font;
    font.SetName("Arial");
    font.SetSize(10);
    // The width of one letter serves as the yardstick, so no pixel width of a particular installed
    // font is written down.
    const int one = KXTextWidth("W", font);
    EXPECT_GT(one, 0);
    EXPECT_NEAR(KXTextWidth("WWWW", font), 4 * one, 2);
    font.SetSize(20);
    // Twice the size and four letters give 8 times the width; the tolerance of 4 pixels absorbs
    // rounding.
    EXPECT_NEAR(KXTextWidth("WWWW", font), 8 * one, 4);
    // At 96 dots per inch 20 points are 20 * 96 / 72 = 26 pixels in integer arithmetic.
    EXPECT_GE(KXTextHeight("Wg", font), 20 * 96 / 72);
    EXPECT_EQ(KXTextWidth("", font), 0);
}

TEST(EnableControls, ColoursAndState) {
    QWidget form;
    QLabel label(&form);
    QLineEdit edit(&form);
    KXEnableControls({&label, &edit}, false);
    EXPECT_FALSE(label.isEnabled());
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), ColorToQColor(clGrayText));
    EXPECT_EQ(edit.palette().color(QPalette::Base), ColorToQColor(clBtnFace));
    KXEnableControls({&label, &edit}, true);
    EXPECT_TRUE(edit.isEnabled());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), ColorToQColor(clWindowText));
    EXPECT_EQ(edit.palette().color(QPalette::Base), ColorToQColor(clWindow));
}

TEST(EnableControls, ChildControlsRecursively) {
    QWidget container;
    QGroupBox group(&container);
    QComboBox combo(&group);
    QLabel label(&container);
    KXEnableChildControls(&container, false);
    EXPECT_TRUE(container.isEnabled());
    EXPECT_FALSE(group.isEnabled());
    EXPECT_FALSE(combo.isEnabled());
    EXPECT_FALSE(label.isEnabled());
    // Qt reports a child of a disabled parent as disabled anyway, so this colour is the proof that
    // the recursion reached the combo box inside the group.
    EXPECT_EQ(combo.palette().color(QPalette::Base), ColorToQColor(clInactiveBorder));
}

// A window class of its own, as the placement keys on the class name.
class TPlacedForm : public QWidget {
    Q_OBJECT
};

TEST(FormPlacement, RoundTripAndDefaults) {
    QTemporaryDir folder;
    SetSettingsFolder(folder.path());
    TPlacedForm form;
    form.setGeometry(10, 20, 300, 200);
    KXSaveFormPosition("\\KXReport", form);
    TRegIniFile settings(KXRegistryRoot() + "\\KXReport");
    EXPECT_EQ(settings.ReadInteger("Form\\TPlacedForm", "Width", 0), 300);
    // The default passed is the opposite of the expected answer, so false can only come from a
    // stored value.
    EXPECT_FALSE(settings.ReadBool("Form\\TPlacedForm", "Maximized", true));

    TPlacedForm other;
    other.setGeometry(1, 2, 3, 4);
    KXRestoreFormPosition("\\KXReport", other);
    EXPECT_EQ(other.geometry(), QRect(10, 20, 300, 200));

    TPlacedForm missing;
    missing.setGeometry(5, 6, 70, 80);
    // Nothing was saved under this path, so the window keeps the geometry it had.
    KXRestoreFormPosition("\\Elsewhere", missing);
    EXPECT_EQ(missing.geometry(), QRect(5, 6, 70, 80));
    SetSettingsFolder(QString());
}

} // namespace

#include "ui_helpers_test.moc"
