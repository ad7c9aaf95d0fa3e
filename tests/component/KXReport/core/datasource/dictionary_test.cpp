/*
 * Tests the report dictionary: its stored form, its handling of names, the evaluation of its
 * variables, and the lists of sources and fields it offers. Variables and field aliases are saved
 * and loaded together, while caches tie a name to a field or a text to its parsed expression.
 * IsName fills the field cache, and GetValue then reads the field through it. The tests that need
 * a report use a FakeReport with its own parser, variables and data sources; the others pass null.
 * The last part covers the separate data dictionary, which translates field names by means of a
 * table.
 */
#include "core/base/stream_io.h"
#include "core/datasource/dictionary.h"
#include "core/expr/parser.h"
#include "platform/db/memory_dataset.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/typinfo.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

AnsiString ReadFile(const std::string& path) {
    // Binary mode keeps line ends and other bytes as they are, which the byte-for-byte comparison
    // needs. A file that cannot be opened gives an empty text, not an error.
    std::ifstream in(path, std::ios::binary);
    return AnsiString(std::istreambuf_iterator<char>(in), {});
}

const std::string Fixture = std::string(KX_TEST_FIXTURES) + "/dictionary/typed_values.kxd";

// The order of these calls is the order of the entries in the file, so changing it breaks the
// comparison with the fixture. The category takes an entry of its own: with the six values the
// variables count 7.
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
    // The path from Qt is Unicode, while the dictionary takes an AnsiString, here in code page
    // 936.
    AnsiString name = cp936::FromUnicode(dir.filePath("out"));
    dictionary.SaveToFile(name); // ".kxd" is added
    EXPECT_EQ(ReadFile(name + ".kxd"), ReadFile(Fixture));
}

// Doubles, currency amounts and dates keep their type in the file. Loaded entries are marked
// StoredByName, so GetValue evaluates their text: Title is stored as 'Hello' with its quotes and
// delivers Hello without them.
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
    EXPECT_EQ(dictionary.GetValue("Title").AsString(), "Hello");
    EXPECT_EQ(dictionary.FieldAliases().Count(), 1);
}

TEST(KXDictionaryFile, OldRecordsHoldOnlyTexts) {
    TMemoryStream stream;
    // The leading word selects the layout of the entries. At 60 a value follows its name directly;
    // at 64, as in the tests below, a type code stands between them. That is why 1.5 comes back as
    // text here.
    KXWriteWord(stream, 60);
    KXWriteString(stream, KXDictionaryMagic());
    uint32_t one = 1, none = 0;
    stream.WriteBuffer(&one, 4);
    KXWriteString(stream, "Rate");
    KXWriteString(stream, "1.5");
    // The alias list follows the variables with a count of its own, so an empty one still has to
    // be written.
    stream.WriteBuffer(&none, 4);
    // Writing left the position at the end, and loading reads from the current position.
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
    // Answers the message box, which would otherwise wait for a user, and counts it. A wrong magic
    // text is reported this way and not by an exception.
    PushModalAnswer([&](QDialog&) {
        ++boxes;
        return mrOk;
    });
    dictionary.MergeFromStream(stream);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(dictionary.Variables().Count(), 1);
    // Opening a file that is no dictionary must not throw away the one being edited.
    stream.SetPosition(0);
    PushModalAnswer([&](QDialog&) { return ++boxes, mrOk; });
    dictionary.LoadFromStream(stream);
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(dictionary.Variables().Count(), 1);
    dictionary.LoadFromFile("/nonexistent/file"); // a missing file does nothing
    EXPECT_EQ(dictionary.Variables().Count(), 1);
}

TMemoryStream StreamOf(const AnsiString& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    return stream;
}

// What a dictionary holds, as one text to compare before and after a failed load.
AnsiString Contents(TKXDictionary& dictionary) {
    AnsiString text;
    for (TKXVariables* list : {&dictionary.Variables(), &dictionary.FieldAliases()}) {
        for (int i = 0; i < list->Count(); ++i)
            text += list->NameAt(i) + "=" + VarToStr(list->ValueAt(i)) + ";";
        // The bar closes each list, so an entry that moved from one list to the other would change
        // the text.
        text += "|";
    }
    return text;
}

