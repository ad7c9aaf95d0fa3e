#include "platform/rtl/bulk_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {

// Below this a block comes from the heap, whose pages are mostly present already.
constexpr size_t MappedFrom = 256 * 1024;
// MADV_POPULATE_WRITE (Linux 5.14), which older headers lack.
constexpr int PopulateWrite = 23;

} // namespace

void* AllocateBulk(size_t bytes) {
    if (bytes < MappedFrom) {
        void* block = std::calloc(1, bytes ? bytes : 1);
        if (!block) throw std::bad_alloc();
        return block;
    }
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    // Either hint may be refused by an older or differently set up system: the pages then come
    // on first touch as usual.
    madvise(block, bytes, MADV_HUGEPAGE);
    madvise(block, bytes, PopulateWrite);
    return block;
}

void FreeBulk(void* block, size_t bytes) {
    if (!block) return;
    if (bytes < MappedFrom)
        std::free(block);
    else
        munmap(block, bytes);
}
