/*
 * Delivers exact byte ranges from memory or from a file handle. Both sources refuse a range
 * outside their recorded size before touching any data.
 */
#include "core/carf/carf_source.h"

#include <algorithm>
#include <cstring>

#include "core/carf/carf_header.h"
#include "platform/win32.h"

namespace carf {

bool MemorySource::ReadAt(uint64_t offset, void* out, size_t count)
{
    if (!RangeWithin(offset, count, size_))
        return false;
    // An empty source may hold a null pointer, which memcpy does not accept even for 0 bytes.
    if (count != 0)
        std::memcpy(out, bytes_ + offset, count);
    return true;
}

FileSource::FileSource(HANDLE file) : file_(file)
{
    LARGE_INTEGER size{};
    // A bad handle leaves the size 0 and the source invalid, so every read fails.
    if (file != INVALID_HANDLE_VALUE && GetFileSizeEx(file, &size) && size.QuadPart >= 0) {
        size_ = static_cast<uint64_t>(size.QuadPart);
        valid_ = true;
    }
}

bool FileSource::ReadAt(uint64_t offset, void* out, size_t count)
{
    if (!valid_ || !RangeWithin(offset, count, size_))
        return false;
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file_, position, nullptr, FILE_BEGIN))
        return false;
    auto* dst = static_cast<uint8_t*>(out);
    while (count > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count, 1u << 20));
        DWORD read = 0;
        // ReadFile reports success with 0 bytes at the end of a file; without this test a file
        // that shrank would loop forever.
        if (!ReadFile(file_, dst, chunk, &read, nullptr) || read == 0)
            return false;
        dst += read;
        count -= read;
    }
    return true;
}

}  // namespace carf
