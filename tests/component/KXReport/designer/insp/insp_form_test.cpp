// The object inspector driven by mouse and keys: common properties of several objects, typed
// values and their errors, value lists, dialogs, the designers' veto, events bound to script
// procedures, the engine's editors and the editor registry.
#include "../area_designer.h"
#include "../test_designer.h"

#include "core/base/application.h"
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "designer/editors/editor_registration.h"
#include "designer/editors/expression_builder.h"
#include "designer/editors/memo_editor.h"
#include "designer/insp/insp_editors.h"
#include "designer/insp/insp_form.h"
#include "designer/insp/strings_editor.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/work_space.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/component.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/streams.h"
#include "support/band_layouts.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// --- a class with one published property of each kind the general editors handle ---

enum TSampleKind { skAlpha, skBeta, skGamma };

// Gives the inspector one object whose values the tests can set and read back directly. The
// inspector reaches the fields only through the table in SampleProperties, and the TComponent base
// adds the published Name.
class TSampleProps : public TComponent {
    KX_CLASS(TSampleProps)
  public:
    using TComponent::TComponent;
    int Small = 0;
    // Stored as an int but published as a character, so 65 is shown as "A" and a control code such
    // as 9 as "#9".
    int Letter = 'x';
    // A bit mask in which bit n stands for the enumeration value n: 0b101 is skAlpha and skGamma.
    uint32_t Kinds = 0;
    int Key = 0;
    int Result = 0;
    Variant Data;
    AnsiString Caption;
    double Born = 0;
    TStringList Lines;
    TStringList* GetLines() { return &Lines; }
    // Copies the lines into the member, so the object keeps its own list and the one passed in
    // stays with its caller.
    void SetLines(TStringList* lines) { Lines.Assign(lines); }
};

// The range is narrower than a signed byte's. 101 would fit the byte, so its refusal shows that
// the limits given here are the ones checked. The static keeps the returned reference valid.
const TTypeInfo& SmallType() {
    static const TTypeInfo info = OrdinalTypeInfo("TSmall", otSByte, -5, 100);
    return info;
}

// The set's type is built from the enumeration's, so that one has to come first. The order of the
// names fixes the bits: skAlpha is bit 0, skBeta bit 1, skGamma bit 2, as in TSampleKind.
const TTypeInfo& KindsType() {
    static const TTypeInfo kind = EnumTypeInfo("TSampleKind", {"skAlpha", "skBeta", "skGamma"});
    static const TTypeInfo info = SetTypeInfo("TSampleKinds", kind);
    return info;
}

// Built on the first call and shared afterwards. A plain field is given twice, once for reading
// and once for writing, while Lines goes through its getter and setter. The type named with each
// property, not the C++ type of the field, decides how it is shown and parsed: Letter, Key and
// Result are all ints.
const TPropTable& SampleProperties() {
    using S = TSampleProps;
    static const TPropTable table = PropertyTableBuilder<S>()
                                        .Property("Small", SmallType(), &S::Small, &S::Small)
                                        .Property("Letter", TypeInfo::Char(), &S::Letter, &S::Letter)
                                        .Property("Kinds", KindsType(), &S::Kinds, &S::Kinds)
                                        .Property("Key", TypeInfo::TShortCut(), &S::Key, &S::Key)
                                        .Property("Result", TypeInfo::TModalResult(), &S::Result, &S::Result)
                                        .Property("Data", TypeInfo::Variant(), &S::Data, &S::Data)
                                        .Property("Caption", TypeInfo::String(), &S::Caption, &S::Caption)
                                        .Property("Born", TypeInfo::TDate(), &S::Born, &S::Born)
                                        .Object("Lines", &S::GetLines, &S::SetLines)
                                        .Build();
    return table;
}

} // namespace

// Stands between two parts of the unnamed namespace, whose names remain visible here. The parent
// class named here matters to the registry test, where an editor registered for TComponent also
// serves TSampleProps.
KX_DEFINE_CLASS(TSampleProps, TComponent, SampleProperties)

namespace {

// Base of editors that show a constant text in place of the property's value, so that a row's
// displayed text tells which registered editor was picked for it.
class TFixedValueEditor : public TELStringPropEditor {
  public:
    using TELStringPropEditor::TELStringPropEditor;
    AnsiString GetValue() override { return Value; }
    static inline AnsiString Value;
};
class TFirstEditor : public TFixedValueEditor {
  public:
    using TFixedValueEditor::TFixedValueEditor;
    AnsiString GetValue() override { return "first"; }
};
class TSecondEditor : public TFixedValueEditor {
  public:
    using TFixedValueEditor::TFixedValueEditor;
    AnsiString GetValue() override { return "second"; }
};
class TThirdEditor : public TFixedValueEditor {
  public:
    using TFixedValueEditor::TFixedValueEditor;
    AnsiString GetValue() override { return "third"; }
};

// Library strings are in code page 936; comparing them as Unicode keeps the Chinese texts intact
// and lets them stand beside Qt's strings.
QString U(const AnsiString& text) {
    return cp936::ToUnicode(text);
}

// Each test gets its own report with one page, a test designer set as the current one, and a list
// of the errors that would otherwise be shown to the user. Tests add objects to the page, call
// ShowInspector, and then drive the grid through the helpers below, which need an open inspector.
class InspectorTest : public ::testing::Test {
  protected:
    // Runs before each test because TearDown clears the registered property editors. They are
    // registered here before any inspector exists, since an inspector does not take up later
    // registrations.
    void SetUp() override {
        KXClassStartup();
        KXRegisterDesignerEditors();
        KXStartPropertyNames();
        Page = Report.Pages().AddReportPage();
        Designer.Report = &Report;
        Designer.Page = Page;
        KXCurrentDesigner = &Designer;
        // The handler writes into this fixture, so the previous one is kept and must be put back
        // before the fixture goes away.
        PreviousHandler = SetExceptionHandler([this](const std::exception& e) { Errors << cp936::ToUnicode(e.what()); });
    }
    // The inspector goes first, while the designer it was made with and the global pointer to it
    // are still there. The rest resets state shared by the whole program: a dialog answer left
    // over here would be taken by the first dialog of a later test.
    void TearDown() override {
        Insp.reset();
        KXCurrentDesigner = nullptr;
        SetExceptionHandler(PreviousHandler);
        ClearModalAnswers();
        KXClearPropEditors();
        KXDesignerDialogs() = {};
    }

