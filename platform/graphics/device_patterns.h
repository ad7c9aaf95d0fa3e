#pragma once
// The sizes of line dashes and hatch patterns on any device. Both are made for the screen (96
// pixels per inch, 100 %) and grow with the device's resolution and the zoom, so that a dashed
// line or a hatched area looks the same in millimetres in the preview and on a 600-dpi page.
// `scale` is the number of device pixels that stand for one pixel of that screen. Canvases,
// replayed recordings and the metafile player all draw their dashes and hatches through here.
#include "platform/graphics/gdi_objects.h"

#include <QColor>
#include <QImage>
#include <optional>
#include <vector>

namespace device_patterns {

// Device pixels per screen pixel of a device with this resolution.
double ScaleOf(int pixelsPerInch);

// The on/off lengths of a pen's dashes in device pixels, the first one drawn; empty for a solid
// line. A geometric pen's dashes are multiples of its width (three widths on, one off, a dot
// one width), which already grows with the device. A plain pen draws dashes only while it is no
// wider than one screen pixel: 18 on and 6 off, dots 3 and 3, dash-dot 9, 6, 3, 6, dash-dot-dot
// 9, 3, 3, 3, 3, 3 screen pixels; a wider plain pen draws every style solid.
std::vector<double> DashLengths(TPenStyle style, bool geometric, double width, double scale);
// The same lengths as whole pixels of at least one, for lines drawn pixel by pixel.
std::vector<int> WholeDashLengths(TPenStyle style, bool geometric, double width, double scale);

// The tile of a hatch brush style (bsHorizontal ... bsDiagCross): the screen's 8 x 8 pattern
// magnified to round(8 x scale) device pixels a side, lines in `line`, gaps in `gap` or clear.
QImage HatchTile(TBrushStyle style, const QColor& line, std::optional<QColor> gap, double scale);

} // namespace device_patterns
