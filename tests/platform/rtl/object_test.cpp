#include "platform/rtl/object.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// Classes that track their objects mark them live; a freed one counts as freed, and an object
// made there again, of any class, is neither.
TEST(FreedAddresses, LiveMarksGiveWayToFreedAndBack) {
    alignas(TPersistent) unsigned char storage[sizeof(TPersistent)];
    TObject* object = new (storage) TPersistent;
    EXPECT_FALSE(KXAddressLive(object));
    KXMarkAddressLive(object);
    EXPECT_TRUE(KXAddressLive(object));
    EXPECT_FALSE(KXAddressFreed(object));
    KXReserveFreedMark(object); // as a script does for what it holds: the object stays live
    EXPECT_TRUE(KXAddressLive(object));
    object->~TObject();
    KXMarkAddressFreed(object);
    EXPECT_FALSE(KXAddressLive(object));
    EXPECT_TRUE(KXAddressFreed(object));

    TObject* again = new (storage) TObject;
    EXPECT_FALSE(KXAddressLive(again));
    EXPECT_FALSE(KXAddressFreed(again));
    again->~TObject();
}

// Hundreds of freed addresses that share one slot of the filter (the two halves of the address
// that the slot mixes are equal): with some taken back, the 256 left are still found freed.
TEST(FreedAddresses, ACrowdedSlotKeepsEveryMark) {
    std::vector<const TObject*> addresses;
    for (uintptr_t c = 1; c <= 300; ++c)
        addresses.push_back(reinterpret_cast<const TObject*>((c + (c << 18)) << 4)); // never used
    for (const TObject* address : addresses)
        KXMarkAddressFreed(address);
    for (size_t i = 0; i < 44; ++i)
        KXReserveFreedMark(addresses[i]);
    for (size_t i = 0; i < addresses.size(); ++i)
        ASSERT_EQ(KXAddressFreed(addresses[i]), i >= 44) << i;
}
