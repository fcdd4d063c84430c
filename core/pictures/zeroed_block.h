// A zero-filled block of memory for a bitmap. Large blocks come straight from the kernel, already
// zero, in huge pages where the system offers them, so that a full-screen picture costs a handful of
// page faults rather than thousands.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zov::pictures {

class ZeroedBlock {
public:
    ZeroedBlock() = default;
    ~ZeroedBlock() { Reset(); }
    ZeroedBlock(const ZeroedBlock&) = delete;
    ZeroedBlock& operator=(const ZeroedBlock&) = delete;

    // False (and empty) when the memory cannot be had.
    bool Allocate(size_t size);
    void Reset();

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
};

}  // namespace zov::pictures
