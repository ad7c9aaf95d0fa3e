#include "platform/graphics/canvas_paint.h"

#include "platform/graphics/colors.h"
#include "platform/graphics/device_patterns.h"
#include "platform/graphics/recording.h"
#include "platform/graphics/region.h"
#include "platform/graphics/text_output.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <span>
#include <vector>

namespace canvas_paint {

namespace {

// Wide strokes are centred on pixel centres. Qt samples pixel centres and takes a centre lying
// exactly on an edge for the far side; the small shift gives the near side, as the device
// layer's fill convention does.
constexpr double WideStrokeOffset = 0.5 - 1.0 / 64;

// --- brushes ---------------------------------------------------------------------------------

QImage HatchImage(TBrushStyle style, const TCanvasState& state) {
    std::optional<QColor> gap;
    if (state.BkMode == OPAQUE) gap = ColorToQColor(state.BkColor);
    return device_patterns::HatchTile(style, ColorToQColor(state.BrushColor), gap, state.PixelScale);
}

bool HasBrush(const TCanvasState& state) {
    return !state.BrushPattern.isNull() || state.BrushStyle != bsClear;
}

QBrush BrushOf(const TCanvasState& state) {
    if (!state.BrushPattern.isNull()) return QBrush(state.BrushPattern);
    switch (state.BrushStyle) {
    case bsSolid:
        return QBrush(ColorToQColor(state.BrushColor));
    case bsClear:
        return Qt::NoBrush;
    default:
        return QBrush(HatchImage(state.BrushStyle, state));
    }
}

// --- pens ------------------------------------------------------------------------------------

bool IsThin(const TPenData& pen) {
    return pen.Width <= 1;
}

// The dashes of the state's pen in device pixels; empty for a solid line.
std::vector<double> DashPattern(const TCanvasState& state) {
    return device_patterns::DashLengths(state.Pen.Style, state.Pen.Geometric, state.Pen.Width,
                                        state.PixelScale);
}

Qt::PenCapStyle CapOf(const TPenData& pen) {
    if (!pen.Geometric) return Qt::RoundCap;
    switch (pen.EndCap) {
    case pecSquare:
        return Qt::SquareCap;
    case pecFlat:
        return Qt::FlatCap;
    default:
        return Qt::RoundCap;
    }
}

QPen StrokePen(const TCanvasState& state, const QColor& color, bool dashed) {
    const TPenData& pen = state.Pen;
    QPen result(color, IsThin(pen) ? 0 : pen.Width);
    const std::vector<double> pattern = DashPattern(state);
    // Caps belong to the ends of the line; dashes are cut square so their gaps stay open.
    result.setCapStyle(IsThin(pen) || !pattern.empty() ? Qt::FlatCap : CapOf(pen));
    result.setJoinStyle(IsThin(pen) ? Qt::MiterJoin : Qt::RoundJoin);
    if (dashed && !pattern.empty()) {
        // Qt counts dashes in pen widths.
        QList<qreal> lengths;
        for (double length : pattern)
            lengths.append(length / std::max(pen.Width, 1));
        result.setDashPattern(lengths);
    }
    return result;
}

// Strokes a path with the pen; dashes of an opaque background get their gaps filled with the
// background colour first.
void StrokePath(QPainter& painter, const TCanvasState& state, const QPainterPath& path) {
    if (state.Pen.Style == psClear) return;
    if (state.BkMode == OPAQUE && !DashPattern(state).empty())
        painter.strokePath(path, StrokePen(state, ColorToQColor(state.BkColor), false));
    painter.strokePath(path, StrokePen(state, ColorToQColor(state.Pen.Color), true));
}

// One-pixel lines, pixel by pixel: every segment leaves out its end point, dashes run on from
// segment to segment, and neighbouring pixels are filled together as runs.
class ThinLines {
  public:
    ThinLines(QPainter& painter, const TCanvasState& state)
        : FPainter(painter), FColor(ColorToQColor(state.Pen.Color)),
          FBackground(ColorToQColor(state.BkColor)),
          FPattern(device_patterns::WholeDashLengths(state.Pen.Style, state.Pen.Geometric, state.Pen.Width,
                                                     state.PixelScale)),
          FFillGaps(state.BkMode == OPAQUE) {}
    ~ThinLines() { Flush(); }

