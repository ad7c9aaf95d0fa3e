// Sub-report cells and their pages, deleting pages, copying a page onto another, and the
// template preview that leaves the report as it was.
#include "grid_designer_support.h"

#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/storage/end_pages.h"
#include "addins/dialogctls/dialog_controls.h"
#include "designer/contract/dialog_design_form.h"
#include "designer/controls/tab_control.h"
#include "designer/workarea/work_space.h"
#include "support/report_bytes.h"
#include "support/message_answers.h"

#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace {

class GridPagesTest : public GridDesignerTest {
  protected:
    TKXSubReportView* SubReport(int col, int row) {
        return dynamic_cast<TKXSubReportView*>(Grid().Cells(col, row)->View());
    }
    int Pages() const { return Report->Pages().Count(); }
    // Deletes the current page with the menu item, answering the question with Yes.
    void DeletePage(bool answered) {
        if (answered) PushModalAnswer([](QDialog&) { return mrYes; });
        Action("DeletePage")->trigger();
    }
};

// Two cells turned into sub-reports get a page each, named as sub-report pages; the current
// page stays. A page that a sub-report shows cannot be deleted; deleting a page before the one
// a sub-report shows moves the sub-report along.
TEST_F(GridPagesTest, SubReportCellsGetPagesThatFollowDeletions) {
    Select(4, 4, 5, 4);
    Action("SubReportView")->trigger();
    ASSERT_EQ(Pages(), 3);
    EXPECT_EQ(Report->Pages().Pages(1)->Name(), "SubReportPage1");
    EXPECT_EQ(Report->Pages().Pages(2)->Name(), "SubReportPage2");
    EXPECT_EQ(Form->CurPage, 0);
    ASSERT_NE(SubReport(4, 4), nullptr);
    EXPECT_EQ(SubReport(4, 4)->SubPage, 1);
    EXPECT_EQ(SubReport(5, 4)->SubPage, 2);
    // The cells' objects as they were are kept for Undo (the pages stay).
    EXPECT_EQ(Form->Undo.Undo.Count(), 1);

    // Double-clicking a sub-report cell shows its page, which cannot be deleted.
    QTest::mouseDClick(Grid().viewport(), Qt::LeftButton, {}, Grid().GetCellRect(5, 4).center());
    EXPECT_EQ(Form->CurPage, 2);
    DeletePage(false);
    EXPECT_EQ(Pages(), 3);

    // Back on page 1, its cell D4 turned into a memo again frees page 2 for deletion.
    Form->PageTabs->setCurrentIndex(1);
    Click(4, 4);
    Action("MemoView")->trigger();
    Form->PageTabs->setCurrentIndex(2);
    DeletePage(true);
    ASSERT_EQ(Pages(), 2);
    EXPECT_EQ(Form->CurPage, 0);
    EXPECT_EQ(SubReport(5, 4)->SubPage, 1);
}

// A layout holds at most 256 pages (objects on a page beyond could not be saved): with 255, two
// cells turned into sub-reports (a page each) are refused saying why and one is taken; with
// 256 a new grid page and a new dialog page are refused.
TEST_F(GridPagesTest, NoPageIsAddedBeyondTheMostALayoutHolds) {
    Close();
    while (Pages() < 255)
        Report->AddGridPage();
    Open();
    const auto refused = [this](const char* what, const std::function<void()>& step) {
        SCOPED_TRACE(what);
        const int before = Pages();
        QString said;
        PushModalAnswer(KeepMessageText(said));
        step();
        EXPECT_EQ(PendingModalAnswers(), 0);
        EXPECT_TRUE(said.contains("256")) << said.toStdString();
        EXPECT_EQ(Pages(), before);
        ClearModalAnswers();
    };
    refused("two sub-reports", [this] {
        Select(4, 4, 5, 4);
        Action("SubReportView")->trigger();
    });
    EXPECT_EQ(SubReport(4, 4), nullptr);
    Click(4, 4);
    Action("SubReportView")->trigger();
    ASSERT_EQ(Pages(), 256);
    EXPECT_NE(SubReport(4, 4), nullptr);
    refused("grid page", [this] { Action("AddPage")->trigger(); });
    refused("dialog page", [this] { Action("AddDialog")->trigger(); });
}

