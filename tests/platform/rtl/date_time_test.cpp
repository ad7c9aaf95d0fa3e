/*
 * Pins down TDateTime, a count of days from 1899-12-30 whose fraction is the time of day, as it
 * passes between calendar fields, serial numbers and text. The tests go from encoding and decoding
 * through calendar arithmetic to formatting and parsing, and end by sending values through text
 * and back. Formatting and parsing read shared format settings; a test that changes them holds a
 * FormatSettingsChange, which restores them at the end of its scope, so the other tests can count
 * on the defaults.
 */
#include "platform/rtl/codepage.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Plain int fields let a table hold values outside the calendar, such as month 0 or year 10000.
struct Ymd {
    int Year, Month, Day;
};

Ymd decode(TDateTime value) {
    uint16_t y, m, d;
    DecodeDate(value, y, m, d);
    return {y, m, d};
}

// Read from the clock, so that expectations about missing or two-digit years stay right in later
// years.
int currentYear() {
    return decode(Date()).Year;
}

// Whole days are exact in a double, so the serials are compared for equality. 1900-03-01 is 61
// because 1900-01-01 is 2 and January and February add 31 + 28 days: that February has no 29th.
TEST(EncodeDate, SerialsAndTheirDates) {
    struct Case {
        Ymd Date;
        double Serial;
    };
    const Case cases[] = {
        {{1899, 12, 30}, 0},      {{1899, 12, 29}, -1},     {{1900, 1, 1}, 2},    {{1900, 3, 1}, 61},
        {{2000, 2, 29}, 36585},   {{2024, 3, 5}, 45356},    {{1, 1, 1}, -693593}, {{9999, 12, 31}, 2958465},
        {{1600, 2, 29}, -109512}, {{1800, 12, 31}, -36158},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Serial);
        EXPECT_EQ(EncodeDate(c.Date.Year, c.Date.Month, c.Date.Day), c.Serial);
        Ymd back = decode(c.Serial);
        EXPECT_EQ(back.Year, c.Date.Year);
        EXPECT_EQ(back.Month, c.Date.Month);
        EXPECT_EQ(back.Day, c.Date.Day);
    }
}

TEST(EncodeDate, RejectsDatesThatDoNotExist) {
    const Ymd bad[] = {{2001, 2, 29}, {1900, 2, 29}, {0, 1, 1},    {10000, 1, 1},
                       {2000, 13, 1}, {2000, 0, 1},  {2000, 1, 0}, {2000, 4, 31}};
    for (const Ymd& d : bad) {
        SCOPED_TRACE(d.Year * 10000 + d.Month * 100 + d.Day);
        // An arbitrary mark: a failed Try call must leave its output as it was.
        TDateTime value = 7;
        EXPECT_FALSE(TryEncodeDate(d.Year, d.Month, d.Day, value));
        EXPECT_EQ(value, 7);
    }
    EXPECT_THAT([] { EncodeDate(2001, 2, 29); },
                ThrowsMessage<EConvertError>(StrEq(KX_ANSI("日期的年、月或日超出范围。"))));
}

TEST(EncodeTime, RangeAndMessage) {
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    // The last millisecond of a day, one short of the 86400000 that would make a whole day.
    EXPECT_DOUBLE_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
    TDateTime t = 0;
    for (auto [h, m, s, ms] : {std::array{24, 0, 0, 0}, std::array{0, 60, 0, 0}, std::array{0, 0, 60, 0},
                               std::array{0, 0, 0, 1000}, std::array{-1, 0, 0, 0}})
        EXPECT_FALSE(TryEncodeTime(h, m, s, ms, t));
    EXPECT_THAT([] { EncodeTime(24, 0, 0, 0); },
                ThrowsMessage<EConvertError>(StrEq(KX_ANSI("时间的时、分、秒或毫秒超出范围。"))));
}

