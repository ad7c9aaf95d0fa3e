#pragma once
// Number text in both directions with the class library's rules, reading the process-wide
// format settings (decimal and thousand separators, currency) at call time.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/currency.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <variant>

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

AnsiString IntToStr(int64_t value);
AnsiString IntToHex(int64_t value, int digits); // upper-case digits, at least `digits` of them
// Decimal, with optional sign, surrounding blanks allowed and "$" or "0x" for hexadecimal;
// raises EConvertError "'<text>' is not a valid integer value".
int StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
int StrToIntDef(std::string_view text, int defaultValue);
bool TryStrToInt(std::string_view text, int& value);
bool TryStrToInt64(std::string_view text, int64_t& value);

// General form with 15 significant digits: no trailing zeros, no separator for whole values,
// exponent form ("1E15") where the class library switches to it.
AnsiString FloatToStr(double value);
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// Pattern formatting: sections "pos;neg;zero", '0', '#', '.', ',', "E+"/"E-"/"e+"/"e-",
// quoted literal text; decimal rounding half away from zero.
AnsiString FormatFloat(std::string_view format, double value);
AnsiString FormatCurr(std::string_view format, Currency value);
AnsiString CurrToStr(Currency value);
// The standard formats over the exact digits of a currency (precision is all of its digits).
AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits);
// The decimal separator of the settings; blanks around the number allowed; no thousand
// separators; raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text);
bool TryStrToFloat(std::string_view text, double& value);
double StrToFloatDef(std::string_view text, double defaultValue);
Currency StrToCurr(std::string_view text);
bool TryStrToCurr(std::string_view text, Currency& value);

// --- Format --------------------------------------------------------------------------------

// One argument of Format, as the class library's "array of const" carried it.
struct TVarRec {
    std::variant<int64_t, double, AnsiString, const void*> Value;
    TVarRec(int v) : Value(int64_t(v)) {}
    TVarRec(unsigned v) : Value(int64_t(v)) {}
    TVarRec(long v) : Value(int64_t(v)) {}
    TVarRec(long long v) : Value(int64_t(v)) {}
    TVarRec(unsigned long v) : Value(int64_t(v)) {}
    TVarRec(double v) : Value(v) {}
    TVarRec(Currency v) : Value(v.ToDouble()) {}
    TVarRec(char v) : Value(AnsiString(1, v)) {}
    TVarRec(const char* v) : Value(AnsiString(v ? v : "")) {}
    TVarRec(std::string_view v) : Value(AnsiString(v)) {}
    TVarRec(const AnsiString& v) : Value(v) {}
    TVarRec(const void* v) : Value(v) {}
};

// The class library's Format: %[index:][-][width][.precision]type with types d, u, e, f, g,
// n, m, p, s, x and "*" for width or precision taken from the arguments; "%x" gives lower-case
// hexadecimal digits, "%X" upper-case ones. Raises EConvertError "Format '<format>' invalid or
// incompatible with argument", or "No argument for format '<format>'" when arguments run out.
AnsiString Format(std::string_view format, std::initializer_list<TVarRec> args);
// The same over arguments gathered at run time (a script's open array).
AnsiString Format(std::string_view format, std::span<const TVarRec> args);
