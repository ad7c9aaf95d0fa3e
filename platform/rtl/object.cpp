#include "platform/rtl/object.h"

#include "platform/rtl/exceptions.h"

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

// Per address whether its object was freed: open addressing over a power-of-two array, one
// probe in the common case. Entries are never removed; the table doubles when half full.
class AddressMarks {
  public:
    bool* Find(const TObject* object) {
        for (size_t i = Home(object);; i = (i + 1) & (FEntries.size() - 1)) {
            if (FEntries[i].Object == object) return &FEntries[i].Freed;
            if (!FEntries[i].Object) return nullptr;
        }
    }
    // A new entry is not marked. May throw std::bad_alloc when the table grows.
    bool& Insert(const TObject* object) {
        if (bool* found = Find(object)) return *found;
        if ((FCount + 1) * 2 > FEntries.size()) Grow();
        ++FCount;
        return Place(object, false);
    }

  private:
    struct Entry {
        const TObject* Object = nullptr;
        bool Freed = false;
    };
    static constexpr int InitialBits = 12;

    size_t Home(const TObject* object) const {
        const uint64_t address = reinterpret_cast<uintptr_t>(object) >> 4;
        return size_t((address * 0x9E3779B97F4A7C15ull) >> (64 - FBits));
    }
    bool& Place(const TObject* object, bool freed) {
        size_t i = Home(object);
        while (FEntries[i].Object)
            i = (i + 1) & (FEntries.size() - 1);
        FEntries[i] = {object, freed};
        return FEntries[i].Freed;
    }
    void Grow() {
        std::vector<Entry> old(FEntries.size() * 2);
        old.swap(FEntries);
        ++FBits;
        for (const Entry& entry : old)
            if (entry.Object) Place(entry.Object, entry.Freed);
    }

    int FBits = InitialBits;
    std::vector<Entry> FEntries = std::vector<Entry>(size_t(1) << InitialBits);
    size_t FCount = 0;
};

// Addresses whose objects were freed. An address reserved while its object lives is marked in
// place when the object goes: marking then allocates nothing, as it must when a destructor runs
// while an out-of-memory error unwinds.
//
// Every object's constructor asks whether its address is marked freed. Most are not, so the
// marked addresses are also counted per slot of a hash of the address, and a slot holding none
// answers without taking the lock. An address is marked before its memory goes back to the
// allocator, so an object made there later sees its slot's count. A process that frees many
// objects keeps tens of thousands of addresses marked: with fewer slots most of them would
// count some, and nearly every object made would take the lock.
struct FreedAddresses {
    static constexpr int SlotBits = 18;
    static constexpr size_t SlotCount = size_t(1) << SlotBits;
    std::mutex Lock;
    AddressMarks Freed;
    std::map<int, std::function<void(const TObject*)>> Listeners;
    int NextListener = 1;
    std::atomic<uint32_t> MarkedInSlot[SlotCount] = {};

    static size_t Slot(const TObject* object) {
        const auto address = reinterpret_cast<uintptr_t>(object);
        return ((address >> 4) ^ (address >> (4 + SlotBits))) & (SlotCount - 1);
    }
    bool MayBeMarked(const TObject* object) const {
        return MarkedInSlot[Slot(object)].load(std::memory_order_acquire) != 0;
    }
    // With the lock held: sets the mark of an entry and keeps its slot's count.
    void SetMark(const TObject* object, bool& mark, bool freed) {
        if (mark == freed) return;
        mark = freed;
        if (freed)
            MarkedInSlot[Slot(object)].fetch_add(1, std::memory_order_release);
        else
            MarkedInSlot[Slot(object)].fetch_sub(1, std::memory_order_release);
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
    freed.SetMark(object, freed.Freed.Insert(object), false);
}

void KXMarkAddressFreed(const TObject* object) noexcept {
    FreedAddresses& freed = Freed();
    const std::lock_guard<std::mutex> guard(freed.Lock);
    if (bool* mark = freed.Freed.Find(object)) {
        freed.SetMark(object, *mark, true);
    } else {
        try {
            freed.SetMark(object, freed.Freed.Insert(object), true);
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
    const bool* mark = freed.Freed.Find(object);
    return mark && *mark;
}

void TObject::AddressInUse() const {
    FreedAddresses& freed = Freed();
    if (!freed.MayBeMarked(this)) return;
    const std::lock_guard<std::mutex> guard(freed.Lock);
    if (bool* mark = freed.Freed.Find(this)) freed.SetMark(this, *mark, false);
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
    if (!source) throw EConvertError("Cannot assign a nil to a " + ClassName());
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const {
    throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest->ClassName());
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
        if (GetClass(c->Name)) throw EFilerError(AnsiString("A class named ") + c->Name + " already exists");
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
    throw EClassNotFound("Class " + AnsiString(className) + " not found");
}
