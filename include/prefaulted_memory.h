// Memory whose pages are all present before its first use, for the buffers of a data path that fill
// them again and again (a writer's chunks, a reader's pieces, a FAT). A page first touched costs a page
// fault, and a fault costs far more than the kernel supplying all the pages of a block in one call
// (MAP_POPULATE). Unmapping is dear as well (it flushes the TLB, slowly and unevenly on a virtual
// machine), so a freed block is kept, up to a small total, for the next block of its size. A fresh block
// is zeroed; a kept one holds what its last user left, so the users overwrite what they read.
#pragma once

#include <sys/mman.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>

namespace prefaulted {

namespace detail {

constexpr size_t kMaxKeptBytes = size_t{1} << 20;

struct Kept {
    std::mutex lock;
    std::array<std::pair<uint8_t*, size_t>, 4> blocks{};
    size_t bytes = 0;
};

inline Kept& KeptBlocks()
{
    static Kept* kept = new Kept;  // never destroyed: blocks may be freed while the process exits
    return *kept;
}

}  // namespace detail

class Block {
public:
    Block() = default;
    // `size` bytes; data() is null when the memory cannot be had.
    explicit Block(size_t size)
    {
        if (size == 0)
            return;
        {
            detail::Kept& kept = detail::KeptBlocks();
            std::lock_guard guard(kept.lock);
            for (auto& block : kept.blocks) {
                if (block.first != nullptr && block.second == size) {
                    data_ = std::exchange(block.first, nullptr);
                    size_ = size;
                    kept.bytes -= size;
                    return;
                }
            }
        }
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED)
            return;
        data_ = static_cast<uint8_t*>(memory);
        size_ = size;
    }
    ~Block() { Release(); }
    Block(Block&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
    {
    }
    Block& operator=(Block&& other) noexcept
    {
        if (this != &other) {
            Release();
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
    void Release()
    {
        if (data_ == nullptr)
            return;
        uint8_t* const data = std::exchange(data_, nullptr);
        const size_t size = std::exchange(size_, 0);
        {
            detail::Kept& kept = detail::KeptBlocks();
            std::lock_guard guard(kept.lock);
            if (kept.bytes + size <= detail::kMaxKeptBytes) {
                for (auto& block : kept.blocks) {
                    if (block.first == nullptr) {
                        block = {data, size};
                        kept.bytes += size;
                        return;
                    }
                }
            }
        }
        munmap(data, size);
    }

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace prefaulted
