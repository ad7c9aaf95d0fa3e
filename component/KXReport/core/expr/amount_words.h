#pragma once
// Numbers, amounts and dates spelled in words: Chinese capital amounts for cheques and
// invoices, Chinese numerals, Chinese dates and English words, and the small text and
// rounding helpers the standard functions share. All texts are code page 936.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/date_time.h"

#include <cstdint>

// The amount in capital words with 元, 角, 分 and 厘, "整" when there is no 分 digit.
AnsiString KXMoneyToChinese(Currency value);
// The number (a text) in lower-case Chinese numerals with two decimals at most; raises
// EConvertError for a text that is no number and for values of 1000000000 or more.
AnsiString KXNumberToChinese(std::string_view text);
// Every digit of the trimmed text as a capital numeral, without units; EConvertError for
// anything that is no digit.
AnsiString KXDigitsToChineseCapital(std::string_view text);
// The digit `position` places left of the decimal point (1 the units digit, -1 the tenths) as
// a capital numeral; empty for 0 and for places the number's text does not have.
AnsiString KXDigitToChineseCapital(double value, int position);
// Every decimal digit as one of ○一二三四五六七八九.
AnsiString KXDigitsToChinese(int64_t value);
// 二○○五年九月三十日.
AnsiString KXChinaDate(TDateTime date);
// English words: "one thousand and two hundred thirty-four and Cents fifty-six".
AnsiString KXNumberToWords(double value);
AnsiString KXIntegerToWords(uint32_t value);
// Jan .. Dec and January .. December; empty for anything but 1-12.
AnsiString KXEnglishShortMonthName(int month);
AnsiString KXEnglishLongMonthName(int month);
// To `decimals` places, halves away from zero; to a whole number, halves to even, when 0.
double KXRoundTo(double value, int decimals);
// The first byte upper-cased (a double-byte character stays as it is), the rest unchanged.
AnsiString KXNameCase(std::string_view text);
AnsiString KXReverseString(std::string_view text);
