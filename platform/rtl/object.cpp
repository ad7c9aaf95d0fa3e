#include "platform/rtl/object.h"

#include "platform/rtl/exceptions.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>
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

// Per address whether its object was freed. An address reserved while its object lives is
// marked in place when the object goes: marking then allocates nothing, as it must when a
// destructor runs while an out-of-memory error unwinds.
struct FreedAddresses {
    std::mutex Lock;
    std::unordered_map<const TObject*, bool> Freed;
    std::map<int, std::function<void(const TObject*)>> Listeners;
    int NextListener = 1;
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
    freed.Freed.insert_or_assign(object, false);
}

void KXMarkAddressFreed(const TObject* object) noexcept {
    FreedAddresses& freed = Freed();
    const std::lock_guard<std::mutex> guard(freed.Lock);
    if (const auto it = freed.Freed.find(object); it != freed.Freed.end()) {
        it->second = true;
    } else {
        try {
            freed.Freed.emplace(object, true);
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
    const std::lock_guard<std::mutex> guard(freed.Lock);
    const auto it = freed.Freed.find(object);
    return it != freed.Freed.end() && it->second;
}

void TObject::AddressInUse() const {
    FreedAddresses& freed = Freed();
    const std::lock_guard<std::mutex> guard(freed.Lock);
    if (const auto it = freed.Freed.find(this); it != freed.Freed.end()) it->second = false;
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
