// The band designer's commands, layout tools and keys, driven through toolbar clicks, menu
// items and key events on a small layout; their effect is read back from the saved layout.
#include "band_designer_support.h"
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/pages/page.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "core/report/report_operations.h"
#include "designer/band/designer_component.h"
#include "designer/band/designer_window.h"
#include "designer/contract/designer_form.h"
#include "designer/controls/tab_control.h"
#include "designer/insp/insp_form.h"
#include "designer/workarea/work_space.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/streams.h"

#include "support/report_bytes.h"
#include "support/message_answers.h"
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

struct Box {
    int Left, Top, Width, Height;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.Left << "," << b.Top << "," << b.Width << "," << b.Height << ")";
}

Box BoxOf(const TKXView* view) {
    return {view->GetspCoord(kxciLeft), view->GetspCoord(kxciTop), view->GetspCoord(kxciWidth),
            view->GetspCoord(kxciHeight)};
}

TKXMemoView* AddMemo(TKXCustomPage& page, const char* name, Box box) {
    auto* memo = new TKXMemoView;
    memo->SetParentPage(&page);
    memo->SetName(name);
    memo->SetspBounds(box.Left, box.Top, box.Width, box.Height);
    memo->Memo().Add(name);
    return memo;
}

template <class Band> Band* AddBand(TKXCustomPage& page, const char* name, int top, int height) {
    auto* band = new Band;
    band->SetParentPage(&page);
    band->SetName(name);
    band->SetspBounds(0, top, 600, height);
    return band;
}

// The report as the saved layout gives it back.
std::unique_ptr<TKXReport> Reloaded(TKXReport& report) {
    TMemoryStream stream;
    report.SaveToStream(stream);
    stream.SetPosition(0);
    auto copy = std::make_unique<TKXReport>();
    copy->LoadFromStream(stream);
    return copy;
}

// Three memos in a master data band below a title memo:
//   A (20,130,100,20), B (200,145,60,30), C (90,150,70,16); band at top 120, 80 high.
class BandCommandsTest : public ::testing::Test {
  public:
    void SetUp() override {
        KXClassStartup();
        FPrevious = KXDesignerClass;
        KXRegisterBandDesigner();
        BuildLayout();
    }
    void BuildLayout() {
        Report.DesignerClass = KXDesignerClass;
        Report.NewReport();
        TKXReportPage* page = Report.Pages().AddReportPage();
        page->SetName("Page1");
        AddMemo(*page, "Title", {20, 20, 120, 24});
        AddBand<TKXBandMasterData>(*page, "MasterData1", 120, 80);
        AddMemo(*page, "A", {20, 130, 100, 20});
        AddMemo(*page, "B", {200, 145, 60, 30});
        AddMemo(*page, "C", {90, 150, 70, 16});
        Report.Pages().AddReportPage()->SetName("Page2");
        Report.Modified = false;
    }
    void TearDown() override {
        if (Form) Close();
        ClearModalAnswers();
        KXDesignerClass = FPrevious;
    }

