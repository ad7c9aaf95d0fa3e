#pragma once
// Checks that an action raises the general exception class with the given message text (the
// shared ExpectRaises wants a class derived from it).
#include "platform/rtl/exceptions.h"

#include <functional>
#include <gtest/gtest.h>

inline void ExpectException(const std::function<void()>& action, const AnsiString& message) {
    try {
        action();
        ADD_FAILURE() << "nothing raised, expected " << message;
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), message) << e.ClassName();
    }
}
