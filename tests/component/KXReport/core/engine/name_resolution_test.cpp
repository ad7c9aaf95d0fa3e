// How the report answers names and calls in expressions and scripts.
#include "build_harness.h"

#include "core/engine/script_binding.h"
#include "core/datasource/dictionary.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/string_list.h"
#include "platform/script/program.h"

#include <cstdio>

namespace {

class NameResolution : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        static bool bound = false;
        if (!bound) KXRegisterScriptBinding(script::GlobalAdapter());
        bound = true;
    }
    TKXVariables& DictionaryVariables() { return Report->Dictionary().Variables(); }
    AnsiString Text(const AnsiString& expression) { return VarToStr(Report->Calc(expression)); }
    // Runs `body` as the script's main block; the script reaches the report through its handlers.
    void RunScript(const AnsiString& body) {
        Report->Program().SetSource("begin\r\n" + body + "\r\nend.\r\n");
        Report->Program().Compile();
        Report->Program().RunMain();
    }
};

} // namespace

// The host first, then the dictionary, system names, the report's variables, object paths and
// last the name read as an expression.
TEST_F(NameResolution, LookupOrder) {
    AddTable("Items", {"Name", "Qty"}, {{Variant("Tea"), Variant(3.0)}});
    Report->FindDataset("Items")->Init();
    Report->FindDataset("Items")->First();
    AddMemo("Memo1", 0, 0, 1000, 1000, "memo text");
    DictionaryVariables().SetValue("Both", Variant("'from dictionary'"));
    DictionaryVariables().SetValue("Price", Variant("21"));
    DictionaryVariables().SetValue("Word", Variant("abc"));
    Report->Variables.SetValue("Both", Variant("from report"));
    Report->Variables.SetValue("Own", Variant("1 + 1"));
    Report->Value = Variant("last value");
    Report->OnGetValue = [](const AnsiString& name, Variant& value) {
        if (AnsiSameText(name, "Host") || AnsiSameText(name, "Price")) value = Variant("from host");
    };
    struct Case {
        const char* Expression;
        const char* Expected;
    };
    const Case cases[] = {
        {"Host", "from host"},
        {"Price", "from host"}, // never looked up further
        {"Both", "from dictionary"},
        {"Own", "1 + 1"}, // a report variable is its value, not evaluated
        {"Word", "ABC"},  // a single word naming nothing is that word, as the parser hands it on
        {"Items.Name", "Tea"},
        {"[Items.Qty] * 2", "6"},
        {"_KX_Page", "1"},
        {"Value", "last value"},
        {"Memo1.Memo", "memo text"},
        {"Page1.Memo1.Memo", "memo text"},
        {"NoSuchObject.Memo", ""},
        {"Nothing", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.Expression), c.Expected) << c.Expression;
    EXPECT_TRUE(Report->Calc("Nothing").IsNull());
}

// An expression used as a name is converted once and its postfix form kept; a plain name is not.
TEST_F(NameResolution, ExpressionNamesAreCached) {
    DictionaryVariables().SetValue("Qty", Variant(4));
    DictionaryVariables().SetValue("Price", Variant(5));
    Variant value;
    Report->GetNameValue("Qty * Price", value);
    EXPECT_EQ(value.AsInteger(), 20);
    EXPECT_NE(Report->Dictionary().FindExpressionCache("Qty * Price"), nullptr);
    Report->GetNameValue("Qty", value);
    EXPECT_EQ(Report->Dictionary().FindExpressionCache("Qty"), nullptr);
}

// OnUserFunction hears only of calls no function library answers.
TEST_F(NameResolution, UserFunctionAfterTheLibraries) {
    std::vector<AnsiString> asked;
    Report->OnUserFunction = [&](const AnsiString& name, std::span<const Variant> args, Variant& value,
                                 bool& found) {
        asked.push_back(name);
        if (name != "TWICE") return;
        value = Variant(2 * Report->Calc(VarToStr(args[0])).AsInteger());
        found = true;
    };
    EXPECT_EQ(Text("UpperCase('ab')"), "AB");
    EXPECT_EQ(Text("Twice(21)"), "42");
    EXPECT_EQ(Text("Missing(1)"), "");
    EXPECT_EQ(asked, (std::vector<AnsiString>{"TWICE", "MISSING"}));
}

