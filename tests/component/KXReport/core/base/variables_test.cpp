/*
 * Checks an ordered list of named values: matching of names, access by name and by index,
 * categories, insertion, copying, and what is derived from the names. Setting a value by name adds
 * an entry when the name is new, while reading or editing at an index outside the list gives a
 * default or does nothing; Insert throws instead. The later tests cover the lookup index and the
 * names' revision, both of which have to follow the edits of the list. Each test builds its own
 * lists, so none depends on another.
 */
#include "core/base/variables.h"

#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(KXVariablesTest, NamesCompareWithoutCaseAndKeepTheirOrder) {
    TKXVariables variables;
    variables.SetValue("abc", Variant(1));
    variables.SetValue("Zed", Variant("z"));
    // Finds the entry "abc", replaces its value and keeps its place and first spelling, so the
    // count stays 2.
    variables.SetValue("ABC", Variant(2));
    ASSERT_EQ(variables.Count(), 2);
    EXPECT_EQ(variables.NameAt(0), "abc");
    EXPECT_EQ(variables.NameAt(1), "Zed");
    EXPECT_TRUE(variables.GetValue("Abc").Identical(Variant(2)));
    EXPECT_EQ(variables.IndexOf("zED"), 1);
    // Only whole names match; a prefix of "abc" is not found.
    EXPECT_EQ(variables.IndexOf("ab"), -1);
}

TEST(KXVariablesTest, AbsentNamesAndIndexesReadAsDefaults) {
    TKXVariables variables;
    variables.SetValue("a", Variant(5));
    // An absent name reads as null, whereas an index outside the list reads as the integer 0.
    EXPECT_TRUE(variables.GetValue("missing").IsNull());
    EXPECT_TRUE(variables.ValueAt(-1).Identical(Variant(0)));
    EXPECT_TRUE(variables.ValueAt(1).Identical(Variant(0)));
    EXPECT_EQ(variables.NameAt(7), "");
    EXPECT_EQ(variables.VariableAt(-1), nullptr);
    // These three edits lie outside the list and must leave it untouched, without an exception.
    variables.SetValueAt(3, Variant(1));
    variables.SetNameAt(-2, "x");
    variables.Delete(9);
    ASSERT_EQ(variables.Count(), 1);
    EXPECT_EQ(variables.NameAt(0), "a");
}

TEST(KXVariablesTest, StoredByNameFlagFollowsSetValueOnly) {
    TKXVariables variables;
    variables.SetValue("a", Variant(1));
    // The same pointer is read after each later edit, so a value has to change inside its record
    // and not by replacing it.
    TKXVariable* record = variables.VariableAt(0);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->StoredByName);
    record->StoredByName = false;
    variables.SetValueAt(0, Variant(2));
    EXPECT_FALSE(record->StoredByName);
    EXPECT_TRUE(variables.ValueAt(0).Identical(Variant(2)));
    // Setting by name raises the flag again, also when the entry exists under another case.
    variables.SetValue("A", Variant(3));
    EXPECT_TRUE(record->StoredByName);
}

TEST(KXVariablesTest, CategoriesStringValuesAndRenaming) {
    TKXVariables variables;
    variables.AddCategory("Totals");
    // The text is stored with a quote added at each end, and the quote inside stays as it is.
    variables.SetStringValue("Title", "It's");
    // The category is an entry like the others and holds index 0, so the title is at 1.
    variables.SetNameAt(1, "Caption");
    EXPECT_EQ(variables.NameAt(0), " Totals");
    EXPECT_TRUE(variables.ValueAt(0).Identical(Variant("")));
    EXPECT_TRUE(variables.GetValue("caption").Identical(Variant("'It's'")));
    EXPECT_TRUE(variables.GetValue("Title").IsNull());
}

TEST(KXVariablesTest, InsertPlacesANewOrExistingEntry) {
    TKXVariables variables;
    variables.SetValue("a", Variant(1));
    variables.SetValue("b", Variant(2));
    variables.Insert(0, "c");
    EXPECT_EQ(variables.NameAt(0), "c");
    EXPECT_TRUE(variables.ValueAt(0).Identical(Variant(0)));
    // The position is counted before the entry is taken out: from c, a, b the call with 3 gives c,
    // b, a. The old spelling "a" survives.
    variables.Insert(3, "A"); // existing: value reset to 0, moved to the end
    ASSERT_EQ(variables.Count(), 3);
    EXPECT_EQ(variables.NameAt(2), "a");
    EXPECT_TRUE(variables.ValueAt(2).Identical(Variant(0)));
    // With 3 entries, 3 is the last position accepted; a refused insert must not leave a new entry
    // behind.
    EXPECT_THROW(variables.Insert(5, "d"), EStringListError);
    EXPECT_THROW(variables.Insert(-1, "d"), EStringListError);
    EXPECT_EQ(variables.Count(), 3);
}