// Loading and merging read the whole record before they change anything.
TEST(KXDictionaryFile, ARecordCutAnywhereFailsAndChangesNothing) {
    const AnsiString bytes = ReadFile(Fixture);
    // Runs from the empty stream to one byte short of the whole record; the full length has to
    // load and is tried after the loop.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        TKXDictionary dictionary(nullptr);
        dictionary.Variables().SetValue("kept", 1);
        // The fixture has an alias for Orders too, so a merge that wrote aliases before reaching
        // the cut would replace "Old alias" and show up in the comparison.
        dictionary.FieldAliases().SetValue("Orders", "Old alias");
        const AnsiString before = Contents(dictionary);
        TMemoryStream forLoad = StreamOf(bytes.substr(0, cut));
        EXPECT_THROW(dictionary.LoadFromStream(forLoad), EReadError);
        EXPECT_EQ(Contents(dictionary), before);
        // Merging gets a stream of its own because the failed load has already moved the position
        // in the first one.
        TMemoryStream forMerge = StreamOf(bytes.substr(0, cut));
        EXPECT_THROW(dictionary.MergeFromStream(forMerge), EReadError);
        EXPECT_EQ(Contents(dictionary), before);
    }
    TKXDictionary whole(nullptr);
    TMemoryStream stream = StreamOf(bytes);
    whole.LoadFromStream(stream);
    EXPECT_EQ(whole.Variables().Count(), 7);
    EXPECT_EQ(VarToStr(whole.FieldAliases().GetValue("Orders")), "Orders (Customer orders)");
}

// A damaged count fails at once instead of reading millions of empty entries.
TEST(KXDictionaryFile, ACountBeyondTheStreamFailsBeforeReadingEntries) {
    TMemoryStream stream;
    KXWriteWord(stream, 64);
    KXWriteString(stream, KXDictionaryMagic());
    // Announces a million entries although a single short text follows, which cannot hold them.
    KXWriteLongWord(stream, 1000000);
    KXWriteString(stream, "a");
    stream.SetPosition(0);
    TKXDictionary dictionary(nullptr);
    EXPECT_THROW(dictionary.LoadFromStream(stream), EReadError);
    EXPECT_EQ(dictionary.Variables().Count(), 0);
}

// A value text its type code cannot take (a number written under another locale) rejects the
// whole record rather than leave the entries read before it.
TEST(KXDictionaryFile, AnUnconvertibleValueRejectsTheWholeRecord) {
    // Each text fails for the type beside it: a comma where a point is needed, a letter, a second
    // point, and a date in a form the reader does not take.
    const struct {
        uint16_t typeCode;
        const char* text;
    } cases[] = {{varDouble, "1,5"}, {varSingle, "x"}, {varCurrency, "12.34.5"}, {varDate, "2005-01-01"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TMemoryStream stream;
        KXWriteWord(stream, 64);
        KXWriteString(stream, KXDictionaryMagic());
        // Two entries are announced. The first converts to 2.5 and the second fails, so a loader
        // that stored entries as it read them would leave "Good" behind.
        KXWriteLongWord(stream, 2);
        KXWriteString(stream, "Good");
        KXWriteWord(stream, varDouble);
        KXWriteString(stream, "2.5");
        KXWriteString(stream, "Bad");
        KXWriteWord(stream, c.typeCode);
        KXWriteString(stream, c.text);
        // An alias count of zero completes the record. The value text is then the one thing that
        // can fail, which is why EConvertError is expected here and not EReadError.
        KXWriteLongWord(stream, 0);
        TKXDictionary dictionary(nullptr);
        dictionary.Variables().SetValue("kept", 1);
        stream.SetPosition(0);
        EXPECT_THROW(dictionary.LoadFromStream(stream), EConvertError);
        stream.SetPosition(0);
        EXPECT_THROW(dictionary.MergeFromStream(stream), EConvertError);
        ASSERT_EQ(dictionary.Variables().Count(), 1);
        EXPECT_EQ(dictionary.Variables().NameAt(0), "kept");
    }
}

TEST(KXDictionaryFile, ManyVariablesLoadInOrder) {
    TKXDictionary written(nullptr);
    // A whole number plus 0.5 has an exact binary form, so comparing the value read back with
    // 2048.5 is reliable.
    for (int i = 0; i < 4096; ++i)
        written.Variables().SetValue("Var" + std::to_string(i), Variant(i + 0.5));
    TMemoryStream stream;
    written.SaveToStream(stream);
    stream.SetPosition(0);
    TKXDictionary read(nullptr);
    read.LoadFromStream(stream);
    ASSERT_EQ(read.Variables().Count(), 4096);
    EXPECT_EQ(read.Variables().NameAt(4095), "Var4095");
    // Written as Var2048 and asked for as VAR2048: variable names ignore case.
    EXPECT_TRUE(read.Variables().GetValue("VAR2048").Identical(Variant(2048.5)));
    // Saving what was loaded has to give the same bytes, which covers the order, the types and the
    // value texts of all the entries at once.
    TMemoryStream again;
    read.SaveToStream(again);
    EXPECT_EQ(AnsiString(reinterpret_cast<const char*>(again.Memory()), size_t(again.Size())),
              AnsiString(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())));
}

