// The cell model of the grid: sizes, merged ranges and the structural edits that keep every
// range whole.
#include "core/base/font_sizes.h"
#include "core/base/name_changes.h"
#include "core/base/resource_manager.h"
#include "core/objects/view.h"
#include "core/pages/page.h"
#include "grid/grid.h"
#include "platform/rtl/number_format.h"

#include <algorithm>
#include <set>

namespace {

constexpr int MaxGridCount = 0x7FFFFFD;
constexpr TColor FixedFill = TColor(0xFF00000F);

AnsiString UpperCase(AnsiString text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

} // namespace

KX_DEFINE_CLASS(TKXGridEx, TObject)

TKXGridEx::TKXGridEx(QWidget* parent) : QAbstractScrollArea(parent), FFont(std::make_unique<TFont>()) {
    FFont->SetName(KXChineseUI() ? KXDefaultFontName() : AnsiString("Arial"));
    FFont->SetCharset(TFontCharset(StrToIntDef(KXLoadText(47337), 134)));
    FFont->SetSize(10);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetColCount(10);
    SetRowCount(6);
}

TKXGridEx::~TKXGridEx() {
    // The editor goes first, while it can still reach the whole grid; nothing is written back.
    FEditorMode = false;
    // Left to Qt's own cleanup of child widgets, the editor would go in the base class destructor,
    // after the members of the grid it refers to are gone.
    delete FEditor;
    FEditor = nullptr;
}

std::unique_ptr<TKXCellInfo> TKXGridEx::NewCell(int col, int row) {
    auto cell = std::make_unique<TKXCellInfo>();
    cell->SetReport(FReport);
    InitCell(*cell, col, row);
    return cell;
}

// Turns a cell back into an empty one that is its own range. The view object and its name are not
// replaced here, so a caller that wants a fresh name clears the old one itself, as ClearCells
// does.
void TKXGridEx::InitCell(TKXCellInfo& cell, int col, int row) {
    TKXView* view = cell.View();
    if (cell.IsMemoView()) view->Memo().Clear();
    view->SetFrameVisible(true);
    cell.SetAutoWordBreak(false);
    cell.SetHAlign(kxhCenter);
    cell.SetVAlign(kxvCenter);
    cell.SetFillColor(col == 0 || row == 0 ? FixedFill : clNone);
    cell.SetRange(col, row, col, row);
    // A cell that is its own range is no merged cell, whatever range it came from.
    cell.MutilCell = false;
    cell.SetFont(*FFont);
}

// --- sizes -------------------------------------------------------------------------------------

void TKXGridEx::CheckGridSize(int count) const {
    if (count > MaxGridCount) throw EKXInvalidGridOperation(KXLoadText(KXGridTooLarge));
}

void TKXGridEx::ResizeColumns(int count) {
    if (count < 0) throw EKXInvalidGridOperation(KXLoadText(KXGridTooManyDeleted));
    // Without an array every column has the default width, so there is nothing to resize. Columns
    // added to an existing array start at the default.
    if (FColWidths) FColWidths->resize(size_t(count), FDefaultColWidth);
}

void TKXGridEx::ResizeRows(int count) {
    if (count < 0) throw EKXInvalidGridOperation(KXLoadText(KXGridTooManyDeleted));
    if (FRowHeights) FRowHeights->resize(size_t(count), FDefaultRowHeight);
}

int TKXGridEx::GetColWidth(int index) const {
    if (!FColWidths || index < 0 || index >= int(FColWidths->size())) return FDefaultColWidth;
    return (*FColWidths)[size_t(index)];
}

int TKXGridEx::GetRowHeight(int index) const {
    if (!FRowHeights || index < 0 || index >= int(FRowHeights->size())) return FDefaultRowHeight;
    return (*FRowHeights)[size_t(index)];
}

void TKXGridEx::SetColWidth(int index, int value) {
    if (value < 0) return;
    if (index < 0 || index >= FColCount) throw EKXInvalidGridOperation(KXLoadText(KXGridIndexOutOfRange));
    if (!FColWidths) FColWidths.emplace(size_t(FColCount), FDefaultColWidth);
    if ((*FColWidths)[size_t(index)] == value) return;
    (*FColWidths)[size_t(index)] = value;
    SizeChanged();
}

void TKXGridEx::SetRowHeight(int index, int value) {
    if (value < 0) return;
    if (index < 0 || index >= FRowCount) throw EKXInvalidGridOperation(KXLoadText(KXGridIndexOutOfRange));
    if (!FRowHeights) FRowHeights.emplace(size_t(FRowCount), FDefaultRowHeight);
    if ((*FRowHeights)[size_t(index)] == value) return;
    (*FRowHeights)[size_t(index)] = value;
    SizeChanged();
}

// Widths set for single columns are dropped, so they have to be set again after this call, as
// Assign does.
void TKXGridEx::SetDefaultColWidth(int value) {
    FColWidths.reset();
    FDefaultColWidth = value;
    SizeChanged();
}

void TKXGridEx::SetDefaultRowHeight(int value) {
    FRowHeights.reset();
    FDefaultRowHeight = value;
    SizeChanged();
}

// Changes the count at the right edge. A count below 1 becomes 1. Shrinking is refused without an
// error if a column to be dropped holds a merged cell: from 10 to 8, columns 8 and 9 are looked
// at. Callers that must succeed split or shrink the ranges first.
void TKXGridEx::SetColCount(int value) {
    if (value == FColCount) return;
    for (int c = std::max(value, 1); c < FColCount; ++c)
        for (int r = 1; r < FRowCount; ++r)
            if (IsMergedCell(c, r)) return;
    const int n = std::max(value, 1);
    CheckGridSize(n);
    if (FixedCols >= n) FixedCols = n - 1;
    const int old = FColCount;
    for (int r = 0; r < FRowCount; ++r) {
        TKXRowCell& row = FCells[size_t(r)];
        row.resize(size_t(std::min(old, n)));
        for (int c = old; c < n; ++c)
            row.push_back(NewCell(c, r));
    }
    FColCount = n;
    try {
        ResizeColumns(n);
        SizeChanged();
    } catch (...) {
        FColCount = old;
        ResizeColumns(old);
        SizeChanged();
        throw;
    }
    if (n > old && !FLoading) CreateViewsName();
}

void TKXGridEx::SetRowCount(int value) {
    if (value == FRowCount) return;
    for (int r = std::max(value, 1); r < FRowCount; ++r)
        for (int c = 1; c < FColCount; ++c)
            if (IsMergedCell(c, r)) return;
    const int n = std::max(value, 1);
    CheckGridSize(n);
    if (FixedRows >= n) FixedRows = n - 1;
    const int old = FRowCount;
    if (OnRowCountHook) OnRowCountHook(*this, old, n);
    FCells.resize(size_t(std::min(old, n)));
    for (int r = old; r < n; ++r) {
        TKXRowCell row;
        for (int c = 0; c < FColCount; ++c)
            row.push_back(NewCell(c, r));
        FCells.push_back(std::move(row));
    }
    FRowCount = n;
    try {
        ResizeRows(n);
        SizeChanged();
    } catch (...) {
        FRowCount = old;
        ResizeRows(old);
        SizeChanged();
        throw;
    }
    if (n > old && !FLoading) CreateViewsName();
}

// --- cells -------------------------------------------------------------------------------------

TKXCellInfo* TKXGridEx::Cells(int col, int row) const {
    if (col < 0 || row < 0 || col >= FColCount || row >= FRowCount) return nullptr;
    return &At(col, row);
}

// Leads to the owner, the top left cell of the range: in a range over columns 2 to 4 and rows 3 to
// 5, asking for 4,5 gives cell 2,3. Outside the grid the result is null.
TKXCellInfo* TKXGridEx::GetCellInfo(int col, int row) const {
    TKXCellInfo* cell = Cells(col, row);
    return cell ? Cells(cell->StartCol, cell->StartRow) : nullptr;
}

bool TKXGridEx::IsMergedCell(int col, int row) const {
    TKXCellInfo* cell = Cells(col, row);
    return cell && cell->IsMerged();
}

// Widens a rectangle until no range crosses its border. Looking at the border cells is enough,
// because a range that is partly inside must have a cell there. Each widening can meet further
// ranges, so passes go on until one changes nothing: columns 2 to 3 meeting a range over 3 to 5
// become 2 to 5, and the new right edge is then looked at.
TKXGridRect TKXGridEx::GrowOverRanges(TKXGridRect rect) const {
    for (bool changed = true; changed;) {
        changed = false;
        const TKXGridRect before = rect;
        auto widen = [&](int c, int r) {
            const TKXCellInfo* cell = Cells(c, r);
            if (!cell) return;
            rect.Left = std::min(rect.Left, cell->StartCol);
            rect.Top = std::min(rect.Top, cell->StartRow);
            rect.Right = std::max(rect.Right, cell->EndCol);
            rect.Bottom = std::max(rect.Bottom, cell->EndRow);
        };
        const int right = std::min(before.Right, FColCount - 1),
                  bottom = std::min(before.Bottom, FRowCount - 1);
        for (int c = before.Left; c <= right; ++c) {
            widen(c, before.Top);
            widen(c, bottom);
        }
        for (int r = before.Top; r <= bottom; ++r) {
            widen(before.Left, r);
            widen(right, r);
        }
        changed = !(rect == before);
    }
    return rect;
}

void TKXGridEx::MergeCell(int startCol, int startRow, int endCol, int endRow) {
    HideEditor();
    TKXCellInfo* p = Cells(startCol, startRow);
    TKXCellInfo* q = Cells(endCol, endRow);
    if (!p || !q) return;
    TKXGridRect range{std::min(p->StartCol, q->StartCol), std::min(p->StartRow, q->StartRow),
                      std::max(p->EndCol, q->EndCol), std::max(p->EndRow, q->EndRow)};
    // Ranges that cross the union are taken in whole, so that ranges never overlap.
    range = GrowOverRanges(range);
    if (range.Left < 1 || range.Top < 1) return;
    // A separate copy is the source for the whole range, because the loop also writes to the start
    // cell itself. The content comes from the start cell even if the range's top left corner is
    // another cell: from 4,4 to 2,2 the range 2,2 to 4,4 gets what 4,4 held.
    TKXCellInfo owner;
    owner.Assign(p);
    owner.SetRange(range.Left, range.Top, range.Right, range.Bottom);
    owner.MutilCell = owner.IsMerged();
    for (int c = range.Left; c <= range.Right; ++c)
        for (int r = range.Top; r <= range.Bottom; ++r)
            At(c, r).Assign(&owner);
    InvalidateGrid();
}

void TKXGridEx::MergeSelection() {
    const TKXGridRect rect = GetSelection();
    MergeCell(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

// Makes each merged cell in the rectangle its own range. The rectangle has to hold such ranges
// whole, since a cell left outside would keep the old bounds and point to an owner that no longer
// shares them.
void TKXGridEx::SplitCell(int startCol, int startRow, int endCol, int endRow) {
    HideEditor();
    bool split = false;
    for (int c = std::max(startCol, 0); c <= std::min(endCol, FColCount - 1); ++c)
        for (int r = std::max(startRow, 0); r <= std::min(endRow, FRowCount - 1); ++r) {
            TKXCellInfo& cell = At(c, r);
            if (!cell.IsMerged()) continue;
            cell.SetRange(c, r, c, r);
            cell.MutilCell = false;
            cell.View()->SetName({});
            // The start cell keeps its object; the other cells held copies and get new objects.
            // Names were cleared above so that CreateViewsName gives out new ones.
            if (c != startCol || r != startRow) cell.ReCreateView(0, {});
            split = true;
        }
    if (!split) return;
    CreateViewsName();
    InvalidateGrid();
}

void TKXGridEx::ClearCells(const TKXGridRect& rect) {
    HideEditor();
    // The other cells of a merged range hold copies of its owner's object, which may carry its
    // name: reset to cells of their own, they are named afresh.
    bool copies = false;
    // Copies can be recognised only now: ResetCells makes each cell its own range, after which
    // none differs from its owner.
    for (int c = std::max(rect.Left, 1); c <= std::min(rect.Right, FColCount - 1); ++c)
        for (int r = std::max(rect.Top, 1); r <= std::min(rect.Bottom, FRowCount - 1); ++r)
            if (TKXCellInfo& cell = At(c, r); cell.StartCol != c || cell.StartRow != r) {
                cell.View()->SetName({});
                copies = true;
            }
    ResetCells(rect);
    if (copies) CreateViewsName();
}

void TKXGridEx::ResetCells(const TKXGridRect& rect) {
    const int left = std::max(rect.Left, 1), top = std::max(rect.Top, 1);
    for (int c = left; c <= std::min(rect.Right, FColCount - 1); ++c)
        for (int r = top; r <= std::min(rect.Bottom, FRowCount - 1); ++r)
            InitCell(At(c, r), c, r);
    Repaint();
}

// --- inserting and deleting rows and columns ---------------------------------------------------

// The new cell is the one of the last row, filled from the cell at `index` while every cell is
// still in its place: copying a view's name looks the name up through the whole grid.
void TKXGridEx::RotateRowDown(int index) {
    const int last = FRowCount - 1;
    for (int c = 1; c < FColCount; ++c) {
        TKXCellInfo& inserted = At(c, last);
        // The copy also keeps the range as it was before the shift below. CloseRangesAcrossRow
        // reads it to tell whether the new row lies inside a range.
        inserted.Assign(&At(c, index));
        inserted.View()->SetName({});
        for (int r = index; r < last; ++r) {
            ++At(c, r).StartRow;
            ++At(c, r).EndRow;
        }
        // The pointers are swapped, so no cell content is copied. With 6 rows and index 2, rows 2
        // to 4 move to 3 to 5 and the cell prepared in row 5 ends in row 2.
        for (int r = last; r > index; --r)
            std::swap(FCells[size_t(r)][size_t(c)], FCells[size_t(r - 1)][size_t(c)]);
    }
}

void TKXGridEx::RotateColumnRight(int index) {
    const int last = FColCount - 1;
    for (int r = 1; r < FRowCount; ++r) {
        TKXCellInfo& inserted = At(last, r);
        inserted.Assign(&At(index, r));
        inserted.View()->SetName({});
        TKXRowCell& row = FCells[size_t(r)];
        for (int c = index; c < last; ++c) {
            ++row[size_t(c)]->StartCol;
            ++row[size_t(c)]->EndCol;
        }
        for (int c = last; c > index; --c)
            std::swap(row[size_t(c)], row[size_t(c - 1)]);
    }
}

// Settles the new row against ranges that start above it. Where none does, the new cell becomes a
// blank cell of its own. Otherwise the range gains a row and each of its cells gets the new
// bounds: rows 2 to 4 with a row inserted at 3 become 2 to 5. Inserting at 2 leaves the range
// three rows high, now at 3 to 5.
void TKXGridEx::CloseRangesAcrossRow(int index) {
    for (int i = 1; i < FColCount;) {
        TKXCellInfo& p = At(i, index);
        if (p.StartRow == p.EndRow || p.StartRow >= index) {
            ResetCells({i, index, i, index});
            ++i;
            continue;
        }
        const TKXGridRect range{p.StartCol, p.StartRow, p.EndCol, p.EndRow + 1};
        for (int c = range.Left; c <= range.Right; ++c)
            for (int r = range.Top; r <= range.Bottom; ++r)
                At(c, r).SetRange(range.Left, range.Top, range.Right, range.Bottom);
        i = range.Right + 1;
    }
}

// The same for columns: a range over columns 2 to 4 becomes 2 to 5 with an insertion at 3.
void TKXGridEx::CloseRangesAcrossColumn(int index) {
    for (int i = 1; i < FRowCount;) {
        TKXCellInfo& p = At(index, i);
        if (p.StartCol == p.EndCol || p.StartCol >= index) {
            ResetCells({index, i, index, i});
            ++i;
            continue;
        }
        const TKXGridRect range{p.StartCol, p.StartRow, p.EndCol + 1, p.EndRow};
        for (int c = range.Left; c <= range.Right; ++c)
            for (int r = range.Top; r <= range.Bottom; ++r)
                At(c, r).SetRange(range.Left, range.Top, range.Right, range.Bottom);
        i = range.Bottom + 1;
    }
}

namespace {

// Moves the size at `from` to `to` in a size array, shifting the sizes between.
void MoveSize(std::optional<std::vector<int>>& sizes, int from, int to) {
    // Without an array there is nothing to move, as each line has the default size. Sizes 10, 20,
    // 30, 40 become 10, 40, 20, 30 when 3 moves to 1, and 20, 30, 10, 40 when 0 moves to 2.
    if (!sizes || from >= int(sizes->size()) || to >= int(sizes->size())) return;
    auto& v = *sizes;
    if (from > to)
        std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
    else
        std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
}

// A position after a line moved from `from` to `to`.
int MovedIndex(int value, int from, int to) {
    // Has to agree with MoveSize and the rotations, so that the current, anchor and edited cells
    // are followed to their new places. Moving 5 to 2 sends 5 to 2, 2 to 3 and 4 to 5, and leaves
    // 1 alone.
    if (value == from) return to;
    if (from > to && value >= to && value < from) return value + 1;
    if (from < to && value > from && value <= to) return value - 1;
    return value;
}

} // namespace

// The row is added at the end and then carried up to index. Drawing is off while ranges are
// incomplete. With refresh off, the new cells stay unnamed and the final repaint is left out, so
// the caller has to see to both.
void TKXGridEx::InsertRow(int index, bool refresh) {
    if (index < 0 || index >= FRowCount) return;
    if (OnInsertRowHook) OnInsertRowHook(*this, index);
    FDrawingEnabled = false;
    SetRowCount(FRowCount + 1);
    const int last = FRowCount - 1;
    MoveSize(FRowHeights, last, index);
    FCurRow = MovedIndex(FCurRow, last, index);
    FAnchorRow = MovedIndex(FAnchorRow, last, index);
    // An open editor stays open; its row moves along so that SetEditText still finds the cell
    // being edited. A value of -1 means no cell is edited.
    if (FEditRow >= 0) FEditRow = MovedIndex(FEditRow, last, index);
    RotateRowDown(index);
    CloseRangesAcrossRow(index);
    if (refresh) CreateViewsName();
    FDrawingEnabled = true;
    if (refresh) Repaint();
}

void TKXGridEx::InsertColumn(int index, bool refresh) {
    if (index < FixedCols || index >= FColCount) return;
    FDrawingEnabled = false;
    SetColCount(FColCount + 1);
    const int last = FColCount - 1;
    MoveSize(FColWidths, last, index);
    FCurCol = MovedIndex(FCurCol, last, index);
    FAnchorCol = MovedIndex(FAnchorCol, last, index);
    if (FEditCol >= 0) FEditCol = MovedIndex(FEditCol, last, index);
    RotateColumnRight(index);
    CloseRangesAcrossColumn(index);
    if (refresh) CreateViewsName();
    FDrawingEnabled = true;
    if (refresh) Repaint();
}

namespace {

// A range whose owner goes with its line gets the next cell as its owner, which takes the
// owner's object (a text typed into the range went to the owner alone), name and all.
void PassOwnership(TKXCellInfo& owner, TKXCellInfo& next) {
    // The bounds of next are saved before Assign and set again after it. Both names are cleared
    // first so that the owner's name is free when next takes it.
    const TKXGridRect range{next.StartCol, next.StartRow, next.EndCol, next.EndRow};
    const AnsiString name = owner.View()->Name();
    owner.View()->SetName({});
    next.View()->SetName({});
    next.Assign(&owner);
    next.View()->SetName(name);
    next.SetRange(range.Left, range.Top, range.Right, range.Bottom);
}

} // namespace

// Prepares range bounds while the column is still in place. RotateColumnLeft later takes one off
// StartCol and EndCol of the cells to the right, so those get bounds that come right after that
// step. Range 2 to 4 with column 3 deleted: cell 2 gets 2 to 3, cell 4 gets 3 to 4, which the
// rotation turns into 2 to 3.
void TKXGridEx::ShrinkRangesForColumn(int index) {
    for (int r = 1; r < FRowCount; ++r) {
        const int qStart = At(index, r).StartCol, qEnd = At(index, r).EndCol;
        // The owner is in the deleted column and has a neighbour in its range to take over. The
        // row test limits this to the top row, where the owner is.
        if (qStart == index && qEnd > index && At(index, r).StartRow == r) PassOwnership(At(index, r), At(index + 1, r));
        if (qStart < index)
            for (int c = qStart; c < index; ++c) {
                TKXCellInfo& cell = At(c, r);
                cell.EndCol = cell.EndCol == index ? index - 1 : cell.EndCol - 1;
                cell.MutilCell = cell.IsMerged();
            }
        if (qEnd > index)
            for (int c = index + 1; c <= qEnd; ++c) {
                TKXCellInfo& cell = At(c, r);
                cell.StartCol = qStart < index ? cell.StartCol + 1 : index + 1;
                cell.MutilCell = cell.IsMerged();
            }
    }
}

// Works like ShrinkRangesForColumn, for RotateRowUp. A range over rows 2 and 3 that loses row 3
// ends as row 2 alone, and its merged flag goes off if it is also one column wide.
void TKXGridEx::ShrinkRangesForRow(int index) {
    for (int c = 1; c < FColCount; ++c) {
        const int qStart = At(c, index).StartRow, qEnd = At(c, index).EndRow;
        if (qStart == index && qEnd > index && At(c, index).StartCol == c) PassOwnership(At(c, index), At(c, index + 1));
        if (qStart < index)
            for (int r = qStart; r < index; ++r) {
                TKXCellInfo& cell = At(c, r);
                cell.EndRow = cell.EndRow == index ? index - 1 : cell.EndRow - 1;
                cell.MutilCell = cell.IsMerged();
            }
        if (qEnd > index)
            for (int r = index + 1; r <= qEnd; ++r) {
                TKXCellInfo& cell = At(c, r);
                cell.StartRow = qStart < index ? cell.StartRow + 1 : index + 1;
                cell.MutilCell = cell.IsMerged();
            }
    }
}

// The removed cell is put in the last column rather than freed, so each row stays complete until
// SetColCount cuts it off. Its range is stale until DeleteColumn sets it.
void TKXGridEx::RotateColumnLeft(int index) {
    for (int r = 1; r < FRowCount; ++r) {
        TKXRowCell& row = FCells[size_t(r)];
        std::unique_ptr<TKXCellInfo> removed = std::move(row[size_t(index)]);
        for (int c = index + 1; c < FColCount; ++c) {
            row[size_t(c - 1)] = std::move(row[size_t(c)]);
            --row[size_t(c - 1)]->StartCol;
            --row[size_t(c - 1)]->EndCol;
        }
        row[size_t(FColCount - 1)] = std::move(removed);
    }
}

void TKXGridEx::RotateRowUp(int index) {
    for (int c = 1; c < FColCount; ++c) {
        std::unique_ptr<TKXCellInfo> removed = std::move(FCells[size_t(index)][size_t(c)]);
        for (int r = index + 1; r < FRowCount; ++r) {
            auto& cell = FCells[size_t(r - 1)][size_t(c)];
            cell = std::move(FCells[size_t(r)][size_t(c)]);
            --cell->StartRow;
            --cell->EndRow;
        }
        FCells[size_t(FRowCount - 1)][size_t(c)] = std::move(removed);
    }
}

// Keeps the fixed column and at least one data column. The order matters: ranges are shrunk before
// the cells move, and the count goes down last, because the steps before it use the old count.
void TKXGridEx::DeleteColumn(int index, bool refresh) {
    if (index <= 0 || index >= FColCount || FColCount <= 2) return;
    HideEditor(); // its text goes to its cell before the cells move
    FDrawingEnabled = false;
    ShrinkRangesForColumn(index);
    // Clears the merged marks of the leaving column; while they stand, SetColCount would refuse to
    // drop it.
    for (int r = 1; r < FRowCount; ++r)
        InitCell(At(index, r), index, r);
    RotateColumnLeft(index);
    for (int r = 1; r < FRowCount; ++r)
        At(FColCount - 1, r).SetRange(FColCount - 1, r, FColCount - 1, r);
    MoveSize(FColWidths, index, FColCount - 1);
    // The current position becomes that of the deleted column, or the new last column: with 5
    // columns, deleting 4 leads to 3.
    const int col = std::min(index, FColCount - 2);
    if (FCurCol != col) MoveCurrent(col, std::min(FCurRow, FRowCount - 1), true, false);
    SetColCount(FColCount - 1);
    // A range whose first column went has a new owner, whose object was an unnamed copy.
    CreateViewsName();
    FDrawingEnabled = true;
    if (refresh) Repaint();
}

void TKXGridEx::DeleteRow(int index, bool refresh) {
    if (index <= 0 || index >= FRowCount || FRowCount <= 2) return;
    HideEditor(); // its text goes to its cell before the cells move
    if (OnDeleteRowHook) OnDeleteRowHook(*this, index);
    FDrawingEnabled = false;
    ShrinkRangesForRow(index);
    for (int c = 1; c < FColCount; ++c)
        InitCell(At(c, index), c, index);
    RotateRowUp(index);
    for (int c = 1; c < FColCount; ++c)
        At(c, FRowCount - 1).SetRange(c, FRowCount - 1, c, FRowCount - 1);
    // The deleted height goes to the end of the array, where SetRowCount cuts it off.
    MoveSize(FRowHeights, index, FRowCount - 1);
    const int row = std::min(index, FRowCount - 2);
    if (FCurRow != row) MoveCurrent(std::min(FCurCol, FColCount - 1), row, true, false);
    SetRowCount(FRowCount - 1);
    // A range whose first row went has a new owner, whose object was an unnamed copy.
    CreateViewsName();
    FDrawingEnabled = true;
    if (refresh) Repaint();
}

// --- naming ------------------------------------------------------------------------------------

void TKXGridEx::CollectNames(std::vector<AnsiString>& names) const {
    auto add = [&](const TKXView* view) {
        if (view && !view->Name().empty()) names.push_back(UpperCase(view->Name()));
    };
    if (FReport)
        for (int i = 0; i < FReport->PageCount(); ++i) {
            TKXViewPage* viewPage = FReport->GetPage(i);
            auto* page = dynamic_cast<TKXCustomPage*>(viewPage);
            if (!page) {
                if (viewPage)
                    for (TKXView* view : viewPage->ViewObjects())
                        add(view);
                continue;
            }
            // A grid page lists the views of its cells among its objects and names.
            for (TKXView* view : page->AllObjects())
                add(view);
            TStringList collected;
            page->CollectObjectNames(collected, true);
            for (int n = 0; n < collected.Count(); ++n)
                if (!collected.Strings(n).empty()) names.push_back(UpperCase(collected.Strings(n)));
        }
    // The grid's own objects belong to no page list until the grid is built into bands.
    for (int r = 1; r < FRowCount; ++r)
        for (int c = 1; c < FColCount; ++c)
            add(At(c, r).View());
}

namespace {

// Whether an upper-case name ends in a number that a name made of a base name and the name
// counter, now at `counter` or later, could end in: only such names can meet a new one.
bool MayMeetCounter(const AnsiString& name, int counter) {
    // With the counter at 10, MEMO12 counts and MEMO7 does not, nor does a name without a final
    // number. More than 9 digits count without being converted, so std::stoll cannot overflow.
    size_t digits = 0;
    while (digits < name.size() && name[name.size() - 1 - digits] >= '0' &&
           name[name.size() - 1 - digits] <= '9')
        ++digits;
    if (digits == 0) return false;
    return digits > 9 || std::stoll(name.substr(name.size() - digits)) >= counter;
}

} // namespace

// Names the unnamed range owners in a rectangle. With namesKnown the names left in FTakenNames by
// an earlier call are used, so the caller must be sure that no other names were given since. Low
// numbers can be left out of the set because FNameCounter only rises here.
void TKXGridEx::NameViewsIn(const TKXGridRect& rect, bool namesKnown) {
    if (!AutoName) return;
    if (!namesKnown) {
        std::vector<AnsiString> names;
        CollectNames(names);
        FTakenNames.clear();
        for (AnsiString& name : names)
            if (MayMeetCounter(name, FNameCounter)) FTakenNames.insert(std::move(name));
    }
    for (int r = std::max(rect.Top, 1); r <= std::min(rect.Bottom, FRowCount - 1); ++r)
        for (int c = std::max(rect.Left, 1); c <= std::min(rect.Right, FColCount - 1);
             c = At(c, r).EndCol + 1) {
            TKXCellInfo& cell = At(c, r);
            if (cell.StartRow != r || !cell.View()->Name().empty()) continue;
            // With the counter at 3 and MEMO3 and MEMO4 taken, the cell becomes Memo5 if its
            // BaseName is Memo, and the counter goes to 6.
            AnsiString candidate = cell.View()->BaseName + IntToStr(FNameCounter);
            while (FTakenNames.count(UpperCase(candidate)))
                candidate = cell.View()->BaseName + IntToStr(++FNameCounter);
            cell.View()->SetName(candidate);
            ++FNameCounter;
            FTakenNames.insert(UpperCase(candidate));
        }
    FTakenNamesAt = KXNameChanges();
}

void TKXGridEx::CreateViewsName() {
    if (!AutoName) return;
    // Names are gathered at the first unnamed owner, so a grid with nothing to name costs no walk
    // through the report.
    std::optional<std::set<AnsiString>> taken;
    for (int r = 1; r < FRowCount; ++r)
        for (int c = 1; c < FColCount; c = At(c, r).EndCol + 1) {
            TKXCellInfo& cell = At(c, r);
            if (cell.StartRow != r || !cell.View()->Name().empty()) continue;
            if (!taken) {
                std::vector<AnsiString> names;
                CollectNames(names);
                taken.emplace(names.begin(), names.end());
            }
            AnsiString candidate = cell.View()->BaseName + IntToStr(FNameCounter);
            while (taken->count(UpperCase(candidate)))
                candidate = cell.View()->BaseName + IntToStr(++FNameCounter);
            cell.View()->SetName(candidate);
            ++FNameCounter;
            taken->insert(UpperCase(candidate));
        }
}

void TKXGridEx::SetParentReport(TKXViewReport* report) {
    FReport = report;
    for (auto& row : FCells)
        for (auto& cell : row)
            cell->SetReport(report);
}

void TKXGridEx::ResetGrid() {
    HideEditor(); // its text goes to its cell before the cells go
    const bool loading = FLoading;
    // Keeps SetRowCount and SetColCount from naming the new cells; the earlier value is put back
    // at the end, as the grid may be reset in the middle of a load.
    FLoading = true;
    FCells.clear();
    FColCount = FRowCount = 0;
    FColWidths.reset();
    FRowHeights.reset();
    FixedCols = FixedRows = 1;
    // With no columns yet this makes two empty rows, which SetColCount then fills.
    SetRowCount(2);
    SetColCount(2);
    SetColWidth(0, 100);
    FLoading = loading;
}

void TKXGridEx::Assign(const TKXGridEx& source) {
    // Every data cell is taken from the source; this grid's own ranges must not keep it from
    // taking the source's counts.
    const bool autoName = AutoName;
    // Keeps SplitCell from handing out names to cells that are about to take over the source's
    // content.
    AutoName = false;
    SplitCell(1, 1, FColCount - 1, FRowCount - 1);
    AutoName = autoName;
    // After the split no data cell is merged, so neither count can be refused.
    SetColCount(source.FColCount);
    SetRowCount(source.FRowCount);
    FixedColor = source.FixedColor;
    FFont->Assign(source.FFont.get());
    // The defaults come first, since setting them drops the single sizes that the loops below put
    // in.
    SetDefaultRowHeight(source.FDefaultRowHeight);
    SetDefaultColWidth(source.FDefaultColWidth);
    for (int c = 1; c < FColCount; ++c)
        SetColWidth(c, source.GetColWidth(c));
    for (int r = 1; r < FRowCount; ++r)
        SetRowHeight(r, source.GetRowHeight(r));
    for (int r = 1; r < FRowCount; ++r)
        for (int c = 1; c < FColCount; ++c)
            At(c, r).Assign(&source.At(c, r));
}

// Verifies what the structural edits have to keep: fixed cells are not merged, each data cell lies
// in its own range, the flag MutilCell agrees with it, and the owner has the same bounds. Stops at
// the first fault and describes it if fault is given.
bool TKXGridEx::CheckRanges(std::string* fault) const {
    auto fail = [&](int c, int r, const char* what) {
        if (fault) *fault = "cell " + std::to_string(c) + "," + std::to_string(r) + ": " + what;
        return false;
    };
    for (int r = 0; r < FRowCount; ++r)
        for (int c = 0; c < FColCount; ++c) {
            const TKXCellInfo& cell = At(c, r);
            if (!cell.View()) return fail(c, r, "no view");
            if (c == 0 || r == 0) {
                if (cell.IsMerged()) return fail(c, r, "fixed cell merged");
                continue;
            }
            if (cell.StartCol < 1 || cell.StartRow < 1 || cell.EndCol >= FColCount ||
                cell.EndRow >= FRowCount)
                return fail(c, r, "range outside the data cells");
            if (c < cell.StartCol || c > cell.EndCol || r < cell.StartRow || r > cell.EndRow)
                return fail(c, r, "range does not hold the cell");
            if (cell.MutilCell != cell.IsMerged()) return fail(c, r, "merged flag disagrees with the range");
            const TKXCellInfo& owner = At(cell.StartCol, cell.StartRow);
            if (owner.StartCol != cell.StartCol || owner.StartRow != cell.StartRow ||
                owner.EndCol != cell.EndCol || owner.EndRow != cell.EndRow)
                return fail(c, r, "range differs from its owner's");
        }
    return true;
}
