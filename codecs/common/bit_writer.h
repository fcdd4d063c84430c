// MSB-first bit writer into a caller's fixed buffer, shared by the encoders. Writing past the end
// stores nothing and marks the writer as overflowed; the caller checks `Overflow()` before using it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codecs {

class BitWriter {
public:
    BitWriter(uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Writes the low n bits (0..32) of value.
    void Write(uint32_t value, unsigned n)
    {
        for (unsigned i = n; i > 0; --i) {
            unsigned bit = (value >> (i - 1)) & 1;
            size_t byte = static_cast<size_t>(pos_ >> 3);
            if (byte >= size_) {
                overflow_ = true;
            } else {
                uint8_t mask = static_cast<uint8_t>(0x80 >> (pos_ & 7));
                if (bit)
                    data_[byte] |= mask;
                else
                    data_[byte] &= static_cast<uint8_t>(~mask);
            }
            ++pos_;
        }
    }

    void ByteAlign()
    {
        unsigned pad = static_cast<unsigned>((8 - (pos_ & 7)) & 7);
        Write(0, pad);
    }

    uint64_t Position() const { return pos_; }
    size_t BytesUsed() const { return static_cast<size_t>((pos_ + 7) >> 3); }
    bool Overflow() const { return overflow_; }
    uint8_t* Data() { return data_; }

private:
    uint8_t* data_;
    size_t size_;
    uint64_t pos_ = 0;
    bool overflow_ = false;
};

}  // namespace codecs
