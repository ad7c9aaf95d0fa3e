#pragma once
// What the designers tell the user about a layout that was read with damage: once after the
// read, what was repaired and what was kept; and before saving it over the layout it came
// from, whether the damaged original may be replaced.
#include "platform/rtl/ansi_string.h"

class QWidget;
class TKXReport;

// When the report's last read met damage: shows the repairs, each on a line, and how many pages
// and objects were kept, and answers true; false (and nothing shown) otherwise. Once per read.
bool KXShowLoadDamageNotice(QWidget* parent, TKXReport& report);

// Asks whether the damaged layout `name` may be replaced by what was read of it; true for yes.
bool KXConfirmReplaceDamaged(QWidget* parent, const AnsiString& name);
