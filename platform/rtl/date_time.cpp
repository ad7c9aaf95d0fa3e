/*
 * Converts between day-count doubles, calendar fields and text. Decoding, weekday and formatting
 * start from one step that rounds the value to whole milliseconds and splits it into day and time
 * of day, so they agree near midnight; encoding goes the other way, through the count of days
 * before a year. Formatting walks a pattern and appends to an output string, while parsing moves a
 * cursor over the text and hands the numbers to the TryEncode functions, which check the ranges.
 * Patterns, names and separators come from the process-wide settings.
 */
#include "platform/rtl/date_time.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

constexpr int64_t kMSecsPerDay = 86400000;

// Days from 0001-01-01 (day 1) in the proleptic Gregorian calendar, as the class library's
// time stamps count them; TDateTime 0 (1899-12-30) is day 693594.
constexpr int64_t kDateDelta = 693594;

// Year 1 gives 0; year 1900 gives 1899 * 365 + 474 - 18 + 4 = 693595.
int64_t daysBeforeYear(int64_t year) {
    int64_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400;
}

// Counts from 1, so 1 March is 60, or 61 in a leap year.
int dayOfYear(int year, int month, int day) {
    int total = day;
    for (int m = 1; m < month; ++m)
        total += DaysInAMonth(year, m);
    return total;
}

// A date-time as whole days and milliseconds of the day. The value is rounded to milliseconds
// first, so a time a hair before midnight belongs to the next day; before 1899-12-30 the
// fraction still counts forwards from midnight (its absolute value is the time of day).
struct TimeStamp {
    int64_t Days; // days relative to 1899-12-30, the integer part
    int MSecs;
};

// -1.25 becomes -108000000 ms: the division truncates to day -1, and the absolute value modulo a
// day leaves 21600000 ms, which is 06:00.
TimeStamp toTimeStamp(TDateTime value) {
    // Written as a negated `<` so that NaN, which fails the comparison, takes this branch too. The
    // day returned makes `t` -1 in civilFromDays, below its valid range.
    if (!(std::fabs(value) < 3e6)) // far outside years 1..9999 (or NaN): decodes to zeros
        return {-kDateDelta - 1, 0};
    int64_t total = static_cast<int64_t>(std::nearbyint(value * double(kMSecsPerDay)));
    return {total / kMSecsPerDay, int((total < 0 ? -total : total) % kMSecsPerDay)};
}

struct CivilDate {
    int Year, Month, Day;
};

// Only years 1..9999 exist for the class library; other serials decode to zeros.
CivilDate civilFromDays(int64_t serialDays) {
    int64_t t = serialDays + kDateDelta; // 1 = 0001-01-01
    if (t < 1 || t > daysBeforeYear(10000)) return {0, 0, 0};
    // An estimate from the 146097 days of a 400-year cycle; the two loops then move it until
    // daysBeforeYear(year) < t <= daysBeforeYear(year + 1).
    int year = int((t - 1) * 400 / 146097) + 1;
    while (daysBeforeYear(year + 1) < t)
        ++year;
    while (daysBeforeYear(year) >= t)
        --year;
    int rest = int(t - daysBeforeYear(year));
    int month = 1;
    // Day 60 of a common year: 60 - 31 = 29, then 29 - 28 = 1, so 1 March.
    while (rest > DaysInAMonth(year, month))
        rest -= DaysInAMonth(year, month++);
    return {year, month, rest};
}

// --- formatting --------------------------------------------------------------------------

