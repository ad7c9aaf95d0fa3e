// The grid designer's files and settings: opening and saving grid layouts, damaged files, the
// close question, the recent files, the settings kept between windows, and new reports from
// blank, a template or a wizard.
#include "grid_designer_support.h"

#include "core/base/application.h"
#include "core/base/resource_manager.h"
#include "core/base/ui_helpers.h"
#include "designer/dialogs/des_options_form.h"
#include "designer/editors/new_report_dialog.h"
#include "designer/editors/wizards.h"
#include "designer/insp/insp_form.h"
#include "designer/script/syn_editor.h"
#include "output/controls/toolbar_controls.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/string_list.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

namespace {

// A file that cannot be opened gives an empty string, just as an empty file does; embedded zero
// bytes are kept, so two results can be compared as whole files.
std::string Bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// Opening for writing alone empties the file first, so a short content written over a longer one
// leaves no tail. A failed assertion returns from this helper, not from the test that called it.
void WriteBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
}

// Saves the report to memory and copies it by length, not up to a zero byte, so comparing two
// results tells whether anything stored in the layout changed.
std::string Layout(TKXReport& report) {
    std::unique_ptr<TMemoryStream> layout = report.SaveLayout();
    return std::string(reinterpret_cast<const char*>(layout->Memory()), size_t(layout->Size()));
}

// The file dialog's answer: the file `path` chosen.
TModalAnswer ChooseFile(const QString& path) {
    // The path is captured by value because the answer runs later, when the dialog opens, and by
    // then the caller's string may be gone.
    return AcceptWith([path](QDialog& dialog) {
        // "fileNameEdit" is the object name of the name box inside Qt's own file dialog; a native
        // system dialog has no such child widget.
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(path);
    });
}

// The message box the next step shows is answered by a key on its button, as a person would.
void PressInNextMessageBox(QMessageBox::StandardButton button, QString* text = nullptr) {
    // The box blocks the test in its own event loop, so the answer must be set up before the step
    // that shows it. The timer lives on the heap because this function returns before the first
    // tick; `text`, if given, must outlive the box.
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks 1 to 499 without a box just wait; the 500th goes on to the assertion below, so at
        // 10 ms a tick a box that never comes is reported after about 5 seconds.
        if (!box && ++*tries < 500) return;
        // The timer is in the middle of its own signal here, so its deletion is left to the event
        // loop. It is stopped before the key goes out, or a later tick could answer a second box.
        timer->deleteLater();
        timer->stop();
        ASSERT_NE(box, nullptr) << "no message box";
        // The text is read before the key, since the key closes the box and its owner may then
        // destroy it.
        if (text) *text = box->text();
        QTest::keyClick(box->button(button), Qt::Key_Space);
    });
    timer->start(10);
}