TEST(KXDictionaryNames, RealNamesCategoriesAndDisabledSources) {
    TKXDictionary dictionary(nullptr);
    // Without a matching alias the description in parentheses is cut off. Once an alias has
    // exactly this text, the name it belongs to wins, so the same call gives OrdersQuery below.
    EXPECT_EQ(dictionary.GetRealDataSetName("Orders (Customer orders)"), "Orders");
    dictionary.FieldAliases().SetValue("OrdersQuery", "Orders (Customer orders)");
    EXPECT_EQ(dictionary.GetRealDataSetName("Orders (Customer orders)"), "OrdersQuery");
    dictionary.FieldAliases().SetValue("Orders.\"Amount\"", "Sum");
    // Goes from the alias "Sum" to its entry Orders."Amount" and returns the field part without
    // the quotes.
    EXPECT_EQ(dictionary.GetRealFieldName("Sum"), "Amount");

    AnsiString source = "keep", field = "keep";
    TKXDictionary::SplitFieldName("Orders.\"a.b\"", source, field);
    EXPECT_EQ(source, "Orders");
    EXPECT_EQ(field, "a.b");
    // A name without a point leaves both arguments as they were, so the source is still "Orders"
    // from the call before.
    TKXDictionary::SplitFieldName("plain", source, field);
    EXPECT_EQ(source, "Orders");

    dictionary.Variables().SetValue("x", 1);
    TStringList categories;
    // Asking for the categories creates Category1 when there is none and puts it before the
    // existing variable. In the variable list a category is an entry whose name starts with a
    // space; the category list shows it without that space.
    dictionary.GetCategoryList(categories);
    EXPECT_EQ(categories.Text(), "Category1\r\n");
    EXPECT_EQ(dictionary.Variables().NameAt(0), " Category1");
    TStringList names;
    dictionary.GetVariablesList("CATEGORY1", names);
    EXPECT_EQ(names.Text(), "x\r\n");

    // A trailing star matches by prefix, so "qry*" disables QryOrders, while "Hidden" has to match
    // the whole name. Both ignore case.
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
    // The search ignores case, but `shown` receives the alias as the source spells it. An
    // invisible source is not found, as the second search shows.
    EXPECT_EQ(dictionary.FindDataSet("customers", nullptr, shown), &source);
    EXPECT_EQ(shown, "Customers");
    source.SetVisible(false);
    EXPECT_EQ(dictionary.FindDataSet("customers", nullptr, shown), nullptr);

    // Ties the name Total to the field "amount" of the source, so GetValue asks the source
    // although no such variable exists. Once the caches are cleared the name means nothing and
    // gives Null.
    dictionary.AddFieldCache("Total", &source, "amount");
    EXPECT_EQ(dictionary.GetValue("total").AsString(), "got amount");
    dictionary.ClearCaches();
    EXPECT_TRUE(dictionary.GetValue("total").IsNull());
}

