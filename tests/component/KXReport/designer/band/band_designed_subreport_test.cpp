// A sub-report made in the band designer with the mouse: the sub-report tool drawn in the title
// band, its new page shown through its tab, a master data band there bound to the host's data set
// (or to a count of records) with a memo, then the report built. The sub-report's rows print.
#include "band_binding_support.h"
#include "component/KXReport/grid/grid_build_support.h"
#include "core/engine/startup.h"
#include "core/objects/subreport_view.h"
#include "designer/band/designer_component.h"
#include "designer/controls/tab_control.h"
#include "designer/insp/insp_form.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/settings.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class DesignedSubReportTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        KXClassStartup();
        ClearModalAnswers();
        FPreviousClass = KXDesignerClass;
        FPreviousSettings = SettingsFolder();
        SetSettingsFolder(FFolder.filePath("settings"));
        KXRegisterBandDesigner();
        Report->DesignerClass = KXDesignerClass;
        MakeStockFile(FFolder.filePath("stock.db"), 6);
        Host = std::make_unique<HostStock>(FFolder.filePath("stock.db"));
    }
    void TearDown() override {
        if (Form) Close();
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        SetSettingsFolder(FPreviousSettings);
        KXDesignerClass = FPreviousClass;
        BuildTest::TearDown();
        Host.reset();
    }
    void Open() {
        Form = ShowBandDesigner(*Report);
        QApplication::setActiveWindow(Form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        if (Form->InspForm->isVisible()) QTest::keyClick(Form.get(), Qt::Key_F11);
        if (QToolButton* fields = Form->Button("btnInsertFields"); fields && fields->isChecked())
            QTest::mouseClick(fields, Qt::LeftButton);
        QTest::qWait(20);
    }
    void Close() {
        Form->SetModified(false);
        CloseBandDesigner(*Report, Form);
    }
    TKXCustomPage& Page(int index) { return *Report->Pages().Pages(index); }
    void ShowPage(int index) {
        TKXTabControl& tabs = *Form->PageTabs;
        MouseClickAt(&tabs, tabs.tabRect(index + 1).center());
        ASSERT_EQ(Form->CurPage, index);
    }

    // The title band with a sub-report on page 1; on the sub-report's page a data band over
    // `source` with a memo showing `text`.
    TKXSubReportView* Design(const QString& source, const QString& text, bool mainBand) {
        QTest::mouseClick(Form->Button("btnFileNew"), Qt::LeftButton);
        InsertBand(*Form, kxbtReportTitle, 40);
        const int title = BandTop(Page(0), kxbtReportTitle);
        QTest::mouseClick(Form->ToolbarComponent->findChild<QToolButton*>("KX_ComponentSubReport"),
                          Qt::LeftButton);
        MouseDrag(Form->Area(), {40, title + 2}, {240, title + 18});
        auto* sub = dynamic_cast<TKXSubReportView*>(Page(0).ViewObjects().back());
        if (!sub || Report->Pages().Count() != 2) {
            ADD_FAILURE() << "no sub-report drawn";
            return nullptr;
        }
        ShowPage(1);
        InsertBand(*Form, kxbtMasterData, 60);
        BindBand(*Form, Page(1), kxbtMasterData, source, FreePlace);
        const int data = BandTop(Page(1), kxbtMasterData);
        DrawMemo(*Form, Page(1), QRect(40, data + 3, 200, 18), text, FreePlace);
        ShowPage(0);
        if (mainBand) {
            InsertBand(*Form, kxbtMasterData, 110);
            BindBand(*Form, Page(0), kxbtMasterData, "HostForm.Stock", FreePlace);
            const int main = BandTop(Page(0), kxbtMasterData);
            DrawMemo(*Form, Page(0), QRect(40, main + 3, 200, 18), "main [HostForm.Stock.\"qty\"]",
                     FreePlace);
        }
        return sub;
    }

    // The texts of the memos on the prepared pages.
    std::vector<std::string> PrintedTexts() {
        std::vector<std::string> texts;
        TKXEndPages& pages = Report->EndPages();
        for (int i = 0; i < pages.Count(); ++i) {
            pages.Pages(i)->StreamToObjects(false);
            for (TKXView* view : pages.Pages(i)->DecodedPage()->ViewObjects())
                if (dynamic_cast<TKXMemoView*>(view))
                    texts.push_back(cp936::ToUtf8(view->Memo().Text()).substr(0, 20));
            pages.Pages(i)->FreeObjects();
        }
        return texts;
    }

    // The memo texts of each prepared page, each without its line break.
    std::vector<std::vector<std::string>> PrintedPages() {
        std::vector<std::vector<std::string>> texts;
        TKXEndPages& pages = Report->EndPages();
        for (int i = 0; i < pages.Count(); ++i) {
            texts.emplace_back();
            pages.Pages(i)->StreamToObjects(false);
            for (TKXView* view : pages.Pages(i)->DecodedPage()->ViewObjects())
                if (dynamic_cast<TKXMemoView*>(view))
                    texts.back().push_back(QString::fromStdString(cp936::ToUtf8(view->Memo().Text())).trimmed().toStdString());
            pages.Pages(i)->FreeObjects();
        }
        return texts;
    }

    const QPoint FreePlace{560, 20};
    QTemporaryDir FFolder;
    std::unique_ptr<HostStock> Host;
    std::unique_ptr<TKXDesignerForm> Form;
    const TClassInfo* FPreviousClass = nullptr;
    QString FPreviousSettings;
};