    // Memos share the same left position and differ only in the given top, so two of them have one
    // common Left and two different Tops.
    TKXMemoView* Memo(const char* name, int32_t top = 10000) {
        TKXMemoView* memo = AddMemo(*Page, 10000, top, "text");
        memo->SetName(name);
        return memo;
    }

    // Replaces the inspector of an earlier call; the new one is built before the old one is
    // destroyed. The objects are added once the window is up, because the rows are then clicked at
    // their real positions.
    TELPropertyInspector& ShowInspector(const std::vector<TObject*>& objects) {
        Insp = std::make_unique<TKXInspForm>(&Designer);
        Insp->setFloating(true);
        // High enough for the rows to be reached by a click without scrolling first.
        Insp->resize(330, 1500);
        Insp->show();
        // Simulated clicks need a window that is on screen. EXPECT is used because the ASSERT
        // macros return without a value, which a function returning a reference cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Insp.get()));
        Insp->AddObjects(objects);
        return Grid();
    }
    // Valid only after ShowInspector, as it follows the inspector pointer without a check.
    TELPropertyInspector& Grid() { return *Insp->Grid(); }

    // Lists the rows the grid holds now: after a click on the events tab the ordinary properties
    // are no longer among them.
    QStringList Captions() {
        QStringList result;
        for (int i = 0; i < Grid().RowCount(); ++i)
            result << U(Grid().Row(i)->Caption());
        return result;
    }
    // A missing row gives a text of its own, so it cannot be mistaken for a row that shows empty
    // because the objects' values differ.
    QString Shown(const char* caption) {
        TELPropsPageItem* row = Grid().FindRow(caption);
        return row ? U(row->GetDisplayValue()) : QString("<no row>");
    }