// The script's arrays are dictionary variables "Arr_<name>_<index>"; an assigned dictionary
// variable keeps its value as it is and is no longer read as an expression.
TEST_F(NameResolution, ScriptArraysAndAssignments) {
    DictionaryVariables().SetValue("Out", Variant());
    DictionaryVariables().SetValue("Formula", Variant("1 + 2"));
    EXPECT_EQ(Text("Formula"), "3");
    RunScript(
        "SetArray('a', 3, 'three'); SetArray('a', 'x', 'ex'); Out := GetArray('a', 3) + GetArray('a', 'x');"
        "Formula := '5 + 5';");
    EXPECT_EQ(VarToStr(DictionaryVariables().GetValue("Arr_a_3")), "three");
    EXPECT_EQ(VarToStr(DictionaryVariables().GetValue("Arr_a_x")), "ex");
    EXPECT_EQ(VarToStr(DictionaryVariables().GetValue("Out")), "threeex");
    EXPECT_EQ(Text("Formula"), "5 + 5");
    RunScript("Out := GetArray('a', 4);");
    EXPECT_TRUE(DictionaryVariables().GetValue("Out").IsNull());
}

// Script names: the host's answer first, then objects, system names and the script functions;
// what nothing answers goes to OnScriptGetValue.
TEST_F(NameResolution, ScriptNames) {
    AddTable("Items", {"Name", "Qty"}, {{Variant("Tea"), Variant(3.0)}});
    Report->FindDataset("Items")->Init();
    Report->FindDataset("Items")->First();
    AddMemo("Memo1", 0, 0, 1000, 1000, "memo text");
    for (const char* name : {"Out1", "Out2", "Out3", "Out4"})
        DictionaryVariables().SetValue(name, Variant());
    Report->OnGetValue = [](const AnsiString& name, Variant& value) {
        if (AnsiSameText(name, "Memo1")) value = Variant("host memo");
    };
    Report->OnScriptGetValue = [](std::string_view name, Variant& value, script::ScriptArgs&, bool& done) {
        done = AnsiSameText(AnsiString(name), "Extra");
        if (done) value = Variant("extra");
    };
    RunScript("Out1 := Memo1; Out2 := GetValue('Items.Name'); Out3 := _KX_Page; Out4 := Extra;");
    std::vector<AnsiString> values;
    for (const char* name : {"Out1", "Out2", "Out3", "Out4"})
        values.push_back(VarToStr(DictionaryVariables().GetValue(name)));
    EXPECT_EQ(values, (std::vector<AnsiString>{"host memo", "Tea", "1", "extra"}));
    // GetValue also reads system names and variables the dictionary does not know.
    Report->Variables.SetValue("Discount", Variant(0.25));
    RunScript("Out1 := GetValue('_KX_Page'); Out2 := GetValue('Discount');");
    EXPECT_EQ(VarToStr(DictionaryVariables().GetValue("Out1")), "1");
    EXPECT_EQ(VarToStr(DictionaryVariables().GetValue("Out2")), "0.25");
}

// GetField tells whether a field is empty, its name resolved as field references are: the data
// source by name or alias, a quoted field name holding a point, a field alias. A name that does
// not resolve gives no value.
TEST_F(NameResolution, GetFieldResolvesAsFieldReferences) {
    TKXDataset* items = AddTable("Items", {"Name", "Unit.Price"}, {{Variant("Tea"), Variant::Null()}});
    items->SetAliasName("Goods");
    items->FieldAlias()->Add("Name=Title");
    items->Init();
    items->First();
    struct Case {
        const char* Reference;
        Variant Value; // empty: not answered
    };
    const Case cases[] = {{"Goods.Name", Variant(false)},  {"Goods.\"Unit.Price\"", Variant(true)},
                          {"Goods.Title", Variant(false)}, {"Goods.Nothing", Variant()},
                          {"Nowhere.Name", Variant()},     {"Name", Variant()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reference);
        DictionaryVariables().SetValue("Out", Variant());
        RunScript(AnsiString("Out := GetField('") + c.Reference + "');");
        const Variant out = DictionaryVariables().GetValue("Out");
        EXPECT_EQ(out.VarType(), c.Value.VarType());
        if (!c.Value.IsEmpty()) EXPECT_EQ(out.AsBoolean(), c.Value.AsBoolean());
    }
}

