/*
 * Drives a shown TKXGridEx with synthetic mouse, key, wheel and drag events and checks its
 * selection, text editor, scrolling, handlers and painting. The GridControl fixture supplies a
 * grid with the merged range B2:C4 and a text in D2, and its helpers turn cell numbers into events
 * at pixel positions. Events are delivered synchronously, so a test can read the grid's state
 * right after sending them. GridPainting builds on the same fixture and inspects pixels of images
 * rendered from the grid.
 */
#include "core/objects/shape_view.h"
#include "grid_support.h"
#include "platform/rtl/message_loop.h"

#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace {

// Cells are addressed column first, so (4, 2) is D2; column 0 and row 0 are the headers. The
// expected values rest on the default layout: data columns 1 to 9, 64 pixels wide, and data rows 1
// to 5, 24 pixels high, with a line of 1 pixel between cells.
struct GridControl : GridTest {
    TKXGridEx grid;
    std::vector<std::string> hooks;

    void SetUp() override {
        grid.resize(520, 260);
        grid.MergeCell(2, 2, 3, 4);
        PutText(grid, 2, 2, "合并单元格");
        PutText(grid, 4, 2, "右");
        grid.show();
        grid.setFocus();
        QApplication::processEvents();
        // Set after the texts are in place, so that hooks starts empty and records just what a
        // test itself changes. A record is the cell's name and the text the cell holds at the
        // moment the hook runs.
        grid.OnCellTextHook = [this](TKXGridEx&, TKXCellInfo& cell) {
            hooks.push_back(CellName(cell.StartCol, cell.StartRow) + " " + cp936::ToUtf8(cell.GetText()));
        };
    }
    // The centre of a cell in viewport pixels.
    QPoint Centre(int col, int row) const { return grid.GetCellRect(col, row).center(); }
    // Mouse events go to the viewport, because cell rectangles are in viewport pixels.
    void Click(int col, int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, Centre(col, row));
    }
    // Sends the key to whichever widget has the focus, so the same call drives the grid while the
    // editor is closed and the editor while it is open.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    // A key press carrying text that has no key of its own, as an input method delivers it.
    static void TypeText(QWidget* widget, const char* utf8) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(utf8));
        QApplication::sendEvent(widget, &press);
    }
    std::pair<int, int> Current() const { return {grid.GetCol(), grid.GetRow()}; }
};

// (3, 4) is the last cell of B2:C4; clicking it makes the range's first cell (2, 2) current.
TEST_F(GridControl, ClickInsideARangeSelectsTheWholeRange) {
    Click(3, 4);
    EXPECT_EQ(Current(), std::make_pair(2, 2));
    EXPECT_EQ(grid.GetSelection(), (TKXGridRect{2, 2, 3, 4}));
}

// Down from (2, 2) lands on row 5 because rows 3 and 4 belong to the same range. Entering a range
// by key differs from clicking it: Up from (2, 5) leaves the current cell at (2, 4), not at (2,
// 2). Up from row 1 stays put, since row 0 is the header.
TEST_F(GridControl, ArrowKeysStepOverRanges) {
    struct Case {
        Qt::Key key;
        std::pair<int, int> from, to;
    } cases[] = {
        {Qt::Key_Down, {2, 2}, {2, 5}}, {Qt::Key_Right, {2, 2}, {4, 2}}, {Qt::Key_Up, {2, 5}, {2, 4}},
        {Qt::Key_Left, {4, 3}, {3, 3}}, {Qt::Key_Home, {4, 3}, {1, 3}},  {Qt::Key_End, {4, 3}, {9, 3}},
        {Qt::Key_Up, {5, 1}, {5, 1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.key);
        Click(test.from.first, test.from.second);
        Key(test.key);
        EXPECT_EQ(Current(), test.to);
    }
}

TEST_F(GridControl, ShiftArrowsExtendTheSelectionAcrossRanges) {
    Click(1, 2);
    // Press and release are sent apart because the selecting state lasts only while the key is
    // down. The step from (1, 2) reaches column 2, which lies in B2:C4, so the selection grows to
    // take in the whole range, down to (3, 4).
    QTest::keyPress(&grid, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.State(), kxgsSelecting);
    QTest::keyRelease(&grid, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.State(), kxgsNormal);
    EXPECT_EQ(grid.GetSelection(), (TKXGridRect{1, 2, 3, 4}));
}

TEST_F(GridControl, ShiftClickAndDragSelectMergeClosedRectangles) {
    Click(1, 1);
    // The plain rectangle from (1, 1) to (2, 3) would cut B2:C4, so it is widened to (3, 4). The
    // drag below touches no merged range and keeps exactly the corners it was given.
    Click(2, 3, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelection(), (TKXGridRect{1, 1, 3, 4}));
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, Centre(5, 1));
    QTest::mouseMove(grid.viewport(), Centre(6, 3));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, Centre(6, 3));
    EXPECT_EQ(grid.GetSelection(), (TKXGridRect{5, 1, 6, 3}));
}

