// The grid designer reached as the host reaches it: the grid print-format dialog (PrintForGrid,
// loaded with dlopen) on the books' grid layout stored in the demo host's database, driven with
// the mouse and keys. The cases end with the layout the dialog stores and the pages its preview
// shows.
#include "books_screen.h"
#include "grid_designer_driver.h"

#include "addins/addins.h"
#include "addins/dialogctls/dialog_controls.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/storage/end_pages.h"
#include "designer/band/designer_window.h"
#include "designer/contract/dialog_design_form.h"
#include "designer/controls/tab_control.h"
#include "designer/grid/grid_designer.h"
#include "designer/workarea/palette.h"
#include "designer/workarea/work_space.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/controls/toolbar_controls.h"
#include "output/preview/preview_form.h"
#include "output/preview/report_windows.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kxtest;

namespace {

using Steps = std::function<void(TKXGridReportDesignerForm&)>;

const char* const BooksKey = "books";

void Load(TKXReport& report, const std::string& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    report.LoadFromStream(stream);
}

// Whether a line of the pages' texts is `text`.
bool Contains(const std::vector<std::string>& pages, const std::string& text) {
    return std::any_of(pages.begin(), pages.end(), [&](const std::string& page) {
        return ("|" + page + "|").find("|" + text + "|") != std::string::npos;
    });
}

void ClickButton(QToolButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseMove(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

void ClickExit(TKXGridReportDesignerForm& form) {
    ClickButton(qobject_cast<QToolButton*>(form.ToolbarStandard->widgetForAction(form.Action("Exit"))));
}

bool AddInsRegistered() {
    for (int i = 0; i < KXAddInObjectCount(); ++i)
        if (KXGetAddInObjectInfo(i).ClassRef == &TKXEditControl::StaticClassInfo()) return true;
    return false;
}

class GridDesignerFrontDoorTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        KXClassStartup();
        // The library registers the add-ins when it starts in the host; a process whose engine
        // was started by another suite has none yet.
        if (!AddInsRegistered()) KXRegisterAddIns();
        KXInstallReportWindows();
    }
    void SetUp() override {
        FPrevious = SetExceptionHandler([this](const std::exception& e) { FErrors.push_back(e.what()); });
        ClearModalAnswers();
        FHost.User.Name = KX_ANSI("张三");
        // Both designers, as the library registers them when it starts in the host.
        FInstalled = KXGridDesignerClass;
        FInstalledBand = KXDesignerClass;
        KXRegisterBandDesigner();
        KXRegisterGridDesigner();
    }
    void TearDown() override {
        TKXGridReportDesignerForm::OnShownHook = nullptr;
        KXGridDesignerClass = FInstalled;
        KXDesignerClass = FInstalledBand;
        SetExceptionHandler(FPrevious);
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        EXPECT_TRUE(FErrors.empty()) << FErrors.front();
    }

    std::string StoredLayout() { return StoredGridLayout(FHost, BooksKey); }

    // The grid print-format dialog on the books; `steps` drive it.
    void PrintForGrid(std::function<void(QDialog&)> steps) {
        PushModalAnswer(Drive(std::move(steps)));
        FHost.PrintForGrid(nullptr, BooksKey, "", &FBooks.Grid, nullptr, false);
    }
    // 编辑F9 and 设计F5 on the stored layout; `steps` run in the designer window at 1280 x 1024
    // once it shows, then its Exit button is clicked (the close question, when the layout
    // changed, takes the answers pushed before). Answers whether the window opened.
    bool Design(const Steps& steps) {
        bool opened = false;
        TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
            opened = true;
            Show(form);
            steps(form);
            if (form.isVisible()) ClickExit(form);
            // A question the steps did not foresee (an answer queued for a message that never
            // came takes its place) keeps the window open: the case fails, and the window
            // closes without saving instead of waiting for an answer.
            if (form.isVisible()) {
                ADD_FAILURE() << "the designer window stayed open after Exit";
                ClearModalAnswers();
                form.SetModified(false);
                ClickExit(form);
            }
        };
        PrintForGrid([](QDialog& dialog) {
            Press(dialog, Qt::Key_F9);
            Press(dialog, Qt::Key_F5);
        });
        TKXGridReportDesignerForm::OnShownHook = nullptr;
        return opened;
    }
    static void Show(TKXGridReportDesignerForm& form) {
        form.setWindowState(Qt::WindowNoState);
        form.setGeometry(0, 0, 1280, 1024);
        QApplication::setActiveWindow(&form);
        QApplication::processEvents();
    }

