/*
 * Checks how dotted dataset and field texts are cut, how a field name is taken from a bracketed
 * text, and how a list of objects is freed.
 */
#include "core/data_lookup.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/object.h"

#include <gtest/gtest.h>

namespace {

TEST(DataLookup, CutsDatasetAndFieldTexts) {
    struct Case {
        AnsiString text;
        std::vector<AnsiString> parts;
    };
    // A dot inside double quotes does not cut, and the quotes stay in the part. An empty text
    // gives one empty part, not an empty list.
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

TEST(DataLookup, ExtractsTheFieldNameOfABracketedText) {
    struct Case {
        const char* text;
        const char* field;
    };
    // The last part counts, without its brackets and quotes: [Orders."Field.Name"] gives
    // Field.Name.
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

TEST(DataLookup, FreesListObjects) {
    std::vector<TObject*> list = {new TObject, new TObject};
    KXFreeListObjects(&list);
    EXPECT_TRUE(list.empty());
    // A null list is accepted and nothing happens.
    KXFreeListObjects(nullptr);
}

} // namespace
