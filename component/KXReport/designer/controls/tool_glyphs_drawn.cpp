/*
 * Paints toolbar and palette glyphs in code instead of loading pictures. KXDrawnGlyph looks the
 * name up in an index built from the Glyphs table, makes a transparent pixmap and hands the
 * entry's Paint function a Sketch, which turns 16-unit coordinates into pixels. The Paint
 * functions draw directly on the Sketch or through shared helpers such as Page, Table and Edges.
 * Later shapes cover earlier ones, so the order of calls within a glyph matters, and a Transpose
 * must come before the shapes it is to turn.
 */
#include "designer/controls/tool_glyphs_drawn.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

namespace {

// The glyphs' colours: dark ink for outlines, a blue accent, and a few signal colours.
const QColor Ink(0x2d, 0x34, 0x40);
const QColor Paper(Qt::white);
const QColor Blue(0x2b, 0x6c, 0xb0);
const QColor LightBlue(0xcf, 0xe0, 0xf5);
const QColor MidBlue(0x8d, 0xb4, 0xe2);
const QColor Green(0x2f, 0x8f, 0x46);
const QColor Orange(0xd9, 0x82, 0x2b);
const QColor Yellow(0xf2, 0xc9, 0x4c);
const QColor Red(0xc9, 0x30, 0x2c);
const QColor Gray(0x8a, 0x94, 0xa3);
const QColor LightGray(0xe3, 0xe7, 0xec);

// Drawing on a 16-unit square scaled to the glyph's size. Straight lines and boxes are snapped
// to whole pixels so that they stay crisp at 16 and 24 pixels; curves are antialiased.
class Sketch {
  public:
    // S is the number of pixels to a unit: 1 at size 16, 1.5 at 24 and 2 at 32. The painter is
    // kept by reference and has to outlive the sketch.
    Sketch(QPainter& painter, int size) : P(painter), S(size / 16.0) {}

    // Mirrors what follows on the diagonal, x for y: a tool drawn across serves down too.
    void Transpose() { P.setTransform(QTransform(0, 1, 1, 0, 0, 0)); }

