/*
 * Tests the built-in report functions through a real parser. An expression goes to Calc, the
 * parser's function event passes the call to the registered libraries, and the library calculates
 * the arguments it needs through the same parser. The StandardFunctions fixture registers the
 * library and supplies names; ReportFunctions adds a fake report with bands, on which aggregates
 * either create slots or read stored values. Dialogs are answered by handlers queued before the
 * call, so no test waits for a user.
 */
#include "core/expr/standard_functions.h"

#include "core/base/persistent.h"
#include "core/base/registries.h"
#include "core/expr/parser.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

std::string Utf8(const AnsiString& text) {
    return cp936::ToUtf8(text);
}

// A band whose flags and source are set directly by the tests. Aggregate slots live in a map under
// their full descriptor, so a test can check the exact key a function builds. Source is a plain
// pointer and owns nothing.
class FakeBand : public TKXAggregateBand {
  public:
    explicit FakeBand(AnsiString name) : Name(std::move(name)) {}
    AnsiString BandName() const override { return Name; }
    bool IsCrossFooter() const override { return CrossFooter; }
    bool IsCrossData() const override { return CrossData; }
    bool HasCrossObjects() const override { return CrossObjects; }
    TKXAggregateBand* AggregateSource() const override { return Source; }
    void SetAggregateSource(TKXAggregateBand* band) override { Source = band; }
    void SetAggregateValue(const AnsiString& descriptor, const Variant& value) override {
        Values[descriptor] = value;
    }
    Variant GetAggregateValue(const AnsiString& descriptor) override {
        const auto found = Values.find(descriptor);
        // A descriptor that was never stored comes back as "missing" plus the key, so a wrongly
        // built key is visible in the failure message.
        return found == Values.end() ? Variant("missing " + descriptor) : found->second;
    }

    AnsiString Name;
    bool CrossFooter = false;
    bool CrossData = false;
    bool CrossObjects = false;
    TKXAggregateBand* Source = nullptr;
    std::map<AnsiString, Variant> Values;
};

// Combines the report type that the parser points to with the questions the functions put to a
// report. The public members let a test switch between collecting, printing and blank filling.
class FakeReport : public TKXCustomReport, public TKXFunctionReport {
  public:
    Variant ComponentPropValue(const AnsiString& path, const AnsiString& propName) override {
        // Echoes both arguments, which shows how the call split and evaluated them.
        return Variant(path + "." + propName);
    }
    bool FieldIsNull(const AnsiString& name) override { return name == "Orders.Note"; }
    bool AppendingBlank() const override { return Blanking; }
    bool CollectingAggregates() const override { return Collecting; }
    TKXAggregateBand* AggregateBand() override { return Aggregating; }
    TKXAggregateBand* CurrentBand() override { return Current; }
    // This number turns up as the "3" at the front of the cross-tab key.
    int CurrentColumnNumber() const override { return 3; }

    bool Blanking = false;
    bool Collecting = false;
    TKXAggregateBand* Aggregating = nullptr;
    TKXAggregateBand* Current = nullptr;
};

struct Case {
    const char* Expression;
    const char* Result; // UTF-8
};

// A parser whose calls go to the registered libraries, as the report's function handler sends
// them, with a few names to read.
class StandardFunctions : public testing::Test {
  protected:
    void SetUp() override {
        // The registration is not tied to the fixture's lifetime, so TearDown has to take it back.
        // TearDown also drops queued dialog answers, which a failed test could otherwise leave for
        // the next one.
        KXRegisterFunctionLibrary(TKXStdFunctionLibrary::StaticClassInfo());
        Parser.OnFunction = [this](const AnsiString& name, std::span<const Variant> args, Variant& value,
                                   bool& found) {
            // A name that no library knows sets found to false, and the parser learns that the
            // call went unanswered.
            found = KXCallFunctionLibraries(&Parser, name, args, value);
        };
        Parser.OnGetValue = [this](const AnsiString& name, Variant& value) {
            const auto found = Names.find(name);
            if (found != Names.end()) value = found->second;
        };
    }
    void TearDown() override {
        KXUnregisterFunctionLibrary(TKXStdFunctionLibrary::StaticClassInfo());
        ClearModalAnswers();
    }