TEST_F(GridControl, HeaderClicksSelectWholeRowsAndColumns) {
    std::vector<QPoint> rowClicks;
    // The handler checks the selection itself, which proves that the grid selects the row before
    // it calls out. Row 3 crosses B2:C4, so rows 2 to 4 are selected together.
    grid.OnRowHeaderClick = [&](TKXGridEx& g, int x, int y) {
        EXPECT_EQ(g.GetSelection(), (TKXGridRect{1, 2, 9, 4}));
        rowClicks.push_back({x, y});
    };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, Centre(0, 3));
    EXPECT_EQ(grid.GetSelection(), (TKXGridRect{1, 2, 9, 4}));
    // Column 5 crosses no merged range, so it is selected alone over rows 1 to 5.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, Centre(5, 0));
    EXPECT_EQ(grid.GetSelection(), (TKXGridRect{5, 1, 5, 5}));
    EXPECT_EQ(rowClicks, std::vector<QPoint>{Centre(0, 3)}); // row headers only
}

TEST_F(GridControl, DraggingAHeaderBorderSizesTheColumn) {
    const QRect header = grid.GetCellRect(2, 0);
    // QRect::right() is the last pixel inside the cell, so one more is the grid line that can be
    // dragged.
    const QPoint border(header.right() + 1, header.center().y());
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, border);
    EXPECT_EQ(grid.State(), kxgsColSizing);
    QTest::mouseMove(grid.viewport(), border + QPoint(30, 0));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, border + QPoint(30, 0));
    // The default 64 pixels plus the 30 dragged.
    EXPECT_EQ(grid.GetColWidth(2), 94);
    const QRect rowHeader = grid.GetCellRect(0, 1);
    const QPoint rowBorder(rowHeader.center().x(), rowHeader.bottom() + 1);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, rowBorder);
    // Dragging up by 23 would leave 24 - 23 = 1 pixel.
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, rowBorder - QPoint(0, 23));
    EXPECT_EQ(grid.GetRowHeight(1), 24); // a size of 1 pixel or less is ignored
}

// The arrow does two things at once: it commits the text to D2 and moves to the cell below. The
// hook's record shows the old text, so it runs before the new one is stored.
TEST_F(GridControl, EditorCommitsOnArrowAndRunsTheHookOnlyForChanges) {
    Click(4, 2);
    Key(Qt::Key_Return);
    ASSERT_TRUE(grid.Editor() && grid.Editor()->isVisible());
    EXPECT_EQ(grid.Editor()->toPlainText(), QString::fromUtf8("右"));
    TypeText(grid.Editor(), "边");
    Key(Qt::Key_Down);
    EXPECT_FALSE(grid.Editor()->isVisible());
    EXPECT_EQ(cp936::ToUtf8(grid.Cells(4, 2)->GetText()), "右边");
    EXPECT_EQ(Current(), std::make_pair(4, 3));
    EXPECT_EQ(hooks, std::vector<std::string>{"D2 右"});
    // Opening and leaving the editor without typing must add no second record.
    Click(4, 2);
    Key(Qt::Key_Return);
    Key(Qt::Key_Down);
    EXPECT_EQ(hooks.size(), 1u);
}

