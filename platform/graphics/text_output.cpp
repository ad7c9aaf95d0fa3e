#include "platform/graphics/text_output.h"

#include "platform/graphics/colors.h"
#include "platform/graphics/recording.h"
#include "platform/rtl/codepage.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace text_output {

namespace {

// A font face at one character height; the unit of the metrics cache.
struct FaceKey {
    AnsiString Face;
    int EmPixels;
    int Weight;
    bool Italic;
    bool Fixed;
    friend bool operator<(const FaceKey& a, const FaceKey& b) {
        return std::tie(a.Face, a.EmPixels, a.Weight, a.Italic, a.Fixed) <
               std::tie(b.Face, b.EmPixels, b.Weight, b.Italic, b.Fixed);
    }
};

struct FaceMetrics {
    double Ascent = 0;
    double Descent = 0;
    double AveCharWidth = 0;
    double MaxCharWidth = 0;
    double UnderlinePos = 0;
    double StrikeOutPos = 0;
    double LineWidth = 1;
    std::unordered_map<uint16_t, double> Advances; // by character code
};

// Character height used for a logical font of height 0 ("any reasonable size").
constexpr int DefaultEmPixels = 12;
// Reference size at which the ratio of cell height to character height is taken.
constexpr int ReferenceEmPixels = 1000;
// Bounds the cache: layouts use a few fonts, but replays at many scales add sizes.
constexpr size_t MaxCachedFaces = 512;
// Larger characters than this (more than 2 m on the screen) are drawn at this height.
constexpr int MaxEmPixels = 1 << 16;

QFont MakeFont(const FaceKey& key) {
    QFont font(cp936::ToUnicode(key.Face));
    font.setPixelSize(std::max(1, key.EmPixels));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(key.Weight, 100, 900)));
    font.setItalic(key.Italic);
    font.setFixedPitch(key.Fixed);
    if (key.Fixed) font.setStyleHint(QFont::Monospace);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The caches below are each thread's own: a printer's pages are painted on a thread of their
// own (paint_queue.h) while the report measures its next text on the main thread, and fonts and
// glyphs are best made and used on one thread.

// The font of a face, made once: making one converts its name and resolves it anew.
const QFont& FontOf(const FaceKey& key) {
    thread_local std::map<FaceKey, QFont> cache;
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    if (cache.size() >= MaxCachedFaces) cache.clear();
    return cache.emplace(key, MakeFont(key)).first->second;
}

FaceKey KeyOf(const TLogFont& font, int emPixels) {
    const int weight = font.lfWeight <= 0 ? FW_NORMAL : font.lfWeight;
    return {font.lfFaceName, emPixels, weight, font.lfItalic != 0,
            (font.lfPitchAndFamily & 3) == FIXED_PITCH};
}

FaceMetrics& Face(const FaceKey& key) {
    thread_local std::map<FaceKey, FaceMetrics> cache;
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    if (cache.size() >= MaxCachedFaces) cache.clear();
    const QFontMetricsF qt(MakeFont(key));
    FaceMetrics metrics;
    metrics.Ascent = qt.ascent();
    metrics.Descent = qt.descent();
    metrics.AveCharWidth = qt.averageCharWidth();
    metrics.MaxCharWidth = qt.maxWidth();
    metrics.UnderlinePos = qt.underlinePos();
    metrics.StrikeOutPos = qt.strikeOutPos();
    metrics.LineWidth = qt.lineWidth();
    return cache.emplace(key, std::move(metrics)).first->second;
}

QString DecodeCharacter(uint16_t code) {
    const char bytes[2] = {static_cast<char>(code > 0xFF ? code >> 8 : code), static_cast<char>(code & 0xFF)};
    return cp936::ToUnicode(std::string_view(bytes, code > 0xFF ? 2 : 1));
}

// The character of a code; decoded once, as pages draw the same few thousand characters.
const QString& UnicodeOf(uint16_t code) {
    thread_local std::unordered_map<uint16_t, QString> decoded;
    auto found = decoded.find(code);
    if (found == decoded.end())
        found = decoded.emplace(code, code < 0x80 ? QString(QChar(code)) : DecodeCharacter(code)).first;
    return found->second;
}

double AdvanceOf(const FaceKey& key, FaceMetrics& face, uint16_t code) {
    auto found = face.Advances.find(code);
    if (found != face.Advances.end()) return found->second;
    const double advance = QFontMetricsF(MakeFont(key)).horizontalAdvance(UnicodeOf(code));
    face.Advances.emplace(code, advance);
    return advance;
}