    Variant Eval(const AnsiString& expression) { return Parser.Calc(Variant(expression)); }
    // The expression is converted to code page 936 before it is evaluated, so the functions see
    // two bytes for a Chinese character; the result is converted back for comparison.
    std::string Text(const char* utf8Expression) { return Utf8(VarToStr(Eval(KX_ANSI(utf8Expression)))); }
    void ExpectAll(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Expression);
            EXPECT_EQ(Text(c.Expression), c.Result);
        }
    }

    TKXParser Parser;
    // NOTHING holds Null and is used throughout to show what a function makes of a Null argument.
    std::map<AnsiString, Variant> Names{{"NOTHING", Variant::Null()},
                                        {"DAY1", Variant::FromDate(EncodeDate(2005, 9, 30))},
                                        {"NAME", Variant("Zhang")}};
};

TEST_F(StandardFunctions, TextFunctions) {
    // Positions and lengths count bytes: COPY('中文字', 3, 2) is the second character, and
    // LENGTH('中文ab') is 6. A start of 0 or Null acts as 1. STRINGOFCHAR repeats just the first
    // character of its text, taking both bytes of a Chinese one.
    ExpectAll({
        {"COPY('abcdef', 2, 3)", "bcd"},
        {"Copy('abcdef', 0, 2)", "ab"},
        {"COPY('abc', 5, 1)", ""},
        {"COPY('中文字', 3, 2)", "文"},
        {"COPY(NOTHING, 1, 2)", ""},
        {"COPY('abc', NOTHING, 2)", "ab"},
        {"POS('c', 'abc')", "3"},
        {"POS('x', 'abc')", "0"},
        {"POS('文', '中文')", "3"},
        {"POS(NOTHING, NOTHING)", "0"},
        // A trail byte that reads as "A" is no match.
        {"POS('A', '丄A')", "3"},
        {"LENGTH('中文ab')", "6"},
        {"LENGTH(NOTHING)", "0"},
        {"NAMECASE('abc DEF')", "Abc DEF"},
        {"UPPERCASE('乤b')", "乤B"},
        {"LOWERCASE('丄A')", "丄a"},
        {"TRIM('  中 ')", "中"},
        {"STRINGOFCHAR('xy', 3)", "xxx"},
        {"STRINGOFCHAR('中', 2)", "中中"},
        {"STRINGOFCHAR('', 3)", ""},
        {"STRINGOFCHAR('x', -1)", ""},
        {"FORMATTEXT('000-000', '123456')", "123-456"},
        {"FORMATTEXT('000', NOTHING)", "0  "},
        {"EXTRACTFILEPATH('/tmp/a/b.txt')", "/tmp/a/"},
        {"KXFORMAT(1234.5, 'N#,##0.00')", "1,234.50"},
        {"KXFORMAT(DAY1, 'Dyyyy-mm-dd')", "2005-09-30"},
        {"KXFORMAT('abc', NOTHING)", "abc"},
    });
}

