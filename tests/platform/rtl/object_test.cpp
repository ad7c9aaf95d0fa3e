#include "platform/rtl/object.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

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

// Thousands of addresses marked at once, and some of them taken back by new objects: the others
// stay freed, and addresses never marked are not.
TEST(FreedAddresses, ManyMarkedAddressesKeepTheirOwnMarks) {
    constexpr int Count = 20000;
    std::vector<TObject> objects(Count);
    for (int i = 0; i < Count; i += 2) {
        objects[size_t(i)].~TObject();
        KXMarkAddressFreed(&objects[size_t(i)]);
    }
    for (int i = 0; i < Count; i += 4)
        new (&objects[size_t(i)]) TObject;
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(KXAddressFreed(&objects[size_t(i)]), i % 4 == 2) << i;
    for (int i = 2; i < Count; i += 4)
        new (&objects[size_t(i)]) TObject;
}
