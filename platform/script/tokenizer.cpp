/*
 * Cuts script source into tokens, one for each call of Next. Next skips blanks and comments, then
 * chooses a reader by the first byte; the reader finds where its token ends and finishes through
 * Make, which moves the scan on. Malformed text comes back as a tkUnknown token over the faulty
 * stretch, so reporting is left to the caller.
 */
#include "platform/script/tokenizer.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace script {

namespace {

struct Keyword {
    const char* Text;
    int Kind;
};

constexpr Keyword kKeywords[] = {
    {"not", tkNot},
    {"div", tkDiv},
    {"mod", tkMod},
    {"and", tkAnd},
    {"or", tkOr},
    {"false", tkFalse},
    {"true", tkTrue},
    {"begin", tkBegin},
    {"end", tkEndKw},
    {"if", tkIf},
    {"then", tkThen},
    {"else", tkElse},
    {"while", tkWhile},
    {"do", tkDo},
    {"repeat", tkRepeat},
    {"until", tkUntil},
    {"procedure", tkProcedure},
    {"function", tkFunction},
    {"for", tkFor},
    {"to", tkTo},
    {"break", tkBreak},
    {"continue", tkContinue},
    {"var", tkVar},
    {"try", tkTry},
    {"finally", tkFinally},
    {"except", tkExcept},
    {"on", tkOn},
    {"raise", tkRaise},
    {"external", tkExternal},
    {"unit", tkUnit},
    {"uses", tkUses},
    {"const", tkConst},
    {"public", tkPublic},
    {"private", tkPrivate},
    {"protected", tkProtected},
    {"published", tkPublished},
    {"property", tkProperty},
    {"class", tkClass},
    {"type", tkType},
    {"interface", tkInterface},
    {"implementation", tkImplementation},
    {"exit", tkExit},
    {"array", tkArray},
    {"of", tkOf},
    {"case", tkCase},
    {"program", tkProgram},
    {"in", tkIn},
    {"record", tkRecord},
    {"downto", tkDownto},
};

// Bytes from 0x80 up count as letters, so names may contain double-byte characters. The parameter
// is unsigned because isalpha is undefined for negative values other than EOF.
bool IsWordStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c >= 0x80;
}
bool IsWordChar(unsigned char c) {
    return IsWordStart(c) || std::isdigit(c);
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A word missing from the table is an identifier, so a new keyword needs only a kind and a table
// row.
int KeywordKind(std::string_view word) {
    for (const Keyword& k : kKeywords)
        if (SameText(word, k.Text)) return k.Kind;
    return tkIdentifier;
}

// A whole number that does not fit 32 bits becomes an Int64, one beyond 64 bits a float.
Variant IntegerValue(std::string_view digits, int base) {
    // strtoull sets errno on overflow but does not clear it on success, so an older ERANGE would
    // be taken for this number's.
    errno = 0;
    const unsigned long long value = std::strtoull(AnsiString(digits).c_str(), nullptr, base);
    // 9223372036854775808 still fits the unsigned type but not an Int64, so it becomes a float as
    // well.
    if (errno == ERANGE || value > uint64_t(INT64_MAX))
        return Variant(std::strtod(AnsiString(digits).c_str(), nullptr));
    // 2147483647 stays an int; 2147483648 is the first Int64.
    if (value > uint64_t(INT32_MAX)) return Variant(int64_t(value));
    return Variant(int(value));
}

} // namespace

Tokenizer::Tokenizer(AnsiString source) : FSource(std::move(source)) {}

Token Tokenizer::Next() {
    Token unclosed;
    if (!SkipBlanksAndComments(unclosed)) return unclosed;
    const size_t start = FScan;
    if (start >= FSource.size()) {
        FPosition = int(FSource.size());
        return Make(tkEnd, start, start);
    }
    const unsigned char c = FSource[start];
    if (IsWordStart(c)) return ReadWord(start);
    if (IsDigit(char(c))) return ReadNumber(start);
    if (c == '$') return ReadHexNumber(start);
    if (c == '\'' || c == '#') return ReadQuoted(start);
    return ReadSymbol(start);
}

