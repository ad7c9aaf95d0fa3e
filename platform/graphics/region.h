#pragma once
// Regions of device pixels (the device layer's region objects): unions of rectangles that can
// be combined, tested and selected into a canvas as its clip.
#include "platform/graphics/types.h"

#include <QRegion>
#include <vector>

// Region combination modes, with the device layer's numbers.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// Region kinds that combining and clipping report.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

class TRegion {
  public:
    TRegion() = default;
    // A rectangle, right and bottom exclusive; an inverted rectangle gives an empty region.
    explicit TRegion(const TRect& rect);
    TRegion(int left, int top, int right, int bottom) : TRegion(Rect(left, top, right, bottom)) {}
    explicit TRegion(const QRegion& region) : FRegion(region) {}

    // Makes this region `a` combined with `b` by `mode` (RGN_COPY takes `a`); answers the kind
    // of the result.
    int Combine(const TRegion& a, const TRegion& b, int mode);

    bool IsEmpty() const { return FRegion.isEmpty(); }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Kind() const;
    // The smallest rectangle holding the region (empty rectangle for an empty region).
    TRect BoundsRect() const;
    bool PtInRegion(int x, int y) const;
    // Whether any part of the rectangle lies in the region.
    bool RectInRegion(const TRect& rect) const;
    void Offset(int dx, int dy);
    std::vector<TRect> Rects() const;

    const QRegion& ToQRegion() const { return FRegion; }
    friend bool operator==(const TRegion& a, const TRegion& b) { return a.FRegion == b.FRegion; }

  private:
    QRegion FRegion;
};

QRect ToQRect(const TRect& rect);
TRect FromQRect(const QRect& rect);
