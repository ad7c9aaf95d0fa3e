/*
 * Does region arithmetic on a QRegion, converting rectangles on the way in and out.
 */
#include "platform/graphics/region.h"

QRect ToQRect(const TRect& rect) {
    // Built from width and height because QRect::right() is inclusive: edges 10 and 15 give width
    // 5 but right() 14.
    return QRect(rect.Left, rect.Top, rect.Width(), rect.Height());
}

TRect FromQRect(const QRect& rect) {
    return Bounds(rect.x(), rect.y(), rect.width(), rect.height());
}

TRegion::TRegion(const TRect& rect) {
    if (!rect.IsEmpty()) FRegion = QRegion(ToQRect(rect));
}

// Each result is complete before it is assigned, so this region may itself be `a` or `b`; an
// unknown mode leaves it unchanged.
int TRegion::Combine(const TRegion& a, const TRegion& b, int mode) {
    switch (mode) {
    case RGN_AND:
        FRegion = a.FRegion.intersected(b.FRegion);
        break;
    case RGN_OR:
        FRegion = a.FRegion.united(b.FRegion);
        break;
    case RGN_XOR:
        FRegion = a.FRegion.xored(b.FRegion);
        break;
    case RGN_DIFF:
        FRegion = a.FRegion.subtracted(b.FRegion);
        break;
    case RGN_COPY:
        FRegion = a.FRegion;
        break;
    default:
        return RGN_ERROR;
    }
    return Kind();
}

int TRegion::Kind() const {
    // An L-shape takes two rectangles, so it counts as complex.
    const int count = FRegion.rectCount();
    return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

TRect TRegion::BoundsRect() const {
    return IsEmpty() ? TRect{} : FromQRect(FRegion.boundingRect());
}

bool TRegion::PtInRegion(int x, int y) const {
    return FRegion.contains(QPoint(x, y));
}

bool TRegion::RectInRegion(const TRect& rect) const {
    return !rect.IsEmpty() && FRegion.intersects(ToQRect(rect));
}

void TRegion::Offset(int dx, int dy) {
    FRegion.translate(dx, dy);
}

std::vector<TRect> TRegion::Rects() const {
    std::vector<TRect> rects;
    // QRegion's rectangles do not overlap, so their areas add up to the region's.
    for (const QRect& rect : FRegion)
        rects.push_back(FromQRect(rect));
    return rects;
}