    TKXDesignerForm& Open(TKXDesignerRestrictions restrictions = 0) {
        Component.DesignerRestrictions = restrictions;
        Form = ShowBandDesigner(Report);
        return *Form;
    }
    void Close() {
        Form->SetModified(false);
        CloseBandDesigner(Report, Form);
    }
    TKXView* Object(const char* name) { return Report.FindObject(name); }
    // Selects the objects by clicking them, the first alone and the others with Shift.
    void Select(const std::vector<const char*>& names) {
        bool first = true;
        for (const char* name : names) {
            TKXView* view = Object(name);
            const QPoint at =
                view->BandMark ? QPoint(4, view->GetZoomedCoord(kxciBottom) - 4) : ViewCenter(view);
            MouseClickAt(Form->Area(), at, first ? Qt::NoModifier : Qt::ShiftModifier);
            first = false;
        }
    }
    void Key(int key, Qt::KeyboardModifiers keys = {}) { QTest::keyClick(Form.get(), Qt::Key(key), keys); }
    void ClickButton(const char* name) {
        QToolButton* button = Form->Button(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    TKXDesigner Component;
    TKXReport Report;
    std::unique_ptr<TKXDesignerForm> Form;
    const TClassInfo* FPrevious = nullptr;
};

// --- align and size tools ----------------------------------------------------------------------

// Each tool on A, B and C (C, last on the page, is the reference) against positions worked out
// by hand; undo gives the layout back byte for byte.
TEST_F(BandCommandsTest, AlignAndSizeToolsOnThreeObjects) {
    struct Case {
        const char* Button;
        std::function<std::array<Box, 3>(int areaWidth, int areaHeight)> Expected;
    };
    const Box a{20, 130, 100, 20}, b{200, 145, 60, 30}, c{90, 150, 70, 16};
    const auto lefts = [=](int la, int lb, int lc) {
        return std::array<Box, 3>{Box{la, a.Top, a.Width, a.Height}, Box{lb, b.Top, b.Width, b.Height},
                                  Box{lc, c.Top, c.Width, c.Height}};
    };
    const auto tops = [=](int ta, int tb, int tc) {
        return std::array<Box, 3>{Box{a.Left, ta, a.Width, a.Height}, Box{b.Left, tb, b.Width, b.Height},
                                  Box{c.Left, tc, c.Width, c.Height}};
    };
    const auto widths = [=](int w) {
        return std::array<Box, 3>{Box{a.Left, a.Top, w, a.Height}, Box{b.Left, b.Top, w, b.Height},
                                  Box{c.Left, c.Top, w, c.Height}};
    };
    const auto heights = [=](int h) {
        return std::array<Box, 3>{Box{a.Left, a.Top, a.Width, h}, Box{b.Left, b.Top, b.Width, h},
                                  Box{c.Left, c.Top, c.Width, h}};
    };
    const Case cases[] = {
        {"btnAlignLeftEdges", [&](int, int) { return lefts(90, 90, 90); }},
        {"btnCenterHorz", [&](int, int) { return lefts(75, 95, 90); }}, // 90 + 35 - w/2
        {"btnAlignRightEdges", [&](int, int) { return lefts(60, 100, 90); }},
        {"btnAlignTopEdges", [&](int, int) { return tops(150, 150, 150); }},
        {"btnCenterVert", [&](int, int) { return tops(148, 143, 150); }}, // 150 + 8 - h/2
        {"btnAlignBottomEdges", [&](int, int) { return tops(146, 136, 150); }},
        // Page order A, B, C decides, not the positions: B goes half way from A to C.
        {"btnSpaceHorz", [&](int, int) { return lefts(20, 55, 90); }},
        {"btnSpaceVert", [&](int, int) { return tops(130, 140, 150); }},
        // The span 20..260 centred in the work area's width; 130..175 in its height.
        {"btnCenterWindowHorz",
         [&](int w, int) {
             const int shift = -20 - (240 - w) / 2;
             return lefts(20 + shift, 200 + shift, 90 + shift);
         }},
        {"btnCenterWindowVert",
         [&](int, int h) {
             const int shift = -130 - (45 - h) / 2;
             return tops(130 + shift, 145 + shift, 150 + shift);
         }},
        // Sorted by left: A, C, B; end to end from A's right edge.
        {"btnJoinHorz", [&](int, int) { return lefts(20, 190, 120); }},
        {"btnJoinVert", [&](int, int) { return tops(130, 150, 180); }},
        {"btnNarrowest", [&](int, int) { return widths(60); }},
        {"btnWidest", [&](int, int) { return widths(100); }},
        {"btnShortest", [&](int, int) { return heights(16); }},
        {"btnTallest", [&](int, int) { return heights(30); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Button);
        TKXDesignerForm& form = Open();
        const QByteArray before = LayoutBytes(Report);
        Select({"A", "B", "C"});
        ASSERT_EQ(form.SelNum, 3);
        ClickButton(test.Button);
        const std::unique_ptr<TKXReport> saved = Reloaded(Report);
        const std::array<Box, 3> expected = test.Expected(form.Area()->width(), form.Area()->height());
        EXPECT_EQ(BoxOf(saved->FindObject("A")), expected[0]);
        EXPECT_EQ(BoxOf(saved->FindObject("B")), expected[1]);
        EXPECT_EQ(BoxOf(saved->FindObject("C")), expected[2]);
        EXPECT_TRUE(form.GetModified());
        ClickButton("btnUndo");
        EXPECT_EQ(LayoutBytes(Report), before);
        Close();
    }
}

// The tools that need several objects are disabled for one; the centring tools are not.
TEST_F(BandCommandsTest, AlignToolsNeedTwoObjects) {
    TKXDesignerForm& form = Open();
    Select({"A"});
    for (const char* name :
         {"btnAlignLeftEdges", "btnSpaceHorz", "btnJoinHorz", "btnNarrowest", "btnTallest"})
        EXPECT_FALSE(form.Button(name)->isEnabled()) << name;
    EXPECT_TRUE(form.Button("btnCenterWindowHorz")->isEnabled());
    Select({"A", "C"});
    EXPECT_TRUE(form.Button("btnAlignLeftEdges")->isEnabled());
    // Space with two objects moves nothing.
    const QByteArray before = LayoutBytes(Report);
    ClickButton("btnSpaceHorz");
    EXPECT_EQ(LayoutBytes(Report), before);
}

// Align left with the band selected lays its objects out in a row from 0 at the leftmost
// selected object's top; Align right lays them against the work area's right edge.
TEST_F(BandCommandsTest, AligningWithTheBandSelectedLaysItsObjectsInARow) {
    TKXDesignerForm& form = Open();
    const QByteArray before = LayoutBytes(Report);
    Select({"C", "B", "MasterData1"});
    ASSERT_EQ(form.SelNum, 3);
    ClickButton("btnAlignLeftEdges");
    auto saved = Reloaded(Report);
    EXPECT_EQ(BoxOf(saved->FindObject("A")), (Box{0, 150, 100, 20}));
    EXPECT_EQ(BoxOf(saved->FindObject("B")), (Box{100, 150, 60, 30}));
    EXPECT_EQ(BoxOf(saved->FindObject("C")), (Box{160, 150, 70, 16}));
    ClickButton("btnAlignRightEdges");
    saved = Reloaded(Report);
    const int right = form.Area()->width();
    // C is now the selected object with the greatest right edge.
    EXPECT_EQ(BoxOf(saved->FindObject("C")), (Box{right - 70, 150, 70, 16}));
    EXPECT_EQ(BoxOf(saved->FindObject("B")), (Box{right - 130, 150, 60, 30}));
    EXPECT_EQ(BoxOf(saved->FindObject("A")), (Box{right - 230, 150, 100, 20}));
    // A moved without being selected; undo brings it back as well.
    ClickButton("btnUndo");
    ClickButton("btnUndo");
    EXPECT_EQ(LayoutBytes(Report), before);
}

// The second band's objects take the first band's starting left and widths, position by
// position, and stand end to end at the top and height of their leftmost object.
TEST_F(BandCommandsTest, ArrangingTwoBandsCopiesTheFirstRow) {
    TKXCustomPage& page = *Report.Pages().Pages(0);
    AddBand<TKXBandMasterData>(page, "MasterData2", 220, 60);
    AddMemo(page, "D", {300, 230, 40, 20});
    AddMemo(page, "E", {10, 240, 30, 10});
    TKXDesignerForm& form = Open();
    const QByteArray before = LayoutBytes(Report);
    Select({"MasterData1", "MasterData2"});
    ASSERT_EQ(form.SelNum, 2);
    form.Popup1->popup(form.mapToGlobal(QPoint(200, 200)));
    QAction* arrange = form.Popup1->findChild<QAction*>("padpopArrange");
    ASSERT_NE(arrange, nullptr);
    EXPECT_EQ(arrange->text(), "自动对齐");
    arrange->trigger();
    form.Popup1->close();
    auto saved = Reloaded(Report);
    EXPECT_EQ(BoxOf(saved->FindObject("A")), (Box{20, 130, 100, 20}));
    EXPECT_EQ(BoxOf(saved->FindObject("C")), (Box{120, 130, 70, 20}));
    EXPECT_EQ(BoxOf(saved->FindObject("B")), (Box{190, 130, 60, 20}));
    EXPECT_EQ(BoxOf(saved->FindObject("E")), (Box{20, 240, 100, 10}));
    EXPECT_EQ(BoxOf(saved->FindObject("D")), (Box{120, 240, 70, 10}));
    ClickButton("btnUndo");
    EXPECT_EQ(LayoutBytes(Report), before);
}

// --- arrow keys ----------------------------------------------------------------------------------

TEST_F(BandCommandsTest, ArrowKeysMoveResizeAndNavigate) {
    TKXCustomPage& page = *Report.Pages().Pages(0);
    AddBand<TKXBandOverlay>(page, "Overlay1", 300, 40);
    TKXDesignerForm& form = Open();
    Select({"A"});
    Key(Qt::Key_Right);
    EXPECT_FALSE(Object("A")->Selected);
    EXPECT_TRUE(Object("C")->Selected) << "C is nearest to the right";
    Key(Qt::Key_Right);
    EXPECT_TRUE(Object("B")->Selected);
    Key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(BoxOf(Object("B")), (Box{160, 145, 60, 30})) << "against C's right edge";
    Select({"A"});
    Key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(BoxOf(Object("A")), (Box{60, 130, 100, 20})) << "A's right edge on B's left";

    Select({"C", "MasterData1", "Overlay1"});
    Key(Qt::Key_Right, Qt::ControlModifier);
    Key(Qt::Key_Down, Qt::ControlModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    auto saved = Reloaded(Report);
    EXPECT_EQ(BoxOf(saved->FindObject("C")), (Box{91, 151, 71, 16}));
    EXPECT_EQ(saved->FindObject("Overlay1")->GetspCoord(kxciLeft), 1);
    EXPECT_EQ(saved->FindObject("Overlay1")->GetspCoord(kxciTop), 301);
    EXPECT_EQ(saved->FindObject("MasterData1")->GetspCoord(kxciTop), 120);
    EXPECT_EQ(form.UndoBuffer.Count(), 5);
}

TEST_F(BandCommandsTest, ShrinkingBelowZeroIsRefusedWithoutAnUndoStep) {
    Object("C")->SetspBounds(90, 150, 0, 16);
    TKXDesignerForm& form = Open();
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(form.UndoBuffer.Count(), 0);
    EXPECT_FALSE(form.GetModified());
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(BoxOf(Object("C")), (Box{90, 150, 0, 15}));
}

// Locked objects do not move with the keys.
TEST_F(BandCommandsTest, MovingByKeysHonoursTheMoveRestriction) {
    Open(1 << kxdrDontMoveObj);
    Select({"A"});
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Reloaded(Report)->FindObject("A")->GetspCoord(kxciLeft), 20);
}

// --- commands -----------------------------------------------------------------------------------

// Per command: the objects it needs selected, the designer restriction that bars it (-1 none)
// and its effect on the saved layout. Without the selection (or with the restriction) its
// control is disabled, or running it changes nothing.
TEST_F(BandCommandsTest, CommandsNeedTheirSelectionAndHonourTheirRestrictions) {
    struct Case {
        const char* Name;
        std::vector<const char*> Selection;
        int Restriction;
        const char* Control; // toolbar button or menu item whose enabled state is checked
        std::function<void(BandCommandsTest&)> Run;
        std::function<void(TKXReport& saved)> Check;
    };
    const auto button = [](const char* name) { return [name](BandCommandsTest& t) { t.ClickButton(name); }; };
    const auto key = [](int k, Qt::KeyboardModifiers mods) {
        return [k, mods](BandCommandsTest& t) { t.Key(k, mods); };
    };
    const auto memo = [](TKXReport& r, const char* name) {
        return static_cast<TKXMemoView*>(r.FindObject(name));
    };
    const auto order = [](TKXReport& r) {
        std::string names;
        for (TKXView* view : r.Pages().Pages(0)->ViewObjects())
            names += view->Name() + " ";
        return names;
    };
    const Case cases[] = {
        {"bold",
         {"A"},
         -1,
         "btnBold",
         button("btnBold"),
         [&](TKXReport& r) { EXPECT_TRUE(memo(r, "A")->Font().Style().Contains(fsBold)); }},
        {"italic by key",
         {"A"},
         -1,
         "btnItalic",
         key(Qt::Key_I, Qt::ControlModifier),
         [&](TKXReport& r) { EXPECT_TRUE(memo(r, "A")->Font().Style().Contains(fsItalic)); }},
        {"centre text",
         {"A", "B"},
         -1,
         "btnAlignCenter",
         button("btnAlignCenter"),
         [&](TKXReport& r) {
             EXPECT_EQ(memo(r, "A")->HAlign(), TKXHAlign(1));
             EXPECT_EQ(memo(r, "B")->HAlign(), TKXHAlign(1));
         }},
        {"bottom text",
         {"A"},
         -1,
         "btnAlignBottom",
         button("btnAlignBottom"),
         [&](TKXReport& r) { EXPECT_EQ(memo(r, "A")->VAlign(), TKXVAlign(2)); }},
        {"all frames by key",
         {"B"},
         -1,
         "btnFrameAll",
         key(Qt::Key_F, Qt::ControlModifier),
         [&](TKXReport& r) {
             for (int line = 0; line < 4; ++line)
                 EXPECT_TRUE(r.FindObject("B")->Frame(line).Visible) << line;
         }},
        {"top frame",
         {"B"},
         -1,
         "btnFrameTop",
         button("btnFrameTop"),
         [&](TKXReport& r) {
             EXPECT_TRUE(r.FindObject("B")->TopFrame().Visible);
             EXPECT_FALSE(r.FindObject("B")->LeftFrame().Visible);
         }},
        {"fit to grid",
         {"B"},
         -1,
         "btnFitToGrid",
         button("btnFitToGrid"),
         [&](TKXReport& r) {
             EXPECT_EQ(BoxOf(r.FindObject("B")), (Box{200, 144, 60, 32}));
         }},
        {"bring to front",
         {"A"},
         -1,
         "btnBringtoFront",
         button("btnBringtoFront"),
         [&](TKXReport& r) { EXPECT_EQ(order(r), "MasterData1 Title B C A "); }},
        {"send to back",
         {"C"},
         -1,
         "btnSendtoBack",
         button("btnSendtoBack"),
         [&](TKXReport& r) { EXPECT_EQ(order(r), "MasterData1 C Title A B "); }},
        {"delete",
         {"A", "C"},
         kxdrDontDeleteObj,
         "padDelete",
         key(Qt::Key_Delete, {}),
         [&](TKXReport& r) { EXPECT_EQ(order(r), "MasterData1 Title B "); }},
        {"cut and paste",
         {"A"},
         -1,
         "btnCut",
         [](BandCommandsTest& t) {
             t.Key(Qt::Key_Delete, Qt::ShiftModifier);
             EXPECT_EQ(t.Object("A"), nullptr);
             t.Key(Qt::Key_Insert, Qt::ShiftModifier);
         },
         [&](TKXReport& r) {
             ASSERT_NE(r.FindObject("A"), nullptr);
             EXPECT_EQ(r.Pages().Pages(0)->Count(), 5);
         }},
        {"clear contents",
         {"C"},
         -1,
         "padpopClearContents",
         [](BandCommandsTest& t) { t.Form->MenuItem("padpopClearContents")->trigger(); },
         [&](TKXReport& r) { EXPECT_EQ(r.FindObject("C")->Memo().Count(), 0); }},
        {"add dialog",
         {},
         kxdrDontCreatePage,
         "btnAddForm",
         button("btnAddForm"),
         [&](TKXReport& r) { EXPECT_EQ(r.Pages().Count(), 3); }},
        {"delete page",
         {},
         kxdrDontDeletePage,
         "btnDeletePage",
         [](BandCommandsTest& t) {
             PushModalAnswer([](QDialog&) { return mrYes; });
             t.ClickButton("btnDeletePage");
         },
         [&](TKXReport& r) {
             ASSERT_EQ(r.Pages().Count(), 1);
             EXPECT_EQ(r.Pages().Pages(0)->Name(), "Page2");
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        const auto control = [&] {
            QAction* item = Form->MenuItem(test.Control);
            return item ? item->isEnabled() : Form->Button(test.Control)->isEnabled();
        };
        if (!test.Selection.empty()) {
            Open();
            EXPECT_FALSE(control()) << "nothing selected";
            Close();
        }
        if (test.Restriction >= 0) {
            Open(TKXDesignerRestrictions(1 << test.Restriction));
            const QByteArray before = LayoutBytes(Report);
            if (!test.Selection.empty()) Select(test.Selection);
            if (control()) test.Run(*this);
            EXPECT_EQ(LayoutBytes(Report), before) << "restricted";
            Close();
        }
        Open();
        if (!test.Selection.empty()) {
            Select(test.Selection);
            ASSERT_EQ(Form->SelNum, int(test.Selection.size()));
        }
        ASSERT_TRUE(control());
        test.Run(*this);
        test.Check(*Reloaded(Report));
        EXPECT_TRUE(Form->GetModified());
        Close();
        BuildLayout();
    }
}

TEST_F(BandCommandsTest, LockObjectsAddsAndRemovesOnlyItsTwoRestrictions) {
    TKXDesignerForm& form = Open(1 << kxdrDontDeletePage);
    QAction* lock = form.MenuItem("itmEditLockControls");
    lock->trigger();
    EXPECT_EQ(Component.DesignerRestrictions,
              (1 << kxdrDontDeletePage) | (1 << kxdrDontSizeObj) | (1 << kxdrDontMoveObj));
    lock->trigger();
    EXPECT_EQ(Component.DesignerRestrictions, 1 << kxdrDontDeletePage);
}

TEST_F(BandCommandsTest, EscapeLeavesNothingSelectedAndSelectAllTakesTheBandsObjects) {
    TKXDesignerForm& form = Open();
    Select({"MasterData1"});
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form.SelNum, 4);
    EXPECT_FALSE(Object("Title")->Selected);
    Key(Qt::Key_Escape);
    EXPECT_EQ(form.SelNum, 0);
    for (TKXView* view : Report.Pages().Pages(0)->ViewObjects())
        EXPECT_FALSE(view->Selected) << view->Name();
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form.SelNum, 5);
}

// Cancelling the new page's options leaves the report as it was.
TEST_F(BandCommandsTest, AddingAPageAndCancellingItsOptionsChangesNothing) {
    TKXDesignerForm& form = Open();
    const QByteArray before = LayoutBytes(Report);
    PushModalAnswer([](QDialog&) { return mrCancel; });
    ClickButton("btnAddPage");
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_EQ(Report.Pages().Count(), 2);
    EXPECT_EQ(LayoutBytes(Report), before);
    EXPECT_FALSE(form.GetModified());
    EXPECT_EQ(form.PageTabs->count(), 3);
    PushModalAnswer([](QDialog&) { return mrOk; });
    ClickButton("btnAddPage");
    EXPECT_EQ(Report.Pages().Count(), 3);
    EXPECT_EQ(form.CurPage, 2);
    EXPECT_TRUE(form.GetModified());
}

// A layout holds at most 256 pages (objects on a page beyond could not be saved): with 256 the
// designer refuses a new page, a new dialog page and a new sub-report (which brings a page of
// its own), saying why, and the layout stays as it was.
TEST_F(BandCommandsTest, NoPageIsAddedBeyondTheMostALayoutHolds) {
    while (Report.Pages().Count() < 256)
        Report.Pages().AddReportPage()->CreateUniqueName(false);
    TKXDesignerForm& form = Open();
    const QByteArray before = LayoutBytes(Report);
    const auto addSubReport = [&form] {
        auto* tool = form.ToolbarComponent->findChild<QToolButton*>("KX_ComponentSubReport");
        ASSERT_TRUE(tool && tool->isVisible()) << "the first page is not shown";
        QTest::mouseClick(tool, Qt::LeftButton);
        MouseDrag(form.Area(), {300, 20}, {460, 36});
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"new page", [this] { ClickButton("btnAddPage"); }},
        {"new dialog page", [this] { ClickButton("btnAddForm"); }},
        {"new sub-report", addSubReport}};
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        QString said;
        PushModalAnswer(KeepMessageText(said));
        step();
        EXPECT_EQ(PendingModalAnswers(), 0);
        EXPECT_TRUE(said.contains("256")) << said.toStdString();
        EXPECT_EQ(Report.Pages().Count(), 256);
        EXPECT_EQ(LayoutBytes(Report), before);
        ClearModalAnswers();
    }
}

// Redo keeps to 256 pages as the named commands do: at 255, a sub-report (256), Ctrl+Z (255),
// a new page (256), then on the first page Ctrl+Shift+Z would bring the sub-report back with a
// 257th page. It is refused, saying why, with both buffers as they were: once a page is
// deleted the same redo brings the sub-report and its page back, and undo takes them away again.
TEST_F(BandCommandsTest, RedoBringsNoPageBeyondTheMostALayoutHolds) {
    while (Report.Pages().Count() < 255)
        Report.Pages().AddReportPage()->CreateUniqueName(false);
    TKXDesignerForm& form = Open();
    // The first page shown, the window active again (the new page's options took the focus).
    const auto firstPage = [&form] {
        form.PageTabs->setCurrentIndex(1);
        ASSERT_EQ(form.CurPage, 0);
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    };
    const auto subReport = [&] {
        for (TKXView* view : Report.Pages().Pages(0)->ViewObjects())
            if (auto* sub = dynamic_cast<TKXSubReportView*>(view)) return sub;
        return static_cast<TKXSubReportView*>(nullptr);
    };
    QTest::mouseClick(form.ToolbarComponent->findChild<QToolButton*>("KX_ComponentSubReport"),
                      Qt::LeftButton);
    MouseDrag(form.Area(), {300, 20}, {460, 36});
    ASSERT_NE(subReport(), nullptr);
    ASSERT_EQ(Report.Pages().Count(), 256);
    firstPage();
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(subReport(), nullptr);
    ASSERT_EQ(Report.Pages().Count(), 255);
    PushModalAnswer([](QDialog&) { return mrOk; }); // the new page's options
    ClickButton("btnAddPage");
    ASSERT_EQ(Report.Pages().Count(), 256);
    firstPage();
    QString said;
    PushModalAnswer(KeepMessageText(said));
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(PendingModalAnswers(), 0) << "the refused redo said nothing";
    EXPECT_TRUE(said.contains("256")) << said.toStdString();
    EXPECT_EQ(Report.Pages().Count(), 256);
    EXPECT_EQ(subReport(), nullptr);
    EXPECT_TRUE(form.MenuItem("padRedo")->isEnabled()) << "the refused step left the redo buffer";
    ClearModalAnswers();

    // The new page deleted, the same redo brings the sub-report back, showing its own page.
    form.PageTabs->setCurrentIndex(form.PageTabs->count() - 1);
    PushModalAnswer([](QDialog&) { return mrYes; });
    ClickButton("btnDeletePage");
    ASSERT_EQ(Report.Pages().Count(), 255);
    firstPage();
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(subReport(), nullptr);
    EXPECT_EQ(Report.Pages().Count(), 256);
    EXPECT_EQ(subReport()->SubPage, 255);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(subReport(), nullptr);
    EXPECT_EQ(Report.Pages().Count(), 255);
}

// A layout of more pages than a layout holds is not saved, even with the pages beyond empty:
// Ctrl+S says why and the window keeps the layout modified.
TEST_F(BandCommandsTest, ALayoutOfMorePagesThanALayoutHoldsIsNotSaved) {
    while (Report.Pages().Count() < 257)
        Report.Pages().AddReportPage()->CreateUniqueName(false);
    std::vector<std::string> errors;
    const TExceptionHandler previous =
        SetExceptionHandler([&errors](const std::exception& e) { errors.push_back(e.what()); });
    TKXDesignerForm& form = Open();
    form.SetModified(true);
    PushModalAnswer(CancelDialog()); // a file dialog the save should not show
    Key(Qt::Key_S, Qt::ControlModifier);
    SetExceptionHandler(previous);
    EXPECT_EQ(PendingModalAnswers(), 1) << "the save asked for a file";
    ClearModalAnswers();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("257"), std::string::npos) << errors[0];
    EXPECT_TRUE(form.GetModified());
}

