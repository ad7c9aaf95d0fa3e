/*
 * Turns drawing calls into records, each carrying a snapshot of font, pen, brush, clip and modes,
 * and hands them to one of three outlets. Shapes, text and images meet in Perform, which appends
 * the record to a recording, posts it to a paint queue, or paints it at once with a painter made
 * on demand. Pictures outside a recording take another path: StretchDraw lets the graphic draw
 * itself through this canvas, and it may borrow the painter through Painter(). Attaching a device,
 * painter or recording releases the previous one first, which also drops the clip.
 */
#include "platform/graphics/canvas.h"

#include "platform/graphics/canvas_paint.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/device_patterns.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/paint_queue.h"
#include "platform/graphics/recording.h"
#include "platform/graphics/text_output.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>

KX_DEFINE_CLASS(TCanvas, TPersistent)

namespace {

// Puts the edges in order so that flipped rectangles work: left 10, top 2, right 4, bottom 8
// becomes 4, 2, 10, 8.
TRect NormalizedRect(const TRect& r) {
    return Rect(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                std::max(r.Top, r.Bottom));
}

// The pattern of a bitmap brush: the bitmap's top-left 8 x 8 pixels.
QImage PatternOf(const TGraphic* bitmap) {
    // The white ground remains wherever the bitmap does not reach: a 5 x 3 bitmap leaves columns 5
    // to 7 and rows 3 to 7 white.
    QImage pattern(8, 8, QImage::Format_RGB32);
    pattern.fill(Qt::white);
    TCanvas canvas(&pattern);
    canvas.Draw(0, 0, bitmap);
    // Ends any painter still active on the image before the image is returned.
    canvas.ReleaseHandle();
    return pattern;
}

// A recording keeps its own copy of a picture, since the caller's may change or go before the
// recording is played. A graphic class without a factory is kept as its pixels.
std::shared_ptr<const TGraphic> CopyOf(const TGraphic* graphic) {
    // A null factory, or an object that is no TGraphic, gives a null result, which StretchDraw
    // takes as the sign to record pixels instead.
    TObject* (*create)() = graphic->ClassInfo().Create;
    if (!create) return nullptr;
    std::unique_ptr<TObject> object(create());
    auto* copy = dynamic_cast<TGraphic*>(object.get());
    if (!copy) return nullptr;
    copy->Assign(graphic);
    // Ownership is given up only after Assign has succeeded; if Assign raises, the unique_ptr
    // still destroys the half-filled copy.
    object.release();
    return std::shared_ptr<const TGraphic>(copy);
}

// Renders the graphic at the size of its destination, so nothing is left to scale at the recorded
// size. A side of 0 becomes 1, because a QImage with a zero side is null and cannot be painted on.
QImage PixelsOf(const TGraphic* graphic, const TRect& rect) {
    QImage image(std::max(1, rect.Width()), std::max(1, rect.Height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    canvas.StretchDraw(Rect(0, 0, rect.Width(), rect.Height()), graphic);
    canvas.ReleaseHandle();
    return image;
}

// Whether two states without bitmap brushes draw alike.
bool SameState(const TCanvasState& a, const TCanvasState& b) {
    // Patterns are not compared pixel by pixel: one on either side makes the states differ, which
    // costs only a new snapshot. A field added to TCanvasState has to be compared here too,
    // otherwise State() could return the previous snapshot with the old value.
    return a.BrushPattern.isNull() && b.BrushPattern.isNull() && a.FontColor == b.FontColor &&
           a.Pen == b.Pen && a.BrushColor == b.BrushColor && a.BrushStyle == b.BrushStyle &&
           a.BkMode == b.BkMode && a.BkColor == b.BkColor && a.CharacterExtra == b.CharacterExtra &&
           a.CopyMode == b.CopyMode && a.PixelScale == b.PixelScale && a.Font == b.Font && a.Clip == b.Clip;
}

} // namespace

// The tools report their own changes, so code that edits a font, pen or brush need not tell the
// canvas. The brush has its own handler because it also sets the background colour and mode.
TCanvas::TCanvas() {
    FFont.OnChange = [this](TObject*) { ToolChanged(); };
    FPen.OnChange = [this](TObject*) { ToolChanged(); };
    FBrush.OnChange = [this](TObject*) { BrushChanged(); };
}

// The image is borrowed: it has to outlive the canvas, or the canvas must be released first.
TCanvas::TCanvas(QImage* image) : TCanvas() {
    SetDevice(image, 96, 96);
}

TCanvas::~TCanvas() {
    ReleaseHandle();
}

// --- the device ------------------------------------------------------------------------------

void TCanvas::SetDevice(QPaintDevice* device, int pixelsPerInchX, int pixelsPerInchY) {
    // Has to come first, since it clears the very fields that are set below.
    ReleaseHandle();
    FDevice = device;
    // Set only when the device is an image. Pixels and CopyRect read from it, and EndImagePainting
    // uses it to tell images from devices whose painter must last.
    FImage = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    FPixelsPerInchX = pixelsPerInchX;
    FPixelsPerInchY = pixelsPerInchY;
    // Starts the new device with the background that the brush implies, discarding earlier
    // SetBkColor and SetBkMode values.
    BrushChanged();
}

// The painter stays the caller's: FOwnPainter remains empty, so ReleaseHandle forgets this painter
// without ending it. A queue is kept only together with a painter.
void TCanvas::SetPainter(QPainter* painter, int pixelsPerInchX, int pixelsPerInchY, TPaintQueue* queue) {
    ReleaseHandle();
    FPainter = painter;
    FQueue = painter ? queue : nullptr;
    QPaintDevice* device = painter ? painter->device() : nullptr;
    FImage = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    FPixelsPerInchX = pixelsPerInchX;
    FPixelsPerInchY = pixelsPerInchY;
    BrushChanged();
}

// Takes the resolution from the recording, so fonts and scales follow the device it was made for;
// a null recording just detaches and leaves the resolution as it was.
void TCanvas::SetRecording(TCanvasRecording* recording) {
    ReleaseHandle();
    FRecording = recording;
    if (recording) {
        FPixelsPerInchX = recording->PixelsPerInchX();
        FPixelsPerInchY = recording->PixelsPerInchY();
    }
    BrushChanged();
}

// Only a painter created by ActivePainter is ended. Tools, copy mode, character spacing and pen
// position survive the change of device; the clip does not.
void TCanvas::ReleaseHandle() {
    FPainterLent = false;
    if (FOwnPainter) FOwnPainter->end();
    FOwnPainter.reset();
    FPainter = nullptr;
    FQueue = nullptr;
    FDevice = nullptr;
    FImage = nullptr;
    FRecording = nullptr;
    FClip.reset();
    StateChanged();
}

bool TCanvas::HandleAllocated() const {
    return FDevice || FPainter || FRecording;
}

// Attaches nothing here, so a canvas without a device goes on to raise in RequireDevice, which
// checks again after this call.
void TCanvas::CreateHandle() {}

void TCanvas::RequireDevice() {
    if (!HandleAllocated()) CreateHandle();
    if (!HandleAllocated()) throw EInvalidOperation(KXRtlText(rtltext::CanvasNoDrawing));
}

QPainter& TCanvas::ActivePainter() {
    if (!FPainter) {
        FOwnPainter = std::make_unique<QPainter>();
        if (!FOwnPainter->begin(FDevice)) {
            // Dropping the failed painter leaves FPainter null, so the next operation tries again
            // instead of using an inactive painter.
            FOwnPainter.reset();
            throw EInvalidOperation(KXRtlText(rtltext::CanvasNoDrawing));
        }
        FPainter = FOwnPainter.get();
    }
    return *FPainter;
}

// A painter on an image lasts one operation, so that the image's owner may resize or replace
// the image between operations; one lent out by Painter() lasts until the picture that asked
// for it is drawn. (A painter on a printer lasts: ending it ends the document.)
void TCanvas::EndImagePainting() {
    FPainterLent = false;
    // A painter given through SetPainter passes untouched even when it paints on an image, because
    // FOwnPainter is then empty.
    if (!FImage || !FOwnPainter) return;
    FOwnPainter->end();
    FOwnPainter.reset();
    FPainter = nullptr;
}

// Returns null while recording, so a graphic that asks for the painter has to handle that.
// Otherwise the painter comes prepared with the current state, and until it is taken back Perform
// paints directly with it and bypasses the queue.
QPainter* TCanvas::Painter() {
    RequireDevice();
    if (FRecording) return nullptr;
    // A painter already lent is kept, because an outer picture may still be drawing with it.
    if (!FPainterLent) EndImagePainting();
    if (FQueue) FQueue->Finish(); // the painter is ours until the next queued operation
    QPainter& painter = ActivePainter();
    FPainterLent = true;
    canvas_paint::Prepare(painter, *State());
    return &painter;
}

TSize TCanvas::DeviceSize() const {
    if (FRecording) return {FRecording->Width(), FRecording->Height()};
    const QPaintDevice* device = FDevice ? FDevice : FPainter ? FPainter->device() : nullptr;
    // With nothing attached the size is 0 x 0, which makes the visible region empty unless a clip
    // is set.
    return device ? TSize{device->width(), device->height()} : TSize{};
}

int TCanvas::GetDeviceCaps(int index) const {
    const QPaintDevice* device = FDevice ? FDevice : FPainter ? FPainter->device() : nullptr;
    switch (index) {
    case LOGPIXELSX:
        return FPixelsPerInchX;
    case LOGPIXELSY:
        return FPixelsPerInchY;
    case HORZRES:
        return DeviceSize().cx;
    case VERTRES:
        return DeviceSize().cy;
    case BITSPIXEL:
        // A recording has no paint device to ask, so it answers 32.
        return device ? device->depth() : 32;
    case PLANES:
        return 1;
    case RASTERCAPS:
        return RC_STRETCHBLT;
    default:
        return 0;
    }
}

// --- tools and state -------------------------------------------------------------------------

void TCanvas::ToolChanged() {
    StateChanged();
}

// Runs on every brush change and overwrites the background, so SetBkColor and SetBkMode take
// effect only when called after the brush is set.
void TCanvas::BrushChanged() {
    const TColor color = ColorToRGB(FBrush.Color()) & 0xFFFFFF;
    if (FBrush.Style() == bsSolid) {
        FBkColor = color;
        FBkMode = OPAQUE;
    } else {
        // Other styles get the inverse colour and a transparent background: brush colour 0x0000FF
        // gives 0xFFFF00.
        FBkColor = ~color & 0xFFFFFF;
        FBkMode = TRANSPARENT;
    }
    StateChanged();
}

// Builds the snapshot on first need and returns the same one until it is dropped. Records share it
// by pointer and it is const, so changing a tool later cannot alter records already queued or
// recorded.
const std::shared_ptr<const TCanvasState>& TCanvas::State() {
    if (FState) return FState;
    TCanvasState state;
    state.Font = FFont.GetLogFont();
    state.FontColor = FFont.Color();
    state.Pen = FPen.Data();
    state.BrushColor = FBrush.Color();
    state.BrushStyle = FBrush.Style();
    state.BkMode = FBkMode;
    state.BkColor = FBkColor;
    state.CharacterExtra = FCharacterExtra;
    state.CopyMode = FCopyMode;
    state.Clip = FClip;
    state.PixelScale = device_patterns::ScaleOf(FPixelsPerInchX);
    // A bitmap brush is rendered to its pattern now, so the snapshot does not depend on the bitmap
    // afterwards. Without one, values equal to the previous snapshot bring that object back, and
    // records on both sides of the change share it.
    if (FBrush.Bitmap()) {
        state.BrushPattern = PatternOf(FBrush.Bitmap());
    } else if (FPreviousState && SameState(*FPreviousState, state)) {
        FState = FPreviousState;
        return FState;
    }
    FState = std::make_shared<const TCanvasState>(std::move(state));
    return FState;
}

void TCanvas::SetCopyMode(TCopyMode value) {
    FCopyMode = value;
    StateChanged();
}

// An unknown mode changes nothing; the previous mode is returned either way.
int TCanvas::SetBkMode(int mode) {
    const int previous = FBkMode;
    if (mode == TRANSPARENT || mode == OPAQUE) {
        FBkMode = mode;
        StateChanged();
    }
    return previous;
}

TColor TCanvas::SetBkColor(TColor color) {
    const TColor previous = FBkColor;
    FBkColor = color;
    StateChanged();
    return previous;
}

int TCanvas::SetTextCharacterExtra(int extra) {
    const int previous = FCharacterExtra;
    // Setting the same spacing again keeps the current snapshot.
    if (extra == previous) return previous;
    FCharacterExtra = extra;
    StateChanged();
    return previous;
}

void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

// --- operations ------------------------------------------------------------------------------

void TCanvas::Perform(TCanvasRecord&& record) {
    // Has to precede State(): CreateHandle may attach a device, and attaching resets the
    // background and clip that the snapshot takes in.
    RequireDevice();
    record.State = State();
    if (FRecording) {
        if (record.Kind == TRecordKind::Text) record.Bounds = text_output::RunBounds(*record.State, record);
        FRecording->Append(std::move(record));
        return;
    }
    // While the painter is lent out, records must not be queued, or they would be painted out of
    // order with what the picture draws directly.
    if (FQueue && !FPainterLent) {
        FQueue->Post(std::move(record));
        return;
    }
    if (FPainterLent) {
        // A picture drawing with the lent painter keeps the painter's state.
        FPainter->save();
        canvas_paint::Paint(*FPainter, FImage, record);
        FPainter->restore();
        return;
    }
    // On an image this pair limits the painter to one operation. On other devices it only clears
    // the lent flag, and ActivePainter returns the same painter next time.
    EndImagePainting();
    canvas_paint::Paint(ActivePainter(), FImage, record);
    EndImagePainting();
}

// With a queue, Changed is called once the record is posted, not once it is painted.
void TCanvas::PerformShape(TRecordKind kind, std::vector<TPoint> points, const TRect& rect) {
    Changing();
    TCanvasRecord record;
    record.Kind = kind;
    record.Points = std::move(points);
    record.Rect = rect;
    Perform(std::move(record));
    Changed();
}

void TCanvas::MoveTo(int x, int y) {
    FPenPos = {x, y};
}

void TCanvas::LineTo(int x, int y) {
    PerformShape(TRecordKind::Polyline, {FPenPos, {x, y}}, {});
    // The pen moves only after the line has been accepted; if drawing raises, the old position
    // stays.
    FPenPos = {x, y};
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    PerformShape(TRecordKind::Rectangle, {}, Rect(left, top, right, bottom));
}

void TCanvas::FillRect(const TRect& rect) {
    PerformShape(TRecordKind::FillRect, {}, rect);
}

void TCanvas::FrameRect(const TRect& rect) {
    PerformShape(TRecordKind::FrameRect, {}, rect);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    PerformShape(TRecordKind::Ellipse, {}, Rect(left, top, right, bottom));
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    Changing();
    TCanvasRecord record;
    record.Kind = TRecordKind::RoundRect;
    record.Rect = Rect(left, top, right, bottom);
    record.Corner = {cornerWidth, cornerHeight};
    Perform(std::move(record));
    Changed();
}

void TCanvas::Polygon(std::span<const TPoint> points) {
    // Fewer than two points draw nothing and send no change notifications.
    if (points.size() >= 2) PerformShape(TRecordKind::Polygon, {points.begin(), points.end()}, {});
}

void TCanvas::Polyline(std::span<const TPoint> points) {
    if (points.size() >= 2) PerformShape(TRecordKind::Polyline, {points.begin(), points.end()}, {});
}

TColor TCanvas::Pixels(int x, int y) const {
    // The answer is -1 without an image behind the canvas, outside the image, or outside the clip.
    if (!FImage || !FImage->rect().contains(x, y)) return -1;
    if (FClip && !FClip->contains(QPoint(x, y))) return -1;
    return QColorToColor(FImage->pixelColor(x, y));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
    Changing();
    TCanvasRecord record;
    record.Kind = TRecordKind::SetPixel;
    // One pixel as a rectangle with exclusive right and bottom edges: (5, 7) becomes 5, 7, 6, 8.
    record.Rect = Rect(x, y, x + 1, y + 1);
    record.Color = color;
    Perform(std::move(record));
    Changed();
}

// --- text ------------------------------------------------------------------------------------

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
    ExtTextOut(x, y, FTextFlags, nullptr, text);
    // Leaves the pen at the end of the text on the same y: text 42 wide written at x = 10 moves it
    // to x = 52.
    FPenPos = {x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const AnsiString& text) {
    unsigned options = ETO_CLIPPED | FTextFlags;
    // The rectangle is filled behind the text unless the brush is clear.
    if (FBrush.Style() != bsClear) options |= ETO_OPAQUE;
    ExtTextOut(x, y, options, &rect, text);
}

void TCanvas::ExtTextOut(int x, int y, unsigned options, const TRect* rect, const AnsiString& text,
                         std::span<const int> dx) {
    Changing();
    RequireDevice();
    TCanvasRecord record;
    record.Kind = TRecordKind::Text;
    record.Origin = {x, y};
    // Clipping and filling need a rectangle, so both flags are removed when there is none.
    record.Options = rect ? options : options & ~(ETO_CLIPPED | ETO_OPAQUE);
    if (rect) record.Rect = *rect;
    record.Text = text;
    record.FontAdvances = dx.empty();
    // A queued run placed by its font is measured where it is painted, from the same state.
    if (!(record.FontAdvances && FQueue && !FPainterLent)) {
        record.Advances = text_output::Advances(FFont.GetLogFont(), text, FCharacterExtra);
        // Given distances replace the font's from the start: with 3 distances for 5 advances the
        // last two keep the font's widths, and surplus distances are ignored.
        std::copy_n(dx.begin(), std::min(dx.size(), record.Advances.size()), record.Advances.begin());
    }
    Perform(std::move(record));
    Changed();
}

TSize TCanvas::TextExtent(const AnsiString& text) {
    RequireDevice();
    const TLogFont font = FFont.GetLogFont();
    const std::vector<int> advances = text_output::Advances(font, text, FCharacterExtra);
    // Summed in 64 bits and then clamped, so long text or a large character spacing cannot
    // overflow int. Empty text has width 0 but still the font's height.
    const int64_t width = std::accumulate(advances.begin(), advances.end(), int64_t(0));
    return {int(std::clamp<int64_t>(width, INT_MIN, INT_MAX)), text_output::MetricsOf(font).Height};
}

std::vector<int> TCanvas::CharacterAdvances(const AnsiString& text) {
    RequireDevice();
    return text_output::Advances(FFont.GetLogFont(), text, FCharacterExtra);
}

TTextMetric TCanvas::GetTextMetrics() {
    RequireDevice();
    const TLogFont font = FFont.GetLogFont();
    const text_output::FontMetrics metrics = text_output::MetricsOf(font);
    TTextMetric tm;
    tm.tmHeight = metrics.Height;
    tm.tmAscent = metrics.Ascent;
    tm.tmDescent = metrics.Descent;
    // The part of the height beyond the em size: height 16 with an em of 13 gives 3, and an em
    // larger than the height gives 0.
    tm.tmInternalLeading = std::max(0, metrics.Height - metrics.EmPixels);
    tm.tmAveCharWidth = metrics.AveCharWidth;
    tm.tmMaxCharWidth = metrics.MaxCharWidth;
    tm.tmWeight = font.lfWeight;
    tm.tmItalic = font.lfItalic;
    tm.tmUnderlined = font.lfUnderline;
    tm.tmStruckOut = font.lfStrikeOut;
    // Outline fonts; the low bit set means variable pitch.
    tm.tmPitchAndFamily = static_cast<uint8_t>(0x06 | ((font.lfPitchAndFamily & 3) == FIXED_PITCH ? 0 : 1));
    tm.tmCharSet = font.lfCharSet;
    return tm;
}

// --- pictures and pixels ---------------------------------------------------------------------

void TCanvas::Draw(int x, int y, const TGraphic* graphic) {
    // An empty graphic returns before StretchDraw, so no change is reported.
    if (graphic && !graphic->Empty()) StretchDraw(Bounds(x, y, graphic->Width(), graphic->Height()), graphic);
}

// A recording gets a copy of the graphic, or its pixels where no copy can be made; in other cases
// the graphic draws itself onto this canvas at once. A null graphic is ignored.
void TCanvas::StretchDraw(const TRect& rect, const TGraphic* graphic) {
    if (!graphic) return;
    Changing();
    RequireDevice();
    if (FRecording) {
        TCanvasRecord record;
        record.Rect = rect;
        record.Graphic = CopyOf(graphic);
        if (record.Graphic) {
            record.Kind = TRecordKind::Graphic;
        } else {
            record.Kind = TRecordKind::Image;
            record.Image = PixelsOf(graphic, rect);
            record.SourceRect = Rect(0, 0, record.Image.width(), record.Image.height());
            record.Rop = FCopyMode;
        }
        Perform(std::move(record));
    } else {
        // A picture inside a picture draws with the painter already lent out.
        const bool nested = FPainterLent;
        // Only the outermost picture takes the painter back, before and after drawing; a nested
        // one must leave it to the picture around it.
        if (!nested) EndImagePainting();
        graphic->Draw(*this, rect);
        if (!nested) EndImagePainting();
    }
    Changed();
}

// Copies the source pixels out first, so source and destination may be the same canvas and may
// overlap. The copy starts at 0, 0: a source of 20, 30, 50, 40 is drawn from 0, 0, 30, 10. Raises
// when the source does not draw on an image.
void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
    source.RequireDevice();
    if (!source.FImage) throw EInvalidOperation(KXRtlText(rtltext::CanvasNoDrawing));
    const TRect from = NormalizedRect(sourceRect);
    const QImage part = source.FImage->copy(ToQRect(from));
    StretchBlt(dest, part, Rect(0, 0, from.Width(), from.Height()), FCopyMode);
}

void TCanvas::StretchBlt(const TRect& dest, const QImage& image, const TRect& sourceRect, TCopyMode rop) {
    Changing();
    TCanvasRecord record;
    record.Kind = TRecordKind::Image;
    record.Rect = dest;
    record.Image = image;
    record.SourceRect = sourceRect;
    record.Rop = rop;
    Perform(std::move(record));
    Changed();
}

// --- clipping --------------------------------------------------------------------------------

QRegion TCanvas::VisibleRegion() const {
    // A clip is returned as it was set, not cut to the device; without one the whole device is
    // visible.
    if (FClip) return *FClip;
    const TSize size = DeviceSize();
    return QRegion(0, 0, size.cx, size.cy);
}

TRect TCanvas::ClipRect() const {
    return FromQRect(VisibleRegion().boundingRect());
}

// Replaces the clip instead of combining with it; null removes it and reports a simple region.
int TCanvas::SelectClipRgn(const TRegion* region) {
    if (region)
        FClip = region->ToQRegion();
    else
        FClip.reset();
    StateChanged();
    return region ? region->Kind() : SIMPLEREGION;
}

// Without a clip it starts from the whole device: on 100 x 80, intersecting with 50, -10, 200, 40
// leaves 50, 0, 100, 40.
int TCanvas::IntersectClipRect(int left, int top, int right, int bottom) {
    FClip = VisibleRegion().intersected(ToQRect(NormalizedRect(Rect(left, top, right, bottom))));
    StateChanged();
    return TRegion(*FClip).Kind();
}

// On the same 100 x 80 device, excluding 0, 0, 100, 30 leaves 0, 30, 100, 80. The result may also
// be empty, which hides everything, unlike having no clip.
int TCanvas::ExcludeClipRect(int left, int top, int right, int bottom) {
    FClip = VisibleRegion().subtracted(ToQRect(NormalizedRect(Rect(left, top, right, bottom))));
    StateChanged();
    return TRegion(*FClip).Kind();
}

bool TCanvas::GetClipRgn(TRegion& region) const {
    // False means no clip is set, and `region` keeps its old contents.
    if (!FClip) return false;
    region = TRegion(*FClip);
    return true;
}

// Flipped rectangles count like ordered ones; an empty one is never visible.
bool TCanvas::RectVisible(const TRect& rect) const {
    const TRect r = NormalizedRect(rect);
    return !r.IsEmpty() && VisibleRegion().intersects(ToQRect(r));
}
