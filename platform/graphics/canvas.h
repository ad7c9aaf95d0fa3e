#pragma once
// The canvas: the drawing surface every report object, page, preview and export draws on, with
// the device layer's rules that stored layouts were made for. Coordinates are device pixels;
// rectangles exclude their right and bottom edges; a line leaves out its last pixel; text is
// placed by the top-left corner of its cell; pen widths are device pixels. Dashes of one-pixel
// pens and hatch patterns (8 pixels from the device's origin) are sized for the 96-dpi screen
// and grow with the device's resolution (device_patterns.h).
//
// A canvas draws on one of three kinds of device: an image (the screen, 96 pixels per inch), any
// other paint device with its own resolution (a printer page, a PDF file), or a recording whose
// operations can later be replayed onto any canvas.
#include "platform/graphics/canvas_state.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/graphics/region.h"
#include "platform/graphics/types.h"
#include "platform/rtl/object.h"

#include <QRegion>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QImage;
class QPaintDevice;
class QPainter;
class TGraphic;
class TCanvasRecording;
class TPaintQueue;
struct TCanvasRecord;
enum class TRecordKind;

// Device capabilities (GetDeviceCaps).
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int RC_STRETCHBLT = 0x0800;

// Text metrics of the selected font, in device pixels.
struct TTextMetric {
    int tmHeight = 0; // cell height: ascent + descent
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0; // cell height - character height
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
    int tmOverhang = 0;
    uint8_t tmItalic = 0;
    uint8_t tmUnderlined = 0;
    uint8_t tmStruckOut = 0;
    uint8_t tmPitchAndFamily = 0;
    uint8_t tmCharSet = 0;
};

class TCanvas : public TPersistent {
    KX_CLASS(TCanvas)
  public:
    // A canvas without a device; drawing raises EInvalidOperation "Canvas does not allow
    // drawing" until a descendant's CreateHandle or one of the Set... calls binds one.
    TCanvas();
    // The screen: an image at 96 pixels per inch, whatever the system's logical resolution.
    explicit TCanvas(QImage* image);
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // --- the device ---
    // A paint device the canvas paints on with a painter of its own: on an image one for each
    // operation, on any other device one that lasts until ReleaseHandle or destruction.
    void SetDevice(QPaintDevice* device, int pixelsPerInchX, int pixelsPerInchY);
    // A painter that someone else has begun (a widget's paint event, a printer's job); the
    // canvas sets the painter's state as it needs while bound.
    // With a queue, operations are handed to the queue's thread, which paints them with the
    // painter in order; the painter is then the queue's, lent to callers only after Finish().
    void SetPainter(QPainter* painter, int pixelsPerInchX, int pixelsPerInchY, TPaintQueue* queue = nullptr);
    // Operations are recorded instead of drawn, at the recording's resolution.
    void SetRecording(TCanvasRecording* recording);
    // Unbinds the device (the canvas's own painter ends); the clip region is removed.
    void ReleaseHandle();
    bool HandleAllocated() const;

    // The painter of a painting canvas with the canvas's clip applied and no transformation,
    // for graphics that draw themselves; null on a recording canvas. Canvas operations while it
    // is out leave its state alone. On an image it lasts until the StretchDraw or Draw that
    // asked for it returns (or the next Painter call outside one); the image must not change
    // meanwhile.
    QPainter* Painter();
    // The image the canvas paints on, when its device is an image.
    QImage* Image() const { return FImage; }
    TCanvasRecording* Recording() const { return FRecording; }
    int PixelsPerInchX() const { return FPixelsPerInchX; }
    int PixelsPerInchY() const { return FPixelsPerInchY; }
    int GetDeviceCaps(int index) const;
    // Size of the drawing surface in device pixels.
    TSize DeviceSize() const;

