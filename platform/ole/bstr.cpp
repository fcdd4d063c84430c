/*
 * Builds and frees BSTRs as single malloc blocks, where the pointer handed out leads to the text
 * just behind its byte count. The allocating functions all end in AllocateBytes. The length and
 * free functions step back over the count, so they accept only null or a pointer to the start of
 * such a block.
 */
#include <cstdlib>
#include <cstring>

#include "platform/ole/ole.h"

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

// One block: the 4-byte byte count, the bytes, then two zero bytes (a NUL character).
BSTR AllocateBytes(const void* bytes, size_t byteLength) {
    // Keeps the count within 32 bits and the block size below from wrapping.
    if (byteLength > 0xFFFFFFFFu - kPrefix - sizeof(OLECHAR)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + byteLength + sizeof(OLECHAR) + 1));
    if (block == nullptr) return nullptr;
    const auto count = static_cast<uint32_t>(byteLength);
    std::memcpy(block, &count, kPrefix);
    if (bytes != nullptr) {
        std::memcpy(block + kPrefix, bytes, byteLength);
    } else {
        std::memset(block + kPrefix, 0, byteLength);
    }
    // Zero three bytes so that an odd byte length still ends in a whole NUL character.
    std::memset(block + kPrefix + byteLength, 0, sizeof(OLECHAR) + 1);
    return reinterpret_cast<BSTR>(block + kPrefix);
}

size_t Length(const OLECHAR* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) return nullptr;
    return AllocateBytes(text, Length(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // Checked before the multiplication, which could wrap where size_t has 32 bits.
    if (length > (0xFFFFFFFFu - 8) / sizeof(OLECHAR)) return nullptr;
    return AllocateBytes(text, static_cast<size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) { return AllocateBytes(bytes, length); }

void SysFreeString(BSTR text) {
    if (text != nullptr) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

UINT SysStringByteLen(BSTR text) {
    if (text == nullptr) return 0;
    uint32_t count;
    std::memcpy(&count, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
    return count;
}

// An odd last byte is not counted: 5 bytes make 2 characters.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

INT SysReAllocStringLen(BSTR* text, const OLECHAR* value, UINT length) {
    if (text == nullptr) return FALSE;
    // Copied before the old string is freed, so value may point into *text.
    BSTR copy = SysAllocStringLen(value, length);
    if (copy == nullptr) return FALSE;
    SysFreeString(*text);
    *text = copy;
    return TRUE;
}

INT SysReAllocString(BSTR* text, const OLECHAR* value) {
    if (text == nullptr) return FALSE;
    // A null value is no failure: *text becomes null and the result is TRUE.
    BSTR copy = value == nullptr ? nullptr : SysAllocString(value);
    if (value != nullptr && copy == nullptr) return FALSE;
    SysFreeString(*text);
    *text = copy;
    return TRUE;
}
