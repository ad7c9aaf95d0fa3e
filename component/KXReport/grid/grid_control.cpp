// The grid as a window control: layout and scrolling, painting of merged ranges, sizing rows
// and columns with the mouse, and selection with mouse and keys.
#include "core/objects/picture_drawing.h"
#include "core/objects/subreport_view.h"
#include "core/objects/view.h"
#include "grid/grid.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"
#include "core/base/resource_manager.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <map>
#include <set>

namespace {

constexpr TColor FixedLineColor = 0x000000;
constexpr TColor DataLineColor = 0xC0C0C0;
constexpr TColor SelectionColor = 0xE7D7CE;
constexpr TColor SelectedTextColor = 0xFFFFFF;
constexpr TColor WindowTextColor = TColor(0xFF000008);
constexpr int GrabZone = 3; // pixels each side of a line: a 7-pixel zone

// The cast matters: where char is signed, a byte such as 0x81 would be negative and fail both
// comparisons. BreakLines relies on this test so as not to split a two-byte character.
bool IsLeadByte(char c) {
    const auto b = uint8_t(c);
    return b >= 0x81 && b <= 0xFE;
}

// The text broken into lines at CR LF and, with `wrap`, where a line grows wider than `width`.
std::vector<AnsiString> BreakLines(TCanvas& canvas, const AnsiString& text, int width, bool wrap) {
    // The result has at least one line: empty text gives one empty line, and text with n line ends
    // gives at least n + 1, so a CR LF at the very end adds an empty last line.
    std::vector<AnsiString> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find("\r\n", start);
        AnsiString line = text.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start);
        // A line of one byte is left alone however narrow the width. Each pass cuts off at least
        // one byte, so the loop ends.
        while (wrap && line.size() > 1 && canvas.TextWidth(line) > width) {
            size_t fit = 0;
            for (size_t i = 0; i < line.size();) {
                const size_t next = i + (IsLeadByte(line[i]) && i + 1 < line.size() ? 2 : 1);
                // The i > 0 test accepts the first character even when it alone is wider than the
                // column; otherwise nothing would fit and the line could not be shortened.
                if (i > 0 && canvas.TextWidth(line.substr(0, next)) > width) break;
                fit = i = next;
            }
            // The search starts at fit, the first byte that did not fit, so a blank just past the
            // edge still ends this line. With room for five characters, "ab cd ef" has fit 5 and a
            // blank at 5, giving "ab cd " and "ef".
            const size_t blank = line.rfind(' ', fit);
            // The blank stays at the end of the upper line. With no blank, or one only at position
            // 0, the line is cut inside the word where the width ran out.
            const size_t cut = blank != AnsiString::npos && blank > 0 ? blank + 1 : std::max<size_t>(fit, 1);
            lines.push_back(line.substr(0, cut));
            line = line.substr(cut);
        }
        lines.push_back(line);
        if (end == AnsiString::npos) break;
        start = end + 2;
    }
    return lines;
}

} // namespace

// Paints the grid on a canvas at 96 pixels per inch.
class TKXGridPainter {
  public:
    // The painter keeps references to the grid and the canvas, so both must outlive it.
    TKXGridPainter(TKXGridEx& grid, TCanvas& canvas, int width, int height)
        : G(grid), C(canvas), W(width), H(height) {}

    // The window is split into four areas: the fixed corner, the fixed rows above the scrolled
    // columns, the fixed columns beside the scrolled rows, and the data. Each is painted with its
    // own clip, so cells scrolled partly out of view do not run over the headers.
    void Paint() {
        C.Brush().SetColor(G.Color);
        C.FillRect({0, 0, W, H});
        const int fw = G.FixedWidth(), fh = G.FixedHeight();
        PaintArea(0, G.FixedCols, 0, G.FixedRows, {0, 0, fw, fh});
        PaintArea(G.FLeftCol, G.FColCount, 0, G.FixedRows, {fw, 0, W, fh});
        PaintArea(0, G.FixedCols, G.FTopRow, G.FRowCount, {0, fh, fw, H});
        PaintArea(G.FLeftCol, G.FColCount, G.FTopRow, G.FRowCount, {fw, fh, W, H});
    }

  private:
    TKXGridEx& G;
    TCanvas& C;
    int W, H;

    // Every owner of the positions visible in the area, drawn once over its whole range.
    void PaintArea(int col0, int col1, int row0, int row1, TRect area) {
        if (area.Right <= area.Left || area.Bottom <= area.Top) return;
        // A merged range has one owner for all its positions, so the loops meet the same owner
        // repeatedly. The set lets it be painted once per area, even when its first cell is
        // scrolled out of view.
        std::set<const TKXCellInfo*> drawn;
        for (int c = col0; c < col1 && G.ColumnX(c) < area.Right; ++c)
            for (int r = row0; r < row1 && G.RowY(r) < area.Bottom; ++r) {
                TKXCellInfo* owner = G.GetCellInfo(c, r);
                if (!owner || !drawn.insert(owner).second) continue;
                PaintCell(*owner, area);
            }
    }

    // Right and Bottom are exclusive and are also where the grid lines go. Columns of 50 and 60
    // pixels starting at x 30 give Right = 30 + 51 + 60 = 141; the line between them falls inside
    // the range and is not drawn. A range begun before the first visible line gets coordinates
    // left of or above its area.
    TRect RangeRect(const TKXCellInfo& cell) const {
        const int x = G.ColumnX(cell.StartCol), y = G.RowY(cell.StartRow);
        return {x, y, G.ColumnX(cell.EndCol) + G.GetColWidth(cell.EndCol),
                G.RowY(cell.EndRow) + G.GetRowHeight(cell.EndRow)};
    }

