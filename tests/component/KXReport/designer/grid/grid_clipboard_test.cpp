// Cells copied in one grid designer window and pasted in another; a damaged or oversized block
// on the clipboard is refused with a read error before anything changes.
#include "grid_designer_support.h"

#include "designer/grid/grid_clipboard.h"
#include "platform/rtl/message_loop.h"

#include <QClipboard>
#include <QMimeData>

#include <cstring>
#include <random>
#include <set>

namespace {

// The errors that reach the error box while it lives.
struct ErrorCatcher {
    ErrorCatcher() {
        Previous = SetExceptionHandler([this](const std::exception& e) {
            Messages.push_back(e.what());
            ReadErrors += dynamic_cast<const EReadError*>(&e) != nullptr;
        });
    }
    ~ErrorCatcher() { SetExceptionHandler(Previous); }
    std::vector<std::string> Messages;
    int ReadErrors = 0;
    TExceptionHandler Previous;
};

QByteArray ClipboardBlock() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data ? data->data(KXGridClipboardType()) : QByteArray();
}

void SetClipboardBlock(const QByteArray& bytes) {
    auto* data = new QMimeData;
    data->setData(KXGridClipboardType(), bytes);
    QApplication::clipboard()->setMimeData(data);
}

// The block with its announced width and height replaced.
QByteArray Announcing(QByteArray block, int32_t dw, int32_t dh) {
    std::memcpy(block.data() + 8, &dw, 4);
    std::memcpy(block.data() + 12, &dh, 4);
    return block;
}

// Every owner cell's object has a name no other one has.
void ExpectNamesOnce(TKXGridEx& grid) {
    std::set<AnsiString> names;
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 1; c < grid.ColCount(); c = grid.Cells(c, r)->EndCol + 1) {
            if (grid.Cells(c, r)->StartRow != r) continue;
            EXPECT_TRUE(names.insert(UpperCase(grid.Cells(c, r)->View()->Name())).second)
                << grid.Cells(c, r)->View()->Name() << " at " << c << "," << r;
        }
}

class GridClipboardTest : public GridDesignerTest {
  protected:
    // The cells B4:C5 with texts and C4:C5 merged, copied with Ctrl+C.
    void CopyBlock() {
        Grid().MergeCell(3, 4, 3, 5);
        Grid().Cells(2, 4)->SetText("left");
        Grid().Cells(3, 4)->SetText("tall");
        Grid().Cells(2, 5)->SetText("below");
        Select(2, 4, 3, 5);
        Key(Qt::Key_C, Qt::ControlModifier);
        ASSERT_FALSE(ClipboardBlock().isEmpty());
    }
};

TEST_F(GridClipboardTest, CellsCopiedInOneWindowArePastedInAnother) {
    CopyBlock();
    TKXGridReport other;
    other.AddGridPage()->Grid().SetColCount(4);
    TKXGridReportDesignerForm second;
    second.Report = &other;
    second.resize(900, 600);
    second.show();
    QApplication::setActiveWindow(&second);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    TKXGridEx& grid = *second.Grid();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.GetCellRect(2, 3).center());
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid.Cells(2, 3)->GetText(), "left");
    EXPECT_EQ(grid.GetCellInfo(3, 4)->GetText(), "tall");
    EXPECT_EQ(grid.GetCellInfo(3, 4)->StartRow, 3);
    EXPECT_EQ(grid.Cells(2, 4)->GetText(), "below");
    EXPECT_TRUE(grid.CheckRanges());
    // The pasted objects are named anew in their grid, each once.
    ExpectNamesOnce(grid);
    EXPECT_EQ(second.Undo.Undo.Count(), 1);
    second.SetModified(false);
    QApplication::setActiveWindow(Form.get());
}

