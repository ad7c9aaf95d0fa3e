#pragma once
// TKXGridEx, the grid of a grid layout: a spreadsheet of cells that each own a report object,
// with merged ranges, structural edits that keep the ranges whole, the grid block and the cell
// blocks of the clipboard; and the window control that shows it in the grid designer with
// fixed header row and column, scrolling, sizing, selection over merged ranges and an in-place
// editor for memo cells.
#include "grid/grid_cell.h"

#include <QAbstractScrollArea>
#include <QPlainTextEdit>

#include <functional>
#include <optional>
#include <unordered_set>

class TStream;
class TKXGridEx;

enum TKXGridOption : uint16_t {
    kxgoFixedVertLine = 0x1,
    kxgoFixedHorzLine = 0x2,
    kxgoVertLine = 0x4,
    kxgoHorzLine = 0x8,
    kxgoRangeSelect = 0x10,
    kxgoDrawFocusSelected = 0x20,
    kxgoRowSizing = 0x40,
    kxgoColSizing = 0x80,
    kxgoRowMoving = 0x100,
    kxgoColMoving = 0x200,
    kxgoEditing = 0x400,
    kxgoTabs = 0x800,
    kxgoRowSelect = 0x1000,
    kxgoAlwaysShowEditor = 0x2000,
    kxgoThumbTracking = 0x4000,
};
using TKXGridOptions = uint16_t;

enum TBorderStyle { bsNone, bsSingle };

enum TKXGridState { kxgsNormal, kxgsSelecting, kxgsRowSizing, kxgsColSizing, kxgsRowHeaderDblClick };

// The clipboard format of cell blocks.
extern const char* const KXGridCopyFormat;

// The multi-line edit laid over the current memo cell.
class TKXInplaceEdit : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TKXInplaceEdit(TKXGridEx& grid);
    // Fills the edit with the cell's text and font and remembers the text.
    void UpdateContents(TKXCellInfo& cell);
    AnsiString EditText() const;
    const AnsiString& OriginalText() const { return FOriginal; }

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    TKXGridEx& FGrid;
    AnsiString FOriginal;
    // Keys that the grid handles instead of the edit.
    bool PassToGrid(QKeyEvent* event);
};

// Also a TObject, so that scripts can hold the grid of a grid page.
class TKXGridEx : public QAbstractScrollArea, public TObject {
    Q_OBJECT
    KX_CLASS(TKXGridEx)
  public:
    explicit TKXGridEx(QWidget* parent = nullptr);
    ~TKXGridEx() override;