    // The order counts: grid lines first, then the fill, then the edge of a fixed cell, and the
    // contents last under a tighter clip. Drawn earlier, the contents would be covered by the
    // fill.
    void PaintCell(const TKXCellInfo& cell, const TRect& area) {
        const TRect rect = RangeRect(cell);
        TRegion clip(area);
        C.SelectClipRgn(&clip);
        // One fixed coordinate is enough to make a cell fixed. That picks its line options and
        // line colour, and keeps it out of the selection highlight.
        const bool fixed = cell.StartCol < G.FixedCols || cell.StartRow < G.FixedRows;
        const bool vert = G.Options & (fixed ? kxgoFixedVertLine : kxgoVertLine);
        const bool horz = G.Options & (fixed ? kxgoFixedHorzLine : kxgoHorzLine);
        C.Brush().SetColor(fixed ? FixedLineColor : DataLineColor);
        // The strip lies one pixel outside the cell and reaches one pixel below it, so the corner
        // where both lines meet is covered whichever of the two options is on.
        if (vert) C.FillRect({rect.Right, rect.Top, rect.Right + 1, rect.Bottom + 1});
        if (horz) C.FillRect({rect.Left, rect.Bottom, rect.Right + 1, rect.Bottom + 1});
        const bool selected = !fixed && G.IsSelected(cell);
        const bool focused = G.hasFocus() && cell.StartCol == G.FCurCol && cell.StartRow == G.FCurRow;
        // With the focus in the grid, the current cell keeps its normal colours so that it stands
        // out from the rest of the selection, unless kxgoDrawFocusSelected asks for the highlight
        // there too.
        const bool highlight = selected && (!focused || (G.Options & kxgoDrawFocusSelected));
        if (G.DefaultDrawing) {
            // The selection colour comes before the cell's own fill, and the grid's colours serve
            // only for a cell whose fill is clNone.
            TColor fill = cell.GetFillColor();
            if (highlight)
                fill = SelectionColor;
            else if (fill == clNone)
                fill = fixed ? G.FixedColor : G.Color;
            C.Brush().SetColor(fill);
            C.FillRect(rect);
        }
        if (fixed && (vert || horz)) DrawFixedEdge(cell, rect);
        // The contents are held to the part of the cell inside the area, so long text or a large
        // view cannot spill onto the grid lines or the neighbouring cells.
        TRegion inner(TRect{std::max(rect.Left, area.Left), std::max(rect.Top, area.Top),
                            std::min(rect.Right, area.Right), std::min(rect.Bottom, area.Bottom)});
        C.SelectClipRgn(&inner);
        DrawCell(cell, rect, area, highlight);
        // The clip is removed so that it does not limit what is drawn next on this canvas.
        C.SelectClipRgn(nullptr);
    }