// A name given between two pastes is the report's: a cell renamed to the name the next paste
// would make keeps it, and the pasted cells take others.
TEST_F(GridClipboardTest, APasteAvoidsNamesGivenSinceTheLastPaste) {
    CopyBlock();
    Click(4, 2);
    Key(Qt::Key_V, Qt::ControlModifier);
    TKXView& renamed = *Grid().Cells(1, 6)->View();
    const AnsiString next = renamed.BaseName + std::to_string(Grid().NameCounter());
    renamed.SetName(next);
    ASSERT_EQ(renamed.Name(), next);
    Click(4, 4);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Grid().Cells(4, 4)->GetText(), "left");
    EXPECT_EQ(renamed.Name(), next);
    ExpectNamesOnce(Grid());
}

// A picture's record holds a position in the block: a picture cell anywhere in a copied block
// pastes like any other.
TEST_F(GridClipboardTest, APictureCellInsideABlockPastes) {
    Grid().Cells(2, 4)->SetText("left");
    Click(3, 5);
    Action("PictureView")->trigger();
    ASSERT_EQ(Grid().Cells(3, 5)->View()->ClassName(), "TKXPictureView");
    Select(2, 4, 3, 5);
    Key(Qt::Key_C, Qt::ControlModifier);
    ErrorCatcher errors;
    Click(4, 2);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(errors.Messages.empty()) << errors.Messages.front();
    EXPECT_EQ(Grid().Cells(4, 2)->GetText(), "left");
    EXPECT_EQ(Grid().Cells(5, 3)->View()->ClassName(), "TKXPictureView");
    EXPECT_TRUE(Grid().CheckRanges());
}

// The report as it is saved.
std::string Saved(TKXReport& report) {
    TMemoryStream stream;
    report.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// A paste into a grid of 2,000 rows, over a merged range inside the grid and over its last row
// and column (the grid grows, and its last row is tied to a band; a pasted merged cell may reach
// from the last row into a new one): Undo gives back the saved report byte for byte, Redo the
// pasted one with every range whole, and a second Undo the first again.
TEST_F(GridClipboardTest, UndoOfAPasteIntoALargeGridGivesItBackExactlyAndRedoPastesAgain) {
    Close();
    TKXGridEx& large = dynamic_cast<TKXGridReportPage&>(*Report->Pages().Pages(0)).Grid();
    large.SetColCount(9);
    large.SetRowCount(2001);
    for (int row = 1; row < 2001; ++row)
        for (int col = 1; col < 9; ++col)
            large.Cells(col, row)->SetText("R" + std::to_string(row) + "C" + std::to_string(col));
    large.MergeCell(5, 1000, 6, 1000);
    Open();
    CopyBlock();
    Grid().SetSelection({1, 2000, 8, 2000});
    PushModalAnswer(CancelDialog()); // the new band's data source dialog
    Action("Band6")->trigger();
    ASSERT_NE(Form->GridPage()->GetRowBandView(2000), nullptr);
    struct Case {
        const char* What;
        int Col, Row;
    };
    for (const Case& c :
         {Case{"over a merged range", 5, 1000}, Case{"over the last row and column", 8, 2000},
          Case{"with a merged cell reaching from the last row into a new one", 7, 2000}}) {
        SCOPED_TRACE(c.What);
        Grid().SetSelection({c.Col, c.Row, c.Col, c.Row});
        const std::string before = Saved(*Report);
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Grid().Cells(c.Col, c.Row)->GetText(), "left");
        const std::string pasted = Saved(*Report);
        ASSERT_NE(pasted, before);
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(Saved(*Report) == before) << "Undo did not give the grid back";
        EXPECT_TRUE(Grid().CheckRanges());
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(Saved(*Report) == pasted) << "Redo did not paste again";
        EXPECT_TRUE(Grid().CheckRanges());
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(Saved(*Report) == before) << "a second Undo did not give the grid back";
        EXPECT_NE(Form->GridPage()->GetRowBandView(2000), nullptr);
    }
}

