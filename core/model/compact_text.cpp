#include "core/model/compact_text.h"

#include <utility>

namespace zov {

CompactText::CompactText(std::string_view text)
{
    MakeEmpty();
    if (text.empty())
        return;
    if (text.size() <= kInPlace) {
        std::memcpy(bytes_, text.data(), text.size());
        bytes_[kInPlace] = static_cast<char>(kInPlace - text.size());
        return;
    }
    char* block = new char[text.size() + 1];
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    std::memcpy(bytes_, &block, sizeof block);
    for (size_t i = 0; i < kLengthBytes; ++i)
        bytes_[8 + i] = static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    bytes_[kInPlace] = static_cast<char>(kOnHeap);
}

CompactText::CompactText(CompactText&& other) noexcept
{
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.MakeEmpty();
}

CompactText& CompactText::operator=(const CompactText& other)
{
    if (this != &other)
        *this = other.View();
    return *this;
}

CompactText& CompactText::operator=(CompactText&& other) noexcept
{
    if (this != &other) {
        Free();
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.MakeEmpty();
    }
    return *this;
}

CompactText& CompactText::operator=(std::string_view text)
{
    // Copied before the old storage goes, as the text may lie in it.
    CompactText made(text);
    return *this = std::move(made);
}

void CompactText::clear() noexcept
{
    Free();
    MakeEmpty();
}

void CompactText::MakeEmpty() noexcept
{
    std::memset(bytes_, 0, sizeof bytes_);
    bytes_[kInPlace] = static_cast<char>(kInPlace);
}

void CompactText::Free() noexcept
{
    if (OnHeap())
        delete[] Data();
}

}  // namespace zov