// Copy page and Paste page give a second page the first one's grid, bands and row ties; it keeps
// its name, and Undo gives its own page back.
TEST_F(GridPagesTest, APastedPageTakesTheCopiedGridAndBands) {
    Select(2, 4, 3, 5);
    PushModalAnswer(CancelDialog());
    Action("Band6")->trigger();
    Grid().Cells(4, 4)->SetText("copied");
    Action("CopyPage")->trigger();
    auto* second = Report->AddGridPage();
    second->SetName("Second");
    second->Grid().SetColCount(3);
    Form->UpdatePageTabs();
    Form->PageTabs->setCurrentIndex(2);
    ASSERT_EQ(Form->GridPage(), second);
    const std::string own = Block();
    Action("PastePage")->trigger();
    EXPECT_EQ(second->Name(), "Second");
    EXPECT_EQ(Grid().ColCount(), 6);
    EXPECT_EQ(Grid().Cells(4, 4)->GetText(), "copied");
    ASSERT_EQ(second->Count(), 1);
    EXPECT_EQ(second->GetRowBandView(5), second->Objects(0));
    EXPECT_NE(second->Objects(0)->Name(), Report->Pages().Pages(0)->Objects(0)->Name());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(second->Count(), 0);
    EXPECT_TRUE(Block() == own) << "the page's own grid did not come back";
}

// Undo of a page pasted over the first page gives the report back as it was before the paste:
// the second page's objects keep the identities the window gave them, by which the steps
// recorded on that page find its bands.
TEST_F(GridPagesTest, UndoOfAPastedPageLeavesTheOtherPagesAsTheyWere) {
    Close();
    Report->AddGridPage()->Grid().SetColCount(4);
    Open();
    const auto showPage = [&](int page) {
        QTest::mouseClick(Form->PageTabs, Qt::LeftButton, {}, Form->PageTabs->tabRect(page + 1).center());
        ASSERT_EQ(Form->CurPage, page);
    };
    showPage(1);
    Click(2, 3);
    PushModalAnswer(CancelDialog());
    Action("Band6")->trigger();
    TKXCustomPage& second = *Report->Pages().Pages(1);
    ASSERT_EQ(second.Count(), 1);
    const uint16_t band = second.Objects(0)->ReservedWord;
    showPage(0);
    Action("CopyPage")->trigger();
    // The first page gets one cell fewer than the copy has, so that numbering the objects
    // afresh would move the second page's identities.
    Select(4, 5, 5, 5);
    Action("Merge")->trigger();
    const QByteArray before = LayoutBytes(*Report);
    Action("PastePage")->trigger();
    EXPECT_EQ(second.Objects(0)->ReservedWord, band);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(second.Objects(0)->ReservedWord, band);
    EXPECT_TRUE(LayoutBytes(*Report) == before) << "Undo did not give back the report as it was";
}

// The template preview shows the cells' texts as written; afterwards the report has its bands,
// row ties and script again and the modified flag is as before.
TEST_F(GridPagesTest, TheTemplatePreviewLeavesTheReportAsItWas) {
    const PreviewWindowScope previewWindow;
    Report->ThreadPrepareReport = false;
    Select(2, 4, 3, 4);
    PushModalAnswer(CancelDialog());
    Action("Band6")->trigger();
    Grid().Cells(2, 4)->SetText("[Missing.\"field\"]");
    Form->StoreScript(); // the preview stores the script page's text, as the window shows it
    Form->SetModified(false);
    TMemoryStream before;
    Report->SaveToStream(before);
    std::vector<std::string> shown;
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* preview = QApplication::activeModalWidget();
        if (!preview || preview == Form.get() || Report->EndPages().Count() == 0) return;
        TKXEndPage& page = *Report->EndPages().Pages(0);
        page.StreamToObjects(false);
        for (int i = 0; i < page.DecodedPage()->Count(); ++i)
            if (page.DecodedPage()->Objects(i)->Memo().Count() > 0)
                shown.push_back(page.DecodedPage()->Objects(i)->Memo().Strings(0));
        page.FreeObjects();
        preview->close();
    });
    closer.start();
    Action("PreviewTemplate")->trigger();
    closer.stop();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "[Missing.\"field\"]"), shown.end());
    TMemoryStream after;
    Report->SaveToStream(after);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(after.Memory()), size_t(after.Size())) ==
                std::string(reinterpret_cast<const char*>(before.Memory()), size_t(before.Size())))
        << "the report differs after the template preview";
    EXPECT_FALSE(Form->GetModified());
    ASSERT_NE(Form->Grid(), nullptr);
    EXPECT_NE(Form->GridPage()->GetRowBandView(4), nullptr);
}

