// The band designer's files, settings and options: the save question answered with keys, a
// damaged or foreign file that must change nothing, the recent-file list, the settings written
// when the window goes and read when it shows, and the options dialog.
#include "band_designer_support.h"
#include "core/base/application.h"
#include "core/base/resource_manager.h"
#include "core/base/ui_helpers.h"
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/report/report.h"
#include "designer/band/designer_component.h"
#include "designer/band/designer_files.h"
#include "designer/band/designer_options.h"
#include "designer/band/designer_settings.h"
#include "designer/band/designer_window.h"
#include "designer/dialogs/des_options_form.h"
#include "designer/editors/band_types_dialog.h"
#include "designer/editors/memo_editor.h"
#include "designer/workarea/palette.h"
#include "designer/workarea/work_space.h"
#include "output/controls/designer_ruler.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include "support/report_bytes.h"
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QByteArray FileBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the next message box by pressing `button` with the space key, from a timer, as a
// person at the keyboard would; the text asked is kept.
void AnswerMessageBoxWithKeys(QMessageBox::StandardButton button, QString& asked) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, button, &asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer->stop();
        timer->deleteLater();
        asked = box->text();
        QAbstractButton* pressed = box->button(button);
        pressed->setFocus();
        QTest::keyClick(pressed, Qt::Key_Space);
    });
    timer->start();
}

class BandDesignerFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXClassStartup();
        FPreviousClass = KXDesignerClass;
        FPreviousSettings = SettingsFolder();
        SetSettingsFolder(FFolder.filePath("settings"));
        KXRegisterBandDesigner();
        Report.DesignerClass = KXDesignerClass;
        ReportFile = FFolder.filePath("books.kxf");
        WriteReport(ReportFile, "Memo1", "Title");
        Report.LoadFromFile(Ansi(ReportFile));
        Report.OnShowError = [this](const AnsiString& text) { Errors.push_back(cp936::ToUnicode(text)); };
        FPreviousHandler = SetExceptionHandler(
            [this](const std::exception& e) { Errors.push_back(QString::fromUtf8(e.what())); });
    }
    void TearDown() override {
        SetExceptionHandler(FPreviousHandler);
        ClearModalAnswers();
        SetSettingsFolder(FPreviousSettings);
        KXDesignerClass = FPreviousClass;
        KXDesignerUnits = kxutScreenPixels;
    }

    static AnsiString Ansi(const QString& file) { return cp936::FromUnicode(file); }

    void WriteReport(const QString& file, const char* memoName, const char* text) {
        TKXReport stored;
        stored.NewReport();
        TKXReportPage* page = stored.Pages().AddReportPage();
        page->SetName("Page1");
        auto* memo = new TKXMemoView;
        memo->SetParentPage(page);
        memo->SetName(memoName);
        memo->SetspBounds(20, 20, 120, 24);
        memo->Memo().Add(text);
        stored.SaveToFile(Ansi(file));
    }

    std::unique_ptr<TKXDesignerForm> Open() {
        auto form = ShowBandDesigner(Report);
        QTest::qWait(20);
        return form;
    }
    void Close(std::unique_ptr<TKXDesignerForm>& form) { CloseBandDesigner(Report, form); }
    // Moves Memo1 by mouse: the report becomes modified.
    void Change(TKXDesignerForm& form) {
        TKXView* memo = Report.FindObject("Memo1");
        MouseDrag(form.Area(), ViewCenter(memo), ViewCenter(memo) + QPoint(16, 0));
        ASSERT_TRUE(form.GetModified());
    }
    TRegIniFile Settings() { return TRegIniFile(KXRegistryRoot() + "\\KXReport"); }

    QTemporaryDir FFolder;
    QString ReportFile;
    TKXReport Report;
    std::vector<QString> Errors;
    const TClassInfo* FPreviousClass = nullptr;
    QString FPreviousSettings;
    TExceptionHandler FPreviousHandler;
};

