// The grid block, the cell record and the cell blocks of the clipboard and the shift
// operations.
#include "core/base/load_damage.h"
#include "core/base/name_changes.h"
#include "core/base/stream_io.h"
#include "core/base/text_too_long.h"
#include "core/objects/view.h"
#include "grid/grid.h"
#include "platform/rtl/streams.h"
#include "core/base/resource_manager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <utility>

const char* const KXGridCopyFormat = "YXO_KXGrid_CopyFormat";

namespace {

QString ClipboardMimeType() {
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(KXGridCopyFormat));
}

[[noreturn]] void BadRecord() {
    throw EReadError(KXLoadText(48307));
}

bool KnownTypeCode(uint8_t code) {
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 6:
    case 7:
    case 100:
        return true;
    default:
        return false;
    }
}

// A record's fixed fields: end position, range, alignments, merge flag, a font with an empty
// name, and the view's type code.
constexpr int64_t SmallestCellRecord = 4 + 8 + 3 + 14 + 1;

// Walks the cell records from the stream's position by their end positions, making nothing:
// together they must cover `cells` cells, so a block that announces more than it holds is
// refused before a grid of its size is made. The position is left where it was.
void CheckRecordsCover(TStream& stream, int64_t cells) {
    const int64_t start = stream.Position();
    int64_t covered = 0;
    while (covered < cells) {
        const int64_t at = stream.Position();
        KXRequireBytes(stream, SmallestCellRecord);
        const int64_t end = KXReadInteger(stream);
        const int64_t left = KXReadWord(stream), top = KXReadWord(stream);
        const int64_t right = KXReadWord(stream), bottom = KXReadWord(stream);
        if (end < at + SmallestCellRecord || end > stream.Size() || right < left || bottom < top) BadRecord();
        covered += (right - left + 1) * (bottom - top + 1);
        stream.SetPosition(end);
    }
    stream.SetPosition(start);
}

// A stored row height or column width: a negative one is ignored by the setters as it was
// stored; one taller or wider than any paper is damage.
int32_t StoredLineSize(TStream& stream, const AnsiString& owner) {
    return KXBoundStored(KXReadInteger(stream), INT32_MIN, KXMaxGridLineSize, owner);
}

} // namespace

void TKXGridEx::SaveCellToStream(TStream& stream, TKXCellInfo& cell) {
    const int64_t start = stream.Position();
    KXWriteInteger(stream, 0);
    for (int value : {cell.StartCol, cell.StartRow, cell.EndCol, cell.EndRow})
        KXWriteWord(stream, uint16_t(value));
    KXWriteByte(stream, uint8_t(cell.GetVAlign()));
    KXWriteByte(stream, uint8_t(cell.GetHAlign()));
    KXWriteBoolean(stream, cell.MutilCell);
    KXWriteFont(stream, cell.GetFont());
    TKXView* view = cell.View();
    KXWriteByte(stream, view->TypeCode);
    if (view->TypeCode == 100) KXWriteString(stream, view->ClassInfo().Name);
    view->PreparedForm = false;
    try {
        view->SaveToStream(stream);
    } catch (const EKXStringTooLong& error) {
        KXRaiseTextTooLong(*view, view->Name(), error);
    }
    const int64_t end = stream.Position();
    stream.SetPosition(start);
    KXWriteInteger(stream, int32_t(end));
    stream.Seek(0, soEnd);
}

