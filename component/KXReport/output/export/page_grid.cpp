#include "output/export/page_grid.h"

#include "core/base/styles.h"
#include "core/base/ui_helpers.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <cmath>
#include <set>

const char* KXImageFormatText(TKXEFImageFormat format) {
    static constexpr const char* texts[] = {"GIF", "JPG", "BMP"};
    return texts[format];
}

// --- TKXIEMData --------------------------------------------------------------------------------------

TKXIEMData::TKXIEMData() = default;
TKXIEMData::~TKXIEMData() = default;

std::vector<TKXEFTextRec>& TKXIEMData::GetTextRuns() {
    if (!FTextRuns) FTextRuns = std::make_unique<std::vector<TKXEFTextRec>>();
    return *FTextRuns;
}

void TKXIEMData::ClearTextRuns() {
    if (FTextRuns) FTextRuns->clear();
}

TStringList& TKXIEMData::GetLines() {
    if (!FLines) FLines = std::make_unique<TStringList>();
    return *FLines;
}

void TKXIEMData::SetPicture(std::unique_ptr<TGraphic> picture) {
    FPicture = std::move(picture);
}

// --- TKXIEMCellStyle ---------------------------------------------------------------------------------

TKXIEMCellStyle::TKXIEMCellStyle()
    : Font(std::make_unique<TFont>()), LeftFrame(std::make_unique<TKXFrameLine>()),
      TopFrame(std::make_unique<TKXFrameLine>()), RightFrame(std::make_unique<TKXFrameLine>()),
      BottomFrame(std::make_unique<TKXFrameLine>()) {}

TKXIEMCellStyle::~TKXIEMCellStyle() = default;

namespace {

bool SameFont(const TFont& a, const TFont& b) {
    return a.Name() == b.Name() && a.Size() == b.Size() && a.Color() == b.Color() &&
           a.Charset() == b.Charset() && a.Style() == b.Style();
}

bool SameFormat(const TKXDisplayFormat& a, const TKXDisplayFormat& b) {
    return a.Kind == b.Kind && a.Preset == b.Preset && a.Decimals == b.Decimals &&
           a.DecimalSeparator == b.DecimalSeparator;
}

// A frame line's own comparison leaves out its pen style; cells drawn dashed and cells drawn
// solid must not share one style, or the workbook's borders follow whichever came first.
bool SameFrame(const TKXFrameLine& a, const TKXFrameLine& b) {
    return a.IsEqual(b) && a.StyleByte() == b.StyleByte();
}

} // namespace

bool TKXIEMCellStyle::IsEqual(const TKXIEMCellStyle& other) const {
    return HAlign == other.HAlign && VAlign == other.VAlign && FillColor == other.FillColor &&
           SameFont(*Font, *other.Font) && SameFrame(*LeftFrame, *other.LeftFrame) &&
           SameFrame(*TopFrame, *other.TopFrame) && SameFrame(*RightFrame, *other.RightFrame) &&
           SameFrame(*BottomFrame, *other.BottomFrame) && SameFormat(Format, other.Format);
}

// --- TKXIEMList --------------------------------------------------------------------------------------

