#include "platform/rtl/object.h"

#include <gtest/gtest.h>

#include <new>

// A script may hold an object's address after the object went; the address counts as freed until
// any object, of whatever class, is made there again.
TEST(FreedAddresses, AnObjectMadeAtAFreedAddressTakesItBack) {
    alignas(TPersistent) unsigned char storage[sizeof(TPersistent)];
    TObject* first = new (storage) TPersistent;
    EXPECT_FALSE(KXAddressFreed(first));
    first->~TObject();
    KXMarkAddressFreed(first);
    EXPECT_TRUE(KXAddressFreed(first));

    TObject* second = new (storage) TObject;
    EXPECT_EQ(second, first);
    EXPECT_FALSE(KXAddressFreed(second));
    second->~TObject();
}
