#include "designer/grid/grid_undo.h"

#include "core/base/bracket_scanner.h"
#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/objects/object_record.h"
#include "core/objects/view.h"
#include "core/storage/page_compression.h"
#include "designer/grid/owner_cells.h"
#include "grid/grid_report.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>
#include <utility>

using grid_undo::TKXUndoBuffer;
using grid_undo::TKXUndoRec;

namespace {

void ClearRunFlags(TKXView& view) {
    view.PreparedForm = false;
}

TKXView* FindById(TKXGridReportPage& page, int id) {
    for (int i = 0; i < page.Count(); ++i)
        if (page.Objects(i)->ReservedWord == id) return page.Objects(i);
    return nullptr;
}

void Compress(TMemoryStream& image, TMemoryStream& data) {
    KXCompressStream(image, data, kxzcFastest);
}

std::unique_ptr<TMemoryStream> Decompressed(TMemoryStream& data) {
    auto image = std::make_unique<TMemoryStream>();
    KXDecompressStream(data, *image);
    image->SetPosition(0);
    return image;
}

// A cell's object, then the font, word break and alignments the cell keeps itself: a memo
// hides them, and an object of another kind (given back by a later step) shows them again.
void WriteCellObject(TMemoryStream& image, TKXCellInfo& cell) {
    KXWriteObjectRecord(image, *cell.View());
    KXWriteFont(image, cell.OwnFont());
    KXWriteBoolean(image, cell.OwnAutoWordBreak());
    KXWriteByte(image, uint8_t(cell.OwnHAlign()));
    KXWriteByte(image, uint8_t(cell.OwnVAlign()));
}

void WriteSelection(TKXUndoRec& step, TKXGridReportPage& page, TMemoryStream& image) {
    TKXGridEx& grid = page.Grid();
    std::vector<TKXCellInfo*> cells;
    KXForEachOwnerCell(grid, KXWholeGrid(grid), [&](int row, int col, TKXCellInfo& cell) {
        if (!cell.View() || !cell.View()->Selected) return;
        cells.push_back(&cell);
        step.Cells.emplace_back(row, col);
    });
    KXWriteInteger(image, int32_t(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i) {
        KXWriteInteger(image, step.Cells[i].first);
        KXWriteInteger(image, step.Cells[i].second);
        WriteCellObject(image, *cells[i]);
    }
    std::vector<TKXView*> objects;
    for (int i = 0; i < page.Count(); ++i)
        if (page.Objects(i)->Selected) objects.push_back(page.Objects(i));
    KXWriteInteger(image, int32_t(objects.size()));
    for (TKXView* view : objects) {
        KXWriteObjectRecord(image, *view);
        step.ObjectIds.push_back(view->ReservedWord);
    }
}

void WriteRecordedObjects(const TKXUndoRec& step, TKXGridReportPage& page, TMemoryStream& image) {
    // Only the recorded cells the grid still has are written: a cell outside the grid has no
    // state to give back.
    std::vector<std::pair<std::pair<int, int>, TKXCellInfo*>> cells;
    for (const auto& [row, col] : step.Cells)
        if (TKXCellInfo* cell = page.Grid().Cells(col, row)) cells.push_back({{row, col}, cell});
    KXWriteInteger(image, int32_t(cells.size()));
    for (const auto& [place, cell] : cells) {
        KXWriteInteger(image, place.first);
        KXWriteInteger(image, place.second);
        WriteCellObject(image, *cell);
    }
    std::vector<TKXView*> objects;
    for (int id : step.ObjectIds)
        if (TKXView* view = FindById(page, id)) objects.push_back(view);
    KXWriteInteger(image, int32_t(objects.size()));
    for (TKXView* view : objects)
        KXWriteObjectRecord(image, *view);
}

void WriteSizes(TKXGridEx& grid, TMemoryStream& data) {
    KXWriteInteger(data, grid.RowCount());
    KXWriteInteger(data, grid.ColCount());
    for (int row = 1; row < grid.RowCount(); ++row)
        KXWriteInteger(data, grid.GetRowHeight(row));
    for (int col = 1; col < grid.ColCount(); ++col)
        KXWriteInteger(data, grid.GetColWidth(col));
}

void RestoreSelection(const TKXUndoRec& step, TKXGridReportPage& page) {
    std::unique_ptr<TMemoryStream> image = Decompressed(*step.Data);
    const int cells = KXReadInteger(*image);
    for (int i = 0; i < cells; ++i) {
        const int row = KXReadInteger(*image);
        const int col = KXReadInteger(*image);
        const auto [typeCode, className] = KXReadObjectRecordHead(*image);
        TKXCellInfo* cell = page.Grid().Cells(col, row);
        if (!cell) throw EReadError(KXRtlText(rtltext::StreamRead));
        cell->ReCreateView(typeCode, className);
        ClearRunFlags(*cell->View());
        cell->View()->LoadFromStream(*image);
        KXReadFont(*image, cell->OwnFont());
        const bool wordBreak = KXReadBoolean(*image);
        const auto hAlign = TKXHAlign(KXReadByte(*image) & 3);
        const uint8_t vAlign = KXReadByte(*image);
        cell->SetOwnSettings(wordBreak, hAlign, vAlign <= kxvBottom ? TKXVAlign(vAlign) : kxvTop);
    }
    const int objects = KXReadInteger(*image);
    for (int i = 0; i < objects; ++i) {
        const auto [typeCode, className] = KXReadObjectRecordHead(*image);
        TKXView* view =
            size_t(i) < step.ObjectIds.size() ? FindById(page, step.ObjectIds[size_t(i)]) : nullptr;
        if (view) {
            view->LoadFromStream(*image);
        } else {
            // The object is gone: its record is read and dropped.
            KXCreateView(typeCode, className)->LoadFromStream(*image);
        }
    }
}

void RestoreSizes(const TKXUndoRec& step, TKXGridEx& grid) {
    TMemoryStream& data = *step.Data;
    data.SetPosition(0);
    grid.SetRowCount(KXReadInteger(data));
    grid.SetColCount(KXReadInteger(data));
    for (int row = 1; row < grid.RowCount(); ++row)
        grid.SetRowHeight(row, KXReadInteger(data));
    for (int col = 1; col < grid.ColCount(); ++col)
        grid.SetColWidth(col, KXReadInteger(data));
}

// The grid block and, after it, the band name of every row: the page keeps the rows' bands
// apart from the grid, and a block read back alone would leave the rows without them.
void WriteGridBlock(TKXGridReportPage& page, TMemoryStream& image) {
    TKXGridEx& grid = page.Grid();
    grid.SaveToStream(image);
    for (int row = 1; row < grid.RowCount(); ++row) {
        TKXView* band = page.GetRowBandView(row);
        KXWriteString(image, band ? band->Name() : AnsiString());
    }
}

TKXView* FindByName(TKXGridReportPage& page, const AnsiString& name) {
    for (int i = 0; i < page.Count(); ++i)
        if (KXSameText(page.Objects(i)->Name(), name)) return page.Objects(i);
    return nullptr;
}

void ReadRowBands(TKXGridReportPage& page, TStream& image) {
    for (int row = 1; row < page.Grid().RowCount(); ++row) {
        const AnsiString name = KXReadString(image);
        page.SetRowBandView(row, name.empty() ? nullptr : FindByName(page, name));
    }
}

void RestoreGrid(const TKXUndoRec& step, const TKXGridUndoTarget& target) {
    TKXGridEx& grid = target.Page->Grid();
    const QSize size = grid.size();
    struct Restore {
        TKXGridEx& Grid;
        QSize Size;
        const TKXGridUndoTarget& Target;
        ~Restore() {
            Grid.resize(Size);
            if (Target.RowBandsChanged) Target.RowBandsChanged();
        }
    } restore{grid, size, target};
    std::unique_ptr<TMemoryStream> image = Decompressed(*step.Data);
    grid.LoadFromStream(*image);
    ReadRowBands(*target.Page, *image);
}

// The parts of `rect` outside `hole`, as up to four rectangles: above, below, left and right of it.
void AddOutside(std::vector<TKXGridRect>& parts, const TKXGridRect& rect, const TKXGridRect& hole) {
    if (rect.Left > rect.Right || rect.Top > rect.Bottom) return;
    if (hole.Left > rect.Right || hole.Right < rect.Left || hole.Top > rect.Bottom || hole.Bottom < rect.Top) {
        parts.push_back(rect);
        return;
    }
    const int top = std::max(rect.Top, hole.Top), bottom = std::min(rect.Bottom, hole.Bottom);
    if (rect.Top < hole.Top) parts.push_back({rect.Left, rect.Top, rect.Right, hole.Top - 1});
    if (rect.Bottom > hole.Bottom) parts.push_back({rect.Left, hole.Bottom + 1, rect.Right, rect.Bottom});
    if (rect.Left < hole.Left) parts.push_back({rect.Left, top, hole.Left - 1, bottom});
    if (rect.Right > hole.Right) parts.push_back({hole.Right + 1, top, rect.Right, bottom});
}

// The rectangle's cells, then the cells of the columns and the rows the grid has beyond `since`
// (the counts of the state the step replaces) outside the rectangle: a paste adds them, and a
// step that brings a paste back must bring them with the names they had. Each as a cell block.
// The blocks do not overlap: a merged cell the paste brought may reach from an old row or column
// into a new one, and a block over the new ones alone would cut it when read back.
void WriteCells(TKXUndoRec& step, TKXGridEx& grid, const TKXUndoRec& since, TMemoryStream& image) {
    step.ColCount = grid.ColCount();
    step.RowCount = grid.RowCount();
    const int cols = std::min(since.ColCount, grid.ColCount()),
              rows = std::min(since.RowCount, grid.RowCount());
    const TKXGridRect area{step.Area.Left, step.Area.Top, std::min(step.Area.Right, grid.ColCount() - 1),
                           std::min(step.Area.Bottom, grid.RowCount() - 1)};
    std::vector<TKXGridRect> blocks{area};
    AddOutside(blocks, {cols, 1, grid.ColCount() - 1, grid.RowCount() - 1}, area);
    AddOutside(blocks, {1, rows, cols - 1, grid.RowCount() - 1}, area);
    KXWriteInteger(image, int32_t(blocks.size()));
    for (const TKXGridRect& block : blocks)
        grid.SaveCellsToStream(image, block);
}

// Default cells over the rectangle first (every range in it lies wholly inside, so none is cut
// when the grid shrinks), then the step's counts, then its blocks, read where they were taken.
// Cells the grid gains are named from the blocks, not afresh.
void RestoreCells(const TKXUndoRec& step, TKXGridEx& grid) {
    std::unique_ptr<TMemoryStream> image = Decompressed(*step.Data);
    grid.HideEditor();
    const bool autoName = std::exchange(grid.AutoName, false);
    struct AutoNameBack {
        TKXGridEx& Grid;
        bool Value;
        ~AutoNameBack() { Grid.AutoName = Value; }
    } back{grid, autoName};
    for (int col = step.Area.Left; col <= std::min(step.Area.Right, grid.ColCount() - 1); ++col)
        for (int row = step.Area.Top; row <= std::min(step.Area.Bottom, grid.RowCount() - 1); ++row)
            grid.InitCell(*grid.Cells(col, row), col, row);
    grid.SetColCount(step.ColCount);
    grid.SetRowCount(step.RowCount);
    const int blocks = KXReadInteger(*image);
    for (int i = 0; i < blocks; ++i) {
        const int64_t start = image->Position();
        const int left = KXReadInteger(*image), top = KXReadInteger(*image);
        image->SetPosition(start);
        grid.LoadCellsApart(*image, {left, top, left, top});
    }
}

void RestorePage(const TKXUndoRec& step, const TKXGridUndoTarget& target) {
    TKXGridReportPage& page = *target.Page;
    std::unique_ptr<TMemoryStream> image = Decompressed(*step.Data);
    KXReadGridPage(page, *image, false);
    page.AfterLoad();
    if (target.RowBandsChanged) target.RowBandsChanged();
}

} // namespace

void KXWriteGridPage(TKXGridReportPage& page, TStream& stream) {
    KXWriteInteger(stream, page.Count());
    for (int i = 0; i < page.Count(); ++i)
        KXWriteObjectRecord(stream, *page.Objects(i));
    page.SaveToStream(stream);
}

void KXReadGridPage(TKXGridReportPage& page, TStream& stream, bool dropSubReports) {
    page.Clear();
    const int count = KXReadInteger(stream);
    for (int i = 0; i < count; ++i) {
        const auto [typeCode, className] = KXReadObjectRecordHead(stream);
        std::unique_ptr<TKXView> view = KXCreateView(typeCode, className);
        ClearRunFlags(*view);
        view->LoadFromStream(stream);
        if (dropSubReports && typeCode == kxtcSubReport) continue;
        // Every object keeps the name it was written with, so that the rows find their bands by
        // it: a page given back by undo is the page as it was (a band renamed there would lose
        // its rows), and a pasted page renames its bands later together with the row ties.
        const bool autoName = std::exchange(view->AutoName, false);
        TKXView& placed = *view.release();
        placed.SetParentPage(&page);
        placed.AutoName = autoName;
    }
    page.LoadFromStream(stream);
}

grid_undo::TKXUndoRec& grid_undo::TKXUndoBuffer::Add() {
    if (Count() == Capacity) FSteps.erase(FSteps.begin());
    return FSteps.emplace_back();
}

void TKXGridUndo::Push(TKXUndoBuffer& buffer, uint8_t kind, const TKXUndoRec* source,
                       const TKXGridUndoTarget& target) {
    if (FRecording || !target.Page) return;
    FRecording = true;
    struct Guard {
        bool& Flag;
        ~Guard() { Flag = false; }
    } guard{FRecording};
    TKXUndoRec& step = buffer.Add();
    step.Kind = kind;
    step.Page = target.PageIndex;
    if (source) {
        step.ObjectIds = source->ObjectIds;
        step.Cells = source->Cells;
        step.Area = source->Area;
    }
    if (kind != kxguSelection && kind != kxguSizes && kind != kxguGrid && kind != kxguPage &&
        (kind != kxguCells || !source))
        return;
    step.Data = std::make_unique<TMemoryStream>();
    TKXGridReportPage& page = *target.Page;
    if (kind == kxguSizes) return WriteSizes(page.Grid(), *step.Data);
    TMemoryStream image;
    if (kind == kxguSelection && source)
        WriteRecordedObjects(step, page, image);
    else if (kind == kxguSelection)
        WriteSelection(step, page, image);
    else if (kind == kxguGrid)
        WriteGridBlock(page, image);
    else if (kind == kxguCells)
        WriteCells(step, page.Grid(), *source, image);
    else
        KXWriteGridPage(page, image);
    Compress(image, *step.Data);
}

bool TKXGridUndo::Apply(TKXUndoBuffer& buffer, TKXUndoBuffer& other, const TKXGridUndoTarget& target) {
    if (buffer.Count() == 0 || !target.Page) return false;
    TKXUndoRec& step = buffer.Newest();
    if (step.Page != target.PageIndex) return false;
    // A step without data (a kind this window never records) replays as a selection step.
    const uint8_t kind = step.Data ? step.Kind : uint8_t(kxguSelection);
    Push(other, kind, kind == kxguSelection || kind == kxguCells ? &step : nullptr, target);
    if (step.Data) {
        switch (step.Kind) {
        case kxguSelection:
            RestoreSelection(step, *target.Page);
            break;
        case kxguSizes:
            RestoreSizes(step, target.Page->Grid());
            break;
        case kxguGrid:
            RestoreGrid(step, target);
            break;
        case kxguPage:
            RestorePage(step, target);
            break;
        case kxguCells:
            RestoreCells(step, target.Page->Grid());
            break;
        default:
            break;
        }
    }
    buffer.DropNewest();
    return true;
}
