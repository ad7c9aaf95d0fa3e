// The designer contract as the core, report objects and editors use it: a test designer made of
// the base forms is opened on a layout read from a file through the report's entry points.
#include "test_designer.h"

#include "core/engine/startup.h"
#include "core/objects/calc_memo_view.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/report/report.h"
#include "designer/contract/dialog_design_form.h"
#include "designer/controls/tab_control.h"
#include "designer/script/syn_editor.h"
#include "platform/forms/modal_dialogs.h"
#include "support/band_layouts.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The tests put their checks into TTestDesigner::OnShown and then open the designer through the
// report, so the checks run inside the modal designer while DesignReport is still waiting for it.
// The designer class, the hook and the dialog table are globals shared by every test of the
// process, which is why TearDown puts each of them back.
class DesignerContractTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXClassStartup();
        // Installs the test designer class and keeps the previous one in a single step, so that
        // TearDown can restore it.
        FInstalled = std::exchange(KXDesignerClass, &TTestDesigner::StaticClassInfo());
    }
    void TearDown() override {
        KXDesignerClass = FInstalled;
        // The hook captures locals of the test by reference; left in place it would refer to dead
        // variables once a later test opens a designer.
        TTestDesigner::OnShown = {};
        KXDesignerDialogs() = {};
    }

    // Page 1: a master data band over "Items" holding a memo, a calc memo and a picture, and a
    // sub-report showing page 2; page 2: a memo; page 3: a dialog page. Written to a file and
    // read back into a new report.
    std::unique_ptr<TKXReport> ReadLayout() {
        {
            // The inner block destroys the source report before the file is read, so what the
            // tests see can only have come through the file.
            TKXReport layout;
            TKXReportPage* first = layout.Pages().AddReportPage();
            AddBand<TKXBandMasterData>(*first, "MasterData1", 10000)->SetDataSetName("Items");
            // The last object is still the band here, because no other object has been added yet.
            // Its height must take in Memo1 but end above Picture1 at 50000: PageObjectHelpers
            // expects the first to belong to the band and the second to none.
            first->ViewObjects().back()->mmHeight = 30000;
            AddMemo(*first, 5000, 12000, "[Items.\"Name\"]")->SetName("Memo1");
            // The order of creation matters: PageObjectHelpers addresses the objects by index and
            // expects the band at index 0, so further objects belong at the end.
            auto* calc = new TKXCalcMemoView;
            calc->SetParentPage(first);
            calc->SetName("CalcMemo1");
            calc->mmTop = 15000;
            calc->mmHeight = 5000;
            auto* picture = new TKXPictureView;
            picture->SetParentPage(first);
            picture->SetName("Picture1");
            picture->mmTop = 50000;
            picture->mmHeight = 5000;
            auto* subReport = new TKXSubReportView;
            subReport->SetParentPage(first);
            subReport->SetName("SubReport1");
            subReport->mmTop = 60000;
            // Page indexes count from 0, so 1 is the page added by the next statement.
            subReport->SubPage = 1;
            AddMemo(*layout.Pages().AddReportPage(), 5000, 5000, "second page")->SetName("Memo2");
            layout.Pages().AddDialogPage();
            layout.SaveToFile(FFolder.filePath("layout.kxf").toStdString());
        }
        auto report = std::make_unique<TKXReport>();
        // A failed load is only recorded, since gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(report->LoadFromFile(FFolder.filePath("layout.kxf").toStdString()));
        return report;
    }

    // Removed from disk together with the fixture, so each test writes and reads its own layout
    // file.
    QTemporaryDir FFolder;

  private:
    const TClassInfo* FInstalled = nullptr;
};

// A missing name is reported with the name itself and null is still returned, because this
// function returns a value and cannot stop the test.
TKXView* Object(TKXReport& report, const char* name) {
    TKXView* view = report.FindObject(name);
    EXPECT_NE(view, nullptr) << name;
    return view;
}

