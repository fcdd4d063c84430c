// The output of a package writer: a temporary file beside the target, renamed over the target only when
// the whole package was written. Until then the old file stays as it was, so a package can be written
// onto one of its own sources without losing the data it copies from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace package_writer {

class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();  // an uncommitted file is closed and removed

    bool Create(const std::string& target);
    bool Append(const void* bytes, size_t count);
    bool WriteAt(uint64_t offset, const void* bytes, size_t count);
    // Copies `count` bytes from `source` at `offset` to the end; false unless all of them arrived.
    bool AppendFrom(HANDLE source, uint64_t offset, uint64_t count);
    uint64_t Size() const { return size_; }
    // Closes the file and moves it over the target.
    bool Commit();

private:
    void Discard();
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::string target_;
    std::string temporary_;
    uint64_t size_ = 0;
};

}  // namespace package_writer