// A sub-report showing the deleted page goes with it; one showing a later page follows it.
TEST_F(BandCommandsTest, DeletingAPageFixesTheSubReports) {
    Report.Pages().AddReportPage()->SetName("Page3");
    TKXCustomPage& first = *Report.Pages().Pages(0);
    for (const auto& [name, target] : {std::pair{"Sub2", 1}, std::pair{"Sub3", 2}}) {
        auto* sub = new TKXSubReportView;
        sub->SetParentPage(&first);
        sub->SetName(name);
        sub->SetspBounds(300, 20, 100, 40);
        sub->SubPage = target;
    }
    TKXDesignerForm& form = Open();
    MouseClickAt(form.PageTabs, form.PageTabs->tabRect(2).center());
    ASSERT_EQ(form.CurPage, 1);
    PushModalAnswer([](QDialog& box) {
        EXPECT_EQ(box.windowTitle(), "确认");
        return mrYes;
    });
    ClickButton("btnDeletePage");
    auto saved = Reloaded(Report);
    EXPECT_EQ(saved->Pages().Count(), 2);
    EXPECT_EQ(saved->FindObject("Sub2"), nullptr);
    ASSERT_NE(saved->FindObject("Sub3"), nullptr);
    EXPECT_EQ(static_cast<TKXSubReportView*>(saved->FindObject("Sub3"))->SubPage, 1);
    EXPECT_EQ(form.CurPage, 0);
}

