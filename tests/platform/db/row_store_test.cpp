#include "platform/db/memory_dataset.h"
#include "platform/db/row_store.h"
#include "platform/rtl/currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Every kind of value a row may hold comes back with its type and value, whether the row is
// read whole or one value at a time, and whatever the rows around it hold.
TEST(RowStore, ValuesComeBackAsTheyWereKept) {
    struct Case {
        const char* What;
        Variant Value;
    } cases[] = {
        {"empty", Variant()},
        {"null", Variant::Null()},
        {"false", Variant(false)},
        {"true", Variant(true)},
        {"integer", Variant(-123456)},
        {"int64", Variant(int64_t(1) << 40)},
        {"double", Variant(2.5)},
        {"infinity", Variant(std::numeric_limits<double>::infinity())},
        {"date", Variant::FromDate(38353.75)},
        {"empty text", Variant("")},
        {"text", Variant("Name12345")},
        {"text of 255 bytes", Variant(std::string(255, 'a'))},
        {"text of 256 bytes", Variant(std::string(256, 'b'))},
        {"text of 70000 bytes", Variant(std::string(70000, 'c'))},
        {"double-byte text", Variant(std::string("\xD5\xC5\xC8\xFD"))},
        {"text with a zero byte", Variant(std::string_view("a\0b", 3))},
        {"currency", Variant(Currency::FromRaw(123456))},
        {"smallint", Variant::FromSmallint(-7)},
        {"single", Variant::FromSingle(1.5f)},
        {"wide text", Variant::FromWideString(u"wide")},
        {"byte array", Variant::FromBytes({1, 2, 3})},
    };
    TRowStore store;
    int64_t id = 10;
    for (const Case& c : cases) {
        std::vector<Variant> row = {Variant("before"), c.Value, Variant(7)};
        store.Add(id++, row);
    }
    // Rows larger than a block go into blocks of their own, between rows that share one.
    std::vector<Variant> big = {Variant(std::string(300000, 'z'))};
    store.Add(id++, big);
    ASSERT_EQ(store.Count(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].What);
        EXPECT_EQ(store.Id(i), int64_t(10 + i));
        const std::vector<Variant> row = store.Row(i);
        ASSERT_EQ(row.size(), 3u);
        EXPECT_TRUE(row[1].Identical(cases[i].Value));
        EXPECT_TRUE(row[2].Identical(Variant(7)));
        EXPECT_TRUE(store.Value(i, 1).Identical(cases[i].Value));
        EXPECT_TRUE(store.Value(i, 2).Identical(Variant(7)));
        EXPECT_TRUE(store.Value(i, 3).IsNull());
    }
    EXPECT_EQ(store.Value(std::size(cases), 0).AsString().size(), 300000u);
}

TEST(RowStore, ReplacedAndErasedRowsChangeTheVersion) {
    TRowStore store;
    for (int i = 0; i < 3; ++i) {
        std::vector<Variant> row = {Variant(i), Variant("row " + std::to_string(i))};
        store.Add(i + 1, row);
    }
    const uint64_t kept = store.Version();
    std::vector<Variant> changed = {Variant(10), Variant(std::string(400, 'n'))};
    store.Replace(1, changed);
    EXPECT_NE(store.Version(), kept);
    EXPECT_TRUE(store.Value(1, 0).Identical(Variant(10)));
    EXPECT_EQ(store.Id(1), 2);
    const uint64_t replaced = store.Version();
    store.Erase(0);
    EXPECT_NE(store.Version(), replaced);
    ASSERT_EQ(store.Count(), 2u);
    EXPECT_EQ(store.Id(0), 2);
    EXPECT_TRUE(store.Value(1, 1).Identical(Variant("row 2")));
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
}

// The fields read the current row through a copy of its values: a row changed or deleted under
// the cursor is read afresh.
TEST(RowStore, FieldsSeeTheRowAsPostedAndDeleted) {
    TMemoryDataSet data;
    data.FieldDefs().Add("id", ftInteger);
    data.FieldDefs().Add("name", ftString, 20);
    data.Open();
    data.AppendRecord({1, "one"});
    data.AppendRecord({2, "two"});
    data.First();
    EXPECT_EQ(data.FieldByName("name")->AsString(), "one");
    data.Edit();
    data.FieldByName("name")->SetAsString("uno");
    data.Post();
    EXPECT_EQ(data.FieldByName("name")->AsString(), "uno");
    data.Delete();
    EXPECT_EQ(data.FieldByName("id")->AsInteger(), 2);
    EXPECT_EQ(data.FieldByName("name")->AsString(), "two");
}

} // namespace
