/*
 * Paints one of the simple shapes inside an object's rectangle and streams and publishes the
 * settings it is painted with. The shape kind, pen and brush belong to the object; saving appends
 * them to the common record and loading reads them back in the same order. Draw scales the
 * geometry with BeginDraw, paints the background and the shape from the scaled coordinates, and
 * restores the geometry with EndDraw, so DrawShape gives zoomed results when it runs between those
 * two calls.
 */
#include "core/objects/shape_view.h"
#include "core/base/stream_io.h"

#include "core/base/object_factory.h"
#include "core/objects/common_properties.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const TTypeInfo& ShapeType() {
    // The names stand in the order of the TKXShapeType values, and that order is also what the
    // stream stores as a byte, so a new shape belongs at the end of both lists.
    static const TTypeInfo info = EnumTypeInfo(
        "TKXShapeType", {"kxskRectangle", "kxskRoundRectangle", "kxskEllipse", "kxskTriangle",
                         "kxskDiagonal1", "kxskDiagonal2", "kxskSquare", "kxskRoundSquare", "kxskCircle",
                         "kxHorLine", "kxRightAndLeft", "kxTopAndBottom", "kxVertLine"});
    return info;
}

TKXShapeView& Shape(TKXReportView& view) {
    // The property table below is typed on TKXReportView, so its accessors come through here to
    // reach the shape's own members. The reference cast throws std::bad_cast for an object of
    // another class.
    return dynamic_cast<TKXShapeView&>(view);
}

const TKXShapeView& Shape(const TKXReportView& view) {
    return dynamic_cast<const TKXShapeView&>(view);
}

const TPropTable& ShapeProperties() {
    using V = TKXReportView;
    static const TPropTable table = [] {
        PropertyTableBuilder<V> b;
        b.Property(
            "Shape", ShapeType(), [](const V& v) { return Shape(v).Shape; },
            [](V& v, TKXShapeType x) { Shape(v).Shape = x; });
        b.Object(
            "Pen", [](const V& v) { return &Shape(v).Pen(); }, [](V& v, TPen* pen) { Shape(v).SetPen(pen); });
        b.Object(
            "Brush", [](const V& v) { return &Shape(v).Brush(); },
            [](V& v, TBrush* brush) { Shape(v).SetBrush(brush); });
        KXAddCommonProperties(b, {"ReprintOnOverFlow", "ShiftWith", "StretchWith", "FillColor", "LeftFrame",
                                  "TopFrame", "RightFrame", "BottomFrame", "ShadowStyle", "Url",
                                  "OnPreviewClick", "OnPreviewClickUrl"});
        return b.Build();
    }();
    return table;
}

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2) {
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

} // namespace

KX_DEFINE_CLASS(TKXShapeView, TKXReportView, ShapeProperties)

TKXShapeView::TKXShapeView() : FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
    TypeCode = kxtcShape;
    BaseName = "Shape";
}

TKXShapeView::~TKXShapeView() = default;

void TKXShapeView::SaveToStream(TStream& stream) {
    TKXReportView::SaveToStream(stream);
    // This word is a placeholder that LoadFromStream reads and drops. It keeps the fields behind
    // it in position, so both methods must treat it alike.
    KXWriteWord(stream, 0);
    KXWriteByte(stream, Shape);
    KXWriteInteger(stream, int32_t(FPen->Color()));
    KXWriteByte(stream, uint8_t(FPen->Mode()));
    KXWriteByte(stream, uint8_t(FPen->Style()));
    KXWriteInteger(stream, FPen->Width());
    KXWriteInteger(stream, int32_t(FBrush->Color()));
    KXWriteByte(stream, uint8_t(FBrush->Style()));
}

void TKXShapeView::LoadFromStream(TStream& stream) {
    TKXReportView::LoadFromStream(stream);
    KXReadWord(stream);
    Shape = TKXShapeType(KXReadByte(stream));
    FPen->SetColor(KXReadInteger(stream));
    // Stored ordinals are brought into range before the casts: the mask leaves a mode of 0 to 15,
    // and a style above the last one becomes the last, so a pen style byte of 200 loads as
    // psInsideFrame.
    FPen->SetMode(TPenMode(KXReadByte(stream) & 0x0F));
    FPen->SetStyle(TPenStyle(std::min<uint8_t>(KXReadByte(stream), psInsideFrame)));
    FPen->SetWidth(KXReadInteger(stream));
    FBrush->SetColor(KXReadInteger(stream));
    FBrush->SetStyle(TBrushStyle(std::min<uint8_t>(KXReadByte(stream), bsDiagCross)));
}

