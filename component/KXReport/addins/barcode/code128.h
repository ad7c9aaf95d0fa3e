#pragma once
// Code 128 with a forced code set, and its GS1-128 form (FNC1 after the start character): the
// symbols as module widths (bar, space, bar, ...), start, data, the modulo-103 check character
// and the stop. Set A takes ASCII 0 to 95, set B ASCII 32 to 127, set C pairs of digits (an odd
// count of digits gets a leading zero). Text a set cannot hold raises Exception.
#include "platform/rtl/ansi_string.h"

#include <vector>

enum class TCode128Set { A, B, C };

// The module widths of the whole symbol.
std::vector<int> KXCode128Modules(const AnsiString& text, TCode128Set set, bool gs1);
// The symbol values from the start character to the check character, for checks by hand.
std::vector<int> KXCode128Values(const AnsiString& text, TCode128Set set, bool gs1);
