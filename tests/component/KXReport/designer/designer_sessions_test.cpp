// Designer sessions on prepared pages and from the preview, the page tabs, the dialog-page
// window and page setup.
#include "test_designer.h"

#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/dialog_page.h"
#include "core/report/report.h"
#include "designer/contract/dialog_design_form.h"
#include "designer/controls/tab_control.h"
#include "output/preview/preview_form.h"
#include "platform/forms/modal_dialogs.h"
#include "support/band_layouts.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Installs TTestDesigner as the designer class and runs whole designer sessions without a user.
// Each test sets the static OnShown callback, then calls the report or the preview; the call opens
// a designer, the callback checks it, edits the design and may set the modal result, and the test
// then looks at the report. The designer class, the callback and the queued modal answers are
// global state, so TearDown puts them back or empties them after each test. Page indexes count
// from 0, while on the page tabs the script tab comes first and shifts the pages by one.
class DesignerSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXClassStartup();
        // The exchange installs the test class and keeps the one found there, which TearDown puts
        // back.
        FInstalled = std::exchange(KXDesignerClass, &TTestDesigner::StaticClassInfo());
        NewReport();
    }
    // A report of one page with the memo "Hello".
    void NewReport() {
        // Replaces the report of an earlier call as well, so pointers to its pages or memos must
        // not be used after a second call.
        Report = std::make_unique<TKXReport>();
        // An error the report shows this way fails the running test, with the error text as its
        // message.
        Report->OnShowError = [](const AnsiString& text) { ADD_FAILURE() << text; };
        AddMemo(*Report->Pages().AddReportPage(), 10000, 10000, "Hello")->SetName("Memo1");
    }
    void TearDown() override {
        // The report goes while the test designer class is still installed. OnShown is emptied
        // because its lambda holds references to locals of a test body that has already ended.
        Report.reset();
        KXDesignerClass = FInstalled;
        TTestDesigner::OnShown = {};
        ClearModalAnswers();
    }

    // The texts of the objects of prepared page `index`, decoded.
    QStringList PreparedTexts(int index) {
        // The texts are read between StreamToObjects and FreeObjects and copied into the list, so
        // nothing returned refers to the decoded objects. Trimming drops the line end a memo text
        // carries: "Hello\r\n" is returned as "Hello".
        TKXEndPage& page = *Report->EndPages().Pages(index);
        page.StreamToObjects(false);
        QStringList texts;
        for (TKXView* view : page.DecodedPage()->ViewObjects())
            texts << QString::fromStdString(view->Memo().Text()).trimmed();
        page.FreeObjects();
        return texts;
    }

    std::unique_ptr<TKXReport> Report;

  private:
    const TClassInfo* FInstalled = nullptr;
};

// Takes the first memo in the order of ViewObjects and returns null when there is none. Several
// callers use the result unchecked, so their pages must hold a memo.
TKXMemoView* FirstMemo(TKXCustomPage* page) {
    for (TKXView* view : page->ViewObjects())
        if (auto* memo = dynamic_cast<TKXMemoView*>(view)) return memo;
    return nullptr;
}

// The prepared page's objects are edited on a design page of their own; OK writes them back
// into the prepared page, the design comes back unchanged and the toolbar state is exchanged.
TEST_F(DesignerSessionTest, EditingAPreparedPageWritesItBack) {
    ASSERT_TRUE(Report->PrepareReport());
    // Starts at 1 so that both directions show: the designer must see 1, the callback sets 0, and
    // the report must hold 0 afterwards.
    Report->ModifyPreparedFlag = 1;
    TTestDesigner::OnShown = [&](TTestDesigner& designer) {
        EXPECT_TRUE(designer.EditPreparedMode && designer.ShowModifyPreparedToolbar);
        EXPECT_FALSE(designer.DesignFromPreviewMode);
        EXPECT_EQ(designer.ModifyPreparedFlag, 1);
        EXPECT_EQ(designer.PreparedPageIndex, 0);
        // During the session the report's page list holds just the page made for editing, and the
        // designer works on that one.
        ASSERT_EQ(Report->Pages().Count(), 1);
        EXPECT_EQ(designer.Page, Report->Pages().Pages(0));
        TKXMemoView* memo = FirstMemo(designer.Page);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->Memo().Text(), "Hello\r\n");
        // Add appends a line, so without Clear the memo would hold "Hello" and "Changed".
        memo->Memo().Clear();
        memo->Memo().Add("Changed");
        designer.ModifyPreparedFlag = 0;
        designer.SetModalResult(mrOk);
    };
    // The call returns false although the session ended with mrOk and the page was changed. The
    // result therefore does not tell whether the edit was taken; the prepared page does.
    EXPECT_FALSE(Report->EditPreparedPage(0));
    EXPECT_EQ(Report->ModifyPreparedFlag, 0);
    EXPECT_EQ(FirstMemo(Report->Pages().Pages(0))->Memo().Text(), "Hello\r\n") << "the design is back";
    EXPECT_EQ(PreparedTexts(0), QStringList({"Changed"}));
    EXPECT_EQ(KXCurrentDesigner, nullptr);
    EXPECT_FALSE(Report->EditPreparedPage(1)) << "no such page";
}

