/*
 * Drives the preview's commands (print, save, export, page setup, find, scroll) on a report double
 * that records what reaches it as strings in Calls, so a test reads back the exact request or its
 * absence. Dialogs are answered from a queue: an answer has to be pushed before the command that
 * opens the dialog, and one still pending shows that no dialog came up. Printers are faked with
 * Install before the view is shown.
 */
#include "component/KXReport/output/dialog_fixture.h"
#include "output/export/xls_export.h"
#include "output/print/page_setup.h"
#include "output/preview/preview_form.h"
#include "output/controls/spin_edit.h"
#include "component/KXReport/output/preview_doubles.h"

#include "core/base/registries.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

// Has no behaviour of its own: the tests only need a filter object with an identity to register
// and look up. They register a local instance, so it has to be unregistered before it goes out of
// scope.
class PreviewHtmlFilter : public TKXCustomExportFilter {
    KX_CLASS(PreviewHtmlFilter)
};

namespace {

class PreviewCommandsTest : public DialogTest {
  protected:
    // Declared before View so that it is destroyed after it: the view is still connected to the
    // report when the fixture goes away.
    PreviewReport Report;
    TKXPreview View;
    // With 0 pages the view is still shown and connected, only to an empty report.
    void Show(int pages = 3) {
        for (int i = 0; i < pages; ++i)
            Report.AddMemo(Report.AddPage(), 20, 20, 300, 30, {"page"});
        View.resize(900, 700);
        View.show();
        View.SetShowToolbar(true);
        View.Connect(&Report);
    }
};

TEST_F(PreviewCommandsTest, PrintWithoutTheDialogUsesTheReportsDefaults) {
    InstallOfficeAndDraft();
    Report.Print.ShowPrintDialog = false;
    Report.Print.DefaultCopies = 2;
    Report.Print.PrintScale = 50;
    Show();
    View.Print();
    ASSERT_EQ(Report.Calls.size(), 1u);
    // The two spaces enclose an empty page range, meaning all pages; x2 comes from DefaultCopies.
    EXPECT_EQ(Report.Calls[0], "print  x2");
    // The scale of 50 holds for one print only: printing puts it back to 100.
    EXPECT_EQ(Report.Print.PrintScale, 100);
    EXPECT_TRUE(View.LayoutValid);
    View.GotoPage(2);
    View.PrintCurrentPage();
    // Printing the current page names page 2 as the range and makes one copy, whatever
    // DefaultCopies says.
    EXPECT_EQ(Report.Calls.back(), "print 2 x1");
}

TEST_F(PreviewCommandsTest, NothingPrintsWithoutAnInstalledPrinter) {
    Install({}, "");
    Show();
    View.Print();
    View.PrintCurrentPage();
    EXPECT_TRUE(Report.Calls.empty());
    EXPECT_FALSE(View.Button(ptPrint)->isEnabled());
    const auto actions = View.PopupMenu()->actions();
    const auto print = std::find_if(actions.begin(), actions.end(),
                                    [](QAction* a) { return a->text() == QString::fromUtf8("打印..."); });
    ASSERT_NE(print, actions.end());
    EXPECT_FALSE((*print)->isEnabled());
}

TEST_F(PreviewCommandsTest, SavingTakesTheExtensionOfTheChosenKind) {
    InstallOfficeAndDraft();
    Show();
    QTemporaryDir dir;
    PreviewHtmlFilter filter;
    KXRegisterExportFilter(&filter, "HTML", "*.htm");
    // The position is looked up because other filters may be registered before this one.
    int index = -1;
    for (int i = 0; i < KXExportFilterCount(); ++i)
        if (KXGetExportFilterInfo(i).Filter == &filter) index = i;
    ASSERT_GE(index, 0);
    const AnsiString base = dir.filePath("a").toStdString();
    // Kind 1 is the preview's own .kxp format, as the second save below shows, so the filter at
    // index 0 is kind 2.
    View.SavePages(base, index + 2);
    KXUnregisterExportFilter(&filter);
    ASSERT_EQ(Report.Calls.size(), 1u);
    EXPECT_EQ(Report.Calls[0], "export " + base + ".htm");
    // The .txt is replaced, not kept in front: "a.txt" is saved as "a.kxp".
    View.SavePages(base + ".txt", 1);
    EXPECT_TRUE(FileExists(base + ".kxp"));
}

// Without prepared pages the one-step spreadsheet export does not even ask for its settings.
TEST_F(PreviewCommandsTest, SpreadsheetExportNeedsPages) {
    InstallOfficeAndDraft();
    TKXXLSExport spreadsheet;
    Show(0);
    // A probe, not an expected dialog: if the command opened one, this answer would be used up and
    // the count below would be 0. It is cleared afterwards so that no later dialog takes it.
    PushModalAnswer(CancelDialog());
    View.ExportToSpreadsheet();
    EXPECT_EQ(PendingModalAnswers(), 1);
    ClearModalAnswers();
    EXPECT_TRUE(Report.Calls.empty());
}

TEST_F(PreviewCommandsTest, CommandsWaitForTheBuild) {
    InstallOfficeAndDraft();
    Report.Print.ShowPrintDialog = false;
    Show(2);
    View.BuildStarted(&Report);
    View.Print();
    View.AppendPage();
    View.Find();
    EXPECT_TRUE(Report.Calls.empty());
    EXPECT_EQ(Report.Pages.Count(), 2);
    View.BuildFinished(&Report);
    View.AppendPage();
    EXPECT_EQ(Report.Pages.Count(), 3);
    EXPECT_FALSE(Report.Modified); // appending leaves the modified flag alone
}

TEST_F(PreviewCommandsTest, PageSetupChangesTheFirstPageAndRebuildsOnlyBuiltPages) {
    InstallOfficeAndDraft();
    Show(2);
    for (bool built : {false, true}) {
        SCOPED_TRACE(built);
        Report.IsBuilt = built;
        Report.TwoPass = built;
        Report.Calls.clear();
        // Starts as the opposite of the expected value, so the check after the dialog fails if the
        // dialog never opened.
        bool twoPassShown = !built;
        PushModalAnswer([&](QDialog& dialog) {
            auto& form = static_cast<TKXPageSetupForm&>(dialog);
            twoPassShown = form.chkDoublePass->isChecked();
            Retype(form.LeftEdit, "2.5");
            Retype(form.edtTitle, "Setup");
            QTest::mouseClick(form.btnOK, Qt::LeftButton);
            return mrOk;
        });
        View.PageSetup();
        // The typed 2.5 is stored as 25000, a factor of 10000; the second page keeps its 10000.
        EXPECT_EQ(Report.Pages.Pages(0)->MarginLeft, 25000);
        EXPECT_EQ(Report.Pages.Pages(1)->MarginLeft, 10000);
        EXPECT_EQ(Report.Info.Title, "Setup");
        EXPECT_EQ(Report.Calls.size(), built ? 1u : 0u);
        EXPECT_EQ(twoPassShown, built);
    }
    // Cancelled: nothing changes.
    Report.Pages.Pages(0)->MarginLeft = 10000;
    PushModalAnswer(CancelDialog());
    View.PageSetup();
    EXPECT_EQ(Report.Pages.Pages(0)->MarginLeft, 10000);
}

TEST_F(PreviewCommandsTest, DraggingAndTheWheelScroll) {
    Install({}, "");
    Show(3);
    View.SetZoom(100);
    QCoreApplication::processEvents();
    TKXScrollBar& vert = View.ScrollBox()->VertScrollBar();
    const QPoint from(300, 400);
    QTest::mousePress(View.DrawPanel(), Qt::LeftButton, {}, from);
    QTest::mouseMove(View.DrawPanel(), from - QPoint(0, 150));
    QTest::mouseRelease(View.DrawPanel(), Qt::LeftButton, {}, from - QPoint(0, 150));
    // Dragging up by 150 pixels, from y 400 to 250, moves the view down by the same 150.
    EXPECT_EQ(vert.Position(), 150);
    // An angle delta of -120 is one wheel notch towards the user. It scrolls by 20, from 150 to
    // 170.
    QWheelEvent wheel(QPointF(300, 300), View.DrawPanel()->mapToGlobal(QPointF(300, 300)), {},
                      QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(View.DrawPanel(), &wheel);
    EXPECT_EQ(vert.Position(), 170);
}

// The pages a page setup builds anew carry no mark of a hit on the old ones: no box is drawn
// on the page now shown where the old hit's text was.
TEST_F(PreviewCommandsTest, APageSetupRebuildForgetsTheHit) {
    InstallOfficeAndDraft();
    Show(2);
    // Page setup prepares the report again only when it counts as built.
    Report.IsBuilt = true;
    View.SetZoom(100);
    PushModalAnswer(
        AcceptWith([](QDialog& dialog) { dialog.findChild<QLineEdit*>("edtSearchTxt")->setText("page"); }));
    View.Find();
    ASSERT_TRUE(View.Found);
    // Makes sure a box was drawn at first, otherwise its absence after the rebuild would prove
    // nothing.
    ASSERT_FALSE(DrawnHitBox(View).isNull());
    PushModalAnswer([](QDialog& dialog) {
        QTest::mouseClick(static_cast<TKXPageSetupForm&>(dialog).btnOK, Qt::LeftButton);
        return mrOk;
    });
    View.PageSetup();
    EXPECT_EQ(Report.Calls.back(), "prepare");
    EXPECT_FALSE(View.Found);
    EXPECT_TRUE(DrawnHitBox(View).isNull());
    // The next search starts on the first of the new pages.
    View.FindNext();
    // No dialog answer is queued here: the search text outlives the rebuild, only the hit is
    // dropped.
    EXPECT_TRUE(View.Found);
    EXPECT_EQ(View.CurrentPage, 1);
    EXPECT_EQ(DrawnHitBox(View), ExpectedHitBox(View));
}

// A report whose export makes its file as the export driver does.
class FileMakingReport : public PreviewReport {
  public:
    // Creating the stream is enough: in a missing folder it throws EFCreateError, which has to
    // come through the preview to the caller.
    void ExportTo(TKXCustomExportFilter*, const AnsiString& fileName) override {
        TFileStream file(fileName, fmCreate);
    }
};

// An export into a folder that does not exist says so in the product's words, naming the file.
TEST_F(PreviewCommandsTest, AnExportIntoAMissingFolderNamesTheFile) {
    Install({}, "");
    FileMakingReport report;
    report.AddMemo(report.AddPage(), 20, 20, 300, 30, {"page"});
    TKXPreview view;
    view.SetShowToolbar(true);
    view.Connect(&report);
    PreviewHtmlFilter filter;
    KXRegisterExportFilter(&filter, "HTML", "*.htm");
    QTemporaryDir dir;
    // The library takes file names in code page 936, so the path is converted here and back again
    // for the comparisons.
    const AnsiString missing = cp936::FromUnicode(dir.filePath(QString::fromUtf8("没有的文件夹/报表")));
    int index = -1;
    for (int i = 0; i < KXExportFilterCount(); ++i)
        if (KXGetExportFilterInfo(i).Filter == &filter) index = i;
    ASSERT_GE(index, 0);
    // Gives the text of the creation error, or an empty string when nothing was thrown. Any other
    // exception passes through and fails the test.
    const auto message = [&](const std::function<void()>& command) {
        try {
            command();
        } catch (const EFCreateError& e) {
            return cp936::ToUnicode(e.what());
        }
        return QString();
    };
    const QString saved = message([&] { view.SavePages(missing, index + 2); });
    EXPECT_EQ(saved, QString::fromUtf8("无法创建文件“%1.htm”。请确认它所在的文件夹存在并且可以写入。")
                         .arg(cp936::ToUnicode(missing)));
    // Unlike SavePages, which adds the filter's .htm, this call keeps the name as given, so the
    // message ends the name in .txt.
    const QString exported = message([&] { view.ExportToFilter(&filter, missing + ".txt"); });
    EXPECT_TRUE(exported.startsWith(QString::fromUtf8("无法创建文件“") + cp936::ToUnicode(missing) + ".txt”"))
        << exported.toStdString();
    // The failed exports must not leave the view with an invalid layout.
    EXPECT_TRUE(view.LayoutValid);
    KXUnregisterExportFilter(&filter);
}

} // namespace

KX_DEFINE_CLASS(PreviewHtmlFilter, TKXCustomExportFilter, nullptr, nullptr)