// Adds a temporary folder of its own to the open designer window, plus helpers that write layouts
// and type into cells. The base class's TearDown closes the window and fails the test if a queued
// dialog answer was not used.
struct GridFilesTest : GridDesignerTest {
    void SetUp() override {
        // Checked before the window is built. If it fails, TearDown still runs, and closing copes
        // with a window that was never opened.
        ASSERT_TRUE(Dir.isValid());
        GridDesignerTest::SetUp();
    }
    QString Path(const char* name) const { return Dir.filePath(name); }
    // A grid layout with a text in C5, written as a file.
    QString WriteLayout(const char* name, const char* text) {
        // Uses a report separate from the window's, so it can also play another program writing
        // the same file. Column 0 and row 0 are headers: 5 by 6 gives cells A1 to D5, and column
        // 3, row 5 is C5. A second call with the same name replaces the file.
        TKXGridReport report;
        report.Script().Add("begin end.");
        TKXGridReportPage* page = report.AddGridPage();
        page->CreateUniqueName(false);
        TKXGridEx& grid = page->Grid();
        grid.SetColCount(5);
        grid.SetRowCount(6);
        grid.Cells(3, 5)->SetText(text);
        // The report library takes file names as cp936 bytes while the tests hold QStrings, hence
        // the conversion wherever a path is handed over or compared.
        report.SaveToFile(cp936::FromUnicode(Path(name)));
        return Path(name);
    }
    void ClickToolbar(QToolBar* toolbar, const char* action) {
        // A real click, unlike trigger(), also needs the action to have a button on this toolbar.
        QTest::mouseClick(toolbar->widgetForAction(Action(action)), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Asks the window for its grid on each call instead of keeping a reference, so the answer is
    // about the report that is open now.
    AnsiString CellText(int col, int row) const { return Grid().Cells(col, row)->GetText(); }
    // The click makes the cell current, and the letters then go to the toolbar's cell box, which
    // passes them to the cell as they are typed; no Return is needed for the report to count as
    // modified.
    void TypeInCell(int col, int row, const char* text) {
        Click(col, row);
        QTest::keyClicks(Form->CellTextEdit, text);
    }

    // Removed with its files when the fixture is destroyed, which is after TearDown has closed the
    // window.
    QTemporaryDir Dir;
};

TEST_F(GridFilesTest, OpenedLayoutsAreSavedByteForByte) {
    const QString original = WriteLayout("orders.rls", "Total");
    // An answer is queued before the key that opens its dialog, because the dialog runs to its end
    // inside that key press.
    PushModalAnswer(ChooseFile(original));
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(CellText(3, 5), "Total");
    EXPECT_EQ(Form->FileName, cp936::FromUnicode(original));
    EXPECT_TRUE(Form->windowTitle().endsWith(" - orders.rls")) << Form->windowTitle().toStdString();
    EXPECT_FALSE(Form->GetModified());
    // Save as "copy.txt" writes "copy.rls"; read again and saved again, its bytes stay the same
    // (the designer numbers the objects of a report it reads, so the first copy may differ from
    // a file written elsewhere only there).
    PushModalAnswer(ChooseFile(Path("copy.txt")));
    Action("SaveAs")->trigger();
    EXPECT_FALSE(QFile::exists(Path("copy.txt")));
    EXPECT_EQ(Form->FileName, cp936::FromUnicode(Path("copy.rls")));
    // Only the lengths are compared: new object numbers may change bytes but are expected to take
    // the same room.
    EXPECT_EQ(Bytes(Path("copy.rls")).size(), Bytes(original).size());
    PushModalAnswer(ChooseFile(Path("copy.rls")));
    Key(Qt::Key_O, Qt::ControlModifier);
    PushModalAnswer(ChooseFile(Path("again.rls")));
    Action("SaveAs")->trigger();
    EXPECT_EQ(Bytes(Path("again.rls")), Bytes(Path("copy.rls")));
    // After the last Save as, the current file is again.rls; copy.rls is opened again so that
    // Ctrl+S below writes there.
    PushModalAnswer(ChooseFile(Path("copy.rls")));
    Key(Qt::Key_O, Qt::ControlModifier);
    // A change saved with Ctrl+S goes to the current file and reads back.
    TypeInCell(2, 2, "Heading");
    ASSERT_TRUE(Form->GetModified());
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Form->GetModified());
    // Read into a report of its own, so the check is on what reached the disk and not on what the
    // window holds.
    TKXGridReport reread;
    ASSERT_TRUE(reread.LoadFromFile(cp936::FromUnicode(Path("copy.rls"))));
    auto* page = dynamic_cast<TKXGridReportPage*>(reread.Pages().Pages(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Grid().Cells(2, 2)->GetText(), "Heading");
}

// A layout another program wrote over the opened file since it was read is not replaced without
// a question naming the file, even when this program read the file again meanwhile (another
// window, a preview): 否 keeps the other program's file and the window's changes, 是 replaces
// it. A file the window saved itself asks nothing.
TEST_F(GridFilesTest, SavingOverAFileChangedOnDiskAsksFirst) {
    const QString file = WriteLayout("stock.rls", "Ours");
    PushModalAnswer(ChooseFile(file));
    Key(Qt::Key_O, Qt::ControlModifier);
    TypeInCell(2, 2, "Changed");
    WriteLayout("stock.rls", "Theirs"); // another program
    const std::string theirs = Bytes(file);
    TKXGridReport elsewhere;
    ASSERT_TRUE(elsewhere.LoadFromFile(cp936::FromUnicode(file)));
    QString question;
    PressInNextMessageBox(QMessageBox::No, &question);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(question.contains("stock.rls") && question.contains(QString::fromUtf8("其他程序")))
        << question.toStdString();
    EXPECT_EQ(Bytes(file), theirs);
    EXPECT_TRUE(Form->GetModified());
    QString again;
    // Asking a second time matters: answering No must not make the window accept the other
    // program's file as the one it knows. The text compared below also proves that the box came up
    // again.
    PressInNextMessageBox(QMessageBox::Yes, &again);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(again, question);
    EXPECT_FALSE(Form->GetModified());
    TKXGridReport reread;
    ASSERT_TRUE(reread.LoadFromFile(cp936::FromUnicode(file)));
    EXPECT_EQ(dynamic_cast<TKXGridReportPage&>(*reread.Pages().Pages(0)).Grid().Cells(2, 2)->GetText(), "Changed");
    // Save is enabled by a change, so a new one is needed for Ctrl+S to write anything.
    TypeInCell(2, 3, "More");
    bool asked = false; // a question now would be closed and counted
    // PressInNextMessageBox fails when no box comes, so it cannot be used where none is expected.
    // This timer notes a box and rejects it, which keeps an unexpected question from blocking the
    // test for good.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&asked] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) asked = true, box->reject();
    });
    watch.start(10);
    Key(Qt::Key_S, Qt::ControlModifier);
    watch.stop();
    EXPECT_FALSE(asked);
    // Shows that the save did take place, so the missing question does not just mean that nothing
    // happened.
    EXPECT_FALSE(Form->GetModified());
}