bool startsWithNoCase(std::string_view s, size_t i, std::string_view word) {
    // `i` must not exceed s.size(), or the unsigned subtraction wraps around and the length test
    // passes.
    return s.size() - i >= word.size() && SameText(s.substr(i, word.size()), word);
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

// Pads but never cuts: with `digits` 1, the number 10 is still written whole.
AnsiString padded(int number, int digits) {
    AnsiString text = std::to_string(number);
    if (int(text.size()) < digits) text.insert(0, size_t(digits) - text.size(), '0');
    return text;
}

// Renders one value with one pattern. The date and time fields are split off once, in the
// constructor, while the output and the 12-hour flag build up across nested patterns, so an
// instance serves a single Result call.
class DateTimeWriter {
  public:
    explicit DateTimeWriter(TDateTime value) : FValue(value) {
        TimeStamp ts = toTimeStamp(value);
        FDate = civilFromDays(ts.Days);
        FHour = ts.MSecs / 3600000;
        FMinute = ts.MSecs / 60000 % 60;
        FSecond = ts.MSecs / 1000 % 60;
        FMSec = ts.MSecs % 1000;
    }

    AnsiString Result(std::string_view format) {
        Append(format, 0);
        return FOut;
    }

  private:
    // A format named by a specifier (c, t, ddddd...) is expanded one level deep only, so a
    // setting that names itself cannot recurse forever.
    void Append(std::string_view f, int level) {
        // Level 0 is the caller's pattern and level 1 a format named by it; a t or ddddd found at
        // level 1 adds nothing.
        if (level > 1) return;
        char lastToken = ' ';
        size_t i = 0;
        while (i < f.size()) {
            if (CharLengthAt(f, i) == 2) { // a double-byte character is text, both bytes
                FOut.append(f.substr(i, 2));
                i += 2;
                continue;
            }
            char token = upper(f[i]);
            if (token >= 'A' && token <= 'Z') {
                // Only letters update `lastToken`, so in hh:mm the colon does not hide the hour
                // and mm means minutes. The token is then remembered as N, so a further mm is the
                // month again.
                if (token == 'M' && lastToken == 'H') token = 'N';
                lastToken = token;
            }
            i = Specifier(f, i, token, level);
        }
    }

    // Counts a run regardless of case (Mm is 2) and leaves `i` just past it.
    static int Count(std::string_view f, size_t& i) {
        char c = upper(f[i]);
        int count = 0;
        while (i < f.size() && upper(f[i]) == c) {
            ++count;
            ++i;
        }
        return count;
    }

    // Handles the specifier at `i`; returns the offset after it.
    size_t Specifier(std::string_view f, size_t i, char token, int level) {
        const TFormatSettings& fs = FormatSettings();
        size_t start = i;
        switch (token) {
        case 'Y':
            // Three y count as four: only one or two give the short year.
            FOut += Count(f, i) <= 2 ? padded(FDate.Year % 100, 2) : padded(FDate.Year, 4);
            break;
        case 'M':
            Month(Count(f, i));
            break;
        case 'D':
            Day(Count(f, i), level);
            break;
        case 'H':
            Hour(f, i);
            break;
        case 'N':
            // A longer run is consumed whole but padded to two digits only.
            FOut += padded(FMinute, std::min(Count(f, i), 2));
            break;
        case 'S':
            FOut += padded(FSecond, std::min(Count(f, i), 2));
            break;
        case 'Z':
            FOut += padded(FMSec, std::min(Count(f, i), 3));
            break;
        case 'T':
            Append(Count(f, i) == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, level + 1);
            break;
        case 'C':
            Count(f, i);
            Append(fs.ShortDateFormat, level + 1);
            // Milliseconds are not tested, so half a second past midnight prints the date alone.
            if (FHour != 0 || FMinute != 0 || FSecond != 0) {
                FOut += ' ';
                Append(fs.LongTimeFormat, level + 1);
            }
            break;
        case 'A':
            return AmPm(f, i);
        case '/':
            FOut += fs.DateSeparator;
            return i + 1;
        case ':':
            FOut += fs.TimeSeparator;
            return i + 1;
        case '"':
        case '\'':
            return Quoted(f, i);
        default:
            FOut += f[i];
            return i + 1;
        }
        // Count moves `i` by at least one; the fallback guarantees that Append's loop advances in
        // any case.
        return i > start ? i : start + 1;
    }

    void Month(int count) {
        const TFormatSettings& fs = FormatSettings();
        // A date outside the calendar has month 0. It can be printed as a number but must not
        // reach the name tables, where the index would be -1.
        if (count <= 2)
            FOut += padded(FDate.Month, count);
        else if (FDate.Month >= 1)
            FOut += count == 3 ? fs.ShortMonthNames[FDate.Month - 1] : fs.LongMonthNames[FDate.Month - 1];
    }

    void Day(int count, int level) {
        const TFormatSettings& fs = FormatSettings();
        // DayOfWeek stays in 1..7 even for a value outside the calendar, so this index is within
        // 0..6, with Sunday first.
        int weekDay = DayOfWeek(FValue) - 1;
        switch (count) {
        case 1:
        case 2:
            FOut += padded(FDate.Day, count);
            break;
        case 3:
            FOut += fs.ShortDayNames[weekDay];
            break;
        case 4:
            FOut += fs.LongDayNames[weekDay];
            break;
        case 5:
            Append(fs.ShortDateFormat, level + 1);
            break;
        default:
            Append(fs.LongDateFormat, level + 1);
            break;
        }
    }

    // The hour is on a 12-hour clock when an am/pm specifier follows before the next hour
    // specifier (or any other unquoted 'a').
    void Hour(std::string_view f, size_t& i) {
        // Count moves `i` past this run first, so the search below cannot stop at its own h. The
        // search uses `p` and leaves `i` alone; the marker itself is written when Append reaches
        // it.
        int count = std::min(Count(f, i), 2);
        bool quoted = false;
        for (size_t p = i; p < f.size(); p += size_t(CharLengthAt(f, p))) {
            char c = f[p];
            if (CharLengthAt(f, p) == 2) continue;
            if (c == '\'' || c == '"')
                quoted = !quoted;
            else if (quoted)
                continue;
            else if (c == 'h' || c == 'H')
                break;
            else if (c == 'a' || c == 'A') {
                // Another word starting with a, such as aaa, ends the search and leaves the flag
                // as it was.
                if (startsWithNoCase(f, p, "am/pm") || startsWithNoCase(f, p, "a/p") ||
                    startsWithNoCase(f, p, "ampm"))
                    FTwelveHour = true;
                break;
            }
        }
        int hour = FHour;
        // 0 becomes 12, 12 stays 12 and 15 becomes 3.
        if (FTwelveHour) hour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
        FOut += padded(hour, count);
    }

    size_t AmPm(std::string_view f, size_t i) {
        const TFormatSettings& fs = FormatSettings();
        bool pm = FHour >= 12;
        if (startsWithNoCase(f, i, "am/pm")) {
            // The marker is copied from the pattern, which keeps its case: at 15:00, AM/PM gives
            // PM and am/pm gives pm.
            FOut.append(f.substr(pm ? i + 3 : i, 2));
            FTwelveHour = true;
            return i + 5;
        }
        if (startsWithNoCase(f, i, "a/p")) {
            FOut += f[pm ? i + 2 : i];
            FTwelveHour = true;
            return i + 3;
        }
        if (startsWithNoCase(f, i, "ampm")) {
            FOut += pm ? fs.TimePMString : fs.TimeAMString;
            FTwelveHour = true;
            return i + 4;
        }
        int weekDay = DayOfWeek(FValue) - 1;
        // Tested before aaa, which would match the first three letters of this one.
        if (startsWithNoCase(f, i, "aaaa")) {
            FOut += fs.LongDayNames[weekDay];
            return i + 4;
        }
        if (startsWithNoCase(f, i, "aaa")) {
            FOut += fs.ShortDayNames[weekDay];
            return i + 3;
        }
        FOut += f[i];
        return i + 1;
    }

    size_t Quoted(std::string_view f, size_t i) {
        char quote = f[i];
        size_t p = i + 1;
        // Stepping by whole characters keeps a second byte that equals the quote from ending the
        // text. Without a closing quote the rest of the pattern is literal, and the last step may
        // pass the end, hence the min below.
        while (p < f.size() && f[p] != quote)
            p += size_t(CharLengthAt(f, p));
        FOut.append(f.substr(i + 1, std::min(p, f.size()) - i - 1));
        return p < f.size() ? p + 1 : f.size();
    }

    TDateTime FValue;
    CivilDate FDate;
    int FHour, FMinute, FSecond, FMSec;
    bool FTwelveHour = false;
    AnsiString FOut;
};

// --- parsing ------------------------------------------------------------------------------

enum class DateOrder { MDY, DMY, YMD };

// The order of the short date format's first day, month or year specifier.
DateOrder dateOrder(std::string_view format) {
    // Quoted text is skipped so that its letters do not decide the order; an unclosed quote ends
    // the search with month first. dd.mm.yyyy gives DMY.
    for (size_t i = 0; i < format.size(); i += size_t(CharLengthAt(format, i))) {
        if (format[i] == '\'' || format[i] == '"') {
            size_t close = format.find(format[i], i + 1);
            if (close == std::string_view::npos) break;
            // Now on the closing quote; the loop's own step moves past it.
            i = close;
            continue;
        }
        switch (upper(format[i])) {
        case 'Y':
            return DateOrder::YMD;
        case 'D':
            return DateOrder::DMY;
        case 'M':
            return DateOrder::MDY;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

// A cursor over the text being read, with the class library's scanning steps.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : FText(text) {}

    bool AtEnd() const { return FPos >= FText.size(); }
    size_t Position() const { return FPos; }
    void SetPosition(size_t pos) { FPos = pos; }

    void Blanks() {
        while (FPos < FText.size() && FText[FPos] == ' ')
            ++FPos;
    }

    // Up to four significant digits; `length` is how many characters were read.
    bool Number(int& value, int& length) {
        Blanks();
        size_t start = FPos;
        value = 0;
        // Stops once the value reaches 1000, so 12345 yields 1234 and leaves the 5 unread. That
        // also rules out overflow. Leading zeros are included in `length`.
        while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9' && value < 1000)
            value = value * 10 + (FText[FPos++] - '0');
        length = int(FPos - start);
        return length > 0;
    }

    // Blanks are skipped even when the character is not found, so a failed try may move the
    // cursor, but never past anything other than blanks.
    bool Char(char c) {
        Blanks();
        if (FPos < FText.size() && FText[FPos] == c) {
            ++FPos;
            return true;
        }
        return false;
    }

    bool Word(std::string_view word) {
        Blanks();
        // An empty word would match anywhere, so a marker left empty in the settings counts as not
        // found.
        if (word.empty() || !startsWithNoCase(FText, FPos, word)) return false;
        FPos += word.size();
        return true;
    }

  private:
    std::string_view FText;
    size_t FPos = 0;
};

int currentYear() {
    uint16_t year, month, day;
    DecodeDate(Date(), year, month, day);
    return year;
}

// A positive window places the year in the 100 years starting that many years before the current
// one. With a window of 50 in 2024 the base is 1974: 80 becomes 1980, while 24 first gives 1924,
// below the base, and so becomes 2024. A window of 0 keeps the current century.
int expandTwoDigitYear(int year) {
    int window = FormatSettings().TwoDigitYearCenturyWindow;
    int centuryBase = currentYear() - window;
    year += centuryBase / 100 * 100;
    if (window > 0 && year < centuryBase) year += 100;
    return year;
}

// Needs at least two numbers. On success trailing blanks are consumed too, so the caller can test
// AtEnd or go on to read a time.
bool scanDate(Scanner& s, TDateTime& date) {
    const TFormatSettings& fs = FormatSettings();
    int n1, n2, n3, l1, l2, l3;
    if (!(s.Number(n1, l1) && s.Char(fs.DateSeparator) && s.Number(n2, l2))) return false;
    DateOrder order = dateOrder(fs.ShortDateFormat);
    int y, m, d, yearLength;
    // After a second separator the third number is required: 1/2/ fails and does not fall back to
    // the current year.
    if (s.Char(fs.DateSeparator)) {
        if (!s.Number(n3, l3)) return false;
        switch (order) {
        case DateOrder::MDY:
            y = n3, yearLength = l3, m = n1, d = n2;
            break;
        case DateOrder::DMY:
            y = n3, yearLength = l3, m = n2, d = n1;
            break;
        default:
            y = n1, yearLength = l1, m = n2, d = n3;
            break;
        }
    } else { // day and month of the current year
        y = currentYear();
        yearLength = 4;
        // Year-first formats put the month before the day just as month-first ones do, so only DMY
        // swaps the two.
        m = order == DateOrder::DMY ? n2 : n1;
        d = order == DateOrder::DMY ? n1 : n2;
    }
    s.Blanks();
    // The characters read decide, not the value: 24 is expanded, but 0024 means the year 24.
    if (yearLength <= 2) y = expandTwoDigitYear(y);
    return TryEncodeDate(y, m, d, date);
}

// -1 when no marker was read, else the hour the marker adds (0 or 12).
int scanAmPm(Scanner& s) {
    const TFormatSettings& fs = FormatSettings();
    // The settings' markers are tried first; the English ones are accepted whatever the settings
    // say.
    if (s.Word(fs.TimeAMString) || s.Word("AM")) return 0;
    if (s.Word(fs.TimePMString) || s.Word("PM")) return 12;
    return -1;
}

// The marker may stand before or after the digits, and everything below the hour may be left out:
// 5 PM and PM 5 both give 17:00.
bool scanTime(Scanner& s, TDateTime& time) {
    const TFormatSettings& fs = FormatSettings();
    int baseHour = scanAmPm(s);
    int hour, minute = 0, second = 0, msec = 0, length;
    if (!s.Number(hour, length)) return false;
    if (s.Char(fs.TimeSeparator)) {
        if (!s.Number(minute, length)) return false;
        if (s.Char(fs.TimeSeparator)) {
            if (!s.Number(second, length)) return false;
            if (s.Char(fs.DecimalSeparator) && !s.Number(msec, length)) return false;
        }
    }
    if (baseHour < 0) baseHour = scanAmPm(s);
    if (baseHour >= 0) {
        // With a marker the hour must be 1..12; the modulo then makes 12 AM 0 and 12 PM 12.
        if (hour == 0 || hour > 12) return false;
        hour = hour % 12 + baseHour;
    }
    s.Blanks();
    return TryEncodeTime(hour, minute, second, msec, time);
}

// Before day 0 the time is subtracted, to match how toTimeStamp reads it: day -1 at 06:00 is -1 -
// 0.25 = -1.25.
TDateTime combine(TDateTime date, TDateTime time) {
    return date >= 0 ? date + time : date - time;
}

[[noreturn]] void invalid(const char* what, std::string_view text) {
    throw EConvertError(KXRtlText(what, {AnsiString(text)}));
}

} // namespace

// --- encoding and decoding ------------------------------------------------------------------

bool IsLeapYear(int year) {
    // 1900 is not a leap year, 2000 is.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// `date` is left untouched on failure. 1 January 1900 gives 693595 + 1 - 693594 = 2.
bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    date = double(daysBeforeYear(year) + dayOfYear(year, month, day) - kDateDelta);
    return true;
}

// Hour 24 and second 60 are refused. The sum is at most 86399999, so it fits an int and the result
// stays below 1.
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time) {
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 || msec < 0 ||
        msec >= 1000)
        return false;
    time = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(kMSecsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date)) throw EConvertError(KXRtlText(rtltext::BadDate));
    return date;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime time = 0;
    if (!TryEncodeTime(hour, minute, second, msec, time))
        throw EConvertError(KXRtlText(rtltext::BadTime));
    return time;
}

