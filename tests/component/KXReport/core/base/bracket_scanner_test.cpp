/*
 * Checks how the scanner finds the bracket that closes the one at a given start, and how names are
 * compared without regard to case. Positions count bytes from 1, and the scan has to step over
 * nested brackets, quoted text and the second bytes of double-byte characters. Start is passed in,
 * while end and the inner text are filled by the call.
 */
#include "core/base/bracket_scanner.h"

#include "platform/rtl/codepage.h"

#include <gtest/gtest.h>

namespace {

struct BracketCase {
    const char* Label;
    AnsiString Text;
    int Start;
    int End;
    AnsiString Inner;
};

// In "a [b [c] d] e" the outer bracket opens at byte 3 and closes at 11, so the inner text is
// bytes 4 to 10. Bytes 0x5B and 0x5D after a lead byte are halves of a character, not brackets.
// Without a closing bracket, end is the last byte and that byte is left out: "[abc" gives 4 and
// "ab".
TEST(BracketScanner, FindsTheMatchingBracket) {
    const BracketCase cases[] = {
        {"nested", "a [b [c] d] e", 3, 11, "b [c] d"},
        {"single-quoted bracket", "[x 'y]' z]", 1, 10, "x 'y]' z"},
        {"double-quoted bracket", "[a \"]\" b] c", 1, 9, "a \"]\" b"},
        {"apostrophe inside double quotes", "[\"it's]\" x]", 1, 11, "\"it's]\" x"},
        {"double quote inside single quotes", "['\"' ] z", 1, 6, "'\"' "},
        {"trail byte 0x5D", "[\x81\x5D] z", 1, 4, "\x81\x5D"},
        {"trail byte 0x5B", "[\x81\x5B] z", 1, 4, "\x81\x5B"},
        {"Chinese text", "[" + KX_ANSI("金额") + "]", 1, 6, KX_ANSI("金额")},
        {"never closes", "[abc", 1, 4, "ab"},
        {"empty brackets", "x[]", 2, 3, ""},
    };
    for (const BracketCase& c : cases) {
        SCOPED_TRACE(c.Label);
        int start = c.Start;
        int end = 0;
        AnsiString inner = "junk";
        // The junk value shows that old content is replaced, even by an empty string.
        KXGetBracketText(c.Text, start, end, inner);
        EXPECT_EQ(start, c.Start);
        EXPECT_EQ(end, c.End);
        EXPECT_EQ(inner, c.Inner);
    }
}

// With no byte after start to scan, end is set to start itself and the inner text is cleared.
TEST(BracketScanner, ScansNothingFromTheLastByteOrBeyond) {
    const BracketCase cases[] = {
        {"empty text", "", 1, 1, ""},
        {"start on the last byte", "ab[", 3, 3, ""},
        {"start beyond the text", "[a]", 5, 5, ""},
    };
    for (const BracketCase& c : cases) {
        SCOPED_TRACE(c.Label);
        int start = c.Start;
        int end = -1;
        AnsiString inner = "junk";
        KXGetBracketText(c.Text, start, end, inner);
        EXPECT_EQ(end, c.End);
        EXPECT_TRUE(inner.empty());
    }
}

// Skipping two bytes for the lead byte would pass the end of this 3-byte text, so end has to stay
// at 3.
TEST(BracketScanner, AnUnclosedBracketAfterALeadByteStopsAtTheTextsEnd) {
    const AnsiString text = "[a\x81"; // a lead byte with its trail byte missing
    int start = 1;
    int end = 0;
    AnsiString inner;
    KXGetBracketText(text, start, end, inner);
    EXPECT_EQ(end, 3);
    EXPECT_EQ(inner, "a");
}

TEST(SameName, ComparesIgnoringCaseButNotLength) {
    struct Case {
        AnsiString A, B;
        bool Same;
    } cases[] = {
        {"Band1", "BAND1", true},
        {"Band1", "Band1 ", false},
        {"", "", true},
        {"Band1", "Band2", false},
        {KX_ANSI("主项数据"), KX_ANSI("主项数据"), true},
        {KX_ANSI("主项") + "a", KX_ANSI("主项") + "A", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.A + " / " + c.B);
        EXPECT_EQ(KXSameText(c.A, c.B), c.Same);
    }
}

} // namespace