// What report objects and editors call on the open designer reaches it, and the designer's
// restrictions bar what each member bars.
TEST_F(DesignerContractTest, ReportObjectsReachTheOpenDesignerAndItsRestrictions) {
    std::unique_ptr<TKXReport> report = ReadLayout();
    // Act performs one action on the open designer; Calls is the exact log, in order, that the
    // designer must have kept by the end of it.
    struct Case {
        const char* Name;
        std::function<void(TTestDesigner&, TKXReport&)> Act;
        QStringList Calls;
    };
    // An empty list of calls means that the action must not get through at all. The cases share
    // one designer and one report, so whatever a case changes on them has to be undone at the top
    // of the loop below.
    const std::vector<Case> cases = {
        {"memo editor", [](auto&, auto& r) { Object(r, "Memo1")->ShowEditor(); }, {"ShowMemoEditor Memo1"}},
        {"picture editor",
         [](auto&, auto& r) { Object(r, "Picture1")->ShowEditor(); },
         {"ShowPictureEditor Picture1"}},
        {"selection change",
         [](auto&, auto& r) { Object(r, "Memo1")->SetSelectionProp("Visible", Variant(false)); },
         {"BeforeChange", "AfterChange"}},
        {"edit selected object",
         [](auto& d, auto& r) {
             Object(r, "Memo1")->Selected = true;
             d.EditSelectedObject();
         },
         {"ShowMemoEditor Memo1", "RefreshStatus", "ShowSelectionInfo"}},
        {"edit barred by kxdrDontEditObj",
         [](auto& d, auto& r) {
             Object(r, "Memo1")->Selected = true;
             // Restrictions are bit sets and the constants are bit numbers, hence the shift.
             d.Restrictions = 1 << kxdrDontEditObj;
             d.EditSelectedObject();
         },
         {}},
        {"edit barred by the object's kxrtDontModify",
         [](auto& d, auto& r) {
             Object(r, "Memo1")->Selected = true;
             // This is the object's own restriction set, separate from the designer's; one bit in
             // either is enough to keep the editor shut.
             Object(r, "Memo1")->Restrictions = 1 << kxrtDontModify;
             d.EditSelectedObject();
         },
         {}},
        {"script editing",
         [](auto& d, auto&) { d.ScriptEditor->setText("begin end."); },
         {"RefreshStatus", "UpdateControls", "UpdateControls"}},
    };
    // Expectations inside a hook that never runs would pass unnoticed, so the test also checks
    // that the hook was reached.
    bool shown = false;
    TTestDesigner::OnShown = [&](TTestDesigner& designer) {
        shown = true;
        EXPECT_EQ(KXCurrentDesigner, &designer);
        EXPECT_EQ(designer.Report, report.get());
        EXPECT_FALSE(designer.EditPreparedMode || designer.ShowModifyPreparedToolbar ||
                     designer.DesignFromPreviewMode);
        EXPECT_EQ(report->ViewReport()->Designer(), static_cast<TKXViewDesigner*>(&designer));
        EXPECT_TRUE(designer.isModal());
        EXPECT_EQ(report->State, 0);
        EXPECT_TRUE(report->Designing);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            designer.UnselectAll();
            designer.Restrictions = 0;
            Object(*report, "Memo1")->Restrictions = 0;
            // Cleared after the resets and directly before the action, so that anything the resets
            // log themselves is not counted.
            designer.Calls.clear();
            c.Act(designer, *report);
            EXPECT_EQ(designer.Calls, c.Calls);
        }
        // Ends the modal designer and makes DesignReport return true; the geometry test leaves
        // this out and gets false.
        designer.SetModalResult(mrOk);
    };
    EXPECT_TRUE(report->DesignReport());
    EXPECT_TRUE(shown);
    EXPECT_EQ(KXCurrentDesigner, nullptr);
    EXPECT_EQ(report->ViewReport()->Designer(), nullptr);
    EXPECT_FALSE(report->Designing);
}

