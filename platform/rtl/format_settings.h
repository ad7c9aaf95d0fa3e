#pragma once
// The process-wide format settings every formatting and parsing routine reads at call time.
// Defaults are those of a Chinese (PRC) desktop, whatever the Linux locale; code may change a
// value for the length of an operation (FormatSettingsChange restores it).
#include "platform/rtl/ansi_string.h"

#include <array>

struct TFormatSettings {
    unsigned char CurrencyFormat; // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    unsigned char NegCurrFormat;  // 0..15 as the class library numbers them
    char ThousandSeparator;
    char DecimalSeparator;
    unsigned char CurrencyDecimals;
    char DateSeparator;
    char TimeSeparator;
    char ListSeparator;
    AnsiString CurrencyString;
    AnsiString ShortDateFormat;
    AnsiString LongDateFormat;
    AnsiString TimeAMString;
    AnsiString TimePMString;
    AnsiString ShortTimeFormat;
    AnsiString LongTimeFormat;
    std::array<AnsiString, 12> ShortMonthNames;
    std::array<AnsiString, 12> LongMonthNames;
    std::array<AnsiString, 7> ShortDayNames; // [0] is Sunday
    std::array<AnsiString, 7> LongDayNames;
    int TwoDigitYearCenturyWindow;

    // The values of a Chinese (PRC) desktop.
    static TFormatSettings Chinese();
};

TFormatSettings& FormatSettings();

// Restores the whole record when it goes out of scope, on every path.
class FormatSettingsChange {
  public:
    FormatSettingsChange() : FSaved(FormatSettings()) {}
    ~FormatSettingsChange() { FormatSettings() = FSaved; }
    FormatSettingsChange(const FormatSettingsChange&) = delete;
    FormatSettingsChange& operator=(const FormatSettingsChange&) = delete;

  private:
    TFormatSettings FSaved;
};
