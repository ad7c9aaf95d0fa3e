/*
 * Draws small toolbar icons with QPainter and hands them out by index. The first valid request
 * builds the whole set: one switch paints each index onto transparent pixmaps in two sizes, and
 * the icons go into a heap array that the callers share. A post routine registered at that moment
 * deletes the array while the application object is being destroyed. The returned references point
 * into the array, so they end with it.
 */
#include "output/preview/preview_glyphs.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace {

constexpr int GlyphSize = 16;
const QColor Ink(0x20, 0x20, 0x20);
const QColor Paper(Qt::white);
const QColor Accent(0x1E, 0x5A, 0xA8);

// An outline one unit wide adds a column and a row: a rectangle 10 wide from x = 3 covers 3 to 13.
// The ink pen and paper brush stay set for whatever is drawn next.
void DrawPage(QPainter& p, const QRect& r) {
    p.setPen(Ink);
    p.setBrush(Paper);
    p.drawRect(r);
}

// The bottom is inclusive and the step is 2, so 4 to 11 gives lines at 4, 6, 8 and 10. The grey
// pen stays set.
void DrawTextLines(QPainter& p, int left, int right, int top, int bottom) {
    p.setPen(QColor(0x80, 0x80, 0x80));
    for (int y = top; y <= bottom; y += 2)
        p.drawLine(left, y, right, y);
}

// A triangle pointing left (-1) or right (1) with its tip at x.
void DrawArrow(QPainter& p, int tip, int direction) {
    // The base lies five units behind the tip: tip 5 with direction -1 puts it at x = 10, tip 11
    // with direction 1 at x = 6.
    QPainterPath path;
    path.moveTo(tip, 8);
    path.lineTo(tip - direction * 5, 3);
    path.lineTo(tip - direction * 5, 13);
    path.closeSubpath();
    p.fillPath(path, Accent);
}

// QRect's right is left + width - 1, so a lens at 1 and 10 wide ends at 10 and the handle runs
// from 9 to 14. The pen stays 2 wide, which is why the 100 % glyph sets a thin one before its
// bars.
void DrawMagnifier(QPainter& p, const QRect& lens) {
    p.setPen(QPen(Ink, 2));
    p.setBrush(QColor(0xD8, 0xE8, 0xF8));
    p.drawEllipse(lens);
    p.drawLine(lens.right() - 1, lens.bottom() - 1, 14, 14);
}

// Coordinates are units of the 16 by 16 grid, whatever the pixmap's size. Within a case the later
// shapes cover the earlier ones, so the order of drawing matters. An index without a case leaves
// the pixmap transparent.
void DrawGlyph(QPainter& p, int index) {
    switch (index) {
    case 1: // whole page
        DrawPage(p, {3, 1, 10, 13});
        DrawTextLines(p, 5, 11, 4, 11);
        break;
    case 2: // 100 %
        DrawMagnifier(p, {1, 1, 10, 10});
        p.setPen(Ink);
        p.drawLine(4, 4, 4, 8);
        p.drawLine(7, 4, 7, 8);
        break;
    case 3: // page width
        DrawPage(p, {0, 2, 15, 11});
        p.setPen(Accent);
        p.drawLine(2, 7, 13, 7);
        p.drawLine(2, 7, 4, 5), p.drawLine(2, 7, 4, 9);
        p.drawLine(13, 7, 11, 5), p.drawLine(13, 7, 11, 9);
        break;
    case 4: // first page
        p.fillRect(3, 3, 2, 11, Accent);
        DrawArrow(p, 6, -1);
        break;
    case 5: // previous page
        DrawArrow(p, 5, -1);
        break;
    case 6: // next page
        DrawArrow(p, 11, 1);
        break;
    case 7: // last page
        DrawArrow(p, 10, 1);
        p.fillRect(11, 3, 2, 11, Accent);
        break;
    case 8: // find
        DrawPage(p, {1, 1, 9, 12});
        DrawTextLines(p, 3, 8, 4, 10);
        DrawMagnifier(p, {6, 6, 6, 6});
        break;
    case 9: // open
        p.setPen(Ink);
        p.setBrush(QColor(0xF0, 0xC8, 0x50));
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 2, 5, 2);
        break;
    case 10: // save
        p.setPen(Ink);
        p.setBrush(Accent);
        p.drawRect(1, 1, 13, 13);
        p.fillRect(4, 2, 7, 5, Paper);
        p.fillRect(4, 10, 7, 4, QColor(0xC0, 0xC0, 0xC0));
        break;
    case 11: // print
        DrawPage(p, {4, 1, 7, 5});
        p.setPen(Ink);
        p.setBrush(QColor(0xB0, 0xB0, 0xB0));
        p.drawRect(1, 6, 13, 6);
        DrawPage(p, {4, 10, 7, 4});
        break;
    case 12: // page setup
        DrawPage(p, {2, 1, 10, 13});
        p.setPen(QPen(Accent, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(4, 3, 6, 9);
        break;
    case 13: // design
        DrawPage(p, {1, 1, 10, 13});
        p.setPen(QPen(Accent, 3));
        p.drawLine(6, 12, 14, 4);
        break;
    case 14: // close
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2));
        p.drawLine(3, 3, 12, 12);
        p.drawLine(12, 3, 3, 12);
        break;
    case 15: // spreadsheet
        p.setPen(QColor(0x20, 0x70, 0x30));
        p.setBrush(Paper);
        p.drawRect(1, 1, 13, 13);
        for (int x : {5, 10})
            p.drawLine(x, 1, x, 14);
        for (int y : {5, 10})
            p.drawLine(1, y, 14, y);
        break;
    case 16: // border
        DrawPage(p, {1, 1, 13, 13});
        p.setPen(QPen(Accent, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(3, 3, 9, 9);
        break;
    case 18: // outline
        p.setPen(Ink);
        p.drawLine(3, 2, 3, 13);
        p.drawLine(3, 5, 7, 5);
        p.drawLine(3, 12, 7, 12);
        p.fillRect(1, 1, 5, 3, Accent);
        p.fillRect(8, 4, 6, 3, Accent);
        p.fillRect(8, 11, 6, 3, Accent);
        break;
    default:
        break;
    }
}

// Paints the glyph afresh at 16 and at 32 pixels instead of enlarging one pixmap, so lines stay
// sharp on a dense screen.
QIcon MakeGlyph(int index) {
    QIcon icon;
    for (int factor : {1, 2}) {
        QPixmap pixmap(GlyphSize * factor, GlyphSize * factor);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.scale(factor, factor);
        DrawGlyph(painter, index);
        // Painting has to end before the pixmap is handed on, because an active painter still
        // holds it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Sized 19 so that an index is used without an offset; slots 0 and 17 stay empty icons. It is a
// pointer because pixmaps must not outlive the application object, as a static array would.
std::array<QIcon, 19>* Glyphs = nullptr;

// The pixmaps go with the application object, before it is gone.
void FreeGlyphs() {
    delete Glyphs;
    Glyphs = nullptr;
}

} // namespace

const QIcon& KXPreviewGlyph(int index) {
    static const QIcon none;
    // Refused indexes return before the set is built. The empty icon is static because the result
    // is a reference.
    if (index == 17 || index < 1 || index > 18) return none;
    if (!Glyphs) {
        Glyphs = new std::array<QIcon, 19>;
        for (int i = 1; i <= 18; ++i)
            if (i != 17) (*Glyphs)[size_t(i)] = MakeGlyph(i);
        qAddPostRoutine(FreeGlyphs);
    }
    return (*Glyphs)[size_t(index)];
}