    TestHost FHost;
    BooksScreen FBooks;
    const std::string& Sample = FBooks.Sample;
    const AnsiString& LayoutName = FBooks.LayoutName;
    std::vector<std::string> FErrors;
    TExceptionHandler FPrevious;
    const TClassInfo* FInstalled = nullptr;
    const TClassInfo* FInstalledBand = nullptr;
};

// The books' grid layout with a dialog page "Form1" that holds two edit boxes.
std::string WithDialogPage(const std::string& sample) {
    TKXGridReport report;
    Load(report, sample);
    report.Pages().AddDialogPage();
    TKXCustomPage& dialog = *report.Pages().Pages(report.Pages().Count() - 1);
    dialog.SetName("Form1");
    for (const auto& [name, top] : {std::pair{"Edit1", 30}, std::pair{"Edit2", 90}}) {
        auto* edit = new TKXEditControl();
        edit->SetParentPage(&dialog);
        edit->SetName(name);
        edit->SetspBounds(40, top, 120, 24);
    }
    return LayoutBytes(report);
}

// On the dialog page of the stored layout: Esc puts a chosen palette tool down (a click then
// inserts nothing) and drops a selection (Delete then deletes nothing); Delete removes the
// control just inserted and the clicked edit box. The stored layout is the opened one without
// that edit box.
TEST_F(GridDesignerFrontDoorTest, DeleteAndEscOnADialogPageReachTheStoredLayout) {
    FHost.AddGridLayout(BooksKey, 1, LayoutName, WithDialogPage(Sample));
    std::string opened; // the layout as the designer keeps it
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        opened = LayoutBytes(*static_cast<TKXReport*>(form.Report));
        const int tab = form.PageTabs->count() - 1;
        QTest::mouseClick(form.PageTabs, Qt::LeftButton, {}, form.PageTabs->tabRect(tab).center());
        QApplication::processEvents();
        ASSERT_NE(form.DialogForm(), nullptr);
        TKXCustomPage& page = *form.Report->Pages().Pages(tab - 1);
        auto* area = form.DialogForm()->findChild<TKXWorkSpace*>();
        ASSERT_NE(area, nullptr);
        ASSERT_EQ(page.Count(), 2);
        const auto click = [&](QPoint at) {
            QTest::mouseMove(area, at);
            QTest::mouseClick(area, Qt::LeftButton, {}, at);
            QApplication::processEvents();
        };
        const auto clickEdit = [&](int index) {
            TKXView& edit = *page.Objects(index);
            click({edit.GetZoomedCoord(kxciLeft) + 10, edit.GetZoomedCoord(kxciTop) + 8});
        };
        const auto press = [&](Qt::Key key) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.DialogForm();
            QTest::keyClick(target, key);
            QApplication::processEvents();
        };
        // A tool of the palette, then Esc: the selection tool is down again.
        ASSERT_NE(form.ToolbarComponent, nullptr) << "no palette on the dialog page";
        TKXToolbarComponent& palette = *form.ToolbarComponent;
        ASSERT_TRUE(palette.isVisible());
        ASSERT_GT(palette.Buttons().size(), 3u);
        ClickButton(palette.Buttons()[3]);
        EXPECT_NE(palette.ChosenKind, kxpkNone);
        press(Qt::Key_Escape);
        EXPECT_EQ(palette.ChosenKind, kxpkNone);
        EXPECT_TRUE(palette.SelectButton->isChecked());
        click({300, 200});
        EXPECT_EQ(page.Count(), 2) << "a click after Esc inserted an object";
        // With the tool kept, the click inserts a control, which Delete takes away again.
        ClickButton(palette.Buttons()[3]);
        click({300, 200});
        ASSERT_EQ(page.Count(), 3);
        press(Qt::Key_Delete);
        ASSERT_EQ(page.Count(), 2);
        // Esc drops the selection; Delete then has nothing to delete.
        clickEdit(0);
        ASSERT_EQ(form.SelNum, 1);
        press(Qt::Key_Escape);
        EXPECT_EQ(form.SelNum, 0);
        press(Qt::Key_Delete);
        EXPECT_EQ(page.Count(), 2);
        clickEdit(1);
        ASSERT_EQ(form.SelNum, 1);
        press(Qt::Key_Delete);
        ASSERT_EQ(page.Count(), 1);
        PushModalAnswer([](QDialog&) { return mrYes; });
    }));
    TKXGridReport expected;
    Load(expected, opened);
    TKXCustomPage& dialog = *expected.Pages().Pages(expected.Pages().Count() - 1);
    dialog.Delete(dialog.FindObjectIndex("Edit2"));
    const std::string stored = StoredLayout();
    TKXGridReport saved;
    Load(saved, stored);
    TKXCustomPage& savedDialog = *saved.Pages().Pages(saved.Pages().Count() - 1);
    ASSERT_EQ(savedDialog.Count(), 1);
    EXPECT_EQ(savedDialog.Objects(0)->Name(), "Edit1");
    // A changed layout keeps the script page's text, which shows the empty script's frame.
    expected.SetScript(saved.Script());
    EXPECT_TRUE(stored == LayoutBytes(expected)) << "the stored layout is not the opened one without Edit2";
}

