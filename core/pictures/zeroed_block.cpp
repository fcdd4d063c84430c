#include "core/pictures/zeroed_block.h"

#include <sys/mman.h>

#include <cstdlib>

namespace zov::pictures {
namespace {

constexpr size_t kMapFrom = 1u << 20;

}  // namespace

bool ZeroedBlock::Allocate(size_t size)
{
    Reset();
    if (size == 0)
        return true;
    if (size >= kMapFrom) {
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        madvise(memory, size, MADV_HUGEPAGE);  // a hint; without it the block is still good
        data_ = static_cast<uint8_t*>(memory);
        mapped_ = true;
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
        if (mapped_)
            munmap(data_, size_);
        else
            std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

}  // namespace zov::pictures
