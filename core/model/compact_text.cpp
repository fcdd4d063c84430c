/*
 * Builds the heap form of a long text: a NUL-terminated block whose address and length are packed
 * into the object's own bytes.
 */
#include "core/model/compact_text.h"

namespace zov {

void CompactText::SetOnHeap(std::string_view text)
{
    char* block = new char[text.size() + 1];
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    std::memcpy(bytes_, &block, sizeof block);
    // Lowest byte first, as size() reads it: 300 is stored as 44, 1 and zeros.
    for (size_t i = 0; i < kLengthBytes; ++i)
        bytes_[8 + i] = static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    bytes_[kInPlace] = static_cast<char>(kOnHeap);
}

}  // namespace zov
