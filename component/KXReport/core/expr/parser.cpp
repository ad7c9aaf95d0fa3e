#include "core/expr/parser.h"

#include "core/base/bracket_scanner.h"
#include "core/base/persistent.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_format.h"
#include "core/base/resource_manager.h"

#include <cmath>

KX_DEFINE_CLASS(TKXParser, TObject)

namespace {

// One-character operator codes of the postfix form; the others are their own character.
constexpr char kGreaterEqual = 1;
constexpr char kLessEqual = 2;
constexpr char kNotEqual = 3;
constexpr char kOr = 4;
constexpr char kAnd = 5;
constexpr char kInt = 6;
constexpr char kFrac = 7;
constexpr char kNegate = 9;
constexpr char kUnaryPlus = 10;
constexpr char kStr = 11;
constexpr char kNot = 12;
constexpr char kMod = 13;
constexpr char kRound = 14;

struct WordOperator {
    const char* Word;
    char Code;
};
constexpr WordOperator kWordOperators[] = {{"INT", kInt}, {"FRAC", kFrac}, {"ROUND", kRound}, {"OR", kOr},
                                           {"AND", kAnd}, {"NOT", kNot},   {"STR", kStr},     {"MOD", kMod}};

// Smaller binds tighter; "(" and ")" only matter on the operator stack.
int Priority(char c) {
    switch (c) {
    case '(':
        return 5;
    case ')':
        return 4;
    case kGreaterEqual:
    case kLessEqual:
    case kNotEqual:
    case '<':
    case '=':
    case '>':
        return 3;
    case kNegate:
    case kUnaryPlus:
    case '+':
    case '-':
        return 2;
    case kOr:
    case kAnd:
    case kNot:
    case kMod:
    case '*':
    case '/':
        return 1;
    default:
        return 0;
    }
}

bool IsOperatorCode(char c) {
    switch (c) {
    case kGreaterEqual:
    case kLessEqual:
    case kNotEqual:
    case kOr:
    case kAnd:
    case kInt:
    case kFrac:
    case kNegate:
    case kUnaryPlus:
    case kStr:
    case kNot:
    case kMod:
    case kRound:
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
        return true;
    default:
        return false;
    }
}

bool IsInfixOperator(char c) {
    return c == '*' || c == '+' || c == '-' || c == '/' || c == '<' || c == '=' || c == '>';
}

bool IsNameTerminator(char c) {
    return c == '\r' || c == ' ' || c == '(' || c == ')' || c == '[' || IsInfixOperator(c);
}

bool IsNumberStart(char c) {
    return c == ',' || c == '.' || (c >= '0' && c <= '9');
}

// Bytes of the character at the 1-based position: a lead byte takes its trail byte along, so a
// trail byte that looks like "[" never counts as one.
int CharLength(std::string_view text, int position) {
    return IsLeadByte(text[size_t(position - 1)]) && position < int(text.size()) ? 2 : 1;
}

char CharAt(std::string_view text, int position) {
    return position >= 1 && position <= int(text.size()) ? text[size_t(position - 1)] : '\0';
}

// The name reader; with `semicolonEnds` an unquoted ";" ends the name as well.
AnsiString ReadNameText(std::string_view text, int& position, bool semicolonEnds) {
    const int length = int(text.size());
    while (position <= length && static_cast<unsigned char>(text[size_t(position - 1)]) <= 32)
        ++position;
    const int start = position;
    bool quoted = false;
    while (position <= length) {
        const char c = text[size_t(position - 1)];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (IsNameTerminator(c) || (semicolonEnds && c == ';')))
            break;
        position += CharLength(text, position);
    }
    return AnsiString(text.substr(size_t(start - 1), size_t(position - start)));
}

// "[" + content + "]" of the bracket at `position`, which moves past the "]".
AnsiString ReadBracket(std::string_view text, int& position) {
    int start = position;
    int end = position;
    AnsiString inner;
    KXGetBracketText(text, start, end, inner);
    position = end + 1;
    return "[" + inner + "]";
}

// The operator stack of the conversion: a string whose first character is the top.
void PushOperator(char op, AnsiString& stack, AnsiString& output) {
    while (!stack.empty() && Priority(op) >= Priority(stack[0])) {
        output += stack[0];
        stack.erase(0, 1);
    }
    stack.insert(0, 1, op);
}

void CloseParenthesis(AnsiString& stack, AnsiString& output) {
    size_t open = stack.find('(');
    if (open == AnsiString::npos) return;
    output += stack.substr(0, open);
    stack.erase(0, open + 1);
}