void TKXGridEx::LoadCellFromStream(TStream& stream, int col, int row, int colOffset, int rowOffset) {
    TKXCellInfo& cell = At(col, row);
    const int32_t end = KXReadInteger(stream);
    int range[4];
    for (int i = 0; i < 4; ++i)
        range[i] = KXReadWord(stream) + (i % 2 == 0 ? colOffset : rowOffset);
    // A record must start its range at the cell it is read into and cover only cells that no
    // earlier record took, or the ranges would overlap or leave the grid.
    if (range[0] != col || range[1] != row || range[2] < col || range[3] < row || range[2] >= FColCount ||
        range[3] >= FRowCount)
        BadRecord();
    for (int c = col; c <= range[2]; ++c)
        for (int r = row; r <= range[3]; ++r)
            if (At(c, r).IsMerged() || At(c, r).StartCol != c || At(c, r).StartRow != r) BadRecord();
    const uint8_t vAlign = KXReadByte(stream), hAlign = KXReadByte(stream);
    cell.SetVAlign(vAlign <= kxvBottom ? TKXVAlign(vAlign) : kxvTop);
    cell.SetHAlign(TKXHAlign(hAlign & 3));
    // The flag follows the range (layouts in use hold cells whose stored flag disagrees with
    // it), and is set with the range, so that a record that fails before then leaves an
    // ordinary cell.
    KXReadBoolean(stream);
    TFont font;
    font.Assign(&cell.GetFont());
    KXReadFont(stream, font);
    cell.SetFont(font);
    const uint8_t typeCode = KXReadByte(stream);
    if (!KnownTypeCode(typeCode)) BadRecord();
    const AnsiString className = typeCode == 100 ? KXReadString(stream) : AnsiString();
    cell.ReCreateView(typeCode, className);
    cell.View()->PreparedForm = false;
    cell.View()->LoadFromStream(stream);
    cell.SetRange(col, row, range[2], range[3]);
    cell.MutilCell = range[2] > col || range[3] > row;
    for (int c = col; c <= range[2]; ++c)
        for (int r = row; r <= range[3]; ++r)
            if (c != col || r != row) At(c, r).Assign(&cell);
    stream.SetPosition(end);
}

void TKXGridEx::SaveToStream(TStream& stream) {
    KXWriteWord(stream, 1);
    KXWriteInteger(stream, FColCount);
    KXWriteInteger(stream, FRowCount);
    for (int c = 1; c < FColCount; ++c)
        KXWriteInteger(stream, GetColWidth(c));
    for (int r = 1; r < FRowCount; ++r)
        KXWriteInteger(stream, GetRowHeight(r));
    for (int c = 1; c < FColCount; ++c)
        for (int r = 1; r < FRowCount; ++r)
            if (At(c, r).StartCol == c && At(c, r).StartRow == r) SaveCellToStream(stream, At(c, r));
}

void TKXGridEx::LoadFromStream(TStream& stream, const AnsiString& owner) {
    FLoading = true;
    DropDownCol = DropDownRow = -1;
    struct LoadingEnd {
        bool& flag;
        ~LoadingEnd() { flag = false; }
    } loadingEnd{FLoading};
    const int width0 = GetColWidth(0);
    ResetGrid();
    SetColWidth(0, width0);
    KXReadWord(stream);
    const int32_t colCount = KXReadInteger(stream), rowCount = KXReadInteger(stream);
    // The sizes and the cell records must be there before a grid of that size is made.
    const int64_t cols = std::max<int64_t>(colCount, 1) - 1, rows = std::max<int64_t>(rowCount, 1) - 1;
    const int64_t sizes = stream.Position();
    KXRequireBytes(stream, (cols + rows) * 4);
    stream.SetPosition(sizes + (cols + rows) * 4);
    CheckRecordsCover(stream, cols * rows);
    stream.SetPosition(sizes);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A few bytes can ask for millions of cells; the fuzzer looks for faults in reading them,
    // not at how long making them takes.
    if (std::max<int64_t>(colCount, 1) * std::max<int64_t>(rowCount, 1) > 4096)
        throw EKXInvalidGridOperation(KXLoadText(KXGridTooLarge));
#endif
    SetColCount(colCount);
    SetRowCount(rowCount);
    const AnsiString name = owner.empty() ? AnsiString(ClassInfo().Name) : owner;
    for (int c = 1; c < FColCount; ++c)
        SetColWidth(c, StoredLineSize(stream, name));
    for (int r = 1; r < FRowCount; ++r)
        SetRowHeight(r, StoredLineSize(stream, name));
    for (int c = 1; c < FColCount; ++c)
        for (int r = 1; r < FRowCount; ++r)
            if (At(c, r).StartCol == c && At(c, r).StartRow == r) LoadCellFromStream(stream, c, r, 0, 0);
    Repaint();
}

