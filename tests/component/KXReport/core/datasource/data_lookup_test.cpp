/*
 * Exercises the functions that cut report names such as Orders.Amount into parts and resolve them
 * to a dataset and a field. FakeReport stands in for the report: the functions ask it for the
 * owner, the current band, the dictionary and the translations, and the tests set those answers
 * beforehand. The fixture places its datasets under the report's owner and inside a data module,
 * so that names of different depth can be tried. The lookups take the dataset by reference, so the
 * tests check what is left in that variable as well as the field.
 */
#include "core/datasource/data_lookup.h"

#include "core/datasource/dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace {

// Points inside double quotes do not separate, and the quotes stay in the part:
// Orders."Field.Name" gives two parts, not three. An empty text gives one empty part, so the
// result has an element even then.
TEST(DataLookup, CutsDatasetAndFieldTexts) {
    struct Case {
        AnsiString text;
        std::vector<AnsiString> parts;
    };
    const Case cases[] = {
        {"Amount", {"Amount"}},
        {"Orders.Amount", {"Orders", "Amount"}},
        {"Form.Orders.Amount", {"Form", "Orders", "Amount"}},
        {"Orders.\"Field.Name\"", {"Orders", "\"Field.Name\""}},
        {"\"A.B\"", {"\"A.B\""}},
        {KX_ANSI("订单.金额"), {KX_ANSI("订单"), KX_ANSI("金额")}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KXSplitDatasetAndField(c.text), c.parts);
    }
}

// The brackets go, the part after the last separating point is kept and its quotes are removed. A
// lone "[" has nothing between the brackets and gives an empty text.
TEST(DataLookup, ExtractsTheFieldNameOfABracketedText) {
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"[Orders.Amount]", "Amount"},
        {"[Amount]", "Amount"},
        {"[Orders.\"Field.Name\"]", "Field.Name"},
        {"[\"x\"]", "x"},
        {"[\"\"]", "\"\""}, // only the quotes: they stay
        {"[", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KXExtractFieldName(c.text), c.field);
    }
}

// The two objects have no other owner and the test does not delete them, so the call has to. It
// also empties the list, which leaves no stale pointers in it, and it accepts a null list.
TEST(DataLookup, FreesListObjects) {
    std::vector<TObject*> list = {new TObject, new TObject};
    KXFreeListObjects(&list);
    EXPECT_TRUE(list.empty());
    KXFreeListObjects(nullptr);
}

// The report as the lookups see it: every answer is a plain field the test sets.
struct FakeReport : TKXLookupReport {
    TComponent* owner = nullptr;
    // With -1 there is no current band; the lookup then gives no dataset even on a report page.
    int bandType = -1;
    TKXDataset* bandDataset = nullptr;
    bool reportPage = true;
    TKXDataset* masterData = nullptr;
    TKXDataset* crossData = nullptr;
    TKXDataset* reportDataset = nullptr;
    // The key is the pair of dictionary key and display name, in that order; the value is the
    // field name.
    std::map<std::pair<AnsiString, AnsiString>, AnsiString> translations;
    std::map<AnsiString, TKXDataset*> dictionaryDatasets;
    AnsiString buildError;
    // Counting the calls tells "no error reported" apart from an error reported with an empty
    // text.
    int buildErrors = 0;

    TComponent* LookupOwner() const override { return owner; }
    int CurrentBandType() const override { return bandType; }
    TKXDataset* CurrentBandDataset() const override { return bandDataset; }
    bool CurrentPageIsReportPage() const override { return reportPage; }
    TKXDataset* FirstMasterDataDataset() const override { return masterData; }
    TKXDataset* FirstCrossDataDataset() const override { return crossData; }
    TKXDataset* ReportDataset() const override { return reportDataset; }
    // Leaves fieldName alone when there is no translation, so the caller has to go by the result
    // and not by the text.
    bool DictionaryFieldName(const AnsiString& key, const AnsiString& alias, AnsiString& fieldName) override {
        auto it = translations.find({key, alias});
        if (it == translations.end()) return false;
        fieldName = it->second;
        return true;
    }
    TKXDataset* FindDictionaryDataset(const AnsiString& name) override {
        auto it = dictionaryDatasets.find(name);
        return it == dictionaryDatasets.end() ? nullptr : it->second;
    }
    void SetBuildError(const AnsiString& text) override {
        buildError = text;
        ++buildErrors;
    }
};

