// The grid designer as the host opens it: the grid print-format dialog (PrintForGrid, loaded with
// dlopen) on the books' sample grid layout that the demo host stores in its database, 编辑F9
// then 设计F5, and the designer window driven with mouse and keys at 1280 x 1024. Each case ends
// with the layout the dialog stores, the window's state or the pages the preview shows.
#include "books_screen.h"
#include "grid_designer_driver.h"

#include "core/base/resource_manager.h"
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/storage/end_pages.h"
#include "designer/controls/tab_control.h"
#include "designer/dialogs/display_format_editor.h"
#include "designer/editors/memo_editor.h"
#include "designer/editors/new_report_dialog.h"
#include "designer/editors/wizards.h"
#include "designer/grid/grid_clipboard.h"
#include "designer/grid/grid_designer.h"
#include "designer/grid/owner_cells.h"
#include "designer/grid/simple_wizard.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/controls/spin_edit.h"
#include "output/controls/toolbar_controls.h"
#include "output/preview/preview_form.h"
#include "output/preview/report_windows.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <set>

using namespace kxtest;

namespace {

using Steps = std::function<void(TKXGridReportDesignerForm&)>;

const char* const BooksKey = "books";

// What a stored grid layout holds where the designer works: each page's grid block and the band
// name of every row.
struct StoredGrid {
    std::string Cells; // "col,row-endCol,endRow class 'text'" of every owner cell, and the sizes
    std::string Block;
    std::vector<std::string> RowBands;
    bool operator==(const StoredGrid&) const = default;
};

void LoadStored(TKXGridReport& report, const std::string& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    report.LoadFromStream(stream);
}

StoredGrid ReadStored(const std::string& bytes) {
    TKXGridReport report;
    LoadStored(report, bytes);
    StoredGrid stored;
    auto* page = dynamic_cast<TKXGridReportPage*>(report.Pages().Pages(0));
    if (!page) return stored;
    TMemoryStream block;
    TKXGridEx& grid = page->Grid();
    grid.SaveToStream(block);
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 1; c < grid.ColCount(); ++c) {
            TKXCellInfo& cell = *grid.Cells(c, r);
            if (cell.StartCol != c || cell.StartRow != r) continue;
            stored.Cells += std::to_string(c) + "," + std::to_string(r) + "-" + std::to_string(cell.EndCol) + "," +
                            std::to_string(cell.EndRow) + " " + cell.View()->ClassName() + " '" + cell.GetText() +
                            "' " + std::to_string(grid.GetColWidth(c)) + "x" + std::to_string(grid.GetRowHeight(r)) +
                            "\n";
        }
    stored.Block.assign(reinterpret_cast<const char*>(block.Memory()), size_t(block.Size()));
    for (int row = 1; row < page->Grid().RowCount(); ++row) {
        TKXView* band = page->GetRowBandView(row);
        stored.RowBands.push_back(band ? band->Name() : "");
    }
    return stored;
}

// The grid's rows with their bands, "row:band", for messages.
std::string Describe(const StoredGrid& stored) {
    std::string text;
    for (size_t i = 0; i < stored.RowBands.size(); ++i)
        text += std::to_string(i + 1) + ":" + stored.RowBands[i] + " ";
    return text + "(" + std::to_string(stored.Block.size()) + " block bytes)";
}

// The sample layout changed as the designer should change it: the same grid operation on the
// page, the inserted cells named afterwards.
StoredGrid Expected(const std::string& sample, const std::function<void(TKXGridEx&)>& change) {
    TKXGridReport report;
    TMemoryStream stream;
    stream.WriteBuffer(sample.data(), int64_t(sample.size()));
    stream.SetPosition(0);
    report.LoadFromStream(stream);
    auto& page = dynamic_cast<TKXGridReportPage&>(*report.Pages().Pages(0));
    page.Grid().AutoName = false;
    change(page.Grid());
    page.Grid().AutoName = true;
    page.Grid().CreateViewsName();
    TMemoryStream saved;
    report.SaveToStream(saved);
    return ReadStored(std::string(reinterpret_cast<const char*>(saved.Memory()), size_t(saved.Size())));
}

void ClickToolButton(QToolBar* toolbar, QAction* action) {
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

// Opens the grid's context menu with a right click on the cell and clicks the item (an item of
// a submenu after the submenu's own item).
void ChooseContextItem(TKXGridEx& grid, int col, int row, std::vector<std::string> path) {
    QTimer chooser;
    chooser.setInterval(20);
    size_t step = 0;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || step >= path.size()) return;
        for (QAction* item : menu->actions()) {
            const bool named = item->objectName().toStdString() == path[step] ||
                               (item->menu() && item->menu()->objectName().toStdString() == path[step]) ||
                               item->text().toStdString() == path[step];
            if (!named) continue;
            ++step;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            return;
        }
    });
    chooser.start();
    const QPoint at = grid.GetCellRect(col, row).center();
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, at);
    QTest::qWaitFor([&] { return step >= path.size(); }, 3000);
    EXPECT_EQ(step, path.size()) << "the context menu did not offer " << path.back();
}

class GridDesignerHostTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        KXClassStartup();
        KXInstallReportWindows();
    }
    void SetUp() override {
        FPrevious = SetExceptionHandler([this](const std::exception& e) { FErrors.push_back(e.what()); });
        ClearModalAnswers();
        FHost.User.Name = KX_ANSI("张三");
        FHost.AddGridLayout(BooksKey, 1, FBooks.LayoutName, Sample);
        FInstalled = KXGridDesignerClass;
        KXRegisterGridDesigner();
    }
    void TearDown() override {
        TKXGridReportDesignerForm::OnShownHook = nullptr;
        KXGridDesignerClass = FInstalled;
        SetExceptionHandler(FPrevious);
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        EXPECT_TRUE(FErrors.empty()) << FErrors.front();
    }

    // The layout as the dialog stores it now.
    std::string StoredLayout() { return StoredGridLayout(FHost, BooksKey); }

    // 网格打印: the grid print-format dialog on the books, 编辑F9 and 设计F5 on the stored layout;
    // `steps` run in the designer window once it shows, then its Close button is clicked (the
    // close question, when the layout changed, takes the answers pushed before). Answers whether
    // the window opened.
    bool Design(const Steps& steps, const AnsiString& key = BooksKey) {
        bool opened = false;
        TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
            opened = true;
            form.resize(1280, 1024);
            QApplication::processEvents();
            steps(form);
            if (form.isVisible()) ClickToolButton(form.ToolbarStandard, form.Action("Exit"));
            // A question the steps did not foresee (an answer queued for a message that never
            // came takes its place) keeps the window open: the case fails, and the window
            // closes without saving instead of waiting for an answer.
            if (form.isVisible()) {
                ADD_FAILURE() << "the designer window stayed open after Exit";
                ClearModalAnswers();
                form.SetModified(false);
                ClickToolButton(form.ToolbarStandard, form.Action("Exit"));
            }
        };
        PushModalAnswer(Drive([](QDialog& dialog) {
            Press(dialog, Qt::Key_F9);
            Press(dialog, Qt::Key_F5);
        }));
        FHost.PrintForGrid(nullptr, key.c_str(), "", &FBooks.Grid, nullptr, false);
        TKXGridReportDesignerForm::OnShownHook = nullptr;
        return opened;
    }
    // The answer that keeps the changes when the window closes: Yes (the dialog stores the
    // layout).
    void KeepChanges() { PushModalAnswer(Answer(mrYes)); }

    TestHost FHost;
    BooksScreen FBooks;
    const std::string& Sample = FBooks.Sample;
    std::vector<std::string> FErrors;
    TExceptionHandler FPrevious;
    const TClassInfo* FInstalled = nullptr;
};

// 单元格 → 插入行 → 确认 on A5 and 插入列 on B3 of the stored sample: the window stays, and the
// stored layout is the sample with the row and the column inserted, every row keeping its band.
TEST_F(GridDesignerHostTest, InsertingARowAndAColumnOnTheStoredSample) {
    std::string opened; // the sample as the designer keeps it
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        opened = LayoutBytes(*static_cast<TKXReport*>(form.Report));
        TKXGridEx& grid = *form.Grid();
        ASSERT_GE(grid.RowCount(), 6);
        ClickCell(grid, 1, 5);
        PushModalAnswer(AcceptWith());
        ChooseMenu(form, "CellMenu", "InsertRow");
        ClickCell(grid, 2, 3);
        PushModalAnswer(AcceptWith());
        ChooseMenu(form, "CellMenu", "InsertColumn");
        EXPECT_TRUE(grid.CheckRanges());
        KeepChanges();
    }));
    const StoredGrid expected = Expected(opened, [](TKXGridEx& grid) {
        grid.InsertRow(5, false);
        grid.InsertColumn(2, false);
    });
    const StoredGrid stored = ReadStored(StoredLayout());
    EXPECT_EQ(stored.RowBands, expected.RowBands) << Describe(stored);
    // The cells, their ranges, texts and sizes; the new cells' names are the designer's own.
    EXPECT_EQ(stored.Cells, expected.Cells);
}

// F2, Enter and the context menu's 编辑(&E)... on a memo cell open the memo editor.
TEST_F(GridDesignerHostTest, F2EnterAndEditOpenTheMemoEditor) {
    int opened = 0, expected = 0;
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        TKXGridEx& grid = *form.Grid();
        const auto count = [&](QDialog& dialog) {
            opened += dynamic_cast<TKXEditorForm*>(&dialog) != nullptr;
            return TModalResult(mrCancel);
        };
        ClickCell(grid, 1, 2);
        // Enter belongs to the grid's in-place editor while the grid allows editing.
        const bool enterEdits = !(grid.Options & kxgoEditing);
        for (int key : {Qt::Key_F2, Qt::Key_Return}) {
            if (key == Qt::Key_Return && !enterEdits) continue;
            PushModalAnswer(count);
            Key(form, key);
        }
        expected = enterEdits ? 3 : 2;
        PushModalAnswer(count);
        form.Action("EditObject")->trigger();
    }));
    EXPECT_EQ(opened, expected);
}

} // namespace

