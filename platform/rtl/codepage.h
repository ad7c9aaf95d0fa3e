#pragma once
// The one place where code page 936 text meets Unicode: Qt drawing and widgets, file names,
// SQL drivers that speak UTF-8 and UTF-8 source literals. A character that code page 936
// can't hold becomes "?"; bytes that are not valid code page 936 decode to "?".
#include "platform/rtl/ansi_string.h"

#include <QString>
#include <string>

namespace cp936 {

QString ToUnicode(std::string_view ansi);
AnsiString FromUnicode(const QString& text);
std::u16string ToUtf16(std::string_view ansi);
AnsiString FromUtf16(std::u16string_view text);
std::string ToUtf8(std::string_view ansi);
AnsiString FromUtf8(std::string_view utf8);

} // namespace cp936

// Source literals are UTF-8: `KX_ANSI("宋体")` gives its code page 936 bytes.
#define KX_ANSI(utf8Literal) (::cp936::FromUtf8(utf8Literal))