int EmPixelsOf(const TLogFont& font) {
    if (font.lfHeight < 0) return font.lfHeight < -MaxEmPixels ? MaxEmPixels : -font.lfHeight;
    if (font.lfHeight == 0) return DefaultEmPixels;
    // A positive height is the cell; find the character height whose cell it is.
    const FaceMetrics& reference = Face(KeyOf(font, ReferenceEmPixels));
    const double cell = reference.Ascent + reference.Descent;
    const double em = cell > 0 ? font.lfHeight * ReferenceEmPixels / cell : font.lfHeight;
    return std::clamp(static_cast<int>(std::lround(std::min<double>(em, MaxEmPixels))), 1, MaxEmPixels);
}

// Held to the integer's range: a damaged layout's sizes and spacings reach here.
int Round(double value) {
    return static_cast<int>(std::lround(std::clamp<double>(value, INT_MIN, INT_MAX)));
}

// Characters in the order they stand on the line. Right-to-left reading of code page 936 text
// (which holds no right-to-left letters) keeps the run from the first to the last letter or
// digit in reading order and moves the neutral characters before and after it to the other
// side, mirrored, as the system's bidirectional layout does.
struct VisualLine {
    std::vector<size_t> Order;
    size_t StrongFirst = 0; // the run that keeps its reading order
    size_t StrongEnd = 0;
    bool Mirrored(size_t index) const { return index < StrongFirst || index >= StrongEnd; }
};

VisualLine VisualOrder(const std::vector<QString>& characters, bool rightToLeft) {
    VisualLine line;
    const size_t count = characters.size();
    line.StrongEnd = count;
    if (!rightToLeft) {
        line.Order.resize(count);
        std::iota(line.Order.begin(), line.Order.end(), 0);
        return line;
    }
    auto isStrong = [&](size_t i) {
        const QChar::Direction direction =
            characters[i].isEmpty() ? QChar::DirON : characters[i][0].direction();
        return direction == QChar::DirL || direction == QChar::DirEN || direction == QChar::DirAN;
    };
    while (line.StrongFirst < count && !isStrong(line.StrongFirst))
        ++line.StrongFirst;
    while (line.StrongEnd > line.StrongFirst && !isStrong(line.StrongEnd - 1))
        --line.StrongEnd;
    for (size_t i = count; i > line.StrongEnd; --i)
        line.Order.push_back(i - 1);
    for (size_t i = line.StrongFirst; i < line.StrongEnd; ++i)
        line.Order.push_back(i);
    for (size_t i = line.StrongFirst; i > 0; --i)
        line.Order.push_back(i - 1);
    return line;
}

struct RunGeometry {
    FontMetrics Metrics;
    int Width = 0;
    QTransform CellToDevice;
};

RunGeometry GeometryOf(const TCanvasState& state, const TCanvasRecord& record) {
    RunGeometry run;
    run.Metrics = MetricsOf(state.Font);
    run.Width = std::accumulate(record.Advances.begin(), record.Advances.end(), 0);
    run.CellToDevice.translate(record.Origin.X, record.Origin.Y);
    run.CellToDevice.rotate(-state.Font.lfEscapement / 10.0);
    return run;
}

QRectF OptionRect(const TCanvasRecord& record) {
    const TRect& r = record.Rect;
    return QRectF(r.Left, r.Top, r.Width(), r.Height());
}

// The lines of a cell whose top-left corner is at `cell`.
void PaintDecorations(QPainter& painter, const TCanvasState& state, const RunGeometry& run,
                      const QColor& color, const QPointF& cell) {
    const FontMetrics& m = run.Metrics;
    if (state.Font.lfUnderline)
        painter.fillRect(
            QRectF(cell.x(), cell.y() + m.Ascent + m.UnderlineOffset, run.Width, m.LineThickness), color);
    if (state.Font.lfStrikeOut)
        painter.fillRect(
            QRectF(cell.x(), cell.y() + m.Ascent - m.StrikeOutOffset, run.Width, m.LineThickness), color);
}

// One glyph of a character as Qt lays it out alone: the font that holds it (the requested one or
// a fallback) and its offset from the pen position on the baseline.
struct GlyphPiece {
    QRawFont Font;
    quint32 Index = 0;
    QPointF Offset;
    QRectF Ink; // the glyph's outline about the pen position
};