// The whole part, cut towards zero, gives the date, and the size of the fraction gives the time.
// So -1.25 is day -1 at 06:00, not day -2 at 18:00, and -0.5 means the same noon as 0.5.
TEST(DecodeTime, NegativeSerialsAndRoundingToMidnight) {
    struct Case {
        double Value;
        Ymd Date;
        int Hour, Minute, Second, MSec;
    };
    const Case cases[] = {
        // Before 1899-12-30 the fraction is still the time of day.
        {-1.25, {1899, 12, 29}, 6, 0, 0, 0},
        {-0.5, {1899, 12, 30}, 12, 0, 0, 0},
        {-700.75, {1898, 1, 29}, 18, 0, 0, 0},
        // Values are rounded to milliseconds first: a hair before midnight is the next day.
        {45356.99999999999, {2024, 3, 6}, 0, 0, 0, 0},
        {45356.0 + 86399999.4 / 86400000.0, {2024, 3, 5}, 23, 59, 59, 999},
        {45356.0 + (14 * 3600000 + 7 * 60000 + 9 * 1000 + 45) / 86400000.0, {2024, 3, 5}, 14, 7, 9, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        // Date and time are decoded by separate calls, so both must round to milliseconds in the
        // same way. If only the time did, a value just short of midnight would show 00:00 on the
        // old day.
        uint16_t h, n, s, ms;
        DecodeTime(c.Value, h, n, s, ms);
        EXPECT_EQ(h, c.Hour);
        EXPECT_EQ(n, c.Minute);
        EXPECT_EQ(s, c.Second);
        EXPECT_EQ(ms, c.MSec);
        Ymd d = decode(c.Value);
        // Packs the date into one number, such as 20240306, so that a mismatch shows the whole
        // date.
        EXPECT_EQ(d.Year * 10000 + d.Month * 100 + d.Day,
                  c.Date.Year * 10000 + c.Date.Month * 100 + c.Date.Day);
    }
    // A value far outside the calendar yields year 0 instead of raising.
    Ymd outside = decode(1e300);
    EXPECT_EQ(outside.Year, 0);
}

TEST(DateArithmetic, WeekDaysLeapYearsAndMonths) {
    // Days count from 1 for Sunday to 7 for Saturday.
    EXPECT_EQ(DayOfWeek(0), 7); // 1899-12-30 was a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 7) + 0.9), 1);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);
    // -1.5 is noon on 1899-12-29, a Friday. Rounding down to -2 would give Thursday, 5.
    EXPECT_EQ(DayOfWeek(-1.5), 6);
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);

    for (auto [year, leap] :
         {std::pair{1900, false}, {2000, true}, {2023, false}, {2024, true}, {2100, false}})
        EXPECT_EQ(IsLeapYear(year), leap) << year;
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2023, 2), 28);

    struct Case {
        Ymd From;
        int Months;
        Ymd To;
    };
    const Case cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}},    {{2023, 1, 31}, 1, {2023, 2, 28}},
        {{2024, 3, 31}, -1, {2024, 2, 29}},   {{2024, 12, 15}, 1, {2025, 1, 15}},
        {{2024, 1, 15}, -13, {2022, 12, 15}}, {{2024, 5, 31}, 12, {2025, 5, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Months);
        // A day missing from the target month becomes that month's last day, and the time must
        // survive. The quarter day is 06:00; before the base date it is subtracted instead, so the
        // last check below starts from -30.25 (1899-11-30 06:00) and expects 0.25.
        TDateTime from = EncodeDate(c.From.Year, c.From.Month, c.From.Day) + 0.25;
        EXPECT_EQ(IncMonth(from, c.Months), EncodeDate(c.To.Year, c.To.Month, c.To.Day) + 0.25);
    }
    // Month counts near the limits of int must raise, not wrap round to a date that looks valid.
    EXPECT_THROW(IncMonth(EncodeDate(2024, 1, 1), 2147483647), EConvertError);
    EXPECT_THROW(IncMonth(EncodeDate(2024, 1, 1), -2147483647), EConvertError);
    // The time of day survives before 1899-12-30 as well.
    EXPECT_EQ(IncMonth(EncodeDate(1899, 11, 30) - 0.25, 1), EncodeDate(1899, 12, 30) - 0.25 + 0.5);
}

TEST(DateArithmetic, NowIsToday) {
    TDateTime now = Now();
    EXPECT_EQ(std::trunc(now), Date());
    EXPECT_GE(Time(), 0);
    EXPECT_LT(Time(), 1);
    EXPECT_GT(currentYear(), 2000);
}