// The operator at `position`, which moves past it; "-" and "+" with no operand before them are
// the prefix operators.
char ReadOperator(std::string_view text, int& position, bool afterOperand) {
    char c = CharAt(text, position);
    char next = CharAt(text, position + 1);
    ++position;
    if (c == '<' && next == '>') {
        ++position;
        return kNotEqual;
    }
    if ((c == '>' || c == '<') && next == '=') {
        ++position;
        return c == '>' ? kGreaterEqual : kLessEqual;
    }
    if (!afterOperand && c == '-') return kNegate;
    if (!afterOperand && c == '+') return kUnaryPlus;
    return c;
}

char WordOperatorCode(const AnsiString& text) {
    AnsiString upper = AnsiUpperCase(text);
    for (const WordOperator& entry : kWordOperators)
        if (upper == entry.Word) return entry.Code;
    return 0;
}

// A literal's text without its quotes, every run of quotes inside reduced to one.
AnsiString UnquoteLiteral(const AnsiString& literal) {
    AnsiString text = literal.substr(1);
    if (literal.size() > 1 && text.back() == '\'') text.pop_back();
    for (size_t pair = text.find("''"); pair != AnsiString::npos; pair = text.find("''"))
        text.erase(pair, 1);
    return text;
}

Variant NumberValue(AnsiString text) {
    const char separator = FormatSettings().DecimalSeparator;
    for (char& c : text)
        if (c == ',' || c == '.') c = separator;
    return Variant(StrToFloat(text));
}

Variant EmptyValueLike(const Variant& value) {
    if (value.IsString()) return Variant(AnsiString());
    if (value.VarType() == varBoolean) return Variant(false);
    return Variant(0);
}

// Round to nearest with halves to the even neighbour, as the whole-number conversions do.
double RoundEven(double x) {
    return std::nearbyint(x);
}

// A value within 1e-10 of a whole number is taken as that number, so that INT and FRAC are
// not thrown off by the error of a decimal fraction (2.9999999999999 is 3).
double SnapToWhole(double x) {
    const double whole = RoundEven(x);
    return std::fabs(whole - x) < 1e-10 ? whole : x;
}

Variant Truth(bool value) {
    return Variant(value ? 1 : 0);
}

TVarComparison Comparison(char op) {
    switch (op) {
    case '=':
        return vcEqual;
    case kNotEqual:
        return vcNotEqual;
    case '<':
        return vcLess;
    case '>':
        return vcGreater;
    case kGreaterEqual:
        return vcGreaterOrEqual;
    default: // kLessEqual
        return vcLessOrEqual;
    }
}

bool IsUnary(char op) {
    return op == kInt || op == kFrac || op == kRound || op == kNegate || op == kStr || op == kNot ||
           op == kUnaryPlus;
}

// The operand stack of an evaluation. The first entry starts as the integer 0, which is the
// result of an empty expression.
class OperandStack {
  public:
    void Push(Variant value) {
        if (FCount < FItems.size())
            FItems[FCount] = std::move(value);
        else
            FItems.push_back(std::move(value));
        ++FCount;
    }
    // An operator that finds too few operands is an expression that cannot be evaluated.
    void Require(size_t count) const {
        if (FCount < count) throw EVariantError(KXLoadText(48306));
    }
    Variant& Top() { return FItems[FCount - 1]; }
    Variant& Left() { return FItems[FCount - 2]; }
    void Drop() { --FCount; }
    const Variant& Result() const { return FItems[0]; }

  private:
    std::vector<Variant> FItems{Variant(0)};
    size_t FCount = 0;
};

// The Null rule: a Null operand takes the empty value of the other side's type.
void ReplaceNulls(Variant& left, Variant& right) {
    if (left.IsNull())
        left = EmptyValueLike(right);
    else if (right.IsNull())
        right = EmptyValueLike(left);
}

Variant Binary(char op, const Variant& left, const Variant& right) {
    switch (op) {
    case '+':
    case kOr:
        return left + right;
    case '-':
        return left - right;
    case '*':
    case kAnd:
        return left * right;
    case '/':
        // Division by zero yields 0 instead of failing the whole expression.
        return VarCompareValue(right, Variant(0)) == vrEqual ? Variant(0) : left / right;
    case kMod:
        return VarMod(left, right);
    default:
        return Truth(VarCompare(left, right, Comparison(op)));
    }
}

Variant Unary(char op, Variant top, bool nullRule) {
    switch (op) {
    case kInt:
    case kFrac: {
        if (nullRule && top.IsNull()) top = Variant(0);
        const double x = SnapToWhole(top.AsDouble());
        return Variant(op == kInt ? std::trunc(x) : x - std::trunc(x));
    }
    case kRound:
        return Variant(Variant(top.IsNull() ? 0.0 : top.AsDouble()).AsInteger());
    case kNegate:
        return top.IsNull() ? Variant(0) : VarNeg(top);
    case kStr:
        return Variant(VarToStr(top));
    case kNot:
        if (top.IsNull()) top = Variant(false);
        return Truth(VarCompareValue(top, Variant(0)) == vrEqual);
    default: // unary plus
        return top;
    }
}

} // namespace

