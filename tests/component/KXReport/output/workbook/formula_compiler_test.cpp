/*
 * Compiles formula text with TvynExcelFormulaCompiler and compares the token bytes with bytes
 * written out by hand. Compiled runs one formula and returns its tokens as hex text, so a table
 * row is just a formula beside its expected string. The compiler keeps the sheets it has met from
 * one Compile to the next, and the tests use either a new compiler or a kept one depending on
 * whether that list matters. Bad formulas are matched by exact message, and a final loop feeds in
 * random scraps of syntax.
 */
#include "output/workbook/formula_compiler.h"

#include "component/KXReport/output/workbook/expect_exception.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// Token bytes as spaced hex, for readable failures.
std::string Hex(const std::vector<uint8_t>& bytes) {
    // toHex gives lower-case digits with one blank between bytes and none at the end, so expected
    // strings must be written the same way. No bytes give an empty string.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))
        .toHex(' ')
        .toStdString();
}

// The compiler belongs to the caller, so the references it gathers can be read afterwards or
// carried into a second formula.
std::string Compiled(TvynExcelFormulaCompiler& compiler, const AnsiString& formula) {
    std::vector<uint8_t> tokens;
    compiler.Compile(formula, tokens);
    return Hex(tokens);
}

} // namespace

// Expected bytes written from the BIFF8 token table: tInt 1E, tNum 1F, tStr 17, tRefV 44 (row,
// column word with 0x4000 column-relative and 0x8000 row-relative), tArea 25, tRef3dV 5A,
// tArea3d 3B, tMissArg 16, tParen 15, tFuncVar 42 (argument count, function number).
TEST(FormulaCompiler, TokensOfEachKind) {
    struct Case {
        const char* Formula;
        const char* Tokens;
    };
    // Operands come before their operator: 1+2*3 gives 1, 2, 3, then 05 for the product and 03 for
    // the sum. Words are stored low byte first, so in SUM(A1:B2;5) the area reads rows 0000 and
    // 0001, columns C000 and C001, and 42 02 04 00 closes it with two arguments for function 4.
    // 70000 does not fit the 16-bit integer token and becomes an 8-byte double.
    const std::vector<Case> cases = {
        {"1+2*3", "1e 01 00 1e 02 00 1e 03 00 05 03"},
        {"SUM(A1:B2;5)", "25 00 00 01 00 00 c0 01 c0 1e 05 00 42 02 04 00"},
        {"Now()", "42 00 4a 00"},
        {"If(A1;;2)", "44 00 00 00 c0 16 1e 02 00 42 03 01 00"},
        {"Round(1;)", "1e 01 00 16 42 02 1b 00"},
        {"If(Now();1;2)", "42 00 4a 00 1e 01 00 1e 02 00 42 03 01 00"},
        {"Round(1.5;0)+sum()", "1f 00 00 00 00 00 00 f8 3f 1e 00 00 42 02 1b 00 42 00 04 00 03"},
        {"-A1", "44 00 00 00 c0 13"},
        {"+1", "1e 01 00 12"},
        {"2*(-3)", "1e 02 00 1e 03 00 13 15 05"},
        {"2*-3", "1e 02 00 1e 03 00 13 05"},
        {"2-3", "1e 02 00 1e 03 00 04"},
        {"1-2-3", "1e 01 00 1e 02 00 04 1e 03 00 04"}, // left to right
        {"$B$3", "44 02 00 01 00"},
        {"B3", "44 02 00 01 c0"},
        {"b$3+$IV65536", "44 02 00 01 40 44 ff ff ff 80 03"},
        {"AA10", "44 09 00 1a c0"},
        {"70000", "1f 00 00 00 00 00 17 f1 40"},
        {"65534", "1e fe ff"},
        {"5%", "1e 05 00 14"},
        {"1>=2", "1e 01 00 1e 02 00 0c"},
        {"1<=2", "1e 01 00 1e 02 00 0a"},
        {"1<>2", "1e 01 00 1e 02 00 0e"},
        {"1=2", "1e 01 00 1e 02 00 0b"},
        {"1>2", "1e 01 00 1e 02 00 0d"},
        {"1<2", "1e 01 00 1e 02 00 09"},
        {"2^3/4", "1e 02 00 1e 03 00 07 1e 04 00 06"},
        {"\"ab\"&\"\xD6\xD0\"", "17 02 01 61 00 62 00 17 01 01 2d 4e 08"},
        {"'Sheet1'!A1", "5a 00 00 00 00 00 c0"},
        {"Data!$A$1:$B$2", "3b 00 00 00 00 01 00 00 00 01 00"},
        {"[Book.xls]Data!C1", "5a 00 00 00 00 02 c0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Formula);
        // A new compiler for each row keeps sheet numbers starting at 0; with a shared one Data!
        // would follow Sheet1 and its token would carry a 1.
        TvynExcelFormulaCompiler compiler;
        EXPECT_EQ(Compiled(compiler, c.Formula), c.Tokens);
    }
}

TEST(FormulaCompiler, SheetReferencesAreListedOnce) {
    TvynExcelFormulaCompiler compiler;
    EXPECT_EQ(Compiled(compiler, "'Sheet1'!A1+Sheet1!B2"), "5a 00 00 00 00 00 c0 5a 00 00 01 00 01 c0 03");
    // The second formula continues the list of the first. Sheet1 of Other.xls is a different sheet
    // from the plain Sheet1, so it gets number 1, and Two gets number 2.
    EXPECT_EQ(Compiled(compiler, "[Other.xls]Sheet1!A1+Two!A1"),
              "5a 01 00 00 00 00 c0 5a 02 00 00 00 00 c0 03");
    const TvynExtRefs& refs = compiler.ExtRefs();
    ASSERT_EQ(refs.SheetCount(), 3);
    ASSERT_EQ(refs.WorkbookCount(), 2);
    EXPECT_EQ(refs.Workbooks(0).Name, "");
    EXPECT_EQ(refs.Workbooks(0).Sheets.size(), 2u);
    EXPECT_EQ(refs.Workbooks(1).Name, "Other.xls");
    EXPECT_EQ(refs.Sheets(1).WorkbookIndex, 1);
    EXPECT_EQ(refs.Sheets(2).Name, "Two");
    // Compile leaves earlier references in place, so an explicit Clear is what empties the list.
    compiler.Clear();
    EXPECT_EQ(compiler.ExtRefs().SheetCount(), 0);
}

TEST(FormulaCompiler, BadFormulasRaise) {
    struct Case {
        const char* Formula;
        const char* Message;
    };
    // Several rows sit just past a limit: A0 lies before the first row, A65537 after the last, and
    // AAA1 has one column letter too many. In 1=>2 the two signs are read together as one
    // operator, which is why the message names both.
    const std::vector<Case> cases = {
        {"Foo(1)", "Unknown function [Foo]"},
        {"(1+2", "Invalid brackets"},
        {"1+2)", "Invalid brackets"},
        {"1;2", "Parameter without function"},
        {"(Sum(1);2)", "Parameter without function"},
        {"\"abc", "Invalid string"},
        {"1.2.3", "Invalid number [1.2.3]"},
        {"1#2", "Invalid symbol [#]"},
        {"1=>2", "Unknown operator [=>]"},
        {"A1:B", "Invalid range reference [A1:B]"},
        {"AAA1", "Invalid cell reference [AAA1]"},
        {"A0", "Invalid cell reference [A0]"},
        {"A65537", "Invalid cell reference [A65537]"},
        {"'Sheet 1'!A1", "Invalid cell reference ['Sheet]"},
        {"'Sh'x!A1", "Invalid range reference ['Sh'x!A1]"},
        {"[Book!A1", "Invalid range reference [[Book!A1]"},
        {"!A1", "Invalid symbol [!]"},
        {"1+", "Missing operand"},
        {"-", "Missing operand"},
        {"()", "Missing operand"},
        {" ", "Missing operand"},
        {"1 2", "Missing operator"},
        {"Sum(1)2", "Missing operator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Formula);
        TvynExcelFormulaCompiler compiler;
        ExpectException([&] { Compiled(compiler, c.Formula); }, c.Message);
    }
    TvynExcelFormulaCompiler compiler;
    // The string token holds its length in one byte, so 256 characters cannot be stored and the
    // text is refused.
    ExpectException([&] { Compiled(compiler, "\"" + AnsiString(256, 'x') + "\""); }, "Invalid string");
}

TEST(FormulaCompiler, FunctionTableNumbers) {
    struct Case {
        const char* Name;
        int Index;
    };
    // These numbers end up in the last two bytes of a function token: Round is 27, hence the 1b 00
    // in the token table above. A name that is not in the table gives -1.
    for (const Case& c : std::vector<Case>{{"Count", 0},
                                           {"IF", 1},
                                           {"Round", 27},
                                           {"Text", 48},
                                           {"Vlookup", 102},
                                           {"Counta", 169},
                                           {"Today", 221},
                                           {"Concatenate", 336},
                                           {"Sumif", 345},
                                           {"Datedif", 351},
                                           {"SaveDialog", 356},
                                           {"Nope", -1}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(vynExcelFunctionIndex(c.Name), c.Index);
    }
}

// Any text either compiles or raises one of the messages; scraps of real syntax in random order
// find the paths where a scan could run past the end of the text.
TEST(FormulaCompiler, ArbitraryTextNeverFaults) {
    const std::vector<std::string> pieces = {
        "A", "b", "1", "$", ":", "!", "'", "[", "]", "(",   ")",  ";",  "\"",    "+",  "-",    "*",
        "/", "^", "&", "%", "<", ">", "=", ".", " ", "Sum", "If", "IV", "65536", "x!", "'S'!", "[B]S!"};
    // The fixed seed makes every run build the same 3000 formulas, so a failure can be repeated.
    uint32_t seed = 12345;
    // One compiler serves all rounds, so it must also stay usable after a formula that raised.
    TvynExcelFormulaCompiler compiler;
    for (int i = 0; i < 3000; ++i) {
        std::string formula;
        // Formulas cycle through lengths of 1 to 12 pieces.
        for (int n = 0; n < 1 + i % 12; ++n) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of this generator repeat quickly, the lowest five every 32 steps, and
            // there are 32 pieces; the upper half of the seed mixes them better.
            formula += pieces[(seed >> 16) % pieces.size()];
        }
        std::vector<uint8_t> tokens;
        try {
            compiler.Compile(formula, tokens);
        } catch (const Exception& e) {
            // A formula that compiles needs no check here; one that raises must say why.
            EXPECT_FALSE(e.Message().empty()) << formula;
        }
    }
}
