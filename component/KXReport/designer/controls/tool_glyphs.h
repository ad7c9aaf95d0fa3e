#pragma once
// Glyphs of the toolbars, menus, palette and field lists. A name is looked up, in this order, as
// a bitmap the library stores, as a common command drawn from the breeze icon theme, and as a
// report glyph drawn here; a small lettered placeholder is the last resort.
#include <QIcon>
#include <QPixmap>

class QObject;

QPixmap KXToolPixmap(const QString& resourceName, const QString& caption, int size = 24);
QIcon KXToolGlyph(const QString& resourceName, const QString& caption);
// The glyph of an action or button known by its object name (the grid designer's actions).
QIcon KXToolGlyph(const QObject& named);
// True when the name has a glyph of its own rather than the lettered placeholder.
bool KXHasToolGlyph(const QString& name);
