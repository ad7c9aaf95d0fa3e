/*
 * Exercises the common behaviour of report views: geometry, drawing scale, naming, script access,
 * copying and the designer's popup menu. Positions are stored in thousandths of a millimetre and
 * converted to pixels at 96 to the inch, so 25400 reads as 96. Several results depend on the
 * report's State and on whether it has a designer, which the tests switch through the fakes.
 * Script calls go through GetPropValue and SetPropValue with upper-case names, the same way for
 * properties and for methods with arguments.
 */
#include "core/objects/view.h"

#include "core/base/application.h"
#include "core/base/units.h"
#include "platform/rtl/exceptions.h"
#include "view_doubles.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace {

struct NamingView : TestView {
    int NameChanges = 0;
    void NameChanged() override { ++NameChanges; }
};

TEST(ViewGeometry, PixelsUnitsAndRestrictions) {
    TestView view;
    EXPECT_EQ(view.GetspCoord(kxciWidth), 0);
    view.mmLeft = 25400;
    view.mmWidth = 12700;
    // The right edge is derived: 25400 gives 96 pixels, 12700 gives 48, together 144.
    EXPECT_EQ(view.GetspCoord(kxciRight), 144);
    // 7 is no coordinate index, and such an index reads as 0 instead of raising.
    EXPECT_EQ(view.GetspCoord(7), 0);

    FakeReport report;
    view.SetParentReport(&report);
    // The unit is a global shared with other tests, so it is saved here and put back below.
    const TKXUnitType saved = KXDesignerUnits;
    KXDesignerUnits = kxutMillimeters;
    EXPECT_DOUBLE_EQ(view.GetCoord(kxciLeft), 25.4);
    report.State = 2;
    // In state 2 the chosen unit no longer counts: the same position reads as 96 pixels, not as
    // 25.4 millimetres.
    EXPECT_DOUBLE_EQ(view.GetCoord(kxciLeft), 96);
    KXDesignerUnits = saved;

    // The restriction constants are bit numbers, hence the shift.
    view.Restrictions = 1 << kxrtDontMove;
    view.SetCoord(kxciLeft, 10);
    EXPECT_EQ(view.GetspCoord(kxciLeft), 10) << "no designer: restrictions don't apply";
    FakeDesigner designer;
    report.OpenDesigner = &designer;
    view.SetCoord(kxciLeft, 20);
    EXPECT_EQ(view.GetspCoord(kxciLeft), 10);
    view.SetCoord(kxciWidth, 30);
    EXPECT_EQ(view.GetspCoord(kxciWidth), 30);
    view.Restrictions = 0;
    // The designer's own restrictions apply to each object, even one whose Restrictions are 0.
    designer.Restrictions = 1 << kxdrDontSizeObj;
    view.SetZoomedCoord(kxciHeight, 50);
    EXPECT_EQ(view.mmHeight, 0);
    designer.ZoomPercent = 200;
    // Moving is still allowed, as only sizing is restricted. At 200 percent the zoomed 50 is
    // stored as 25 and reads back as 50.
    view.SetZoomedCoord(kxciTop, 50);
    EXPECT_EQ(view.GetspCoord(kxciTop), 25);
    EXPECT_EQ(view.GetZoomedCoord(kxciTop), 50);
}

TEST(ViewGeometry, FrameExtrasAndFramedRect) {
    TestView view;
    view.SetspBounds(10, 10, 40, 30);
    view.TopFrame().Visible = true;
    view.TopFrame().DoubleFrame = true;
    view.BottomFrame().Visible = true;
    // The double top frame and the single bottom frame both count half a width, rounded to 2, and
    // the doubling adds twice 3: 10 in all.
    EXPECT_EQ(view.FrameExtraHeight(3, 3), 2 + 6 + 2); // nearest(1.5) is 2
    EXPECT_EQ(view.FrameExtraWidth(3, 3), 0);
    for (int i = 0; i < 4; ++i)
        view.Frame(i).SetspWidth(3);
    TRect rect;
    view.GetFramedRect(rect);
    // The object spans 10,10 to 50,40. With frames 3 wide the rectangle reaches 3 pixels further
    // at the left and top and 2 at the right and bottom, also on the two sides whose frames are
    // hidden.
    EXPECT_EQ(rect, (TRect{7, 7, 52, 42}));
}