    // --- geometry ---
    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }
    void SetColCount(int value);
    void SetRowCount(int value);
    int FixedCols = 1, FixedRows = 1;
    int DefaultColWidth() const { return FDefaultColWidth; }
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultColWidth(int value);
    void SetDefaultRowHeight(int value);
    int GetColWidth(int index) const;
    int GetRowHeight(int index) const;
    void SetColWidth(int index, int value);
    void SetRowHeight(int index, int value);

    // --- cells ---
    // Null outside the grid.
    TKXCellInfo* Cells(int col, int row) const;
    // The owner of the range that holds the position; null outside the grid.
    TKXCellInfo* GetCellInfo(int col, int row) const;
    bool IsMergedCell(int col, int row) const;
    void InitCell(TKXCellInfo& cell, int col, int row);
    void MergeCell(int startCol, int startRow, int endCol, int endRow);
    void MergeSelection();
    void SplitCell(int startCol, int startRow, int endCol, int endRow);
    void InsertRow(int index, bool refresh);
    void InsertColumn(int index, bool refresh);
    virtual void DeleteRow(int index, bool refresh);
    virtual void DeleteColumn(int index, bool refresh);
    void InsertCellsRight(const TKXGridRect& rect);
    void InsertCellsDown(const TKXGridRect& rect);
    void DeleteCellsLeft(const TKXGridRect& rect);
    void DeleteCellsUp(const TKXGridRect& rect);
    // These and the other block operations first close the in-place editor, writing its text
    // into its cell, so that the text cannot land in a cell that moved or was cleared.
    void ClearCells(const TKXGridRect& rect);
    void CreateViewsName();
    void SetParentReport(TKXViewReport* report);
    TKXViewReport* ParentReport() const { return FReport; }
    void ResetGrid();
    void Assign(const TKXGridEx& source);
    bool AutoName = true;
    int NameCounter() const { return FNameCounter; }
    // Every data cell belongs to exactly one rectangular range whose cells all agree on it,
    // and no range touches the fixed row or column; for tests and debugging.
    bool CheckRanges(std::string* fault = nullptr) const;

    // --- streams and clipboard ---
    void SaveToStream(TStream& stream);
    // Row heights and column widths beyond any paper are limited, noted under `owner` (the
    // grid's page) or the grid's class name.
    void LoadFromStream(TStream& stream, const AnsiString& owner = AnsiString());
    void SaveCellToStream(TStream& stream, TKXCellInfo& cell);
    void LoadCellFromStream(TStream& stream, int col, int row, int colOffset, int rowOffset);
    void SaveCellsToStream(TStream& stream, TKXGridRect rect);
    void LoadCellsFromStream(TStream& stream, TKXGridRect rect);
    // As LoadCellsFromStream, with the cells read kept out of the report while they read, so
    // that a name read is not looked for among all the report's objects. For blocks whose
    // names are known to be free, or are given new ones after.
    void LoadCellsApart(TStream& stream, TKXGridRect rect);
    bool CanCut() const { return true; }
    bool CanCopy() const { return true; }
    bool CanPaste() const;
    void CopyToClipboard(const TKXGridRect& rect);
    void CutToClipboard(const TKXGridRect& rect);
    void PasteFromClipboard(const TKXGridRect& rect);

    // --- selection ---
    int GetCol() const { return FCurCol; }
    int GetRow() const { return FCurRow; }
    TKXGridRect GetSelection();
    void SetSelection(const TKXGridRect& rect);
    // The merge-closed rectangle that holds `rect`.
    TKXGridRect GrowOverRanges(TKXGridRect rect) const;
    void MoveCurrent(int col, int row, bool moveAnchor, bool show);
    void FocusCell(int col, int row, bool moveAnchor);
    virtual bool SelectCell(int col, int row);

    // --- control ---
    TKXGridOptions Options = 0x4FF;
    bool DefaultDrawing = true;
    bool DrawViews = false;
    TColor Color = TColor(0xFF000005);
    TColor FixedColor = TColor(0xFF00000F);
    TFont& Font() const { return *FFont; }
    int DropDownCol = -1, DropDownRow = -1;
    TKXGridState State() const { return FState; }
    // What the last press hit: a header cell, or a column or row header with the right button.
    bool FixedCellClicked() const { return FFixedCellClicked; }
    void ClearFixedCellClicked() { FFixedCellClicked = false; }
    bool ColHeaderRightClicked() const { return FColHeaderRightClicked; }
    bool RowHeaderRightClicked() const { return FRowHeaderRightClicked; }
    int LeftCol() const { return FLeftCol; }
    int TopRow() const { return FTopRow; }
    void SetTopLeft(int col, int row);
    // Pixel rectangle of the whole range holding the cell, in viewport coordinates.
    QRect GetCellRect(int col, int row) const;
    void MouseToCell(int x, int y, int& col, int& row) const;
    void InvalidateCell(int col, int row);
    void InvalidateGrid();
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    void ShowEditor();
    void HideEditor();
    bool EditorMode() const { return FEditorMode; }
    TKXInplaceEdit* Editor() const { return FEditor; }
    virtual bool CanEditShow() const;
    void UpdateEdit();
    // Renders the whole grid area at its current scroll position.
    QImage Render(int width, int height);

    std::function<void(TKXGridEx&, int)> OnInsertRowHook, OnDeleteRowHook;
    std::function<void(TKXGridEx&, int, int)> OnRowCountHook;
    std::function<void(TKXGridEx&)> OnBeginSizingHook;
    // Before and after the editor's text goes into a cell.
    std::function<void(TKXGridEx&, TKXCellInfo&)> OnCellTextHook, OnCellTextSet;
    std::function<void(int, int)> OnMouseOverCellHook;
    std::function<void(int, int, int)> OnMouseDownHook;
    std::function<void(TKXGridEx&, int, int, bool&)> OnSelectCell;
    std::function<void(TKXGridEx&)> OnClick, OnDblClick, OnRowHeaderDblClick;
    // A left click on a row header, after the row was selected; viewport pixels.
    std::function<void(TKXGridEx&, int x, int y)> OnRowHeaderClick;
    // Key events run before the grid's own handling; a handler that sets the key to 0 takes it.
    std::function<void(TKXGridEx&, int& key, Qt::KeyboardModifiers shift)> OnKeyDown, OnKeyUp;
    std::function<void(TKXGridEx&, int& key)> OnKeyPress;
    // The focus came to the grid (or its editor) from elsewhere.
    std::function<void(TKXGridEx&)> OnEnter;
    // Something dragged over the grid, from `source` (null from another program), at viewport
    // pixels; OnDragOver sets `accept`, which starts false. OnDragDrop follows an accepted drop.
    std::function<void(TKXGridEx&, QObject* source, int x, int y, bool& accept)> OnDragOver;
    std::function<void(TKXGridEx&, QObject* source, int x, int y)> OnDragDrop;

  protected:
    // Every event enters the engine guarded: an exception ends in the error box.
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    friend class TKXInplaceEdit;
    friend class TKXGridPainter;
    TKXCells FCells;
    int FColCount = 0, FRowCount = 0;
    int FDefaultColWidth = 64, FDefaultRowHeight = 24;
    std::optional<std::vector<int>> FColWidths, FRowHeights;
    TKXViewReport* FReport = nullptr;
    std::unique_ptr<TFont> FFont;
    int FNameCounter = 1;
    // The upper-case names of the report's objects that a name made of a base name and the
    // name counter could meet (those ending in a number not below the counter), and the count
    // of name changes when they were last brought up to date.
    std::unordered_set<AnsiString> FTakenNames;
    std::optional<uint64_t> FTakenNamesAt;
    bool FLoading = false;
    bool FDrawingEnabled = true;
    // Control state.
    int FLeftCol = 1, FTopRow = 1, FCurCol = 1, FCurRow = 1, FAnchorCol = 1, FAnchorRow = 1;
    // Pixels of the only scrollable column scrolled out on the left, when it is wider than the
    // window: the horizontal scroll bar then scrolls within it.
    int FColOffset = 0;
    TKXGridState FState = kxgsNormal;
    TBorderStyle FBorderStyle = bsSingle;
    int FSizingIndex = -1, FSizingPos = 0, FSizingStart = 0;
    TKXInplaceEdit* FEditor = nullptr;
    bool FEditorMode = false;
    int FEditCol = -1, FEditRow = -1;
    int FPressedCol = -1, FPressedRow = -1;
    bool FColHeaderRightClicked = false, FRowHeaderRightClicked = false, FFixedCellClicked = false;

    TKXCellInfo& At(int col, int row) const { return *FCells[size_t(row)][size_t(col)]; }
    std::unique_ptr<TKXCellInfo> NewCell(int col, int row);
    void SizeChanged();
    void Repaint();
    void ResizeColumns(int count);
    void ResizeRows(int count);
    void CheckGridSize(int count) const;
    // Default cells over the rectangle (clamped to the data cells); the editor is left alone.
    void ResetCells(const TKXGridRect& rect);
    void ClearVacated(const TKXGridRect& rect);
    void ShiftBlock(const TKXGridRect& source, int targetCol, int targetRow);
    void SplitCrossing(int fromCol, int toCol, int fromRow, int toRow, bool horizontal,
                       const TKXGridRect& rect);
    bool HasContents(int fromCol, int toCol, int fromRow, int toRow) const;
    // Structural helpers.
    void RotateRowDown(int index);
    void RotateColumnRight(int index);
    void CloseRangesAcrossRow(int index);
    void CloseRangesAcrossColumn(int index);
    void ShrinkRangesForColumn(int index);
    void ShrinkRangesForRow(int index);
    void RotateRowUp(int index);
    void RotateColumnLeft(int index);
    void CollectNames(std::vector<AnsiString>& names) const;
    // Names the unnamed owner cells of the rectangle as CreateViewsName does, against the names
    // collected by an earlier paste when no object has been named since (`namesKnown`).
    void NameViewsIn(const TKXGridRect& rect, bool namesKnown);
    // Control helpers.
    int ColumnX(int col) const;
    int RowY(int row) const;
    int FixedWidth() const;
    int FixedHeight() const;
    void UpdateScrollBars();
    // The largest first scrollable column (row) from which the rest still fills the window.
    int MaxLeftCol() const;
    // The single scrollable column is wider than the window; 0 when not, else how far it scrolls.
    int ColumnScrollRange() const;
    int MaxTopRow() const;
    void ScrollIntoView(int col, int row);
    void ClampCurrent();
    bool SizingGrab(int x, int y, TKXGridState& state, int& index, int& start) const;
    void MoveAnchor(int col, int row);
    void SelectHeader(int col, int row);
    // What every press does first: the hook, the editor hidden, the flags cleared, the pressed
    // fixed cell tracked and the focus taken.
    void BeginPress(int x, int y, int& col, int& row);
    void KeyNavigate(QKeyEvent* event);
    // OnKeyDown, then Esc and the navigation keys; false when the handler took the key.
    bool KeyDown(QKeyEvent* event);
    // OnKeyPress with the event's character; false when the handler took it.
    bool KeyPress(QKeyEvent* event);
    // The focus moved between this grid, its editor and other windows.
    void FocusEntered();
    void FocusLeft(Qt::FocusReason reason);
    bool FFocusInside = false;
    void SetEditText(const AnsiString& text);
    int PageWidth() const;
    int PageHeight() const;
    bool IsSelected(const TKXCellInfo& cell) const;
};
