/*
 * Checks that TList keeps object pointers in order through edits, and that a bad index raises
 * EListError without changing the list. The objects are locals declared before the list, so they
 * outlive it, and removing an item must not free it.
 */
#include "platform/rtl/object_list.h"
#include "platform/rtl/codepage.h"
#include "support/expect_raises.h"

#include <gtest/gtest.h>

namespace {

struct Items {
    TObject A, B, C;
};

// Comparing the whole contents also catches a neighbour that was shifted or lost.
std::vector<const TObject*> contentsOf(const TList& list) {
    std::vector<const TObject*> contents;
    for (int i = 0; i < list.Count(); ++i)
        contents.push_back(list.Items(i));
    return contents;
}

TEST(ObjectList, KeepsOrderThroughEdits) {
    Items o;
    TList list;
    EXPECT_EQ(list.Add(&o.A), 0);
    EXPECT_EQ(list.Add(&o.B), 1);
    list.Insert(2, &o.C); // appending through Insert
    list.Insert(0, &o.C);
    EXPECT_EQ(contentsOf(list), (std::vector<const TObject*>{&o.C, &o.A, &o.B, &o.C}));
    EXPECT_EQ(list.IndexOf(&o.C), 0);
    // Remove returns the position the item had: 0 in C A B C, then 2 in A B C, then -1 once no C
    // is left.
    EXPECT_EQ(list.Remove(&o.C), 0); // only the first occurrence
    EXPECT_EQ(list.Remove(&o.C), 2);
    EXPECT_EQ(list.Remove(&o.C), -1);
    list.Add(nullptr); // nil is an item like any other
    EXPECT_EQ(list.IndexOf(nullptr), 2);
    // Move takes A B nil to nil A B, and Exchange then swaps the last two.
    list.Move(2, 0);
    list.Exchange(1, 2);
    EXPECT_EQ(contentsOf(list), (std::vector<const TObject*>{nullptr, &o.B, &o.A}));
    list.SetItems(0, &o.C);
    list.Delete(1);
    EXPECT_EQ(contentsOf(list), (std::vector<const TObject*>{&o.C, &o.A}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ClassName(), "TList");
}

// With two items the valid indexes are 0 and 1, though Insert also takes 2. The message quotes the
// offending index, which for Move and Exchange tells which argument was wrong.
TEST(ObjectList, IndexErrors) {
    struct Case {
        const char* Name;
        std::function<void(TList&)> Action;
        AnsiString Message;
    };
    const Case cases[] = {
        {"read past the end", [](TList& l) { l.Items(2); }, KX_ANSI("列表索引越界（2）。")},
        {"negative read", [](TList& l) { l.Items(-1); }, KX_ANSI("列表索引越界（-1）。")},
        {"write past the end", [](TList& l) { l.SetItems(2, nullptr); }, KX_ANSI("列表索引越界（2）。")},
        {"insert beyond Count", [](TList& l) { l.Insert(3, nullptr); }, KX_ANSI("列表索引越界（3）。")},
        {"delete past the end", [](TList& l) { l.Delete(2); }, KX_ANSI("列表索引越界（2）。")},
        {"move to nowhere", [](TList& l) { l.Move(0, 5); }, KX_ANSI("列表索引越界（5）。")},
        {"move from nowhere", [](TList& l) { l.Move(7, 0); }, KX_ANSI("列表索引越界（7）。")},
        {"exchange", [](TList& l) { l.Exchange(1, -2); }, KX_ANSI("列表索引越界（-2）。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TObject a, b;
        TList list;
        list.Add(&a);
        list.Add(&b);
        ExpectRaises<EListError>([&] { c.Action(list); }, c.Message);
        // Move must therefore check its target before it takes the item out.
        EXPECT_EQ(contentsOf(list), (std::vector<const TObject*>{&a, &b})); // left untouched
    }
}

} // namespace
