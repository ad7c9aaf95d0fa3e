// The preview's page items (增加页, 删除页..., 编辑页...) as the host reaches them: 预览F7 in the
// print-format dialog (PrintForReturn, loaded with dlopen) on a band layout stored in the host's
// database, with the band designer registered as the library registers it, driven with the mouse
// and keys. The cases end with the prepared pages and the file the preview exports.
#include "host_fixture.h"

#include "core/base/registries.h"
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "core/storage/end_pages.h"
#include "designer/band/designer_window.h"
#include "designer/editors/memo_editor.h"
#include "designer/workarea/work_space.h"
#include "output/preview/preview_form.h"
#include "output/preview/report_windows.h"
#include "support/band_designer_driver.h"
#include "support/band_layouts.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kxtest;

namespace {

const AnsiString Band = KX_ANSI("标准式");

// Two pages, each a report title holding one memo: "First page" and "Second page".
std::string TwoPageLayout() {
    TKXReport report;
    for (const char* text : {"First page", "Second page"}) {
        TKXReportPage& page = *report.Pages().AddReportPage();
        page.CreateUniqueName(false);
        AddBand<TKXBandReportTitle>(page, (std::string("Title") + text[0]).c_str(), 0)->mmHeight = 20000;
        AddMemo(page, 10000, 5000, text, 80000);
    }
    TMemoryStream stream;
    report.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// A window answered through the modal hook shows without a modal run of its own; made modal as
// that run makes it, it takes the mouse while a modal window below it is open.
void MakeModal(QWidget& window) {
    window.hide();
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    QApplication::processEvents();
}

QAction* Item(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

// Opens the preview's right-click menu over the page with the mouse.
QMenu& RightClickMenu(TKXPreview& preview) {
    QTest::mouseClick(preview.DrawPanel(), Qt::RightButton, {}, QPoint(200, 150));
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.PopupMenu()->isVisible(); }, 3000));
    return *preview.PopupMenu();
}

// Clicks an item of the right-click menu; a submenu's item after hovering its parent item.
void ChooseItem(TKXPreview& preview, const char* text, const char* subitem = nullptr) {
    QMenu& menu = RightClickMenu(preview);
    QAction* action = Item(menu, QString::fromUtf8(text));
    ASSERT_NE(action, nullptr) << text;
    const QPoint at = menu.actionGeometry(action).center();
    QTest::mouseMove(&menu, at);
    if (!subitem) {
        QTest::mouseClick(&menu, Qt::LeftButton, {}, at);
        QApplication::processEvents();
        return;
    }
    QMenu& sub = *action->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sub.isVisible(); }, 3000));
    QAction* inner = Item(sub, QString::fromUtf8(subitem));
    ASSERT_NE(inner, nullptr) << subitem;
    QTest::mouseMove(&sub, sub.actionGeometry(inner).center());
    QTest::mouseClick(&sub, Qt::LeftButton, {}, sub.actionGeometry(inner).center());
    QApplication::processEvents();
}

// Exports the shown pages through the save button's drop-down item of the filter whose mask is
// `mask`, into `path`; the file dialog is filled in as a user does.
void ExportThroughTheSaveButton(TKXPreview& preview, const char* mask, const QString& path) {
    QString description;
    for (int i = 0; i < KXExportFilterCount(); ++i)
        if (KXGetExportFilterInfo(i).FilterExt == mask)
            description = cp936::ToUnicode(KXGetExportFilterInfo(i).FilterDesc);
    ASSERT_FALSE(description.isEmpty()) << "no export filter for " << mask;
    QToolButton* save = preview.Button(ptSave);
    QMenu* menu = save->menu();
    QAction* item = Item(*menu, description);
    ASSERT_NE(item, nullptr);
    // The drop-down and the file dialog each run their own loop: a timer answers them.
    bool chosen = false, named = false;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (!chosen && menu->isVisible()) {
            chosen = true;
            // Clicked after this turn of the timer, whose next turns fill in the file dialog.
            QTimer::singleShot(0, menu, [&] {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            });
            return;
        }
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (named || !files || !files->isVisible()) return;
        named = true;
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    answer.start();
    QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(save->width() - 4, save->height() / 2));
    QTest::qWaitFor([&] { return named; }, 5000);
    QApplication::processEvents();
    EXPECT_TRUE(chosen && named) << "the export was not chosen and named";
}

class PreviewPageEditingHostTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        KXClassStartup();
        KXInstallReportWindows();
    }
    void SetUp() override {
        FPrevious = SetExceptionHandler([this](const std::exception& e) { FErrors.push_back(e.what()); });
        ClearModalAnswers();
        FInstalled = KXDesignerClass;
        KXRegisterBandDesigner();
        FHost.AddLayout("books", 1, "pages", Band, TwoPageLayout());
    }
    void TearDown() override {
        KXDesignerClass = FInstalled;
        SetExceptionHandler(FPrevious);
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        EXPECT_TRUE(FErrors.empty()) << FErrors.front();
    }

    // 预览F7 on the stored layout; `steps` run in the preview window, which then closes.
    // `modifyPrepared` is the dialog's report setting that lets the preview change its pages.
    void Preview(bool modifyPrepared, const std::function<void(TKXPreview&, TKXReport&)>& steps) {
        PushModalAnswer(Drive([&](QDialog& dialog) {
            auto* report =
                dynamic_cast<TKXReport*>(FindGlobalComponent("FrmKXPrintdlg")->FindComponent("KXReport1"));
            ASSERT_NE(report, nullptr);
            report->PreviewSettings.ModifyPrepared = modifyPrepared;
            PushModalAnswer([&](QDialog& window) {
                window.setGeometry(0, 0, 1000, 760);
                MakeModal(window);
                auto* form = dynamic_cast<TKXPreviewForm*>(&window);
                EXPECT_NE(form, nullptr) << "not the preview";
                EXPECT_TRUE(WaitForBuild(*report));
                if (form) steps(*form->Preview(), *report);
                return TModalResult(mrCancel);
            });
            Press(dialog, Qt::Key_F7);
        }));
        EXPECT_FALSE(FHost.PrintForReturn(nullptr, "books", nullptr, nullptr, nullptr, nullptr, nullptr));
    }

    TestHost FHost;
    std::vector<std::string> FErrors;
    TExceptionHandler FPrevious;
    const TClassInfo* FInstalled = nullptr;
};

// As the dialog sets its report up (ModifyPrepared off) the page items are not offered; with
// the report allowing it they show and can be used once the pages are built.
TEST_F(PreviewPageEditingHostTest, ThePageItemsShowOnlyWhenTheReportAllowsThem) {
    for (const bool modifiable : {false, true}) {
        SCOPED_TRACE(modifiable ? "ModifyPrepared on" : "as the host sets it up");
        Preview(modifiable, [&](TKXPreview& preview, TKXReport&) {
            QMenu& menu = RightClickMenu(preview);
            for (const char* text : {"增加页", "删除页...", "编辑页..."}) {
                SCOPED_TRACE(text);
                QAction* item = Item(menu, QString::fromUtf8(text));
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->isVisible(), modifiable);
                if (modifiable) EXPECT_TRUE(item->isEnabled());
            }
            menu.hide();
        });
    }
}

// With the report allowing it: a page appended and deleted again, then the first page edited in
// the band designer (its memo retyped in the memo editor, Exit answered Yes). The prepared pages
// hold the edit, and the text export of the preview writes the edited pages.
TEST_F(PreviewPageEditingHostTest, AddDeleteAndEditPagesReachTheExport) {
    QTemporaryDir folder(QDir::current().filePath("page_editing_XXXXXX"));
    const QString exported = folder.filePath("pages.txt");
    std::vector<std::string> added, kept, edited;
    bool designed = false;
    std::string question;
    Preview(true, [&](TKXPreview& preview, TKXReport& report) {
        ASSERT_EQ(report.EndPages().Count(), 2);
        ChooseItem(preview, "增加页", "追加新页");
        added = PageTexts(report);
        EXPECT_EQ(preview.CurrentPage, 3);
        PushModalAnswer([](QDialog&) { return mrYes; });
        ChooseItem(preview, "删除页...");
        kept = PageTexts(report);
        EXPECT_EQ(preview.CurrentPage, 1);
        const auto driver = WhenBandDesignerShows([&](TKXDesignerForm& form) {
            designed = true;
            form.setWindowState(Qt::WindowNoState);
            form.setGeometry(0, 0, 1280, 1024);
            QApplication::processEvents();
            TKXView* memo = nullptr;
            for (TKXView* view : form.Page->ViewObjects())
                if (view->Memo().Count() > 0 && view->Memo().Strings(0) == "First page") memo = view;
            ASSERT_NE(memo, nullptr) << "the page's memo is not in the designer";
            PushModalAnswer([](QDialog& dialog) {
                auto* editor = dynamic_cast<TKXEditorForm*>(&dialog);
                if (!editor) return mrCancel;
                MakeModal(dialog);
                editor->Memo->selectAll();
                QTest::keyClicks(editor->Memo, "Edited page");
                QTest::mouseClick(editor->btnOK, Qt::LeftButton);
                return editor->result();
            });
            const QPoint at(memo->GetZoomedCoord(kxciLeft) + 20, memo->GetZoomedCoord(kxciTop) + 8);
            QTest::mouseDClick(form.Area(), Qt::LeftButton, {}, at);
            ASSERT_EQ(memo->Memo().Count(), 1);
            EXPECT_EQ(memo->Memo().Strings(0), "Edited page");
            PushModalAnswer([&](QDialog& dialog) {
                if (auto* box = qobject_cast<QMessageBox*>(&dialog)) question = box->text().toStdString();
                return mrYes;
            });
            QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
        });
        ChooseItem(preview, "编辑页...");
        edited = PageTexts(report);
        PushModalAnswer(AcceptWith()); // the text export's options
        ExportThroughTheSaveButton(preview, "*.txt", exported);
    });
    EXPECT_TRUE(designed);
    EXPECT_EQ(question, "保存变动?");
    EXPECT_EQ(added, (std::vector<std::string>{"First page", "Second page", ""}));
    EXPECT_EQ(kept, (std::vector<std::string>{"First page", "Second page"}));
    EXPECT_EQ(edited, (std::vector<std::string>{"Edited page", "Second page"}));
    QFile text(exported);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << "nothing exported";
    const QByteArray written = text.readAll();
    EXPECT_TRUE(written.contains("Edited page")) << written.toStdString();
    EXPECT_TRUE(written.contains("Second page"));
    EXPECT_FALSE(written.contains("First page"));
}

} // namespace
