/*
 * Compiles a filter text into a tree and tests records against it. The constructor runs Scanner
 * over the whole text, then Parser turns the tokens into nodes by recursive descent, with OR
 * binding loosest, then AND, then NOT. Syntax errors raise EDatabaseError there, with a position
 * counted from 1, so a constructed filter is well formed. Matches walks the tree for one record
 * and gets field values through the caller's function; it changes nothing in the tree, which can
 * therefore be used for any number of records.
 */
#include "platform/db/filter_text.h"

#include "platform/rtl/ansi_string.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

#include <vector>

namespace {

// Like, IsNull and IsNotNull are decided in Evaluate before Compare is called; the other six test
// the sign of its result.
enum class Op { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Like, IsNull, IsNotNull };

// Value holds the content without quotes or brackets, and keywords in upper case. Position counts
// from 1 and marks the token's first character, for error messages.
struct Token {
    enum Kind { End, Name, Text, Number, Symbol, Word } TokenKind = End;
    AnsiString Value;
    size_t Position = 0;
};

// The dot allows qualified names, and bytes from 0x80 up let names go beyond ASCII without
// brackets. The cast matters because std::isalnum is undefined for negative char values.
bool IsNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || c == '.' || u >= 0x80;
}

class Scanner {
  public:
    explicit Scanner(std::string_view text) : FText(text) {}

    // The order of the branches matters: digits are name characters too, so the number test must
    // come before the name test. As a result 2nd scans as the number 2 and the name nd, and such a
    // field name has to be written in brackets.
    std::vector<Token> Tokens() {
        std::vector<Token> tokens;
        for (;;) {
            while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos])))
                ++FPos;
            Token token;
            token.Position = FPos + 1;
            if (FPos >= FText.size()) {
                // The End token closes every list, an empty text's included. Parser relies on it
                // to look at the next token without a range check.
                tokens.push_back(token);
                return tokens;
            }
            const char c = FText[FPos];
            // A literal between # signs becomes a Text token like a quoted one, so Compare treats
            // it as text.
            if (c == '\'' || c == '"' || c == '#') {
                token.TokenKind = Token::Text;
                token.Value = Quoted(c);
            } else if (c == '[') {
                token.TokenKind = Token::Name;
                token.Value = Bracketed();
            } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') {
                token.TokenKind = Token::Number;
                token.Value = NumberText();
            } else if (IsNameChar(c)) {
                size_t start = FPos;
                while (FPos < FText.size() && IsNameChar(FText[FPos]))
                    ++FPos;
                token.Value = AnsiString(FText.substr(start, FPos - start));
                const AnsiString upper = UpperCase(token.Value);
                // Only bare words are checked, so a field called Like or Null can still be used as
                // [Like] or [Null].
                const bool keyword = upper == "AND" || upper == "OR" || upper == "NOT" || upper == "LIKE" ||
                                     upper == "IS" || upper == "NULL";
                token.TokenKind = keyword ? Token::Word : Token::Name;
                if (keyword) token.Value = upper;
            } else {
                token.TokenKind = Token::Symbol;
                token.Value = Symbol();
            }
            tokens.push_back(token);
        }
    }

  private:
    std::string_view FText;
    size_t FPos = 0;

    [[noreturn]] void Fail(const char* what) const {
        throw EDatabaseError(KXRtlText(rtltext::DbFilter, {KXRtlText(what), int(FPos + 1)}));
    }

    // A quoted literal; the quote doubled stands for itself.
    AnsiString Quoted(char quote) {
        // Only the opening kind of quote ends the literal, so "it's" needs no doubling, while
        // 'O''Neil' gives O'Neil.
        AnsiString value;
        for (++FPos;; ++FPos) {
            if (FPos >= FText.size()) Fail(rtltext::FilterUnterminated);
            if (FText[FPos] != quote) {
                value += FText[FPos];
                continue;
            }
            if (FPos + 1 < FText.size() && FText[FPos + 1] == quote) {
                value += quote;
                ++FPos;
                continue;
            }
            ++FPos;
            return value;
        }
    }

    AnsiString Bracketed() {
        // Everything up to the first closing bracket is the name, spaces included, with no way to
        // escape a bracket inside it.
        size_t end = FText.find(']', FPos);
        if (end == std::string_view::npos) Fail(rtltext::FilterNoBracket);
        AnsiString name(FText.substr(FPos + 1, end - FPos - 1));
        FPos = end + 1;
        return name;
    }

    AnsiString NumberText() {
        // The first character, a digit or a sign, is taken untested. The form is not checked here:
        // text that TryStrToFloat refuses is later compared as text.
        size_t start = FPos++;
        while (FPos < FText.size() && (std::isdigit(static_cast<unsigned char>(FText[FPos])) ||
                                       FText[FPos] == '.' || FText[FPos] == 'e' || FText[FPos] == 'E'))
            ++FPos;
        return AnsiString(FText.substr(start, FPos - start));
    }

    AnsiString Symbol() {
        // The two-character symbols must stand before their first characters, or "<=" would be
        // read as "<" followed by "=".
        static const char* const symbols[] = {"<>", "<=", ">=", "!=", "=", "<", ">", "(", ")"};
        for (const char* symbol : symbols) {
            const std::string_view s(symbol);
            if (FText.substr(FPos, s.size()) == s) {
                FPos += s.size();
                return AnsiString(s);
            }
        }
        Fail(rtltext::FilterBadCharacter);
    }
};

