// The work area driven with real mouse events: selecting, the rubber band, moving and sizing
// with handles and grid snapping, inserting by drawing, deleting, and copying and pasting
// through the private clipboard format between two designers.
#include "area_designer.h"

#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/datasource/dataset.h"
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/report/report.h"
#include "designer/editors/band_types_dialog.h"
#include "designer/workarea/palette.h"
#include "platform/db/memory_dataset.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include "support/report_bytes.h"
#include "platform/rtl/codepage.h"
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

namespace {

// Qt's Windows clipboard code uses this form of MIME type to carry a custom native format under
// the name in quotes.
const QString MimeType = "application/x-qt-windows-mime;value=\"YXO_Kalvexitronia\"";

// The memo's text is its own name. The default size of 96 by 24 is a whole number of 8-pixel grid
// steps, so snapping leaves it alone.
TKXMemoView* AddMemoAt(TKXReportPage& page, const char* name, int x, int y, int w = 96, int h = 24) {
    auto* memo = new TKXMemoView;
    memo->SetParentPage(&page);
    memo->SetName(name);
    memo->SetspBounds(x, y, w, h);
    memo->Memo().Add(name);
    return memo;
}

// Returns the concrete band type, so a caller can go straight on to members such as
// SetDataSetName.
template <class Band> Band* AddBandAt(TKXReportPage& page, const char* name, int y, int h) {
    auto* band = new Band;
    band->SetParentPage(&page);
    band->SetName(name);
    band->SetspBounds(0, y, 600, h);
    return band;
}

// Thirty memos M<row><column>: 6 columns 104 pixels apart from x 16, 5 rows 40 apart from y 16.
void AddMemoGrid(TKXReportPage& page) {
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c) {
            // M23 is row 2, column 3: left 16 + 312 = 328, top 16 + 80 = 96. With the default size
            // the gaps are 8 pixels across and 16 down, which is where the rubber bands in the
            // tests can start.
            const std::string name = "M" + std::to_string(r) + std::to_string(c);
            AddMemoAt(page, name.c_str(), 16 + 104 * c, 16 + 40 * r);
        }
}

// Zoomed coordinates are compared because the mouse positions the tests send are in the area's own
// pixels.
QRect At(TKXView* view) {
    return {view->GetZoomedCoord(kxciLeft), view->GetZoomedCoord(kxciTop), view->GetZoomedCoord(kxciWidth),
            view->GetZoomedCoord(kxciHeight)};
}

// Names come in the page's object order, not in the order of the clicks, and expected lists must
// be written that way.
QStringList Selected(TKXReport& report) {
    QStringList names;
    for (TKXView* view : report.Pages().Pages(0)->ViewObjects())
        if (view->Selected) names << QString::fromStdString(view->Name());
    return names;
}

// The pointer is moved to the start before the press, so the area has seen it there. The whole
// distance then arrives in a single move; a test that needs waypoints sends its own events.
void Drag(QWidget* area, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseMove(area, from);
    QTest::mousePress(area, Qt::LeftButton, keys, from);
    QTest::mouseMove(area, to);
    QTest::mouseRelease(area, Qt::LeftButton, keys, to);
}

void Click(QWidget* area, QPoint at, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseMove(area, at);
    QTest::mouseClick(area, Qt::LeftButton, keys, at);
}

// Starts each test with a fresh report of one page holding the thirty memos. The designers are
// locals of the test bodies, so they are destroyed before the report they show.
class WorkSpaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXClassStartup();
        // This style is shared between tests and one of them changes it, so it is put back to its
        // defaults before each.
        KXNewMemoStyle = {};
        Page = Report.Pages().AddReportPage();
        AddMemoGrid(*Page);
    }
    // An answer queued for a dialog that never opened would otherwise be used by a later test.
    void TearDown() override { ClearModalAnswers(); }

    // Waits until the window is exposed, so that mouse events and grabs work on a window that is
    // really shown.
    std::unique_ptr<TAreaDesigner> Open(TKXReport& report) {
        auto designer = std::make_unique<TAreaDesigner>(report);
        designer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
        return designer;
    }
    // Gives null once the object has been deleted, which the deletion test relies on.
    TKXView* Object(const char* name) { return Report.FindObject(name); }

    TKXReport Report;
    TKXReportPage* Page = nullptr;
};

