/*
 * Works out dash lengths and hatch tiles for a device from fixed screen patterns and a scale.
 * Dashes are picked by pen style and kind, then multiplied by the scale or the pen width, and can
 * be rounded to whole pixels in a second step. Hatch tiles are magnified from 8 x 8 bit patterns
 * by nearest pixel. An unusable scale counts as 1 throughout.
 */
#include "platform/graphics/device_patterns.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace device_patterns {

namespace {

constexpr int ScreenPixelsPerInch = 96;
// A hatch tile larger than this many device pixels a side comes only from a damaged scale.
constexpr int MaxTileSide = 8 * 64;

// The plain patterns are in screen pixels, the geometric ones below in pen widths; both alternate
// on and off, starting with on.
constexpr double PlainDash[] = {18, 6};
constexpr double PlainDot[] = {3, 3};
constexpr double PlainDashDot[] = {9, 6, 3, 6};
constexpr double PlainDashDotDot[] = {9, 3, 3, 3, 3, 3};
constexpr double GeometricDash[] = {3, 1};
constexpr double GeometricDot[] = {1, 1};
constexpr double GeometricDashDot[] = {3, 1, 1, 1};
constexpr double GeometricDashDotDot[] = {3, 1, 1, 1, 1, 1};

// The screen's 8 x 8 hatch patterns, one byte per row, the leftmost pixel in the high bit.
constexpr uint8_t HatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal (top-left to bottom-right)
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};

std::span<const double> Pattern(TPenStyle style, bool geometric) {
    switch (style) {
    case psDash:
        return geometric ? std::span<const double>(GeometricDash) : std::span<const double>(PlainDash);
    case psDot:
        return geometric ? std::span<const double>(GeometricDot) : std::span<const double>(PlainDot);
    case psDashDot:
        return geometric ? std::span<const double>(GeometricDashDot) : std::span<const double>(PlainDashDot);
    case psDashDotDot:
        return geometric ? std::span<const double>(GeometricDashDotDot)
                         : std::span<const double>(PlainDashDotDot);
    default:
        return {};
    }
}

// Zero, negative, infinite and NaN scales become 1, so the callers' multiplication and rounding
// get a usable number.
double ValidScale(double scale) {
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

} // namespace

double ScaleOf(int pixelsPerInch) {
    return pixelsPerInch > 0 ? double(pixelsPerInch) / ScreenPixelsPerInch : 1.0;
}

std::vector<double> DashLengths(TPenStyle style, bool geometric, double width, double scale) {
    scale = ValidScale(scale);
    // At scale 1.5 a screen pixel rounds to a plain pen 2 wide, which just meets the limit of 1.5
    // + 0.5 and keeps its dashes; a width of 3 is drawn solid.
    const std::span<const double> pattern = Pattern(style, geometric);
    // Half a pixel of slack: a screen pixel scaled to the device is rounded to whole pixels.
    if (pattern.empty() || (!geometric && width > std::max(1.0, scale) + 0.5)) return {};
    // A geometric pen of width 0 is measured as 1, which keeps its dashes from collapsing to
    // nothing.
    const double unit = geometric ? std::max(width, 1.0) : scale;
    std::vector<double> lengths;
    for (double length : pattern)
        lengths.push_back(length * unit);
    return lengths;
}

std::vector<int> WholeDashLengths(TPenStyle style, bool geometric, double width, double scale) {
    std::vector<int> lengths;
    for (double length : DashLengths(style, geometric, width, scale))
        lengths.push_back(std::max(1, int(std::lround(length))));
    return lengths;
}

QImage HatchTile(TBrushStyle style, const QColor& line, std::optional<QColor> gap, double scale) {
    // The rows of HatchRows must follow the order of the brush styles; a style outside the range
    // takes the nearest pattern instead of reading past the table.
    const int index = std::clamp(int(style) - int(bsHorizontal), 0, 5);
    // Scale 6.25 gives 50 pixels a side; scales below 1 still give 8, so no pattern row or column
    // is lost.
    const int side = std::clamp(int(std::lround(8 * ValidScale(scale))), 8, MaxTileSide);
    const QRgb on = line.rgb();
    const QRgb off = gap ? gap->rgb() : qRgba(0, 0, 0, 0);
    QImage tile(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        // With 50 pixels a side, y = 49 reads row 392 / 50 = 7, the last one.
        const uint8_t row = HatchRows[index][y * 8 / side];
        auto* pixels = reinterpret_cast<QRgb*>(tile.scanLine(y));
        for (int x = 0; x < side; ++x)
            pixels[x] = row & (0x80 >> (x * 8 / side)) ? on : off;
    }
    return tile;
}

} // namespace device_patterns
