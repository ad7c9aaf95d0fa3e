#pragma once
// Checks that an action raises exception class E with the given message text.
#include "platform/rtl/exceptions.h"

#include <functional>
#include <gtest/gtest.h>

template <class E> void ExpectRaises(const std::function<void()>& action, const AnsiString& message) {
    try {
        action();
        ADD_FAILURE() << "nothing raised, expected " << message;
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), message);
    } catch (const Exception& e) {
        ADD_FAILURE() << e.ClassName() << " " << e.Message() << " instead of " << message;
    }
}