TEST_F(DesignedSubReportTest, PrintsTheRowsOfItsPage) {
    struct Case {
        const char* Source;
        const char* Text;
        TKXSubReportType Type;
        bool MainBand;
        int Rows;
    };
    // With a data band on the main page over the same data set, its six rows print too.
    const Case cases[] = {
        {"HostForm.Stock", "[HostForm.Stock.\"name\"]", kxstChild, false, 6},
        {"4", "row [_KX_Line]", kxstChild, false, 4},
        {"HostForm.Stock", "[HostForm.Stock.\"name\"]", kxstStretcheable, false, 6},
        {"HostForm.Stock", "[HostForm.Stock.\"name\"]", kxstChild, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Source) + " type " + std::to_string(c.Type));
        Open();
        TKXSubReportView* sub = Design(c.Source, c.Text, c.MainBand);
        ASSERT_NE(sub, nullptr);
        sub->SubReportType = c.Type;
        // A stretcheable sub-report grows a stretched band, as the band's own objects do.
        if (c.Type == kxstStretcheable)
            static_cast<TKXReportView*>(BandOfType(Page(0), kxbtReportTitle))->SetStretched(true);
        if (const QString shots = qEnvironmentVariable("KX_SHOTS"); !shots.isEmpty())
            Form->grab().save(shots + "/band-designed-subreport.png");
        Close();
        Report->ShowProgress = false;
        ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        EXPECT_EQ(PrintedTexts().size(), size_t(c.Rows));
    }
}

// A sub-report deleted in the designer leaves its page an ordinary page, which prints on its own:
// the report the designer holds builds the pages its saved layout builds, here after a preview
// marked both sub-reports' pages and a page with another sub-report precedes the orphaned one.
TEST_F(DesignedSubReportTest, APageLeftByADeletedSubReportPrintsOnItsOwn) {
    Open();
    TKXSubReportView* kept = Design("2", "kept [_KX_Line]", false);
    ASSERT_NE(kept, nullptr);
    const int title = BandTop(Page(0), kxbtReportTitle);
    QTest::mouseClick(Form->ToolbarComponent->findChild<QToolButton*>("KX_ComponentSubReport"), Qt::LeftButton);
    MouseDrag(Form->Area(), {300, title + 2}, {460, title + 18});
    auto* deleted = dynamic_cast<TKXSubReportView*>(Page(0).ViewObjects().back());
    ASSERT_TRUE(deleted && deleted != kept && Report->Pages().Count() == 3);
    const std::string deletedName = deleted->Name();
    ShowPage(2);
    InsertBand(*Form, kxbtMasterData, 60);
    BindBand(*Form, Page(2), kxbtMasterData, "3", FreePlace);
    DrawMemo(*Form, Page(2), QRect(40, BandTop(Page(2), kxbtMasterData) + 3, 200, 18), "left [_KX_Line]", FreePlace);
    ShowPage(0);
    Close();
    Report->ShowProgress = false;
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    using Pages = std::vector<std::vector<std::string>>;
    EXPECT_EQ(PrintedPages(), (Pages{{"kept 1", "kept 2", "left 1", "left 2", "left 3"}}));

    Open();
    deleted = dynamic_cast<TKXSubReportView*>(Page(0).FindObject(deletedName));
    ASSERT_NE(deleted, nullptr);
    MouseClickAt(Form->Area(), ViewCenter(deleted));
    ASSERT_TRUE(deleted->Selected);
    QTest::keyClick(Form.get(), Qt::Key_Delete);
    ASSERT_EQ(Page(0).FindObject(deletedName), nullptr);
    Close();
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_EQ(PrintedPages(), (Pages{{"kept 1", "kept 2"}, {"left 1", "left 2", "left 3"}}));
}

} // namespace