// Cached names meet ignoring the case of single-byte letters only: two double-byte characters
// whose trail bytes differ as "a" and "A" do are different names.
TEST(KXDictionaryNames, CachedNamesFoldOnlySingleByteLetters) {
    TKXUserDataset first, second;
    TKXDictionary dictionary(nullptr);
    dictionary.AddFieldCache("Items.Part", &first, "part");
    // The second bytes, 61 and 41 in hexadecimal, are the letters "a" and "A". Folding byte by
    // byte would make the two names equal, and the second entry would replace the first.
    dictionary.AddFieldCache("\x81\x61", &first, "lower trail");
    dictionary.AddFieldCache("\x81\x41", &second, "upper trail");
    dictionary.AddExpressionCache("a + b", "[A] [B] +");
    struct Case {
        const char* name;
        const char* field; // null: not cached
    };
    for (const Case c :
         {Case{"ITEMS.PART", "part"}, Case{"items.part", "part"}, Case{"Items.Par", nullptr},
          Case{"\x81\x61", "lower trail"}, Case{"\x81\x41", "upper trail"}, Case{"x\x81\x61", nullptr}}) {
        SCOPED_TRACE(c.name);
        const TKXCacheItem* item = dictionary.FindFieldCache(c.name);
        // Compares presence only; the text is read further down, and only for an item that was
        // found.
        ASSERT_EQ(item != nullptr, c.field != nullptr);
        if (item) {
            EXPECT_EQ(item->Text, c.field);
        }
    }
    // Expressions are cached under their text, which ignores case as field names do; the stored
    // item is the postfix form.
    ASSERT_NE(dictionary.FindExpressionCache("A + B"), nullptr);
    EXPECT_EQ(dictionary.FindExpressionCache("A + B")->Text, "[A] [B] +");
    dictionary.AddFieldCache("items.PART", &second, "again");
    EXPECT_EQ(dictionary.FindFieldCache("Items.Part")->Text, "again"); // one entry per name
}

// The report as the dictionary sees it: an owner form with three data sources, a current band
// and a parser that knows the name QTY.
class FakeReport : public TKXDictionaryReport {
  public:
    FakeReport() {
        Parser.OnGetValue = [this](const AnsiString& name, Variant& value) {
            // Notes the flag at the moment the parser asks for a name. The dictionary clears it
            // again after evaluating, so a test could not see it from outside.
            SeenFlag = FlagValue;
            // The comparison is in upper case because the parser hands names over that way: the
            // variable text "Qty" gives 7.
            if (name == "QTY") value = 7;
            // Leads from the parser back into the dictionary, so evaluating one variable can start
            // the evaluation of another.
            if (Names && Names->Variables().IndexOf(name) >= 0) value = Names->GetValue(name);
        };
        Orders = AddSource("Orders", {"Amount", "Qty", "Note"});
        AddSource("Customers", {"Name"});
        AddSource("qryHidden", {"X"});
    }
    // The new source belongs to Form, which is what makes it findable from LookupOwner. The field
    // list is captured by value, as the handler outlives this call.
    TKXUserDataset* AddSource(const AnsiString& name, std::vector<AnsiString> fields) {
        auto* source = new TKXUserDataset(&Form);
        source->SetName(name);
        source->OnGetFieldsList = [fields](TKXDataset*, TStrings* list) {
            for (const AnsiString& f : fields)
                list->Add(f);
        };
        source->OnGetFieldValue = [](TKXDataset*, const AnsiString& f, Variant& v) { v = "value of " + f; };
        return source;
    }