bool TKXParser::NullRuleApplies() const {
    return Report != nullptr && !Report->ConvertNulls;
}

AnsiString TKXParser::ReadName(std::string_view text, int& position) const {
    return ReadNameText(text, position, false);
}

AnsiString TKXParser::ReadLiteral(std::string_view text, int& position) const {
    const int length = int(text.size());
    const int start = position;
    int i = position + 1;
    while (i <= length) {
        if (text[size_t(i - 1)] != '\'') {
            i += CharLength(text, i);
            continue;
        }
        if (CharAt(text, i + 1) != '\'') break;
        i += 2;
    }
    const int end = std::min(i, length);
    position = end + 1;
    return AnsiString(text.substr(size_t(start - 1), size_t(end - start + 1)));
}

std::vector<Variant> TKXParser::GetParams(std::string_view text, int& position) const {
    std::vector<Variant> params;
    const int length = int(text.size());
    int depth = 1;
    bool quoted = false;
    int argumentStart = position + 1;
    int i = position;
    while (depth > 0 && i < length) {
        i += CharLength(text, i);
        if (i > length) break;
        const char c = text[size_t(i - 1)];
        if (c == '\'')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ',' && depth == 1) {
            params.emplace_back(text.substr(size_t(argumentStart - 1), size_t(i - argumentStart)));
            argumentStart = i + 1;
        }
    }
    if (depth != 0) throw Exception();
    params.emplace_back(text.substr(size_t(argumentStart - 1), size_t(i - argumentStart)));
    position = i + 1;
    if (params.size() < size_t(KXParserParamCount))
        params.resize(size_t(KXParserParamCount), Variant(AnsiString()));
    return params;
}

AnsiString TKXParser::ToPostfix(std::string_view infix) const {
    const AnsiString text(infix);
    const int length = int(text.size());
    AnsiString output;
    AnsiString stack;
    bool afterOperand = false;
    int i = 1;
    while (i <= length) {
        const char c = text[size_t(i - 1)];
        // Control characters count as blanks: a tab or line feed before an operand must not
        // become an empty operand that turns a following prefix minus into a subtraction.
        if (static_cast<unsigned char>(c) <= 32) {
            ++i;
        } else if (c == '(') {
            stack.insert(0, 1, '(');
            afterOperand = false;
            ++i;
        } else if (c == ')') {
            CloseParenthesis(stack, output);
            ++i;
        } else if (c == ';') {
            break;
        } else if (IsInfixOperator(c)) {
            PushOperator(ReadOperator(text, i, afterOperand), stack, output);
            afterOperand = false;
        } else {
            const int start = i;
            AnsiString operand;
            if (c == '%') {
                const int n = i < length ? 1 + CharLength(text, i + 1) : 1;
                operand = text.substr(size_t(i - 1), size_t(n));
                i += n;
            }
            const char first = CharAt(text, i);
            if (first == '\'') {
                operand += ReadLiteral(text, i);
            } else if (first == '[') {
                operand += ReadBracket(text, i);
            } else {
                // A ";" ends the expression also where it follows a name without a blank:
                // "Total;note" is Total, the rest a note. Names read for other uses (the
                // function splitter) keep the ";", which is no name terminator; only the
                // conversion stops at it, inside double quotes excepted.
                operand += ReadNameText(text, i, true);
                if (CharAt(text, i) == '[') operand += ReadBracket(text, i);
            }
            if (IsNumberStart(operand[0])) {
                output += operand + ' ';
                afterOperand = true;
            } else if (const char code = WordOperatorCode(operand)) {
                PushOperator(code, stack, output);
                afterOperand = false;
            } else if (CharAt(text, i) == '(') {
                int end = i;
                GetParams(text, end);
                output += text.substr(size_t(start - 1), size_t(end - start));
                i = end;
                afterOperand = true;
            } else {
                output += operand + ' ';
                afterOperand = true;
            }
        }
    }
    return output + stack;
}

namespace {

Variant NameValue(const TKXParser& parser, const AnsiString& name) {
    Variant value;
    if (parser.OnGetValue) parser.OnGetValue(name, value);
    return value;
}

// Whether the postfix is one bracketed name and nothing after it but blanks, the commonest
// postfix of all; `inner` is then the text between the brackets.
bool OneBracketedName(std::string_view postfix, AnsiString& inner) {
    if (postfix.empty() || postfix[0] != '[') return false;
    int start = 1, end = 0;
    KXGetBracketText(postfix, start, end, inner);
    size_t rest = size_t(end);
    while (rest < postfix.size() && postfix[rest] == ' ')
        ++rest;
    return end >= 1 && rest == postfix.size();
}

} // namespace