TEST_F(GridFilesTest, AnUntitledReportIsSavedThroughTheDialog) {
    TypeInCell(2, 2, "New");
    PushModalAnswer(CancelDialog());
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(Form->GetModified()) << "a cancelled dialog keeps the report modified";
    // The name is given without an extension; the file written is first.rls.
    PushModalAnswer(ChooseFile(Path("first")));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Form->GetModified());
    EXPECT_TRUE(QFile::exists(Path("first.rls")));
    // A failed check ends the test here, before the first entry of an empty list would be read.
    // Saving, like opening, puts the file at the top.
    ASSERT_FALSE(Form->RecentFiles.empty());
    EXPECT_EQ(Form->RecentFiles[0], cp936::FromUnicode(Path("first.rls")));
}

// Ctrl+S while a cell is being typed in, on a layout saved just before, saves the text and ends
// the typing: the file holds the text, and the next keys are the grid's again (Ctrl+X cuts the
// cell).
TEST_F(GridFilesTest, KeysAfterASaveWhileTypingGoToTheGrid) {
    TypeInCell(2, 5, "Name");
    PushModalAnswer(ChooseFile(Path("typed.rls")));
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(Form->GetModified());
    Click(4, 5);
    // The first letter goes to the grid, which opens the cell's editor; the second goes to
    // whatever has the focus by then, the editor.
    Key(Qt::Key_H);
    QTest::keyClicks(QApplication::focusWidget(), "i");
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(CellText(4, 5), "hi");
    ASSERT_FALSE(Form->GetModified());
    TKXGridReport reread;
    ASSERT_TRUE(reread.LoadFromFile(cp936::FromUnicode(Path("typed.rls"))));
    EXPECT_EQ(dynamic_cast<TKXGridReportPage&>(*reread.Pages().Pages(0)).Grid().Cells(4, 5)->GetText(), "hi");
    // An editor that still had the focus would take Ctrl+X as cutting its own selected text, and
    // the cell's text would not be cleared by the grid's command.
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(CellText(4, 5), "");
    EXPECT_TRUE(Form->GetModified());
}

// A file that is not a readable grid layout shows an error; the open report, its name and the
// file stay as they were.
TEST_F(GridFilesTest, ADamagedFileChangesNothing) {
    // A valid layout to cut short: the truncated case keeps its first two thirds, for example 200
    // bytes of 300.
    const std::string good = Bytes(WriteLayout("good.rls", "Good"));
    // A well-formed file of the wrong kind: it holds a band page and no grid page, so it must be
    // refused for its content, not for damage.
    TKXReport bandReport;
    bandReport.Pages().AddReportPage();
    bandReport.SaveToFile(cp936::FromUnicode(Path("band.kxf")));
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated", good.substr(0, good.size() * 2 / 3)},
        {"band report", Bytes(Path("band.kxf"))},
        {"too short", "abc"},
        {"noise", std::string(200, '\x7f')},
        {"empty", ""},
    };
    // Typed once, before the loop. It makes the report modified, so each Open first asks about the
    // changes, and the snapshot below includes it.
    TypeInCell(4, 4, "Kept");
    const std::string before = Layout(*Report);
    const AnsiString name = Form->FileName;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path("damaged.rls");
        WriteBytes(path, c.bytes);
        std::string error;
        // The handler writes to this round's local string, so the previous one must be back before
        // the round ends.
        const TExceptionHandler previous =
            SetExceptionHandler([&](const std::exception& e) { error = e.what(); });
        int boxes = 0;
        // The answers are taken in the order of the dialogs: the question about unsaved changes,
        // the file dialog, then the error box if there is one.
        PushModalAnswer([](QDialog&) { return mrNo; }); // open without saving the changes
        PushModalAnswer(ChooseFile(path));
        PushModalAnswer([&](QDialog&) {
            ++boxes;
            return mrOk;
        });
        Key(Qt::Key_O, Qt::ControlModifier);
        SetExceptionHandler(previous);
        // The unused third answer would otherwise be taken by the first dialog of the next round.
        if (boxes == 0) ClearModalAnswers(); // the error came as an exception, not a box
        // The sum catches both mistakes: 0 is a failure nobody was told about, 2 an error shown as
        // an exception and as a box.
        EXPECT_EQ(boxes + int(!error.empty()), 1) << "the error shows once";
        EXPECT_EQ(Layout(*Report), before);
        EXPECT_EQ(Form->FileName, name);
        EXPECT_TRUE(Form->GetModified());
        EXPECT_EQ(Bytes(path), c.bytes);
        EXPECT_TRUE(Form->Grid() && Form->Grid()->isVisible());
        EXPECT_EQ(CellText(4, 4), "Kept");
    }
}

