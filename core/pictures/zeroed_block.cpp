#include "core/pictures/zeroed_block.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "huge_page_memory.h"

namespace zov::pictures {
namespace {

constexpr size_t kMapFrom = 1u << 20;
// Large blocks given back are kept for the next picture of the same size (a slide show composes one
// full-screen page after another): clearing memory already mapped costs a fraction of faulting in and
// zeroing fresh pages. A few are enough; more would only hold memory.
constexpr size_t kSpareBlocks = 4;

struct SpareMappedBlock {
    void* data = nullptr;
    size_t length = 0;  // the mapped length
};

struct SpareMappedBlocks {
    std::mutex lock;
    SpareMappedBlock blocks[kSpareBlocks];
};

// Never destroyed: blocks held by other statics are given back while the process ends.
SpareMappedBlocks& SpareBlocks()
{
    static SpareMappedBlocks* const spares = new SpareMappedBlocks;
    return *spares;
}

void* TakeSpareBlock(size_t size)
{
    const size_t length = huge_pages::MappedLength(size);
    SpareMappedBlocks& spares = SpareBlocks();
    std::lock_guard<std::mutex> hold(spares.lock);
    for (SpareMappedBlock& spare : spares.blocks)
        if (spare.data != nullptr && spare.length == length) {
            void* data = spare.data;
            spare = SpareMappedBlock{};
            return data;
        }
    return nullptr;
}

// Keeps the block for reuse, or unmaps it when every place is taken.
void GiveBackMappedBlock(void* data, size_t size)
{
    const size_t length = huge_pages::MappedLength(size);
    {
        SpareMappedBlocks& spares = SpareBlocks();
        std::lock_guard<std::mutex> hold(spares.lock);
        for (SpareMappedBlock& spare : spares.blocks)
            if (spare.data == nullptr) {
                spare = SpareMappedBlock{data, length};
                return;
            }
    }
    huge_pages::Unmap(data, size);
}

}  // namespace

bool ZeroedBlock::Allocate(size_t size)
{
    Reset();
    if (size == 0)
        return true;
    if (size >= kMapFrom) {
        data_ = static_cast<uint8_t*>(TakeSpareBlock(size));
        if (data_ != nullptr)
            std::memset(data_, 0, size);  // only the part this block hands out is seen
        else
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
            GiveBackMappedBlock(data_, size_);
        else
            std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

}  // namespace zov::pictures