TEST(ViewDrawing, BeginDrawScalesAndEndDrawRestores) {
    FakeReport report;
    report.State = 2;
    TestView view;
    view.SetParentReport(&report);
    view.mmLeft = 25400;
    view.mmTop = 0;
    view.SetspCoord(kxciWidth, 40);
    view.SetspCoord(kxciHeight, 20);
    view.LeftFrame().Visible = true;
    view.LeftFrame().SetspWidth(2);
    view.RightFrame().Visible = true;
    view.RightFrame().SetspWidth(2);
    view.TopFrame().SetspWidth(5); // hidden: no inset
    view.ScaleX = view.ScaleY = 2.0;
    view.OffsetX = 10;
    view.OffsetY = 20;
    view.BeginDraw();
    // Left is 96 * 2 + 10 = 202 and top is 0 * 2 + 20 = 20. Offsets are added after scaling, and
    // sizes such as the width of 40 are only scaled.
    EXPECT_EQ(view.GetspCoord(kxciLeft), 202);
    EXPECT_EQ(view.GetspCoord(kxciTop), 20);
    EXPECT_EQ(view.GetspCoord(kxciWidth), 80);
    EXPECT_EQ(view.LeftFrame().GetspWidth(), 4);
    EXPECT_EQ(view.TopFrame().mmWidth, 0);
    // insets: left nearest(4 / 2) = 2, right nearest(3 / 2) = 2
    EXPECT_EQ(view.DrawRect, (TRect{204, 20, 281, 61}));
    // EndDraw has to bring back the unscaled values, including the width of the hidden top frame
    // that BeginDraw set to 0. Otherwise each drawing would scale the object again.
    view.EndDraw();
    EXPECT_EQ(view.mmLeft, 25400);
    EXPECT_EQ(view.GetspCoord(kxciWidth), 40);
    EXPECT_EQ(view.LeftFrame().GetspWidth(), 2);
    EXPECT_EQ(view.TopFrame().GetspWidth(), 5);
}

TEST(ViewDrawing, DesignScaleFollowsTheDesignerZoom) {
    FakeReport report;
    FakeDesigner designer;
    designer.ZoomPercent = 150;
    report.OpenDesigner = &designer;
    TestView view;
    view.SetParentReport(&report);
    view.SetspBounds(10, 10, 20, 20);
    view.OffsetX = 99;
    view.BeginDraw();
    EXPECT_EQ(view.GetspCoord(kxciLeft), 15);
    // While designing, the scale comes from the zoom (10 * 1.5 = 15) and the offset is cleared, so
    // the 99 has no effect.
    EXPECT_EQ(view.OffsetX, 0);
    view.EndDraw();
}

TEST(ViewNaming, UniqueNamesDuplicatesAndPlacement) {
    FakeReport report;
    FakePage page(&report);
    NamingView memo1, memo3;
    memo1.AutoName = memo3.AutoName = false;
    memo1.SetName("Memo1");
    memo3.SetName("Memo3");
    report.Objects = {&memo1, &memo3};

    NamingView view;
    view.SetParentPage(&page);
    // Placing an unnamed view gives it BaseName plus the first free number; 1 and 3 are taken, so
    // it gets 2.
    EXPECT_EQ(view.Name(), "Memo2");
    EXPECT_EQ(view.Report(), &report);
    ASSERT_EQ(page.List.size(), 1u);
    // The fake page doesn't report its views, so the view is added by hand for the duplicate check
    // to find it too.
    report.Objects.push_back(&view);

    FakeDesigner designer;
    report.OpenDesigner = &designer;
    view.NameChanges = 0;
    // With a designer open, a name another object holds is refused silently: the old name stays
    // and NameChanged isn't called.
    view.SetName("Memo1");
    EXPECT_EQ(view.Name(), "Memo2");
    EXPECT_EQ(view.NameChanges, 0);
    view.SetName("Memo2");
    EXPECT_EQ(view.NameChanges, 1) << "an unchanged name still notifies";

    FakePage other(&report);
    view.SetParentPage(&other);
    EXPECT_TRUE(page.List.empty());
    EXPECT_EQ(other.List.size(), 1u);

    NamingView prepared;
    prepared.PreparedForm = true;
    prepared.SetParentPage(&page);
    // A view in prepared form isn't given a name when it is placed.
    EXPECT_EQ(prepared.Name(), "");
}