    // A raised inner edge, or the cell inverted while the mouse holds it down.
    void DrawFixedEdge(const TKXCellInfo& cell, const TRect& rect) {
        // BeginPress records the pressed position and mouseReleaseEvent clears it. It is compared
        // with the start of the range, which is where a fixed cell's owner begins.
        if (G.FPressedCol == cell.StartCol && G.FPressedRow == cell.StartRow) {
            if (QPainter* painter = C.Painter()) {
                // This mode flips the pixels already there, whatever the brush colour, so it has
                // to run after the fill. The normal mode must come back, or later drawing through
                // this painter would invert as well.
                painter->setCompositionMode(QPainter::RasterOp_NotDestination);
                painter->fillRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top),
                                  Qt::black);
                painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            return;
        }
        C.Brush().SetColor(TColor(0xFF000014)); // button highlight
        C.FillRect({rect.Left, rect.Top, rect.Right, rect.Top + 1});
        C.FillRect({rect.Left, rect.Top, rect.Left + 1, rect.Bottom});
        // The shadow is drawn after the highlight and so takes the two corner pixels they share,
        // at the bottom left and the top right.
        C.Brush().SetColor(TColor(0xFF000010)); // button shadow
        C.FillRect({rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom});
        C.FillRect({rect.Right - 1, rect.Top, rect.Right, rect.Bottom});
    }

    // Headers are told from data by column 0 and row 0 here, not by FixedCols and FixedRows. The
    // corner cell at 0, 0 gets no contents, as neither header branch applies to it.
    void DrawCell(const TKXCellInfo& cell, const TRect& rect, const TRect& area, bool selected) {
        const int c = cell.StartCol, r = cell.StartRow;
        if (c > 0 && r > 0) {
            // The frames are drawn before the clip shrinks by a pixel on each side, so they can
            // use the cell's outermost pixels. DrawView later switches the view's own frames off,
            // which keeps them from being drawn twice.
            DrawFrames(*cell.View(), rect);
            if (!selected && dynamic_cast<TKXSubReportView*>(cell.View())) {
                C.Pen().SetColor(0);
                C.Brush().SetColor(0xC0C0C0);
                C.Rectangle(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
            }
            TRegion clip(TRect{std::max(rect.Left + 1, area.Left), std::max(rect.Top + 1, area.Top),
                               std::min(rect.Right - 1, area.Right), std::min(rect.Bottom - 1, area.Bottom)});
            C.SelectClipRgn(&clip);
            const bool script = cell.View()->HasBoundScriptEvents();
            // With DrawViews the marker is drawn after the view, whose image would otherwise cover
            // it. Without it the marker goes first and the text is drawn over it.
            if (G.DrawViews) {
                DrawView(*cell.View(), rect, area, selected);
                if (script) DrawMarker("KX_SCRIPT", rect.Left + 1, rect.Top + 1);
                return;
            }
            if (script) DrawMarker("KX_SCRIPT", rect.Left + 1, rect.Top + 1);
            DrawText(cell, rect, selected);
            // The hook behind mouse moves decides where this marker stands; the position is
            // compared with the first cell of the range.
            if (c == G.DropDownCol && r == G.DropDownRow)
                DrawMarker("KX_DropDownField", rect.Right - 16, rect.Top);
            return;
        }
        C.Font().Assign(&G.Font());
        C.Font().SetColor(WindowTextColor);
        // A clear brush keeps TextOut from painting a background box over the cell's fill. It is
        // set back to solid at the end because the FillRect calls for the next cells need it.
        C.Brush().SetStyle(bsClear);
        if (r == 0 && c > 0) {
            // Column 0 holds the row headers, so names start from index 0 at column 1.
            const AnsiString name = KXGridColumnName(c - 1);
            const TSize size = C.TextExtent(name);
            C.TextOut((rect.Left + rect.Right - size.cx) / 2, (rect.Top + rect.Bottom - size.cy) / 2, name);
        } else if (c == 0 && r > 0) {
            // A row header shows two texts: the row number at the top left, and the cell's own
            // text at the right, centred vertically, each two pixels from its edge.
            C.TextOut(rect.Left + 2, rect.Top + 2, IntToStr(r));
            const AnsiString text = cell.GetText();
            const TSize size = C.TextExtent(text);
            C.TextOut(rect.Right - 2 - size.cx, (rect.Top + rect.Bottom - size.cy) / 2, text);
        }
        C.Brush().SetStyle(bsSolid);
    }

    // The designer's small bitmaps; a build without them draws no marker.
    void DrawMarker(const char* name, int x, int y) {
        // The bitmaps are kept for the life of the program and shared by all painters. A bitmap
        // that failed to load is stored as null, so it is not looked for again at each paint.
        static std::map<std::string, std::unique_ptr<TBitmap>> bitmaps;
        auto found = bitmaps.find(name);
        if (found == bitmaps.end()) {
            std::unique_ptr<TBitmap> bitmap;
            try {
                bitmap = KXLoadBitmap(name);
            } catch (const Exception&) {
            }
            found = bitmaps.emplace(name, std::move(bitmap)).first;
        }
        if (found->second) C.Draw(x, y, found->second.get());
    }

    void DrawFrames(const TKXView& view, const TRect& rect) {
        int left = rect.Left, top = rect.Top, right = rect.Right, bottom = rect.Bottom;
        // The order left, top, right, bottom must match the indexes of view.Frame and the cases of
        // the switch below, so that each width goes with its own side.
        const int widths[4] = {view.LeftFrame().GetspWidth(), view.TopFrame().GetspWidth(),
                               view.RightFrame().GetspWidth(), view.BottomFrame().GetspWidth()};
        for (int i = 0; i < 4; ++i) {
            const TKXFrameLine& line = view.Frame(i);
            if (!line.Visible) continue;
            // A line is drawn as parallel one-pixel lines, never more than fill the cell.
            const int across = i % 2 == 0 ? right - left : bottom - top;
            // A visible line of width 0 still gets one pixel, and a width of 5 in a cell 3 pixels
            // across becomes 3. The inner max keeps the upper limit at 1 or more, since clamp is
            // undefined when its limits cross.
            const int w = std::clamp(widths[i], 1, std::max(across, 1));
            C.Pen().SetColor(line.Color);
            C.Pen().SetStyle(line.Style);
            C.Pen().SetWidth(1);
            for (int k = 0; k < w; ++k) {
                switch (i) {
                case 0:
                    C.MoveTo(left + k, top), C.LineTo(left + k, bottom);
                    break;
                case 1:
                    C.MoveTo(left, top + k), C.LineTo(right, top + k);
                    break;
                case 2:
                    // Right and bottom lines start at the last pixel inside the rectangle, hence
                    // the -1, and grow inwards.
                    C.MoveTo(right - 1 - k, top), C.LineTo(right - 1 - k, bottom);
                    break;
                default:
                    C.MoveTo(left, bottom - 1 - k), C.LineTo(right, bottom - 1 - k);
                    break;
                }
            }
        }
        // The last frame line may have left a dashed or dotted style in the pen; the diagonals are
        // drawn solid.
        C.Pen().SetStyle(psSolid);
        const int kind = view.DiagonalKind;
        if (kind < 1 || kind > 6) return;
        // The diagonals take the colour of the left frame line, even when that line itself is not
        // visible.
        C.Pen().SetColor(view.LeftFrame().Color);
        C.Pen().SetWidth(1);
        const int midX = (left + right) / 2, midY = (top + bottom) / 2;
        auto line = [&](int x0, int y0, int x1, int y1) { C.MoveTo(x0, y0), C.LineTo(x1, y1); };
        // Kinds 1 to 3 start from the top left corner and 4 to 6 end at the top right. The first
        // kind of each group is the full diagonal, the second a pair of lines to the middles of
        // the two opposite sides, and the third all three lines.
        if (kind == 1 || kind == 3) line(left, top, right, bottom);
        if (kind == 2 || kind == 3) line(left, top, midX, bottom), line(left, top, right, midY);
        if (kind == 4 || kind == 6) line(left, bottom, right, top);
        if (kind == 5 || kind == 6) line(left, midY, right, top), line(midX, bottom, right, top);
    }

    void DrawText(const TKXCellInfo& cell, const TRect& rect, bool selected) {
        const AnsiString text = cell.GetText();
        if (text.empty()) return;
        // The font must be set before BreakLines and TextHeight are called, because both measure
        // with the font the canvas holds.
        C.Font().Assign(&cell.GetFont());
        if (selected) C.Font().SetColor(SelectedTextColor);
        C.Brush().SetStyle(bsClear);
        const int width = rect.Right - rect.Left;
        const std::vector<AnsiString> lines = BreakLines(C, text, width, cell.GetAutoWordBreak());
        const int lineHeight = C.TextHeight("Wg");
        const int textHeight = lineHeight * int(lines.size());
        // Text taller than its cell is not moved back inside: three lines of 10 pixels centred in
        // a cell of 20 start at -5 from its top. The clip set in DrawCell cuts off what sticks
        // out.
        int y = rect.Top;
        if (cell.GetVAlign() == kxvCenter)
            y += (rect.Bottom - rect.Top - textHeight) / 2;
        else if (cell.GetVAlign() == kxvBottom)
            y = rect.Bottom - textHeight;
        for (const AnsiString& line : lines) {
            const int w = C.TextWidth(line);
            int x = rect.Left;
            // Whatever is neither right nor left is centred, so any further alignment value lands
            // in the middle.
            if (cell.GetHAlign() == kxhRight)
                x = rect.Right - w;
            else if (cell.GetHAlign() != kxhLeft)
                x = rect.Left + (width - w) / 2;
            C.TextOut(x, y, line);
            y += lineHeight;
        }
        C.Brush().SetStyle(bsSolid);
    }

    // The view drawn over the whole range into an image of only the part that shows: a range
    // may be far larger than the window.
    void DrawView(TKXView& view, const TRect& rect, const TRect& area, bool selected) {
        const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
        // The part of the range inside the area; it fixes the size of the image and where it is
        // placed on the canvas. Nothing is drawn when it is empty.
        const TRect shown{std::max(rect.Left, area.Left), std::max(rect.Top, area.Top),
                          std::min(rect.Right, area.Right), std::min(rect.Bottom, area.Bottom)};
        if (w <= 0 || h <= 0 || shown.Right <= shown.Left || shown.Bottom <= shown.Top) return;
        QImage image(shown.Right - shown.Left, shown.Bottom - shown.Top, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends this canvas before the image is drawn onto the grid's own
            // canvas.
            TCanvas canvas(&image);
            const TColor fill = view.FillColor;
            // The stored place is kept as it is: in pixels and back it would be rounded, and
            // drawing a cell would change the layout.
            const int32_t left = view.mmLeft, top = view.mmTop, width = view.mmWidth, height = view.mmHeight;
            bool visible[4];
            // DrawCell has already painted the frames on the cell, so they are hidden while the
            // view draws. The old settings are kept in order to be put back afterwards.
            for (int i = 0; i < 4; ++i)
                visible[i] = view.Frame(i).Visible, view.Frame(i).Visible = false;
            const int offsetX = view.OffsetX, offsetY = view.OffsetY;
            if (selected) view.FillColor = SelectionColor;
            view.OffsetX = view.OffsetY = 0;
            // The view gets the full size of the range, shifted so that the visible part falls on
            // the image. A range starting at x -300 in an area starting at 40 has shown.Left 40,
            // so the view is placed at -340.
            view.SetspBounds(rect.Left - shown.Left, rect.Top - shown.Top, w - 1, h - 1);
            // Drawing changes the report's own view, not a copy. The exception is caught here so
            // that the restoring lines below still run; leaving early would keep the selection
            // colour and the cell's pixel bounds in the report.
            try {
                view.Draw(canvas);
            } catch (const Exception&) {
                // A view that cannot draw itself here leaves its cell empty.
            }
            view.mmLeft = left, view.mmTop = top, view.mmWidth = width, view.mmHeight = height;
            for (int i = 0; i < 4; ++i)
                view.Frame(i).Visible = visible[i];
            view.OffsetX = offsetX, view.OffsetY = offsetY;
            view.FillColor = fill;
        }
        QPainter* painter = C.Painter();
        if (painter) painter->drawImage(shown.Left, shown.Top, image);
    }
};

