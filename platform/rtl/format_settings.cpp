/*
 * Builds the default format settings and keeps the single copy that the process shares.
 * FormatSettings creates it from Chinese on the first call and then returns the same object by
 * reference, so a change made through that reference is seen by every later caller until it is put
 * back.
 */
#include "platform/rtl/format_settings.h"

#include "platform/rtl/codepage.h"

TFormatSettings TFormatSettings::Chinese() {
    TFormatSettings s{};
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 2;
    s.ThousandSeparator = ',';
    s.DecimalSeparator = '.';
    s.CurrencyDecimals = 2;
    s.DateSeparator = '-';
    s.TimeSeparator = ':';
    s.ListSeparator = ',';
    s.CurrencyString = KX_ANSI("￥");
    s.ShortDateFormat = "yyyy-M-d";
    s.LongDateFormat = KX_ANSI("yyyy'年'M'月'd'日'");
    s.TimeAMString = KX_ANSI("上午");
    s.TimePMString = KX_ANSI("下午");
    s.ShortTimeFormat = "H:mm";
    s.LongTimeFormat = "H:mm:ss";
    const char* months[12] = {"一月", "二月", "三月", "四月", "五月",   "六月",
                              "七月", "八月", "九月", "十月", "十一月", "十二月"};
    // Short and long names are the same here; index 0 is January, so month m is at m - 1.
    for (int i = 0; i < 12; ++i)
        s.ShortMonthNames[i] = s.LongMonthNames[i] = KX_ANSI(months[i]);
    const char* days[7] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    for (int i = 0; i < 7; ++i)
        s.ShortDayNames[i] = s.LongDayNames[i] = KX_ANSI(days[i]);
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

TFormatSettings& FormatSettings() {
    // Built on first use: the Chinese texts go through the code page converter, which must not
    // run during static initialisation.
    static TFormatSettings settings = TFormatSettings::Chinese();
    return settings;
}