    // Clicks the row's name; its value then sits in the in-place editor.
    void Select(const char* caption) {
        TELPropsPageItem* row = Grid().FindRow(caption);
        ASSERT_NE(row, nullptr) << caption;
        const QRect name = Grid().NameRect(row->RowIndex);
        // Aims near the right end of the name, away from the sign at its left that expands a row.
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        QTest::mouseClick(&Grid(), Qt::LeftButton, {}, QPoint(name.right() - 8, name.center().y()));
        ASSERT_EQ(Grid().Selected(), row);
    }
    // Enters a value as a user would: the old text is selected and removed, the new one typed, and
    // Enter writes it. Whether it was accepted shows afterwards in Errors and in the row.
    void Type(const char* caption, const char* text) {
        Select(caption);
        QLineEdit* edit = Grid().InplaceLineEdit();
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        // Needed for an empty text: typing nothing would leave the selected old value in place,
        // and Enter would write that again.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Opens the row's value list with the button of the in-place editor. The pointer is good only
    // while the list is open, since DropDownList gives null once an entry has been chosen.
    QListWidget* DropDown(const char* caption) {
        Select(caption);
        QTest::mouseClick(Grid().InplaceButton(), Qt::LeftButton);
        return Grid().DropDownList();
    }
    // A null list gives no entries, so a row without a list fails the comparison in the test and
    // does not crash it.
    QStringList Entries(QListWidget* list) {
        QStringList result;
        for (int i = 0; list && i < list->count(); ++i)
            result << list->item(i)->text();
        return result;
    }
    // Clicks the entry with exactly that text, which writes the value and closes the list. The
    // list pointer must not be used after this call.
    void Choose(QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
    }

    TKXReport Report;
    TKXReportPage* Page = nullptr;
    TTestDesigner Designer;
    // Declared after the report and the designer, so that it would be destroyed before them even
    // without the reset in TearDown.
    std::unique_ptr<TKXInspForm> Insp;
    QStringList Errors;
    TExceptionHandler PreviousHandler;
};

// --- several objects ---

TEST_F(InspectorTest, TwoMemosShowTheirCommonPropertiesAndTypingLeftMovesBoth) {
    TKXMemoView* a = Memo("Memo1", 10000);
    TKXMemoView* b = Memo("Memo2", 30000);
    ShowInspector({a, b});
    EXPECT_TRUE(Captions().contains("Left"));
    EXPECT_TRUE(Captions().contains("Memo"));
    EXPECT_EQ(Shown("Top"), "") << "values that differ show empty";

    // One entry in the shared row is written to both memos; their values then agree, so the row
    // shows the number and not an empty text.
    Type("Left", "20");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(";").toStdString();
    EXPECT_EQ(a->GetCoord(0), 20);
    EXPECT_EQ(b->GetCoord(0), 20);
    EXPECT_EQ(Shown("Left"), "20");
    EXPECT_EQ(Grid().InplaceLineEdit()->text(), "20");
}

TEST_F(InspectorTest, ObjectsOfDifferentClassesShareOnlySameNamedSameTypedProperties) {
    // Left exists in both classes with the same type. HAlign belongs to the memo and DataSetName
    // to the band, so neither may appear for the pair.
    TKXMemoView* memo = Memo("Memo1");
    auto* band = AddBand<TKXBandMasterData>(*Page, "MasterData1", 50000);
    ShowInspector({memo, band});
    EXPECT_TRUE(Captions().contains("Left"));
    EXPECT_FALSE(Captions().contains("HAlign"));
    EXPECT_FALSE(Captions().contains("DataSetName"));

    // Name is a component name, whose editor is for one object only.
    TSampleProps one, two;
    Insp->Clear();
    Insp->Add(&one);
    EXPECT_TRUE(Captions().contains("Name"));
    // The second object is added to the first, and the rows are worked out again: Name goes while
    // Small stays.
    Insp->Add(&two);
    EXPECT_FALSE(Captions().contains("Name"));
    EXPECT_TRUE(Captions().contains("Small"));
    // The date editors do not compare values: two equal dates show empty.
    one.Born = two.Born = 45000;
    // The fields were set directly, past the grid, so it has to be told to read them again.
    Grid().UpdateItems();
    EXPECT_EQ(Shown("Born"), "");

    // Without objects the grid has no rows, and the two labels under it must not keep the texts of
    // the last selected property.
    Insp->Clear();
    EXPECT_EQ(Grid().RowCount(), 0);
    EXPECT_EQ(Insp->NameLabel()->text(), "");
    EXPECT_EQ(Insp->HintLabel()->text(), "");
}

// --- typed values ---

TEST_F(InspectorTest, TypedValuesAreParsedByTheirEditorsAndBadOnesLeaveTheObjectAlone) {
    // The starting values need special display: 9 is a control character, 11 is a result without a
    // name and is shown as a number, and Key is 0, shown as "(None)".
    TSampleProps sample;
    sample.Small = 7;
    sample.Letter = 9;
    sample.Result = 11;
    sample.Data = Variant(5);
    ShowInspector({&sample});
    EXPECT_EQ(Shown("Letter"), "#9");
    EXPECT_EQ(Shown("Key"), "(None)");
    EXPECT_EQ(Shown("Result"), "11");

    // The cases run in order on the same object, so a refused entry must show what the last
    // accepted one left. Small takes 42, then 101 and "1e3" are refused and 42 remains; Letter
    // stays "A" after "ab".
    struct Case {
        const char* Prop;
        const char* Text;
        const char* Shown; // after the write
        const char* Error; // empty: none
    } cases[] = {
        {"Small", "42", "42", ""},
        {"Small", "101", "42", "数值必须在 -5 到 100 之间。"},
        {"Small", "1e3", "42", "“1e3”不是有效的整数。"},
        {"Letter", "#65", "A", ""},
        {"Letter", "ab", "A", "属性值无效。"},
        {"Key", "Ctrl+B", "Ctrl+B", ""},
        {"Key", "(none)", "(None)", ""},
        {"Key", "Ctrl+Nothing", "(None)", "属性值无效。"},
        {"Result", "mryes", "mrYes", ""},
        {"Data", "7", "7", ""},
        {"Caption", "hello", "hello", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Prop) + " <- " + c.Text);
        Errors.clear();
        Type(c.Prop, c.Text);
        EXPECT_EQ(Shown(c.Prop), c.Shown);
        // The in-place editor must fall back as well: a refused text left there could be written
        // again by the next Enter.
        EXPECT_EQ(Grid().InplaceLineEdit()->text(), c.Shown);
        // Every refusal names the property and what was typed.
        const QString error = QString::fromUtf8(c.Error);
        EXPECT_EQ(Errors.join(";"), error.isEmpty() ? error
                                                    : error + QString::fromUtf8("\n属性：%1；输入的值：“%2”")
                                                                  .arg(c.Prop, QString::fromUtf8(c.Text)));
    }
    EXPECT_EQ(sample.Small, 42);
    EXPECT_EQ(sample.Letter, 'A');
    EXPECT_EQ(sample.Key, 0);
    // Result names are matched without regard to case: "mryes" is stored as 6 and shown as
    // "mrYes".
    EXPECT_EQ(sample.Result, 6);
    // The type of a variant follows the text typed: "7" leaves an integer, and "abc", entered
    // next, turns the same variant into a string.
    EXPECT_EQ(sample.Data.VarType(), varInteger);
    Type("Data", "abc");
    EXPECT_TRUE(sample.Data.IsString());
}

TEST_F(InspectorTest, AnUnknownEnumerationNameOnAMemoShowsTheErrorAndChangesNothing) {
    TKXMemoView* memo = Memo("Memo1");
    ShowInspector({memo});
    // The value and its display are both noted, because the object could stay unchanged while the
    // row kept the refused text.
    const TKXHAlign before = memo->HAlign();
    const QString shown = Shown("HAlign");
    Type("HAlign", "Sideways");
    EXPECT_EQ(Errors.join(";"), QString::fromUtf8("属性值无效。\n属性：HAlign；输入的值：“Sideways”"));
    EXPECT_EQ(memo->HAlign(), before);
    EXPECT_EQ(Shown("HAlign"), shown);
    Errors.clear();
    // Left takes fractional numbers, so its message speaks of a number, where the whole-number
    // property Small speaks of an integer.
    Type("Left", "abc");
    EXPECT_EQ(Errors.join(";"), QString::fromUtf8("“abc”不是有效的数字。\n属性：Left；输入的值：“abc”"));
}

// A length beyond what a layout holds (9.8 m, as reading a layout cuts longer ones back) would
// come back as some other length: it is refused with the property and the range in the unit
// shown, and the object keeps its value; the longest length in range is taken.
TEST_F(InspectorTest, ALengthOutOfRangeIsRefusedWithThePropertyAndItsRange) {
    TKXMemoView* memo = Memo("Memo1");
    ShowInspector({memo});
    // The limits in the messages below are counts of pixels, so they hold only while the memo
    // shows its lengths in that unit.
    ASSERT_EQ(memo->GetUnits(), kxutScreenPixels);
    for (const char* prop : {"GapLeft", "Height", "Left"}) {
        SCOPED_TRACE(prop);
        const QString before = Shown(prop);
        // The first is far above the range, -37154 is one step below its lower end, and 1e300 is a
        // proper number too large for any integer type. All three must give the range message and
        // not the one for unreadable numbers.
        for (const char* typed : {"99999999999999", "-37154", "1e300"}) {
            Errors.clear();
            Type(prop, typed);
            EXPECT_EQ(Errors.join(";"), QString::fromUtf8("数值必须在 -37153 到 37153 之间。\n属性：%1；输入的值：“%2”")
                                            .arg(prop, typed));
            EXPECT_EQ(Shown(prop), before);
            EXPECT_EQ(Grid().InplaceLineEdit()->text(), before);
        }
        Errors.clear();
        // The upper limit itself belongs to the range.
        Type(prop, "37153");
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(";").toStdString();
        EXPECT_EQ(Shown(prop), "37153");
    }
    // Read from the memo and not from the grid: the limit comes back exactly, so storing it loses
    // nothing to rounding.
    EXPECT_EQ(memo->GetspGap(0), 37153);
    EXPECT_EQ(memo->GetspCoord(kxciHeight), 37153);
}

// --- lists ---

TEST_F(InspectorTest, ChoosingFromTheValueListWritesTheEntry) {
    TKXMemoView* memo = Memo("Memo1");
    ShowInspector({memo});
    QListWidget* list = DropDown("VAlign");
    ASSERT_NE(list, nullptr);
    const QStringList entries = Entries(list);
    ASSERT_GE(entries.size(), 3);
    // The list opens with the present value as its current entry.
    EXPECT_EQ(list->currentItem()->text(), Shown("VAlign"));
    Choose(list, entries.last());
    EXPECT_EQ(Grid().DropDownList(), nullptr);
    EXPECT_EQ(Shown("VAlign"), entries.last());
    // Looks up the name of the value the memo now holds, so the check covers the object and not
    // just the row's text.
    EXPECT_EQ(U(GetEnumName(*FindPropInfo(*memo, "VAlign").PropType, int(memo->VAlign()))), entries.last());
}

TEST_F(InspectorTest, ASetShowsItsMembersAndExpandsIntoOneRowPerPossibleMember) {
    TSampleProps sample;
    // Bits 0 and 2, so skBeta, the middle name, is the one missing.
    sample.Kinds = 0b101;
    ShowInspector({&sample});
    EXPECT_EQ(Shown("Kinds"), "[skAlpha,skGamma]");
    TELPropsPageItem* row = Grid().FindRow("Kinds");
    const QRect name = Grid().NameRect(row->RowIndex);
    // Clicks the expanding sign, which lies just after the row's indent; Select avoids this spot.
    QTest::mouseClick(&Grid(), Qt::LeftButton, {}, QPoint(row->Indent() + 6, name.center().y()));
    ASSERT_TRUE(row->Expanded());
    ASSERT_EQ(row->Count(), 3);
    EXPECT_EQ(Shown("skBeta"), "False");
    // Setting the member's row to True adds bit 1 to the mask, 0b101 becoming 0b111, and the row
    // of the whole set follows.
    Choose(DropDown("skBeta"), "True");
    EXPECT_EQ(sample.Kinds, 0b111u);
    EXPECT_EQ(Shown("Kinds"), "[skAlpha,skBeta,skGamma]");
}

TEST_F(InspectorTest, AnObjectsRestrictionsAreListedMemberByMember) {
    TKXMemoView* memo = Memo("Memo1");
    memo->Restrictions = SetMember(kxrtDontMove);
    ShowInspector({memo});
    TELPropsPageItem* row = Grid().FindRow("Restrictions");
    ASSERT_NE(row, nullptr);
    const QRect name = Grid().NameRect(row->RowIndex);
    // A double click on the name expands the row too, with no need to hit the sign.
    QTest::mouseDClick(&Grid(), Qt::LeftButton, {}, QPoint(name.right() - 8, name.center().y()));
    ASSERT_TRUE(row->Expanded());
    EXPECT_EQ(Shown("kxrtDontMove"), "True");
    EXPECT_EQ(Shown("kxrtDontSize"), "False");
    // The member is typed here and not chosen from its list, and lower case is accepted. The bit
    // already set for kxrtDontMove must survive the write.
    Type("kxrtDontSize", "true");
    EXPECT_EQ(memo->Restrictions, SetMember(kxrtDontMove) | SetMember(kxrtDontSize));
}

// A double click on the partly shown last row: its first press scrolls the row into full view,
// and the rest of the double click, which lands on the row that moved under the mouse, changes
// nothing. Aimed again at the row now in full view, a double click steps its value.
TEST_F(InspectorTest, ADoubleClickThatScrollsTheListChangesNoValue) {
    // One target is a member row inside the expanded set, the other a property row of the memo
    // itself. Both memos stand on the same page, so they get different names.
    for (const char* aimed : {"kxrtDontModify", "Stretched"}) {
        SCOPED_TRACE(aimed);
        TKXMemoView* memo = Memo(aimed[0] == 'k' ? "MemoA" : "MemoB");
        ShowInspector({memo});
        TELPropsPageItem* restrictions = Grid().FindRow("Restrictions");
        ASSERT_NE(restrictions, nullptr);
        const QRect header = Grid().NameRect(restrictions->RowIndex);
        QTest::mouseDClick(&Grid(), Qt::LeftButton, {}, QPoint(header.right() - 8, header.center().y()));
        // Looked up after the double click, since the row of a set member exists only while the
        // set is expanded.
        TELPropsPageItem* row = Grid().FindRow(aimed);
        ASSERT_NE(row, nullptr);
        ASSERT_GT(row->RowIndex + 1, 0);
        // The inspector is made as high as shows the row by half, below the rows in full view.
        const int chrome = Insp->height() - Grid().height();
        // For a row at index 10 with row 0 on top, this leaves ten full rows and half of the
        // eleventh. The part of the window that is not grid is added, because the resize applies
        // to the whole window.
        Insp->resize(Insp->width(), chrome + (row->RowIndex - Grid().TopRow()) * Grid().RowHeight() +
                                        Grid().RowHeight() / 2);
        // Lets the new size reach the grid before its rectangles are checked and used.
        QApplication::processEvents();
        ASSERT_GT(Grid().NameRect(row->RowIndex).bottom(), Grid().height());
        ASSERT_LT(Grid().NameRect(row->RowIndex).top(), Grid().height());
        // Takes the memo's whole saved form, so a change to any saved property is noticed. That
        // matters because the second press may land on a row other than the one aimed at.
        const auto record = [memo] {
            TMemoryStream stream;
            memo->SaveToStream(stream);
            return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
        };
        const std::string before = record();
        const QRect value = Grid().ValueRect(row->RowIndex);
        // Three pixels below the row's top, in the half that is still visible.
        QTest::mouseDClick(&Grid(), Qt::LeftButton, {}, QPoint(value.center().x(), value.top() + 3));
        QApplication::processEvents();
        EXPECT_EQ(Grid().Selected(), Grid().FindRow(aimed));
        EXPECT_EQ(record(), before) << "a click that scrolled the list changed a value";
        row = Grid().FindRow(aimed);
        // The row has scrolled, so the earlier rectangle no longer tells where it is.
        const QRect shown = Grid().ValueRect(row->RowIndex);
        ASSERT_LE(shown.bottom(), Grid().height());
        const QString was = Shown(aimed);
        QTest::mouseDClick(&Grid(), Qt::LeftButton, {}, QPoint(shown.center().x() - 20, shown.center().y()));
        EXPECT_NE(Shown(aimed), was);
        Insp.reset();
    }
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("\n").toStdString();
}

TEST_F(InspectorTest, ABandNameListNeverOffersTheEditedBand) {
    auto* title = AddBand<TKXBandReportTitle>(*Page, "ReportTitle1", 0);
    auto* child1 = AddBand<TKXBandChild>(*Page, "Child1", 10000);
    AddBand<TKXBandChild>(*Page, "Child2", 20000);
    ShowInspector({child1});
    // Child bands are offered and the report title is not. Child1 is missing because it is the
    // band being edited, while the title's own list below has both children.
    EXPECT_EQ(Entries(DropDown("ChildBand")), QStringList({"Child2"}));
    // Closes the open list before the inspected object is replaced.
    Grid().CloseUp(false);
    Insp->Clear();
    Insp->Add(title);
    EXPECT_EQ(Entries(DropDown("ChildBand")), QStringList({"Child1", "Child2"}));
}

// --- dialogs ---

TEST_F(InspectorTest, ColourFontAndStringListsAreChosenThroughTheirDialogs) {
    TKXMemoView* memo = Memo("Memo1");
    ShowInspector({memo});
    // The colour row has a list and a dialog: a double click opens the dialog.
    PushModalAnswer([](QDialog& dialog) {
        static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(255, 0, 0));
        return mrOk;
    });
    Select("FillColor");
    QTest::mouseDClick(Grid().InplaceLineEdit(), Qt::LeftButton);
    // The answer was used up, which proves that the double click opened a dialog.
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_EQ(memo->FillColor, clRed);
    EXPECT_EQ(Shown("FillColor"), "clRed");

