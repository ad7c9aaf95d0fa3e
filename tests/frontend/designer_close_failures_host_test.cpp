// Closing a designer with Yes to the close question while saving fails: each way of closing
// (退出, the close box, the host closing the window) in the band and the grid designer. Opened
// by the host on a row of its database: a layout of more pages than a layout holds, a write lock
// another program holds on the database, a database that takes no writes, a full database. On
// a layout of no file: more pages than a layout holds, a Save as cancelled or into a missing
// folder, a read-only file, a full disk. The window stays open with its edits and what was
// stored stays as it was; once the failure is gone, closing asks again and stores the edits.
#include "books_screen.h"
#include "grid_designer_driver.h"

#include "core/objects/memo_view.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/band/designer_component.h"
#include "designer/controls/tab_control.h"
#include "designer/grid/grid_designer.h"
#include "designer/workarea/work_space.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "support/band_designer_driver.h"
#include "support/stream_bytes.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QWindow>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace kxtest;

namespace {

const AnsiString Band = KX_ANSI("标准式");
constexpr int Pages = 257; // one more than a layout holds; the pages beyond the first are empty

enum class Closing { ExitCommand, CloseBox, HostCloses };

const char* Name(Closing closing) {
    switch (closing) {
    case Closing::ExitCommand:
        return "文件 → 退出";
    case Closing::CloseBox:
        return "the close box";
    case Closing::HostCloses:
        return "the host closing the window";
    }
    return "";
}

std::string Bytes(TKXReport& report) {
    return kxtest::LayoutBytes(report);
}

// A file's bytes; empty when there is none.
std::string FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

template <class Report> std::unique_ptr<Report> Read(const std::string& bytes) {
    auto report = std::make_unique<Report>();
    TMemoryStream stream;
    FillStream(stream, bytes);
    report->LoadFromStream(stream);
    return report;
}

// A band layout of 257 pages: the title memo on the first, the others empty (which the core
// stores).
std::string BandLayout() {
    TKXReport report;
    TKXReportPage* page = report.Pages().AddReportPage();
    page->SetName("Page1");
    auto* memo = new TKXMemoView;
    memo->SetParentPage(page);
    memo->SetName("Title");
    memo->SetspBounds(200, 20, 120, 20);
    memo->Memo().Add("Title");
    while (report.Pages().Count() < Pages)
        report.Pages().AddReportPage()->CreateUniqueName(false);
    return Bytes(report);
}

// The demo host's grid layout of the books, grown to 257 pages.
std::string GridLayout(const std::string& sample) {
    auto report = Read<TKXGridReport>(sample);
    while (report->Pages().Count() < Pages)
        report->AddGridPage()->CreateUniqueName(false);
    return Bytes(*report);
}

// A failure of saving, made before the window is closed and taken away afterwards; `Answers`
// answer what saving asks after the close question (a file dialog); `Said` whether the failure
// is told (a Save as the user cancelled is not); `Then` runs once it is gone.
struct Failure {
    std::string Name;
    std::function<void()> Begin, End;
    std::vector<TModalAnswer> Answers;
    bool Said = true;
    std::function<void()> Then;
};

// Another program's connection to the host's database file, holding a write lock while it lives.
class WriteLock {
  public:
    explicit WriteLock(const AnsiString& connectionString) : FName(QUuid::createUuid().toString()) {
        const std::string text = connectionString;
        const std::string key = "Data Source=";
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", FName);
        other.setDatabaseName(cp936::ToUnicode(text.substr(text.find(key) + key.size())));
        EXPECT_TRUE(other.open()) << other.lastError().text().toStdString();
        EXPECT_TRUE(QSqlQuery(other).exec("BEGIN EXCLUSIVE")) << other.lastError().text().toStdString();
    }
    ~WriteLock() {
        {
            QSqlDatabase other = QSqlDatabase::database(FName);
            QSqlQuery(other).exec("ROLLBACK");
            other.close();
        }
        QSqlDatabase::removeDatabase(FName);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

  private:
    QString FName;
};

// Closes the window as the user or the host does; the answers are queued.
void CloseWindow(QMainWindow& form, Closing closing, const std::function<void()>& exitCommand) {
    switch (closing) {
    case Closing::ExitCommand:
        exitCommand();
        break;
    case Closing::CloseBox:
        // What the window manager sends for the close box and for Alt+F4.
        ASSERT_NE(form.windowHandle(), nullptr);
        form.windowHandle()->close();
        break;
    case Closing::HostCloses:
        form.close();
        break;
    }
    QApplication::processEvents();
}

// The page tab of the last page, chosen, then 删除页 with Yes to its question; the first page
// is shown again.
template <class Form> void DeleteLastPage(Form& form, QWidget* deleteButton) {
    form.PageTabs->setCurrentIndex(form.PageTabs->count() - 1);
    QApplication::processEvents();
    PushModalAnswer([](QDialog&) { return mrYes; });
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(static_cast<TKXReport*>(form.Report)->Pages().Count(), Pages - 1);
    form.PageTabs->setCurrentIndex(1);
    QApplication::processEvents();
}

// Runs `file` with SIGXFSZ ignored and no file allowed to grow past 100 bytes, as on a full disk.
class FullDisk {
  public:
    FullDisk() : FPrevious(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        rlimit limited = FSaved;
        limited.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FPrevious);
    }

