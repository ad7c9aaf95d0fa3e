#pragma once
// The preview toolbar's glyphs: one shared list, drawn once on first need and kept until the
// library unloads. Indexes 1-16 and 18 hold a glyph; any other index gives an empty icon.
#include <QIcon>

const QIcon& KXPreviewGlyph(int index);
