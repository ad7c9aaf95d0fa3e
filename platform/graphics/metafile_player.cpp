/*
 * Draws the records of an enhanced or Windows metafile with a QPainter. One reader per format
 * walks its records, checks each size against the data and turns the numbers into calls of a
 * shared base class, which keeps the device context state, maps logical coordinates to the target
 * rectangle and paints. State records only change that state; drawing records use what it holds at
 * that moment, so record order decides the result. A damaged bitmap is left out and a broken
 * record ends playback with what was drawn so far, but a picture over the pixel or saved-state
 * limits raises an exception. The painter gets its own state back in either case.
 */
#include "platform/graphics/metafile_player.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/device_patterns.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace {

// Device context settings and object kinds shared by both record families.
enum : int {
    // The order counts: PageScale uses the distance from MM_LOMETRIC as an index into its table of
    // units.
    MM_TEXT = 1,
    MM_LOMETRIC,
    MM_HIMETRIC,
    MM_LOENGLISH,
    MM_HIENGLISH,
    MM_TWIPS,
    MM_ISOTROPIC,
    MM_ANISOTROPIC
};
// MakePen casts these numbers to TPenStyle up to PS_INSIDEFRAME, so both enumerations must keep
// the same order.
enum : int { PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME, PS_USERSTYLE };
enum : int { BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN, BS_INDEXED, BS_DIBPATTERN, BS_DIBPATTERNPT };
// The values overlap in their bits: TA_CENTER (6) contains TA_RIGHT (2) and TA_BASELINE (24)
// contains TA_BOTTOM (8). Tests must compare the wider value in full before looking at the single
// bit.
enum : int { TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24 };
enum : int {
    R2_BLACK = 1,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGEPEN = 15,
    R2_WHITE = 16
};
enum : int { RGN_AND = 1, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY };
constexpr int BK_OPAQUE = 2;
constexpr int POLY_WINDING = 2;
constexpr double MaxFontPixels = 10000; // larger heights come only from damaged records
// What one playing may take: bitmap pixels decoded in all (a scanned A4 page at 600 dpi is 35
// million) and saved device context states in a row. Pictures that need more are damaged or
// made to exhaust the machine; they fail as a whole rather than draw for minutes.
constexpr int64_t MaxDecodedPixels = int64_t(1) << 27;
constexpr size_t MaxSavedStates = 1000;
// Pattern brushes draw with the top-left 8 x 8 pixels of their bitmap.
constexpr int PatternSide = 8;
// The screen a picture's one-pixel pens and default font are made for.
constexpr double ScreenPixelsPerInch = 96;
constexpr unsigned OPT_OPAQUE = 0x0002;
constexpr unsigned OPT_CLIPPED = 0x0004;
constexpr unsigned OPT_GLYPH_INDEX = 0x0010;
constexpr unsigned OPT_PDY = 0x2000;
// One pen style word holds the dash style in its low four bits, the end cap and the join in the
// next two masks, and the geometric flag above them.
constexpr unsigned PS_STYLE_MASK = 0x0F;
constexpr unsigned PS_ENDCAP_MASK = 0x0F00;
constexpr unsigned PS_JOIN_MASK = 0xF000;
constexpr unsigned PS_GEOMETRIC = 0x10000;
constexpr uint32_t ROP_SRCCOPY = 0xCC0020, ROP_SRCAND = 0x8800C6, ROP_SRCPAINT = 0xEE0086,
                   ROP_SRCINVERT = 0x660046, ROP_SRCERASE = 0x440328, ROP_NOTSRCCOPY = 0x330008,
                   ROP_PATCOPY = 0xF00021, ROP_PATINVERT = 0x5A0049, ROP_DSTINVERT = 0x550009,
                   ROP_BLACKNESS = 0x42, ROP_WHITENESS = 0xFF0062;

// Unlike a damaged bitmap, which is skipped, this stops the whole picture.
[[noreturn]] void TooLargeToDraw() {
    throw EInvalidGraphic(KXRtlText(rtltext::MetafileTooLarge));
}

// Source rectangle of a bitmap record, its y counted from the bottom of a bottom-up DIB. The
// record's numbers are any 32-bit values: the sums are taken in 64 bits and every edge kept
// within a range that QRect holds without overflow, far outside any bitmap.
QRect BitmapSourceRect(const QImage& image, int x, int y, int w, int h) {
    static constexpr int64_t limit = int64_t(1) << 28;
    const auto clamp = [](int64_t value) { return int(std::clamp(value, -limit, limit)); };
    // In a bitmap 100 rows high, 30 rows from y = 0 are the bottom ones, so the top edge becomes
    // 100 - 0 - 30 = 70.
    return QRect(clamp(x), clamp(int64_t(image.height()) - y - h), clamp(w), clamp(h));
}

// Red is in the lowest byte, so 0x0000FF is pure red; the highest byte is ignored.
QColor ColorRef(uint32_t value) {
    return QColor(value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF);
}

struct PenSpec {
    unsigned Style = PS_SOLID;
    double Width = 0; // logical units; 0 is one device pixel
    QColor Color = Qt::black;
};

struct BrushSpec {
    int Style = BS_SOLID;
    QColor Color = Qt::white;
    int Hatch = 0;
    QImage Pattern;
};

struct FontSpec {
    double Height = 0; // logical units; negative: character height, positive: cell height
    double Width = 0;
    int Escapement = 0; // tenths of a degree, counter-clockwise
    // 0 leaves the choice open and is drawn as 400.
    int Weight = 0;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    QString Face;
};

using GdiObject = std::variant<std::monostate, PenSpec, BrushSpec, FontSpec>;

// Everything that SaveDC stores and RestoreDC brings back, copied as a whole. A new setting that
// records can save belongs in here. Pen, brush and font are copies too, so deleting an object does
// not affect the one in use.
struct DcState {
    int MapMode = MM_TEXT;
    QPointF WindowOrg;
    QSizeF WindowExt{1, 1};
    QPointF ViewportOrg;
    QSizeF ViewportExt{1, 1};
    QTransform World;
    QPointF Position;
    PenSpec Pen;
    BrushSpec Brush;
    FontSpec Font;
    QColor TextColor = Qt::black;
    QColor BkColor = Qt::white;
    int BkMode = BK_OPAQUE;
    int TextAlign = 0;
    // Only POLY_WINDING is tested for; any other number fills by the odd-even rule.
    int PolyFillMode = 1;
    // 13 has no case in ApplyComposition, so figures replace what lies under them.
    int Rop2 = 13;
    double CharExtra = 0;
    std::optional<QPainterPath> Clip; // in target coordinates
};

// One glyph of a text record with its advance in logical units.
struct Glyph {
    // One character, which may have come from two bytes or from a surrogate pair.
    QString Text;
    double Advance; // negative: the font's own advance
};