namespace {

void AddEdge(std::vector<TKXIEMValue>& edges, int32_t value) {
    for (const TKXIEMValue& edge : edges)
        if (edge.Value == value) return;
    edges.push_back({value});
}

// Sorts the edges, moves them right of 0 when some lie left of it, drops a first edge at 0 and
// merges edges closer than the precision into the later one. Answers how far the edges moved,
// which the objects must move too.
int32_t FitEdges(std::vector<TKXIEMValue>& edges, int precision) {
    if (edges.empty()) return 0;
    std::sort(edges.begin(), edges.end(), [](TKXIEMValue a, TKXIEMValue b) { return a.Value < b.Value; });
    const int32_t shift = -std::min(edges.front().Value, 0);
    if (shift > 0)
        for (TKXIEMValue& edge : edges)
            edge.Value += shift;
    if (edges.front().Value == 0) edges.erase(edges.begin());
    for (int k = int(edges.size()) - 2; k >= 0; --k)
        if (edges[size_t(k) + 1].Value - edges[size_t(k)].Value <= precision) edges.erase(edges.begin() + k);
    return shift;
}

// The 1-based first and last cells of the extent [start, start + size), or -1 and -1.
// An object that starts within the precision before an edge and goes on past it starts after
// that edge: objects that meet a pixel apart on the page (rounding) do not share the cell.
void CellRange(const std::vector<TKXIEMValue>& edges, int32_t start, int32_t size, int32_t precision,
               int32_t& first, int32_t& last) {
    first = last = -1;
    auto it = std::find_if(edges.begin(), edges.end(), [&](TKXIEMValue edge) { return edge.Value > start; });
    if (it == edges.end()) return;
    int c = int(it - edges.begin());
    if (c + 1 < int(edges.size()) && it->Value - start <= precision && start + size > it->Value) ++c;
    first = last = c + 1;
    for (int i = c; i < int(edges.size()); ++i)
        if (edges[size_t(i)].Value >= start + size) {
            last = i + 1;
            break;
        }
}

// The part of the rectangle (left, top, width, height) that lies within the page, the columns
// [0, pageWidth) and the rows [pageTop, pageTop + pageHeight), in the rectangle's own
// coordinates; the whole rectangle when the page's size is not known.
TRect VisiblePart(int left, int top, int width, int height, int pageWidth, int pageTop, int pageHeight) {
    const TRect whole{0, 0, width, height};
    if (pageWidth <= 0 || pageHeight <= 0) return whole;
    const int64_t l = std::max<int64_t>(left, 0), t = std::max<int64_t>(top, pageTop);
    const int64_t r = std::min<int64_t>(int64_t(left) + width, pageWidth);
    const int64_t b = std::min<int64_t>(int64_t(top) + height, int64_t(pageTop) + pageHeight);
    if (r <= l || b <= t) return {};
    return {int(l - left), int(t - top), int(r - left), int(b - top)};
}

// Moves the object's place on the page to the part of it that lies on the page.
void KeepVisiblePart(TKXIEMData& data, const TRect& visible) {
    data.Left += visible.Left;
    data.Top += visible.Top;
    data.Width = visible.Width();
    data.Height = visible.Height();
}

// Draws the part `visible` of the view, drawn at width x height from (0, 0) and without
// offsets, on a new bitmap of that part's size plus one pixel. What lies outside the page is
// never drawn, so the bitmap is at most a page whatever size the object has. A bitmap that
// cannot be had is told naming the output file and the object.
std::unique_ptr<TBitmap> RenderView(TKXReportView& view, int width, int height, const TRect& visible,
                                    TPixelFormat format, bool setFormat, const AnsiString& fileName) {
    auto bitmap = std::make_unique<TBitmap>();
    try {
        if (setFormat) bitmap->SetPixelFormat(format);
        bitmap->SetWidth(visible.Width() + 1);
        bitmap->SetHeight(visible.Height() + 1);
    } catch (const EOutOfResources&) {
        throw EOutOfResources(Format(KX_ANSI("导出文件“%s”时内存不足：对象 %s 的图片（%d × %d 像素）无法绘制。"),
                                     {fileName, view.Name(), visible.Width() + 1, visible.Height() + 1}));
    }
    const int offsetX = view.OffsetX, offsetY = view.OffsetY;
    const int left = view.GetspCoord(kxciLeft), top = view.GetspCoord(kxciTop);
    const int oldWidth = view.GetspCoord(kxciWidth), oldHeight = view.GetspCoord(kxciHeight);
    view.OffsetX = view.OffsetY = 0;
    view.SetspBounds(-visible.Left, -visible.Top, width, height);
    struct Restore {
        TKXReportView& View;
        int X, Y, L, T, W, H;
        ~Restore() {
            View.OffsetX = X, View.OffsetY = Y;
            View.SetspBounds(L, T, W, H);
        }
    } restore{view, offsetX, offsetY, left, top, oldWidth, oldHeight};
    view.Draw(*bitmap->Canvas());
    return bitmap;
}

std::unique_ptr<TGraphic> AsJPEG(const TBitmap& bitmap, int quality) {
    auto jpeg = std::make_unique<TJPEGImage>();
    if (quality > 0) jpeg->SetCompressionQuality(quality);
    jpeg->Assign(&bitmap);
    return jpeg;
}

} // namespace