    QString family;
    PushModalAnswer([&](QDialog& dialog) {
        auto& fonts = static_cast<QFontDialog&>(dialog);
        QFont font("DejaVu Sans");
        font.setPixelSize(20);
        font.setBold(true);
        fonts.setCurrentFont(font);
        // Read back from the dialog, since the font system may put another family in place of the
        // one asked for.
        family = fonts.currentFont().family();
        return mrOk;
    });
    Select("Font");
    QTest::mouseClick(Grid().InplaceButton(), Qt::LeftButton);
    // A font size in pixels is stored as a negative height, so 20 pixels become -20.
    EXPECT_EQ(memo->Font().Height(), -20);
    EXPECT_TRUE(memo->Font().Style().Contains(fsBold));
    EXPECT_EQ(U(memo->Font().Name()), family);

    // The memo's lines go through the designer's memo text editor.
    PushModalAnswer([](QDialog& dialog) {
        auto& editor = static_cast<TKXEditorForm&>(dialog);
        // The memo starts with "text"; selecting everything makes the typing replace it.
        editor.Memo->selectAll();
        QTest::keyClicks(editor.Memo, "first");
        QTest::keyClick(editor.Memo, Qt::Key_Return);
        QTest::keyClicks(editor.Memo, "second");
        QTest::mouseClick(editor.btnOK, Qt::LeftButton);
        return mrOk;
    });
    Select("Memo");
    QTest::mouseClick(Grid().InplaceButton(), Qt::LeftButton);
    // Each line ends with a line break, the last one included.
    EXPECT_EQ(memo->Memo().Text(), "first\r\nsecond\r\n");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(";").toStdString();
}