    void Segment(TPoint from, TPoint to) {
        if (FPattern.empty() && (from.X == to.X || from.Y == to.Y)) {
            StraightSegment(from, to);
            return;
        }
        const int dx = std::abs(to.X - from.X);
        const int dy = -std::abs(to.Y - from.Y);
        const int sx = from.X < to.X ? 1 : -1;
        const int sy = from.Y < to.Y ? 1 : -1;
        int error = dx + dy;
        for (TPoint p = from; p != to;) {
            Plot(p.X, p.Y);
            const int doubled = 2 * error;
            if (doubled >= dy) {
                error += dy;
                p.X += sx;
            }
            if (doubled <= dx) {
                error += dx;
                p.Y += sy;
            }
        }
    }

  private:
    // A solid horizontal or vertical segment is one rectangle.
    void StraightSegment(TPoint from, TPoint to) {
        if (from == to) return;
        Flush();
        const int dx = to.X > from.X ? 1 : to.X < from.X ? -1 : 0;
        const int dy = to.Y > from.Y ? 1 : to.Y < from.Y ? -1 : 0;
        const TPoint last{to.X - dx, to.Y - dy};
        FPainter.fillRect(QRect(QPoint(std::min(from.X, last.X), std::min(from.Y, last.Y)),
                                QPoint(std::max(from.X, last.X), std::max(from.Y, last.Y))),
                          FColor);
    }

    void Plot(int x, int y) {
        bool on = true;
        if (!FPattern.empty()) {
            on = FPatternIndex % 2 == 0;
            if (++FPatternStep >= FPattern[FPatternIndex]) {
                FPatternStep = 0;
                FPatternIndex = (FPatternIndex + 1) % static_cast<int>(FPattern.size());
            }
        }
        if (!on && !FFillGaps) return;
        if (FRunOpen && on == FRunOn && Extends(x, y)) {
            FRun = FRun.united(QRect(x, y, 1, 1));
            return;
        }
        Flush();
        FRun = QRect(x, y, 1, 1);
        FRunOn = on;
        FRunOpen = true;
    }

    bool Extends(int x, int y) const {
        const bool row =
            FRun.height() == 1 && y == FRun.top() && (x == FRun.left() - 1 || x == FRun.right() + 1);
        const bool column =
            FRun.width() == 1 && x == FRun.left() && (y == FRun.top() - 1 || y == FRun.bottom() + 1);
        return row || column;
    }

    void Flush() {
        if (FRunOpen) FPainter.fillRect(FRun, FRunOn ? FColor : FBackground);
        FRunOpen = false;
    }

