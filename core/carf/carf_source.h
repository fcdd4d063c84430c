// Where a reader takes a package's bytes from: memory (a buffer handed over by a plug-in, a fuzz input)
// or an open file of the layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace carf {

class Source {
public:
    virtual ~Source() = default;
    virtual uint64_t Size() const = 0;
    // False unless all `count` bytes at `offset` were delivered.
    virtual bool ReadAt(uint64_t offset, void* out, size_t count) = 0;
};

class MemorySource : public Source {
public:
    MemorySource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* out, size_t count) override;

private:
    const uint8_t* bytes_;
    size_t size_;
};

// Reads through a handle the caller keeps open; the size is taken once, when constructed.
class FileSource : public Source {
public:
    explicit FileSource(HANDLE file);
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* out, size_t count) override;
    bool Valid() const { return valid_; }

private:
    HANDLE file_;
    uint64_t size_ = 0;
    bool valid_ = false;
};

}  // namespace carf
