#pragma once
// The script language's tokenizer. The designer's script scanner reads scripts through it, so
// the kind numbers are fixed: they are what that scanner tests for. Words outside the keyword
// list (with, nil, xor, shl, is, initialization, string, Result...) are identifiers; the
// parser recognises the few it needs by their text.
#include "platform/rtl/variant.h"

namespace script {

enum TokenKind {
    tkEnd = 0,
    tkUnknown = 1, // a character the language has no use for, or an unclosed string or comment
    tkIdentifier = 10,
    tkInteger = 11,
    tkFloat = 12,
    tkString = 13,
    tkChar = 14, // #nn character codes without a quoted part
    tkNot = 21,
    tkMul = 22,
    tkDivide = 23,
    tkDiv = 24,
    tkMod = 25,
    tkAnd = 26,
    tkPlus = 27,
    tkMinus = 28,
    tkOr = 29,
    tkEqual = 30,
    tkGreater = 31,
    tkLess = 32,
    tkNotEqual = 33,
    tkGreaterEqual = 34,
    tkLessEqual = 35,
    tkLParen = 40,
    tkRParen = 41,
    tkComma = 42,
    tkDot = 43,
    tkColon = 44,
    tkSemicolon = 45,
    tkLBracket = 46,
    tkRBracket = 47,
    tkDotDot = 48,
    tkDoubleQuote = 49,
    tkFalse = 63,
    tkTrue = 65,
    tkBegin = 66,
    tkEndKw = 67,
    tkIf = 68,
    tkThen = 69,
    tkElse = 70,
    tkWhile = 71,
    tkDo = 72,
    tkRepeat = 73,
    tkUntil = 74,
    tkProcedure = 75,
    tkFunction = 76,
    tkFor = 77,
    tkTo = 78,
    tkBreak = 79,
    tkContinue = 80,
    tkVar = 81,
    tkTry = 82,
    tkFinally = 83,
    tkExcept = 84,
    tkOn = 85,
    tkRaise = 86,
    tkExternal = 87,
    tkUnit = 88,
    tkUses = 89,
    tkConst = 90,
    tkPublic = 91,
    tkPrivate = 92,
    tkProtected = 93,
    tkPublished = 94,
    tkProperty = 95,
    tkClass = 96,
    tkType = 97,
    tkInterface = 98,
    tkImplementation = 99,
    tkExit = 100,
    tkArray = 101,
    tkOf = 102,
    tkCase = 103,
    tkProgram = 104,
    tkIn = 105,
    tkRecord = 106,
    tkDownto = 107,
};

struct Token {
    int Kind = tkEnd;
    AnsiString Text; // the raw source slice, quotes included; empty at the end of the text
    Variant Value;   // identifier text, integer, float, string without quotes, Boolean
    int Start = 0;   // byte offset of the first byte
    int End() const { return Start + int(Text.size()); }
};

class Tokenizer {
  public:
    explicit Tokenizer(AnsiString source);

    // Skips blanks and comments and reads the next token; at the end of the text it keeps
    // answering tkEnd.
    Token Next();
    // The offset just after the last token read.
    int Position() const { return FPosition; }
    const AnsiString& Source() const { return FSource; }

  private:
    AnsiString FSource;
    int FPosition = 0; // after the last token
    size_t FScan = 0;  // where the next scan starts

    bool SkipBlanksAndComments(Token& unclosed);
    Token ReadWord(size_t start);
    Token ReadNumber(size_t start);
    Token ReadHexNumber(size_t start);
    Token ReadQuoted(size_t start);
    Token ReadSymbol(size_t start);
    Token Make(int kind, size_t start, size_t end, Variant value = {});
};

} // namespace script