// A memo drawn with the palette, bound to a field, made bold, centred and moved with the
// mouse and keys.
TEST_F(BandCommandsTest, AMemoFromThePaletteIsBoundFormattedAndAligned) {
    auto& dialogs = KXDesignerDialogs();
    const auto previous = dialogs.ChooseField;
    dialogs.ChooseField = [](bool&, AnsiString& field, bool& dbFieldOnly) {
        field = "Books.\"title\"";
        dbFieldOnly = true;
        return true;
    };
    TKXDesignerForm& form = Open();
    QTest::mouseClick(form.findChild<QToolButton*>("MemoButton"), Qt::LeftButton);
    QTest::mousePress(form.Area(), Qt::LeftButton, {}, {300, 160});
    QTest::mouseMove(form.Area(), {380, 180});
    QTest::mouseRelease(form.Area(), Qt::LeftButton, {}, {380, 180});
    ASSERT_EQ(form.SelNum, 1);
    TKXView* inserted = Report.Pages().Pages(0)->ViewObjects().back();
    const int left = inserted->GetspCoord(kxciLeft), top = inserted->GetspCoord(kxciTop);
    ClickButton("btnInsertDataField");
    Key(Qt::Key_B, Qt::ControlModifier);
    ClickButton("btnAlignCenter");
    MouseClickAt(form.Area(), ViewCenter(Object("C")), Qt::ShiftModifier);
    ClickButton("btnAlignTopEdges");
    Key(Qt::Key_Right, Qt::ControlModifier);
    dialogs.ChooseField = previous;
    auto saved = Reloaded(Report);
    auto* memo = static_cast<TKXMemoView*>(saved->FindObject(inserted->Name()));
    ASSERT_NE(memo, nullptr);
    ASSERT_EQ(memo->Memo().Count(), 1);
    EXPECT_EQ(memo->Memo().Strings(0), "[Books.\"title\"]");
    EXPECT_TRUE(memo->GetDBFieldOnly());
    EXPECT_TRUE(memo->Font().Style().Contains(fsBold));
    EXPECT_EQ(memo->HAlign(), TKXHAlign(1));
    // The new memo, last on the page, is the reference of the alignment.
    EXPECT_EQ(memo->GetspCoord(kxciLeft), left + 1);
    EXPECT_EQ(memo->GetspCoord(kxciTop), top);
    EXPECT_EQ(BoxOf(saved->FindObject("C")), (Box{91, top, 70, 16}));
}