TEST(ViewScript, TextValueAndConversions) {
    TestView view;
    script::ScriptArgs none;
    struct Case {
        const char* name;
        const char* expanded;
        bool shown;
        Variant expected;
    };
    // TEXT and MEMO1 drop the final line break, but only TEXT also drops a leading \x01. An empty
    // VALUE is the number 0 until the value has been shown, and an empty string from then on.
    const Case cases[] = {
        {"TEXT", "abc\r\n", false, Variant("abc")},
        {"TEXT",
         "\x01"
         "a\r\nb\r\n",
         false, Variant("a\r\nb")},
        {"MEMO1",
         "\x01"
         "a\r\n",
         false,
         Variant("\x01"
                 "a")},
        {"VALUE", "\r\n", false, Variant(0)},
        {"VALUE", "\r\n", true, Variant("")},
        {"VALUE", "", true, Variant("")},
        {"VALUE", "", false, Variant(0)},
        {"ASFLOAT", "2.5\r\n", false, Variant(2.5)},
        {"ASINTEGER", "7\r\n", false, Variant(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.expanded);
        view.ExpandedLines().SetText(c.expanded);
        view.ValueShown = c.shown;
        Variant value;
        ASSERT_TRUE(view.GetPropValue(&view, c.name, none, value));
        // The types are compared as well, because the number 0 and the string "0" give the same
        // text.
        EXPECT_EQ(value.VarType(), c.expected.VarType());
        EXPECT_EQ(VarToStr(value), VarToStr(c.expected));
    }
    view.ExpandedLines().SetText("abc");
    Variant value;
    EXPECT_ANY_THROW(view.GetPropValue(&view, "ASFLOAT", none, value));

    EXPECT_TRUE(view.SetPropValue(&view, "TEXT", Variant("x\r\ny")));
    EXPECT_TRUE(view.GetPropValue(&view, "MEMO", none, value));
    EXPECT_EQ(VarToStr(value), "x\r\ny");

    script::ScriptArgs bounds;
    bounds.Values = {Variant(1), Variant(2), Variant(3), Variant(4)};
    // A method is called through GetPropValue with its arguments: left 1, top 2, width 3, height
    // 4, so the bottom is 2 + 4 = 6.
    EXPECT_TRUE(view.GetPropValue(&view, "SETSPBOUNDS", bounds, value));
    EXPECT_EQ(view.GetspCoord(kxciBottom), 6);
    EXPECT_TRUE(view.GetPropValue(&view, "VISIBLE", none, value)) << "published properties";
}

TEST(ViewScript, ParentPageReadsAndMoves) {
    FakeReport report;
    FakePage page(&report);
    TestView view;
    script::ScriptArgs none;
    EXPECT_TRUE(view.SetPropValue(&view, "PARENTPAGE", Variant::FromObject(&page)));
    EXPECT_EQ(view.Page(), &page);
    Variant value;
    EXPECT_TRUE(view.GetPropValue(&view, "PARENTPAGE", none, value));
    // FakePage has two base classes, so the cast picks the address of its TObject part, which is
    // what the variant holds.
    EXPECT_EQ(value.AsObject(), static_cast<TObject*>(&page));
}

TEST(ViewDesigner, SelectionPropWritesEverySelectedObjectBetweenChanges) {
    DesignedPage scene;
    FakeDesigner& designer = scene.designer;
    FakePage& page = scene.page;
    TestView a, b;
    a.SetParentPage(&page);
    b.SetParentPage(&page);
    a.Selected = true;
    a.SetSelectionProp("Printable", Variant(false));
    EXPECT_FALSE(a.GetPrintable());
    EXPECT_TRUE(b.GetPrintable());
    // One BeforeChange and one AfterChange enclose the whole write.
    EXPECT_EQ(designer.Changes, 2);
}

TEST(ViewAssign, CopiesThroughTheDesignRecord) {
    TestView source;
    source.SetName("Memo7");
    source.Memo().SetText("[Sum]");
    source.PreparedForm = true;
    source.mmLeft = 123;
    source.Selected = true;
    TestView copy;
    copy.Assign(&source);
    // Assign changes its source too: PreparedForm is switched off there so that the full design
    // record is copied.
    EXPECT_FALSE(source.PreparedForm);
    EXPECT_EQ(copy.Name(), "Memo7");
    EXPECT_EQ(copy.Memo().Text(), "[Sum]\r\n");
    EXPECT_EQ(copy.mmLeft, 123);
    EXPECT_TRUE(copy.Selected);
}

} // namespace

namespace {

struct StretchingView : TestView {
    bool IsStretchable() const override { return true; }
};

TEST(ViewPopupMenu, TogglesShowTheValueAndWriteTheOppositeToTheSelection) {
    DesignedPage scene;
    FakePage& page = scene.page;
    TestView a, b;
    a.SetParentPage(&page);
    b.SetParentPage(&page);
    a.Selected = b.Selected = true;
    // The two views start out different. The menu shows the value of a, and a click writes its
    // opposite to both, so b stays false instead of being flipped to true.
    b.SetPrintable(false);

    QMenu menu;
    a.DefinePopupMenu(menu);
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[0]->isSeparator());
    EXPECT_EQ(items[1]->text(), QString::fromUtf8("显示"));
    EXPECT_EQ(items[2]->text(), QString::fromUtf8("可打印"));
    EXPECT_TRUE(items[2]->isChecked());
    items[2]->trigger();
    EXPECT_FALSE(a.GetPrintable());
    EXPECT_FALSE(b.GetPrintable());

    StretchingView stretching;
    QMenu longer;
    stretching.DefinePopupMenu(longer);
    // A stretchable view gets two more entries, placed straight after the separator.
    ASSERT_EQ(longer.actions().size(), 5);
    EXPECT_EQ(longer.actions()[1]->text(), QString::fromUtf8("伸展"));
    EXPECT_EQ(longer.actions()[2]->text(), QString::fromUtf8("伸展到最大高度"));
}

} // namespace
