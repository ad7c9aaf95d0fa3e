#pragma once
// A recorded list of canvas operations: a canvas bound to a recording appends every shape, text
// run and picture it is asked to draw, each with the state it was drawn with. The list replays
// onto any canvas, stretched into a rectangle (recorded at 96 per inch, played on a 600-dpi
// printer), and its text runs can be listed in drawing order with their device rectangles,
// which is how the preview searches the text of a page.
#include "platform/graphics/canvas_state.h"
#include "platform/graphics/types.h"

#include <QImage>
#include <memory>
#include <vector>

class TCanvas;
class TGraphic;

enum class TRecordKind {
    Polyline,
    Polygon,
    Rectangle,
    FillRect,
    FrameRect,
    Ellipse,
    RoundRect,
    SetPixel,
    Text,
    Image,
    Graphic
};

struct TCanvasRecord {
    TRecordKind Kind = TRecordKind::Polyline;
    std::shared_ptr<const TCanvasState> State;
    std::vector<TPoint> Points; // polylines and polygons
    TRect Rect;                 // shapes; text's option rectangle; picture destination
    TSize Corner;               // rounded rectangles: corner ellipse width and height
    TColor Color = clBlack;     // SetPixel (its pixel is Rect)
    // Text: the cell's top-left, ETO_ options, the text and each character's advance.
    TPoint Origin;
    unsigned Options = 0;
    AnsiString Text;
    std::vector<int> Advances;
    // Text: the advances are the font's own, rounded (none were given): the glyphs are then
    // placed at the font's fractional advances, so that a run keeps its shape at every size.
    bool FontAdvances = false;
    // Text: the device rectangle the run touches: its (rotated) cell, cut to the option rectangle
    // when clipped, joined with it when that is filled.
    TRect Bounds;
    // Pixel copies: the image, the part of it copied and the raster operation.
    QImage Image;
    TRect SourceRect;
    TCopyMode Rop = cmSrcCopy;
    std::shared_ptr<const TGraphic> Graphic; // pictures: a copy of the graphic drawn
};

// A text run as the text search sees it.
struct TRecordedText {
    int RecordIndex = 0; // position among all records, counted from 0
    AnsiString Text;
    TRect Bounds;
    TPoint Origin;
    TLogFont Font;
    TColor Color = clBlack;
};

class TCanvasRecording {
  public:
    // The size of the recorded surface in pixels at its resolution.
    TCanvasRecording(int width, int height, int pixelsPerInchX = 96, int pixelsPerInchY = 96);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int PixelsPerInchX() const { return FPixelsPerInchX; }
    int PixelsPerInchY() const { return FPixelsPerInchY; }
    void SetSize(int width, int height);

    const std::vector<TCanvasRecord>& Records() const { return FRecords; }
    int Count() const { return static_cast<int>(FRecords.size()); }
    void Append(TCanvasRecord record) { FRecords.push_back(std::move(record)); }
    void Clear() { FRecords.clear(); }

    // Draws the operations onto `target`, the recorded surface stretched into `dest`. The
    // target's clip stays in force (recorded clips are combined with it); its tools are not
    // touched.
    void Play(TCanvas& target, const TRect& dest) const;
    // The text runs in drawing order.
    std::vector<TRecordedText> TextRuns() const;

  private:
    int FWidth;
    int FHeight;
    int FPixelsPerInchX;
    int FPixelsPerInchY;
    std::vector<TCanvasRecord> FRecords;
};
