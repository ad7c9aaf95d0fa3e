/*
 * Makes an 8 x 8 pixel image with a canvas on it at the first request and keeps the pair in a
 * function-local static until it is freed, which invalidates references handed out before.
 */
#include "platform/graphics/measure.h"

#include "platform/graphics/canvas.h"

#include <QImage>
#include <memory>

namespace {

struct MeasureCanvas {
    QImage Image{8, 8, QImage::Format_RGB32};
    TCanvas Canvas{&Image};
};

std::unique_ptr<MeasureCanvas>& Instance() {
    static std::unique_ptr<MeasureCanvas> instance;
    return instance;
}

} // namespace

TCanvas& ScreenMeasureCanvas() {
    std::unique_ptr<MeasureCanvas>& instance = Instance();
    if (!instance) instance = std::make_unique<MeasureCanvas>();
    return instance->Canvas;
}

void FreeScreenMeasureCanvas() {
    Instance().reset();
}
