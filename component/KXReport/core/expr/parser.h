#pragma once
// The expression language of the engine. Expressions are converted once into a compact postfix
// string (operators as one-character codes, operands followed by a blank, function calls copied
// with their raw argument text) and evaluated from it, possibly much later. The value of every
// name and the result of every call come from the owner through two events.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/object.h"
#include "platform/rtl/variant.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

class TKXCustomReport;

// Supplies the value of a name (upper-cased) or of a bracketed text (as written).
using TKXGetValueEvent = std::function<void(const AnsiString& ParName, Variant& ParValue)>;
// Supplies the result of a call: the upper-cased name and the argument texts, at least 11
// entries, the ones after the last argument empty. The parser does not read aFound.
using TKXFunctionEvent = std::function<void(const AnsiString& aFunctionName, std::span<const Variant> aParams,
                                            Variant& val, bool& aFound)>;

// What the owner worked out when it last looked up the name an expression consists of, kept
// with the expression's conversion for the next look-up; only the owner reads it.
struct TKXNameBinding {
    const void* Target = nullptr;
    uint64_t Revision = 0;
};
// Supplies the value of a name as TKXGetValueEvent does, given the binding kept for it.
using TKXGetBoundValueEvent =
    std::function<void(const AnsiString& ParName, TKXNameBinding& Binding, Variant& ParValue)>;

// The arguments of a call are handed on as at least this many entries.
constexpr int KXParserParamCount = 11;

class TKXParser : public TObject {
    KX_CLASS(TKXParser)
  public:
    bool ParsingOff = false;           // Calc hands its argument back unchanged
    TKXCustomReport* Report = nullptr; // with ConvertNulls off, Null operands take the other side's type
    TKXGetValueEvent OnGetValue;
    // Used instead of OnGetValue, where set, for a calculated text that is one bracketed name.
    TKXGetBoundValueEvent OnGetBoundValue;
    TKXFunctionEvent OnFunction;

    AnsiString ToPostfix(std::string_view infix) const;
    Variant EvalPostfix(std::string_view postfix);
    // The value's text, converted and evaluated; Null and Unassigned read as an empty text.
    Variant Calc(const Variant& value);
    // Calc of a text.
    Variant CalcText(const AnsiString& text);

    // Readers shared with the function splitter; positions are 1-based byte positions.
    // The argument texts of the call whose "(" stands at `position`, which is left just after
    // the closing parenthesis; at least 11 entries. Unbalanced parentheses raise Exception
    // with an empty message.
    std::vector<Variant> GetParams(std::string_view text, int& position) const;
    // A name up to a blank, carriage return, bracket or operator character (double quotes
    // protect them), after skipping control characters; `position` is left on the terminator.
    AnsiString ReadName(std::string_view text, int& position) const;
    // A single-quoted literal with its quotes ('' inside stays); `position` is left after it.
    AnsiString ReadLiteral(std::string_view text, int& position) const;

  private:
    // Conversions of the texts Calc was given: a build evaluates the same few expressions for
    // every record. Dropped whole when it grows past a bound.
    struct Conversion {
        AnsiString Postfix;
        // The postfix is one bracketed name: its value is the name's.
        bool OneName = false;
        AnsiString Name;
        TKXNameBinding Binding;
    };
    std::unordered_map<AnsiString, Conversion> FPostfixCache;
    // The cache's entries used last, looked at before the cache: a build calculates the same
    // few texts for every record. Entries stay in place until the cache is dropped.
    // A copied parser starts with none: they point into the cache they were taken from.
    struct RecentConversions {
        std::array<std::pair<const AnsiString, Conversion>*, 4> Entries{};
        size_t Next = 0;
        RecentConversions() = default;
        RecentConversions(const RecentConversions&) {}
        RecentConversions& operator=(const RecentConversions&) {
            Entries.fill(nullptr);
            Next = 0;
            return *this;
        }
    };
    RecentConversions FRecent;

    const Conversion& CachedPostfix(const AnsiString& infix);
    bool NullRuleApplies() const;
    Variant OperandValue(std::string_view text, int& position);
};
