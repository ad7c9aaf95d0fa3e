// An object a script made and handed to the host, then freed by the host: the script must not
// take whatever is made later at the same address for its own.
#include "script_test_host.h"

#include <new>

namespace {

// Every object of the class lives in the same storage, as a reused heap block would.
class TReusable : public TObject {
    KX_CLASS(TReusable)
  public:
    TReusable() { ++Alive; }
    ~TReusable() override { --Alive; }
    static void* operator new(size_t) { return Storage; }
    static void operator delete(void*) {}
    static inline int Alive = 0;
    alignas(std::max_align_t) static inline unsigned char Storage[64];
};

KX_DEFINE_CLASS(TReusable, TObject)

} // namespace

TEST(HandedObjects, AnObjectTheHostFreedIsNoLongerTheScripts) {
    static_assert(sizeof(TReusable) <= sizeof(TReusable::Storage));
    ScriptTestHost host;
    host.Registry.AddClass("Test", TReusable::StaticClassInfo());
    host.Registry.AddClassGet(
        TReusable::StaticClassInfo(), "Create", 0,
        [](Variant& result, script::ScriptArgs&) { result = Variant::FromObject(new TReusable); });
    TReusable* hostOwned = nullptr;
    auto emit = host.Program.OnGetValue;
    host.Program.OnGetValue = [&](script::Program& program, std::string_view name, Variant& value,
                                  script::ScriptArgs& args, bool& done) {
        if (SameText(name, "HandOver")) {
            // The host takes the object, frees it, and later makes one of its own there.
            auto* object = static_cast<TReusable*>(args.Arg(0).AsObject());
            delete object;
            KXMarkAddressFreed(object);
            hostOwned = new TReusable;
            done = true;
            return;
        }
        emit(program, name, value, args, done);
    };
    host.Run("var c: TObject; begin c := TReusable.Create; HandOver(c); c.Free; Emit(c = nil) end.");
    EXPECT_EQ(TReusable::Alive, 1) << "the script freed the host's object";
    EXPECT_EQ(static_cast<void*>(hostOwned), static_cast<void*>(TReusable::Storage));
    delete hostOwned;
}