// Closing a changed report asks "save changes to <file>?": Yes writes the file and closes with
// OK, No closes with Cancel and leaves the file alone, Cancel keeps the window open and changed.
TEST_F(BandDesignerFilesTest, TheCloseQuestionSavesDiscardsOrStays) {
    struct Case {
        const char* Name;
        QMessageBox::StandardButton Answer;
        bool Closes;
        bool Written;
        int ModalResult;
    };
    const Case cases[] = {
        {"yes", QMessageBox::Yes, true, true, mrOk},
        {"no", QMessageBox::No, true, false, mrCancel},
        {"cancel", QMessageBox::Cancel, false, false, mrNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteReport(ReportFile, "Memo1", "Title");
        Report.LoadFromFile(Ansi(ReportFile));
        const QByteArray before = FileBytes(ReportFile);
        auto form = Open();
        Change(*form);
        const int left = Report.FindObject("Memo1")->GetZoomedCoord(kxciLeft);
        QString asked;
        AnswerMessageBoxWithKeys(c.Answer, asked);
        form->close();
        EXPECT_EQ(asked, "保存变动 到 books.kxf?");
        EXPECT_EQ(form->isVisible(), !c.Closes);
        EXPECT_TRUE(form->GetModified()); // a saved report too, so that the caller sees the change
        if (c.Closes) EXPECT_EQ(form->ModalResult(), c.ModalResult);
        EXPECT_EQ(FileBytes(ReportFile) != before, c.Written);
        if (c.Written) {
            TKXReport saved;
            saved.LoadFromFile(Ansi(ReportFile));
            EXPECT_EQ(saved.FindObject("Memo1")->GetZoomedCoord(kxciLeft), left);
        }
        form->SetModified(false);
        Close(form);
    }
}

// Cancel to the question of New or Open leaves the report as it was; a clean report asks nothing.
TEST_F(BandDesignerFilesTest, CancellingTheQuestionOfNewOrOpenKeepsTheReport) {
    auto form = Open();
    WriteReport(FFolder.filePath("other.kxf"), "Other", "x");
    for (const char* button : {"btnFileNew", "btnFileOpen"}) {
        SCOPED_TRACE(button);
        form->SetModified(true);
        const QByteArray layout = LayoutBytes(Report);
        QString asked;
        PushModalAnswer([&](QDialog& box) {
            asked = static_cast<QMessageBox&>(box).text();
            return mrCancel;
        });
        QTest::mouseClick(form->Button(button), Qt::LeftButton);
        EXPECT_EQ(asked, "保存变动 到 books.kxf?");
        EXPECT_EQ(LayoutBytes(Report), layout);
        EXPECT_TRUE(form->GetModified());
        form->SetModified(false);
    }
    // Unchanged: the open dialog comes at once and the chosen file is read.
    PushModalAnswer(ChooseFile(FFolder.filePath("other.kxf")));
    QTest::mouseClick(form->Button("btnFileOpen"), Qt::LeftButton);
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_NE(Report.FindObject("Other"), nullptr);
    EXPECT_EQ(form->windowTitle(), "设计器 - other.kxf");
    EXPECT_EQ(form->RecentFiles->Strings(0), Ansi(FFolder.filePath("other.kxf")));
    Close(form);
}

// A damaged report, a foreign file and a file too short to be a report each show an error and
// leave the designer's report, its name and the file itself (bytes and time) as they were.
TEST_F(BandDesignerFilesTest, ADamagedOrForeignFileChangesNothing) {
    const QByteArray good = FileBytes(ReportFile);
    const struct {
        const char* Name;
        QByteArray Bytes;
    } files[] = {
        {"damaged.kxf", good.left(good.size() / 2)},
        {"foreign.kxf", QByteArray("<html><body>not a report at all</body></html>")},
        {"short.kxf", QByteArray("KX")},
    };
    auto form = Open();
    for (const auto& file : files) {
        SCOPED_TRACE(file.Name);
        const QString path = FFolder.filePath(file.Name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.Bytes);
        out.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime);
        out.close();
        const QDateTime mtime = QFileInfo(path).lastModified();
        const QByteArray layout = LayoutBytes(Report);
        const QString title = form->windowTitle();
        Errors.clear();
        PushModalAnswer(ChooseFile(path));
        QTest::mouseClick(form->Button("btnFileOpen"), Qt::LeftButton);
        EXPECT_EQ(PendingModalAnswers(), 0);
        EXPECT_EQ(Errors.size(), 1u);
        EXPECT_EQ(LayoutBytes(Report), layout);
        EXPECT_EQ(form->windowTitle(), title);
        EXPECT_EQ(form->CurrentFileName, Ansi(ReportFile));
        EXPECT_EQ(Report.FileName, Ansi(ReportFile));
        EXPECT_FALSE(form->GetModified());
        EXPECT_EQ(FileBytes(path), file.Bytes);
        EXPECT_EQ(QFileInfo(path).lastModified(), mtime);
        EXPECT_NE(form->RecentFiles->IndexOf(Ansi(path)), 0);
    }
    Close(form);
}