// Moving and sizing an object on the designed page: each restriction bars its own coordinates.
TEST_F(DesignerContractTest, GeometryRestrictionsBarTheirCoordinates) {
    std::unique_ptr<TKXReport> report = ReadLayout();
    struct Case {
        const char* Name;
        TKXDesignerRestrictions Restrictions;
        bool Moves, Sizes;
    };
    // The last row sets every bit except the three above it, which shows that no other restriction
    // touches position or size.
    const Case cases[] = {
        {"none", 0, true, true},
        {"kxdrDontMoveObj", 1 << kxdrDontMoveObj, false, true},
        {"kxdrDontSizeObj", 1 << kxdrDontSizeObj, true, false},
        {"kxdrDontModifyObj", 1 << kxdrDontModifyObj, false, false},
        {"the others",
         TKXDesignerRestrictions(~(1 << kxdrDontMoveObj | 1 << kxdrDontSizeObj | 1 << kxdrDontModifyObj)),
         true, true},
    };
    TTestDesigner::OnShown = [&](TTestDesigner& designer) {
        TKXView* memo = Object(*report, "Memo1");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            designer.SetDesignerRestrictions(c.Restrictions);
            // Read anew for each case because permitted changes add up. From a left of L the five
            // cases end at L+10, L+10, L+20, L+20 and L+30; the width ends at W+10, W+20, W+20,
            // W+20 and W+30.
            const int left = memo->GetZoomedCoord(kxciLeft), width = memo->GetZoomedCoord(kxciWidth);
            memo->SetZoomedCoord(kxciLeft, left + 10);
            memo->SetZoomedCoord(kxciWidth, width + 10);
            EXPECT_EQ(memo->GetZoomedCoord(kxciLeft), c.Moves ? left + 10 : left);
            EXPECT_EQ(memo->GetZoomedCoord(kxciWidth), c.Sizes ? width + 10 : width);
        }
    };
    EXPECT_FALSE(report->DesignReport()) << "closed without OK";
}

TEST_F(DesignerContractTest, WithoutADesignerClassNothingOpens) {
    // Set after SetUp has installed the test designer; TearDown still restores the class that was
    // there before the test.
    KXDesignerClass = nullptr;
    std::unique_ptr<TKXReport> report = ReadLayout();
    bool shown = false;
    TTestDesigner::OnShown = [&](TTestDesigner&) { shown = true; };
    EXPECT_FALSE(report->DesignReport());
    EXPECT_FALSE(report->DesignFromPreview());
    EXPECT_FALSE(report->EditPreparedPage(0));
    EXPECT_FALSE(shown);
}

// Inserting expressions and fields through the installed dialogs; a cancelled or missing
// dialog inserts nothing.
TEST_F(DesignerContractTest, InsertingExpressionsAndFields) {
    std::unique_ptr<TKXReport> report = ReadLayout();
    TTestDesigner::OnShown = [&](TTestDesigner& designer) {
        TKXView* memo = Object(*report, "Memo1");
        // The old text shows that the output is emptied even when there is no dialog to ask.
        AnsiString text = "old";
        designer.InsertExpression(memo, text);
        EXPECT_EQ(text, "") << "no expression builder installed";

        struct Case {
            const char* Built;
            bool Ok;
            const char* Text;
        };
        // Brackets are added unless the whole text is already one bracketed expression. "[a] +
        // [b]" starts and ends with brackets but holds two, so it is wrapped, while "[Sum(x)]"
        // stays as it is. An empty result gets no brackets, and a cancelled dialog's text is
        // dropped although the dialog had written it.
        const Case cases[] = {
            {"[a] + [b]", true, "[[a] + [b]]"},
            {"[Sum(x)]", true, "[Sum(x)]"},
            {"Date", true, "[Date]"},
            {"", true, ""},
            {"[a]", false, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Built);
            KXDesignerDialogs().BuildExpression = [&](AnsiString& expression) {
                expression = c.Built;
                return c.Ok;
            };
            designer.InsertExpression(memo, text);
            EXPECT_EQ(text, c.Text);
        }

        // Emptied so that the name checked below can only come from InsertDBField.
        KXLastDataSet.clear();
        bool offered = false;
        KXDesignerDialogs().ChooseField = [&](bool& useTableName, AnsiString& field, bool& dbFieldOnly) {
            // The flag travels both ways: the designer offers its own setting, and the value the
            // dialog leaves must come back into UseTableName.
            offered = useTableName;
            useTableName = false;
            field = "Items.\"Price\"";
            dbFieldOnly = true;
            return true;
        };
        designer.UseTableName = true;
        designer.InsertDBField(memo, text);
        EXPECT_TRUE(offered);
        EXPECT_FALSE(designer.UseTableName);
        EXPECT_EQ(text, "[Items.\"Price\"]");
        EXPECT_TRUE(designer.DBFieldOnly);
        EXPECT_EQ(KXLastDataSet, "Items") << "the data set of the memo's master data band";
        // A free expression after a field must clear DBFieldOnly again, which the field choice
        // above had set.
        KXDesignerDialogs().BuildExpression = [](AnsiString& expression) {
            expression = "a + b";
            return true;
        };
        designer.InsertExpression(memo, text);
        EXPECT_FALSE(designer.DBFieldOnly);
    };
    report->DesignReport();
}