// --- layout ------------------------------------------------------------------------------------

int TKXGridEx::FixedWidth() const {
    // Each column takes its width plus one pixel for the grid line at its right, so a single fixed
    // column of 40 gives 41. The same extra pixel is counted in all the layout sums below.
    int x = 0;
    for (int c = 0; c < FixedCols; ++c)
        x += GetColWidth(c) + 1;
    return x;
}

int TKXGridEx::FixedHeight() const {
    int y = 0;
    for (int r = 0; r < FixedRows; ++r)
        y += GetRowHeight(r) + 1;
    return y;
}

// Fixed columns are measured from 0, the others from the fixed edge, forwards or backwards from
// FLeftCol. With a fixed width of 41, FLeftCol 3, no offset and columns of 50, column 5 is at 41 +
// 2 * 51 = 143 and column 2 at -10. The backward loop gives a merged range that starts left of the
// view its true origin.
int TKXGridEx::ColumnX(int col) const {
    if (col < FixedCols) {
        int x = 0;
        for (int c = 0; c < col; ++c)
            x += GetColWidth(c) + 1;
        return x;
    }
    // FColOffset is a shift in pixels within the first column; UpdateScrollBars keeps it at 0
    // unless the grid has a single scrollable column wider than the view.
    int x = FixedWidth() - FColOffset;
    for (int c = FLeftCol; c < col; ++c)
        x += GetColWidth(c) + 1;
    for (int c = col; c < FLeftCol; ++c)
        x -= GetColWidth(c) + 1;
    return x;
}

// Works as ColumnX does, but rows have no pixel offset and scroll by whole rows.
int TKXGridEx::RowY(int row) const {
    if (row < FixedRows) {
        int y = 0;
        for (int r = 0; r < row; ++r)
            y += GetRowHeight(r) + 1;
        return y;
    }
    int y = FixedHeight();
    for (int r = FTopRow; r < row; ++r)
        y += GetRowHeight(r) + 1;
    for (int r = row; r < FTopRow; ++r)
        y -= GetRowHeight(r) + 1;
    return y;
}

// Covers the whole merged range that owns the position. The second corner given to QRect is
// inclusive, which is why 1 is taken off. A position without a cell gives an empty rectangle.
QRect TKXGridEx::GetCellRect(int col, int row) const {
    const TKXCellInfo* cell = Cells(col, row);
    if (!cell) return {};
    const int x = ColumnX(cell->StartCol), y = RowY(cell->StartRow);
    return QRect(QPoint(x, y), QPoint(ColumnX(cell->EndCol) + GetColWidth(cell->EndCol) - 1,
                                      RowY(cell->EndRow) + GetRowHeight(cell->EndRow) - 1));
}

// Sets both results or neither: a point outside the viewport, or past the last column or row,
// gives -1 for both, so callers may test just one of them.
void TKXGridEx::MouseToCell(int x, int y, int& col, int& row) const {
    col = row = -1;
    const int width = viewport()->width(), height = viewport()->height();
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    // After the last fixed column the loop jumps to FLeftCol, skipping the columns scrolled away.
    // Fixed columns are tried first and so win over a scrolled column that reaches beneath them.
    for (int c = 0; c < FColCount; c = (c + 1 == FixedCols ? std::max(FLeftCol, c + 1) : c + 1)) {
        const int left = ColumnX(c);
        if (left > x) break;
        // The grid line at the right still belongs to its column, so there are no gaps between
        // cells.
        if (x < left + GetColWidth(c) + 1) {
            col = c;
            break;
        }
    }
    for (int r = 0; r < FRowCount; r = (r + 1 == FixedRows ? std::max(FTopRow, r + 1) : r + 1)) {
        const int top = RowY(r);
        if (top > y) break;
        if (y < top + GetRowHeight(r) + 1) {
            row = r;
            break;
        }
    }
    if (col < 0 || row < 0) col = row = -1;
}

int TKXGridEx::PageWidth() const {
    // Counts the columns from FLeftCol that fit entirely, their lines included. The result is at
    // least 1, so paging moves on even where one column is wider than the window.
    int x = FixedWidth(), n = 0;
    for (int c = FLeftCol; c < FColCount && (x += GetColWidth(c) + 1) <= viewport()->width(); ++c)
        ++n;
    return std::max(n, 1);
}

int TKXGridEx::PageHeight() const {
    int y = FixedHeight(), n = 0;
    for (int r = FTopRow; r < FRowCount && (y += GetRowHeight(r) + 1) <= viewport()->height(); ++r)
        ++n;
    return std::max(n, 1);
}

namespace {

// The largest first scrollable line from which the lines to the end still fill `space`.
int MaxFirst(int fixed, int count, int space, const std::function<int(int)>& size) {
    int used = 0, first = count - 1;
    for (int i = count - 1; i >= fixed; --i) {
        used += size(i) + 1;
        if (used > space) break;
        first = i;
    }
    // Keeps the result from falling below the fixed lines when there is nothing after them.
    // UpdateScrollBars needs this for valid clamp limits.
    return std::max(first, fixed);
}

} // namespace

namespace {

constexpr int ScrollRange = 127;

// A first scrollable line as a scroll bar position 0..127 and back.
int ToScrollPosition(int first, int fixed, int maxFirst) {
    return maxFirst > fixed
               ? int((int64_t(first - fixed) * ScrollRange + (maxFirst - fixed) / 2) / (maxFirst - fixed))
               : 0;
}

int FromScrollPosition(int position, int fixed, int maxFirst) {
    return fixed + int((int64_t(position) * (maxFirst - fixed) + ScrollRange / 2) / ScrollRange);
}

} // namespace

int TKXGridEx::MaxLeftCol() const {
    return MaxFirst(FixedCols, FColCount, viewport()->width() - FixedWidth(),
                    [this](int c) { return GetColWidth(c); });
}

int TKXGridEx::MaxTopRow() const {
    return MaxFirst(FixedRows, FRowCount, viewport()->height() - FixedHeight(),
                    [this](int r) { return GetRowHeight(r); });
}

int TKXGridEx::ColumnScrollRange() const {
    // A grid with exactly one scrollable column cannot scroll by columns, so it scrolls by pixels
    // when that column is too wide. A column of 900 in a viewport of 700 with 41 fixed pixels
    // gives 901 - 659 = 242. A result of 0 means scrolling by columns.
    if (FColCount != FixedCols + 1) return 0;
    return std::max(GetColWidth(FixedCols) + 1 - (viewport()->width() - FixedWidth()), 0);
}

