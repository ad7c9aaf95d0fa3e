/*
 * Checks how memo text is broken into lines and how its HTML-like tags are parsed and applied to a
 * font. Wrap is the main path: it converts UTF-8 to code page 936, runs KXWrapMemo and converts
 * the lines back with the wrap mark shown as "^". Limits are mostly measured on the same canvas
 * that the wrapping uses, so they follow the installed font instead of fixed pixel numbers. That
 * canvas is shared, and Canvas() resets its font on each call.
 */
#include "core/objects/word_wrap.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/measure.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

namespace {

// Literals here are UTF-8, while the wrapping works on code page 936 bytes, where a Chinese
// character takes two.
AnsiString A(const char* utf8) {
    return cp936::FromUtf8(utf8);
}

TCanvas& Canvas() {
    // One canvas serves all measuring, so each property that affects a width is set again,
    // whatever an earlier caller left behind.
    TCanvas& canvas = ScreenMeasureCanvas();
    canvas.Font().SetName(A("宋体"));
    canvas.Font().SetHeight(-13);
    canvas.Font().SetStyle({});
    canvas.SetTextCharacterExtra(0);
    return canvas;
}

int W(const char* utf8) {
    return Canvas().TextWidth(A(utf8));
}

// The sum of the characters' own widths, as a line broken by characters adds them up.
int PerChar(const char* text) {
    // Steps through single bytes without conversion, so the text has to be ASCII.
    int sum = 0;
    for (const char* c = text; *c; ++c)
        sum += Canvas().TextWidth(AnsiString(1, *c));
    return sum;
}

int Bold(const char* text) {
    Canvas().Font().SetStyle({fsBold});
    const int width = Canvas().TextWidth(text);
    // The style is put back because a caller may still hold the shared canvas.
    Canvas().Font().SetStyle({});
    return width;
}

std::vector<std::string> Wrap(const char* utf8, int maxWidth, TKXWrapOptions options, int* height = nullptr) {
    TCanvas& canvas = Canvas();
    // The width argument replaces any MaxWidth already in the options.
    options.MaxWidth = maxWidth;
    TStringList input, output;
    input.SetText(A(utf8));
    // Empty text gives a list without lines. One empty line is added so that the wrapper still
    // gets a paragraph to lay out.
    if (input.Count() == 0) input.Add({});
    const int total = KXWrapMemo(input, output, canvas, options);
    if (height) *height = total;
    std::vector<std::string> lines;
    for (int i = 0; i < output.Count(); ++i) {
        std::string line = cp936::ToUtf8(output.Strings(i));
        // The mark is a control character; "^" makes it readable in expected values. Only the
        // first byte of a line is looked at.
        if (!line.empty() && line[0] == KXWrapMark) line.replace(0, 1, "^");
        lines.push_back(line);
    }
    return lines;
}

struct WrapCase {
    const char* Name;
    const char* Text;
    int Width;
    TKXWrapOptions Options;
    std::vector<std::string> Lines;
};

TKXWrapOptions Opts(bool wordBreak, bool charWrap, bool tags, bool marks) {
    TKXWrapOptions options;
    options.LineSpacing = 2;
    options.WordBreak = wordBreak;
    options.CharWrap = charWrap;
    options.AllowTags = tags;
    options.WrapMarks = marks;
    return options;
}

TEST(WordWrap, CasesOnMixedText) {
    const TKXWrapOptions plain = Opts(false, false, false, false);
    const TKXWrapOptions marks = Opts(false, false, false, true);
    const TKXWrapOptions rule = Opts(true, false, false, true);
    const TKXWrapOptions chars = Opts(false, true, false, true);
    const TKXWrapOptions tags = Opts(false, false, true, true);
    const int han = W("中");
    // A mark appears on a line that ends at a word boundary because the next word didn't fit, not
    // on a forced break or on the last line of a paragraph. Limits such as W("word w") leave room
    // for one letter of the next word, so the break is certain. The two rows for the closing mark
    // differ by one pixel, which is the exact limit of the half-width rule. In the bold row the
    // open tag goes on affecting the second line's width but isn't repeated in its text.
    const WrapCase cases[] = {
        {"fits whole", "abc 中文", W("abc 中文"), plain, {"abc 中文"}},
        // A width that ends inside the second character keeps both of its bytes together.
        {"inside a double-byte character", "中文", han + han / 2, plain, {"中", "文"}},
        {"latin run then han", "abc中", W("abc"), plain, {"abc", "中"}},
        {"blank stays with its word", "word word", W("word w"), plain, {"word ", "word"}},
        {"break after hyphen", "word-word", W("word-w"), plain, {"word-", "word"}},
        {"wrap mark on word wrap", "word word", W("word w"), marks, {"^word ", "word"}},
        {"no mark on a forced break", "abcdefgh", PerChar("abcd") + 1, marks, {"abcd", "efgh"}},
        {"too narrow: one character a line", "中文字", 1, plain, {"中", "文", "字"}},
        {"character wrap keeps last char for next line",
         "ab abcdef",
         W("ab ") + PerChar("abc"),
         chars,
         {"ab abc", "def"}},
        {"word wrap moves the word", "ab abcdef", W("ab ") + PerChar("abc"), marks, {"^ab ", "abcdef"}},
        // The closing mark fits at half its width: it stays on the line.
        {"mark fits at half width", "文字。", W("文字") + W("。") / 2, rule, {"文字。"}},
        // Not even half fits: the character before it moves down with it.
        {"mark moves with its word", "文字。", W("文字") + W("。") / 2 - 1, rule, {"^文", "字。"}},
        {"without the rule the mark starts a line",
         "文字。",
         W("文字") + W("。") / 2 - 1,
         marks,
         {"^文字", "。"}},
        {"tags kept, blank after a tag lost", "A<b>B</b> C", 500, tags, {"A<b>B</b>C"}},
        {"tags re-applied across lines", "<b>aaaa bbbb</b>", Bold("aaaa b"), tags, {"^<b>aaaa ", "bbbb</b>"}},
        {"paragraph starting with the mark", "\x01text", 500, plain, {"^text"}},
        {"empty line", "", 100, plain, {""}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Wrap(c.Text, c.Width, c.Options), c.Lines);
    }
}

TEST(WordWrap, HeightIsSpacingPlusCharacterHeightPerLine) {
    int height = 0;
    Wrap("aaa bbb ccc", W("aaa b"), Opts(false, false, false, false), &height);
    // The limit leaves one word on each line, so there are 3 lines of spacing 2 plus character
    // height 13, 45 in all.
    EXPECT_EQ(height, 3 * (2 + 13));
    Wrap("", 100, Opts(false, false, false, false), &height);
    // An empty paragraph still takes up one line: 2 + 13.
    EXPECT_EQ(height, 15);
}

TEST(WordWrap, CarriageReturnsSplitParagraphs) {
    TCanvas& canvas = Canvas();
    TStringList input, output;
    // Added as one string, because SetText would already split it at the breaks and KXWrapMemo
    // would have nothing left to do.
    input.Add("one\r\ntwo\rthree");
    TKXWrapOptions options = Opts(false, false, false, false);
    options.MaxWidth = 500;
    KXWrapMemo(input, output, canvas, options);
    ASSERT_EQ(output.Count(), 3);
    EXPECT_EQ(output.Strings(0), "one");
    EXPECT_EQ(output.Strings(1), "two");
    EXPECT_EQ(output.Strings(2), "three");
}

TEST(WordWrap, StackedMeasureUsesCharacterHeights) {
    TKXWrapOptions options = Opts(false, false, false, false);
    // With ByWidth off, MaxWidth limits the summed character heights, so two cells hold two
    // characters.
    options.ByWidth = false;
    const int cell = Canvas().TextHeight(A("中"));
    EXPECT_EQ(Wrap("中文字体", cell * 2, options), (std::vector<std::string>{"中文", "字体"}));
}

TEST(WordWrap, BadInputEndsSoundly) {
    // A line of 100,000 bytes without a blank: broken into full lines, nothing lost.
    const std::string longLine(100000, 'x');
    // Wrap marks are on here, and a mark on any forced break would show up as "^" and spoil the
    // comparison of the joined text.
    const std::vector<std::string> lines = Wrap(longLine.c_str(), 200, Opts(false, false, false, true));
    std::string joined;
    for (const std::string& line : lines)
        joined += line;
    EXPECT_EQ(joined, longLine);
    EXPECT_GT(lines.size(), 100u);

    // A lone lead byte at the end stays one byte.
    TStringList input, output;
    input.Add("ab\xD6");
    TKXWrapOptions options = Opts(false, false, false, false);
    // A limit of 1 forces one character a line, so the lead byte is handled alone with no second
    // byte after it.
    options.MaxWidth = 1;
    KXWrapMemo(input, output, Canvas(), options);
    EXPECT_EQ(output.Text(), "a\r\nb\r\n\xD6\r\n");

    // An unclosed "<" drops the rest; an unknown tag changes nothing and stays in the line.
    EXPECT_EQ(Wrap("ab <b cd", 500, Opts(false, false, true, false)), (std::vector<std::string>{"ab "}));
    EXPECT_EQ(Wrap("<b>never closed", 500, Opts(false, false, true, false)),
              (std::vector<std::string>{"<b>never closed"}));
    EXPECT_EQ(Wrap("<blink>x</blink>", 500, Opts(false, false, true, false)),
              (std::vector<std::string>{"<blink>x</blink>"}));
}

TEST(HtmlTags, ParseElements) {
    TKXHtmlList list;
    // Covers several parser rules at once: tag and parameter names become lower case while TagText
    // keeps its spelling, the unquoted color isn't listed as a parameter, and the blanks right
    // after a tag are dropped.
    KXParseHtmlText("A <FONT Face=\"Arial\" size=\"12\" color=red>B</font>  C", list);
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Items(0).Text, "A ");
    const TKXtmlElement& font = list.Items(1);
    EXPECT_EQ(font.TagName, "font");
    EXPECT_EQ(font.TagText, "FONT Face=\"Arial\" size=\"12\" color=red");
    EXPECT_EQ(font.ParaNames, (std::vector<AnsiString>{"face", "size"}));
    EXPECT_EQ(font.ParaValues, (std::vector<AnsiString>{"Arial", "12"}));
    EXPECT_EQ(list.Items(2).Text, "B");
    EXPECT_EQ(list.Items(3).TagName, "/font");
    EXPECT_EQ(list.Items(4).Text, "C");
}