    QPainter& FPainter;
    QColor FColor;
    QColor FBackground;
    std::vector<int> FPattern;
    bool FFillGaps;
    int FPatternIndex = 0;
    int FPatternStep = 0;
    QRect FRun;
    bool FRunOn = true;
    bool FRunOpen = false;
};

void ThinPolyline(QPainter& painter, const TCanvasState& state, std::span<const TPoint> points, bool closed) {
    if (state.Pen.Style == psClear || points.empty()) return;
    ThinLines lines(painter, state);
    for (size_t i = 1; i < points.size(); ++i)
        lines.Segment(points[i - 1], points[i]);
    if (closed) lines.Segment(points.back(), points.front());
}

QPolygonF PolygonOf(std::span<const TPoint> points, double offset) {
    QPolygonF polygon;
    for (const TPoint& p : points)
        polygon << QPointF(p.X + offset, p.Y + offset);
    return polygon;
}

// --- shapes ----------------------------------------------------------------------------------

TRect Normalized(const TRect& r) {
    return Rect(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                std::max(r.Top, r.Bottom));
}

// The path of a closed figure in (left, top, right, bottom): a one-pixel pen runs on the
// figure's outer pixels, a wide pen is centred on them, and an inside-frame pen keeps its
// whole width inside.
QRectF FigureRect(const TRect& rect, const TPenData& pen) {
    const TRect r = Normalized(rect);
    if (IsThin(pen)) return QRectF(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
    if (pen.Style == psInsideFrame) {
        const double half = pen.Width / 2.0;
        return QRectF(r.Left + half, r.Top + half, r.Width() - pen.Width, r.Height() - pen.Width);
    }
    return QRectF(r.Left + WideStrokeOffset, r.Top + WideStrokeOffset, r.Width() - 1, r.Height() - 1);
}

void FillAndStroke(QPainter& painter, const TCanvasState& state, const QPainterPath& path) {
    if (HasBrush(state)) painter.fillPath(path, BrushOf(state));
    StrokePath(painter, state, path);
}

void PaintPolyline(QPainter& painter, const TCanvasState& state, const TCanvasRecord& record) {
    if (IsThin(state.Pen)) {
        ThinPolyline(painter, state, record.Points, false);
        return;
    }
    QPainterPath path;
    path.addPolygon(PolygonOf(record.Points, WideStrokeOffset));
    StrokePath(painter, state, path);
}

void PaintPolygon(QPainter& painter, const TCanvasState& state, const TCanvasRecord& record) {
    if (HasBrush(state)) {
        QPainterPath area;
        area.addPolygon(PolygonOf(record.Points, 0));
        area.closeSubpath();
        area.setFillRule(Qt::OddEvenFill);
        painter.fillPath(area, BrushOf(state));
    }
    if (IsThin(state.Pen)) {
        ThinPolyline(painter, state, record.Points, true);
        return;
    }
    QPainterPath outline;
    outline.addPolygon(PolygonOf(record.Points, WideStrokeOffset));
    outline.closeSubpath();
    StrokePath(painter, state, outline);
}

void PaintRectangle(QPainter& painter, const TCanvasState& state, const TCanvasRecord& record) {
    const TRect r = Normalized(record.Rect);
    if (!IsThin(state.Pen)) {
        QPainterPath path;
        path.addRect(FigureRect(r, state.Pen));
        FillAndStroke(painter, state, path);
        return;
    }
    // Without a pen the filled area is one pixel smaller; with one, the pen covers that edge.
    if (HasBrush(state))
        painter.fillRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1), BrushOf(state));
    const TPoint corners[] = {
        {r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}};
    ThinPolyline(painter, state, corners, true);
}

void PaintEllipse(QPainter& painter, const TCanvasState& state, const TCanvasRecord& record) {
    QPainterPath path;
    path.addEllipse(FigureRect(record.Rect, state.Pen));
    FillAndStroke(painter, state, path);
}

void PaintRoundRect(QPainter& painter, const TCanvasState& state, const TCanvasRecord& record) {
    QPainterPath path;
    path.addRoundedRect(FigureRect(record.Rect, state.Pen), record.Corner.cx / 2.0, record.Corner.cy / 2.0);
    FillAndStroke(painter, state, path);
}

void PaintFrameRect(QPainter& painter, const TCanvasState& state, const TCanvasRecord& record) {
    const TRect r = Normalized(record.Rect);
    if (r.IsEmpty()) return;
    const QBrush brush = BrushOf(state);
    painter.fillRect(QRect(r.Left, r.Top, r.Width(), 1), brush);
    painter.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), brush);
    painter.fillRect(QRect(r.Left, r.Top + 1, 1, r.Height() - 2), brush);
    painter.fillRect(QRect(r.Right - 1, r.Top + 1, 1, r.Height() - 2), brush);
}

// --- raster operations -----------------------------------------------------------------------

// Binary raster operation codes of the pen modes, in TPenMode order.
constexpr int Rop2Codes[] = {1, 16, 11, 6, 13, 4, 14, 5, 12, 3, 15, 2, 9, 8, 7, 10};

