#pragma once
// The numbered UI texts the engine keeps in tables from its start: the default character set
// of new objects' fonts, the function categories of the expression builder, the band type
// names and the display-format presets. KXLoadTextTables fills them (and recreates the function
// libraries so that their descriptions carry the loaded category names); KXFreeTextTables
// empties them when the engine stops.
#include "platform/rtl/ansi_string.h"

#include <array>

enum TKXFunctionCategory {
    kxfcStatistics,
    kxfcDateTime,
    kxfcString,
    kxfcOther,
    kxfcMath,
    kxfcLogic,
    kxfcInterpreter,
};

struct TKXTextTables {
    std::array<AnsiString, 7> Categories;     // by TKXFunctionCategory
    std::array<AnsiString, 18> BandTypeNames; // by band type, "无" last
    std::array<AnsiString, 4> BooleanFormats;
    std::array<AnsiString, 7> DateFormats;
    std::array<AnsiString, 4> TimeFormats;
};

// Empty (and 0) until KXLoadTextTables has run.
const TKXTextTables& KXTextTables();
// The character set of the fonts of newly created objects.
int KXDefaultCharset();
void KXLoadTextTables();
void KXFreeTextTables();
