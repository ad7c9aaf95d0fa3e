#pragma once
// TDateTime: days since 1899-12-30 in the integer part, the time of day in the fraction; and
// the class library's date routines over it, reading the process-wide format settings.
#include "platform/rtl/ansi_string.h"

#include <cstdint>

using TDateTime = double;

constexpr TDateTime kMinutesPerDay = 1440;

// Raise EConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time);
void DecodeDate(TDateTime date, uint16_t& year, uint16_t& month, uint16_t& day);
void DecodeTime(TDateTime time, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec);
int DayOfWeek(TDateTime date); // 1 = Sunday .. 7 = Saturday
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
TDateTime IncMonth(TDateTime date, int months = 1); // day clipped to the month's length

TDateTime Now();
TDateTime Date();
TDateTime Time();

// The class library's pattern language: c d dd ddd dddd ddddd dddddd m mm mmm mmmm (minutes
// after h/hh) yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm / : and quoted text. An empty
// pattern is "c".
AnsiString FormatDateTime(std::string_view format, TDateTime value);
AnsiString DateToStr(TDateTime date);
AnsiString TimeToStr(TDateTime time);
AnsiString DateTimeToStr(TDateTime value); // time left out at midnight

// Short date order and separators of the settings; raise EConvertError
// "'<text>' is not a valid date" / "... time" / "... date and time".
TDateTime StrToDate(std::string_view text);
TDateTime StrToTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text);
bool TryStrToDate(std::string_view text, TDateTime& value);
bool TryStrToTime(std::string_view text, TDateTime& value);
bool TryStrToDateTime(std::string_view text, TDateTime& value);
