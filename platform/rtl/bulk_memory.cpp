#include "platform/rtl/bulk_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {

// MADV_POPULATE_WRITE (Linux 5.14), which older headers lack.
constexpr int PopulateWrite = 23;

size_t MappedLength(size_t bytes) {
    const size_t unit = bytes >= BulkHugeFrom ? BulkPageSize : 4096;
    return (bytes + unit - 1) / unit * unit;
}

} // namespace

void* AllocateBulk(size_t bytes) {
    // Below BulkMappedFrom a block comes from the heap, whose pages are mostly present already.
    if (bytes < BulkMappedFrom) {
        void* block = std::calloc(1, bytes ? bytes : 1);
        if (!block) throw std::bad_alloc();
        return block;
    }
    const size_t length = MappedLength(bytes);
    if (bytes < BulkHugeFrom) {
        void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        madvise(block, length, PopulateWrite);
        return block;
    }
    // A huge page must start on a boundary of its size: one more page is reserved so that an
    // aligned run can be cut out of the mapping, and the rest goes back at once.
    void* mapped = mmap(nullptr, length + BulkPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = uintptr_t(mapped), aligned = (start + BulkPageSize - 1) / BulkPageSize * BulkPageSize;
    if (aligned > start) munmap(mapped, aligned - start);
    if (const size_t tail = start + length + BulkPageSize - (aligned + length)) munmap((void*)(aligned + length), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Either hint may be refused by an older or differently set up system: the pages then come
    // on first touch as usual.
    madvise(block, length, MADV_HUGEPAGE);
    madvise(block, length, PopulateWrite);
    return block;
}

void FreeBulk(void* block, size_t bytes) {
    if (!block) return;
    if (bytes < BulkMappedFrom)
        std::free(block);
    else
        munmap(block, MappedLength(bytes));
}
