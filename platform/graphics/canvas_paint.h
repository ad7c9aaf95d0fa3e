#pragma once
// Painting of recorded canvas operations onto a Qt painter with the device layer's pixel rules.
// Every canvas operation goes through here, whether drawn at once or replayed from a recording.
#include "platform/graphics/canvas_state.h"

class QImage;
class QPainter;
class QRect;
class QSize;
struct TCanvasRecord;
namespace text_output {
class GlyphSpool;
}

namespace canvas_paint {

// Sets the painter up for a state: no transformation, aliased geometry, the state's clip.
void Prepare(QPainter& painter, const TCanvasState& state);

// Paints one operation (not a picture: graphics draw themselves). `image` is the painter's
// device when that is an image; pen modes and copy modes other than plain copying combine
// pixels exactly only there. With a spool, text runs may be held there (text_output.h); any
// other operation, or a text run in another clip, first draws what it holds.
void Paint(QPainter& painter, QImage* image, const TCanvasRecord& record,
           text_output::GlyphSpool* spool = nullptr);

// `part` of `image` sampled to `size` (nearest pixel), keeping 8-bit and 32-bit pixel formats;
// other formats come out as 32-bit colour. Only the pixels of `size` are converted.
QImage Sampled(const QImage& image, const QRect& part, const QSize& size);

} // namespace canvas_paint
