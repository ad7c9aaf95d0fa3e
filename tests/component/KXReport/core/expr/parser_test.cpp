/*
 * Tests the expression parser along its whole path: infix text is converted to postfix text, which
 * is then evaluated to a Variant. During evaluation names and function calls go out through the
 * parser's events; the fixture answers them from a table and records what was asked, so a test can
 * check the requests as well as the result. The later tests cover the Null rule taken from the
 * report, errors, the readers that step through a text, kept conversions, copies and name
 * bindings.
 */
#include "core/expr/parser.h"

#include "core/base/persistent.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Postfix strings in a readable notation: "#nn" stands for the operator code nn.
AnsiString Codes(std::string_view notation) {
    AnsiString result;
    for (size_t i = 0; i < notation.size(); ++i) {
        // Exactly two decimal digits belong to a code, so "#092 +" is code 9 followed by the
        // operand "2".
        if (notation[i] == '#' && i + 2 < notation.size() && isdigit(notation[i + 1])) {
            result += char(std::stoi(std::string(notation.substr(i + 1, 2))));
            i += 2;
        } else {
            result += notation[i];
        }
    }
    return result;
}

AnsiString Describe(const Variant& v) {
    return VarTypeAsText(v.VarType()) + " " + VarToStr(v);
}

// Type and value: Null is not Unassigned, and the Integer 2 is not the Double 2.0.
void ExpectSameValue(const Variant& expected, const Variant& actual) {
    EXPECT_TRUE(actual.Identical(expected)) << Describe(actual) << " instead of " << Describe(expected);
}

// A parser whose names come from a table and whose functions count, join or evaluate their
// arguments; it records every name and call it is asked for.
class KXParserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        values["A"] = Variant(1);
        values["B"] = Variant(2);
        values["S"] = Variant("abc");
        values["N"] = Variant::Null();
        // A name missing from the table leaves value as the parser passed it in, which is how an
        // unanswered name can stay Unassigned.
        parser.OnGetValue = [this](const AnsiString& name, Variant& value) {
            names.push_back(name);
            if (auto found = values.find(name); found != values.end()) value = found->second;
        };
        // Calls are reported as found whatever their name; one without a branch below leaves value
        // unset. An index such as x[1+1] arrives here as well, as GETARRAY with the name and the
        // index text as its arguments.
        parser.OnFunction = [this](const AnsiString& name, std::span<const Variant> params, Variant& value,
                                   bool& found) {
            calls.push_back(name);
            found = true;
            AnsiString joined;
            for (const Variant& param : params)
                joined += VarToStr(param) + "|";
            // Arguments come as unevaluated text in a list padded with empty entries, so COUNTARGS
            // counts the non-empty ones and CountArgs() gives 0. SUM calculates its own arguments
            // through the same parser: Sum(Sum(1, 2), a) is 3 + 1.
            if (name == "COUNTARGS")
                value = Variant(int(std::count_if(params.begin(), params.end(),
                                                  [](const Variant& p) { return !VarToStr(p).empty(); })));
            else if (name == "JOIN" || name == "GETARRAY")
                value = Variant(joined);
            else if (name == "SUM")
                value = parser.Calc(params[0]) + parser.Calc(params[1]);
        };
    }

    TKXParser parser;
    // The keys of bare names are in upper case because that is how the parser asks for them.
    std::map<AnsiString, Variant> values;
    // Names and calls in the order they were requested, with repeats.
    std::vector<AnsiString> names;
    std::vector<AnsiString> calls;
};

// The Null tests leave postfix empty and compare the result alone.
struct Case {
    const char* infix;
    const char* postfix; // in the "#nn" notation
    Variant result;
};