// 2024-03-05 (a Tuesday) 14:07:09.045.
const TDateTime kSample = 45356.0 + (14 * 3600000 + 7 * 60000 + 9 * 1000 + 45) / 86400000.0;

// One or two y give a two-digit year, three or four the full one. An m counts as minutes after an
// hour and as the month again after another field, hence "07" and then "03" in "hh mm dd mm".
// Quoted text is copied and does not affect the fields around it.
TEST(FormatDateTime, Specifiers) {
    struct Case {
        const char* Format; // UTF-8
        const char* Expected;
    };
    // A twelve-hour marker acts on hours that stand before it too, so the whole pattern must be
    // known before the first hour is written. Markers spelled in the pattern keep its letter case,
    // while ampm takes its text from the settings. Letters with no meaning are copied, and an
    // unclosed quote runs to the end.
    const Case cases[] = {
        {"yyyy-mm-dd", "2024-03-05"},
        {"yy.m.d", "24.3.5"},
        {"y yyy", "24 2024"},
        {"yyyy/mm/dd", "2024-03-05"}, // "/" is the settings' date separator
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"h:n:s.z", "14:7:9.45"},
        {"h:mm", "14:07"}, // m after h is minutes
        {"hh'h'mm", "14h07"},
        {"hh mm dd mm", "14 07 05 03"},
        {"H:MM", "14:07"},
        {"mmm mmmm", "三月 三月"},
        {"ddd dddd", "星期二 星期二"},
        {"dddd yyyy'年'M'月'd'日'", "星期二 2024年3月5日"},
        {"yyyy\"年\"mm\"月\"dd\"日\"", "2024年03月05日"},
        {"ddddd", "2024-3-5"},
        {"dddddd", "2024年3月5日"},
        {"c", "2024-3-5 14:07:09"},
        {"", "2024-3-5 14:07:09"}, // no pattern is "c"
        {"t", "14:07"},
        {"tt", "14:07:09"},
        {"h:nn am/pm", "2:07 pm"},
        {"hh:nn AM/PM", "02:07 PM"},
        {"h a/p", "2 p"},
        {"h ampm", "2 下午"},
        {"ampm h", "下午 2"},
        {"hh 'a' hh", "14 a 14"},
        {"aaaa", "星期二"},
        {"'yyyy' yyyy", "yyyy 2024"},
        {"'unclosed", "unclosed"},
        {"x,q!", "x,q!"},
        {"年月日", "年月日"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        // The table is UTF-8 for reading; the formatter works on code page 936, so pattern and
        // result are converted on the way in and out.
        EXPECT_EQ(cp936::ToUtf8(FormatDateTime(KX_ANSI(c.Format), kSample)), c.Expected);
    }
}

// Hours 0 and 12 both show as 12, and from 13 on 12 is taken off: 23 becomes 11 pm.
TEST(FormatDateTime, HoursOnTheTwelveHourClock) {
    struct Case {
        int Hour;
        const char* Expected;
    };
    const Case cases[] = {{0, "12 am"},  {1, "1 am"},  {11, "11 am"},
                          {12, "12 pm"}, {13, "1 pm"}, {23, "11 pm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Hour);
        EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(c.Hour, 0, 0, 0)), c.Expected);
    }
}

TEST(FormatDateTime, TrailBytesAreNeverSpecifiers) {
    // 0x81 0x64 has the trail byte 'd', 0x81 0x61 the trail byte 'a' (which must not switch
    // the hour to the 12-hour clock through "a/p").
    EXPECT_EQ(FormatDateTime("yyyy\x81\x64", kSample), "2024\x81\x64");
    // The slash still turns into the date separator, and the p after it is plain text.
    EXPECT_EQ(FormatDateTime("hh\x81\x61/p", kSample), "14\x81\x61-p");
    // Here the trail byte is an apostrophe, which must not close the quoted text. The expected
    // literal is split because "24" would otherwise be read as more digits of the hex escape.
    EXPECT_EQ(FormatDateTime("'\x81\x27'yy", kSample), "\x81\x27"
                                                       "24");
}