// Bit (p * 2 + d) of (code - 1) is the result for pen bit p and destination bit d.
uint32_t Rop2(int code, uint32_t pen, uint32_t dest) {
    const int table = code - 1;
    uint32_t result = 0;
    if (table & 1) result |= ~pen & ~dest;
    if (table & 2) result |= ~pen & dest;
    if (table & 4) result |= pen & ~dest;
    if (table & 8) result |= pen & dest;
    return result & 0xFFFFFF;
}

// Bit (p * 4 + s * 2 + d) of the operation's index byte is the result for pattern bit p,
// source bit s and destination bit d.
uint32_t Rop3(TCopyMode rop, uint32_t pattern, uint32_t source, uint32_t dest) {
    const uint32_t table = static_cast<uint32_t>(rop) >> 16 & 0xFF;
    uint32_t result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (!(table >> bit & 1)) continue;
        const uint32_t p = bit & 4 ? pattern : ~pattern;
        const uint32_t s = bit & 2 ? source : ~source;
        const uint32_t d = bit & 1 ? dest : ~dest;
        result |= p & s & d;
    }
    return result & 0xFFFFFF;
}

bool IsDirect32(const QImage& image) {
    const QImage::Format format = image.format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// Draws with `paint` onto a transparent layer the size of `bounds`, then combines every pixel
// the drawing covered with the image by `combine` (layer colour, image colour -> new colour).
void Combine(QImage& image, const QRegion& area, const std::function<void(QPainter&)>& paint,
             const std::function<uint32_t(uint32_t, uint32_t)>& combine) {
    const QRect bounds = area.boundingRect().intersected(image.rect());
    if (bounds.isEmpty()) return;
    QImage layer(bounds.size(), QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.setClipRegion(area.translated(-bounds.topLeft()));
        painter.translate(-bounds.topLeft());
        paint(painter);
    }
    const bool direct = IsDirect32(image);
    for (int y = 0; y < bounds.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        auto* row = direct ? reinterpret_cast<QRgb*>(image.scanLine(y + bounds.top())) : nullptr;
        for (int x = 0; x < bounds.width(); ++x) {
            if (qAlpha(source[x]) == 0) continue;
            const int ix = x + bounds.left();
            const QRgb old = row ? row[ix] : image.pixel(ix, y + bounds.top());
            const QRgb result = 0xFF000000u | combine(source[x] & 0xFFFFFF, old & 0xFFFFFF);
            if (row)
                row[ix] = result;
            else
                image.setPixel(ix, y + bounds.top(), result);
        }
    }
}

QRegion StateArea(const TCanvasState& state, const QRect& bounds) {
    return state.Clip ? state.Clip->intersected(bounds) : QRegion(bounds);
}

QRect ShapeBounds(const TCanvasRecord& record, const TPenData& pen) {
    QRect bounds;
    if (record.Points.empty()) {
        bounds = ToQRect(Normalized(record.Rect));
    } else {
        for (const TPoint& p : record.Points)
            bounds = bounds.united(QRect(p.X, p.Y, 1, 1));
    }
    const int margin = pen.Width + 2;
    return bounds.adjusted(-margin, -margin, margin, margin);
}

QPainter::CompositionMode CompositionOfPenMode(TPenMode mode) {
    switch (mode) {
    case pmNot:
        return QPainter::RasterOp_NotDestination;
    case pmNotCopy:
        return QPainter::RasterOp_NotSource;
    case pmMask:
        return QPainter::RasterOp_SourceAndDestination;
    case pmMerge:
        return QPainter::RasterOp_SourceOrDestination;
    case pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    case pmMaskNotPen:
        return QPainter::RasterOp_NotSourceAndDestination;
    case pmMaskPenNot:
        return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen:
        return QPainter::RasterOp_NotSourceOrDestination;
    case pmMergePenNot:
        return QPainter::RasterOp_SourceOrNotDestination;
    case pmNotMask:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmNotMerge:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

using ShapePainter = void (*)(QPainter&, const TCanvasState&, const TCanvasRecord&);

// A shape in the pen's mode. Images combine exactly pixel by pixel; other raster devices use
// their raster operations; devices without them (printers) draw with the pen as it is.
void PaintShape(QPainter& painter, QImage* image, const TCanvasRecord& record, ShapePainter paint) {
    const TCanvasState& state = *record.State;
    const TPenMode mode = state.Pen.Mode;
    if (mode == pmCopy) {
        paint(painter, state, record);
        return;
    }
    if (mode == pmNop) return;
    if (image) {
        const int code = Rop2Codes[mode];
        Combine(
            *image, StateArea(state, ShapeBounds(record, state.Pen)),
            [&](QPainter& layer) { paint(layer, state, record); },
            [code](uint32_t pen, uint32_t dest) { return Rop2(code, pen, dest); });
        return;
    }
    painter.save();
    if (painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        painter.setCompositionMode(CompositionOfPenMode(mode));
    paint(painter, state, record);
    painter.restore();
}

QPainter::CompositionMode BlendOfCopyMode(TCopyMode rop) {
    switch (rop) {
    case cmSrcAnd:
        return QPainter::CompositionMode_Multiply;
    case cmSrcPaint:
        return QPainter::CompositionMode_Lighten;
    case cmSrcInvert:
        return QPainter::CompositionMode_Difference;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// Images handed to a device without pixel access (a printer, a PDF file) carry no more pixels
// than the device shows of them, and at most this many: print engines copy and convert what
// they get several times over (a 16-million-pixel image is an A4 page at 400 dpi).
constexpr int64_t MaxDevicePixels = int64_t(16) << 20;
// Images far larger than their place on a raster device are reduced the same way first, as the
// painter would convert the whole image to stretch it.
constexpr int64_t MaxUnreducedPixels = int64_t(4) << 20;

int64_t Area(const QSize& size) {
    return int64_t(size.width()) * size.height();
}

} // namespace

QImage Sampled(const QImage& image, const QRect& part, const QSize& size) {
    const bool byte = image.depth() == 8, word = image.depth() == 32;
    QImage out(size, byte || word ? image.format() : QImage::Format_RGB32);
    if (out.isNull()) return out;
    if (image.format() == QImage::Format_Indexed8) out.setColorTable(image.colorTable());
    std::vector<int> columns(size_t(size.width()));
    for (int x = 0; x < size.width(); ++x)
        columns[size_t(x)] = part.left() + int(int64_t(x) * part.width() / size.width());
    for (int y = 0; y < size.height(); ++y) {
        const int from = part.top() + int(int64_t(y) * part.height() / size.height());
        const uchar* source = image.constScanLine(from);
        uchar* line = out.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const int column = columns[size_t(x)];
            if (byte)
                line[x] = source[column];
            else if (word)
                reinterpret_cast<QRgb*>(line)[x] = reinterpret_cast<const QRgb*>(source)[column];
            else
                reinterpret_cast<QRgb*>(line)[x] = image.pixel(column, from);
        }
    }
    return out;
}

namespace {

// The pixels to hand over for `source` of `image` drawn into `dest`: the part itself, or a
// reduced copy of it (then `source` becomes the whole copy).
QImage ReducedForDevice(const QImage& image, QRect& source, const TRect& dest, bool rasterDevice) {
    const QRect part = source.intersected(image.rect());
    const QSize shown(std::max(1, std::abs(dest.Width())), std::max(1, std::abs(dest.Height())));
    const int64_t pixels = Area(part.size());
    if (part.isEmpty() || (pixels <= Area(shown) && pixels <= MaxDevicePixels)) return image;
    if (rasterDevice && (pixels <= MaxUnreducedPixels || pixels <= 4 * Area(shown))) return image;
    QSize size(std::min(part.width(), shown.width()), std::min(part.height(), shown.height()));
    if (Area(size) > MaxDevicePixels) {
        const double factor = std::sqrt(double(MaxDevicePixels) / double(Area(size)));
        size = QSize(std::max(1, int(size.width() * factor)), std::max(1, int(size.height() * factor)));
    }
    QImage reduced = Sampled(image, part, size);
    source = reduced.rect();
    return reduced;
}

// A stretched copy of pixels with a raster operation; nearest-pixel stretching, as with the
// device layer's colour-on-colour stretch mode. On devices without pixel access the common
// masking operations use the matching blend modes (AND as multiply, XOR as difference), which
// give the same result for the black-and-white masks transparent pictures are drawn with.
void PaintImage(QPainter& painter, QImage* image, const TCanvasRecord& record) {
    const TCanvasState& state = *record.State;
    const TRect dest = record.Rect;
    QRect source = ToQRect(record.SourceRect);
    const QImage pixels = ReducedForDevice(record.Image, source, dest, image != nullptr);
    auto draw = [&](QPainter& target) {
        target.drawImage(QRectF(dest.Left, dest.Top, dest.Width(), dest.Height()), pixels, QRectF(source));
    };
    if (record.Rop == cmSrcCopy) {
        draw(painter);
        return;
    }
    if (image) {
        const uint32_t pattern = ColorToQColor(state.BrushColor).rgb() & 0xFFFFFF;
        const TCopyMode rop = record.Rop;
        const QRect area = ToQRect(Normalized(dest));
        // The whole rectangle takes part, as black where the source leaves pixels out.
        Combine(
            *image, StateArea(state, area),
            [&](QPainter& layer) {
                layer.fillRect(area, Qt::black);
                draw(layer);
            },
            [pattern, rop](uint32_t source, uint32_t old) { return Rop3(rop, pattern, source, old); });
        return;
    }
    painter.save();
    if (painter.paintEngine()->hasFeature(QPaintEngine::BlendModes))
        painter.setCompositionMode(BlendOfCopyMode(record.Rop));
    draw(painter);
    painter.restore();
}

} // namespace

// Only what differs is set: every setting reaches the device again, and a printer writes it out
// for every operation.
void Prepare(QPainter& painter, const TCanvasState& state) {
    if (painter.viewTransformEnabled() || !painter.worldTransform().isIdentity()) painter.resetTransform();
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QPainter::RenderHints hints =
        (painter.renderHints() & ~(QPainter::Antialiasing | QPainter::SmoothPixmapTransform)) |
        QPainter::TextAntialiasing;
    if (painter.renderHints() != hints) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
    }
    if (painter.brushOrigin() != QPoint(0, 0)) painter.setBrushOrigin(0, 0);
    if (painter.opacity() != 1.0) painter.setOpacity(1.0);
    if (!state.Clip) {
        if (painter.hasClipping()) painter.setClipping(false);
    } else if (!painter.hasClipping() || painter.clipRegion() != *state.Clip) {
        painter.setClipRegion(*state.Clip);
    }
}

void Paint(QPainter& painter, QImage* image, const TCanvasRecord& record, text_output::GlyphSpool* spool) {
    const TCanvasState& state = *record.State;
    if (spool && (record.Kind != TRecordKind::Text || !spool->Holds(state.Clip))) spool->Flush(painter);
    Prepare(painter, state);
    switch (record.Kind) {
    case TRecordKind::Polyline:
        PaintShape(painter, image, record, &PaintPolyline);
        break;
    case TRecordKind::Polygon:
        PaintShape(painter, image, record, &PaintPolygon);
        break;
    case TRecordKind::Rectangle:
        PaintShape(painter, image, record, &PaintRectangle);
        break;
    case TRecordKind::Ellipse:
        PaintShape(painter, image, record, &PaintEllipse);
        break;
    case TRecordKind::RoundRect:
        PaintShape(painter, image, record, &PaintRoundRect);
        break;
    case TRecordKind::FillRect:
        painter.fillRect(ToQRect(Normalized(record.Rect)), BrushOf(state));
        break;
    case TRecordKind::FrameRect:
        PaintFrameRect(painter, state, record);
        break;
    case TRecordKind::SetPixel:
        painter.fillRect(ToQRect(Normalized(record.Rect)), ColorToQColor(record.Color));
        break;
    case TRecordKind::Text:
        text_output::PaintText(painter, state, record, spool);
        break;
    case TRecordKind::Image:
        PaintImage(painter, image, record);
        break;
    case TRecordKind::Graphic:
        break;
    }
}

} // namespace canvas_paint