TEST_F(StandardFunctions, NumbersAndConversions) {
    // Null counts as 0 for the arithmetic functions and CURRTOBIGNUM, but gives an empty text from
    // SMALLTOBIG and MONTHTOENGLISHLONG. DIV drops the fraction, so DIV(7, 2) is 3.
    ExpectAll({
        {"STRTOFLOAT('')", "0"},
        {"STRTOFLOAT(NOTHING)", "0"},
        {"STRTOFLOAT('2.5') + 1", "3.5"},
        {"STRTOINT('12') + 1", "13"},
        {"STRTOINT('')", "0"},
        {"ABS(-2.5)", "2.5"},
        {"ABS(NOTHING)", "0"},
        {"DIV(7, 2)", "3"},
        {"DIV(NOTHING, 2)", "0"},
        {"MAXNUM(2, 5)", "5"},
        {"MINNUM(2, 5)", "2"},
        {"MAXNUM(5, NOTHING)", "5"},
        {"KXROUND(2.125, 2)", "2.13"},
        {"KXROUND(2.5, 0)", "2"},
        {"KXROUND(NOTHING, 2)", "0"},
        {"FORMATFLOAT('#,##0.00', 1234.5)", "1,234.50"},
        {"FORMATFLOAT(NOTHING, NOTHING)", "0"},
        {"CURRTOBIGNUM(1234.56)", "壹仟贰佰叁拾肆元伍角陆分"},
        {"CURRTOBIGNUM(0.5)", "零伍角整"},
        {"CURRTOBIGNUM('')", "零整"},
        {"CURRTOBIGNUM(NOTHING)", "零整"},
        {"CURRTOBIGNUM(-0.05)", "负零伍分"},
        {"CNUMBER(100000)", "十万"},
        {"CNUMBER(0.5)", "点五"},
        {"SINGNUMTOBIG(123.45, 1)", "叁"},
        {"SINGNUMTOBIG(100, 1)", "零"},
        {"SMALLTOBIG(2005)", "贰零零伍"},
        {"SMALLTOBIG(NOTHING)", ""},
        {"NumToLetters(1000)", "one thousand and "},
        {"NUMTOLETTERS(-1)", ""},
        {"MONTHTOENGLISHSHORT(2)", "Feb"},
        {"MONTHTOENGLISHLONG(NOTHING)", ""},
    });
}

TEST_F(StandardFunctions, ConversionFailuresReachTheCaller) {
    // Failed conversions leave Calc as exceptions and are not turned into 0. NumToLetters belongs
    // here because it rejects Null, which CURRTOBIGNUM accepts.
    for (const char* expression :
         {"STRTOFLOAT('abc')", "STRTOINT('1.5')", "CNUMBER('x')", "SMALLTOBIG('12a')",
          "NumToLetters(NOTHING)", "STRTODATE('2005-13-45')", "CNUMBER(1000000000)"}) {
        SCOPED_TRACE(expression);
        EXPECT_THROW(Eval(expression), Exception);
    }
    EXPECT_THROW(Eval("DIV(1, 0)"), EDivByZero);
}

TEST_F(StandardFunctions, Dates) {
    // A Null date is read as day 0, 30 December 1899, which gives the 30, 12 and 1899.
    // FORMATDATETIME differs: if either argument is Null, it gives 0.
    ExpectAll({
        {"DAY(NOTHING)", "30"},
        {"MONTH(NOTHING)", "12"},
        {"YEAR(NOTHING)", "1899"},
        {"DAY(DAY1)", "30"},
        {"MONTH(DAY1)", "9"},
        {"YEAR(DAY1) + 1", "2006"},
        {"CHINADATE(DAY1)", "二○○五年九月三十日"},
        {"CHINADATE(NOTHING)", "一八九九年十二月三十日"},
        {"FORMATDATETIME('yyyymmdd', DAY1)", "20050930"},
        {"FORMATDATETIME(NOTHING, DAY1)", "0"},
        {"FORMATDATETIME('yyyy', NOTHING)", "0"},
        {"YEAR(STRTODATE('2005-9-30'))", "2005"},
        {"FORMATDATETIME('hh:nn', STRTOTIME('13:45'))", "13:45"},
    });
    EXPECT_EQ(Eval("DATE()").VarType(), varDate);
    EXPECT_EQ(Eval("TIME()").VarType(), varDate);
    // A time of day is a fraction of one day, so a result of 1 or more would mean that a date was
    // included.
    EXPECT_LT(Eval("TIME()").AsDouble(), 1.0);
}

TEST_F(StandardFunctions, BranchesEvaluateOnlyWhatTheyReturn) {
    // Arguments reach the function unevaluated, so the branch not chosen must never run; here it
    // would open a message box for which no answer is queued.
    EXPECT_EQ(Text("IF(1 = 1, 'a', SHOWMESSAGE('b'))"), "a");
    EXPECT_EQ(Text("IIF(1 = 2, SHOWMESSAGE('b'), NAME)"), "Zhang");
    // A Null condition counts as false.
    EXPECT_EQ(Text("IIF(NOTHING, 'yes', 'no')"), "no");
    EXPECT_EQ(PendingModalAnswers(), 0);
}