// The drawing side of playback: a device context's state applied to a painter. The record
// readers below turn records into these calls.
class Player {
  public:
    explicit Player(QPainter& painter) : FPainter(painter) {
        // Paired with restore() in the destructor, so the caller's painter comes back unchanged
        // even when playback throws.
        FPainter.save();
        FPainter.setRenderHint(QPainter::Antialiasing, false);
        FPainter.setRenderHint(QPainter::TextAntialiasing, true);
        FPainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // The clip the caller had set. Pictures may reset or replace their own clip, and ApplyClip
        // intersects with this one so that they never draw outside it.
        if (FPainter.hasClipping()) FInitialClip = FPainter.clipPath();
        // Many paint engines, such as those that write vector output, cannot combine with what is
        // already drawn. Without this feature the raster modes are not set and figures are painted
        // normally.
        FRasterOps =
            FPainter.paintEngine() && FPainter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    }
    ~Player() { FPainter.restore(); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

  protected:
    // --- mapping ---
    QTransform PageTransform() const {
        QSizeF scale = PageScale();
        // Qt applies the factors from left to right: subtract the window origin, scale, add the
        // viewport origin. With origin 100, scale 2 and viewport origin 10, x = 150 becomes 50,
        // then 100, then 110.
        return QTransform::fromTranslate(-St.WindowOrg.x(), -St.WindowOrg.y()) *
               QTransform::fromScale(scale.width(), scale.height()) *
               QTransform::fromTranslate(St.ViewportOrg.x(), St.ViewportOrg.y());
    }
    QSizeF PageScale() const {
        // A window extent of 0 would divide by zero; such an axis stays unscaled.
        auto ratio = [](double v, double w) { return w != 0 ? v / w : 1.0; };
        double sx = ratio(St.ViewportExt.width(), St.WindowExt.width());
        double sy = ratio(St.ViewportExt.height(), St.WindowExt.height());
        switch (St.MapMode) {
        case MM_TEXT:
            return {1, 1};
        case MM_ISOTROPIC: {
            // Both axes take the smaller scale and each keeps its direction: 2 and -3 give 2 and
            // -2.
            double s = std::min(std::abs(sx), std::abs(sy));
            return {std::copysign(s, sx), std::copysign(s, sy)};
        }
        case MM_ANISOTROPIC:
            return {sx, sy};
        default: {
            // Logical units per millimetre for modes 2 to 6, so MapMode must stay within the
            // enumeration: EmfPlayer clamps it and WmfPlayer keeps MM_ANISOTROPIC. In MM_TWIPS
            // 1440 units are 25.4 mm, which is 96 pixels at 96 per inch.
            static const double unitsPerMm[] = {10, 100, 100 / 25.4, 1000 / 25.4, 1440 / 25.4};
            double mm = unitsPerMm[St.MapMode - MM_LOMETRIC];
            // In these modes y grows upwards, hence the minus sign.
            return {FDevicePerMm.width() / mm, -FDevicePerMm.height() / mm};
        }
        }
    }
    // World units to page, page to device, device to target. FDeviceToTarget stays the identity
    // for Windows metafiles, whose viewport is already the target rectangle.
    QTransform Mapping() const { return St.World * PageTransform() * FDeviceToTarget; }
    // The bitmap whose header starts `info` and whose rows are `bits` (none: they follow the
    // header and its colours in `info`), or its top-left tile of `tile` pixels a side when not
    // 0. Its pixels count against the picture's budget before they are decoded. A damaged
    // bitmap is left out (null), the rest of the picture drawn.
    QImage DecodeBitmap(std::string_view info, std::optional<std::string_view> bits, int tile) {
        dib::Header header;
        try {
            header = dib::ReadHeader(info);
        } catch (const std::exception&) {
            return QImage();
        }
        // A tile costs its own pixels and not those of the bitmap it is cut from, so a pattern
        // brush counts at most 8 x 8.
        const int width = tile ? std::min(header.Width, tile) : header.Width;
        const int height = tile ? std::min(header.Height, tile) : header.Height;
        // The sum runs over the whole playback and is checked before decoding, so a header that
        // claims a huge size fails before memory is taken for it. The product is taken in 64 bits.
        FDecodedPixels += int64_t(width) * height;
        if (FDecodedPixels > MaxDecodedPixels) TooLargeToDraw();
        // The argument of value_or is computed even when bits is given, so the header size is cut
        // to the length of info to keep substr from throwing.
        std::string_view rows = bits.value_or(info.substr(std::min(header.Size, info.size())));
        try {
            return tile ? dib::DecodeTile(header, rows, tile) : dib::DecodeBits(header, rows);
        } catch (const std::exception&) {
            return QImage();
        }
    }
    // Target units per logical unit along x and y.
    QPointF Scale() const {
        QTransform t = Mapping();
        // The length of each mapped unit vector, so rotation does not change it: a quarter turn at
        // scale 2 has m11 = 0 and m12 = 2 and still gives 2.
        return {std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22())};
    }

    // --- objects ---
    void SelectObject(const GdiObject& object) {
        // An empty object matches none of the three kinds and leaves the current selection alone.
        if (auto pen = std::get_if<PenSpec>(&object))
            St.Pen = *pen;
        else if (auto brush = std::get_if<BrushSpec>(&object))
            St.Brush = *brush;
        else if (auto font = std::get_if<FontSpec>(&object))
            St.Font = *font;
    }

    // --- states and clipping ---
    void SaveDC() {
        if (FSaved.size() >= MaxSavedStates) TooLargeToDraw();
        FSaved.push_back(St);
    }
    void RestoreDC(int which) {
        // A negative number counts back from the latest save, a positive one from the first. With
        // three states saved, -1 means index 2 and 1 means index 0. Zero and numbers out of range
        // are ignored.
        int index = which < 0 ? int(FSaved.size()) + which : which - 1;
        if (index < 0 || index >= int(FSaved.size())) return;
        St = FSaved[index];
        // Drops the restored state together with those saved after it, so each can be restored
        // once.
        FSaved.resize(index);
        // The painter holds the clip separately from St and has to be told about the restored one.
        ApplyClip();
    }
    // Takes the area in target coordinates, so callers map it first. Later changes of the mapping
    // do not move a clip already set.
    void CombineClip(const QPainterPath& area, int mode) {
        QPainterPath all;
        // Stands for the unlimited area when no clip is set, so that subtracting a rectangle has
        // something to subtract from.
        all.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
        QPainterPath current = St.Clip.value_or(all);
        switch (mode) {
        case RGN_AND:
            St.Clip = current.intersected(area);
            break;
        case RGN_OR:
            // Adding to an unlimited clip leaves it unlimited.
            St.Clip = St.Clip ? current.united(area) : all;
            break;
        case RGN_XOR:
            St.Clip = current.united(area).subtracted(current.intersected(area));
            break;
        case RGN_DIFF:
            St.Clip = current.subtracted(area);
            break;
        // RGN_COPY and unknown modes replace the clip.
        default:
            St.Clip = area;
        }
        ApplyClip();
    }
    void ResetClip() {
        St.Clip.reset();
        ApplyClip();
    }
    QPainterPath LogicalRectPath(const QRectF& rect) const {
        QPainterPath path;
        path.addRect(rect.normalized());
        // Mapped as a path and not as a rectangle, so that under a rotation it stays the tilted
        // shape. Normalizing accepts corners given in any order.
        return Mapping().map(path);
    }

    // --- drawing ---
    void MoveTo(QPointF p) {
        St.Position = p;
        if (FPath) FPath->moveTo(p);
    }
    void LineTo(QPointF p) {
        QPainterPath line(St.Position);
        line.lineTo(p);
        // Updated while a path is being collected too, since the next line starts here in either
        // case.
        St.Position = p;
        Output(line, false, true);
    }
    void Poly(const std::vector<QPointF>& points, bool closed, bool fromCurrent = false,
              bool bezier = false) {
        if (points.empty()) return;
        // The starting point is either the current position, and then every point is a target, or
        // the first point itself.
        QPainterPath path(fromCurrent ? St.Position : points[0]);
        size_t start = fromCurrent ? 0 : 1;
        if (bezier)
            for (size_t i = start; i + 2 < points.size(); i += 3)
                path.cubicTo(points[i], points[i + 1], points[i + 2]);
        else
            for (size_t i = start; i < points.size(); ++i)
                path.lineTo(points[i]);
        if (closed) path.closeSubpath();
        if (fromCurrent) St.Position = points.back();
        // A closed figure is filled and outlined, an open one only outlined.
        Output(path, closed, true);
    }
    void Rectangle(const QRectF& box) {
        Box(box, [](QPainterPath& p, const QRectF& r) { p.addRect(r); });
    }
    void Ellipse(const QRectF& box) {
        Box(box, [](QPainterPath& p, const QRectF& r) { p.addEllipse(r); });
    }
    void RoundRect(const QRectF& box, QSizeF corner) {
        Box(box, [&](QPainterPath& p, const QRectF& r) {
            // The record gives the full width and height of the corner ellipse and Qt wants radii,
            // so a mapped corner 20 wide is rounded by 10.
            QSizeF c = Mapping().mapRect(QRectF(QPointF(), corner)).size();
            p.addRoundedRect(r, c.width() / 2, c.height() / 2);
        });
    }
    // Arc (0), chord (1) or pie (2) of the ellipse in `box`, counter-clockwise from the
    // radial through `start` to the radial through `end`.
    void ArcShape(const QRectF& box, QPointF start, QPointF end, int kind) {
        QRectF r = box.normalized();
        QPointF c = r.center();
        auto angle = [&](QPointF p) {
            double rx = std::max(r.width() / 2, 1e-9), ry = std::max(r.height() / 2, 1e-9);
            // Dividing by the radii turns the ellipse into a circle, which is how arcTo counts its
            // angles, and y is negated because it grows downwards. In a box 200 x 100 the lower
            // right corner is (1, -1), or -45 degrees.
            return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / std::numbers::pi;
        };
        double from = angle(start), sweep = angle(end) - from;
        // Brings the sweep above 0 and up to 360. Equal start and end angles therefore draw the
        // whole ellipse.
        while (sweep <= 0)
            sweep += 360;
        QPainterPath path;
        // A pie starts at the centre, and arcTo adds the line from there to the start of the arc.
        // An arc or chord starts on the ellipse.
        if (kind == 2)
            path.moveTo(c);
        else
            path.arcMoveTo(r, from);
        path.arcTo(r, from, sweep);
        if (kind != 0) path.closeSubpath();
        Output(path, kind != 0, true);
    }
    void SetPixel(QPointF p, QColor color) {
        QRectF r = Mapping().mapRect(QRectF(p, QSizeF(1, 1)));
        // At least one target pixel in each direction, so that dots do not vanish when the picture
        // is drawn reduced.
        FPainter.fillRect(QRectF(r.topLeft(), QSizeF(std::max(r.width(), 1.0), std::max(r.height(), 1.0))),
                          color);
    }