namespace {

TKXGridRect ClampRect(TKXGridRect rect, int colCount, int rowCount) {
    auto clamp = [](int value, int last) { return std::clamp(value, 1, std::max(last, 1)); };
    return {clamp(rect.Left, colCount - 1), clamp(rect.Top, rowCount - 1), clamp(rect.Right, colCount - 1),
            clamp(rect.Bottom, rowCount - 1)};
}

} // namespace

void TKXGridEx::SaveCellsToStream(TStream& stream, TKXGridRect rect) {
    rect = ClampRect(rect, FColCount, FRowCount);
    KXWriteInteger(stream, rect.Left);
    KXWriteInteger(stream, rect.Top);
    KXWriteInteger(stream, rect.Right - rect.Left);
    KXWriteInteger(stream, rect.Bottom - rect.Top);
    for (int c = rect.Left; c <= rect.Right; ++c)
        KXWriteInteger(stream, GetColWidth(c));
    for (int r = rect.Top; r <= rect.Bottom; ++r)
        KXWriteInteger(stream, GetRowHeight(r));
    for (int c = rect.Left; c <= rect.Right; ++c)
        for (int r = rect.Top; r <= rect.Bottom; ++r)
            if (At(c, r).StartCol == c && At(c, r).StartRow == r) SaveCellToStream(stream, At(c, r));
}

void TKXGridEx::LoadCellsFromStream(TStream& stream, TKXGridRect rect) {
    rect = ClampRect(rect, FColCount, FRowCount);
    const int32_t left = KXReadInteger(stream), top = KXReadInteger(stream);
    const int32_t dw = KXReadInteger(stream), dh = KXReadInteger(stream);
    if (dw < 0 || dh < 0 || int64_t(rect.Left) + dw >= FColCount || int64_t(rect.Top) + dh >= FRowCount)
        throw EKXInvalidGridOperation(KXLoadText(KXGridIndexOutOfRange));
    KXRequireBytes(stream, (int64_t(dw) + 1 + dh + 1) * 4);
    for (int c = rect.Left; c <= rect.Left + dw; ++c)
        SetColWidth(c, StoredLineSize(stream, ClassInfo().Name));
    for (int r = rect.Top; r <= rect.Top + dh; ++r)
        SetRowHeight(r, StoredLineSize(stream, ClassInfo().Name));
    for (int c = rect.Left; c <= rect.Left + dw; ++c)
        for (int r = rect.Top; r <= rect.Top + dh; ++r)
            InitCell(At(c, r), c, r);
    for (int c = rect.Left; c <= rect.Left + dw; ++c)
        for (int r = rect.Top; r <= rect.Top + dh; ++r)
            if (At(c, r).StartCol == c && At(c, r).StartRow == r)
                LoadCellFromStream(stream, c, r, rect.Left - left, rect.Top - top);
}

// --- clipboard ---------------------------------------------------------------------------------

namespace {

// Keeps the cells of a rectangle (within the grid) out of the grid's report while it lives: a
// name given to one of their objects then goes without a search of every object of the report.
class CellsApart {
  public:
    CellsApart(TKXGridEx& grid, const TKXGridRect& rect) : FGrid(grid), FRect(rect) { SetReport(nullptr); }
    ~CellsApart() { SetReport(FGrid.ParentReport()); }
    CellsApart(const CellsApart&) = delete;
    CellsApart& operator=(const CellsApart&) = delete;

  private:
    TKXGridEx& FGrid;
    TKXGridRect FRect;

    void SetReport(TKXViewReport* report) const {
        for (int c = FRect.Left; c <= FRect.Right; ++c)
            for (int r = FRect.Top; r <= FRect.Bottom; ++r)
                if (TKXCellInfo* cell = FGrid.Cells(c, r)) cell->SetReport(report);
    }
};

} // namespace

bool TKXGridEx::CanPaste() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(ClipboardMimeType());
}

