#pragma once
// The root of the class library's object model: every object a script, a stream reader by
// name or the object inspector can handle is a TObject with a class descriptor.
#include "platform/rtl/ansi_string.h"

#include <functional>
#include <initializer_list>

struct TPropTable; // published properties of one class (typinfo.h)
class TObject;

// Events are method references: a callable bound to its receiver. Each event type is a
// std::function of its own signature; the plain notification takes the sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// One descriptor per class, a static object built by KX_DEFINE_CLASS. Classes are identified
// by the descriptor's address; a `const TClassInfo*` is the class library's class reference.
struct TClassInfo {
    const char* Name;
    const TClassInfo* Parent; // null for TObject
    // This class's own published properties (typinfo.h). A function rather than a table so that
    // the table is built on first use, after every descriptor it names exists.
    const TPropTable& (*Properties)() = nullptr;
    TObject* (*Create)() = nullptr; // virtual constructor, when the class has one

    bool InheritsFrom(const TClassInfo& ancestor) const;
    bool InheritsFromName(std::string_view ancestorName) const; // case-insensitive
};

// Addresses of freed objects that something (a script) may still hold. An object made later at
// such an address takes it off the list, whatever its class. Safe from any thread. Reserving
// the address of a live object lets its destructor mark it without allocating; marking never
// throws.
void KXReserveFreedMark(const TObject* object);
void KXMarkAddressFreed(const TObject* object) noexcept;
bool KXAddressFreed(const TObject* object);
// Classes that track their live objects mark each one live once made (this also reserves its
// freed mark) and freed when it goes.
void KXMarkAddressLive(const TObject* object);
bool KXAddressLive(const TObject* object);
// Told of every address marked freed, on the thread that marks it; the id removes it again.
int KXAddFreedListener(std::function<void(const TObject*)> listener);
void KXRemoveFreedListener(int id);

class TObject {
  public:
    TObject() { AddressInUse(); }
    TObject(const TObject&) { AddressInUse(); }
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;
    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    AnsiString ClassName() const { return ClassInfo().Name; }
    bool ClassNameIs(std::string_view name) const;
    bool InheritsFrom(const TClassInfo& ancestor) const { return ClassInfo().InheritsFrom(ancestor); }

  private:
    void AddressInUse() const;
};

// In the class body: declares the descriptor accessors.
#define KX_CLASS(Class)                                                                                      \
  public:                                                                                                    \
    static const TClassInfo& StaticClassInfo();                                                              \
    const TClassInfo& ClassInfo() const override {                                                           \
        return Class::StaticClassInfo();                                                                     \
    }                                                                                                        \
                                                                                                             \
  private:

// In the source file: defines the descriptor. Optional arguments: the function returning the
// class's published-property table (typinfo.h), and the factory function.
#define KX_DEFINE_CLASS(Class, Base, ...)                                                                    \
    const TClassInfo& Class::StaticClassInfo() {                                                             \
        static const TClassInfo info{#Class, &Base::StaticClassInfo() __VA_OPT__(, ) __VA_ARGS__};           \
        return info;                                                                                         \
    }

// A factory for KX_DEFINE_CLASS, for classes that are created by name.
template <class T> TObject* CreateInstance() {
    return new T;
}

// The class library's persistent object: something that can copy itself from another.
class TPersistent : public TObject {
    KX_CLASS(TPersistent)
  public:
    // Copies `source` into this object; by default asks the source to AssignTo, and raises
    // EConvertError "Cannot assign a <source class> to a <this class>" when neither knows how.
    virtual void Assign(const TPersistent* source);

  protected:
    virtual void AssignTo(TPersistent* dest) const;
};

// --- class registry --------------------------------------------------------------------------
// Classes that streams and scripts create by name. Registering a class registers its ancestors
// too (up to, not including, TObject); names compare case-insensitively, and a different class
// under a registered name raises EFilerError "A class named <name> already exists".

void RegisterClass(const TClassInfo& aClass);
void RegisterClasses(std::initializer_list<const TClassInfo*> classes);
void UnRegisterClass(const TClassInfo& aClass);
// Null when no registered class has that name.
const TClassInfo* GetClass(std::string_view className);
// Raises EClassNotFound "Class <name> not found".
const TClassInfo& FindClass(std::string_view className);
