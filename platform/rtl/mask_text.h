#pragma once
// The masked edit's mask language applied to a finished text, as the class library's
// FormatMaskText did for texts typed into a masked edit.
#include "platform/rtl/ansi_string.h"

// Mask characters: 'L' 'A' 'C' '0' (required) and 'l' 'a' 'c' '9' '#' (optional) each take one
// character of `value`; ':' and '/' insert the settings' time and date separators, '_' a blank,
// '\' makes the next character literal, '!' fills from the end (blanks go in front), '>' and '<'
// take no place; every other character is inserted as it stands. Fields after a ';' in the last
// four characters ("mask;0; ") are not part of the mask. `value` holds only the characters typed
// into the mask's places (no literals); places it does not fill become blanks, and characters
// beyond the mask's places are kept at the end.
AnsiString FormatMaskText(std::string_view editMask, std::string_view value);
