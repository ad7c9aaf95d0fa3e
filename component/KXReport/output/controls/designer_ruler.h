#pragma once
// The ruler the preview and the band designer show along the page: ticks and labels in a
// length unit, scaled by the zoom, shifted by the scroll offset, with a guide line following
// the mouse.
#include "core/base/unit_type.h"

#include <QRect>
#include <QWidget>

class TKXDesignerRuler : public QWidget {
    Q_OBJECT
  public:
    explicit TKXDesignerRuler(QWidget* parent = nullptr);

    void SetUnits(TKXUnitType value);
    TKXUnitType Units() const { return FUnits; }
    // 0 horizontal, 1 vertical.
    void SetOrientation(int value);
    int Orientation() const { return FOrientation; }
    // Pixels scrolled past the ruler's origin; negative values become 0.
    void SetScrollOffset(int value);
    int ScrollOffset() const { return FScrollOffset; }
    // Moves the guide line to `pos` (pixels of the control along the ruler).
    void SetGuidePosition(int pos);
    int GuideX() const { return FGuideX; }
    int GuideY() const { return FGuideY; }

    double TickStep() const { return FTickStep; }
    int TicksPerLabel() const { return FTicksPerLabel; }
    double LabelStep() const { return FLabelStep; }
    bool HalfTicks() const { return FHalfTicks; }

    // Written directly by the preview with its zoom factor.
    double Zoom = 1.0;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void Layout();
    void DrawTicks(QPainter& painter) const;
    void DrawLabel(QPainter& painter, int pos, int tick) const;
    void DrawGuide(QPainter& painter) const;
    int BandStart() const;
    int BandEnd() const;
    int BandThickness() const;

    int FGuideX = -1;
    int FGuideY = -1;
    int FGuideLengthX = 0;
    int FGuideLengthY = 0;
    bool FHalfTicks = true;
    int FBandOffset = 0;
    int FOrientation = 0;
    double FTickStep;
    int FScrollOffset = 0;
    int FTicksPerLabel = 8;
    float FLabelStep = 0.125f;
    // Creation starts from the inch settings and then switches to screen pixels.
    TKXUnitType FUnits = kxutInches;
    QRect FBandRect;
};
