/*
 * Defines a small function library and checks how a call by name reaches it. OnFunction looks the
 * name up in the library's list and passes its position to DoFunction, which computes the result.
 * Descriptions are stored apart from that list.
 */
#include "core/base/function_library.h"

#include <gtest/gtest.h>

namespace {

class TSampleLibrary : public TKXCustomFunctionLibrary {
    KX_CLASS(TSampleLibrary)
  public:
    TSampleLibrary() {
        List().Add("TWICE");
        List().Add("JOIN");
        AddFunctionDesc("TWICE", "Math", "N", "TWICE(<X>)|Doubles X");
    }
    int LastArgCount = -1;

  protected:
    void DoFunction(TKXParser*, int number, Variant& result, int argCount,
                    std::span<const Variant> args) override {
        LastArgCount = argCount;
        // The number follows the order of the List().Add calls, so 0 is TWICE and 1 is JOIN.
        result = number == 0 ? args[0] * Variant(2) : args[0] + args[1];
    }
};
KX_DEFINE_CLASS(TSampleLibrary, TKXCustomFunctionLibrary)

TEST(FunctionLibrary, AnswersItsOwnFunctionsIgnoringCase) {
    TSampleLibrary library;
    // The list is longer than the call needs; the separate count of 2 says how many are real
    // arguments.
    const std::vector<Variant> args{Variant("a"), Variant("b"), Variant(), Variant(), Variant(), Variant(),
                                    Variant(),    Variant(),    Variant(), Variant(), Variant()};
    Variant result;
    ASSERT_TRUE(library.OnFunction(nullptr, "join", result, 2, args));
    EXPECT_EQ(VarToStr(result), "ab");
    EXPECT_EQ(library.LastArgCount, 2);

    // A refused name must leave the caller's result alone. JOINED only begins like JOIN, so it is
    // no match.
    result = Variant(7);
    EXPECT_FALSE(library.OnFunction(nullptr, "JOINED", result, 2, args));
    EXPECT_TRUE(result.Identical(Variant(7)));
}

TEST(FunctionLibrary, DescriptionsKeepTheirFieldsApart) {
    TSampleLibrary library;
    // JOIN is callable but was given no description, so the count is 1.
    ASSERT_EQ(library.FunctionDescCount(), 1);
    const TKXFunctionDesc& desc = library.FunctionDesc(0);
    EXPECT_EQ(desc.Name, "TWICE");
    EXPECT_EQ(desc.Category, "Math");
    EXPECT_EQ(desc.Description, "TWICE(<X>)|Doubles X");
    EXPECT_EQ(desc.ArgumentKinds, "N");
}

} // namespace
