// The new-report dialog with its template and wizard tabs, the new-template dialog whose
// description and picture a template keeps, the wizard list and the band types dialog.
#include "core/base/resource_manager.h"
#include "core/engine/startup.h"
#include "core/pages/band_view.h"
#include "core/report/report.h"
#include "designer/contract/designer_form.h"
#include "designer/editors/band_types_dialog.h"
#include "designer/editors/new_report_dialog.h"
#include "designer/editors/wizards.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "support/band_layouts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A wizard that makes a one-page report holding one memo.
class TTestWizard : public TKXCustomReportWizard {
  public:
    // The counter is static because wizards are created through the class's factory, so a test can
    // count runs without holding the instance. Nothing resets it, so the value 1 expected below
    // holds only while Execute is called once per process.
    static inline int Executed = 0;
    bool Execute() override {
        ++Executed;
        return true;
    }
    // The report is built here and not in Execute, so the stream's content does not depend on any
    // state kept from the run.
    void SaveToStream(TStream& stream) override {
        TKXReport report;
        AddMemo(*report.Pages().AddReportPage(), 1000, 1000, "made by the wizard");
        report.SaveToStream(stream);
    }
};

// The number is the wizard's kind, matched against the dialog's ReportKind. The list is compared
// by the addresses of these constants, so they must outlive their registration.
const TKXWizardClass BandWizard{"TTestWizard", "Test wizard", 1,
                                [] { return std::make_unique<TTestWizard>(); }};
// The factory is left empty, which is enough for tests that only list or filter this wizard;
// Create must not be called on it.
const TKXWizardClass GridWizard{"TGridWizard", "Grid wizard", 2, {}};
const TKXWizardClass UnnamedWizard{"TUnnamedWizard", "", 1, {}};

QStringList Captions(QListWidget* list) {
    QStringList captions;
    for (int i = 0; i < list->count(); ++i)
        captions << list->item(i)->text();
    return captions;
}