namespace {

std::vector<std::string> RowBandsOf(TKXGridReportDesignerForm& form) {
    std::vector<std::string> bands;
    for (int row = 1; row < form.Grid()->RowCount(); ++row) {
        TKXView* band = form.GridPage()->GetRowBandView(row);
        bands.push_back(band ? band->Name() : "");
    }
    return bands;
}

} // namespace

// 删除行 on A6 and 拆分单元格 on the title, each undone with Ctrl+Z and redone with
// Ctrl+Shift+Z: every row keeps its band throughout, and after the last Undo the stored layout
// is the sample again.
TEST_F(GridDesignerHostTest, UndoAndRedoKeepEveryRowsBand) {
    StoredGrid sample; // the sample as the designer keeps it
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        sample = ReadStored(LayoutBytes(*static_cast<TKXReport*>(form.Report)));
        TKXGridEx& grid = *form.Grid();
        const std::vector<std::string> before = RowBandsOf(form);
        ClickCell(grid, 1, 6);
        ChooseMenu(form, "CellMenu", "DeleteRow");
        const std::vector<std::string> deleted = RowBandsOf(form);
        ASSERT_EQ(deleted.size() + 1, before.size());
        Key(form, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(RowBandsOf(form), before);
        Key(form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(RowBandsOf(form), deleted);
        Key(form, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(RowBandsOf(form), before);
        // The title row's merged cell split and brought back.
        ClickCell(grid, 1, 1);
        ChooseMenu(form, "CellMenu", "Split");
        Key(form, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(RowBandsOf(form), before);
        // The row headers show the bands again.
        for (int row = 1; row < grid.RowCount(); ++row)
            EXPECT_EQ(grid.Cells(0, row)->GetText().empty(), before[size_t(row - 1)].empty()) << "row " << row;
        KeepChanges();
    }));
    const StoredGrid stored = ReadStored(StoredLayout());
    EXPECT_EQ(stored.RowBands, sample.RowBands) << Describe(stored);
    EXPECT_TRUE(stored.Block == sample.Block) << "the grid is not the sample again";
}

// F9 in the designer previews the layout; 其它属性 → 显示格式... opens the display-format dialog.
TEST_F(GridDesignerHostTest, F9PreviewsAndTheFormatItemOpensItsDialog) {
    bool previewed = false, formatShown = false;
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        TKXGridEx& grid = *form.Grid();
        ClickCell(grid, 1, 2);
        PushModalAnswer([&](QDialog& window) {
            previewed = dynamic_cast<TKXPreviewForm*>(&window) != nullptr;
            return TModalResult(mrCancel);
        });
        Key(form, Qt::Key_F9);
        ASSERT_NE(form.Grid(), nullptr) << "the grid is not bound again after the preview";
        PushModalAnswer([&](QDialog& dialog) {
            formatShown = dynamic_cast<TKXDisplayFormatForm*>(&dialog) != nullptr;
            return TModalResult(mrCancel);
        });
        ChooseContextItem(*form.Grid(), 1, 2,
                          {cp936::ToUtf8(KXLoadText(45913)), cp936::ToUtf8(KXLoadText(47191))});
    }));
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(formatShown);
}

// Typed text in the font-size and frame-width boxes: a size of the list is applied; a text that
// names no item of the list changes nothing, records no undo step, shows no error and does not
// join the list.
TEST_F(GridDesignerHostTest, TypedSizesChangeNothingUnlessTheyAreItems) {
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        TKXGridEx& grid = *form.Grid();
        ClickCell(grid, 1, 2);
        auto* memo = dynamic_cast<TKXCustomMemoView*>(grid.GetCellInfo(1, 2)->View());
        ASSERT_NE(memo, nullptr);
        const int size = memo->Font().Size(), sizes = form.FontSizeCombo->count();
        const int widths = form.FrameWidthCombo->count();
        const auto type = [&](QComboBox* combo, const char* text) {
            QTest::mouseDClick(combo->lineEdit(), Qt::LeftButton);
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), text);
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
            QApplication::processEvents();
        };
        for (const char* text : {"13", "abc"}) {
            type(form.FontSizeCombo, text);
            type(form.FrameWidthCombo, text);
            EXPECT_EQ(memo->Font().Size(), size) << text;
            EXPECT_EQ(form.Undo.Undo.Count(), 0) << text;
        }
        EXPECT_EQ(form.FontSizeCombo->count(), sizes);
        EXPECT_EQ(form.FrameWidthCombo->count(), widths);
        EXPECT_TRUE(FErrors.empty());
        type(form.FontSizeCombo, "12");
        EXPECT_EQ(dynamic_cast<TKXCustomMemoView*>(grid.GetCellInfo(1, 2)->View())->Font().Size(), 12);
        EXPECT_EQ(form.Undo.Undo.Count(), 1);
        PushModalAnswer(Answer(mrNo));
    }));
}

