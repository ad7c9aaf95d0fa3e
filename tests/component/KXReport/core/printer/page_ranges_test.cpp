/*
 * Checks how a page-range text such as "1,3,5-12" is judged and turned into page numbers.
 * KXCheckPageText classifies the text alone, while KXPageNumbers also takes the page count and
 * builds the list whose All, Pages and Contains are read here. The two verdicts are independent:
 * "1-2-3" is accepted, yet raises EConvertError.
 */
#include "core/printer/page_ranges.h"

#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(PageListTest, TextsTheDialogTakesAndThePagesTheyName) {
    struct Case {
        const char* text;
        TKXPageTextCheck check;
        bool all;
        std::vector<int> pages; // of a 20-page report
        bool raises = false;
    };
    using C = TKXPageTextCheck;
    // Pages come out sorted, without repeats and cut to the report's twenty, so "19-25,40" leaves
    // 19 and 20; a backward range such as "12-5" names no page.
    const Case cases[] = {
        {"1,3,5-12", C::Accepted, false, {1, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"12-5", C::Accepted, false, {}},
        {"3-", C::Accepted, false, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {" 2 - 4 ", C::Malformed, false, {2, 3, 4}}, // blanks inside, which the report ignores
        {"", C::Accepted, true, {}},
        {"5,1-3,2", C::Accepted, false, {1, 2, 3, 5}},
        {"19-25,40", C::Accepted, false, {19, 20}},
        {"1-99999999999", C::Accepted, false, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                               11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"0", C::Refused, false, {}},
        {",1", C::Refused, false, {1}},
        {"a", C::Refused, false, {}, true},
        {"1;3", C::Malformed, false, {}, true},
        {"1-2-3", C::Accepted, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KXCheckPageText(c.text), c.check);
        if (c.raises) {
            EXPECT_THROW(KXPageNumbers(c.text, 20), EConvertError);
            continue;
        }
        TKXPageList list = KXPageNumbers(c.text, 20);
        EXPECT_EQ(list.All, c.all);
        EXPECT_EQ(list.Pages, c.pages);
    }
}

TEST(PageListTest, ContainsAnswersForEveryPage) {
    TKXPageList all = KXPageNumbers("", 5);
    EXPECT_TRUE(all.Contains(4));
    TKXPageList none = KXPageNumbers("0", 5); // a list that names no page prints nothing, not everything
    EXPECT_FALSE(none.All);
    EXPECT_FALSE(none.Contains(1));
    // On five pages this names 2, 4 and 5: the open end runs to the last page, and 3 falls in the
    // gap.
    TKXPageList some = KXPageNumbers("2,4-", 5);
    EXPECT_TRUE(some.Contains(2));
    EXPECT_FALSE(some.Contains(3));
    EXPECT_TRUE(some.Contains(5));
}

} // namespace