TKXIEMList::TKXIEMList(TKXExportFilter* exporter) : Exporter(exporter) {}

TKXIEMList::~TKXIEMList() {
    Clear(true);
}

void TKXIEMList::Clear(bool freeStyles) {
    PageOffset = PageBottom = 0;
    CellMap.clear();
    PageEnds.clear();
    ColEdges.clear();
    RowEdges.clear();
    Objects.clear();
    if (freeStyles) Styles.clear();
}

int TKXIEMList::FindOrAddStyle(TKXReportView& view, bool text) {
    auto style = std::make_unique<TKXIEMCellStyle>();
    style->LeftFrame->Assign(&view.LeftFrame());
    style->TopFrame->Assign(&view.TopFrame());
    style->RightFrame->Assign(&view.RightFrame());
    style->BottomFrame->Assign(&view.BottomFrame());
    style->FillColor = view.FillColor;
    if (auto* memo = dynamic_cast<TKXCustomMemoView*>(&view); memo && text) {
        style->HAlign = memo->HAlign();
        style->VAlign = memo->VAlign();
        style->Font->Assign(&memo->Font());
        style->Format = memo->FormatRecord;
    }
    for (size_t i = 0; i < Styles.size(); ++i)
        if (Styles[i]->IsEqual(*style)) return int(i);
    Styles.push_back(std::move(style));
    return int(Styles.size()) - 1;
}

namespace {

// A picture object without a graphic (an empty picture cell, a field that held none) draws
// only its fill and frames on a built page. One whose graphic waits in its temporary file is
// not empty.
bool IsEmptyPicture(const TKXReportView& view) {
    const auto* picture = dynamic_cast<const TKXPictureView*>(&view);
    if (!picture || (!picture->TempFileName().empty() && FileExists(picture->TempFileName()))) return false;
    const TGraphic* graphic = picture->Picture().Graphic();
    return !graphic || graphic->Empty();
}

// Whether an object shows anything of its own over what lies under it: a picture, a fill, or a
// text that is not only spaces. Frames are drawn along the edges and hide no text.
bool ShowsSomething(TKXIEMData& data, const TKXReportView& view, int mode) {
    if (view.FillColor != clNone) return true;
    if (IsEmptyPicture(view)) return false;
    if (data.Kind != 0 || mode != 0) return true;
    if (!data.HasLines()) return false;
    TStringList& lines = data.GetLines();
    for (int i = 0; i < lines.Count(); ++i) {
        const AnsiString line = lines.Strings(i);
        for (const char c : line)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
    }
    return false;
}

} // namespace

void TKXIEMList::AddObject(TKXReportView* view) {
    auto data = std::make_unique<TKXIEMData>();
    // From the rounded left and top to the rounded right and bottom: objects that meet on the
    // page meet on the grid, where rounding the size on its own could lay one a pixel over the
    // next and hide it.
    data->Left = view->GetspCoord(kxciLeft);
    data->Top = view->GetspCoord(kxciTop) + PageOffset;
    data->Width = view->GetspCoord(kxciRight) - data->Left;
    data->Height = view->GetspCoord(kxciBottom) - view->GetspCoord(kxciTop);
    data->View = view;
    const int mode = view->GetExportMode();
    data->StyleIndex = FindOrAddStyle(*view, mode == 0);
    if (mode == 0) {
        auto* memo = dynamic_cast<TKXCustomMemoView*>(view);
        data->GetLines().Assign(&view->Memo());
        if (memo) {
            data->ExportAsNumber = memo->GetExportAsNumber();
            if (memo->GetWordWrap()) KXRemoveLineMarks(data->GetLines());
        }
    } else if (mode == 1 || ExportImages) {
        const TRect visible =
            VisiblePart(data->Left, data->Top, data->Width, data->Height, PageWidth, PageOffset, PageHeight);
        if (!visible.IsEmpty()) {
            auto bitmap = RenderView(*view, data->Width, data->Height, visible, pfDevice, false,
                                     Exporter ? Exporter->FileName : AnsiString());
            data->SetPicture(AsJPEG(*bitmap, 0));
        }
        if (visible != TRect{0, 0, data->Width, data->Height}) KeepVisiblePart(*data, visible);
        data->Kind = 2;
    }
    data->ShowsSomething = ShowsSomething(*data, *view, mode);
    PageBottom = std::max(PageBottom, data->Top + data->Height);
    AddEdge(ColEdges, data->Left);
    AddEdge(ColEdges, data->Left + data->Width);
    AddEdge(RowEdges, data->Top);
    AddEdge(RowEdges, data->Top + data->Height);
    Objects.push_back(std::move(data));
}

