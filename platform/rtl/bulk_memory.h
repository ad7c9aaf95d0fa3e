#pragma once
// Memory for large blocks that are filled at once (the ranges of a big workbook, the streams of
// a compound file). A fresh process takes every page of such a block from the system with a
// fault of its own on first touch, which on a virtual machine cost more than writing the
// data. There even a page the kernel made present costs a trap on the program's first touch,
// unless it is a huge page: a large block is therefore mapped in whole huge pages, aligned to
// them, with its pages made present in one call (as huge pages where the system offers them).
// Small blocks come from the heap. Blocks are zeroed. A page that the system takes back after
// a while unused costs the virtual machine its own fault on the next touch, whatever its size,
// so a block takes no more pages than it needs.
#include <algorithm>
#include <cstddef>
#include <memory>

// Blocks from BulkMappedFrom on are mapped; from BulkHugeFrom on in whole units of BulkPageSize
// (a huge page), below it in the system's small pages, as a huge page would mostly stay
// unused. A block of a multiple of BulkPageSize uses all the memory it takes, so callers that
// make many large blocks size them so.
constexpr size_t BulkMappedFrom = 256 * 1024;
constexpr size_t BulkPageSize = size_t(2) << 20;
constexpr size_t BulkHugeFrom = BulkPageSize / 2;

void* AllocateBulk(size_t bytes);
void FreeBulk(void* block, size_t bytes);

// Owns a block of AllocateBulk; the size goes with it for the release.
class TBulkBlock {
  public:
    TBulkBlock() = default;
    explicit TBulkBlock(size_t bytes) : FData(AllocateBulk(bytes)), FSize(bytes) {}
    TBulkBlock(TBulkBlock&& other) noexcept : FData(other.FData), FSize(other.FSize) {
        other.FData = nullptr;
        other.FSize = 0;
    }
    TBulkBlock& operator=(TBulkBlock&& other) noexcept {
        if (this != &other) {
            Release();
            FData = other.FData;
            FSize = other.FSize;
            other.FData = nullptr;
            other.FSize = 0;
        }
        return *this;
    }
    TBulkBlock(const TBulkBlock&) = delete;
    TBulkBlock& operator=(const TBulkBlock&) = delete;
    ~TBulkBlock() { Release(); }

    unsigned char* Data() const { return static_cast<unsigned char*>(FData); }
    size_t Size() const { return FSize; }

  private:
    void Release() {
        if (FData) FreeBulk(FData, FSize);
        FData = nullptr;
    }
    void* FData = nullptr;
    size_t FSize = 0;
};

// Makes room in `items` (a vector of TBulkAllocator) for one more element: doubling while it
// is smaller than a huge page, then in whole huge pages, so that no capacity in huge pages goes
// unused.
template <class Vector> void BulkReserveOneMore(Vector& items) {
    if (items.size() < items.capacity()) return;
    using T = typename Vector::value_type;
    size_t bytes = 2 * std::max<size_t>(items.size(), 8) * sizeof(T);
    if (bytes >= BulkHugeFrom) bytes = (bytes + BulkPageSize - 1) / BulkPageSize * BulkPageSize;
    items.reserve(bytes / sizeof(T));
}

// For containers that grow large in one go: each enlargement lands in memory whose pages are
// present, instead of faulting in page by page as it is copied into.
template <class T> struct TBulkAllocator {
    using value_type = T;
    TBulkAllocator() = default;
    template <class U> TBulkAllocator(const TBulkAllocator<U>&) {}
    T* allocate(size_t count) { return static_cast<T*>(AllocateBulk(count * sizeof(T))); }
    void deallocate(T* block, size_t count) { FreeBulk(block, count * sizeof(T)); }
    template <class U> bool operator==(const TBulkAllocator<U>&) const { return true; }
};
