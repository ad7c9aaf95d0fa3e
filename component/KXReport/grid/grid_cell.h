#pragma once
// The cells of a grid layout: each cell owns the report object it will become when the grid is
// built into bands, its own font and alignment for objects that are not memos, and the range
// (StartCol..EndCol x StartRow..EndRow) of the merged block it belongs to.
#include "core/base/styles.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/exceptions.h"

#include <memory>
#include <vector>

class TKXView;
class TKXViewReport;

// Index and size errors of the grid, with the grid messages of the class library.
KX_DECLARE_EXCEPTION(EKXInvalidGridOperation, Exception)

// UI texts of the messages.
extern const int KXGridIndexOutOfRange;
extern const int KXGridTooManyDeleted;
extern const int KXGridTooLarge;

// Rectangle of cell coordinates, all four sides inclusive.
struct TKXGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TKXGridRect&, const TKXGridRect&) = default;
};

class TKXCellInfo : public TPersistent {
    KX_CLASS(TKXCellInfo)
  public:
    TKXCellInfo();
    ~TKXCellInfo() override;

    bool MutilCell = false;
    int StartCol = 0, StartRow = 0, EndCol = 0, EndRow = 0;

    TKXView* View() const { return FView.get(); }
    TKXViewReport* Report() const { return FReport; }
    void SetReport(TKXViewReport* report);
    // The range covers more than this one cell.
    bool IsMerged() const { return StartCol != EndCol || StartRow != EndRow; }
    void SetRange(int startCol, int startRow, int endCol, int endRow);

    // Range, merged flag, own font (from the source's Font), own word break and alignments,
    // a view of the source view's kind assigned from it, and the report.
    void Assign(const TPersistent* source) override;
    // Replaces the view by one of another kind, keeping frames, fill and restrictions (and the
    // text settings between memos). Nothing happens when the view is of that kind already.
    void ReCreateView(uint8_t typeCode, const AnsiString& className);

    // Published properties: memo views answer with their own settings, other views with the
    // cell's fields.
    bool IsMemoView() const;
    TColor GetFillColor() const;
    void SetFillColor(TColor value);
    AnsiString GetText() const;
    void SetText(const AnsiString& value);
    const TFont& GetFont() const;
    void SetFont(const TFont& value);
    bool GetAutoWordBreak() const;
    void SetAutoWordBreak(bool value);
    TKXHAlign GetHAlign() const;
    void SetHAlign(TKXHAlign value);
    TKXVAlign GetVAlign() const;
    void SetVAlign(TKXVAlign value);
    // The cell's own font, whatever the view.
    TFont& OwnFont() const { return *FFont; }
    // The cell's own word break and alignments, whatever the view (a memo answers with its own
    // above); a view of another kind shows them again.
    bool OwnAutoWordBreak() const { return FAutoWordBreak; }
    TKXHAlign OwnHAlign() const { return FHAlign; }
    TKXVAlign OwnVAlign() const { return FVAlign; }
    void SetOwnSettings(bool autoWordBreak, TKXHAlign hAlign, TKXVAlign vAlign) {
        FAutoWordBreak = autoWordBreak;
        FHAlign = hAlign;
        FVAlign = vAlign;
    }

  private:
    std::unique_ptr<TFont> FFont;
    bool FAutoWordBreak = false;
    TKXHAlign FHAlign = kxhLeft;
    TKXVAlign FVAlign = kxvTop;
    std::unique_ptr<TKXView> FView;
    TKXViewReport* FReport = nullptr;
};

// One row of cells, and the rows of the grid; every position has its own cell.
using TKXRowCell = std::vector<std::unique_ptr<TKXCellInfo>>;
using TKXCells = std::vector<TKXRowCell>;

// Column letters of a zero-based column number: A..Z, AA..IV; empty outside 0..255.
AnsiString KXGridColumnName(int number);