// A file read with damage opens with what could be read and a notice; saving it over the damaged
// file asks first: No leaves the file as it was, Yes writes what was read (with the change made).
TEST_F(BandDesignerFilesTest, SavingALayoutReadWithDamageAsksFirst) {
    QByteArray bytes = FileBytes(ReportFile);
    const int name = bytes.indexOf("Memo1");
    ASSERT_GT(name, 0);
    const QByteArray damagedBytes = bytes.left(name + 40) + bytes.mid(name + 20, 20) + bytes.mid(name + 40);
    const QString damaged = FFolder.filePath("damaged.kxf");
    {
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(damagedBytes);
    }
    auto form = Open();
    QString notice, question, again;
    const auto answer = [](TModalResult result, QString& text) -> TModalAnswer {
        return [result, &text](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) text = box->text();
            return result;
        };
    };
    PushModalAnswer(ChooseFile(damaged));
    PushModalAnswer(answer(mrOk, notice));
    QTest::mouseClick(form->Button("btnFileOpen"), Qt::LeftButton);
    EXPECT_TRUE(notice.startsWith("报表载入时发现损坏的内容")) << notice.toStdString();
    EXPECT_NE(Report.FindObject("Memo1"), nullptr);
    Change(*form);
    PushModalAnswer(answer(mrNo, question));
    QTest::mouseClick(form->Button("btnFileSave"), Qt::LeftButton);
    EXPECT_TRUE(question.contains("“damaged.kxf”载入时已损坏")) << question.toStdString();
    EXPECT_EQ(FileBytes(damaged), damagedBytes);
    PushModalAnswer(answer(mrYes, again));
    QTest::mouseClick(form->Button("btnFileSave"), Qt::LeftButton);
    EXPECT_EQ(again, question);
    EXPECT_NE(FileBytes(damaged), damagedBytes);
    TKXReport saved;
    saved.LoadFromFile(Ansi(damaged));
    EXPECT_FALSE(saved.ErrorFlag);
    EXPECT_NE(saved.FindObject("Memo1"), nullptr);
    EXPECT_EQ(PendingModalAnswers(), 0);
    Close(form);
}

// A layout another program wrote over the file since the window read it is not replaced
// without a question naming the file, even when this program read the file again meanwhile
// (another window, a preview): 否 keeps the other program's file and the window's changes, 是
// replaces it. A file the window saved itself asks nothing.
TEST_F(BandDesignerFilesTest, SavingOverAFileChangedOnDiskAsksFirst) {
    auto form = Open();
    Change(*form);
    WriteReport(ReportFile, "Other", "written by another program");
    const QByteArray theirs = FileBytes(ReportFile);
    TKXReport elsewhere;
    ASSERT_TRUE(elsewhere.LoadFromFile(Ansi(ReportFile)));
    QString question, again;
    const auto answer = [](TModalResult result, QString& text) -> TModalAnswer {
        return [result, &text](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) text = box->text();
            return result;
        };
    };
    PushModalAnswer(answer(mrNo, question));
    QTest::mouseClick(form->Button("btnFileSave"), Qt::LeftButton);
    EXPECT_TRUE(question.contains("books.kxf") && question.contains(QString::fromUtf8("其他程序")))
        << question.toStdString();
    EXPECT_EQ(FileBytes(ReportFile), theirs);
    EXPECT_TRUE(form->GetModified());
    PushModalAnswer(answer(mrYes, again));
    QTest::mouseClick(form->Button("btnFileSave"), Qt::LeftButton);
    EXPECT_EQ(again, question);
    TKXReport saved;
    saved.LoadFromFile(Ansi(ReportFile));
    EXPECT_NE(saved.FindObject("Memo1"), nullptr);
    EXPECT_EQ(saved.FindObject("Other"), nullptr);
    Change(*form);
    bool asked = false; // a question now would be closed and counted
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&asked] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) asked = true, box->reject();
    });
    watch.start(10);
    QTest::mouseClick(form->Button("btnFileSave"), Qt::LeftButton);
    watch.stop();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(form->GetModified());
    EXPECT_EQ(PendingModalAnswers(), 0);
    Close(form);
}