    TComponent* LookupOwner() const override { return &Form; }
    // Type 6 is one of the types for which the band's own dataset is taken, so bare field names
    // resolve against BandDataset once a test sets it.
    int CurrentBandType() const override { return BandDataset ? 6 : -1; }
    TKXDataset* CurrentBandDataset() const override { return BandDataset; }
    bool CurrentPageIsReportPage() const override { return true; }
    TKXDataset* FirstMasterDataDataset() const override { return nullptr; }
    TKXDataset* FirstCrossDataDataset() const override { return nullptr; }
    TKXDataset* ReportDataset() const override { return nullptr; }
    bool DictionaryFieldName(const AnsiString&, const AnsiString&, AnsiString&) override { return false; }
    TKXDataset* FindDictionaryDataset(const AnsiString&) override { return nullptr; }
    void SetBuildError(const AnsiString&) override {}
    bool ConvertsNulls() const override { return false; }
    TKXVariables& ReportVariables() override { return Variables; }
    TKXParser& ExpressionParser() override { return Parser; }
    bool DictionaryExpression() const override { return FlagValue; }
    void SetDictionaryExpression(bool value) override { FlagValue = value; }
    TKXDataDictionary* DataDictionary() const override { return Translation; }

    // Mutable because LookupOwner is const but has to return a pointer through which the form can
    // be changed.
    mutable TDataModule Form; // registers itself, so its sources are listed
    TKXUserDataset* Orders = nullptr;
    TKXDataset* BandDataset = nullptr;
    TKXDataDictionary* Translation = nullptr;
    TKXDictionary* Names = nullptr; // whose variables the parser's names may refer to
    TKXParser Parser;
    TKXVariables Variables;
    bool FlagValue = false;
    bool SeenFlag = false;
};

AnsiString Lines(const TStrings& list) {
    AnsiString text;
    for (int i = 0; i < list.Count(); ++i)
        text += (i ? "," : "") + list.Strings(i);
    return text;
}

// A stored text can take three ways. A quoted text just loses its quotes, a plain name goes to the
// parser's name handler, and anything else is parsed to postfix form and cached under its text. A
// text that cannot be parsed is returned as it stands.
TEST(KXDictionaryValues, EvaluatesStoredTextsAsExpressions) {
    FakeReport report;
    TKXDictionary dictionary(&report);
    TKXVariables& v = dictionary.Variables();
    v.SetValue("Quoted", "'abc'");
    v.SetValue("Sum", "1+2");
    v.SetValue("Plain", "Qty");
    v.SetValue("Broken", "(1+");
    EXPECT_EQ(dictionary.GetValue("Quoted").AsString(), "abc");
    EXPECT_EQ(dictionary.GetValue("Sum").AsInteger(), 3);
    ASSERT_NE(dictionary.FindExpressionCache("1+2"), nullptr);
    EXPECT_EQ(dictionary.FindExpressionCache("'abc'"), nullptr);

    EXPECT_EQ(dictionary.GetValue("Plain").AsInteger(), 7);
    EXPECT_EQ(dictionary.FindExpressionCache("Qty"), nullptr); // a plain name is not cached
    EXPECT_TRUE(report.SeenFlag);
    EXPECT_FALSE(report.FlagValue); // cleared again afterwards

    EXPECT_EQ(dictionary.GetValue("Broken").AsString(), "(1+"); // the error is swallowed

    // Plants the postfix form of "5" under the text "1+2". Getting 5 and not 3 proves that the
    // cached form is used without parsing the text again.
    dictionary.AddExpressionCache("1+2", report.Parser.ToPostfix("5"));
    EXPECT_EQ(dictionary.GetValue("Sum").AsInteger(), 5); // the cached form wins

    v.SetValueAt(v.IndexOf("Sum"), "1+2");
    v.VariableAt(v.IndexOf("Sum"))->StoredByName = false; // a script assignment: taken as it is
    EXPECT_EQ(dictionary.GetValue("Sum").AsString(), "1+2");
}

