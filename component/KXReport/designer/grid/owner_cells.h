#pragma once
// The owner cells of a rectangle of the grid: rows top to bottom and, in each row, from the
// left stepping from a cell to the column after its range, the cells whose range starts in that
// row. Every merged range inside the rectangle is met once, at the row it starts in.
#include "grid/grid.h"

#include <algorithm>

template <class F> void KXForEachOwnerCell(TKXGridEx& grid, const TKXGridRect& rect, F action) {
    for (int row = rect.Top; row <= rect.Bottom; ++row)
        for (int col = rect.Left; col <= rect.Right;) {
            TKXCellInfo* cell = grid.Cells(col, row);
            if (!cell) return;
            if (cell->StartRow == row) action(row, col, *cell);
            col = std::max(col, cell->EndCol) + 1;
        }
}

// Every data cell of the grid.
inline TKXGridRect KXWholeGrid(const TKXGridEx& grid) {
    return {1, 1, grid.ColCount() - 1, grid.RowCount() - 1};
}

// Whether no merged range crosses the rectangle's edges (the part of it inside the grid): every
// range it touches lies wholly inside it.
inline bool KXHoldsWholeRanges(const TKXGridEx& grid, const TKXGridRect& rect) {
    const TKXGridRect inside{rect.Left, rect.Top, std::min(rect.Right, grid.ColCount() - 1),
                             std::min(rect.Bottom, grid.RowCount() - 1)};
    return grid.GrowOverRanges(inside) == inside;
}
