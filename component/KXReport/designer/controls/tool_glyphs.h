#pragma once
// Glyphs of the palette and the field lists: the library's bitmap of that resource name, or a
// small lettered placeholder while the library holds none.
#include <QIcon>
#include <QPixmap>

QPixmap KXToolPixmap(const QString& resourceName, const QString& caption, int size = 24);
QIcon KXToolGlyph(const QString& resourceName, const QString& caption);
