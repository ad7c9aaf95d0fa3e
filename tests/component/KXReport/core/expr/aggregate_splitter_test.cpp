/*
 * Checks which aggregate calls the splitter collects from the bracketed parts of memo text. Found
 * runs one splitter over the given lines and joins the collected calls into a single string, so a
 * comparison covers their order and number as well as their wording.
 */
#include "core/expr/aggregate_splitter.h"

#include "core/base/variables.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

namespace {

AnsiString Found(const std::vector<AnsiString>& lines, TKXVariables* variables = nullptr) {
    TStringList memo, found;
    for (const AnsiString& line : lines)
        memo.Add(line);
    TAggregateFunctionsSplitter splitter(&found, variables);
    splitter.SplitMemo(memo);
    AnsiString text;
    for (int i = 0; i < found.Count(); ++i)
        text += found.Strings(i) + "|";
    return text;
}

TEST(AggregateSplitter, FindsTheFiveAggregatesInEveryBracket) {
    struct Case {
        const char* name;
        std::vector<AnsiString> lines;
        AnsiString found;
    };
    // A call counts only inside a closed bracket: "[SUM(a)] [SUM(b)" gives SUM(a) alone, and a
    // bracket within apostrophes is plain text.
    const Case cases[] = {
        {"one per line", {"Sum: [SUM(Amount)]", "[COUNT(Items)] items"}, "SUM(Amount)|COUNT(Items)|"},
        {"several in a line", {"[MIN(a)] - [MAX(a)] / [AVG(b)]"}, "MIN(a)|MAX(a)|AVG(b)|"},
        {"nested brackets", {"[SUM([Price] * 2)]"}, "SUM([Price] * 2)|"},
        {"other functions ignored", {"[UPPERCASE(Name)] [Name]"}, ""},
        {"bracket in quotes", {"['[SUM(x)]'] [SUM(y)]"}, "SUM(y)|"},
        {"unclosed bracket", {"[SUM(a)] [SUM(b)"}, "SUM(a)|"},
        {"double-byte text", {KX_ANSI("合计[SUM(金额)]")}, KX_ANSI("SUM(金额)|")},
        {"no brackets", {"SUM(a)"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Found(c.lines), c.found);
    }
}

TEST(AggregateSplitter, LooksIntoDictionaryVariables) {
    TKXVariables variables;
    // The memo holds nothing but a name, so SUM(Amount) can come only from the variable's value.
    variables.SetValue("Total", "SUM(Amount)");
    EXPECT_EQ(Found({"[Total]"}, &variables), "SUM(Amount)|");
}

} // namespace
