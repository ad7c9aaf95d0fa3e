/*
 * Checks text styles, highlights, frame lines and shadows: defaults, naming, copying and stored
 * form. A collection makes its styles through Add and saves them as a version word, a count and
 * one record per style; loading replaces the old styles only after the whole list was read. Lines
 * and shadows keep their widths in thousandths of a millimetre. Their Width converts to the unit
 * that follows from the owner's report state and the designer's unit, both reached through globals
 * that the width test has to put back.
 */
#include "core/base/styles.h"

#include "core/base/application.h"
#include "core/base/persistent.h"
#include "core/base/stream_io.h"
#include "core/base/units.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/typinfo.h"

#include <gtest/gtest.h>

namespace {

TEST(TextStyles, UniqueNamesStartAtTheCount) {
    struct Case {
        const char* name;
        std::vector<const char*> existing;
        const char* expected;
    };
    const Case cases[] = {
        {"empty list", {}, "Style1"},
        {"two taken", {"Style2", "Style3"}, "Style4"},
        {"case ignored", {"STYLE2"}, "Style3"},
        {"gap below the count", {"Style1", "Other"}, "Style3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKXTextStyles styles;
        for (const char* name : c.existing)
            styles.Add()->StyleName = name;
        TKXTextStyle* added = styles.Add();
        // The new style is already in the collection and counts. With Style2 and Style3 present
        // the search starts at 3, finds that taken and gives Style4. In the last case it also
        // starts at 3, so the free Style2 is passed over.
        added->SetUniqueName();
        EXPECT_EQ(added->StyleName, c.expected);
    }
}

TEST(TextStyles, NewStyleDefaults) {
    TKXTextStyles styles;
    const TKXTextStyle& style = *styles.Add();
    EXPECT_EQ(style.Font()->Size(), 10);
    EXPECT_EQ(style.Font()->Color(), clBlack);
    EXPECT_EQ(style.Font()->Charset(), GB2312_CHARSET); // the string table's 134
    EXPECT_EQ(style.FillColor, clNone);
    EXPECT_EQ(style.mmWidth, 0);
    EXPECT_EQ(style.Collection(), &styles);
    EXPECT_EQ(styles.Owner(), nullptr);
}

// Gives every stored field a value of its own, so that a lost or swapped field shows up in the
// comparisons.
void FillStyle(TKXTextStyle& style, const char* name) {
    style.StyleName = name;
    style.HAlign = kxhEuqal;
    style.VAlign = kxvBottom;
    style.Font()->SetName("Arial");
    style.Font()->SetHeight(-16);
    style.Font()->SetStyle({fsBold});
    style.FillColor = 0x00FF00;
    // 25400 thousandths of a millimetre are one inch, and the 265 below is about one pixel at 96
    // dots per inch.
    style.mmWidth = 25400;
    style.mmHeight = 265;
    style.DisplayFormat = {kxfkNumber, 4, 2, ','};
}

TEST(TextStyles, StreamRecordReadsBack) {
    TKXTextStyles styles;
    FillStyle(*styles.Add(), "Money");
    styles.Add()->StyleName = "Plain";

    TMemoryStream stream;
    styles.SaveToStream(stream);
    stream.SetPosition(0);
    // The fields are read one by one to fix their order in the file. A round trip alone would also
    // pass if saving and loading changed in the same way.
    EXPECT_EQ(KXReadWord(stream), 0);
    EXPECT_EQ(KXReadInteger(stream), 2);
    EXPECT_EQ(KXReadString(stream), "Money");
    EXPECT_EQ(KXReadByte(stream), kxhEuqal);
    EXPECT_EQ(KXReadByte(stream), kxvBottom);
    TFont font;
    KXReadFont(stream, font);
    EXPECT_EQ(font.Name(), "Arial");
    EXPECT_EQ(KXReadInteger(stream), 0x00FF00);
    EXPECT_EQ(KXReadInteger(stream), 25400);
    EXPECT_EQ(KXReadInteger(stream), 265);
    // The first field is in the lowest byte: 01, 04, 02 and then 2C, the comma.
    EXPECT_EQ(KXReadLongWord(stream), 0x2C020401u); // kind, preset, decimals, separator

    stream.SetPosition(0);
    TKXTextStyles loaded;
    // Loading replaces the list and does not add to it, so the count below is 2 and not 3.
    loaded.Add()->StyleName = "dropped";
    loaded.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), stream.Size());
    ASSERT_EQ(loaded.Count(), 2);
    TMemoryStream again;
    loaded.SaveToStream(again);
    // Comparing the saved bytes covers all stored fields of both styles at once.
    EXPECT_EQ(AnsiString(reinterpret_cast<const char*>(again.Memory()), size_t(again.Size())),
              AnsiString(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())));
}

