#pragma once
// The report glyphs drawn with QPainter: bands, report objects, dialog controls, data
// components, frame lines and the align and size tools.
#include <QPixmap>
#include <QString>

// The drawn glyph of that name (case ignored) at size x size pixels; a null pixmap when none.
QPixmap KXDrawnGlyph(const QString& name, int size);