// An arrow with no cell to go to leaves the editor open and typing in it: the keys that follow go
// on into the text, not to the grid under a visible editor.
TEST_F(GridControl, AnArrowAtTheEdgeKeepsTypingInTheEditor) {
    const struct {
        Qt::Key Arrow;
        // The last row is tried with Down and the first row below the header with Up; column 4 is
        // empty in both, so the cell ends up with just the typed letters.
        int Row;
    } edges[] = {{Qt::Key_Down, grid.RowCount() - 1}, {Qt::Key_Up, grid.FixedRows}};
    for (const auto& edge : edges) {
        SCOPED_TRACE(edge.Row);
        Click(4, edge.Row);
        QTest::keyClicks(&grid, "a");
        ASSERT_TRUE(grid.Editor() && grid.Editor()->isVisible());
        Key(edge.Arrow);
        EXPECT_EQ(Current(), std::make_pair(4, edge.Row));
        EXPECT_TRUE(grid.Editor()->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), grid.Editor());
        // Typed into whatever holds the focus: if the arrow had handed it back to the grid, this
        // letter would not simply follow the "a" in the open editor.
        QTest::keyClicks(QApplication::focusWidget(), "b");
        Key(Qt::Key_Return);
        EXPECT_FALSE(grid.Editor()->isVisible());
        EXPECT_EQ(cp936::ToUtf8(grid.Cells(4, edge.Row)->GetText()), "ab");
    }
}

TEST_F(GridControl, TheEditorShowsTheCellsFont) {
    TFont font;
    // Starts from the cell's own font, so that only the style and colour differ from what the cell
    // had.
    font.Assign(&grid.Cells(4, 2)->GetFont());
    font.SetStyle(TFontStyles{fsUnderline, fsStrikeOut});
    font.SetColor(clRed);
    grid.Cells(4, 2)->SetFont(font);
    Click(4, 2);
    Key(Qt::Key_Return);
    ASSERT_TRUE(grid.Editor()->isVisible());
    EXPECT_TRUE(grid.Editor()->font().underline());
    EXPECT_TRUE(grid.Editor()->font().strikeOut());
    EXPECT_EQ(grid.Editor()->palette().color(QPalette::Text), QColor(Qt::red));
}

TEST_F(GridControl, TypingOpensTheEditorAndEscapeRestoresTheText) {
    // The click on (3, 3) makes (2, 2) current, so the editor opens with the range's text and the
    // typed letters are added at its end.
    Click(3, 3);
    QTest::keyClicks(&grid, "ab");
    ASSERT_TRUE(grid.Editor()->isVisible());
    EXPECT_EQ(grid.Editor()->toPlainText(), QString::fromUtf8("合并单元格ab"));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(grid.Editor()->isVisible());
    EXPECT_EQ(cp936::ToUtf8(grid.Cells(2, 2)->GetText()), "合并单元格");
    // Escape commits nothing, so the hook has no change to report.
    EXPECT_TRUE(hooks.empty());
}

// The text is typed at the range's first cell and read back through column 3, whose cells the
// range covers: each of them must give the new text too.
TEST_F(GridControl, EditingAMergedRangeWritesEveryCopy) {
    Click(2, 2);
    Key(Qt::Key_Return);
    grid.Editor()->selectAll();
    QTest::keyClicks(grid.Editor(), "new");
    Key(Qt::Key_Return);
    EXPECT_FALSE(grid.Editor()->isVisible());
    for (int r = 2; r <= 4; ++r)
        EXPECT_EQ(grid.Cells(3, r)->GetText(), "new");
}

TEST_F(GridControl, ADoubleClickIsAPressFirst) {
    std::vector<int> downs;
    int doubleClicks = 0;
    grid.OnMouseDownHook = [&](int kind, int, int) { downs.push_back(kind); };
    grid.OnDblClick = [&](TKXGridEx&) { ++doubleClicks; };
    Click(4, 2);
    Key(Qt::Key_Return);
    TypeText(grid.Editor(), "边");
    // Drops the record of the click that opened the editor, leaving just the presses of the double
    // click.
    downs.clear();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, Centre(6, 3));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(downs, (std::vector<int>{0, 0})); // the first press and the double click
    // The press landed on F3, yet it first closed the editor and stored its text in D2.
    EXPECT_FALSE(grid.Editor()->isVisible());
    EXPECT_EQ(cp936::ToUtf8(grid.Cells(4, 2)->GetText()), "右边");
}