    // A new path starts at the current position, so a line drawn without a move before it begins
    // there.
    void BeginPath() { FPath = QPainterPath(St.Position); }
    void EndPath() {
        // Without a path begun, this leaves an empty one, and painting it draws nothing.
        FClosedPath = FPath.value_or(QPainterPath());
        FPath.reset();
    }
    void AbortPath() {
        FPath.reset();
        FClosedPath = QPainterPath();
    }
    void CloseFigure() {
        if (FPath) FPath->closeSubpath();
    }
    void PaintPath(bool fill, bool stroke) {
        // The finished path is taken away as it is painted, so a second paint record draws
        // nothing. Its points are in logical units and are placed by the mapping in force now.
        QPainterPath path = FClosedPath;
        FClosedPath = QPainterPath();
        Draw(Mapping().map(path), fill, stroke);
    }
    void ClipToPath(int mode) {
        CombineClip(Mapping().map(FClosedPath), mode);
        FClosedPath = QPainterPath();
    }

    // Text at `reference` (logical), aligned by the text-align setting. A glyph's advance is
    // in logical units, or negative where the record gives none and the font's is taken.
    void TextOut(QPointF reference, std::vector<Glyph> glyphs, unsigned options, std::optional<QRectF> rect) {
        // Such numbers index the glyphs of the original font and would come out as wrong
        // characters in any other.
        if (options & OPT_GLYPH_INDEX) return; // glyph numbers of a font we do not have
        QPointF scale = Scale();
        QFont font = RealizeFont(scale.y());
        QFontMetricsF metrics(font, FPainter.device());
        double width = 0;
        for (Glyph& g : glyphs) {
            // The advance is rewritten in target units for PaintGlyphs: 12 logical units at scale
            // 2 become 24. The extra character spacing is added only to the font's own advance,
            // not to one that the record gives.
            g.Advance = g.Advance >= 0 ? g.Advance * scale.x()
                                       : metrics.horizontalAdvance(g.Text) + St.CharExtra * scale.x();
            width += g.Advance;
        }
        bool update = St.TextAlign & TA_UPDATECP;
        // With TA_UPDATECP the text starts at the current position and the record's reference
        // point is not used.
        QPointF origin = Mapping().map(update ? St.Position : reference);
        FPainter.save();
        // The rectangle's path is already in target coordinates, so background and clip must come
        // before the painter is moved and rotated to the text.
        if (rect && (options & OPT_OPAQUE)) FPainter.fillPath(LogicalRectPath(*rect), St.BkColor);
        if (rect && (options & OPT_CLIPPED)) FPainter.setClipPath(LogicalRectPath(*rect), Qt::IntersectClip);
        FPainter.translate(origin);
        // Escapement is counter-clockwise in tenths of a degree while Qt rotates clockwise: 900
        // turns the text by -90.
        FPainter.rotate(-St.Font.Escapement / 10.0);
        PaintGlyphs(glyphs, font, metrics, width);
        FPainter.restore();
        // The total advance goes back to logical units, so that the next text continues where this
        // one ended; the lower bound avoids dividing by a zero scale.
        if (update) St.Position += QPointF(width / std::max(scale.x(), 1e-9), 0);
    }
    // Glyphs along the baseline from the (rotated) reference point; advances in target units.
    void PaintGlyphs(const std::vector<Glyph>& glyphs, const QFont& font, const QFontMetricsF& metrics,
                     double width) {
        // Centre must be tested first, as its bits include those of right alignment. For a width
        // of 80 the text starts at -40 centred, at -80 right-aligned and at 0 otherwise.
        double x =
            (St.TextAlign & TA_CENTER) == TA_CENTER ? -width / 2 : (St.TextAlign & TA_RIGHT ? -width : 0);
        // The distance from the reference point down to the baseline: none for baseline alignment,
        // up by the descent when the point is the bottom, down by the ascent when it is the top.
        double baseline = (St.TextAlign & TA_BASELINE) == TA_BASELINE ? 0
                          : St.TextAlign & TA_BOTTOM                  ? -metrics.descent()
                                                                      : metrics.ascent();
        if (St.BkMode == BK_OPAQUE)
            FPainter.fillRect(QRectF(x, baseline - metrics.ascent(), width, metrics.height()), St.BkColor);
        FPainter.setFont(font);
        FPainter.setPen(St.TextColor);
        // Glyphs are drawn one at a time, so the spacing of the record holds even when another
        // font takes the place of the one named.
        for (const Glyph& g : glyphs) {
            FPainter.drawText(QPointF(x, baseline), g.Text);
            x += g.Advance;
        }
    }

    // Pixels stretched into `dest` (logical), combined with the destination by `rop`.
    void StretchImage(const QRectF& dest, QImage image, QRect source, uint32_t rop) {
        if (image.isNull()) return;
        // An empty source rectangle means the whole bitmap; otherwise the part outside the bitmap
        // is cut off.
        source = source.isEmpty() ? image.rect() : source.intersected(image.rect());
        // A negative width or height mirrors the picture, while the area covered is the normalized
        // rectangle. The part is cut out before mirroring, because the source rectangle refers to
        // the bitmap as stored.
        image = image.copy(source).mirrored(dest.width() < 0, dest.height() < 0);
        FPainter.save();
        // Combined with the transform already on the painter, so whatever the caller set up still
        // applies after the mapping.
        FPainter.setTransform(Mapping(), true);
        ApplyRop(rop);
        FPainter.drawImage(dest.normalized(), image);
        FPainter.restore();
    }
    // A block transfer without a source: the brush, black, white or the inverse.
    void PatternBlt(const QRectF& dest, uint32_t rop) {
        QPainterPath area = LogicalRectPath(dest);
        FPainter.save();
        if (rop == ROP_BLACKNESS || rop == ROP_WHITENESS)
            FPainter.fillPath(area, rop == ROP_BLACKNESS ? Qt::black : Qt::white);
        else if ((rop == ROP_PATCOPY || rop == ROP_PATINVERT) && St.Brush.Style != BS_NULL) {
            // Without raster operations the brush is painted plainly in place of being inverted
            // into the destination.
            if (rop == ROP_PATINVERT && FRasterOps)
                FPainter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            FPainter.fillPath(area, MakeBrush());
        } else if (rop == ROP_DSTINVERT && FRasterOps) {
            FPainter.setCompositionMode(QPainter::RasterOp_NotDestination);
            // The mode uses only the destination, so the colour given here has no effect.
            FPainter.fillPath(area, Qt::black);
        }
        FPainter.restore();
    }

    // The current state; the record readers write their settings straight into it.
    DcState St;
    QTransform FDeviceToTarget;
    // Starts as a screen of 96 pixels per inch and is replaced when an enhanced header gives
    // usable numbers.
    QSizeF FDevicePerMm{96 / 25.4, 96 / 25.4};
    // Target pixels per pixel of the 96-dpi screen at the picture's natural size: how much the
    // picture is magnified by the device and the zoom it is drawn at.
    double FPixelScaleX = 1;
    double FPixelScaleY = 1;

  private:
    // Draws a shape that fits a rectangle. Upright shapes are rounded as a whole, so fill and
    // outline agree on their pixels; inside a path or under a rotation the shape goes the way of
    // any other figure.
    template <typename AddShape> void Box(const QRectF& box, AddShape add) {
        QTransform map = Mapping();
        if (FPath || map.isRotating()) {
            QPainterPath path;
            add(path, box.normalized());
            Output(path, true, true);
            return;
        }
        // The box leaves out its right and bottom edge; the outline runs on the pixels inside.
        QRectF r = map.mapRect(box.normalized());
        // The four edges are rounded and not the size, so boxes that share an edge still meet
        // after scaling.
        r = QRectF(QPointF(std::round(r.left()), std::round(r.top())),
                   QPointF(std::round(r.right()), std::round(r.bottom())));
        QPainterPath fill, outline;
        add(fill, r);
        // A box from 10 to 20 fills pixels 10 to 19, and its one-pixel outline runs along 10 and
        // 19.
        add(outline, r.adjusted(0, 0, -1, -1));
        FPainter.save();
        ApplyComposition(St.Rop2);
        // The fill comes first, so that it cannot cover the outline.
        FillArea(fill);
        StrokeArea(outline);
        FPainter.restore();
    }

