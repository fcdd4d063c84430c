// A vector of the content model in 8 bytes, a third of a std::vector: one pointer to a heap block that
// holds the size and capacity in front of the items, null while the vector is empty. A track has eight
// lists and maps, most of them empty or short, and a loaded library thousands of tracks. The items
// must move without throwing; iterators are plain pointers, invalidated by every change.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace zov {

template <class T>
class CompactVector {
    static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>);

public:
    CompactVector() noexcept = default;
    CompactVector(CompactVector&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    CompactVector& operator=(CompactVector&& other) noexcept
    {
        if (this != &other) {
            clear();
            block_ = std::exchange(other.block_, nullptr);
        }
        return *this;
    }
    CompactVector(const CompactVector&) = delete;
    CompactVector& operator=(const CompactVector&) = delete;
    ~CompactVector() { clear(); }

    size_t size() const noexcept { return block_ == nullptr ? 0 : block_->size; }
    bool empty() const noexcept { return size() == 0; }
    T* begin() noexcept { return Items(); }
    T* end() noexcept { return Items() + size(); }
    const T* begin() const noexcept { return Items(); }
    const T* end() const noexcept { return Items() + size(); }
    T& operator[](size_t index) noexcept { return Items()[index]; }
    const T& operator[](size_t index) const noexcept { return Items()[index]; }
    const T& front() const noexcept { return Items()[0]; }
    const T& back() const noexcept { return Items()[size() - 1]; }
    operator std::span<const T>() const noexcept { return {begin(), size()}; }

    void push_back(T value) { insert(end(), std::move(value)); }
    // Inserts before `position` and answers the new item; std::bad_alloc leaves the vector unchanged.
    T* insert(const T* position, T value);
    // Removes the items of [first, last).
    void erase(const T* first, const T* last) noexcept;
    // Removes every item and frees the block.
    void clear() noexcept;

private:
    struct Block {
        uint32_t size;
        uint32_t capacity;
    };
    static_assert(alignof(T) <= alignof(std::max_align_t) && sizeof(Block) % alignof(T) == 0);

    T* Items() const noexcept
    {
        return block_ == nullptr ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(block_) + sizeof(Block));
    }
    static Block* Allocate(size_t capacity);
    static void Free(Block* block) noexcept { ::operator delete(block); }

    Block* block_ = nullptr;
};

template <class T>
auto CompactVector<T>::Allocate(size_t capacity) -> Block*
{
    if (capacity > std::numeric_limits<uint32_t>::max() || capacity > (SIZE_MAX - sizeof(Block)) / sizeof(T))
        throw std::bad_alloc();
    auto* block = static_cast<Block*>(::operator new(sizeof(Block) + capacity * sizeof(T)));
    block->size = 0;
    block->capacity = static_cast<uint32_t>(capacity);
    return block;
}

template <class T>
T* CompactVector<T>::insert(const T* position, T value)
{
    const size_t index = static_cast<size_t>(position - begin());
    const size_t count = size();
    if (block_ == nullptr || count == block_->capacity) {
        // Capacities double from one, as a std::vector's do.
        Block* grown = Allocate(count == 0 ? 1 : count * 2);
        T* items = reinterpret_cast<T*>(reinterpret_cast<char*>(grown) + sizeof(Block));
        if (block_ != nullptr) {
            std::uninitialized_move(begin(), end(), items);
            std::destroy(begin(), end());
            Free(block_);
        }
        grown->size = static_cast<uint32_t>(count);
        block_ = grown;
    }
    T* items = Items();
    if (index == count) {
        ::new (static_cast<void*>(items + count)) T(std::move(value));
    } else {
        ::new (static_cast<void*>(items + count)) T(std::move(items[count - 1]));
        std::move_backward(items + index, items + count - 1, items + count);
        items[index] = std::move(value);
    }
    ++block_->size;
    return items + index;
}

template <class T>
void CompactVector<T>::erase(const T* first, const T* last) noexcept
{
    if (first == last)
        return;
    T* items = Items();
    T* const from = items + (first - items);
    T* const to = items + (last - items);
    T* const newEnd = std::move(to, end(), from);
    std::destroy(newEnd, end());
    block_->size = static_cast<uint32_t>(newEnd - items);
}

template <class T>
void CompactVector<T>::clear() noexcept
{
    if (block_ == nullptr)
        return;
    std::destroy(begin(), end());
    Free(block_);
    block_ = nullptr;
}

}  // namespace zov
