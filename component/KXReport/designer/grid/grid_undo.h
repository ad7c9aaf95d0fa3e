#pragma once
// The grid designer's undo and redo history. A step is recorded before a change and holds the
// state it replaces as a stream: the selected cells (by row and column) and the selected bands
// (by object identity) with their object records (kind 2), the row and column sizes (kind 4),
// the whole grid block with the band of every row (kind 5), every object of the page with the
// page record (kind 6), or the cells of a rectangle with the grid's row and column counts
// (kind 7, before a paste: what the paste overwrites, and on replay the rows and columns it
// added, so that a step costs what the pasted block does whatever the grid's size).
// Replaying a step first records the opposite step in the other buffer.
#include "grid/grid_cell.h"
#include "platform/rtl/streams.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TKXGridReportPage;
class TKXView;

enum : uint8_t {
    kxguSelection = 2,
    kxguSizes = 4,
    kxguGrid = 5,
    kxguPage = 6,
    kxguCells = 7,
};

// The band designer has a step record and buffer of the same names; the grid designer's are its
// own.
namespace grid_undo {

struct TKXUndoRec {
    uint8_t Kind = 0;
    int Page = 0;
    std::unique_ptr<TMemoryStream> Data;
    std::vector<int> ObjectIds;
    std::vector<std::pair<int, int>> Cells; // (row, column)
    // Kind 7: the rectangle, and the grid's column and row counts when the step was recorded.
    TKXGridRect Area{};
    int ColCount = 0, RowCount = 0;
};

// The steps, oldest first; at most Capacity of them.
class TKXUndoBuffer {
  public:
    static constexpr int Capacity = 100;
    int Count() const { return int(FSteps.size()); }
    TKXUndoRec& Newest() { return FSteps.back(); }
    // A new empty step after the newest; the oldest is dropped when the buffer is full.
    TKXUndoRec& Add();
    void DropNewest() { FSteps.pop_back(); }
    void Clear() { FSteps.clear(); }

  private:
    std::vector<TKXUndoRec> FSteps;
};

} // namespace grid_undo

// What a step is recorded from and replayed into: the current grid page and its index.
struct TKXGridUndoTarget {
    TKXGridReportPage* Page = nullptr;
    int PageIndex = 0;
    // Called after a grid block or a page was read back (the row headers show the bands).
    std::function<void()> RowBandsChanged;
};

// The objects of a page's object list (type code, class name, object record each, after their
// count) and the page record: a page as undo and the page clipboard keep it.
void KXWriteGridPage(TKXGridReportPage& page, TStream& stream);
// Clears the page and reads it back from such a stream, without the page's after-load step;
// every object keeps the name it was written with. With `dropSubReports` (a pasted page) the
// sub-report objects read are freed instead of put on the page.
void KXReadGridPage(TKXGridReportPage& page, TStream& stream, bool dropSubReports);

class TKXGridUndo {
  public:
    grid_undo::TKXUndoBuffer Undo, Redo;

    // Records a step of that kind in `buffer` from the target's current state; with a source
    // step (the one being replayed) its cells and identities are recorded instead of the
    // selection. A kind-7 step takes its rectangle from the source step and, beyond its cells,
    // holds the rows and columns the grid has over the source's counts. Nothing while another
    // step is being recorded.
    void Push(grid_undo::TKXUndoBuffer& buffer, uint8_t kind, const grid_undo::TKXUndoRec* source,
              const TKXGridUndoTarget& target);
    // Replays the newest step of `buffer` after recording its opposite in `other`. Answers
    // false when nothing was replayed (empty buffer, or a step of another page).
    bool Apply(grid_undo::TKXUndoBuffer& buffer, grid_undo::TKXUndoBuffer& other,
               const TKXGridUndoTarget& target);

  private:
    bool FRecording = false;
};