AnsiString BytesOf(const TMemoryStream& stream) {
    return AnsiString(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

TMemoryStream StreamOf(const AnsiString& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    return stream;
}

// A cut list raises and leaves the styles as they were; only the whole one replaces them.
TEST(TextStyles, AListCutAnywhereFailsAndKeepsTheOldStyles) {
    TKXTextStyles styles;
    FillStyle(*styles.Add(), "Money");
    styles.Add()->StyleName = "Plain";
    TMemoryStream full;
    styles.SaveToStream(full);
    const AnsiString bytes = BytesOf(full);
    // The first cut leaves not even the version word, the last one lacks a single byte. The kept
    // style shows that the list is not cleared before reading has succeeded.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        TKXTextStyles loaded;
        loaded.Add()->StyleName = "kept";
        TMemoryStream stream = StreamOf(bytes.substr(0, cut));
        EXPECT_THROW(loaded.LoadFromStream(stream), EReadError);
        ASSERT_EQ(loaded.Count(), 1);
        EXPECT_EQ(loaded.GetItem(0)->StyleName, "kept");
    }
    // A count of two billion styles in a short stream fails before a style is made.
    TMemoryStream huge = StreamOf(AnsiString("\0\0\xFF\xFF\xFF\x7F", 6) + bytes.substr(6));
    // Only the count was replaced; the records behind it are intact, so the error comes from the
    // count alone.
    EXPECT_THROW(styles.LoadFromStream(huge), EReadError);
    EXPECT_EQ(styles.Count(), 2);
}

// No value is checked on reading: alignment bytes the engine has no name for load and are
// written back as they were.
TEST(TextStyles, UnnamedAlignmentBytesWriteBackUnchanged) {
    TKXTextStyles styles;
    styles.Add()->StyleName = "Odd";
    TMemoryStream stream;
    styles.SaveToStream(stream);
    AnsiString bytes = BytesOf(stream);
    const size_t align = 2 + 4 + 2 + 3; // version, count, name "Odd"
    // Offset 11 holds the horizontal alignment and the next byte the vertical one, where 0xC8 is
    // 200.
    bytes[align] = '\x04';
    bytes[align + 1] = '\xC8';
    TMemoryStream odd = StreamOf(bytes);
    TKXTextStyles loaded;
    loaded.LoadFromStream(odd);
    EXPECT_EQ(uint8_t(loaded.GetItem(0)->HAlign), 4);
    EXPECT_EQ(uint8_t(loaded.GetItem(0)->VAlign), 200);
    TMemoryStream again;
    loaded.SaveToStream(again);
    EXPECT_EQ(BytesOf(again), bytes);
}

TEST(TextStyles, CollectionAssignmentCopiesEveryStyle) {
    TKXTextStyles source;
    FillStyle(*source.Add(), "Money");
    TKXTextStyles target;
    target.Add()->StyleName = "old";
    target.Assign(&source);
    ASSERT_EQ(target.Count(), 1);
    const TKXTextStyle& copy = *target.GetItem(0);
    EXPECT_EQ(copy.StyleName, "Money");
    // The copy is a style of the target's own and points back to it, not to the source.
    EXPECT_EQ(copy.Collection(), &target);
    EXPECT_EQ(copy.Font()->Height(), -16);
    EXPECT_EQ(copy.DisplayFormat, (TKXDisplayFormat{kxfkNumber, 4, 2, ','}));
    EXPECT_EQ(copy.mmHeight, 265);
    EXPECT_EQ(target.FindStyle("MONEY"), &copy);
    // The whole name has to match, apart from case; a beginning is not enough.
    EXPECT_EQ(target.FindStyle("Mone"), nullptr);
    EXPECT_THROW(target.GetItem(1), EListError);

    TKXHighlight other;
    target.GetItem(0)->Assign(&other); // not a text style: nothing happens
    EXPECT_EQ(copy.StyleName, "Money");
}

TEST(Highlight, AssignKeepsTheCondition) {
    TKXHighlight source;
    source.Color = 0x0000FF;
    source.Condition = "Value > 0";
    source.Font()->SetName("Arial");
    TKXHighlight target;
    target.Condition = "mine";
    target.Assign(&source);
    EXPECT_EQ(target.Color, 0x0000FF);
    EXPECT_EQ(target.Font()->Name(), "Arial");
    // Assign takes over colour and font, but each highlight keeps the condition it had.
    EXPECT_EQ(target.Condition, "mine");
    EXPECT_EQ(TKXHighlight().Color, clNone);
}

TEST(FrameLine, EqualityIgnoresStyleAndSubPixelWidths) {
    TKXFrameLine a, b;
    b.Style = psDash;
    // Widths are compared in pixels of about 264.6 units: 200 and 265 both round to 1, while 400
    // rounds to 2.
    b.mmWidth = 200; // still one whole pixel
    EXPECT_TRUE(a.IsEqual(b));
    b.mmWidth = 400;
    EXPECT_FALSE(a.IsEqual(b));
    // Back to an equal width, so that the double frame alone makes the difference.
    b.mmWidth = 265;
    b.DoubleFrame = true;
    EXPECT_FALSE(a.IsEqual(b));

    TKXFrameLine copy;
    b.Visible = true;
    copy.Assign(&b);
    // Assign copies the style although IsEqual ignores it, so two equal lines can still draw
    // differently.
    EXPECT_EQ(copy.Style, psDash);
    EXPECT_TRUE(copy.Visible && copy.DoubleFrame);
}

// A stored style byte that names no pen style draws solid and is written back until the style
// is changed.
TEST(FrameLine, UnknownStyleBytesDrawSolidAndWriteBack) {
    // Bytes 0 to 6 name pen styles. Those above are remembered beside the solid style, and Assign
    // has to copy them too.
    const struct {
        uint8_t stored;
        TPenStyle style;
    } cases[] = {{0, psSolid}, {2, psDot}, {6, psInsideFrame}, {7, psSolid}, {8, psSolid}, {255, psSolid}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.stored));
        TKXFrameLine line;
        line.SetStyleByte(c.stored);
        EXPECT_EQ(line.Style, c.style);
        EXPECT_EQ(line.StyleByte(), c.stored);
        TKXFrameLine copy;
        copy.Assign(&line);
        EXPECT_EQ(copy.StyleByte(), c.stored);
    }
    TKXFrameLine line;
    line.SetStyleByte(8);
    // Setting the style through its property drops the remembered 8, so StyleByte follows the
    // style again.
    SetOrdProp(line, "Style", psDash);
    EXPECT_EQ(line.StyleByte(), psDash);
    SetOrdProp(line, "Style", psSolid);
    EXPECT_EQ(line.StyleByte(), psSolid);
}