// A file opened and saved as "guancang.rls" in one designer window of the dialog; the next
// window, on another new layout, starts with its own layout's name and no file: its caption
// names its row and no file, and Ctrl+S stores the layout in its row instead of writing "guancang.rls" again.
TEST_F(GridDesignerHostTest, AFileOfOneDesignerWindowStaysWithIt) {
    QTemporaryDir folder(QDir::current().filePath("grid_save_as_XXXXXX"));
    const QString opened = folder.filePath("opened.rls"), file = folder.filePath("guancang.rls");
    {
        QFile write(opened);
        ASSERT_TRUE(write.open(QIODevice::WriteOnly));
        write.write(Sample.data(), qint64(Sample.size()));
    }
    const auto Bytes = [](const QString& path) {
        QFile read(path);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    };
    std::vector<std::string> titles;
    std::vector<QByteArray> files;
    bool stored = false;
    TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
        form.resize(1280, 1024);
        QApplication::processEvents();
        if (titles.empty()) {
            PushModalAnswer(ChooseFileName(opened));
            Key(form, Qt::Key_O, Qt::ControlModifier);
            PushModalAnswer(ChooseFileName(file));
            ChooseMenu(form, "FileMenu", "SaveAs");
            files = {Bytes(opened), Bytes(file)};
        } else {
            ClickCell(*form.Grid(), 1, 1);
            QTest::keyClicks(form.CellTextEdit, "x");
            EXPECT_TRUE(form.GetModified());
            Key(form, Qt::Key_S, Qt::ControlModifier);
            stored = !form.GetModified();
        }
        titles.push_back(form.windowTitle().toStdString());
        ClickToolButton(form.ToolbarStandard, form.Action("Exit"));
    };
    PushModalAnswer(Drive([&](QDialog& dialog) {
        Press(dialog, Qt::Key_F9);
        Press(dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 0, 1, "guancang", Qt::Key_F5);
        Press(dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 1, 1, "qikan", Qt::Key_F5);
    }));
    FHost.PrintForGrid(nullptr, "new", "", &FBooks.Grid, nullptr, false);
    TKXGridReportDesignerForm::OnShownHook = nullptr;
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_NE(titles[0].find("guancang.rls"), std::string::npos) << titles[0];
    EXPECT_EQ(titles[1], "设计器 - qikan(未命名)");
    EXPECT_TRUE(stored);
    EXPECT_NE(ReadStored(StoredGridLayout(FHost, "new", "qikan")).Cells.find("x' "), std::string::npos)
        << "Ctrl+S did not store the layout in its row";
    EXPECT_EQ((std::vector<QByteArray>{Bytes(opened), Bytes(file)}), files) << "a file was written again";
}

namespace {

// A drag with the left button from one cell to another.
void Drag(TKXGridEx& grid, int col1, int row1, int col2, int row2) {
    const QPoint from = grid.GetCellRect(col1, row1).center(), to = grid.GetCellRect(col2, row2).center();
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(grid.viewport(), to);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, to);
    QApplication::processEvents();
}

} // namespace

// Drag from B1 to E4 (the selection grows over the merged title rows to A1:E4), Ctrl+C, a click
// on the target, Ctrl+V and Ctrl+Z. At B5 the block would cut the merged footer row and is not
// pasted; at A5 it is. Either way Undo gives back the layout's very bytes, and what the dialog
// stores opens again with the grid the designer opened.
TEST_F(GridDesignerHostTest, PastingOverMergedCellsAndUndoingGivesTheGridBack) {
    struct Case {
        int Col, Row;
        bool Pasted;
    };
    for (const Case& c : {Case{2, 5, false}, Case{1, 5, true}}) {
        SCOPED_TRACE("pasted at column " + std::to_string(c.Col));
        std::string before, pasted, undone;
        ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
            TKXGridEx& grid = *form.Grid();
            auto& report = *static_cast<TKXReport*>(form.Report);
            before = LayoutBytes(report);
            Drag(grid, 2, 1, 5, 4);
            EXPECT_EQ(grid.GetSelection(), (TKXGridRect{1, 1, 5, 4}));
            Key(form, Qt::Key_C, Qt::ControlModifier);
            ClickCell(grid, c.Col, c.Row);
            // A refused paste says why.
            if (!c.Pasted) PushModalAnswer(Answer(mrOk));
            Key(form, Qt::Key_V, Qt::ControlModifier);
            pasted = LayoutBytes(report);
            Key(form, Qt::Key_Z, Qt::ControlModifier);
            undone = LayoutBytes(report);
            if (form.GetModified()) KeepChanges();
        }));
        EXPECT_EQ(pasted != before, c.Pasted);
        EXPECT_TRUE(undone == before) << "Undo did not give the grid back";
        // A refused paste changes nothing, so nothing is stored.
        if (!c.Pasted) EXPECT_TRUE(StoredLayout() == Sample);
        const StoredGrid stored = ReadStored(StoredLayout()), opened = ReadStored(before);
        EXPECT_EQ(stored.Cells, opened.Cells);
        if (c.Pasted) EXPECT_TRUE(stored.Block == opened.Block);
    }
}

