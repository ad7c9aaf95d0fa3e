// The stored records of the dialog-page controls: each class reads a record written from the
// field tables and writes the same bytes again; the settings reach the live controls; a record
// cut short fails to read.
#include "core/base/object_factory.h"
#include "dialog_controls_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>

namespace {

struct Case {
    const char* ClassName;
    const char* Fixture;
};

const Case Records[] = {
    {"TKXLabelControl", "label.bin"},
    {"TKXEditControl", "edit.bin"},
    {"TKXMaskEditControl", "maskedit.bin"},
    {"TKXMemoControl", "memo.bin"},
    {"TKXButtonControl", "button.bin"},
    {"TKXCheckBoxControl", "checkbox.bin"},
    {"TKXRadioButtonControl", "radiobutton.bin"},
    {"TKXListBoxControl", "listbox.bin"},
    {"TKXComboBoxControl", "combobox.bin"},
    {"TKXDateEditControl", "dateedit.bin"},
    {"TKXCheckListBoxControl", "checklistbox.bin"},
    {"TKXPanelControl", "panel.bin"},
    {"TKXGroupBoxControl", "groupbox.bin"},
    {"TKXImageControl", "image.bin"},
    {"TKXBevelControl", "bevel.bin"},
    {"TKXSpeedButtonControl", "speedbutton.bin"},
    {"TKXBitBtnControl", "bitbtn.bin"},
    {"TKXEditControl", "parented.bin"},
};

std::unique_ptr<TKXCustomControl> Create(const char* className) {
    std::unique_ptr<TKXCustomView> created = KXCreateObject(100, className);
    auto* control = dynamic_cast<TKXCustomControl*>(created.get());
    if (control) created.release();
    return std::unique_ptr<TKXCustomControl>(control);
}

template <class T> std::unique_ptr<T> Loaded(const char* fixture) {
    auto control = std::make_unique<T>();
    LoadBytes(*control, ControlFixture(fixture));
    return control;
}

} // namespace

TEST_F(DialogControlsTest, RecordsRoundTripByteForByte) {
    for (const Case& c : Records) {
        SCOPED_TRACE(c.Fixture);
        std::unique_ptr<TKXCustomControl> control = Create(c.ClassName);
        ASSERT_TRUE(control) << c.ClassName << " is not registered";
        const std::string bytes = ControlFixture(c.Fixture);
        LoadBytes(*control, bytes);
        EXPECT_EQ(SavedBytes(*control), bytes);
    }
}

// Every prefix of a record is a record cut short.
TEST_F(DialogControlsTest, RecordCutShortFailsToRead) {
    for (const Case& c : Records) {
        SCOPED_TRACE(c.Fixture);
        const std::string bytes = ControlFixture(c.Fixture);
        for (size_t length : {bytes.size() - 1, bytes.size() / 2}) {
            std::unique_ptr<TKXCustomControl> control = Create(c.ClassName);
            TMemoryStream stream;
            stream.Write(bytes.data(), int64_t(length));
            stream.SetPosition(0);
            EXPECT_THROW(control->LoadFromStream(stream), EReadError) << "cut at " << length;
        }
    }
}

// A version 4 common section has no hint: the control keeps its own, and saving writes
// version 5 with both.
TEST_F(DialogControlsTest, VersionFourRecordLoadsWithoutHint) {
    auto edit = Loaded<TKXEditControl>("edit_v4.bin");
    EXPECT_FALSE(edit->Live()->ShowHint());
    EXPECT_EQ(edit->Live()->Hint(), "");
    EXPECT_EQ(edit->Ctl().Caption(), "hello");
    EXPECT_EQ(SavedBytes(*edit), ControlFixture("edit.bin"));
}