struct FaceGlyphs {
    std::unordered_map<QString, std::vector<GlyphPiece>> ByText;
    // The same glyphs by the character's code, for text that keeps its reading order.
    std::unordered_map<uint16_t, const std::vector<GlyphPiece>*> ByCode;
};

// The glyphs laid out so far in a face: pages draw the same few characters in the same few
// faces over and over, and laying out every glyph anew dominated printing.
FaceGlyphs& GlyphsOfFace(const FaceKey& key) {
    thread_local std::map<FaceKey, FaceGlyphs> cache;
    auto face = cache.find(key);
    if (face == cache.end()) {
        if (cache.size() >= MaxCachedFaces) cache.clear();
        face = cache.emplace(key, FaceGlyphs()).first;
    }
    return face->second;
}

// The glyphs of a character in a face, laid out once.
const std::vector<GlyphPiece>& GlyphsOf(FaceGlyphs& face, const QFont& font, const QString& text) {
    auto found = face.ByText.find(text);
    if (found != face.ByText.end()) return found->second;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<GlyphPiece> pieces;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            const QPointF offset = positions[i] - QPointF(0, line.ascent());
            const QRectF ink = run.rawFont().boundingRect(indexes[i]).translated(offset);
            pieces.push_back({run.rawFont(), indexes[i], offset, ink});
        }
    }
    return face.ByText.emplace(text, std::move(pieces)).first->second;
}

const std::vector<GlyphPiece>& GlyphsOfCode(FaceGlyphs& face, const QFont& font, uint16_t code) {
    auto found = face.ByCode.find(code);
    if (found != face.ByCode.end()) return *found->second;
    const std::vector<GlyphPiece>& pieces = GlyphsOf(face, font, UnicodeOf(code));
    face.ByCode.emplace(code, &pieces);
    return pieces;
}

// Draws the pieces placed so far in runs of one font each, from `origin`.
void DrawPieces(QPainter& painter, const std::vector<std::pair<const GlyphPiece*, QPointF>>& placed,
                const QPointF& origin) {
    for (size_t start = 0; start < placed.size();) {
        const QRawFont& font = placed[start].first->Font;
        QList<quint32> indexes;
        QList<QPointF> positions;
        indexes.reserve(qsizetype(placed.size() - start));
        positions.reserve(qsizetype(placed.size() - start));
        size_t end = start;
        for (; end < placed.size() && placed[end].first->Font == font; ++end) {
            indexes.append(placed[end].first->Index);
            positions.append(placed[end].second);
        }
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter.drawGlyphRun(origin, run);
        start = end;
    }
}

// Whether glyph runs reach the device as they are: the raster and PDF engines draw them
// directly, other engines (recordings) want the text itself.
bool DrawsGlyphRuns(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    return engine && (engine->type() == QPaintEngine::Raster || engine->type() == QPaintEngine::Pdf);
}

// The pen position of each character of a record, in the order the characters are stored,
// followed by the run's end. A run placed by its font is placed at the font's fractional
// advances: rounding each position to a whole pixel would move characters of a small font
// apart or together ("B0 0001"), in another way at every size. Advances given by the caller
// are kept as they are. `fontWidth` is the run's width at the font's advances without the
// character spacing, summed as Advances() sums it.
std::vector<double> PenPositions(const TCanvasState& state, const TCanvasRecord& record,
                                 const std::vector<Character>& characters, const RunGeometry& run,
                                 const FaceKey& key, double& fontWidth) {
    std::vector<double> positions;
    positions.reserve(characters.size() + 1);
    double x = 0;
    fontWidth = 0;
    FaceMetrics* face = record.FontAdvances ? &Face(key) : nullptr;
    for (size_t i = 0; i < characters.size(); ++i) {
        positions.push_back(x);
        if (face) {
            const double advance = AdvanceOf(key, *face, characters[i].Code) * run.Metrics.WidthScale;
            fontWidth += advance;
            x += advance + state.CharacterExtra;
        } else {
            x += i < record.Advances.size() ? record.Advances[i] : 0;
        }
    }
    positions.push_back(x);
    return positions;
}