void TKXIEMList::NewPage() {
    PageEnds.push_back(PageBottom);
    PageOffset = PageBottom;
    PageBottom = 0;
}

void TKXIEMList::Prepare() {
    // An object left of or above the page's origin (in the margin) moves the grid's edges right
    // or down. Every object and page end moves with them: an object left where it was would take
    // the cells of whatever lies that far from it, be laid over by it and lose its text.
    const int32_t right = FitEdges(ColEdges, Precision), down = FitEdges(RowEdges, Precision);
    for (int32_t& end : PageEnds)
        end += down;
    for (auto& data : Objects) {
        data->Left += right;
        data->Top += down;
    }
    // Every object that shows something gets a cell, however objects coincide. One covered
    // whole by later ones (the same rectangle, or one cut into the same cells by the edges)
    // takes the last cell of its span whose object has other cells left; when there is none,
    // the last cell of its span is split in two at a new edge in its middle, after which the
    // covered object takes one half. Cells taken so are neither taken again nor split.
    TakenCells.clear();
    // A round takes cells and splits others; a covered object takes a cell at the latest in the
    // round after the one that split its last cell.
    for (int round = 0;; ++round) {
        MapCells();
        std::vector<int> held(Objects.size(), 0);
        for (const auto& cells : CellMap)
            for (const int32_t cell : cells)
                if (cell >= 0) ++held[size_t(cell)];
        std::set<std::pair<int, int>> taken;
        for (const TakenCell& cell : TakenCells) {
            int col = -1, row = -1;
            if (FindTaken(cell, col, row)) taken.insert({col, row});
        }
        std::set<int32_t> colSplits, rowSplits;
        bool starving = false;
        for (size_t i = 0; i < Objects.size(); ++i) {
            const TKXIEMData& data = *Objects[i];
            if (held[i] > 0 || !data.ShowsSomething || !HasCells(data)) continue;
            starving = true;
            int takeCol = -1, takeRow = -1, splitCol = -1, splitRow = -1;
            for (int r = data.LastRow - 1; r >= data.FirstRow - 1 && takeCol < 0; --r)
                for (int c = data.LastCol - 1; c >= data.FirstCol - 1 && takeCol < 0; --c) {
                    const int32_t owner = CellMap[size_t(r)][size_t(c)];
                    if (owner < 0 || taken.contains({c, r})) continue;
                    if (held[size_t(owner)] > 1) takeCol = c, takeRow = r;
                    if (splitCol < 0) splitCol = c, splitRow = r;
                }
            if (takeCol >= 0) {
                --held[size_t(CellMap[size_t(takeRow)][size_t(takeCol)])];
                held[i] = 1;
                CellMap[size_t(takeRow)][size_t(takeCol)] = int32_t(i);
                taken.insert({takeCol, takeRow});
                TakenCells.push_back({i, ColEdges[size_t(takeCol)].Value, RowEdges[size_t(takeRow)].Value});
                continue;
            }
            if (splitCol < 0) continue;
            const int32_t width = ColWidth(splitCol), height = RowHeight(splitRow);
            if (width > 2 * (Precision + 1))
                colSplits.insert(ColEdges[size_t(splitCol)].Value - width / 2);
            else if (height > 2 * (Precision + 1))
                rowSplits.insert(RowEdges[size_t(splitRow)].Value - height / 2);
        }
        if (!starving || (colSplits.empty() && rowSplits.empty()) || round == 8) break;
        for (const int32_t edge : colSplits)
            AddEdge(ColEdges, edge);
        for (const int32_t edge : rowSplits)
            AddEdge(RowEdges, edge);
        const auto byValue = [](TKXIEMValue a, TKXIEMValue b) { return a.Value < b.Value; };
        std::sort(ColEdges.begin(), ColEdges.end(), byValue);
        std::sort(RowEdges.begin(), RowEdges.end(), byValue);
    }
    FitSpans();
}