TEST_F(StandardFunctions, ProcessAndPaths) {
    EXPECT_EQ(VarToStr(Eval("PARAMSTR(0)")), ParamStr(0));
    EXPECT_EQ(VarToStr(Eval("EXTRACTFILEPATH(PARAMSTR(0))")), ApplicationFolder());
}

TEST_F(StandardFunctions, DialogsAreAnsweredThroughTheModalHook) {
    AnsiString shown;
    // The handler receives the dialog itself and can read what the function put in it before it
    // returns the result that closes it.
    PushModalAnswer([&](QDialog& dialog) {
        shown = cp936::FromUnicode(static_cast<QMessageBox&>(dialog).text());
        return mrOk;
    });
    EXPECT_EQ(VarToStr(Eval("SHOWMESSAGE('x')")), "0");
    EXPECT_EQ(shown, "x");

    int buttons = 0;
    PushModalAnswer([&](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        buttons = int(box.standardButtons());
        shown = cp936::FromUnicode(box.windowTitle());
        return mrOk;
    });
    // Identical also checks the type, so the answer has to be the Integer 1. Without a third
    // argument the box has just an OK button.
    EXPECT_TRUE(Eval("MESSAGEBOX('a', 'b')").Identical(Variant(1)));
    EXPECT_EQ(buttons, int(QMessageBox::Ok));
    EXPECT_EQ(shown, "b");

    PushModalAnswer([](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        // The answer comes from a click on the box's own No button, with mrNone as the handler's
        // result; the call then gives 7. The third argument is itself an expression and is
        // calculated first.
        box.button(QMessageBox::No)->click();
        return mrNone;
    });
    EXPECT_TRUE(Eval("MESSAGEBOX('a', 'b', 4 + 32)").Identical(Variant(7)));

    PushModalAnswer(
        AcceptWith([](QDialog& dialog) { static_cast<QInputDialog&>(dialog).setTextValue("typed"); }));
    EXPECT_EQ(VarToStr(Eval("INPUT('Name?', 'preset')")), "typed");
    // Cancelling hands back the preset text, and a Null preset becomes an empty one.
    PushModalAnswer(CancelDialog());
    EXPECT_EQ(VarToStr(Eval("INPUT('Name?', 'preset')")), "preset");
    PushModalAnswer(CancelDialog());
    EXPECT_EQ(VarToStr(Eval("INPUT(NOTHING, NOTHING)")), "");
}

TEST_F(StandardFunctions, ArgumentsBeyondWhatAFunctionTakesAreAnError) {
    // These calls go over the limit by one or more arguments. The limits differ even among
    // aggregates: four are too many for COUNT, while AVG accepts four in the collecting test
    // below.
    for (const char* expression : {"COPY('abc', 1, 2, 3)", "DATE(1)", "LENGTH('a', 'b')",
                                   "COUNT(a, 1, '', 4)", "IIF(1, 2, 3, 4)", "KXIIFBlank(1, 2, 3)"}) {
        SCOPED_TRACE(expression);
        EXPECT_THROW(Eval(expression), Exception);
    }
    try {
        Eval("Copy('abc', 1, 2, 3)");
        FAIL();
    } catch (const Exception& e) {
        // The message shows the name in upper case although the call was written "Copy", because
        // the parser changes it before the library sees it.
        EXPECT_EQ(e.Message(), KX_ANSI("函数 COPY 的参数太多。"));
    }
    // Arguments left out are empty texts, which evaluate to 0.
    EXPECT_EQ(VarToStr(Eval("COPY('abc')")), "");
    EXPECT_EQ(VarToStr(Eval("STRTOFLOAT()")), "0");
    // The divisor left out counts as 0.
    EXPECT_THROW(Eval("DIV(5)"), EDivByZero);
}

TEST_F(StandardFunctions, UnknownNamesAreLeftToTheReport) {
    // The result starts with a marker text, because a library that does not know the name must
    // leave the value untouched for whoever is asked next.
    Variant result(AnsiString("kept"));
    const std::vector<Variant> args(KXParserParamCount, Variant(AnsiString()));
    EXPECT_FALSE(KXCallFunctionLibraries(&Parser, "NOSUCHFUNCTION", args, result));
    EXPECT_EQ(VarToStr(result), "kept");
    // Operators and script names in the descriptions are no functions of the library.
    EXPECT_FALSE(KXCallFunctionLibraries(&Parser, "STR", args, result));
    EXPECT_FALSE(KXCallFunctionLibraries(&Parser, "NEWPAGE", args, result));
}