// An answer for the preview window: `steps` run in it, then it closes. The window is made modal
// as its own modal run makes it, so that a designer window open below it does not take its
// mouse clicks.
TModalAnswer InPreview(std::function<void(TKXPreviewForm&, TKXReport&)> steps) {
    return [steps = std::move(steps)](QDialog& window) {
        window.hide();
        window.setWindowModality(Qt::ApplicationModal);
        window.show();
        QApplication::processEvents();
        auto* form = dynamic_cast<TKXPreviewForm*>(&window);
        auto* report = form ? dynamic_cast<TKXReport*>(form->Report) : nullptr;
        EXPECT_NE(report, nullptr) << "not the preview";
        if (report) {
            EXPECT_TRUE(WaitForBuild(*report));
            steps(*form, *report);
        }
        return TModalResult(mrCancel);
    };
}

const char* const EditedTitle = "Edited from the preview";

// In the designer opened from a preview: the title cell retyped, then Exit answered Yes.
void RetypeTitleAndKeep(TKXGridReportDesignerForm& form) {
    TypeIntoCell(form, 1, 1, EditedTitle);
    PushModalAnswer([](QDialog&) { return mrYes; });
    ClickExit(form);
    EXPECT_FALSE(form.isVisible());
}

// 预览F7, then the preview's 修改报表: the title retyped in the grid designer and kept with Yes
// shows in the rebuilt preview, and goes to the layout's row once the preview closes. A locked
// dialog stores nothing and says so, naming the layout.
TEST_F(GridDesignerFrontDoorTest, AnEditFromTheDialogsPreviewGoesToItsRow) {
    for (const bool unlocked : {false, true}) {
        SCOPED_TRACE(unlocked ? "unlocked" : "locked");
        FHost.Exec("DELETE FROM report_print_kx");
        FHost.AddGridLayout(BooksKey, 1, LayoutName, Sample);
        int designers = 0;
        TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
            ++designers;
            Show(form);
            EXPECT_TRUE(form.DesignFromPreviewMode);
            RetypeTitleAndKeep(form);
        };
        std::vector<std::string> before, after;
        std::string told;
        PushModalAnswer(Drive([&](QDialog& dialog) {
            if (unlocked) Press(dialog, Qt::Key_F9);
            PushModalAnswer(InPreview([&](TKXPreviewForm& window, TKXReport& report) {
                before = PageTexts(report);
                ClickButton(window.Preview()->Button(ptDesign));
                EXPECT_TRUE(WaitForBuild(report));
                after = PageTexts(report);
                if (!unlocked) PushModalAnswer(Answer(mrOk, &told));
            }));
            Press(dialog, Qt::Key_F7);
        }));
        FHost.PrintForGrid(nullptr, BooksKey, "", &FBooks.Grid, nullptr, false);
        EXPECT_EQ(designers, 1);
        EXPECT_FALSE(Contains(before, EditedTitle));
        EXPECT_TRUE(Contains(after, EditedTitle)) << "the preview was not rebuilt with the edit";
        if (unlocked) {
            TKXGridReport stored;
            Load(stored, StoredLayout());
            auto* page = dynamic_cast<TKXGridReportPage*>(stored.Pages().Pages(0));
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->Grid().Cells(1, 1)->GetText(), EditedTitle) << "the edit was not stored";
        } else {
            EXPECT_TRUE(StoredLayout() == Sample);
            EXPECT_EQ(told, cp936::ToUtf8(Format(KXLoadText(47701), {LayoutName})));
        }
    }
}