// The dataset belongs to `owner`, which has to outlive its use in the test; the tests keep plain
// pointers and delete none of them. The handler captures `fields` by value because it runs long
// after this function has returned.
TKXUserDataset* makeDataset(TComponent* owner, const AnsiString& name, std::vector<AnsiString> fields) {
    auto* dataset = new TKXUserDataset(owner);
    dataset->SetName(name);
    dataset->OnGetFieldsList = [fields](TKXDataset*, TStrings* names) {
        for (const AnsiString& field : fields)
            names->Add(field);
    };
    return dataset;
}

TEST(DataLookup, BandDatasetFollowsTheCurrentBandType) {
    TComponent owner;
    FakeReport report;
    report.masterData = makeDataset(&owner, "Master", {});
    report.crossData = makeDataset(&owner, "Cross", {});
    report.bandDataset = makeDataset(&owner, "Band", {});
    report.reportDataset = makeDataset(&owner, "ReportData", {});
    // Four different datasets make a wrong branch visible. Types 6 and 7 take the current band's
    // own dataset, 14 and 15 that of the first cross data, and the others that of the first master
    // data or of the report.
    const std::map<int, TKXDataset*> expected = {
        {0, report.masterData},  {1, report.masterData},     {2, report.masterData},
        {3, report.masterData},  {4, report.reportDataset},  {5, report.reportDataset},
        {6, report.bandDataset}, {7, report.bandDataset},    {8, report.reportDataset},
        {9, report.masterData},  {10, report.masterData},    {11, report.masterData},
        {12, report.masterData}, {13, report.reportDataset}, {14, report.crossData},
        {15, report.crossData},  {16, report.reportDataset},
    };
    for (const auto& [bandType, dataset] : expected) {
        SCOPED_TRACE(bandType);
        report.bandType = bandType;
        report.reportPage = true;
        EXPECT_EQ(KXGetBandDataset(report), dataset);
        report.reportPage = false; // a dialog page or no current page
        EXPECT_EQ(KXGetBandDataset(report), nullptr);
    }
    // Here the page is a report page, so the null comes from the missing band and not from the
    // page check tried in the loop.
    report.bandType = -1;
    report.reportPage = true;
    EXPECT_EQ(KXGetBandDataset(report), nullptr);
}

// Builds three places to look in: Orders directly under the report's owner, ModuleData in a data
// module, and HeldData in a component inside that module. The module is not owned by `owner`, so
// the texts reach into it by starting with its name, LookupModule.
class DatasetAndFieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        report.owner = &owner;
        orders = makeDataset(&owner, "Orders", {"Amount", "Field.Name", "CUST_NO"});
        module = std::make_unique<TDataModule>();
        module->SetName("LookupModule");
        moduleData = makeDataset(module.get(), "ModuleData", {"Price"});
        holder = new TComponent(module.get());
        holder->SetName("Holder");
        heldData = makeDataset(holder, "HeldData", {"Qty"});
    }

    // Resolves `text` from `dataset`, which is updated; returns the field.
    AnsiString resolve(const AnsiString& text, TKXDataset*& dataset) {
        // A start value that is not empty shows that the lookup writes the field even when it
        // resolves nothing: an untouched variable would come back as "stale" where the cases
        // expect an empty text.
        AnsiString field = "stale";
        KXGetDatasetAndField(report, text, dataset, field);
        return field;
    }

    TComponent owner;
    FakeReport report;
    TKXUserDataset* orders = nullptr;
    // Owns `moduleData` and `holder`, and through the holder `heldData`, so those plain pointers
    // are valid only while the module lives.
    std::unique_ptr<TDataModule> module;
    TKXUserDataset* moduleData = nullptr;
    TComponent* holder = nullptr;
    TKXUserDataset* heldData = nullptr;
};

