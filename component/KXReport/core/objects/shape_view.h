#pragma once
// The shape object: one of 13 simple shapes drawn with its own pen and brush.
#include "core/objects/report_view.h"
#include "platform/graphics/gdi_objects.h"

#include <memory>

enum TKXShapeType : uint8_t {
    kxskRectangle,
    kxskRoundRectangle,
    kxskEllipse,
    kxskTriangle,
    kxskDiagonal1,
    kxskDiagonal2,
    kxskSquare,
    kxskRoundSquare,
    kxskCircle,
    kxHorLine,
    kxRightAndLeft,
    kxTopAndBottom,
    kxVertLine,
};

class TKXShapeView : public TKXReportView {
    KX_CLASS(TKXShapeView)
  public:
    TKXShapeView();
    ~TKXShapeView() override;

    TKXShapeType Shape = kxskRectangle;
    TPen& Pen() const { return *FPen; }
    void SetPen(const TPen* pen) { FPen->Assign(pen); }
    TBrush& Brush() const { return *FBrush; }
    void SetBrush(const TBrush* brush) { FBrush->Assign(brush); }

    bool CanPlaceOnGrid() const override { return false; }
    AnsiString GetCaption() const override { return "[Shape]"; }
    void DefinePopupMenu(QMenu&) override {}
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas& canvas) override;
    // The shape within the object's pixel rectangle, with the shape's pen and brush.
    void DrawShape();

  private:
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
};