// The characters of a record in the order they stand, each with its pen position.
std::vector<std::pair<QString, double>> VisualGlyphs(const TCanvasRecord& record,
                                                     const std::vector<Character>& characters,
                                                     const std::vector<double>& pens) {
    std::vector<QString> glyphs;
    glyphs.reserve(characters.size());
    for (const Character& c : characters)
        glyphs.push_back(UnicodeOf(c.Code));
    const bool rightToLeft = (record.Options & ETO_RTLREADING) != 0;
    const VisualLine line = VisualOrder(glyphs, rightToLeft);
    std::vector<std::pair<QString, double>> visual;
    visual.reserve(glyphs.size());
    double x = 0;
    for (size_t i : line.Order) {
        QString glyph = glyphs[i];
        if (rightToLeft && line.Mirrored(i) && glyph.size() == 1 && glyph[0].hasMirrored())
            glyph = QString(glyph[0].mirroredChar());
        visual.emplace_back(std::move(glyph), x);
        x += pens[i + 1] - pens[i];
    }
    return visual;
}

// The glyph runs of a record, placed in the cell with the width scale taken out, and the ink
// they leave in the cell.
struct PlacedGlyphs {
    std::vector<std::pair<const GlyphPiece*, QPointF>> Pieces;
    QRectF Ink;
};

PlacedGlyphs PlaceGlyphs(const TCanvasRecord& record, const std::vector<Character>& characters,
                         const std::vector<double>& pens, const RunGeometry& run, const FaceKey& key,
                         const QFont& font) {
    const double scale = run.Metrics.WidthScale;
    PlacedGlyphs placed;
    placed.Pieces.reserve(characters.size());
    FaceGlyphs& face = GlyphsOfFace(key);
    // Each glyph from its pen position, stretched about it when the width is scaled.
    auto place = [&](const std::vector<GlyphPiece>& pieces, double x) {
        for (const GlyphPiece& piece : pieces) {
            const QPointF at(x / scale + piece.Offset.x(), piece.Offset.y());
            placed.Pieces.emplace_back(&piece, at);
            const QRectF ink = piece.Ink.translated(at - piece.Offset);
            placed.Ink |=
                QRectF(ink.left() * scale, ink.top() + run.Metrics.Ascent, ink.width() * scale, ink.height());
        }
    };
    if (record.Options & ETO_RTLREADING) {
        for (const auto& [glyph, x] : VisualGlyphs(record, characters, pens))
            place(GlyphsOf(face, font, glyph), x);
        return placed;
    }
    // Left to right the characters stand in their stored order; the pen moves as VisualGlyphs
    // moves it, by each character's advance.
    double x = 0;
    for (size_t i = 0; i < characters.size(); ++i) {
        place(GlyphsOfCode(face, font, characters[i].Code), x);
        x += pens[i + 1] - pens[i];
    }
    return placed;
}

void DrawTextGlyphs(QPainter& painter, const TCanvasRecord& record, const std::vector<Character>& characters,
                    const std::vector<double>& pens, const RunGeometry& run) {
    const double scale = run.Metrics.WidthScale;
    for (const auto& [glyph, x] : VisualGlyphs(record, characters, pens)) {
        if (scale == 1.0) {
            painter.drawText(QPointF(x, run.Metrics.Ascent), glyph);
            continue;
        }
        painter.save();
        painter.translate(x, run.Metrics.Ascent);
        painter.scale(scale, 1.0);
        painter.drawText(QPointF(0, 0), glyph);
        painter.restore();
    }
}

// Whether all a run paints in its cell (background and glyphs; runs with lines are not judged)
// stays a pixel inside its clipping rectangle, so that clipping would change nothing.
bool InsideOptionRect(const TCanvasState& state, const TCanvasRecord& record, const RunGeometry& run,
                      const QRectF& ink) {
    if (state.Font.lfUnderline || state.Font.lfStrikeOut) return false;
    const QRectF painted = ink | QRectF(0, 0, run.Width, run.Metrics.Height);
    return OptionRect(record).adjusted(1, 1, -1, -1).contains(run.CellToDevice.mapRect(painted));
}

} // namespace

std::vector<Character> SplitCharacters(std::string_view text) {
    std::vector<Character> characters;
    characters.reserve(text.size());
    for (size_t offset = 0; offset < text.size();) {
        const int length = CharLengthAt(text, offset);
        uint16_t code = static_cast<unsigned char>(text[offset]);
        if (length == 2)
            code = static_cast<uint16_t>(code << 8 | static_cast<unsigned char>(text[offset + 1]));
        characters.push_back({offset, length, code});
        offset += length;
    }
    return characters;
}