// Matches the whole text, byte by byte and ignoring case: * and % stand for any run, ? and _ for
// one byte. For "Smith" and "sm%" the first two letters match, then % tries "ith", "th", "h" and
// "" against the empty rest and succeeds on the last.
bool Wildcard(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return text.empty();
    const char p = pattern.front();
    if (p == '*' || p == '%') {
        // The end of the text is tried as well, so that a trailing wildcard can take everything or
        // nothing.
        for (size_t i = 0; i <= text.size(); ++i)
            if (Wildcard(text.substr(i), pattern.substr(1))) return true;
        return false;
    }
    if (text.empty()) return false;
    if (p != '_' && p != '?' &&
        std::toupper(static_cast<unsigned char>(p)) != std::toupper(static_cast<unsigned char>(text.front())))
        return false;
    return Wildcard(text.substr(1), pattern.substr(1));
}

// Numbers as numbers when both sides read as one, otherwise texts ignoring case.
int Compare(const Variant& value, const Token& literal) {
    double number = 0, wanted = 0;
    // Only an unquoted literal compares as a number. The value 9 is below 10, but against '10' the
    // texts are compared and "9" comes after "10".
    if (literal.TokenKind == Token::Number && TryStrToFloat(literal.Value, wanted)) {
        if (value.IsNumeric() || TryStrToFloat(VarToStr(value), number)) {
            // For a numeric value the parse in the condition was skipped, so the number is still
            // to be fetched.
            if (value.IsNumeric()) number = value.AsDouble();
            return number < wanted ? -1 : number > wanted ? 1 : 0;
        }
    }
    return AnsiCompareText(VarToStr(value), literal.Value);
}

} // namespace

// One struct serves all kinds: And and Or use both children, Not only Left, and a comparison has
// none but fills Field and Operator. Literal stays unset for null tests.
struct TFilterExpression::Node {
    enum Kind { And, Or, Not, Comparison } NodeKind = Comparison;
    std::unique_ptr<Node> Left, Right;
    AnsiString Field;
    Op Operator = Op::Equal;
    Token Literal;
};

namespace {

using Node = TFilterExpression::Node;

class Parser {
  public:
    explicit Parser(std::vector<Token> tokens) : FTokens(std::move(tokens)) {}

    std::unique_ptr<Node> Whole() {
        auto node = Disjunction();
        // Tokens left over mean that two conditions stand side by side without AND or OR. An empty
        // text fails earlier, in Comparison, so a caller has to treat "no filter" separately.
        if (Peek().TokenKind != Token::End) Fail(rtltext::FilterExtraText);
        return node;
    }

  private:
    std::vector<Token> FTokens;
    size_t FIndex = 0;

    const Token& Peek() const { return FTokens[FIndex]; }
    // Never moves past the End token, which keeps Peek within the list.
    const Token& Take() { return FTokens[FIndex < FTokens.size() - 1 ? FIndex++ : FIndex]; }
    // Consumes the word only when it matches, so callers can try one alternative after another.
    // Moving on needs no check because a Word is never the last token.
    bool TakeWord(const char* word) {
        if (Peek().TokenKind != Token::Word || Peek().Value != word) return false;
        ++FIndex;
        return true;
    }
    bool TakeSymbol(const char* symbol) {
        if (Peek().TokenKind != Token::Symbol || Peek().Value != symbol) return false;
        ++FIndex;
        return true;
    }
    [[noreturn]] void Fail(const char* what) const {
        throw EDatabaseError(KXRtlText(rtltext::DbFilter, {KXRtlText(what),
                             int(Peek().Position)}));
    }

    std::unique_ptr<Node> Joined(Node::Kind kind, std::unique_ptr<Node> left, std::unique_ptr<Node> right) {
        auto node = std::make_unique<Node>();
        node->NodeKind = kind;
        node->Left = std::move(left);
        node->Right = std::move(right);
        return node;
    }

    // Its operands are whole AND chains, which gives AND the higher precedence: A = 1 OR B = 2 AND
    // C = 3 becomes Or(A, And(B, C)). Repeated ORs group to the left.
    std::unique_ptr<Node> Disjunction() {
        auto node = Conjunction();
        while (TakeWord("OR"))
            node = Joined(Node::Or, std::move(node), Conjunction());
        return node;
    }

