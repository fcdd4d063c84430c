#include "core/pictures/zeroed_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace zov::pictures {
namespace {

constexpr size_t kMapFrom = 1u << 20;
constexpr size_t kHugePage = 2u << 20;

}  // namespace

bool ZeroedBlock::Allocate(size_t size)
{
    Reset();
    if (size == 0)
        return true;
    if (size >= kMapFrom) {
        // A huge page only backs a whole, aligned 2 MB range: the block is rounded up to whole huge
        // pages and placed on a huge-page boundary, or its ends would fault in page by page.
        const size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
        void* memory = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
        const uintptr_t aligned = (start + kHugePage - 1) & ~static_cast<uintptr_t>(kHugePage - 1);
        if (aligned > start)
            munmap(memory, aligned - start);
        munmap(reinterpret_cast<void*>(aligned + length), start + kHugePage - aligned);
        madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);  // a hint; without it the block is still good
        data_ = reinterpret_cast<uint8_t*>(aligned);
        mapped_ = length;
    } else {
        data_ = static_cast<uint8_t*>(std::calloc(size, 1));
        if (data_ == nullptr)
            return false;
    }
    size_ = size;
    return true;
}

void ZeroedBlock::Reset()
{
    if (data_ != nullptr) {
        if (mapped_ != 0)
            munmap(data_, mapped_);
        else
            std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

}  // namespace zov::pictures