  private:
    rlimit FSaved{};
    void (*FPrevious)(int);
};

class DesignerCloseFailuresTest : public BandDesignerHostFixture {
  protected:
    void SetUp() override {
        BandDesignerHostFixture::SetUp();
        ASSERT_TRUE(FDir.isValid());
        FBooks = std::make_unique<BooksScreen>();
        FHost->User.Name = KX_ANSI("张三");
        FInstalledGrid = KXGridDesignerClass;
        KXRegisterGridDesigner();
        StoreLayouts();
    }
    void TearDown() override {
        TKXGridReportDesignerForm::OnShownHook = nullptr;
        KXGridDesignerClass = FInstalledGrid;
        FBooks.reset();
        BandDesignerHostFixture::TearDown();
    }

    // The rows of both designers' layouts as they were at first, with no free page left in the
    // database, so that a full database takes no larger layout.
    void StoreLayouts() {
        FHost->Exec("DELETE FROM report_module_kx");
        FHost->Exec("DELETE FROM report_print_kx");
        FHost->AddLayout("books", 1, "list", Band, BandLayout());
        FHost->AddGridLayout("books", 1, FBooks->LayoutName, GridLayout(FBooks->Sample));
        FHost->Exec("VACUUM");
    }

    // The failures of saving into the host's row: 257 pages (gone: the last page deleted), a
    // write lock of another program, a database that takes no writes, a full database.
    std::vector<Failure> RowFailures(const std::function<void()>& deleteLastPage) {
        auto lock = std::make_shared<std::unique_ptr<WriteLock>>();
        return {{"257 pages", [] {}, [] {}, {}, true, deleteLastPage},
                {"a write lock of another program",
                 [this, lock] { *lock = std::make_unique<WriteLock>(FHost->System.ConnectionString()); },
                 [lock] { lock->reset(); },
                 {},
                 true,
                 {}},
                {"a database that takes no writes",
                 [this] { FHost->Exec("PRAGMA query_only = ON"); },
                 [this] { FHost->Exec("PRAGMA query_only = OFF"); },
                 {},
                 true,
                 {}},
                {"a full database",
                 [this] {
                     const std::vector<std::string> count = FHost->Rows("PRAGMA page_count");
                     ASSERT_EQ(count.size(), 1u);
                     FHost->Exec(AnsiString("PRAGMA max_page_count = ") + count.front());
                 },
                 [this] { FHost->Exec("PRAGMA max_page_count = 1073741823"); },
                 {},
                 true,
                 {}}};
    }