// Back on the grid page after a dialog page was added, the new-report dialog and the options
// dialog open over the grid: the grid stays shown and the dialog page's work area stays away.
TEST_F(GridPagesTest, TheGridStaysShownUnderDialogsAfterADialogPage) {
    Action("AddDialog")->trigger();
    ASSERT_NE(Form->DialogForm(), nullptr);
    QTest::mouseClick(Form->PageTabs, Qt::LeftButton, {}, Form->PageTabs->tabRect(1).center());
    QApplication::processEvents();
    ASSERT_EQ(Form->DialogForm(), nullptr);
    ASSERT_NE(Form->Grid(), nullptr);
    for (const char* name : {"New", "Options"}) {
        bool asked = false;
        PushModalAnswer([&](QDialog&) {
            asked = true;
            EXPECT_TRUE(Form->Grid() && Form->Grid()->isVisible()) << name;
            for (TKXWorkSpace* area : Form->findChildren<TKXWorkSpace*>())
                EXPECT_FALSE(area->isVisible()) << name;
            return mrCancel;
        });
        Action(name)->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(asked) << name;
        ASSERT_NE(Form->Grid(), nullptr) << name;
        EXPECT_TRUE(Form->Grid()->isVisible()) << name;
        EXPECT_EQ(Form->GridPage(), Report->Pages().Pages(0)) << name;
    }
}

// On a dialog page a control clicked in the work area takes Delete and Esc as the window's
// commands: Delete deletes it, Esc drops the selection.
TEST_F(GridPagesTest, DeleteAndEscWorkOnADialogPage) {
    Close();
    Report->Pages().AddDialogPage();
    TKXCustomPage& dialog = *Report->Pages().Pages(1);
    dialog.SetName("Form1");
    for (const char* name : {"Edit1", "Edit2"}) {
        auto* edit = new TKXEditControl();
        edit->SetParentPage(&dialog);
        edit->SetName(name);
        edit->SetspBounds(40, name[4] == '1' ? 30 : 90, 120, 24);
    }
    Open();
    const auto clickTab = [&](int tab) {
        QTest::mouseClick(Form->PageTabs, Qt::LeftButton, {}, Form->PageTabs->tabRect(tab).center());
        QApplication::processEvents();
    };
    clickTab(2);
    ASSERT_NE(Form->DialogForm(), nullptr);
    auto* area = Form->DialogForm()->findChild<TKXWorkSpace*>();
    ASSERT_NE(area, nullptr);
    const auto clickControl = [&](int index) {
        TKXView& view = *dialog.Objects(index);
        const QPoint at(view.GetZoomedCoord(kxciLeft) + 10, view.GetZoomedCoord(kxciTop) + 8);
        QTest::mouseClick(area, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    const auto press = [&](Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = Form->DialogForm();
        QTest::keyClick(target, key);
        QApplication::processEvents();
    };
    clickControl(0);
    ASSERT_EQ(Form->SelNum, 1);
    press(Qt::Key_Escape);
    EXPECT_EQ(Form->SelNum, 0);
    EXPECT_FALSE(dialog.Objects(0)->Selected);
    clickControl(1);
    ASSERT_EQ(Form->SelNum, 1);
    press(Qt::Key_Delete);
    ASSERT_EQ(dialog.Count(), 1);
    EXPECT_EQ(dialog.Objects(0)->Name(), "Edit1");
    // The page tabs, clicked last, pass the keys on too.
    clickControl(0);
    clickTab(2);
    press(Qt::Key_Delete);
    EXPECT_EQ(dialog.Count(), 0);
}

} // namespace