TEST_F(InspectorTest, TheStringListDialogCountsLinesAndWritesThemOnOkOnly) {
    TSampleProps sample;
    sample.Lines.Add("one");
    ShowInspector({&sample});
    QString label;
    PushModalAnswer([&](QDialog& dialog) {
        auto& editor = static_cast<TELStringsEditorDlg&>(dialog);
        EXPECT_EQ(editor.LineCount->text(), QString::fromUtf8("1 行"));
        EXPECT_EQ(editor.windowTitle(), QString::fromUtf8("字符串列表编辑器"));
        // Moves the caret to the end of the text, so that the new line comes after "one" and not
        // before it.
        QTest::keyClick(editor.Memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(editor.Memo, Qt::Key_Return);
        QTest::keyClicks(editor.Memo, "two");
        // Copied while the dialog is open, to be compared once it has closed.
        label = editor.LineCount->text();
        QTest::mouseClick(editor.OKButton, Qt::LeftButton);
        return mrOk;
    });
    Select("Lines");
    QTest::mouseClick(Grid().InplaceButton(), Qt::LeftButton);
    EXPECT_EQ(label, QString::fromUtf8("2 行"));
    EXPECT_EQ(sample.Lines.Text(), "one\r\ntwo\r\n");

    // The row is still selected, so its button opens the dialog again. Cancelling must leave the
    // lines from the first round.
    PushModalAnswer(CancelDialog());
    QTest::mouseClick(Grid().InplaceButton(), Qt::LeftButton);
    EXPECT_EQ(sample.Lines.Text(), "one\r\ntwo\r\n");
}

TEST_F(InspectorTest, ExpressionsFromTheBuilderAreBracketedUnlessOneBracketedTerm) {
    // A text stays as it is only if its first bracket closes at the very end. "[a]+[b]" starts and
    // ends with brackets, but the first pair closes after "a", so the whole gets another pair.
    // "[a" never closes and is bracketed too, while an empty text stays empty.
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {{"", ""},
                 {"a+b", "[a+b]"},
                 {"[a]+[b]", "[[a]+[b]]"},
                 {"[a]", "[a]"},
                 {"[Items.\"Name\"]", "[Items.\"Name\"]"},
                 {"[a", "[[a]"}};
    for (const auto& c : cases)
        EXPECT_EQ(KXBracketExpression(c.In), c.Out) << c.In;

    auto* band = AddBand<TKXBandMasterData>(*Page, "MasterData1", 50000);
    ShowInspector({band});
    PushModalAnswer([](QDialog& dialog) {
        auto& builder = static_cast<TKXFormExpressionBuilder&>(dialog);
        builder.Edit->selectAll();
        QTest::keyClicks(builder.Edit, "a+b");
        QTest::mouseClick(builder.btnOK, Qt::LeftButton);
        return mrOk;
    });
    Select("PrintCondition");
    QTest::mouseClick(Grid().InplaceButton(), Qt::LeftButton);
    // The plain expression confirmed in the builder reaches the band in brackets, so the
    // property's editor applies the rule tested above.
    EXPECT_EQ(band->PrintCondition(), "[a+b]");
}

// --- the designers' events ---

TEST_F(InspectorTest, AVetoInOnBeforeModifyCancelsTheWriteAndOnAfterModifyFollowsTheOthers) {
    TKXMemoView* memo = Memo("Memo1");
    ShowInspector({memo});
    QStringList before, after;
    Grid().OnBeforeModify = [&](TObject* sender, const AnsiString& name) {
        EXPECT_EQ(sender, Grid().FindRow(name));
        before << U(name);
        // The name is noted before the abort, so the list of attempts holds Left as well, while
        // the list of finished changes has Top alone.
        if (name == "Left") Abort();
    };
    Grid().OnAfterModify = [&](TELPropertyInspector*, const AnsiString& name, const AnsiString& value) {
        after << U(name) + "=" + U(value);
    };
    const double left = memo->GetCoord(0);
    Type("Left", "55");
    EXPECT_EQ(memo->GetCoord(0), left);
    // After the veto the in-place editor goes back to the old value and does not keep the typed
    // 55.
    EXPECT_EQ(Grid().InplaceLineEdit()->text(), Shown("Left"));
    EXPECT_TRUE(Errors.isEmpty()) << "the silent abort stays silent";
    Type("Top", "30");
    EXPECT_EQ(memo->GetCoord(1), 30);
    EXPECT_EQ(before, QStringList({"Left", "Top"}));
    EXPECT_EQ(after, QStringList({"Top=30"}));

    // A dialog's write asks first too, so a veto also stops it.
    before.clear();
    Grid().OnBeforeModify = [&](TObject*, const AnsiString& name) {
        before << U(name);
        Abort();
    };
    PushModalAnswer([](QDialog& dialog) {
        static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(0, 0, 255));
        return mrOk;
    });
    const TColor fill = memo->FillColor;
    Select("FillColor");
    QTest::mouseDClick(Grid().InplaceLineEdit(), Qt::LeftButton);
    EXPECT_EQ(before, QStringList({"FillColor"}));
    EXPECT_EQ(memo->FillColor, fill);

    // While the value is being written, the inspected objects cannot change.
    Grid().OnBeforeModify = nullptr;
    // Tries to clear the inspector from inside the write. The call is refused with an error that
    // names the property and the typed text, and the object stays inspected.
    Grid().OnAfterModify = [&](TELPropertyInspector* grid, const AnsiString&, const AnsiString&) {
        grid->Clear();
    };
    Type("Top", "40");
    EXPECT_EQ(Errors.join(";"), QString::fromUtf8("对象检查器正在修改属性值，不能更换对象。\n属性：Top；输入的值：“40”"));
    EXPECT_EQ(Grid().ObjectCount(), 1);
}