    void Output(const QPainterPath& logical, bool fill, bool stroke) {
        // While a path is open, figures are only collected and the fill and stroke flags are
        // dropped; the paint record decides them later.
        if (FPath) {
            FPath->addPath(logical);
            return;
        }
        Draw(Mapping().map(logical), fill, stroke);
    }
    // Figures land on whole device pixels, as the device layer rounds every mapped point.
    void Draw(QPainterPath path, bool fill, bool stroke) {
        // The control points of curves are elements of the path as well and are rounded with the
        // rest.
        for (int i = 0; i < path.elementCount(); ++i) {
            QPainterPath::Element e = path.elementAt(i);
            path.setElementPositionAt(i, std::round(e.x), std::round(e.y));
        }
        path.setFillRule(St.PolyFillMode == POLY_WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        FPainter.save();
        // Set between save and restore, so the raster mode ends with this figure.
        ApplyComposition(St.Rop2);
        if (fill) FillArea(path);
        if (stroke) StrokeArea(path);
        FPainter.restore();
    }
    void FillArea(const QPainterPath& path) {
        if (St.Brush.Style == BS_NULL) return;
        FPainter.fillPath(path, MakeBrush());
    }
    void StrokeArea(const QPainterPath& path) {
        // R2_NOP leaves the destination as it is, and a null pen has no outline at all.
        if ((St.Pen.Style & PS_STYLE_MASK) == PS_NULL || St.Rop2 == R2_NOP) return;
        FPainter.strokePath(path, MakePen());
    }

    // A pen is at least one pixel of the screen the picture was made for, so that its lines
    // and dashes keep their size on a printer.
    QPen MakePen() const {
        // A pen of width 0 drawn on a 600 dpi device at natural size gets 600 / 96 = 6.25 pixels,
        // the same thickness as one pixel on the screen.
        double width = std::max(St.Pen.Width * Scale().x(), FPixelScaleX);
        QPen pen(PenColor());
        bool thin = width <= 1.5;
        // Qt draws a pen of width 0 as one device pixel whatever the transform.
        pen.setWidthF(thin ? 0 : width);
        pen.setCapStyle(thin ? Qt::FlatCap : CapOf(St.Pen.Style));
        pen.setJoinStyle(JoinOf(St.Pen.Style));
        unsigned style = St.Pen.Style & PS_STYLE_MASK;
        // Styles beyond PS_INSIDEFRAME have no counterpart in TPenStyle and are drawn solid.
        std::vector<double> dashes =
            device_patterns::DashLengths(style <= PS_INSIDEFRAME ? TPenStyle(style) : psSolid,
                                         St.Pen.Style & PS_GEOMETRIC, width, FPixelScaleX);
        if (!dashes.empty()) {
            pen.setCapStyle(Qt::FlatCap); // caps would fill the gaps
            QList<qreal> pattern;         // in pen widths
            // Qt measures dashes in pen widths, so a dash of 18 pixels on a pen 3 wide is entered
            // as 6. A thin pen counts as one pixel wide.
            for (double length : dashes)
                pattern.append(length / (thin ? 1 : width));
            pen.setDashPattern(pattern);
        }
        return pen;
    }
    QColor PenColor() const {
        // Black and white ignore the pen's own colour and so work without raster operations too.
        if (St.Rop2 == R2_BLACK) return Qt::black;
        return St.Rop2 == R2_WHITE ? QColor(Qt::white) : St.Pen.Color;
    }
    static Qt::PenCapStyle CapOf(unsigned style) {
        // Cap bits are read for geometric pens alone; other pens are rounded. Of the cap values,
        // 0x100 is square, 0x200 flat and anything else round.
        if (!(style & PS_GEOMETRIC)) return Qt::RoundCap;
        unsigned cap = style & PS_ENDCAP_MASK;
        return cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap;
    }
    static Qt::PenJoinStyle JoinOf(unsigned style) {
        unsigned join = style & PS_JOIN_MASK;
        return join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin;
    }
    QBrush MakeBrush() const {
        if (St.Brush.Style == BS_HATCHED) {
            std::optional<QColor> gap;
            // The gaps between the hatch lines are painted in the background colour only in opaque
            // mode; otherwise they stay open and show what is below.
            if (St.BkMode == BK_OPAQUE) gap = St.BkColor;
            // The record's hatch number counts from the first hatched style; the clamp keeps a
            // damaged number within the six of them.
            auto style = TBrushStyle(bsHorizontal + std::clamp(St.Brush.Hatch, 0, 5));
            return QBrush(device_patterns::HatchTile(style, St.Brush.Color, gap, FPixelScaleX));
        }
        if (!St.Brush.Pattern.isNull()) return QBrush(St.Brush.Pattern);
        // Also reached by a pattern brush whose bitmap could not be decoded; the readers create
        // those with black as their colour.
        return QBrush(St.Brush.Color);
    }
    QFont RealizeFont(double scaleY) const {
        // A font without a name is drawn in Arial.
        QFont font(St.Font.Face.isEmpty() ? QStringLiteral("Arial") : St.Font.Face);
        double height = std::abs(St.Font.Height) * scaleY;
        if (height == 0)
            height = 12 * FPixelScaleY; // no font selected: the screen's default size
        else if (St.Font.Height > 0) {
            font.setPixelSize(100); // a cell height: find the character height that fills it
            height = height * 100 / QFontMetricsF(font).height();
        }
        // Qt needs a pixel size of at least 1, and very small pictures would round down to 0.
        font.setPixelSize(int(std::lround(std::clamp(height, 1.0, MaxFontPixels))));
        font.setWeight(QFont::Weight(std::clamp(St.Font.Weight ? St.Font.Weight : 400, 100, 900)));
        font.setItalic(St.Font.Italic);
        font.setUnderline(St.Font.Underline);
        font.setStrikeOut(St.Font.StrikeOut);
        // Hinting would fit glyph widths to whole pixels and make them differ from size to size.
        font.setHintingPreference(QFont::PreferNoHinting);
        if (St.Font.Width > 0) {
            double natural = QFontMetricsF(font).averageCharWidth();
            // The stretch is a percentage of the natural width: 6 pixels wanted where the font has
            // 8 gives 75. It must come after size, weight and slant, which all influence the width
            // measured.
            if (natural > 0)
                font.setStretch(
                    int(std::lround(std::clamp(St.Font.Width * Scale().x() * 100 / natural, 1.0, 4000.0))));
        }
        return font;
    }

    void ApplyComposition(int rop2) {
        // Engines without raster operations draw these figures in the normal mode.
        if (!FRasterOps) return;
        switch (rop2) {
        case R2_NOT:
            FPainter.setCompositionMode(QPainter::RasterOp_NotDestination);
            break;
        case R2_XORPEN:
            FPainter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        case R2_MASKPEN:
            FPainter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            break;
        case R2_MERGEPEN:
            FPainter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            break;
        case R2_NOTXORPEN:
            FPainter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
            break;
        // Plain copying needs no mode; black, white and no-operation are dealt with in PenColor
        // and StrokeArea.
        default:
            break;
        }
    }
    void ApplyRop(uint32_t rop) {
        if (!FRasterOps) return;
        static const std::pair<uint32_t, QPainter::CompositionMode> modes[] = {
            {ROP_SRCAND, QPainter::RasterOp_SourceAndDestination},
            {ROP_SRCPAINT, QPainter::RasterOp_SourceOrDestination},
            {ROP_SRCINVERT, QPainter::RasterOp_SourceXorDestination},
            {ROP_SRCERASE, QPainter::RasterOp_SourceAndNotDestination},
            {ROP_NOTSRCCOPY, QPainter::RasterOp_NotSource}};
        // A code that is not in the table, plain copying among them, leaves the normal mode, in
        // which the image covers the destination.
        for (auto [code, mode] : modes)
            if (code == rop) FPainter.setCompositionMode(mode);
    }
    // Rebuilds the painter's clip from St and the caller's clip. It must run after every change of
    // St.Clip, as the painter does not follow the state by itself.
    void ApplyClip() {
        if (!St.Clip) {
            if (FInitialClip)
                FPainter.setClipPath(*FInitialClip);
            else
                FPainter.setClipping(false);
            return;
        }
        FPainter.setClipPath(FInitialClip ? FInitialClip->intersected(*St.Clip) : *St.Clip);
    }

    QPainter& FPainter;
    std::optional<QPainterPath> FInitialClip;
    bool FRasterOps = false;
    // Saved states, the oldest first; RestoreDC relies on that order for absolute numbers.
    std::vector<DcState> FSaved;
    int64_t FDecodedPixels = 0;
    std::optional<QPainterPath> FPath; // figures collected between the start and end of a path
    QPainterPath FClosedPath;          // the last path ended, waiting to be filled or stroked
};

// --- enhanced metafiles ---

enum : uint32_t {
    // Types 85 to 91 repeat 2 to 8 in the same order with 16-bit points, and Record converts one
    // range to the other by subtraction.
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_LINETO = 54,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
};

// Stock objects, selected by handle 0x80000000 + index.
GdiObject StockObject(uint32_t index) {
    // Brushes from white to black, the null brush, pens and fonts. The fonts all become the
    // default font, and a number with no object here yields an empty one, which selects nothing.
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: {
        static const int grey[] = {255, 192, 128, 64, 0};
        return BrushSpec{BS_SOLID, QColor(grey[index], grey[index], grey[index]), 0, {}};
    }
    case 5:
        return BrushSpec{BS_NULL, Qt::white, 0, {}};
    case 6:
    case 7:
        return PenSpec{PS_SOLID, 0, index == 6 ? Qt::white : Qt::black};
    case 8:
        return PenSpec{PS_NULL, 0, Qt::black};
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
        return FontSpec{};
    default:
        return std::monostate{};
    }
}

