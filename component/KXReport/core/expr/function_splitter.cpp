/*
 * Searches an expression for calls whose names are in the match list and adds their source text to
 * the output list. Split walks the text with a 1-based position and calls itself for bracket
 * contents and call parameters. Names of known variables lead through SplitVariable into the text
 * of their values, and FExpanding holds the variables now open on that path.
 */
#include "core/expr/function_splitter.h"

#include "core/base/bracket_scanner.h"
#include "core/base/variables.h"
#include "platform/rtl/string_list.h"

#include <algorithm>

namespace {

bool IsSeparator(char c) {
    return c == ' ' || c == '\r' || c == '*' || c == '+' || c == '-' || c == '/' || c == '<' || c == '=' ||
           c == '>';
}

char CharAt(std::string_view text, int position) {
    // Answers '\0' outside the text, which matches no bracket, parenthesis or separator, so
    // callers need no bounds check.
    return position >= 1 && position <= int(text.size()) ? text[size_t(position - 1)] : '\0';
}

} // namespace

TKXFunctionSplitter::TKXFunctionSplitter(TStrings* matchFunctions, TKXVariables* variables, TStrings* splitTo)
    : FMatchFunctions(matchFunctions), FSplitTo(splitTo), FVariables(variables) {}

bool TKXFunctionSplitter::IsMatchFunction(const AnsiString& name) const {
    for (int i = 0; i < FMatchFunctions->Count(); ++i)
        if (KXSameText(FMatchFunctions->Strings(i), name)) return true;
    return false;
}

// Searches the text of a variable's value, unless that variable is already being searched.
void TKXFunctionSplitter::SplitVariable(const AnsiString& name) {
    auto same = [&](const AnsiString& other) { return KXSameText(other, name); };
    // Stops cycles: if A contains [B] and B contains [A], the second visit to A returns at once.
    if (std::any_of(FExpanding.begin(), FExpanding.end(), same)) return;
    FExpanding.push_back(name);
    try {
        Split(VarToStr(FVariables->GetValue(name)));
    } catch (...) {
        // The name must come off on failure too, or later searches would skip this variable.
        FExpanding.pop_back();
        throw;
    }
    FExpanding.pop_back();
}

void TKXFunctionSplitter::Split(const AnsiString& expression) {
    const AnsiString text = Trim(expression);
    // Text that starts with a quote is taken as a string literal and not searched.
    if (text.empty() || text[0] == '\'') return;
    const int length = int(text.size());
    int position = 1;
    while (position <= length) {
        const int start = position;
        // A bracket after blanks is searched too, so that "A + [B]" looks into B.
        int bracketStart = position;
        while (bracketStart <= length && static_cast<unsigned char>(text[size_t(bracketStart - 1)]) <= 32)
            ++bracketStart;
        if (CharAt(text, bracketStart) == '[') {
            int end = bracketStart;
            AnsiString inner;
            KXGetBracketText(text, bracketStart, end, inner);
            // The whole inner text is tried as a variable name before it is searched as an
            // expression.
            if (FVariables && FVariables->IndexOf(inner) >= 0)
                SplitVariable(inner);
            else
                Split(inner);
            position = end + 1;
            continue;
        }
        const AnsiString name = FParser.ReadName(text, position);
        if (CharAt(text, position) == '(') {
            const std::vector<Variant> params = FParser.GetParams(text, position);
            // Reads three entries unchecked, so GetParams must return at least that many; empty
            // ones end at once in Split.
            for (int i = 0; i < 3; ++i)
                Split(VarToStr(params[size_t(i)]));
            // Parameters were searched first, so inner calls precede outer ones: SUM(MAX(x)) adds
            // MAX(x), then itself.
            if (IsMatchFunction(name))
                FSplitTo->Add(text.substr(size_t(start - 1), size_t(position - start)));
        } else if (FVariables && !name.empty() && FVariables->IndexOf(name) >= 0) {
            SplitVariable(name);
        } else if (IsSeparator(CharAt(text, position))) {
            ++position;
        } else if (name.empty()) {
            // Nothing was consumed here, so going on would loop forever on the same character.
            return;
        }
    }
}