// Answers false with `unclosed` set when a comment runs to the end of the text: the whole
// rest becomes one unknown token so that the parser reports it where it starts.
bool Tokenizer::SkipBlanksAndComments(Token& unclosed) {
    const size_t n = FSource.size();
    while (FScan < n) {
        const char c = FSource[FScan];
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // skipped as blanks. Control characters, NUL included, are blanks here.
        if (static_cast<unsigned char>(c) <= ' ') {
            ++FScan;
        } else if (c == '/' && FScan + 1 < n && FSource[FScan + 1] == '/') {
            // Stops in front of the line break, which the next pass skips as a blank.
            while (FScan < n && FSource[FScan] != '\r' && FSource[FScan] != '\n')
                ++FScan;
        } else if (c == '{' || (c == '(' && FScan + 1 < n && FSource[FScan + 1] == '*')) {
            const std::string_view closer = c == '{' ? "}" : "*)";
            // The search starts behind the whole opener, so the star in "(*)" does not also close
            // the comment. Comments do not nest: the first closer ends them.
            const size_t close = FSource.find(closer, FScan + (c == '{' ? 1 : 2));
            if (close == AnsiString::npos) {
                // Make moves the scan to the end of the text, so the call after this one answers
                // tkEnd.
                unclosed = Make(tkUnknown, FScan, n);
                return false;
            }
            FScan = close + closer.size();
        } else {
            break;
        }
    }
    return true;
}

Token Tokenizer::ReadWord(size_t start) {
    size_t end = start;
    // A lead byte takes its trail byte along unexamined, because in code page 936 a trail byte can
    // equal an ASCII mark such as "[" or "{" and would otherwise cut the name in two. A lead byte
    // at the very end counts as one, which keeps the index inside the text.
    while (end < FSource.size() && IsWordChar(FSource[end]))
        end += IsLeadByte(FSource[end]) && end + 1 < FSource.size() ? 2 : 1;
    const std::string_view word(FSource.data() + start, end - start);
    const int kind = KeywordKind(word);
    if (kind == tkFalse || kind == tkTrue) return Make(kind, start, end, Variant(kind == tkTrue));
    // tkArray carries its spelling as an identifier does; the remaining keywords leave Value
    // empty.
    if (kind == tkIdentifier || kind == tkArray) return Make(kind, start, end, Variant(word));
    return Make(kind, start, end);
}

// Reads digits, then an optional fraction and exponent. A sign in front is not part of the number;
// ReadSymbol returns it as a token of its own.
Token Tokenizer::ReadNumber(size_t start) {
    size_t end = start;
    const size_t n = FSource.size();
    while (end < n && IsDigit(FSource[end]))
        ++end;
    bool isFloat = false;
    // "1..5" is a range: the point belongs to "..", not to the number.
    if (end + 1 < n && FSource[end] == '.' && IsDigit(FSource[end + 1])) {
        isFloat = true;
        for (++end; end < n && IsDigit(FSource[end]);)
            ++end;
    }
    if (end < n && (FSource[end] == 'e' || FSource[end] == 'E')) {
        // A trial index: the token's end moves only once a digit is found. "1e5" is thus a float
        // without a point, while "2e" gives the integer 2 followed by the word "e".
        size_t exp = end + 1;
        if (exp < n && (FSource[exp] == '+' || FSource[exp] == '-')) ++exp;
        if (exp < n && IsDigit(FSource[exp])) {
            isFloat = true;
            for (end = exp; end < n && IsDigit(FSource[end]);)
                ++end;
        }
    }
    const std::string_view text(FSource.data() + start, end - start);
    if (isFloat) // always "." whatever the locale
        return Make(tkFloat, start, end, Variant(std::strtod(AnsiString(text).c_str(), nullptr)));
    return Make(tkInteger, start, end, IntegerValue(text, 10));
}

Token Tokenizer::ReadHexNumber(size_t start) {
    size_t end = start + 1;
    while (end < FSource.size() && std::isxdigit(static_cast<unsigned char>(FSource[end])))
        ++end;
    // A "$" with no hex digit behind it.
    if (end == start + 1) return Make(tkUnknown, start, end);
    // Up to 64 bits a hex constant is the Int64 with those bits ($FFFFFFFFFFFFFFFF is -1);
    // more digits give an unknown token, which the parser reports as too large.
    std::string_view digits = std::string_view(FSource).substr(start + 1, end - start - 1);
    // Leading zeros must not count towards the limit of 16 digits. One digit is always left, so $0
    // still has something to convert.
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits.size() > 16) return Make(tkUnknown, start, end);
    const uint64_t bits = std::strtoull(AnsiString(digits).c_str(), nullptr, 16);
    // $7FFFFFFF is an int, but $80000000 becomes the Int64 2147483648 rather than a negative int.
    if (bits > uint64_t(INT32_MAX)) return Make(tkInteger, start, end, Variant(int64_t(bits)));
    return Make(tkInteger, start, end, Variant(int(bits)));
}