    // --- tools and state ---
    // The font's Height is in pixels of this device: the canvas does not rescale fonts (a
    // printer's canvas that must re-apply the point size at its resolution does so in Changing).
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& value) { FFont.Assign(&value); }
    TPen& Pen() { return FPen; }
    const TPen& Pen() const { return FPen; }
    void SetPen(const TPen& value) { FPen.Assign(&value); }
    // A change of the brush sets the background as the class library did: a solid brush makes
    // the background opaque in the brush's colour, any other brush makes it transparent.
    TBrush& Brush() { return FBrush; }
    const TBrush& Brush() const { return FBrush; }
    void SetBrush(const TBrush& value) { FBrush.Assign(&value); }
    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(const TPoint& value) { FPenPos = value; }
    TCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode value);
    // ETO_ options added to every TextOut and TextRect.
    int TextFlags() const { return FTextFlags; }
    void SetTextFlags(int value) { FTextFlags = value; }

    // Each answers the previous value.
    int SetBkMode(int mode);
    int GetBkMode() const { return FBkMode; }
    TColor SetBkColor(TColor color);
    TColor GetBkColor() const { return FBkColor; }
    // Extra pixels after every character (a double-byte character counts once), in output and
    // in every measurement.
    int SetTextCharacterExtra(int extra);
    int GetTextCharacterExtra() const { return FCharacterExtra; }

    // --- shapes ---
    void MoveTo(int x, int y);
    // A line from the pen position to (x, y) without its last pixel; the pen position moves.
    void LineTo(int x, int y);
    // Outline with the pen, inside with the brush; a one-pixel pen draws on the rectangle's
    // border pixels, right and bottom exclusive.
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    // The brush only (the gaps of a hatch as the background mode says), no pen.
    void FillRect(const TRect& rect);
    // A one-pixel frame of the brush's colour.
    void FrameRect(const TRect& rect);
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    // Corners are quarters of an ellipse of width cornerWidth and height cornerHeight.
    void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    // Closed and filled (alternate filling).
    void Polygon(std::span<const TPoint> points);
    // Connected lines; only the very last pixel is left out.
    void Polyline(std::span<const TPoint> points);
    // -1 where the device has no readable pixels (printers, recordings).
    TColor Pixels(int x, int y) const;
    void SetPixels(int x, int y, TColor color);

    // --- text ---
    void TextOut(int x, int y, const AnsiString& text);
    // Clipped to `rect`; opaque unless the brush is clear.
    void TextRect(const TRect& rect, int x, int y, const AnsiString& text);
    // Text with its cell's top-left at (x, y). Options: ETO_CLIPPED clips to `rect`,
    // ETO_OPAQUE fills `rect` with the background colour first, ETO_RTLREADING lays the
    // characters out right to left. `dx`, when not empty, holds the advance of each character
    // (one per character, a double-byte character counts once) and replaces the font's own
    // advances and the character extra.
    void ExtTextOut(int x, int y, unsigned options, const TRect* rect, const AnsiString& text,
                    std::span<const int> dx = {});
    // Width: the sum of the advances; height: the cell height (ascent + descent).
    TSize TextExtent(const AnsiString& text);
    int TextWidth(const AnsiString& text) { return TextExtent(text).cx; }
    int TextHeight(const AnsiString& text) { return TextExtent(text).cy; }
    // Whole-pixel advance of each character, the character extra included; they add up to
    // TextWidth.
    std::vector<int> CharacterAdvances(const AnsiString& text);
    TTextMetric GetTextMetrics();

    // --- pictures and pixels ---
    void Draw(int x, int y, const TGraphic* graphic);
    void StretchDraw(const TRect& rect, const TGraphic* graphic);
    // Copies (stretching) a rectangle of another canvas with CopyMode. The source must be an
    // image canvas.
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
    // Stretches part of an image into `dest` combining it with the destination by `rop`, the
    // way graphics that carry pixels draw themselves.
    void StretchBlt(const TRect& dest, const QImage& image, const TRect& sourceRect, TCopyMode rop);

    // --- clipping (device coordinates) ---
    // The bounding box of the clip region, or the whole device without one.
    TRect ClipRect() const;
    // A copy of `region` becomes the clip; null removes clipping. Answers the region's kind.
    int SelectClipRgn(const TRegion* region);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    // False when the canvas has no clip region.
    bool GetClipRgn(TRegion& region) const;
    bool RectVisible(const TRect& rect) const;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

  protected:
    // Called when drawing needs a device and none is bound; descendants bind theirs here.
    virtual void CreateHandle();
    // Before and after every drawing operation.
    virtual void Changing();
    virtual void Changed();

  private:
    friend class TCanvasRecording;

    void ToolChanged();
    void BrushChanged();
    // The state is built again on next use; the one it replaces is kept for comparison.
    void StateChanged() {
        if (FState) FPreviousState = std::move(FState);
    }
    void RequireDevice();
    QPainter& ActivePainter();
    void EndImagePainting();
    // The state the next operation draws with, rebuilt after a change.
    const std::shared_ptr<const TCanvasState>& State();
    // Draws the operation on the device, or appends it to the recording.
    void Perform(TCanvasRecord&& record);
    void PerformShape(TRecordKind kind, std::vector<TPoint> points, const TRect& rect);
    // The clip region, or the whole device without one.
    QRegion VisibleRegion() const;

    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    TPoint FPenPos;
    TCopyMode FCopyMode = cmSrcCopy;
    int FTextFlags = 0;
    int FBkMode = OPAQUE;
    TColor FBkColor = clWhite;
    int FCharacterExtra = 0;
    std::optional<QRegion> FClip;

    QPaintDevice* FDevice = nullptr;
    QImage* FImage = nullptr;
    QPainter* FPainter = nullptr;
    std::unique_ptr<QPainter> FOwnPainter;
    bool FPainterLent = false;
    TPaintQueue* FQueue = nullptr;
    TCanvasRecording* FRecording = nullptr;
    int FPixelsPerInchX = 96;
    int FPixelsPerInchY = 96;
    std::shared_ptr<const TCanvasState> FState;
    // The state before the last change: a drawing that sets its tools back to what they were
    // (a memo's font after another memo's) draws with it again instead of with a new copy.
    std::shared_ptr<const TCanvasState> FPreviousState;
};