// A window shown without a report opens the most recent file with "AutoOpenLastFile" on; a
// damaged one shows why and leaves a new blank report, and the file as it was.
TEST_F(BandDesignerFilesTest, TheLastFileOpensOnlyWhenItCanBeRead) {
    const QByteArray good = FileBytes(ReportFile);
    const QString damaged = FFolder.filePath("damaged.kxf");
    {
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(good.left(good.size() / 2));
    }
    for (const QString& last : {ReportFile, damaged}) {
        SCOPED_TRACE(last.toStdString());
        auto form = Open();
        form->AutoOpenLastFile = true;
        KXAddRecentFile(*form->RecentFiles, Ansi(last));
        Close(form);
        Report.NewReport();
        Report.FileName.clear();
        Errors.clear();
        form = Open();
        const bool opened = last == ReportFile;
        EXPECT_EQ(Errors.size(), opened ? 0u : 1u);
        EXPECT_EQ(Report.FindObject("Memo1") != nullptr, opened);
        EXPECT_EQ(Report.Pages().Count(), 1);
        EXPECT_EQ(form->CurrentFileName, opened ? Ansi(ReportFile) : KXLoadText(47209));
        Close(form);
    }
    EXPECT_EQ(FileBytes(damaged), good.left(good.size() / 2));
}

// A recent file that is gone shows one error naming it, asks nothing and leaves the designer's
// report as it was; one that is there opens.
TEST_F(BandDesignerFilesTest, ARecentFileThatIsGoneSaysSo) {
    const QString other = FFolder.filePath("other.kxf");
    WriteReport(other, "Other", "x");
    const QString gone = FFolder.filePath("gone.kxf");
    auto form = Open();
    KXAddRecentFile(*form->RecentFiles, Ansi(other));
    KXAddRecentFile(*form->RecentFiles, Ansi(gone));
    KXRebuildRecentMenus(*form);
    form->SetModified(true);
    const QByteArray layout = LayoutBytes(Report);
    Errors.clear();
    form->MenuItem("itmFileFile1")->trigger();
    EXPECT_EQ(PendingModalAnswers(), 0);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_TRUE(Errors[0].contains("gone.kxf")) << Errors[0].toStdString();
    EXPECT_EQ(LayoutBytes(Report), layout);
    EXPECT_TRUE(form->GetModified());
    form->SetModified(false);
    Errors.clear();
    form->MenuItem("itmFileFile2")->trigger();
    EXPECT_TRUE(Errors.empty());
    EXPECT_NE(Report.FindObject("Other"), nullptr);
    Close(form);
}

