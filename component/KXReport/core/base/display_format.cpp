/*
 * Turns values into text by a small record of kind, preset, decimals and separator.
 * KXSplitDisplayFormat cuts a format suffix off an expression, and KXParseDisplayFormat turns its
 * first letter into a kind, leaving the rest as the pattern. KXFormatValue then takes record and
 * pattern and dispatches on the kind. Separators come from the shared FormatSettings(), which is
 * changed only for the length of a call and put back by a guard object.
 */
#include "core/base/display_format.h"

#include "core/base/resource_manager.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/variant.h"

#include <exception>

namespace {

// The preset texts live in the string table, so a language change reaches them.
constexpr int FirstDatePresetText = 47174;
constexpr int FirstTimePresetText = 47181;
constexpr int FirstBooleanPresetText = 47169;
constexpr int DatePresetCount = 7;
constexpr int TimePresetCount = 4;
constexpr int BooleanPresetCount = 4;
constexpr int MaxPatternLength = 255;

// A preset below count picks a string by offset, so date preset 2 loads text 47176; the custom
// preset equals count (7 for dates) and so yields the caller's pattern.
AnsiString PresetText(int firstText, int count, uint8_t preset, const AnsiString& custom) {
    return preset < count ? KXLoadText(firstText + preset) : custom;
}

// Changes the shared decimal separator without restoring it; the guard in KXFormatValue does that,
// so call this only beneath one.
AnsiString FormatNumber(const Variant& value, const TKXDisplayFormat& record, const AnsiString& pattern) {
    // A record whose separator was never set would put a NUL byte into the text.
    if (record.DecimalSeparator != '\0') FormatSettings().DecimalSeparator = record.DecimalSeparator;
    const double number = value.AsDouble();
    const AnsiString decimals(record.Decimals, '#');
    // With Decimals 2 and "." and "," as separators, 1234.5 gives "1234.5", "1234.50", "1,234.5"
    // and "1,234.50" for presets 0 to 3.
    switch (record.Preset) {
    case 0:
        return FormatFloat("##0." + decimals, number);
    case 1:
        return FloatToStrF(number, ffFixed, 15, record.Decimals);
    case 2:
        return FormatFloat("#,##0." + decimals, number);
    case 3:
        return FloatToStrF(number, ffNumber, 15, record.Decimals);
    default:
        return FormatFloat(pattern, number);
    }
}

// The pair reads "false;true": with "No;Yes", 0 gives "No" and any other number "Yes". Without a
// semicolon the whole text stands for true, and false is empty.
AnsiString FormatBoolean(const Variant& value, uint8_t preset, const AnsiString& pattern) {
    const AnsiString pair = PresetText(FirstBooleanPresetText, BooleanPresetCount, preset, pattern);
    const size_t semicolon = pair.find(';');
    if (value.AsInteger() != 0) return semicolon == AnsiString::npos ? pair : pair.substr(semicolon + 1);
    return semicolon == AnsiString::npos ? AnsiString() : pair.substr(0, semicolon);
}

AnsiString FormatByKind(const Variant& value, const TKXDisplayFormat& record, const AnsiString& pattern) {
    switch (record.Kind) {
    case kxfkText:
        return VarToStr(value);
    case kxfkNumber:
        return FormatNumber(value, record, pattern);
    case kxfkDate:
        return KXFormatDateTime(PresetText(FirstDatePresetText, DatePresetCount, record.Preset, pattern),
                                value.AsDate());
    case kxfkTime:
        return FormatDateTime(PresetText(FirstTimePresetText, TimePresetCount, record.Preset, pattern),
                              value.AsDate());
    case kxfkBoolean:
        return FormatBoolean(value, record.Preset, pattern);
    // The record is stored as raw bytes, so its kind can be any number; an unknown one shows
    // nothing.
    default:
        return {};
    }
}

// Puts one format setting back as it was when it goes out of scope, on every path. Formatting a
// value switches one separator at most; copying the whole record cost more than the formatting.
class SettingKept {
  public:
    explicit SettingKept(char& setting) : FSetting(setting), FSaved(setting) {}
    ~SettingKept() { FSetting = FSaved; }
    SettingKept(const SettingKept&) = delete;
    SettingKept& operator=(const SettingKept&) = delete;

  private:
    char& FSetting;
    const char FSaved;
};

bool IsBlankText(const Variant& value) {
    return value.IsString() && Trim(value.AsString()).empty();
}

} // namespace

void KXParseDisplayFormat(AnsiString& format, TKXDisplayFormat& record) {
    if (format.empty()) {
        record.Kind = kxfkText;
        record.Preset = 0;
        record.DecimalSeparator = FormatSettings().DecimalSeparator;
        return;
    }
    const char letter = format[0];
    if ((letter >= '0' && letter <= '9') || letter == 'N' || letter == 'n') {
        record.Kind = kxfkNumber;
        record.Preset = KXNumberCustomPreset;
        record.DecimalSeparator = '.';
    } else if (letter == 'D' || letter == 'd') {
        record.Kind = kxfkDate;
        record.Preset = KXDateCustomPreset;
    } else if (letter == 'T' || letter == 't') {
        record.Kind = kxfkTime;
        record.Preset = KXTimeCustomPreset;
    } else if (letter == 'B' || letter == 'b') {
        record.Kind = kxfkBoolean;
        record.Preset = KXBooleanCustomPreset;
    } else {
        return;
    }
    // Copy counts from 1, so this drops just the first character: "N0.00" leaves "0.00".
    format = Copy(format, 2, MaxPatternLength);
}

void KXSplitDisplayFormat(const TKXObjectFormat* object, AnsiString& expression, AnsiString& format,
                          TKXDisplayFormat& record) {
    record = object ? object->Record : TKXDisplayFormat{kxfkText, 0, 0, '.'};
    format = object ? object->DisplayFormat : AnsiString();
    int position = Pos(" #", expression);
    // " :" is tried only when " #" is nowhere in the text. Pos counts from 1: in "Total #N0.00" it
    // gives 6, so the format starts at index 7 and the expression keeps 5 characters.
    if (position == 0) position = Pos(" :", expression);
    if (position == 0) return;
    format = expression.substr(position + 1);
    expression.resize(position - 1);
    KXParseDisplayFormat(format, record);
}

AnsiString KXFormatValue(const Variant& value, const TKXDisplayFormat& record, const AnsiString& pattern,
                         bool /*unused*/) {
    if (value.IsEmptyOrNull()) return {};
    if (IsBlankText(value)) return value.AsString();
    // Declared outside the try block, so the separator is put back on the normal and the fallback
    // path alike.
    const SettingKept restore(FormatSettings().DecimalSeparator);
    try {
        return FormatByKind(value, record, pattern);
    } catch (const std::exception&) {
        return VarToStr(value);
    }
}

AnsiString KXFormatDateTime(const AnsiString& pattern, TDateTime value) {
    // In a pattern "/" stands for the current date separator, so setting that to "/" makes it
    // print as written; other patterns need no switch.
    if (pattern.find('/') == AnsiString::npos) return FormatDateTime(pattern, value);
    const SettingKept restore(FormatSettings().DateSeparator);
    FormatSettings().DateSeparator = '/';
    return FormatDateTime(pattern, value);
}
