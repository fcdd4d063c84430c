// Zeroed memory in whole, aligned huge pages, for the few large blocks that are filled in one go (a
// decoded full-screen picture, a card's management information). Fresh memory costs a page fault for
// every page first touched, which adds up to far more than the work on a block of some megabytes; a
// huge page is faulted in once. Where the system offers no huge pages the memory is still good.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace huge_pages {

constexpr size_t kHugePage = 2u << 20;

// The length of the mapping that holds `size` bytes.
constexpr size_t MappedLength(size_t size)
{
    return (size + kHugePage - 1) / kHugePage * kHugePage;
}

// `size` zero bytes starting on a huge-page boundary; null when the memory cannot be had. Freed with
// Unmap(block, size).
inline void* Map(size_t size)
{
    const size_t length = MappedLength(size);
    void* memory = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    // A huge page only backs a whole, aligned range: the head and tail around it go back.
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t aligned = (start + kHugePage - 1) & ~static_cast<uintptr_t>(kHugePage - 1);
    if (aligned > start)
        munmap(memory, aligned - start);
    munmap(reinterpret_cast<void*>(aligned + length), start + kHugePage - aligned);
    // Hints only. The whole huge pages the block fills go in huge pages; a last, partly used one stays
    // in small pages, so that only the bytes used are faulted in and cleared.
    const size_t whole = size / kHugePage * kHugePage;
    if (whole > 0)
        madvise(reinterpret_cast<void*>(aligned), whole, MADV_HUGEPAGE);
    if (whole < length)
        madvise(reinterpret_cast<void*>(aligned + whole), length - whole, MADV_NOHUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

inline void Unmap(void* block, size_t size)
{
    if (block != nullptr)
        munmap(block, MappedLength(size));
}

}  // namespace huge_pages