TEST_F(DatasetAndFieldTest, ResolvesEveryNumberOfPoints) {
    struct Case {
        const char* text;
        TKXDataset* start;
        TKXDataset* dataset;
        const char* field;
    };
    const Case cases[] = {
        {"Amount", orders, orders, "Amount"},
        {"amount", orders, orders, "amount"}, // the field list is searched ignoring case
        {"\"Amount\"", orders, orders, "Amount"},
        {"Missing", orders, orders, ""},
        {"Amount", nullptr, nullptr, ""},
        {"Orders.Amount", nullptr, orders, "Amount"},
        {"Orders.\"Field.Name\"", nullptr, orders, "Field.Name"},
        {"Nobody.Amount", orders, nullptr, ""},
        {".Amount", orders, nullptr, ""}, // not the first data source without an alias
        {"LookupModule.ModuleData.Price", nullptr, moduleData, "Price"},
        {"LookupModule.Nobody.Price", orders, nullptr, ""},
        {"NoForm.ModuleData.Price", orders, nullptr, ""},
        {"LookupModule.Holder.HeldData.Qty", nullptr, heldData, "Qty"},
        {"LookupModule.Nobody.HeldData.Qty", orders, nullptr, ""},
        {"a.b.c.d.Amount", orders, orders, ""}, // too many points: nothing resolved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The lookup starts from this variable and overwrites it, so each case needs its own copy
        // of the start value.
        TKXDataset* dataset = c.start;
        EXPECT_EQ(resolve(c.text, dataset), c.field);
        EXPECT_EQ(dataset, c.dataset);
    }
}

// Both datasets carry the same alias and belong to an owner the report does not know, so the alias
// has to lead to them, and visibility decides between the two.
TEST_F(DatasetAndFieldTest, FindsAVisibleDatasetByItsAliasName) {
    TComponent elsewhere;
    TKXUserDataset* hidden = makeDataset(&elsewhere, "Hidden", {"Amount"});
    hidden->SetAliasName(KX_ANSI("订单"));
    hidden->SetVisible(false);
    TKXUserDataset* shown = makeDataset(&elsewhere, "Shown", {"Amount"});
    shown->SetAliasName(KX_ANSI("订单"));
    TKXDataset* dataset = nullptr;
    EXPECT_EQ(resolve(KX_ANSI("订单.Amount"), dataset), "Amount");
    EXPECT_EQ(dataset, shown);
}