// Closing a changed report asks; the message box is answered with keys.
TEST_F(GridFilesTest, TheCloseQuestionSavesDiscardsOrStays) {
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        bool closes;
        bool written;
    } cases[] = {
        {"yes", QMessageBox::Yes, true, true},
        {"no", QMessageBox::No, true, false},
        {"cancel", QMessageBox::Cancel, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again each round, because the "yes" round leaves "After" in the file.
        const QString path = WriteLayout("closing.rls", "Before");
        // The window holds a plain pointer to the report, so it goes before the report is
        // replaced. Close clears the modified flag first, so the window left open by "cancel" does
        // not ask again in TearDown.
        Close();
        Report = std::make_unique<TKXGridReport>();
        Open();
        PushModalAnswer(ChooseFile(path));
        Key(Qt::Key_O, Qt::ControlModifier);
        TypeInCell(3, 5, "After");
        QString question;
        PressInNextMessageBox(c.answer, &question);
        // Returns after the timer has answered the question. The fixture still owns the window, so
        // its visibility can be read even when it has closed.
        Form->close();
        QApplication::processEvents();
        // The question names the file without its folder.
        EXPECT_EQ(question, cp936::ToUnicode(KXLoadText(47306) + " " + KXLoadText(47336)) + " closing.rls?");
        EXPECT_EQ(Form->isVisible(), !c.closes);
        // The file started with "Before", so "After" can be found there only if this close saved
        // it.
        EXPECT_EQ(Bytes(path).find("After") != std::string::npos, c.written);
    }
}