TKXtmlElement Tag(const char* text) {
    TKXHtmlList list;
    KXParseHtmlText(text, list);
    // Returned by value, as the list that holds the element ends with this function. The text has
    // to yield at least one element.
    return list.Items(0);
}

TEST(HtmlTags, ApplyToFont) {
    TFont font;
    font.SetName("Arial");
    font.SetSize(10);
    TKXHtmlFontStack stack;
    KXApplyHtmlTag(font, Tag("<font size=\"12\" color=\"#FF0000\">"), stack, 1.0, nullptr);
    // 12 points are 12 * 96 / 72 = 16 pixels, stored as a negative character height.
    EXPECT_EQ(font.Height(), -16);
    EXPECT_EQ(font.Color(), clRed);
    KXApplyHtmlTag(font, Tag("<font color=\"navy\">"), stack, 1.0, nullptr);
    EXPECT_EQ(font.Color(), clNavy);
    KXApplyHtmlTag(font, Tag("<B>"), stack, 1.0, nullptr);
    EXPECT_TRUE(font.Style().Contains(fsBold));
    // Each <font> saved the font before changing it, and <B> saved nothing. Two closing tags
    // therefore lead back to the 10-point font, whose height is -13.
    KXApplyHtmlTag(font, Tag("</font>"), stack, 1.0, nullptr);
    KXApplyHtmlTag(font, Tag("</font>"), stack, 1.0, nullptr);
    EXPECT_EQ(font.Height(), -13);
    KXApplyHtmlTag(font, Tag("</font>"), stack, 1.0, nullptr); // empty stack: nothing
    KXApplyHtmlTag(font, Tag("<font size=\"12\">"), stack, 6.25, nullptr);
    // The scale multiplies the height: 16 * 6.25 = 100.
    EXPECT_EQ(font.Height(), -100);
    KXApplyHtmlTag(font, Tag("</font>"), stack, 1.0, nullptr);
    KXApplyHtmlTag(font, Tag("<sup>"), stack, 1.0, nullptr);
    EXPECT_EQ(font.Size(), 6);
    KXApplyHtmlTag(font, Tag("<font size=\"99999999\">"), stack, 1.0, nullptr);
    // Huge sizes are held at 1638 instead of overflowing the height.
    EXPECT_EQ(font.Size(), 1638);
    // A colour that can't be read, be it an unknown name or too few hex digits, becomes black.
    EXPECT_EQ(KXHtmlColor("bogus"), clBlack);
    EXPECT_EQ(KXHtmlColor("clLime"), clLime);
    EXPECT_EQ(KXHtmlColor("#12"), clBlack);
}

TEST(HtmlTags, RecorderKeepsOpenTags) {
    TFont font;
    font.SetName("Arial");
    font.SetSize(10);
    font.SetColor(clBlack);
    TKXHtmlFontStack stack;
    TStringList recorder;
    for (const char* tag : {"<b>", "<i>", "</i>", "<font color=\"red\">", "</font>", "</u>"})
        KXApplyHtmlTag(font, Tag(tag), stack, 1.0, &recorder);
    // Closing <i> removes its recorded opening tag, which leaves four entries. A <font> is written
    // out with the complete resulting font and its closing tag is kept as an entry, as is a
    // closing tag that had no opening one.
    ASSERT_EQ(recorder.Count(), 4);
    EXPECT_EQ(recorder.Strings(0), "<b>");
    EXPECT_EQ(recorder.Strings(1), "<font face=\"Arial\" size=\"10\" charset=\"1\" color=\"Red\">");
    EXPECT_EQ(recorder.Strings(2), "</font>");
    EXPECT_EQ(recorder.Strings(3), "</u>");
}

} // namespace