    // The failures of saving a layout of no file: 257 pages, a Save as cancelled and one into a
    // folder that is not there; then, once Save as named a file and the layout changed again, a
    // read-only file and a full disk.
    std::vector<Failure> FileFailures(const QString& file, const std::function<void()>& deleteLastPage,
                                      const std::function<void()>& saveAsAndEdit) {
        auto disk = std::make_shared<std::unique_ptr<FullDisk>>();
        return {{"257 pages", [] {}, [] {}, {}, true, deleteLastPage},
                {"a cancelled Save as", [] {}, [] {}, {CancelDialog()}, false, {}},
                {"a Save as into a missing folder",
                 [] {},
                 [] {},
                 {ChooseFileName(FDir.filePath("missing/layout"))},
                 true,
                 saveAsAndEdit},
                {"a read-only file",
                 [file] { ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup)); },
                 [file] { QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner); },
                 {},
                 true,
                 {}},
                {"a full disk",
                 [disk] { *disk = std::make_unique<FullDisk>(); },
                 [disk] { disk->reset(); },
                 {},
                 true,
                 {}}};
    }

    // Each failure in turn with Yes to the close question: the window stays open, modified, the
    // failure told once and what was stored as it was. Once every failure is gone, Yes closes
    // the window.
    void Run(QMainWindow& form, Closing closing, const std::function<bool()>& modified,
             const std::function<std::string()>& stored, const std::function<void()>& exitCommand,
             const std::vector<Failure>& failures) {
        for (const Failure& failure : failures) {
            SCOPED_TRACE(failure.Name);
            const std::string before = stored();
            failure.Begin();
            const size_t errors = FErrors.size();
            int asked = 0;
            PushModalAnswer([&](QDialog& dialog) {
                asked += qobject_cast<QMessageBox*>(&dialog) != nullptr;
                return mrYes;
            });
            for (const TModalAnswer& answer : failure.Answers)
                PushModalAnswer(answer);
            // Whatever else would ask is cancelled, and is a failure of the case.
            PushModalAnswer(CancelDialog());
            CloseWindow(form, closing, exitCommand);
            failure.End();
            EXPECT_EQ(asked, 1) << "no close question";
            EXPECT_EQ(PendingModalAnswers(), 1) << "saving asked more than expected";
            ClearModalAnswers();
            ASSERT_TRUE(form.isVisible()) << "the window closed although saving failed";
            EXPECT_TRUE(modified());
            EXPECT_EQ(FErrors.size(), errors + (failure.Said ? 1 : 0)) << "the failure was not told once";
            if (failure.Name == "257 pages" && FErrors.size() > errors) {
                EXPECT_NE(FErrors.back().find("257"), std::string::npos) << FErrors.back();
            }
            EXPECT_TRUE(stored() == before) << "what was stored changed although saving failed";
            if (failure.Then) failure.Then();
        }
        PushModalAnswer([](QDialog&) { return mrYes; });
        CloseWindow(form, closing, exitCommand);
        EXPECT_FALSE(form.isVisible()) << "Yes did not close the window once saving works";
    }

    QTemporaryDir FDir;
    std::unique_ptr<BooksScreen> FBooks;
    const TClassInfo* FInstalledGrid = nullptr;
};

QPoint Center(const TKXView* view) {
    return {view->GetZoomedCoord(kxciLeft) + view->GetZoomedCoord(kxciWidth) / 2,
            view->GetZoomedCoord(kxciTop) + view->GetZoomedCoord(kxciHeight) / 2};
}

// The title memo dragged 40 pixels to the right; where it lies then.
int DragTitle(TKXDesignerForm& form) {
    TKXView* title = form.Report->FindObject("Title");
    EXPECT_NE(title, nullptr);
    if (!title) return 0;
    const QPoint from = Center(title);
    QTest::mouseMove(form.Area(), from);
    QTest::mousePress(form.Area(), Qt::LeftButton, {}, from);
    QTest::mouseMove(form.Area(), from + QPoint(20, 0));
    QTest::mouseMove(form.Area(), from + QPoint(40, 0));
    QTest::mouseRelease(form.Area(), Qt::LeftButton, {}, from + QPoint(40, 0));
    EXPECT_TRUE(form.GetModified());
    return title->GetspCoord(kxciLeft);
}

