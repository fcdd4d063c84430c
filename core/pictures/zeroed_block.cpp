#include "core/pictures/zeroed_block.h"

#include <cstdlib>

#include "huge_page_memory.h"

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
        data_ = static_cast<uint8_t*>(huge_pages::Map(size));
        mapped_ = true;
    } else {
        data_ = static_cast<uint8_t*>(std::calloc(size, 1));
        mapped_ = false;
    }
    if (data_ == nullptr)
        return false;
    size_ = size;
    return true;
}

void ZeroedBlock::Reset()
{
    if (data_ != nullptr) {
        if (mapped_)
            huge_pages::Unmap(data_, size_);
        else
            std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

}  // namespace zov::pictures