// A block announcing more cells than its records hold, or more than a paste may make, raises a
// read error; the grid and the history stay as they were.
TEST_F(GridClipboardTest, ABlockThatAnnouncesTooMuchIsRefusedWhole) {
    CopyBlock();
    const QByteArray block = ClipboardBlock();
    Click(4, 2);
    const std::string before = Block();
    for (const QByteArray& bad :
         {Announcing(block, 3, 3), Announcing(block, 1, 40000), block.left(block.size() - 9)}) {
        SetClipboardBlock(bad);
        ErrorCatcher errors;
        Key(Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(errors.Messages.size(), 1u);
        EXPECT_EQ(errors.ReadErrors, 1) << errors.Messages[0];
        EXPECT_TRUE(Block() == before) << "the grid changed";
        EXPECT_EQ(Form->Undo.Undo.Count(), 0);
    }
    EXPECT_THROW(KXCheckGridCellBlock(Announcing(block, 255, 256)), EReadError);
    EXPECT_NO_THROW(KXCheckGridCellBlock(block));
}

// Blocks whose sizes, records, ranges or names do not agree with their cells, each refused with
// a read error before the grid or the history change.
TEST_F(GridClipboardTest, ABlockThatDisagreesWithItsCellsIsRefused) {
    CopyBlock();
    const QByteArray block = ClipboardBlock();
    // The block: 16 bytes of position and extent, 2 widths and 2 heights, then the records of
    // B4, B5 and C4:C5, each starting with its end position.
    const int first = 16 + 4 * 4;
    int32_t firstEnd = 0;
    std::memcpy(&firstEnd, block.constData() + first, 4);
    const auto patched = [&](int at, const QByteArray& bytes) {
        QByteArray copy = block;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    const auto int32 = [](int32_t value) { return QByteArray(reinterpret_cast<const char*>(&value), 4); };
    const int name = block.indexOf("Memo", first);
    ASSERT_GT(name, first);
    struct Case {
        const char* What;
        QByteArray Bytes;
    };
    const std::vector<Case> cases = {
        {"a negative column width", patched(16, int32(-5))},
        {"a row height no grid takes", patched(16 + 8, int32(1 << 30))},
        {"a record ending early", patched(first, int32(firstEnd - 1))},
        {"a record ending late", patched(first, int32(firstEnd + 1))},
        {"a single cell marked merged", patched(first + 4 + 8 + 2, QByteArray(1, '\1'))},
        {"a name that is none", patched(name, QByteArray("Me\x01o"))},
        {"bytes after the last record", block + QByteArray(7, '\0')},
        {"a record covering more than the block", patched(first + 4 + 6, QByteArray("\x09\0", 2))},
    };
    Click(4, 2);
    const std::string before = Block();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_THROW(KXCheckGridCellBlock(c.Bytes), EReadError);
        SetClipboardBlock(c.Bytes);
        ErrorCatcher errors;
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(errors.ReadErrors, 1);
        EXPECT_TRUE(Block() == before) << "the grid changed";
        EXPECT_EQ(Form->Undo.Undo.Count(), 0);
    }
}

// A hundred blocks with bytes changed at random: each is refused with the grid as it was, or
// pasted with its ranges whole; nothing else happens (the sanitizers watch the reading).
TEST_F(GridClipboardTest, RandomlyDamagedBlocksAreRefusedOrPastedWhole) {
    CopyBlock();
    const QByteArray block = ClipboardBlock();
    std::mt19937 random(20261215);
    int refused = 0;
    for (int i = 0; i < 100; ++i) {
        QByteArray damaged = block;
        for (int n = 0; n < 3; ++n)
            damaged[int(random() % uint32_t(damaged.size()))] = char(random() % 256);
        Click(4, 2);
        const std::string before = Block();
        const int steps = Form->Undo.Undo.Count();
        SetClipboardBlock(damaged);
        ErrorCatcher errors;
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(Grid().CheckRanges()) << "block " << i;
        if (errors.Messages.empty()) continue;
        ++refused;
        EXPECT_EQ(errors.ReadErrors, 1) << "block " << i << ": " << errors.Messages[0];
        EXPECT_TRUE(Block() == before) << "block " << i << " changed the grid";
        EXPECT_EQ(Form->Undo.Undo.Count(), steps);
    }
    EXPECT_GT(refused, 50);
}

} // namespace