void TKXGridEx::UpdateScrollBars() {
    // The limits depend on the sizes, the counts and the viewport, so this must run after any of
    // them changes. It also brings FLeftCol, FTopRow and FColOffset back into range.
    const int maxLeft = MaxLeftCol(), maxTop = MaxTopRow();
    FLeftCol = std::clamp(FLeftCol, FixedCols, maxLeft);
    FTopRow = std::clamp(FTopRow, FixedRows, maxTop);
    const int pixels = ColumnScrollRange();
    FColOffset = std::clamp(FColOffset, 0, pixels);
    // Without the blockers, setValue would lead back into scrollContentsBy. That would replace the
    // exact first row and column with ones rounded through the 127 positions, and call this method
    // again.
    const QSignalBlocker h(horizontalScrollBar()), v(verticalScrollBar());
    if (pixels > 0) {
        horizontalScrollBar()->setRange(0, pixels);
        horizontalScrollBar()->setPageStep(std::max(viewport()->width() - FixedWidth(), 1));
        horizontalScrollBar()->setSingleStep(DefaultColWidth());
        horizontalScrollBar()->setValue(FColOffset);
    } else {
        horizontalScrollBar()->setRange(0, maxLeft > FixedCols ? ScrollRange : 0);
        horizontalScrollBar()->setPageStep(10); // the scroll bar's own steps
        horizontalScrollBar()->setSingleStep(1);
        horizontalScrollBar()->setValue(ToScrollPosition(FLeftCol, FixedCols, maxLeft));
    }
    verticalScrollBar()->setRange(0, maxTop > FixedRows ? ScrollRange : 0);
    verticalScrollBar()->setValue(ToScrollPosition(FTopRow, FixedRows, maxTop));
}

void TKXGridEx::SetTopLeft(int col, int row) {
    // The values may be out of range here, as UpdateScrollBars clamps them. The editor is moved
    // only after that, because GetCellRect depends on the final scroll position.
    FLeftCol = col;
    FTopRow = row;
    UpdateScrollBars();
    if (FEditor && FEditor->isVisible())
        FEditor->setGeometry(GetCellRect(FCurCol, FCurRow).adjusted(2, 2, -2, -2));
    viewport()->update();
}

void TKXGridEx::scrollContentsBy(int, int) {
    // The distances passed in are ignored and the place is read from the bars. In pixel mode the
    // call below still gives the right column: MaxLeftCol then equals FixedCols, so any bar value
    // maps to FixedCols.
    if (ColumnScrollRange() > 0) FColOffset = horizontalScrollBar()->value();
    SetTopLeft(FromScrollPosition(horizontalScrollBar()->value(), FixedCols, MaxLeftCol()),
               FromScrollPosition(verticalScrollBar()->value(), FixedRows, MaxTopRow()));
}

// Scrolls no further than needed. A cell before the view becomes the first one; for a cell beyond
// it the first line moves on until the far edge fits. Fixed rows and columns need no scrolling and
// are skipped.
void TKXGridEx::ScrollIntoView(int col, int row) {
    int left = FLeftCol, top = FTopRow;
    if (col >= FixedCols) {
        if (col < left) left = col;
        // The bracket is how far the view would shift if left came first, so the sum is the right
        // edge the column would then have. The left < col test stops the loop for a column wider
        // than the window.
        while (left < col &&
               ColumnX(col) + GetColWidth(col) - (ColumnX(left) - FixedWidth()) > viewport()->width())
            ++left;
    }
    if (row >= FixedRows) {
        if (row < top) top = row;
        while (top < row &&
               RowY(row) + GetRowHeight(row) - (RowY(top) - FixedHeight()) > viewport()->height())
            ++top;
    }
    if (left != FLeftCol || top != FTopRow) SetTopLeft(left, top);
}

// Keeps the current cell and the anchor among the scrollable cells. In a grid with nothing but
// fixed lines, the inner min lowers the lower limit to the last line, so the clamp limits do not
// cross.
void TKXGridEx::ClampCurrent() {
    const int lastCol = std::max(FColCount - 1, 0), lastRow = std::max(FRowCount - 1, 0);
    FCurCol = std::clamp(FCurCol, std::min(FixedCols, lastCol), lastCol);
    FCurRow = std::clamp(FCurRow, std::min(FixedRows, lastRow), lastRow);
    FAnchorCol = std::clamp(FAnchorCol, std::min(FixedCols, lastCol), lastCol);
    FAnchorRow = std::clamp(FAnchorRow, std::min(FixedRows, lastRow), lastRow);
}

// Called for a new number of rows or columns. The positions are corrected before the scroll bars
// and the painting use them, and a first line now past the end goes back to the first scrollable
// one.
void TKXGridEx::SizeChanged() {
    ClampCurrent();
    if (FLeftCol >= FColCount || FLeftCol < FixedCols) FLeftCol = std::max(FixedCols, 0);
    if (FTopRow >= FRowCount || FTopRow < FixedRows) FTopRow = std::max(FixedRows, 0);
    UpdateScrollBars();
    Repaint();
}

void TKXGridEx::Repaint() {
    // Requests made while drawing is disabled are dropped, not kept for later.
    if (FDrawingEnabled) viewport()->update();
}

// The position is ignored and the entire grid is repainted.
void TKXGridEx::InvalidateCell(int, int) {
    Repaint();
}

void TKXGridEx::InvalidateGrid() {
    DropDownCol = DropDownRow = -1;
    Repaint();
}

bool TKXGridEx::event(QEvent* event) {
    // The result comes out through the captured variable, and stays false if the base handler does
    // not get as far as returning.
    bool handled = false;
    CallGuarded([&] { handled = QAbstractScrollArea::event(event); });
    return handled;
}

// Qt hands the viewport's events, painting and mouse among them, to this method and not to event,
// so they need a guard of their own.
bool TKXGridEx::viewportEvent(QEvent* event) {
    bool handled = false;
    CallGuarded([&] { handled = QAbstractScrollArea::viewportEvent(event); });
    return handled;
}

void TKXGridEx::SetBorderStyle(TBorderStyle value) {
    FBorderStyle = value;
    // A single border is the sunken client edge; none leaves a plain frame-less control.
    setFrameStyle(value == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void TKXGridEx::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // How far the grid can scroll depends on the viewport size, so the limits are worked out again
    // after the base class has handled the resize.
    UpdateScrollBars();
}

QImage TKXGridEx::Render(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    TCanvas canvas(&image);
    TKXGridPainter(*this, canvas, width, height).Paint();
    // The canvas still refers to the image here, so its handle is released before the image is
    // handed out.
    canvas.ReleaseHandle();
    return image;
}

void TKXGridEx::paintEvent(QPaintEvent*) {
    // The whole grid is rendered whatever part was asked for. The sizing line is added on the
    // viewport afterwards and so never appears in an image from Render.
    const QImage image = Render(viewport()->width(), viewport()->height());
    QPainter painter(viewport());
    painter.drawImage(0, 0, image);
    if (FState == kxgsColSizing || FState == kxgsRowSizing) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        if (FState == kxgsColSizing)
            painter.drawLine(FSizingPos, 0, FSizingPos, viewport()->height());
        else
            painter.drawLine(0, FSizingPos, viewport()->width(), FSizingPos);
    }
}