TEST_F(InspectorTest, EventsAreBoundToExistingProceduresOrToNewOnesNamedAfterObjectAndEvent) {
    TKXMemoView* memo1 = Memo("Memo1", 10000);
    TKXMemoView* memo2 = Memo("Memo2", 30000);
    // The script is loaded first, as the event rows below read the names of its procedures and add
    // new ones to it.
    Designer.LoadScript();
    ShowInspector({memo1});
    // The second tab holds the events, and the grid then lists them in place of the ordinary
    // properties.
    QTest::mouseClick(Insp->Tabs(), Qt::LeftButton, {}, Insp->Tabs()->tabRect(1).center());
    EXPECT_TRUE(Captions().contains("OnBeforePrint"));
    EXPECT_FALSE(Captions().contains("Left"));

    Select("OnBeforePrint");
    // The event is still unbound, so the double click writes a new procedure into the script,
    // names it from Memo1 and OnBeforePrint, and binds the memo to it.
    QTest::mouseDClick(Grid().InplaceLineEdit(), Qt::LeftButton);
    EXPECT_EQ(memo1->GetScriptEvents().GetValue("OnBeforePrint").AsString(), "Memo1OnBeforePrint");
    EXPECT_TRUE(Designer.ScriptEditor->text().contains("procedure Memo1OnBeforePrint(Sender: TObject);"));
    EXPECT_EQ(Shown("OnBeforePrint"), "Memo1OnBeforePrint");

    Insp->Clear();
    Insp->Add(memo2);
    QListWidget* list = DropDown("OnBeforePrint");
    // The procedure made for the first memo is offered to the second, so one handler can serve
    // several objects.
    EXPECT_TRUE(Entries(list).contains("Memo1OnBeforePrint"));
    Choose(list, "Memo1OnBeforePrint");
    EXPECT_EQ(memo2->GetScriptEvents().GetValue("OnBeforePrint").AsString(), "Memo1OnBeforePrint");

    // Emptying the value removes the binding.
    Type("OnBeforePrint", "");
    // The entry itself is gone, not merely set to an empty name.
    EXPECT_EQ(memo2->GetScriptEvents().IndexOf("OnBeforePrint"), -1);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(";").toStdString();
}