TEST_F(StandardFunctions, ArgumentCountIsTheLastWrittenArgument) {
    const AnsiString empty;
    // Empty or blank arguments at the end are not counted, so "a", " ", "" gives 1. An empty one
    // in front of a written one does count, which makes the last case 2.
    EXPECT_EQ(KXArgumentCount(std::vector<Variant>{Variant(empty), Variant(empty)}), 0);
    EXPECT_EQ(KXArgumentCount(std::vector<Variant>{Variant("a"), Variant(" "), Variant(empty)}), 1);
    EXPECT_EQ(KXArgumentCount(std::vector<Variant>{Variant(empty), Variant(2)}), 2);
}

TEST_F(StandardFunctions, ScriptCallsHandValuesThatAreNotParsedAgain) {
    // With parsing off the library takes its arguments as finished values: "1+1" is not added up,
    // and its first two characters are "1+".
    Parser.ParsingOff = true;
    Variant result;
    const std::vector<Variant> args{Variant("1+1"), Variant(1), Variant(2)};
    ASSERT_TRUE(KXCallFunctionLibraries(&Parser, "COPY", args, result));
    EXPECT_EQ(VarToStr(result), "1+");
}

// --- what the report answers ---------------------------------------------------------------------

class ReportFunctions : public StandardFunctions {
  protected:
    void SetUp() override {
        // The base set-up has to run as well, since it registers the library and connects the
        // parser's events.
        StandardFunctions::SetUp();
        Parser.Report = &Report;
    }
    FakeReport Report;
};

TEST_F(ReportFunctions, ReportQuestions) {
    EXPECT_EQ(VarToStr(Eval("GETCONTROLPROPVALUE('Form1.Edit1', 'Text')")), "Form1.Edit1.Text");
    EXPECT_TRUE(Eval("FIELDISNULL('Orders.Note')").Identical(Variant(true)));
    EXPECT_TRUE(Eval("FIELDISNULL('Nowhere.Nothing')").Identical(Variant(false)));

    // The second argument comes back as written, apostrophes included, and only while the report
    // is appending blank lines. Otherwise the first argument is evaluated, and a Null there gives
    // an empty text, not the replacement.
    EXPECT_EQ(VarToStr(Eval("KXIIFBlank(NAME,'-')")), "Zhang");
    EXPECT_EQ(VarToStr(Eval("KXIIFBlank(NOTHING,'-')")), "");
    Report.Blanking = true;
    EXPECT_EQ(VarToStr(Eval("KXIIFBlank(NAME,'-')")), "'-'");
}

TEST_F(StandardFunctions, WithoutAReportTheReportFunctionsAnswerQuietly) {
    // With no report the property question gives the Integer 0, the Null question false and an
    // aggregate 0, none of them an error.
    EXPECT_TRUE(Eval("GETCONTROLPROPVALUE('Form1.Edit1', 'Text')").Identical(Variant(0)));
    EXPECT_TRUE(Eval("FIELDISNULL('Orders.Note')").Identical(Variant(false)));
    EXPECT_EQ(VarToStr(Eval("KXIIFBlank(NAME, '-')")), "Zhang");
    EXPECT_EQ(VarToStr(Eval("SUM([Amount])")), "0");
}

AnsiString Descriptor(const AnsiString& key, char kind, const AnsiString& expression, const AnsiString& flags,
                      const AnsiString& postfix) {
    // Each of the five parts is closed by a \x01, so neighbouring parts cannot run together and an
    // empty one still holds its place. The kind is a character with that code, not a written
    // digit: 14 belongs to SUM, 10 to AVG, 11 to COUNT and 13 to MIN.
    return key + '\x01' + kind + '\x01' + expression + '\x01' + flags + '\x01' + postfix + '\x01';
}

