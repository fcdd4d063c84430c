// MSB-first bit reader over a byte buffer, shared by every decoder. Reading past the end yields zero
// bits and marks the reader as overrun, so a decoder checks `Overrun()` once per syntax element group
// instead of guarding every read; nothing is ever read outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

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
        uint64_t pos = pos_;
        uint64_t acc = 0;
        // Gather up to 5 bytes that cover [pos, pos + n).
        size_t byte = static_cast<size_t>(pos >> 3);
        for (int i = 0; i < 5; ++i) {
            acc <<= 8;
            if (byte + i < size_)
                acc |= data_[byte + i];
        }
        unsigned shift = 40 - static_cast<unsigned>(pos & 7) - n;
        return static_cast<uint32_t>((acc >> shift) & ((uint64_t(1) << n) - 1));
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