TEST(FormatDateTime, SeparatorsFollowTheSettings) {
    {
        FormatSettingsChange scope;
        FormatSettings().DateSeparator = '/';
        FormatSettings().TimeSeparator = '.';
        EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", kSample), "2024/03/05 14.07");
        EXPECT_EQ(DateToStr(kSample), "2024-3-5"); // the short format's '-' is literal text
    }
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", kSample), "2024-03-05 14:07");
}

TEST(FormatDateTime, NestedFormatsStopRecursing) {
    FormatSettingsChange scope;
    // The short date format refers to itself. The inner ddddd expands to nothing, which leaves the
    // single bar and ends the recursion.
    FormatSettings().ShortDateFormat = "ddddd|";
    EXPECT_EQ(FormatDateTime("ddddd", kSample), "|");
}

// The general format leaves the time out when it is exactly midnight, but keeps the date even for
// serial day 0.
TEST(DateTimeToStr, TimeLeftOutAtMidnight) {
    EXPECT_EQ(FormatDateTime("", EncodeDate(2024, 3, 5)), "2024-3-5");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "2024-3-5");
    EXPECT_EQ(DateTimeToStr(kSample), "2024-3-5 14:07:09");
    EXPECT_EQ(DateTimeToStr(0.5), "1899-12-30 12:00:00");
    EXPECT_EQ(DateToStr(kSample), "2024-3-5");
    EXPECT_EQ(TimeToStr(kSample), "14:07:09");
}

