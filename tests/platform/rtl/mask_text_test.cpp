#include "platform/rtl/codepage.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/mask_text.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatMaskText, InsertsLiteralsAndBlanks) {
    struct Case {
        const char* Mask; // UTF-8
        const char* Value;
        const char* Expected;
    };
    const Case cases[] = {
        {"000-0000;0; ", "1234567", "123-4567"},
        {"(999)000-0000;0; ", "5551234567", "(555)123-4567"},
        {"000-0000;0; ", "12", "12 -    "},           // missing characters become blanks
        {"00-00;0; ", "123456", "12-3456"},           // extra characters stay at the end
        {"00/00/0000;0; ", "05032024", "05-03-2024"}, // the settings' date separator
        {"90:00;0; ", "1230", "12:30"},
        {"000_000;0; ", "123456", "123 456"},
        {"\\A\\\\000;0; ", "123", "A\\123"}, // escaped mask characters are literals
        {">LL<ll;0; ", "abcd", "abcd"},      // directives take no place
        {"0;0;0;0; ", "12", "1;2; "},        // only the last four characters hold fields
        {"LL", "ab", "ab"},
        {"", "abc", "abc"},
        {"!999;0; ", "5", "  5"}, // reversed: blanks go in front
        {"!99-99;0; ", "123", " 1-23"},
        {"0000年00月;0; ", "202405", "2024年05月"},
        {"CC-CC;0; ", "中文", "中-文"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mask);
        EXPECT_EQ(cp936::ToUtf8(FormatMaskText(KX_ANSI(c.Mask), KX_ANSI(c.Value))), c.Expected);
    }
}

TEST(FormatMaskText, NeverSplitsADoubleByteCharacter) {
    // "中" takes two places; the literal that would fall between its bytes goes after it.
    EXPECT_EQ(cp936::ToUtf8(FormatMaskText("CC-CC;0; ", KX_ANSI("a中b"))), "a中-b ");
    EXPECT_EQ(cp936::ToUtf8(FormatMaskText("!CC-CC;0; ", KX_ANSI("a中b"))), "a-中b");
    // A9 4C is one character whose trail byte is the mask letter 'L': it is text.
    EXPECT_EQ(FormatMaskText("\xA9\x4C"
                             "0;0; ",
                             "7"),
              "\xA9\x4C"
              "7");
}

TEST(FormatMaskText, SeparatorsFollowTheSettings) {
    FormatSettingsChange scope;
    FormatSettings().DateSeparator = '.';
    FormatSettings().TimeSeparator = 'h';
    EXPECT_EQ(FormatMaskText("00/00 00:00;0; ", "01021230"), "01.02 12h30");
}

} // namespace