namespace {

FontMetrics FreshMetricsOf(const TLogFont& font) {
    FontMetrics metrics;
    metrics.EmPixels = EmPixelsOf(font);
    const FaceMetrics& face = Face(KeyOf(font, metrics.EmPixels));
    metrics.Ascent = Round(face.Ascent);
    metrics.Descent = Round(face.Descent);
    metrics.Height = metrics.Ascent + metrics.Descent;
    if (font.lfWidth > 0 && face.AveCharWidth > 0) {
        metrics.WidthScale = font.lfWidth / face.AveCharWidth;
        metrics.AveCharWidth = font.lfWidth;
    } else {
        metrics.AveCharWidth = Round(face.AveCharWidth);
    }
    metrics.MaxCharWidth = Round(face.MaxCharWidth * metrics.WidthScale);
    metrics.UnderlineOffset = Round(face.UnderlinePos);
    metrics.StrikeOutOffset = Round(face.StrikeOutPos);
    metrics.LineThickness = std::max(1, Round(face.LineWidth));
    return metrics;
}

} // namespace

// A run is measured and then drawn, and the runs of a page mostly share one font: the metrics
// of the font asked last are kept.
FontMetrics MetricsOf(const TLogFont& font) {
    thread_local TLogFont lastFont;
    thread_local FontMetrics lastMetrics;
    thread_local bool known = false;
    if (known && font == lastFont) return lastMetrics;
    lastMetrics = FreshMetricsOf(font);
    lastFont = font;
    known = true;
    return lastMetrics;
}

std::vector<int> Advances(const TLogFont& font, std::string_view text, int characterExtra) {
    const std::vector<Character> characters = SplitCharacters(text);
    std::vector<int> advances;
    advances.reserve(characters.size());
    if (characters.empty()) return advances;
    const FontMetrics metrics = MetricsOf(font);
    const FaceKey key = KeyOf(font, metrics.EmPixels);
    FaceMetrics& face = Face(key);
    // Whole-pixel positions of the exact running sum, so the advances add up to the rounded
    // width of the whole run, and scale with the character height.
    double position = 0;
    int placed = 0;
    for (const Character& c : characters) {
        position += AdvanceOf(key, face, c.Code) * metrics.WidthScale;
        const int next = Round(position);
        advances.push_back(
            int(std::clamp<int64_t>(int64_t(next) - placed + characterExtra, INT_MIN, INT_MAX)));
        placed = next;
    }
    return advances;
}

QFont GlyphFont(const TLogFont& font, int emPixels) {
    return MakeFont(KeyOf(font, emPixels));
}

TRect RunBounds(const TCanvasState& state, const TCanvasRecord& record) {
    const RunGeometry run = GeometryOf(state, record);
    QRectF covered = run.CellToDevice.mapRect(QRectF(0, 0, run.Width, run.Metrics.Height));
    if (record.Options & ETO_CLIPPED) covered = covered.intersected(OptionRect(record));
    if (record.Options & ETO_OPAQUE) covered = covered.united(OptionRect(record));
    if (covered.isEmpty()) return Rect(record.Origin.X, record.Origin.Y, record.Origin.X, record.Origin.Y);
    // Whole pixels touched; a tiny tolerance keeps exact edges of rotated cells exact.
    constexpr double tolerance = 1e-6;
    return Rect(static_cast<int>(std::floor(covered.left() + tolerance)),
                static_cast<int>(std::floor(covered.top() + tolerance)),
                static_cast<int>(std::ceil(covered.right() - tolerance)),
                static_cast<int>(std::ceil(covered.bottom() - tolerance)));
}