// The order of day, month and year comes from the short date format, and the separator from its
// own setting. Letters inside quotes must not count: the y in 'year' would otherwise put the year
// first.
TEST(StrToDate, ReadsTheShortDateOrder) {
    struct Case {
        const char* ShortFormat;
        char Separator;
        const char* Text;
        Ymd Expected;
    };
    const Case cases[] = {
        {"yyyy-M-d", '-', "2024-3-5", {2024, 3, 5}},
        {"yyyy-M-d", '-', " 2024 - 03 - 05 ", {2024, 3, 5}},
        {"yyyy-M-d", '-', "24-3-5", {2024, 3, 5}},
        {"yyyy-M-d", '-', "99-12-31", {1999, 12, 31}},
        {"dd/MM/yyyy", '/', "5/3/2024", {2024, 3, 5}},
        {"M/d/yyyy", '/', "3/5/2024", {2024, 3, 5}},
        {"'year' d.M.yyyy", '.', "5.3.2024", {2024, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        FormatSettingsChange scope;
        FormatSettings().ShortDateFormat = c.ShortFormat;
        FormatSettings().DateSeparator = c.Separator;
        EXPECT_EQ(StrToDate(c.Text), EncodeDate(c.Expected.Year, c.Expected.Month, c.Expected.Day));
    }
    // Two numbers are taken as month and day, and the year comes from the clock.
    EXPECT_EQ(StrToDate("3-5"), EncodeDate(currentYear(), 3, 5));
}

// A positive window places the year in the hundred years that begin that many years before the
// current one. In 2024 a window of 50 covers 1974 to 2073, so 49 becomes 2049 and 99 becomes 1999.
// Window 0 keeps the current century.
TEST(StrToDate, TwoDigitYearsFollowTheCenturyWindow) {
    FormatSettingsChange scope;
    int year = currentYear();
    for (int window : {50, 10, 0}) {
        FormatSettings().TwoDigitYearCenturyWindow = window;
        for (int yy : {0, 30, 49, 50, 99}) {
            SCOPED_TRACE(window * 100 + yy);
            // to_string gives 0 as a single digit, so "0-1-1" also checks that one digit is
            // expanded like two.
            int expanded = decode(StrToDate(std::to_string(yy) + "-1-1")).Year;
            EXPECT_EQ(expanded % 100, yy);
            if (window > 0) {
                EXPECT_GE(expanded, year - window);
                EXPECT_LT(expanded, year - window + 100);
            } else {
                EXPECT_EQ(expanded / 100, year / 100);
            }
        }
    }
}

TEST(StrToDate, RejectsWithTheConversionMessage) {
    // The whole text must be a date in the set order and separator: a slash, trailing text, a
    // doubled separator or an added time each spoils it. "2024-3" fails because two numbers mean
    // month and day, and 2024 is no month.
    for (const char* text :
         {"", "abc", "2024-2-30", "2024/3/5", "2024-3-5x", "2024-3", "2024--3-5", "2024-3-5 1:00"}) {
        SCOPED_TRACE(text);
        TDateTime value = 7;
        EXPECT_FALSE(TryStrToDate(text, value));
        EXPECT_EQ(value, 7);
    }
    EXPECT_THAT([] { StrToDate("abc"); }, ThrowsMessage<EConvertError>(StrEq(KX_ANSI("“abc”不是有效的日期。"))));
}

TEST(StrToTime, HoursMinutesSecondsAndMarkers) {
    struct Case {
        const char* Text; // UTF-8
        int Hour, Minute, Second, MSec;
    };
    // Minutes and seconds may be left out, and a marker may stand before or after the time. With a
    // marker 12 am is hour 0 and 12 pm stays 12. Digits after the point are a count of
    // milliseconds, not a decimal fraction: ".5" is 5 ms.
    const Case cases[] = {
        {"14:07", 14, 7, 0, 0},      {"14:07:09", 14, 7, 9, 0},
        {" 9:5:3 ", 9, 5, 3, 0},     {"14", 14, 0, 0, 0},
        {"2:07 pm", 14, 7, 0, 0},    {"2:07 PM", 14, 7, 0, 0},
        {"12:00 am", 0, 0, 0, 0},    {"12:30 pm", 12, 30, 0, 0},
        {"下午2:07", 14, 7, 0, 0},   {"上午 11:59:59", 11, 59, 59, 0},
        {"14:07:09.5", 14, 7, 9, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(StrToTime(KX_ANSI(c.Text)), EncodeTime(c.Hour, c.Minute, c.Second, c.MSec));
    }
    // With a marker the hour must lie between 1 and 12, which rules out both 13:00 pm and 0:10 am.
    for (const char* text : {"", "x", "25:00", "13:00 pm", "0:10 am", "14:", "14:60", "14:07x"}) {
        SCOPED_TRACE(text);
        TDateTime value = 7;
        EXPECT_FALSE(TryStrToTime(text, value));
    }
    EXPECT_THAT([] { StrToTime("x"); }, ThrowsMessage<EConvertError>(StrEq(KX_ANSI("“x”不是有效的时间。"))));
}

TEST(StrToDateTime, DateTimeOrEither) {
    EXPECT_EQ(StrToDateTime("2024-3-5 14:07:09"), EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0));
    EXPECT_EQ(StrToDateTime("2024-3-5"), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDateTime("14:07"), EncodeTime(14, 7, 0, 0));
    // On a negative day the time is subtracted: -1 - 0.25. Adding it would give -0.75, which is
    // 18:00 on the following day.
    EXPECT_EQ(StrToDateTime("1899-12-29 06:00"), -1.25);
    TDateTime value = 0;
    EXPECT_FALSE(TryStrToDateTime("2024-3-5 14:07 x", value));
    EXPECT_THAT([] { StrToDateTime("2024-3-5 x"); },
                ThrowsMessage<EConvertError>(StrEq(KX_ANSI("“2024-3-5 x”不是有效的日期和时间。"))));
}

TEST(StrToDateTime, RoundTripsTheDefaultText) {
    // The subtracted times are still times on the named day: 0001-01-01 less 0.75 is 18:00 on that
    // first day, not a moment before the calendar starts.
    for (TDateTime value : {0.0, kSample, EncodeDate(2024, 3, 5), EncodeDate(1, 1, 1) - 0.75,
                            EncodeDate(1850, 6, 1) - EncodeTime(23, 59, 59, 0), EncodeDate(9999, 12, 31)}) {
        SCOPED_TRACE(value);
        TDateTime seconds = std::round(value * 86400) / 86400; // the text holds whole seconds
        // 1e-9 of a day is under a tenth of a millisecond, enough for rounding in the double but
        // far less than a wrong second.
        EXPECT_NEAR(StrToDateTime(DateTimeToStr(value)), seconds, 1e-9);
    }
}

} // namespace