// The object menu ends with the band-row item (bands only), a separator and the inspector's
// item after the object's own items; Frame... follows the Top frame button.
TEST_F(BandCommandsTest, TheObjectMenuAddsItsItemsForTheSelection) {
    TKXDesignerForm& form = Open();
    struct Opened {
        bool Arrange, Frame;
        QString Last;
    };
    const auto open = [&] {
        form.Popup1->popup(form.mapToGlobal(QPoint(200, 200)));
        const QList<QAction*> items = form.Popup1->actions();
        bool arrange = false;
        for (QAction* item : items)
            arrange = arrange || item->objectName() == "padpopArrange";
        EXPECT_TRUE(items[items.size() - 2]->isSeparator());
        Opened result{arrange, form.MenuItem("padpopFrame")->isEnabled(), items.last()->objectName()};
        form.Popup1->close();
        return result;
    };
    Select({"A"});
    Opened menu = open();
    EXPECT_FALSE(menu.Arrange);
    EXPECT_TRUE(menu.Frame);
    EXPECT_EQ(menu.Last, "padpopInspector");
    Select({"MasterData1"});
    menu = open();
    EXPECT_TRUE(menu.Arrange);
    EXPECT_FALSE(menu.Frame);
    Select({"A", "MasterData1"});
    EXPECT_FALSE(open().Arrange);
}

