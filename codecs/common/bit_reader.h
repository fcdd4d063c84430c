// MSB-first bit reader over a byte buffer, shared by every decoder. Reading past the end yields zero
// bits and marks the reader as overrun, so a decoder checks `Overrun()` once per syntax element group
// instead of guarding every read; nothing is ever read outside the buffer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace codecs {

class BitReader {
public:
    BitReader() = default;
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size), bitLimit_(uint64_t(size) * 8) {}

    // Reads n bits (0..32) as an unsigned number.
    uint32_t Read(unsigned n)
    {
        if (n == 0)
            return 0;
        uint32_t v = Peek(n);
        Skip(n);
        return v;
    }

    bool ReadBit() { return Read(1) != 0; }

    // Looks at the next n bits (0..32) without consuming them; bits past the end read as zero.
    uint32_t Peek(unsigned n) const
    {
        if (n == 0)
            return 0;
        const size_t byte = static_cast<size_t>(pos_ >> 3);
        uint64_t acc = 0;
        if (byte < size_ && size_ - byte >= 8) {
            // Fast path: one unaligned big-endian load of the 8 bytes at the read position.
            std::memcpy(&acc, data_ + byte, 8);
            if constexpr (std::endian::native == std::endian::little)
                acc = __builtin_bswap64(acc);
        } else {
            for (size_t i = 0; i < 8; ++i)
                acc = (acc << 8) | (byte + i < size_ ? data_[byte + i] : 0);
        }
        // 8 bytes hold at least 57 bits past the bit offset, enough for 32.
        return static_cast<uint32_t>((acc << (pos_ & 7)) >> (64 - n));
    }

    void Skip(uint64_t n) { pos_ += n; }

    void ByteAlign() { pos_ = (pos_ + 7) & ~uint64_t(7); }

    // Bit position from the start of the buffer.
    uint64_t Position() const { return pos_; }
    void Seek(uint64_t bitPosition) { pos_ = bitPosition; }

    uint64_t BitsLeft() const { return pos_ >= bitLimit_ ? 0 : bitLimit_ - pos_; }
    bool Overrun() const { return pos_ > bitLimit_; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    uint64_t bitLimit_ = 0;
    uint64_t pos_ = 0;
};

}  // namespace codecs
