#include "core/base/resource_manager.h"

#include "platform/rtl/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(UiTexts, LoadsNumberedTextsInCodePage936) {
    EXPECT_EQ(KXLoadText(47337), "134");
    EXPECT_EQ(KXLoadText(47444), KX_ANSI("宋体"));
    EXPECT_EQ(KXLoadText(45000), KX_ANSI("查找文本"));
    EXPECT_EQ(KXLoadText(47008), "Letter, 8 1/2 x 11\"");
}

TEST(UiTexts, MissingNumberGivesEmptyText) {
    EXPECT_EQ(KXLoadText(0), "");
    EXPECT_EQ(KXLoadText(44999), "");
    EXPECT_EQ(KXLoadText(-1), "");
}

// Each subscriber keeps the hook it replaced and calls it after its own work.
std::vector<int> gCalls;
TKXLanguageHook gPreviousOfSecond = nullptr;
void firstHook(void* argument) {
    gCalls.push_back(*static_cast<int*>(argument));
}
void secondHook(void* argument) {
    gCalls.push_back(2);
    if (gPreviousOfSecond) gPreviousOfSecond(argument);
}

TEST(UiTexts, LanguageHookChainCallsEverySubscriber) {
    KXFreeResourceManager();
    gCalls.clear();
    TKXResourceManager& manager = KXResourceManager();
    EXPECT_EQ(manager.SetLanguageHook(firstHook), nullptr);
    gPreviousOfSecond = manager.SetLanguageHook(secondHook);
    int argument = 7;
    manager.FireLanguageHook(&argument);
    EXPECT_EQ(gCalls, (std::vector<int>{2, 7}));
    KXFreeResourceManager();
    EXPECT_EQ(KXResourceManager().LanguageHook(), nullptr);
}

} // namespace
