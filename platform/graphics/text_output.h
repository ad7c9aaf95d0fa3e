#pragma once
// Measuring and drawing text runs of code page 936 the way the device layer did: every
// character is placed at a whole-pixel position from the top-left of its cell, advances are the
// font's own design widths summed and rounded (so a width measured at 96 per inch scales
// linearly to a printer), and a rotated font turns the whole run around the cell's top-left.
#include "platform/graphics/canvas_state.h"
#include "platform/graphics/gdi_objects.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class QPainter;
struct TCanvasRecord;

namespace text_output {

// One character: its bytes in the text and its code (the byte, or lead byte * 256 + trail).
struct Character {
    size_t Offset = 0;
    int Length = 1;
    uint16_t Code = 0;
};
std::vector<Character> SplitCharacters(std::string_view text);

// Metrics of a logical font in device pixels.
struct FontMetrics {
    int EmPixels = 0; // the character height the glyphs are drawn at
    int Ascent = 0;
    int Descent = 0;
    int Height = 0; // Ascent + Descent: the cell
    int AveCharWidth = 0;
    int MaxCharWidth = 0;
    double WidthScale = 1.0; // horizontal stretch of a font with its own character width
    int UnderlineOffset = 0; // below the baseline
    int StrikeOutOffset = 0; // above the baseline
    int LineThickness = 1;
};
FontMetrics MetricsOf(const TLogFont& font);

// Whole-pixel advance of each character with `characterExtra` added to each.
std::vector<int> Advances(const TLogFont& font, std::string_view text, int characterExtra);

// The Qt font the glyphs of a logical font are drawn with (no underline or strike-out: the
// run draws those itself across its whole width).
QFont GlyphFont(const TLogFont& font, int emPixels);

// The device rectangle a text run covers: its (rotated) cell, cut to the option rectangle
// when the run is clipped.
TRect RunBounds(const TCanvasState& state, const TCanvasRecord& record);

// Glyphs of consecutive text runs held back so that they reach the device together. A PDF
// writer wraps every glyph run in a saved graphics state with its colour, font and text
// matrix: a page of short cells then costs more in those wrappers (writing and compressing
// them) than in its glyphs. Runs of one colour in one clip that are placed without a
// transformation and paint nothing but their glyphs are gathered here and drawn as one glyph
// run per font when anything else is painted, or when the holder flushes. The glyphs keep
// their order and positions.
class GlyphSpool {
  public:
    bool Empty() const { return FUsed == 0; }
    // Whether glyphs painted in `clip` may join those held.
    bool Holds(const std::optional<QRegion>& clip) const { return FUsed == 0 || clip == FClip; }
    // Draws what is held and forgets it.
    void Flush(QPainter& painter);

  private:
    friend void PaintText(QPainter&, const TCanvasState&, const TCanvasRecord&, GlyphSpool*);
    struct Run {
        QRawFont Font;
        QList<quint32> Indexes;
        QList<QPointF> Positions;
    };
    // The run that the next glyph in `font` joins.
    Run& RunFor(const QRawFont& font);

    std::optional<QRegion> FClip;
    QColor FColor;
    std::vector<Run> FRuns;
    size_t FUsed = 0; // runs in use; the others keep their room for the next gathering
};

// Draws a text record (origin, options, option rectangle, text and advances) with the state's
// font, colours and background mode. The painter has the state's clip applied and no
// transformation. With a spool, a run that may be drawn with others is added to it, and
// anything else drawn flushes it first.
void PaintText(QPainter& painter, const TCanvasState& state, const TCanvasRecord& record,
               GlyphSpool* spool = nullptr);

} // namespace text_output