// --- selection ---------------------------------------------------------------------------------

bool TKXGridEx::IsSelected(const TKXCellInfo& cell) const {
    // The anchor and the current cell may lie either way round, hence min and max. Touching is
    // enough: with columns 2 to 4 selected, a merged range over columns 4 to 6 counts as selected
    // if its rows meet the selection as well.
    const int left = std::min(FAnchorCol, FCurCol), right = std::max(FAnchorCol, FCurCol);
    const int top = std::min(FAnchorRow, FCurRow), bottom = std::max(FAnchorRow, FCurRow);
    return cell.StartCol <= right && cell.EndCol >= left && cell.StartRow <= bottom && cell.EndRow >= top;
}

// This is more than a query: it widens the selection over merged ranges and stores the result in
// the current cell and the anchor. With anchor column 2, current column 3 and a range growing the
// selection to 2..5, the current column becomes 2 and the anchor column 5.
TKXGridRect TKXGridEx::GetSelection() {
    TKXGridRect rect{std::min(FAnchorCol, FCurCol), std::min(FAnchorRow, FCurRow),
                     std::max(FAnchorCol, FCurCol), std::max(FAnchorRow, FCurRow)};
    rect = GrowOverRanges(rect);
    if (FCurCol > rect.Left && FCurCol < rect.Right) FCurCol = rect.Left;
    if (FCurRow > rect.Top && FCurRow < rect.Bottom) FCurRow = rect.Top;
    FAnchorCol = FCurCol == rect.Left ? rect.Right : rect.Left;
    FAnchorRow = FCurRow == rect.Top ? rect.Bottom : rect.Top;
    return rect;
}

// The bottom right corner becomes the current cell. There is no range check, no OnSelectCell and
// no scrolling, so callers must pass valid positions.
void TKXGridEx::SetSelection(const TKXGridRect& rect) {
    FAnchorCol = rect.Left;
    FAnchorRow = rect.Top;
    FCurCol = rect.Right;
    FCurRow = rect.Bottom;
    Repaint();
}

bool TKXGridEx::SelectCell(int col, int row) {
    // Without a handler each cell may be selected; a handler refuses by setting can to false.
    bool can = true;
    if (OnSelectCell) OnSelectCell(*this, col, row, can);
    return can;
}

// A position outside the grid raises an exception, while a refusal by OnSelectCell returns quietly
// with nothing changed. With show false the view stays where it is.
void TKXGridEx::MoveCurrent(int col, int row, bool moveAnchor, bool show) {
    if (col < 0 || row < 0 || col >= FColCount || row >= FRowCount)
        throw EKXInvalidGridOperation(KXLoadText(KXGridIndexOutOfRange));
    if (!SelectCell(col, row)) return;
    FCurCol = col;
    FCurRow = row;
    if (!(Options & kxgoAlwaysShowEditor)) HideEditor();
    if (moveAnchor || !(Options & kxgoRangeSelect)) {
        // The anchor goes to the far end of the cell's range, so moving to its first cell selects
        // the whole range. Without kxgoRangeSelect the anchor follows each move and no larger
        // selection builds up.
        const TKXCellInfo& cell = At(col, row);
        FAnchorCol = cell.EndCol;
        FAnchorRow = cell.EndRow;
    }
    if (show) ScrollIntoView(col, row);
    Repaint();
}

// The editor update and OnClick follow even when OnSelectCell refused the move, and also for moves
// made by key or wheel.
void TKXGridEx::FocusCell(int col, int row, bool moveAnchor) {
    MoveCurrent(col, row, moveAnchor, true);
    UpdateEdit();
    if (OnClick) OnClick(*this);
}

// Extending with the mouse moves the anchor and leaves the current cell in place, whereas Shift
// with the keys moves the current cell and leaves the anchor.
void TKXGridEx::MoveAnchor(int col, int row) {
    if (!(Options & kxgoRangeSelect)) return FocusCell(col, row, true);
    FAnchorCol = col;
    FAnchorRow = row;
    ScrollIntoView(col, row);
    Repaint();
}

// --- mouse -------------------------------------------------------------------------------------

bool TKXGridEx::SizingGrab(int x, int y, TKXGridState& state, int& index, int& start) const {
    // Columns can be grabbed only within the fixed rows, and rows only within the fixed columns.
    // In the corner, where both may apply, columns are tried first. The outputs are left untouched
    // when nothing is hit.
    int col, row;
    MouseToCell(x, y, col, row);
    if ((Options & kxgoColSizing) && row >= 0 && row < FixedRows) {
        for (int c = 0; c < FColCount; ++c) {
            // Columns scrolled out of view still get coordinates from ColumnX, which may fall
            // beneath the fixed columns, so they are skipped lest an unseen line be grabbed.
            if (c >= FixedCols && c < FLeftCol) continue;
            const int line = ColumnX(c) + GetColWidth(c);
            // A column at x 41 with width 60 has its line at 101, so the mouse catches it from 98
            // to 104. The column's left edge is stored as start, from which the new width is
            // measured on release.
            if (std::abs(x - line) <= GrabZone) {
                state = kxgsColSizing, index = c, start = ColumnX(c);
                return true;
            }
            if (line > viewport()->width()) break;
        }
    }
    if ((Options & kxgoRowSizing) && col >= 0 && col < FixedCols) {
        for (int r = 0; r < FRowCount; ++r) {
            if (r >= FixedRows && r < FTopRow) continue;
            const int line = RowY(r) + GetRowHeight(r);
            if (std::abs(y - line) <= GrabZone) {
                state = kxgsRowSizing, index = r, start = RowY(r);
                return true;
            }
            if (line > viewport()->height()) break;
        }
    }
    return false;
}

// Selects the whole row or column behind a header, widened over merged ranges; the corner does
// nothing. MoveCurrent comes first for its notification and for hiding the editor, and does not
// scroll, so the view stays put under the mouse.
void TKXGridEx::SelectHeader(int col, int row) {
    if (col < FixedCols && row >= FixedRows) {
        MoveCurrent(FixedCols, row, true, false);
        SetSelection(GrowOverRanges({FixedCols, row, FColCount - 1, row}));
    } else if (row < FixedRows && col >= FixedCols) {
        MoveCurrent(col, FixedRows, true, false);
        SetSelection(GrowOverRanges({col, FixedRows, col, FRowCount - 1}));
    }
}