// The cells of every object: a later object takes the cells it lies on, as it is drawn over the
// earlier ones; but one that shows nothing there (no text, no picture, no fill) hides nothing
// on the page and leaves a cell to the earlier object that has something to show. Then the
// covered objects take their cells.
void TKXIEMList::MapCells() {
    for (auto& data : Objects) {
        CellRange(ColEdges, data->Left, data->Width, Precision, data->FirstCol, data->LastCol);
        CellRange(RowEdges, data->Top, data->Height, Precision, data->FirstRow, data->LastRow);
    }
    CellMap.assign(size_t(RowCount()), std::vector<int32_t>(size_t(ColCount()), -1));
    for (size_t i = 0; i < Objects.size(); ++i) {
        const TKXIEMData& data = *Objects[i];
        if (!HasCells(data)) continue;
        for (int r = data.FirstRow - 1; r < data.LastRow; ++r)
            for (int c = data.FirstCol - 1; c < data.LastCol; ++c) {
                int32_t& cell = CellMap[size_t(r)][size_t(c)];
                if (cell < 0 || data.ShowsSomething || !Objects[size_t(cell)]->ShowsSomething) cell = int32_t(i);
            }
    }
    for (const TakenCell& taken : TakenCells) {
        int col = -1, row = -1;
        if (FindTaken(taken, col, row)) CellMap[size_t(row)][size_t(col)] = int32_t(taken.Object);
    }
}

// A taken cell is known by its right and bottom edges, which a split of another cell leaves.
bool TKXIEMList::FindTaken(const TakenCell& taken, int& col, int& row) const {
    const auto colIt = std::find_if(ColEdges.begin(), ColEdges.end(),
                                    [&](TKXIEMValue edge) { return edge.Value == taken.ColEnd; });
    const auto rowIt = std::find_if(RowEdges.begin(), RowEdges.end(),
                                    [&](TKXIEMValue edge) { return edge.Value == taken.RowEnd; });
    if (colIt == ColEdges.end() || rowIt == RowEdges.end()) return false;
    col = int(colIt - ColEdges.begin());
    row = int(rowIt - RowEdges.begin());
    return true;
}

bool TKXIEMList::HasCells(const TKXIEMData& data) const {
    return data.FirstCol > 0 && data.FirstRow > 0 && data.LastCol <= ColCount() &&
           data.LastRow <= RowCount() && data.LastCol >= data.FirstCol && data.LastRow >= data.FirstRow;
}

// The first object that shows something and holds no cell; the object count when there is none.
size_t TKXIEMList::StarvedObject() const {
    std::vector<bool> holds(Objects.size(), false);
    for (const auto& cells : CellMap)
        for (const int32_t cell : cells)
            if (cell >= 0) holds[size_t(cell)] = true;
    for (size_t i = 0; i < Objects.size(); ++i)
        if (!holds[i] && Objects[i]->ShowsSomething && HasCells(*Objects[i])) return i;
    return Objects.size();
}

void TKXIEMList::FitSpans() {
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c) {
            const int index = CellMap[size_t(r)][size_t(c)];
            if (index < 0 || Objects[size_t(index)]->Visited) continue;
            ShrinkSpan(*Objects[size_t(index)], index, c, r);
            Objects[size_t(index)]->Visited = 1;
        }
    for (auto& data : Objects)
        data->Visited = 0;
}