// Ctrl+S stores the layout in its row at once; No when the window closes afterwards keeps what
// was stored: S1, typed before Ctrl+S, is in the row the next 设计F5 opens; S2, typed after, is not.
TEST_F(GridDesignerHostTest, CtrlSStoresAtOnceAndNoKeepsWhatWasStored) {
    std::string saved;
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        TypeIntoCell(form, 3, 5, "S1");
        Key(form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(form.GetModified());
        saved = StoredLayout();
        TypeIntoCell(form, 5, 5, "S2");
        PushModalAnswer(Answer(mrNo));
    }));
    EXPECT_FALSE(saved == Sample) << "Ctrl+S stored nothing";
    EXPECT_TRUE(StoredLayout() == saved);
    std::string c5, e5;
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        c5 = form.Grid()->Cells(3, 5)->GetText();
        e5 = form.Grid()->Cells(5, 5)->GetText();
    }));
    EXPECT_EQ(c5, "S1");
    EXPECT_NE(e5, "S2");
}

// 文件 → 另存为… on the stored layout asks for a file and writes the layout there; the row keeps
// the layout it had.
TEST_F(GridDesignerHostTest, SaveAsOnAStoredLayoutWritesTheFile) {
    QTemporaryDir folder(QDir::current().filePath("grid_save_as_XXXXXX"));
    const QString file = folder.filePath("books");
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        TypeIntoCell(form, 3, 5, "Saved as");
        PushModalAnswer(ChooseFileName(file));
        ChooseMenu(form, "FileMenu", "SaveAs");
        EXPECT_FALSE(form.GetModified());
    }));
    QFile written(file + ".rls");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "no file was written";
    const QByteArray bytes = written.readAll();
    EXPECT_NE(ReadStored(std::string(bytes.constData(), size_t(bytes.size()))).Cells.find(" 'Saved as' "),
              std::string::npos);
    EXPECT_TRUE(StoredLayout() == Sample);
}

// 文件 → 新建 → 向导 → Simple Report replaces the whole layout: the window counts it as changed,
// closing asks, and No keeps the stored layout.
TEST_F(GridDesignerHostTest, ALayoutFromTheWizardIsNotStoredWithoutAQuestion) {
    // The library registers its wizards when it starts in the host; a process whose engine was
    // started by another suite has none yet.
    const std::vector<const TKXWizardClass*>& wizards = KXWizardList();
    if (std::find(wizards.begin(), wizards.end(), &TKXWizardGridSimple::WizardClass()) == wizards.end())
        KXRegisterGridSimpleWizard();
    std::string question;
    int editors = 0;
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        PushModalAnswer([](QDialog& dialog) {
            auto& templates = dynamic_cast<TKXTemplForm&>(dialog);
            templates.Tabs->setCurrentIndex(1);
            const QList<QListWidgetItem*> found = templates.WizardList->findItems("Simple Report", Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1);
            if (!found.isEmpty()) found.front()->setSelected(true);
            return TModalResult(mrOk);
        });
        // The report master's editor, which the wizard opens.
        PushModalAnswer([&](QDialog&) {
            ++editors;
            return TModalResult(mrOk);
        });
        ChooseMenu(form, "FileMenu", "New");
        EXPECT_TRUE(form.GetModified());
        PushModalAnswer(Answer(mrNo, &question));
    }));
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(question, cp936::ToUtf8(KXLoadText(47306) + " " + KXLoadText(47336) + " " + KXLoadText(47209) + "?"));
    EXPECT_TRUE(StoredLayout() == Sample);
}

// A layout whose bytes do not read back is never stored: Ctrl+S, and Yes when the window
// closes, say why and name the layout; the window stays open and the row keeps its layout.
TEST_F(GridDesignerHostTest, ALayoutThatDoesNotReadBackIsRefused) {
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        TypeIntoCell(form, 3, 5, "Damaged");
        // The cell model broken as a faulty command would leave it: C5 claims D5, which does
        // not know.
        form.Grid()->Cells(3, 5)->SetRange(3, 5, 4, 5);
        Key(form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(form.GetModified());
        PushModalAnswer(Answer(mrYes));
        ClickToolButton(form.ToolbarStandard, form.Action("Exit"));
        EXPECT_TRUE(form.isVisible()) << "the window closed on a layout it could not store";
        form.Grid()->Cells(3, 5)->SetRange(3, 5, 3, 5);
        PushModalAnswer(Answer(mrNo));
    }));
    ASSERT_EQ(FErrors.size(), 2u);
    for (const std::string& error : FErrors) {
        EXPECT_NE(error.find(FBooks.LayoutName), std::string::npos) << error;
        EXPECT_NE(error.find(KX_ANSI("网格单元记录无效。")), std::string::npos) << error;
    }
    FErrors.clear();
    EXPECT_TRUE(StoredLayout() == Sample);
}

