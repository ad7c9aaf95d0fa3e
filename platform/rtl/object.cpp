#include "platform/rtl/object.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <vector>

bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == &ancestor) return true;
    return false;
}

bool TClassInfo::InheritsFromName(std::string_view ancestorName) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (SameText(c->Name, ancestorName)) return true;
    return false;
}

namespace {

// What is known of an address: reserved (nothing known), freed, or holding a live object that
// its class tracks.
enum class AddressState : uint8_t { Reserved, Freed, Live };

// Per address its state: open addressing over a power-of-two array, one probe in the common
// case. Entries are never removed; the table doubles when half full.
class AddressMarks {
  public:
    AddressState* Find(const TObject* object) {
        for (size_t i = Home(object);; i = (i + 1) & (FEntries.size() - 1)) {
            if (FEntries[i].Object == object) return &FEntries[i].State;
            if (!FEntries[i].Object) return nullptr;
        }
    }
    // A new entry is reserved. May throw std::bad_alloc when the table grows.
    AddressState& Insert(const TObject* object) {
        if (AddressState* found = Find(object)) return *found;
        if ((FCount + 1) * 2 > FEntries.size()) Grow();
        ++FCount;
        return Place(object, AddressState::Reserved);
    }

  private:
    struct Entry {
        const TObject* Object = nullptr;
        AddressState State = AddressState::Reserved;
    };
    static constexpr int InitialBits = 12;

    size_t Home(const TObject* object) const {
        const uint64_t address = reinterpret_cast<uintptr_t>(object) >> 4;
        return size_t((address * 0x9E3779B97F4A7C15ull) >> (64 - FBits));
    }
    AddressState& Place(const TObject* object, AddressState state) {
        size_t i = Home(object);
        while (FEntries[i].Object)
            i = (i + 1) & (FEntries.size() - 1);
        FEntries[i] = {object, state};
        return FEntries[i].State;
    }
    void Grow() {
        std::vector<Entry> old(FEntries.size() * 2);
        old.swap(FEntries);
        ++FBits;
        for (const Entry& entry : old)
            if (entry.Object) Place(entry.Object, entry.State);
    }

    int FBits = InitialBits;
    std::vector<Entry> FEntries = std::vector<Entry>(size_t(1) << InitialBits);
    size_t FCount = 0;
};

// Addresses whose objects were freed, and those of live tracked objects. An address reserved
// (or marked live) while its object lives is marked freed in place when the object goes:
// marking then allocates nothing, as it must when a destructor runs while an out-of-memory
// error unwinds.
//
// Every object's constructor asks whether its address is marked freed. Most are not, so the
// freed addresses are also counted per slot of a hash of the address, and a slot holding none
// answers without taking the lock. An address is marked before its memory goes back to the
// allocator, so an object made there later sees its slot's count. A process that frees many
// objects keeps tens of thousands of addresses marked: with fewer slots most of them would
// count some, and nearly every object made would take the lock. A count is a byte, so that the
// slots stay in the processor's cache; one that reaches its limit stays there, and its slot
// always takes the lock.
struct FreedAddresses {
    static constexpr int SlotBits = 18;
    static constexpr size_t SlotCount = size_t(1) << SlotBits;
    static constexpr uint8_t CountLimit = 0xFF;
    std::mutex Lock;
    AddressMarks Marks;
    std::map<int, std::function<void(const TObject*)>> Listeners;
    int NextListener = 1;
    std::atomic<uint8_t> MarkedInSlot[SlotCount] = {};

    static size_t Slot(const TObject* object) {
        const auto address = reinterpret_cast<uintptr_t>(object);
        return ((address >> 4) ^ (address >> (4 + SlotBits))) & (SlotCount - 1);
    }
    bool MayBeMarked(const TObject* object) const {
        return MarkedInSlot[Slot(object)].load(std::memory_order_acquire) != 0;
    }
    // With the lock held: sets the state of an entry and keeps its slot's count of freed ones.
    void SetState(const TObject* object, AddressState& state, AddressState value) {
        if (state == value) return;
        if (value == AddressState::Freed)
            Count(object, +1);
        else if (state == AddressState::Freed)
            Count(object, -1);
        state = value;
    }
    // With the lock held, so that nobody else changes the count meanwhile.
    void Count(const TObject* object, int change) {
        std::atomic<uint8_t>& count = MarkedInSlot[Slot(object)];
        const uint8_t now = count.load(std::memory_order_relaxed);
        if (now != CountLimit) count.store(uint8_t(now + change), std::memory_order_release);
    }
    // With the lock held: a freed mark goes, any other state stays.
    void Unmark(const TObject* object, AddressState& state) {
        if (state == AddressState::Freed) SetState(object, state, AddressState::Reserved);
    }
};

// Never destroyed: objects may still be made and freed while the process ends.
FreedAddresses& Freed() {
    static auto* const freed = new FreedAddresses;
    return *freed;
}

} // namespace