// A save that fails leaves the old file whole and no temporary file behind.
TEST_F(BandDesignerFilesTest, AFailedWriteLeavesTheOldFile) {
    const QByteArray before = FileBytes(ReportFile);
    EXPECT_THROW(KXWriteFileSafely(Ansi(ReportFile),
                                   [](const AnsiString& temporary) {
                                       TFileStream half(temporary, fmCreate);
                                       half.WriteBuffer("KX", 2);
                                       throw EWriteError("disk full");
                                   }),
                 EWriteError);
    EXPECT_EQ(FileBytes(ReportFile), before);
    EXPECT_EQ(QDir(FFolder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The list keeps nine names, newest first, without duplicates.
TEST(BandDesignerRecentFilesTest, NamesMoveToTheTopAndTheTenthDropsTheOldest) {
    TStringList list;
    for (const char* name : {"a", "b", "c", "d", ""})
        KXAddRecentFile(list, name);
    EXPECT_EQ(list.CommaText(), "d,c,b,a");
    KXAddRecentFile(list, "b");
    EXPECT_EQ(list.CommaText(), "b,d,c,a");
    for (const char* name : {"e", "f", "g", "h", "i", "j"})
        KXAddRecentFile(list, name);
    EXPECT_EQ(list.CommaText(), "j,i,h,g,f,e,b,d,c");
}

// With OpenFileCount 2 and five names, two menu items and two drop-down items show, and all five
// names are written back; they come back in order when the window shows again.
TEST_F(BandDesignerFilesTest, RecentFilesShowUpToTheCountAndAreAllKept) {
    TKXDesigner component;
    component.SetOpenFileCount(2);
    {
        TRegIniFile settings = Settings();
        for (int i = 1; i <= 5; ++i)
            settings.WriteString("Last Open Files", "File" + std::to_string(i),
                                 "/reports/r" + std::to_string(i) + ".kxf");
    }
    auto form = Open();
    EXPECT_EQ(form->RecentFiles->Count(), 5);
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(form->MenuItem(QString("itmFileFile%1").arg(i))->isVisible(), i <= 2) << i;
    EXPECT_EQ(form->MenuItem("itmFileFile1")->text(), "&1 /reports/r1.kxf");
    EXPECT_EQ(form->PopupMenu1->actions().size(), 2);
    EXPECT_EQ(form->Button("btnFileOpen")->menu(), form->PopupMenu1);
    // A missing file does nothing when chosen and stays listed.
    form->MenuItem("itmFileFile2")->trigger();
    EXPECT_EQ(form->RecentFiles->Count(), 5);
    EXPECT_EQ(form->CurrentFileName, Ansi(ReportFile));
    Close(form);
    TRegIniFile settings = Settings();
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(settings.ReadString("Last Open Files", "File" + std::to_string(i), ""),
                  "/reports/r" + std::to_string(i) + ".kxf");
}

// What the window holds when it goes is what it reads when it shows again; a stored grid size of
// 0 reads as 4, and the automatic band arrangement is always written as off.
TEST_F(BandDesignerFilesTest, SettingsAreWrittenAndReadBack) {
    auto form = Open();
    form->SetGridSize(8);
    form->SetShowGrid(false);
    form->ShowBandTitles = false;
    form->WorkSpaceColor = 0x00FF00;
    form->InspFormColor = 0x0000FF;
    form->Selection = 1;
    form->AutoOpenLastFile = true;
    form->AutoChangeBandPos = true;
    KXDesignerUnits = kxutMillimeters;
    Close(form);
    {
        TRegIniFile settings = Settings();
        const AnsiString section = "Form\\KXDesignerForm";
        EXPECT_EQ(settings.ReadInteger(section, "GridSize", 0), 8);
        EXPECT_FALSE(settings.ReadBool(section, "GridShow", true));
        EXPECT_EQ(settings.ReadInteger(section, "Units", 0), 2);
        EXPECT_FALSE(settings.ReadBool(section, "AutoChangeBandPos", true));
        EXPECT_TRUE(settings.ValueExists("Form\\TKXInspForm", "SplitPos"));
        EXPECT_TRUE(settings.ValueExists("ToolBar\\ToolbarStandard", "DockName"));
    }
    KXDesignerUnits = kxutScreenPixels;
    form = Open();
    EXPECT_EQ(form->GridSize, 8);
    EXPECT_FALSE(form->ShowGrid);
    EXPECT_FALSE(form->ShowBandTitles);
    EXPECT_EQ(form->WorkSpaceColor, TColor(0x00FF00));
    EXPECT_EQ(form->InspFormColor, TColor(0x0000FF));
    EXPECT_EQ(form->Selection, 1);
    EXPECT_TRUE(form->AutoOpenLastFile);
    EXPECT_FALSE(form->AutoChangeBandPos);
    EXPECT_EQ(KXDesignerUnits, kxutMillimeters);
    EXPECT_EQ(form->HorizontalRuler->Units(), kxutMillimeters);
    Close(form);
    Settings().WriteInteger("Form\\KXDesignerForm", "GridSize", 0);
    form = Open();
    EXPECT_EQ(form->GridSize, 4);
    Close(form);
}

// The dialog shows the window's options and OK applies them at once: a grid size it has no
// choice for becomes 18, and the automatic band arrangement stays off though ticked.
TEST_F(BandDesignerFilesTest, TheOptionsDialogAppliesWhatItConfirms) {
    auto form = Open();
    form->SetGridSize(6);
    bool noSizeChosen = false;
    PushModalAnswer([&](QDialog& dialog) {
        auto& options = static_cast<TKXDesOptionsForm&>(dialog);
        EXPECT_EQ(options.PageControl1->currentIndex(), 0);
        EXPECT_TRUE(options.CB1->isChecked());
        EXPECT_TRUE(options.RB6->isChecked());
        noSizeChosen = !options.RB1->isChecked() && !options.RB2->isChecked() && !options.RB3->isChecked();
        for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{
                 options.CB1, options.RB8, options.CB5, options.chkAutoChangeBandPos,
                 options.chkAutoOpenLastFile})
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        const QString shots = qEnvironmentVariable("KX_SHOTS");
        if (!shots.isEmpty()) options.grab().save(shots + "/band-designer-options.png");
        QTest::mouseClick(options.btnOK, Qt::LeftButton);
        return options.result();
    });
    form->MenuItem("padOptions")->trigger();
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_TRUE(noSizeChosen);
    EXPECT_FALSE(form->ShowGrid);
    EXPECT_EQ(form->GridSize, 18);
    EXPECT_EQ(KXDesignerUnits, kxutMillimeters);
    EXPECT_EQ(form->VerticalRuler->Units(), kxutMillimeters);
    EXPECT_FALSE(form->ShowBandTitles);
    EXPECT_TRUE(form->AutoOpenLastFile);
    EXPECT_FALSE(form->AutoChangeBandPos);
    // Cancel changes nothing.
    PushModalAnswer(CancelDialog());
    form->MenuItem("padOptions")->trigger();
    EXPECT_FALSE(form->ShowGrid);
    Close(form);
    EXPECT_FALSE(Settings().ReadBool("Form\\KXDesignerForm", "AutoChangeBandPos", true));
}

// Saved as a template, the layout goes into the designer component's template folder, which
// becomes the process-wide one; the window keeps its own name.
TEST_F(BandDesignerFilesTest, SaveAsTemplateWritesIntoTheTemplateFolder) {
    const QString templates = FFolder.filePath("templates");
    QDir().mkpath(templates);
    TKXDesigner component;
    component.TemplateDir = Ansi(templates);
    const AnsiString previousFolder = KXTemplateDir;
    KXTemplateDir = Ansi(FFolder.filePath("elsewhere"));
    auto form = Open();
    const QString title = form->windowTitle();
    PushModalAnswer(ChooseFile(FFolder.filePath("monthly"), 1));
    PushModalAnswer(AcceptWith());
    form->MenuItem("padFileSaveAs")->trigger();
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_TRUE(QFileInfo::exists(templates + "/monthly.kxt"));
    EXPECT_FALSE(QFileInfo::exists(FFolder.filePath("monthly.kxt")));
    EXPECT_EQ(component.TemplateDir, Ansi(templates));
    EXPECT_EQ(KXTemplateDir, Ansi(templates));
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_EQ(form->CurrentFileName, Ansi(ReportFile));
    KXTemplateDir = previousFolder;
    Close(form);
}

// --- a layout designed from nothing -------------------------------------------------------------

// A band drawn with the band tool stays where it was drawn (the band-types dialog takes the
// mouse away while it asks), and a memo drawn in it gets the text typed in the memo editor.
TEST_F(BandDesignerFilesTest, ABandAndMemoDrawnByMouseAndKeysStayWhereDrawn) {
    auto form = Open();
    InsertBand(*form, kxbtReportTitle, 60);
    const int top = BandTop(*Report.Pages().Pages(0), kxbtReportTitle);
    EXPECT_GE(top, 40);
    EXPECT_LE(top, 80);
    DrawMemo(*form, *Report.Pages().Pages(0), QRect(40, top + 5, 200, 16), "Book list");
    TKXView* memo = Report.Pages().Pages(0)->ViewObjects().back();
    EXPECT_EQ(memo->Memo().Text(), "Book list\r\n");
    EXPECT_GE(memo->GetZoomedCoord(kxciTop), top);
    form->SetModified(false);
    Close(form);
}

} // namespace