TEST_F(DesignerSessionTest, CancellingAPreparedPageEditKeepsThePage) {
    ASSERT_TRUE(Report->PrepareReport());
    TTestDesigner::OnShown = [&](TTestDesigner& designer) {
        // Had this edit been written back, the decoded memo would hold a second line, "Added".
        FirstMemo(designer.Page)->Memo().Add("Added");
        designer.SetModalResult(mrCancel);
    };
    Report->EditPreparedPage(0);
    EXPECT_EQ(PreparedTexts(0), QStringList({"Hello"}));
}

// From the preview: a changed design confirmed with OK is built again; otherwise the design
// before the window opened comes back. A designer that was open before gets its place back.
TEST_F(DesignerSessionTest, DesigningFromThePreview) {
    // Modified and Result are what the inner designer is left with. Answer is what
    // DesignFromPreview must return, Design the memo text of the design afterwards and Prepared
    // the text of the built page.
    struct Case {
        const char* Name;
        bool Modified;
        int Result;
        bool Answer;
        const char* Design;
        const char* Prepared;
    };
    // The memo is set to "Changed" in all three cases. In the second one Modified stays false, and
    // the design goes back to "Hello" even after mrOk: the flag decides, not a comparison of the
    // contents.
    const Case cases[] = {
        {"changed and confirmed", true, mrOk, true, "Changed\r\n", "Changed"},
        {"confirmed unchanged", false, mrOk, true, "Hello\r\n", "Hello"},
        {"cancelled", true, mrCancel, false, "Hello\r\n", "Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        NewReport();
        ASSERT_TRUE(Report->PrepareReport());
        TTestDesigner* outer = nullptr;
        bool answer = false;
        TTestDesigner::OnShown = [&](TTestDesigner& designer) {
            // The callback runs twice for each case. DesignReport opens the outer designer, for
            // which `outer` is still null; DesignFromPreview then opens the inner one from within
            // this call and comes back here with its answer.
            if (!outer) {
                outer = &designer;
                answer = Report->DesignFromPreview();
                EXPECT_EQ(KXCurrentDesigner, outer);
                EXPECT_EQ(outer->Page, Report->Pages().Pages(0));
                return;
            }
            EXPECT_TRUE(designer.DesignFromPreviewMode);
            EXPECT_FALSE(designer.EditPreparedMode);
            EXPECT_EQ(outer->Page, nullptr) << "the outer designer forgets its page meanwhile";
            // Edits the design through the report's page list, which is also where the restored or
            // rebuilt design is looked up after the session.
            TKXMemoView* memo = FirstMemo(Report->Pages().Pages(0));
            memo->Memo().Clear();
            memo->Memo().Add("Changed");
            designer.Modified = c.Modified;
            designer.SetModalResult(c.Result);
        };
        Report->DesignReport();
        EXPECT_EQ(answer, c.Answer);
        EXPECT_EQ(FirstMemo(Report->Pages().Pages(0))->Memo().Text(), c.Design);
        EXPECT_EQ(PreparedTexts(0), QStringList({c.Prepared}));
    }
}

// The preview's design command opens the designer on a built report and shows the pages built
// again; its page editing opens the designer on one prepared page when the report allows it.
TEST_F(DesignerSessionTest, ThePreviewsDesignAndPageEditCommands) {
    ASSERT_TRUE(Report->PrepareReport());
    TKXPreview view;
    view.resize(800, 600);
    view.show();
    view.Connect(Report.get());
    // Records the kind of each session that opens, so its length also shows that a refused command
    // opened no designer.
    QStringList opened;
    TTestDesigner::OnShown = [&](TTestDesigner& designer) {
        opened << (designer.DesignFromPreviewMode ? "design" : designer.EditPreparedMode ? "page" : "other");
        TKXMemoView* memo = FirstMemo(designer.Page);
        memo->Memo().Clear();
        memo->Memo().Add("Changed");
        designer.Modified = true;
        designer.SetModalResult(mrOk);
    };
    view.OpenDesigner();
    EXPECT_EQ(opened, QStringList({"design"}));
    EXPECT_EQ(PreparedTexts(0), QStringList({"Changed"})) << "built again";

    EXPECT_FALSE(view.EditPage(0)) << "the report does not allow editing its pages";
    // From here on page 0 could be edited, so the refusal of page 1 comes from the index alone.
    // The size check after it proves that neither refused call opened a designer.
    Report->PreviewSettings.ModifyPrepared = true;
    EXPECT_FALSE(view.EditPage(1)) << "no such page";
    EXPECT_EQ(opened.size(), 1);
    view.EditPage(0);
    EXPECT_EQ(opened, QStringList({"design", "page"}));

    // Clearing Built is enough to make OpenDesigner do nothing, although the report still has its
    // pages; the count stays at 2.
    Report->Built = false;
    view.OpenDesigner();
    EXPECT_EQ(opened.size(), 2) << "pages read from a file have no design to open";
}

// Three pages; sub-reports on them show the third, the first and the second page.
class PageTabTest : public DesignerSessionTest {
  protected:
    void SetUp() override {
        // The base class makes the report with page 0 first; the two pages added here become 1 and
        // 2.
        DesignerSessionTest::SetUp();
        Report->Pages().AddReportPage();
        Report->Pages().AddReportPage();
        // Each pair is the page that carries the sub-report and the page it shows. SubReports
        // keeps this order, so SubReports[0] shows page 2, SubReports[1] page 0 and SubReports[2]
        // page 1.
        const std::pair<int, int> links[] = {{0, 2}, {2, 0}, {2, 1}};
        for (const auto& [on, shows] : links) {
            auto* subReport = new TKXSubReportView;
            subReport->SetParentPage(Report->Pages().Pages(on));
            subReport->SubPage = shows;
            SubReports.push_back(subReport);
        }
        // Keeps the pages in their first order, so that a test can tell which page stands at which
        // index after a drag.
        Pages = {Report->Pages().Pages(0), Report->Pages().Pages(1), Report->Pages().Pages(2)};
    }

    // Drags tab `from` to tab `to` with the mouse.
    static void DragTab(TKXTabControl& tabs, int from, int to) {
        const QPoint start = tabs.tabRect(from).center(), end = tabs.tabRect(to).center();
        QTest::mousePress(&tabs, Qt::LeftButton, {}, start);
        // Moves in quarters of the way, so the tab control sees a drag and not a single jump; the
        // fourth step lands exactly on `end`.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(&tabs, start + (end - start) * step / 4);
        QTest::mouseRelease(&tabs, Qt::LeftButton, {}, end);
    }

    std::vector<TKXSubReportView*> SubReports;
    std::vector<TKXCustomPage*> Pages;
};

TEST_F(PageTabTest, DroppingThePageTabOnTheFirstMovesThePageThere) {
    TTestDesigner::OnShown = [&](TTestDesigner& designer) {
        designer.SetCurPage(2);
        designer.UpdatePageTabs();
        // Tab 3 is page 2 and tab 1 is page 0. The order 0, 1, 2 becomes 2, 0, 1: the dragged page
        // comes first and the other two move up by one.
        DragTab(*designer.PageTabs, 3, 1);
        EXPECT_EQ(Report->Pages().Pages(0), Pages[2]);
        EXPECT_EQ(Report->Pages().Pages(1), Pages[0]);
        EXPECT_EQ(Report->Pages().Pages(2), Pages[1]);
        // SubPage is an index, so it has to follow the page it means: 2 becomes 0, 0 becomes 1 and
        // 1 becomes 2. Left alone, each sub-report would show a different page.
        EXPECT_EQ(SubReports[0]->SubPage, 0);
        EXPECT_EQ(SubReports[1]->SubPage, 1);
        EXPECT_EQ(SubReports[2]->SubPage, 2);
        // The moved page stays the current one under its new index 0, which is tab 1.
        EXPECT_EQ(designer.CurPage, 0);
        EXPECT_EQ(designer.PageTabs->currentIndex(), 1);
        EXPECT_TRUE(designer.Modified);
    };
    Report->DesignReport();
}

TEST_F(PageTabTest, DraggingAPageTabToTheRightIsRefused) {
    TTestDesigner::OnShown = [&](TTestDesigner& designer) {
        designer.UpdatePageTabs();
        // Would take page 0 to the place of page 2. A refused drag must leave both the order and
        // Modified as they were.
        DragTab(*designer.PageTabs, 1, 3);
        DragTab(*designer.PageTabs, 0, 1); // the script tab
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Report->Pages().Pages(i), Pages[size_t(i)]);
        EXPECT_FALSE(designer.Modified);
    };
    Report->DesignReport();
}