TEST_F(GridControl, KeyHandlersRunFirstAndMayTakeTheKey) {
    std::vector<std::string> seen;
    // A handler takes a key by setting it to 0. Down and F2 are taken here, and the other keys go
    // on to their usual effect after being noted.
    grid.OnKeyDown = [&](TKXGridEx&, int& key, Qt::KeyboardModifiers) {
        seen.push_back("down " + std::to_string(key));
        if (key == Qt::Key_Down || key == Qt::Key_F2) key = 0;
    };
    // Runs after OnKeyDown for the same stroke, so X still shows up in seen although its character
    // is dropped here and opens no editor.
    grid.OnKeyPress = [&](TKXGridEx&, int& key) {
        if (key == 'x') key = 0;
    };
    Click(4, 2);
    Key(Qt::Key_Down);
    EXPECT_EQ(Current(), std::make_pair(4, 2));
    QTest::keyClicks(&grid, "x");
    // Editor() may be null while nothing has needed it yet, so null counts as closed.
    EXPECT_TRUE(!grid.Editor() || !grid.Editor()->isVisible());
    Key(Qt::Key_Return);
    ASSERT_TRUE(grid.Editor()->isVisible());
    // In the editor the grid's handler sees the keys that stay there too.
    grid.Editor()->moveCursor(QTextCursor::Start);
    Key(Qt::Key_F2);
    // F2 was taken, so it did not move the text cursor from the start.
    EXPECT_EQ(grid.Editor()->textCursor().position(), 0);
    Key(Qt::Key_Right);
    Key(Qt::Key_Up);
    // Each stroke appears once, including those made in the editor, so a key is not reported a
    // second time on its way from the editor to the grid.
    EXPECT_EQ(seen, (std::vector<std::string>{"down " + std::to_string(Qt::Key_Down),
                                              "down " + std::to_string(Qt::Key_X),
                                              "down " + std::to_string(Qt::Key_Return),
                                              "down " + std::to_string(Qt::Key_F2),
                                              "down " + std::to_string(Qt::Key_Right),
                                              "down " + std::to_string(Qt::Key_Up)}));
    // Up was noted but not taken, so it closed the editor and moved from row 2 to row 1.
    EXPECT_FALSE(grid.Editor()->isVisible());
    EXPECT_EQ(Current(), std::make_pair(4, 1));
}

TEST_F(GridControl, EnterFiresWhenTheFocusComesFromElsewhere) {
    QLineEdit other(grid.window());
    other.show();
    int entered = 0;
    grid.OnEnter = [&](TKXGridEx&) { ++entered; };
    // The focus has to be outside the grid first, or the click below would not count as entering
    // it.
    other.setFocus();
    Click(4, 2);
    Key(Qt::Key_Return); // into the editor and back: still inside
    Key(Qt::Key_Return);
    EXPECT_EQ(entered, 1);
    other.setFocus();
    grid.setFocus();
    EXPECT_EQ(entered, 2);
    // Another window taking the focus for a while is no leaving.
    QLineEdit elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    // Both focus checks give the final count its meaning: the grid really lost the focus and
    // really got it back, and still OnEnter did not run again.
    ASSERT_FALSE(grid.hasFocus());
    QApplication::setActiveWindow(grid.window());
    ASSERT_TRUE(grid.hasFocus());
    EXPECT_EQ(entered, 2);
}