// Each variable is guarded while it is being evaluated. Twice needs Base, which gives 2, so the
// result is 4. Loop needs Other, which needs Loop again; the guard stops there, and the caller
// gets the stored text Other+1.
TEST(KXDictionaryValues, VariablesReferToEachOtherButNotToThemselves) {
    FakeReport report;
    TKXDictionary dictionary(&report);
    // Without this link the parser would not know the dictionary's variables, and neither the
    // references nor the cycles below would arise.
    report.Names = &dictionary;
    TKXVariables& v = dictionary.Variables();
    v.SetValue("Base", "1+1");
    v.SetValue("Twice", "Base*2");
    v.SetValue("Loop", "Other+1");
    v.SetValue("Other", "Loop+1");
    v.SetValue("Self", "Self");
    EXPECT_EQ(dictionary.GetValue("Twice").AsInteger(), 4);
    EXPECT_EQ(dictionary.GetValue("Loop").AsString(), "Other+1"); // stopped, not recursing
    EXPECT_EQ(dictionary.GetValue("Other").AsString(), "Loop+1");
    EXPECT_EQ(dictionary.GetValue("Self").AsString(), "Self");
    EXPECT_EQ(dictionary.GetValue("Base").AsInteger(), 2); // the guard is released again
}

// The dictionary's own variables come first, then those of the report, and a name in neither gives
// Null. "Both" exists in the two places and gives the dictionary's text.
TEST(KXDictionaryValues, FallsBackToTheReportVariables) {
    FakeReport report;
    TKXDictionary dictionary(&report);
    report.Variables.SetValue("Only", 42);
    report.Variables.SetValue("Both", 1);
    dictionary.Variables().SetValue("Both", "'mine'");
    EXPECT_EQ(dictionary.GetValue("only").AsInteger(), 42);
    EXPECT_EQ(dictionary.GetValue("Both").AsString(), "mine");
    EXPECT_TRUE(dictionary.GetValue("Missing").IsNull());
}

TEST(KXDictionaryIsName, ResolvesVariablesDottedAndBareFieldNames) {
    FakeReport report;
    TKXDictionary dictionary(&report);
    // The text of this variable names a field, so IsName caches the variable's own name for that
    // field. "Label" also has a point in its text, but inside a quoted string, so it counts as a
    // name without becoming a field.
    dictionary.Variables().SetValue("Total", "Orders.\"Amount\"");
    dictionary.Variables().SetValue("Label", "'x.y'");
    dictionary.FieldAliases().SetValue("Orders", "Orders (Customer orders)");
    dictionary.FieldAliases().SetValue("OrdersOld", "Qty"); // a source alias, no field alias
    dictionary.FieldAliases().SetValue("Orders.\"Amount\"", "Sum");

    EXPECT_TRUE(dictionary.IsName("Total"));
    ASSERT_NE(dictionary.FindFieldCache("Total"), nullptr);
    EXPECT_EQ(dictionary.GetValue("Total").AsString(), "value of Amount"); // read as a field now
    EXPECT_TRUE(dictionary.IsName("Label"));
    EXPECT_EQ(dictionary.FindFieldCache("Label"), nullptr);

    struct Case {
        const char* name;
        bool found;
        const char* field;
    };
    // In the second case both parts are aliases: the text before the point leads to Orders and Sum
    // leads to Amount. Names that are not found must leave nothing in the cache.
    const Case cases[] = {
        {"Orders.Qty", true, "Qty"},       {"Orders (Customer orders).Sum", true, "Amount"},
        {"Orders.\"Note\"", true, "Note"}, {"Orders.Missing", false, ""},
        {"Nowhere.Qty", false, ""},        {"Qty", false, ""}, // no current band yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dictionary.IsName(c.name), c.found);
        const TKXCacheItem* item = dictionary.FindFieldCache(c.name);
        EXPECT_EQ(item ? item->Text : AnsiString(), c.field);
        // Without a cached item both sides are report.Orders, so this tests the source only for
        // the names that were found.
        EXPECT_EQ(item ? item->DataSet : report.Orders, report.Orders);
    }

    // From here on names without a point are looked up in the band's source. "Name" is still
    // refused because it is a field of Customers, not of Orders.
    report.BandDataset = report.Orders;
    EXPECT_TRUE(dictionary.IsName("Sum")); // a bare alias of the band's source
    EXPECT_EQ(dictionary.FindFieldCache("Sum")->Text, "Amount");
    EXPECT_TRUE(dictionary.IsName("\"Note\""));
    EXPECT_FALSE(dictionary.IsName("Name"));
}

