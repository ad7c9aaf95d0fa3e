/*
 * Checks how a dictionary of report variables and field aliases is saved, loaded and searched by
 * name. The writing and reading tests share one fixture file: one must reproduce its bytes, the
 * other must get typed values back from it, so neither relies on the other's code path. Two
 * further tests build small streams by hand for an older record layout and for a wrong magic
 * string. The rest work in memory on aliases, categories, disabled sources and the field cache.
 */
#include "core/dictionary.h"
#include "core/stream_io.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps line ends and control bytes unchanged, which the byte-for-byte comparison
// needs.
AnsiString ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return AnsiString(std::istreambuf_iterator<char>(in), {});
}

const std::string Fixture = std::string(KX_TEST_FIXTURES) + "/dictionary/typed_values.kxd";

// Must stay in step with the fixture file and with the expected values in ReadsBackEveryValueType:
// a value changed here alone breaks the byte comparison.
void FillTypedValues(TKXDictionary& dictionary) {
    TKXVariables& v = dictionary.Variables();
    v.AddCategory("Main");
    v.SetValue("Title", "'Hello'");
    v.SetValue("Rate", 1.5);
    v.SetValue("Price", Currency::FromDouble(12.34));
    v.SetValue("Start", Variant::FromDate(EncodeDate(2005, 1, 1)));
    v.SetValue("Count", 3);
    v.SetValue("Flag", true);
    dictionary.FieldAliases().SetValue("Orders", "Orders (Customer orders)");
}

TEST(KXDictionaryFile, WritesTheHandMadeFixtureByteForByte) {
    QTemporaryDir dir;
    TKXDictionary dictionary(nullptr);
    FillTypedValues(dictionary);
    AnsiString name = cp936::FromUnicode(dir.filePath("out"));
    dictionary.SaveToFile(name); // ".kxd" is added
    EXPECT_EQ(ReadFile(name + ".kxd"), ReadFile(Fixture));
}