void ExitBand(TKXDesignerForm& form) {
    QMenu* menu = OpenBandDesignerMenu(form, {"barFile"});
    ASSERT_NE(menu, nullptr);
    ClickMenuItem(*menu, form.MenuItem("padExit"));
}

void ExitGrid(TKXGridReportDesignerForm& form) {
    ChooseMenu(form, "FileMenu", "Exit");
}

QWidget* GridDeletePageButton(TKXGridReportDesignerForm& form) {
    return form.ToolbarStandard->widgetForAction(form.Action("DeletePage"));
}

// The text of a grid layout's cell on its first page.
std::string CellText(const std::string& bytes, int col, int row) {
    const auto report = Read<TKXGridReport>(bytes);
    auto* page = dynamic_cast<TKXGridReportPage*>(report->Pages().Pages(0));
    return page ? cp936::ToUnicode(page->Grid().Cells(col, row)->GetText()).toStdString() : std::string();
}

const std::vector<Closing> Closings = {Closing::ExitCommand, Closing::CloseBox, Closing::HostCloses};

TEST_F(DesignerCloseFailuresTest, TheBandDesignerKeepsItsEditsUntilTheRowTakesThem) {
    for (const Closing closing : Closings) {
        SCOPED_TRACE(Name(closing));
        const auto stored = [&] { return FHost->LayoutData("books", "list"); };
        int left = 0;
        DesignInBandDesigner(*FHost, "books", [&](TKXDesignerForm& form) {
            left = DragTitle(form);
            // Text that takes more room than the full database has left.
            static_cast<TKXMemoView*>(form.Report->FindObject("Title"))
                ->Memo()
                .SetText(AnsiString(20000, 'x'));
            Run(
                form, closing, [&form] { return form.GetModified(); }, stored, [&form] { ExitBand(form); },
                RowFailures([&form] { DeleteLastPage(form, form.Button("btnDeletePage")); }));
        });
        const auto report = Read<TKXReport>(stored());
        EXPECT_EQ(report->Pages().Count(), Pages - 1);
        const TKXView* title = report->FindObject("Title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetspCoord(kxciLeft), left) << "the row lacks the edits";
        StoreLayouts();
    }
}

// One test a way of closing: a grid of 257 pages is slow to store under the sanitizers.
class GridRowClosingTest : public DesignerCloseFailuresTest, public ::testing::WithParamInterface<Closing> {};

TEST_P(GridRowClosingTest, TheGridDesignerKeepsItsEditsUntilTheRowTakesThem) {
    {
        const Closing closing = GetParam();
        SCOPED_TRACE(Name(closing));
        const auto stored = [&] { return StoredGridLayout(*FHost, "books"); };
        bool opened = false;
        TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
            opened = true;
            form.resize(1280, 1024);
            QApplication::processEvents();
            TypeIntoCell(form, 1, 1, "Changed");
            EXPECT_TRUE(form.GetModified());
            // Text that takes more room than the full database has left.
            ClickCell(*form.Grid(), 2, 1);
            form.CellTextEdit->setText(QString(20000, 'x'));
            QTest::keyClick(form.CellTextEdit, Qt::Key_Return);
            Run(
                form, closing, [&form] { return form.GetModified(); }, stored, [&form] { ExitGrid(form); },
                RowFailures([&form] { DeleteLastPage(form, GridDeletePageButton(form)); }));
            if (form.isVisible()) {
                ClearModalAnswers();
                form.SetModified(false);
                form.close();
            }
        };
        PushModalAnswer(Drive([](QDialog& dialog) {
            Press(dialog, Qt::Key_F9);
            Press(dialog, Qt::Key_F5);
        }));
        FHost->PrintForGrid(nullptr, "books", "", &FBooks->Grid, nullptr, false);
        TKXGridReportDesignerForm::OnShownHook = nullptr;
        ASSERT_TRUE(opened);
        const std::string bytes = stored();
        EXPECT_EQ(Read<TKXGridReport>(bytes)->Pages().Count(), Pages - 1);
        EXPECT_EQ(CellText(bytes, 1, 1), "Changed") << "the row lacks the edits";
        StoreLayouts();
    }
}