// The part shared by single and double clicks. The hook runs before anything changes, and the
// flags of the previous press are cleared before the new cell is worked out. FPressedCol is set
// only for fixed cells, which are then drawn inverted.
void TKXGridEx::BeginPress(int x, int y, int& col, int& row) {
    if (OnMouseDownHook) OnMouseDownHook(0, x, y);
    HideEditor();
    FColHeaderRightClicked = FRowHeaderRightClicked = FFixedCellClicked = false;
    MouseToCell(x, y, col, row);
    if (col >= 0 && (col < FixedCols || row < FixedRows)) FPressedCol = col, FPressedRow = row;
    setFocus(Qt::MouseFocusReason);
}

void TKXGridEx::mousePressEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
    int col, row;
    BeginPress(x, y, col, row);
    if (event->button() == Qt::RightButton) {
        // A right click on a column header only sets its flag and leaves the selection alone; on a
        // row header it selects the row too.
        if (row >= 0 && row < FixedRows && col >= FixedCols) FColHeaderRightClicked = true;
        if (col >= 0 && col < FixedCols && row >= FixedRows) {
            FRowHeaderRightClicked = true;
            SelectHeader(col, row);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    TKXGridState sizing;
    // Sizing is tested before selection, so a press close to a header's line does not select the
    // row or column.
    if (SizingGrab(x, y, sizing, FSizingIndex, FSizingStart)) {
        FState = sizing;
        FSizingPos = sizing == kxgsColSizing ? x : y;
        if (OnBeginSizingHook) OnBeginSizingHook(*this);
        viewport()->update();
        return;
    }
    if (col < 0) return;
    if (col < FixedCols || row < FixedRows) {
        if (col < FixedCols && row < FixedRows) return;
        SelectHeader(col, row);
        FState = kxgsSelecting;
        FFixedCellClicked = true;
        if (col < FixedCols && OnRowHeaderClick) OnRowHeaderClick(*this, x, y);
        return;
    }
    FState = kxgsSelecting;
    if (event->modifiers() & Qt::ShiftModifier)
        MoveAnchor(col, row);
    else {
        // A click anywhere in a merged range goes to its first cell, the position painting
        // compares with to find the current cell.
        const TKXCellInfo& owner = *GetCellInfo(col, row);
        FocusCell(owner.StartCol, owner.StartRow, true);
    }
    // The hook gets 0 at the start of each press and 1 here, after the cell has been focused, when
    // a drop-down marker is showing.
    if (DropDownCol > 0 && DropDownRow > 0 && OnMouseDownHook) OnMouseDownHook(1, x, y);
}

void TKXGridEx::mouseDoubleClickEvent(QMouseEvent* event) {
    int col, row;
    MouseToCell(int(event->position().x()), int(event->position().y()), col, row);
    // Other buttons and clicks outside the cells are handled as an ordinary press.
    if (event->button() != Qt::LeftButton || col < 0) return mousePressEvent(event);
    BeginPress(int(event->position().x()), int(event->position().y()), col, row);
    if (col >= FixedCols && row >= FixedRows) {
        // FState is not set for a data cell, so letting go of the button does not raise OnClick as
        // well. The double click on a row header waits for the release, which raises its event.
        if (OnDblClick) OnDblClick(*this);
    } else if (col < FixedCols && row >= FixedRows) {
        FState = kxgsRowHeaderDblClick;
    }
}

void TKXGridEx::mouseMoveEvent(QMouseEvent* event) {
    const int x = int(event->position().x()), y = int(event->position().y());
    int col, row;
    MouseToCell(x, y, col, row);
    // The drop-down position is cleared at each move and a hook may set it again further down.
    // Comparing with the old values at the end repaints only when the marker has moved, appeared
    // or gone.
    const int oldDropCol = DropDownCol, oldDropRow = DropDownRow;
    DropDownCol = DropDownRow = -1;
    if (FState == kxgsSelecting) {
        // The selection is extended only over data cells and only when the mouse reaches a cell
        // other than the anchor, so small moves within one cell do nothing.
        if (col >= FixedCols && row >= FixedRows && (col != FAnchorCol || row != FAnchorRow))
            MoveAnchor(col, row);
    } else if (FState == kxgsColSizing || FState == kxgsRowSizing) {
        // Only the guide line moves during sizing; the width or height is set on release.
        FSizingPos = FState == kxgsColSizing ? x : y;
        viewport()->update();
    } else if (FState == kxgsNormal) {
        TKXGridState sizing;
        int index, start;
        viewport()->setCursor(!SizingGrab(x, y, sizing, index, start) ? Qt::ArrowCursor
                              : sizing == kxgsColSizing               ? Qt::SplitHCursor
                                                                      : Qt::SplitVCursor);
        if (col >= FixedCols && row >= FixedRows && OnMouseOverCellHook) OnMouseOverCellHook(col, row);
    }
    if (oldDropCol != DropDownCol || oldDropRow != DropDownRow) Repaint();
}

void TKXGridEx::mouseReleaseEvent(QMouseEvent* event) {
    // The state is reset before any handler runs, so a handler finds the grid back in its normal
    // state.
    const TKXGridState state = FState;
    FState = kxgsNormal;
    FPressedCol = FPressedRow = -1;
    if (state == kxgsSelecting) {
        if (OnClick) OnClick(*this);
    } else if (state == kxgsColSizing || state == kxgsRowSizing) {
        const int pos = state == kxgsColSizing ? int(event->position().x()) : int(event->position().y());
        // The size runs from the left or top edge of the line being sized: a column starting at 41
        // and released at 121 becomes 80 wide. A result of 1 or less, as when dragging past its
        // start, is ignored.
        const int size = pos - FSizingStart;
        if (size > 1)
            state == kxgsColSizing ? SetColWidth(FSizingIndex, size) : SetRowHeight(FSizingIndex, size);
    } else if (state == kxgsRowHeaderDblClick) {
        if (OnRowHeaderDblClick) OnRowHeaderDblClick(*this);
    }
    Repaint();
}

void TKXGridEx::wheelEvent(QWheelEvent* event) {
    // The wheel moves the current cell by one row per event, whatever the size of the turn, and
    // the view follows through ScrollIntoView. Purely horizontal turns have a delta of 0 here and
    // are left alone.
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    const int row = delta < 0 ? std::min(FCurRow + 1, FRowCount - 1) : std::max(FCurRow - 1, FixedRows);
    if (row != FCurRow) FocusCell(FCurCol, row, true);
    event->accept();
}

// --- dragging onto the grid --------------------------------------------------------------------

void TKXGridEx::dragEnterEvent(QDragEnterEvent* event) {
    // Entering asks the same question as moving, because Qt sends no move events to a widget that
    // refused the enter event.
    dragMoveEvent(event);
}

void TKXGridEx::dragMoveEvent(QDragMoveEvent* event) {
    // Without a handler the answer stays false and the drag is refused.
    bool accept = false;
    const QPoint at = event->position().toPoint();
    if (OnDragOver) OnDragOver(*this, event->source(), at.x(), at.y(), accept);
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TKXGridEx::dropEvent(QDropEvent* event) {
    const QPoint at = event->position().toPoint();
    if (OnDragDrop) OnDragDrop(*this, event->source(), at.x(), at.y());
    event->acceptProposedAction();
}

// --- keys --------------------------------------------------------------------------------------

bool TKXGridEx::focusNextPrevChild(bool next) {
    // Returning false tells Qt not to move the focus, so Tab arrives in keyPressEvent like other
    // keys.
    if (Options & kxgoTabs) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TKXGridEx::KeyNavigate(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Ctrl counts only when held alone, while Alt counts in any combination. Alt with an arrow key
    // is left without effect.
    const bool ctrl = mods == Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    const int key = event->key();
    // The arrows step from the edges of the current merged range, not from the current position:
    // in a range over rows 3 to 5, Down goes to 6 and Up to 2.
    const TKXCellInfo& current = At(FCurCol, FCurRow);
    int col = FCurCol, row = FCurRow, left = FLeftCol, top = FTopRow;
    switch (key) {
    case Qt::Key_Up:
        if (alt) return;
        // Ctrl with Up or Down scrolls one row and leaves the current cell where it is, while Ctrl
        // with Left or Right moves both the view and the cell by a page.
        ctrl ? void(--top) : void(row = current.StartRow - 1);
        break;
    case Qt::Key_Down:
        if (alt) return;
        ctrl ? void(++top) : void(row = current.EndRow + 1);
        break;
    case Qt::Key_Left:
        if (alt) return;
        if (ctrl)
            col -= PageWidth(), left -= PageWidth();
        else
            col = current.StartCol - 1;
        break;
    case Qt::Key_Right:
        if (alt) return;
        if (ctrl)
            col += PageWidth(), left += PageWidth();
        else
            col = current.EndCol + 1;
        break;
    case Qt::Key_PageUp:
        // Ctrl with Page Up or Page Down goes to the first or last row fully in view, without
        // paging.
        if (ctrl)
            row = FTopRow;
        else
            row -= PageHeight(), top -= PageHeight();
        break;
    case Qt::Key_PageDown:
        if (ctrl)
            row = FTopRow + PageHeight() - 1;
        else
            row += PageHeight(), top += PageHeight();
        break;
    case Qt::Key_Home:
        col = FixedCols;
        if (ctrl) row = FixedRows;
        break;
    case Qt::Key_End:
        col = FColCount - 1;
        if (ctrl) row = FRowCount - 1;
        break;
    default:
        return;
    }
    // Marks a selection in progress by keyboard; keyReleaseEvent ends it.
    if (mods == Qt::ShiftModifier) FState = kxgsSelecting;
    // The view is clamped and moved before the cell. If the target lies outside the new view,
    // ScrollIntoView then corrects it.
    left = std::clamp(left, FixedCols, MaxLeftCol());
    top = std::clamp(top, FixedRows, MaxTopRow());
    if (left != FLeftCol || top != FTopRow) SetTopLeft(left, top);
    col = std::clamp(col, FixedCols, FColCount - 1);
    row = std::clamp(row, FixedRows, FRowCount - 1);
    if (col == FCurCol && row == FCurRow) return;
    // With Shift alone the anchor stays behind, so the selection stretches from it to the new
    // cell.
    FocusCell(col, row, mods != Qt::ShiftModifier);
}

bool TKXGridEx::KeyDown(QKeyEvent* event) {
    // A handler swallows the key by setting it to 0. Any other change has no effect, since the
    // code below reads the key from the event.
    if (OnKeyDown) {
        int key = event->key();
        OnKeyDown(*this, key, event->modifiers());
        if (key == 0) return false;
    }
    if (event->key() == Qt::Key_Escape)
        HideEditor();
    else
        KeyNavigate(event);
    return true;
}

bool TKXGridEx::KeyPress(QKeyEvent* event) {
    const QString text = event->text();
    // Keys without text, such as the arrows, do not reach OnKeyPress and count as not swallowed.
    if (!OnKeyPress || text.isEmpty()) return true;
    int key = text[0].unicode();
    OnKeyPress(*this, key);
    return key != 0;
}

void TKXGridEx::keyPressEvent(QKeyEvent* event) {
    // Navigation happens inside KeyDown, so it is done before OnKeyPress is asked. If either
    // handler swallows the key, Enter and typing are skipped.
    if (!KeyDown(event) || !KeyPress(event)) return;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (Options & kxgoAlwaysShowEditor) return;
        return FEditorMode ? HideEditor() : ShowEditor();
    }
    const QString text = event->text();
    // Backspace, code 8, counts as typing although it lies below 32. Delete is excluded by key
    // further down, because its text can be 127 and would pass this test.
    const bool character = !text.isEmpty() && (text[0] == QChar(8) || text[0].unicode() >= 32) &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if ((Options & kxgoEditing) && character && key != Qt::Key_Delete) {
        // The key that opens the editor is also passed on to it, so the first character typed is
        // not lost. The check covers the case where ShowEditor did not open one.
        ShowEditor();
        if (FEditor && FEditor->isVisible()) {
            if (text[0] == QChar(8))
                FEditor->textCursor().deletePreviousChar();
            else
                FEditor->insertPlainText(text);
        }
        return;
    }
}

void TKXGridEx::keyReleaseEvent(QKeyEvent* event) {
    // A held key can produce repeated release events; ignoring those keeps a Shift selection going
    // until the key is really let go.
    if (FState == kxgsSelecting && !event->isAutoRepeat()) FState = kxgsNormal;
    if (OnKeyUp) {
        int key = event->key();
        OnKeyUp(*this, key, event->modifiers());
    }
    QAbstractScrollArea::keyReleaseEvent(event);
}

void TKXGridEx::FocusEntered() {
    // The grid and its editor count as one for the focus, so coming back from the editor does not
    // raise OnEnter again.
    if (FFocusInside) return;
    FFocusInside = true;
    if (OnEnter) OnEnter(*this);
}

void TKXGridEx::FocusLeft(Qt::FocusReason reason) {
    // Another window or a popup taking the focus leaves the grid its form's focused control.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    // The widget that now has the focus decides: if it is the grid or its editor, the focus is
    // still inside.
    QWidget* now = QApplication::focusWidget();
    if (now != this && (!FEditor || now != FEditor)) FFocusInside = false;
}

void TKXGridEx::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    FocusEntered();
}

void TKXGridEx::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    FocusLeft(event->reason());
    // Losing the focus cancels a drag, as a cancel-mode message did.
    if (FState != kxgsNormal && event->reason() != Qt::OtherFocusReason) FState = kxgsNormal;
    // The highlight of the current cell depends on hasFocus, so it must be redrawn when the focus
    // goes.
    Repaint();
}