TEST_F(GridControl, DragsOverTheGridAskTheHandlers) {
    std::vector<std::string> seen;
    // The handler decides through accept, and the grid passes the answer on to the drag event. It
    // refuses the headers, where column or row is 0.
    grid.OnDragOver = [&](TKXGridEx&, QObject*, int x, int y, bool& accept) {
        int col, row;
        grid.MouseToCell(x, y, col, row);
        accept = col > 0 && row > 0;
        seen.push_back("over " + CellName(col, row));
    };
    grid.OnDragDrop = [&](TKXGridEx&, QObject*, int x, int y) {
        int col, row;
        grid.MouseToCell(x, y, col, row);
        seen.push_back("drop " + CellName(col, row));
    };
    QMimeData data;
    data.setText("[Items.\"Name\"]");
    QDragEnterEvent enter(Centre(4, 2), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(grid.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent header(grid.GetCellRect(4, 0).center(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(grid.viewport(), &header);
    EXPECT_FALSE(header.isAccepted());
    // The drop is sent straight after a refused move and still reaches OnDragDrop; it does not ask
    // OnDragOver again, so seen holds three entries.
    QDropEvent drop(QPointF(Centre(6, 3)), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(grid.viewport(), &drop);
    EXPECT_EQ(seen, (std::vector<std::string>{"over D2", "over D0", "drop F3"}));
}

TEST_F(GridControl, DeletingLinesUnderAnOpenEditorKeepsItsTextWithItsCell) {
    // Marks the cell under the edited one, to show that the typed text stays next to its old
    // neighbour.
    PutText(grid, 5, 4, "below");
    Click(5, 3);
    Key(Qt::Key_Return);
    TypeText(grid.Editor(), "typed");
    // The open text is stored in (5, 3) before the rows move. Deleting row 2 takes it to (5, 2),
    // and deleting column 1 takes it to (4, 2); "below" goes from (5, 4) by (5, 3) to (4, 3).
    grid.DeleteRow(2, true);
    grid.DeleteColumn(1, true);
    EXPECT_FALSE(grid.Editor()->isVisible());
    EXPECT_EQ(grid.Cells(4, 2)->GetText(), "typed");
    EXPECT_EQ(grid.Cells(4, 3)->GetText(), "below");
}

TEST_F(GridControl, BlockOperationsUnderAnOpenEditorTakeItsTextFirst) {
    // Each operation runs with "typed" in the editor over E3; the cells then read as listed.
    const std::pair<std::function<void(TKXGridEx&)>, std::vector<std::string>> cases[] = {
        {[](TKXGridEx& g) { g.ClearCells({5, 3, 5, 3}); }, {"B2:C4=合并单元格", "D2=右"}},
        {[](TKXGridEx& g) { g.CutToClipboard({5, 3, 5, 3}); }, {"B2:C4=合并单元格", "D2=右"}},
        {[](TKXGridEx& g) { g.InsertCellsDown({5, 3, 5, 3}); }, {"B2:C4=合并单元格", "D2=右", "E4=typed"}},
        {[](TKXGridEx& g) { g.DeleteCellsLeft({4, 3, 4, 3}); }, {"B2:C4=合并单元格", "D2=右", "D3=typed"}},
        {[](TKXGridEx& g) { g.MergeCell(5, 3, 6, 3); }, {"B2:C4=合并单元格", "D2=右", "E3:F3=typed"}},
    };
    for (const auto& [operation, expected] : cases) {
        Click(5, 3);
        Key(Qt::Key_Return);
        TypeText(grid.Editor(), "typed");
        operation(grid);
        EXPECT_FALSE(grid.Editor()->isVisible());
        EXPECT_EQ(Ranges(grid), expected);
        // Brings the grid back to its starting state for the next case. The split undoes the merge
        // of E3:F3, and the cleared block D3:F4 covers the places where "typed" can have ended up:
        // D3, E3 and E4.
        grid.SplitCell(5, 3, 6, 3);
        grid.ClearCells({4, 3, 6, 4});
    }
    // What was cut carries the typed text.
    grid.PasteFromClipboard({7, 4, 7, 4});
    EXPECT_EQ(grid.Cells(7, 4)->GetText(), "typed");
}

// Return and typing are the two ways the keyboard opens the editor, so both are tried on the cell.
TEST_F(GridControl, PictureCellsNeverGetTheEditor) {
    grid.Cells(6, 3)->ReCreateView(1, {});
    Click(6, 3);
    Key(Qt::Key_Return);
    QTest::keyClicks(&grid, "x");
    EXPECT_TRUE(!grid.Editor() || !grid.Editor()->isVisible());
}

TEST_F(GridControl, MouseToCellAndCellRectsCoverMergedRanges) {
    // Asking for any cell of a range gives the rectangle of the whole range. Its size includes the
    // lines inside it: two columns and one line make 129 pixels, three rows and two lines make 74.
    const QRect range = grid.GetCellRect(3, 4);
    EXPECT_EQ(range, grid.GetCellRect(2, 2));
    EXPECT_EQ(range.width(), 64 * 2 + 1);
    EXPECT_EQ(range.height(), 24 * 3 + 2);
    int col, row;
    // The pixel in the last corner maps to the cell lying there, (3, 4), not to the range's first
    // cell. A point outside the grid gives -1 for both.
    grid.MouseToCell(range.right(), range.bottom(), col, row);
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(3, 4));
    grid.MouseToCell(-1, 5, col, row);
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(-1, -1));
}

} // namespace

namespace {

// The pictures are for looking at; the checks read the image in memory and never these files. A
// later run overwrites them.
QString PicturePath(const char* name) {
    return QDir::temp().filePath(QString("kx-grid-%1.png").arg(name));
}

struct GridPainting : GridControl {
    QColor Pixel(const QImage& image, int x, int y) const { return image.pixelColor(x, y); }
};

TEST_F(GridPainting, MergedRangesPaintAsOneCellAtTwoSizes) {
    grid.Cells(5, 3)->SetText(cp936::FromUtf8("第一行很长的中文文本"));
    grid.Cells(5, 3)->SetAutoWordBreak(true);
    grid.SetRowHeight(3, 40);
    for (auto [width, height] : {std::pair{520, 260}, std::pair{260, 140}}) {
        SCOPED_TRACE(width);
        const QImage image = grid.Render(width, height);
        image.save(PicturePath(width == 520 ? "large" : "small"));
        // Rectangles are asked for after Render and in the same pass, so they match the image
        // being checked.
        const QRect range = grid.GetCellRect(2, 2);
        // No grid line runs through the inside of the range; lines run along its edges.
        const int insideX = grid.GetCellRect(3, 2).left() + 10;
        // Column 1 is not merged, so the pixel row just above its cell in row 3 is the line
        // between rows 2 and 3. At that height the line must show in column 1 and be missing
        // inside the range.
        const int lineBetweenRows = grid.GetCellRect(1, 3).top() - 1;
        // Keeps the sample points inside the image, which is smaller in the second pass.
        if (insideX < width && lineBetweenRows < height) {
            EXPECT_NE(Pixel(image, insideX, lineBetweenRows), QColor(0xC0, 0xC0, 0xC0));
            EXPECT_EQ(Pixel(image, grid.GetCellRect(1, 2).center().x(), lineBetweenRows),
                      QColor(0xC0, 0xC0, 0xC0));
        }
        EXPECT_EQ(Pixel(image, range.right() + 1, range.top() + 5), QColor(0xC0, 0xC0, 0xC0));
    }
}

TEST_F(GridPainting, ARangeWhoseOwnerScrolledOutStillPaints) {
    grid.Cells(2, 2)->SetFillColor(0x00FF00);
    for (int c = 2; c <= 3; ++c)
        for (int r = 2; r <= 4; ++r)
            grid.Cells(c, r)->SetFillColor(0x00FF00);
    // A small window lets column 3 become the first one shown, so that column 2, which holds the
    // range's first cell, is scrolled out.
    grid.resize(200, 200);
    grid.SetTopLeft(3, 1);
    ASSERT_EQ(grid.LeftCol(), 3);
    const QImage image = grid.Render(200, 200);
    image.save(PicturePath("scrolled"));
    const QRect visible = grid.GetCellRect(3, 3);
    // The rectangle is not cut at the header: it begins further left, where the hidden column
    // would be.
    EXPECT_LT(visible.left(), grid.GetCellRect(0, 3).right());
    const int x = grid.GetCellRect(0, 3).right() + 20, y = grid.GetCellRect(1, 3).top() - 1;
    // The point lies on the line between rows 2 and 3, so the fill colour there shows both that
    // the range was painted and that no grid line crosses it.
    EXPECT_EQ(Pixel(image, x, y), QColor(0, 0xFF, 0));
    // The part of the range's text that lies left of the data area is clipped away.
    const QRect header = grid.GetCellRect(0, 3);
    // Scans the right half of the header cell, next to the data area, where spilled text would
    // leave dark pixels.
    for (int hx = header.center().x(); hx < header.right(); ++hx)
        for (int hy = header.top() + 1; hy < header.bottom(); ++hy)
            ASSERT_GT(Pixel(image, hx, hy).lightness(), 120) << hx << "," << hy;
}

TEST_F(GridPainting, HeadersShowColumnLettersAndRowNumbers) {
    // The fixed cells are drawn with window text on button face: some dark pixels in each.
    const QImage image = grid.Render(520, 260);
    auto hasText = [&](int col, int row) {
        // Leaves out the outermost pixels, so that a dark border cannot pass for text.
        const QRect rect = grid.GetCellRect(col, row).adjusted(1, 1, -1, -1);
        for (int x = rect.left(); x <= rect.right(); ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                if (image.pixelColor(x, y).lightness() < 80) return true;
        return false;
    };
    EXPECT_TRUE(hasText(1, 0));
    EXPECT_TRUE(hasText(3, 0));
    EXPECT_TRUE(hasText(0, 2));
    // The corner cell belongs to neither a column nor a row and stays blank.
    EXPECT_FALSE(hasText(0, 0));
}

} // namespace

namespace {

TEST_F(GridPainting, DrawViewsShowsTheObjectsInsteadOfTheirText) {
    grid.Cells(5, 3)->ReCreateView(6, {});
    // TColor keeps blue in its high byte and red in the low one, so 0xFF0000 is the blue checked
    // below.
    dynamic_cast<TKXShapeView&>(*grid.Cells(5, 3)->View()).Brush().SetColor(0xFF0000);
    // Rendered before DrawViews is switched on, so the two images differ in that setting alone.
    const QImage text = grid.Render(520, 260);
    grid.DrawViews = true;
    const QImage views = grid.Render(520, 260);
    views.save(PicturePath("views"));
    const QRect shape = grid.GetCellRect(5, 3);
    // As text the shape cell shows its placeholder on the plain cell; drawn, it fills blue.
    EXPECT_NE(text.pixelColor(shape.center()), QColor(0, 0, 0xFF));
    // Taken 3 pixels in from the corner, away from the grid line, where the shape's fill must
    // reach.
    EXPECT_EQ(views.pixelColor(shape.left() + 3, shape.top() + 3), QColor(0, 0, 0xFF));
    // The memo of the range draws itself with its text.
    const QRect range = grid.GetCellRect(2, 2);
    bool dark = false;
    for (int x = range.left() + 2; x < range.right() - 2 && !dark; ++x)
        for (int y = range.top() + 2; y < range.bottom() - 2 && !dark; ++y)
            dark = views.pixelColor(x, y).lightness() < 80;
    EXPECT_TRUE(dark);
}

} // namespace

namespace {

TEST_F(GridControl, MovingPastTheWindowScrollsAndTheScrollBarFollows) {
    // Rows 0 to 39, so 39 is the last. Thirteen rows of 24 pixels with their lines need 325
    // pixels, more than the window's 260, so reaching row 13 has to scroll.
    grid.SetRowCount(40);
    Click(1, 1);
    for (int i = 0; i < 12; ++i)
        Key(Qt::Key_Down);
    EXPECT_EQ(Current(), std::make_pair(1, 13));
    EXPECT_GT(grid.TopRow(), 1);
    EXPECT_LE(grid.GetCellRect(1, 13).bottom(), grid.viewport()->height());
    EXPECT_GT(grid.verticalScrollBar()->value(), 0);
    // At the end of its range the bar must bring the last row fully into view, and at 0 it must
    // return to the first data row.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    EXPECT_EQ(grid.GetCellRect(1, 39).bottom() < grid.viewport()->height(), true);
    grid.verticalScrollBar()->setValue(0);
    EXPECT_EQ(grid.TopRow(), 1);
}

TEST_F(GridControl, TheOnlyColumnWiderThanTheWindowScrollsWithinItself) {
    // B2:C4 spans columns that are about to go, so it is split before the count drops to the
    // header and one data column.
    grid.SplitCell(1, 1, 9, 5);
    grid.SetColCount(2);
    ASSERT_EQ(grid.ColCount(), 2);
    grid.SetColWidth(1, 1000);
    QApplication::processEvents();
    QScrollBar& bar = *grid.horizontalScrollBar();
    const int space = grid.viewport()->width() - grid.GetCellRect(1, 1).left();
    // The bar counts pixels here: the column's 1000 and its line, less the space to the right of
    // the header.
    EXPECT_EQ(bar.maximum(), 1001 - space);
    const int left = grid.GetCellRect(1, 1).left();
    // A click on the bar's track right of the handle scrolls a window width at a time.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.width() - 30, bar.height() / 2));
    EXPECT_EQ(bar.value(), space);
    EXPECT_EQ(grid.GetCellRect(1, 1).left(), left - space);
    int col, row;
    // The column's left edge is now off the window, yet a point near the right border must still
    // be found in it.
    grid.MouseToCell(grid.viewport()->width() - 5, Centre(1, 1).y(), col, row);
    EXPECT_EQ(col, 1);
    bar.setValue(bar.maximum());
    EXPECT_EQ(grid.GetCellRect(1, 1).right() + 2, grid.viewport()->width()); // its line ends the window
    grid.Render(grid.viewport()->width(), grid.viewport()->height()).save(PicturePath("wide"));
    grid.SetColWidth(1, 64); // back to columns
    // The column fits again, so the bar has nothing to scroll and the column returns to its first
    // position.
    EXPECT_EQ(bar.maximum(), 0);
    EXPECT_EQ(grid.GetCellRect(1, 1).left(), left);
}

TEST_F(GridControl, TheWheelMovesTheCurrentRow) {
    Click(5, 3);
    // An angle of 120 is one notch, and a negative one turns towards the user. It moves the
    // current cell from row 3 to row 4; the opposite turn on row 1 changes nothing, as only the
    // header lies above.
    QWheelEvent down(QPointF(50, 50), grid.mapToGlobal(QPoint(50, 50)), {}, QPoint(0, -120), Qt::NoButton, {},
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &down);
    EXPECT_EQ(Current(), std::make_pair(5, 4));
    Click(5, 1);
    QWheelEvent up(QPointF(50, 50), grid.mapToGlobal(QPoint(50, 50)), {}, QPoint(0, 120), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &up);
    EXPECT_EQ(Current(), std::make_pair(5, 1));
}

} // namespace

namespace {

TEST_F(GridPainting, APressedHeaderShowsInvertedUntilRelease) {
    // Moved 8 pixels off the centre to sample the plain face of the header beside its number.
    const QPoint header = Centre(0, 5) + QPoint(8, 0);
    const QColor normal = grid.Render(520, 260).pixelColor(header);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, header);
    const QImage pressed = grid.Render(520, 260);
    pressed.save(PicturePath("pressed"));
    // Each channel is turned into 255 minus its value, and the release below must bring back the
    // first colour exactly.
    EXPECT_EQ(pressed.pixelColor(header),
              QColor(255 - normal.red(), 255 - normal.green(), 255 - normal.blue()));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, header);
    EXPECT_EQ(grid.Render(520, 260).pixelColor(header), normal);
}

} // namespace

namespace {

TEST_F(GridControl, AnExceptionFromAHookEndsInTheErrorHandler) {
    std::vector<std::string> errors;
    // The handler refers to the local errors list, so the previous one is put back before the
    // checks and before the list goes out of scope.
    const TExceptionHandler previous =
        SetExceptionHandler([&](const std::exception& e) { errors.push_back(e.what()); });
    grid.OnCellTextHook = [](TKXGridEx&, TKXCellInfo&) { throw EListError("stopped"); };
    Click(4, 2);
    Key(Qt::Key_Return);
    QTest::keyClicks(grid.Editor(), "z");
    Key(Qt::Key_Return);
    SetExceptionHandler(previous);
    EXPECT_EQ(errors, std::vector<std::string>{"stopped"});
    // The hook threw before the new text was stored, so the cell keeps its old one.
    EXPECT_EQ(cp936::ToUtf8(grid.Cells(4, 2)->GetText()), "右");
}

} // namespace
