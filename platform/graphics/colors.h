#pragma once
// Colours between the stored 32-bit form, Qt and text: system colours resolve to the fixed
// reference values of types.h, and colour identifiers are the class library's ("clRed").
#include "platform/graphics/types.h"
#include "platform/rtl/ansi_string.h"

#include <QColor>
#include <functional>

// The colour Qt draws with. Only the low 24 bits count, so clNone draws as white, as the
// device layer took it.
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor& color);

// The identifier of a colour that has one ("clRed", "clBtnFace", "clNone").
bool ColorToIdent(TColor color, AnsiString& ident);
// The colour of an identifier, compared without regard to case.
bool IdentToColor(std::string_view ident, TColor& color);
// Every colour identifier with its colour, in the class library's order.
void ForEachColorIdent(const std::function<void(const char* ident, TColor color)>& visit);
// The identifier, or "$" and eight hexadecimal digits for a colour without one.
AnsiString ColorToString(TColor color);
// An identifier or an integer text ("$FF0000", "255"); raises EConvertError otherwise.
TColor StringToColor(std::string_view text);
