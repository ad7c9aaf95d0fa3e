#pragma once
// Tolerant number reading, colour and version texts, delimited fields and quote handling of
// the engine's utility layer. All positions are 1-based byte positions.
#include "platform/graphics/types.h"
#include "platform/rtl/ansi_string.h"

// Trims blanks, drops everything before the first digit, "-" or decimal separator followed by
// a digit and after the last digit, and removes the thousand separators of the format settings.
AnsiString KXCleanNumberText(std::string_view text);
// KXCleanNumberText, then the locale-aware conversion; 0 when that fails. Never raises.
double KXStrToFloat(std::string_view text);
// Whether KXStrToFloat reads the text without raising: it never raises, so always true.
bool KXIsFloatText(std::string_view text);
// The whole text is a number with "." as decimal point, an optional sign and exponent, and
// no separators or blanks.
bool KXIsStrictNumber(std::string_view text);
// Six upper-case hexadecimal digits in the order red, green, blue, system colours resolved.
AnsiString KXColorToRGBHex(TColor color);
// The platform family the engine reports to scripts and expressions: always "NT".
AnsiString KXGetWindowsVersion();
// The next field of a delimited text from `position`, which moves past the delimiter (-1 when
// the text is used up). A delimiter longer than one character is a word between blanks,
// found without regard to case.
AnsiString KXNextToken(std::string_view text, std::string_view delimiter, int& position);
// The n-th field (1-based) of a text whose fields each end with the character 1.
AnsiString KXExtractField(std::string_view text, int n);
// The text between enclosing double quotes, when it is longer than 2 bytes and has them.
AnsiString KXUnquote(std::string_view text);
// The text without any double or single quote.
AnsiString KXRemoveQuotes(std::string_view text);
