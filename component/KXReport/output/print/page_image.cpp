#include "output/print/page_image.h"

#include "platform/graphics/colors.h"
#include "platform/graphics/types.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {

constexpr int ShadowWidth = 5;
constexpr int HeightStep = 20;

// The GDI rectangle from (left, top) to (right, bottom), the right and bottom edges outside.
void GdiRectangle(QPainter& painter, int left, int top, int right, int bottom) {
    if (right - left < 1 || bottom - top < 1) return;
    painter.drawRect(left, top, right - left - 1, bottom - top - 1);
}

} // namespace

TKXPageImage::TKXPageImage(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
}

void TKXPageImage::resizeEvent(QResizeEvent*) {
    FitBitmap();
}

// A hidden control learns its size only when shown, so drawing asks for it too.
void TKXPageImage::FitBitmap() {
    if (FBitmap.size() == size()) return;
    FBitmap = QImage(size(), QImage::Format_RGB32);
    FBitmap.fill(ColorToQColor(clBtnFace));
}

void TKXPageImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), FBitmap, event->rect());
}

void TKXPageImage::Redraw(int pageWidth, int pageHeight, double top, double bottom, double left,
                          double right) {
    FitBitmap();
    if (pageHeight == 0 || pageWidth <= 0 || FBitmap.isNull()) return;
    // The tallest page, in steps of 20 pixels, whose width still fits.
    int height = FBitmap.height();
    auto widthFor = [&](int h) { return int(std::nearbyint(double(h) * pageWidth / pageHeight)); };
    while (height > 0 && widthFor(height) >= FBitmap.width())
        height -= HeightStep;
    if (height <= 0) return;
    const int pw = widthFor(height), ph = height;
    const double scaleX = double(pw) / pageWidth, scaleY = double(ph) / pageHeight;
    auto pixels = [](double centimetres, double scale) { return int(std::trunc(centimetres * 100 * scale)); };
    const int topPx = pixels(top, scaleY), bottomPx = pixels(bottom, scaleY);
    const int leftPx = pixels(left, scaleX), rightPx = pixels(right, scaleX);

    FBitmap.fill(ColorToQColor(clBtnFace));
    QPainter painter(&FBitmap);
    const int x0 = (FBitmap.width() - pw) / 2, y0 = (FBitmap.height() - ph) / 2;
    painter.setPen(QPen(Qt::black, 0, Qt::SolidLine));
    painter.setBrush(ColorToQColor(clWindow));
    GdiRectangle(painter, x0, y0, x0 + pw - ShadowWidth, y0 + ph - ShadowWidth);
    const QColor shadow(0x80, 0x80, 0x80);
    painter.fillRect(x0 + pw - ShadowWidth, y0 + 6, ShadowWidth, ph - 6, shadow);
    painter.fillRect(x0 + 6, y0 + ph - ShadowWidth, pw - 6, ShadowWidth, shadow);
    // Margins wider than the paper leave no printable area to draw.
    painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
    GdiRectangle(painter, x0 + leftPx + 1, y0 + topPx + 1, x0 + pw - rightPx - 6, y0 + ph - bottomPx - 6);
    painter.end();
    update();
}