const TKXParser::Conversion& TKXParser::CachedPostfix(const AnsiString& infix) {
    constexpr size_t CacheBound = 4096;
    for (auto* recent : FRecent.Entries)
        if (recent && recent->first == infix) return recent->second;
    auto found = FPostfixCache.find(infix);
    if (found == FPostfixCache.end()) {
        Conversion conversion;
        conversion.Postfix = ToPostfix(infix);
        conversion.OneName = OneBracketedName(conversion.Postfix, conversion.Name);
        if (FPostfixCache.size() >= CacheBound) {
            FPostfixCache.clear();
            FRecent.Entries.fill(nullptr);
        }
        found = FPostfixCache.emplace(infix, std::move(conversion)).first;
    }
    FRecent.Entries[FRecent.Next++ % FRecent.Entries.size()] = &*found;
    return found->second;
}

Variant TKXParser::Calc(const Variant& value) {
    if (ParsingOff) return value;
    return CalcText(VarToStr(value));
}

Variant TKXParser::CalcText(const AnsiString& text) {
    if (ParsingOff) return Variant(text);
    // Copies: evaluation may call Calc again and so change the cache.
    const Conversion& conversion = CachedPostfix(text);
    if (conversion.OneName) {
        const AnsiString name = conversion.Name;
        if (!OnGetBoundValue) return NameValue(*this, name);
        const TKXNameBinding before = conversion.Binding;
        TKXNameBinding binding = before;
        Variant value;
        OnGetBoundValue(name, binding, value);
        if (binding.Target != before.Target || binding.Revision != before.Revision) {
            auto kept = FPostfixCache.find(text);
            if (kept != FPostfixCache.end()) kept->second.Binding = binding;
        }
        return value;
    }
    const AnsiString postfix = conversion.Postfix;
    return EvalPostfix(postfix);
}

namespace {

void ApplyOperator(char op, OperandStack& stack, bool nullRule) {
    if (IsUnary(op)) {
        stack.Require(1);
        stack.Top() = Unary(op, stack.Top(), nullRule);
        return;
    }
    stack.Require(2);
    Variant& left = stack.Left();
    Variant& right = stack.Top();
    if (nullRule) ReplaceNulls(left, right);
    left = Binary(op, left, right);
    stack.Drop();
}

} // namespace

// A number, TRUE or FALSE, an array element, a call or a name, read from `position`, which is
// left on the operand's last character.
Variant TKXParser::OperandValue(std::string_view text, int& position) {
    const AnsiString name = ReadName(text, position);
    const char next = CharAt(text, position);
    if (!name.empty() && IsNumberStart(name[0])) {
        --position;
        return NumberValue(name);
    }
    if (AnsiSameText(name, "TRUE") || AnsiSameText(name, "FALSE")) {
        --position;
        return Variant(AnsiSameText(name, "TRUE") ? 1 : 0);
    }
    if (next == '[') {
        int start = position;
        AnsiString index;
        KXGetBracketText(text, start, position, index);
        return Calc(Variant("GETARRAY(" + name + ", " + index + ")"));
    }
    if (next == '(') {
        const std::vector<Variant> params = GetParams(text, position);
        --position;
        Variant value;
        bool found = false;
        if (OnFunction) OnFunction(AnsiUpperCase(name), params, value, found);
        return value;
    }
    if (!name.empty()) --position;
    return NameValue(*this, AnsiUpperCase(name));
}

Variant TKXParser::EvalPostfix(std::string_view postfix) {
    // The commonest postfix, one bracketed name and nothing after it but blanks, is that name's
    // value, as the loop below would find it.
    if (AnsiString inner; OneBracketedName(postfix, inner)) return NameValue(*this, inner);
    // A private copy: an event may change the text the caller handed in.
    const AnsiString text(postfix);
    const int length = int(text.size());
    OperandStack stack;
    for (int i = 1; i <= length; ++i) {
        const char c = text[size_t(i - 1)];
        if (c == ' ' || c == kUnaryPlus) continue;
        if (IsOperatorCode(c)) {
            ApplyOperator(c, stack, NullRuleApplies());
        } else if (c == '[') {
            int start = i;
            AnsiString inner;
            KXGetBracketText(text, start, i, inner);
            stack.Push(NameValue(*this, inner));
        } else if (c == '\'') {
            stack.Push(Variant(UnquoteLiteral(ReadLiteral(text, i))));
        } else {
            stack.Push(OperandValue(text, i));
        }
    }
    return stack.Result();
}
