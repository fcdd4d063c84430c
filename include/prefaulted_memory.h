// Zeroed memory whose pages are all present before its first use, for the buffers of a data path that fill
// them again and again (a writer's chunks, a reader's pieces). A page first touched costs a page fault, and
// a fault costs far more than the kernel supplying all the pages of a block in one call (MAP_POPULATE).
// The block also stays apart from the heap, so that its pages are not handed back and faulted in again
// when it is freed and another is made. Where the pages cannot be supplied at once the memory is still good.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace prefaulted {

class Block {
public:
    Block() = default;
    // `size` zero bytes; data() is null when the memory cannot be had.
    explicit Block(size_t size)
    {
        if (size == 0)
            return;
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED)
            return;
        data_ = static_cast<uint8_t*>(memory);
        size_ = size;
    }
    ~Block()
    {
        if (data_ != nullptr)
            munmap(data_, size_);
    }
    Block(Block&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
    {
    }
    Block& operator=(Block&& other) noexcept
    {
        if (this != &other) {
            Block old(std::move(*this));
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace prefaulted
