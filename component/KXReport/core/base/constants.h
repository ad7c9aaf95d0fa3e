#pragma once
// The engine's fixed name tables: the special variable names whose values the report supplies
// while it builds, and the colour names that scripts know as constants.
#include "platform/graphics/types.h"
#include "platform/rtl/ansi_string.h"

#include <array>

constexpr int KXSpecialNameCount = 10;
constexpr int KXColorCount = 42;

struct TKXColorName {
    const char* Name;
    TColor Color;
};

// "_KX_Page", "_KX_ApplicationPath", ... "_KX_TotalPages", in the order the report knows them.
const std::array<const char*, KXSpecialNameCount>& KXSpecialNames();
// The 17 fixed colours ("clWhite" ... "clTransparent", the last being the no-colour value),
// then the 25 system colours in the order of their indexes.
const std::array<TKXColorName, KXColorCount>& KXColorNames();
