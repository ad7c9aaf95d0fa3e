/*
 * Paints a ruler as a centred band with ticks, labels and an inverted guide line. SetUnits turns a
 * length unit into tick distance, ticks per label, label increment and half ticks, which DrawTicks
 * and DrawLabel read. Each paint runs Layout first, because the drawing methods and
 * SetGuidePosition use the band rectangle it stores. Mouse moves end in SetGuidePosition, which
 * stores the clamped position and asks for a new paint.
 */
#include "output/controls/designer_ruler.h"

#include "platform/graphics/colors.h"
#include "platform/rtl/number_format.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

// Layout geometry is in screen pixels at 96 per inch, whatever Qt's logical resolution.
constexpr double PixelsPerInch = 96;
constexpr int MaxLabelLength = 10;

// Halves go to the even neighbour in the default rounding mode, so 12.5 gives 12.
int Nearest(double value) {
    return static_cast<int>(std::nearbyint(value));
}

QFont LabelFont() {
    QFont font("Small Fonts");
    font.setPixelSize(Nearest(6 * PixelsPerInch / 72));
    return font;
}

QString LabelText(double value) {
    // From 10000 on the label counts thousands: 12000 becomes "12k", while 9000 stays "9000".
    const AnsiString text = value >= 10000 ? IntToStr(Nearest(value / 1000)) + "k" : IntToStr(Nearest(value));
    return QString::fromStdString(text.substr(0, MaxLabelLength));
}

} // namespace

TKXDesignerRuler::TKXDesignerRuler(QWidget* parent) : QWidget(parent), FTickStep(Nearest(PixelsPerInch / 8)) {
    setMouseTracking(true);
    // This gets past the equality test in SetUnits because FUnits starts out as inches.
    SetUnits(kxutScreenPixels);
}

void TKXDesignerRuler::SetUnits(TKXUnitType value) {
    if (value == FUnits) return;
    FUnits = value;
    const double p = PixelsPerInch;
    switch (value) {
    case kxutScreenPixels: {
        // At 96 per inch n is 10, so ticks lie 9.6 pixels apart and every tenth one is labelled:
        // 96, 192 and so on.
        const int n = Nearest(p / 10);
        FTicksPerLabel = n;
        FTickStep = p / n;
        FLabelStep = static_cast<float>(p / n);
        FHalfTicks = true;
        break;
    }
    case kxutInches:
        FTicksPerLabel = 8;
        FTickStep = p * 0.125;
        FLabelStep = 0.125f;
        FHalfTicks = true;
        break;
    case kxutMillimeters:
    case kxutMMThousandths:
        FTicksPerLabel = 5;
        // Ticks are 2 mm apart, about 7.56 pixels. With five per label the labels read 10, 20, 30,
        // or 10k, 20k, 30k in thousandths. Five has no middle tick, hence no half ticks.
        FTickStep = p / 2.54 / 5;
        FLabelStep = value == kxutMillimeters ? 2 : 2000;
        FHalfTicks = false;
        break;
    }
    update();
}

void TKXDesignerRuler::SetOrientation(int value) {
    if (value == FOrientation) return;
    FOrientation = value;
    update();
}

void TKXDesignerRuler::SetScrollOffset(int value) {
    if (value == FScrollOffset) return;
    FScrollOffset = std::max(value, 0);
    repaint();
}

void TKXDesignerRuler::SetGuidePosition(int pos) {
    if (!isVisible() || !isEnabled()) return;
    if (FOrientation == 0)
        FGuideX = std::max(pos, FBandRect.left());
    else
        FGuideY = std::min(pos, FBandRect.bottom() + 1);
    update();
}

int TKXDesignerRuler::BandStart() const {
    return 0;
}

int TKXDesignerRuler::BandEnd() const {
    return FOrientation == 0 ? width() : height();
}

int TKXDesignerRuler::BandThickness() const {
    return Nearest(PixelsPerInch * 0.1354);
}