// All three parts are 0 when the value lies outside years 1..9999.
void DecodeDate(TDateTime date, uint16_t& year, uint16_t& month, uint16_t& day) {
    CivilDate c = civilFromDays(toTimeStamp(date).Days);
    year = uint16_t(c.Year);
    month = uint16_t(c.Month);
    day = uint16_t(c.Day);
}

// The parts come from milliseconds already rounded, so none of them can show 60 seconds or 1000
// ms. 0.5 is 43200000 ms, which is 12:00.
void DecodeTime(TDateTime time, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec) {
    int ms = toTimeStamp(time).MSecs;
    hour = uint16_t(ms / 3600000);
    minute = uint16_t(ms / 60000 % 60);
    second = uint16_t(ms / 1000 % 60);
    msec = uint16_t(ms % 1000);
}

// Day 693594, a Saturday, leaves 6 and gives 7. Adding 7 before the second modulo keeps the result
// in range when `t` is negative.
int DayOfWeek(TDateTime date) {
    int64_t t = toTimeStamp(date).Days + kDateDelta;
    return int((t % 7 + 7) % 7) + 1;
}

TDateTime IncMonth(TDateTime date, int months) {
    uint16_t y, m, d;
    DecodeDate(date, y, m, d);
    // Months since year 0 with January as 0: January 2023 plus 1 is 24277, which splits into year
    // 2023 and remainder 1, February.
    int64_t total = int64_t(y) * 12 + (m - 1) + months;
    // A negative total would leave a negative remainder for the month, so it stops here. Year 0
    // and the cap of 10000 are turned down by EncodeDate below.
    if (total < 0) throw EConvertError(KXRtlText(rtltext::BadDate));
    int year = int(std::min<int64_t>(total / 12, 10000)), month = int(total % 12) + 1;
    // 31 January plus one month becomes 28 or 29 February.
    TDateTime result = EncodeDate(year, month, std::min<int>(d, DaysInAMonth(year, month)));
    return combine(result, std::fabs(date - std::trunc(date)));
}