// The painter's state is put back by hand: saving and restoring the whole of it (with its clip)
// costs far more than the text on a printer. The clip is left out where it changes nothing.
// A run that is neither turned nor scaled is drawn at its place without a transformation: a
// printer writes its whole graphics state out again at every change of the transformation.
void PaintText(QPainter& painter, const TCanvasState& state, const TCanvasRecord& record, GlyphSpool* spool) {
    RunGeometry run = GeometryOf(state, record);
    const FaceKey key = KeyOf(state.Font, run.Metrics.EmPixels);
    const QFont& font = FontOf(key);
    const bool asRuns = DrawsGlyphRuns(painter);
    const std::vector<Character> characters = SplitCharacters(record.Text);
    double fontWidth = 0;
    const std::vector<double> pens = PenPositions(state, record, characters, run, key, fontWidth);
    // A run handed over unmeasured (TCanvas::ExtTextOut on a paint queue) is as wide as its
    // advances would add up to.
    if (record.FontAdvances && record.Advances.empty() && !characters.empty()) {
        if (state.CharacterExtra == 0) {
            run.Width = Round(fontWidth);
        } else {
            const std::vector<int> advances = Advances(state.Font, record.Text, state.CharacterExtra);
            run.Width = std::accumulate(advances.begin(), advances.end(), 0);
        }
    }
    const PlacedGlyphs placed = asRuns ? PlaceGlyphs(record, characters, pens, run, key, font) : PlacedGlyphs();
    const bool clipped =
        (record.Options & ETO_CLIPPED) != 0 && !(asRuns && InsideOptionRect(state, record, run, placed.Ink));
    const QTransform transform = painter.worldTransform();
    const bool shifted = asRuns && transform.isIdentity() &&
                         run.CellToDevice.type() <= QTransform::TxTranslate && run.Metrics.WidthScale == 1.0;
    const QPointF cell = shifted ? QPointF(record.Origin.X, record.Origin.Y) : QPointF();
    if (spool) {
        const bool glyphsAlone = shifted && !clipped && !(record.Options & ETO_OPAQUE) &&
                                 state.BkMode != OPAQUE && !state.Font.lfUnderline && !state.Font.lfStrikeOut;
        const QColor color = ColorToQColor(state.FontColor);
        if (!glyphsAlone || !spool->Holds(state.Clip) || color != spool->FColor) spool->Flush(painter);
        if (glyphsAlone) {
            if (spool->Empty()) {
                spool->FClip = state.Clip;
                spool->FColor = color;
            }
            const QPointF origin = cell + QPointF(0, run.Metrics.Ascent);
            for (const auto& [piece, at] : placed.Pieces) {
                GlyphSpool::Run& glyphs = spool->RunFor(piece->Font);
                glyphs.Indexes.append(piece->Index);
                glyphs.Positions.append(origin + at);
            }
            return;
        }
    }
    const QPen pen = painter.pen();
    const QFont previousFont = painter.font();
    if (clipped) {
        painter.save();
        painter.setClipRect(OptionRect(record), painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    const QColor background = ColorToQColor(state.BkColor);
    if (record.Options & ETO_OPAQUE) painter.fillRect(OptionRect(record), background);
    if (!shifted) painter.setTransform(run.CellToDevice);
    if (state.BkMode == OPAQUE)
        painter.fillRect(QRectF(cell.x(), cell.y(), run.Width, run.Metrics.Height), background);
    const QColor color = ColorToQColor(state.FontColor);
    painter.setPen(color);
    if (!asRuns) {
        painter.setFont(font);
        DrawTextGlyphs(painter, record, characters, pens, run);
    } else if (shifted) {
        DrawPieces(painter, placed.Pieces, cell + QPointF(0, run.Metrics.Ascent));
    } else if (!placed.Pieces.empty()) {
        painter.translate(0, run.Metrics.Ascent);
        painter.scale(run.Metrics.WidthScale, 1.0);
        DrawPieces(painter, placed.Pieces, QPointF());
        painter.setTransform(run.CellToDevice); // the lines are placed in the cell
    }
    PaintDecorations(painter, state, run, color, cell);
    if (clipped) {
        painter.restore();
        return;
    }
    if (!shifted) painter.setWorldTransform(transform);
    painter.setPen(pen);
    if (!asRuns) painter.setFont(previousFont);
}

GlyphSpool::Run& GlyphSpool::RunFor(const QRawFont& font) {
    if (FUsed > 0 && FRuns[FUsed - 1].Font == font) return FRuns[FUsed - 1];
    if (FUsed == FRuns.size()) FRuns.emplace_back();
    Run& run = FRuns[FUsed++];
    run.Font = font;
    return run;
}

void GlyphSpool::Flush(QPainter& painter) {
    if (FUsed == 0) return;
    const QPen pen = painter.pen();
    painter.setPen(FColor);
    for (size_t i = 0; i < FUsed; ++i) {
        QGlyphRun glyphs;
        glyphs.setRawFont(FRuns[i].Font);
        glyphs.setGlyphIndexes(FRuns[i].Indexes);
        glyphs.setPositions(FRuns[i].Positions);
        painter.drawGlyphRun(QPointF(), glyphs);
    }
    painter.setPen(pen);
    // Emptied only now that no glyph run shares them, so that they keep their room.
    for (size_t i = 0; i < FUsed; ++i) {
        FRuns[i].Indexes.clear();
        FRuns[i].Positions.clear();
    }
    FUsed = 0;
}

} // namespace text_output