// Reads the font description at `at`: 32-bit numbers first, the three flags as single bytes from
// 20, the name from 28. The number at 12 is not used.
FontSpec ReadLogFontW(std::string_view r, size_t at) {
    FontSpec font;
    font.Height = le::I32(r, at);
    font.Width = le::I32(r, at + 4);
    font.Escapement = le::I32(r, at + 8);
    font.Weight = le::I32(r, at + 16);
    font.Italic = le::U8(r, at + 20);
    font.Underline = le::U8(r, at + 21);
    font.StrikeOut = le::U8(r, at + 22);
    // The name field has room for 32 UTF-16 units and ends at the first zero, or at its full
    // length when there is none.
    for (size_t i = 0; i < 32; ++i) {
        char16_t c = le::U16(r, at + 28 + 2 * i);
        if (!c) break;
        font.Face += QChar(c);
    }
    return font;
}

// Reads the records of an enhanced metafile, in which offsets count from the start of the record,
// its type and size included.
class EmfPlayer : public Player {
  public:
    EmfPlayer(QPainter& painter, std::string_view data, const QRectF& target) : Player(painter), FData(data) {
        // Header fields are read through a view cut to the header's own size, so an old short
        // header does not take the next record's bytes for its later fields.
        std::string_view header = data.substr(0, std::min<size_t>(data.size(), le::U32(data, 4)));
        QSizeF device(le::I32(header, 72), le::I32(header, 76));
        QSizeF mm(le::I32(header, 80), le::I32(header, 84));
        // The longer header gives the device size in micrometres as well, which is more exact than
        // whole millimetres: 508000 / 1000 is 508.
        if (header.size() >= 108 && le::I32(header, 100) > 0 && le::I32(header, 104) > 0)
            mm = QSizeF(le::I32(header, 100) / 1000.0, le::I32(header, 104) / 1000.0);
        if (device.width() > 0 && device.height() > 0 && mm.width() > 0 && mm.height() > 0)
            FDevicePerMm = QSizeF(device.width() / mm.width(), device.height() / mm.height());
        // The frame is in hundredths of a millimetre: 2540 at 96 pixels per inch is 96 device
        // pixels.
        QRectF frame(QPointF(le::I32(header, 24) * FDevicePerMm.width() / 100,
                             le::I32(header, 28) * FDevicePerMm.height() / 100),
                     QPointF(le::I32(header, 32) * FDevicePerMm.width() / 100,
                             le::I32(header, 36) * FDevicePerMm.height() / 100));
        // Without a usable frame the drawing's bounds are taken. They are in device pixels and
        // include the last one, hence the + 1.
        if (frame.width() <= 0 || frame.height() <= 0)
            frame = QRectF(QPointF(le::I32(header, 8), le::I32(header, 12)),
                           QPointF(le::I32(header, 16) + 1, le::I32(header, 20) + 1));
        if (frame.width() > 0 && frame.height() > 0)
            FDeviceToTarget =
                QTransform::fromTranslate(-frame.left(), -frame.top()) *
                QTransform::fromScale(target.width() / frame.width(), target.height() / frame.height()) *
                QTransform::fromTranslate(target.left(), target.top());
        // The width of one screen pixel in millimetres. Times the device's pixels per millimetre
        // and the scale above it gives the magnification: a 96 dpi picture drawn at twice its size
        // has 2.
        const double inch = 25.4 / ScreenPixelsPerInch;
        FPixelScaleX = std::abs(FDeviceToTarget.m11()) * FDevicePerMm.width() * inch;
        FPixelScaleY = std::abs(FDeviceToTarget.m22()) * FDevicePerMm.height() * inch;
        // The handle count is the word at 56 and is read only if the header reaches past it;
        // otherwise there are no handles and objects cannot be created.
        FHandles = header.size() >= 58 ? le::U16(header, 56) : 0;
    }

    // Steps from record to record by their stored sizes. The header is a record too and falls
    // through to the default case in Record.
    void Play() {
        for (size_t at = 0; at + 8 <= FData.size();) {
            uint32_t type = le::U32(FData, at), size = le::U32(FData, at + 4);
            // A size below 8 would let the loop stand still, and one past the end would read
            // outside the data. Either one, or a size that is not a multiple of 4, stops playback.
            if (size < 8 || size % 4 || size > FData.size() - at || type == EMR_EOF) break;
            Record(type, FData.substr(at, size));
            at += size;
        }
    }

  private:
    QPointF Point32(std::string_view r, size_t at) const {
        return QPointF(le::I32(r, at), le::I32(r, at + 4));
    }
    QPointF Point16(std::string_view r, size_t at) const {
        return QPointF(le::I16(r, at), le::I16(r, at + 2));
    }
    QRectF Box(std::string_view r, size_t at) const { return QRectF(Point32(r, at), Point32(r, at + 8)); }
    QSizeF Size32(std::string_view r, size_t at) const { return QSizeF(le::I32(r, at), le::I32(r, at + 4)); }

    // Points of a poly record: count at 24, then 32- or 16-bit pairs; capped by the record.
    std::vector<QPointF> Points(std::string_view r, size_t countAt, size_t pointsAt, bool small) const {
        size_t pointSize = small ? 4 : 8;
        // The stored count is limited to the points that fit the record: 60 bytes with points from
        // 28 have room for 4 of 8 bytes each, whatever the count says.
        size_t count =
            std::min<size_t>(le::U32(r, countAt), (r.size() - std::min(pointsAt, r.size())) / pointSize);
        std::vector<QPointF> points;
        for (size_t i = 0; i < count; ++i)
            points.push_back(small ? Point16(r, pointsAt + i * 4) : Point32(r, pointsAt + i * 8));
        return points;
    }
    void PolyPoly(std::string_view r, bool small, bool closed) {
        size_t polys = std::min<size_t>(le::U32(r, 24), r.size() / 4);
        // The number of figures is at 24, the number of all points at 28, then one count per
        // figure from 32, then the points of all figures in one run.
        size_t at = 32 + polys * 4;
        std::vector<QPointF> all = Points(r, 28, at, small);
        size_t next = 0;
        for (size_t i = 0; i < polys && next < all.size(); ++i) {
            // Each count is cut to the points still left, so a wrong count shortens a figure
            // instead of reading past the list.
            size_t count = std::min<size_t>(le::U32(r, 32 + i * 4), all.size() - next);
            Poly(std::vector<QPointF>(all.begin() + next, all.begin() + next + count), closed);
            next += count;
        }
    }

    // The bitmap of a record, or its top-left tile of `tile` pixels a side when not 0.
    QImage Dib(std::string_view r, size_t headerAt, size_t bitsAt, int tile = 0) {
        uint32_t offHeader = le::U32(r, headerAt), sizeHeader = le::U32(r, headerAt + 4);
        uint32_t offBits = le::U32(r, bitsAt), sizeBits = le::U32(r, bitsAt + 4);
        // substr shortens a length that is too large but throws on an offset past the end, so the
        // offsets are checked here. A record without a bitmap header has no image.
        if (!sizeHeader || offHeader > r.size() || offBits > r.size()) return QImage();
        return DecodeBitmap(r.substr(offHeader, sizeHeader), r.substr(offBits, sizeBits), tile);
    }
    // Object handles index the table the header sizes; entry 0 stands for the picture itself.
    bool ValidHandle(uint32_t index) const { return index != 0 && index < FHandles; }
    void CreateObject(uint32_t index, GdiObject object) {
        // Objects under a handle outside the table are dropped; one under a handle already in use
        // replaces the old object.
        if (ValidHandle(index)) FObjects[index] = std::move(object);
    }
    static QRect SourceRect(const QImage& image, int x, int y, int w, int h) {
        return BitmapSourceRect(image, x, y, w, h);
    }

    void Text(std::string_view r, bool wide) {
        QPointF reference = Point32(r, 36);
        size_t count = le::U32(r, 44), offString = le::U32(r, 48);
        unsigned options = le::U32(r, 52);
        uint32_t offDx = le::U32(r, 72);
        std::vector<Glyph> glyphs;
        if (offString > r.size()) return;
        // Cut to the record, so a count that is too large yields the characters present.
        std::string_view text = r.substr(offString, std::min(count * (wide ? 2 : 1), r.size() - offString));
        std::vector<double> dx;
        // With OPT_PDY the advances come in pairs of x and y, and only the x part is used.
        size_t step = options & OPT_PDY ? 8 : 4;
        // An offset of 0 means the record gives no advances. Reading also stops where the record
        // ends, and the glyphs beyond that fall back to the font.
        for (size_t i = 0; offDx && i < count && offDx + i * step + 4 <= r.size(); ++i)
            dx.push_back(le::I32(r, offDx + i * step));
        auto advance = [&](size_t from, size_t n) {
            // -1 tells TextOut to use the font's own advance; it is returned when any of the n
            // entries is missing.
            if (from + n > dx.size()) return -1.0;
            double sum = 0;
            for (size_t i = from; i < from + n; ++i)
                sum += dx[i];
            return sum;
        };
        if (wide) {
            std::u16string units;
            for (size_t i = 0; i + 1 < text.size(); i += 2)
                units += char16_t(le::U16(text, i));
            for (size_t i = 0; i < units.size(); ++i) {
                // A surrogate pair is drawn as one glyph, its advance the sum of both entries: 10
                // and 0 give 10.
                size_t n = QChar::isHighSurrogate(units[i]) && i + 1 < units.size() ? 2 : 1;
                glyphs.push_back({QString::fromUtf16(units.data() + i, qsizetype(n)), advance(i, n)});
                i += n - 1;
            }
        } else {
            for (size_t i = 0; i < text.size(); ++i) {
                // A lead byte and its follower form one character of code page 936; a lead byte at
                // the very end is converted alone.
                size_t n = IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
                glyphs.push_back({cp936::ToUnicode(text.substr(i, n)), advance(i, n)});
                i += n - 1;
            }
        }
        // The rectangle is passed in any case, but TextOut looks at it only when the options ask
        // for a background or a clip.
        TextOut(reference, std::move(glyphs), options, Box(r, 56));
    }