TEST(KXDictionaryFile, ReadsBackEveryValueType) {
    TKXDictionary dictionary(nullptr);
    dictionary.LoadFromFile(AnsiString(Fixture));
    struct Case {
        const char* name;
        Variant expected;
    };
    const Case cases[] = {
        {"Title", "'Hello'"},
        {"Rate", 1.5},
        {"Price", Currency::FromDouble(12.34)},
        {"Start", Variant::FromDate(EncodeDate(2005, 1, 1))},
        {"Count", "3"}, // integers and booleans come back as text
        {"Flag", "True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Variant value = dictionary.Variables().GetValue(c.name);
        EXPECT_TRUE(value.Identical(c.expected)) << VarToStr(value);
        EXPECT_TRUE(dictionary.Variables().VariableAt(dictionary.Variables().IndexOf(c.name))->StoredByName);
    }
    // The variable list returns the stored text with its quotes, while the dictionary evaluates it
    // as an expression: 'Hello' becomes Hello.
    EXPECT_EQ(dictionary.GetValue("Title").AsString(), "Hello");
    EXPECT_EQ(dictionary.FieldAliases().Count(), 1);
}

TEST(KXDictionaryFile, OldRecordsHoldOnlyTexts) {
    TMemoryStream stream;
    // The layout is a leading word, the magic string, a 4-byte count with that many name and value
    // strings, then a second count, here zero. No type is stored with a value, so 1.5 stays text.
    KXWriteWord(stream, 60);
    KXWriteString(stream, KXDictionaryMagic());
    uint32_t one = 1, none = 0;
    stream.WriteBuffer(&one, 4);
    KXWriteString(stream, "Rate");
    KXWriteString(stream, "1.5");
    stream.WriteBuffer(&none, 4);
    // Writing leaves the position at the end, so loading needs the rewind.
    stream.SetPosition(0);
    TKXDictionary dictionary(nullptr);
    dictionary.LoadFromStream(stream);
    EXPECT_TRUE(dictionary.Variables().GetValue("Rate").Identical(Variant("1.5")));
}

TEST(KXDictionaryFile, WrongMagicShowsTheErrorAndReadsNothing) {
    TMemoryStream stream;
    KXWriteWord(stream, 64);
    KXWriteString(stream, "Something else");
    stream.SetPosition(0);
    TKXDictionary dictionary(nullptr);
    dictionary.Variables().SetValue("kept", 1);
    int boxes = 0;
    // The answer has to be queued before the merge, which opens the error box while it runs.
    PushModalAnswer([&](QDialog&) {
        ++boxes;
        return mrOk;
    });
    dictionary.MergeFromStream(stream);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(dictionary.Variables().Count(), 1);
    dictionary.LoadFromFile("/nonexistent/file"); // a missing file does nothing
    EXPECT_EQ(dictionary.Variables().Count(), 1);
}

TEST(KXDictionaryNames, RealNamesCategoriesAndDisabledSources) {
    TKXDictionary dictionary(nullptr);
    // With no alias stored, the name is the part before the bracket; once an alias has this text
    // as its value, its key is returned instead.
    EXPECT_EQ(dictionary.GetRealDataSetName("Orders (Customer orders)"), "Orders");
    dictionary.FieldAliases().SetValue("OrdersQuery", "Orders (Customer orders)");
    EXPECT_EQ(dictionary.GetRealDataSetName("Orders (Customer orders)"), "OrdersQuery");
    dictionary.FieldAliases().SetValue("Orders.\"Amount\"", "Sum");
    EXPECT_EQ(dictionary.GetRealFieldName("Sum"), "Amount");

    AnsiString source = "keep", field = "keep";
    // The dot inside the quotes belongs to the field name, so only the first dot separates.
    TKXDictionary::SplitFieldName("Orders.\"a.b\"", source, field);
    EXPECT_EQ(source, "Orders");
    EXPECT_EQ(field, "a.b");
    TKXDictionary::SplitFieldName("plain", source, field);
    // A name without a dot leaves the source from the previous call untouched.
    EXPECT_EQ(source, "Orders");

    dictionary.Variables().SetValue("x", 1);
    TStringList categories;
    dictionary.GetCategoryList(categories);
    EXPECT_EQ(categories.Text(), "Category1\r\n");
    // Setting a variable in an empty list first creates a category, stored in the same list with a
    // leading space that GetCategoryList strips.
    EXPECT_EQ(dictionary.Variables().NameAt(0), " Category1");
    TStringList names;
    dictionary.GetVariablesList("CATEGORY1", names);
    EXPECT_EQ(names.Text(), "x\r\n");

    // Entries may be masks, and both masks and plain names match regardless of case.
    dictionary.DisabledDataSets().Add("qry*");
    dictionary.DisabledDataSets().Add("Hidden");
    EXPECT_FALSE(dictionary.IsDataSetEnabled("QryOrders"));
    EXPECT_FALSE(dictionary.IsDataSetEnabled("hidden"));
    EXPECT_TRUE(dictionary.IsDataSetEnabled("Orders"));
}

TEST(KXDictionaryNames, FindsSourcesByAliasAndReadsCachedFields) {
    TKXUserDataset source;
    source.SetName("UserData");
    source.SetAliasName("Customers");
    source.OnGetFieldValue = [](TKXDataset*, const AnsiString& name, Variant& v) { v = "got " + name; };
    TKXDictionary dictionary(nullptr);
    AnsiString shown;
    EXPECT_EQ(dictionary.FindDataSet("customers", nullptr, shown), &source);
    EXPECT_EQ(shown, "Customers");
    source.SetVisible(false);
    EXPECT_EQ(dictionary.FindDataSet("customers", nullptr, shown), nullptr);

    // The source is still hidden here, yet the cached entry reaches it and passes "amount", not
    // "Total", to its handler.
    dictionary.AddFieldCache("Total", &source, "amount");
    EXPECT_EQ(dictionary.GetValue("total").AsString(), "got amount");
    dictionary.ClearCaches();
    EXPECT_TRUE(dictionary.GetValue("total").IsNull());
}

} // namespace
