#pragma once
// Measuring and drawing text runs of code page 936 the way the device layer did: every
// character is placed at a whole-pixel position from the top-left of its cell, advances are the
// font's own design widths summed and rounded (so a width measured at 96 per inch scales
// linearly to a printer), and a rotated font turns the whole run around the cell's top-left.
#include "platform/graphics/canvas_state.h"
#include "platform/graphics/gdi_objects.h"

#include <QFont>
#include <QString>
#include <cstdint>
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

// Draws a text record (origin, options, option rectangle, text and advances) with the state's
// font, colours and background mode. The painter has the state's clip applied and no
// transformation.
void PaintText(QPainter& painter, const TCanvasState& state, const TCanvasRecord& record);

} // namespace text_output
