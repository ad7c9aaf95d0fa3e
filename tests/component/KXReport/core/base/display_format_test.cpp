/*
 * Follows a display format from its text form to the printed value. Parsing takes a kind letter
 * off the front of the format and fills a record, splitting separates an expression from its
 * format suffix, and formatting turns a value into text by that record and the remaining pattern.
 * The last test checks that separators changed for one value do not stay in the shared settings.
 */
#include "core/base/display_format.h"

#include "platform/rtl/format_settings.h"
#include "platform/rtl/variant.h"

#include <gtest/gtest.h>

namespace {

TKXDisplayFormat Record(uint8_t kind, uint8_t preset, uint8_t decimals = 0, char separator = '.') {
    return {kind, preset, decimals, separator};
}

// A kind letter of either case is removed and selects the custom preset of its kind: 4 for
// numbers, times and booleans, 7 for dates. Numbers also reset the separator to a point, while the
// other letters keep it. Decimals stay at 3 throughout, and a format without a kind letter leaves
// both text and record alone.
TEST(DisplayFormatParse, KindLetterMovesIntoTheRecord) {
    struct Case {
        const char* format;
        const char* rest;
        TKXDisplayFormat record;
    };
    // Starts from values unlike the defaults, so a field that parsing leaves alone can be told
    // from one it resets.
    const TKXDisplayFormat start = Record(kxfkText, 1, 3, ',');
    const Case cases[] = {
        {"N", "", Record(kxfkNumber, 4, 3, '.')},
        {"n0.00", "0.00", Record(kxfkNumber, 4, 3, '.')},
        {"0.00", ".00", Record(kxfkNumber, 4, 3, '.')}, // a digit counts as the letter
        {"Dyyyy-mm-dd", "yyyy-mm-dd", Record(kxfkDate, 7, 3, ',')},
        {"thh:nn", "hh:nn", Record(kxfkTime, 4, 3, ',')},
        {"BNo;Yes", "No;Yes", Record(kxfkBoolean, 4, 3, ',')},
        {"#,##0.00", "#,##0.00", start},
        {"", "", Record(kxfkText, 0, 3, '.')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        AnsiString format = c.format;
        TKXDisplayFormat record = start;
        KXParseDisplayFormat(format, record);
        EXPECT_EQ(format, c.rest);
        EXPECT_EQ(record, c.record);
    }
}

// A suffix starts at " #" or " :" and is then parsed like any format: "Price #N0.00" splits into
// "Price" and "N0.00", and the N moves into the record, leaving "0.00". Without a suffix the
// object's own format and record apply, or plain text if there is no object.
TEST(DisplayFormatSplit, SuffixOverridesTheObjectsFormat) {
    const TKXObjectFormat memo{Record(kxfkDate, 1), "own"};
    struct Case {
        const char* text;
        bool withObject;
        const char* expression;
        const char* format;
        TKXDisplayFormat record;
    };
    const Case cases[] = {
        {"Amount #N#,##0.00", true, "Amount", "#,##0.00", Record(kxfkNumber, 4, 0, '.')},
        {"Price #N0.00", false, "Price", "0.00", Record(kxfkNumber, 4, 0, '.')},
        {"Date :Dyyyy-mm-dd", false, "Date", "yyyy-mm-dd", Record(kxfkDate, 7)},
        {"A #X :Dyy", false, "A", "X :Dyy", Record(kxfkText, 0)}, // " #" wins, no kind letter
        {"Total", true, "Total", "own", Record(kxfkDate, 1)},
        {"Total", false, "Total", "", Record(kxfkText, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AnsiString expression = c.text, format;
        // Filled with values no case expects, so a field left unset would show.
        TKXDisplayFormat record = Record(9, 9, 9, 'x');
        KXSplitDisplayFormat(c.withObject ? &memo : nullptr, expression, format, record);
        EXPECT_EQ(expression, c.expression);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(record, c.record);
    }
}

TEST(DisplayFormatValue, EveryKindAndPreset) {
    // Holds both a day and a time, so the date and time kinds can share one value.
    const Variant date = Variant::FromDate(EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0));
    struct Case {
        const char* name;
        Variant value;
        TKXDisplayFormat record;
        const char* pattern;
        const char* text;
    };
    // For 1234.5 with two decimals, number preset 0 gives 1234.5, 1 fixes the decimals (1234.50),
    // 2 adds thousands separators (1,234.5) and 3 does both (1,234.50). Text that is no number or
    // date passes through unchanged, and null or unassigned values give an empty string. In a
    // boolean pattern the part before the semicolon stands for zero.
    const Case cases[] = {
        {"text kind", Variant(1.5), Record(kxfkText, 0), "", "1.5"},
        {"number preset 0", Variant(1234.5), Record(kxfkNumber, 0, 2), "", "1234.5"},
        {"number preset 0 no decimals", Variant(1234.5), Record(kxfkNumber, 0, 0), "", "1235"},
        {"number preset 1", Variant(1234.5), Record(kxfkNumber, 1, 2), "", "1234.50"},
        {"number preset 2", Variant(1234.5), Record(kxfkNumber, 2, 2), "", "1,234.5"},
        {"number preset 3", Variant(1234.5), Record(kxfkNumber, 3, 2), "", "1,234.50"},
        {"number custom", Variant(1234.5), Record(kxfkNumber, 4), "#,##0.000", "1,234.500"},
        {"number negative", Variant(-1234.5), Record(kxfkNumber, 3, 1), "", "-1,234.5"},
        {"number separator", Variant(2.25), Record(kxfkNumber, 1, 2, ','), "", "2,25"},
        {"number from text", Variant("3"), Record(kxfkNumber, 1, 1), "", "3.0"},
        {"number on text", Variant("abc"), Record(kxfkNumber, 1, 2), "", "abc"},
        {"blank text kept", Variant("  "), Record(kxfkNumber, 1, 2), "", "  "},
        {"null", Variant::Null(), Record(kxfkNumber, 1, 2), "", ""},
        {"unassigned", Variant(), Record(kxfkBoolean, 1), "", ""},
        {"date preset 0", date, Record(kxfkDate, 0), "", "24.03.05"},
        {"date preset 4 slashes", date, Record(kxfkDate, 4), "", "2024/03/05"},
        {"date custom", date, Record(kxfkDate, 7), "yyyy-mm-dd", "2024-03-05"},
        {"date custom without pattern", date, Record(kxfkDate, 7), "", "2024-3-5 7:08:09"},
        {"date on text", Variant("abc"), Record(kxfkDate, 1), "", "abc"},
        {"time preset 0", date, Record(kxfkTime, 0), "", "07:08:09"},
        {"time preset 3", date, Record(kxfkTime, 3), "", "7:08"},
        {"time custom", date, Record(kxfkTime, 4), "nn", "08"},
        {"boolean zero", Variant(0), Record(kxfkBoolean, 1), "", "No"},
        {"boolean non-zero", Variant(5), Record(kxfkBoolean, 1), "", "Yes"},
        {"boolean true", Variant(true), Record(kxfkBoolean, 3), "", "True"},
        {"boolean custom", Variant(0), Record(kxfkBoolean, 4), "off;on", "off"},
        {"boolean pair without semicolon", Variant(1), Record(kxfkBoolean, 4), "on", "on"},
        {"unknown kind", Variant(1), Record(9, 0), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KXFormatValue(c.value, c.record, c.pattern), c.text);
    }
}

TEST(DisplayFormatValue, LocaleSeparatorsAreRestored) {
    const FormatSettingsChange restore;
    // Set explicitly, so that the comma in the record and the slash in the pattern both differ
    // from the shared settings.
    FormatSettings().DecimalSeparator = '.';
    FormatSettings().DateSeparator = '-';
    EXPECT_EQ(KXFormatValue(Variant(2.5), Record(kxfkNumber, 1, 1, ','), ""), "2,5");
    // Text that cannot be read as a number takes another way out of the call, and the decimal
    // point must be back after that one too.
    EXPECT_EQ(KXFormatValue(Variant("x"), Record(kxfkNumber, 1, 1, ','), ""), "x");
    EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
    const TDateTime day = EncodeDate(2024, 3, 5);
    // In Delphi-style patterns a slash stands for the date separator, which would print dashes
    // here. This function has to give real slashes and then leave the dash setting in place.
    EXPECT_EQ(KXFormatDateTime("yyyy/mm/dd", day), "2024/03/05");
    EXPECT_EQ(FormatSettings().DateSeparator, '-');
}

} // namespace
