// The tokenizer's kinds, texts and offsets are what the designer's script scanner reads.
#include "platform/script/tokenizer.h"

#include <gtest/gtest.h>

namespace {

using namespace script;

// Feeds short texts to the tokenizer and compares what comes back with tables of expected tokens.
// A token carries its kind, the raw piece of source it was cut from, the offset of that piece and
// a decoded value. ReadAll drains a whole source for the long table, while the other tests call
// Next directly to look at single tokens. Offsets count bytes from 0, so an edit to a sample text
// shifts the expected starts behind it.
struct Expected {
    int Kind;
    const char* Text;
    int Start;
};

std::vector<Token> ReadAll(const AnsiString& source) {
    Tokenizer tokenizer(source);
    std::vector<Token> tokens;
    // The end token stops the loop and is not stored, so the expected table has no entry for it.
    for (Token t = tokenizer.Next(); t.Kind != tkEnd; t = tokenizer.Next()) {
        // After each Next the position stands right behind the token's raw text. This holds
        // because Text keeps quotes and doubled quotes as written.
        EXPECT_EQ(tokenizer.Position(), t.Start + int(t.Text.size()));
        tokens.push_back(t);
    }
    return tokens;
}

TEST(ScriptTokenizer, KindsTextsAndOffsets) {
    const AnsiString source =
        "unit Report; { comment }\r\n"
        "procedure P(var a: Integer); // line comment\r\n"
        "begin a := 'a''b' + 1.5; if a in [1..2] then with x do y := nil xor z; (* c *) end.";
    // Some entries are easy to mistake: ":=" arrives as a colon and an equal sign, "with", "nil"
    // and "xor" are plain identifiers, and "1..2" gives integer, range, integer instead of a float
    // starting with "1.".
    const Expected expected[] = {
        {tkUnit, "unit", 0},        {tkIdentifier, "Report", 5},
        {tkSemicolon, ";", 11},     {tkProcedure, "procedure", 26},
        {tkIdentifier, "P", 36},    {tkLParen, "(", 37},
        {tkVar, "var", 38},         {tkIdentifier, "a", 42},
        {tkColon, ":", 43},         {tkIdentifier, "Integer", 45},
        {tkRParen, ")", 52},        {tkSemicolon, ";", 53},
        {tkBegin, "begin", 72},     {tkIdentifier, "a", 78},
        {tkColon, ":", 80},         {tkEqual, "=", 81},
        {tkString, "'a''b'", 83},   {tkPlus, "+", 90},
        {tkFloat, "1.5", 92},       {tkSemicolon, ";", 95},
        {tkIf, "if", 97},           {tkIdentifier, "a", 100},
        {tkIn, "in", 102},          {tkLBracket, "[", 105},
        {tkInteger, "1", 106},      {tkDotDot, "..", 107},
        {tkInteger, "2", 109},      {tkRBracket, "]", 110},
        {tkThen, "then", 112},      {tkIdentifier, "with", 117},
        {tkIdentifier, "x", 122},   {tkDo, "do", 124},
        {tkIdentifier, "y", 127},   {tkColon, ":", 129},
        {tkEqual, "=", 130},        {tkIdentifier, "nil", 132},
        {tkIdentifier, "xor", 136}, {tkIdentifier, "z", 140},
        {tkSemicolon, ";", 141},    {tkEndKw, "end", 151},
        {tkDot, ".", 154},
    };
    const std::vector<Token> tokens = ReadAll(source);
    // A fatal check, because the loop below indexes the expected table by the number of tokens
    // read.
    ASSERT_EQ(tokens.size(), std::size(expected));
    for (size_t i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(expected[i].Text);
        EXPECT_EQ(tokens[i].Kind, expected[i].Kind);
        EXPECT_EQ(tokens[i].Text, expected[i].Text);
        EXPECT_EQ(tokens[i].Start, expected[i].Start);
    }
    // Value is decoded where Text is raw: the source 'a''b' keeps its quotes in Text and becomes
    // a'b here.
    EXPECT_EQ(tokens[16].Value.AsString(), "a'b");
    EXPECT_DOUBLE_EQ(tokens[18].Value.AsDouble(), 1.5);
    EXPECT_EQ(tokens[1].Value.AsString(), "Report");
}

TEST(ScriptTokenizer, Values) {
    struct Case {
        const char* Source;
        int Kind;
        Variant Value;
    };
    // Adjacent pieces join into one token: #13#10 is a single tkChar of two characters, and
    // 'a'#9'b' a single string. An unclosed string or comment comes back as tkUnknown with an
    // empty value.
    const Case cases[] = {
        {"$FF", tkInteger, Variant(255)},
        {"4000000000", tkInteger, Variant(int64_t(4000000000))},
        {"1e3", tkFloat, Variant(1000.0)},
        {"#13#10", tkChar, Variant("\r\n")},
        {"'a'#9'b'", tkString, Variant("a\tb")},
        {"TRUE", tkTrue, Variant(true)},
        {"False", tkFalse, Variant(false)},
        {"array", tkArray, Variant("array")},
        {"BEGIN", tkBegin, Variant()},
        {"\"", tkDoubleQuote, Variant()},
        {"^", tkUnknown, Variant()},
        {"'open", tkUnknown, Variant()},
        {"{ open", tkUnknown, Variant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source);
        Tokenizer tokenizer(c.Source);
        const Token token = tokenizer.Next();
        EXPECT_EQ(token.Kind, c.Kind);
        EXPECT_TRUE(token.Value.Identical(c.Value));
    }
}

TEST(ScriptTokenizer, EndOfTextRepeats) {
    Tokenizer tokenizer("x  // trailing");
    EXPECT_EQ(tokenizer.Next().Kind, tkIdentifier);
    for (int i = 0; i < 2; ++i) {
        const Token end = tokenizer.Next();
        EXPECT_EQ(end.Kind, tkEnd);
        EXPECT_TRUE(end.Text.empty());
        // 14 is the length of the text: one letter, two blanks and an 11-character comment. The
        // comment is skipped on the way to the end, and a further Next stays there.
        EXPECT_EQ(tokenizer.Position(), 14);
    }
}

TEST(ScriptTokenizer, DoubleByteIdentifiers) {
    // A lead byte followed by a trail byte that looks like punctuation stays one identifier.
    const AnsiString name = "\xB1\xA8\xB1\x6D"; // two double-byte characters, the last trail byte 'm'
    Tokenizer tokenizer(name + ".Memo");
    const Token first = tokenizer.Next();
    EXPECT_EQ(first.Kind, tkIdentifier);
    // All four bytes must come back as one name; the dot that follows then starts a token of its
    // own.
    EXPECT_EQ(first.Text, name);
    EXPECT_EQ(tokenizer.Next().Kind, tkDot);
}

} // namespace