// Local time, cut to whole milliseconds. A leap second reported as 60 is lowered to 59, because
// EncodeTime would throw on it.
TDateTime Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), int(ts.tv_nsec / 1000000));
}

TDateTime Date() {
    return std::trunc(Now());
}

TDateTime Time() {
    TDateTime now = Now(); // read once, so that midnight cannot fall between two readings
    return now - std::trunc(now);
}

// --- text ----------------------------------------------------------------------------------

// No pattern at all is the "c" form, as in the class library; an empty format inside another
// ("ddddd" with an empty short date format) still prints nothing.
AnsiString FormatDateTime(std::string_view format, TDateTime value) {
    return DateTimeWriter(value).Result(format.empty() ? "c" : format);
}

AnsiString DateToStr(TDateTime date) {
    return FormatDateTime("ddddd", date);
}

AnsiString TimeToStr(TDateTime time) {
    return FormatDateTime("tt", time);
}

AnsiString DateTimeToStr(TDateTime value) {
    return FormatDateTime("c", value);
}

bool TryStrToDate(std::string_view text, TDateTime& value) {
    Scanner s(text);
    TDateTime date = 0;
    // Text left over after the date makes the whole conversion fail, and `value` then keeps what
    // it had.
    if (!scanDate(s, date) || !s.AtEnd()) return false;
    value = date;
    return true;
}

bool TryStrToTime(std::string_view text, TDateTime& value) {
    Scanner s(text);
    TDateTime time = 0;
    if (!scanTime(s, time) || !s.AtEnd()) return false;
    value = time;
    return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& value) {
    Scanner s(text);
    TDateTime date = 0, time = 0;
    // The text may end after the date, which then means midnight; otherwise a time must fill the
    // rest. Text that fails this way, such as 10:30 with a slash as date separator, is read again
    // from its start as a time alone, giving a value on day 0.
    if (scanDate(s, date) && (s.AtEnd() || (scanTime(s, time) && s.AtEnd()))) {
        value = combine(date, time);
        return true;
    }
    return TryStrToTime(text, value);
}

TDateTime StrToDate(std::string_view text) {
    TDateTime value = 0;
    if (!TryStrToDate(text, value)) invalid(rtltext::NotDate, text);
    return value;
}

TDateTime StrToTime(std::string_view text) {
    TDateTime value = 0;
    if (!TryStrToTime(text, value)) invalid(rtltext::NotTime, text);
    return value;
}

TDateTime StrToDateTime(std::string_view text) {
    TDateTime value = 0;
    if (!TryStrToDateTime(text, value)) invalid(rtltext::NotDateTime, text);
    return value;
}