void TKXShapeView::Draw(TCanvas& canvas) {
    PrepareCanvas(&canvas);
    ExpandedLines().Assign(&Memo());
    BeginDraw();
    // The shape's brush does the filling.
    const TColor fill = FillColor;
    // This is the value DrawBackground takes as "no fill". Outside design it then paints nothing
    // unless a hatch is set; while designing it still lays down white. The real colour returns
    // before the shape is drawn.
    FillColor = 0x1FFFFFFF;
    DrawBackground();
    FillColor = fill;
    DrawShape();
    EndDraw();
}

void TKXShapeView::DrawShape() {
    TCanvas* canvas = Canvas();
    if (!canvas) return;
    const int l = GetspCoord(kxciLeft), t = GetspCoord(kxciTop);
    const int r = GetspCoord(kxciRight), b = GetspCoord(kxciBottom);
    const int w = r - l, h = b - t, m = std::min(w, h);
    // The canvas pen is changed in place below, so copies are taken first. They are declared
    // before the Restore object and therefore outlive it, and its destructor puts them back on
    // leaving the function.
    const TPen savedPen = [&] {
        TPen pen;
        pen.Assign(&canvas->Pen());
        return pen;
    }();
    TBrush savedBrush;
    savedBrush.Assign(&canvas->Brush());
    struct Restore {
        TCanvas& Canvas;
        const TPen& Pen;
        const TBrush& Brush;
        ~Restore() {
            Canvas.SetPen(Pen);
            Canvas.SetBrush(Brush);
        }
    } restore{*canvas, savedPen, savedBrush};

    TPen& pen = canvas->Pen();
    pen.SetGeometric(true);
    // Square caps carry each line half a pen width beyond its end points, which closes the corners
    // and ends of wide lines.
    pen.SetEndCap(pecSquare);
    pen.SetStyle(FPen->Style());
    pen.SetColor(FPen->Color());
    pen.SetMode(FPen->Mode());
    // The width follows the zoom but stays at least one pixel: width 1 at scale 0.4 rounds to 0
    // and becomes 1.
    pen.SetWidth(std::max(int(std::nearbyint(FPen->Width() * ScaleX)), 1));
    canvas->SetBrush(*FBrush);
    canvas->SetBkMode(OPAQUE);

    switch (Shape) {
    case kxskRectangle:
        // The right and bottom limits of a GDI rectangle are exclusive, hence the added pixel:
        // with r at 109 the outline reaches column 109.
        canvas->Rectangle(l, t, r + 1, b + 1);
        break;
    case kxskRoundRectangle:
        canvas->RoundRect(l, t, r + 1, b + 1, m / 4, m / 4);
        break;
    case kxskEllipse:
        canvas->Ellipse(l, t, r + 1, b + 1);
        break;
    case kxskTriangle: {
        // The interior takes the shape's brush directly instead of a flood fill.
        const std::array<TPoint, 3> points = {TPoint{r, b}, TPoint{l, b}, TPoint{l + (r - l) / 2, t}};
        canvas->Polygon(points);
        break;
    }
    case kxskDiagonal1:
        Line(*canvas, l, b, r, t);
        break;
    case kxskDiagonal2:
        Line(*canvas, l, t, r, b);
        break;
    case kxskSquare:
        // Squares and circles take the shorter side and stay at the top left corner. In a
        // rectangle 100 wide and 60 high, m is 60 and the right 40 pixels stay empty.
        canvas->Rectangle(l, t, l + m, t + m);
        break;
    case kxskRoundSquare:
        canvas->RoundRect(l, t, l + m, t + m, m / 4, m / 4);
        break;
    case kxskCircle:
        canvas->Ellipse(l, t, l + m, t + m);
        break;
    case kxHorLine:
        Line(*canvas, l, t + h / 2, r, t + h / 2);
        break;
    case kxRightAndLeft:
        Line(*canvas, l, t, l, b);
        // The second line is drawn one pixel in from the right edge; the bottom line of
        // kxTopAndBottom is pulled in the same way.
        Line(*canvas, r - 1, t, r - 1, b);
        break;
    case kxTopAndBottom:
        Line(*canvas, l, t, r, t);
        Line(*canvas, l, b - 1, r, b - 1);
        break;
    case kxVertLine:
        Line(*canvas, l + w / 2, t, l + w / 2, b);
        break;
    }
}
