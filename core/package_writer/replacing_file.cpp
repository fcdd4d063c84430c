/*
 * Builds a file under a temporary name and swaps it in at the end. Create opens it, Append and
 * AppendFrom make it grow, WriteAt patches what is already there, and Commit renames it. An
 * invalid file_ means there is nothing open to write, commit or discard.
 */
#include "core/package_writer/replacing_file.h"

#include <algorithm>
#include <vector>

#include "core/util/ids.h"
#include "platform/win32.h"

namespace package_writer {

namespace {

bool SeekTo(HANDLE file, uint64_t offset)
{
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != FALSE;
}

bool WriteAll(HANDLE file, const void* bytes, size_t count)
{
    DWORD written = 0;
    return WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr) && written == count;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Discard()
{
    if (file_ != INVALID_HANDLE_VALUE) {
        // The file is opened without sharing, so it must be closed before it can be deleted.
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        DeleteFileA(temporary_.c_str());
    }
}

bool ReplacingFile::Create(const std::string& target)
{
    Discard();
    std::string unique;
    zov::NewGuidString(unique);
    target_ = target;
    // The same folder keeps the rename on one volume, which MoveFileExA needs without its copy
    // flag.
    temporary_ = target + "." + unique + ".tmp";
    size_ = 0;
    file_ = CreateFileA(temporary_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
}

bool ReplacingFile::Append(const void* bytes, size_t count)
{
    if (file_ == INVALID_HANDLE_VALUE || !SeekTo(file_, size_) || !WriteAll(file_, bytes, count))
        return false;
    // Counted only after a full write, so the next Append overwrites what a failed one left.
    size_ += count;
    return true;
}

bool ReplacingFile::WriteAt(uint64_t offset, const void* bytes, size_t count)
{
    if (file_ == INVALID_HANDLE_VALUE || offset + count > size_)
        return false;
    return SeekTo(file_, offset) && WriteAll(file_, bytes, count);
}

bool ReplacingFile::AppendFrom(HANDLE source, uint64_t offset, uint64_t count)
{
    if (!SeekTo(source, offset))
        return false;
    // At most 64 KB at a time: 150000 bytes go as 65536, 65536 and 18928.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(count, 1u << 16)));
    while (count > 0) {
        const DWORD ask = static_cast<DWORD>(std::min<uint64_t>(count, buffer.size()));
        DWORD read = 0;
        if (!ReadFile(source, buffer.data(), ask, &read, nullptr) || read != ask)
            return false;
        if (!Append(buffer.data(), read))
            return false;
        count -= read;
    }
    return true;
}

bool ReplacingFile::Commit()
{
    if (file_ == INVALID_HANDLE_VALUE)
        return false;
    // The data is flushed before the old file is given up. With file_ reset, Discard does nothing
    // any more, so a failure has to delete the temporary file here.
    const BOOL flushed = FlushFileBuffers(file_);
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!flushed || !MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temporary_.c_str());
        return false;
    }
    return true;
}

}  // namespace package_writer
