#include "platform/script/script_stack.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <exception>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define KX_SWITCHES_FIBERS 1
#endif

namespace script {

namespace {

// Reserved, not committed: only the pages a deep recursion touches take memory.
constexpr size_t kStackSize = size_t(64) << 20;

struct ScriptStack {
    char* Base = nullptr;   // a guard page, then the stack growing down towards it
    char* Bottom = nullptr; // above the guard page
    bool Active = false;
    ucontext_t Caller{};
    ucontext_t Callee{};
    const std::function<void()>* Body = nullptr;
    std::exception_ptr Error;
    const void* CallerBottom = nullptr; // the thread's own stack, for the sanitizer
    size_t CallerSize = 0;

    ScriptStack() = default;
    ScriptStack(const ScriptStack&) = delete;
    ScriptStack& operator=(const ScriptStack&) = delete;
    ~ScriptStack() {
        if (Base) munmap(Base, kStackSize);
    }

    bool Reserve() {
        if (Base) return true;
        void* memory = mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED) return false;
        Base = static_cast<char*>(memory);
        Bottom = Base + sysconf(_SC_PAGESIZE);
        mprotect(Base, size_t(Bottom - Base), PROT_NONE);
        return true;
    }
};

thread_local ScriptStack tStack;

// The first frame on the script stack: nothing may leave it but the return to the caller.
void Trampoline() {
#ifdef KX_SWITCHES_FIBERS
    __sanitizer_finish_switch_fiber(nullptr, &tStack.CallerBottom, &tStack.CallerSize);
#endif
    try {
        (*tStack.Body)();
    } catch (...) {
        tStack.Error = std::current_exception();
    }
#ifdef KX_SWITCHES_FIBERS
    __sanitizer_start_switch_fiber(nullptr, tStack.CallerBottom, tStack.CallerSize);
#endif
}

} // namespace

void RunOnScriptStack(const std::function<void()>& body) {
    if (tStack.Active || !tStack.Reserve() || getcontext(&tStack.Callee) != 0) {
        body();
        return;
    }
    tStack.Callee.uc_stack.ss_sp = tStack.Base;
    tStack.Callee.uc_stack.ss_size = kStackSize;
    tStack.Callee.uc_link = &tStack.Caller;
    makecontext(&tStack.Callee, Trampoline, 0);
    tStack.Body = &body;
    tStack.Active = true;
#ifdef KX_SWITCHES_FIBERS
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, tStack.Base, kStackSize);
#endif
    swapcontext(&tStack.Caller, &tStack.Callee);
#ifdef KX_SWITCHES_FIBERS
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
    tStack.Active = false;
    tStack.Body = nullptr;
    if (tStack.Error) std::rethrow_exception(std::exchange(tStack.Error, nullptr));
}

const char* ScriptStackBottom() {
    return tStack.Active ? tStack.Bottom : nullptr;
}

} // namespace script