// A name found as a data field is read from that field from then on, for as long as the host
// answers no names itself, the dictionary keeps what it found and the field itself lives.
TEST_F(NameResolution, AFieldNameFollowsTheHostTheDictionaryAndTheData) {
    TKXDataset* items =
        AddTable("Items", {"Name", "Qty"}, {{Variant("Tea"), Variant(3.0)}, {Variant("Milk"), Variant(5.0)}});
    items->Init();
    items->First();
    EXPECT_EQ(Text("[Items.Qty]"), "3");
    EXPECT_EQ(Text("[Items.Name]"), "Tea");
    EXPECT_EQ(Text("[Items.Name]"), "Tea");
    items->Next();
    EXPECT_EQ(Text("[Items.Name]"), "Milk");
    Report->OnGetValue = [](const AnsiString& name, Variant& value) {
        if (AnsiSameText(name, "Items.Name")) value = Variant("from host");
    };
    EXPECT_EQ(Text("[Items.Name]"), "from host");
    Report->OnGetValue = nullptr;
    EXPECT_EQ(Text("[Items.Name]"), "Milk");

    // The same name made to mean another data source's field.
    TKXDataset* other = AddTable("Other", {"Name"}, {{Variant("Coffee")}});
    other->Init();
    other->First();
    Report->Dictionary().ClearCaches();
    Report->Dictionary().AddFieldCache("Items.Name", other, "Name");
    EXPECT_EQ(Text("[Items.Name]"), "Coffee");

    // A data set closed and opened again makes its fields anew.
    Report->Dictionary().ClearCaches();
    EXPECT_EQ(Text("[Items.Name]"), "Milk");
    Tables[0]->Close();
    Tables[0]->Open();
    items->First();
    EXPECT_EQ(Text("[Items.Name]"), "Tea");
    EXPECT_EQ(Text("[Items.Qty]"), "3");
}

// An object's expression: its display format, and HideZeros that hides a zero and counts a
// zero number as no value shown.
TEST_F(NameResolution, EvaluateForObject) {
    TKXMemoView* memo = AddMemo("Memo1", 0, 0, 1000, 1000, "");
    DictionaryVariables().SetValue("Zero", Variant(0));
    DictionaryVariables().SetValue("Amount", Variant(1234.5));
    memo->SetHideZeros(true);
    EXPECT_EQ(Report->EvaluateForObject(memo, "Zero"), "");
    EXPECT_FALSE(memo->ValueShown);
    EXPECT_EQ(Report->EvaluateForObject(memo, "Amount"), "1234.5");
    EXPECT_TRUE(memo->ValueShown);
    EXPECT_EQ(Report->Value.AsDouble(), 1234.5);
    memo->SetHideZeros(false);
    EXPECT_EQ(Report->EvaluateForObject(memo, "Zero"), "0");
    Report->AppendingBlankFlag = true;
    EXPECT_EQ(Report->EvaluateForObject(memo, "Amount"), "");
    EXPECT_TRUE(Report->Value.IsEmpty());
}

// A failing expression of an object names the report, the object and its text.
TEST_F(NameResolution, CalculationErrorNamesReportAndObject) {
    Report->SetName("Report1");
    TKXMemoView* memo = AddMemo("Memo1", 0, 0, 1000, 1000, "first|second");
    Report->SetCurrentObject(memo);
    Report->CalculationError("bad value");
    EXPECT_TRUE(Report->ErrorFlag);
    EXPECT_TRUE(Report->Terminated);
    EXPECT_EQ(cp936::ToUnicode(Report->ErrorText).toStdString(),
              "计算时发生错误\rfirst\rsecond\r\r报表: Report1\r对象: Memo1\r\rbad value");
}