// An object takes the rectangle of its own cells that starts at the first cell it holds, row by
// row: along that row up to the first cell of another object, then down while every cell of
// the rectangle's row is still its own. A later object that overlaps it keeps its cells, also
// when it covers the earlier one's first cell or lies further down inside its span, so that the
// rectangles never overlap and every object's text has a cell of its own.
void TKXIEMList::ShrinkSpan(TKXIEMData& data, int index, int col, int row) {
    auto own = [&](int c, int r) { return CellMap[size_t(r)][size_t(c)] == index; };
    const bool moved = data.FirstCol != col + 1, movedDown = data.FirstRow != row + 1;
    data.FirstCol = col + 1;
    data.FirstRow = row + 1;
    int lastCol = col;
    while (lastCol + 1 < data.LastCol && own(lastCol + 1, row))
        ++lastCol;
    int lastRow = row;
    for (bool whole = true; whole && lastRow + 1 < data.LastRow;) {
        for (int c = col; c <= lastCol && whole; ++c)
            whole = own(c, lastRow + 1);
        if (whole) ++lastRow;
    }
    if (moved || lastCol + 1 != data.LastCol) {
        data.Width = 0;
        for (int i = col; i <= lastCol; ++i)
            data.Width += ColWidth(i);
    }
    if (movedDown || lastRow + 1 != data.LastRow) {
        data.Height = 0;
        for (int i = row; i <= lastRow; ++i)
            data.Height += RowHeight(i);
    }
    data.LastCol = lastCol + 1;
    data.LastRow = lastRow + 1;
}

int TKXIEMList::RowHeight(int i) const {
    return i == 0 ? RowEdges[0].Value : RowEdges[size_t(i)].Value - RowEdges[size_t(i) - 1].Value;
}

int TKXIEMList::ColWidth(int i) const {
    return i == 0 ? ColEdges[0].Value : ColEdges[size_t(i)].Value - ColEdges[size_t(i) - 1].Value;
}

TKXIEMData* TKXIEMList::CellAt(int col, int row) const {
    if (row < 0 || row >= int(CellMap.size()) || col < 0 || col >= int(CellMap[size_t(row)].size()))
        return nullptr;
    const int index = CellMap[size_t(row)][size_t(col)];
    return index < 0 ? nullptr : Objects[size_t(index)].get();
}

TKXIEMCellStyle* TKXIEMList::StyleOf(const TKXIEMData& data) const {
    return data.StyleIndex < 0 ? nullptr : Styles[size_t(data.StyleIndex)].get();
}

int TKXIEMList::PageEnd(int i) const {
    return i >= 0 && i < int(PageEnds.size()) ? PageEnds[size_t(i)] : 0xFFFFFF;
}

// --- TKXMainExportFilter -----------------------------------------------------------------------------

const TTypeInfo& KXImageFormatType() {
    static const TTypeInfo info = EnumTypeInfo("TKXEFImageFormat", {"ifGIF", "ifJPG", "ifBMP"});
    return info;
}

const TTypeInfo& KXPixelFormatType() {
    static const TTypeInfo info =
        EnumTypeInfo("TPixelFormat", {"pfDevice", "pf1bit", "pf4bit", "pf8bit", "pf15bit", "pf16bit",
                                      "pf24bit", "pf32bit", "pfCustom"});
    return info;
}