    void Record(uint32_t type, std::string_view r) {
        switch (type) {
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16: {
            bool small = type >= EMR_POLYBEZIER16;
            // The 16-bit types are brought to their 32-bit twins: 86 - 85 + 2 is 3, a polygon.
            uint32_t kind = small ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type;
            Poly(Points(r, 24, 28, small), kind == EMR_POLYGON, false, kind == EMR_POLYBEZIER);
            break;
        }
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16: {
            bool small = type >= EMR_POLYBEZIER16;
            // These figures start at the current position and move it to their last point.
            Poly(Points(r, 24, 28, small), false, true,
                 type == EMR_POLYBEZIERTO || type == EMR_POLYBEZIERTO16);
            break;
        }
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16:
            PolyPoly(r, type >= EMR_POLYPOLYLINE16, type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16);
            break;
        case EMR_SETWINDOWEXTEX:
            St.WindowExt = Size32(r, 8);
            break;
        case EMR_SETWINDOWORGEX:
            St.WindowOrg = Point32(r, 8);
            break;
        case EMR_SETVIEWPORTEXTEX:
            St.ViewportExt = Size32(r, 8);
            break;
        case EMR_SETVIEWPORTORGEX:
            St.ViewportOrg = Point32(r, 8);
            break;
        case EMR_SETPIXELV:
            SetPixel(Point32(r, 8), ColorRef(le::U32(r, 16)));
            break;
        case EMR_SETMAPMODE:
            // PageScale indexes a table by this value, so a number outside the known modes must
            // not get through.
            St.MapMode = std::clamp<int>(le::I32(r, 8), MM_TEXT, MM_ANISOTROPIC);
            break;
        case EMR_SETBKMODE:
            St.BkMode = le::I32(r, 8);
            break;
        case EMR_SETPOLYFILLMODE:
            St.PolyFillMode = le::I32(r, 8);
            break;
        case EMR_SETROP2:
            St.Rop2 = le::I32(r, 8);
            break;
        case EMR_SETTEXTALIGN:
            St.TextAlign = le::I32(r, 8);
            break;
        case EMR_SETTEXTCOLOR:
            St.TextColor = ColorRef(le::U32(r, 8));
            break;
        case EMR_SETBKCOLOR:
            St.BkColor = ColorRef(le::U32(r, 8));
            break;
        case EMR_MOVETOEX:
            MoveTo(Point32(r, 8));
            break;
        case EMR_EXCLUDECLIPRECT:
        case EMR_INTERSECTCLIPRECT:
            // The rectangle is logical, so it is mapped now and the clip keeps that place.
            CombineClip(LogicalRectPath(Box(r, 8)), type == EMR_EXCLUDECLIPRECT ? RGN_DIFF : RGN_AND);
            break;
        case EMR_SAVEDC:
            SaveDC();
            break;
        case EMR_RESTOREDC:
            RestoreDC(le::I32(r, 8));
            break;
        case EMR_SETWORLDTRANSFORM:
            St.World = Transform(r, 8);
            break;
        case EMR_MODIFYWORLDTRANSFORM:
            // The mode follows the six 4-byte numbers of the matrix: 8 + 24 = 32.
            ModifyWorld(Transform(r, 8), le::U32(r, 32));
            break;
        case EMR_SELECTOBJECT:
            Select(le::U32(r, 8));
            break;
        case EMR_CREATEPEN:
            CreateObject(le::U32(r, 8),
                         PenSpec{le::U32(r, 12), double(le::I32(r, 16)), ColorRef(le::U32(r, 24))});
            break;
        case EMR_EXTCREATEPEN:
            // a cosmetic pen is one pixel whatever its stored width
            CreateObject(le::U32(r, 8),
                         PenSpec{le::U32(r, 28), le::U32(r, 28) & PS_GEOMETRIC ? double(le::U32(r, 32)) : 0,
                                 ColorRef(le::U32(r, 40))});
            break;
        case EMR_CREATEBRUSHINDIRECT:
            CreateObject(le::U32(r, 8),
                         BrushSpec{int(le::U32(r, 12)), ColorRef(le::U32(r, 16)), int(le::U32(r, 20)), {}});
            break;
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT:
            // The handle is checked before the bitmap is decoded, so a brush that could not be
            // stored does not use up the pixel budget.
            if (ValidHandle(le::U32(r, 8)))
                CreateObject(le::U32(r, 8),
                             BrushSpec{BS_DIBPATTERNPT, Qt::black, 0, Dib(r, 16, 24, PatternSide)});
            break;
        case EMR_EXTCREATEFONTINDIRECTW:
            CreateObject(le::U32(r, 8), ReadLogFontW(r, 12));
            break;
        case EMR_DELETEOBJECT:
            // The state holds a copy of a selected object, so drawing goes on with it after the
            // deletion.
            FObjects.erase(le::U32(r, 8));
            break;
        case EMR_ELLIPSE:
            Ellipse(Box(r, 8));
            break;
        case EMR_RECTANGLE:
            Rectangle(Box(r, 8));
            break;
        case EMR_ROUNDRECT:
            RoundRect(Box(r, 8), Size32(r, 24));
            break;
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE:
            // The three types follow one another in the order of ArcShape's kinds, so the
            // difference is 0, 1 or 2.
            ArcShape(Box(r, 8), Point32(r, 24), Point32(r, 32), int(type - EMR_ARC));
            break;
        case EMR_LINETO:
            LineTo(Point32(r, 8));
            break;
        case EMR_BEGINPATH:
            BeginPath();
            break;
        case EMR_ENDPATH:
            EndPath();
            break;
        case EMR_CLOSEFIGURE:
            CloseFigure();
            break;
        case EMR_FILLPATH:
        case EMR_STROKEANDFILLPATH:
        case EMR_STROKEPATH:
            // Filling is left out for a stroke record and stroking for a fill record; the combined
            // record does both.
            PaintPath(type != EMR_STROKEPATH, type != EMR_FILLPATH);
            break;
        case EMR_SELECTCLIPPATH:
            ClipToPath(le::I32(r, 8));
            break;
        case EMR_ABORTPATH:
            AbortPath();
            break;
        case EMR_EXTSELECTCLIPRGN:
            SelectClipRegion(r);
            break;
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
            Blt(r, type == EMR_STRETCHBLT);
            break;
        case EMR_STRETCHDIBITS: {
            QImage image = Dib(r, 48, 56);
            // The destination origin is at 24 but its size comes much later, at 72, behind the
            // source rectangle and the bitmap offsets.
            QRectF dest(Point32(r, 24), Size32(r, 72));
            StretchImage(dest, image,
                         SourceRect(image, le::I32(r, 32), le::I32(r, 36), le::I32(r, 40), le::I32(r, 44)),
                         le::U32(r, 68));
            break;
        }
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW:
            Text(r, type == EMR_EXTTEXTOUTW);
            break;
        // Record types without a case are passed over and playback goes on.
        default:
            break;
        }
    }

