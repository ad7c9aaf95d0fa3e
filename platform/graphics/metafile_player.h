#pragma once
// Plays stored metafiles onto a painter: the records layouts and their pictures use (lines,
// shapes, text, bitmaps, pens, brushes, fonts, clipping, saved states, window and viewport
// mapping), drawn with the device layer's rules. Records it does not know are skipped; a
// damaged record draws wrongly or not at all but never reads outside the data. Objects live in
// the table the header sizes, pattern brushes decode only the 8 x 8 pixels they draw with, and a
// picture that needs more bitmap pixels or nested saved states than one picture may raises
// EInvalidGraphic "Metafile is too large to draw". One-pixel pens, their dashes, hatches and
// the default font keep their size on the screen the picture was made for as it is magnified.
#include <QRect>
#include <QRectF>
#include <string_view>

class QPainter;

// Plays an enhanced metafile (header record first) with its picture frame mapped onto
// `target`, in the painter's coordinates.
void PlayEnhancedMetafile(QPainter& painter, std::string_view emf, const QRectF& target);

// Plays the records of a Windows metafile (its 18-byte header first, the placeable header
// already removed) with the logical rectangle `box`, of `inch` units per inch, mapped onto
// `target`.
void PlayWindowsMetafile(QPainter& painter, std::string_view wmf, const QRect& box, int inch,
                         const QRectF& target);