// 设计F5, F9 in the designer, then the preview's 修改报表: the title retyped in the second
// designer window and kept with Yes shows in the rebuilt preview; the first window then asks
// about the changed layout, and Yes stores the edit in the host's database.
TEST_F(GridDesignerFrontDoorTest, AnEditMadeFromTheDesignersPreviewIsStored) {
    FHost.AddGridLayout(BooksKey, 1, LayoutName, Sample);
    std::vector<std::string> after;
    int designers = 0;
    bool asked = false;
    const auto outer = [&](TKXGridReportDesignerForm& form) {
        PushModalAnswer(InPreview([&](TKXPreviewForm& window, TKXReport& report) {
            ClickButton(window.Preview()->Button(ptDesign));
            EXPECT_TRUE(WaitForBuild(report));
            after = PageTexts(report);
        }));
        QApplication::setActiveWindow(&form);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_F9);
        QApplication::processEvents();
        ASSERT_NE(form.Grid(), nullptr);
        EXPECT_EQ(form.Grid()->Cells(1, 1)->GetText(), EditedTitle);
        PushModalAnswer([&](QDialog&) {
            asked = true;
            return mrYes;
        });
        ClickExit(form);
    };
    TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
        Show(form);
        if (designers++ == 0)
            outer(form);
        else
            RetypeTitleAndKeep(form);
    };
    PrintForGrid([](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F5);
    });
    EXPECT_EQ(designers, 2);
    EXPECT_TRUE(Contains(after, EditedTitle)) << "the preview was not rebuilt with the edit";
    EXPECT_TRUE(asked) << "closing the designer did not ask about the changed layout";
    TKXGridReport stored;
    Load(stored, StoredLayout());
    auto* page = dynamic_cast<TKXGridReportPage*>(stored.Pages().Pages(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Grid().Cells(1, 1)->GetText(), EditedTitle);
}
} // namespace

// A grid row named in the print-format dialog that holds no layout yet (a new row saved with
// 保存F10 before anything was designed) goes by its name in the grid designer that 设计F5 opens on
// it, before anything is saved there.
TEST_F(GridDesignerFrontDoorTest, ANewRowIsNamedInTheGridDesignerFromTheStart) {
    FHost.AddLayout(BooksKey, 1, "stock", KX_ANSI("网格式"), "");
    QString caption;
    int designers = 0;
    TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
        ++designers;
        Show(form);
        caption = form.windowTitle();
        form.SetModified(false);
        ClickExit(form);
    };
    PushModalAnswer(Drive([](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F5);
    }));
    PushModalAnswer([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("Value")->setText("20240601"); // the test host's design password
        return mrOk;
    });
    FHost.PrintForReturn(nullptr, BooksKey, nullptr, nullptr, nullptr, nullptr, nullptr);
    TKXGridReportDesignerForm::OnShownHook = nullptr;
    EXPECT_EQ(designers, 1);
    EXPECT_TRUE(caption.endsWith(" - stock(" + cp936::ToUnicode(KXLoadText(47209)) + ")")) << caption.toStdString();
}