// A run of quoted parts and #nn codes is one string: 'a'#13#10'b'.
Token Tokenizer::ReadQuoted(size_t start) {
    const size_t n = FSource.size();
    size_t pos = start;
    AnsiString value;
    // Decides the kind at the end: #13#10 is a tkChar although it holds two bytes, and 'a'#13 is a
    // tkString.
    bool quoted = false;
    // The parts must touch each other; a blank between them ends the token.
    while (pos < n && (FSource[pos] == '\'' || FSource[pos] == '#')) {
        if (FSource[pos] == '#') {
            size_t digits = pos + 1;
            const bool hex = digits < n && FSource[digits] == '$';
            if (hex) ++digits;
            size_t end = digits;
            while (end < n && (hex ? std::isxdigit(static_cast<unsigned char>(FSource[end])) != 0
                                   : IsDigit(FSource[end])))
                ++end;
            // The unknown token covers the run from its beginning, including the parts already
            // read.
            if (end == digits) return Make(tkUnknown, start, end);
            value += char(std::strtol(FSource.substr(digits, end - digits).c_str(), nullptr, hex ? 16 : 10));
            pos = end;
            continue;
        }
        quoted = true;
        // Starts by stepping over the opening quote and leaves with the position behind the
        // closing one, where the outer loop looks for another part.
        for (++pos;; ++pos) {
            if (pos >= n || FSource[pos] == '\r' || FSource[pos] == '\n')
                return Make(tkUnknown, start, pos); // unterminated string
            if (FSource[pos] == '\'') {
                // A doubled quote stands for one: 'it''s' gives it's, and '''' gives a single
                // quote. The extra step here and the loop's own pass both bytes.
                if (pos + 1 < n && FSource[pos + 1] == '\'') {
                    value += '\'';
                    ++pos;
                    continue;
                }
                ++pos;
                break;
            }
            // Copying byte by byte is enough, as no trail byte of code page 936 equals the quote.
            value += FSource[pos];
        }
    }
    return Make(quoted ? tkString : tkChar, start, pos, Variant(std::move(value)));
}

Token Tokenizer::ReadSymbol(size_t start) {
    const char c = FSource[start];
    // NUL at the end of the text matches none of the second characters tested below, so a last "<"
    // or "." is read alone.
    const char next = start + 1 < FSource.size() ? FSource[start + 1] : '\0';
    auto two = [&](int kind) { return Make(kind, start, start + 2); };
    auto one = [&](int kind) { return Make(kind, start, start + 1); };
    switch (c) {
    case '*':
        return one(tkMul);
    case '/':
        return one(tkDivide);
    case '+':
        return one(tkPlus);
    case '-':
        return one(tkMinus);
    case '=':
        return one(tkEqual);
    case '>':
        return next == '=' ? two(tkGreaterEqual) : one(tkGreater);
    case '<':
        return next == '>' ? two(tkNotEqual) : next == '=' ? two(tkLessEqual) : one(tkLess);
    case '(':
        return one(tkLParen);
    case ')':
        return one(tkRParen);
    case ',':
        return one(tkComma);
    case '.':
        return next == '.' ? two(tkDotDot) : one(tkDot);
    case ':':
        return one(tkColon); // ":=" is two tokens, as the designer's scanner expects
    case ';':
        return one(tkSemicolon);
    case '[':
        return one(tkLBracket);
    case ']':
        return one(tkRBracket);
    case '"':
        return one(tkDoubleQuote);
    default:
        // Bytes from 0x80 up went to ReadWord, so this is reached by ASCII marks without a case
        // above, such as "@" or "^".
        return Make(tkUnknown, start, start + CharLengthAt(FSource, start));
    }
}

// Each reader has to return through here, or the next call would start at the same place again.
// Text keeps the raw slice because Token::End is computed from its length.
Token Tokenizer::Make(int kind, size_t start, size_t end, Variant value) {
    Token token;
    token.Kind = kind;
    token.Start = int(start);
    token.Text = FSource.substr(start, end - start);
    token.Value = std::move(value);
    FScan = end;
    FPosition = int(end);
    return token;
}

} // namespace script