namespace {

const TPropTable& MainExportFilterProperties() {
    using T = TKXMainExportFilter;
    static const TPropTable table =
        PropertyTableBuilder<T>()
            .Property("ScaleX", TypeInfo::Double(), &T::ScaleX, &T::ScaleX)
            .Property("ScaleY", TypeInfo::Double(), &T::ScaleY, &T::ScaleY)
            .Property("ExportFrames", TypeInfo::Boolean(), &T::ExportFrames, &T::ExportFrames)
            .Default(true)
            .Property("ExportImages", TypeInfo::Boolean(), &T::ExportImages, &T::ExportImages)
            .Default(true)
            .Property("JPEGQuality", TypeInfo::Integer(), &T::JPEGQuality, &T::JPEGQuality)
            .Default(100)
            .Property("ExportImageFormat", KXImageFormatType(), &T::ExportImageFormat, &T::ExportImageFormat)
            .Default(ifJPG)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXMainExportFilter, TKXExportFilter, MainExportFilterProperties)

TKXMainExportFilter::TKXMainExportFilter(TComponent* owner) : TKXExportFilter(owner) {
    ShowDialog = true;
}

TKXMainExportFilter::~TKXMainExportFilter() {
    KXUnregisterExportFilter(this);
}

void TKXMainExportFilter::BeginExport() {
    Objects.clear();
    ObjectNames = std::make_unique<TStringList>();
    PageNo = 0;
    int32_t width = 0, height = 0;
    if (Report && Report->PreparedPageCount() > 0) Report->PreparedPaperSize(0, width, height);
    PageWidth = width, PageHeight = height;
}

void TKXMainExportFilter::EndExport() {
    ClearObjects();
    ObjectNames.reset();
    TKXExportFilter::EndExport();
}

void TKXMainExportFilter::BeginExportPage() {
    ClearObjects();
}

void TKXMainExportFilter::EndExportPage() {
    ++PageNo;
}

void TKXMainExportFilter::ClearObjects() {
    Objects.clear();
    CurrentObject = nullptr;
}

namespace {

bool TakenAsText(const TKXReportView& view) {
    const auto* memo = dynamic_cast<const TKXCustomMemoView*>(&view);
    return memo && (view.ClassName() == "TKXMemoView" || view.ClassName() == "TKXCalcMemoView") &&
           memo->RotationType == kxrtNone;
}

} // namespace

void TKXMainExportFilter::ExportPageContent(TKXExportPage& page) {
    PageWidth = KXRoundEven(page.ScreenWidth() * ScaleX);
    PageHeight = KXRoundEven(page.ScreenHeight() * ScaleY);
    for (TKXView* object : page.ExportObjects()) {
        auto* view = dynamic_cast<TKXReportView*>(object);
        if (!view || !KXIsExportedObject(view)) continue;
        auto data = std::make_unique<TKXIEMData>();
        data->View = view;
        data->NameIndex = ObjectNames->IndexOf(view->Name());
        if (data->NameIndex < 0) data->NameIndex = ObjectNames->Add(view->Name());
        data->Left = KXRoundEven(view->GetspCoord(kxciLeft) * ScaleX);
        data->Top = KXRoundEven(view->GetspCoord(kxciTop) * ScaleY);
        data->Width = KXRoundEven(view->GetspCoord(kxciWidth) * ScaleX);
        data->Height = KXRoundEven(view->GetspCoord(kxciHeight) * ScaleY);
        if (TakenAsText(*view))
            CollectText(*data, *view);
        else
            RenderPicture(*data, *view);
        Objects.push_back(std::move(data));
    }
    CurrentObject = nullptr;
    PageContentReady(page);
}

void TKXMainExportFilter::CollectText(TKXIEMData& data, TKXReportView& view) {
    auto& memo = static_cast<TKXCustomMemoView&>(view);
    data.Width += 1;
    data.TextWidth = KXTextWidth(view.Memo().Text(), memo.Font());
    const int offsetX = view.OffsetX, offsetY = view.OffsetY;
    view.OffsetX = view.OffsetY = 0;
    CurrentObject = &data;
    struct Restore {
        TKXReportView& View;
        int X, Y;
        ~Restore() { View.OffsetX = X, View.OffsetY = Y; }
    } restore{view, offsetX, offsetY};
    view.ExportTextLines();
}

void TKXMainExportFilter::RenderPicture(TKXIEMData& data, TKXReportView& view) {
    data.Kind = 2;
    if (!ExportImages) return;
    const int width = KXRoundEven(view.GetspCoord(kxciWidth) * ScaleX + 1);
    const int height = KXRoundEven(view.GetspCoord(kxciHeight) * ScaleY + 1);
    const TRect visible = VisiblePart(data.Left, data.Top, width - 1, height - 1, PageWidth, 0, PageHeight);
    if (!visible.IsEmpty())
        data.SetPicture(RenderView(view, width - 1, height - 1, visible, PixelFormat, true, FileName));
    if (visible != TRect{0, 0, width - 1, height - 1}) KeepVisiblePart(data, visible);
}

void TKXMainExportFilter::ExportTextLine(const TRect&, int x, int y, const AnsiString& text, TKXView*) {
    if (!CurrentObject) return;
    const TFont& font = static_cast<TKXCustomMemoView*>(CurrentObject->View)->Font();
    CurrentObject->GetTextRuns().push_back({x, y, text, KXTextWidth(text, font), KXTextHeight(text, font)});
}

std::unique_ptr<TGraphic> TKXMainExportFilter::ConvertBitmap(TBitmap& bitmap, TKXEFImageFormat format) const {
    bitmap.SetPixelFormat(PixelFormat);
    if (format == ifBMP) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(&bitmap);
        return copy;
    }
    return AsJPEG(bitmap, format == ifJPG ? JPEGQuality : 0);
}
