// A text field of the content model in 16 bytes, half of a std::string: a text of up to 15 bytes is kept
// in place, a longer one in a heap block of its exact length. A loaded library holds tens of thousands of
// such texts, most of them empty or short (tags, names, ISRCs, marker names), and their size decides how
// many pages loading it touches. The text is always NUL-terminated and may hold any bytes.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace zov {

class CompactText {
public:
    CompactText() noexcept { MakeEmpty(); }
    explicit CompactText(std::string_view text)
    {
        if (text.size() <= kInPlace)
            SetInPlace(text);
        else
            SetOnHeap(text);
    }
    CompactText(const CompactText& other) : CompactText(other.View()) {}
    CompactText(CompactText&& other) noexcept
    {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.MakeEmpty();
    }
    CompactText& operator=(const CompactText& other)
    {
        if (this != &other)
            *this = other.View();
        return *this;
    }
    CompactText& operator=(CompactText&& other) noexcept
    {
        if (this != &other) {
            Free();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.MakeEmpty();
        }
        return *this;
    }
    // The text may lie inside this one's own storage: it is copied before the old storage goes.
    CompactText& operator=(std::string_view text) { return *this = CompactText(text); }
    ~CompactText() { Free(); }

    std::string_view View() const noexcept { return {Data(), size()}; }
    operator std::string_view() const noexcept { return View(); }
    const char* c_str() const noexcept { return Data(); }
    size_t size() const noexcept
    {
        if (!OnHeap())
            return kInPlace - static_cast<unsigned char>(bytes_[kInPlace]);
        size_t length = 0;
        for (size_t i = 0; i < kLengthBytes; ++i)
            length |= static_cast<size_t>(static_cast<unsigned char>(bytes_[8 + i])) << (8 * i);
        return length;
    }
    bool empty() const noexcept { return size() == 0; }
    void clear() noexcept
    {
        Free();
        MakeEmpty();
    }

private:
    // In place, the last byte holds 15 minus the length, so a text of 15 bytes ends on a zero there; the
    // bytes after a shorter text are zero. On the heap it holds kOnHeap, the first eight bytes the
    // block's address and the seven after them the length.
    static constexpr size_t kInPlace = 15;
    static constexpr unsigned char kOnHeap = 0xFF;
    static constexpr size_t kLengthBytes = 7;

    bool OnHeap() const noexcept { return static_cast<unsigned char>(bytes_[kInPlace]) == kOnHeap; }
    const char* Data() const noexcept
    {
        if (!OnHeap())
            return bytes_;
        const char* block = nullptr;
        std::memcpy(&block, bytes_, sizeof block);
        return block;
    }
    void MakeEmpty() noexcept
    {
        std::memset(bytes_, 0, sizeof bytes_);
        bytes_[kInPlace] = static_cast<char>(kInPlace);
    }
    void Free() noexcept
    {
        if (OnHeap())
            delete[] Data();
    }
    void SetInPlace(std::string_view text) noexcept
    {
        MakeEmpty();
        if (!text.empty())
            std::memcpy(bytes_, text.data(), text.size());
        bytes_[kInPlace] = static_cast<char>(kInPlace - text.size());
    }
    void SetOnHeap(std::string_view text);

    alignas(8) char bytes_[16];
};

static_assert(sizeof(CompactText) == 16);

}  // namespace zov