TEST(KXVariablesTest, AssignCopiesValuesAndDeleteRemoves) {
    TKXVariables source;
    source.SetValue("x", Variant(1.5));
    source.AddCategory("Group");
    source.SetValue("y", Variant::Null());
    TKXVariables target;
    target.SetValue("old", Variant(1));
    target.Assign(source);
    ASSERT_EQ(target.Count(), 3);
    EXPECT_EQ(target.NameAt(1), " Group");
    EXPECT_TRUE(target.ValueAt(2).IsNull());
    // Changing the source after the copy shows that the target holds values of its own.
    source.SetValue("x", Variant(9));
    EXPECT_TRUE(target.GetValue("x").Identical(Variant(1.5)));
    target.Delete(0);
    EXPECT_EQ(target.NameAt(0), " Group");
    // Assigning a list to itself must keep its entries, which clearing the target before reading
    // the source would lose.
    target.Assign(target);
    EXPECT_EQ(target.Count(), 2);
    target.Clear();
    EXPECT_EQ(target.Count(), 0);
}

// Lookups go through an index of the upper-cased names; every edit that moves or renames
// entries must leave it answering what a search from the first entry would.
TEST(KXVariablesTest, LookupsFollowEveryEditOfALongList) {
    TKXVariables variables;
    const int count = 16384;
    for (int i = 0; i < count; ++i)
        variables.SetValue("Name" + std::to_string(i), Variant(i));
    ASSERT_EQ(variables.Count(), count);
    EXPECT_EQ(variables.IndexOf("NAME8191"), 8191);
    EXPECT_TRUE(variables.GetValue("name16383").Identical(Variant(count - 1)));

    variables.Delete(0);
    // Every entry behind the deleted one moves up by one, so the index has to answer 8190 for
    // Name8191.
    EXPECT_EQ(variables.IndexOf("Name8191"), 8190);
    EXPECT_EQ(variables.IndexOf("Name0"), -1);
    variables.SetNameAt(0, "name16383"); // two entries of one name: the first answers
    EXPECT_EQ(variables.IndexOf("Name16383"), 0);
    variables.Delete(0);
    // With the renamed entry gone the original answers again, two deletions further up: 16383 - 2
    // = 16381, which is count - 3.
    EXPECT_EQ(variables.IndexOf("Name16383"), count - 3);
    // The name exists, so its entry moves to the front and the count stays at 16382.
    variables.Insert(0, "Name16383");
    EXPECT_EQ(variables.IndexOf("Name16383"), 0);
    EXPECT_EQ(variables.Count(), count - 2);
    variables.Clear();
    EXPECT_EQ(variables.IndexOf("Name5"), -1);
    variables.SetValue("Name5", Variant(5));
    EXPECT_EQ(variables.IndexOf("NAME5"), 0);
}

TEST(KXVariablesTest, TrailBytesOfDoubleByteNamesKeepTheirCase) {
    TKXVariables variables;
    // The literal is cut in two because "a" is a hexadecimal digit and would otherwise be read as
    // part of the escape.
    variables.SetValue("\xC4"
                       "a",
                       Variant(1)); // a lead byte whose trail byte has the code of "a"
    // Upper-casing byte by byte would turn the trail byte into "A" and make two different
    // characters match.
    EXPECT_EQ(variables.IndexOf("\xC4"
                                "A"),
              -1);
    EXPECT_EQ(variables.IndexOf("\xC4"
                                "a"),
              0);
}

} // namespace

// What is worked out from the names (a build's aggregate slots) is kept while the names'
// revision stays: every edit of names or their order must change it, and no other list may
// ever show the same revision.
TEST(KXVariablesTest, NamesRevisionChangesWithEveryEditOfTheNames) {
    TKXVariables variables;
    variables.SetValue("a", Variant(1));
    variables.SetValue("b", Variant(2));
    struct Edit {
        const char* What;
        std::function<void(TKXVariables&)> Run;
        bool ChangesNames;
    };
    // The edits run in this order on one list, each starting from what the one before left: the
    // move needs the entry "first" that the insert added.
    const Edit edits[] = {
        {"a new name", [](TKXVariables& v) { v.SetValue("c", Variant(3)); }, true},
        {"an existing name's value", [](TKXVariables& v) { v.SetValue("A", Variant(9)); }, false},
        {"a value by index", [](TKXVariables& v) { v.SetValueAt(0, Variant(4)); }, false},
        {"a rename", [](TKXVariables& v) { v.SetNameAt(1, "bb"); }, true},
        {"an insert", [](TKXVariables& v) { v.Insert(0, "first"); }, true},
        {"a move by insert", [](TKXVariables& v) { v.Insert(2, "first"); }, true},
        {"a delete", [](TKXVariables& v) { v.Delete(0); }, true},
        {"a category", [](TKXVariables& v) { v.AddCategory("Group"); }, true},
        {"an assign", [](TKXVariables& v) { TKXVariables other; other.SetValue("x", Variant(1)); v.Assign(other); }, true},
        {"a clear", [](TKXVariables& v) { v.Clear(); }, true},
    };
    for (const Edit& edit : edits) {
        const uint64_t before = variables.NamesRevision();
        edit.Run(variables);
        EXPECT_EQ(variables.NamesRevision() != before, edit.ChangesNames) << edit.What;
    }
    TKXVariables other;
    // Both lists are empty at this point, so equal contents alone must not give equal revisions.
    EXPECT_NE(other.NamesRevision(), variables.NamesRevision());
}