    static QTransform Transform(std::string_view r, size_t at) {
        // The matrix is stored as 32-bit floats whose bits are read as integers; order and meaning
        // match QTransform's m11, m12, m21, m22, dx, dy.
        auto f = [&](size_t i) { return double(std::bit_cast<float>(le::U32(r, at + 4 * i))); };
        return QTransform(f(0), f(1), f(2), f(3), f(4), f(5));
    }
    // Mode 1 resets the world transform, 2 puts the new one before it, 3 after it, and 4 replaces
    // it. Qt applies the left factor first, so 2 acts on the logical points before the old
    // transform does.
    void ModifyWorld(const QTransform& t, uint32_t mode) {
        if (mode == 1)
            St.World = QTransform();
        else if (mode == 2)
            St.World = t * St.World;
        else if (mode == 3)
            St.World = St.World * t;
        else if (mode == 4)
            St.World = t;
    }
    void Select(uint32_t handle) {
        // The high bit marks a stock object, which needs no entry in the table. An unknown handle
        // leaves the current object selected.
        if (handle & 0x80000000)
            SelectObject(StockObject(handle & 0x7FFFFFFF));
        else if (auto it = FObjects.find(handle); ValidHandle(handle) && it != FObjects.end())
            SelectObject(it->second);
    }
    // Region data in device units: a 32-byte header with the rectangle count, then rectangles.
    void SelectClipRegion(std::string_view r) {
        uint32_t size = le::U32(r, 8);
        int mode = le::I32(r, 12);
        if (size == 0) {
            // No region data together with the copy mode removes the picture's clip; with any
            // other mode the record is ignored.
            if (mode == RGN_COPY) ResetClip();
            return;
        }
        std::string_view region = r.substr(std::min<size_t>(16, r.size()));
        QPainterPath area;
        // The count is limited by the bytes there are, at 16 for a rectangle.
        size_t count = std::min<size_t>(le::U32(region, 8), region.size() / 16);
        for (size_t i = 0; i < count; ++i) {
            size_t at = 32 + i * 16;
            area.addRect(QRectF(QPointF(le::I32(region, at), le::I32(region, at + 4)),
                                QPointF(le::I32(region, at + 8), le::I32(region, at + 12))));
        }
        // Region data is in device units, so world and page mapping do not apply to it, unlike the
        // clip rectangles in Record.
        CombineClip(FDeviceToTarget.map(area.simplified()), mode);
    }
    void Blt(std::string_view r, bool stretch) {
        QRectF dest(Point32(r, 24), Size32(r, 32));
        uint32_t rop = le::U32(r, 40);
        // A bitmap header of size 0 means there is no source, and the record is a pure fill.
        if (le::U32(r, 88) == 0) {
            PatternBlt(dest, rop);
            return;
        }
        QImage image = Dib(r, 84, 92);
        // A plain transfer stores no source size, since it does not scale; the destination's
        // logical size serves for both.
        QSize source = stretch ? QSize(le::I32(r, 100), le::I32(r, 104)) : dest.size().toSize();
        StretchImage(dest, image,
                     SourceRect(image, le::I32(r, 44), le::I32(r, 48), source.width(), source.height()), rop);
    }

    std::string_view FData;
    uint32_t FHandles = 0;
    std::map<uint32_t, GdiObject> FObjects;
};

// --- Windows metafiles ---

enum : uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_REALIZEPALETTE = 0x0035,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_OFFSETWINDOWORG = 0x020F,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPALETTE = 0x00F7,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_STRETCHDIB = 0x0F43,
};

// Reads the records of a Windows metafile, whose parameters are 16-bit words and whose objects are
// known by their slot in a table.
class WmfPlayer : public Player {
  public:
    WmfPlayer(QPainter& painter, std::string_view data, const QRect& box, int inch, const QRectF& target)
        : Player(painter), FData(data), FObjects(le::U16(data, 10)) {
        // The placeable box becomes the window and the target rectangle the viewport, so records
        // map straight to the target: a box 1000 wide drawn 500 wide has scale 0.5. Records that
        // set the window move or scale the picture within the same viewport.
        St.MapMode = MM_ANISOTROPIC;
        St.WindowOrg = box.topLeft();
        St.WindowExt = QSizeF(box.width(), box.height());
        St.ViewportOrg = target.topLeft();
        St.ViewportExt = target.size();
        if (inch > 0 && box.width() > 0 && box.height() > 0) {
            // Target pixels against the picture's natural size on the screen: 2000 units at 1000
            // per inch are 2 inches or 192 pixels, so drawing them 192 wide gives 1.
            FPixelScaleX = std::abs(target.width()) * inch / box.width() / ScreenPixelsPerInch;
            FPixelScaleY = std::abs(target.height()) * inch / box.height() / ScreenPixelsPerInch;
        }
        for (size_t slot = 0; slot < FObjects.size(); ++slot)
            FFree.insert(FFree.end(), slot);
    }

    void Play() {
        size_t at = 2 * size_t(le::U16(FData, 2)); // the header's size in words
        while (at + 6 <= FData.size()) {
            // Sizes are in words and include the 6 bytes of size and function, so a smaller value
            // cannot be a record and would keep the loop from advancing.
            size_t size = 2 * size_t(le::U32(FData, at));
            uint16_t function = le::U16(FData, at + 4);
            if (size < 6 || size > FData.size() - at || function == META_EOF) break;
            // Record receives the parameters alone; word 0 there is the first one after the
            // function number.
            Record(function, FData.substr(at + 6, size - 6));
            at += size;
        }
    }

  private:
    // Parameters are 16-bit words; those of a call are stored last argument first.
    static int W(std::string_view p, size_t i) { return le::I16(p, 2 * i); }
    // y comes before x because the arguments are stored in reverse.
    static QPointF Pt(std::string_view p, size_t i) { return QPointF(W(p, i + 1), W(p, i)); }
    // Reversed order again: bottom, right, top, left. The words 50, 100, 10, 20 are the rectangle
    // from (20, 10) to (100, 50).
    static QRectF Rect(std::string_view p, size_t i) { return QRectF(Pt(p, i + 2), Pt(p, i)); }
    static uint32_t Color(std::string_view p, size_t i) { return le::U32(p, 2 * i); }

    // A new object takes the lowest free slot of the table the header sizes; with none free it
    // is not made, as the player that wrote the picture could not have made it either.
    void AddObject(GdiObject object) {
        if (FFree.empty()) return;
        // Records never name the slot of a new object, they rely on this rule. With slots 0 to 2
        // in use and 1 deleted, the next object becomes 1; any other choice would make later
        // selections hit the wrong object.
        size_t slot = *FFree.begin();
        FFree.erase(FFree.begin());
        FObjects[slot] = std::move(object);
    }
    void DeleteObject(size_t slot) {
        // A slot that is free already or outside the table is ignored.
        if (slot >= FObjects.size() || FFree.count(slot)) return;
        FObjects[slot] = std::monostate{};
        FFree.insert(slot);
    }
    std::vector<QPointF> Points(std::string_view p, size_t countAt, size_t firstAt) const {
        size_t count = std::min<size_t>(le::U16(p, 2 * countAt), p.size() / 4);
        std::vector<QPointF> points;
        for (size_t i = 0; i < count; ++i)
            points.emplace_back(W(p, firstAt + 2 * i), W(p, firstAt + 2 * i + 1));
        return points;
    }
    void PolyPolygon(std::string_view p) {
        size_t words = p.size() / 2;
        size_t polys = std::min<size_t>(le::U16(p, 0), words);
        // The number of polygons and one count for each come first. For two polygons of 3 and 4
        // points, the points begin at word 3 and those of the second at word 9.
        size_t at = 1 + polys;
        for (size_t i = 0; i < polys && at < words; ++i) {
            // Limited to the points that still fit in the record, two words each.
            size_t count = std::min<size_t>(le::U16(p, 2 * (1 + i)), (words - at) / 2);
            std::vector<QPointF> points;
            for (size_t k = 0; k < count; ++k)
                points.emplace_back(W(p, at + 2 * k), W(p, at + 2 * k + 1));
            Poly(points, true);
            at += 2 * count;
        }
    }
    void Text(std::string_view bytes, QPointF reference, unsigned options, std::optional<QRectF> rect,
              std::string_view dx) {
        std::vector<Glyph> glyphs;
        for (size_t i = 0; i < bytes.size(); ++i) {
            size_t n = IsLeadByte(bytes[i]) && i + 1 < bytes.size() ? 2 : 1;
            double advance = -1;
            // There is one advance per byte, so a two-byte character takes the sum of two entries.
            // Where the list is too short, -1 leaves the advance to the font.
            if (dx.size() >= 2 * (i + n)) {
                advance = 0;
                for (size_t k = i; k < i + n; ++k)
                    advance += le::I16(dx, 2 * k);
            }
            glyphs.push_back({cp936::ToUnicode(bytes.substr(i, n)), advance});
            i += n - 1;
        }
        TextOut(reference, std::move(glyphs), options, rect);
    }
    void ExtText(std::string_view p) {
        size_t count = le::U16(p, 4);
        unsigned options = le::U16(p, 6);
        size_t at = 8;
        std::optional<QRectF> rect;
        // The rectangle is stored only when one of these options is set, and it moves the text 8
        // bytes further on. Its words are in the order left, top, right, bottom.
        if (options & (OPT_OPAQUE | OPT_CLIPPED)) {
            rect = QRectF(QPointF(W(p, 4), W(p, 5)), QPointF(W(p, 6), W(p, 7)));
            at += 8;
        }
        std::string_view bytes = p.substr(std::min(at, p.size()), count);
        // The text is padded to an even length before the advances. Five characters behind a
        // rectangle start at 16 and the advances at 16 + 5 + 1 = 22.
        std::string_view dx = p.substr(std::min(at + count + count % 2, p.size()));
        Text(bytes, Pt(p, 0), options, rect, dx);
    }
    // The bitmap packed into a record, or its top-left tile of `tile` pixels a side when not 0.
    QImage PackedDib(std::string_view p, size_t at, int tile = 0) {
        // Header, colours and pixels follow one another here, so no separate pixel data is passed.
        return DecodeBitmap(p.substr(std::min(at, p.size())), std::nullopt, tile);
    }
    static QRect SourceRect(const QImage& image, int x, int y, int w, int h) {
        return BitmapSourceRect(image, x, y, w, h);
    }
    // DIBBITBLT and DIBSTRETCHBLT. Without a bitmap they carry one more (reserved) word and
    // their parameter count equals the high byte of the function number.
    void DibBlt(std::string_view p, bool stretch, uint16_t function) {
        uint32_t rop = le::U32(p, 0);
        // 0x0940 has 9 words and 0x0B41 has 11 when no bitmap follows; a record with a bitmap has
        // more. The reserved word shifts the destination by one compared with the reads below.
        if (p.size() / 2 == size_t(function >> 8)) {
            size_t y = stretch ? 9 : 7;
            PatternBlt(QRectF(Pt(p, y), QSizeF(W(p, y - 1), W(p, y - 2))), rop);
            return;
        }
        if (stretch) {
            // Ten parameter words precede the bitmap, hence byte 20; the plain transfer below has
            // eight, hence 16.
            QImage image = PackedDib(p, 20);
            QRectF dest(Pt(p, 8), QSizeF(W(p, 7), W(p, 6)));
            StretchImage(dest, image, SourceRect(image, W(p, 5), W(p, 4), W(p, 3), W(p, 2)), rop);
        } else {
            QImage image = PackedDib(p, 16);
            QRectF dest(Pt(p, 6), QSizeF(W(p, 5), W(p, 4)));
            // The plain transfer has no source size of its own, so the destination's words 5 and 4
            // are used twice.
            StretchImage(dest, image, SourceRect(image, W(p, 3), W(p, 2), W(p, 5), W(p, 4)), rop);
        }
    }

