#pragma once
// Display formats: the four-byte record stored with memos and text styles, the kind letter
// of a format string, the " #" / " :" suffix that attaches a format to one bracketed
// expression, and the formatting of a value by such a record through the runtime's number
// and date formatting.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/date_time.h"

#include <cstdint>

class Variant;

enum : uint8_t {
    kxfkText = 0,
    kxfkNumber = 1,
    kxfkDate = 2,
    kxfkTime = 3,
    kxfkBoolean = 4,
};

// The custom preset of each kind: the pattern string is used instead of a preset.
constexpr uint8_t KXNumberCustomPreset = 4;
constexpr uint8_t KXDateCustomPreset = 7;
constexpr uint8_t KXTimeCustomPreset = 4;
constexpr uint8_t KXBooleanCustomPreset = 4;

// Stored raw, four bytes in this order.
struct TKXDisplayFormat {
    uint8_t Kind = kxfkText;
    uint8_t Preset = 0;
    uint8_t Decimals = 0;        // number kind
    char DecimalSeparator = '.'; // number kind
    friend bool operator==(const TKXDisplayFormat&, const TKXDisplayFormat&) = default;
};
static_assert(sizeof(TKXDisplayFormat) == 4);

// What an object that shows values carries: its record and its custom pattern string.
struct TKXObjectFormat {
    TKXDisplayFormat Record;
    AnsiString DisplayFormat;
};

// Moves a leading kind letter ("N" or a digit, "D", "T", "B", either case) from the string
// into the record, choosing the kind's custom preset; an empty string means plain text; any
// other first character leaves both alone.
void KXParseDisplayFormat(AnsiString& format, TKXDisplayFormat& record);
// Separates "Expr #Format" or "Expr :Format" into the expression and its format; without a
// suffix the format is the object's own (plain text without an object).
void KXSplitDisplayFormat(const TKXObjectFormat* object, AnsiString& expression, AnsiString& format,
                          TKXDisplayFormat& record);
// Never raises: a value the kind cannot convert is shown as its plain text. Null and
// unassigned values give the empty text. `pattern` is the custom pattern or boolean pair.
AnsiString KXFormatValue(const Variant& value, const TKXDisplayFormat& record, const AnsiString& pattern,
                         bool unused = false);
// A pattern holding "/" prints "/" whatever the locale's date separator is.
AnsiString KXFormatDateTime(const AnsiString& pattern, TDateTime value);
