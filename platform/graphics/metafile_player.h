#pragma once
// Plays stored metafiles onto a painter: the records layouts and their pictures use (lines,
// shapes, text, bitmaps, pens, brushes, fonts, clipping, saved states, window and viewport
// mapping), drawn with the device layer's rules. Records it does not know are skipped; a
// damaged record draws wrongly or not at all but never reads outside the data.
#include <QRect>
#include <QRectF>
#include <string_view>

class QPainter;

// Plays an enhanced metafile (header record first) with its picture frame mapped onto
// `target`, in the painter's coordinates.
void PlayEnhancedMetafile(QPainter& painter, std::string_view emf, const QRectF& target);

// Plays the records of a Windows metafile (its 18-byte header first, the placeable header
// already removed) with the logical rectangle `box` mapped onto `target`.
void PlayWindowsMetafile(QPainter& painter, std::string_view wmf, const QRect& box, const QRectF& target);
