#pragma once

#include <QStringList>

// The font names layouts use that the library's alias table maps to installed fonts, in the
// table's order.
QStringList FontAliasFamilies();