// --- the registry ---

TEST_F(InspectorTest, TheLastMatchingRegistrationWinsAndLaterOnesReachOnlyNewInspectors) {
    // Three registrations compete. The first fits exactly, the second fits any class and matches
    // the name without regard to case, and the third is for memos and does not apply to the
    // sample. The second wins because it is the later match, although the first is more specific.
    KXRegisterPropEditor(&TypeInfo::String(), &TSampleProps::StaticClassInfo(), "Caption",
                         KX_EDITOR_CLASS(TFirstEditor));
    KXRegisterPropEditor(&TypeInfo::String(), nullptr, "caption", KX_EDITOR_CLASS(TSecondEditor));
    KXRegisterPropEditor(&TypeInfo::String(), &TKXMemoView::StaticClassInfo(), "Caption",
                         KX_EDITOR_CLASS(TThirdEditor));
    TSampleProps sample;
    ShowInspector({&sample});
    EXPECT_EQ(Shown("Caption"), "second");

    KXRegisterPropEditor(&TypeInfo::String(), &TComponent::StaticClassInfo(), "",
                         KX_EDITOR_CLASS(TThirdEditor));
    // The open inspector keeps the editor it already uses; the one opened next takes the new
    // registration, which reaches the sample through its base class.
    EXPECT_EQ(Shown("Caption"), "second");
    ShowInspector({&sample});
    EXPECT_EQ(Shown("Caption"), "third");
}

// --- names, hints and the window ---

TEST_F(InspectorTest, LocalizedNamesAndHintsComeFromTheUiTexts) {
    // Numbers are read upwards until one has no text, so 50006 ends the reading. Of the five
    // entries before it, "Enabled=" has no local name and "WordWrap" has no equals sign, which
    // leaves the three that are counted.
    const std::map<int, const char*> texts = {
        {50001, "AutoWidth=自动宽度;如果内容过多，可以自动变宽"},
        {50002, "Enabled="},
        {50003, "WordWrap"},
        {50004, "Left=左边"},
        {50005, "Top=顶端;上边;多余"},
        {50007, "Width=宽度"}, // after the gap: not read
    };
    KXPropInfoList().Load([&](int number) {
        const auto it = texts.find(number);
        // A number without an entry gives an empty text, and that is what ends the reading.
        return it == texts.end() ? AnsiString() : cp936::FromUnicode(QString::fromUtf8(it->second));
    });
    EXPECT_EQ(KXPropInfoList().Count(), 3);
    // The hint lies between the first and the second semicolon, and anything after that is
    // dropped. The name is found without regard to case.
    EXPECT_EQ(KXPropInfoList().Find("top")->Hint, cp936::FromUnicode(QString::fromUtf8("上边")));
    EXPECT_EQ(KXPropInfoList().Find("Width"), nullptr);

    KXLocalizedPropertyNames = true;
    ShowInspector({Memo("Memo1")});
    Select("AutoWidth");
    EXPECT_EQ(Insp->NameLabel()->text(), QString::fromUtf8("自动宽度"));
    EXPECT_EQ(Insp->HintLabel()->text(), QString::fromUtf8("如果内容过多，可以自动变宽"));
    Select("Left");
    EXPECT_EQ(Insp->HintLabel()->text(), QString::fromUtf8("左边")) << "no hint: the local name";
    // Its entry was dropped while loading, so the label shows the property's own name even with
    // local names switched on.
    Select("WordWrap");
    EXPECT_EQ(Insp->NameLabel()->text(), "WordWrap");
    // Takes effect in the open inspector at the next selection. It also puts back a setting that
    // the whole program shares.
    KXLocalizedPropertyNames = false;
    Select("Left");
    EXPECT_EQ(Insp->NameLabel()->text(), "Left");
    // Replaces the texts of this test, which would otherwise stay in the shared list.
    KXPropInfoList().Load();
}

TEST_F(InspectorTest, SplitterStaysAwayFromTheEdgesAndBadSettingsAreIgnored) {
    ShowInspector({Memo("Memo1")});
    const int split = Insp->GetSplitPos();
    // A position this close to the edge is ignored when it is set from code, and the splitter
    // stays where it was.
    Insp->SetSplitPos(5);
    EXPECT_EQ(Insp->GetSplitPos(), split);
    const int y = Grid().NameRect(0).center().y();
    // Presses two pixels beside the dividing line, near enough to take hold of it.
    QTest::mousePress(&Grid(), Qt::LeftButton, {}, QPoint(split - 2, y));
    QTest::mouseMove(&Grid(), QPoint(5, y));
    QTest::mouseRelease(&Grid(), Qt::LeftButton, {}, QPoint(5, y));
    // Dragging behaves differently from setting: the pointer goes to 5, but the line follows it as
    // far as 40 and stops.
    EXPECT_EQ(Grid().Splitter(), 40);
}