// A view whose report reports the state the test sets.
class TStyleOwnerView : public TKXCustomView {
    KX_CLASS(TStyleOwnerView)
  public:
    int State = -1;
};

int StateOf(const TKXCustomView* view) {
    // The cast is not checked, so this query may be installed only while the views asked about are
    // TStyleOwnerView objects.
    return static_cast<const TStyleOwnerView*>(view)->State;
}

TEST(FrameLine, WidthsFollowThePublishedUnitRule) {
    TStyleOwnerView view;
    TKXFrameLine line(&view);
    TKXShadowStyle shadow(&view);
    EXPECT_EQ(line.mmWidth, 265);
    EXPECT_EQ(shadow.mmWidth, 1058);
    // 1058 / 264.6 gives 4 pixels.
    EXPECT_EQ(shadow.GetspWidth(), 4);

    // Other tests share this setting, so it is saved here and restored below.
    const TKXUnitType savedUnits = KXDesignerUnits;
    KXDesignerUnits = kxutMillimeters;
    KXSetReportStateQuery(&StateOf);
    struct Case {
        int state;
        double width;
    };
    // State 0 gives the designer's unit, here millimetres: 265 reads as 0.265. The other two
    // states give pixels, where the same width reads as 1.
    for (const Case& c : {Case{0, 0.265}, Case{2, 1.0}, Case{-1, 1.0}}) {
        SCOPED_TRACE(c.state);
        view.State = c.state;
        EXPECT_DOUBLE_EQ(line.Width(), c.width);
    }
    view.State = 0;
    line.SetWidth(1.5);
    // The setter follows the same rule as the getter, so 1.5 is taken as millimetres.
    EXPECT_EQ(line.mmWidth, 1500);
    EXPECT_DOUBLE_EQ(GetPropValue(shadow, "Width").AsDouble(), 1.058);
    EXPECT_DOUBLE_EQ(TKXFrameLine().Width(), 1.0); // no owner: pixels
    // Removes the query, so that views of other classes never reach the cast in StateOf.
    KXSetReportStateQuery(nullptr);
    KXDesignerUnits = savedUnits;

    line.SetspWidth(18);
    // 18 * 25400 / 96 is 4762.5, which is rounded up and still converts back to 18 pixels.
    EXPECT_EQ(line.mmWidth, 4763);
    EXPECT_EQ(line.GetspWidth(), 18);
}

} // namespace

KX_DEFINE_CLASS(TStyleOwnerView, TKXCustomView)