void TKXDesignerRuler::Layout() {
    const int t = BandThickness();
    if (FOrientation == 0) {
        // An odd remainder goes to the band: thickness 13 in a height of 26 gives offset 6 and
        // rows 6 to 19, which is 14 rows.
        FBandOffset = (height() - t) / 2;
        FGuideLengthX = t;
        FGuideLengthY = 1;
        FBandRect = QRect(QPoint(0, FBandOffset), QPoint(width() - 1, height() - FBandOffset - 1));
    } else {
        FBandOffset = (width() - t) / 2;
        FGuideLengthX = 1;
        FGuideLengthY = Nearest(PixelsPerInch * 0.1458);
        FBandRect = QRect(QPoint(FBandOffset, 0), QPoint(width() - FBandOffset - 1, height() - 1));
    }
}

void TKXDesignerRuler::paintEvent(QPaintEvent*) {
    if (!isVisible() || !isEnabled()) return;
    Layout();
    QPainter painter(this);
    painter.fillRect(rect(), ColorToQColor(ColorToRGB(clBtnFace)));
    painter.fillRect(FBandRect, ColorToQColor(ColorToRGB(clWindow)));
    painter.setFont(LabelFont());
    painter.setPen(ColorToQColor(ColorToRGB(clBtnText)));
    DrawTicks(painter);
    DrawGuide(painter);
}

void TKXDesignerRuler::DrawTicks(QPainter& painter) const {
    const int d = FOrientation == 0 ? FBandRect.height() : FBandRect.width();
    const double step = FTickStep * Zoom;
    // With a step of zero the sum below would not advance and the loop might never end.
    if (step <= 0) return;
    // Counting starts at the ruler's origin even when scrolled, which keeps index i tied to its
    // label. The unrounded sum is carried along, so rounding errors do not add up: at 9.6 the
    // ticks fall on 0, 10, 19, 29, 38.
    double sum = BandStart();
    for (int i = 0;; ++i, sum += step) {
        const int c = Nearest(sum);
        if (c >= BandEnd() + FScrollOffset) break;
        int length = d / 4;
        if (i % FTicksPerLabel == 0)
            length = d;
        else if (FHalfTicks && FTicksPerLabel / 2 > 0 && i % (FTicksPerLabel / 2) == 0)
            length = d / 2;
        const int pos = c - FScrollOffset;
        // The label comes before the skip for negative positions, because its text starts 2 pixels
        // after the tick and can still reach into view.
        if (length == d) DrawLabel(painter, pos, i);
        if (pos < 0 || i == 0 || length <= 0) continue;
        if (FOrientation == 0)
            painter.drawLine(pos, FBandOffset, pos, FBandOffset + length - 1);
        else
            painter.drawLine(FBandOffset, pos, FBandOffset + length - 1, pos);
    }
}

void TKXDesignerRuler::DrawLabel(QPainter& painter, int pos, int tick) const {
    const QString text = LabelText(tick * static_cast<double>(FLabelStep));
    const QFontMetrics metrics(painter.font());
    const int textHeight = metrics.height();
    if (FOrientation == 0) {
        painter.drawText(QRect(pos + 2, height() - FBandOffset - textHeight,
                               metrics.horizontalAdvance(text) + 1, textHeight),
                         Qt::AlignLeft | Qt::AlignTop, text);
        return;
    }
    const int zeroWidth = metrics.horizontalAdvance('0');
    const int x = width() - FBandOffset - zeroWidth - 2;
    int y = pos + 2;
    // The vertical ruler stacks upright characters downwards instead of turning the text; taking 2
    // pixels off the line height closes the gaps.
    for (const QChar ch : text) {
        painter.drawText(QRect(x, y, zeroWidth, textHeight), Qt::AlignLeft | Qt::AlignTop, QString(ch));
        y += textHeight - 2;
    }
}

void TKXDesignerRuler::DrawGuide(QPainter& painter) const {
    // Inverting what is already painted keeps the guide visible over both band and ticks, so it
    // has to be drawn last.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (FOrientation == 0 && FGuideX >= 0)
        painter.drawLine(FGuideX, FBandOffset, FGuideX, FBandOffset + FGuideLengthX - 1);
    if (FOrientation == 1 && FGuideY >= 0)
        painter.drawLine(FBandOffset, FGuideY, FBandOffset + FGuideLengthY - 1, FGuideY);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TKXDesignerRuler::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    SetGuidePosition(FOrientation == 0 ? at.x() : at.y());
    QWidget::mouseMoveEvent(event);
}
