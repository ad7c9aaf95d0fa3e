#pragma once
// Finding an expression in square brackets inside memo text, and the name comparison used for
// object, band, dataset and variable names all over the engine.
#include "platform/rtl/ansi_string.h"

// Same length in bytes and equal ignoring case (double-byte aware).
bool KXSameText(std::string_view a, std::string_view b);

// Scans the bracketed expression whose "[" stands at the 1-based position `start`: `end`
// receives the position of the matching "]" and `inner` the bytes between the brackets.
// Brackets inside single or double quotes don't count, and neither does a bracket byte that is
// the second half of a double-byte character. When the brackets never close, `end` is the
// text's length. When `start` is at or beyond the text's last byte nothing is scanned: `end`
// equals `start` and `inner` is empty.
void KXGetBracketText(std::string_view text, int& start, int& end, AnsiString& inner);