// The preview runs with the page taken away and the inspector hidden, and leaves the modified
// flag, the page and the inspector as they were, also when it fails.
TEST_F(BandCommandsTest, PreviewLeavesTheWindowAsItWas) {
    for (const bool modified : {false, true})
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(testing::Message() << "modified " << modified << ", fails " << fails);
            Report.ThreadPrepareReport = false;
            Report.OnProgress = [](int) {}; // no progress window
            TKXDesignerForm& form = Open();
            if (modified) {
                Select({"A"});
                Key(Qt::Key_Right, Qt::ControlModifier);
            }
            bool shown = false;
            const TKXPreviewFunction previous = KXSetPreviewFunction([&](TKXReport& report) {
                shown = true;
                EXPECT_EQ(form.Page, nullptr);
                EXPECT_FALSE(form.InspForm->isVisible());
                EXPECT_TRUE(report.ModalPreview());
                report.Modified = !modified;
                if (fails) throw Exception("preview failed");
            });
            Report.SetModalPreview(false);
            ClickButton("btnPreview");
            KXSetPreviewFunction(previous);
            EXPECT_TRUE(shown);
            EXPECT_EQ(form.GetModified(), modified);
            EXPECT_FALSE(Report.ModalPreview());
            EXPECT_EQ(form.Page, Report.Pages().Pages(0));
            EXPECT_TRUE(form.InspForm->isVisible());
            Close();
            BuildLayout();
        }
}

// The align toolbar on a selection, photographed when KX_SHOTS names a folder.
TEST_F(BandCommandsTest, AlignToolbarShot) {
    TKXDesignerForm& form = Open();
    Select({"A", "B", "C"});
    ClickButton("btnAlignTopEdges");
    EXPECT_TRUE(form.Button("btnAlignLeftEdges")->isEnabled());
    const QString shots = qEnvironmentVariable("KX_SHOTS");
    if (!shots.isEmpty()) EXPECT_TRUE(form.grab().save(shots + "/band-designer-align.png"));
}

} // namespace
