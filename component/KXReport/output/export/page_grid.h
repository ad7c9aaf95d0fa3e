#pragma once
// The objects of a prepared page as positioned items instead of drawing, shared by the HTML
// and the Excel exports: the main export filter collects one item per report object (text
// lines for memos, a rendered bitmap for everything else) and hands the page on; the grid
// layout turns the objects of stacked pages into column and row edges, gives every object a
// rectangle of merged cells and shares identical cell styles.
#include "core/base/display_format.h"
#include "core/export/export_filter.h"
#include "platform/graphics/bitmap.h"

#include <memory>
#include <vector>

class TFont;
class TGraphic;
class TKXFrameLine;
class TKXReportView;
class TStringList;
struct TTypeInfo;

enum TKXEFImageFormat : uint8_t { ifGIF, ifJPG, ifBMP };
// "GIF", "JPG", "BMP".
const char* KXImageFormatText(TKXEFImageFormat format);
// The picture format and pixel format enumerations as the filters' properties name them.
const TTypeInfo& KXImageFormatType();
const TTypeInfo& KXPixelFormatType();

// One drawn text line of a memo.
struct TKXEFTextRec {
    int32_t X = 0, Y = 0;
    AnsiString Text;
    int32_t Width = 0, Height = 0; // of the text in the memo's font, pixels
};

// One exported object.
class TKXIEMData {
  public:
    TKXIEMData();
    ~TKXIEMData();

    int32_t FirstCol = -1, FirstRow = -1, LastCol = -1, LastRow = -1; // 1-based, after Prepare
    int32_t StyleIndex = -1;
    int32_t Visited = 0;
    bool ExportAsNumber = false;
    bool ShowsSomething = true; // a text, picture or fill: see-through blank objects hide nothing
    int32_t Left = 0, Top = 0, Width = 0, Height = 0; // moved with the edges by Prepare
    TKXReportView* View = nullptr; // borrowed
    uint8_t Kind = 0;              // 0 text, 2 picture
    int32_t TextWidth = 0;
    int32_t NameIndex = 0;

    std::vector<TKXEFTextRec>& GetTextRuns();
    int TextRunCount() const { return FTextRuns ? int(FTextRuns->size()) : 0; }
    void ClearTextRuns();
    TStringList& GetLines();
    bool HasLines() const { return FLines != nullptr; }
    // The rendered object; null until one is made.
    TGraphic* Picture() const { return FPicture.get(); }
    void SetPicture(std::unique_ptr<TGraphic> picture);

  private:
    std::unique_ptr<std::vector<TKXEFTextRec>> FTextRuns;
    std::unique_ptr<TStringList> FLines;
    std::unique_ptr<TGraphic> FPicture;
};

struct TKXIEMValue {
    int32_t Value = 0;
};

// A cell style shared by equal objects.
class TKXIEMCellStyle {
  public:
    TKXIEMCellStyle();
    ~TKXIEMCellStyle();

    std::unique_ptr<TFont> Font;
    uint8_t HAlign = 0, VAlign = 0;
    TColor FillColor = 0;
    std::unique_ptr<TKXFrameLine> LeftFrame, TopFrame, RightFrame, BottomFrame;
    TKXDisplayFormat Format{0, 0, 0, 0};

    bool IsEqual(const TKXIEMCellStyle& other) const;
};

class TKXExportFilter;

// The page-to-grid layout.
class TKXIEMList {
  public:
    explicit TKXIEMList(TKXExportFilter* exporter = nullptr);
    ~TKXIEMList();

    TKXExportFilter* Exporter;
    int32_t PageOffset = 0;
    int32_t PageBottom = 0;
    // The size of the page the objects come from, in screen pixels (0: not known). An object
    // drawn as a picture is drawn, and laid on the grid, only where it lies on the page.
    int32_t PageWidth = 0, PageHeight = 0;
    std::vector<TKXIEMValue> ColEdges, RowEdges;
    std::vector<std::vector<int32_t>> CellMap; // rows by columns, -1 for none
    std::vector<std::unique_ptr<TKXIEMData>> Objects;
    std::vector<std::unique_ptr<TKXIEMCellStyle>> Styles;
    std::vector<int32_t> PageEnds;
    int32_t Precision = 1;
    bool ExportImages = true;

    void Clear(bool freeStyles);
    void AddObject(TKXReportView* view);
    void NewPage();
    void Prepare();
    int RowCount() const { return int(RowEdges.size()); }
    int ColCount() const { return int(ColEdges.size()); }
    int RowEdge(int i) const { return RowEdges[size_t(i)].Value; }
    int RowHeight(int i) const;
    int ColWidth(int i) const;
    TKXIEMData* CellAt(int col, int row) const;
    TKXIEMCellStyle* StyleOf(const TKXIEMData& data) const;
    int PageEnd(int i) const;

  private:
    // A cell given to an object that later objects cover whole.
    struct TakenCell {
        size_t Object;
        int32_t ColEnd, RowEnd;
    };
    std::vector<TakenCell> TakenCells;

    int FindOrAddStyle(TKXReportView& view, bool text);
    void MapCells();
    bool FindTaken(const TakenCell& taken, int& col, int& row) const;
    bool HasCells(const TKXIEMData& data) const;
    size_t StarvedObject() const;
    void FitSpans();
    void ShrinkSpan(TKXIEMData& data, int index, int col, int row);
};

// The export-filter base of the HTML export: collects each page's objects and hands the page
// to PageContentReady.
class TKXMainExportFilter : public TKXExportFilter {
    KX_CLASS(TKXMainExportFilter)
  public:
    explicit TKXMainExportFilter(TComponent* owner = nullptr);
    ~TKXMainExportFilter() override;

    double ScaleX = 1.0, ScaleY = 1.0;
    bool ExportFrames = true;
    bool ExportImages = true;
    int JPEGQuality = 100;
    TPixelFormat PixelFormat = pf24bit;
    TKXEFImageFormat ExportImageFormat = ifJPG;
    std::unique_ptr<TStringList> ObjectNames;
    TKXIEMData* CurrentObject = nullptr;
    std::vector<std::unique_ptr<TKXIEMData>> Objects;
    int PageNo = 0;
    int PageWidth = 0, PageHeight = 0;

    void BeginExport() override;
    void EndExport() override;
    void BeginExportPage() override;
    void EndExportPage() override;
    void ExportPageContent(TKXExportPage& page) override;
    void ExportTextLine(const TRect& drawRect, int x, int y, const AnsiString& text, TKXView* view) override;
    virtual void PageContentReady(TKXExportPage& /*page*/) {}

    void ClearObjects();
    // The bitmap in the filter's pixel format, as a JPEG (ifJPG with JPEGQuality, ifGIF with
    // the default quality) or as the bitmap itself (ifBMP).
    std::unique_ptr<TGraphic> ConvertBitmap(TBitmap& bitmap, TKXEFImageFormat format) const;

  private:
    void CollectText(TKXIEMData& data, TKXReportView& view);
    void RenderPicture(TKXIEMData& data, TKXReportView& view);
};
