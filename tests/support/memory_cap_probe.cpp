// A program of its own for the out-of-memory build: it caps its address space, builds a layout
// whose script outgrows the cap, then builds a small one, and says how it went on its error
// output and through its exit code. The caller runs it with AddressSanitizer's allocator told
// to return null when memory runs out (allocator_may_return_null) and without its quarantine,
// and the operator new below turns a null into std::bad_alloc, as the system allocator's new
// does; sanitizer builds' own operator new would stop the program instead.
#include "component/KXReport/core/engine/build_harness.h"
#include "platform/rtl/codepage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>

namespace {

void* Allocate(std::size_t size) noexcept {
    return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t align) noexcept {
    const auto alignment = std::size_t(align);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

} // namespace

void* operator new(std::size_t size) {
    if (void* block = Allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* block = AllocateAligned(size, align)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, align);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}

namespace {

constexpr int32_t H = 10000;

// The address space the process has mapped now, in bytes.
rlim_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

class CappedBuild : public BuildTest {
  protected:
    // Every record prints a memo of 4 MB of text on uncompressed pages: they outgrow any cap.
    void HungryLayout() {
        BindScripts();
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= 1000; ++i)
            rows.push_back({Variant(double(i))});
        AddTable("Items", {"No"}, rows);
        AddBand<TKXBandMasterData>("Data", 0, H)->SetDataSetName("Items");
        TKXMemoView* big = AddMemo("Big", 0, 0, 50000, H, "");
        big->GetScriptEvents().SetValue("OnBeforePrint", Variant("BigBeforePrint"));
        SetDoublings(22);
        Report->CompressLevel = kxzcNone;
    }
    // The memo's text: "x" doubled `count` times.
    void SetDoublings(int count) {
        SetScript({"var", "  S: String;", "  I: Integer;", "procedure BigBeforePrint(Sender: TObject);",
                   "begin", "  Big.Memo := S;", "end;", "begin", "  S := 'x';",
                   AnsiString("  for I := 1 to ") + std::to_string(count) + " do", "    S := S + S;",
                   "end."});
    }
};

TEST_F(CappedBuild, RunsOutOfMemoryAndBuildsAgain) {
    std::vector<AnsiString> shown;
    Report->OnShowError = [&](const AnsiString& text) { shown.push_back(text); };
    HungryLayout();
    const rlimit cap{MappedBytes() + (rlim_t(128) << 20), RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &cap), 0);
    EXPECT_FALSE(Report->PrepareReport());
    ASSERT_EQ(shown.size(), 1u);
    std::fprintf(stderr, "capped build: %s\n", cp936::ToUtf8(shown[0]).c_str());

    SetDoublings(3);
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    std::fprintf(stderr, "next build: %d pages\n", Report->EndPages().Count());
}

} // namespace