// Checks after each step that the Selected flags and the designer's SelNum agree, since the two
// are kept separately.
TEST_F(WorkSpaceTest, ClickShiftClickAndRubberBandSelect) {
    auto designer = Open(Report);
    TKXWorkSpace* area = designer->Area();
    struct Step {
        const char* Name;
        std::function<void()> Act;
        QStringList Expected;
    };
    // The steps run in order on one designer, and each starts from the selection the last one
    // left: the second shift-click drops M00 only because the first step selected it. The band
    // from (100, 50) to (130, 100) starts in the gap between rows 0 and 1 and only has to touch a
    // memo to take it.
    const std::vector<Step> steps = {
        {"click",
         [&] {
             Click(area, {30, 20});
         },
         {"M00"}},
        {"shift-click extends",
         [&] {
             Click(area, {140, 60}, Qt::ShiftModifier);
         },
         {"M00", "M11"}},
        {"shift-click again drops",
         [&] {
             Click(area, {30, 20}, Qt::ShiftModifier);
         },
         {"M11"}},
        {"click another",
         [&] {
             Click(area, {350, 100});
         },
         {"M23"}},
        {"click on nothing",
         [&] {
             Click(area, {10, 400});
         },
         {}},
        {"rubber band touching four",
         [&] {
             Drag(area, {100, 50}, {130, 100});
         },
         {"M10", "M11", "M20", "M21"}},
        {"ctrl starts a band over an object",
         [&] {
             Drag(area, {30, 20}, {10, 10}, Qt::ControlModifier);
         },
         {"M00"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Act();
        EXPECT_EQ(Selected(Report), step.Expected);
        EXPECT_EQ(designer->SelNum, step.Expected.size());
    }
    EXPECT_EQ(At(Object("M00")), QRect(16, 16, 96, 24)) << "a ctrl drag never moves";
    EXPECT_TRUE(designer->Undo.isEmpty());
}

TEST_F(WorkSpaceTest, MovingSnapsTheDeltaToTheGrid) {
    auto designer = Open(Report);
    TKXWorkSpace* area = designer->Area();
    // An off-grid start tells a snapped distance from a snapped position: moving 13 from 21 gives
    // 21 + 8 = 29, whereas snapping the position would give a multiple of 8.
    Object("M00")->SetspBounds(21, 19, 96, 24);
    struct Case {
        const char* Name;
        bool GridAlign;
        QPoint By;
        QPoint Expected;
    };
    // The cases are chained, each starting where the last one ended. Distances are cut towards
    // zero: in the third, -13 becomes -8 and -17 becomes -16, taking (29, 19) to (21, 3).
    const Case cases[] = {
        {"5 pixels is below the grid", true, {5, 5}, {21, 19}},
        {"13 pixels moves 8", true, {13, 3}, {29, 19}},
        {"negative moves snap too", true, {-13, -17}, {21, 3}},
        {"without the grid", false, {5, 2}, {26, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        designer->GridAlign = c.GridAlign;
        designer->Undo.clear();
        // A point well inside the memo, so the press takes hold of its body and not of a sizing
        // handle.
        const QPoint from = At(Object("M00")).topLeft() + QPoint(20, 10);
        Click(area, from);
        Drag(area, from, from + c.By);
        EXPECT_EQ(At(Object("M00")).topLeft(), c.Expected);
        EXPECT_EQ(At(Object("M00")).size(), QSize(96, 24));
        // Only the first case ends at (21, 19), where it began. A drag that moves nothing must
        // leave no undo entry.
        EXPECT_EQ(designer->Undo, c.Expected == QPoint(21, 19) ? QStringList() : QStringList{"2"});
    }
    // Two selected objects move together.
    designer->GridAlign = true;
    // The distance (16, 24) is already on the grid, so M11 goes from (120, 56) to (136, 80) and
    // M12 from (224, 56) to (240, 80). The plain press on M11 must keep M12 selected.
    Click(area, {140, 60});
    Click(area, {250, 60}, Qt::ShiftModifier);
    Drag(area, {140, 60}, {156, 84});
    EXPECT_EQ(At(Object("M11")).topLeft(), QPoint(136, 80));
    EXPECT_EQ(At(Object("M12")).topLeft(), QPoint(240, 80));
    EXPECT_TRUE(designer->Modified);
}

// Snapping is off, so the expected sizes follow the pointer to the pixel.
TEST_F(WorkSpaceTest, ResizingOneObjectByItsHandles) {
    auto designer = Open(Report);
    designer->GridAlign = false;
    TKXWorkSpace* area = designer->Area();
    TKXView* memo = Object("M44");
    memo->SetspBounds(440, 200, 80, 40);
    struct Case {
        const char* Name;
        QPoint Handle;
        std::vector<QPoint> Path;
        QRect Expected;
    };
    // Each case starts from the rectangle of the one before. An edge handle ignores movement along
    // its edge: the right one, dragged to (530, 300), changes only the width, 530 - 440 = 90. In
    // the last case the fixed corner is (530, 248); the pointer passes it and stops at (556, 274),
    // so that corner becomes the top left of a 26 by 26 memo.
    const Case cases[] = {
        {"bottom-right grows", {520, 240}, {{536, 248}}, {440, 200, 96, 48}},
        {"right edge middle", {536, 224}, {{530, 300}}, {440, 200, 90, 48}},
        {"top edge middle", {485, 200}, {{400, 190}}, {440, 190, 90, 58}},
        {"top-left past bottom-right flips", {440, 190}, {{540, 258}, {556, 274}}, {530, 248, 26, 26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The memo has to be selected first, because a press on a handle's position sizes only a
        // selected object.
        Click(area, {At(memo).center()});
        QTest::mouseMove(area, c.Handle);
        QTest::mousePress(area, Qt::LeftButton, {}, c.Handle);
        // The moves are sent one by one, so the flip is tested with the pointer crossing the fixed
        // corner and then going on.
        for (QPoint p : c.Path)
            QTest::mouseMove(area, p);
        QTest::mouseRelease(area, Qt::LeftButton, {}, c.Path.back());
        EXPECT_EQ(At(memo), c.Expected);
        EXPECT_EQ(Selected(Report), QStringList{"M44"});
    }
}

TEST_F(WorkSpaceTest, ResizingSeveralScalesFromTheirCorner) {
    auto designer = Open(Report);
    designer->GridAlign = false;
    TKXWorkSpace* area = designer->Area();
    Object("M40")->SetspBounds(0, 300, 30, 20);
    Object("M41")->SetspBounds(30, 300, 30, 20);
    Object("M42")->SetspBounds(60, 300, 30, 20);
    // The band needs only to touch the three memos: x 5 to 85 reaches into the first and last of
    // them, and y 310 into their height.
    Drag(area, {5, 290}, {85, 310}, Qt::ControlModifier);
    ASSERT_EQ(Selected(Report), QStringList({"M40", "M41", "M42"}));
    // The bottom-right handle of the rightmost object.
    QTest::mouseMove(area, {90, 320});
    QTest::mousePress(area, Qt::LeftButton, {}, {90, 320});
    QTest::mouseMove(area, {125, 330});
    QTest::mouseRelease(area, Qt::LeftButton, {}, {125, 330});
    // The group grows from 90 to 125 wide, so the edges 0, 30, 60 and 90 land on 0, 41.7, 83.3 and
    // 125, rounded to 0, 42, 83 and 125. The widths 42, 41 and 42 are the differences, which keeps
    // the neighbours touching; rounding each width alone would give 42 three times and an overlap.
    EXPECT_EQ(At(Object("M40")), QRect(0, 300, 42, 30));
    EXPECT_EQ(At(Object("M41")), QRect(42, 300, 41, 30));
    EXPECT_EQ(At(Object("M42")), QRect(83, 300, 42, 30));
    // Sizing the whole group is one undo step, not one for each object.
    EXPECT_EQ(designer->Undo, QStringList{"2"});
}

TEST_F(WorkSpaceTest, DraggingTheSharedEdgeOfTwoObjects) {
    auto designer = Open(Report);
    designer->GridAlign = false;
    TKXWorkSpace* area = designer->Area();
    Object("M40")->SetspBounds(0, 300, 50, 20);
    Object("M41")->SetspBounds(50, 300, 40, 20);
    struct Case {
        const char* Name;
        int By;
        QRect Left, Right;
    };
    // The outer edges stay at 0 and 90, so what one memo gains the other loses. The second case
    // asks for 40 while the right memo is only 30 wide, and the drag is refused whole instead of
    // being cut to fit. The third starts from the first case's result: 60 - 20 = 40.
    const Case cases[] = {
        {"ten to the right", 10, {0, 300, 60, 20}, {60, 300, 30, 20}},
        {"too far changes nothing", 40, {0, 300, 60, 20}, {60, 300, 30, 20}},
        {"back to the left", -20, {0, 300, 40, 20}, {40, 300, 50, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Drops the pair left selected by the previous case; a shift-click on M41 while it is
        // still selected would take it out of the selection.
        Click(area, {400, 600});
        Click(area, {At(Object("M40")).center()});
        Click(area, {At(Object("M41")).center()}, Qt::ShiftModifier);
        const QPoint edge(At(Object("M41")).left(), 310);
        Drag(area, edge, edge + QPoint(c.By, 0));
        EXPECT_EQ(At(Object("M40")), c.Left);
        EXPECT_EQ(At(Object("M41")), c.Right);
    }
}

// The palette's memo button, then a rectangle drawn on the page: the memo is made and the
// palette's selection button is down again.
TEST_F(WorkSpaceTest, ThePaletteChoosesWhatTheWorkAreaInserts) {
    auto designer = Open(Report);
    auto* palette = new TKXToolbarComponent(designer.get());
    palette->setGeometry(0, 40, 34, 400);
    palette->show();
    palette->RebuildForPage();
    // The link works both ways: the memo button switches the area out of selecting, and the
    // finished drawing brings the palette back to its selection button.
    KXConnectPalette(*palette, *designer->Area());
    const size_t count = Page->ViewObjects().size();

    QTest::mouseClick(palette->MemoButton, Qt::LeftButton);
    EXPECT_FALSE(designer->Area()->SelectMode);
    Drag(designer->Area(), {42, 301}, {203, 343});
    ASSERT_EQ(Page->ViewObjects().size(), count + 1);
    EXPECT_NE(dynamic_cast<TKXMemoView*>(Page->ViewObjects().back()), nullptr);
    EXPECT_TRUE(designer->Area()->SelectMode);
    EXPECT_TRUE(palette->SelectButton->isChecked());
    EXPECT_FALSE(palette->MemoButton->isChecked());
}

TEST_F(WorkSpaceTest, InsertingByDrawingAndDeleting) {
    auto designer = Open(Report);
    TKXWorkSpace* area = designer->Area();
    // Frame 1 is the top one. Setting it alone shows that a drawn memo takes each frame from the
    // style, as the left frame must stay off.
    KXNewMemoStyle.Frames[1] = true;
    KXNewMemoStyle.FontSize = 12;
    int toolResets = 0;
    area->OnToolReset = [&] { ++toolResets; };
    area->StartInsert(kxtcMemo);
    // The corner (42, 301) is rounded down to (40, 296), and the size 161 by 42 is cut to 160 by
    // 40, each to a multiple of 8.
    Drag(area, {42, 301}, {203, 343});
    TKXView* drawn = Page->ViewObjects().back();
    auto* memo = dynamic_cast<TKXMemoView*>(drawn);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(At(memo), QRect(40, 296, 160, 40)) << "corner and size snapped to the grid";
    EXPECT_TRUE(memo->TopFrame().Visible && !memo->LeftFrame().Visible);
    EXPECT_EQ(memo->Font().Size(), 12);
    EXPECT_EQ(Selected(Report), QStringList{QString::fromStdString(memo->Name())});
    EXPECT_EQ(designer->Undo, QStringList{"0"});
    EXPECT_EQ(toolResets, 1);
    EXPECT_TRUE(area->SelectMode);

    // A click with a kept tool gives the default size; the tool stays chosen.
    area->StartInsert(kxtcMemo, true);
    // A press and release at one point has no size to use, so the default of 96 by 24 applies,
    // with the corner 300 rounded down to 296. The second argument of StartInsert keeps the tool,
    // so SelectMode stays false until SelectTool is called.
    Click(area, {300, 400});
    EXPECT_EQ(At(Page->ViewObjects().back()), QRect(296, 400, 96, 24));
    EXPECT_FALSE(area->SelectMode);
    area->SelectTool();

    // Refused while the designer may not create objects.
    const size_t count = Page->ViewObjects().size();
    // Restrictions is a set of bits, so the constant is a bit position and has to be shifted.
    designer->Restrictions = 1 << kxdrDontCreateObj;
    area->StartInsert(kxtcMemo);
    Drag(area, {400, 400}, {480, 440});
    EXPECT_EQ(Page->ViewObjects().size(), count);
    designer->Restrictions = 0;

    // Deleting keeps an object that may not be deleted.
    Drag(area, {10, 10}, {230, 30}, Qt::ControlModifier);
    // The drag above touches M00, M01 and M02, the last by 6 pixels. Only M01 is protected, so the
    // other two must go and it must stay.
    Object("M01")->Restrictions = 1 << kxrtDontDelete;
    designer->Undo.clear();
    // The designer's own restriction is tried first: it refuses the whole deletion, and the
    // selection survives for the second attempt.
    designer->Restrictions = 1 << kxdrDontDeleteObj;
    area->DeleteSelected(true);
    EXPECT_EQ(Page->ViewObjects().size(), count);
    designer->Restrictions = 0;
    area->DeleteSelected(true);
    EXPECT_EQ(Object("M00"), nullptr);
    EXPECT_EQ(Object("M02"), nullptr);
    EXPECT_NE(Object("M01"), nullptr);
    EXPECT_EQ(Page->ViewObjects().size(), count - 2);
    // Two objects went in one deletion, which makes a single undo entry; the refused attempt added
    // none.
    EXPECT_EQ(designer->Undo, QStringList{"1"});
}

// A memo taller than its master data band still offers the fields of the band its top lies in.
TEST_F(WorkSpaceTest, AMemoStickingOutOfItsBandOffersTheBandsFields) {
    TMemoryDataSet table;
    table.FieldDefs().Add("name", ftString, 20);
    table.Open();
    TKXDBDataSet items;
    items.SetName("Items");
    items.SetAliasName("Items");
    items.SetDataSet(&table);
    // The band covers y 240 to 300 and the memo 280 to 340, so the memo hangs 40 pixels below it.
    AddBandAt<TKXBandMasterData>(*Page, "MasterData1", 240, 60)->SetDataSetName("Items");
    TKXMemoView* tall = AddMemoAt(*Page, "Tall", 100, 280, 120, 60);
    auto designer = Open(Report);
    TKXWorkSpace* area = designer->Area();
    // At y 320 the pointer is inside the memo but already below the band, so the band must be
    // found from the memo's top, not from the pointer.
    QTest::mouseMove(area, {150, 320});
    EXPECT_EQ(area->DropDownObject, tall);
    // The drop-down box is by the memo's top right corner; the memo's right edge is at 220.
    Click(area, {214, 285});
    ASSERT_TRUE(area->DropDownList->isVisible());
    ASSERT_EQ(area->DropDownList->count(), 1);
    EXPECT_EQ(area->DropDownList->item(0)->text(), "name");
}

// A memo in a master data band offers the band's fields in a list under its drop-down box; a
// field dropped on the area becomes a memo of that field; a double click edits the object.
TEST_F(WorkSpaceTest, BindingMemosToFields) {
    TMemoryDataSet table;
    table.FieldDefs().Add("name", ftString, 20);
    table.FieldDefs().Add("qty", ftInteger);
    table.Open();
    TKXDBDataSet items;
    items.SetName("Items");
    items.SetAliasName("Items");
    items.SetDataSet(&table);
    // The band refers to the data set by name, so this must match the name given to items above.
    AddBandAt<TKXBandMasterData>(*Page, "MasterData1", 240, 60)->SetDataSetName("Items");
    TKXMemoView* bound = AddMemoAt(*Page, "Bound", 100, 250, 120, 24);
    auto designer = Open(Report);
    TKXWorkSpace* area = designer->Area();
    // This point is over M00, which lies in no data band, so an object under the pointer is not
    // enough to offer a list.
    QTest::mouseMove(area, {20, 20});
    EXPECT_EQ(area->DropDownObject, nullptr);
    QTest::mouseMove(area, {150, 260});
    EXPECT_EQ(area->DropDownObject, bound);
    Click(area, {214, 255});
    ASSERT_TRUE(area->DropDownList->isVisible());
    QStringList fields;
    for (int i = 0; i < area->DropDownList->count(); ++i)
        fields << area->DropDownList->item(i)->text();
    EXPECT_EQ(fields, QStringList({"name", "qty"}));
    // Cleared so that the calls checked below come only from choosing the field.
    designer->Calls.clear();
    QListWidgetItem* qty = area->DropDownList->item(1);
    // Item rectangles are in the coordinates of the list's viewport, so the click has to go there
    // and not to the list itself.
    QTest::mouseClick(area->DropDownList->viewport(), Qt::LeftButton, {},
                      area->DropDownList->visualItemRect(qty).center());
    EXPECT_FALSE(area->DropDownList->isVisible());
    EXPECT_EQ(bound->GetDataField(), "[Items.\"qty\"]");
    EXPECT_TRUE(bound->GetDBFieldOnly());
    EXPECT_EQ(designer->Calls, QStringList({"BeforeChange", "AfterChange"}));

    // Dragged from the insert-fields window and dropped.
    QMimeData field;
    // The dragged data is the bare field reference; the memo made from it gets the square
    // brackets.
    field.setData(KXFieldDragFormat, "Items.\"name\"");
    QDragEnterEvent enter({90, 390}, Qt::CopyAction, &field, Qt::LeftButton, {});
    QDragMoveEvent move({101, 402}, Qt::CopyAction, &field, Qt::LeftButton, {});
    QDropEvent drop(QPointF(101, 402), Qt::CopyAction, &field, Qt::LeftButton, {});
    // Sent in the order of a real drag: enter, move, drop.
    for (QEvent* event : std::initializer_list<QEvent*>{&enter, &move, &drop})
        QApplication::sendEvent(area, event);
    EXPECT_TRUE(drop.isAccepted());
    auto* dropped = dynamic_cast<TKXMemoView*>(Page->ViewObjects().back());
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->Memo().Text(), "[Items.\"name\"]\r\n");
    EXPECT_TRUE(dropped->GetDBFieldOnly());
    // The drop point rounded down would be (96, 400). The expected corner agrees with the entry
    // point (90, 390) rounded to (88, 384), plus the move of (11, 12) cut to (8, 8).
    EXPECT_EQ(At(dropped), QRect(96, 392, 96, 24));
    EXPECT_TRUE(area->SelectMode);

    Click(area, {30, 20});
    designer->Calls.clear();
    QTest::mouseDClick(area, Qt::LeftButton, {}, {30, 20});
    EXPECT_TRUE(designer->Calls.contains("ShowMemoEditor M00"));
    EXPECT_EQ(Selected(Report), QStringList{"M00"});
}

TEST_F(WorkSpaceTest, TheBandToolAsksForTheBandType) {
    auto designer = Open(Report);
    TKXWorkSpace* area = designer->Area();
    // The dialog is cancelled first and accepted second. Both ways must return to selecting, and
    // the single undo entry checked at the end shows that the cancelled try left nothing behind.
    for (const bool chosen : {false, true}) {
        area->StartInsert(kxkBand);
        if (chosen)
            PushModalAnswer(AcceptWith([](QDialog& dialog) {
                static_cast<TKXBandTypesForm&>(dialog).Buttons[kxbtPageFooter]->click();
            }));
        else
            PushModalAnswer(CancelDialog());
        // The answer has to be queued before the drag, because the dialog opens while the drag's
        // events are being handled and would otherwise wait for a user.
        Drag(area, {0, 600}, {100, 640});
        EXPECT_TRUE(area->SelectMode);
    }
    auto* band = dynamic_cast<TKXCustomBandView*>(Page->ViewObjects().front());
    ASSERT_NE(band, nullptr) << "bands are sorted first";
    EXPECT_EQ(band->BandType, kxbtPageFooter);
    EXPECT_TRUE(band->Selected);
    EXPECT_EQ(At(band).top(), 600);
    EXPECT_EQ(designer->Undo, QStringList{"0"});
}

// A session of steps on thirty objects ends in the layout a report built in code gives, byte
// for byte.
TEST_F(WorkSpaceTest, EditedLayoutSavesAsExpected) {
    // The expected report starts from the same thirty memos and receives the results of the edits
    // as plain numbers, with no designer involved.
    TKXReport expected;
    TKXReportPage* expectedPage = expected.Pages().AddReportPage();
    AddMemoGrid(*expectedPage);
    {
        auto designer = Open(Report);
        TKXWorkSpace* area = designer->Area();
        Click(area, {30, 20});
        Drag(area, {30, 20}, {46, 44});     // M00 by (16, 24)
        // The band starts in the gap above row 3, whose top is 136, and ends at x 300, short of
        // the fourth column at 328.
        Drag(area, {100, 130}, {300, 140}); // band over M30..M32
        Drag(area, {140, 140}, {148, 140}); // those three by (8, 0)
        Click(area, {600, 180});            // M45
        QTest::mouseMove(area, {632, 200}); // its bottom-right handle
        QTest::mousePress(area, Qt::LeftButton, {}, {632, 200});
        QTest::mouseMove(area, {648, 208});
        QTest::mouseRelease(area, Qt::LeftButton, {}, {648, 208});
        Click(area, {350, 60}); // M13 deleted
        area->DeleteSelected(true);
        area->StartInsert(kxtcMemo);
        Drag(area, {16, 400}, {112, 424});
    }
    Report.FindObject("M00")->Selected = false;
    expected.FindObject("M00")->SetspBounds(32, 40, 96, 24);
    for (const char* name : {"M30", "M31", "M32"}) {
        TKXView* view = expected.FindObject(name);
        view->SetspCoord(kxciLeft, view->GetspCoord(kxciLeft) + 8);
    }
    // M45 starts at (536, 176) with its bottom right corner at (632, 200). Dragging that corner by
    // (16, 8) makes it 112 by 32.
    expected.FindObject("M45")->SetspBounds(536, 176, 112, 32);
    // The new memo is added after this deletion, as in the session, so both pages hold their
    // objects in the same order, which a byte comparison needs.
    expectedPage->Delete(expectedPage->FindObjectIndex("M13"));
    auto* memo = new TKXMemoView;
    memo->SetParentPage(expectedPage);
    memo->SetspBounds(16, 400, 96, 24);
    // A drawn memo takes its font and fill from KXNewMemoStyle, while one made in code does not,
    // so they are set here by hand.
    memo->Font().SetName(KXNewMemoStyle.FontName);
    memo->Font().SetSize(KXNewMemoStyle.FontSize);
    memo->Font().SetStyle({});
    memo->Font().SetColor(KXNewMemoStyle.FontColor);
    memo->Font().SetCharset(TFontCharset(KXNewMemoStyle.FontCharset));
    memo->SetFillColor(KXNewMemoStyle.FillColor);
    memo->ReservedWord = 0;
    for (TKXView* view : Report.Pages().Pages(0)->ViewObjects())
        view->Selected = false;
    // Compared as hex so that a failure prints readable text.
    EXPECT_EQ(LayoutBytes(Report).toHex(), LayoutBytes(expected).toHex());
}

// Adds a second report whose only object is also called M00, so a pasted M00 meets a name already
// in use.
class ClipboardTest : public WorkSpaceTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because it registers the classes before more objects are
        // made.
        WorkSpaceTest::SetUp();
        Target = Other.Pages().AddReportPage();
        AddMemoAt(*Target, "M00", 500, 500);
    }
    void SetClipboard(const QByteArray& bytes) {
        auto* data = new QMimeData;
        data->setData(MimeType, bytes);
        // The clipboard takes ownership of the data object, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
    }

    TKXReport Other;
    TKXReportPage* Target = nullptr;
};

TEST_F(ClipboardTest, CopyInOneDesignerPasteInAnother) {
    auto source = Open(Report);
    // Clicked out of page order on purpose: M11, M22, then M00. The checks on the second paste
    // show that the copies still come in page order.
    Click(source->Area(), {140, 60});
    Click(source->Area(), {250, 100}, Qt::ShiftModifier);
    Click(source->Area(), {30, 20}, Qt::ShiftModifier);
    source->Area()->CopyToClipboard();
    const QByteArray block = QGuiApplication::clipboard()->mimeData()->data(MimeType);
    ASSERT_GE(block.size(), 4);
    // The block opens with the object count as a 32-bit little-endian number.
    EXPECT_EQ(block.left(4), QByteArray("\x03\x00\x00\x00", 4));
    // After the type code comes a 16-bit little-endian length, 11 for "TKXMemoView", and then the
    // name itself.
    EXPECT_EQ(block.mid(4, 6), QByteArray("\x00\x0b\x00TKX", 6)) << "memo type code, then its class name";

    auto target = Open(Other);
    target->Area()->PasteAt({200, 300});
    std::map<std::string, QRect> pasted;
    for (TKXView* view : Target->ViewObjects())
        if (view->Selected) pasted[view->Name()] = At(view);
    // M00 is taken on the target page and is renamed; the others keep their names. The block
    // moves its top-left corner (16, 16) towards the mouse by whole grid steps of 8: by
    // (184, 284) snapped to (184, 280).
    ASSERT_EQ(pasted.size(), 3u);
    // From (120, 56): 120 + 184 = 304 and 56 + 280 = 336. The same shift applies to each object,
    // so the block keeps its shape.
    EXPECT_EQ(pasted["M11"], QRect(304, 336, 96, 24));
    EXPECT_EQ(pasted["M22"], QRect(408, 376, 96, 24));
    EXPECT_EQ(pasted["Memo1"], QRect(200, 296, 96, 24));
    EXPECT_EQ(At(Other.FindObject("M00")), QRect(500, 500, 96, 24));
    EXPECT_EQ(target->SelNum, 3);
    EXPECT_TRUE(target->Modified);
    EXPECT_EQ(target->Undo, QStringList{"0"});

    // Pasting again with the mouse outside a scrolled area: at the visible top-left corner,
    // rounded down to the grid.
    target->Area()->move(-50, -75);
    // With the area moved by (-50, -75) its first visible point is (50, 75), which rounds down to
    // (48, 72).
    target->Area()->PasteAt({-100, -100});
    const std::vector<TKXView*>& objects = Target->ViewObjects();
    // The three newest objects are at the end of the list: the copy of M00 first and that of M22
    // last, 208 to the right and 80 below, as on the source page.
    EXPECT_EQ(At(objects[objects.size() - 3]).topLeft(), QPoint(48, 72));
    EXPECT_EQ(At(objects.back()).topLeft(), QPoint(48 + 208, 72 + 80));
}

TEST_F(ClipboardTest, BandsThatMayExistOnceAreNotPastedTwice) {
    AddBandAt<TKXBandPageHeader>(*Page, "PageHeader1", 0, 10);
    AddBandAt<TKXBandGroupHeader>(*Page, "GroupHeader1", 10, 10);
    // The target already has a page header, so PageHeader1 must be left out, while the group
    // header may be pasted.
    AddBandAt<TKXBandPageHeader>(*Target, "TargetHeader", 0, 10);
    auto source = Open(Report);
    // Flags are set directly, which selects the two bands and M00 without any mouse work; copying
    // goes by these flags.
    for (TKXView* view : Page->ViewObjects())
        view->Selected = view->BandMark || view->Name() == "M00";
    source->Area()->CopyToClipboard();
    auto target = Open(Other);
    target->Area()->PasteAt({300, 300});
    QStringList names;
    for (TKXView* view : Target->ViewObjects())
        if (view->Selected) names << QString::fromStdString(view->Name());
    EXPECT_EQ(names, QStringList({"GroupHeader1", "Memo1"})) << "bands first after sorting";
}

TEST_F(ClipboardTest, ABlockThatCannotBeReadChangesNothing) {
    auto source = Open(Report);
    Click(source->Area(), {30, 20});
    source->Area()->CopyToClipboard();
    const QByteArray one = QGuiApplication::clipboard()->mimeData()->data(MimeType);
    struct Case {
        const char* Name;
        QByteArray Block;
    };
    QByteArray announcingMore = one;
    // The count's low byte now says 5 while a single record follows. That record reads well, so
    // the failure comes only after one object has been read.
    announcingMore[0] = 5;
    const Case cases[] = {
        {"announces more objects than it holds", announcingMore},
        {"cut short inside the record", one.left(one.size() - 7)},
        {"cut short inside the count", one.left(2)},
        {"negative count", QByteArray("\xff\xff\xff\xff", 4)},
    };
    auto target = Open(Other);
    // Something is selected beforehand so that a failed paste can be seen to keep the selection as
    // well as the objects.
    Target->ViewObjects().front()->Selected = true;
    target->SelNum = 1;
    // Taken once, before the loop: each failed paste is compared with the untouched state, so a
    // change left by one case would show in the later ones too.
    const QByteArray before = LayoutBytes(Other);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetClipboard(c.Block);
        try {
            // Must throw; coming back normally is itself a failure.
            target->Area()->PasteAt({100, 100});
            ADD_FAILURE() << "pasted";
        } catch (const EReadError& error) {
            // The user is told it is the clipboard's block, in Chinese.
            EXPECT_TRUE(cp936::ToUnicode(error.Message()).startsWith(QString::fromUtf8("剪贴板中的对象数据已损坏")))
                << cp936::ToUtf8(error.Message());
        }
        EXPECT_EQ(LayoutBytes(Other), before);
        EXPECT_TRUE(Target->ViewObjects().front()->Selected);
        EXPECT_EQ(target->SelNum, 1);
        EXPECT_FALSE(target->Modified);
        EXPECT_TRUE(target->Undo.isEmpty());
    }
}

// The picture of a work area with a few objects selected, for a person to look at.
TEST_F(WorkSpaceTest, ScreenshotOfASelection) {
    AddBandAt<TKXBandMasterData>(*Page, "MasterData1", 240, 60);
    auto designer = Open(Report);
    TKXWorkSpace* area = designer->Area();
    // Touches M10, M11 and M12 only: row 0 ends at y 40 and row 2 starts at 96.
    Drag(area, {100, 50}, {230, 90}, Qt::ControlModifier);
    QTest::mouseMove(area, {500, 500});
    const QImage image = area->grab().toImage();
    // A fixed name in the temporary folder, so each run replaces the picture of the last.
    const QString path = QDir::temp().filePath("kx_work_space_selection.png");
    EXPECT_TRUE(image.save(path));
    // Handles are drawn inverted at the corners of the selected objects.
    EXPECT_EQ(image.pixelColor(119, 55), QColor(Qt::black));
    // The pixel checked above is just outside the top left corner of M11, which is selected. This
    // one is at the same place by M00, which is not, so it keeps the page's white.
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::white));
}

} // namespace
