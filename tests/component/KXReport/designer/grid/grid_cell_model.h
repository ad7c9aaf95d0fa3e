#pragma once
// A small model of what the grid designer's commands do to a grid: the counts of rows and
// columns, and the ranges (single cells and merged rectangles) with the text of each. The
// sequence test works out from it what a command must leave and compares that with the grid.
// Texts are known only for memo cells: another kind of object shows a placeholder, and a cell
// reset to the default keeps its kind; a range whose text is not known compares its shape alone.
#include "grid/grid.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

struct KXModelRange {
    TKXGridRect Rect;
    std::optional<std::string> Text; // nothing: not known (not a memo)
};

class KXGridCellModel {
  public:
    int ColCount = 0, RowCount = 0;
    // The ranges that are merged or hold a known text; every other data cell is an empty
    // single cell (or a reset cell of another kind).
    std::vector<KXModelRange> Ranges;

    static KXGridCellModel FromGrid(TKXGridEx& grid) {
        KXGridCellModel model;
        model.ColCount = grid.ColCount();
        model.RowCount = grid.RowCount();
        for (int r = 1; r < grid.RowCount(); ++r)
            for (int c = 1; c < grid.ColCount(); ++c) {
                TKXCellInfo& cell = *grid.Cells(c, r);
                if (cell.StartCol != c || cell.StartRow != r) continue;
                KXModelRange range{{c, r, cell.EndCol, cell.EndRow}, {}};
                if (cell.IsMemoView()) range.Text = cell.GetText();
                if (cell.IsMerged() || !range.Text || !range.Text->empty()) model.Ranges.push_back(range);
            }
        return model;
    }

    // The first place where the grid differs from the model, or nothing.
    std::optional<std::string> Differs(TKXGridEx& grid) const {
        if (grid.ColCount() != ColCount || grid.RowCount() != RowCount)
            return "the grid has " + std::to_string(grid.ColCount()) + " x " + std::to_string(grid.RowCount()) +
                   " cells, not " + std::to_string(ColCount) + " x " + std::to_string(RowCount);
        std::vector<const KXModelRange*> at(size_t(ColCount * RowCount), nullptr);
        for (const KXModelRange& range : Ranges)
            for (int c = range.Rect.Left; c <= range.Rect.Right; ++c)
                for (int r = range.Rect.Top; r <= range.Rect.Bottom; ++r)
                    if (c < ColCount && r < RowCount) at[size_t(r * ColCount + c)] = &range;
        for (int r = 1; r < RowCount; ++r)
            for (int c = 1; c < ColCount; ++c) {
                const KXModelRange* range = at[size_t(r * ColCount + c)];
                const TKXGridRect rect = range ? range->Rect : TKXGridRect{c, r, c, r};
                TKXCellInfo& cell = *grid.Cells(c, r);
                const TKXGridRect has{cell.StartCol, cell.StartRow, cell.EndCol, cell.EndRow};
                if (!(has == rect))
                    return "cell " + Place(c, r) + " belongs to " + Rect(has) + ", not " + Rect(rect);
                if (c != rect.Left || r != rect.Top || !cell.IsMemoView()) continue;
                const std::string wanted = range && range->Text ? *range->Text : std::string();
                if (range && !range->Text) continue;
                if (cell.GetText() != wanted)
                    return "cell " + Place(c, r) + " reads '" + cell.GetText() + "', not '" + wanted + "'";
            }
        return std::nullopt;
    }

    const KXModelRange* RangeAt(int col, int row) const {
        for (const KXModelRange& range : Ranges)
            if (Inside(range.Rect, col, row)) return &range;
        return nullptr;
    }

    // The text of the range holding the cell: "" for a plain empty cell, nothing when unknown.
    std::optional<std::string> TextAt(int col, int row) const {
        const KXModelRange* range = RangeAt(col, row);
        return range ? range->Text : std::optional<std::string>(std::string());
    }

    void SetText(int col, int row, const std::string& text) {
        for (KXModelRange& range : Ranges)
            if (Inside(range.Rect, col, row)) {
                range.Text = text;
                return;
            }
        Ranges.push_back({{col, row, col, row}, text});
    }