void KXReserveFreedMark(const TObject* object) {
    FreedAddresses& freed = Freed();
    const std::lock_guard<std::mutex> guard(freed.Lock);
    freed.Unmark(object, freed.Marks.Insert(object));
}

void KXMarkAddressLive(const TObject* object) {
    FreedAddresses& freed = Freed();
    const std::lock_guard<std::mutex> guard(freed.Lock);
    freed.SetState(object, freed.Marks.Insert(object), AddressState::Live);
}

bool KXAddressLive(const TObject* object) {
    FreedAddresses& freed = Freed();
    const std::lock_guard<std::mutex> guard(freed.Lock);
    const AddressState* state = freed.Marks.Find(object);
    return state && *state == AddressState::Live;
}

void KXMarkAddressFreed(const TObject* object) noexcept {
    FreedAddresses& freed = Freed();
    const std::lock_guard<std::mutex> guard(freed.Lock);
    if (AddressState* state = freed.Marks.Find(object)) {
        freed.SetState(object, *state, AddressState::Freed);
    } else {
        try {
            freed.SetState(object, freed.Marks.Insert(object), AddressState::Freed);
        } catch (const std::bad_alloc&) {
            // Not reserved and no memory left: the address goes unmarked.
        }
    }
    for (const auto& [id, listener] : freed.Listeners)
        listener(object);
}

int KXAddFreedListener(std::function<void(const TObject*)> listener) {
    FreedAddresses& freed = Freed();
    const std::lock_guard<std::mutex> guard(freed.Lock);
    freed.Listeners.emplace(freed.NextListener, std::move(listener));
    return freed.NextListener++;
}

void KXRemoveFreedListener(int id) {
    FreedAddresses& freed = Freed();
    const std::lock_guard<std::mutex> guard(freed.Lock);
    freed.Listeners.erase(id);
}

bool KXAddressFreed(const TObject* object) {
    FreedAddresses& freed = Freed();
    if (!freed.MayBeMarked(object)) return false;
    const std::lock_guard<std::mutex> guard(freed.Lock);
    const AddressState* state = freed.Marks.Find(object);
    return state && *state == AddressState::Freed;
}

void TObject::AddressInUse() const {
    FreedAddresses& freed = Freed();
    if (!freed.MayBeMarked(this)) return;
    const std::lock_guard<std::mutex> guard(freed.Lock);
    if (AddressState* state = freed.Marks.Find(this)) freed.Unmark(this, *state);
}

const TClassInfo& TObject::StaticClassInfo() {
    static const TClassInfo info{"TObject", nullptr};
    return info;
}

bool TObject::ClassNameIs(std::string_view name) const {
    return SameText(ClassInfo().Name, name);
}

KX_DEFINE_CLASS(TPersistent, TObject)

void TPersistent::Assign(const TPersistent* source) {
    if (!source) throw EConvertError(KXRtlText(rtltext::AssignNil, {ClassName()}));
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const {
    throw EConvertError(KXRtlText(rtltext::AssignClass, {ClassName(), dest->ClassName()}));
}

namespace {

// Registration order is kept: lookups return the first class of a name.
std::vector<const TClassInfo*>& RegisteredClasses() {
    static std::vector<const TClassInfo*> classes;
    return classes;
}

bool IsRegistered(const TClassInfo& aClass) {
    const auto& classes = RegisteredClasses();
    return std::find(classes.begin(), classes.end(), &aClass) != classes.end();
}

} // namespace

void RegisterClass(const TClassInfo& aClass) {
    for (const TClassInfo* c = &aClass; c && c->Parent && !IsRegistered(*c); c = c->Parent) {
        if (GetClass(c->Name)) throw EFilerError(KXRtlText(rtltext::ClassExists, {AnsiString(c->Name)}));
        RegisteredClasses().push_back(c);
    }
}

void RegisterClasses(std::initializer_list<const TClassInfo*> classes) {
    for (const TClassInfo* c : classes)
        RegisterClass(*c);
}

void UnRegisterClass(const TClassInfo& aClass) {
    std::erase(RegisteredClasses(), &aClass);
}

const TClassInfo* GetClass(std::string_view className) {
    for (const TClassInfo* c : RegisteredClasses())
        if (SameText(c->Name, className)) return c;
    return nullptr;
}

const TClassInfo& FindClass(std::string_view className) {
    if (const TClassInfo* c = GetClass(className)) return *c;
    throw EClassNotFound(KXRtlText(rtltext::ClassMissing, {AnsiString(className)}));
}