TEST_F(InspectorTest, TheComboBoxListsThePageObjectsAndPickingOneSelectsIt) {
    TKXMemoView* memo = Memo("Memo1");
    Memo("Memo2");
    ShowInspector({memo});
    // The inspector does not know the page's objects itself; this callback fills the combo box
    // with their names.
    Insp->OnGetObjects = [&](TKXInspForm*, TStrings& list) {
        for (TKXView* view : Page->ViewObjects())
            list.Add(view->Name());
    };
    QString picked;
    Insp->OnSelectObject = [&](TKXInspForm*, const AnsiString& name) { picked = U(name); };
    Insp->SetCurrentObject("TKXMemoView", "Memo1");
    EXPECT_EQ(Insp->ObjectCombo()->currentText(), "Memo1");
    EXPECT_EQ(Insp->ObjectCombo()->count(), 2);
    QComboBox* combo = Insp->ObjectCombo();
    // Opens the list, so that its view is laid out and the entry can be clicked.
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* view = combo->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(1, 0)).center());
    EXPECT_EQ(picked, "Memo2");
}

// Picking a band in the combo box while a memo was shown names the band's class in the header,
// as the designer reports it for the object it then selects.
TEST_F(InspectorTest, TheHeaderNamesTheClassOfTheObjectPickedInTheComboBox) {
    TKXMemoView* memo = Memo("Memo1");
    auto* band = AddBand<TKXBandReportTitle>(*Page, "ReportTitle1", 0);
    ShowInspector({memo});
    Insp->OnGetObjects = [&](TKXInspForm*, TStrings& list) {
        for (TKXView* view : Page->ViewObjects())
            list.Add(view->Name());
    };
    // Does what a designer does after a pick: finds the object by name, shows its properties in
    // place of the old ones and reports its class and name back to the inspector.
    Insp->OnSelectObject = [&](TKXInspForm*, const AnsiString& name) {
        TKXView* view = Page->FindObject(name);
        ASSERT_TRUE(view);
        Insp->Clear();
        Insp->Add(view);
        Insp->SetCurrentObject(view->ClassName(), view->Name());
    };
    // Starts with the memo's class in the header, so a class that was not updated after the pick
    // would be noticed.
    Insp->SetCurrentObject(memo->ClassName(), "Memo1");
    QComboBox* combo = Insp->ObjectCombo();
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* view = combo->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(combo->findText("ReportTitle1"), 0)).center());
    EXPECT_EQ(combo->currentText(), "ReportTitle1");
    EXPECT_EQ(Insp->CurrentClassName(), band->ClassName());
    combo->grab().save("editors_inspector_header.png");
}

// A hint that mentions formatting tags shows them as written.
TEST_F(InspectorTest, HintsAreShownAsPlainText) {
    ShowInspector({Memo("Memo1")});
    Select("AllowHtmlTag");
    EXPECT_TRUE(Insp->HintLabel()->text().contains("<b>"));
    // With Qt's automatic format the label could take the tag for markup and hide it, so the
    // format must be plain text.
    EXPECT_EQ(Insp->HintLabel()->textFormat(), Qt::PlainText);
    Insp->grab().save("editors_inspector_hint.png");
}

// The inspector docked beside a page with a memo selected, localized names on.
TEST_F(InspectorTest, Screenshot) {
    const std::map<int, const char*> texts = {{50001, "AutoWidth=自动宽度;如果内容过多，可以自动变宽"},
                                              {50002, "Left=左边;对象左边的位置"},
                                              {50003, "Top=顶端"},
                                              {50004, "Width=宽度"},
                                              {50005, "Height=高度"},
                                              {50006, "Font=字体"},
                                              {50007, "FillColor=填充色"}};
    KXPropInfoList().Load([&](int number) {
        const auto it = texts.find(number);
        return it == texts.end() ? AnsiString() : cp936::FromUnicode(QString::fromUtf8(it->second));
    });
    KXLocalizedPropertyNames = true;
    TKXReport report;
    report.Pages().AddReportPage();
    TKXReportPage& page = *static_cast<TKXReportPage*>(report.Pages().Pages(0));
    TKXMemoView* memo = AddMemo(page, 20000, 20000, "Hello");
    memo->SetName("Memo1");
    memo->Selected = true;
    {
        // The inner block ends the designer's life, and with it the inspector docked in it, before
        // the names are reloaded and while the report still exists.
        TAreaDesigner designer(report);
        designer.resize(1000, 700);
        // Docking hands the inspector to the main window, which deletes it, so the fixture's own
        // pointer is not used.
        auto* insp = new TKXInspForm(&designer);
        designer.addDockWidget(Qt::LeftDockWidgetArea, insp);
        insp->OnGetObjects = [&](TKXInspForm*, TStrings& list) { list.Add("Memo1"); };
        insp->Add(memo);
        insp->SetCurrentObject(memo->ClassName(), "Memo1");
        designer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
        // The fixture's helpers work on its own inspector, which this test never creates, so the
        // grid is taken from the docked one.
        TELPropertyInspector& grid = *insp->Grid();
        const QRect left = grid.NameRect(grid.FindRow("Left")->RowIndex);
        QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(left.right() - 8, left.center().y()));
        // The label takes the part before the semicolon; the rest of the entry is the hint.
        EXPECT_EQ(insp->NameLabel()->text(), QString::fromUtf8("左边"));
        const QImage shot = designer.grab().toImage();
        shot.save("editors_inspector.png");
        EXPECT_FALSE(shot.isNull());
    }
    KXLocalizedPropertyNames = false;
    KXPropInfoList().Load();
}

} // namespace