    void Box(double x, double y, double w, double h, const QColor& line,
             const QColor& fill = Qt::transparent) {
        // The fill goes first so that the outline stays visible on top of it. A transparent
        // colour, with alpha 0, means that this part is left out.
        if (fill.alpha()) Fill(x, y, w, h, fill);
        if (!line.alpha()) return;
        Plain(line);
        P.drawRect(QRectF(Lo(x), Lo(y), Hi(x + w) - Lo(x), Hi(y + h) - Lo(y)));
    }
    void Fill(double x, double y, double w, double h, const QColor& fill) {
        // The area is rounded outwards to whole pixels, so even a thin fill covers at least one.
        // At size 16, a fill from 1.5 to 2.5 covers pixels 1 and 2.
        const double left = std::floor(x * S), top = std::floor(y * S);
        P.fillRect(QRectF(left, top, std::ceil((x + w) * S) - left, std::ceil((y + h) * S) - top), fill);
    }
    // A line through the pixels at units (x1, y1) and (x2, y2), both ends included.
    void Line(double x1, double y1, double x2, double y2, const QColor& color, bool dotted = false) {
        Plain(color, dotted);
        P.drawLine(QPointF(Lo(x1), Lo(y1)), QPointF(Lo(x2), Lo(y2)));
    }
    // Corners are scaled but not snapped to pixels. With a fill the shape is closed back to its
    // first point; without one it stays an open line through the points.
    void Poly(std::initializer_list<QPointF> points, const QColor& line,
              const QColor& fill = Qt::transparent) {
        QPolygonF polygon;
        for (const QPointF& point : points)
            polygon << point * S;
        Smooth(line, fill);
        if (fill.alpha())
            P.drawPolygon(polygon);
        else
            P.drawPolyline(polygon);
    }
    void Ellipse(double x, double y, double w, double h, const QColor& line,
                 const QColor& fill = Qt::transparent) {
        Smooth(line, fill);
        // The half-pixel inset on each side keeps a one-pixel outline inside the given box: 8
        // units from x 1 at size 16 give an oval from 1.5 to 8.5.
        P.drawEllipse(QRectF(x * S + 0.5, y * S + 0.5, w * S - 1, h * S - 1));
    }
    void Text(double x, double y, double w, double h, const QString& text, const QColor& color,
              bool bold = true, bool italic = false) {
        QFont font("DejaVu Sans");
        // The letter size follows the height of the box, not its width: 12 units give 12 pixels at
        // size 16 and 18 at size 24, and never fewer than 6.
        font.setPixelSize(std::max(6, int(std::lround(h * S))));
        font.setBold(bold);
        font.setItalic(italic);
        P.setRenderHint(QPainter::Antialiasing, true);
        P.setFont(font);
        P.setPen(color);
        P.drawText(QRectF(x * S, y * S, w * S, h * S), Qt::AlignCenter, text);
    }
    // A thick line with round ends, for marks such as ticks, plus and cross signs.
    void Stroke(std::initializer_list<QPointF> points, const QColor& color, double width = 1.6) {
        QPolygonF polygon;
        for (const QPointF& point : points)
            polygon << point * S;
        P.setRenderHint(QPainter::Antialiasing, true);
        P.setPen(QPen(color, width * S, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        P.setBrush(Qt::NoBrush);
        P.drawPolyline(polygon);
    }
    // A line with a filled head at (x2, y2).
    void Arrow(double x1, double y1, double x2, double y2, const QColor& color) {
        // The direction is divided by the length, so the two ends must differ.
        const double dx = x2 - x1, dy = y2 - y1, length = std::hypot(dx, dy);
        const double ux = dx / length, uy = dy / length;
        // The shaft ends 2 units before the tip, where the head, 3 units long and 3.6 wide, hides
        // its round end. An arrow from (1.5, 8) to (6.5, 8) has its shaft end at x 4.5 and the
        // back corners of its head at (3.5, 9.8) and (3.5, 6.2).
        Stroke({{x1, y1}, {x2 - ux * 2, y2 - uy * 2}}, color, 1.1);
        Poly({{x2, y2},
              {x2 - ux * 3 - uy * 1.8, y2 - uy * 3 + ux * 1.8},
              {x2 - ux * 3 + uy * 1.8, y2 - uy * 3 - ux * 1.8}},
             color, color);
    }

  private:
    // Lo gives the centre of the pixel in which a unit begins, Hi the centre of the last pixel
    // before a far edge. A box from 1 to 15 is thus outlined on pixels 1 and 14 at size 16, and on
    // pixels 1 and 22 at size 24.
    double Lo(double u) const { return std::floor(u * S) + 0.5; }
    double Hi(double u) const { return std::ceil(u * S) - 0.5; }
    void Plain(const QColor& color, bool dotted = false) {
        P.setRenderHint(QPainter::Antialiasing, false);
        // Width 0 is Qt's cosmetic pen, one pixel wide under any transform. It serves sizes below
        // 32; at 32 the pen is 2 pixels wide.
        QPen pen(color, S >= 2 ? std::round(S) : 0);
        // Dash lengths count in pen widths: one on, one off.
        if (dotted) pen.setDashPattern({1, 1});
        P.setPen(pen);
        P.setBrush(Qt::NoBrush);
    }
    void Smooth(const QColor& line, const QColor& fill) {
        P.setRenderHint(QPainter::Antialiasing, true);
        // Unlike Plain, this rounds the width up at size 24, where 1.5 becomes 2 pixels.
        P.setPen(line.alpha() ? QPen(line, std::max(1.0, std::round(S))) : QPen(Qt::NoPen));
        P.setBrush(fill.alpha() ? QBrush(fill) : QBrush(Qt::NoBrush));
    }

    QPainter& P;
    double S;
};

using Draw = std::function<void(Sketch&)>;

// --- shared parts ------------------------------------------------------------------------------

void Page(Sketch& s, double x = 3, double y = 1, double w = 10, double h = 14) {
    s.Box(x, y, w, h, Ink, Paper);
}

void TextLines(Sketch& s, double x, double y, double w, int count, const QColor& color = Gray) {
    // Lines are two units apart, and every second one is two units shorter, like the ragged edge
    // of text. From x 3 with width 8 they end at 10, 8, 10 and so on.
    for (int i = 0; i < count; ++i)
        s.Line(x, y + 2 * i, x + w - 1 - (i % 2) * 2, y + 2 * i, color);
}

// x and y are the centre. The arms reach 2.5 units and the round ends one more, so a centre of
// 12.5 just touches the edge of the 16-unit square; a larger one would be cut off.
void Plus(Sketch& s, double x = 12, double y = 12) {
    s.Stroke({{x - 2.5, y}, {x + 2.5, y}}, Green, 2);
    s.Stroke({{x, y - 2.5}, {x, y + 2.5}}, Green, 2);
}

void Cross(Sketch& s, double x = 12, double y = 12) {
    s.Stroke({{x - 2.2, y - 2.2}, {x + 2.2, y + 2.2}}, Red, 2);
    s.Stroke({{x + 2.2, y - 2.2}, {x - 2.2, y + 2.2}}, Red, 2);
}

// x and y are the top left corner of the mark, not its centre. At (4, 4.5) with width 8 it runs
// from (4, 8.5) down to (6.8, 11.3) and up to (12, 4.5).
void Tick(Sketch& s, double x, double y, double w, const QColor& color = Green) {
    s.Stroke({{x, y + w * 0.5}, {x + w * 0.35, y + w * 0.85}, {x + w, y}}, color, 1.5);
}

void Band(Sketch& s, double y = 4, double h = 8) {
    s.Box(1, y, 14, h, Blue, LightBlue);
    // The strip keeps one unit away from the band's edges so that it doesn't cover the outline.
    s.Fill(2, y + 1, 3, h - 2, Blue);
}

// A page or a band with a plus sign (added) or a cross (deleted).
void SignedPage(Sketch& s, bool add) {
    Page(s, 2, 1, 10, 14);
    TextLines(s, 4, 4, 6, 3);
    add ? Plus(s) : Cross(s);
}

void SignedBand(Sketch& s, bool add) {
    // The band sits higher and is lower than the default, which leaves the bottom right corner to
    // the sign.
    Band(s, 2, 7);
    add ? Plus(s, 12, 12.5) : Cross(s, 12, 12.5);
}

// The design grid's dots, four by four.
void Dots(Sketch& s, const QColor& color) {
    // Each dot is centred on its point. At size 16 the outward rounding in Fill makes it two
    // pixels square.
    for (double y : {2.0, 6.0, 10.0, 14.0})
        for (double x : {2.0, 6.0, 10.0, 14.0})
            s.Fill(x - 0.5, y - 0.5, 1, 1, color);
}

void Cylinder(Sketch& s, double x, double y, double w, double h, const QColor& color) {
    s.Poly({{x, y + 1.5}, {x, y + h - 1.5}, {x + w / 2, y + h}, {x + w, y + h - 1.5}, {x + w, y + 1.5}},
           color, color.lighter(150));
    // The lid is 3 units high and its middle lies at y + 1.5, where the sides of the body begin.
    // It is drawn last to cover the body's straight top edge.
    s.Ellipse(x, y, w, 3, color, color.lighter(170));
}

// A table of rows x columns cells in the box, the header row filled with the colour.
// With `paper` off the cells keep what is under them.
void Table(Sketch& s, double x, double y, double w, double h, int rows, int columns, const QColor& header,
           bool paper = true) {
    s.Box(x, y, w, h, Ink, paper ? Paper : Qt::transparent);
    const double rowHeight = h / rows, columnWidth = w / columns;
    if (header.alpha()) s.Fill(x, y, w, rowHeight, header);
    for (int r = 1; r < rows; ++r)
        s.Line(x, y + r * rowHeight, x + w - 1, y + r * rowHeight, Gray);
    for (int c = 1; c < columns; ++c)
        s.Line(x + c * columnWidth, y, x + c * columnWidth, y + h - 1, Gray);
    // The header fill and the ends of the inner lines run over the outline, so it is drawn once
    // more.
    s.Box(x, y, w, h, Ink);
}

void Field(Sketch& s, double x, double y, double w) {
    s.Box(x, y, w, 5, Ink, Paper);
    s.Fill(x + 1, y + 1, 2, 3, Blue);
    s.Line(x + 4, y + 2, x + w - 3, y + 2, Gray);
}

void Magnifier(Sketch& s, double x, double y) {
    // The lens is white but not fully opaque, so the drawing under it still shows faintly.
    s.Ellipse(x, y, 6, 6, Ink, QColor(255, 255, 255, 200));
    s.Stroke({{x + 5, y + 5}, {x + 7.5, y + 7.5}}, Ink, 2);
}

void PictureScene(Sketch& s, double x, double y, double w, double h) {
    s.Box(x, y, w, h, Ink, LightBlue);
    // The hills are placed by fractions of the box, so the same scene works at 14 by 12 units and
    // at 7 by 5 inside another glyph.
    s.Poly({{x + 1, y + h - 1},
            {x + w * 0.4, y + h * 0.4},
            {x + w * 0.65, y + h * 0.7},
            {x + w * 0.8, y + h * 0.55},
            {x + w - 1, y + h - 1}},
           Qt::transparent, Green);
    s.Ellipse(x + w - 5, y + 1.5, 3.5, 3.5, Qt::transparent, Yellow);
    s.Box(x, y, w, h, Ink);
}

void Bars(Sketch& s) {
    s.Line(1, 1, 1, 14, Ink);
    s.Line(1, 14, 14, 14, Ink);
    // Each bar's top and height add up to 14, the line of the axis; a changed bar has to keep that
    // sum.
    s.Fill(3, 7, 3, 7, Blue);
    s.Fill(7, 3, 3, 11, Orange);
    s.Fill(11, 9, 3, 5, Green);
}

void Window(Sketch& s, double x, double y, double w, double h) {
    s.Box(x, y, w, h, Ink, Paper);
    s.Fill(x, y, w, 3, Blue);
    // The title strip covers the upper part of the outline, which is therefore drawn again.
    s.Box(x, y, w, h, Ink);
}

void Button(Sketch& s, double x, double y, double w, double h) {
    s.Box(x, y, w, h, Ink, LightGray);
    // A white line inside the top edge and a gray one inside the bottom edge make the button look
    // raised.
    s.Line(x + 1, y + 1, x + w - 2, y + 1, Paper);
    s.Line(x + 1, y + h - 2, x + w - 2, y + h - 2, Gray);
}

// --- frame lines and cell borders --------------------------------------------------------------

enum Edge {
    // Each edge is a bit of its own, so a glyph can ask for several with |; the four outer ones
    // together make 15.
    Left = 1,
    Right = 2,
    Top = 4,
    Bottom = 8,
    InsideH = 16,
    InsideV = 32,
    DiagUp = 64,
    DiagDown = 128
};
constexpr int Outer = Left | Right | Top | Bottom;

// A two-by-two block of cells with faint dotted lines, and the chosen edges drawn dark.
void Edges(Sketch& s, int edges) {
    s.Fill(2, 2, 12, 12, Paper);
    const auto line = [&](int edge, double x1, double y1, double x2, double y2) {
        const bool on = edges & edge;
        // An edge that isn't chosen is still drawn, in dotted gray, so that the cell block stays
        // recognisable.
        s.Line(x1, y1, x2, y2, on ? Ink : Gray, !on);
    };
    line(Top, 2, 2, 14, 2);
    line(Bottom, 2, 14, 14, 14);
    line(Left, 2, 2, 2, 14);
    line(Right, 14, 2, 14, 14);
    line(InsideH, 2, 8, 14, 8);
    line(InsideV, 8, 2, 8, 14);
    // Diagonals appear only when chosen. Stroke doesn't snap to pixels, so the ends are given as
    // 2.5 and 14.5, the pixel centres at which Line puts the corners at size 16.
    if (edges & DiagUp) s.Stroke({{2.5, 14.5}, {14.5, 2.5}}, Ink, 1);
    if (edges & DiagDown) s.Stroke({{2.5, 2.5}, {14.5, 14.5}}, Ink, 1);
}

// --- align and size tools ---------------------------------------------------------------------

// The tools are drawn across; their twins down are the same drawings transposed.

// Two boxes lined up on a vertical guide.
void AlignOn(Sketch& s, double guide, double firstLeft, double secondLeft) {
    // The boxes are 8 and 11 units wide, and the callers choose the left edges to suit the guide.
    // For the right edges, 6 + 8 and 3 + 11 both end at 14, whose last pixel at size 16 is the
    // guide's 13; for the centres, 4 + 4 and 2.5 + 5.5 both give 8.
    s.Box(firstLeft, 3, 8, 4, Blue, LightBlue);
    s.Box(secondLeft, 9, 11, 4, Blue, LightBlue);
    s.Line(guide, 1, guide, 14, Ink);
}

void Spacing(Sketch& s) {
    // Boxes 3 units wide at these places leave two equal gaps of 2.5 units; the short lines
    // underneath mark the gaps.
    for (double at : {1.0, 6.5, 12.0})
        s.Box(at, 4, 3, 8, Blue, LightBlue);
    s.Line(4, 14, 6, 14, Ink);
    s.Line(10, 14, 12, 14, Ink);
}

void CentreInBand(Sketch& s) {
    s.Box(1, 3, 14, 10, Gray, LightGray);
    // The box runs from 5 to 11 and the band from 1 to 15, so both have their middle on the guide
    // at 8.
    s.Box(5, 6, 6, 4, Blue, LightBlue);
    s.Line(8, 1, 8, 14, Ink, true);
}

void Join(Sketch& s) {
    s.Box(2, 5, 6, 6, Blue, LightBlue);
    // The second box starts at 8, where the first one ends, and the arrows below point towards
    // that shared edge.
    s.Box(8, 5, 6, 6, Blue, LightBlue);
    s.Arrow(0.5, 13.5, 5.5, 13.5, Ink);
    s.Arrow(15.5, 13.5, 10.5, 13.5, Ink);
}

// Two boxes made the same width: the guide marks the width they take.
void SameSize(Sketch& s, bool smallest) {
    s.Box(1, 2, 7, 5, Blue, LightBlue);
    s.Box(1, 9, 14, 5, Blue, LightBlue);
    // The guide lies on the right outline of the box that sets the width: unit 7 for the small
    // box, 14 for the wide one. The arrow is drawn in the other box, the one that changes.
    s.Line(smallest ? 7 : 14, 1, smallest ? 7 : 14, 14, Ink, true);
    if (smallest)
        s.Arrow(14, 11.5, 9, 11.5, Ink);
    else
        s.Arrow(7, 4.5, 12.5, 4.5, Ink);
}

// One box made a step narrower or wider.
void Step(Sketch& s, bool grow) {
    s.Box(4, 4, 8, 8, Blue, LightBlue);
    // Wider has its arrows pointing away from the box, narrower has them pointing into it.
    if (grow) {
        s.Arrow(6, 8, 1, 8, Ink);
        s.Arrow(10, 8, 15, 8, Ink);
    } else {
        s.Arrow(0.5, 8, 6, 8, Ink);
        s.Arrow(15.5, 8, 10, 8, Ink);
    }
}

// --- grid tables -------------------------------------------------------------------------------

// A three-by-three table with one column marked (a row, transposed), and a sign beside it.
void TablePart(Sketch& s, int index, bool add) {
    s.Fill(1, 1, 12, 12, Paper);
    // The index counts from 0 and a column is 4 units wide, so index 1 marks units 5 to 9. Paper
    // and mark are laid first and the table is drawn without paper of its own; otherwise it would
    // cover the mark.
    s.Fill(1 + 4 * index, 1, 4, 12, MidBlue);
    Table(s, 1, 1, 12, 12, 3, 3, Qt::transparent, false);
    if (add)
        Plus(s, 12.5, 12.5);
    else
        Cross(s, 12.5, 12.5);
}

void MergeCells(Sketch& s, bool merge) {
    s.Box(1, 4, 14, 8, Ink, Paper);
    // Merging shows two arrows meeting with no line between them; splitting shows the dividing
    // line with the arrows leading away from it.
    if (merge) {
        s.Arrow(1.5, 8, 6.5, 8, Blue);
        s.Arrow(14.5, 8, 9.5, 8, Blue);
    } else {
        s.Line(8, 4, 8, 11, Ink);
        s.Arrow(6.5, 8, 2, 8, Blue);
        s.Arrow(9.5, 8, 14, 8, Blue);
    }
}

// Two by two cells with the first column merged (the first row, transposed): no line crosses it.
void MergeLines(Sketch& s) {
    Table(s, 1, 1, 14, 14, 2, 2, Qt::transparent);
    // The fill wipes out the row line inside the first column, and the box after it restores that
    // column's outline in dark ink.
    s.Fill(2, 2, 6, 12, MidBlue);
    s.Box(1, 1, 8, 14, Ink);
}

// --- the glyph table ---------------------------------------------------------------------------

struct Drawn {
    const char* Names; // blank-separated names that share the glyph
    Draw Paint;
};

// Case in the names doesn't matter, since Index stores them in lower case. A new glyph needs only
// an entry here; its function runs each time the glyph is asked for.
const Drawn Glyphs[] = {
    // The palette's report objects.
    {"KX_ComponentNoSelect",
     [](Sketch& s) {
         s.Poly({{4, 1}, {4, 13}, {7, 10}, {9.5, 15}, {11.5, 14}, {9, 9.5}, {13, 9.5}}, Ink, Paper);
     }},
    {"KX_ComponentBand KX_BMPBAND", [](Sketch& s) { Band(s); }},
    {"KX_ComponentMemo",
     [](Sketch& s) {
         s.Box(1, 2, 14, 12, Ink, Paper);
         s.Text(1, 2, 14, 12, "A", Blue);
     }},
    {"KX_ComponentCalcMemo",
     [](Sketch& s) {
         s.Box(1, 2, 14, 12, Ink, Paper);
         // The sign is the Greek capital sigma, given by its code so that the source needs no
         // character outside ASCII.
         s.Text(1, 2, 14, 12, QString(QChar(0x03a3)), Orange);
     }},
    {"KX_ComponentPicture KX_IMAGECONTROL", [](Sketch& s) { PictureScene(s, 1, 2, 14, 12); }},
    {"KX_ComponentShape",
     [](Sketch& s) {
         s.Box(1, 6, 9, 9, Ink, Orange);
         // The circle comes second, so it lies over the corner of the square.
         s.Ellipse(6, 1, 9, 9, Ink, Blue);
     }},
    {"KX_ComponentSubReport",
     [](Sketch& s) {
         Page(s, 1, 1, 10, 12);
         // The front page is drawn after the back one and hides most of it; its right edge, 5 +
         // 10, stays within the square.
         Page(s, 5, 3, 10, 12);
         s.Fill(6, 4, 8, 2, Blue);
         TextLines(s, 7, 8, 6, 3);
     }},
    {"KX_CHBOXOBJECT",
     [](Sketch& s) {
         s.Box(2, 2, 12, 12, Ink, Paper);
         Tick(s, 4, 4.5, 8);
     }},
    {"KX_BARCODEOBJECT",
     [](Sketch& s) {
         s.Fill(1, 2, 14, 12, Paper);
         double x = 2;
         for (double width : {1.0, 2.0, 1.0, 1.0, 2.0, 1.0}) {
             s.Fill(x, 3, width, 10, Ink);
             x += width + (width > 1 ? 1 : 1.5);
         }
     }},
    {"KX_OLEObject",
     [](Sketch& s) {
         Page(s, 1, 1, 12, 14);
         TextLines(s, 3, 3, 8, 2);
         s.Box(5, 7, 9, 7, Blue, LightBlue);
         // The picture lies one unit inside the blue box on each side, which leaves the box
         // visible as a frame.
         PictureScene(s, 6, 8, 7, 5);
     }},
    {"KX_RichObject",
     [](Sketch& s) {
         s.Box(1, 2, 14, 12, Ink, Paper);
         s.Text(1, 2, 7, 7, "A", Red);
         s.Line(8, 5, 13, 5, Blue);
         s.Line(3, 9, 13, 9, Ink);
         s.Line(3, 11, 10, 11, Green);
     }},
    {"KX_CHAROBJECT", [](Sketch& s) { Bars(s); }},
    {"KX_DBCHAROBJECT",
     [](Sketch& s) {
         Bars(s);
         // The cylinder is drawn over the finished chart and covers the part of the bars behind
         // it.
         Cylinder(s, 9, 1, 6, 7, Blue);
     }},

    // Data sets, fields and functions of the field lists and dialogs.
    {"KX_BMPDATASET KX_FLD1 KX_FLD3", [](Sketch& s) { Table(s, 1, 2, 14, 12, 4, 2, Blue); }},
    {"KX_FLD2 KX_FLD4", [](Sketch& s) { Field(s, 1, 5.5, 14); }},
    {"KX_BMPFUNCTION", [](Sketch& s) { s.Text(0, 1, 16, 14, "fx", Blue, false, true); }},
    {"KX_TRUETYPE_FNT",
     [](Sketch& s) {
         s.Text(0, 1, 11, 11, "T", Gray);
         s.Text(5, 4, 11, 11, "T", Blue);
     }},
    {"KX_EDGE1", [](Sketch& s) { Edges(s, Top); }},
    {"KX_EDGE2", [](Sketch& s) { Edges(s, InsideH); }},
    {"KX_EDGE3", [](Sketch& s) { Edges(s, Bottom); }},
    {"KX_EDGE4", [](Sketch& s) { Edges(s, Left); }},
    {"KX_EDGE5", [](Sketch& s) { Edges(s, InsideV); }},
    {"KX_EDGE6", [](Sketch& s) { Edges(s, Right); }},

    // Dialog-page controls.
    {"KX_LABELCONTROL", [](Sketch& s) { s.Text(0, 2, 16, 12, "Ab", Ink, false); }},
    {"KX_EDITCONTROL",
     [](Sketch& s) {
         s.Box(1, 4, 14, 8, Ink, Paper);
         s.Line(4, 6, 4, 9, Ink);
         s.Line(3, 6, 5, 6, Ink);
         s.Line(3, 9, 5, 9, Ink);
     }},
    {"KX_MEMOCONTROL",
     [](Sketch& s) {
         s.Box(1, 1, 14, 14, Ink, Paper);
         TextLines(s, 3, 4, 7, 5);
         // The text lines end at unit 9 at the latest, clear of this scroll bar, which starts at
         // 11.
         s.Box(11, 1, 4, 14, Ink, LightGray);
     }},
    {"KX_BUTTONCONTROL",
     [](Sketch& s) {
         Button(s, 1, 4, 14, 8);
         s.Line(5, 8, 10, 8, Ink);
     }},
    {"KX_BitbtnControl",
     [](Sketch& s) {
         Button(s, 1, 4, 14, 8);
         Tick(s, 3, 6, 4);
         s.Line(9, 8, 12, 8, Ink);
     }},
    {"KX_SpeedButtonControl",
     [](Sketch& s) {
         Button(s, 3, 3, 10, 10);
         s.Poly({{6, 5}, {6, 11}, {11, 8}}, Blue, Blue);
     }},
    {"KX_CHECKBOXCONTROL",
     [](Sketch& s) {
         s.Box(1, 4, 8, 8, Ink, Paper);
         Tick(s, 2.5, 5.5, 5);
         s.Line(11, 8, 14, 8, Ink);
     }},
    {"KX_RADIOBUTTONCONTROL",
     [](Sketch& s) {
         s.Ellipse(1, 4, 8, 8, Ink, Paper);
         s.Ellipse(3.5, 6.5, 3, 3, Qt::transparent, Blue);
         s.Line(11, 8, 14, 8, Ink);
     }},
    {"KX_LISTBOXCONTROL",
     [](Sketch& s) {
         s.Box(1, 1, 14, 14, Ink, Paper);
         s.Fill(2, 6, 12, 3, LightBlue);
         for (double y : {3.0, 7.0, 11.0})
             s.Line(4, y, 11, y, Ink);
     }},
    {"KX_CHECKLISTBOXCONTROL",
     [](Sketch& s) {
         s.Box(1, 1, 14, 14, Ink, Paper);
         for (double y : {3.0, 7.0, 11.0}) {
             s.Box(3, y - 1, 3, 3, Ink);
             s.Line(8, y, 12, y, Ink);
         }
         s.Fill(4, 6, 1, 1, Green);
     }},
    {"KX_COMBOBOXCONTROL",
     [](Sketch& s) {
         s.Box(1, 4, 14, 8, Ink, Paper);
         s.Box(10, 4, 5, 8, Ink, LightGray);
         s.Poly({{11, 7}, {14, 7}, {12.5, 9}}, Ink, Ink);
         s.Line(3, 8, 7, 8, Ink);
     }},
    {"KX_MASKEDITCONTROL",
     [](Sketch& s) {
         s.Box(1, 4, 14, 8, Ink, Paper);
         for (double x : {3.0, 5.0, 9.0, 11.0})
             s.Line(x, 9, x + 1, 9, Ink);
         s.Line(7, 7, 7, 9, Gray);
     }},
    {"KX_DATEEDITCONTROL",
     [](Sketch& s) {
         Window(s, 1, 2, 14, 13);
         // One day of the calendar is marked red. Comparing the doubles exactly is sound here,
         // because both sides come from the same literals.
         for (double y : {7.0, 10.0, 13.0})
             for (double x : {3.0, 6.0, 9.0, 12.0})
                 s.Fill(x, y, 1.5, 1.5, x == 9.0 && y == 10.0 ? Red : Gray);
     }},
    {"KX_PanelControl",
     [](Sketch& s) {
         s.Box(1, 3, 14, 10, Gray, LightGray);
         s.Line(2, 4, 13, 4, Paper);
         s.Line(2, 4, 2, 11, Paper);
     }},
    {"KX_GroupBoxControl",
     [](Sketch& s) {
         s.Box(1, 4, 14, 11, Gray);
         // The paper patch blanks a piece of the frame's top line, so the dark caption line stands
         // in a gap, as in a group box.
         s.Fill(2, 3, 7, 3, Paper);
         s.Line(3, 4, 7, 4, Ink);
     }},
    {"KX_BevelControl",
     [](Sketch& s) {
         s.Box(1, 3, 14, 10, Gray);
         // The white frame, one unit inside the gray one, gives the bevelled edge.
         s.Box(2, 4, 12, 8, Paper);
     }},
    {"KX_OtherComponent",
     [](Sketch& s) {
         s.Box(1, 3, 14, 10, Ink, LightGray);
         for (double x : {4.0, 7.5, 11.0})
             s.Ellipse(x - 0.5, 7, 2, 2, Qt::transparent, Ink);
     }},

    // Database connections and data sets.
    {"KXD_ADOPATH", [](Sketch& s) { Cylinder(s, 3, 1, 10, 14, Blue); }},
    {"KXD_ADODB",
     [](Sketch& s) {
         Cylinder(s, 1, 1, 9, 12, Blue);
         s.Box(10, 9, 5, 5, Ink, Yellow);
         s.Line(11, 7, 11, 8, Ink);
         s.Line(13, 7, 13, 8, Ink);
     }},
    {"KXD_ADOTABLE", [](Sketch& s) { Table(s, 1, 2, 14, 12, 4, 3, Blue); }},
    {"KXD_ADOQUERY",
     [](Sketch& s) {
         Table(s, 1, 1, 12, 11, 4, 3, Blue);
         Magnifier(s, 7, 7);
     }},
    {"KXD_MIDASPATH KXD_DCOMCONNECTIONCONTROL",
     [](Sketch& s) {
         s.Box(1, 1, 6, 8, Ink, LightBlue);
         s.Box(9, 7, 6, 8, Ink, LightBlue);
         s.Line(4, 9, 4, 12, Ink);
         s.Line(4, 12, 8, 12, Ink);
         s.Line(8, 4, 12, 4, Ink);
         s.Line(12, 4, 12, 6, Ink);
     }},
    {"KXD_SOCKETCONNECTIONCONTROL",
     [](Sketch& s) {
         s.Box(3, 6, 8, 7, Ink, LightGray);
         s.Fill(5, 2, 1.5, 4, Ink);
         s.Fill(8, 2, 1.5, 4, Ink);
         s.Stroke({{7, 13}, {7, 15}, {14, 15}}, Ink, 1.2);
     }},
    {"KXD_CLIENTDATASETCONTROL",
     [](Sketch& s) {
         Table(s, 1, 1, 12, 11, 4, 3, Orange);
         s.Box(9, 10, 6, 5, Ink, LightBlue);
     }},

    // Band designer tools. The names are the buttons' object names; the grid designer's actions
    // of the same command share the glyph.
    {"btnAddPage AddPage", [](Sketch& s) { SignedPage(s, true); }},
    {"btnDeletePage DeletePage", [](Sketch& s) { SignedPage(s, false); }},
    {"btnAddForm AddDialog",
     [](Sketch& s) {
         Window(s, 1, 1, 12, 11);
         Button(s, 3, 7, 5, 3);
         Plus(s);
     }},
    {"btnPageSetup PageOptions",
     [](Sketch& s) {
         Page(s, 2, 1, 12, 14);
         // The blue frame lies two units inside the page on each side and stands for the margins.
         s.Box(4, 3, 8, 10, Blue);
         TextLines(s, 6, 5, 4, 3, Gray);
     }},
    {"PreviewTemplate",
     [](Sketch& s) {
         Table(s, 1, 1, 11, 11, 3, 3, LightBlue);
         Magnifier(s, 7, 7);
     }},
    {"btnGrid", [](Sketch& s) { Dots(s, Ink); }},
    {"btnGridAlign",
     [](Sketch& s) {
         Dots(s, Gray);
         // The corner of the box sits on the grid dot at (6, 6), and the two dotted guides cross
         // there.
         s.Box(6, 6, 5, 5, Blue, LightBlue);
         s.Line(6, 1, 6, 15, Blue, true);
         s.Line(1, 6, 15, 6, Blue, true);
     }},
    {"btnFitToGrid",
     [](Sketch& s) {
         Dots(s, Gray);
         s.Box(6, 6, 9, 9, Blue, LightBlue);
         s.Arrow(2, 2, 5.5, 5.5, Ink);
     }},
    {"btnHighlight",
     [](Sketch& s) {
         s.Box(1, 2, 14, 12, Ink, Yellow);
         s.Text(1, 2, 14, 12, "A", Red);
     }},
    {"btnInsertDataField InsertField",
     [](Sketch& s) {
         Field(s, 1, 2, 14);
         Plus(s, 11.5, 11.5);
     }},
    {"btnInsertExpression InsertExpression",
     [](Sketch& s) {
         s.Box(1, 2, 14, 12, Ink, Paper);
         s.Text(1, 2, 14, 12, "fx", Blue, false, true);
     }},
    {"btnInsertFields",
     [](Sketch& s) {
         Window(s, 1, 1, 14, 14);
         for (double y : {5.0, 8.0, 11.0}) {
             s.Fill(3, y, 2, 2, Blue);
             s.Line(6, y + 1, 12, y + 1, Gray);
         }
     }},
    {"btnFrameLeft LineLeft", [](Sketch& s) { Edges(s, Left); }},
    {"btnFrameRight LineRight", [](Sketch& s) { Edges(s, Right); }},
    {"btnFrameTop LineTop", [](Sketch& s) { Edges(s, Top); }},
    {"btnFrameBottom LineBottom", [](Sketch& s) { Edges(s, Bottom); }},
    {"btnFrameAll OuterBox", [](Sketch& s) { Edges(s, Outer); }},
    {"btnFrameNone NoLines", [](Sketch& s) { Edges(s, 0); }},
    {"AllLines", [](Sketch& s) { Edges(s, Outer | InsideH | InsideV); }},
    {"InnerLines", [](Sketch& s) { Edges(s, InsideH | InsideV); }},
    {"DiagonalUp", [](Sketch& s) { Edges(s, DiagUp); }},
    {"DiagonalDown", [](Sketch& s) { Edges(s, DiagDown); }},
    {"btnAlignLeftEdges", [](Sketch& s) { AlignOn(s, 2, 2, 2); }},
    {"btnCenterHorz", [](Sketch& s) { AlignOn(s, 8, 4, 2.5); }},
    {"btnAlignRightEdges", [](Sketch& s) { AlignOn(s, 13, 6, 3); }},
    {"btnAlignTopEdges",
     [](Sketch& s) {
         // Transpose affects only what is drawn after it, so it comes first. The upright guide at
         // x 2 becomes a level one at y 2, and the boxes hang from it by their top edges.
         s.Transpose();
         AlignOn(s, 2, 2, 2);
     }},
    {"btnCenterVert",
     [](Sketch& s) {
         s.Transpose();
         AlignOn(s, 8, 4, 2.5);
     }},
    {"btnAlignBottomEdges",
     [](Sketch& s) {
         s.Transpose();
         AlignOn(s, 13, 6, 3);
     }},
    {"btnSpaceHorz", [](Sketch& s) { Spacing(s); }},
    {"btnSpaceVert",
     [](Sketch& s) {
         s.Transpose();
         Spacing(s);
     }},
    {"btnCenterWindowHorz", [](Sketch& s) { CentreInBand(s); }},
    {"btnCenterWindowVert",
     [](Sketch& s) {
         s.Transpose();
         CentreInBand(s);
     }},
    {"btnJoinHorz", [](Sketch& s) { Join(s); }},
    {"btnJoinVert",
     [](Sketch& s) {
         s.Transpose();
         Join(s);
     }},
    {"btnNarrowest Narrowest", [](Sketch& s) { SameSize(s, true); }},
    {"btnWidest Widest", [](Sketch& s) { SameSize(s, false); }},
    {"btnShortest Lowest",
     [](Sketch& s) {
         // Swapping x and y turns widths into heights, so the drawing for the narrowest box serves
         // for the lowest one.
         s.Transpose();
         SameSize(s, true);
     }},
    {"btnTallest Highest",
     [](Sketch& s) {
         s.Transpose();
         SameSize(s, false);
     }},

    // Grid designer tools.
    {"Narrower", [](Sketch& s) { Step(s, false); }},
    {"Wider", [](Sketch& s) { Step(s, true); }},
    {"Lower",
     [](Sketch& s) {
         s.Transpose();
         Step(s, false);
     }},
    {"Higher",
     [](Sketch& s) {
         s.Transpose();
         Step(s, true);
     }},
    {"InsertColumn", [](Sketch& s) { TablePart(s, 1, true); }},
    {"InsertRow",
     [](Sketch& s) {
         s.Transpose();
         // The marked middle column becomes the middle row. The sign's centre at (12.5, 12.5) lies
         // on the diagonal, so it keeps its corner.
         TablePart(s, 1, true);
     }},
    {"AppendColumn", [](Sketch& s) { TablePart(s, 2, true); }},
    {"AppendRow",
     [](Sketch& s) {
         s.Transpose();
         TablePart(s, 2, true);
     }},
    {"DeleteColumn", [](Sketch& s) { TablePart(s, 1, false); }},
    {"DeleteRow",
     [](Sketch& s) {
         s.Transpose();
         TablePart(s, 1, false);
     }},
    {"GridTableSize",
     [](Sketch& s) {
         Table(s, 1, 1, 10, 10, 3, 3, Qt::transparent);
         // The table stops at unit 11 to leave room for the arrow, which pulls its corner
         // outwards.
         s.Arrow(9, 9, 15, 15, Blue);
     }},
    {"Merge", [](Sketch& s) { MergeCells(s, true); }},
    {"Split", [](Sketch& s) { MergeCells(s, false); }},
    {"MergeColumns", [](Sketch& s) { MergeLines(s); }},
    {"MergeRows",
     [](Sketch& s) {
         s.Transpose();
         MergeLines(s);
     }},
    {"InsertBand", [](Sketch& s) { SignedBand(s, true); }},
    {"DeleteBand", [](Sketch& s) { SignedBand(s, false); }},
};

const QHash<QString, const Drawn*>& Index() {
    // Built at the first lookup and kept. The pointers stay good because Glyphs is a constant
    // array that lasts as long as the program. If a name stood in two entries, the later one would
    // win, since insert replaces.
    static const QHash<QString, const Drawn*> index = [] {
        QHash<QString, const Drawn*> names;
        for (const Drawn& glyph : Glyphs)
            for (const QString& name : QString(glyph.Names).split(' ', Qt::SkipEmptyParts))
                names.insert(name.toLower(), &glyph);
        return names;
    }();
    return index;
}

} // namespace

QPixmap KXDrawnGlyph(const QString& name, int size) {
    const Drawn* glyph = Index().value(name.toLower());
    // An unknown name gives a null pixmap, by which the caller can tell that it has to look
    // elsewhere.
    if (!glyph) return {};
    QPixmap pixmap(size, size);
    // A new pixmap has undefined contents, so it has to be cleared before anything is painted; the
    // parts left unpainted stay transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    Sketch sketch(painter, size);
    glyph->Paint(sketch);
    return pixmap;
}