    // --- rows and columns ---

    void DeleteRow(int index) { DeleteLine(index, false); }
    void DeleteColumn(int index) { DeleteLine(index, true); }
    void InsertRow(int index) { InsertLine(index, false); }
    void InsertColumn(int index) { InsertLine(index, true); }

    // --- merging, clearing and blocks ---

    // One range over the merge-closed rectangle, with the text of its top-left cell.
    void Merge(const TKXGridRect& rect) {
        const std::optional<std::string> text = TextAt(rect.Left, rect.Top);
        Clear(rect);
        Ranges.push_back({rect, text});
    }

    // Every range inside the rectangle becomes default cells.
    void Clear(const TKXGridRect& rect) {
        std::erase_if(Ranges, [&](const KXModelRange& range) { return Overlaps(range.Rect, rect); });
    }

    // The ranges inside the rectangle, placed from its top-left corner at (0, 0).
    KXGridCellModel Block(const TKXGridRect& rect) const {
        KXGridCellModel block;
        block.ColCount = rect.Right - rect.Left + 1;
        block.RowCount = rect.Bottom - rect.Top + 1;
        for (const KXModelRange& range : Ranges)
            if (Overlaps(range.Rect, rect))
                block.Ranges.push_back({{range.Rect.Left - rect.Left, range.Rect.Top - rect.Top,
                                         range.Rect.Right - rect.Left, range.Rect.Bottom - rect.Top},
                                        range.Text});
        return block;
    }

    // The block placed with its top-left corner at (col, row), over what was there.
    void Paste(const KXGridCellModel& block, int col, int row) {
        const TKXGridRect target{col, row, col + block.ColCount - 1, row + block.RowCount - 1};
        Clear(target);
        for (const KXModelRange& range : block.Ranges)
            Ranges.push_back({{range.Rect.Left + col, range.Rect.Top + row, range.Rect.Right + col,
                               range.Rect.Bottom + row},
                              range.Text});
    }

    static bool Inside(const TKXGridRect& rect, int col, int row) {
        return col >= rect.Left && col <= rect.Right && row >= rect.Top && row <= rect.Bottom;
    }
    static bool Overlaps(const TKXGridRect& a, const TKXGridRect& b) {
        return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
    }
    static std::string Place(int col, int row) { return KXGridColumnName(col - 1) + std::to_string(row); }
    static std::string Rect(const TKXGridRect& rect) {
        return Place(rect.Left, rect.Top) + ":" + Place(rect.Right, rect.Bottom);
    }

  private:
    static int& First(TKXGridRect& rect, bool columns) { return columns ? rect.Left : rect.Top; }
    static int& Last(TKXGridRect& rect, bool columns) { return columns ? rect.Right : rect.Bottom; }

    // A deleted line takes its cells along: ranges through it lose a line, ranges after it move.
    void DeleteLine(int index, bool columns) {
        int& count = columns ? ColCount : RowCount;
        if (index <= 0 || index >= count || count <= 2) return;
        std::vector<KXModelRange> kept;
        for (KXModelRange range : Ranges) {
            int &first = First(range.Rect, columns), &last = Last(range.Rect, columns);
            if (first > index) {
                --first;
                --last;
            } else if (last >= index) {
                if (first == last) continue;
                --last;
            }
            kept.push_back(range);
        }
        Ranges = std::move(kept);
        --count;
    }

    // An inserted line moves the ranges from it on, and makes the ranges it runs through one
    // line longer; its other cells are default cells.
    void InsertLine(int index, bool columns) {
        int& count = columns ? ColCount : RowCount;
        if (index < (columns ? 1 : 0) || index >= count) return;
        for (KXModelRange& range : Ranges) {
            int &first = First(range.Rect, columns), &last = Last(range.Rect, columns);
            if (first >= index) {
                ++first;
                ++last;
            } else if (last >= index) {
                ++last;
            }
        }
        ++count;
    }
};
