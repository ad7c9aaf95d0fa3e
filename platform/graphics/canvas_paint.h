#pragma once
// Painting of recorded canvas operations onto a Qt painter with the device layer's pixel rules.
// Every canvas operation goes through here, whether drawn at once or replayed from a recording.
#include "platform/graphics/canvas_state.h"

class QImage;
class QPainter;
struct TCanvasRecord;

namespace canvas_paint {

// Sets the painter up for a state: no transformation, aliased geometry, the state's clip.
void Prepare(QPainter& painter, const TCanvasState& state);

// Paints one operation (not a picture: graphics draw themselves). `image` is the painter's
// device when that is an image; pen modes and copy modes other than plain copying combine
// pixels exactly only there.
void Paint(QPainter& painter, QImage* image, const TCanvasRecord& record);

} // namespace canvas_paint