// The helpers over the current page's objects.
TEST_F(DesignerContractTest, PageObjectHelpers) {
    std::unique_ptr<TKXReport> report = ReadLayout();
    TTestDesigner::OnShown = [&](TTestDesigner& designer) {
        std::vector<TKXView*>& objects = *designer.PageObjects();
        // Index 0 is also a real object, so this result alone does not tell a caller that
        // something is selected.
        EXPECT_EQ(designer.LastSelectedIndex(), 0) << "nothing selected";
        objects[2]->Selected = objects[3]->Selected = true;
        EXPECT_EQ(designer.LastSelectedIndex(), 3);
        EXPECT_EQ(designer.FindBandOfView(Object(*report, "Memo1")), Object(*report, "MasterData1"));
        EXPECT_EQ(designer.FindBandOfView(Object(*report, "Picture1")), nullptr) << "below the band";
        EXPECT_TRUE(designer.HasBandOfType(kxbtMasterData));
        EXPECT_FALSE(designer.HasBandOfType(kxbtPageHeader));
        EXPECT_EQ(designer.FindSubReportOfPage(1), Object(*report, "SubReport1"));
        EXPECT_EQ(designer.FindSubReportOfPage(2), nullptr);
        TKXView* band = nullptr;
        EXPECT_FALSE(designer.FindSelectedBand(band));
        // The two objects selected earlier are no bands; the band has to be picked out from among
        // all three selected objects.
        objects[0]->Selected = true;
        EXPECT_TRUE(designer.FindSelectedBand(band));
        EXPECT_EQ(band, objects[0]);
        int width = 0, height = 0;
        designer.NewObjectSize(width, height);
        EXPECT_EQ(width, 96);
        EXPECT_EQ(height, 24);
        // With a grid of 18 the width of 96 goes up to 108, which is 6 times 18, and not down to
        // the nearer 90.
        designer.GridSize = 18;
        designer.NewObjectSize(width, height);
        EXPECT_EQ(width, 108);
        // Ids come from a running counter and are stored in ReservedWord: the second call gives 1
        // and leaves 2 as the next.
        designer.AssignObjectId(objects[1]);
        designer.AssignObjectId(objects[2]);
        EXPECT_EQ(objects[2]->ReservedWord, 1);
        EXPECT_EQ(designer.NextObjectId, 2);
    };
    report->DesignReport();
}

// Bands go first in their order, the overlay band at the very front and cross bands at the
// end of the bands; other objects keep their order after them.
TEST_F(DesignerContractTest, SortObjectsPutsBandsFirst) {
    TKXReport report;
    TKXReportPage& page = *report.Pages().AddReportPage();
    // Added in mixed order on purpose: MemoA, Cross, Data, MemoB, Overlay, Header. Data must stay
    // ahead of Header as added, Cross moves behind both, Overlay moves to the front, and the memos
    // follow in their own order.
    AddMemo(page, 0, 0, "a")->SetName("MemoA");
    AddBand<TKXBandCrossData>(page, "Cross", 0);
    AddBand<TKXBandMasterData>(page, "Data", 0);
    AddMemo(page, 0, 0, "b")->SetName("MemoB");
    AddBand<TKXBandOverlay>(page, "Overlay", 0);
    AddBand<TKXBandPageHeader>(page, "Header", 0);
    TTestDesigner::OnShown = [&](TTestDesigner& designer) {
        designer.SortObjects();
        QStringList names;
        for (TKXView* view : *designer.PageObjects())
            names << QString::fromStdString(view->Name());
        EXPECT_EQ(names, QStringList({"Overlay", "Data", "Header", "Cross", "MemoA", "MemoB"}));
    };
    report.DesignReport();
}

} // namespace