TEST_F(KXParserTest, ConvertsAndEvaluates) {
    // An operand is followed by a blank and an operator is not, so in "10 4 -3 -" the "-3" is a
    // minus and then the operand 3. AND binds tighter than "=": "1 = 1 AND 2 = 2" reads as (1 = (1
    // AND 2)) = 2 and gives 0, so comparisons joined by AND need brackets. OR yields a sum, which
    // makes "1 OR 1" 2.0. ROUND takes halves to the even neighbour, and dividing by zero with "/"
    // gives 0.
    const Case cases[] = {
        // priorities and associativity
        {"1+2*3", "1 2 3 *+", Variant(7.0)},
        {"(1+2)*3", "1 2 +3 *", Variant(9.0)},
        {"10-4-3", "10 4 -3 -", Variant(3.0)},
        {"8/2/2", "8 2 /2 /", Variant(2.0)},
        {"2*3 MOD 4", "2 3 *4 #13", Variant(2)},
        {"7 mod 3", "7 3 #13", Variant(1)},
        {"1 = 1 AND 2 = 2", "1 1 2 #05=2 =", Variant(0)},
        {"(1 = 1) AND (2 = 2)", "1 1 =2 2 =#05", Variant(1)},
        {"1 OR 1", "1 1 #04", Variant(2.0)},
        {"1 or 0 and 0", "1 0 #040 #05", Variant(0.0)},
        {"NOT 2", "2 #12", Variant(0)},
        {"not 0", "0 #12", Variant(1)},
        // prefix operators
        {"-5+2", "5 #092 +", Variant(-3.0)},
        {"+5", "5 #10", Variant(5.0)},
        {"2*(-3)", "2 3 #09*", Variant(-6.0)},
        {"2=-3", "2 3 #09=", Variant(0)},
        {"\t-5", "5 #09", Variant(-5.0)},
        // comparisons
        {"2>=2", "2 2 #01", Variant(1)},
        {"1<=0", "1 0 #02", Variant(0)},
        {"1<>2", "1 2 #03", Variant(1)},
        {"1<2", "1 2 <", Variant(1)},
        {"1>2", "1 2 >", Variant(0)},
        {"'b' > 'a'", "'b' 'a' >", Variant(1)},
        // word functions
        {"INT(2.9999999999999)", "2.9999999999999 #06", Variant(3.0)},
        {"INT(2.7)", "2.7 #06", Variant(2.0)},
        {"INT(-2.7)", "2.7 #09#06", Variant(-2.0)},
        {"FRAC(-2.25)", "2.25 #09#07", Variant(-0.25)},
        {"FRAC(1.9999999999999)", "1.9999999999999 #07", Variant(0.0)},
        {"ROUND(2.5)", "2.5 #14", Variant(2)},
        {"Round(3.5)", "3.5 #14", Variant(4)},
        {"STR(1+2)", "1 2 +#11", Variant("3")},
        {"STR 1 + 'x'", "1 #11'x' +", Variant("1x")},
        // division
        {"7/0", "7 0 /", Variant(0)},
        {"7/2", "7 2 /", Variant(3.5)},
        // literals and numbers
        {"'It''s'", "'It''s' ", Variant("It's")},
        {"''''''", "'''''' ", Variant("'")},
        {"'a' + 'b'", "'a' 'b' +", Variant("ab")},
        {"'a;b'", "'a;b' ", Variant("a;b")},
        {"1,5", "1,5 ", Variant(1.5)},
        {"1.5", "1.5 ", Variant(1.5)},
        {".5*2", ".5 2 *", Variant(1.0)},
        {"TRUE + false", "TRUE false +", Variant(1)},
        {"", "", Variant(0)},
        {"a ;b", "a ", Variant(1)},
        {"(1+2);3", "1 2 +", Variant(3.0)},
        // ";" ends the expression also right after a name: what follows is a note
        {"a;b", "a ", Variant(1)},
        {"a;note", "a ", Variant(1)},
        {"1;2", "1 ", Variant(1.0)},
        {"\"a;b\"", "\"a;b\" ", Variant()}, // inside double quotes it belongs to the name
        {"1 2", "1 2 ", Variant(1.0)},
        // names, brackets and calls
        {"a", "a ", Variant(1)},
        {"a + b", "a b +", Variant(3)},
        {"s + 'd'", "s 'd' +", Variant("abcd")},
        {"[A] * 3", "[A] 3 *", Variant(3.0)},
        {"CountArgs(1, (2, 3), 'x,y')", "CountArgs(1, (2, 3), 'x,y')", Variant(3)},
        {"CountArgs()", "CountArgs()", Variant(0)},
        {"Join(a,  'q' )", "Join(a,  'q' )", Variant("a|  'q' ||||||||||")},
        {"Sum(Sum(1, 2), a) * 2", "Sum(Sum(1, 2), a)2 *", Variant(8.0)},
        {"Join (b)", "Join b ", Variant()},
        {"x[1+1]", "x[1+1] ", Variant("x| 1+1||||||||||")},
        {"a)", "a ", Variant(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.infix);
        const AnsiString postfix = parser.ToPostfix(c.infix);
        EXPECT_EQ(postfix, Codes(c.postfix));
        // Evaluates the converted text directly and then lets Calc do both steps, so the two
        // routes must agree in value and type.
        ExpectSameValue(c.result, parser.EvalPostfix(postfix));
        ExpectSameValue(c.result, parser.Calc(Variant(c.infix)));
    }
}

TEST_F(KXParserTest, PercentTakesTheNextCharacterIntoTheOperand) {
    // The character after "%" loses its meaning as an operator or bracket: "%+A" is a single
    // operand, and the "(" in "%(F(1)" opens no group that would need closing.
    EXPECT_EQ(parser.ToPostfix("%+A*2"), "%+A 2 *");
    EXPECT_EQ(parser.ToPostfix("%(F(1)"), "%(F(1)");
}

TEST_F(KXParserTest, NamesReachTheEventsUpperCasedAndBracketsAsWritten) {
    // None of these names has a value, since only the requests matter. Brackets are stripped
    // before the name is handed over, whereas double quotes stay part of it.
    parser.Calc(Variant("price * [Order No.] + \"My Table\".\"Unit Price\" + Qty(x)"));
    const std::vector<AnsiString> expectedNames = {"PRICE", "Order No.", "\"MY TABLE\".\"UNIT PRICE\""};
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(calls, std::vector<AnsiString>{"QTY"});
}

TEST_F(KXParserTest, ChineseNamesAreReadWholeCharacters) {
    // The trail byte 0x5B looks like "[" and 0x61 like "a"; neither may act as one.
    const AnsiString bracketTrail = "\x81\x5B";
    const AnsiString letterTrail = "\x81\x61";
    const AnsiString quantity = KX_ANSI("数量");
    values[quantity] = Variant(4);
    values[bracketTrail + "X"] = Variant(10);
    values[letterTrail + "Y"] = Variant(20);

    // The postfix text keeps the lower-case x and y; the change to upper case happens when the
    // names are requested. With the values above the result is 4 * 10 + 20 = 60.
    const AnsiString infix = quantity + "*" + bracketTrail + "x+" + letterTrail + "y";
    EXPECT_EQ(parser.ToPostfix(infix), quantity + " " + bracketTrail + "x *" + letterTrail + "y +");
    ExpectSameValue(Variant(60), parser.Calc(Variant(infix)));
    EXPECT_EQ(names, (std::vector<AnsiString>{quantity, bracketTrail + "X", letterTrail + "Y"}));

    int position = 1;
    // Positions start at 1 and count bytes: after the two-byte name the position is 3, on the real
    // "[".
    EXPECT_EQ(parser.ReadName(bracketTrail + "[1]", position), bracketTrail);
    EXPECT_EQ(position, 3);
}

TEST_F(KXParserTest, EvaluationIsReentrant) {
    values["INNER"] = Variant(5);
    // Answering OUTER starts a second calculation while the first is still under way. The inner
    // one gives 5 * 2 + 5 = 15 and the outer one adds 1, which fails if the two share working
    // state.
    parser.OnGetValue = [this](const AnsiString& name, Variant& value) {
        if (name == "OUTER")
            value = parser.Calc(Variant("inner * 2 + [inner]"));
        else
            value = values[AnsiUpperCase(name)];
    };
    ExpectSameValue(Variant(16.0), parser.Calc(Variant("outer + 1")));
}

TEST_F(KXParserTest, NumberTextsFollowTheDecimalSeparator) {
    FormatSettingsChange restore;
    // A point and a comma are both read as the decimal sign, whichever of them the settings name.
    FormatSettings().DecimalSeparator = ',';
    ExpectSameValue(Variant(1.5), parser.Calc(Variant("1.5")));
    ExpectSameValue(Variant(1.5), parser.Calc(Variant("1,5")));
}

TEST_F(KXParserTest, NullRuleDependsOnTheReport) {
    TKXCustomReport report;
    // The rule applies while a report is set and its ConvertNulls has the default value. A Null
    // operand then becomes 0 or an empty text to suit the other side: N + 5 is 5.0 and '' + N is
    // empty.
    parser.Report = &report;
    // In N * N the left Null becomes 0 and the right one stays; INT gives a float, ROUND an
    // integer.
    const Case withRule[] = {
        {"N + 5", "", Variant(5.0)},    {"'' + N", "", Variant("")},  {"N = 0", "", Variant(1)},
        {"N * N", "", Variant::Null()}, {"INT(N)", "", Variant(0.0)}, {"ROUND(N)", "", Variant(0)},
        {"N < 1", "", Variant(1)},      {"N > -1", "", Variant(1)},   {"-N", "", Variant(0)},
        {"NOT N", "", Variant(1)},      {"STR(N)", "", Variant("")},
    };
    for (const Case& c : withRule) {
        SCOPED_TRACE(c.infix);
        ExpectSameValue(c.result, parser.Calc(Variant(c.infix)));
    }
    // Without the rule Null takes part as it is: it orders below every value.
    report.ConvertNulls = true;
    EXPECT_TRUE(parser.Calc(Variant("N + 5")).IsNull());
    // Two Nulls compare as equal, so N >= N holds and N < N does not.
    const Case withoutRule[] = {
        {"N = 0", "", Variant(0)},    {"N <> 0", "", Variant(1)}, {"N < -5", "", Variant(1)},
        {"N <= 'a'", "", Variant(1)}, {"N > -5", "", Variant(0)}, {"N >= 0", "", Variant(0)},
        {"N >= N", "", Variant(1)},   {"N < N", "", Variant(0)},
    };
    for (const Case& c : withoutRule) {
        SCOPED_TRACE(c.infix);
        ExpectSameValue(c.result, parser.Calc(Variant(c.infix)));
    }
    // INT cannot take a Null that was left as it is, while ROUND still turns it into 0.
    EXPECT_THROW(parser.Calc(Variant("INT(N)")), EVariantError);
    ExpectSameValue(Variant(0), parser.Calc(Variant("ROUND(N)")));
    // Having no report has the same effect as ConvertNulls set to true. The report is a local that
    // ends before the fixture's parser, so the pointer is also cleared here.
    parser.Report = nullptr;
    EXPECT_TRUE(parser.Calc(Variant("N + 5")).IsNull());
}

TEST_F(KXParserTest, UnansweredNamesStayUnassigned) {
    EXPECT_TRUE(parser.Calc(Variant("nobody")).IsEmpty());
    // With no handlers set, names and calls give Unassigned instead of an error, and plain
    // arithmetic still works.
    TKXParser bare;
    EXPECT_TRUE(bare.Calc(Variant("x")).IsEmpty());
    EXPECT_TRUE(bare.Calc(Variant("F(1)")).IsEmpty());
    ExpectSameValue(Variant(3.0), bare.Calc(Variant("1+2")));
}

TEST_F(KXParserTest, ParsingOffHandsTheValueBack) {
    // Calc now returns its argument unchanged: "1+2" stays a text, and no name is requested.
    parser.ParsingOff = true;
    EXPECT_TRUE(parser.Calc(Variant("1+2")).Identical(Variant("1+2")));
    EXPECT_TRUE(parser.Calc(Variant(2.5)).Identical(Variant(2.5)));
    EXPECT_TRUE(names.empty());
}

TEST_F(KXParserTest, Errors) {
    // Folds the class and message of whatever Calc throws into one string, so an exception without
    // a message reads "Exception: ".
    auto message = [this](const char* infix) -> AnsiString {
        try {
            parser.Calc(Variant(infix));
        } catch (const Exception& e) {
            return AnsiString(e.ClassName()) + ": " + e.Message();
        }
        return "no error";
    };
    EXPECT_EQ(message("F(1"), "Exception: ");
    EXPECT_THROW(parser.ToPostfix("F(1, (2)"), Exception);
    EXPECT_EQ(message("(1+2"), "Exception: ");
    EXPECT_EQ(message("1x"), "EConvertError: " + KX_ANSI("“1x”不是有效的数字。"));
    // Compares the class name alone: "EVariantError:" is 14 characters long, and the wording after
    // it is left open.
    EXPECT_EQ(message("'abc' + 1").substr(0, 14), "EVariantError:");
    EXPECT_EQ(message("INT('x')").substr(0, 14), "EVariantError:");
    // A prefix operator right after a tighter or equal operator leaves that operator short of
    // an operand.
    for (const char* infix : {"2*-3", "2+-3", "NOT NOT 1", "- -5"}) {
        SCOPED_TRACE(infix);
        EXPECT_EQ(message(infix), "EVariantError: " + KX_ANSI("表达式无法计算：运算符缺少运算对象。"));
    }
    EXPECT_EQ(message("1 MOD 0").substr(0, 12), "EDivByZero: ");
}

TEST_F(KXParserTest, Readers) {
    // A reader leaves the position on the first character it did not take. Two blanks are skipped,
    // the quoted name fills 3 to 7, and 8 is the plus sign.
    int position = 1;
    EXPECT_EQ(parser.ReadName("  \"a b\"+1", position), "\"a b\"");
    EXPECT_EQ(position, 8);
    position = 1;
    EXPECT_EQ(parser.ReadName("abc", position), "abc");
    EXPECT_EQ(position, 4);
    position = 1;
    // Commas, semicolons, apostrophes, "]" and control characters do not end a name for ReadName,
    // but "(" does.
    EXPECT_EQ(parser.ReadName("x,y;'z']\x05w(", position), "x,y;'z']\x05w");
    position = 1;
    // With no name at the position the result is empty and the position does not move.
    EXPECT_EQ(parser.ReadName("(a", position), "");
    EXPECT_EQ(position, 1);

    position = 2;
    // The doubled apostrophe belongs to the literal, which comes back with its outer apostrophes
    // and the pair still doubled.
    EXPECT_EQ(parser.ReadLiteral("x'a''b'c", position), "'a''b'");
    EXPECT_EQ(position, 8);
    position = 1;
    // An unclosed literal runs to the end of the text and leaves the position one past its five
    // characters.
    EXPECT_EQ(parser.ReadLiteral("'open", position), "'open");
    EXPECT_EQ(position, 6);

    position = 2;
    // Position 2 is the opening bracket. Commas within apostrophes or inner brackets do not split,
    // but one within double quotes does, so "p,q" becomes two arguments. Short lists are padded to
    // 11 entries, and the position ends just past the closing bracket, at 28.
    const std::vector<Variant> params = parser.GetParams("f( a ,'x,)', g(1,2) ,\"p,q\")+1", position);
    ASSERT_EQ(params.size(), 11u);
    EXPECT_EQ(VarToStr(params[0]), " a ");
    EXPECT_EQ(VarToStr(params[1]), "'x,)'");
    EXPECT_EQ(VarToStr(params[2]), " g(1,2) ");
    EXPECT_EQ(VarToStr(params[3]), "\"p");
    EXPECT_EQ(VarToStr(params[4]), "q\"");
    EXPECT_EQ(VarToStr(params[10]), "");
    EXPECT_EQ(position, 28);

    position = 1;
    // Thirteen arguments exceed the padded length of 11, and the list has to grow instead of
    // dropping the last two.
    std::string many = "(";
    for (int i = 0; i < 13; ++i)
        many += std::to_string(i) + (i < 12 ? "," : ")");
    const std::vector<Variant> all = parser.GetParams(many, position);
    ASSERT_EQ(all.size(), 13u);
    EXPECT_EQ(VarToStr(all[12]), "12");
}

// Conversions are kept for the texts calculated most; dropping the cache when it grows, or
// copying the parser, must leave every text calculating from its own conversion.
TEST_F(KXParserTest, CalculationsStayRightAcrossACacheDropAndInACopy) {
    EXPECT_EQ(parser.Calc(Variant("[A] + [B]")).AsInteger(), 3);
    EXPECT_EQ(parser.Calc(Variant("[S]")).AsString(), "abc");
    for (int i = 0; i < 5000; ++i) // past the cache's bound: it is dropped on the way
        parser.Calc(Variant("[A] + " + std::to_string(i)));
    EXPECT_EQ(parser.Calc(Variant("[S]")).AsString(), "abc");
    EXPECT_EQ(parser.Calc(Variant("[A] + [B]")).AsInteger(), 3);

    auto original = std::make_unique<TKXParser>();
    original->OnGetValue = parser.OnGetValue;
    EXPECT_EQ(original->Calc(Variant("[B]")).AsInteger(), 2);
    TKXParser copy(*original);
    // The original goes before the copy is used, so a copy that still pointed into the original's
    // conversions would read freed memory. "[B]" was already calculated by the original; "[A] * 5"
    // is new to the copy.
    original.reset();
    EXPECT_EQ(copy.Calc(Variant("[B]")).AsInteger(), 2);
    EXPECT_EQ(copy.Calc(Variant("[A] * 5")).AsInteger(), 5);
}

// A text that is one bracketed name asks the bound-value handler where one is set, with what
// it kept from the last time; the binding it hands back is kept with that text alone.
TEST_F(KXParserTest, OneNameTextsKeepTheirBinding) {
    // Records the name along with the revision found in the binding on entry, before the handler
    // overwrites it.
    std::vector<std::pair<AnsiString, uint64_t>> seen;
    parser.OnGetBoundValue = [&](const AnsiString& name, TKXNameBinding& binding, Variant& value) {
        seen.emplace_back(name, binding.Revision);
        // The second "[A]" must see 7, although "[S]" wrote 9 in between; a text calculated for
        // the first time sees 0.
        binding.Revision = name == "A" ? 7 : 9;
        value = Variant(name + "!");
    };
    EXPECT_EQ(parser.CalcText("[A]").AsString(), "A!");
    EXPECT_EQ(parser.CalcText("[A] + [B]").AsInteger(), 3); // not one name: the plain handler
    EXPECT_EQ(parser.CalcText("[S]").AsString(), "S!");
    EXPECT_EQ(parser.CalcText("[A]").AsString(), "A!");
    const std::vector<std::pair<AnsiString, uint64_t>> expected = {{"A", 0}, {"S", 0}, {"A", 7}};
    EXPECT_EQ(seen, expected);
}

} // namespace