// A dialog page is designed in a window of its own that takes the page's size, moves the page by
// as much as it is moved, refuses to close and hands the clipboard keys on in their other form.
TEST_F(DesignerSessionTest, DialogPagesAreDesignedInTheirOwnWindow) {
    auto* dialogPage = Report->Pages().AddDialogPage();
    dialogPage->Left = 100;
    dialogPage->Top = 80;
    TTestDesigner::OnShown = [&](TTestDesigner& designer) {
        // Set before the switch to the dialog page, to show that the page is designed at 100 and
        // that 150 comes back with the report page.
        designer.SetZoom(150);
        designer.SetCurPage(1);
        TKXDialogDesignForm* form = designer.DialogForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(designer.Zoom, 100);
        // The design area itself moves into the form and later back into the designer, so code
        // that keeps its parent or window must expect both to change.
        EXPECT_EQ(designer.Area()->parentWidget(), form);
        EXPECT_EQ(form->size(), QSize(dialogPage->Width, dialogPage->Height));
        // Showing the window must not write a position back into the page; only a later move may
        // do that.
        EXPECT_EQ(QPoint(dialogPage->Left, dialogPage->Top), QPoint(100, 80));
        EXPECT_FALSE(designer.Modified) << "showing it unchanged";
        // The move is taken as a difference: 100 + 30 gives 130 and 80 + 10 gives 90, wherever the
        // window itself stands on the screen.
        form->move(form->pos() + QPoint(30, 10));
        EXPECT_EQ(dialogPage->Left, 130);
        EXPECT_EQ(dialogPage->Top, 90);
        EXPECT_TRUE(designer.Modified);
        form->close();
        EXPECT_TRUE(form->isVisible());
        // Drops the calls logged so far, so that the list holds just those of the four key clicks
        // below.
        designer.Calls.clear();
        QTest::keyClick(form, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(form, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(form, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(form, Qt::Key_Delete);
        // A click with Ctrl also sends the press of the Ctrl key itself. Those entries are taken
        // out by their key number, leaving one entry for each click.
        designer.Calls.removeIf(
            [](const QString& call) { return call.contains(QString::number(Qt::Key_Control)); });
        // Ctrl+C arrives as Ctrl+Insert, Ctrl+X as Shift+Delete and Ctrl+V as Shift+Insert; Delete
        // alone passes unchanged, with modifier 0.
        EXPECT_EQ(designer.Calls,
                  QStringList({QString("DesignerKeyDown %1 %2").arg(Qt::Key_Insert).arg(Qt::ControlModifier),
                               QString("DesignerKeyDown %1 %2").arg(Qt::Key_Delete).arg(Qt::ShiftModifier),
                               QString("DesignerKeyDown %1 %2").arg(Qt::Key_Insert).arg(Qt::ShiftModifier),
                               QString("DesignerKeyDown %1 0").arg(Qt::Key_Delete)}));
        designer.SetCurPage(0);
        EXPECT_EQ(designer.DialogForm(), nullptr);
        EXPECT_EQ(designer.Zoom, 150);
        EXPECT_NE(designer.Area()->parentWidget(), nullptr);
        // Having a parent is not enough; the area must also be back inside the designer's own
        // window.
        EXPECT_EQ(designer.Area()->window(), &designer);
    };
    Report->DesignReport();
}

// Page setup is refused on dialog pages and on pages a sub-report shows; on a report page the
// confirmed setting reaches the page and the pages its sub-reports show.
TEST_F(DesignerSessionTest, PageSetup) {
    // This becomes page 1, which the sub-report on page 0 shows; the dialog page added next is
    // page 2. The loop in the callback tries these two.
    auto* shown = Report->Pages().AddReportPage();
    Report->Pages().AddDialogPage();
    auto* subReport = new TKXSubReportView;
    subReport->SetParentPage(Report->Pages().Pages(0));
    subReport->SubPage = 1;
    auto* first = static_cast<TKXReportPage*>(Report->Pages().Pages(0));
    // Set on the first page alone, so finding the same values on `shown` proves that they were
    // copied from it.
    first->MarginLeft = 21000;
    first->MarginTop = 9000;
    TTestDesigner::OnShown = [&](TTestDesigner& designer) {
        for (int page : {1, 2}) {
            designer.SetCurPage(page);
            EXPECT_FALSE(designer.PageSetup()) << page;
        }
        EXPECT_EQ(PendingModalAnswers(), 0);
        designer.SetCurPage(0);
        // Cancelling is tried before accepting, because Modified must still be false at that point
        // and nothing here resets it later.
        PushModalAnswer(CancelDialog());
        EXPECT_FALSE(designer.PageSetup());
        EXPECT_FALSE(designer.Modified);
        // The dialog is accepted without a change, yet the report counts as modified and the
        // margins and width still go to the shown page.
        PushModalAnswer(AcceptWith());
        EXPECT_TRUE(designer.PageSetup());
        EXPECT_TRUE(designer.Modified);
        EXPECT_EQ(first->MarginLeft, 21000);
        EXPECT_EQ(shown->MarginLeft, 21000);
        EXPECT_EQ(shown->MarginTop, 9000);
        EXPECT_EQ(shown->PageWidth, first->PageWidth);
    };
    Report->DesignReport();
}

} // namespace