TEST_F(GridFilesTest, RecentFilesKeepNineAndShowTheComponentsCount) {
    // Never handed to the window, yet its count decides how many entries are shown, so it must
    // live as long as the checks do.
    TKXGridReportDesigner component;
    component.SetOpenFileCount(2);
    // The window may start with files remembered from an earlier one, which would upset the counts
    // below.
    Form->RecentFiles.clear();
    std::vector<QString> files;
    for (int i = 1; i <= 10; ++i)
        files.push_back(WriteLayout(("f" + std::to_string(i) + ".rls").c_str(), "x"));
    for (int i = 0; i < 5; ++i)
        Form->OpenReport(cp936::FromUnicode(files[size_t(i)]));
    // The component's count limits what is shown, not what is kept: five files are remembered
    // while two have entries.
    EXPECT_EQ(Form->RecentFiles.size(), 5u);
    EXPECT_TRUE(Action("File2")->isVisible());
    EXPECT_FALSE(Action("File3")->isVisible());
    EXPECT_EQ(Form->PopupMenu1->actions().size(), 2);
    EXPECT_TRUE(Action("RecentSeparator")->isVisible());
    EXPECT_TRUE(Action("File1")->text().endsWith("f5.rls"));
    // The third moves to the top, once.
    Form->OpenReport(cp936::FromUnicode(files[2]));
    // The order goes from f5 f4 f3 f2 f1 to f3 f5 f4 f2 f1, still five entries.
    EXPECT_EQ(Form->RecentFiles.size(), 5u);
    EXPECT_EQ(Form->RecentFiles[0], cp936::FromUnicode(files[2]));
    EXPECT_EQ(Form->RecentFiles[1], cp936::FromUnicode(files[4]));
    // A drop-down entry opens its file; a vanished file does nothing.
    Form->PopupMenu1->actions()[1]->trigger();
    EXPECT_EQ(Form->FileName, cp936::FromUnicode(files[4]));
    // Opening f5 has moved it to the top, so the second entry is now f3, the file removed here.
    QFile::remove(files[2]);
    Form->PopupMenu1->actions()[1]->trigger();
    EXPECT_EQ(Form->FileName, cp936::FromUnicode(files[4]));
    for (int i = 5; i < 10; ++i)
        Form->OpenReport(cp936::FromUnicode(files[size_t(i)]));
    ASSERT_EQ(Form->RecentFiles.size(), 9u);
    EXPECT_EQ(Form->RecentFiles[0], cp936::FromUnicode(files[9]));
    // The vanished f3 keeps its place: after f6 to f10 the list is f10 f9 f8 f7 f6 f5 f3 f4 f2,
    // and f1 is the one pushed out. That is why File9 is f2 below.
    EXPECT_EQ(std::count(Form->RecentFiles.begin(), Form->RecentFiles.end(), cp936::FromUnicode(files[0])),
              0);
    // The stored list is read after the window has gone, so that closing has had its chance to
    // write it.
    Close();
    TRegIniFile settings(KXRegistryRoot() + "\\GridReport");
    EXPECT_EQ(settings.ReadString("Last Open Files", "File1", ""), cp936::FromUnicode(files[9]));
    EXPECT_EQ(settings.ReadString("Last Open Files", "File9", ""), cp936::FromUnicode(files[1]));
}

TEST_F(GridFilesTest, SettingsComeBackInAFreshWindow) {
    // Kept to be put back at the end, since this is a global that outlives the window and the
    // test.
    const bool dropDown = KXShowDropDownField;
    PushModalAnswer(AcceptWith([](QDialog& dialog) {
        auto& options = dynamic_cast<TKXDesOptionsForm&>(dialog);
        EXPECT_TRUE(options.CB1->isChecked() && options.CB2->isChecked() && options.RB1->isChecked());
        // Clicked near the left edge, on the button's mark: a radio button reacts on its mark and
        // label, and the middle of a wide one may lie beyond both.
        QTest::mouseClick(options.RB8, Qt::LeftButton, {}, QPoint(4, options.RB8->height() / 2));
        options.chkAutoOpenLastFile->setChecked(true);
        options.chkShowDropDownField->setChecked(false);
    }));
    Action("Options")->trigger();
    EXPECT_EQ(KXGridDesignerUnits, kxutMillimeters);
    EXPECT_TRUE(Form->AutoOpenLastFile);
    EXPECT_FALSE(KXShowDropDownField);
    Form->Inspector->SetSplitPos(50);
    // Read back instead of assuming 50, as the inspector may settle on another position.
    const int split = Form->Inspector->GetSplitPos();
    Form->OpenReport(cp936::FromUnicode(WriteLayout("kept.rls", "x")));
    Close();
    // The globals survive the window, so they are set to values other than the stored ones; the
    // checks after Open can then pass only if the new window read its settings.
    KXGridDesignerUnits = kxutScreenPixels;
    KXShowDropDownField = true;
    Open();
    EXPECT_EQ(KXGridDesignerUnits, kxutMillimeters);
    EXPECT_TRUE(Form->AutoOpenLastFile);
    EXPECT_FALSE(KXShowDropDownField);
    EXPECT_EQ(Form->Inspector->GetSplitPos(), split);
    ASSERT_FALSE(Form->RecentFiles.empty());
    EXPECT_TRUE(Form->RecentFiles[0].ends_with("kept.rls"));
    KXGridDesignerUnits = kxutScreenPixels;
    KXShowDropDownField = dropDown;
}