// A paste that would cut a merged cell is refused with a message that says so; nothing changes.
TEST_F(GridDesignerHostTest, APasteThatWouldCutAMergedCellSaysWhy) {
    std::string told, before, after;
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        TKXGridEx& grid = *form.Grid();
        before = LayoutBytes(*static_cast<TKXReport*>(form.Report));
        Drag(grid, 2, 1, 5, 4);
        Key(form, Qt::Key_C, Qt::ControlModifier);
        ClickCell(grid, 2, 5);
        PushModalAnswer(Answer(mrOk, &told));
        Key(form, Qt::Key_V, Qt::ControlModifier);
        after = LayoutBytes(*static_cast<TKXReport*>(form.Report));
        EXPECT_FALSE(form.GetModified());
    }));
    EXPECT_EQ(told, cp936::ToUtf8(KXLoadText(47900)));
    EXPECT_TRUE(after == before);
}

namespace {

// Every owner cell of the stored layout's grid has a name no other one has, and a merged flag
// that agrees with its range; the whole grid copied passes the clipboard's check.
void ExpectSoundCells(const std::string& bytes) {
    TKXGridReport report;
    LoadStored(report, bytes);
    auto* page = dynamic_cast<TKXGridReportPage*>(report.Pages().Pages(0));
    ASSERT_NE(page, nullptr);
    TKXGridEx& grid = page->Grid();
    std::string fault;
    EXPECT_TRUE(grid.CheckRanges(&fault)) << fault;
    std::set<std::string> names;
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 1; c < grid.ColCount(); ++c) {
            const TKXCellInfo& cell = *grid.Cells(c, r);
            if (cell.StartCol != c || cell.StartRow != r) continue;
            EXPECT_EQ(cell.MutilCell, cell.IsMerged()) << c << "," << r;
            const std::string name = cell.View()->Name();
            EXPECT_FALSE(name.empty()) << "the object of " << c << "," << r << " has no name";
            EXPECT_TRUE(name.empty() || names.insert(QString::fromStdString(name).toUpper().toStdString()).second)
                << "two cell objects are named " << name;
        }
    TMemoryStream copy;
    grid.SaveCellsToStream(copy, KXWholeGrid(grid));
    EXPECT_NO_THROW(KXCheckGridCellBlock(QByteArray(reinterpret_cast<const char*>(copy.Memory()), qsizetype(copy.Size()))));
}

} // namespace

// On the books' layout (5 columns, 6 rows): D5:E5 merged, then 删除列 on E4 (the range
// shrinks to D5); C4:C5 merged, then 删除行 on A5 (it shrinks to C4). The remainder copies
// and pastes without a word, the commands that shift cells leave no cell without a name, and
// the stored layout, opened again, holds ordinary cells whose flags agree with their ranges.
TEST_F(GridDesignerHostTest, CellsLeftByDeletesThroughMergedRangesCopyAndStore) {
    const std::string insert = cp936::ToUtf8(KXLoadText(45702)), remove = cp936::ToUtf8(KXLoadText(45350));
    for (const bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "column" : "row");
        FHost.Exec("DELETE FROM report_print_kx");
        FHost.AddGridLayout(BooksKey, 1, FBooks.LayoutName, Sample);
        const QPoint left = columns ? QPoint(4, 5) : QPoint(3, 4);
        std::string pasted;
        ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
            TKXGridEx& grid = *form.Grid();
            Drag(grid, left.x(), left.y(), columns ? 5 : 3, columns ? 5 : 5);
            ChooseMenu(form, "CellMenu", "Merge");
            ASSERT_TRUE(grid.Cells(left.x(), left.y())->IsMerged());
            ClickCell(grid, columns ? 5 : 1, columns ? 4 : 5);
            ChooseMenu(form, "CellMenu", columns ? "DeleteColumn" : "DeleteRow");
            TKXCellInfo& remainder = *grid.Cells(left.x(), left.y());
            EXPECT_FALSE(remainder.IsMerged() || remainder.MutilCell);
            TypeIntoCell(form, left.x(), left.y(), "Left over");
            ClickCell(grid, left.x(), left.y());
            Key(form, Qt::Key_C, Qt::ControlModifier);
            ClickCell(grid, 2, 3);
            Key(form, Qt::Key_V, Qt::ControlModifier);
            pasted = grid.Cells(2, 3)->GetText();
            // The commands that shift cells along a row, each leaving a new cell at one end.
            ChooseContextItem(grid, 3, 3, {insert, "InsertCellsRight"});
            ChooseContextItem(grid, 4, 3, {remove, "DeleteCellsLeft"});
            Key(form, Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(form.GetModified()) << "Ctrl+S did not store the layout";
        }));
        EXPECT_EQ(pasted, "Left over");
        const std::string stored = StoredLayout();
        EXPECT_FALSE(stored == Sample);
        ExpectSoundCells(stored);
        // Opened again, the designer shows the same cells and bands (it numbers the objects
        // afresh).
        std::string reopened;
        ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
            reopened = LayoutBytes(*static_cast<TKXReport*>(form.Report));
        }));
        EXPECT_EQ(ReadStored(reopened).Cells, ReadStored(stored).Cells);
        EXPECT_EQ(ReadStored(reopened).RowBands, ReadStored(stored).RowBands);
        ExpectSoundCells(reopened);
    }
}