TEST_F(ReportFunctions, CollectingAggregatesCreatesTheirSlots) {
    FakeBand footer("GroupFooter1");
    FakeBand data("MasterData1");
    // Collecting makes an aggregate call create its slot and return 0. Aggregating is the footer
    // that receives the slots, and Current is the band in which the call is evaluated and whose
    // name starts the key.
    Report.Collecting = true;
    Report.Aggregating = &footer;
    Report.Current = &data;

    EXPECT_EQ(VarToStr(Eval("SUM([Amount])")), "0");
    // The first aggregate also links the data band to the footer; reading a value later depends on
    // that link.
    EXPECT_EQ(data.Source, &footer);
    // The band argument is matched without its blanks and regardless of case, so " groupfooter1 "
    // means GroupFooter1. The flag argument keeps its leading blank and enters the key as " 1".
    EXPECT_EQ(VarToStr(Eval("AVG([Amount], groupfooter1 , 1, [Amount] > 10)")), "0");
    EXPECT_EQ(VarToStr(Eval("COUNT(GroupFooter1)")), "0");

    // The condition is stored in converted form. It is converted here with its leading blank, just
    // as the argument reaches the function.
    const AnsiString postfix = Parser.ToPostfix(" [Amount] > 10");
    std::map<AnsiString, Variant> expected{
        {Descriptor("MasterData1", 14, "[Amount]", "", ""), Variant(0)},
        {Descriptor("MasterData1", 10, "[Amount]", " 1", postfix), Variant(0)},
        {Descriptor("MasterData1", 11, "GroupFooter1", "", ""), Variant(0)},
    };
    ASSERT_EQ(footer.Values.size(), expected.size());
    for (const auto& [descriptor, value] : expected)
        EXPECT_TRUE(footer.Values.count(descriptor)) << descriptor;

    // Another band's aggregates are not this pass's business.
    EXPECT_EQ(VarToStr(Eval("MAX([Amount], GroupFooter2)")), "0");
    EXPECT_EQ(footer.Values.size(), expected.size());
}

TEST_F(ReportFunctions, CollectingInABandWithCrossObjectsMarksTheKey) {
    FakeBand footer("Footer");
    FakeBand data("Data");
    data.CrossObjects = true;
    Report.Collecting = true;
    Report.Aggregating = &footer;
    Report.Current = &data;
    Eval("MIN([X])");
    // A "0" part precedes the band name when the band has cross objects. The literal is split
    // after \x01 because the "Da" of "Data" would otherwise be read as further hex digits.
    EXPECT_TRUE(footer.Values.count(Descriptor(AnsiString("0\x01") + "Data", 13, "[X]", "", "")));
}

TEST_F(ReportFunctions, PrintingReadsTheAccumulatedValue) {
    FakeBand footer("Footer");
    FakeBand data("Data");
    Report.Current = &footer;
    EXPECT_EQ(VarToStr(Eval("SUM([Amount])")), "0"); // no aggregate source yet

    // Printing looks the value up in the current band's source, under a descriptor of the same
    // form as the one built while collecting.
    footer.Source = &footer;
    footer.Values[Descriptor("Footer", 14, "[Amount]", "", "")] = Variant(125.5);
    EXPECT_TRUE(Eval("SUM([Amount])").Identical(Variant(125.5)));
    footer.Values[Descriptor("Footer", 11, "Footer", " 1", "")] = Variant(4);
    EXPECT_TRUE(Eval("COUNT(Footer, 1)").Identical(Variant(4)));
}

TEST_F(ReportFunctions, CrossTabDataReadsByColumn) {
    FakeBand crossFooter("CrossFooter1");
    FakeBand crossData("CrossData1");
    FakeBand masterFooter("MasterFooter");
    // The lookup takes two steps: CrossData1 leads to CrossFooter1, whose own source,
    // MasterFooter, holds the value. The key joins the report's column number 3 with the cross
    // footer's name, not the data band's.
    crossData.CrossData = true;
    crossData.Source = &crossFooter;
    crossFooter.Source = &masterFooter;
    masterFooter.Values[Descriptor("3\x01"
                                   "CrossFooter1",
                                   14, "[Qty]", "", "")] = Variant(9);
    Report.Current = &crossData;
    EXPECT_TRUE(Eval("SUM([Qty])").Identical(Variant(9)));
}

} // namespace