    std::unique_ptr<Node> Conjunction() {
        auto node = Factor();
        while (TakeWord("AND"))
            node = Joined(Node::And, std::move(node), Factor());
        return node;
    }

    std::unique_ptr<Node> Factor() {
        // NOT takes just the next factor, so NOT A = 1 AND B = 2 negates only the first
        // comparison. The recursion also allows NOT NOT.
        if (TakeWord("NOT")) return Joined(Node::Not, Factor(), nullptr);
        if (TakeSymbol("(")) {
            auto node = Disjunction();
            if (!TakeSymbol(")")) Fail(rtltext::FilterNoParenthesis);
            return node;
        }
        return Comparison();
    }

    std::unique_ptr<Node> Comparison() {
        // The field must stand on the left; a literal there is an error.
        if (Peek().TokenKind != Token::Name) Fail(rtltext::FilterNoField);
        auto node = std::make_unique<Node>();
        node->Field = Take().Value;
        if (TakeWord("IS")) {
            node->Operator = TakeWord("NOT") ? Op::IsNotNull : Op::IsNull;
            if (!TakeWord("NULL")) Fail(rtltext::FilterNoNull);
            return node;
        }
        node->Operator = Operator();
        if (TakeWord("NULL")) {
            // NULL has no order, so only equality is allowed with it. Both forms are rewritten as
            // null tests, because Evaluate lets an ordinary comparison with a null value fail.
            if (node->Operator != Op::Equal && node->Operator != Op::NotEqual)
                Fail(rtltext::FilterNullEquality);
            node->Operator = node->Operator == Op::Equal ? Op::IsNull : Op::IsNotNull;
            return node;
        }
        // The right side has to be a literal, so one field cannot be compared with another.
        if (Peek().TokenKind != Token::Text && Peek().TokenKind != Token::Number) Fail(rtltext::FilterNoValue);
        node->Literal = Take();
        return node;
    }

    Op Operator() {
        if (TakeWord("LIKE")) return Op::Like;
        const Token& token = Peek();
        if (token.TokenKind != Token::Symbol) Fail(rtltext::FilterNoOperator);
        // Parentheses are Symbol tokens as well but are missing here, so they end in the error
        // below.
        static const std::pair<const char*, Op> ops[] = {
            {"=", Op::Equal},   {"<>", Op::NotEqual},  {"!=", Op::NotEqual},    {"<", Op::Less},
            {">", Op::Greater}, {"<=", Op::LessEqual}, {">=", Op::GreaterEqual}};
        for (const auto& [symbol, op] : ops)
            if (token.Value == symbol) {
                ++FIndex;
                return op;
            }
        Fail(rtltext::FilterNoOperator);
    }
};

// AND and OR stop as soon as the result is known, so the field function is not called for
// comparisons that no longer matter.
bool Evaluate(const Node& node, const std::function<Variant(std::string_view)>& field) {
    switch (node.NodeKind) {
    case Node::And:
        return Evaluate(*node.Left, field) && Evaluate(*node.Right, field);
    case Node::Or:
        return Evaluate(*node.Left, field) || Evaluate(*node.Right, field);
    case Node::Not:
        return !Evaluate(*node.Left, field);
    case Node::Comparison:
        break;
    }
    const Variant value = field(node.Field);
    if (node.Operator == Op::IsNull) return value.IsEmptyOrNull();
    if (node.Operator == Op::IsNotNull) return !value.IsEmptyOrNull();
    // A null value fails every comparison, <> included, yet NOT turns that into true: with Qty
    // null, Qty <> 5 is false and NOT Qty = 5 is true.
    if (value.IsEmptyOrNull()) return false;
    if (node.Operator == Op::Like) return Wildcard(VarToStr(value), node.Literal.Value);
    const int order = Compare(value, node.Literal);
    switch (node.Operator) {
    case Op::Equal:
        return order == 0;
    case Op::NotEqual:
        return order != 0;
    case Op::Less:
        return order < 0;
    case Op::Greater:
        return order > 0;
    case Op::LessEqual:
        return order <= 0;
    // Only GreaterEqual is left here, the null tests and Like having returned above.
    default:
        return order >= 0;
    }
}

} // namespace

// The tokens copy what they need, so the text has to live only until the constructor returns.
TFilterExpression::TFilterExpression(std::string_view text) : FRoot(Parser(Scanner(text).Tokens()).Whole()) {}

// Defined here because destroying or moving the tree needs the complete Node type.
TFilterExpression::~TFilterExpression() = default;
TFilterExpression::TFilterExpression(TFilterExpression&&) noexcept = default;

bool TFilterExpression::Matches(const std::function<Variant(std::string_view)>& field) const {
    // The field function gets each name as written in the filter, without brackets and in its
    // original case. Resolving it and handling unknown names is up to that function, as parsing
    // does not check names.
    return Evaluate(*FRoot, field);
}