// The alias list is written as field=display name and is searched from right to left: 客户 gives
// CUST_NO. The report's translations are asked before it, but only if the dataset has a dictionary
// key.
TEST_F(DatasetAndFieldTest, TranslatesDisplayNamesIntoFieldNames) {
    TStringList aliases;
    aliases.Add(KX_ANSI("CUST_NO=客户"));
    aliases.Add(KX_ANSI("Amount=客户")); // only the first match counts
    aliases.Add(KX_ANSI("Amount=金额"));
    orders->SetFieldAlias(&aliases);
    report.translations[{"ORD", KX_ANSI("总额")}] = "Amount";
    // The alias list maps 金额 to Amount and this entry maps it to CUST_NO, so the result tells
    // which of the two answered.
    report.translations[{"ORD", KX_ANSI("金额")}] = "CUST_NO";
    struct Case {
        const char* key;
        std::string text;
        const char* field;
    };
    const Case cases[] = {
        {"", KX_ANSI("Orders.客户"), "CUST_NO"},
        {"", KX_ANSI("Orders.\"金额\""), "Amount"},
        {"", KX_ANSI("Orders.总额"), ""}, // no key: the data dictionary is not asked
        {"ORD", KX_ANSI("Orders.总额"), "Amount"},
        {"ORD", KX_ANSI("Orders.金额"), "CUST_NO"}, // the data dictionary comes first
        {"ORD", KX_ANSI("Orders.客户"), "CUST_NO"}, // no translation: the aliases are used
        {"ORD", "Orders.Amount", "Amount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        orders->SetDictionaryKey(c.key);
        TKXDataset* dataset = nullptr;
        EXPECT_EQ(resolve(c.text, dataset), c.field);
    }
}

// An empty name leaves the variable as it was, a known name replaces the dataset and initialises
// it once, and an unknown name sets null without reporting a build error.
TEST(DataLookup, BindsABandDatasetAndInitialisesIt) {
    TComponent owner;
    FakeReport report;
    TKXUserDataset* orders = makeDataset(&owner, "Orders", {});
    int inits = 0;
    orders->OnInit = [&inits](TObject*) { ++inits; };
    report.dictionaryDatasets["Orders"] = orders;
    TKXDataset* previous = makeDataset(&owner, "Previous", {});

    TKXDataset* dataset = previous;
    KXGetDataset(report, "", false, dataset);
    EXPECT_EQ(dataset, previous);
    KXGetDataset(report, "Orders", false, dataset);
    EXPECT_EQ(dataset, orders);
    EXPECT_EQ(inits, 1);
    KXGetDataset(report, "Nobody", false, dataset);
    EXPECT_EQ(dataset, nullptr);
    EXPECT_EQ(report.buildErrors, 0);
}

TEST(DataLookup, CountFlagMakesAUserDatasetOwnedByTheCaller) {
    FakeReport report;
    TKXDataset* dataset = nullptr;
    KXGetDataset(report, "12", true, dataset);
    // Taken over before the checks: the dataset has no owner, so an ASSERT that leaves the test
    // early would otherwise leak it.
    std::unique_ptr<TKXDataset> owned(dataset);
    ASSERT_TRUE(dynamic_cast<TKXUserDataset*>(dataset));
    EXPECT_EQ(dataset->RangeEnd(), kxreCount);
    EXPECT_EQ(dataset->RangeEndCount(), 12);
    EXPECT_EQ(dataset->Owner(), nullptr);

    TKXDataset* unchanged = nullptr;
    // With the flag set the text has to be a number. "many" fails to convert, and the variable
    // stays null, so there is nothing for the caller to delete.
    EXPECT_THROW(KXGetDataset(report, "many", true, unchanged), EConvertError);
    EXPECT_EQ(unchanged, nullptr);
}

// An EDSError from the dataset's initialisation is caught and its message handed to SetBuildError,
// while the dataset stays bound. A std::runtime_error passes through to the caller, and the error
// count stays at 1.
TEST(DataLookup, InitFailuresOfTheExceptionFamilyBecomeBuildErrors) {
    TComponent owner;
    FakeReport report;
    TKXUserDataset* failing = makeDataset(&owner, "Failing", {});
    report.dictionaryDatasets["Failing"] = failing;

    failing->OnInit = [](TObject*) { throw EDSError("Unable to open dataset Failing"); };
    TKXDataset* dataset = nullptr;
    EXPECT_NO_THROW(KXGetDataset(report, "Failing", false, dataset));
    EXPECT_EQ(dataset, failing);
    EXPECT_EQ(report.buildError, "Unable to open dataset Failing");
    EXPECT_EQ(report.buildErrors, 1);

    failing->OnInit = [](TObject*) { throw std::runtime_error("not ours"); };
    EXPECT_THROW(KXGetDataset(report, "Failing", false, dataset), std::runtime_error);
    EXPECT_EQ(report.buildErrors, 1);
}

} // namespace