// 另存为… names the file in the title and the close question; Ctrl+S afterwards and Yes to
// that question both write the file, and the layout's row keeps what it held.
TEST_F(GridDesignerHostTest, AfterSaveAsSavesGoToTheFileNotTheRow) {
    QTemporaryDir folder(QDir::current().filePath("grid_save_as_XXXXXX"));
    const QString file = folder.filePath("a3c.rls");
    const auto cells = [&file] {
        QFile read(file);
        const QByteArray bytes = read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
        return ReadStored(std::string(bytes.constData(), size_t(bytes.size()))).Cells;
    };
    std::string title, question, afterCtrlS;
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        TypeIntoCell(form, 3, 5, "First");
        PushModalAnswer(ChooseFileName(file));
        ChooseMenu(form, "FileMenu", "SaveAs");
        title = form.windowTitle().toStdString();
        TypeIntoCell(form, 3, 5, "Second");
        Key(form, Qt::Key_S, Qt::ControlModifier);
        afterCtrlS = cells();
        TypeIntoCell(form, 3, 5, "Third");
        PushModalAnswer(Answer(mrYes, &question));
    }));
    EXPECT_NE(title.find("a3c.rls"), std::string::npos) << title;
    EXPECT_NE(afterCtrlS.find(" 'Second' "), std::string::npos) << "Ctrl+S did not write the file";
    EXPECT_EQ(question, cp936::ToUtf8(KXLoadText(47306) + " " + KXLoadText(47336) + " a3c.rls?"));
    EXPECT_NE(cells().find(" 'Third' "), std::string::npos) << "Yes did not write the file";
    EXPECT_TRUE(StoredLayout() == Sample) << "a save after Save as went to the row";
}

namespace {

// The name of every object of the stored layout that has none of its own or shares one with
// another object: the cells of every grid page and the pages' other objects ("" when all are
// named apart).
std::string NamesNotApart(const std::string& bytes) {
    TKXGridReport report;
    LoadStored(report, bytes);
    std::set<std::string> names;
    std::string wrong;
    const auto add = [&](const TKXView& view, const std::string& where) {
        const std::string name = QString::fromStdString(view.Name()).toUpper().toStdString();
        if (name.empty() || !names.insert(name).second) wrong += where + " '" + view.Name() + "' ";
    };
    for (int p = 0; p < report.Pages().Count(); ++p) {
        TKXCustomPage& page = *report.Pages().Pages(p);
        for (int i = 0; i < page.Count(); ++i)
            add(*page.Objects(i), page.Name());
        auto* grid = dynamic_cast<TKXGridReportPage*>(&page);
        if (!grid) continue;
        KXForEachOwnerCell(grid->Grid(), KXWholeGrid(grid->Grid()), [&](int c, int r, TKXCellInfo& cell) {
            if (cell.View()) add(*cell.View(), page.Name() + " " + std::to_string(c) + "," + std::to_string(r));
        });
    }
    return wrong;
}

int PageCount(const std::string& bytes) {
    TKXGridReport report;
    LoadStored(report, bytes);
    return report.Pages().Count();
}

} // namespace

// 编辑 → 添加页 (the page options confirmed), Ctrl+S: the new page's cells take names no cell of
// the first page has. 编辑 → 复制当前页 on the first page, 粘贴页 on the second, Ctrl+S: the
// pasted cells are named, apart from the first page's.
TEST_F(GridDesignerHostTest, AddedAndPastedPagesHaveNamesOfTheirOwn) {
    std::string added, pasted;
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        PushModalAnswer(AcceptWith()); // the page options
        ChooseMenu(form, "EditMenu", "AddPage");
        ASSERT_EQ(form.CurPage, 1);
        Key(form, Qt::Key_S, Qt::ControlModifier);
        added = StoredLayout();
        QTest::mouseClick(form.PageTabs, Qt::LeftButton, {}, form.PageTabs->tabRect(1).center());
        ASSERT_EQ(form.CurPage, 0);
        ChooseMenu(form, "EditMenu", "CopyPage");
        QTest::mouseClick(form.PageTabs, Qt::LeftButton, {}, form.PageTabs->tabRect(2).center());
        ASSERT_EQ(form.CurPage, 1);
        ChooseMenu(form, "EditMenu", "PastePage");
        Key(form, Qt::Key_S, Qt::ControlModifier);
        pasted = StoredLayout();
    }));
    EXPECT_EQ(PageCount(added), 2);
    EXPECT_EQ(NamesNotApart(added), "");
    EXPECT_EQ(PageCount(pasted), 2);
    EXPECT_EQ(NamesNotApart(pasted), "");
}

