#include "platform/script/script_stack.h"

#include <sys/mman.h>
#include <unistd.h>

#include <exception>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define KX_ANNOTATE_STACKS 1
#endif

// Calls fn(arg) with the stack pointer at `top`, and returns on the caller's own stack. The
// frame pointer chain and the unwind information lead from the new stack back to the caller,
// so debuggers and the sanitizer's traces follow through; no exception may cross it.
#if defined(__x86_64__)
#define KX_HAS_STACK_SWITCH 1
extern "C" void KXCallOnStack(void* arg, void (*fn)(void*), void* top);
asm(R"(
    .text
    .globl KXCallOnStack
    .hidden KXCallOnStack
    .type KXCallOnStack, @function
KXCallOnStack:
    .cfi_startproc
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    movq %rdx, %rsp
    callq *%rsi
    movq %rbp, %rsp
    popq %rbp
    .cfi_def_cfa %rsp, 8
    ret
    .cfi_endproc
    .size KXCallOnStack, .-KXCallOnStack
)");
#endif

namespace script {

namespace {

// Reserved, not committed: only the pages a deep recursion touches take memory.
constexpr size_t kStackSize = size_t(64) << 20;

struct ScriptStack {
    char* Base = nullptr;   // a guard page, then the stack growing down towards it
    char* Bottom = nullptr; // above the guard page
    bool Active = false;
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
[[maybe_unused]] void RunBody(void*) {
#ifdef KX_ANNOTATE_STACKS
    __sanitizer_finish_switch_fiber(nullptr, &tStack.CallerBottom, &tStack.CallerSize);
#endif
    try {
        (*tStack.Body)();
    } catch (...) {
        tStack.Error = std::current_exception();
    }
#ifdef KX_ANNOTATE_STACKS
    __sanitizer_start_switch_fiber(nullptr, tStack.CallerBottom, tStack.CallerSize);
#endif
}

} // namespace

void RunOnScriptStack(const std::function<void()>& body) {
#ifdef KX_HAS_STACK_SWITCH
    if (tStack.Active || !tStack.Reserve()) {
        body();
        return;
    }
    tStack.Body = &body;
    tStack.Active = true;
#ifdef KX_ANNOTATE_STACKS
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, tStack.Bottom,
                                   size_t(tStack.Base + kStackSize - tStack.Bottom));
#endif
    KXCallOnStack(nullptr, RunBody, tStack.Base + kStackSize);
#ifdef KX_ANNOTATE_STACKS
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
    tStack.Active = false;
    tStack.Body = nullptr;
    if (tStack.Error) std::rethrow_exception(std::exchange(tStack.Error, nullptr));
#else
    body(); // no stack switch for this processor: scripts use the thread's own stack
#endif
}

const char* ScriptStackBottom() {
    return tStack.Active ? tStack.Bottom : nullptr;
}

} // namespace script