TEST(KXDictionaryLists, DataSourcesHonourDisabledEntriesAndAliases) {
    FakeReport report;
    TKXDictionary dictionary(&report);
    TStringList list;
    dictionary.GetDataSetList(list);
    // The names come back sorted, not in the order in which the sources were created.
    EXPECT_EQ(Lines(list), "Customers,Orders,qryHidden");
    dictionary.DisabledDataSets().Add("QRY*");
    dictionary.GetDataSetList(list);
    EXPECT_EQ(Lines(list), "Customers,Orders");

    // As soon as sources have aliases, only those sources are listed. Customers drops out for lack
    // of one, and qryHidden stays out because its name is disabled, alias or not.
    dictionary.FieldAliases().SetValue("Orders", "OrderList");
    dictionary.FieldAliases().SetValue("qryHidden", "Hidden");
    dictionary.GetDataSetList(list); // only aliased sources, disabled ones still dropped
    EXPECT_EQ(Lines(list), "OrderList");
    // An empty alias still counts as an entry: it brings the source back under its own name. For a
    // field it does the opposite and hides the field, as the next test shows.
    dictionary.FieldAliases().SetValue("Customers", "");
    dictionary.GetDataSetList(list);
    EXPECT_EQ(Lines(list), "Customers,OrderList");
}

// Aliases rename Amount to Sum and hide Note, whose alias is empty; Qty has none and keeps its
// name. Unlike sources, fields without an alias stay in the list.
TEST(KXDictionaryLists, FieldsAreRenamedHiddenAndRestricted) {
    FakeReport report;
    TKXDictionary dictionary(&report);
    TStringList list;
    dictionary.GetFieldList("Orders", list);
    EXPECT_EQ(Lines(list), "Amount,Note,Qty");
    dictionary.FieldAliases().SetValue("Orders.\"Amount\"", "Sum");
    dictionary.FieldAliases().SetValue("Orders.\"Note\"", "");
    dictionary.GetFieldList("Orders", list);
    EXPECT_EQ(Lines(list), "Qty,Sum");

    TStringList offered;
    // The spaces around the display name are trimmed: " Quantity " is listed as Quantity.
    offered.Add("Qty= Quantity ");
    offered.Add("Amount=Value");
    report.Orders->SetFieldAlias(&offered);
    // Cleared so that the names offered by the source itself are the only ones in play; otherwise
    // Amount would still have the alias Sum.
    dictionary.FieldAliases().Clear();
    dictionary.GetFieldList("Orders", list); // only the fields listed there
    EXPECT_EQ(Lines(list), "Quantity,Value");

    // The list still holds two names from the call before; an unknown source has to empty it.
    dictionary.GetFieldList("Nowhere", list);
    EXPECT_EQ(list.Count(), 0);
}

// A translation table: (TableName, FieldName, FieldAlias) rows.
struct TranslationTable {
    TranslationTable() {
        Table.FieldDefs().Add("TableName", ftString, 20);
        Table.FieldDefs().Add("FieldName", ftString, 20);
        Table.FieldDefs().Add("FieldAlias", ftString, 20);
        Table.Open();
        Table.AppendRecord({"ORD", "Amount", "Betrag"});
        Table.AppendRecord({"ORD", "Qty", "Menge"});
        // The field name Amount appears under two tables, so a lookup that ignored the table name
        // could return the wrong alias.
        Table.AppendRecord({"CUST", "Amount", "Saldo"});
        // Closed again so that the first lookup has to open the table itself.
        Table.Close();
        // No column names are set, so the lookups rely on the default names, which the columns
        // above have to match.
        Dictionary.FieldFieldNames()->SetDataSet(&Table);
    }
    TMemoryDataSet Table;
    TKXDataDictionary Dictionary;
};