    void Record(uint16_t function, std::string_view p) {
        switch (function) {
        case META_SAVEDC:
            SaveDC();
            break;
        case META_RESTOREDC:
            RestoreDC(W(p, 0));
            break;
        case META_SETBKMODE:
            St.BkMode = W(p, 0);
            break;
        case META_SETROP2:
            St.Rop2 = W(p, 0);
            break;
        case META_SETPOLYFILLMODE:
            St.PolyFillMode = W(p, 0);
            break;
        case META_SETTEXTCHAREXTRA:
            St.CharExtra = W(p, 0);
            break;
        case META_SETTEXTALIGN:
            St.TextAlign = le::U16(p, 0);
            break;
        case META_SETBKCOLOR:
            St.BkColor = ColorRef(Color(p, 0));
            break;
        case META_SETTEXTCOLOR:
            St.TextColor = ColorRef(Color(p, 0));
            break;
        case META_SETWINDOWORG:
            St.WindowOrg = Pt(p, 0);
            break;
        case META_SETWINDOWEXT:
            St.WindowExt = QSizeF(W(p, 1), W(p, 0));
            break;
        case META_OFFSETWINDOWORG:
            St.WindowOrg += Pt(p, 0);
            break;
        case META_SCALEWINDOWEXT:
            // The words are the divisor and multiplier for y, then for x. A divisor of 0 would
            // divide by zero, so the record is then ignored.
            if (W(p, 0) && W(p, 2))
                St.WindowExt = QSizeF(St.WindowExt.width() * W(p, 3) / W(p, 2),
                                      St.WindowExt.height() * W(p, 1) / W(p, 0));
            break;
        case META_SELECTOBJECT:
            // Free slots cannot be selected; a slot that holds a placeholder is accepted but
            // changes nothing.
            if (size_t slot = le::U16(p, 0); slot < FObjects.size() && !FFree.count(slot))
                SelectObject(FObjects[slot]);
            break;
        case META_DELETEOBJECT:
            DeleteObject(le::U16(p, 0));
            break;
        case META_CREATEPENINDIRECT:
            // Word 2 is the unused half of the pen's width, so the colour starts at word 3.
            AddObject(PenSpec{le::U16(p, 0), double(W(p, 1)), ColorRef(Color(p, 3))});
            break;
        case META_CREATEBRUSHINDIRECT:
            AddObject(BrushSpec{le::U16(p, 0), ColorRef(Color(p, 1)), W(p, 3), {}});
            break;
        case META_DIBCREATEPATTERNBRUSH:
            // Without a free slot the brush could not be kept, so its bitmap is not decoded and
            // costs no budget.
            if (!FFree.empty())
                AddObject(BrushSpec{BS_DIBPATTERNPT, Qt::black, 0, PackedDib(p, 4, PatternSide)});
            break;
        case META_CREATEFONTINDIRECT:
            AddObject(ReadLogFont(p));
            break;
        case META_CREATEPALETTE:
        case META_CREATEPATTERNBRUSH:
        case META_CREATEREGION:
            AddObject(std::monostate{}); // takes a slot like any object
            break;
        case META_MOVETO:
            MoveTo(Pt(p, 0));
            break;
        case META_LINETO:
            LineTo(Pt(p, 0));
            break;
        case META_POLYGON:
        case META_POLYLINE:
            Poly(Points(p, 0, 1), function == META_POLYGON);
            break;
        case META_POLYPOLYGON:
            PolyPolygon(p);
            break;
        case META_EXCLUDECLIPRECT:
        case META_INTERSECTCLIPRECT:
            CombineClip(LogicalRectPath(Rect(p, 0)), function == META_EXCLUDECLIPRECT ? RGN_DIFF : RGN_AND);
            break;
        case META_ELLIPSE:
            Ellipse(Rect(p, 0));
            break;
        case META_RECTANGLE:
            Rectangle(Rect(p, 0));
            break;
        case META_ROUNDRECT:
            // The corner's height and width are the last arguments and so come first, with the
            // rectangle behind them at word 2.
            RoundRect(Rect(p, 2), QSizeF(W(p, 1), W(p, 0)));
            break;
        case META_ARC:
        case META_PIE:
        case META_CHORD:
            // Stored in reverse: the end point at word 0, the start point at 2, the box at 4.
            ArcShape(Rect(p, 4), Pt(p, 2), Pt(p, 0),
                     function == META_ARC     ? 0
                     : function == META_CHORD ? 1
                                              : 2);
            break;
        case META_SETPIXEL:
            SetPixel(Pt(p, 2), ColorRef(Color(p, 0)));
            break;
        case META_TEXTOUT: {
            size_t count = le::U16(p, 0);
            // The position follows the text, which is padded to an even length. Five characters
            // end at 2 + 5 + 1 = 8, so y is word 4 and x is word 5.
            size_t at = 2 + count + count % 2;
            // A record cut before its text draws what it holds: nothing past its end.
            const std::string_view text = p.size() > 2 ? p.substr(2, count) : std::string_view();
            Text(text, QPointF(W(p, at / 2 + 1), W(p, at / 2)), 0, std::nullopt, {});
            break;
        }
        case META_EXTTEXTOUT:
            ExtText(p);
            break;
        case META_PATBLT:
            PatternBlt(QRectF(Pt(p, 4), QSizeF(W(p, 3), W(p, 2))), le::U32(p, 0));
            break;
        case META_DIBBITBLT:
        case META_DIBSTRETCHBLT:
            DibBlt(p, function == META_DIBSTRETCHBLT, function);
            break;
        case META_STRETCHDIB: {
            // Eleven parameter words come first, the third of which, the colour usage, is not
            // read.
            QImage image = PackedDib(p, 22);
            QRectF dest(Pt(p, 9), QSizeF(W(p, 8), W(p, 7)));
            StretchImage(dest, image, SourceRect(image, W(p, 6), W(p, 5), W(p, 4), W(p, 3)), le::U32(p, 0));
            break;
        }
        default:
            break;
        }
    }

    static FontSpec ReadLogFont(std::string_view p) {
        FontSpec font;
        font.Height = W(p, 0);
        font.Width = W(p, 1);
        font.Escapement = W(p, 2);
        font.Weight = W(p, 4);
        font.Italic = le::U8(p, 10);
        font.Underline = le::U8(p, 11);
        font.StrikeOut = le::U8(p, 12);
        // The name starts at byte 18 and ends at a zero byte or after 32 bytes; when no zero is
        // found, min picks the 32.
        std::string_view face = p.substr(std::min<size_t>(18, p.size()));
        face = face.substr(0, std::min(face.find('\0'), size_t(32)));
        font.Face = cp936::ToUnicode(face);
        return font;
    }

    std::string_view FData;
    // Sized once in the constructor and never grown, so a slot number from a record is checked
    // against it.
    std::vector<GdiObject> FObjects; // the object table, as many slots as the header gives
    // Ordered, so that its first element is the lowest free slot, which AddObject needs.
    std::set<size_t> FFree;          // its free slots
};

} // namespace

void PlayEnhancedMetafile(QPainter& painter, std::string_view emf, const QRectF& target) {
    // The player is a temporary: it is destroyed at the end of this statement, which restores the
    // painter also when Play throws.
    EmfPlayer(painter, emf, target).Play();
}

void PlayWindowsMetafile(QPainter& painter, std::string_view wmf, const QRect& box, int inch,
                         const QRectF& target) {
    // Expects the data from the Windows header on, with the placeable header already removed; its
    // box and units come in as arguments.
    WmfPlayer(painter, wmf, box, inch, target).Play();
}