INSTANTIATE_TEST_SUITE_P(Closings, GridRowClosingTest, ::testing::ValuesIn(Closings), [](const auto& info) {
    switch (info.param) {
    case Closing::ExitCommand:
        return std::string("ExitCommand");
    case Closing::CloseBox:
        return std::string("CloseBox");
    case Closing::HostCloses:
        break;
    }
    return std::string("HostCloses");
});

// A designer of its own, on a layout of no file: saving goes through Save as, then to the file
// it named.
TEST_F(DesignerCloseFailuresTest, TheBandDesignerKeepsItsEditsUntilAFileTakesThem) {
    for (const Closing closing : Closings) {
        SCOPED_TRACE(Name(closing));
        const QString file = FDir.filePath(QString("band%1.kxf").arg(int(closing)));
        const auto report = Read<TKXReport>(BandLayout());
        auto form = OpenBandDesignerWindow(*report);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        int left = DragTitle(*form);
        const auto saveAsAndEdit = [&] {
            PushModalAnswer(ChooseFileName(file));
            QMenu* menu = OpenBandDesignerMenu(*form, {"barFile"});
            ASSERT_NE(menu, nullptr);
            ClickMenuItem(*menu, form->MenuItem("padFileSaveAs"));
            ASSERT_TRUE(QFile::exists(file));
            left = DragTitle(*form);
        };
        const auto stored = [&] { return FileBytes(file); };
        Run(
            *form, closing, [&] { return form->GetModified(); }, stored, [&] { ExitBand(*form); },
            FileFailures(
                file, [&] { DeleteLastPage(*form, form->Button("btnDeletePage")); }, saveAsAndEdit));
        TKXReport written;
        written.LoadFromFile(cp936::FromUnicode(file));
        const TKXView* title = written.FindObject("Title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetspCoord(kxciLeft), left) << "the file lacks the edits";
        CloseBandDesignerWindow(*report, form);
    }
}

TEST_F(DesignerCloseFailuresTest, TheGridDesignerKeepsItsEditsUntilAFileTakesThem) {
    for (const Closing closing : Closings) {
        SCOPED_TRACE(Name(closing));
        const QString file = FDir.filePath(QString("grid%1.rls").arg(int(closing)));
        const auto report = Read<TKXGridReport>(GridLayout(FBooks->Sample));
        auto form = std::make_unique<TKXGridReportDesignerForm>();
        form->Report = report.get();
        KXCurrentDesigner = form.get();
        form->resize(1280, 1024);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        std::string text = "Changed";
        TypeIntoCell(*form, 1, 1, text.c_str());
        const auto saveAsAndEdit = [&] {
            PushModalAnswer(ChooseFileName(file));
            ChooseMenu(*form, "FileMenu", "SaveAs");
            ASSERT_TRUE(QFile::exists(file));
            text = "Again";
            TypeIntoCell(*form, 1, 1, text.c_str());
        };
        const auto stored = [&] { return FileBytes(file); };
        Run(
            *form, closing, [&] { return form->GetModified(); }, stored, [&] { ExitGrid(*form); },
            FileFailures(
                file, [&] { DeleteLastPage(*form, GridDeletePageButton(*form)); }, saveAsAndEdit));
        EXPECT_EQ(CellText(stored(), 1, 1), text) << "the file lacks the edits";
        form.reset();
        KXCurrentDesigner = nullptr;
    }
}

} // namespace