TEST(KXDataDictionary, TranslatesBetweenFieldNamesAndAliases) {
    TranslationTable t;
    TStringList list;
    list.Add("Amount");
    list.Add("Qty");
    list.Add("Note");
    // Names are replaced in place. Note has no row for ORD and keeps its own name.
    t.Dictionary.FieldNamesToAliases("ORD", list); // opens the closed table
    EXPECT_EQ(Lines(list), "Betrag,Menge,Note");

    AnsiString field = "keep";
    // The table name and the alias both ignore case. The failed call below asks for Saldo, which
    // belongs to CUST and not to ORD, and leaves `field` unchanged.
    EXPECT_TRUE(t.Dictionary.AliasToFieldName("cust", "SALDO", field));
    EXPECT_EQ(field, "Amount");
    EXPECT_FALSE(t.Dictionary.AliasToFieldName("ORD", "Saldo", field));
    EXPECT_EQ(field, "Amount");

    FakeReport report;
    // The report supplies the translation and the source supplies the key "ORD"; with both present
    // GetFieldList translates without any field alias being set.
    report.Translation = &t.Dictionary;
    report.Orders->SetDictionaryKey("ORD");
    TKXDictionary dictionary(&report);
    dictionary.GetFieldList("Orders", list);
    EXPECT_EQ(Lines(list), "Betrag,Menge,Note");
}

TEST(KXDataDictionary, ForgetsADestroyedTableAndPublishesItsColumns) {
    TKXDataDictionary dictionary;
    {
        // The table dies at the end of this block while the dictionary lives on, so the pointer
        // has to be cleared by then. After that lookups fail quietly and lists keep their names.
        TMemoryDataSet table;
        dictionary.FieldFieldNames()->SetDataSet(&table);
    }
    EXPECT_EQ(dictionary.FieldFieldNames()->DataSet(), nullptr);
    AnsiString field;
    EXPECT_FALSE(dictionary.AliasToFieldName("ORD", "Betrag", field));
    TStringList list;
    list.Add("Amount");
    dictionary.FieldNamesToAliases("ORD", list);
    EXPECT_EQ(Lines(list), "Amount");

    // Reaches the column names as published properties, by name; the value set this way has to
    // arrive in the member itself.
    TObject* names = GetObjectProp(dictionary, "FieldFieldNames");
    EXPECT_EQ(GetPropValue(*names, "TableName").AsString(), "TableName");
    SetPropValue(*names, "FieldAlias", Variant("Shown"));
    EXPECT_EQ(dictionary.FieldFieldNames()->FieldAlias, "Shown");
}

// Removes entries whose source is not found, as with Gone, and those whose field the source no
// longer lists, as with Dropped. An empty alias for an existing field stays, since it hides that
// field. Gone and NoDot both name no source, but only the one with an alias text is removed.
TEST(KXDictionaryPack, RemovesEntriesWhoseSourceOrFieldIsGone) {
    FakeReport report;
    TKXDictionary dictionary(&report);
    TKXVariables& aliases = dictionary.FieldAliases();
    aliases.SetValue("Orders", "Customer orders");
    aliases.SetValue("Gone", "Old source");
    aliases.SetValue("Orders.\"Amount\"", "Sum");
    aliases.SetValue("Gone.\"Amount\"", "Sum");
    aliases.SetValue("Orders.\"Note\"", "");
    aliases.SetValue("Orders.\"Dropped\"", "");
    aliases.SetValue("NoDot", "");
    dictionary.Pack(aliases);
    // Collected in list order, so the comparison also shows that the remaining entries keep their
    // places.
    TStringList names;
    for (int i = 0; i < aliases.Count(); ++i)
        names.Add(aliases.NameAt(i));
    EXPECT_EQ(Lines(names), "Orders,Orders.\"Amount\",Orders.\"Note\",NoDot");
}

} // namespace