// The click goes to the viewport because visualItemRect gives viewport coordinates. A failed
// ASSERT leaves only this helper, and the calling test carries on.
void ClickItem(QListWidget* list, const QString& caption, bool twice = false) {
    const QList<QListWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << caption.toStdString();
    const QPoint at = list->visualItemRect(found.front()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class NewReportDialogTest : public ::testing::Test {
  protected:
    // The wizard list and the template folder are globals, so each test starts with an empty list
    // and its own temporary folder. Paths are converted to code page 936, the form in which the
    // library takes them.
    void SetUp() override {
        KXClassStartup();
        KXFreeWizardList();
        KXTemplateDir = cp936::FromUnicode(Folder.path());
    }
    // Clearing the globals and any unused modal answers keeps one test's leftovers from reaching
    // the next.
    void TearDown() override {
        KXFreeWizardList();
        KXTemplateDir.clear();
        ClearModalAnswers();
    }

    // A template written through the new-template dialog: its description and a 4 x 3 picture.
    void SaveTemplate(const char* name, const char* memoText) {
        TKXReport layout;
        AddMemo(*layout.Pages().AddReportPage(), 2000, 2000, memoText);
        TBitmap picture;
        // Width and height differ so that swapping them would show up in the preview's size check.
        picture.SetWidth(4);
        picture.SetHeight(3);
        const QString bmp = Folder.filePath("picture.bmp");
        picture.SaveToFile(cp936::FromUnicode(bmp));
        TKXTemplNewForm form;
        // The answer has to be queued before ShowModalDialog, since it fills in the form while
        // that call is running.
        PushModalAnswer(AcceptWith([&](QDialog&) {
            QTest::keyClicks(form.CommentMemo, "first line");
            QTest::keyClick(form.CommentMemo, Qt::Key_Return);
            QTest::keyClicks(form.CommentMemo, "second line");
            form.LoadPicture(cp936::FromUnicode(bmp));
        }));
        ASSERT_EQ(ShowModalDialog(form), mrOk);
        TStringList description;
        description.SetText(cp936::FromUnicode(form.CommentMemo->toPlainText()));
        // The picture is passed by pointer from the form, so the form must still be alive when the
        // template is saved.
        layout.SaveTemplate(cp936::FromUnicode(Folder.filePath(name)), description, &form.Picture());
    }

    QTemporaryDir Folder;
};

// Four calls leave two entries: the repeated class and the null are ignored, and the order of
// registration is kept. A wizard with an empty caption gives its class name instead.
TEST_F(NewReportDialogTest, RegisteringWizards) {
    KXRegisterWizard(&BandWizard);
    KXRegisterWizard(&BandWizard);
    KXRegisterWizard(nullptr);
    KXRegisterWizard(&GridWizard);
    EXPECT_EQ(KXWizardList(), (std::vector<const TKXWizardClass*>{&BandWizard, &GridWizard}));
    EXPECT_EQ(UnnamedWizard.GetName(), "TUnnamedWizard");
}

TEST_F(NewReportDialogTest, TemplatesPreviewTheirDescriptionAndPicture) {
    SaveTemplate("Invoice.kxt", "invoice memo");
    SaveTemplate("Letter.kxt", "letter memo");
    // Opening for writing is enough to create the file. Its extension is not that of a template,
    // so it must stay out of the list, as must the picture.bmp written by SaveTemplate.
    ASSERT_TRUE(QFile(Folder.filePath("notes.txt")).open(QIODevice::WriteOnly));
    QFile broken(Folder.filePath("Broken.kxt"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The length is given explicitly because the data holds zero bytes, at which a plain C string
    // would end. Closing the file then flushes it before the dialog reads it.
    broken.write("\x01\x00\x05\x00junk!", 9);
    broken.close();
    TKXReport report;
    std::vector<AnsiString> errors;
    report.OnShowError = [&](const AnsiString& text) { errors.push_back(text); };
    AddMemo(*report.Pages().AddReportPage(), 0, 0, "before");
    TKXTemplForm dialog;
    dialog.Report = &report;
    // The list must be visible and laid out before item positions can be clicked.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QPushButton* ok = dialog.Buttons->button(QDialogButtonBox::Ok);
    // Templates appear in name order without their extension, and the blank report entry comes
    // last. Nothing is selected yet, so OK is disabled.
    EXPECT_EQ(Captions(dialog.TemplateList), QStringList({"Broken", "Invoice", "Letter", U("空白报表")}));
    EXPECT_FALSE(ok->isEnabled());

    // Selecting an entry already loads it, so the broken file reports its error on the click,
    // exactly once, and leaves the preview empty.
    ClickItem(dialog.TemplateList, "Broken");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], KXLoadText(47502) + "\n" + KX_ANSI("文件“") + cp936::FromUnicode(Folder.filePath("Broken.kxt")) +
                             KX_ANSI("”"));
    EXPECT_TRUE(dialog.PreviewMemo->toPlainText().isEmpty());

    ClickItem(dialog.TemplateList, "Letter");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.ResultKind, 1);
    EXPECT_EQ(cp936::ToUnicode(dialog.TemplateFile), Folder.filePath("Letter.kxt"));
    // The text is trimmed so that a line break at the end of the stored description does not
    // matter.
    EXPECT_EQ(dialog.PreviewMemo->toPlainText().trimmed(), "first line\nsecond line");
    EXPECT_EQ(dialog.PreviewImage->pixmap().size(), QSize(4, 3));
    EXPECT_TRUE(dialog.grab().save(QDir::temp().filePath("kx_new_report_dialog.png")));
    // The report has changed although OK was not pressed: the memo "before" has given way to the
    // template's page.
    EXPECT_NE(report.FindObject("Memo1"), nullptr);
    EXPECT_EQ(report.Pages().Pages(0)->ViewObjects().front()->Memo().Strings(0), "letter memo")
        << "the template replaced the report's pages";

    // The blank entry has no file, so the path, description and picture left by "Letter" must all
    // be cleared while OK stays enabled.
    ClickItem(dialog.TemplateList, U("空白报表"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(dialog.TemplateFile.empty());
    EXPECT_TRUE(dialog.PreviewMemo->toPlainText().isEmpty());
    EXPECT_TRUE(dialog.PreviewImage->pixmap().isNull());

    // No wizard is registered in this test, so the wizard tab has nothing to choose and OK goes
    // back to disabled.
    dialog.Tabs->setCurrentIndex(1);
    EXPECT_FALSE(ok->isEnabled());
}

TEST_F(NewReportDialogTest, WizardsOfTheDesignersKindRunFromTheDialog) {
    KXRegisterWizard(&GridWizard);
    KXRegisterWizard(&BandWizard);
    TKXTemplForm dialog;
    // The kind is set before the dialog is shown. With 1, the list holds BandWizard and leaves out
    // GridWizard, whose kind is 2.
    dialog.ReportKind = 1;
    PushModalAnswer([&](QDialog&) {
        EXPECT_EQ(Captions(dialog.WizardList), QStringList{"Test wizard"});
        dialog.Tabs->setCurrentIndex(1);
        ClickItem(dialog.WizardList, "Test wizard", true);
        // Returning the dialog's own result, not a fixed mrOk, proves that the double click itself
        // accepted it.
        return dialog.result();
    });
    // The double click pressed OK.
    EXPECT_EQ(ShowModalDialog(dialog), mrOk);
    EXPECT_EQ(dialog.ResultKind, 2);
    ASSERT_EQ(dialog.WizardClass, &BandWizard);
    // The dialog only names the chosen class; creating the wizard, running it and reading its
    // report are left to the caller.
    std::unique_ptr<TKXCustomReportWizard> wizard = dialog.WizardClass->Create();
    wizard->Execute();
    TMemoryStream made;
    wizard->SaveToStream(made);
    // Writing leaves the position at the end, so the stream is rewound before loading.
    made.SetPosition(0);
    TKXReport report;
    report.LoadFromStream(made);
    EXPECT_EQ(TTestWizard::Executed, 1);
    EXPECT_EQ(report.Pages().Pages(0)->ViewObjects().front()->Memo().Strings(0), "made by the wizard");
}

TEST_F(NewReportDialogTest, WithoutAFolderTheProgramsFolderIsListed) {
    KXTemplateDir.clear();
    TKXTemplForm dialog;
    dialog.show();
    EXPECT_EQ(KXTemplateFolder, ExtractFilePath(ParamStr(0)));
    EXPECT_EQ(dialog.WizardList->count(), 0);
}

TEST_F(NewReportDialogTest, BandTypesOfferWhatThePageCanTake) {
    // OnPage lists the band types already present, and Preselected is the lowest type still
    // enabled. With 0, 11 and 6 on the page only 0 is disabled, so 6 and 11 may be added again,
    // and 1 is chosen. On a child page 0 to 3 are disabled, so 4 is chosen.
    struct Case {
        const char* Name;
        std::vector<int> OnPage;
        bool Child;
        int Preselected;
        std::vector<int> Disabled;
    };
    const Case cases[] = {
        {"empty page", {}, false, 0, {}},
        {"with a title", {0}, false, 1, {0}},
        {"with a title and groups", {0, 11, 6}, false, 1, {0}},
        {"child sub-report page", {}, true, 4, {0, 1, 2, 3, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TKXBandTypesForm dialog(
            [&](int type) { return std::count(c.OnPage.begin(), c.OnPage.end(), type) > 0; });
        // The flag is set before show, so the state checked afterwards takes it into account.
        dialog.SubReportChild = c.Child;
        dialog.show();
        EXPECT_EQ(dialog.BandType, c.Preselected);
        EXPECT_TRUE(dialog.Buttons[size_t(c.Preselected)]->isChecked());
        std::vector<int> disabled;
        // Types run from 0 to 16 and are gathered in ascending order, so the Disabled lists above
        // must be ascending too.
        for (int type = 0; type < 17; ++type)
            if (!dialog.Buttons[size_t(type)]->isEnabled()) disabled.push_back(type);
        EXPECT_EQ(disabled, c.Disabled);
        if (c.Child) EXPECT_TRUE(dialog.grab().save(QDir::temp().filePath("kx_band_types_dialog.png")));
    }
    TKXBandTypesForm dialog([](int) { return false; });
    PushModalAnswer([&](QDialog&) {
        // A double click on a band's button both selects its type and accepts the dialog, here
        // replacing the preselected type with 6.
        QTest::mouseDClick(dialog.Buttons[6], Qt::LeftButton, {}, {5, 5});
        return dialog.result();
    });
    EXPECT_EQ(ShowModalDialog(dialog), mrOk);
    EXPECT_EQ(dialog.BandType, 6);
}

} // namespace
