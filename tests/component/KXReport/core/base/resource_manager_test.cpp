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

// The manager keeps only the head of the chain: subscribing hands back the hook it replaces,
// and firing calls the head alone, with the argument given. Calling the earlier hooks is each
// subscriber's part (the paper names show it, with the printer's tests).
std::vector<std::pair<char, void*>> gCalls;
void FirstHook(void* argument) {
    gCalls.emplace_back('1', argument);
}
void SecondHook(void* argument) {
    gCalls.emplace_back('2', argument);
}

TEST(UiTexts, LanguageHookIsTheLastSubscriberUntilTheManagerIsFreed) {
    KXFreeResourceManager();
    gCalls.clear();
    TKXResourceManager& manager = KXResourceManager();
    EXPECT_EQ(manager.LanguageHook(), nullptr);
    manager.FireLanguageHook(nullptr); // no subscriber: nothing to call
    EXPECT_EQ(manager.SetLanguageHook(FirstHook), nullptr);
    EXPECT_EQ(manager.SetLanguageHook(SecondHook), FirstHook);
    int argument = 7;
    manager.FireLanguageHook(&argument);
    EXPECT_EQ(gCalls, (std::vector<std::pair<char, void*>>{{'2', &argument}}));
    KXFreeResourceManager();
    EXPECT_EQ(KXResourceManager().LanguageHook(), nullptr);
}

} // namespace