// A function that fails while a memo is filled stops the build with the failure's message.
TEST_F(NameResolution, FailingFunctionStopsTheBuildWithItsMessage) {
    AddTable("Items", {"Name"}, {{Variant("Tea")}});
    AddBand<TKXBandMasterData>("Data", 0, 10000)->SetDataSetName("Items");
    AddMemo("Memo1", 0, 0, 1000, 1000, "[Broken(1)]");
    Report->OnUserFunction = [](const AnsiString&, std::span<const Variant>, Variant&, bool&) {
        throw Exception("the service is down");
    };
    std::vector<AnsiString> shown;
    Report->OnShowError = [&](const AnsiString& text) { shown.push_back(text); };
    EXPECT_FALSE(Report->PrepareReport());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "the service is down");
    EXPECT_FALSE(Report->Building());
}

// The report's own script properties (print offsets in screen pixels) and methods.
TEST_F(NameResolution, ReportScriptPropertiesAndMethods) {
    TKXMemoView* memo = AddMemo("Memo1", 0, 0, 1000, 1000, "[Items.Name]");
    memo->ExpandedLines().Add("Tea");
    DictionaryVariables().SetValue("Out", Variant());
    DictionaryVariables().SetValue("Out2", Variant());
    DictionaryVariables().SetValue("Out3", Variant());
    RunScript("CurReport.spPrintOffsetLeft := 96; Out := CurReport.spPrintOffsetLeft;"
              "Out2 := Str(Memo1) + ' ' + Str(12.5); Out3 := Frac(2.25) + Int(3.5);");
    EXPECT_EQ(Report->mmPrintOffsetLeft, 25400);
    EXPECT_EQ(VarToStr(DictionaryVariables().GetValue("Out")), "96");
    EXPECT_EQ(VarToStr(DictionaryVariables().GetValue("Out2")), "Tea 12.5");
    EXPECT_EQ(DictionaryVariables().GetValue("Out3").AsDouble(), 3.25);
}

// Units come from the program's folder by their plain name only.
TEST_F(NameResolution, ScriptUnitSource) {
    const AnsiString file = ApplicationFolder() + "KXTestUnit.pas";
    {
        TStringList unit;
        unit.SetText("unit KXTestUnit;\r\ninterface\r\nfunction Answer: Integer;\r\nimplementation\r\n"
                     "function Answer: Integer;\r\nbegin\r\n  Result := 42;\r\nend;\r\nend.\r\n");
        unit.SaveToFile(file);
    }
    AnsiString source;
    bool done = false;
    Report->ScriptUnitSource("KXTestUnit", source, done);
    EXPECT_TRUE(done);
    EXPECT_NE(source.find("Result := 42"), AnsiString::npos);
    for (const char* name : {"../tests/KXTestUnit", "/etc/passwd", "C:KXTestUnit", "NoSuchUnit"}) {
        SCOPED_TRACE(name);
        source.clear();
        done = false;
        Report->ScriptUnitSource(name, source, done);
        EXPECT_TRUE(done);
        EXPECT_TRUE(source.empty());
    }
    std::remove(file.c_str());
}

// Objects a script makes and never places are freed with the build's end (the leak checker
// of the sanitizer build watches this).
TEST_F(NameResolution, ScriptObjectsNotPlacedAreFreed) {
    AddTable("Items", {"Name"}, {{Variant("Tea")}});
    AddBand<TKXBandMasterData>("Data", 0, 10000)->SetDataSetName("Items");
    AddMemo("Memo1", 0, 0, 1000, 1000, "[Items.Name]");
    TStringList script;
    script.SetText("begin\r\n  KXCreateObject(0, '');\r\n  KXCreateObject(0);\r\n  KXCreateBand(6);\r\nend.\r\n");
    Report->SetScript(script);
    EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_EQ(Report->EndPages().Count(), 1);
}