void TKXGridEx::CopyToClipboard(const TKXGridRect& rect) {
    HideEditor();
    TMemoryStream stream;
    SaveCellsToStream(stream, rect);
    QByteArray bytes(int(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), stream.Size());
    auto* data = new QMimeData;
    data->setData(ClipboardMimeType(), bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

void TKXGridEx::CutToClipboard(const TKXGridRect& rect) {
    CopyToClipboard(rect);
    ClearCells(rect);
}

void TKXGridEx::PasteFromClipboard(const TKXGridRect& rect) {
    HideEditor();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(ClipboardMimeType())) return;
    const QByteArray bytes = data->data(ClipboardMimeType());
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
    KXRequireBytes(stream, 16);
    KXReadInteger(stream);
    KXReadInteger(stream);
    const int32_t dw = KXReadInteger(stream), dh = KXReadInteger(stream);
    if (dw < 0 || dh < 0 || dw > 0xFFFF || dh > 0xFFFF) throw EReadError(KXLoadText(48307));
    // The block must hold its sizes before the grid grows to take it.
    KXRequireBytes(stream, (int64_t(dw) + 1 + dh + 1) * 4);
    stream.SetPosition(0);
    const TKXGridRect target{rect.Left, rect.Top, rect.Left + dw, rect.Top + dh};
    const TKXGridRect inside{target.Left, target.Top, std::min(target.Right, FColCount - 1),
                             std::min(target.Bottom, FRowCount - 1)};
    if (!(GrowOverRanges(inside) == inside)) return;
    // Taken before anything is named: the names the last paste collected still hold when no
    // object has been named since.
    const bool namesKnown = FTakenNamesAt == KXNameChanges();
    SetColCount(std::max({FColCount, FCurCol + dw + 1, target.Right + 1}));
    SetRowCount(std::max({FRowCount, FCurRow + dh + 1, target.Bottom + 1}));
    {
        // The pasted cells are named afresh, so the names they are read with need no search
        // of the report, nor do the new ones, which come from the names collected.
        const CellsApart apart(*this, target);
        LoadCellsFromStream(stream, target);
        for (int r = target.Top; r <= target.Bottom; ++r)
            for (int c = target.Left; c <= target.Right; ++c)
                At(c, r).View()->SetName({});
        NameViewsIn(target, namesKnown);
    }
    SetSelection(target);
}

void TKXGridEx::LoadCellsApart(TStream& stream, TKXGridRect rect) {
    const int64_t start = stream.Position();
    KXRequireBytes(stream, 16);
    KXReadInteger(stream);
    KXReadInteger(stream);
    const int32_t dw = KXReadInteger(stream), dh = KXReadInteger(stream);
    stream.SetPosition(start);
    const TKXGridRect area{rect.Left, rect.Top,
                           int(std::min<int64_t>(int64_t(rect.Left) + std::max(dw, 0), FColCount - 1)),
                           int(std::min<int64_t>(int64_t(rect.Top) + std::max(dh, 0), FRowCount - 1))};
    const CellsApart apart(*this, area);
    LoadCellsFromStream(stream, rect);
}

// --- shifting blocks ---------------------------------------------------------------------------

bool TKXGridEx::HasContents(int fromCol, int toCol, int fromRow, int toRow) const {
    for (int c = std::max(fromCol, 1); c <= toCol; ++c)
        for (int r = std::max(fromRow, 1); r <= toRow; ++r)
            if (!At(c, r).GetText().empty() || At(c, r).IsMerged()) return true;
    return false;
}

// Splits the ranges of the cells in the strip that cross one of the rectangle's edges: with
// `horizontal`, cells of rows rect.Top and rect.Bottom crossing the top or bottom edge; else
// cells of columns rect.Left and rect.Right crossing the left or right edge.
void TKXGridEx::SplitCrossing(int fromCol, int toCol, int fromRow, int toRow, bool horizontal,
                              const TKXGridRect& rect) {
    auto split = [&](const TKXCellInfo& cell) {
        const TKXGridRect range{cell.StartCol, cell.StartRow, cell.EndCol, cell.EndRow};
        SplitCell(range.Left, range.Top, range.Right, range.Bottom);
    };
    if (horizontal) {
        for (int c = fromCol; c <= toCol; ++c) {
            if (At(c, rect.Top).StartRow < rect.Top) split(At(c, rect.Top));
            if (At(c, rect.Bottom).EndRow > rect.Bottom) split(At(c, rect.Bottom));
        }
    } else {
        for (int r = fromRow; r <= toRow; ++r) {
            if (At(rect.Left, r).StartCol < rect.Left) split(At(rect.Left, r));
            if (At(rect.Right, r).EndCol > rect.Right) split(At(rect.Right, r));
        }
    }
}

// The cells a shifted block left behind still hold the objects that moved on, names and all:
// they become default cells with objects named afresh.
void TKXGridEx::ClearVacated(const TKXGridRect& rect) {
    for (int c = std::max(rect.Left, 1); c <= std::min(rect.Right, FColCount - 1); ++c)
        for (int r = std::max(rect.Top, 1); r <= std::min(rect.Bottom, FRowCount - 1); ++r)
            At(c, r).View()->SetName({});
    ClearCells(rect);
    CreateViewsName();
}

void TKXGridEx::ShiftBlock(const TKXGridRect& source, int targetCol, int targetRow) {
    if (source.Right < source.Left || source.Bottom < source.Top) return;
    TMemoryStream stream;
    SaveCellsToStream(stream, source);
    stream.SetPosition(0);
    LoadCellsFromStream(stream, {targetCol, targetRow, targetCol, targetRow});
}

void TKXGridEx::InsertCellsRight(const TKXGridRect& rect) {
    HideEditor();
    const int w = rect.Right - rect.Left + 1;
    if (w <= 0 || rect.Left < 1 || rect.Top < 1 || rect.Right >= FColCount || rect.Bottom >= FRowCount)
        return;
    if (HasContents(FColCount - w, FColCount - 1, rect.Top, rect.Bottom)) return;
    SplitCrossing(rect.Right + 1, FColCount - 1, 0, 0, true, rect);
    ShiftBlock({rect.Left, rect.Top, FColCount - w - 1, rect.Bottom}, rect.Left + w, rect.Top);
    ClearVacated(rect);
}

void TKXGridEx::InsertCellsDown(const TKXGridRect& rect) {
    HideEditor();
    const int h = rect.Bottom - rect.Top + 1;
    if (h <= 0 || rect.Left < 1 || rect.Top < 1 || rect.Right >= FColCount || rect.Bottom >= FRowCount)
        return;
    if (HasContents(rect.Left, rect.Right, FRowCount - h, FRowCount - 1)) return;
    SplitCrossing(0, 0, rect.Bottom + 1, FRowCount - 1, false, rect);
    ShiftBlock({rect.Left, rect.Top, rect.Right, FRowCount - h - 1}, rect.Left, rect.Top + h);
    ClearVacated(rect);
}

void TKXGridEx::DeleteCellsLeft(const TKXGridRect& rect) {
    HideEditor();
    const int w = rect.Right - rect.Left + 1;
    if (w <= 0 || rect.Left < 1 || rect.Top < 1 || rect.Right >= FColCount || rect.Bottom >= FRowCount)
        return;
    SplitCrossing(rect.Right + 1, FColCount - 1, 0, 0, true, rect);
    ShiftBlock({rect.Right + 1, rect.Top, FColCount - 1, rect.Bottom}, rect.Left, rect.Top);
    ClearVacated({FColCount - w, rect.Top, FColCount - 1, rect.Bottom});
}

void TKXGridEx::DeleteCellsUp(const TKXGridRect& rect) {
    HideEditor();
    const int h = rect.Bottom - rect.Top + 1;
    if (h <= 0 || rect.Left < 1 || rect.Top < 1 || rect.Right >= FColCount || rect.Bottom >= FRowCount)
        return;
    // Nothing is named while the cells move; the objects of split ranges are named once they
    // stand in their places.
    const bool autoName = std::exchange(AutoName, false);
    try {
        SplitCrossing(0, 0, rect.Bottom + 1, FRowCount - 1, false, rect);
        ShiftBlock({rect.Left, rect.Bottom + 1, rect.Right, FRowCount - 1}, rect.Left, rect.Top);
        ClearVacated({rect.Left, FRowCount - h, rect.Right, FRowCount - 1});
    } catch (...) {
        AutoName = autoName;
        throw;
    }
    AutoName = autoName;
    CreateViewsName();
}