TEST_F(GridFilesTest, TheNewButtonMakesABlankReportWithTheDefaultScript) {
    TypeInCell(2, 2, "Old");
    // No discards "Old" and lets the new report be made.
    PressInNextMessageBox(QMessageBox::No);
    ClickToolbar(Form->ToolbarStandard, "NewButton");

    ASSERT_NE(Form->GridPage(), nullptr);
    EXPECT_EQ(Report->Pages().Count(), 1);
    // An unsaved report carries a resource text in place of a file name; a report made from a
    // template gets the same one below.
    EXPECT_EQ(Form->FileName, KXLoadText(47209));
    EXPECT_FALSE(Form->GetModified());
    const QString script = Form->ScriptEditor->text();
    EXPECT_TRUE(script.startsWith("unit Report;") && script.contains("procedure Main;") &&
                script.trimmed().endsWith("end."))
        << script.toStdString();
    // Cancel in the question keeps the report.
    TypeInCell(2, 2, "Kept");
    PressInNextMessageBox(QMessageBox::Cancel);
    ClickToolbar(Form->ToolbarStandard, "NewButton");
    EXPECT_EQ(CellText(2, 2), "Kept");
}

TEST_F(GridFilesTest, NewReportsComeFromTemplatesAndWizards) {
    {
        // Sized 4 by 4, unlike the fixture's 6 by 7, and saved in the test's folder; the dialog
        // lists it by its name without the extension.
        TKXGridReport source;
        TKXGridEx& grid = source.AddGridPage()->Grid();
        grid.SetColCount(4);
        grid.SetRowCount(4);
        grid.Cells(1, 1)->SetText("From template");
        TStringList description;
        source.SaveTemplate(cp936::FromUnicode(Path("invoice.rlt")), description, nullptr);
    }
    // The application's folder, given to the component, is the one the dialog lists; the
    // component keeps it.
    const AnsiString templateDir = KXTemplateDir;
    // A folder that does not exist, so the template can be found only through the component's
    // folder.
    KXTemplateDir = "/nonexistent";
    TKXGridReportDesigner component;
    component.TemplateDir = cp936::FromUnicode(Dir.path());
    // Builds the answer for the new report dialog: shows tab 0 (templates) or 1 (wizards), selects
    // the item with exactly this text, and accepts or cancels. A missing or doubled item fails the
    // test without reading from an empty list.
    const auto pick = [](int tab, const QString& item, bool accept) {
        return [=](QDialog& dialog) {
            auto& form = dynamic_cast<TKXTemplForm&>(dialog);
            form.Tabs->setCurrentIndex(tab);
            QListWidget* list = tab == 0 ? form.TemplateList : form.WizardList;
            const QList<QListWidgetItem*> found = list->findItems(item, Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1) << item.toStdString();
            if (!found.isEmpty()) found.front()->setSelected(true);
            return accept ? mrOk : mrCancel;
        };
    };
    // Looking at a template and cancelling leaves the report alone.
    TypeInCell(2, 2, "Mine");
    // Taken after the typing, so it shows whether merely selecting a template touched the report.
    const std::string before = Layout(*Report);
    PushModalAnswer(pick(0, "invoice", false));
    Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Layout(*Report), before);
    EXPECT_EQ(CellText(2, 2), "Mine");
    PushModalAnswer(pick(0, "invoice", true));
    Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(CellText(1, 1), "From template");
    EXPECT_EQ(component.TemplateDir, cp936::FromUnicode(Dir.path()));
    EXPECT_EQ(Form->FileName, KXLoadText(47209));
    EXPECT_FALSE(Form->GetModified());

    // Stands in for a wizard whose user finished at once: Execute reports success, and the new
    // report reaches the window as a layout written to the stream.
    struct MadeByWizard : TKXCustomReportWizard {
        bool Execute() override { return true; }
        void SaveToStream(TStream& stream) override {
            TKXGridReport made;
            TKXGridEx& grid = made.AddGridPage()->Grid();
            grid.SetColCount(3);
            grid.SetRowCount(3);
            grid.Cells(2, 2)->SetText("From wizard");
            made.SaveToStream(stream);
        }
    };
    const TKXWizardClass wizard{"TGridTestWizard", "Grid test wizard", 2,
                                [] { return std::make_unique<MadeByWizard>(); }};
    // The list holds the address of a local object, so the entry is erased below before that
    // object goes out of scope.
    KXRegisterWizard(&wizard);
    PushModalAnswer(pick(1, "Grid test wizard", true));
    Key(Qt::Key_N, Qt::ControlModifier);
    std::erase(KXWizardList(), &wizard);
    // Put back before the last checks, so that a failure in them cannot leave the changed folder
    // to later tests.
    KXTemplateDir = templateDir;
    EXPECT_EQ(CellText(2, 2), "From wizard");
    // Three columns, where the template had four, show that the whole grid was replaced and not
    // just one cell's text.
    EXPECT_EQ(Grid().ColCount(), 3);
}

} // namespace