TEST_F(DialogControlsTest, LoadedSettingsReachTheLiveControls) {
    auto label = Loaded<TKXLabelControl>("label.bin");
    EXPECT_EQ(label->Name(), "Label1");
    EXPECT_EQ(label->TabOrder, 3);
    EXPECT_EQ(label->Ctl().Caption(), cp936::FromUnicode(QString::fromUtf8("姓名")));
    EXPECT_EQ(label->Ctl().Font().Name(), cp936::FromUnicode(QString::fromUtf8("宋体")));
    EXPECT_EQ(label->Ctl().Widget()->font().pixelSize(), 12);
    EXPECT_TRUE(static_cast<QLabel*>(label->Control())->wordWrap());
    EXPECT_EQ(label->Live()->Widget()->toolTip(), "Tip");

    auto button = Loaded<TKXButtonControl>("button.bin");
    EXPECT_EQ(button->Ctl().ModalResult(), 1);
    EXPECT_TRUE(static_cast<QPushButton*>(button->Control())->isDefault());
    EXPECT_EQ(VarToStr(button->GetScriptEvents().GetValue("OnClick")), "ButtonClick");

    auto combo = Loaded<TKXComboBoxControl>("combobox.bin");
    EXPECT_EQ(combo->GetStyle(), kxcsLookup);
    EXPECT_FALSE(static_cast<QComboBox*>(combo->Control())->isEditable());
    EXPECT_EQ(combo->GetText(), "010");

    auto date = Loaded<TKXDateEditControl>("dateedit.bin");
    const auto* dateEdit = static_cast<QDateTimeEdit*>(date->Control());
    EXPECT_EQ(dateEdit->date(), QDate(2023, 3, 15));
    EXPECT_EQ(dateEdit->text(), QString::fromUtf8("2023年3月15日"));
    EXPECT_DOUBLE_EQ(date->Ctl().Time(), 0.75);

    auto image = Loaded<TKXImageControl>("image.bin");
    EXPECT_TRUE(image->GetImageBool(1));
    EXPECT_TRUE(image->GetImageBool(3));
    ASSERT_TRUE(image->Ctl().Picture()->Graphic());
    EXPECT_EQ(image->Ctl().Picture()->Width(), 4);

    auto bitBtn = Loaded<TKXBitBtnControl>("bitbtn.bin");
    EXPECT_EQ(bitBtn->Ctl().Glyph()->Width(), 8);
    EXPECT_TRUE(bitBtn->Ctl().Cancel());
    EXPECT_EQ(static_cast<QPushButton*>(bitBtn->Control())->iconSize(), QSize(4, 4));

    auto parented = Loaded<TKXEditControl>("parented.bin");
    EXPECT_EQ(parented->ParentControl, "Panel1");
}

// A memo's text is stored as one string: beyond 65,535 bytes the save is refused, never cut
// without a word.
TEST_F(DialogControlsTest, MemoTextBeyondAStringIsRefused) {
    TKXMemoControl memo;
    memo.Ctl().Lines()->SetText(std::string(70000, 'x'));
    EXPECT_ANY_THROW(SavedBytes(memo));
}

// A stored enumeration byte past its last value (a damaged layout) loads as the last value, and
// saving writes that value instead of something undefined; the rest of the record is kept.
TEST_F(DialogControlsTest, EnumerationBytesOutOfRangeLoadAsTheLast) {
    struct Damage {
        const char* ClassName;
        const char* Fixture;
        size_t FromEnd; // the byte's place, counted back from the end of the record
        uint8_t Last;
    };
    const std::string caption = Loaded<TKXLabelControl>("label.bin")->Ctl().Caption();
    const Damage cases[] = {
        {"TKXLabelControl", "label.bin", caption.size() + 5, taCenter},
        {"TKXComboBoxControl", "combobox.bin", 5, kxcsLookup},
        {"TKXDateEditControl", "dateedit.bin", 2, dfLong},
        {"TKXDateEditControl", "dateedit.bin", 1, dtkTime},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(std::string(d.Fixture) + " byte " + std::to_string(d.FromEnd) + " from the end");
        std::string bytes = ControlFixture(d.Fixture);
        ASSERT_LE(uint8_t(bytes[bytes.size() - d.FromEnd]), d.Last);
        bytes[bytes.size() - d.FromEnd] = char(77);
        std::unique_ptr<TKXCustomControl> control = Create(d.ClassName);
        LoadBytes(*control, bytes);
        std::string expected = bytes;
        expected[expected.size() - d.FromEnd] = char(d.Last);
        EXPECT_EQ(SavedBytes(*control), expected);
    }
}
