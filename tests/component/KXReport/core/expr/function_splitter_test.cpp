/*
 * Checks which aggregate calls the function splitter finds in an expression, in what order, and
 * how far it follows variables. The fixture holds the function names, the variables and the list
 * the splitter writes to; Found empties that list, runs a new splitter and returns the calls as a
 * vector.
 */
#include "core/expr/function_splitter.h"

#include "core/base/variables.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

namespace {

class KXFunctionSplitterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        functions.SetCommaText("AVG,COUNT,MAX,MIN,SUM");
        variables.SetValue("Extra", Variant("SUM(b)"));
    }

    std::vector<AnsiString> Found(const AnsiString& expression) {
        found.Clear();
        TKXFunctionSplitter splitter(&functions, &variables, &found);
        splitter.Split(expression);
        std::vector<AnsiString> result;
        for (int i = 0; i < found.Count(); ++i)
            result.push_back(found.Strings(i));
        return result;
    }

    TStringList functions;
    TStringList found;
    TKXVariables variables;
};

TEST_F(KXFunctionSplitterTest, FindsCallsInBracketsAndArguments) {
    struct Case {
        const char* expression;
        std::vector<AnsiString> calls;
    };
    // Calls are kept as written, so " SUM(C)" retains the blank after the plus sign. Arguments are
    // searched before the call itself is stored: MIN(MAX(a), b) gives MAX(a) first.
    const Case cases[] = {
        {"[SUM([Amount]) + 1]", {"SUM([Amount])"}},
        {"[SUM(B) + SUM(C)]", {"SUM(B)", " SUM(C)"}},
        {"[IF(A, SUM(B), 0)]", {"SUM(B)"}},
        {"[sum(x)*Max(y)]", {"sum(x)", "Max(y)"}},
        {"[IF(A, B, C, SUM(D))]", {}}, // only the first three arguments are searched
        {"MIN(MAX(a), b)", {"MAX(a)", "MIN(MAX(a), b)"}},
        {"'SUM(x)'", {}},
        {"[TOTAL(x)]", {}},
        {"a,b SUM(c)", {"SUM(c)"}},
        {"a) SUM(c)", {}}, // a stray ")" ends the scan
        {"[A] + [Extra]", {"SUM(b)"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Found(c.expression), c.calls);
    }
}

TEST_F(KXFunctionSplitterTest, LooksIntoVariableValues) {
    variables.SetValue("Total", Variant("SUM(Qty) * 2"));
    // Total appears once bare and once in brackets, so its SUM(Qty) is collected twice; repeats
    // are not merged.
    variables.SetValue("Twice", Variant("Total + [Total]"));
    EXPECT_EQ(Found("[Total]"), std::vector<AnsiString>{"SUM(Qty)"});
    EXPECT_EQ(Found("1 + twice"), (std::vector<AnsiString>{"SUM(Qty)", "SUM(Qty)"}));
}

TEST_F(KXFunctionSplitterTest, SelfReferencingVariablesEnd) {
    // Loop and Other name each other. The search has to stop at a variable it is already inside,
    // or it would never end.
    variables.SetValue("Loop", Variant("Other + COUNT(x)"));
    variables.SetValue("Other", Variant("[Loop]"));
    EXPECT_EQ(Found("[Loop]"), std::vector<AnsiString>{" COUNT(x)"});
}

} // namespace