// The drop-down field list of a cell on the data row closes when the current cell moves (Right),
// when Ctrl+Z or Ctrl+V changes the cells, and when the layout is read again; no field reaches
// a cell it was not opened for.
TEST_F(GridDesignerHostTest, TheFieldListClosesWhenTheCurrentCellMoves) {
    QTemporaryDir folder(QDir::current().filePath("field_list_XXXXXX"));
    const QString file = folder.filePath("books.rls");
    int dataRow = 0;
    std::string before;
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        TKXGridEx& grid = *form.Grid();
        TKXGridReportPage& page = *form.GridPage();
        for (int row = 1; row < grid.RowCount() && !dataRow; ++row)
            if (auto* band = dynamic_cast<TKXCustomBandView*>(page.GetRowBandView(row)); band && band->IsDataBand())
                dataRow = row;
        ASSERT_GT(dataRow, 0) << "the sample has no data row";
        QListWidget& list = *form.FieldList;
        const auto open = [&](int col) {
            ClickCell(grid, col, dataRow);
            const QRect cell = grid.GetCellRect(col, dataRow);
            const QPoint button(cell.right() - 6, cell.top() + 6);
            QTest::mouseMove(grid.viewport(), button);
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, button);
            ASSERT_TRUE(list.isVisible()) << "the field list did not open on column " << col;
        };
        const auto pick = [&] {
            if (!list.isVisible() || list.count() == 0) return;
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(list.count() - 1)).center());
        };
        // Some change to undo and a block to paste.
        TypeIntoCell(form, 1, 1, "Undone");
        ClickCell(grid, 1, 1);
        Key(form, Qt::Key_C, Qt::ControlModifier);
        before = LayoutBytes(*static_cast<TKXReport*>(form.Report));
        open(2);
        Key(form, Qt::Key_Right);
        EXPECT_EQ(grid.GetCol(), 3);
        EXPECT_FALSE(list.isVisible()) << "the list stayed open after Right";
        pick();
        EXPECT_TRUE(LayoutBytes(*static_cast<TKXReport*>(form.Report)) == before) << "the pick changed a cell";
        for (const int key : {int(Qt::Key_Z), int(Qt::Key_V)}) {
            SCOPED_TRACE(key == Qt::Key_Z ? "Ctrl+Z" : "Ctrl+V");
            open(2);
            Key(form, key, Qt::ControlModifier);
            EXPECT_FALSE(list.isVisible()) << "the list stayed open";
        }
        PushModalAnswer(ChooseFileName(file));
        ChooseMenu(form, "FileMenu", "SaveAs");
        open(2);
        PushModalAnswer(ChooseFileName(file));
        ChooseMenu(form, "FileMenu", "Open");
        EXPECT_FALSE(list.isVisible()) << "the list stayed open after the layout was read";
    }));
}

// A block pasted so far down that its far corner, the current cell afterwards, lies below the
// window: the view follows the current cell, and what is typed next goes into a cell the user
// sees.
TEST_F(GridDesignerHostTest, TheCurrentCellStaysInViewAfterAPaste) {
    ASSERT_TRUE(Design([&](TKXGridReportDesignerForm& form) {
        TKXGridEx& grid = *form.Grid();
        PushModalAnswer(AcceptWith([](QDialog& dialog) {
            auto* rows = dialog.findChild<TKXSpinEdit*>("RowsEdit");
            rows->selectAll();
            QTest::keyClicks(rows, "60");
        }));
        ChooseMenu(form, "CellMenu", "TableSize");
        ASSERT_EQ(grid.RowCount(), 60);
        // A window that shows a dozen rows.
        form.resize(1000, 560);
        QApplication::processEvents();
        // A block of 3 x 20 plain cells below the sample's rows, from A8, selected with the keys.
        const auto toA8 = [&] {
            ClickCell(grid, 1, 1);
            Key(form, Qt::Key_Home, Qt::ControlModifier);
            for (int i = 0; i < 7; ++i)
                Key(form, Qt::Key_Down);
            ASSERT_EQ(grid.GetRow(), 8);
        };
        toA8();
        for (int i = 0; i < 19; ++i)
            Key(form, Qt::Key_Down, Qt::ShiftModifier);
        for (int i = 0; i < 2; ++i)
            Key(form, Qt::Key_Right, Qt::ShiftModifier);
        Key(form, Qt::Key_C, Qt::ControlModifier);
        // Pasted at B8.
        toA8();
        Key(form, Qt::Key_Right);
        ASSERT_EQ(grid.GetCol(), 2);
        Key(form, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(grid.GetSelection(), (TKXGridRect{2, 8, 4, 27}));
        const QRect current = grid.GetCellRect(grid.GetCol(), grid.GetRow());
        EXPECT_TRUE(grid.viewport()->rect().contains(current))
            << "the current cell " << grid.GetCol() << "," << grid.GetRow() << " is out of view";
        const int col = grid.GetCol(), row = grid.GetRow();
        QApplication::setActiveWindow(&form);
        QTest::keyClicks(&grid, "q");
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : &grid, "q9");
        Key(form, Qt::Key_Return);
        EXPECT_EQ(grid.Cells(col, row)->GetText(), "qq9");
        EXPECT_TRUE(grid.viewport()->rect().contains(grid.GetCellRect(col, row)));
        PushModalAnswer(Answer(mrNo));
    }));
}
